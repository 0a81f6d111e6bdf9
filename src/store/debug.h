// Consistency checks of the song structures and of the store's heap blocks.
#pragma once
#include <cstddef>
#include <cstdint>

namespace store {

// Each failed check is reported through report.msg_debug_err with its text
// and the calling place (source module and line); nothing is repaired.
// Returns the number of failed checks.
int debug_check_song_struct(const char* name, const char* source, int line);
// The structure check, then check_heap.
int testall(const char* name, const char* source, int line);
int check_heap(const char* name, const char* source, int line);

// The check that ends each store operation (create, delete, copy, slide or
// clear a range of a track): testall at once, or, while a command_check is
// open, left to the command's end.
void check_operation(const char* name, const char* source, int line);

// A command built of one store operation per track (cut, paste, slide,
// undo, inserting a measure) has the song checked once, where it ends:
// every check walks the whole song, so one per track made such a command
// cost tracks times the song. While one is open, the operations leave
// their checks to it; when the outermost closes, testall runs with the
// command's name and place if an operation left a check that no testall
// has covered since.
class command_check {
 public:
  command_check(const char* name, const char* source, int line);
  ~command_check();
  command_check(const command_check&) = delete;
  command_check& operator=(const command_check&) = delete;

 private:
  const char* name_;
  const char* source_;
  int line_;
};

// Far memory with guard words around each block, so that check_heap can
// tell when anything wrote outside a block (the event array, the undo
// copies, the copy buffer). Null when the memory cannot be had.
void* heap_alloc(size_t bytes);
// The same for a block that costs nothing until written: its bytes read
// as zero until then (the event array, whose empty tail may be most of
// the budget).
void* heap_reserve(size_t bytes);
// The same for a large block written through as soon as it is had (the
// copy buffer's): from a mapping of its own that the machine may back with
// huge pages; its bytes are unspecified.
void* heap_alloc_huge(size_t bytes);
void heap_free(void* block);  // null is allowed

enum class heap_state { ok, empty, corrupted };
heap_state heap_status();

}  // namespace store
