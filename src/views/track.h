// The track sheet: twelve rows of the 72 user tracks with their current
// arrow, number, name, solo and mute buttons, playback settings and event
// counts. Edits go through the row buffer store::tl into store::tc and the
// song's track table, so playback and the native file see them at once.
#pragma once
#include <cstdint>

#include "store/song.h"
#include "toolkit/keys.h"
#include "ui/getflip.h"

namespace views {

inline constexpr int starting_ypos = 836;  // logical y of row 1
inline constexpr int track_space = 53;     // row pitch
inline constexpr int header_ypos = starting_ypos + 50;
inline constexpr int marks_xpos = 5;  // the arrow and the marks share it

// Kinds of column.
enum : int16_t {
  kTvText = 0,
  kTvSolo = 1,
  kTvMute = 2,
  kTvNumber = 4,
  kTvArrow = 5,
};

// Columns of the sheet, left to right.
enum : int {
  kColArrow = 0,
  kColName = 1,
  kColSolo = 2,
  kColMute = 3,
  kColTrans = 4,
  kColVel = 5,
  kColChan = 6,
  kColBank = 7,
  kColPatch = 8,
};

struct tv_field {
  int16_t x;      // left end of the clickable span; the value is drawn here
  int16_t x_end;  // right end of the span
  int16_t type;
  int16_t width;  // characters
  void* value;    // the field of store::tl
  ui::flip_list_t flip_list;
  int16_t num_choices;
  char label[24];  // the edit dialog's label
};

struct tv_field_table {
  tv_field f[9];
  int16_t count;
  // The cursor box around a cell: from x - left to x_end + right, from the
  // row's y - bottom to its y + top.
  int16_t left, right, top, bottom;
};
extern tv_field_table tvf;

// The field cursor: the cell keys act on.
extern int16_t tv_cursor_row;  // 1..12
extern int16_t tv_cursor_col;  // 1..8

// Solo: set while a track is soloed; the rows' play words from before the
// first solo, put back when solo is switched off.
extern int16_t solo_active;
extern int16_t saved_play[store::kNumTracks];
// Solo on a page of track rows, for the track sheet and the measure map,
// each with its own switch and saved mutes and its own solo and mute
// columns (logical x): switches the solo of `track`, whose row is at y and
// whose settings are in tl.
void switch_solo(int16_t& active, int16_t* saved, int solo_x, int mute_x, int track, int y);

inline int row_ypos(int row) {
  return starting_ypos - track_space * (row - 1);
}

void draw_track();
void draw_track_scrn(int font);
void disp_track_data();
void draw_one_tv_track(int track, int y);
void do_track_view(int x, int y, int font, int action);
void draw_box_button(int x, int y);
void do_solo_button(int column, int track, int y);

// New song: every row back to its empty values, track 1 current.
void clear_track_screen();
void select_track_1();
void show_num_events(int track, int font);
// A track's row after the store changed it; in other views the screen.
void redraw_track_row(int track);

// Bank and program messages while the transport runs go to the pending
// table that the tick sends at its next step.
void put_pending_patch(int channel, int bank, int program, bool with_bank);

}  // namespace views
