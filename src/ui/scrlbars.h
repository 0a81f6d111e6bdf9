// The view scroll bars: a horizontal one for the now time and a vertical
// one for the current track (or the piano roll's keyboard). They only draw
// and report: their parts are hot spots with the view marker, whose codes
// the dispatcher turns into keys for the current view.
#pragma once
#include <cstdint>

#include "toolkit/events.h"

namespace ui {

// The shading of scroll-bar channels and drop shadows: a 4 x 4 tile, one
// row a nibble from the top, here every other pixel.
inline constexpr uint16_t scroll_pat = 0xA5A5;

// Hot-spot codes of the bars' parts (marker 219).
enum : uint8_t {
  kHLeftArrow = toolkit::kLeftArrowCode,    // 240; the wheel presses the arrows
  kHRightArrow = toolkit::kRightArrowCode,  // 241
  kHRightPage = 242,
  kHLeftPage = 243,
  kHSlider = 246,
  kVSlider = 247,
  kVUpArrow = toolkit::kUpArrowCode,      // 248
  kVDownArrow = toolkit::kDownArrowCode,  // 249
  kVDownPage = 250,
  kVUpPage = 251,
};

// A vertical bar with arrow boxes 30 high at its ends and a slider 28 high
// whose top moves between `lowest` and `highest`; the view's bar and the
// file selector's list bar are two of these.
struct scroll_column {
  int x1, y1, x2, y2;           // the whole bar, logical
  int16_t top;                  // the slider's top
  toolkit::hot_spot* spots[5];  // up arrow, down arrow, above, below, slider
  bool pushed;
  bool shown;

  int highest() const { return y2 - 32; }
  int lowest() const { return y1 + 60; }
  void draw(int font);
  void draw_slide(int colour);
  void undraw_slide();
  void push_spots();
  void pop_spots();
  // Its spots lie on the stack with `above` others over them.
  bool spots_at(int above) const;
  void update_spots();
  // Follows the pointer while the left button is held; the slider's final
  // top.
  int16_t drag();
};

// ---- the horizontal bar ----
extern int16_t h_slide_x;  // the slider's left edge
extern toolkit::hot_spot *h_hot_left_arrow_ptr, *h_hot_right_arrow_ptr, *h_hot_left_ptr,
    *h_hot_right_ptr, *h_hot_slide_ptr;

// Where the slider stands for the now time in a song of highest_time.
int16_t h_slide_for(uint32_t now, uint32_t highest);
void disp_horz_scroll_bar(int font);
void update_horz_scroll_bar();
// Drags the slider; sets and shows the now time it stops at, and returns it.
uint32_t do_hscroll_slide();
void disable_horz_hot_spots();
void enable_horz_hot_spots();
void push_horz_scroll_hot_spots();
void pop_horz_scroll_hot_spots();
void update_horz_scroll_hot_spots();

// ---- the vertical bar ----
extern scroll_column v_bar;
extern int16_t& v_slide_y;  // v_bar.top
// The piano roll's keyboard position and the slider units per key, which
// it keeps here for its bar.
extern int16_t piano_key_pos;
extern float piano_scale;

void disp_vert_scroll_bar(int font);
void del_vert_scroll_bar();
// Up, Down, PgUp or PgDn (keys), 0 after a click in the track or measure
// view: moves the slider and returns 0. 247: runs the drag and returns the
// new position (the first track, or the piano roll's keyboard position).
int16_t do_vert_scroll_bar(int action);
void push_vert_scroll_hot_spots();
void pop_vert_scroll_hot_spots();
void update_vert_scroll_hot_spots();
void draw_v_slide(int colour);
void undraw_v_slide();
void lowlight_vert_scrl_bar();
void highlight_vert_scrl_bar();

// A view hot spot from logical corners.
toolkit::hot_spot* make_hot_spot(int x1, int y1, int x2, int y2, int code);

}  // namespace ui
