// Saving over a file keeps the file what it was: its owner, group and mode,
// its other names, the link that points to it; a file the user may not
// write is refused, and a folder that takes no new file still lets its
// files be saved.
//
// The tests run as root in CI, whom permissions do not stop: what an
// ordinary user meets is tried in a child process that has become one
// ("nobody" when the tests run as root).
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "files/file_io.h"
#include "files/kmftomid.h"
#include "fixture.h"
#include "store/bufmove.h"
#include "store/song.h"

using namespace store;
using namespace filestest;
namespace fs = std::filesystem;

namespace {

using CarefulSave = FilesTest;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const bool kRoot = geteuid() == 0;

void some_song() {
  for (int i = 0; i < 200; ++i) {
    event_rec r = rec(uint32_t(i * 10), 5, 0x90, uint8_t(i % 128), 64);
    ASSERT_EQ(merge_event(&r, 1), 0);
  }
  find_highest_time();
}

struct Writer {
  const char* ext;
  int (*save)(const char*);
  std::string open_message;  // before the path
  uint8_t first;             // of a saved file
};
const Writer kWriters[] = {{".kmf", files::save_kmf, "Error opening file - ", 'O'},
                           {".mid", files::save_mid, "SMF Open Error - ", 'M'}};

struct stat stat_of(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st;
}

// A saved song, not the old bytes.
void expect_saved(const std::string& p, const Writer& w) {
  bytes b = read_file(p);
  ASSERT_GT(b.size(), 100u) << p;
  EXPECT_EQ(b[0], w.first) << p;
}

int entries(const std::string& dir) {
  int n = 0;
  for (auto& e : fs::directory_iterator(dir)) (void)e, ++n;
  return n;
}

struct Outcome {
  int result = -9;
  std::vector<std::string> messages;
};

// Runs `save` in a child process as an ordinary user: its result and the
// messages it gave.
Outcome as_ordinary_user(const std::function<int()>& save) {
  int pipe_fd[2];
  Outcome out;
  if (pipe(pipe_fd) != 0) return out;
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fd[0]);
    if (kRoot && (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0))
      _exit(99);
    messages.clear();
    int r = save();
    for (const std::string& m : messages) {
      std::string line = m + "\n";
      if (write(pipe_fd[1], line.data(), line.size()) != ssize_t(line.size())) _exit(98);
    }
    _exit(r + 2);
  }
  close(pipe_fd[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  close(pipe_fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 3) << "child status " << status;
  out.result = WIFEXITED(status) ? WEXITSTATUS(status) - 2 : -9;
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    out.messages.push_back(text.substr(at, nl - at));
  return out;
}

TEST_F(CarefulSave, KeepsOwnerGroupAndMode) {
  some_song();
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.ext);
    std::string p = path(std::string("song") + w.ext);
    write_file(p, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(p.c_str(), 02640), 0);
    uid_t uid = kRoot ? kNobody : geteuid();
    gid_t gid = kRoot ? kNogroup : getegid();
    ASSERT_EQ(chown(p.c_str(), uid, gid), 0);
    ASSERT_EQ(chmod(p.c_str(), 02640), 0);  // chown cleared the set-group-id bit

    EXPECT_EQ(w.save(p.c_str()), 1);
    expect_saved(p, w);
    struct stat st = stat_of(p);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
  }
}

TEST_F(CarefulSave, LinksKeepPointingAtTheSavedFile) {
  some_song();
  fs::create_directory(path("sub"));
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.ext);
    // A second name: both names still name one file, now the saved one.
    std::string a = path(std::string("a") + w.ext), b = path(std::string("b") + w.ext);
    write_file(a, {'o', 'l', 'd'});
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    ino_t ino = stat_of(a).st_ino;
    EXPECT_EQ(w.save(a.c_str()), 1);
    expect_saved(b, w);
    EXPECT_EQ(stat_of(a).st_ino, ino);
    EXPECT_EQ(stat_of(b).st_nlink, 2u);
    EXPECT_EQ(read_file(a), read_file(b));

    // A symbolic link, relative to its own folder, through a second link,
    // and one whose file is not there yet: the link stays, its file is saved.
    std::string real = path(std::string("sub/real") + w.ext);
    write_file(real, {'o', 'l', 'd'});
    struct Case {
      std::string link, to, file;
    } cases[] = {
        {path(std::string("sub/l") + w.ext), std::string("real") + w.ext, real},
        {path(std::string("l") + w.ext), std::string("sub/l") + w.ext, real},
        {path(std::string("sub/dangling") + w.ext), std::string("../new") + w.ext,
         path(std::string("new") + w.ext)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.link);
      ASSERT_EQ(symlink(c.to.c_str(), c.link.c_str()), 0);
      messages.clear();
      write_file(real, {'o', 'l', 'd'});
      EXPECT_EQ(w.save(c.link.c_str()), 1);
      EXPECT_TRUE(messages.empty());
      EXPECT_TRUE(fs::is_symlink(c.link));
      std::error_code ec;
      EXPECT_EQ(fs::read_symlink(c.link, ec), c.to);
      expect_saved(c.file, w);
    }
    // A ring of links names no file.
    std::string x = path(std::string("x") + w.ext), y = path(std::string("y") + w.ext);
    ASSERT_EQ(symlink(x.c_str(), y.c_str()), 0);
    ASSERT_EQ(symlink(y.c_str(), x.c_str()), 0);
    messages.clear();
    EXPECT_EQ(w.save(x.c_str()), -1);
    EXPECT_EQ(messages, std::vector<std::string>{w.open_message + x});
  }
}

TEST_F(CarefulSave, AFileTheUserMayNotWriteIsRefused) {
  some_song();
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.ext);
    // No write bit at all: read-only for everyone, the superuser included.
    std::string p = path(std::string("ro") + w.ext);
    write_file(p, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    messages.clear();
    EXPECT_EQ(w.save(p.c_str()), -1);
    EXPECT_EQ(messages, std::vector<std::string>{w.open_message + p});
    EXPECT_EQ(read_file(p), (bytes{'o', 'l', 'd'}));
    EXPECT_EQ(stat_of(p).st_mode & 07777, 0444u);

    // Another user's file that only its owner may write.
    if (!kRoot) continue;
    std::string theirs = path(std::string("theirs") + w.ext);
    write_file(theirs, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    Outcome o = as_ordinary_user([&] { return w.save(theirs.c_str()); });
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.messages, std::vector<std::string>{w.open_message + theirs});
    EXPECT_EQ(read_file(theirs), (bytes{'o', 'l', 'd'}));
    EXPECT_EQ(stat_of(theirs).st_uid, 0u);
  }
}

TEST_F(CarefulSave, WrittenInPlaceWhereItCannotBeReplaced) {
  some_song();
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  uid_t user = kRoot ? kNobody : geteuid();
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.ext);
    // The user's song in a folder that takes no new file.
    std::string folder = path(std::string("locked") + w.ext + ".d");
    std::string p = folder + "/song" + w.ext;
    fs::create_directory(folder);
    write_file(p, {'o', 'l', 'd'});
    ASSERT_EQ(chown(p.c_str(), user, kRoot ? kNogroup : getegid()), 0);
    ASSERT_EQ(chmod(p.c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ino_t ino = stat_of(p).st_ino;
    Outcome o = as_ordinary_user([&] { return w.save(p.c_str()); });
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.messages.empty()) << o.messages[0];
    expect_saved(p, w);
    EXPECT_EQ(stat_of(p).st_ino, ino);
    EXPECT_EQ(entries(folder), 1);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);

    // Another user's song that the user's group may write: a new file would
    // be the user's own.
    if (!kRoot) continue;
    std::string shared = path(std::string("shared") + w.ext + ".d");
    std::string q = shared + "/song" + w.ext;
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    write_file(q, {'o', 'l', 'd'});
    ASSERT_EQ(chown(q.c_str(), 0, kNogroup), 0);
    ASSERT_EQ(chmod(q.c_str(), 0664), 0);
    o = as_ordinary_user([&] { return w.save(q.c_str()); });
    EXPECT_EQ(o.result, 1);
    expect_saved(q, w);
    struct stat st = stat_of(q);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(entries(shared), 1);
  }
}

TEST_F(CarefulSave, AFailedSaveInPlaceLeavesTheOldFile) {
  some_song();
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.ext);
    std::string a = path(std::string("a") + w.ext), b = path(std::string("b") + w.ext);
    write_file(a, {'o', 'l', 'd'});
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    int before = entries(dir);
    // The disk fills up (a file-size limit stands in for it).
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {1000, old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    messages.clear();
    int r = w.save(a.c_str());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(messages, std::vector<std::string>{"Error writing file"});
    EXPECT_EQ(read_file(b), (bytes{'o', 'l', 'd'}));
    EXPECT_EQ(stat_of(a).st_nlink, 2u);
    EXPECT_EQ(entries(dir), before);
  }
}

}  // namespace
