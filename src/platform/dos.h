// DOS services on host files: file calls that report hardware errors
// through the critical-error hook, find first/next, the current directory
// and the command shell.
//
// Paths are host paths. A backslash typed by the user is taken as "/".
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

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

// ---- the shell ----

enum : int {
  kShellNoTerminal = -1,  // the program was not started from a terminal
  kShellFailed = -2,      // the shell could not be started
};
// Runs $SHELL (else /bin/sh) with no arguments on the terminal the program
// was started from and waits for it. Returns the shell's exit status, or
// one of the codes above.
int run_shell();

}  // namespace platform
