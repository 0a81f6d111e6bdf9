/*
 * Keeps every debug heap block on one doubly linked list so the heap can be walked and checked,
 * checks the song's track table against the event array, and runs both checks after edits. The
 * three allocators put a guarded header before the caller's bytes and a guard word after them,
 * then push the block at the list head; heap_free unlinks it and releases it by the platform call
 * matching how it was got. check_operation runs testall at once, or, while a command_check is
 * open, marks it pending so the outermost command_check runs it once on leaving.
 */
#include "store/debug.h"

#include <cstdio>
#include <cstring>

#include "platform/memory.h"
#include "store/report.h"
#include "store/song.h"

namespace store {

namespace {

// Every block starts with this header and ends with one more guard word.
// The guards are mixed with the header's own address, so a header copied
// elsewhere by a stray move does not pass for a sound one.
struct alignas(16) block_head {
  uint64_t guard;
  block_head* next;
  block_head* prev;
  size_t bytes;
  uint64_t reserved;  // length of the mapping (reserved or huge), 0 for a block of far_malloc
  uint64_t guard2;    // right below the caller's first byte
};
// Six 8-byte fields make 48 bytes, a multiple of the 16-byte alignment, so the caller's pointer h
// + 1 keeps the header's alignment.
static_assert(sizeof(block_head) == 48);

constexpr uint64_t kGuard = 0x4F52564441544121ull;
constexpr uint64_t kTailGuard = 0x21454E4F44524F21ull;

block_head* blocks = nullptr;
size_t block_count = 0;

uint64_t guard_for(const block_head* h, uint64_t k) {
  return k ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h));
}

// The tail guard lies right after the caller's bytes and so may be unaligned (for 5 bytes it sits
// 53 bytes past the header), which is why it is only ever read and written through memcpy.
unsigned char* tail_of(block_head* h) {
  return reinterpret_cast<unsigned char*>(h + 1) + h->bytes;
}

bool sound(block_head* h) {
  if (h->guard != guard_for(h, kGuard) || h->guard2 != guard_for(h, kGuard)) return false;
  uint64_t tail;
  std::memcpy(&tail, tail_of(h), sizeof tail);
  return tail == guard_for(h, kTailGuard);
}

void report_check(const char* text, const char* source, int line) {
  report.msg_debug_err(text, source, line);
}

void report_track(const char* text, int track, const char* source, int line) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s%d", text, track);
  report.msg_debug_err(buffer, source, line);
}

}  // namespace

namespace {

// Returns the address just past the header; the caller must have room for the header, `bytes` and
// the tail guard.
void* link_block(void* raw, size_t bytes, uint64_t reserved) {
  auto* h = static_cast<block_head*>(raw);
  h->guard = h->guard2 = guard_for(h, kGuard);
  h->bytes = bytes;
  h->reserved = reserved;
  h->prev = nullptr;
  h->next = blocks;
  if (blocks) blocks->prev = h;
  blocks = h;
  ++block_count;
  uint64_t tail = guard_for(h, kTailGuard);
  std::memcpy(tail_of(h), &tail, sizeof tail);
  return h + 1;
}

// 48 header bytes plus the 8-byte tail guard: heap_alloc(100) asks far_malloc for 156 bytes.
constexpr size_t kGuardBytes = sizeof(block_head) + sizeof(uint64_t);

}  // namespace

void* heap_alloc(size_t bytes) {
  // Keeps kGuardBytes + bytes from wrapping round to a small request.
  if (bytes > SIZE_MAX - kGuardBytes) return nullptr;
  void* raw = platform::far_malloc(kGuardBytes + bytes);
  return raw ? link_block(raw, bytes, 0) : nullptr;
}

void* heap_reserve(size_t bytes) {
  if (bytes > SIZE_MAX - kGuardBytes) return nullptr;
  void* raw = platform::far_reserve(kGuardBytes + bytes);
  // A nonzero `reserved` both marks the block as mapped and holds the length heap_free must hand
  // back.
  return raw ? link_block(raw, bytes, kGuardBytes + bytes) : nullptr;
}

void* heap_alloc_huge(size_t bytes) {
  if (bytes > SIZE_MAX - kGuardBytes) return nullptr;
  void* raw = platform::far_alloc_huge(kGuardBytes + bytes);
  return raw ? link_block(raw, bytes, kGuardBytes + bytes) : nullptr;
}

void heap_free(void* block) {
  if (!block) return;
  block_head* h = static_cast<block_head*>(block) - 1;
  if (h->guard != guard_for(h, kGuard)) {
    // Not ours, or its header was overwritten: unlinking through it could
    // only spread the damage.
    report.msg_general_err("DEBUG", __LINE__);
    return;
  }
  if (h->prev)
    h->prev->next = h->next;
  else
    blocks = h->next;
  if (h->next) h->next->prev = h->prev;
  --block_count;
  // Clearing the guards makes a later heap_free of the same pointer fail the guard test while the
  // header is left as it is.
  h->guard = h->guard2 = 0;
  if (h->reserved)
    platform::far_unreserve(h, h->reserved);
  else
    platform::far_free(h);
}

heap_state heap_status() {
  if (!blocks) return heap_state::empty;
  size_t seen = 0;
  const block_head* prev = nullptr;
  for (block_head* h = blocks; h; h = h->next) {
    // A damaged link can loop; the count bounds the walk.
    if (++seen > block_count || h->prev != prev || !sound(h)) return heap_state::corrupted;
    prev = h;
  }
  // A walk that ends before block_count blocks means a link was lost.
  return seen == block_count ? heap_state::ok : heap_state::corrupted;
}

int check_heap(const char* /*name*/, const char* /*source*/, int /*line*/) {
  switch (heap_status()) {
    case heap_state::ok:
      return 0;
    case heap_state::empty:
      report_check("Heap not Initalized", "DEBUG", 249);
      return 1;
    case heap_state::corrupted:
      report_check("Heap CORRUPTED", "DEBUG", 249);
      return 1;
    default:
      report_check("Invalid case", "DEBUG", 249);
      return 1;
  }
}

// Returns how many checks failed, 0 when the table and array agree.
int debug_check_song_struct(const char* /*name*/, const char* source, int line) {
  // Whatever wrote records before a check, the next look at them is fresh.
  records_changed();
  int failed = 0;
  int with_data = 0;
  for (const track_rec& t : sd.tracks)
    if (t.start_td) ++with_data;
  if (with_data != sd.num_tracks) {
    report_check("Struct failed - Number of tracks", source, line);
    ++failed;
  }
  if (data_top != sd.tracks[0].start_td) {
    report_check("Struct failed - Data_top", source, line);
    ++failed;
  }
  uint32_t highest = 0;
  uint64_t total = 0;
  for (int i = 0; i < kNumTracks; ++i) {
    const track_rec& t = sd.tracks[i];
    if (!t.start_td) continue;
    // The walk never leaves the array, whatever the pointers say.
    const event_rec* p = t.start_td;
    uint64_t count = 0;
    bool in_array = p >= data_top && p < data_end;
    if (in_array) {
      while (p < data_end && p->status != kEndOfTrack) ++p;
      if (p < data_end)
        count = uint64_t(p - t.start_td) + 1;
      else
        in_array = false;
    }
    total += count;
    if (count != t.num_events) {
      report_track("Struct failed - Number of events - track ", i, source, line);
      ++failed;
    }
    if (!in_array || p != t.end_td) {
      report_track("Struct failed - end_td pointer - track ", i, source, line);
      ++failed;
    }
    if (in_array && p->time != t.highest_time) {
      report_track("Struct failed - highest track time - track ", i, source, line);
      ++failed;
    }
    if (t.highest_time > highest) highest = t.highest_time;
  }
  if (highest != sd.highest_time) {
    report_check("Struct failed - Highest time", source, line);
    ++failed;
  }
  // The records counted along the runs cannot take more bytes than the array holds.
  if (total * sizeof(event_rec) > main_size_in_bytes) {
    report_check("Struct failed - MEMORY OVERRUN", source, line);
    ++failed;
  }
  return failed;
}

namespace {
int open_commands = 0;
bool check_left = false;  // by an operation inside the open command
}  // namespace

int testall(const char* name, const char* source, int line) {
  // The check run here covers any check an operation left pending.
  check_left = false;
  int failed = debug_check_song_struct(name, source, line);
  return failed + check_heap(name, source, line);
}

void check_operation(const char* name, const char* source, int line) {
  if (open_commands)
    check_left = true;
  else
    testall(name, source, line);
}

command_check::command_check(const char* name, const char* source, int line)
    : name_(name), source_(source), line_(line) {
  ++open_commands;
}

command_check::~command_check() {
  // Only the outermost command runs the check: with two nested, the inner destructor leaves the
  // count at 1 and does nothing, the outer brings it to 0 and runs testall once under its own
  // name.
  if (--open_commands == 0 && check_left) testall(name_, source_, line_);
}

}  // namespace store
