// Saving never destroys the previous file: everything is written to a
// temporary file in the target's directory, which replaces the target only
// once every byte has been written and flushed.
//
// Replacing makes a new file, so the old one's owner, group and permissions
// are given to it first. When that cannot be done (a file of another user,
// a group the user is not in), when the folder takes no new file, or when
// the target has other names (hard links) or is no plain file, the new
// contents are gathered in memory instead and written over the target in
// place at the end. A symbolic link is followed: its file is saved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace files {

struct temp_file {
  FILE* f = nullptr;      // the temporary file, when the target is replaced
  bool in_place = false;  // else the bytes gather in `mem`
  std::vector<uint8_t> mem;
  size_t pos = 0;       // where the next bytes go in mem
  std::string temp;     // host path of the temporary file
  std::string target;   // host path it will replace, links followed
  bool failed = false;  // a write failed
};

// 0 ready for writing, or -1 when the file cannot be written: the directory
// is missing or not writable for a new file, `path` names a directory, or
// the user may not write the existing file.
int open_temp(temp_file& t, const char* path);
// Whether t takes bytes (open and not yet committed or abandoned).
bool temp_is_open(const temp_file& t);
// Writes n bytes; a failure is remembered for commit_temp.
void temp_write(temp_file& t, const void* data, size_t n);
// Where the next bytes go, and moving there as fseek does: -1 on failure.
long temp_tell(temp_file& t);
int temp_seek(temp_file& t, long offset, int whence);
// Writes the file to the disk and puts it in the target's place: 1, or -1
// (the temporary file removed, the target as it was).
int commit_temp(temp_file& t);
// Closes and removes the temporary file.
void abandon_temp(temp_file& t);

}  // namespace files
