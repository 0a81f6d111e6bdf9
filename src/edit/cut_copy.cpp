#include "edit/cut_copy.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "edit/undo.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/menus.h"
#include "ui/dialogs.h"
#include "ui/getflip.h"
#include "ui/messages.h"
#include "ui/popup.h"

namespace edit {

using store::event_rec;
using store::kNumTracks;
using store::sd;

copy_buf_node* c_buf_start_ptr = nullptr;
copy_buf_node* c_buf_ptr = nullptr;
copy_buf_node* c_buf_event_ptr = nullptr;
uint32_t num_copy_buf_events = 0;
uint32_t buffer_time_length = 0;

namespace {

constexpr const char* kModule = "CUT_COPY";
constexpr const char* kCommands = "DO_POP";

struct filter {
  uint32_t from, thru;
  int low_note, high_note, low_channel, high_channel;

  // The note and channel filter, for a record before the end record.
  bool passes(const event_rec& r) const {
    const int channel = r.status & 0x0F;
    const bool not_a_note = (r.status & 0xF0) != 0x90;
    const bool key_in = r.data1 >= low_note && r.data1 <= high_note;
    const bool channel_in = channel >= low_channel && channel <= high_channel;
    return (not_a_note || key_in) && channel_in;
  }
  bool takes(const event_rec& r) const { return r.status != store::kEndOfTrack && passes(r); }
};

bool acted_on(int track) {
  return store::selected_tracks[track] != 0 && sd.tracks[track].start_td;
}

using store::first_at_or_after;

// Nodes come from the heap a block at a time: one allocation per event
// would cost more memory than the event itself and give the heap check a
// block to walk per event. The first block holds kCopySlabNodes nodes and
// each later one twice the bytes of the one before, up to kMaxSlabBytes,
// so ten million events take about a dozen blocks, the large ones in huge
// pages. A Copy or Cut fills the blocks of the one before it again instead
// of having the machine hand out and clear their pages anew, and frees
// those it does not reach: the buffer holds at most about twice its
// nodes' memory, and nothing when it is empty.
struct copy_slab {
  copy_slab* next;
  size_t bytes;  // the whole block, this header included
  copy_buf_node* nodes() { return reinterpret_cast<copy_buf_node*>(this + 1); }
  size_t capacity() const { return (bytes - sizeof(copy_slab)) / sizeof(copy_buf_node); }
};
static_assert(sizeof(copy_slab) % alignof(copy_buf_node) == 0);
constexpr size_t kFirstSlabBytes = sizeof(copy_slab) + kCopySlabNodes * sizeof(copy_buf_node);
constexpr size_t kMaxSlabBytes = size_t(32) << 20;
constexpr size_t kHugeSlabBytes = size_t(2) << 20;  // from this size on, in huge pages

copy_slab* first_slab = nullptr;
copy_slab* fill_slab = nullptr;  // the block being filled; null before the first
copy_buf_node* fill = nullptr;   // its next free node
copy_buf_node* fill_end = nullptr;

void* block_alloc(size_t bytes) {
  return bytes >= kHugeSlabBytes ? store::heap_alloc_huge(bytes) : store::heap_alloc(bytes);
}
copy_alloc_fn allocator = block_alloc;

// A new block of `bytes`, or of less when that cannot be had: a large
// block may fail where a smaller one still fits. Null when not even the
// smallest can be had.
copy_slab* new_slab(size_t bytes) {
  for (;;) {
    if (void* block = allocator(bytes)) {
      auto* slab = static_cast<copy_slab*>(block);
      slab->next = nullptr;
      slab->bytes = bytes;
      return slab;
    }
    if (bytes == kFirstSlabBytes) return nullptr;
    bytes = std::max(bytes / 2, kFirstSlabBytes);
  }
}

// Moves the filling on to the next block, the one kept from the last copy
// or a new one. The last node taken, which pointed past the full block,
// now points to the new block's first. False when no block can be had.
bool next_slab() {
  copy_slab*& slab = fill_slab ? fill_slab->next : first_slab;
  if (!slab) {
    size_t bytes = kFirstSlabBytes;
    if (fill_slab) bytes = std::min(std::bit_ceil(2 * fill_slab->bytes), kMaxSlabBytes);
    slab = new_slab(bytes);
    if (!slab) return false;
  }
  fill_slab = slab;
  fill = slab->nodes();
  fill_end = fill + slab->capacity();
  if (c_buf_ptr) c_buf_ptr->next = fill;
  return true;
}

void free_slabs(copy_slab* slab) {
  while (slab) {
    copy_slab* next = slab->next;
    store::heap_free(slab);
    slab = next;
  }
}

// Empties the buffer for a new Copy or Cut, keeping its blocks to fill.
void start_copy_buffer() {
  fill_slab = nullptr;
  fill = fill_end = nullptr;
  c_buf_start_ptr = c_buf_ptr = c_buf_event_ptr = nullptr;
  num_copy_buf_events = 0;
  buffer_time_length = 0;
}

// Ends the last node's list and frees the blocks the copy did not reach
// (all of them when it took nothing).
void finish_copy_buffer() {
  if (!c_buf_ptr) {
    clear_copy_buffer();
    return;
  }
  c_buf_ptr->next = nullptr;
  c_buf_event_ptr = c_buf_ptr;
  free_slabs(fill_slab->next);
  fill_slab->next = nullptr;
}

// Each node is written pointing to the place after it, which the next
// node taken fills, or next_slab or finish_copy_buffer mends.
copy_buf_node make_node(int track, const event_rec& r, uint32_t from, copy_buf_node* at) {
  return copy_buf_node{int16_t(track), r.time - from, r.duration, r.status,
                       r.data1,        r.data2,       at + 1};
}

// Appends one node; false when the heap cannot hold it.
bool add_node(int track, const event_rec& r, uint32_t from) {
  if (fill == fill_end && !next_slab()) return false;
  *fill = make_node(track, r, from, fill);
  if (!c_buf_start_ptr) c_buf_start_ptr = fill;
  c_buf_ptr = fill++;
  ++num_copy_buf_events;
  return true;
}

// Copy's walk over one track's range: the records that pass the filter go
// into the buffer a block's room at a time, with no branch per record (a
// node is written for each and kept when it passes). False when the
// buffer ran out of memory.
bool copy_from_track(int track, const filter& f, uint32_t& largest) {
  const event_rec* p = first_at_or_after(track, f.from);
  const event_rec* const end = sd.tracks[track].end_td;
  while (p != end && p->time <= f.thru) {
    if (fill == fill_end && !next_slab()) return false;
    const event_rec* const stop = p + std::min(size_t(end - p), size_t(fill_end - fill));
    copy_buf_node* out = fill;
    uint32_t high = largest;
    for (; p != stop && p->time <= f.thru; ++p) {
      *out = make_node(track, *p, f.from, out);
      const bool taken = f.passes(*p);
      high = taken && p->time > high ? p->time : high;
      out += taken;
    }
    if (out != fill) {
      if (!c_buf_start_ptr) c_buf_start_ptr = fill;
      c_buf_ptr = out - 1;
      num_copy_buf_events += uint32_t(out - fill);
      fill = out;
    }
    largest = high;
  }
  return true;
}

void copy_failed() {
  ui::msg_copy_alloc_err();
  clear_copy_buffer();
}

// A note name of the dialogs as its number: the names as the dialog
// lists them, or as the status area spells them in the song's key.
int note_number(const char* text) {
  while (*text == ' ') ++text;
  size_t len = std::strlen(text);
  while (len && text[len - 1] == ' ') --len;
  auto same_letter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  auto same = [&](const char* name) {
    return name && std::strlen(name) == len && std::equal(name, name + len, text, same_letter);
  };
  for (int n = 0; n < 128; ++n)
    if (same(ui::note_table2[n + 1]) || same(engine::note_table2[n + 1])) return n;
  return -1;
}

// A channel field's 1..16 as 0..15; -1 when it is not one.
int channel_number(const char* text) {
  char* end;
  long v = std::strtol(text, &end, 10);
  while (*end == ' ') ++end;
  if (end == text || *end || v < 1 || v > 16) return -1;
  return int(v - 1);
}

// The From, Thru, note and channel fields of the Copy or Cut dialog.
bool read_range(const char* from_text, const char* thru_text, const char* low_note_text,
                const char* high_note_text, const char* low_chan_text, const char* high_chan_text,
                filter& f) {
  f.from = store::edit_time(from_text);
  f.thru = store::edit_time(thru_text);
  if (f.from == store::kNoTime || f.thru == store::kNoTime) {
    store::report.msg_general_err(kCommands, __LINE__);
    return false;
  }
  f.low_note = note_number(low_note_text);
  f.high_note = note_number(high_note_text);
  if (f.low_note < 0 || f.high_note < 0) {
    store::report.msg_general_err(kCommands, __LINE__);
    return false;
  }
  f.low_channel = channel_number(low_chan_text);
  f.high_channel = channel_number(high_chan_text);
  if (f.low_channel < 0 || f.high_channel < 0) {
    store::report.msg_general_err(kCommands, __LINE__);
    return false;
  }
  return true;
}

// Records go into the array in batches, each batch one block move instead
// of one per record.
constexpr uint32_t kBatch = 256;

// Puts the next batch of nodes (with per_source_track, only those of the
// same source track) into `track`: from `place` on one after another, or
// each at its time when merging. Advances `node` past them. 0, or -1 when
// the array ran full.
int put_nodes(const copy_buf_node*& node, uint32_t at, int track, bool per_source_track, bool merge,
              event_rec*& place) {
  event_rec batch[kBatch];
  uint32_t n = 0;
  int source = node->track;
  while (node && n < kBatch && (!per_source_track || node->track == source)) {
    batch[n++] =
        event_rec{at + node->offset, node->duration, node->status, node->data1, node->data2};
    node = node->next;
  }
  if (merge) return store::merge_events(batch, n, track);
  if (store::insert_events(place, batch, n, track) == -1) return -1;
  place += n;
  return 0;
}

// Readies one target track of a paste; false when the track could not be
// made. An empty track is created here in every mode, so that Undo knows
// to remove it again. `merge` becomes true in merge mode and when the
// track's data ends before the paste time (inserting there is merging);
// otherwise insert opens a hole of `hole` ticks and replace clears the
// range the buffer covers.
bool prepare_track(int track, uint32_t at, int mode, uint32_t hole, bool& merge) {
  if (!sd.tracks[track].start_td) {
    if (store::create_new_track(track) != 0) return false;
    undo_delete_track_num[track] = 1;
  }
  merge = mode == kPasteMerge;
  if (merge) return true;
  if (first_at_or_after(track, at) == sd.tracks[track].end_td) {
    merge = true;
    return true;
  }
  if (mode == kPasteReplace) {
    uint64_t last = uint64_t(at) + buffer_time_length;
    store::delete_block_in_track(at, uint32_t(std::min<uint64_t>(last, UINT32_MAX)), track);
  } else if (hole) {
    store::slide_a_track(int32_t(std::min<uint32_t>(hole, INT32_MAX)), at, UINT32_MAX, track);
  }
  return true;
}

bool valid_target(int track) {
  return track >= 1 && track < kNumTracks;
}

// Cut's walk over one track's range: what the filter passes goes into the
// buffer, and the records that stay slide down over those taken, so that
// the hole they leave lies at the end of the range. False when the buffer
// ran out of memory: what was taken so far is in the hole, the rest stays.
// `reached_end` says whether the walk came to the end record.
bool take_from_track(int track, const filter& f, uint32_t& largest, store::track_delete& hole,
                     bool& reached_end) {
  const store::track_rec& t = sd.tracks[track];
  event_rec* p = first_at_or_after(track, f.from);
  event_rec* w = p;
  bool taken_all = true;
  for (; p != t.end_td && p->time <= f.thru; ++p) {
    if (!f.takes(*p)) {
      *w++ = *p;
    } else if (add_node(track, *p, f.from)) {
      largest = std::max(largest, p->time);
    } else {
      taken_all = false;
      break;
    }
  }
  reached_end = taken_all && p == t.end_td;
  hole = {w, uint32_t(p - w), track};
  return taken_all;
}

// The buffer into the tracks it came from, a batch at a time. 0, or -1
// when the array ran full.
int paste_in_batches(uint32_t at, const bool* merge) {
  const copy_buf_node* node = c_buf_start_ptr;
  int track = -1;
  event_rec* place = nullptr;
  while (node) {
    if (node->track != track) {
      track = node->track;
      place = first_at_or_after(track, at);
    }
    if (put_nodes(node, at, track, true, merge[track], place) == -1) return -1;
  }
  return 0;
}

// The same, with the tracks that insert taking their records in one move
// of the array for each stretch of them between two merging tracks, so
// that a paste into many tracks does not move the song above each one.
// `records` holds the whole buffer.
int paste_in_one_move(uint32_t at, const bool* merge, event_rec* records) {
  store::track_insert inserts[kNumTracks];
  size_t pending = 0;
  auto insert_pending = [&] {
    size_t n = pending;
    pending = 0;
    return store::insert_in_tracks(inserts, n);
  };
  const copy_buf_node* node = c_buf_start_ptr;
  event_rec* out = records;
  while (node) {
    const int track = node->track;
    event_rec* first = out;
    for (; node && node->track == track; node = node->next)
      *out++ = event_rec{at + node->offset, node->duration, node->status, node->data1, node->data2};
    const auto count = uint32_t(out - first);
    // A track met again, or met after a higher one, goes in its turn.
    if (merge[track] || (pending && inserts[pending - 1].track >= track))
      if (insert_pending() == -1) return -1;
    if (merge[track]) {
      if (store::merge_events(first, count, track) == -1) return -1;
    } else {
      inserts[pending++] = {first_at_or_after(track, at), first, count, track};
    }
  }
  return insert_pending() == -1 ? -1 : 0;
}

// Delete Hole: the records of every acted-on track from `from` on move
// back by the length of [from, thru].
void close_hole(uint32_t from, uint32_t thru) {
  uint64_t length = uint64_t(thru) - from + 1;
  for (int track = 1; track < kNumTracks; ++track) {
    if (!acted_on(track)) continue;
    if (length > uint64_t(INT32_MAX)) {
      store::report.beep_it();
      break;
    }
    store::slide_a_track(-int32_t(length), from, UINT32_MAX, track);
  }
}

}  // namespace

void set_copy_allocator(copy_alloc_fn fn) {
  allocator = fn ? fn : block_alloc;
}

uint32_t copy_buffer_events() {
  return num_copy_buf_events;
}

void clear_copy_buffer() {
  free_slabs(first_slab);
  first_slab = nullptr;
  start_copy_buffer();
}

void reset_cut_paste_defaults() {
  std::strcpy(ui::copy_note_low, "C-2");
  std::strcpy(ui::copy_note_high, "G8");
  std::strcpy(ui::copy_chan_low, " 1");
  std::strcpy(ui::copy_chan_high, "16");
  std::strcpy(ui::cut_note_low, "C-2");
  std::strcpy(ui::cut_note_high, "G8");
  std::strcpy(ui::cut_chan_low, " 1");
  std::strcpy(ui::cut_chan_high, "16");
  std::strcpy(ui::paste_reps, "1");
  ui::paste_align = 1;
  ui::paste_original = 1;
  ui::paste_current = 0;
  ui::paste_insert = 1;
  ui::paste_merge = 0;
  ui::paste_replace = 0;
}

int copy_data(uint32_t from, uint32_t thru, int low_note, int high_note, int low_channel,
              int high_channel) {
  const filter f{from, thru, low_note, high_note, low_channel, high_channel};
  start_copy_buffer();
  store::get_active_tracks();
  uint32_t largest = from;
  for (int track = 1; track < kNumTracks; ++track) {
    if (acted_on(track) && !copy_from_track(track, f, largest)) {
      copy_failed();
      engine::disp_buffer_size();
      return -1;
    }
  }
  finish_copy_buffer();
  engine::disp_buffer_size();
  buffer_time_length = num_copy_buf_events ? largest - from : 0;
  return 1;
}

int cut_data(uint32_t from, uint32_t thru, int low_note, int high_note, int low_channel,
             int high_channel, int delete_hole) {
  if (undo_copy_all(1) == 0) return 0;
  store::command_check check("Cut_data", kModule, 298);
  set_undo_menu("CUT");
  const filter f{from, thru, low_note, high_note, low_channel, high_channel};
  start_copy_buffer();
  store::get_active_tracks();
  uint32_t largest = from;
  bool failed = false;
  // All the tracks' holes close in one move of the array.
  store::track_delete holes[kNumTracks];
  size_t num_holes = 0;
  bool reached_end[kNumTracks] = {};
  for (int track = 1; track < kNumTracks && !failed; ++track) {
    if (!acted_on(track)) continue;
    failed = !take_from_track(track, f, largest, holes[num_holes++], reached_end[track]);
  }
  store::delete_in_tracks(holes, num_holes);
  for (size_t i = 0; i < num_holes; ++i) {
    int track = holes[i].track;
    store::report.show_num_events(track);
    if (reached_end[track]) store::reset_eot(track);
  }
  if (failed) {
    // What was deleted stays deleted; Undo brings it back.
    copy_failed();
  } else {
    finish_copy_buffer();
    if (delete_hole && thru >= from) close_hole(from, thru);
  }
  buffer_time_length = num_copy_buf_events ? largest - from : 0;
  store::find_highest_time();
  store::testall("Cut_data", kModule, 298);
  return failed ? -1 : 1;
}

int paste_to_original_tracks(uint32_t at, int mode, uint32_t hole) {
  if (!c_buf_start_ptr) {
    ui::msg_no_buffer_data();
    return -1;
  }
  bool merge[kNumTracks] = {};
  bool prepared[kNumTracks] = {};
  for (const copy_buf_node* n = c_buf_start_ptr; n; n = n->next) {
    int track = n->track;
    if (!valid_target(track)) {
      store::report.msg_general_err(kModule, __LINE__);
      return -1;
    }
    if (prepared[track]) continue;
    prepared[track] = true;
    if (!prepare_track(track, at, mode, hole, merge[track])) return -1;
  }
  std::unique_ptr<event_rec[]> records(new (std::nothrow) event_rec[num_copy_buf_events]);
  int done = records ? paste_in_one_move(at, merge, records.get()) : paste_in_batches(at, merge);
  store::find_highest_time();
  return done;
}

int paste_to_one_track(uint32_t at, int mode, int track, uint32_t hole) {
  if (!valid_target(track)) {
    store::report.msg_general_err(kModule, __LINE__);
    return -1;
  }
  if (!c_buf_start_ptr) {
    ui::msg_no_buffer_data();
    return -1;
  }
  bool merge = false;
  if (!prepare_track(track, at, mode, hole, merge)) return -1;
  event_rec* place = first_at_or_after(track, at);
  const copy_buf_node* node = c_buf_start_ptr;
  while (node)
    if (put_nodes(node, at, track, false, merge, place) == -1) return -1;
  store::find_highest_time();
  return 0;
}

int paste_data(uint32_t at, int repetitions, int align, int type, int mode) {
  repetitions = std::clamp(repetitions, 1, 99);
  if (uint64_t(repetitions) * num_copy_buf_events >= uint64_t(store::data_end - sd.next_free)) {
    ui::msg_paste_out_of_range_err();
    store::testall("Paste_data", kModule, 323);
    return 0;
  }
  // The step is also the hole an insert opens: aligned on measures, whole
  // measures, so that what follows the paste stays on its beats.
  uint32_t step = buffer_time_length;
  if (align && store::tpm) {
    step = (buffer_time_length / store::tpm + 1) * store::tpm;
    at = at / store::tpm * store::tpm;
  }

  // The tracks the paste changes are saved along with the marked ones,
  // so that Undo brings back a source track that is no longer marked.
  uint8_t marks[kNumTracks];
  std::memcpy(marks, store::selected_tracks, sizeof marks);
  if (type == kPasteCurrent) {
    if (valid_target(store::current_track)) store::selected_tracks[store::current_track] |= 4;
  } else {
    for (const copy_buf_node* n = c_buf_start_ptr; n; n = n->next)
      if (valid_target(n->track)) store::selected_tracks[n->track] |= 4;
  }
  undo_clear_all();
  int saved = undo_copy_all(1);
  std::memcpy(store::selected_tracks, marks, sizeof marks);
  if (saved == 0) return 0;
  store::command_check check("Paste_data", kModule, __LINE__);
  set_undo_menu("PASTE");

  for (int i = 0; i < repetitions; ++i) {
    if (uint64_t(at) + buffer_time_length >= UINT32_MAX) {
      store::report.beep_it();  // past the last time a song can hold
      return -1;
    }
    int done = type == kPasteCurrent ? paste_to_one_track(at, mode, store::current_track, step)
                                     : paste_to_original_tracks(at, mode, step);
    if (done == -1) return -1;
    at += step;
  }
  return 1;
}

void do_copy() {
  toolkit::clear_menus();
  store::time_to_char(store::from_time, ui::copy_from);
  store::time_to_char(store::thru_time, ui::copy_thru);
  if (ui::get_from_popup(700, 500, "Copy Data", 2, ui::copy_struct, 7) != 1) return;
  ui::msg_copying();
  filter f;
  if (read_range(ui::copy_from, ui::copy_thru, ui::copy_note_low, ui::copy_note_high,
                 ui::copy_chan_low, ui::copy_chan_high, f))
    copy_data(f.from, f.thru, f.low_note, f.high_note, f.low_channel, f.high_channel);
  ui::clear_message();
}

void do_cut() {
  toolkit::clear_menus();
  store::time_to_char(store::from_time, ui::cut_from);
  store::time_to_char(store::thru_time, ui::cut_thru);
  if (ui::get_from_popup(700, 650, "Cut Data", 2, ui::cut_struct, 10) != 1) return;
  ui::msg_cutting();
  filter f;
  if (!read_range(ui::cut_from, ui::cut_thru, ui::cut_note_low, ui::cut_note_high, ui::cut_chan_low,
                  ui::cut_chan_high, f)) {
    ui::clear_message();
    return;
  }
  int done = cut_data(f.from, f.thru, f.low_note, f.high_note, f.low_channel, f.high_channel,
                      ui::cut_delete_hole);
  ui::clear_message();
  if (done == 0) return;
  store::report.draw_screen();
  engine::disp_buffer_size();
  store::report.show_used();
  store::testall("do cut", kCommands, 1838);
}

void do_paste() {
  toolkit::clear_menus();
  store::time_to_char(store::now_time, ui::paste_time);
  if (ui::get_from_popup(800, 650, "Paste Data", 2, ui::paste_struct, 10) != 1) return;
  ui::msg_pasting();
  uint32_t at = store::edit_time(ui::paste_time);
  char* end;
  long reps = std::strtol(ui::paste_reps, &end, 10);
  if (at == store::kNoTime || end == ui::paste_reps || reps < 1 || reps > 99) {
    store::report.msg_general_err(kCommands, __LINE__);
    ui::clear_message();
    return;
  }
  int type = ui::paste_current ? kPasteCurrent : kPasteOriginal;
  int mode = ui::paste_merge ? kPasteMerge : ui::paste_replace ? kPasteReplace : kPasteInsert;
  paste_data(at, int(reps), ui::paste_align, type, mode);
  ui::clear_message();
  store::report.draw_screen();
  store::report.show_used();
}

}  // namespace edit
