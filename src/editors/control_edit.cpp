// The graph views' editing: lines drawn with the mouse that set velocities
// or replace records by ramps, the "Del" strip, the controller chooser,
// zoom and the time keys.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/screen.h"
#include "edit/undo.h"
#include "editors/control.h"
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
#include "ui/getflip.h"
#include "ui/messages.h"
#include "ui/scrlbars.h"

namespace editors {

using namespace cv;
using namespace graphic;
using store::event_rec;
using store::sd;
using toolkit::kFill;

void cv::delete_range(uint32_t t1, uint32_t t2, int controller) {
  const int track = store::current_track;
  store::track_rec& t = sd.tracks[track];
  if (!t.start_td) return;
  // Every record before the first at t1 is earlier than t1. The records
  // kept close up over the ones that go, and the array moves once.
  event_rec* p = store::first_at_or_after(track, t1);
  event_rec* kept = p;
  for (; p != t.end_td && p->time <= t2; ++p)
    if (p->time < t1 || !is_kind(*p, controller)) *kept++ = *p;
  if (kept != p) store::delete_events(kept, uint32_t(p - kept), track);
  store::find_highest_time();
}

namespace {

// The graph and the strip under a rubber line or box: saved while it
// follows the mouse, put back to erase it.
void save_graph() {
  const int x = toolkit::logical_to_px(95), y = toolkit::logical_to_py(kStripTop);
  toolkit::push_video_block(x, y, toolkit::logical_to_px(kRight + 1) - x + 1,
                            toolkit::logical_to_py(276) - y + 1);
}
void restore_graph(bool keep) {
  hidden_pointer h;
  toolkit::pop_video_block();
  if (keep) save_graph();
}

struct drag_end {
  int x, y;
};

// Follows the left button from (x, y) until it is let go: a line to the
// pointer in the graph, or a box over the strip. Returns the end point.
drag_end follow_mouse(int x, int y, bool strip) {
  const bool pb = core::screen_view == kPitchBendView;
  save_graph();
  drag_end end{x, y};
  for (bool held = true, moved = false; held;) {
    held = toolkit::drag_step(&moved);
    if (!moved) continue;
    int mx, my;
    pointer_logical(&mx, &my);
    end.x = std::clamp(mx, gv_x0, kRight);
    end.y = strip ? y : std::clamp(my, gv_y0, kTop);
    restore_graph(true);
    hidden_pointer h;
    if (strip) {
      toolkit::box(std::min(x, end.x), 816, std::max(x, end.x), 836, kFill | 0);
      readout_at(end.x, gv_y0 + 1, pb);
    } else {
      toolkit::draw_line(x, y, end.x, end.y, 0);
      readout_at(end.x, end.y, pb);
    }
  }
  restore_graph(false);
  return end;
}

// The current track saved for undo under `name`. A track without data is
// not copied; when the edit may create it (a ramp), Undo deletes it.
void save_undo(const char* name, bool may_create) {
  edit::undo_clear_all();
  const int track = store::current_track;
  if (sd.tracks[track].start_td) {
    edit::undo_copy_track(track);
  } else if (may_create) {
    edit::undo_delete_track_num[track] = 1;
  }
  edit::set_undo_menu(name);
}

void strip_delete(int x) {
  const int controller = view_controller();
  save_undo("DELETE", false);
  const drag_end end = follow_mouse(std::clamp(x, gv_x0, kRight), 0, true);
  const int x0 = std::clamp(x, gv_x0, kRight);
  if (end.x == x0) return;
  ui::msg_updating_data();
  delete_range(grid_to_ticks(std::min(x0, end.x)), grid_to_ticks(std::max(x0, end.x)), controller);
  ui::clear_message();
  redraw_page();
}

void set_velocities(uint32_t t1, uint32_t t2, float slope, float intercept) {
  store::track_rec* t = current();
  if (!t->start_td) return;
  // Every record before the first at t1 is earlier than t1.
  for (event_rec* p = store::first_at_or_after(store::current_track, t1);
       p != t->end_td && p->time <= t2; ++p) {
    if (p->time < t1 || (p->status & 0xF0) != 0x90) continue;
    const int y = int(float(ticks_to_grid(p->time)) * slope + intercept);
    p->data2 = uint8_t(std::clamp((y - gv_y0) / gv_step, 1, 127));
  }
}

// Replaces the records of the kind between t1 and t2 by a ramp along the
// line. The records added before a full array stay.
void ramp(int x1, int y1, int x2, int y2, float slope, float intercept, int controller) {
  const uint32_t t1 = grid_to_ticks(x1), t2 = grid_to_ticks(x2);
  const int track = store::current_track;
  const bool had_data = sd.tracks[track].start_td != nullptr;
  const int channel = engine::find_first_chan_on_track(track) & 0x0F;
  delete_range(t1, t2, controller);
  int64_t n;
  if (controller == kPitchBend) {
    n = std::llabs(int64_t(float(y2 - y1) / gv_pb_scale) + 1);
  } else {
    n = std::abs((y2 - y1) / gv_step) + 1;
  }
  const int64_t ticks = int64_t(float(std::abs(x2 - x1)) / pix_per_tick);
  int64_t step = n ? ticks / n : 0;
  if (step == 0) step = 1;
  const bool switch_kind = controller >= 64 && controller <= 69;
  int last = -1;
  // Merged in one move of the array; as many as fit go in.
  std::vector<event_rec> records;
  for (int64_t time = t1; time <= int64_t(t2); time += step) {
    const int y = int(float(ticks_to_grid(uint32_t(time))) * slope + intercept);
    event_rec r{uint32_t(time), 0, 0, 0, 0};
    int value;
    if (controller == kPitchBend) {
      value = std::clamp(int(float(y - gv_y0) / gv_pb_scale), 0, 16383);
      r.status = uint8_t(0xE0 | channel);
      r.data1 = uint8_t(value & 0x7F);
      r.data2 = uint8_t(value >> 7);
    } else {
      value = std::clamp((y - gv_y0) / gv_step, 0, 127);
      if (switch_kind) value = value > 64 ? 127 : 0;
      r.status = uint8_t(0xB0 | channel);
      r.data1 = uint8_t(controller);
      r.data2 = uint8_t(value);
    }
    if (value == last) continue;
    records.push_back(r);
    last = value;
    if (switch_kind) break;
  }
  store::merge_events(records.data(), uint32_t(records.size()), track);
  store::find_highest_time();
  engine::show_used();
  ui::clear_message();
  if (!had_data) {
    enter_again();
  } else {
    redraw_page();
  }
}

void graph_line(int x, int y) {
  const int view = core::screen_view;
  const int controller = view_controller();
  save_undo(view == kVelocityView    ? "VELOCITY"
            : view == kPitchBendView ? "P BEND"
                                     : "CONTROL",
            view != kVelocityView);
  const int sx = std::clamp(x, gv_x0, kRight), sy = std::clamp(y, gv_y0, kTop);
  const drag_end end = follow_mouse(sx, sy, false);
  if (end.x == sx) return;
  int x1 = sx, y1 = sy, x2 = end.x, y2 = end.y;
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const float slope = float(y2 - y1) / float(x2 - x1);
  const float intercept = float(y1) - float(x1) * slope;
  if (view == kVelocityView) {
    set_velocities(grid_to_ticks(x1), grid_to_ticks(x2), slope, intercept);
    redraw_page();
    return;
  }
  ui::msg_updating_data();
  ramp(x1, y1, x2, y2, slope, intercept, controller);
}

void next_controller(bool up) {
  const int i = selector_index(controller_type);
  if (i < 0) return;
  char text[16];
  std::snprintf(text, sizeof text, "%s", controller_items[i]);
  const int16_t chosen = ui::getflip(kSelectorX, kSelectorY, text, controller_items, up ? 1 : 0,
                                     text_font(), kControllerChoices, 10, 0, 15, 1);
  if (chosen <= 0) return;
  controller_type = int16_t(std::atoi(controller_items[chosen]));
  enter_again();
}

// ---- the page and the time ----

void show_at_now() {
  redraw_page();
  engine::show_now_time();
}

// The page goes where the pointer would leave it.
void place_pointer(int64_t measure_index) {
  const int mpp = zoom().measures;
  int64_t ptr = measure_index - (int64_t(first_vel_measure) - 1);
  if (ptr >= mpp) {
    first_vel_measure = int32_t(first_vel_measure + (ptr - mpp + 1));
    ptr = mpp - 1;
  } else if (ptr < 0) {
    first_vel_measure = int32_t(first_vel_measure + ptr);
    ptr = 0;
  }
  measure_in_vel_page = int16_t(ptr);
}

void step_measures(int by) {
  const int tpm = measure_ticks();
  const int64_t target = std::max<int64_t>(int64_t(store::now_time / tpm) + by, 0);
  store::now_time = uint32_t(std::min<int64_t>(target * tpm, int64_t(UINT32_MAX) / tpm * tpm));
  place_pointer(int64_t(store::now_time / tpm));
  show_at_now();
}

void to_end() {
  store::track_rec* t = current();
  if (!t || !t->start_td) return;
  store::now_time = t->end_td->time;
  place_pointer(int64_t(store::now_time / measure_ticks()));
  show_at_now();
}

void from_slider() {
  ui::do_hscroll_slide();
  place_pointer(int64_t(store::now_time / measure_ticks()));
  show_at_now();
}

const time_moves kTimeMoves{step_measures, to_end, from_slider};

void zoom_to(int factor) {
  factor = std::clamp(factor, 0, 6);
  if (factor == control_zoom_factor) return;
  control_zoom_factor = int16_t(factor);
  compute_scale();
  const int64_t m = int64_t(store::now_time / measure_ticks());
  measure_in_vel_page = 0;
  place_pointer(m);
  enter_again();
}

// The view's entry steps they share: the page at the now time.
}  // namespace

void do_controller_view(int x, int y, int controller) {
  if (y > icon_bottom && y < kMiddleY) {
    if (x > 296 && x < 363) {
      do_control_key('[');
      return;
    }
    if (x > 363 && x < 430) {
      do_control_key(']');
      return;
    }
  }
  if (controller != kPitchBend && x > 1230 && x < 1250 && y > 870 && y < 910) {
    next_controller(y >= 890);
    return;
  }
  if (x < 95 || x > kRight || !current()) return;
  if (y > kStripBottom && y < kStripTop) {
    // Records move under the scheduler's play positions: no inserts or
    // deletes while the transport runs.
    if (engine::transport_running()) return;
    strip_delete(x);
    store::testall("do_control", kModule, __LINE__);
    return;
  }
  if (y > gv_y0 && y < kTop) {
    if (engine::transport_running()) return;
    graph_line(x, y);
    store::testall("do_control", kModule, __LINE__);
  }
}

void do_velocity_view(int x, int y) {
  if (y > icon_bottom && y < kMiddleY) {
    if (x > 296 && x < 363) {
      do_control_key('[');
      return;
    }
    if (x > 363 && x < 430) {
      do_control_key(']');
      return;
    }
  }
  if (x < 95 || x > kRight || !current()) return;
  // Velocities change in place: the play positions stay good, so this edit
  // is taken while the transport runs too.
  if (y > gv_y0 && y < kTop) {
    graph_line(x, y);
    store::testall("do_control", kModule, __LINE__);
  }
}

void do_control_key(int key) {
  switch (key) {
    case '[':
      zoom_to(control_zoom_factor - 1);
      break;
    case ']':
      zoom_to(control_zoom_factor + 1);
      break;
    default:
      // The transport owns the now time while it runs.
      if (!engine::transport_running()) time_key(key, kTimeMoves);
      break;
  }
}

static void do_graph_click(int x, int y, int /*double_click*/) {
  if (core::screen_view == kVelocityView) {
    do_velocity_view(x, y);
  } else {
    do_controller_view(x, y, view_controller());
  }
}

void control_view_handler(int x, int y, int /*font*/, int action) {
  handle_action(x, y, action, do_control_key, do_graph_click);
}

}  // namespace editors
