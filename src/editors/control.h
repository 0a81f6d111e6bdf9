// The velocity, pitch-bend and controller views: the current track's note
// velocities as bars, or its pitch-bend or one controller's records as a
// step graph, a whole number of measures per page, edited by drawing a
// straight line with the mouse.
#pragma once
#include <cstdint>

#include "core/screen.h"
#include "store/song.h"

namespace editors {

// The graph, logical units.
inline constexpr int gv_x0 = 100;
inline constexpr int gv_y0 = 280;
inline constexpr int gv_width = 1050;
inline constexpr int gv_height = 520;
inline constexpr int gv_step = 4;
inline constexpr float gv_pb_scale = 0.032f;
inline constexpr int kGraphColour = 4;

using core::kControlView;
using core::kPitchBendView;
using core::kVelocityView;
// The controller number that stands for pitch bend in do_controller_view.
inline constexpr int kPitchBend = 128;

// Zoom levels: units per measure and measures per page.
struct zt_rec {
  int16_t units;
  int16_t measures;
};
extern const zt_rec zt[7];
extern int16_t control_zoom_factor;  // 0..6

extern int32_t first_vel_measure;    // from 1
extern int16_t measure_in_vel_page;  // 0-based
extern store::event_rec* first_vel_page_ptr;
extern store::event_rec* first_vnote_ptr;
extern int32_t first_pb_val;            // 14-bit, 8192 when none
extern int16_t first_control_val[129];  // by controller number
extern int16_t controller_type;         // a number of controller_items
extern float pix_per_tick;

// The selector's choices ("C" list for getflip: entry 0 is the type).
inline constexpr int kControllerChoices = 15;
extern const char* const controller_items[kControllerChoices];

int ticks_to_grid(uint32_t t);
uint32_t grid_to_ticks(int x);
int convert_pitch_bend_value(const store::event_rec& r);

void draw_velocity_view();
void draw_pitch_bend_view();
void draw_control_view();
void draw_control_scrn();
void draw_pitch_bend_scrn();
void draw_control_icon_menu();
void draw_control_grid(int32_t first_measure);
void draw_pitch_bend_grid(int32_t first_measure);
// `page_hint` null: the track holds no data, only the pointer is drawn.
void disp_note_velocity_data(int32_t first_measure, const store::event_rec* page_hint);
void disp_controller_data(int32_t first_measure, const store::event_rec* page_hint, int controller,
                          int start_value);
void disp_pitch_bend_data(int32_t first_measure, const store::event_rec* page_hint,
                          int start_value);

// One click at a logical point.
void do_velocity_view(int x, int y);
void do_controller_view(int x, int y, int controller);
// "[" and "]", Left/Right, Ctrl-Left/Ctrl-Right, End and the slider.
void do_control_key(int key);
// The dispatcher's view handler for views 6, 7 and 8: keys (action >=
// 0x0D) or clicks.
void control_view_handler(int x, int y, int font, int action);

void disp_control_values();
void disp_pb_values();
void disp_vel_measure_pointer(int measure);
// The main loop's hover refresh of the readout.
void control_mouse_moved();
// The transport: once per measure while running the pointer follows the
// now time and the page turns at its end; rewind puts the page back.
void control_follow_beat();
void reset_control_positions();

}  // namespace editors
