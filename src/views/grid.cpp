/*
 * Draws and edits the page of track rows that the track and measure views share. Page row r shows
 * track store::first_track + r - 1, and row_of and track_at convert between the two.
 * set_current_track moves the red arrow and bit 0 of store::selected_tracks from the old current
 * track to the new one. Editing a row goes through store::tl: call load_row first, then
 * switch_mute or edit_name, then put_table_marks to write the result into the song's track table.
 */
#include "views/grid.h"

#include <cstring>

#include "core/routines.h"
#include "core/screen.h"
#include "engine/sequart.h"
#include "store/song.h"
#include "toolkit/text.h"
#include "ui/edits.h"

namespace views {

using store::sd;
using store::tc;
using store::tl;

// A default font height of 0 falls back to the toolkit's default font.
int row_font() {
  return core::dflt_fh ? core::dflt_fh : toolkit::kDefaultFont;
}

bool holds_data(int track) {
  return sd.tracks[track].start_td != nullptr;
}

int row_of(int track) {
  // With first_track 5, track 7 is row 3, and track 4 is row 0.
  int row = track - store::first_track + 1;
  return row >= 1 && row <= kRowsPerPage ? row : 0;
}

// The first row whose band holds y wins. A row past the last track returns 0 and leaves *row
// untouched.
int track_at(int y, int bottom, int top, int* row) {
  for (int r = 1; r <= kRowsPerPage; ++r) {
    const int ry = row_ypos(r);
    if (y < ry - bottom || y > ry + top) continue;
    const int track = store::first_track + r - 1;
    if (track < 1 || track >= store::kNumTracks) return 0;
    *row = r;
    return track;
  }
  return 0;
}

void draw_arrow(int y, int colour) {
  core::cg_prtc(marks_xpos, y, colour, 15, row_font(), "\x10");
}

void fill_button(int x, int y, int colour) {
  toolkit::hidden_pointer h;
  toolkit::fastfill(x + 10, y + 10, colour, 0);
}

void fill_solo(int x, int y, bool on) {
  fill_button(x, y, on ? 14 : 15);
}

void fill_mute(int x, int y, bool playing) {
  fill_button(x, y, playing ? 14 : 4);
}

void show_name(int x, int y, int width, const char* name) {
  core::cg_prts(x, y, 0, 15, row_font(), width, name);
}

void draw_row_start(int track, int y, const row_columns& c) {
  const store::track_row& r = tc[track];
  // Colour 4 draws the current track's arrow, and 15 draws over it.
  draw_arrow(y, r.current_mark == 1 ? 4 : 15);
  core::cg_prtf(20, y, 0, 15, row_font(), 2, "%2d", track);
  // The song table's name is shown first; the settings row's name is used only when the table's is
  // empty.
  show_name(c.name_x, y, c.name_width, sd.tracks[track].name[0] ? sd.tracks[track].name : r.name);
  draw_box_button(c.solo_x, y);
  fill_solo(c.solo_x, y, r.solo == 1);
  draw_box_button(c.mute_x, y);
  fill_mute(c.mute_x, y, r.play == 1);
}

void draw_page_rows(void (*draw_one)(int track, int y)) {
  for (int row = 1; row <= kRowsPerPage; ++row)
    draw_one(store::first_track + row - 1, row_ypos(row));
  core::disp_sticky(marks_xpos);
}

void clear_page() {
  toolkit::hidden_pointer h;
  toolkit::box(0, 227, 1279, 918, toolkit::kFill | 15);
}

int set_current_track(int track, int row) {
  const int old = store::current_track;
  // A current track outside 1..kNumTracks - 1, such as 0, has no arrow or mark to clear.
  if (old >= 1 && old < store::kNumTracks) {
    tc[old].current_mark = 0;
    if (int old_row = row_of(old)) draw_arrow(row_ypos(old_row), 15);
    // Only bit 0 is cleared, so other bits of the selection stay set.
    store::selected_tracks[old] &= uint8_t(~1u);
  }
  store::current_track = int16_t(track);
  ui::track_page_vpos = int16_t(row);
  engine::disp_track_at_bottom();
  store::selected_tracks[track] |= 1;
  tc[track].current_mark = 1;
  draw_arrow(row_ypos(row), 4);
  return old;
}

bool key_cell(int key, int* row, int* col, int solo_col, int mute_col) {
  // Up on row 1 stays on row 1, and Down on row 12 stays on row 12. Enter leaves row and col as
  // the caller passed them.
  const int vpos = clamp_row(ui::track_page_vpos);
  switch (key) {
    case 'M':
    case 'm':
      *row = vpos;
      *col = mute_col;
      return true;
    case 'S':
    case 's':
      *row = vpos;
      *col = solo_col;
      return true;
    case toolkit::kEnter:
      return true;
    case toolkit::kUp:
      *row = std::max(vpos - 1, 1);
      return true;
    case toolkit::kDown:
      *row = std::min(vpos + 1, kRowsPerPage);
      return true;
    default:
      return false;
  }
}

void load_row(int track) {
  tl = tc[track];
  if (!tl.name[0]) std::memcpy(tl.name, sd.tracks[track].name, sizeof tl.name);
}

void put_table_marks(int track) {
  store::track_rec& t = sd.tracks[track];
  std::memcpy(t.name, tl.name, sizeof t.name);
  // The terminator is forced in case tl.name filled the whole field.
  t.name[sizeof t.name - 1] = '\0';
  t.current_mark = 1;
  // This only ever sets active; it never clears it.
  if (holds_data(track)) t.active = 1;
  t.solo = uint8_t(tl.solo);
  t.play = uint8_t(tl.play);
}

void switch_mute(bool solo_on, int track, int mute_x, int y) {
  if (solo_on || !holds_data(track)) return;
  // Any play value other than 1 becomes 1.
  tl.play = tl.play == 1 ? 0 : 1;
  fill_mute(mute_x, y, tl.play == 1);
}

void edit_name(int action, int name_x, int width, const char* label, int y) {
  // Action 1 is a double click; a single click does nothing.
  if (action != 1 && action != toolkit::kEnter) return;
  ui::do_get_text_field(tl.name, width, label);
  show_name(name_x, y, width, tl.name);
}

}  // namespace views
