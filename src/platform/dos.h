// DOS services on host files: file calls that report hardware errors
// through the critical-error hook, find first/next, the current directory
// and the command shell.
//
// Paths are host paths. A backslash typed by the user is taken as "/".
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// ---- critical errors ----

// Called when a file call meets a hardware error (EIO, ENOSPC, EROFS, a
// missing or unready device ...). is_disk is false for devices such as the
// printer. The call that failed then returns failure with errno kept.
using critical_error_handler_t = void (*)(bool is_disk, int error);
void set_critical_error_handler(critical_error_handler_t handler);
critical_error_handler_t critical_error_handler();

// Whether errno value `error` counts as a critical error for a disk file or
// a device.
bool is_critical_error(int error, bool is_disk);

// ---- file calls ----
// Handles are host descriptors. Every call returns -1 on failure with errno
// set, after the hook for a critical error.
int dos_open(const char* path, int flags, int mode = 0644);  // POSIX O_* flags
int dos_creat(const char* path);                             // write, created or emptied
long dos_read(int fd, void* buf, size_t n);                  // bytes read, 0 at end
long dos_write(int fd, const void* buf, size_t n);           // all of n, or -1
long dos_seek(int fd, long offset, int whence);              // new position
int dos_close(int fd);
int dos_unlink(const char* path);

// Renaming a file (over any file of the new name) and removing one, as
// rename() and remove() do: 0, or -1 with errno set. Neither goes through
// the hook: they are the last steps of a save, whose failure the caller
// reports by itself.
int dos_rename(const char* from, const char* to);
int dos_remove(const char* path);

// The same for stdio streams (text files, printers). dos_fwrite and
// dos_fread return the items transferred like fwrite/fread; a short count
// from an error has gone through the hook. dos_fclose reports a failed
// final flush.
FILE* dos_fopen(const char* path, const char* mode);
size_t dos_fread(void* buf, size_t size, size_t n, FILE* f);
size_t dos_fwrite(const void* buf, size_t size, size_t n, FILE* f);
int dos_fflush(FILE* f);
int dos_fclose(FILE* f);

// ---- saving over a file ----
// A save must leave the file what it was: the same file for its other
// names (hard links), its owner, group and permissions, and the file a
// symbolic link points to rather than the link.

struct FileInfo {
  bool regular = false;  // a plain file, not a device or a pipe
  unsigned mode = 0;     // permission, set-id and sticky bits
  unsigned uid = 0, gid = 0;
  unsigned long links = 0;  // the names it has
  int64_t size = 0;
};
// What `path` names, links followed: 1 with info filled, 0 when nothing is
// there, -1 when it cannot be looked at (errno set).
int dos_stat(const char* path, FileInfo* info);

// Where the chain of symbolic links starting at `path` ends: `path` itself
// when it is no link, else the last link's target, taken relative to the
// folder of the link that names it. That file need not exist. 0, or -1
// with errno set (ELOOP, ENAMETOOLONG).
int dos_resolve_links(const char* path, char* out, size_t size);

// Whether the user may write the existing file `path`: the system grants
// the effective user write access, and the file has a write bit, so that a
// file made read-only stays so for the superuser too. A read-only file
// system is left for the write itself to meet, as the disk error it is.
bool dos_may_write(const char* path);

// Creates `path`, which must not exist (EEXIST), with permission bits
// `mode` less the umask, as a stream for writing. Null with errno set, after
// the hook for a critical error.
FILE* dos_fcreate(const char* path, unsigned mode);
// Gives the stream's file the owner, group and permission bits of `like`:
// 0, or -1 with errno set (EPERM when the user may not give them away).
int dos_fadopt(FILE* f, const FileInfo& like);
// Flushes the stream and has its bytes written to the disk: 0, or -1
// after the hook for a critical error.
int dos_fcommit(FILE* f);
// Has the entries of folder `dir` ("" for the current one) written to the
// disk, so that a rename in it lasts. 0, or -1 after the hook.
int dos_sync_directory(const char* dir);

// Writes the n bytes over the existing file `path` in place and cuts it to
// n bytes, so that the file stays the same file. Room for the bytes is
// taken before the first one is written; when writing still fails, the old
// bytes are put back if the file could be read. 0, or -1 with errno set
// after the hook for a critical error.
int dos_overwrite(const char* path, const void* data, size_t n);

// ---- find first / next ----

enum : uint8_t {
  FA_RDONLY = 0x01,
  FA_HIDDEN = 0x02,  // names starting with a dot, except "." and ".."
  FA_SYSTEM = 0x04,  // anything neither a file nor a directory (devices, sockets)
  FA_LABEL = 0x08,
  FA_DIREC = 0x10,
  FA_ARCH = 0x20,
};

inline constexpr size_t kMaxFileName = 255;
inline constexpr size_t kMaxPath = 4096;

struct ffblk {
  // What was found.
  char ff_name[kMaxFileName + 1];
  uint8_t ff_attrib;
  int64_t ff_fsize;
  uint16_t ff_ftime;  // DOS packed local time: hours << 11 | minutes << 5 | seconds / 2
  uint16_t ff_fdate;  // (year - 1980) << 9 | month << 5 | day
  // Where the search stands.
  char ff_dir[kMaxPath];
  char ff_pattern[kMaxFileName + 1];
  uint8_t ff_want;
  long ff_index;  // directory entries already looked at
};

// Wildcards as DOS has them: '*' any run of characters, '?' any one
// character, "*.*" everything; letters match whatever their case.
// Returns 0 and fills blk with the first match, or -1 (errno ENOENT when
// nothing matched). Files with no attribute bits beyond read-only and
// archive are always found; directories, hidden and system entries only
// when `attrib` asks for them.
int findfirst(const char* pattern, ffblk* blk, int attrib);
int findnext(ffblk* blk);

bool dos_wildcard_match(const char* pattern, const char* name);

// ---- directories and paths ----

// Turns backslashes into "/" in place.
void to_host_path(char* path);
int dos_chdir(const char* path);         // 0 or -1
int dos_getcwd(char* buf, size_t size);  // 0 or -1 (too long, gone)
// Whether path names a directory (or a link to one); false when it cannot
// be looked at.
bool dos_is_directory(const char* path);
// The user's home directory ($HOME, else the password entry, else "/").
const char* home_directory();
// The folder of the running program, from /proc/self/exe; "" when unknown.
std::string program_folder();

// ---- the settings file ----

// Where the settings file `name` is read and written: `name` in the current
// folder when anything of that name is there, else `name` in the user's
// settings folder of the program, $XDG_CONFIG_HOME/`program` (an unset or
// relative variable means ~/.config). When it is in neither place, the
// first of `defaults` that exists is copied there, folders made as needed,
// and `copied_from` is set to it. A copy that cannot be made leaves that
// default itself as the file. With no default either, the settings folder's
// path, which the reader then fails to open.
struct SettingsFile {
  std::string path;
  std::string copied_from;  // "" unless the default was copied now
};
SettingsFile find_settings_file(const char* program, const char* name,
                                const std::vector<std::string>& defaults);

// ---- the terminal window ----

enum : int {
  kShellFailed = -2,  // the terminal program could not be started
};

// The user's terminal emulator: `x-terminal-emulator` on the PATH, else
// $TERMINAL (a program name or path, taken whole), else `xterm` on the
// PATH. Writes its path to `program` and returns true, or false when none
// is there.
bool find_terminal(char* program, size_t size);
// Runs `program` with no arguments in the current directory, in a session
// of its own, and waits for it to end while keeping the window's connection
// served. Returns its exit status, or kShellFailed when it could not be
// started.
int run_terminal(const char* program);

}  // namespace platform
