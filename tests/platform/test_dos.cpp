/*
 * Tests the DOS-style file layer on top of POSIX. It covers findfirst/findnext searches with
 * case-blind wildcards and attribute filters, and backslash paths and the current folder. It
 * covers the critical-error hook, which fires for hardware and device errors only, and printer
 * ports sent to a file named by an environment variable. It also covers in-place overwrite with
 * rollback, link resolution, the choice and launch of a terminal program, and where the settings
 * file is found. Fixtures build scratch trees under /tmp, then restore the current folder,
 * environment variables and hooks so that tests do not affect one another.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/stand_in_terminal.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A directory of songs in mixed case, a subdirectory and a hidden file.
class Dir : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place, so tmpl holds the real directory name afterwards.
  void SetUp() override {
    char tmpl[] = "/tmp/orv-dos-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Eight bytes, which the record test expects as ff_fsize.
    write("SONG.MID", "MThd....");
    write("other.Mid", "x");
    write("notes.txt", "");
    // Five bytes; the rename and stat tests check for this size.
    write("sang.kmf", "12345");
    // A leading dot makes the file hidden, so only FA_HIDDEN searches list it.
    write(".hidden.mid", "h");
    // A directory that matches "*.mid" but shows up only when FA_DIREC is asked for.
    fs::create_directory(dir_ + "/Sub.Mid");
    fs::create_directory(dir_ + "/demos");
  }
  // remove_all deletes the symlinks that tests add here without following them.
  void TearDown() override { fs::remove_all(dir_); }
  void write(const char* name, const char* text) {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  // Runs one search to exhaustion and sorts the names because directory order is unspecified. The
  // sort is by byte, so "." and "..", then upper case, come before lower case: ".hidden.mid" <
  // "SONG.MID" < "Sub.Mid" < "other.Mid".
  std::vector<std::string> find(const std::string& pattern, int attrib) {
    std::vector<std::string> names;
    ffblk b;
    for (int r = findfirst((dir_ + "/" + pattern).c_str(), &b, attrib); r == 0; r = findnext(&b))
      names.push_back(b.ff_name);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

using Names = std::vector<std::string>;

TEST_F(Dir, WildcardsMatchWhateverTheCase) {
  struct Case {
    const char* pattern;
    int attrib;
    Names found;
  };
  // Example: "*o*" with attribute 0 finds SONG.MID through its capital O, plus notes.txt and
  // other.Mid. It does not find demos, which is a directory, or sang.kmf. "song.mi" finds nothing
  // because a pattern with no wildcard must match the whole name. "?" matches only the
  // one-character ".".
  const Case cases[] = {
      {"*.mid", 0, {"SONG.MID", "other.Mid"}},
      {"*.MID", FA_DIREC, {"SONG.MID", "Sub.Mid", "other.Mid"}},
      {"*.mid", FA_HIDDEN, {".hidden.mid", "SONG.MID", "other.Mid"}},
      {"s?ng.*", 0, {"SONG.MID", "sang.kmf"}},
      {"s??g.kmf", 0, {"sang.kmf"}},
      {"*.*", 0, {"SONG.MID", "notes.txt", "other.Mid", "sang.kmf"}},
      {"*",
       FA_DIREC,
       {".", "..", "SONG.MID", "Sub.Mid", "demos", "notes.txt", "other.Mid", "sang.kmf"}},
      {"*o*", 0, {"SONG.MID", "notes.txt", "other.Mid"}},
      {"song.mi", 0, {}},
      {"?", FA_DIREC, {"."}},
  };
  // The pattern goes into the failure message so a failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(find(c.pattern, c.attrib), c.found) << c.pattern;
}

TEST_F(Dir, RecordCarriesAttributesAndSizeAndNoMatchIsEnoent) {
  ffblk b;
  // A lowercase name finds the file, and the record gives back its stored case.
  ASSERT_EQ(findfirst((dir_ + "\\song.mid").c_str(), &b, 0), 0);  // typed backslash
  EXPECT_STREQ(b.ff_name, "SONG.MID");
  EXPECT_EQ(b.ff_fsize, 8);
  EXPECT_EQ(b.ff_attrib & FA_DIREC, 0);
  // In the DOS date word, bits 9 and up count years since 1980.
  EXPECT_GE(b.ff_fdate >> 9, 40);  // after 2020
  // Once a search is exhausted it stays exhausted; a second findnext also fails.
  EXPECT_EQ(findnext(&b), -1);
  EXPECT_EQ(findnext(&b), -1);

  // A plain directory name is found only when the attributes include FA_DIREC.
  ASSERT_EQ(findfirst((dir_ + "/demos").c_str(), &b, FA_DIREC), 0);
  EXPECT_EQ(b.ff_attrib & FA_DIREC, FA_DIREC);
  EXPECT_EQ(findfirst((dir_ + "/demos").c_str(), &b, 0), -1);

  errno = 0;
  // A search with no match sets errno to ENOENT. A pattern inside a missing folder, or one far
  // longer than any path, also fails.
  EXPECT_EQ(findfirst((dir_ + "/*.wav").c_str(), &b, FA_DIREC), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(findfirst((dir_ + "/nowhere/*.*").c_str(), &b, 0), -1);
  EXPECT_EQ(findfirst(std::string(5000, 'a').c_str(), &b, 0), -1);
}

TEST_F(Dir, CurrentDirectoryFollowsBackslashPaths) {
  char start[kMaxPath];
  ASSERT_EQ(dos_getcwd(start, sizeof start), 0);
  std::string typed = dir_ + "\\demos";
  ASSERT_EQ(dos_chdir(typed.c_str()), 0);
  char now[kMaxPath];
  ASSERT_EQ(dos_getcwd(now, sizeof now), 0);
  // The folder is canonicalised because getcwd reports the resolved path, which can differ from
  // the spelling of the scratch path.
  EXPECT_EQ(fs::path(now), fs::canonical(dir_ + "/demos"));
  ffblk b;
  // Relative patterns, with ".." and a backslash, are resolved from the folder just entered.
  ASSERT_EQ(findfirst("..\\*.kmf", &b, 0), 0);  // relative to the new directory
  EXPECT_STREQ(b.ff_name, "sang.kmf");
  EXPECT_EQ(dos_chdir("no-such-dir"), -1);
  char tiny[2];
  // No absolute path fits in two bytes, so the call must report failure.
  EXPECT_EQ(dos_getcwd(tiny, sizeof tiny), -1);
  // Going back to the starting folder keeps later tests' relative paths working.
  ASSERT_EQ(dos_chdir(start), 0);
}

// A global record of the hook's calls, so the tests can count reports and see the last arguments.
struct Seen {
  int calls = 0;
  bool is_disk = true;
  int error = 0;
} seen;
// Installed as the critical-error hook; it receives whether a disk was involved and the errno
// value.
void record_critical(bool is_disk, int error) {
  seen.calls++;
  seen.is_disk = is_disk;
  seen.error = error;
}

// Each test starts with a cleared record and this hook installed. The hook is removed afterwards,
// so tests with the plain fixture never call into it.
class Critical : public Dir {
 protected:
  void SetUp() override {
    Dir::SetUp();
    seen = {};
    set_critical_error_handler(record_critical);
  }
  void TearDown() override {
    set_critical_error_handler(nullptr);
    Dir::TearDown();
  }
};

TEST_F(Critical, FullDeviceReachesTheHookAndTheCallFails) {
  // Every write to /dev/full fails with ENOSPC, and because it is a device, not a disk, is_disk is
  // false.
  int fd = dos_open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  char data[100] = {};
  EXPECT_EQ(dos_write(fd, data, sizeof data), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.error, ENOSPC);
  EXPECT_FALSE(seen.is_disk);
  EXPECT_EQ(dos_close(fd), 0);

  FILE* f = dos_fopen("/dev/full", "w");
  ASSERT_NE(f, nullptr);
  // The bytes go into the stream's buffer, so the failure shows only when fclose flushes, and that
  // is a second hook call.
  EXPECT_EQ(dos_fwrite(data, 1, sizeof data, f), sizeof data);  // buffered
  EXPECT_EQ(dos_fclose(f), -1);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.error, ENOSPC);
}

TEST_F(Critical, OnlyHardwareErrorsAreCritical) {
  // A missing printer device is critical; a missing song file is not.
  EXPECT_EQ(dos_fopen("/dev/orvindale-no-printer", "w"), nullptr);
  // A printer path that does not exist counts as a missing device, so it reaches the hook. The
  // missing song file after it leaves the count at 1 for both open and unlink.
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FALSE(seen.is_disk);
  EXPECT_EQ(seen.error, ENOENT);
  EXPECT_EQ(dos_open((dir_ + "/missing.mid").c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(dos_unlink((dir_ + "/missing.mid").c_str()), -1);
  EXPECT_EQ(seen.calls, 1);

  struct Case {
    int error;
    bool disk, device;
  };
  // For disk files, only hardware errors (EIO, ENOSPC, EROFS) are critical; for devices, ENOENT is
  // too. Permission errors and EISDIR never are.
  for (Case c :
       {Case{EIO, true, true}, Case{ENOSPC, true, true}, Case{EROFS, true, true},
        Case{ENOENT, false, true}, Case{EACCES, false, false}, Case{EISDIR, false, false}}) {
    EXPECT_EQ(is_critical_error(c.error, true), c.disk) << c.error;
    EXPECT_EQ(is_critical_error(c.error, false), c.device) << c.error;
  }
}

TEST_F(Critical, PrinterPortsAreDevicesNotFiles) {
  std::string out = dir_ + "/printed.prn";
  // The variable names the file that LPT1 writes to, here one inside the scratch directory.
  setenv("ORVINDALE_LPT1", out.c_str(), 1);
  FILE* f = dos_fopen("LPT1", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fwrite("\x1b"
                       "E",
                       1, 2, f),
            2u);
  EXPECT_EQ(dos_fclose(f), 0);
  // The port name must not become an ordinary file in the scratch directory.
  EXPECT_NE(access((dir_ + "/LPT1").c_str(), F_OK), 0) << "a file named LPT1 was made";
  FILE* in = std::fopen(out.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, in), 2u);
  std::fclose(in);

  // A failing printer is one device error, not also a disk error.
  setenv("ORVINDALE_LPT1", "/dev/full", 1);
  // Lower case with a trailing colon names the same port.
  f = dos_fopen("lpt1:", "wb");
  ASSERT_NE(f, nullptr);
  char data[8192] = {};
  dos_fwrite(data, 1, sizeof data, f);
  EXPECT_EQ(dos_fclose(f), -1);
  // Even if both the writes and the close fail, the hook is called once, as a device error.
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FALSE(seen.is_disk);
  unsetenv("ORVINDALE_LPT1");
}

// The seek back to offset 2 does not shorten the file, so all six bytes read back; the next read
// returns 0 at end of file. None of this reaches the hook.
TEST_F(Critical, DiskFilesRoundTrip) {
  std::string path = dir_ + "\\new.kmf";
  int fd = dos_creat(path.c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dos_write(fd, "abcdef", 6), 6);
  EXPECT_EQ(dos_seek(fd, 2, SEEK_SET), 2);
  EXPECT_EQ(dos_close(fd), 0);
  fd = dos_open((dir_ + "/new.kmf").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[10] = {};
  EXPECT_EQ(dos_read(fd, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "abcdef");
  EXPECT_EQ(dos_read(fd, buf, sizeof buf), 0);
  EXPECT_EQ(dos_close(fd), 0);
  EXPECT_EQ(dos_unlink(path.c_str()), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/new.kmf"));
  EXPECT_EQ(seen.calls, 0);
}

TEST_F(Critical, RenameRemoveAndDirectoryTestTakeBackslashesAndStayQuiet) {
  fs::create_directory_symlink(dir_ + "/demos", dir_ + "/link");
  // dos_is_directory follows the symlink to demos. A path that runs through a regular file, or a
  // missing one, is simply false.
  struct Case {
    const char* name;
    bool dir;
  };
  for (Case c : {Case{"\\demos", true}, Case{"/link", true}, Case{"/SONG.MID", false},
                 Case{"/missing", false}, Case{"/SONG.MID/x", false}})
    EXPECT_EQ(dos_is_directory((dir_ + c.name).c_str()), c.dir) << c.name;

  // Over an existing file, as a save replaces its target.
  EXPECT_EQ(dos_rename((dir_ + "\\sang.kmf").c_str(), (dir_ + "\\other.Mid").c_str()), 0);
  // The rename replaced the existing target, so other.Mid now holds sang.kmf's five bytes.
  EXPECT_FALSE(fs::exists(dir_ + "/sang.kmf"));
  EXPECT_EQ(fs::file_size(dir_ + "/other.Mid"), 5u);
  EXPECT_EQ(dos_remove((dir_ + "\\other.Mid").c_str()), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/other.Mid"));

  EXPECT_EQ(dos_rename((dir_ + "/missing").c_str(), (dir_ + "/x").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(dos_remove((dir_ + "/missing").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  // kMaxPath characters plus the terminating NUL do not fit in kMaxPath, so the rename is refused
  // with ENAMETOOLONG before it touches the file system.
  std::string too_long(kMaxPath, 'a');
  EXPECT_EQ(dos_rename(too_long.c_str(), (dir_ + "/x").c_str()), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  // Missing files and overlong names are ordinary failures, not critical ones.
  EXPECT_EQ(seen.calls, 0);
}

// Chains are followed to their end: two leads to one, which leads to SONG.MID. A relative target
// is joined to its link's folder with ".." kept as is, giving sub/../SONG.MID. A dangling link or
// a missing name yields the path where the file would be. A ring fails with ELOOP and leaves the
// output empty.
TEST_F(Dir, LinksAreFollowedToTheFileAtTheirEnd) {
  fs::create_directory(dir_ + "/sub");
  fs::create_symlink("SONG.MID", dir_ + "/one");
  fs::create_symlink("one", dir_ + "/two");
  fs::create_symlink("../SONG.MID", dir_ + "/sub/up");
  fs::create_symlink(dir_ + "/sub/up", dir_ + "/absolute");
  fs::create_symlink("not-yet.mid", dir_ + "/dangling");
  fs::create_symlink("ring2", dir_ + "/ring1");
  fs::create_symlink("ring1", dir_ + "/ring2");
  struct Case {
    const char* name;
    std::string end;  // "" when it has none
  } cases[] = {
      {"/SONG.MID", dir_ + "/SONG.MID"},
      {"\\two", dir_ + "/SONG.MID"},
      {"/sub/up", dir_ + "/sub/../SONG.MID"},
      {"/absolute", dir_ + "/sub/../SONG.MID"},
      {"/dangling", dir_ + "/not-yet.mid"},
      {"/missing", dir_ + "/missing"},
      {"/ring1", ""},
  };
  for (const Case& c : cases) {
    char out[kMaxPath] = "";
    errno = 0;
    EXPECT_EQ(dos_resolve_links((dir_ + c.name).c_str(), out, sizeof out), c.end.empty() ? -1 : 0)
        << c.name;
    EXPECT_EQ(out, c.end) << c.name;
    if (c.end.empty()) {
      EXPECT_EQ(errno, ELOOP);
    }
  }
  char small[8];
  // The resolved path does not fit in eight bytes, so the call fails with ENAMETOOLONG.
  EXPECT_EQ(dos_resolve_links((dir_ + "/two").c_str(), small, sizeof small), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(Dir, MayWriteNeedsPermissionAndAWriteBit) {
  struct Case {
    unsigned mode;
    bool may;
  } cases[] = {{0644, true}, {0200, true}, {0444, false}, {0, false}};
  std::string p = dir_ + "/sang.kmf";
  for (Case c : cases) {
    ASSERT_EQ(chmod(p.c_str(), c.mode), 0);
    // Modes 0644 and 0200 carry the owner's write bit; 0444 and 0 do not.
    EXPECT_EQ(dos_may_write(p.c_str()), c.may) << std::oct << c.mode;
  }
  EXPECT_FALSE(dos_may_write((dir_ + "/missing").c_str()));
  FileInfo info;
  // dos_stat returns 0 for a missing file and 1 for a found one.
  EXPECT_EQ(dos_stat((dir_ + "/missing").c_str(), &info), 0);
  ASSERT_EQ(link(p.c_str(), (dir_ + "/second").c_str()), 0);
  ASSERT_EQ(dos_stat(p.c_str(), &info), 1);
  EXPECT_TRUE(info.regular);
  // The mode is the one set last in the loop above, 0; the hard link just made brings the link
  // count to 2.
  EXPECT_EQ(info.mode, 0u);
  EXPECT_EQ(info.links, 2u);
  EXPECT_EQ(info.size, 5);
}

TEST_F(Critical, OverwriteKeepsTheFileAndPutsTheOldBytesBackOnFailure) {
  struct Case {
    size_t old_size, new_size;
    rlim_t limit;  // a full disk
    bool ok;
  } cases[] = {
      {10, 3, RLIM_INFINITY, true},
      {3, 5000, RLIM_INFINITY, true},
      {3, 5000, 1000, false},     // no room: nothing is written
      {5000, 2000, 1000, false},  // fails half-way: the old bytes go back
  };
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process by default; when it is
  // ignored, the write fails with EFBIG instead.
  signal(SIGXFSZ, SIG_IGN);
  std::string p = dir_ + "/song.kmf", other = dir_ + "/other-name.kmf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_size);
    std::string old(c.old_size, 'o'), now(c.new_size, 'n');
    old[0] = 'O';
    fs::remove(p);
    fs::remove(other);
    write("song.kmf", old.c_str());
    // The second hard link lets the test read the result under another name. Together with the
    // unchanged inode, this shows the file was rewritten in place rather than replaced.
    ASSERT_EQ(link(p.c_str(), other.c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(p.c_str(), &before), 0);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit changes; the hard limit is kept so that the saved limit can be restored.
    struct rlimit limit = {c.limit, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    errno = 0;
    int r = dos_overwrite(p.c_str(), now.data(), now.size());
    // errno is captured before setrlimit can change it.
    int error = errno;
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(r, c.ok ? 0 : -1);
    EXPECT_EQ(error, c.ok ? 0 : EFBIG);
    std::string got(fs::file_size(other), 0);
    FILE* f = std::fopen(other.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
    std::fclose(f);
    // With the limit at 1000, writing 5000 bytes over 3 fails outright. Writing 2000 over 5000
    // fails past byte 1000, yet both cases must leave the old bytes.
    EXPECT_TRUE(got == (c.ok ? now : old)) << got.substr(0, 20) << "... " << got.size();
    struct stat after;
    ASSERT_EQ(stat(p.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  EXPECT_EQ(seen.calls, 0);  // a size limit is no disk error

  // Devices and pipes take the bytes as they come; a full device, or a pipe
  // that nobody reads, is a device that is not ready.
  EXPECT_EQ(dos_overwrite("/dev/null", "abc", 3), 0);
  EXPECT_EQ(dos_overwrite("/dev/full", "abc", 3), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FALSE(seen.is_disk);
  std::string fifo = dir_ + "/pipe.mid";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The FIFO has no reader, and the test expects ENXIO, reported as a device that is not ready.
  EXPECT_EQ(dos_overwrite(fifo.c_str(), "abc", 3), -1);
  EXPECT_EQ(errno, ENXIO);
  EXPECT_EQ(seen.calls, 2);
  // Opening the reader non-blocking keeps open from waiting for a writer; after that the overwrite
  // goes through.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(dos_overwrite(fifo.c_str(), "abc", 3), 0);
  char got[4] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_STREQ(got, "abc");
  close(reader);
}

// The terminal program the Shell command opens: the first of
// x-terminal-emulator, $TERMINAL and xterm that is there.
TEST(Terminal, FoundInItsOrder) {
  // A $TERMINAL value with arguments is taken as one program name. It does not exist, so the
  // search falls back to xterm.
  struct Case {
    std::vector<std::string> on_path;
    std::optional<std::string> terminal_env;
    const char* found;  // under the scratch PATH; null: none
  } const cases[] = {
      {{"x-terminal-emulator", "kitty", "xterm"}, "kitty", "x-terminal-emulator"},
      {{"kitty", "xterm"}, "kitty", "kitty"},
      {{"xterm"}, "nothing-there", "xterm"},
      {{"kitty", "xterm"}, "kitty --single-instance", "xterm"},  // a name, not a command line
      {{"xterm"}, std::nullopt, "xterm"},
      {{}, "", nullptr},
      {{}, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found ? c.found : "none");
    stand_in::Terminals t(c.on_path, c.terminal_env);
    char program[kMaxPath] = "";
    // The result reports whether any terminal program was found; the path is compared only when
    // one was expected.
    EXPECT_EQ(find_terminal(program, sizeof program), c.found != nullptr);
    if (c.found) {
      EXPECT_EQ(std::string(program), t.path(c.found));
    }
  }
  // A path in $TERMINAL is taken as it is; a directory is no program.
  stand_in::Terminals t({}, "/bin/sh");
  // The buffer is reused for both checks; only the return value is tested for the directory.
  char program[kMaxPath] = "";
  EXPECT_TRUE(find_terminal(program, sizeof program));
  EXPECT_STREQ(program, "/bin/sh");
  stand_in::Terminals dir({}, "/tmp");
  EXPECT_FALSE(find_terminal(program, sizeof program));
}

TEST(Terminal, RunsInTheCurrentFolderUntilItEnds) {
  stand_in::Terminals t({"x-terminal-emulator"});
  char program[kMaxPath];
  ASSERT_TRUE(find_terminal(program, sizeof program));
  const std::string old = fs::current_path();
  fs::create_directory(t.dir() + "/songs");
  ASSERT_EQ(chdir((t.dir() + "/songs").c_str()), 0);
  const std::string here = fs::current_path();
  // run_terminal returns only after the program ends, so the folder it recorded can be read back
  // afterwards.
  EXPECT_EQ(run_terminal(program), 0);
  ASSERT_EQ(chdir(old.c_str()), 0);
  // Written by the program before it ended: the call waited for it.
  EXPECT_EQ(t.started_in("x-terminal-emulator"), here);

  // A program that does not exist yields kShellFailed.
  EXPECT_EQ(run_terminal((t.dir() + "/gone").c_str()), kShellFailed);
}

}  // namespace

namespace {

// A scratch tree: the current folder, a home, a settings folder and an
// installed default, with HOME, XDG_CONFIG_HOME and the current folder
// put back afterwards.
class SettingsPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orv-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"/cwd", "/home", "/share"}) fs::create_directory(root_ + d);
    put("/share/orviset.dat", "default");
    // An unset variable is saved as nullopt, so TearDown unsets it again rather than setting it to
    // an empty value.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ASSERT_TRUE(getcwd(start_, sizeof start_));
    // The current folder and HOME point into the scratch tree, so the search never sees the user's
    // real files.
    ASSERT_EQ(chdir((root_ + "/cwd").c_str()), 0);
    setenv("HOME", (root_ + "/home").c_str(), 1);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(start_), 0);
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }
  void put(const std::string& path, const char* text) {
    fs::create_directories(fs::path(root_ + path).parent_path());
    FILE* f = std::fopen((root_ + path).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  std::string read(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
      std::fclose(f);
    }
    return text;
  }
  // The default candidates are tried in order; the first does not exist, so the second is the one
  // copied.
  SettingsFile find() {
    return find_settings_file("orvindale", "orviset.dat",
                              {root_ + "/share/missing.dat", root_ + "/share/orviset.dat"});
  }
  std::string root_;
  char start_[kMaxPath];
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(SettingsPlace, CurrentFolderThenSettingsFolderThenTheDefaultCopied) {
  struct Case {
    const char* what;
    std::vector<const char*> files;  // under the scratch root
    const char* xdg;                 // XDG_CONFIG_HOME under the root; null: unset
    bool absolute_xdg;
    const char* found;  // under the root ("" for the bare name in the current folder)
    bool copied;
  } const cases[] = {
      {"current folder first",
       {"/cwd/orviset.dat", "/xdg/orvindale/orviset.dat"},
       "/xdg",
       true,
       "",
       false},
      {"settings folder",
       {"/xdg/orvindale/orviset.dat"},
       "/xdg",
       true,
       "/xdg/orvindale/orviset.dat",
       false},
      {"~/.config when unset",
       {"/home/.config/orvindale/orviset.dat"},
       nullptr,
       true,
       "/home/.config/orvindale/orviset.dat",
       false},
      {"a relative variable is ignored",
       {"/home/.config/orvindale/orviset.dat"},
       "xdg",
       false,
       "/home/.config/orvindale/orviset.dat",
       false},
      {"first run: the default copied",
       {},
       "/xdg/new",
       true,
       "/xdg/new/orvindale/orviset.dat",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files and folders left by the previous case are removed, so each case sees only its own.
    fs::remove_all(root_ + "/xdg");
    fs::remove_all(root_ + "/home/.config");
    fs::remove(root_ + "/cwd/orviset.dat");
    for (const char* f : c.files) put(f, "mine");
    if (!c.xdg)
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", c.absolute_xdg ? (root_ + c.xdg).c_str() : c.xdg, 1);
    SettingsFile s = find();
    // A file in the current folder is named bare, with no folder in front.
    EXPECT_EQ(s.path, *c.found ? root_ + c.found : "orviset.dat");
    EXPECT_EQ(s.copied_from, c.copied ? root_ + "/share/orviset.dat" : "");
    EXPECT_EQ(read(s.path), c.copied ? "default" : "mine");
    // The next start finds the copy and copies nothing.
    EXPECT_EQ(find().copied_from, "");
  }
}

TEST_F(SettingsPlace, NothingToCopyOrNowhereToCopyIt) {
  // No default: the settings folder's path, and nothing made.
  setenv("XDG_CONFIG_HOME", (root_ + "/xdg").c_str(), 1);
  // The settings folder is not created when there is nothing to copy into it.
  SettingsFile s = find_settings_file("orvindale", "orviset.dat", {root_ + "/share/missing.dat"});
  EXPECT_EQ(s.path, root_ + "/xdg/orvindale/orviset.dat");
  EXPECT_EQ(s.copied_from, "");
  EXPECT_FALSE(fs::exists(root_ + "/xdg"));
  // A settings folder that cannot be made: the default itself is read.
  put("/plain", "a file, not a folder");
  // A regular file at this path prevents the settings folder from being created, so the search
  // falls back to reading the installed default in place.
  setenv("XDG_CONFIG_HOME", (root_ + "/plain").c_str(), 1);
  s = find();
  EXPECT_EQ(s.path, root_ + "/share/orviset.dat");
  EXPECT_EQ(s.copied_from, "");
  // Anything of the name in the current folder is the file, for the reader
  // to report.
  fs::create_directory(root_ + "/cwd/orviset.dat");
  EXPECT_EQ(find().path, "orviset.dat");
}
