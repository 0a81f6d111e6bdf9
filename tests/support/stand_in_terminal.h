// A PATH of its own for tests of the Shell command: a scratch directory
// that holds only the stand-in terminal programs asked for, each a small
// script that writes the folder it was started in to "<its path>.cwd" and
// exits with 0. $TERMINAL is unset unless given. Everything is put back
// when the object goes.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace stand_in {

class Terminals {
 public:
  explicit Terminals(const std::vector<std::string>& programs,
                     std::optional<std::string> terminal_env = std::nullopt) {
    char tmpl[] = "/tmp/orv-term-XXXXXX";
    if (!mkdtemp(tmpl)) ADD_FAILURE() << "no scratch directory";
    dir_ = tmpl;
    for (const std::string& name : programs) add(name.c_str());
    keep("PATH", old_path_);
    keep("TERMINAL", old_terminal_);
    setenv("PATH", dir_.c_str(), 1);
    if (terminal_env)
      setenv("TERMINAL", terminal_env->c_str(), 1);
    else
      unsetenv("TERMINAL");
  }
  ~Terminals() {
    put_back("PATH", old_path_);
    put_back("TERMINAL", old_terminal_);
    std::filesystem::remove_all(dir_);
  }
  Terminals(const Terminals&) = delete;
  Terminals& operator=(const Terminals&) = delete;

  // A stand-in at dir()/name.
  void add(const char* name) {
    const std::string p = path(name);
    std::ofstream(p) << "#!/bin/sh\npwd > \"$0.cwd\"\n";
    chmod(p.c_str(), 0755);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }
  // The folder the stand-in of that name was started in; empty if it never ran.
  std::string started_in(const char* name) const {
    std::ifstream f(path(name) + ".cwd");
    std::string line;
    std::getline(f, line);
    return line;
  }

 private:
  static void keep(const char* name, std::optional<std::string>& into) {
    if (const char* v = getenv(name)) into = v;
  }
  static void put_back(const char* name, const std::optional<std::string>& v) {
    v ? setenv(name, v->c_str(), 1) : unsetenv(name);
  }
  std::string dir_;
  std::optional<std::string> old_path_, old_terminal_;
};

}  // namespace stand_in
