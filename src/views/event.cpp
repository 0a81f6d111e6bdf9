/*
 * The event list view shows the current track's records one page of kEventLines lines at a time,
 * with an arrow on the selected line and a cursor box on the selected column, and lets keys and
 * clicks move through the records and edit them. Three values hold the page: top_event_ptr is the
 * first line's record, event_ptr the selected one and event_num its line, and check_pointers
 * rebuilds them from the now time when they stop agreeing. disp_event_data draws the lines and
 * fills es and evt for them, then disp_arrow_middle places the arrow and the box. An edit copies
 * the line's es entry into ev_edit, changes one cell and writes it back into the record; a new
 * time takes the record out and merges it in again.
 */
#include "views/event.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/routines.h"
#include "core/screen.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/midiplay.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/edits.h"
#include "ui/menubar.h"
#include "ui/scrlbars.h"
#include "views/event_impl.h"

namespace views {

using store::event_rec;
using store::sd;

// Indexed by kind_of, which is the status's high nibble masked to 3 bits: 0x90 gives 1 (Note) and
// 0xE0 gives 6 (Pitch Bend); kind 0 is drawn as an empty string.
const char* const mevent_table[MEVENT_TABLE_SIZE] = {
    "C", "Note", "Poly Aft", "Control", "Patch", "Chan Aft", "Pitch Bend",
};

// A note number n is shown as entry n + 1; entry 0 is the extra "C" set by fill_note_table, and
// while entry 0 is null the table counts as unfilled.
const char* ev_note_table[129];

// One edit buffer per line as it was last drawn; a click copies its line's buffer into ev_edit.
event_edit es[kEventLines];
event_edit ev_edit;
// Maps each line back to its record (time, track, pointer); kEmptySlotTime marks a line with no
// record.
event_line_ref evt[kEventLines];

// Each column's hit range runs from x to x_end; cell_box widens it by evf.left and evf.right and
// spans evf.bottom below to evf.top above the line's y.
ev_field_table evf = {
    {
        {10, 10, kTvArrow, 0, nullptr, nullptr, 0, ""},
        {50, 50, kTvArrow, 0, nullptr, nullptr, 0, ""},
        {140, 220, kTvNumber, 2, &ev_edit.channel, ui::channel2_items, 0, "Channel:"},
        {250, 445, kTvText, 11, ev_edit.time, nullptr, 0, "Starting Time"},
        {460, 660, kTvNumber, 10, ev_edit.kind, mevent_table, 0, ""},
        {700, 900, kTvNumber, 10, ev_edit.data1, ev_note_table, 0, "Note Name:"},
        {950, 1030, kTvNumber, 3, &ev_edit.data2, ui::n_0to127_items, 0, "Velocity:"},
        {1075, 1170, kTvNumber, 4, &ev_edit.duration, ui::duration_items, 0, "Duration"},
    },
    8,
    7,
    7,
    34,
    14,
};

// The selected record; together with top_event_ptr and event_num it must pass the checks in
// check_pointers.
event_rec* event_ptr = nullptr;
event_rec* top_event_ptr = nullptr;
int16_t event_num = 1;
// The line and column of the last cell whose edit got past snapshot.
int16_t old_event_row = -1, old_event_col = -1;
// The cursor box's column, kept within kEvChannel and the selected record's last_column.
int16_t ev_cursor_col = kEvTime;

namespace ev {

constexpr int kArrowX = 10;
constexpr int kEndTrackX = 472;
constexpr int kNoDataY = 836;
constexpr int kListBottom = 235;

// Where the cursor box and the arrow were last drawn (0: nowhere), so that
// they can be taken away wherever the cursor has gone since.
int box_line = 0, box_col = 0, arrow_line = 0;
// The line showing "End Track", 0 when the page ends before it.
int eot_line = 0;

// Falls back to the toolkit's default font while dflt_fh is 0.
int font() {
  return core::dflt_fh ? core::dflt_fh : toolkit::kDefaultFont;
}

// The song's current track, clamped to 1..kNumTracks-1 so that sd.tracks is never indexed out of
// range.
int current() {
  return std::clamp<int>(store::current_track, 1, store::kNumTracks - 1);
}
store::track_rec& cur() {
  return sd.tracks[current()];
}
// A track lacking either its start or its end record shows "NO DATA".
bool has_data() {
  return cur().start_td != nullptr && cur().end_td != nullptr;
}

// Rest marks belong to the notation view; the list neither shows them nor
// stops on them.
bool hidden(const event_rec* p) {
  // A controller message (0xB0 to 0xBF) on any channel whose controller number is 115.
  return (p->status & 0xF0) == 0xB0 && p->data1 == 115;
}

// Inclusive of the end record; false for null or for a track with no data.
bool in_track(const event_rec* p) {
  const store::track_rec& t = cur();
  return p && t.start_td && p >= t.start_td && p <= t.end_td;
}

// Stops at the end record even if that one is hidden, so the result never passes end_td.
event_rec* first_shown_from(event_rec* p) {
  event_rec* end = cur().end_td;
  while (p < end && hidden(p)) ++p;
  return p;
}
// Calls at or past the end record keep returning it.
event_rec* next_shown(event_rec* p) {
  return p >= cur().end_td ? cur().end_td : first_shown_from(p + 1);
}
// Null when no shown record lies before p.
event_rec* prev_shown(event_rec* p) {
  event_rec* start = cur().start_td;
  while (p > start) {
    --p;
    if (!hidden(p)) return p;
  }
  return nullptr;
}

// The first shown record at or after the now time, or the end record.
event_rec* at_now() {
  event_rec* end = cur().end_td;
  // In time order every record from the first at the now time on is at
  // or after it; out of order a later one may lie before it.
  event_rec* p = store::track_in_order(current())
                     ? store::first_at_or_after(current(), store::now_time)
                     : cur().start_td;
  while (p < end && (p->time < store::now_time || hidden(p))) ++p;
  // Stays on the end record when no shown record reaches the now time.
  return p;
}

int kind_of(uint8_t status) {
  // Statuses below 0x90 (note-offs included) and the 0xF0 system range have no kind.
  if (status < 0x90 || status > 0xEF) return 0;
  return (status >> 4) & 7;
}
// Reverse lookup over entries 1 and up; 0 when no name matches.
int kind_named(const char* name) {
  for (int k = 1; k < MEVENT_TABLE_SIZE; ++k)
    if (std::strcmp(name, mevent_table[k]) == 0) return k;
  return 0;
}
bool note_named(int kind) {
  return kind == kNote || kind == kPolyAft;
}

// The columns a record has: up to Velocity for two data bytes, up to the
// note for one, Duration only for notes; the end line has its time alone.
int last_column(const event_rec* p) {
  // The end record offers only its time column, whatever its status.
  if (p == cur().end_td) return kEvTime;
  switch (kind_of(p->status)) {
    case kNote:
      return kEvDuration;
    case kPolyAft:
    case kControl:
    case kPitchBend:
      return kEvData2;
    case kPatch:
    case kChanAft:
      return kEvData1;
    default:
      return kEvTime;
  }
}

void fill_note_table() {
  ev_note_table[0] = "C";
  for (int i = 1; i < 129; ++i) ev_note_table[i] = engine::note_table[i];
}

int arrows_x(const tv_field& f) {
  return f.x + (f.width == 10 ? 180 : f.width == 4 ? 70 : 60);
}

// Colour 0 draws the box and 15 (the background) erases it; the pointer is hidden while the box is
// drawn.
void cell_box(int line, int col, int colour) {
  const tv_field& f = evf.f[col];
  int y = event_ypos(line);
  toolkit::hidden_pointer h;
  toolkit::box(f.x - evf.left, y - evf.bottom, f.x_end + evf.right, y + evf.top, colour);
}

// The old box is always taken away; while the transport runs, or for a line off the page, no new
// box is drawn and ev_cursor_col keeps its value.
void move_box(int line, int col) {
  erase_event_box();
  if (engine::transport_running() || line < 1 || line > kEventLines) return;
  ev_cursor_col = int16_t(col);
  cell_box(line, col, 0);
  box_line = line;
  box_col = col;
}

// For example, a cursor on Velocity drops back to the Note column on a Patch line, whose last
// column is kEvData1.
void clamp_cursor(const event_rec* p) {
  ev_cursor_col = int16_t(std::clamp<int>(ev_cursor_col, kEvChannel, last_column(p)));
}

// The previous arrow is blanked only if it was on the page.
void draw_arrow(int line, int f) {
  if (arrow_line >= 1 && arrow_line <= kEventLines)
    core::cg_prtc(kArrowX, event_ypos(arrow_line), 0, 15, f, " ");
  core::cg_prtc(kArrowX, event_ypos(line), 4, 15, f, "\x10");
  arrow_line = line;
}

// Every line is marked empty so that clicks and event_after_stop ignore lines the next draw does
// not reach.
void clear_refs() {
  for (event_line_ref& r : evt) r = {store::kEmptySlotTime, 0, nullptr};
  eot_line = 0;
  arrow_line = 0;
}

// Shown records from a to b (a before b), 0 when they are the same.
int shown_between(const event_rec* a, const event_rec* b) {
  // Counts the half-open range [a, b), leaving hidden records out.
  int n = 0;
  for (const event_rec* p = a; p < b; ++p) n += !hidden(p);
  return n;
}

// The page moved so that `p` is selected on line event_num (lowered where
// the track does not reach back that far), then drawn.
void place_at(event_rec* p, int f) {
  event_ptr = p;
  // Caps event_num at one more than the number of shown records after p.
  check_num_events();
  top_event_ptr = event_ptr;
  int line = 1;
  while (line < event_num) {
    event_rec* q = prev_shown(top_event_ptr);
    if (!q) break;
    top_event_ptr = q;
    ++line;
  }
  event_num = int16_t(line);
  disp_event_data(f);
  disp_arrow_middle(f);
}

// The view's pointers are re-derived from the now time when anything but
// the view moved the records under them.
void check_pointers(int f) {
  // Valid only if both pointers lie in the track, the top is not after the selection, the line is
  // 1..kEventLines, the selection is shown, and exactly event_num - 1 shown records lie between
  // them.
  if (in_track(event_ptr) && in_track(top_event_ptr) && top_event_ptr <= event_ptr &&
      event_num >= 1 && event_num <= kEventLines && !hidden(event_ptr) &&
      shown_between(top_event_ptr, event_ptr) == event_num - 1)
    return;
  event_num = 1;
  place_at(at_now(), f);
}

// The now time follows the arrow.
void now_to_arrow() {
  store::now_time = event_ptr->time;
  // Tracks are re-searched for the now time only while the transport is stopped.
  if (!engine::transport_running()) engine::find_now_time_in_all_tracks();
  ui::update_horz_scroll_bar();
  engine::show_now_time();
}

void redraw(int f) {
  disp_event_data(f);
  disp_arrow_middle(f);
}

// ---- the moving keys ----

void key_up(int f) {
  // Below the top line the arrow moves up without redrawing the list; on the top line the page
  // scrolls back one record; at the first shown record nothing happens.
  if (event_num > 1) {
    event_rec* p = prev_shown(event_ptr);
    if (!p) return;
    event_ptr = p;
    scroll_back_event_view(f);
  } else {
    event_rec* p = prev_shown(top_event_ptr);
    if (!p) return;
    top_event_ptr = event_ptr = p;
    redraw(f);
  }
}

void key_down(int f) {
  // On the end record nothing moves; on the last line both pointers advance and the page scrolls.
  if (event_ptr == cur().end_td) return;
  if (event_num < kEventLines) {
    event_ptr = next_shown(event_ptr);
    scroll_forward_event_view(f);
  } else {
    top_event_ptr = next_shown(top_event_ptr);
    event_ptr = next_shown(event_ptr);
    redraw(f);
  }
}

void key_page_up(int f) {
  // The selection and the top each step back up to a page on their own, so near the start they can
  // stop at different places; the line is recounted afterwards.
  for (int i = 0; i < kEventLines; ++i) {
    event_rec* p = prev_shown(event_ptr);
    if (!p) break;
    event_ptr = p;
  }
  for (int i = 0; i < kEventLines; ++i) {
    event_rec* p = prev_shown(top_event_ptr);
    if (!p) break;
    top_event_ptr = p;
  }
  event_num = int16_t(shown_between(top_event_ptr, event_ptr) + 1);
  redraw(f);
}

void key_page_down(int f) {
  // Both pointers advance together and stop once the selection reaches the end record; event_num
  // keeps its value.
  for (int i = 0; i < kEventLines && event_ptr != cur().end_td; ++i) {
    event_ptr = next_shown(event_ptr);
    top_event_ptr = next_shown(top_event_ptr);
  }
  redraw(f);
}

void key_end(int f) {
  // Puts the end record as low as the preceding shown records allow, on line kEventLines when
  // there are enough of them.
  event_ptr = top_event_ptr = cur().end_td;
  int line = 1;
  while (line < kEventLines) {
    event_rec* p = prev_shown(top_event_ptr);
    if (!p) break;
    top_event_ptr = p;
    ++line;
  }
  event_num = int16_t(line);
  redraw(f);
}

}  // namespace ev

using namespace ev;

int data_to_pitch_bend(int lsb, int msb) {
  // Joins the two 7-bit bytes into 14 bits and centres them: lsb 0 and msb 64 give 0; the range is
  // -8192..8191.
  return (lsb | msb << 7) - 8192;
}

// The inverse for -8192..8191: the value -1 gives lsb 127 and msb 63, which rejoin to 8191 - 8192
// = -1.
void pitch_bend_to_data(int* lsb, int* msb, int value) {
  *lsb = value & 0x7F;
  *msb = (value + 8192) >> 7;
}

void erase_event_box() {
  if (box_line) cell_box(box_line, box_col, 15);
  box_line = 0;
}

// For example, with event_num 10 and only 3 shown records after the selection, event_num becomes
// 4; on the end record it becomes 1.
void check_num_events() {
  if (!has_data() || !in_track(event_ptr)) return;
  const int following = event_ptr == cur().end_td ? 0 : shown_between(event_ptr + 1, cur().end_td);
  if (following < event_num - 1) event_num = int16_t(following + 1);
}

int draw_event_line(int line, event_rec* p) {
  if (line < 1 || line > kEventLines) return -1;
  // A -1 result means nothing was drawn, and disp_event_data ends the list at that line.
  if (!p || p->status == store::kEndOfTrack || p->time == store::kEmptySlotTime) return -1;
  if (!ev_note_table[0]) fill_note_table();
  const int f = font();
  const int y = event_ypos(line);
  const int track = current();
  evt[line - 1] = {p->time, int16_t(track), p};
  core::cg_prtc(kArrowX, y, 0, 15, f, " ");
  if (arrow_line == line) arrow_line = 0;
  // The track number is drawn in colour 4 when the record lies within the from..thru range.
  const bool in_range = store::from_time <= p->time && p->time <= store::thru_time;
  core::cg_prtf(50, y, in_range ? 4 : 0, 15, f, 2, "%2d", track);

  event_edit& e = es[line - 1];
  e.track = int16_t(track);
  // The channel is shown as 1..16, from the status's low nibble.
  e.channel = int16_t((p->status & 0x0F) + 1);
  char text[16];
  std::snprintf(text, sizeof text, "%d", e.channel);
  core::draw_plus_minus(evf.f[kEvChannel].x, y, f, text, 2, 0, 15);

  store::time_to_char(p->time, e.time);
  // The time's colour alternates by measure: with tpb 96 and numerator 4, time 480 is beat 5, in
  // measure 2, and so is drawn in colour 4; tpb 0 counts as beat 0 and a numerator of 0 or less
  // counts as 4.
  const uint32_t beats = store::tpb ? p->time / store::tpb : 0;
  const uint32_t num = sd.numerator > 0 ? uint32_t(sd.numerator) : 4;
  const uint32_t measure = beats / num + 1;
  const int time_width = std::max<int>(11, int(std::strlen(e.time)));
  core::cg_prts(evf.f[kEvTime].x, y, measure % 2 ? 0 : 4, 15, f, time_width, e.time);

  const int kind = kind_of(p->status);
  std::snprintf(e.kind, sizeof e.kind, "%s", kind ? mevent_table[kind] : "");
  // Columns that a kind lacks hold kNoValue.
  e.data2 = kNoValue;
  e.duration = kNoValue;
  // Records without a kind show only their time and still count as a drawn line.
  if (!kind) {
    e.data1[0] = '\0';
    core::cg_prts(evf.f[kEvKind].x, y, 0, 15, f, 10, "");
    for (int col : {kEvKind, kEvData1, kEvData2, kEvDuration})
      core::erase_plus_minus(evf.f[col].x, y, evf.f[col].width);
    return 0;
  }
  core::draw_plus_minus(evf.f[kEvKind].x, y, f, e.kind, 10, kKindColour[kind], 15);

  int d1 = p->data1;
  // Data bytes above 127 are shown as 60, except for pitch bend, which joins both bytes.
  if (kind != kPitchBend && d1 > 127) d1 = 60;
  switch (kind) {
    case kNote:
    case kPolyAft:
      std::snprintf(e.data1, sizeof e.data1, "%s", ev_note_table[d1 + 1]);
      break;
    case kPatch:
      // Patch numbers are shown from 1.
      std::snprintf(e.data1, sizeof e.data1, "%d", d1 + 1);
      break;
    case kPitchBend:
      std::snprintf(e.data1, sizeof e.data1, "%d", data_to_pitch_bend(p->data1, p->data2));
      break;
    default:
      std::snprintf(e.data1, sizeof e.data1, "%d", d1);
      break;
  }
  core::draw_plus_minus(evf.f[kEvData1].x, y, f, e.data1, 10, 0, 15);

  // Pitch bend's second byte is already part of its data1 value, so it gets no Velocity column.
  if (kind == kNote || kind == kPolyAft || kind == kControl) {
    e.data2 = p->data2;
    std::snprintf(text, sizeof text, "%d", int(p->data2));
    core::draw_plus_minus(evf.f[kEvData2].x, y, f, text, 3, 0, 15);
  } else {
    core::erase_plus_minus(evf.f[kEvData2].x, y, 3);
  }
  if (kind == kNote) {
    // A duration past the 16-bit field stays as no value, so that an edit
    // of another column leaves the record's own untouched.
    e.duration = p->duration < kNoValue ? int16_t(p->duration) : kNoValue;
    std::snprintf(text, sizeof text, "%d", int(p->duration));
    core::draw_plus_minus(evf.f[kEvDuration].x, y, f, text, 4, 0, 15);
  } else {
    core::erase_plus_minus(evf.f[kEvDuration].x, y, 4);
  }
  return 0;
}

void disp_event_data(int f) {
  erase_event_box();
  clear_refs();
  if (!has_data()) {
    core::cg_prts(50, kNoDataY, 0, 15, f, 7, "NO DATA");
    return;
  }
  int line = 1;
  // An invalid top falls back to the track's first record.
  event_rec* p = in_track(top_event_ptr) ? first_shown_from(top_event_ptr) : cur().start_td;
  for (; line <= kEventLines; ++line) {
    if (draw_event_line(line, p) < 0) break;
    p = next_shown(p);
  }
  // A full page leaves the end line off; otherwise the space left is blanked and the end line
  // drawn below the last record.
  if (line > kEventLines) return;
  const int y = event_ypos(line);
  {
    toolkit::hidden_pointer h;
    toolkit::box(0, kListBottom, 1279, y + event_space - 12, toolkit::kFill | 15);
  }
  // The end time as measure:beat:tick; with tpb 96 and numerator 4, time 1000 is beat 10, so
  // measure 3, beat 3, tick 40.
  const uint32_t t = cur().end_td->time;
  const uint32_t beats = store::tpb ? t / store::tpb : 0;
  const uint32_t num = sd.numerator > 0 ? uint32_t(sd.numerator) : 4;
  core::cg_prtf(evf.f[kEvTime].x, y, 0, 15, f, 11, "%4u:%02u:%03u", beats / num + 1,
                beats % num + 1, store::tpb ? t % store::tpb : 0);
  core::cg_prts(kEndTrackX, y, 0, 15, f, 9, "End Track");
  // The end line is not entered in evt, so clicks on it find no record.
  eot_line = line;
}

void disp_arrow_middle(int f) {
  if (!has_data()) return;
  // Clamps the line, draws the arrow there, and fits the cursor column to the selected record
  // before drawing the box.
  event_num = int16_t(std::clamp<int>(event_num, 1, kEventLines));
  draw_arrow(event_num, f);
  if (in_track(event_ptr)) clamp_cursor(event_ptr);
  if (engine::transport_running()) {
    erase_event_box();
    return;
  }
  move_box(event_num, ev_cursor_col);
}

void scroll_back_event_view(int f) {
  // Only the line number moves; the caller has already moved event_ptr.
  if (event_num > 1) --event_num;
  disp_arrow_middle(f);
}

void scroll_forward_event_view(int f) {
  if (event_num < kEventLines) ++event_num;
  disp_arrow_middle(f);
}

void draw_event_scrn(int f) {
  if (!engine::transport_running()) engine::find_now_time_in_all_tracks();
  // The area is cleared below, so the old box and arrow positions no longer need erasing.
  box_line = 0;
  arrow_line = 0;
  {
    toolkit::hidden_pointer h;
    toolkit::box(0, 227, 1279, 918, toolkit::kFill | 15);
  }
  // The event view uses no vertical bar.
  if (ui::v_bar.shown) ui::del_vert_scroll_bar();
  ui::disp_horz_scroll_bar(f);
  static const struct {
    int x;
    const char* text;
  } kHeaders[] = {{35, "Track"}, {140, "Channel"},  {320, "Time"},     {500, "Event"},
                  {740, "Note"}, {915, "Velocity"}, {1070, "Duration"}};
  for (const auto& h : kHeaders)
    core::cg_prts(h.x, header_ypos, 0, 15, f, int(std::strlen(h.text)), h.text);
}

void draw_event() {
  const int f = font();
  toolkit::clear_menus();
  ui::set_print_menu(0);
  ui::set_view_check(core::kEventView);
  core::screen_view = core::kEventView;
  fill_note_table();
  // The Event and Note columns offer every entry of their tables.
  evf.f[kEvKind].num_choices = MEVENT_TABLE_SIZE;
  evf.f[kEvData1].num_choices = 129;
  draw_event_scrn(f);
  if (!has_data()) {
    clear_refs();
    core::cg_prts(50, kNoDataY, 0, 15, f, 7, "NO DATA");
    return;
  }
  // Selects the first shown record at the now time on line event_num.
  place_at(at_now(), f);
}

void do_event_view(int x, int y, int f, int action) {
  if (engine::transport_running()) return;
  f = font();
  if (!has_data()) {
    if (action == toolkit::kInsert) key_insert(f);
    return;
  }
  check_pointers(f);
  switch (action) {
    case toolkit::kUp:
    case toolkit::kDown:
    case toolkit::kPgUp:
    case toolkit::kPgDn:
    case toolkit::kEnd:
      if (action == toolkit::kUp) key_up(f);
      if (action == toolkit::kDown) key_down(f);
      if (action == toolkit::kPgUp) key_page_up(f);
      if (action == toolkit::kPgDn) key_page_down(f);
      if (action == toolkit::kEnd) key_end(f);
      now_to_arrow();
      return;
    case toolkit::kInsert:
      key_insert(f);
      return;
    case toolkit::kDelete:
      key_delete(f);
      return;
    default:
      break;
  }
  // Enter, + and - act on the cursor's column and Left and Right move it one column; they are
  // turned into a click at that cell, and any other key is ignored.
  if (action > 1) {
    int col = ev_cursor_col;
    switch (action) {
      case toolkit::kEnter:
      case '+':
      case '-':
        break;
      case toolkit::kLeft:
        --col;
        break;
      case toolkit::kRight:
        ++col;
        break;
      default:
        return;
    }
    if (col < kEvChannel || col > kEvDuration) return;
    x = evf.f[col].x + 2;
    y = event_ypos(event_num) + 2;
  }

  int line = 0;
  for (int n = 1; n <= kEventLines; ++n) {
    const int ry = event_ypos(n);
    if (y >= ry - evf.bottom && y <= ry + evf.top) {
      line = n;
      break;
    }
  }
  // Only a line that holds a record, and not the end record, can be clicked.
  if (!line || !evt[line - 1].ptr || evt[line - 1].time == store::kEmptySlotTime) return;
  event_rec* p = evt[line - 1].ptr;
  if (!in_track(p) || p == cur().end_td) return;
  int col = -1;
  // The column whose x range strictly contains x; columns past the record's last_column are
  // ignored.
  for (int c = kEvChannel; c < evf.count; ++c) {
    if (evf.f[c].x < x && x < evf.f[c].x_end) {
      col = c;
      break;
    }
  }
  if (col < 0) return;
  if (col > last_column(p)) return;

  // The clicked line becomes the selection and the now time moves to it before any edit.
  ev_edit = es[line - 1];
  event_num = int16_t(line);
  event_ptr = p;
  draw_arrow(line, f);
  store::now_time = evt[line - 1].time;
  engine::find_now_time_in_all_tracks();
  ui::update_horz_scroll_bar();
  engine::show_now_time();

  if (!snapshot(col)) return;
  old_event_row = int16_t(line);
  old_event_col = int16_t(col);
  // Kept so that an edit leaving the record unchanged does not mark the song changed.
  const event_rec before = *p;

  if (col == kEvTime) {
    move_box(line, col);
    // Only action 1 and Enter open time entry; other actions just move the box.
    if (action != 1 && action != toolkit::kEnter) return;
    char text[store::kTimeTextSize];
    std::snprintf(text, sizeof text, "%s", ev_edit.time);
    if (ui::do_get_time_field(text, 11, evf.f[kEvTime].label) != 1) return;
    std::snprintf(ev_edit.time, sizeof ev_edit.time, "%s", text);
    event_rec moved = *p;
    if (!put_edit(&moved, ev_edit)) return;
    // A new time is a new place in the track: out and in again.
    const int track = current();
    store::delete_event(p, track);
    // When merge_event fails the song is still marked changed, and the pointers are rebuilt from
    // the now time because the deleted record's place has shifted.
    if (store::merge_event(&moved, track) < 0) {
      changed();
      check_pointers(f);
      redraw(f);
      return;
    }
    changed();
    store::now_time = moved.time;
    place_at(at_now(), f);
    now_to_arrow();
    return;
  }

  number_cell(col, line, x, y, action, f);
  // Keeps the line's buffer equal to what was just edited.
  es[line - 1] = ev_edit;
  if (!put_edit(p, ev_edit)) {
    // The line shows the record as it stayed.
    draw_event_line(line, p);
    disp_arrow_middle(f);
    return;
  }
  if (std::memcmp(&before, p, sizeof before) == 0) return;
  if (col == kEvDuration && kind_of(p->status) == kNote) {
    // A note lengthened past the end record moves the end record: a note at 900 lasting 200 with
    // the end at 1000 moves the end to 1100, and the list is redrawn to show it.
    const uint32_t end = p->time + p->duration;
    if (end > cur().end_td->time) {
      cur().end_td->time = end;
      changed();
      redraw(f);
      return;
    }
  }
  changed();
}

void event_follow(bool /*led_flag*/) {
  // Acts only when an event occurred on the current track; the now time advances by the main time,
  // and then the selection is placed as after a stop.
  if (core::screen_view != core::kEventView || !has_data()) return;
  if (!engine::check_did_event_occur(current())) return;
  store::now_time += engine::get_main_time();
  event_after_stop();
}

void event_after_stop() {
  if (core::screen_view != core::kEventView || !has_data()) return;
  const int f = font();
  // Selects the first line on the page at or after the now time; if there is none, the page is
  // rebuilt around the now time.
  for (int n = 1; n <= kEventLines; ++n) {
    const event_line_ref& r = evt[n - 1];
    if (!r.ptr || r.time == store::kEmptySlotTime) break;
    if (r.time >= store::now_time && in_track(r.ptr)) {
      event_ptr = r.ptr;
      event_num = int16_t(n);
      disp_arrow_middle(f);
      return;
    }
  }
  place_at(at_now(), f);
}

void reset_event_view() {
  // Null pointers fail in_track, so the next check_pointers rebuilds the page from the now time.
  event_ptr = top_event_ptr = nullptr;
  event_num = 1;
  old_event_row = old_event_col = -1;
  ev_cursor_col = kEvTime;
}

}  // namespace views
