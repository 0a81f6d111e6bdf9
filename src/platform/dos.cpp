#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/lpt.h"

namespace platform {

namespace {

std::atomic<critical_error_handler_t> crit_handler{nullptr};

// Copies a path with backslashes turned into "/"; false when too long.
bool host_path(const char* in, char (&out)[kMaxPath]) {
  if (!in) return false;
  size_t n = std::strlen(in);
  if (n >= kMaxPath) return false;
  for (size_t i = 0; i <= n; ++i) out[i] = in[i] == '\\' ? '/' : in[i];
  return true;
}

// Reports a failure through the hook when it is a critical error, keeping
// errno for the caller. Returns -1 for the caller to pass on.
int fail(bool is_disk) {
  int e = errno;
  if (is_critical_error(e, is_disk))
    if (critical_error_handler_t h = crit_handler.load(std::memory_order_acquire)) h(is_disk, e);
  errno = e;
  return -1;
}

bool fd_is_disk(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return true;
  return !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool path_is_disk(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0)
    return !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  // A device that is not there (a printer unplugged) has its name under /dev.
  return std::strncmp(path, "/dev/", 5) != 0;
}

// A device name that is not there (a printer unplugged) must fail as a
// missing device, never create a file under /dev.
bool missing_device(const char* path) {
  struct stat st;
  return std::strncmp(path, "/dev/", 5) == 0 && stat(path, &st) != 0;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool match(const char* p, const char* s) {
  // Iterative glob with one backtrack point: linear enough for names.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    if (*p == '?' || (*p && *p != '*' && lower(*p) == lower(*s))) {
      ++p;
      ++s;
    } else if (*p == '*') {
      star = p++;
      resume = s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

uint8_t attributes_of(const char* dir, const char* name, const struct stat& st) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode))
    a |= FA_DIREC;
  else if (!S_ISREG(st.st_mode))
    a |= FA_SYSTEM;
  else
    a |= FA_ARCH;
  if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) a |= FA_HIDDEN;
  char full[kMaxPath];
  if (std::snprintf(full, sizeof full, "%s/%s", dir, name) < int(sizeof full) &&
      access(full, W_OK) != 0 && errno == EACCES)
    a |= FA_RDONLY;
  return a;
}

void dos_time(time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm {};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    time = 0;
    date = 1 << 5 | 1;
    return;
  }
  if (year > 2107) year = 2107;
  time = uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  date = uint16_t((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

// Finds the next match at or after blk->ff_index. Each call opens the
// directory afresh, so an abandoned search leaves nothing open.
int search(ffblk* blk) {
  DIR* d = opendir(blk->ff_dir[0] ? blk->ff_dir : ".");
  if (!d) return -1;
  bool at_root = false;
  {
    char real[kMaxPath];
    if (realpath(blk->ff_dir[0] ? blk->ff_dir : ".", real) && std::strcmp(real, "/") == 0)
      at_root = true;
  }
  long index = 0;
  while (struct dirent* e = readdir(d)) {
    if (index++ < blk->ff_index) continue;
    const char* name = e->d_name;
    if (std::strlen(name) > kMaxFileName) continue;
    // The root directory has no "." or ".." on DOS.
    if (at_root && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)) continue;
    if (!dos_wildcard_match(blk->ff_pattern, name)) continue;
    char full[kMaxPath];
    if (std::snprintf(full, sizeof full, "%s/%s", blk->ff_dir[0] ? blk->ff_dir : ".", name) >=
        int(sizeof full))
      continue;
    struct stat st;
    if (stat(full, &st) != 0 && lstat(full, &st) != 0) continue;  // vanished meanwhile
    uint8_t a = attributes_of(blk->ff_dir[0] ? blk->ff_dir : ".", name, st);
    if (a & (FA_DIREC | FA_HIDDEN | FA_SYSTEM) & ~blk->ff_want) continue;
    std::strcpy(blk->ff_name, name);
    blk->ff_attrib = a;
    blk->ff_fsize = S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
    dos_time(st.st_mtime, blk->ff_ftime, blk->ff_fdate);
    blk->ff_index = index;
    closedir(d);
    return 0;
  }
  closedir(d);
  blk->ff_index = index;
  errno = ENOENT;
  return -1;
}

}  // namespace

// ---- critical errors ----

void set_critical_error_handler(critical_error_handler_t handler) {
  crit_handler.store(handler, std::memory_order_release);
}
critical_error_handler_t critical_error_handler() {
  return crit_handler.load(std::memory_order_acquire);
}

bool is_critical_error(int error, bool is_disk) {
  switch (error) {
    case EIO:
    case ENOSPC:
    case EROFS:
    case EDQUOT:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EMEDIUMTYPE:
      return true;
    case ENOENT:  // the device file is missing: the printer is not there
    case EBUSY:
    case EPIPE:  // the printer command went away
    case ETIMEDOUT:
      return !is_disk;
    default:
      return false;
  }
}

// ---- file calls ----

int dos_open(const char* path, int flags, int mode) {
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  if (missing_device(p)) return fail(false);
  int fd;
  do fd = ::open(p, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(path_is_disk(p));
  return fd;
}

int dos_creat(const char* path) {
  return dos_open(path, O_WRONLY | O_CREAT | O_TRUNC);
}

long dos_read(int fd, void* buf, size_t n) {
  ssize_t r;
  do r = ::read(fd, buf, n);
  while (r < 0 && errno == EINTR);
  if (r < 0) return fail(fd_is_disk(fd));
  return long(r);
}

long dos_write(int fd, const void* buf, size_t n) {
  const char* b = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, b + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return fail(fd_is_disk(fd));
    if (w == 0) {
      errno = ENOSPC;
      return fail(fd_is_disk(fd));
    }
    done += size_t(w);
  }
  return long(done);
}

long dos_seek(int fd, long offset, int whence) {
  off_t r = ::lseek(fd, off_t(offset), whence);
  if (r < 0) return fail(fd_is_disk(fd));
  return long(r);
}

int dos_close(int fd) {
  bool disk = fd_is_disk(fd);
  // close() is not retried on EINTR: the descriptor is gone either way.
  if (::close(fd) != 0 && errno != EINTR) return fail(disk);
  return 0;
}

int dos_unlink(const char* path) {
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  if (::unlink(p) != 0) return fail(true);
  return 0;
}

int dos_rename(const char* from, const char* to) {
  char f[kMaxPath], t[kMaxPath];
  if (!host_path(from, f) || !host_path(to, t)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return std::rename(f, t) == 0 ? 0 : -1;
}

int dos_remove(const char* path) {
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return std::remove(p) == 0 ? 0 : -1;
}

FILE* dos_fopen(const char* path, const char* mode) {
  // The printer ports are DOS devices: their stream reports write failures
  // through the hook itself.
  int port = lpt_port_of(path);
  if (port >= 0) return lpt_fopen(port);
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  if (missing_device(p)) {
    fail(false);
    return nullptr;
  }
  FILE* f = std::fopen(p, mode);
  if (!f) fail(path_is_disk(p));
  return f;
}

// A printer stream has no descriptor and reports its own failures; the
// others go through the hook here.
static int fail_stream(int fd) {
  return fd < 0 ? -1 : fail(fd_is_disk(fd));
}

size_t dos_fread(void* buf, size_t size, size_t n, FILE* f) {
  size_t r = std::fread(buf, size, n, f);
  if (r < n && std::ferror(f)) fail_stream(fileno(f));
  return r;
}

size_t dos_fwrite(const void* buf, size_t size, size_t n, FILE* f) {
  size_t w = std::fwrite(buf, size, n, f);
  if (w < n) fail_stream(fileno(f));
  return w;
}

int dos_fflush(FILE* f) {
  if (std::fflush(f) != 0) return fail_stream(fileno(f));
  return 0;
}

int dos_fclose(FILE* f) {
  int fd = fileno(f);
  bool disk = fd >= 0 && fd_is_disk(fd);
  if (std::fclose(f) != 0) return fd < 0 ? -1 : fail(disk);
  return 0;
}

// ---- saving over a file ----

namespace {

// Writes all n bytes at `offset`, or where the descriptor stands when it is
// negative (a pipe or a terminal has no offsets): 0, or -1 with errno set.
int write_at(int fd, const void* data, size_t n, off_t offset) {
  const char* b = static_cast<const char*>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t w = offset < 0 ? ::write(fd, b + done, n - done)
                           : ::pwrite(fd, b + done, n - done, offset + off_t(done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return -1;
    if (w == 0) {
      errno = ENOSPC;
      return -1;
    }
    done += size_t(w);
  }
  return 0;
}

// The whole file into `out`: false when it cannot be read.
bool read_all(int fd, size_t size, std::vector<char>& out) {
  try {
    out.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t done = 0;
  while (done < size) {
    ssize_t r = ::pread(fd, out.data() + done, size - done, off_t(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += size_t(r);
  }
  return true;
}

// Devices, pipes and some file systems have nothing to sync.
int sync_fd(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return -1;
}

}  // namespace

int dos_stat(const char* path, FileInfo* info) {
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  struct stat st;
  if (::stat(p, &st) != 0) return errno == ENOENT ? 0 : -1;
  info->regular = S_ISREG(st.st_mode);
  info->mode = unsigned(st.st_mode & 07777);
  info->uid = unsigned(st.st_uid);
  info->gid = unsigned(st.st_gid);
  info->links = static_cast<unsigned long>(st.st_nlink);
  info->size = int64_t(st.st_size);
  return 1;
}

int dos_resolve_links(const char* path, char* out, size_t size) {
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::string at = p;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hops == 40) {  // as many as the system follows itself
      errno = ELOOP;
      return -1;
    }
    char link[kMaxPath];
    ssize_t n = ::readlink(at.c_str(), link, sizeof link - 1);
    if (n < 0) return -1;
    link[n] = 0;
    size_t slash = at.rfind('/');
    if (link[0] == '/' || slash == std::string::npos)
      at = link;
    else
      at = at.substr(0, slash + 1) + link;
  }
  if (at.size() >= size || at.size() >= kMaxPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(out, at.c_str(), at.size() + 1);
  return 0;
}

bool dos_may_write(const char* path) {
  char p[kMaxPath];
  struct stat st;
  if (!host_path(path, p) || ::stat(p, &st) != 0) return false;
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return false;
  return ::faccessat(AT_FDCWD, p, W_OK, AT_EACCESS) == 0 || errno == EROFS;
}

FILE* dos_fcreate(const char* path, unsigned mode) {
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  int fd;
  do fd = ::open(p, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    fail(true);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    int e = errno;
    ::close(fd);
    ::unlink(p);
    errno = e;
  }
  return f;
}

int dos_fadopt(FILE* f, const FileInfo& like) {
  int fd = fileno(f);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  // Giving the file away clears its set-id bits: the mode comes after.
  if ((unsigned(st.st_uid) != like.uid || unsigned(st.st_gid) != like.gid) &&
      ::fchown(fd, uid_t(like.uid), gid_t(like.gid)) != 0)
    return -1;
  if (::fchmod(fd, mode_t(like.mode)) != 0) return -1;
  return 0;
}

int dos_fcommit(FILE* f) {
  if (dos_fflush(f) != 0) return -1;
  int fd = fileno(f);
  if (fd >= 0 && sync_fd(fd) != 0) return fail(fd_is_disk(fd));
  return 0;
}

int dos_sync_directory(const char* dir) {
  char p[kMaxPath];
  if (!host_path(*dir ? dir : ".", p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = ::open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int r = sync_fd(fd) == 0 ? 0 : fail(true);
  ::close(fd);
  return r;
}

int dos_overwrite(const char* path, const void* data, size_t n) {
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // A plain file is read too, for its old bytes. Anything else is only
  // written, and a pipe that nobody reads fails at once as a device not
  // ready (ENXIO) rather than blocking.
  struct stat pre;
  bool plain = ::stat(p, &pre) == 0 && S_ISREG(pre.st_mode);
  int fd = plain ? ::open(p, O_RDWR | O_CLOEXEC) : -1;
  bool readable = fd >= 0;
  if (fd < 0 && (!plain || errno == EACCES))
    fd = ::open(p, O_WRONLY | O_CLOEXEC | (plain ? 0 : O_NONBLOCK));
  if (fd < 0) return fail(path_is_disk(p));
  if (!plain) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    return fail(true);
  }
  bool regular = S_ISREG(st.st_mode);
  bool disk = !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  off_t old_size = regular ? st.st_size : 0;
  std::vector<char> old;
  bool have_old = regular && readable && read_all(fd, size_t(old_size), old);
  int error = 0;
  if (regular && off_t(n) > old_size) {
    // A full disk then stops the save before its first byte. File systems
    // without reservations go on and may fail while writing.
    int e = ::posix_fallocate(fd, old_size, off_t(n) - old_size);
    if (e != 0 && e != EOPNOTSUPP && e != ENOSYS && e != EINVAL) error = e;
  }
  bool written = false;
  if (!error) {
    written = true;
    if (write_at(fd, data, n, regular ? 0 : -1) != 0 ||
        (regular && ::ftruncate(fd, off_t(n)) != 0) || sync_fd(fd) != 0)
      error = errno;
  }
  if (error && regular) {
    // A failed reservation may still have grown the file.
    bool back = !written || (have_old && write_at(fd, old.data(), old.size(), 0) == 0);
    if (back && ::ftruncate(fd, old_size) == 0) sync_fd(fd);
  }
  if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
  if (!error) return 0;
  errno = error;
  return fail(disk);
}

// ---- find first / next ----

bool dos_wildcard_match(const char* pattern, const char* name) {
  if (std::strcmp(pattern, "*.*") == 0) return true;
  return match(pattern, name);
}

int findfirst(const char* pattern, ffblk* blk, int attrib) {
  char p[kMaxPath];
  if (!host_path(pattern, p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const char* slash = std::strrchr(p, '/');
  const char* pat = slash ? slash + 1 : p;
  if (std::strlen(pat) > kMaxFileName) {
    errno = ENAMETOOLONG;
    return -1;
  }
  if (slash) {
    size_t n = size_t(slash - p);
    if (n == 0) n = 1;  // "/*.mid": the root
    std::memcpy(blk->ff_dir, p, n);
    blk->ff_dir[n] = 0;
  } else {
    blk->ff_dir[0] = 0;
  }
  std::strcpy(blk->ff_pattern, *pat ? pat : "*.*");
  blk->ff_want = uint8_t(attrib);
  blk->ff_index = 0;
  blk->ff_name[0] = 0;
  return search(blk);
}

int findnext(ffblk* blk) {
  return search(blk);
}

// ---- directories ----

void to_host_path(char* path) {
  for (; path && *path; ++path)
    if (*path == '\\') *path = '/';
}

int dos_chdir(const char* path) {
  char p[kMaxPath];
  if (!host_path(path, p)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  return ::chdir(p) == 0 ? 0 : -1;
}

int dos_getcwd(char* buf, size_t size) {
  return ::getcwd(buf, size) ? 0 : -1;
}

bool dos_is_directory(const char* path) {
  char p[kMaxPath];
  struct stat st;
  return host_path(path, p) && stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

const char* home_directory() {
  if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
  if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
    return pw->pw_dir;
  return "/";
}

std::string program_folder() {
  char p[kMaxPath];
  ssize_t n = ::readlink("/proc/self/exe", p, sizeof p - 1);
  if (n <= 0) return "";
  std::string path(p, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// ---- the settings file ----

namespace {

bool name_taken(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes every missing folder of `dir`; true when it is a folder after.
bool make_folders(const std::string& dir) {
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at < dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return dos_is_directory(dir.c_str());
}

// Copies `from` to the new file `to` whole, or leaves nothing behind.
bool copy_file(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!out && fd >= 0) ::close(fd);
  bool ok = out != nullptr;
  char buf[4096];
  for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
    ok = std::fwrite(buf, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  if (out && std::fclose(out) != 0) ok = false;
  if (!ok && out) ::unlink(to.c_str());
  return ok;
}

}  // namespace

SettingsFile find_settings_file(const char* program, const char* name,
                                const std::vector<std::string>& defaults) {
  SettingsFile found;
  if (name_taken(name)) {
    found.path = name;
    return found;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string dir = xdg && *xdg == '/' ? xdg : std::string(home_directory()) + "/.config";
  dir += std::string("/") + program;
  found.path = dir + "/" + name;
  if (name_taken(found.path)) return found;
  for (const std::string& d : defaults) {
    if (!is_file(d)) continue;
    if (make_folders(dir) && copy_file(d, found.path)) {
      found.copied_from = d;
    } else {
      found.path = d;
    }
    break;
  }
  return found;
}

// ---- the terminal window ----

namespace {

bool is_program(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// `name` itself when it holds a "/", else the first directory of the PATH
// that has it.
bool find_program(const char* name, char* out, size_t size) {
  if (!name || !*name) return false;
  if (std::strchr(name, '/')) {
    if (!is_program(name) || std::strlen(name) >= size) return false;
    std::strcpy(out, name);
    return true;
  }
  const char* path = std::getenv("PATH");
  if (!path) path = "/usr/local/bin:/usr/bin:/bin";
  for (const char* dir = path;; ++dir) {
    const char* end = std::strchr(dir, ':');
    const int len = int(end ? end - dir : std::strlen(dir));
    char candidate[kMaxPath];
    const int n = len ? std::snprintf(candidate, sizeof candidate, "%.*s/%s", len, dir, name)
                      : std::snprintf(candidate, sizeof candidate, "./%s", name);
    if (n > 0 && size_t(n) < size && size_t(n) < sizeof candidate && is_program(candidate)) {
      std::strcpy(out, candidate);
      return true;
    }
    if (!end) return false;
    dir = end;
  }
}

}  // namespace

bool find_terminal(char* program, size_t size) {
  return find_program("x-terminal-emulator", program, size) ||
         find_program(std::getenv("TERMINAL"), program, size) ||
         find_program("xterm", program, size);
}

int run_terminal(const char* program) {
  pid_t pid = fork();
  if (pid < 0) return kShellFailed;
  if (pid == 0) {
    // Its own session: a break key in the terminal the program came from
    // must not reach the window the user works in.
    setsid();
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    execv(program, argv);
    _exit(127);
  }
  int status = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) return kShellFailed;
    keep_window_served();
    const timespec pause{0, 20'000'000};
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? kShellFailed : WEXITSTATUS(status);
  return kShellFailed;
}

}  // namespace platform
