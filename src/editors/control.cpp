/*
 * Draws the velocity, pitch-bend and controller graph views of the current track, one page of
 * measures at a time. A page starts at first_vel_measure, and its width in measures comes from the
 * zoom table. Entering a view goes through enter(), which clears menus and, unless keep_page is
 * set, moves the page to the now time. After that the screen and grid are drawn, and then the
 * graph for the page. Step graphs start from the values in force before the page, which
 * find_start_values gathers from the track, using checkpoints on long tracks. control_follow_beat
 * keeps the measure pointer and the page in step with the now time.
 */
#include "editors/control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/routines.h"
#include "core/screen.h"
#include "edit/undo.h"
#include "editors/control_impl.h"
#include "editors/piano.h"
#include "engine/ctimer.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/getflip.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/scrlbars.h"

namespace editors {

using namespace graphic;
using store::event_rec;
using store::sd;
using toolkit::kFill;
using toolkit::kTransparent;

// Each row gives pixels per measure and measures per page, and every product is 1024, so a page is
// 1024 pixels wide at any zoom; control_zoom_factor picks the row and is clamped to 0..6 where it
// is read.
const zt_rec zt[7] = {{1024, 1}, {512, 2}, {256, 4}, {128, 8}, {64, 16}, {32, 32}, {16, 64}};
int16_t control_zoom_factor = 2;

// The 1-based first measure of the page; measure_in_vel_page is where the pointer stands, counted
// in measures from it.
int32_t first_vel_measure = 1;
int16_t measure_in_vel_page = 0;
event_rec* first_vel_page_ptr = nullptr;
event_rec* first_vnote_ptr = nullptr;
// Pitch bend and controller values in force at the page's start; first_control_val has 129
// entries, so an index clamped to 0..128 stays inside.
int32_t first_pb_val = 8192;
int16_t first_control_val[129] = {};
int16_t controller_type = 1;
float pix_per_tick = 0.5f;

// Entry 0 is no controller: selector_index searches from 1 and reads each number with atoi, so "7
// VOLUME" is controller 7.
const char* const controller_items[kControllerChoices] = {
    "C",        "1 MODWHEEL", "2 BREATH",  "7 VOLUME",  "8 BALANCE",
    "10 PAN",   "11 EXPRESS", "16 VECT X", "17 VECT Y", "64 SUSTAIN",
    "65 PORTA", "66 SOSTEN",  "67 SOFT",   "91 REVERB", "93 CHORUS"};

namespace cv {

// The pointer as last drawn, and whether the grid was redrawn since (the
// old marker went with it then).
int pointer_x = 0;
bool pointer_fresh = true;

int measure_ticks() {
  // A zero ticks-per-measure is read as 480, so no caller divides by zero.
  return store::tpm ? store::tpm : 480;
}
const zt_rec& zoom() {
  return zt[std::clamp<int>(control_zoom_factor, 0, 6)];
}
bool track_ok() {
  return store::current_track >= 1 && store::current_track < store::kNumTracks;
}
store::track_rec* current() {
  return track_ok() ? &sd.tracks[store::current_track] : nullptr;
}
const event_rec* page_hint() {
  store::track_rec* t = current();
  return t ? t->start_td : nullptr;
}
void compute_scale() {
  // With factor 2 (256 pixels) and 480 ticks, one tick is about 0.533 pixels.
  pix_per_tick = float(zoom().units) / float(measure_ticks());
}
uint32_t page_start(int32_t first_measure) {
  // Measures 1 and below all start at tick 0; the product is taken in 64 bits.
  return uint32_t(std::max<int64_t>(int64_t(first_measure) - 1, 0) * measure_ticks());
}
uint64_t page_end(int32_t first_measure) {
  // One past the page's last tick, in 64 bits so a late page cannot wrap.
  return uint64_t(page_start(first_measure)) + uint64_t(zoom().measures) * measure_ticks();
}

bool is_kind(const event_rec& r, int controller) {
  // Any channel matches, since only the status's high nibble is tested.
  if (controller == kPitchBend) return (r.status & 0xF0) == 0xE0;
  return (r.status & 0xF0) == 0xB0 && r.data1 == controller;
}
int value_of(const event_rec& r, int controller) {
  return controller == kPitchBend ? convert_pitch_bend_value(r) : r.data2;
}
int level_of(int value, int controller) {
  if (controller == kPitchBend) return gv_y0 + int(float(value) * gv_pb_scale);
  return gv_y0 + gv_step * value;
}

// The pitch bend and controller values in force before a record of the
// current track: those of the last such records before it. A page far
// into a long track would read the whole track before it at every redraw,
// so the values are kept every kCheckpointRecords records, made again by
// the first look after any change to the records.
struct start_values {
  int32_t pitch_bend = 8192;
  uint8_t control[128] = {};
  void take(const event_rec& r) {
    if ((r.status & 0xF0) == 0xE0)
      pitch_bend = convert_pitch_bend_value(r);
    else if ((r.status & 0xF0) == 0xB0 && r.data1 < 128)
      control[r.data1] = r.data2;
  }
};
constexpr uint32_t kCheckpointRecords = 4096;
struct checkpoints {
  // The checkpoints' key: they are rebuilt when the track, the records serial, the start pointer
  // or the record count differs.
  int track = -1;
  uint32_t serial = 0;
  const event_rec* start = nullptr;
  uint32_t count = 0;
  std::vector<start_values> at;  // before record k * kCheckpointRecords
} kept;

const start_values& checkpoint(const store::track_rec& t, uint32_t index) {
  if (kept.track != store::current_track || kept.serial != store::records_serial ||
      kept.start != t.start_td || kept.count != t.num_events) {
    // A rebuild reads the whole track once, storing the values before records 0, 4096, 8192 and so
    // on.
    kept.at.clear();
    start_values v;
    for (uint32_t i = 0; i < t.num_events; ++i) {
      if (i % kCheckpointRecords == 0) kept.at.push_back(v);
      v.take(t.start_td[i]);
    }
    kept.track = store::current_track;
    kept.serial = store::records_serial;
    kept.start = t.start_td;
    kept.count = t.num_events;
  }
  // Expects index below the track's count; the entry at index / 4096 holds the values before that
  // multiple.
  return kept.at[index / kCheckpointRecords];
}

void find_start_values() {
  start_values v;
  if (store::track_rec* t = current(); t && t->start_td) {
    // The records before the first one at or after the page's start.
    const uint32_t stop =
        uint32_t(store::first_at_or_after(store::current_track, page_start(first_vel_measure)) -
                 t->start_td);
    uint32_t i = 0;
    // Below 8192 records the loop just reads from the start. At stop 10000, i is 8192: the
    // checkpoint gives the values before record 8192, and records 8192..9999 are then read.
    if (stop >= 2 * kCheckpointRecords) {
      i = stop / kCheckpointRecords * kCheckpointRecords;
      v = checkpoint(*t, i);
    }
    for (; i < stop; ++i) v.take(t->start_td[i]);
  }
  // With no track or no data, pitch bend stays at its centre 8192 and every controller at 0.
  first_pb_val = v.pitch_bend;
  for (int c = 0; c < 128; ++c) first_control_val[c] = v.control[c];
}

int view_controller() {
  return core::screen_view == kPitchBendView ? kPitchBend : controller_type;
}

// For controller 7 this returns 3; a controller not in the list gives -1.
int selector_index(int controller) {
  for (int i = 1; i < kControllerChoices; ++i)
    if (std::atoi(controller_items[i]) == controller) return i;
  return -1;
}

// The readout of a logical point; nothing off the graph's height.
void readout_at(int x, int y, bool pitch_bend) {
  // The value part is skipped when y lies outside the graph's height.
  if (y <= gv_y0 || y >= kTop) return;
  const int f = text_font();
  if (pitch_bend) {
    // Points above the centre give positive bends; the result is clamped to -8191..8191.
    const int v = std::clamp(int(float(y - gv_y0) / gv_pb_scale - 8192.0f), -8191, 8191);
    core::cg_prtf(210, kValueY, 0, 15, f, 5, "%d", v);
  } else {
    // Velocities bottom out at 1 and controller values at 0.
    const int low = core::screen_view == kVelocityView ? 1 : 0;
    core::cg_prtf(220, kValueY, 0, 15, f, 3, "%d", std::clamp((y - gv_y0) / gv_step, low, 127));
  }
  const int dx = x - gv_x0;
  if (dx < 0 || dx > 1278) return;
  const int units = zoom().units;
  // At factor 2 (256 pixels per measure) with numerator() 4, a beat is 64 pixels; at dx 300 this
  // gives measure first+1, beat 1 and tick 44 / 0.533, about 82 with 480 ticks.
  const int beat_units = std::max(units / numerator(), 1);
  const int measure = dx / units + first_vel_measure;
  const int beat = (dx % units) / beat_units + 1;
  const int tick = int(float((dx % units) % beat_units) / pix_per_tick);
  core::cg_prtf(15, kValueY, 0, 15, f, 11, "%04d:%02d:%03d", measure, beat, tick);
}

void draw_measure_label(int i, int32_t first_measure) {
  const int x = gv_x0 + i * zoom().units;
  core::cg_prtf(x - 20, 236, 0, kTransparent, text_font(), 3, "%3d", int(first_measure + i));
}

bool labelled(int i) {
  // Zoom factors 0..3 label every measure, 4 and 5 every fifth, and 6 every tenth.
  if (control_zoom_factor <= 3) return true;
  return i % (control_zoom_factor == 6 ? 10 : 5) == 0;
}

// The axes, measure lines and labels both grids share.
void draw_common_grid(int32_t first_measure, bool strip) {
  compute_scale();
  hidden_pointer h;
  toolkit::box(0, 228, 1279, 856, kFill | 15);
  // The axes are drawn dotted; the pattern goes back to solid at the end.
  toolkit::set_line_pat(0xF0F0);
  toolkit::draw_line(95, 276, 95, 276 + gv_height, 0);
  toolkit::draw_line(95, 276, 95 + gv_width, 276, 0);
  const int units = zoom().units;
  for (int i = 0; i <= zoom().measures; ++i) {
    const int x = gv_x0 + i * units;
    const bool solid = control_zoom_factor <= 3 || labelled(i);
    // Unlabelled measure lines are drawn with the line pattern, so they come out dotted.
    toolkit::draw_line(x, 276, x, 276 + gv_height, solid ? 0 : (toolkit::kLinePattern | 0));
    if (labelled(i)) draw_measure_label(i, first_measure);
  }
  toolkit::set_line_pat(0xFFFF);
  if (strip) {
    core::cg_prts(25, 815, 0, 15, text_font(), 3, "Del");
    toolkit::box(95, kStripBottom, 1145, kStripTop, 0);
  }
  // The clear has wiped the pointer marker, so the next pointer draw must not erase it again.
  pointer_fresh = true;
}

void draw_selector() {
  {
    hidden_pointer h;
    toolkit::box(1025, icon_bottom, 1279, icon_top, kFill | 15);
    toolkit::box(1025, icon_bottom, 1279, icon_top, 0);
    // The two arrows of the choice.
    toolkit::box(1230, 890, 1250, 910, 0);
    toolkit::box(1230, 870, 1250, 890, 0);
  }
  const int i = selector_index(controller_type);
  if (i > 0) {
    char shown[16];
    // The controller's name is right-justified in ten characters.
    core::rightj(shown, controller_items[i], 10);
    core::cg_prts(kSelectorX, kSelectorY, 0, 15, text_font(), 10, shown);
  }
}

void draw_page() {
  switch (core::screen_view) {
    case kVelocityView:
      disp_note_velocity_data(first_vel_measure, page_hint());
      break;
    case kPitchBendView:
      disp_pitch_bend_data(first_vel_measure, page_hint(), first_pb_val);
      break;
    default:
      disp_controller_data(first_vel_measure, page_hint(), controller_type,
                           first_control_val[std::clamp<int>(controller_type, 0, 128)]);
      break;
  }
}

void redraw_page() {
  // The start values come first because draw_page passes them to the step graphs.
  find_start_values();
  if (core::screen_view == kPitchBendView) {
    draw_pitch_bend_grid(first_vel_measure);
  } else {
    draw_control_grid(first_vel_measure);
  }
  draw_page();
}

// Set while a view is entered anew with its page where it is (zoom, a
// ramp on an empty track, another controller).
bool keep_page = false;

void enter_again() {
  // Makes enter() keep first_vel_measure; it is cleared again once the view is drawn.
  keep_page = true;
  switch (core::screen_view) {
    case kVelocityView:
      draw_velocity_view();
      break;
    case kPitchBendView:
      draw_pitch_bend_view();
      break;
    default:
      draw_control_view();
      break;
  }
  keep_page = false;
}

// The steps the three views' entries share; the page starts at the now
// time unless it is kept.
void enter(int view) {
  toolkit::clear_menus();
  ui::set_print_menu(0);
  ui::set_view_check(view);
  core::screen_view = int16_t(view);
  if (ui::v_bar.shown) ui::del_vert_scroll_bar();
  compute_scale();
  if (keep_page) return;
  // The measure holding the now time: now 1000 with 480 ticks gives measure 3.
  first_vel_measure = int32_t(store::now_time / measure_ticks() + 1);
  measure_in_vel_page = 0;
}

void show_view(int f) {
  ui::disp_horz_scroll_bar(f);
}

}  // namespace cv

using namespace cv;

int ticks_to_grid(uint32_t t) {
  const int64_t tpm = measure_ticks();
  // Gives t minus the page's start tick. With first 3 and 480 ticks, t = 1000 gives 40 ticks right
  // of gv_x0; times before the page give x left of it.
  const int64_t ticks = int64_t(t % tpm) + (int64_t(t / tpm) - first_vel_measure + 1) * tpm;
  return int(float(gv_x0) + float(ticks) * pix_per_tick);
}

uint32_t grid_to_ticks(int x) {
  // The inverse of ticks_to_grid, with points left of the graph clamped to the page's start.
  const int64_t ticks = std::max<int64_t>(0, int64_t(float(x - gv_x0) / pix_per_tick));
  return uint32_t(ticks + (int64_t(first_vel_measure) - 1) * measure_ticks());
}

int convert_pitch_bend_value(const event_rec& r) {
  // data2 holds the high seven bits and data1 the low, so the value runs 0..16383 with centre
  // 8192.
  return (r.data2 & 0x7F) * 128 + (r.data1 & 0x7F);
}

void draw_velocity_view() {
  enter(kVelocityView);
  draw_control_scrn();
  show_view(text_font());
  disp_note_velocity_data(first_vel_measure, page_hint());
}

void draw_pitch_bend_view() {
  enter(kPitchBendView);
  find_start_values();
  draw_pitch_bend_scrn();
  show_view(text_font());
  disp_pitch_bend_data(first_vel_measure, page_hint(), first_pb_val);
}

void draw_control_view() {
  enter(kControlView);
  // A controller not in the selector stops here, after the view has been entered but before
  // anything is drawn.
  if (selector_index(controller_type) < 0) {
    ui::msg_general_err(kModule, __LINE__);
    return;
  }
  find_start_values();
  draw_control_scrn();
  show_view(text_font());
  disp_controller_data(first_vel_measure, page_hint(), controller_type,
                       first_control_val[std::clamp<int>(controller_type, 0, 128)]);
}

void draw_control_scrn() {
  {
    hidden_pointer h;
    toolkit::box(0, 227, 1279, icon_top, kFill | 15);
  }
  draw_control_icon_menu();
  draw_control_grid(first_vel_measure);
  if (core::screen_view == kControlView) draw_selector();
}

void draw_pitch_bend_scrn() {
  {
    hidden_pointer h;
    toolkit::box(0, 227, 1279, icon_top, kFill | 15);
  }
  draw_control_icon_menu();
  draw_pitch_bend_grid(first_vel_measure);
}

void draw_control_icon_menu() {
  const int f = text_font();
  {
    hidden_pointer h;
    toolkit::box(0, icon_bottom, 430, icon_top, kFill | 15);
    for (int x : {200, 296, 430}) toolkit::draw_line(x, icon_bottom, x, icon_top, 0);
    toolkit::draw_line(363, icon_bottom, 363, kMiddleY, 0);
    toolkit::draw_line(0, icon_bottom, 430, icon_bottom, 0);
    toolkit::draw_line(0, kMiddleY, 430, kMiddleY, 0);
  }
  core::cg_prts(70, kLabelY, 0, 15, f, 4, "Time");
  core::cg_prts(15, kValueY, 0, 15, f, 11, "0001:01:000");
  core::cg_prts(225, kLabelY, 0, 15, f, 3, core::screen_view == kVelocityView ? "Vel" : "Val");
  core::cg_prts(220, kValueY, 0, 15, f, 3, "064");
  core::cg_prts(333, kLabelY, 0, 15, f, 4, "Zoom");
  core::cg_prts(311, kValueY, 0, 15, f, 2, "IN");
  core::cg_prts(376, kValueY, 0, 15, f, 3, "OUT");
}

void draw_control_grid(int32_t first_measure) {
  draw_common_grid(first_measure, core::screen_view != kVelocityView);
  hidden_pointer h;
  // Fourteen labels, 0 to 130, forty pixels apart.
  for (int i = 0; i <= 13; ++i) {
    core::cg_prtf(40, 270 + 40 * i, 0, 15, text_font(), 3, "%3d", 10 * i);
    toolkit::draw_line(90, 280 + 40 * i, 95, 280 + 40 * i, 0);
  }
}

void draw_pitch_bend_grid(int32_t first_measure) {
  draw_common_grid(first_measure, true);
  hidden_pointer h;
  // The centre line of the bend graph; the labels below run from -8000 to 8000, thirty-two pixels
  // apart.
  toolkit::draw_line(95, 540, kRight, 540, 0);
  for (int i = 0; i <= 16; ++i) {
    core::cg_prtf(10, 274 + 32 * i, 0, 15, text_font(), 5, "%5d", -8000 + 1000 * i);
    toolkit::draw_line(90, 280 + 32 * i, 95, 280 + 32 * i, 0);
  }
}

void disp_vel_measure_pointer(int measure) {
  // Character 31 of the note font is the pointer marker.
  const char glyph[2] = {31, 0};
  const int x = measure * zoom().units + gv_x0 - 1;
  // The old marker is still on screen; drawing it again in colour 15 removes it, and any measure
  // label it overlapped is drawn again.
  if (!pointer_fresh) {
    // Drawn in white the marker goes; the label under its cell comes back.
    core::cg_prtc(pointer_x, kPointerY, 15, kTransparent, note_font(), glyph);
    const int units = zoom().units;
    for (int i = 0; i <= zoom().measures; ++i) {
      const int lx = gv_x0 + i * units;
      if (labelled(i) && lx + 40 >= pointer_x && lx - 20 <= pointer_x + 30)
        draw_measure_label(i, first_vel_measure);
    }
  }
  core::cg_prtc(x, kPointerY, 0, kTransparent, note_font(), glyph);
  pointer_x = x;
  pointer_fresh = false;
}

namespace {

// A page of a graph begins: scale, pointer, and the track's first record on
// the page (first_vel_page_ptr). Null when the track has nothing to draw.
event_rec* begin_page(int32_t first_measure, const event_rec* hint, store::track_rec** track) {
  compute_scale();
  first_vel_measure = first_measure;
  disp_vel_measure_pointer(measure_in_vel_page);
  store::track_rec* t = current();
  // The hint is only tested for null; the page's records are always found from the page's start
  // tick.
  if (!hint || !t || !t->start_td) {
    first_vel_page_ptr = first_vnote_ptr = nullptr;
    return nullptr;
  }
  event_rec* p = store::first_at_or_after(store::current_track, page_start(first_measure));
  first_vel_page_ptr = p;
  *track = t;
  return p;
}

}  // namespace

void disp_note_velocity_data(int32_t first_measure, const event_rec* hint) {
  store::track_rec* t = nullptr;
  event_rec* p = begin_page(first_measure, hint, &t);
  if (!p) return;
  const uint64_t end = page_end(first_measure);
  hidden_pointer h;
  // Stops at the track's end record or the first record beyond the page, whichever comes first.
  for (; p != t->end_td && p->time < end; ++p) {
    if ((p->status & 0xF0) != 0x90) continue;
    const int x = ticks_to_grid(p->time);
    // Only note-ons are drawn: a line up from the baseline to the velocity, with a crossbar eight
    // pixels wide.
    const int top = gv_y0 + gv_step * p->data2;
    toolkit::draw_line(x, gv_y0, x, top, kGraphColour);
    toolkit::draw_line(x - 4, top, x + 4, top, kGraphColour);
  }
  // The first record after the page, or the end record.
  first_vnote_ptr = p;
}

namespace {

void disp_steps(int32_t first_measure, const event_rec* hint, int controller, int start_value) {
  store::track_rec* t = nullptr;
  event_rec* p = begin_page(first_measure, hint, &t);
  if (!p) return;
  const uint32_t start = page_start(first_measure);
  const uint64_t end = page_end(first_measure);
  hidden_pointer h;
  // The graph starts at the left edge at the level in force before the page.
  int px = gv_x0, level = level_of(start_value, controller);
  for (; p != t->end_td && p->time < end; ++p) {
    if (!is_kind(*p, controller)) continue;
    const int x = ticks_to_grid(p->time);
    const int next = level_of(value_of(*p, controller), controller);
    // Each event draws a level line from the previous event's x, then a vertical step to its new
    // level.
    toolkit::draw_line(px, level, x, level, kGraphColour);
    toolkit::draw_line(x, level, x, next, kGraphColour);
    px = x;
    level = next;
  }
  first_vnote_ptr = p;
  int right = kRight;
  // The last level runs to the graph's right edge, or only to the track's end record when that
  // falls on this page.
  if (t->end_td->time >= start && t->end_td->time < end) right = ticks_to_grid(t->end_td->time);
  // Nothing is drawn when the end lies at or left of the last step.
  if (right > px) toolkit::draw_line(px, level, right, level, kGraphColour);
}

}  // namespace

void disp_controller_data(int32_t first_measure, const event_rec* hint, int controller,
                          int start_value) {
  // The controller number is clamped to 0..127 before it is matched.
  disp_steps(first_measure, hint, std::clamp(controller, 0, 127), start_value);
}

void disp_pitch_bend_data(int32_t first_measure, const event_rec* hint, int start_value) {
  disp_steps(first_measure, hint, kPitchBend, start_value);
}

void disp_control_values() {
  int x, y;
  pointer_logical(&x, &y);
  readout_at(x, y, false);
}

void disp_pb_values() {
  int x, y;
  pointer_logical(&x, &y);
  readout_at(x, y, true);
}

void control_mouse_moved() {
  const int view = core::screen_view;
  if (view == kPitchBendView) {
    disp_pb_values();
  } else if (view == kVelocityView || view == kControlView) {
    disp_control_values();
  }
}

void control_follow_beat() {
  const int view = core::screen_view;
  if (view < kVelocityView || view > kControlView) return;
  // The 1-based measure of the now time.
  const int64_t m = int64_t(store::now_time / measure_ticks()) + 1;
  const int64_t ptr = m - first_vel_measure;
  const int mpp = zoom().measures;
  if (ptr < 0 || ptr >= mpp) {
    // Moving just past the page turns exactly one page: with 4 measures a page, first 1 and m 6,
    // the page starts at 5 with the pointer at offset 1. A jump further on, or any move back,
    // starts the page at m.
    first_vel_measure = int32_t(ptr >= mpp && ptr < 2 * mpp ? first_vel_measure + mpp : m);
    measure_in_vel_page = int16_t(m - first_vel_measure);
    redraw_page();
    return;
  }
  // Nothing to do when the pointer is already drawn on this measure.
  if (ptr == measure_in_vel_page && !pointer_fresh) return;
  measure_in_vel_page = int16_t(ptr);
  disp_vel_measure_pointer(measure_in_vel_page);
}

void reset_control_positions() {
  first_vel_measure = 1;
  measure_in_vel_page = 0;
}

}  // namespace editors
