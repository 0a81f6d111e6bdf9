// The piano roll's editing: clicks that insert, delete, drag and edit
// notes, the zoom, pitch and time keys, and the two note-length dialogs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/routines.h"
#include "edit/trackcmd.h"
#include "edit/undo.h"
#include "editors/piano.h"
#include "editors/piano_impl.h"
#include "engine/ctimer.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/menus.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"

namespace editors {

using namespace graphic;
using namespace pv;
using store::event_rec;
using toolkit::kFill;

namespace {

// The record a sel entry was made from, or null after reporting.
event_rec* find_record(const sel_rec& s, int line) {
  // Scans the current track in storage order and stops at the first record later than the entry,
  // so it relies on the records being sorted by time; a note-on only matches with the entry's
  // channel, time, length, pitch and velocity, and among identical notes the earliest wins.
  store::track_rec& t = current();
  if (t.start_td) {
    for (event_rec* p = t.start_td; p != t.end_td; ++p) {
      if (p->time > s.time) break;
      if (p->time == s.time && p->duration == s.duration && p->data1 == s.note &&
          p->data2 == s.velocity && (p->status & 0xF0) == 0x90 && (p->status & 0x0F) == s.channel)
        return p;
    }
  }
  // The number passed in tells the message which caller lost its record: 612 delete, 655 note
  // data, 702 drag.
  ui::msg_general_err(kModule, line);
  return nullptr;
}

void discard_input() {
  // Drops input queued during the edit, so presses made while the work ran do not act a second
  // time.
  toolkit::flush_event_q();
}

// The first pickable entry holding the point; strict for delete.
int pick(int x, int y, bool strict) {
  // Stops at the list's end marker, the first entry whose x1 is 0, or after all kSelSize entries.
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    const sel_rec& s = sel[i];
    if (s.clipped) continue;
    // Strict mode, used by delete, picks nothing when the click lies exactly on a box edge; edit
    // also accepts the edges.
    const bool in = strict ? (s.x1 < x && x < s.x2 && s.y1 < y && y < s.y2)
                           : (s.x1 <= x && x <= s.x2 && s.y1 <= y && y <= s.y2);
    if (in) return i;
  }
  return -1;
}

// ---- mouse edits ----

void insert_note(int x, int y) {
  // The readout from the click sets pv_cur_time and pv_cur_note, which the new record takes as its
  // time and pitch.
  pv_readout_at(x, y, text_font());
  event_rec r{pv_cur_time, uint16_t(pv_note_length()), uint8_t(0x90 | (pv_channel & 0x0F)),
              uint8_t(std::clamp<int>(pv_cur_note, 0, 127)),
              uint8_t(std::clamp<int>(edit::default_velocity, 0, 127))};
  // When the track refuses the record, nothing is drawn or updated.
  if (!insert_record(r)) return;
  int64_t nx;
  // With every sel entry taken, only the overflow notice shows; otherwise the box is drawn just
  // when note_x gives a position on this page.
  const int i = first_free_sel();
  if (i >= kSelSize) {
    show_overflow(true);
  } else if (note_x(r.time, first_pv_beat, &nx)) {
    put_note(i, r, nx);
  }
  // When the track holds two events after the insert, the page restarts at the now time's beat;
  // e.g. now_time 960 at 480 ticks per beat gives first_pv_beat 3.
  if (current().num_events == 2) {
    first_pv_beat = int32_t(store::now_time / ticks_per_beat() + 1);
    beat_in_pv_page = 0;
    redraw_page();
  }
  store::find_highest_time();
  engine::show_used();
  discard_input();
}

void delete_note(int x, int y) {
  const int i = pick(x, y, true);
  if (i < 0) return;
  // Undo is saved before anything changes; if that fails the note stays.
  if (!save_undo("DELETE")) return;
  // A copy, because redraw_page rebuilds sel.
  const sel_rec s = sel[i];
  {
    hidden_pointer h;
    // Filling the box with colour 15 erases the note at once, before the record is looked up.
    toolkit::box(s.x1, s.y1, s.x2, s.y2, kFill | 15);
  }
  event_rec* p = find_record(s, 612);
  if (!p) return;
  store::delete_event(p, store::current_track);
  store::find_highest_time();
  redraw_page();
  engine::show_used();
  discard_input();
}

void note_data(int i) {
  int duration, velocity;
  if (do_piano_duration(sel[i], &duration, &velocity) != 1) return;
  sel_rec& s = sel[i];
  event_rec* p = find_record(s, 655);
  if (!p) return;
  // Record and sel entry both take the new values, so the box can be redrawn without rebuilding
  // the list first.
  set_note_data(current(), p, duration, velocity);
  s.duration = uint16_t(duration);
  s.whole_duration = uint16_t(duration);
  s.velocity = uint8_t(velocity);
  const int w = note_width(s.duration);
  // x2 is capped at INT16_MAX; a box past the grid's right edge is marked clipped, which makes it
  // unpickable.
  s.x2 = int16_t(std::min(s.x1 + w, int(INT16_MAX)));
  s.clipped = s.x1 + w > pv_grid_right ? 1 : 0;
  draw_note_box(s, s.x1, s.y1 - 2, w);
  redraw_page();
}

void put_pointer_at(int x, int y) {
  toolkit::mouse_set_crsr(toolkit::logical_to_px(x), toolkit::logical_to_py(y));
}

// The grid's pixels, saved while a dragged outline moves over them.
void save_grid() {
  // The saved rectangle covers the whole grid, its edges included; each save is paired with one
  // pop in restore_grid.
  toolkit::push_video_block(
      toolkit::logical_to_px(pv_gridxstart), toolkit::logical_to_py(keys_box_top),
      toolkit::logical_to_px(pv_grid_right + 1) - toolkit::logical_to_px(pv_gridxstart) + 1,
      toolkit::logical_to_py(pv_grid_bottom) - toolkit::logical_to_py(keys_box_top) + 1);
}
void restore_grid(bool keep) {
  hidden_pointer h;
  toolkit::pop_video_block();
  // keep re-saves the clean grid so the next move can erase the outline again.
  if (keep) save_grid();
}

// The box follows the pointer at the distance the press had from its
// left-bottom corner, so a click that does not move leaves the note where
// it was and a second press can still make a double click.
void drag_note(int i, int x, int y) {
  // A copy, since the redraw at the end rebuilds sel.
  const sel_rec s = sel[i];
  const int width = s.x2 - s.x1, height = s.y2 - s.y1;
  const int off_x = x - s.x1, off_y = y - s.y1;
  {
    hidden_pointer h;
    // The note is erased before the grid is saved, so the saved pixels hold no note, and then only
    // its outline is drawn.
    toolkit::box(s.x1, s.y1, s.x2, s.y2, kFill | 15);
  }
  save_grid();
  {
    hidden_pointer h;
    toolkit::box(s.x1, s.y1, s.x2, s.y2, kPvNoteColour);
  }
  event_rec* p = find_record(s, 702);
  if (!p) {
    restore_grid(false);
    redraw_page();
    return;
  }
  // The record leaves the track for the whole drag; old lets a click without movement put back the
  // same record.
  const event_rec old = *p;
  store::delete_event(p, store::current_track);
  store::find_highest_time();

  int left = s.x1, bottom = s.y1;
  bool ever_moved = false;
  for (bool held = true, moved = false; held;) {
    held = toolkit::drag_step(&moved);
    if (!moved) continue;
    int mx, my;
    pointer_logical(&mx, &my);
    // Steps that leave the box where it was are skipped until the first real move, so a plain
    // click changes nothing.
    if (mx - off_x == left && my - off_y == bottom && !ever_moved) continue;
    ever_moved = true;
    restore_grid(true);
    left = mx - off_x;
    bottom = my - off_y;
    // Past either side edge the box is held inside the grid and the pointer is moved back, keeping
    // its offset from the corner.
    if (left + width > pv_grid_right) {
      left = pv_grid_right - width;
      put_pointer_at(left + off_x, bottom + off_y);
    }
    if (left < pv_gridxstart) {
      left = pv_gridxstart;
      put_pointer_at(left + off_x, bottom + off_y);
    }
    // The bottom stays between 228 and keys_box_top - height - 1; e.g. height 10 gives 228..815,
    // and max keeps the range valid for a box taller than the rows.
    bottom = std::clamp(bottom, 228, std::max(228, keys_box_top - height - 1));
    pv_readout_at(left, bottom, text_font());
    // Snapping works on the distance from the grid's left edge, not on the absolute x.
    int dx = left - pv_gridxstart;
    snap_to_grid(&dx);
    left = dx + pv_gridxstart;
    snap_to_note(&bottom);
    hidden_pointer h;
    // The outline sits 2 units above the snapped bottom, as the filled box does after release.
    toolkit::box(left, bottom + 2, left + width, bottom + 2 + height, kPvNoteColour);
  }
  restore_grid(false);

  event_rec r = old;
  if (ever_moved) {
    snap_to_note(&bottom);
    {
      hidden_pointer h;
      toolkit::box(left, bottom + 2, left + width, bottom + 2 + height, kFill | kPvNoteColour);
    }
    pv_readout_at(left, bottom, text_font());
    // Time, channel and pitch come from the readout at the dropped position; length and velocity
    // stay as they were.
    r.time = pv_cur_time;
    r.status = uint8_t(0x90 | (pv_channel & 0x0F));
    r.data1 = uint8_t(std::clamp<int>(pv_cur_note, 0, 127));
  }
  // insert_event returns -1 on failure; only otherwise does the sel entry take the new time, pitch
  // and channel.
  const int failed = store::insert_event(insert_point(current(), r.time), &r, store::current_track);
  if (ever_moved) discard_input();
  if (failed != -1) {
    sel[i].time = r.time;
    sel[i].note = r.data1;
    sel[i].channel = r.status & 0x0F;
  }
  store::find_highest_time();
  redraw_page();
  // The redraw showed the pointer's cell; after a move the readout is
  // about the note that moved, which the pointer holds off its corner.
  if (ever_moved && failed != -1) pv_readout_of(r, text_font());
}

void edit_note(int x, int y, int double_click) {
  const int i = pick(x, y, false);
  if (i < 0) return;
  // One undo covers either the dialog or the drag.
  if (!save_undo("EDIT")) return;
  if (double_click) {
    note_data(i);
  } else {
    drag_note(i, x, y);
  }
  store::find_highest_time();
}

// ---- the page and the time ----

void redraw_view() {
  draw_piano_scrn(first_pv_beat);
  disp_piano_data(first_pv_beat, pv_page_hint());
}

void zoom_out() {
  clear_leftover();
  // Leaving level 3 for the overview keeps the pitch window and dims the vertical bar; zoom_in
  // restores both when it leaves the overview.
  if (pv_zoom_fact == 3) {
    old_low_scrn_note = low_scrn_note;
    old_high_scrn_note = high_scrn_note;
    ui::lowlight_vert_scrl_bar();
  }
  if (pv_zoom_fact < kOverview) {
    ++pv_zoom_fact;
    redraw_view();
  }
}

void zoom_in() {
  clear_leftover();
  if (pv_zoom_fact == kOverview) {
    low_scrn_note = old_low_scrn_note;
    high_scrn_note = old_high_scrn_note;
    ui::highlight_vert_scrl_bar();
  }
  if (pv_zoom_fact > 0) {
    // If the now beat lies past the page's first half, the page first advances by half; e.g. 8
    // beats a page, first_pv_beat 1 and now beat 7 give 7 > 5, so the page starts at 5.
    const int64_t now_beat = int64_t(store::now_time / ticks_per_beat()) + 1;
    const int half = pv_beats_per_page() / 2;
    if (now_beat > int64_t(first_pv_beat) + half) {
      first_pv_beat += half;
      beat_in_pv_page = 0;
    }
    --pv_zoom_fact;
    redraw_view();
  }
}

void place_v_slide() {
  ui::piano_key_pos = low_scrn_note;
  ui::piano_scale = 5.0f;
  // The key position and scale are set even when the bar is hidden or the view is at the overview.
  if (!ui::v_bar.shown || pv_zoom_fact == kOverview) return;
  ui::undraw_v_slide();
  // The slider moves 5 units per note from the bar's lowest point, clamped to the bar.
  ui::v_slide_y = int16_t(
      std::clamp(ui::v_bar.lowest() + 5 * low_scrn_note, ui::v_bar.lowest(), ui::v_bar.highest()));
  ui::draw_v_slide(4);
  ui::update_vert_scroll_hot_spots();
}

void pitch_to(int low) {
  if (pv_zoom_fact == kOverview) return;
  // The window is 24 notes, so a low note of at most 104 keeps the top at 127 or below.
  low_scrn_note = int16_t(std::clamp(low, 0, 104));
  high_scrn_note = int16_t(low_scrn_note + 23);
  draw_piano_middle_part(first_pv_beat);
  disp_piano_data(first_pv_beat, pv_page_hint());
  place_v_slide();
}

void show_page_at_now() {
  redraw_page();
  engine::show_now_time();
}

// Left/Right by `beats` (negative: back).
void step_beats(int beats) {
  const int tpb = ticks_per_beat();
  // target counts beats from 0; below 0 the now time and the page go back to the start.
  const int64_t target = int64_t(store::now_time / tpb) + beats;
  if (target < 0) {
    store::now_time = 0;
    beat_in_pv_page = 0;
    first_pv_beat = 1;
  } else {
    // The now time is capped at the largest beat multiple that fits in 32 bits.
    store::now_time = uint32_t(std::min<int64_t>(target * tpb, int64_t(UINT32_MAX) / tpb * tpb));
    const int last = pv_beats_per_page() - 1;
    // The page scrolls only as far as it must to keep the pointer on it; e.g. 8 beats a page,
    // first_pv_beat 1, target 9 gives ptr 9 > 7, so the page starts at 3 with the pointer at 7.
    int64_t ptr = target - (int64_t(first_pv_beat) - 1);
    if (ptr > last) {
      first_pv_beat = int32_t(first_pv_beat + (ptr - last));
      ptr = last;
    } else if (ptr < 0) {
      first_pv_beat = int32_t(first_pv_beat + ptr);
      ptr = 0;
    }
    beat_in_pv_page = int16_t(ptr);
  }
  show_page_at_now();
}

void to_end() {
  if (!current().start_td) return;
  store::now_time = current().end_td->time;
  const int64_t beat = int64_t(store::now_time / ticks_per_beat()) + 1;
  // The page ends at the now beat unless that would start before beat 1; e.g. beat 20 on an 8-beat
  // page starts at 13 with the pointer at 7.
  int64_t first = beat + 1 - pv_beats_per_page();
  if (first < 1) first = 1;
  first_pv_beat = int32_t(first);
  beat_in_pv_page = int16_t(beat - first);
  show_page_at_now();
}

void from_slider() {
  ui::do_hscroll_slide();
  // The slider has set the now time; the page starts at its beat.
  first_pv_beat = int32_t(store::now_time / ticks_per_beat() + 1);
  beat_in_pv_page = 0;
  show_page_at_now();
}

const time_moves kTimeMoves{step_beats, to_end, from_slider};

}  // namespace

void do_piano_view(int x, int y, int double_click) {
  // The zoom buttons answer even while the transport runs; every other click is ignored then.
  if (y > icon_bottom && y < kMiddleY) {
    if (x > 566 && x < 633) {
      zoom_in();
      return;
    }
    if (x > 633 && x < 700) {
      zoom_out();
      return;
    }
  }
  if (engine::transport_running()) return;
  if (y > icon_bottom && y < icon_top) {
    if (x > kIconX && x < 1252) {
      // Each icon is kIconW wide from kIconX; a double click on icon 9 also opens the user-defined
      // length dialog.
      const int icon = (x - kIconX) / kIconW;
      set_icon(icon);
      if (icon == 9 && double_click) do_puser_duration();
    }
    return;
  }
  if (pv_zoom_fact == kOverview) {
    // The overview only beeps at clicks on the grid.
    if (y > pv_grid_bottom && y < icon_bottom && x > pv_keys_right && x < pv_grid_right)
      core::beep_it();
    return;
  }
  switch (PV_MODE) {
    case 1:
      // Insert checks the grid bounds here; delete and edit rely on pick finding a box.
      if (y >= pv_grid_bottom && y < keys_box_top && x > pv_gridxstart && x < pv_grid_right)
        insert_note(x, y);
      break;
    case 2:
      delete_note(x, y);
      break;
    case 0:
      edit_note(x, y, double_click);
      break;
    default:
      break;
  }
}

void do_piano_key(int key) {
  if (key == '[') {
    zoom_in();
    return;
  }
  if (key == ']') {
    zoom_out();
    return;
  }
  if (engine::transport_running()) return;
  // Digit keys choose icons from 3 up, '1' giving 3.
  if (key >= '1' && key <= '9') {
    set_icon(key - '1' + 3);
    return;
  }
  switch (key) {
    case toolkit::kUp:
      pitch_to(low_scrn_note + 1);
      break;
    case toolkit::kDown:
      pitch_to(low_scrn_note - 1);
      break;
    case toolkit::kPgUp:
      // Page Up and Page Down move the pitch window by its whole height of 24 notes.
      pitch_to(low_scrn_note + 24);
      break;
    case toolkit::kPgDn:
      pitch_to(low_scrn_note - 24);
      break;
    case ui::kVSlider:
      if (pv_zoom_fact != kOverview) pitch_to(ui::do_vert_scroll_bar(ui::kVSlider));
      break;
    default:
      time_key(key, kTimeMoves);
      break;
  }
}

void piano_view_handler(int x, int y, int /*font*/, int action) {
  handle_action(x, y, action, do_piano_key, do_piano_view);
}

int do_piano_duration(const sel_rec& entry, int* duration, int* velocity) {
  return ask_note_data(entry.duration, entry.velocity, duration, velocity);
}

int ask_note_data(int length, int velocity, int* new_length, int* new_velocity) {
  // The fields are preset with the clamped values; cancel returns 0 and leaves both outputs
  // untouched.
  std::snprintf(ui::pdur_duration, sizeof ui::pdur_duration, "%d", std::clamp(length, 0, 9999));
  std::snprintf(ui::pdur_velocity, sizeof ui::pdur_velocity, "%d", std::clamp(velocity, 0, 127));
  toolkit::clear_menus();
  if (ui::get_from_popup(500, 300, "Note Data", 2, ui::pdur_struct, 2) != 1) return 0;
  *new_length = std::clamp(std::atoi(ui::pdur_duration), 1, 9999);
  *new_velocity = std::clamp(std::atoi(ui::pdur_velocity), 0, 127);
  return 1;
}

int do_puser_duration() {
  // The preset is capped at 9999; the typed value is kept within 1..9999.
  std::snprintf(ui::pudur_duration, sizeof ui::pudur_duration, "%d",
                std::min(int(duration_table[9]), 9999));
  toolkit::clear_menus();
  if (ui::get_from_popup(500, 300, "User Defined Duration", 2, ui::pudur_struct, 1) != 1) return 0;
  duration_table[9] = uint16_t(std::clamp(std::atoi(ui::pudur_duration), 1, 9999));
  // The new length is written at once at the duration field, four characters wide.
  core::cg_prtf(kDurationX, kValueY, 0, 15, text_font(), 4, "%4d", int(duration_table[9]));
  return 1;
}

}  // namespace editors
