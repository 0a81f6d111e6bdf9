/*
 * Finds the shared data folder once per run: it takes the running program's folder from
 * /proc/self/exe, appends ORV_BIN_TO_DATA, and keeps the result only if it is an existing
 * directory.
 */
#include "platform/install_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#ifndef ORV_BIN_TO_DATA
#define ORV_BIN_TO_DATA "../share/orvindale"
#endif

namespace platform {

const char* installed_data_directory() {
  static const std::string dir = [] {
    char exe[4096];
    // readlink writes no terminator, so the returned length builds the string; a failed read gives
    // the empty result.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string();
    std::string path(exe, size_t(n));
    path.erase(path.rfind('/') + 1);
    path += ORV_BIN_TO_DATA;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? path : std::string();
  }();
  return dir.c_str();
}

}  // namespace platform
