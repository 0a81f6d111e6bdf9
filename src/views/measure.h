// The measure view: the track page's left part (arrow, number, name, solo
// and mute) beside a map of 35 measures per row showing where each track
// holds data. A rectangle dragged over the map sets the from and thru
// times and the track marks the edit commands use; Insert and Delete put in
// or take out whole measures of the current and marked tracks.
#pragma once
#include <cstdint>

#include "store/song.h"

namespace views {

inline constexpr int measures_per_line = 35;
inline constexpr int mv_measure_space = 21;
inline constexpr int mv_grid_xpos = 480;  // x of the first measure column
// The pointer's furthest column: the right edge of the last measure shown.
inline constexpr int mv_last_xpos = mv_grid_xpos + mv_measure_space * measures_per_line;
// The rectangle a press must fall in to start a block selection.
inline constexpr int mv_grid_left = 462, mv_grid_right = 1240;
inline constexpr int mv_grid_bottom = 230, mv_grid_top = 900;

enum : int16_t { kMvGridType = 6 };

// Columns of the left part, then the map.
enum : int {
  kMvColArrow = 0,
  kMvColName = 1,
  kMvColSolo = 2,
  kMvColMute = 3,
  kMvColGrid = 4,
};

struct mv_field {
  int16_t x;
  int16_t x_end;
  int16_t type;
  int16_t width;
  void* value;  // the field of store::tl
};

struct mv_field_table {
  mv_field f[5];
  int16_t count;
  int16_t left, right, top, bottom;  // cursor box margins, as the sheet's
};
extern mv_field_table mf;

// Measure number (from 1) in the first map column. Songs run far past what
// an int16 counts in measures, so it is kept wide.
extern int32_t first_mv_measure;
// x of the column holding the now time's measure: 480 + 21 x (0..35).
extern int16_t mv_cur_xpos;

extern int16_t mv_cursor_row;  // 1..12
extern int16_t mv_cursor_col;  // kMvColName..kMvColMute

// This view's own solo state, kept apart from the sheet's.
extern int16_t msolo_active;
extern int16_t msaved_play[store::kNumTracks];

void draw_measure();
void draw_measure_scrn(int font);
void disp_measure_left_side();
void draw_one_mv_track(int track, int y);
// The map cells of one row for the measures on screen.
void draw_single_measure_track(int track, int y);
void scroll_measure_view(int font, int32_t first);
void number_measures();
void do_measure_view(int x, int y, int font, int action);
void mark_measure(int x, int y);
void do_msolo_button(int column, int track, int y);
void disp_mv_pointer(int x, int colour);

// Insert: every current or marked track's data from the now time's measure
// on goes one measure later. Delete: that measure's records go and what
// follows comes one measure earlier. Both undoable; nothing while playing.
void insert_measure();
void delete_measure();

// Each beat while playing: the pointer moves a column per measure and the
// map scrolls at the right edge.
void measure_follow_beat(int beat_in_measure, bool new_measure);
// Rewind: back to measure 1 with the pointer in the first column.
void reset_measure_positions();
// A track's row after the store changed it.
void redraw_measure_row(int track);

}  // namespace views
