/*
 * Keeps a single undo step. Before a command changes the marked tracks, undo_copy_all copies each
 * marked, non-empty track's records into a heap block of its own and records its count. undo()
 * swaps each saved track's records in the shared event array for that copy, or deletes the tracks
 * flagged in undo_delete_track_num, and then frees everything. The menu item's label and enabled
 * state follow set_undo_menu. Putting a copy back shifts every later track's records and pointers
 * inside an interrupts-off section, so interrupt code does not see the array half moved.
 */
#include "edit/undo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/irq.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/report.h"
#include "toolkit/menus.h"
#include "ui/menubar.h"
#include "ui/messages.h"

namespace edit {

using store::event_rec;
using store::kNumTracks;
using store::sd;

event_rec* undo_pointers[kNumTracks];
int16_t undo_delete_track_num[kNumTracks];

namespace {

constexpr const char* kModule = "UNDO";
constexpr int kUndoItem = 8;
constexpr int kNameWidth = 9;

// "Undo " + nine characters of name + the hot-key text of the item.
char undo_label[] = "Undo           ALT-Z or F2";
// The size covers 5 for "Undo ", 9 for the name, and 12 of hot-key text plus the terminator.
static_assert(sizeof undo_label == 5 + kNameWidth + 13);
bool can_undo = false;
uint32_t saved_count[kNumTracks];  // records in each copy

undo_alloc_fn allocator = store::heap_alloc;

void free_copies() {
  for (int t = 0; t < kNumTracks; ++t) {
    store::heap_free(undo_pointers[t]);
    undo_pointers[t] = nullptr;
    saved_count[t] = 0;
    // A value of -1 means the track is not to be deleted on undo.
    undo_delete_track_num[t] = -1;
  }
}

// Nothing to undo before start-up gets to init_undo_pointers.
const bool initialised = (init_undo_pointers(), true);

}  // namespace

void set_undo_allocator(undo_alloc_fn fn) {
  // Passing null puts back store::heap_alloc.
  allocator = fn ? fn : store::heap_alloc;
}

void init_undo_pointers() {
  for (int t = 0; t < kNumTracks; ++t) {
    undo_pointers[t] = nullptr;
    saved_count[t] = 0;
    undo_delete_track_num[t] = -1;
  }
}

void undo_clear_all() {
  free_copies();
  set_undo_menu(" ");
}

int undo_copy_track(int track) {
  // A bad track number reports an error but returns 1, so undo_copy_all goes on to the other
  // tracks.
  if (track < 1 || track >= kNumTracks) {
    store::report.msg_general_err(kModule, __LINE__);
    return 1;
  }
  const store::track_rec& t = sd.tracks[track];
  // An empty track keeps no copy, so undo leaves it alone.
  if (!t.start_td || t.num_events == 0) return 1;
  store::heap_free(undo_pointers[track]);
  undo_pointers[track] = nullptr;
  size_t bytes = size_t(t.num_events) * sizeof(event_rec);
  void* block = allocator(bytes);
  // The old copy is already freed at this point, so a failed allocation leaves this track with no
  // copy.
  if (!block) return -1;
  std::memset(block, 0, bytes);
  std::memcpy(block, static_cast<const void*>(t.start_td), bytes);
  undo_pointers[track] = static_cast<event_rec*>(block);
  saved_count[track] = t.num_events;
  return 1;
}

int undo_copy_all(int ask) {
  free_copies();
  for (int t = 1; t < kNumTracks; ++t) {
    if (!store::selected_tracks[t]) continue;
    if (undo_copy_track(t) == 1) continue;
    // Never a partial undo: either every changed track can come back or
    // none is kept.
    if (!ask) {
      undo_clear_all();
      return -2;
    }
    // A result of 1 means the user goes on without undo. Either way the copies are dropped, and
    // the result is 1 to run the command or 0 to stop.
    int go_on = ui::msg_undo_buffer_err();
    undo_clear_all();
    return go_on == 1 ? 1 : 0;
  }
  return 1;
}

void set_undo_menu(const char* name) {
  if (!name) name = " ";
  char field[kNameWidth + 1];
  // The name is padded or cut to nine characters. "QUANTIZE" gains one space, and "TRANSPOSE"
  // fills the field exactly.
  std::snprintf(field, sizeof field, "%-*.*s", kNameWidth, kNameWidth, name);
  std::memcpy(undo_label + 5, field, kNameWidth);
  // Undo is enabled only when the name holds a character other than a space.
  can_undo = std::strspn(name, " ") != std::strlen(name);
  toolkit::item_rec& item = ui::choices[kUndoItem];
  item.text = undo_label;
  if (can_undo)
    item.flags &= ~toolkit::kItemDisabled;
  else
    item.flags |= toolkit::kItemDisabled;
  // Setting the root menu again makes the new label and state show.
  toolkit::set_root_menu(&ui::root_menu);
}

const char* undo_menu_text() {
  return undo_label;
}

bool undo_available() {
  return can_undo;
}

void undo_delete_track(int track) {
  store::track_rec& t = sd.tracks[track];
  if (!t.start_td || t.num_events == 0) return;
  // The run's place stays in start_td for the re-insertion.
  event_rec* start = t.start_td;
  store::delete_events(start, t.num_events, track);
  t.start_td = start;
}

void undo_insert_track(int track) {
  store::track_rec& t = sd.tracks[track];
  const event_rec* saved = undo_pointers[track];
  // A track with no place in the array, or with no saved copy, beeps and stays as it is.
  if (!t.start_td || !saved) {
    store::report.beep_it();
    return;
  }
  uint32_t n = saved_count[track];
  if (n == 0) {
    store::report.beep_it();
    return;
  }
  if (t.num_events) undo_delete_track(track);
  // Deleting the run freed at least one slot, so the end record always
  // finds a place and the track stays well formed even when the rest does
  // not fit.
  uint32_t room = uint32_t(store::data_end - sd.next_free);
  // If 500 records were saved and 200 slots are free, 200 go back.
  uint32_t fit = std::min(n, room);
  if (fit == 0) {
    // Only when the run was already gone and the array filled since.
    t.start_td = t.end_td = nullptr;
    --sd.num_tracks;
    store::get_active_tracks();
    store::report.msg_out_of_array_err();
    store::find_highest_time();
    store::testall(kModule, kModule, 319);
    return;
  }
  event_rec* at = t.start_td;
  uint32_t added = fit;
  {
    platform::InterruptsOff off;
    // A gap of `added` slots opens at the track's place by moving every record up to next_free.
    store::big_memmove(at + added, at, size_t(sd.next_free - at) * sizeof(event_rec));
    sd.next_free += added;
    store::extend_high_water(sd.next_free);
    // Every later track's pointers, including non-null trkp entries, move up with the records.
    for (int h = track + 1; h < kNumTracks; ++h) {
      event_rec* p = store::trkp[h].load(std::memory_order_relaxed);
      if (p) store::trkp[h].store(p + added, std::memory_order_relaxed);
      store::track_rec& r = sd.tracks[h];
      if (r.start_td) {
        r.start_td += added;
        r.end_td += added;
      }
    }
    // The first fit - 1 records go in, then the saved end record goes last, so a cut-short track
    // still ends properly. With fit 200 of 500, that is records 0..198 and then saved[499].
    std::memcpy(static_cast<void*>(t.start_td), saved, size_t(fit - 1) * sizeof(event_rec));
    t.start_td[fit - 1] = saved[n - 1];
    t.num_events = fit;
    t.end_td = t.start_td + (fit - 1);
  }
  if (fit < n) {
    store::report.msg_out_of_array_err();
    store::find_highest_time();
    store::testall(kModule, kModule, 279);
  }
}

void undo() {
  if (!can_undo) return;
  toolkit::clear_menus();
  store::command_check check(kModule, kModule, 217);
  ui::msg_undo();
  for (int track = 1; track < kNumTracks; ++track) {
    // A track flagged 1 is deleted rather than restored.
    if (undo_delete_track_num[track] == 1) {
      store::delete_track(track);
    } else if (undo_pointers[track]) {
      // A saved track that has since lost its place in the array beeps and is skipped.
      if (!sd.tracks[track].start_td) {
        store::report.beep_it();
        continue;
      }
      undo_delete_track(track);
      undo_insert_track(track);
    }
  }
  // Only one level of undo exists: the copies are freed and the menu item is disabled.
  undo_clear_all();
  ui::clear_message();
  store::find_highest_time();
  store::testall(kModule, kModule, 217);
  store::report.show_used();
  store::report.draw_screen();
}

}  // namespace edit
