// Saving never destroys the previous file: everything is written to a
// temporary file in the target's directory, which replaces the target only
// once every byte has been written and flushed.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace files {

struct temp_file {
  FILE* f = nullptr;
  std::string temp;    // host path of the temporary file
  std::string target;  // host path it will replace
  bool failed = false;  // a write failed
};

// 0 with t.f open for writing, or -1 when the file cannot be created (the
// directory is missing or not writable, or `path` names a directory).
int open_temp(temp_file& t, const char* path);
// Writes n bytes; a failure is remembered for commit_temp.
void temp_write(temp_file& t, const void* data, size_t n);
// Flushes and closes the file and renames it onto the target: 1, or -1
// (the temporary file removed, the target untouched).
int commit_temp(temp_file& t);
// Closes and removes the temporary file.
void abandon_temp(temp_file& t);

}  // namespace files
