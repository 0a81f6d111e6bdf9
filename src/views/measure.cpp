#include "views/measure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/routines.h"
#include "core/screen.h"
#include "edit/undo.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/goto.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/edits.h"
#include "ui/menubar.h"
#include "ui/scrlbars.h"
#include "ui/tracks.h"
#include "views/grid.h"
#include "views/track.h"

namespace views {

using store::sd;
using store::tc;
using store::tl;

mv_field_table mf = {
    {
        {5, 10, kTvArrow, 0, &tl.current_mark},
        {60, 380, kTvText, 20, tl.name},
        {390, 415, kTvSolo, 0, &tl.solo},
        {435, 460, kTvMute, 0, &tl.play},
        {mv_grid_xpos, mv_grid_right, kMvGridType, 0, nullptr},
    },
    5,
    7,
    7,
    34,
    14,
};

int32_t first_mv_measure = 1;
int16_t mv_cur_xpos = mv_grid_xpos;
int16_t mv_cursor_row = 1;
int16_t mv_cursor_col = kMvColName;
int16_t msolo_active = 0;
int16_t msaved_play[store::kNumTracks];

namespace {

constexpr int kLastColumn = measures_per_line;  // the pointer's, at 1215
constexpr int kPointerBottom = 245, kPointerTop = 865;
constexpr int kNumbersY = 886, kNumberMarkY = 864;
constexpr int kCellEmpty = 0xB0, kCellData = 0x0E, kCellRest = 0xB1;
constexpr uint16_t kBandColour = 0x200E;

row_cursor<mv_field_table> cursor(mf, mv_cursor_row, mv_cursor_col, kMvColName, kMvColMute);
// The now time's measure (0-based) the pointer was last put at, so a new
// now time moves the pointer by the measures it went, as the keys expect;
// -1 until the view has been drawn.
int64_t shown_measure = -1;

uint64_t tpm() {
  return store::tpm ? store::tpm : 480;
}

int column_of(int xpos) {
  return std::clamp((xpos - mv_grid_xpos) / mv_measure_space, 0, kLastColumn);
}

int column_x(int column) {
  return mv_grid_xpos + mv_measure_space * column;
}

using toolkit::hidden_pointer;

// Cells printed beside the pointer may cover a pixel of its line, so it is
// drawn again after them.
void redraw_cells(int track) {
  if (int row = track >= 1 && track < store::kNumTracks ? row_of(track) : 0) {
    draw_single_measure_track(track, row_ypos(row));
    disp_mv_pointer(mv_cur_xpos, 0);
  }
}

void redraw_all_cells() {
  for (int row = 1; row <= kRowsPerPage; ++row) {
    int track = store::first_track + row - 1;
    if (track >= store::kNumTracks) break;
    draw_single_measure_track(track, row_ypos(row));
  }
  disp_mv_pointer(mv_cur_xpos, 0);
}

void make_current(int track, int row) {
  const int old = set_current_track(track, row);
  // The cells of a current track show the range in red.
  if (old != track) redraw_cells(old);
  redraw_cells(track);
  core::disp_sticky(marks_xpos);
  cursor.move(row, mv_cursor_col);
}

// The edited row back into the settings rows and the song's track table;
// the tick reads the play words while the transport runs.
void write_back(int track) {
  store::track_row& d = tc[track];
  std::memcpy(d.name, tl.name, sizeof d.name);
  d.current_mark = tl.current_mark;
  d.solo = tl.solo;
  engine::set_tick_setting(d.play, tl.play);
  put_table_marks(track);
}

// The pointer and the first measure for the now time: on a first drawing
// the pointer keeps its column (moved left when the song is not that far
// on); after that it goes as many columns as the now time went measures,
// and the map scrolls when it would leave the map.
void place_at_now(bool follow) {
  const int64_t a = int64_t(store::now_time / tpm());
  int64_t c = column_of(mv_cur_xpos);
  if (follow && shown_measure >= 0)
    c = std::clamp<int64_t>(c + (a - shown_measure), 0, kLastColumn);
  if (a < c) c = a;
  mv_cur_xpos = int16_t(column_x(int(c)));
  first_mv_measure = int32_t(a - c + 1);
  shown_measure = a;
}

void draw_headers(int f) {
  static const struct {
    int x;
    const char* text;
  } kHeaders[] = {{60, "Name"}, {395, "S"}, {440, "M"}};
  for (const auto& h : kHeaders)
    core::cg_prts(h.x, header_ypos, 0, 15, f, int(std::strlen(h.text)), h.text);
}

void measure_edit(bool insert) {
  if (engine::transport_running()) return;
  const uint64_t m = tpm();
  const uint64_t start = store::now_time / m * m;
  if (edit::undo_copy_all(1) == 0) return;
  bool copied = false;
  for (int t = 1; t < store::kNumTracks; ++t)
    copied = copied || (store::selected_tracks[t] && edit::undo_pointers[t]);
  if (copied) edit::set_undo_menu(insert ? "INSERT" : "DELETE");
  store::command_check check(insert ? "Insert measure" : "Delete measure", "MEASURE", __LINE__);
  const uint32_t from = uint32_t(std::min<uint64_t>(start, UINT32_MAX));
  const uint32_t next = uint32_t(std::min<uint64_t>(start + m, UINT32_MAX));
  for (int t = 1; t < store::kNumTracks; ++t) {
    if (!store::selected_tracks[t] || !holds_data(t)) continue;
    if (insert) {
      store::slide_a_track(int32_t(m), from, UINT32_MAX, t);
      continue;
    }
    // Only a measure that holds records is cut: the block delete also
    // recomputes the track's end, which an empty measure has no reason to.
    const store::track_rec& tr = sd.tracks[t];
    bool any = false;
    for (const store::event_rec* p = tr.start_td; p != tr.end_td && !any; ++p)
      any = p->time >= from && p->time < next;
    if (any) store::delete_block_in_track(from, next - 1, t);
    store::slide_a_track(-int32_t(m), next, UINT32_MAX, t);
  }
  store::find_highest_time();
  redraw_all_cells();
  engine::show_used();
}

void pointer_logical(int* x, int* y) {
  toolkit::coor_pt p{toolkit::mouse_state.x, toolkit::mouse_state.y, 0, 0};
  toolkit::convert_coor_pt(&p, toolkit::kScreenToLogical);
  *x = std::clamp<int>(p.lx, mv_grid_left, mv_grid_right);
  *y = std::clamp<int>(p.ly, mv_grid_bottom, mv_grid_top);
}

void save_grid() {
  const int x1 = toolkit::logical_to_px(mv_grid_left), x2 = toolkit::logical_to_px(mv_grid_right);
  const int y1 = toolkit::logical_to_py(mv_grid_top), y2 = toolkit::logical_to_py(mv_grid_bottom);
  toolkit::push_video_block(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}
void restore_grid() {
  hidden_pointer h;
  toolkit::pop_video_block();
}

// Which of the shown measures hold a record of the track (its end record
// included); the measure of the end record, 0 for a track without data.
int64_t measures_with_data(int track, int64_t first, bool (&data)[measures_per_line]) {
  const store::track_rec& t = sd.tracks[track];
  if (!t.start_td) return 0;
  const uint64_t m = tpm();
  auto mark = [&](const store::event_rec& r) {
    const int64_t col = int64_t(r.time / m) + 1 - first;
    if (col >= 0 && col < measures_per_line) data[col] = true;
  };
  // In time order only the records of the shown measures need a look;
  // out of order every one is looked at.
  const bool in_order = store::track_in_order(track);
  const uint64_t shown_from = uint64_t(std::max<int64_t>(first - 1, 0)) * m;
  const uint64_t shown_to = shown_from + uint64_t(measures_per_line) * m;
  const store::event_rec* p = t.start_td;
  if (in_order)
    p = shown_from > UINT32_MAX ? t.end_td : store::first_at_or_after(track, uint32_t(shown_from));
  for (; p != t.end_td && (!in_order || p->time < shown_to); ++p) mark(*p);
  mark(*t.end_td);
  return int64_t(t.end_td->time / m) + 1;
}

}  // namespace

void disp_mv_pointer(int x, int colour) {
  hidden_pointer h;
  toolkit::draw_line(x - 4, kPointerBottom, x - 4, kPointerTop, uint16_t(colour));
}

void draw_one_mv_track(int track, int y) {
  if (track < 1 || track >= store::kNumTracks) return;
  const row_columns columns{mf.f[kMvColName].x, mf.f[kMvColName].width, mf.f[kMvColSolo].x,
                            mf.f[kMvColMute].x};
  draw_row_start(track, y, columns);
}

void draw_single_measure_track(int track, int y) {
  if (track < 1 || track >= store::kNumTracks) return;
  const int f = row_font();
  const store::track_rec& t = sd.tracks[track];
  const uint64_t m = tpm();
  const int64_t first = first_mv_measure;  // measure of column 0, from 1
  bool data[measures_per_line] = {};
  const int64_t end_measure = measures_with_data(track, first, data);
  const bool marked = store::selected_tracks[track] != 0;
  for (int col = 0; col < measures_per_line; ++col) {
    const int64_t i = first + col;
    char glyph[2] = {0, 0};
    int colour = 1;
    if (!t.start_td || i > end_measure) {
      glyph[0] = char(kCellEmpty);
      colour = 7;
    } else {
      glyph[0] = char(data[col] ? kCellData : kCellRest);
      const bool in_range = uint64_t(store::from_time) < uint64_t(i) * m &&
                            uint64_t(store::thru_time) >= uint64_t(i - 1) * m;
      if (in_range && marked) colour = 4;
    }
    core::cg_prtc(column_x(col), y, colour, 15, f, glyph);
  }
}

void number_measures() {
  const int f = row_font();
  {
    hidden_pointer h;
    toolkit::box(475, 860, 1249, 917, toolkit::kFill | 15);
  }
  const int64_t first = first_mv_measure;
  const int64_t next = (first / 10 + 1) * 10;
  const int count = first % 10 > 5 ? 4 : 3;
  for (int k = 0; k < count; ++k) {
    const int64_t n = next + 10 * k;
    const int x = column_x(int(n - first));
    char text[16];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    core::cg_prts(x - 5, kNumbersY, 0, toolkit::kTransparent, f, int(std::strlen(text)), text);
    core::cg_prtc(x, kNumberMarkY, 0, 15, f, "\x19");
  }
}

void scroll_measure_view(int /*font*/, int32_t first) {
  first_mv_measure = std::max<int32_t>(first, 1);
  redraw_all_cells();
  number_measures();
}

void draw_measure_scrn(int f) {
  cursor.home();
  clear_page();
  draw_headers(f);
  ui::disp_vert_scroll_bar(f);
}

void disp_measure_left_side() {
  cursor.erase();
  draw_page_rows(draw_one_mv_track);
  cursor.draw();
}

void draw_measure() {
  // A redraw of the view on screen follows the now time with the pointer;
  // coming from another view keeps the pointer's column.
  const bool follow = core::screen_view == core::kMeasureView;
  const int f = row_font();
  toolkit::clear_menus();
  ui::set_print_menu(0);
  ui::set_view_check(core::kMeasureView);
  core::screen_view = core::kMeasureView;
  draw_measure_scrn(f);
  disp_measure_left_side();
  place_at_now(follow);
  scroll_measure_view(f, first_mv_measure);
  disp_mv_pointer(mv_cur_xpos, 0);
}

void measure_follow_beat(int /*beat_in_measure*/, bool new_measure) {
  if (core::screen_view != core::kMeasureView || !new_measure) return;
  const int old_x = mv_cur_xpos;
  const int32_t old_first = first_mv_measure;
  place_at_now(true);
  if (first_mv_measure != old_first) {
    disp_mv_pointer(old_x, 15);
    scroll_measure_view(row_font(), first_mv_measure);
  } else if (old_x != mv_cur_xpos) {
    disp_mv_pointer(old_x, 15);
  }
  disp_mv_pointer(mv_cur_xpos, 0);
}

void reset_measure_positions() {
  first_mv_measure = 1;
  mv_cur_xpos = mv_grid_xpos;
  shown_measure = 0;
}

void redraw_measure_row(int track) {
  if (core::screen_view != core::kMeasureView) return;
  int row = track >= 1 && track < store::kNumTracks ? row_of(track) : 0;
  if (!row) return;
  draw_one_mv_track(track, row_ypos(row));
  draw_single_measure_track(track, row_ypos(row));
  core::disp_sticky(marks_xpos);
  if (cursor.drawn_on(row)) cursor.draw();
  disp_mv_pointer(mv_cur_xpos, 0);
}

void insert_measure() {
  measure_edit(true);
}
void delete_measure() {
  measure_edit(false);
}

void do_msolo_button(int /*column*/, int track, int y) {
  switch_solo(msolo_active, msaved_play, mf.f[kMvColSolo].x, mf.f[kMvColMute].x, track, y);
}

void mark_measure(int x, int y) {
  const int x0 = std::clamp(x, int(mv_grid_left), int(mv_grid_right));
  const int y0 = std::clamp(y, int(mv_grid_bottom), int(mv_grid_top));
  int x1 = x0, y1 = y0;
  save_grid();
  for (bool held = true, moved = false; held;) {
    held = toolkit::drag_step(&moved);
    if (!moved) continue;
    pointer_logical(&x1, &y1);
    restore_grid();
    save_grid();
    hidden_pointer h;
    toolkit::box(x0, y0, x1, y1, kBandColour & toolkit::kColorMask);
  }
  pointer_logical(&x1, &y1);
  restore_grid();
  if (x1 == x0) return;
  const int left = std::min(x0, x1), right = std::max(x0, x1);
  const int bottom = std::min(y0, y1), top = std::max(y0, y1);

  // The rectangle takes the rows and measures whose cells it encloses.
  int first_row = 0, last_row = 0;
  for (int r = 1; r <= kRowsPerPage; ++r) {
    const int ry = row_ypos(r);
    if (!first_row && ry + 30 < top) first_row = r;
    if (ry >= bottom) last_row = r;
  }
  int first_col = -1;
  for (int c = 0; c < measures_per_line && first_col < 0; ++c)
    if (column_x(c) > left) first_col = c;
  int last_col = measures_per_line - 1;
  for (int c = 0; c < measures_per_line; ++c)
    if (column_x(c) + 15 > right) {
      last_col = c - 1;
      break;
    }
  if (!first_row || !last_row || last_row < first_row || first_col < 0 || last_col < first_col)
    return;
  const int first_track = store::first_track + first_row - 1;
  const int last_track = std::min(store::first_track + last_row - 1, store::kNumTracks - 1);
  if (first_track >= store::kNumTracks) return;

  const uint64_t m = tpm();
  const uint64_t first_measure = uint64_t(first_mv_measure) + first_col;
  const uint64_t last_measure = uint64_t(first_mv_measure) + last_col;
  store::from_time = uint32_t(std::min<uint64_t>((first_measure - 1) * m, UINT32_MAX));
  store::thru_time = uint32_t(std::min<uint64_t>(last_measure * m - 1, UINT32_MAX));
  for (int t = 1; t < store::kNumTracks; ++t) store::selected_tracks[t] &= uint8_t(~2u);
  for (int t = first_track; t <= last_track; ++t)
    if (holds_data(t)) store::selected_tracks[t] |= 2;
  make_current(first_track, first_row);
  redraw_all_cells();
  core::disp_sticky(marks_xpos);
  disp_mv_pointer(mv_cur_xpos, 0);
  engine::disp_from_time();
  engine::disp_thru_time();
}

void do_measure_view(int x, int y, int /*font*/, int action) {
  if (action == toolkit::kInsert) {
    insert_measure();
    return;
  }
  if (action == toolkit::kDelete) {
    delete_measure();
    return;
  }
  if (action > 2) {
    int row = mv_cursor_row, col = mv_cursor_col;
    if (!key_cell(action, &row, &col, kMvColSolo, kMvColMute)) return;
    cursor.cell_point(row, col, &x, &y);
  }

  // The map answers only a left press, which starts a selection; a right
  // click there marks nothing.
  if (x >= mv_grid_left && x <= mv_grid_right && y >= mv_grid_bottom && y <= mv_grid_top) {
    if (action == 0) mark_measure(x, y);
    return;
  }

  int row = 0;
  const int track = track_at(y, mf.bottom, mf.top, &row);
  if (!track) return;
  const int ry = row_ypos(row);

  if (action == 2) {
    if (holds_data(track)) {
      store::selected_tracks[track] ^= 2;
      redraw_cells(track);
      core::disp_sticky(marks_xpos);
    }
    return;
  }

  make_current(track, row);
  const int col = cursor.column_at(x, kMvColMute + 1);
  load_row(track);
  switch (col) {
    case kMvColSolo:
      if (holds_data(track)) do_msolo_button(col, track, ry);
      cursor.move(row, col);
      break;
    case kMvColMute:
      switch_mute(msolo_active, track, mf.f[kMvColMute].x, ry);
      cursor.move(row, col);
      break;
    case kMvColName:
      edit_name(action, mf.f[col].x, mf.f[col].width, "Track  Name", ry);
      cursor.move(row, col);
      break;
    default:
      break;
  }
  write_back(track);
}

}  // namespace views
