#include "editors/piano.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/messages.h"
#include "core/orvindal.h"
#include "core/routines.h"
#include "edit/trackcmd.h"
#include "edit/undo.h"
#include "engine/ctimer.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/dialogs.h"
#include "ui/kb_mse.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"

namespace editors {

using store::event_rec;
using store::sd;
using toolkit::kFill;
using toolkit::kTransparent;

const pmd_rec pmd[5] = {{1, 1152}, {2, 576}, {4, 288}, {8, 144}, {8, 144}};
int16_t pv_zoom_fact = 1;

int16_t low_scrn_note = 60, high_scrn_note = 83, num_keys = 24, pv_row_height = 25;
int16_t old_low_scrn_note = 60, old_high_scrn_note = 83;

pt_rec pt = {0, 0, 0};
int16_t PV_MODE = 0;
int16_t pv_last_value = 5;
uint16_t duration_table[10] = {0, 0, 0, 479, 239, 119, 59, 29, 14, 119};

sel_rec sel[kSelSize];
lon_rec lon[128];

int32_t first_pv_beat = 1;
int16_t beat_in_pv_page = 0;
event_rec* first_pv_page_ptr = nullptr;
event_rec* first_pnote_ptr = nullptr;
int16_t pv_cur_note = 60;
uint32_t pv_cur_time = 0;
int16_t pv_channel = 0;
int16_t pv_gridwidth = 144;
int16_t pv_snap_width = 6;
float pv_pix_per_tick = 1.2f;

namespace {

constexpr const char* kModule = "PIANO";
constexpr int kPianoView = 3;
constexpr int kOverview = 4;
constexpr int kMiddleY = 889;  // divides the tool bar's label and value rows
constexpr int kLabelY = 895, kValueY = 865;
constexpr int kIconX = 700, kIconW = 46, kIcons = 12;
constexpr int kDurationX = 380;
constexpr int kRulerY = 832;
constexpr int kPointerY = icon_bottom - 30;
constexpr int kMarkX = 1260, kMarkY = 15;
constexpr uint32_t kNoLeftover = 0xFFFFFFFF;

// Keys the view takes.
enum : int {
  kUp = 0x4800,
  kPgUp = 0x4900,
  kLeft = 0x4B00,
  kRight = 0x4D00,
  kEnd = 0x4F00,
  kDown = 0x5000,
  kPgDn = 0x5100,
  kCtrlLeft = 0x7300,
  kCtrlRight = 0x7400,
};

// Glyphs of the twelve icons in the note font.
constexpr char kIconGlyph[kIcons] = {11, 12, 18, 1, 2, 3, 4, 5, 6, 10, 8, 9};

// The beat pointer as last drawn, and whether the ruler was redrawn since
// (the old pointer is gone with it then).
int16_t pv_pointer_x = 0;
bool pv_pointer_fresh = true;
// Which icons are drawn highlighted, so that only changes are repainted.
bool icon_lit[kIcons];

struct hidden_pointer {
  hidden_pointer() { toolkit::mouse_hide_crsr(); }
  ~hidden_pointer() { toolkit::mouse_show_crsr(); }
  hidden_pointer(const hidden_pointer&) = delete;
  hidden_pointer& operator=(const hidden_pointer&) = delete;
};

int font_or_default(int handle) {
  return handle ? handle : toolkit::kDefaultFont;
}
int text_font() {
  return font_or_default(core::dflt_fh);
}
int keys_font() {
  return font_or_default(core::keys_fh);
}
int note_font() {
  return font_or_default(core::note_fh);
}

bool running() {
  return engine::PLAY_RECORD.load(std::memory_order_relaxed) != 0;
}

int numerator() {
  return sd.numerator > 0 ? sd.numerator : 4;
}
int ticks_per_beat() {
  return store::tpb ? store::tpb : 120;
}

store::track_rec& current() {
  return sd.tracks[store::current_track];
}

bool in_window(int note) {
  return note >= low_scrn_note && note <= high_scrn_note;
}

int row_bottom(int note) {
  return (note - low_scrn_note) * pv_row_height + pv_grid_bottom;
}

// The first 4 characters of a note's name.
void note_name(int note, char out[5]) {
  const char* name = engine::note_table[std::clamp(note, 0, 127) + 1];
  std::snprintf(out, 5, "%.4s", name ? name : "");
}

void set_window_for_zoom() {
  if (pv_zoom_fact == kOverview) {
    num_keys = 100;
    pv_row_height = 6;
    low_scrn_note = 9;
    high_scrn_note = 108;
  } else {
    num_keys = 24;
    pv_row_height = (keys_box_top - pv_grid_bottom) / 24;
    low_scrn_note = int16_t(std::clamp<int>(low_scrn_note, 0, 104));
    high_scrn_note = int16_t(low_scrn_note + 23);
  }
}

void compute_scale() {
  const pmd_rec& z = pmd[std::clamp<int>(pv_zoom_fact, 0, 4)];
  pv_gridwidth = int16_t(z.units / numerator());
  pv_snap_width = int16_t(pv_gridwidth / 24);
  pv_pix_per_tick = float(z.units) / float(ticks_per_beat() * numerator());
}

// ---- tool bar ----

void draw_icon(int icon, bool lit) {
  hidden_pointer h;
  const int x = kIconX + kIconW * icon;
  toolkit::box(x + 1, icon_bottom + 1, x + kIconW - 1, icon_top - 1, kFill | (lit ? kPvGrey : 15));
  char glyph[2] = {kIconGlyph[icon], 0};
  core::cg_prtc(x + 15, 870, 0, kTransparent, note_font(), glyph);
  icon_lit[icon] = lit;
}

bool icon_should_be_lit(int icon) {
  switch (icon) {
    case 0:
      return PV_MODE == 0;
    case 1:
      return PV_MODE == 2;
    case 2:
      return PV_MODE == 1;
    case 10:
      return pt.dotted != 0;
    case 11:
      return pt.triplet != 0;
    default:
      return PV_MODE == 1 && pt.type == icon;
  }
}

void refresh_icons() {
  for (int i = 0; i < kIcons; ++i) {
    bool lit = icon_should_be_lit(i);
    if (lit != icon_lit[i]) draw_icon(i, lit);
  }
}

void show_duration_value() {
  core::cg_prtf(kDurationX, kValueY, 0, 15, text_font(), 4, "%4d",
                PV_MODE == 1 ? pv_note_length() : 0);
}

void show_velocity_value() {
  core::cg_prtf(500, kValueY, 0, 15, text_font(), 3, "%3d", edit::default_velocity);
}

// The tool stays what it was (a new program starts with the edit tool):
// zooming and coming back from another view keep the user's choice.
void draw_icon_menu() {
  const int f = text_font();
  {
    hidden_pointer h;
    toolkit::box(0, icon_bottom, 1249, icon_top, kFill | 15);
    toolkit::draw_line(0, icon_bottom, 1249, icon_bottom, 0);
    toolkit::draw_line(0, icon_top, 1249, icon_top, 0);
    toolkit::draw_line(80, icon_bottom, 80, kMiddleY, 0);
    toolkit::draw_line(633, icon_bottom, 633, kMiddleY, 0);
    for (int x : {150, 340, 480, 566}) toolkit::draw_line(x, icon_bottom, x, icon_top, 0);
    for (int k = 0; k <= kIcons; ++k)
      toolkit::draw_line(kIconX + kIconW * k, icon_bottom, kIconX + kIconW * k, icon_top, 0);
    toolkit::draw_line(0, kMiddleY, kIconX, kMiddleY, 0);
  }
  core::cg_prts(50, kLabelY, 0, 15, f, 4, "Note");
  core::cg_prts(10, kValueY, 0, 15, f, 4, "  C3");
  core::cg_prts(95, kValueY, 0, 15, f, 3, " 60");
  core::cg_prts(210, kLabelY, 0, 15, f, 4, "Time");
  core::cg_prts(160, kValueY, 0, 15, f, 11, "0001:01:000");
  core::cg_prts(350, kLabelY, 0, 15, f, 8, "Duration");
  show_duration_value();
  core::cg_prts(500, kLabelY, 0, 15, f, 3, "Vel");
  show_velocity_value();
  core::cg_prts(603, kLabelY, 0, 15, f, 4, "Zoom");
  core::cg_prts(581, kValueY, 0, 15, f, 2, "IN");
  core::cg_prts(646, kValueY, 0, 15, f, 3, "OUT");
  for (int i = 0; i < kIcons; ++i) draw_icon(i, icon_should_be_lit(i));
}

// ---- keys ----

void draw_keys_box() {
  hidden_pointer h;
  toolkit::box(0, pv_grid_bottom, pv_keys_right - 1, keys_box_top, kFill | 15);
  toolkit::draw_line(pv_keys_right, keys_box_top, pv_keys_right, pv_grid_bottom, 0);
  for (int i = 0; i < num_keys; ++i) {
    const int note = low_scrn_note + i;
    const int y = row_bottom(note);
    char name[5];
    note_name(note, name);
    const bool black = std::strchr(name, '#') || std::strchr(name, 'b');
    if (black) toolkit::box(0, y, pv_keys_right - 1, y + pv_row_height, kFill | 0);
    toolkit::draw_line(0, y + pv_row_height, pv_keys_right, y + pv_row_height, 0);
    core::cg_prts(15, y + 3, black ? 15 : 0, black ? 0 : 15, keys_font(), 4, name);
  }
}

void draw_small_keys_box() {
  hidden_pointer h;
  toolkit::box(0, pv_grid_bottom, pv_keys_right - 1, keys_box_top, kFill | 15);
  toolkit::draw_line(pv_keys_right, keys_box_top, pv_keys_right, pv_grid_bottom, 0);
  for (int i = 0; i < num_keys; ++i) {
    const int note = low_scrn_note + i;
    const int y = row_bottom(note);
    const int pc = note % 12;
    const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    if (black) {
      toolkit::draw_line(0, y + 3, pv_keys_right / 2, y + 3, 0);
      toolkit::box(0, y + 1, 20, y + 5, kFill | 0);
    }
    if (note == 60) toolkit::box(50, y + 1, 70, y + 5, kFill | 4);
  }
}

// ---- notes ----

// Where a record starting at `time` lies on the page: false before it.
bool note_x(uint32_t time, int32_t first_beat, int64_t* x) {
  const int64_t beat_index = int64_t(time / ticks_per_beat()) + 1 - first_beat;
  if (beat_index < 0) return false;
  *x = beat_index * pv_gridwidth + int64_t(float(time % ticks_per_beat()) * pv_pix_per_tick) +
       pv_gridxstart;
  return true;
}

int note_width(uint32_t duration) {
  return int(float(duration) * pv_pix_per_tick - 2.0f);
}

void draw_note_box(const sel_rec& s, int x, int y, int w) {
  hidden_pointer h;
  const int top = y + pv_row_height - (pv_zoom_fact == kOverview ? 0 : 2);
  const int inset = pv_zoom_fact == kOverview ? 0 : 2;
  if (s.clipped) {
    toolkit::box(x + inset, y + inset, pv_grid_right, top, kPvNoteColour);
  } else {
    toolkit::box(x + inset, y + inset, x + w, top, kFill | kPvNoteColour);
  }
}

void show_overflow(bool over) {
  core::cg_prts(kMarkX, kMarkY, 0, 15, text_font(), 1, over ? "." : " ");
}

int first_free_sel() {
  for (int i = 0; i < kSelSize; ++i)
    if (sel[i].x1 == 0) return i;
  return kSelSize;
}

// Registers a note record in entry i and draws it.
void put_note(int i, const event_rec& r, int64_t x) {
  const int w = note_width(r.duration);
  const int y = row_bottom(r.data1);
  sel_rec& s = sel[i];
  s.x1 = int16_t(x);
  s.y1 = int16_t(y + 2);
  s.x2 = int16_t(std::clamp<int64_t>(x + w, INT16_MIN, INT16_MAX));
  s.y2 = int16_t(y + pv_row_height - 2);
  s.clipped = x + w > pv_grid_right ? 1 : 0;
  s.time = r.time;
  s.duration = r.duration;
  s.whole_duration = r.duration;
  s.note = r.data1;
  s.channel = r.status & 0x0F;
  s.velocity = r.data2;
  draw_note_box(s, int(x), y, w);
}

void redraw_page() {
  draw_piano_grid(first_pv_beat);
  disp_piano_data(first_pv_beat, pv_page_hint());
}

// The record a sel entry was made from, or null after reporting.
event_rec* find_record(const sel_rec& s, int line) {
  store::track_rec& t = current();
  if (t.start_td) {
    for (event_rec* p = t.start_td; p != t.end_td; ++p) {
      if (p->time > s.time) break;
      if (p->time == s.time && p->duration == s.duration && p->data1 == s.note &&
          p->data2 == s.velocity && (p->status & 0xF0) == 0x90 && (p->status & 0x0F) == s.channel)
        return p;
    }
  }
  core::msg_general_err(kModule, line);
  return nullptr;
}

event_rec* insert_point(uint32_t time) {
  store::track_rec& t = current();
  event_rec* p = t.start_td;
  while (p != t.end_td && p->time < time) ++p;
  return p;
}

void discard_input() {
  toolkit::flush_event_q();
}

// The first pickable entry holding the point; strict for delete.
int pick(int x, int y, bool strict) {
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    const sel_rec& s = sel[i];
    if (s.clipped) continue;
    const bool in = strict ? (s.x1 < x && x < s.x2 && s.y1 < y && y < s.y2)
                           : (s.x1 <= x && x <= s.x2 && s.y1 <= y && y <= s.y2);
    if (in) return i;
  }
  return -1;
}

// Takes an undo copy of the marked tracks; false when the user stopped.
bool save_undo(const char* name) {
  if (edit::undo_copy_all(0) == 0) return false;
  edit::set_undo_menu(name);
  return true;
}

// ---- mouse edits ----

void insert_note(int x, int y) {
  pv_readout_at(x, y, text_font());
  const int track = store::current_track;
  event_rec r{pv_cur_time, uint16_t(pv_note_length()), uint8_t(0x90 | (pv_channel & 0x0F)),
              uint8_t(std::clamp<int>(pv_cur_note, 0, 127)),
              uint8_t(std::clamp<int>(edit::default_velocity, 0, 127))};
  event_rec* at;
  if (!current().start_td) {
    if (store::create_new_track(track) != 0) return;
    edit::undo_clear_all();
    edit::undo_delete_track_num[track] = 1;
    edit::set_undo_menu("INSERT");
    at = current().end_td;
  } else {
    if (!save_undo("INSERT")) return;
    at = insert_point(r.time);
  }
  if (store::insert_event(at, &r, track) == -1) {
    store::find_highest_time();
    return;
  }
  int64_t nx;
  const int i = first_free_sel();
  if (i >= kSelSize) {
    show_overflow(true);
  } else if (note_x(r.time, first_pv_beat, &nx)) {
    put_note(i, r, nx);
  }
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
  if (!save_undo("DELETE")) return;
  const sel_rec s = sel[i];
  {
    hidden_pointer h;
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
  store::track_rec& t = current();
  const uint32_t end = p->time + uint32_t(duration);
  if (end > t.highest_time) {
    t.end_td->time = end;
    t.highest_time = end;
  }
  if (end > sd.highest_time) sd.highest_time = end;
  p->duration = uint16_t(duration);
  p->data2 = uint8_t(velocity);
  s.duration = uint16_t(duration);
  s.whole_duration = uint16_t(duration);
  s.velocity = uint8_t(velocity);
  const int w = note_width(s.duration);
  s.x2 = int16_t(std::min(s.x1 + w, int(INT16_MAX)));
  s.clipped = s.x1 + w > pv_grid_right ? 1 : 0;
  draw_note_box(s, s.x1, s.y1 - 2, w);
  redraw_page();
}

void pointer_logical(int* x, int* y) {
  toolkit::coor_pt p{toolkit::mouse_state.x, toolkit::mouse_state.y, 0, 0};
  toolkit::convert_coor_pt(&p, toolkit::kScreenToLogical);
  *x = p.lx;
  *y = p.ly;
}

void put_pointer_at(int x, int y) {
  toolkit::mouse_set_crsr(toolkit::logical_to_px(x), toolkit::logical_to_py(y));
}

// One step of following the mouse: true while the left button is held;
// `moved` when the pointer moved since the last step.
bool drag_step(bool* moved) {
  for (;;) {
    *moved = (toolkit::mouse_state.bits & 1) != 0;
    toolkit::mouse_state.bits &= ~1;
    const bool held = (toolkit::mouse_state.buttons & 1) != 0;
    if (*moved || !held) return held;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    toolkit::button_press_info info;
    toolkit::mouse_get_button_press_info(0, &info);
  }
}

// The grid's pixels, saved while a dragged outline moves over them.
void save_grid() {
  toolkit::push_video_block(
      toolkit::logical_to_px(pv_gridxstart), toolkit::logical_to_py(keys_box_top),
      toolkit::logical_to_px(pv_grid_right + 1) - toolkit::logical_to_px(pv_gridxstart) + 1,
      toolkit::logical_to_py(pv_grid_bottom) - toolkit::logical_to_py(keys_box_top) + 1);
}
void restore_grid(bool keep) {
  hidden_pointer h;
  toolkit::pop_video_block();
  if (keep) save_grid();
}

// The box follows the pointer at the distance the press had from its
// left-bottom corner, so a click that does not move leaves the note where
// it was and a second press can still make a double click.
void drag_note(int i, int x, int y) {
  const sel_rec s = sel[i];
  const int width = s.x2 - s.x1, height = s.y2 - s.y1;
  const int off_x = x - s.x1, off_y = y - s.y1;
  {
    hidden_pointer h;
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
  const event_rec old = *p;
  store::delete_event(p, store::current_track);
  store::find_highest_time();

  int left = s.x1, bottom = s.y1;
  bool ever_moved = false;
  for (bool held = true, moved = false; held;) {
    held = drag_step(&moved);
    if (!moved) continue;
    int mx, my;
    pointer_logical(&mx, &my);
    if (mx - off_x == left && my - off_y == bottom && !ever_moved) continue;
    ever_moved = true;
    restore_grid(true);
    left = mx - off_x;
    bottom = my - off_y;
    if (left + width > pv_grid_right) {
      left = pv_grid_right - width;
      put_pointer_at(left + off_x, bottom + off_y);
    }
    if (left < pv_gridxstart) {
      left = pv_gridxstart;
      put_pointer_at(left + off_x, bottom + off_y);
    }
    bottom = std::clamp(bottom, 228, std::max(228, keys_box_top - height - 1));
    pv_readout_at(left, bottom, text_font());
    int dx = left - pv_gridxstart;
    snap_to_grid(&dx);
    left = dx + pv_gridxstart;
    snap_to_note(&bottom);
    hidden_pointer h;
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
    r.time = pv_cur_time;
    r.status = uint8_t(0x90 | (pv_channel & 0x0F));
    r.data1 = uint8_t(std::clamp<int>(pv_cur_note, 0, 127));
  }
  const int failed = store::insert_event(insert_point(r.time), &r, store::current_track);
  if (ever_moved) discard_input();
  if (failed != -1) {
    sel[i].time = r.time;
    sel[i].note = r.data1;
    sel[i].channel = r.status & 0x0F;
  }
  store::find_highest_time();
  redraw_page();
}

void edit_note(int x, int y, int double_click) {
  const int i = pick(x, y, false);
  if (i < 0) return;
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
  if (!ui::v_bar.shown || pv_zoom_fact == kOverview) return;
  ui::undraw_v_slide();
  ui::v_slide_y = int16_t(
      std::clamp(ui::v_bar.lowest() + 5 * low_scrn_note, ui::v_bar.lowest(), ui::v_bar.highest()));
  ui::draw_v_slide(4);
  ui::update_vert_scroll_hot_spots();
}

void pitch_to(int low) {
  if (pv_zoom_fact == kOverview) return;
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
  const int64_t target = int64_t(store::now_time / tpb) + beats;
  if (target < 0) {
    store::now_time = 0;
    beat_in_pv_page = 0;
    first_pv_beat = 1;
  } else {
    store::now_time = uint32_t(std::min<int64_t>(target * tpb, int64_t(UINT32_MAX) / tpb * tpb));
    const int last = pv_beats_per_page() - 1;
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
  int64_t first = beat + 1 - pv_beats_per_page();
  if (first < 1) first = 1;
  first_pv_beat = int32_t(first);
  beat_in_pv_page = int16_t(beat - first);
  show_page_at_now();
}

void from_slider() {
  ui::do_hscroll_slide();
  first_pv_beat = int32_t(store::now_time / ticks_per_beat() + 1);
  beat_in_pv_page = 0;
  show_page_at_now();
}

}  // namespace

int pv_beats_per_page() {
  return pmd[std::clamp<int>(pv_zoom_fact, 0, 4)].measures * numerator();
}

int pv_note_length() {
  int d = pt.type < 10 ? duration_table[pt.type] : 0;
  if (pt.dotted) d = d + d / 2;
  if (pt.triplet) d = d * 2 / 3;
  return d;
}

const store::event_rec* pv_page_hint() {
  const int t = store::current_track;
  if (t < 1 || t >= store::kNumTracks) return nullptr;
  return sd.tracks[t].start_td;
}

void clear_sel() {
  for (sel_rec& s : sel) {
    s = sel_rec{};
    s.beat = 1;
    s.sixteenth = 1;
    s.first_piece = 1;
  }
}

void clear_leftover() {
  for (lon_rec& l : lon) l = {kNoLeftover, 0};
}

void snap_to_grid(int* x) {
  const int w = pv_snap_width;
  if (w <= 0) return;
  const int q = *x / w * w;
  *x = *x % w < w / 2 ? q : q + w;
}

void snap_to_note(int* y) {
  if (pv_row_height <= 0) return;
  *y = (*y - pv_grid_bottom) / pv_row_height * pv_row_height + pv_grid_bottom;
}

int find_icon_num(int type) {
  if (type < 0 || type >= kIcons) return 0;
  return kIconGlyph[type];
}

void set_icon(int icon) {
  if (icon < 0 || icon >= kIcons) {
    core::msg_debug_err("Invalid note type", kModule, 301);
    return;
  }
  switch (icon) {
    case 0:
      pt.type = 0;
      PV_MODE = 0;
      break;
    case 1:
      pt.type = 1;
      PV_MODE = 2;
      break;
    case 2:
      pt.type = uint8_t(pv_last_value);
      PV_MODE = 1;
      break;
    case 10:
      pt.dotted = !pt.dotted;
      break;
    case 11:
      pt.triplet = !pt.triplet;
      break;
    default:
      pt.type = uint8_t(icon);
      pv_last_value = int16_t(icon);
      PV_MODE = 1;
      break;
  }
  refresh_icons();
  show_duration_value();
}

void draw_piano_view() {
  toolkit::clear_menus();
  ui::set_print_menu(0);
  ui::set_view_check(kPianoView);
  core::screen_view = kPianoView;
  clear_leftover();
  first_pv_beat = int32_t(store::now_time / ticks_per_beat() + 1);
  beat_in_pv_page = 0;
  draw_piano_scrn(first_pv_beat);
  ui::piano_key_pos = low_scrn_note;
  ui::piano_scale = 5.0f;
  ui::disp_vert_scroll_bar(text_font());
  ui::disp_horz_scroll_bar(text_font());
  disp_piano_data(first_pv_beat, pv_page_hint());
}

void draw_piano_scrn(int32_t first_beat) {
  {
    hidden_pointer h;
    toolkit::box(0, 227, 1249, 918, kFill | 15);
  }
  draw_icon_menu();
  draw_piano_middle_part(first_beat);
}

void draw_piano_middle_part(int32_t first_beat) {
  {
    hidden_pointer h;
    toolkit::box(0, 228, 1249, 856, kFill | 15);
  }
  set_window_for_zoom();
  if (pv_zoom_fact == kOverview) {
    draw_small_keys_box();
  } else {
    draw_keys_box();
  }
  draw_piano_grid(first_beat);
}

void clear_piano_grid() {
  hidden_pointer h;
  toolkit::box(74, 228, 1248, 825, kFill | 15);
}

void draw_piano_grid(int32_t first_beat) {
  compute_scale();
  const int num = numerator();
  const int bpp = pv_beats_per_page();
  hidden_pointer h;
  toolkit::box(75, 827, 1249, 857, kFill | 15);
  toolkit::box(74, 228, 1248, 825, kFill | 15);
  toolkit::set_line_pat(0xF0F0);
  toolkit::draw_line(0, keys_box_top, 1249, keys_box_top, 0);
  const int64_t last = int64_t(first_beat) + bpp - 1;
  int x = pv_gridxstart;
  for (int64_t b = int64_t(first_beat) - 1; b <= last; ++b) {
    x = int(pv_gridxstart + (b - first_beat + 1) * pv_gridwidth);
    if (b % num == 0 && b != last) {
      toolkit::draw_line(x, 228, x, 824, 0);
      core::cg_prtf(x + 5, kRulerY, 0, 15, note_font(), 3, "%lld", (long long)(b / num + 1));
    } else {
      toolkit::draw_line(x, 228, x, 825, toolkit::kLinePattern | 0);
    }
  }
  if (x < 1248) toolkit::box(x + 1, 228, 1248, 825, kFill | kPvGrey);
  toolkit::set_line_pat(0xFFFF);
  pv_snap_width = int16_t(pv_gridwidth / 24);
  pv_pointer_fresh = true;
}

void disp_pv_beat_pointer(int beat) {
  const char glyph[2] = {31, 0};
  const int x = beat * pv_gridwidth + pv_gridxstart - 1;
  if (!pv_pointer_fresh) {
    // Drawn twice the marker is gone: the ruler under it comes back.
    core::cg_prtc(pv_pointer_x, kPointerY, 15, kTransparent, note_font(), glyph);
    const int num = numerator();
    const int first = int(first_pv_beat) - 1;
    for (int b = 0; b < pv_beats_per_page(); ++b) {
      const int64_t abs = int64_t(first) + b;
      if (abs % num) continue;
      const int lx = pv_gridxstart + b * pv_gridwidth;
      if (lx + 5 + 60 < pv_pointer_x || lx > pv_pointer_x + 40) continue;
      core::cg_prtf(lx + 5, kRulerY, 0, 15, note_font(), 3, "%lld", (long long)(abs / num + 1));
    }
  }
  core::cg_prtc(x, kPointerY, 0, kTransparent, note_font(), glyph);
  pv_pointer_x = int16_t(x);
  pv_pointer_fresh = false;
}

void disp_leftover(int32_t first_beat) {
  const uint32_t page_start = uint32_t(first_beat - 1) * ticks_per_beat();
  hidden_pointer h;
  for (int n = low_scrn_note; n <= high_scrn_note && n < 128; ++n) {
    const lon_rec& l = lon[n];
    if (l.time == kNoLeftover || l.time >= page_start) continue;
    const int64_t remaining = int64_t(l.duration) - int64_t(page_start - l.time);
    int64_t end = pv_gridxstart + int64_t(float(remaining) * pv_pix_per_tick);
    if (end > pv_grid_right) end = pv_grid_right;
    const int y = row_bottom(n);
    toolkit::box(pv_gridxstart, y, int(end), y + pv_row_height - 2, kPvNoteColour);
  }
}

void disp_piano_data(int32_t first_beat, const store::event_rec* page_hint) {
  clear_leftover();
  clear_sel();
  compute_scale();
  first_pv_beat = first_beat;
  show_overflow(false);
  disp_pv_beat_pointer(beat_in_pv_page);
  const int track = store::current_track;
  if (!page_hint || track < 1 || track >= store::kNumTracks || !sd.tracks[track].start_td) {
    first_pv_page_ptr = first_pnote_ptr = nullptr;
    return;
  }
  store::track_rec& t = sd.tracks[track];
  const uint32_t page_start = uint32_t(first_beat - 1) * ticks_per_beat();
  event_rec* p = t.start_td;
  for (; p != t.end_td && p->time < page_start; ++p) {
    if (in_window(p->data1) && uint64_t(p->time) + p->duration > page_start)
      lon[p->data1] = {p->time, p->duration};
  }
  first_pv_page_ptr = p;
  disp_leftover(first_beat);

  int count = 0;
  for (; p != t.end_td; ++p) {
    if (count == kSelSize) {
      show_overflow(true);
      break;
    }
    int64_t x;
    if (!note_x(p->time, first_beat, &x)) continue;
    if (x > pv_grid_right) break;
    if ((p->status & 0xF0) != 0x90 || !in_window(p->data1)) continue;
    put_note(count++, *p, x);
  }
  first_pnote_ptr = p;
  piano_mouse_moved();
  pv_channel = int16_t(engine::find_first_chan_on_track(track));
}

bool pv_readout_at(int x, int y, int font) {
  if (y < pv_grid_bottom || y >= keys_box_top) return false;
  snap_to_note(&y);
  if (y < pv_grid_bottom || y >= keys_box_top) return false;
  pv_cur_note = int16_t((y - pv_grid_bottom) / pv_row_height + low_scrn_note);
  int dx = x - pv_gridxstart;
  snap_to_grid(&dx);
  const int units = pmd[std::clamp<int>(pv_zoom_fact, 0, 4)].units;
  const int tpb = ticks_per_beat(), num = numerator();
  const int64_t ticks = int64_t(double(dx) / (double(units) / double(tpb * num)));
  const int64_t beat = ticks / tpb + first_pv_beat;
  const int64_t tick = ticks % tpb;
  const int64_t measure = (beat - 1) / num + 1;
  const int64_t beat_in_measure = (beat - 1) % num + 1;
  const int64_t time = (measure - 1) * num * tpb + (beat_in_measure - 1) * tpb + tick;
  pv_cur_time = uint32_t(std::clamp<int64_t>(time, 0, UINT32_MAX));
  char name[5];
  note_name(pv_cur_note, name);
  core::cg_prts(10, kValueY, 0, 15, font, 4, name);
  core::cg_prtf(95, kValueY, 0, 15, font, 3, "%3d", int(pv_cur_note));
  if (dx >= 0 && dx < pv_grid_width)
    core::cg_prtf(160, kValueY, 0, 15, font, 11, "%04lld:%02lld:%03lld", (long long)measure,
                  (long long)beat_in_measure, (long long)tick);
  return true;
}

void disp_pv_note_value(int font) {
  int x, y;
  pointer_logical(&x, &y);
  pv_readout_at(x, y, font);
}

void piano_mouse_moved() {
  if (core::screen_view != kPianoView) return;
  int x, y;
  pointer_logical(&x, &y);
  if (y > pv_grid_bottom && y < icon_bottom) disp_pv_note_value(text_font());
}

void do_piano_view(int x, int y, int double_click) {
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
  if (running()) return;
  if (y > icon_bottom && y < icon_top) {
    if (x > kIconX && x < 1252) {
      const int icon = (x - kIconX) / kIconW;
      set_icon(icon);
      if (icon == 9 && double_click) do_puser_duration();
    }
    return;
  }
  if (pv_zoom_fact == kOverview) {
    if (y > pv_grid_bottom && y < icon_bottom && x > pv_keys_right && x < pv_grid_right)
      core::beep_it();
    return;
  }
  switch (PV_MODE) {
    case 1:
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
  if (running()) return;
  if (key >= '1' && key <= '9') {
    set_icon(key - '1' + 3);
    return;
  }
  switch (key) {
    case kUp:
      pitch_to(low_scrn_note + 1);
      break;
    case kDown:
      pitch_to(low_scrn_note - 1);
      break;
    case kPgUp:
      pitch_to(low_scrn_note + 24);
      break;
    case kPgDn:
      pitch_to(low_scrn_note - 24);
      break;
    case ui::kVSlider:
      if (pv_zoom_fact != kOverview) pitch_to(ui::do_vert_scroll_bar(ui::kVSlider));
      break;
    case kRight:
      step_beats(1);
      break;
    case kLeft:
      step_beats(-1);
      break;
    case kCtrlRight:
      step_beats(10);
      break;
    case kCtrlLeft:
      step_beats(-10);
      break;
    case kEnd:
      to_end();
      break;
    case ui::kHSlider:
      from_slider();
      break;
    default:
      break;
  }
}

void piano_view_handler(int x, int y, int /*font*/, int action) {
  if (action >= 0x0D) {
    do_piano_key(action);
  } else {
    do_piano_view(x, y, action == 1 ? 1 : 0);
  }
}

int do_piano_duration(const sel_rec& entry, int* duration, int* velocity) {
  std::snprintf(ui::pdur_duration, sizeof ui::pdur_duration, "%d",
                std::min(int(entry.duration), 9999));
  std::snprintf(ui::pdur_velocity, sizeof ui::pdur_velocity, "%d",
                std::min(int(entry.velocity), 127));
  toolkit::clear_menus();
  if (ui::get_from_popup(500, 300, "Note Data", 2, ui::pdur_struct, 2) != 1) return 0;
  *duration = std::clamp(std::atoi(ui::pdur_duration), 1, 9999);
  *velocity = std::clamp(std::atoi(ui::pdur_velocity), 0, 127);
  return 1;
}

int do_puser_duration() {
  std::snprintf(ui::pudur_duration, sizeof ui::pudur_duration, "%d",
                std::min(int(duration_table[9]), 9999));
  toolkit::clear_menus();
  if (ui::get_from_popup(500, 300, "User Defined Duration", 2, ui::pudur_struct, 1) != 1) return 0;
  duration_table[9] = uint16_t(std::clamp(std::atoi(ui::pudur_duration), 1, 9999));
  core::cg_prtf(kDurationX, kValueY, 0, 15, text_font(), 4, "%4d", int(duration_table[9]));
  return 1;
}

void piano_follow_beat() {
  if (core::screen_view != kPianoView) return;
  const int64_t beat = int64_t(store::now_time / ticks_per_beat()) + 1;
  int64_t ptr = beat - first_pv_beat;
  const int bpp = pv_beats_per_page();
  if (ptr >= bpp || ptr < 0) {
    first_pv_beat = int32_t(ptr >= bpp && ptr < 2 * bpp ? first_pv_beat + bpp : beat);
    beat_in_pv_page = int16_t(beat - first_pv_beat);
    clear_piano_grid();
    redraw_page();
    return;
  }
  beat_in_pv_page = int16_t(ptr);
  disp_pv_beat_pointer(beat_in_pv_page);
}

void reset_piano_positions() {
  first_pv_beat = 1;
  beat_in_pv_page = 0;
}

}  // namespace editors
