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

// Far memory with guard words around each block, so that check_heap can
// tell when anything wrote outside a block (the event array, the undo
// copies, the copy buffer). Null when the memory cannot be had.
void* heap_alloc(size_t bytes);
// The same for a block that costs nothing until written: its bytes read
// as zero until then (the event array, whose empty tail may be most of
// the budget).
void* heap_reserve(size_t bytes);
void heap_free(void* block);  // null is allowed

enum class heap_state { ok, empty, corrupted };
heap_state heap_status();

}  // namespace store
