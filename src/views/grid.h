// The page of track rows the track sheet and the measure map both show:
// twelve rows from store::first_track, each with the current arrow, the
// number, the name and the solo and mute buttons, and a cursor box around
// the cell the keys act on. Each view keeps its own columns and cursor.
#pragma once
#include <algorithm>
#include <cstdint>

#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "ui/tracks.h"
#include "views/track.h"

namespace views {

inline constexpr int kRowsPerPage = ui::tracks_per_page;

int row_font();
bool holds_data(int track);
// The page row (1..12) a track is shown in, 0 when it is off the page.
int row_of(int track);
inline int clamp_row(int row) {
  return std::clamp(row, 1, kRowsPerPage);
}
// The track whose row holds y (a row's band runs from its y - bottom to
// its y + top), and that row; 0 when y is on no track's row.
int track_at(int y, int bottom, int top, int* row);

void draw_arrow(int y, int colour);
void fill_button(int x, int y, int colour);
void fill_solo(int x, int y, bool on);
void fill_mute(int x, int y, bool playing);
void show_name(int x, int y, int width, const char* name);

// Where a view puts the parts of a row every view has.
struct row_columns {
  int name_x, name_width;
  int solo_x, mute_x;
};
// The arrow, number, name and both buttons of a track's row at y.
void draw_row_start(int track, int y, const row_columns& c);
// Each row of the page drawn by `draw_one`, then the marks.
void draw_page_rows(void (*draw_one)(int track, int y));
// The page's area cleared for a new drawing of the view.
void clear_page();

// Makes `track`, shown in `row`, the current track: the arrows, the marks
// of the selection and the bottom line follow. Returns the track that was
// current before.
int set_current_track(int track, int row);

// Where a key sends the cursor: M and S the current row's mute and solo,
// Up and Down the rows around the current one, Enter the cell it is on.
// False for any other key.
bool key_cell(int key, int* row, int* col, int solo_col, int mute_col);

// Editing a row goes through store::tl: the track's settings row, with the
// name shown (the table's when the row has none), so writing back never
// drops a name the row lacks.
void load_row(int track);
// The edited row's name, marks and play state into the song's track table.
void put_table_marks(int track);
// The edited row's mute button, unless a solo holds the mutes.
void switch_mute(bool solo_on, int track, int mute_x, int y);
// The name field: a double click or Enter opens the text dialog.
void edit_name(int action, int name_x, int width, const char* label, int y);

// The cursor box of a view's page, over that view's field table (with
// f[col].x and x_end, and the box margins left, right, top and bottom).
// It remembers where it was drawn (row 0: nowhere), so it can be taken
// away wherever the cursor has gone since.
template <class Table>
class row_cursor {
 public:
  constexpr row_cursor(const Table& table, int16_t& row, int16_t& col, int first_col, int last_col)
      : table_(table), row_(row), col_(col), first_col_(first_col), last_col_(last_col) {}

  // A new drawing of the page: the current track's row and the first
  // column, nothing drawn yet.
  void home() {
    row_ = int16_t(clamp_row(ui::track_page_vpos));
    col_ = int16_t(first_col_);
    box_row_ = 0;
  }
  void erase() {
    if (box_row_) box(box_row_, box_col_, 15);
    box_row_ = 0;
  }
  void draw() {
    row_ = int16_t(clamp_row(row_));
    if (col_ < first_col_ || col_ > last_col_) col_ = int16_t(first_col_);
    box(row_, col_, 0);
    box_row_ = row_;
    box_col_ = col_;
  }
  void move(int row, int col) {
    erase();
    row_ = int16_t(row);
    col_ = int16_t(col);
    draw();
  }
  bool drawn_on(int row) const { return box_row_ == row; }

  // The logical point inside a cell that a key acts on as a click, the
  // cell kept on the page and in the cursor's columns.
  void cell_point(int row, int col, int* x, int* y) const {
    if (col < first_col_ || col > last_col_) col = first_col_;
    *x = table_.f[col].x + 2;
    *y = row_ypos(clamp_row(row)) + 2;
  }
  // The first of columns 0..count - 1 whose span holds x, or -1.
  int column_at(int x, int count) const {
    for (int c = 0; c < count; ++c)
      if (table_.f[c].x < x && x < table_.f[c].x_end) return c;
    return -1;
  }

 private:
  void box(int row, int col, int colour) const {
    const auto& f = table_.f[col];
    const int y = row_ypos(row);
    toolkit::hidden_pointer h;
    toolkit::box(f.x - table_.left, y - table_.bottom, f.x_end + table_.right, y + table_.top,
                 colour);
  }

  const Table& table_;
  int16_t& row_;
  int16_t& col_;
  const int first_col_, last_col_;
  int16_t box_row_ = 0, box_col_ = 0;
};

}  // namespace views
