#include "files/tempfile.h"

#include <cerrno>
#include <cstring>

#include "platform/dos.h"

namespace files {

int open_temp(temp_file& t, const char* path) {
  t = temp_file{};
  std::string host(path);
  platform::to_host_path(host.data());
  if (host.empty() || host.back() == '/' || platform::dos_is_directory(host.c_str())) return -1;
  size_t slash = host.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
  // A hidden name beside the target: the rename stays on one file system.
  static unsigned serial = 0;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = dir + "." + base + ".orv" + std::to_string(++serial % 100000);
    errno = 0;
    FILE* f = platform::dos_fopen(name.c_str(), "wbx");
    if (f) {
      t.f = f;
      t.temp = name;
      t.target = host;
      return 0;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void temp_write(temp_file& t, const void* data, size_t n) {
  if (t.failed || !t.f || n == 0) return;
  if (platform::dos_fwrite(data, 1, n, t.f) != n) t.failed = true;
}

void abandon_temp(temp_file& t) {
  if (t.f) platform::dos_fclose(t.f);
  t.f = nullptr;
  if (!t.temp.empty()) platform::dos_remove(t.temp.c_str());
  t.temp.clear();
}

int commit_temp(temp_file& t) {
  if (!t.f) return -1;
  bool ok = !t.failed && platform::dos_fflush(t.f) == 0;
  FILE* f = t.f;
  t.f = nullptr;
  if (platform::dos_fclose(f) != 0) ok = false;
  if (ok && platform::dos_rename(t.temp.c_str(), t.target.c_str()) == 0) {
    t.temp.clear();
    return 1;
  }
  abandon_temp(t);
  return -1;
}

}  // namespace files
