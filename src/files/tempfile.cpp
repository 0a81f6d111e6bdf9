#include "files/tempfile.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/dos.h"

namespace files {

namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int begin_in_place(temp_file& t) {
  t.in_place = true;
  return 0;
}

}  // namespace

int open_temp(temp_file& t, const char* path) {
  t = temp_file{};
  std::string given(path);
  platform::to_host_path(given.data());
  if (given.empty() || given.back() == '/') return -1;
  char resolved[platform::kMaxPath];
  if (platform::dos_resolve_links(given.c_str(), resolved, sizeof resolved) != 0) return -1;
  std::string host = resolved;
  if (platform::dos_is_directory(host.c_str())) return -1;
  platform::FileInfo old;
  int there = platform::dos_stat(host.c_str(), &old);
  if (there < 0) return -1;
  // Refused as opening it for writing would refuse it.
  if (there && !platform::dos_may_write(host.c_str())) return -1;
  t.target = host;
  if (there && (!old.regular || old.links > 1)) return begin_in_place(t);

  std::string dir = folder_of(host);
  std::string base = host.substr(dir.size());
  // Nobody else may read the new file before it has the old one's mode.
  unsigned mode = there ? 0600 : 0666;
  // A hidden name beside the target: the rename stays on one file system.
  static unsigned serial = 0;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = dir + "." + base + ".orv" + std::to_string(++serial % 100000);
    FILE* f = platform::dos_fcreate(name.c_str(), mode);
    if (!f) {
      if (errno == EEXIST) continue;
      // A folder that takes no new file may still let the file be written.
      if (there && (errno == EACCES || errno == EPERM)) return begin_in_place(t);
      return -1;
    }
    if (there && platform::dos_fadopt(f, old) != 0) {
      platform::dos_fclose(f);
      platform::dos_remove(name.c_str());
      return begin_in_place(t);
    }
    t.f = f;
    t.temp = name;
    return 0;
  }
  return -1;
}

bool temp_is_open(const temp_file& t) {
  return t.f || t.in_place;
}

void temp_write(temp_file& t, const void* data, size_t n) {
  if (t.failed || !temp_is_open(t) || n == 0) return;
  if (t.f) {
    if (platform::dos_fwrite(data, 1, n, t.f) != n) t.failed = true;
    return;
  }
  try {
    if (t.mem.size() < t.pos + n) t.mem.resize(t.pos + n);
  } catch (const std::bad_alloc&) {
    t.failed = true;
    return;
  }
  std::memcpy(t.mem.data() + t.pos, data, n);
  t.pos += n;
}

long temp_tell(temp_file& t) {
  if (t.f) return std::ftell(t.f);
  return t.in_place ? long(t.pos) : -1;
}

int temp_seek(temp_file& t, long offset, int whence) {
  if (t.f) return std::fseek(t.f, offset, whence);
  if (!t.in_place) return -1;
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? long(t.pos) : long(t.mem.size());
  if (base + offset < 0) return -1;
  t.pos = size_t(base + offset);
  return 0;
}

void abandon_temp(temp_file& t) {
  if (t.f) platform::dos_fclose(t.f);
  t.f = nullptr;
  if (!t.temp.empty()) platform::dos_remove(t.temp.c_str());
  t.temp.clear();
  t.in_place = false;
  std::vector<uint8_t>().swap(t.mem);
}

int commit_temp(temp_file& t) {
  if (t.in_place) {
    // The old bytes stay until every new one is at hand.
    bool ok =
        !t.failed && platform::dos_overwrite(t.target.c_str(), t.mem.data(), t.mem.size()) == 0;
    abandon_temp(t);
    return ok ? 1 : -1;
  }
  if (!t.f) return -1;
  bool ok = !t.failed && platform::dos_fcommit(t.f) == 0;
  FILE* f = t.f;
  t.f = nullptr;
  if (platform::dos_fclose(f) != 0) ok = false;
  if (ok && platform::dos_rename(t.temp.c_str(), t.target.c_str()) == 0) {
    t.temp.clear();
    // The file is in place now; the folder's sync keeps it there after a
    // crash, and a disk error meeting it has been reported by the hook.
    platform::dos_sync_directory(folder_of(t.target).c_str());
    return 1;
  }
  abandon_temp(t);
  return -1;
}

}  // namespace files
