/*
 * Draws and drives the main view's two scroll bars. The horizontal bar's slider follows now_time
 * as a share of the song's highest time. The vertical bar is the one scroll_column v_bar, whose
 * slider stands for a track, or for a key in the piano roll. Each bar keeps its five hot spots
 * (two arrows, two paging areas and the slider) as one group on the toolkit's hot-spot stack.
 * Pushing a group that is already on the stack only places it again, and popping works only from
 * the top, so when the groups are stacked the other way round the pop functions lift the other
 * bar's group off and push it back. Slider drags poll the mouse until release, restoring the
 * channel and redrawing the slider on each move.
 */
#include "ui/scrlbars.h"

#include <algorithm>

#include "core/routines.h"
#include "core/screen.h"
#include "platform/clock.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"
#include "ui/messages.h"

namespace ui {

using namespace toolkit;

namespace {

constexpr const char* kModule = "SCRLBARS";
constexpr uint16_t kPatternWord = 0x900B;  // scroll_pat in colour 11

// Horizontal bar.
constexpr int kHx1 = 0, kHx2 = 1279, kHy1 = 200, kHy2 = 226;
// A drag keeps the slider's x within 32..1217, while the time mapping spreads over 1191 units, so
// h_slide_for can place it as far as 1223.
constexpr int kHSlideMin = 32, kHSlideMax = 1217, kHTravel = 1191;
constexpr int kHSlideW = 28;

// h_shown means the bar is on screen; h_pushed means its five hot spots are on the stack.
bool h_shown = false;
bool h_pushed = false;

// The vertical bar's slider parked for the piano roll's widest zoom.
constexpr int16_t kParkedTop = 587;
// While the bar is dimmed, v_saved_top holds the slider top to go back to.
bool v_dimmed = false;
int16_t v_saved_top = 886;

// Pixels of a logical rectangle, as a hot spot holds them.
void place(hot_spot* s, int x1, int y1, int x2, int y2) {
  // A null spot is skipped, and an inverted rectangle collapses to a line at x1 or y1.
  if (!s) return;
  if (x2 < x1) x2 = x1;
  if (y2 < y1) y2 = y1;
  s->left = static_cast<int16_t>(logical_to_px(x1));
  s->top = static_cast<int16_t>(logical_to_py(y2));
  s->right = static_cast<int16_t>(logical_to_px(x2));
  s->bottom = static_cast<int16_t>(logical_to_py(y1));
}

void arrow_box(int x1, int y1, int x2, int y2, char glyph, int font) {
  box(x1, y1, x2, y2, kFill | 7);
  box(x1, y1, x2, y2, 0);
  char text[2] = {glyph, 0};
  int w = get_line_len(font, text, 1) * 2;
  // The glyph is centred from its measured width and height, both doubled, then moved 2 units, and
  // printed in white over the grey face.
  int h = font_height(font) * 2;
  core::cg_prtc(x1 + (x2 - x1 + 1 - w) / 2 + 2, y1 + (y2 - y1 + 1 - h) / 2 + 2, 15, kTransparent,
                font, text);
}

// The channel between the arrow boxes: white under the pattern.
void channel(int x1, int y1, int x2, int y2) {
  // White is laid first, so the transparent pattern always shows over white, whatever was there
  // before.
  if (x2 < x1 || y2 < y1) return;
  box(x1, y1, x2, y2, kFill | 15);
  set_fill_pat(scroll_pat, 11, kTransparent);
  box(x1, y1, x2, y2, kPatternWord);
}

// The slider's pointer position in logical units.
void pointer_logical(int* x, int* y) {
  coor_pt p{mouse_state.x, mouse_state.y, 0, 0};
  convert_coor_pt(&p, kScreenToLogical);
  *x = p.lx;
  *y = p.ly;
}

// Takes mouse input until the pointer has moved or the left button is up;
// true while the drag goes on. Asking the driver for presses brings the
// mouse state up to date and leaves keys and clicks queued for whoever
// reads the queue next. A move and the release can come in one batch, so
// the caller still applies the position it finds after the release.
bool drag_step(bool* moved) {
  for (;;) {
    *moved = (mouse_state.bits & 1) != 0;
    mouse_state.bits &= ~1;
    bool held = (mouse_state.buttons & 1) != 0;
    if (*moved || !held) return held;
    // Polls every 5 ms while the button is held and nothing has moved.
    platform::sleep_ms(5);
    button_press_info info;
    mouse_get_button_press_info(0, &info);
  }
}

int h_slide_right(int x) {
  // The slider's formula can take it to 1223, over the right arrow box;
  // it is drawn short of the box.
  return std::min(x + kHSlideW, 1247);
}

void draw_h_slide(int colour) {
  box(h_slide_x, kHy1 + 2, h_slide_right(h_slide_x), kHy2 - 2, kFill | colour);
  box(h_slide_x, kHy1 + 2, h_slide_right(h_slide_x), kHy2 - 2, 0);
}

void undraw_h_slide() {
  // Restores only the channel under the slider, not the whole bar.
  channel(h_slide_x, kHy1 + 2, h_slide_right(h_slide_x), kHy2 - 2);
}

}  // namespace

// ---- one vertical bar ----

void scroll_column::draw(int font) {
  {
    hidden_pointer h;
    // White face, the channel between the two 30-unit arrow boxes, then the border. The box at the
    // top edge is where update_spots places the up-arrow spot.
    box(x1, y1, x2, y2, kFill | 15);
    channel(x1 + 1, y1 + 31, x2 - 1, y2 - 31);
    box(x1, y1, x2, y2, 0);
    arrow_box(x1, y2 - 30, x2, y2, 0x1E, font);
    arrow_box(x1, y1, x2, y1 + 30, 0x1F, font);
  }
  // This flag only records that the bar is drawn; del_vert_scroll_bar clears it.
  shown = true;
}

void scroll_column::draw_slide(int colour) {
  hidden_pointer h;
  // The slider is 28 units tall, with its top edge at top and its sides 2 units inside the bar's.
  box(x1 + 2, top - 28, x2 - 2, top, kFill | colour);
  box(x1 + 2, top - 28, x2 - 2, top, 0);
}

void scroll_column::undraw_slide() {
  hidden_pointer h;
  channel(x1 + 2, top - 28, x2 - 2, top);
}

void scroll_column::push_spots() {
  // Pushing again only places the group afresh, so the stack never holds two copies of it.
  if (pushed) {
    update_spots();
    return;
  }
  for (int i = 0; i < 5; ++i) {
    static constexpr uint8_t codes[5] = {kVUpArrow, kVDownArrow, kVUpPage, kVDownPage, kVSlider};
    // The spots are pushed at zero size in a fixed order: spots_at relies on spots[0] being lowest
    // and spots[4] highest, and update_spots then gives them their places.
    spots[i] = make_hot_spot(0, 0, 0, 0, codes[i]);
  }
  pushed = true;
  update_spots();
}

bool scroll_column::spots_at(int above) const {
  // True when this group is the topmost five once `above` spots at the top are skipped;
  // spots_at(5) asks whether one five-spot group lies on top of it.
  int n = hot_spot_count() - above;
  return pushed && n >= 5 && hot_spot_at(n - 1) == spots[4] && hot_spot_at(n - 5) == spots[0];
}

void scroll_column::pop_spots() {
  if (!pushed) return;
  // Only the newest spots can come off the stack.
  if (!spots_at(0)) {
    // The error is reported and the group stays pushed, so pushed and spots still describe the
    // stack.
    ui::msg_general_err(kModule, __LINE__);
    return;
  }
  pop_hot_spots(5);
  for (auto& s : spots) s = nullptr;
  pushed = false;
}

void scroll_column::update_spots() {
  if (!pushed) return;
  hidden_pointer h;
  // Logical y grows upward, so the up arrow is at the top end and the down arrow at the bottom.
  // Page-up lies between the slider and the up arrow, and page-down between the down arrow and the
  // slider.
  place(spots[0], x1, y2 - 30, x2, y2);
  place(spots[1], x1, y1, x2, y1 + 30);
  place(spots[2], x1, top + 1, x2, y2 - 31);
  place(spots[3], x1, y1 + 31, x2, top - 29);
  place(spots[4], x1, top - 28, x2, top);
}

int16_t scroll_column::drag() {
  int px, py;
  pointer_logical(&px, &py);
  // The pointer's offset from the slider top is kept, so the slider moves with the pointer without
  // jumping to it.
  int distance = py - top;
  for (bool held = true, moved = false; held;) {
    held = drag_step(&moved);
    if (!moved) continue;
    pointer_logical(&px, &py);
    // Each position is clamped to the bar's range, and a move that leaves top where it was draws
    // nothing.
    int want = std::clamp(py - distance, lowest(), highest());
    if (want == top) continue;
    undraw_slide();
    top = static_cast<int16_t>(want);
    draw_slide(4);
  }
  // The spots are placed afresh once, after release; during the drag they keep their old places.
  update_spots();
  return top;
}

// ---- the horizontal bar ----

int16_t h_slide_x = kHSlideMin;
hot_spot *h_hot_left_arrow_ptr = nullptr, *h_hot_right_arrow_ptr = nullptr,
         *h_hot_left_ptr = nullptr, *h_hot_right_ptr = nullptr, *h_hot_slide_ptr = nullptr;

hot_spot* make_hot_spot(int x1, int y1, int x2, int y2, int code) {
  hot_spot s{};
  place(&s, x1, y1, x2, y2);
  s.code = static_cast<uint8_t>(code);
  s.marker = kMarkView;
  s.flags = 1;
  // A negative index means the push failed. The null then returned is skipped by place and by the
  // enable and disable functions.
  int index = push_hot_spot(&s);
  return index < 0 ? nullptr : hot_spot_at(index);
}

int16_t h_slide_for(uint32_t now, uint32_t highest) {
  float f = 0.0f;
  if (highest != 0)
    f = now > highest ? 1.0f : static_cast<float>(now) / static_cast<float>(highest);
  return static_cast<int16_t>(kHSlideMin + static_cast<int>(f * kHTravel));
}

void disp_horz_scroll_bar(int font) {
  {
    hidden_pointer h;
    box(kHx1, kHy1, kHx2, kHy2, kFill | 15);
    channel(31, kHy1 + 1, 1248, kHy2 - 1);
    box(kHx1, kHy1, kHx2, kHy2, 0);
    arrow_box(0, kHy1, 30, kHy2, 0x11, font);
    arrow_box(1249, kHy1, 1279, kHy2, 0x10, font);
    h_slide_x = h_slide_for(store::now_time, store::sd.highest_time);
    draw_h_slide(4);
  }
  h_shown = true;
  // The spots are pushed only after the slider position has been set, so they are placed around
  // it.
  push_horz_scroll_hot_spots();
}

void update_horz_scroll_bar() {
  int16_t x = h_slide_for(store::now_time, store::sd.highest_time);
  // While the bar is hidden, only the position is kept, for the next draw.
  if (!h_shown) {
    h_slide_x = x;
    return;
  }
  hidden_pointer h;
  undraw_h_slide();
  h_slide_x = x;
  draw_h_slide(4);
  update_horz_scroll_hot_spots();
}

uint32_t do_hscroll_slide() {
  int px, py;
  pointer_logical(&px, &py);
  int distance = px - h_slide_x;
  for (bool held = true, moved = false; held;) {
    held = drag_step(&moved);
    if (!moved) continue;
    pointer_logical(&px, &py);
    int want = std::clamp(px - distance, kHSlideMin, kHSlideMax);
    if (want == h_slide_x) continue;
    hidden_pointer h;
    undraw_h_slide();
    h_slide_x = static_cast<int16_t>(want);
    draw_h_slide(4);
  }
  update_horz_scroll_hot_spots();
  // The position is turned back into time from an origin of 30. Example: a slider at 627 with
  // highest 1000 gives 597 / 1191 ≈ 0.501, so now_time becomes 501.
  float f = static_cast<float>(h_slide_x - 30) / kHTravel;
  store::now_time = static_cast<uint32_t>(static_cast<float>(store::sd.highest_time) * f);
  store::report.show_now_time();
  return store::now_time;
}

void disable_horz_hot_spots() {
  for (hot_spot* s : {h_hot_left_arrow_ptr, h_hot_right_arrow_ptr, h_hot_left_ptr, h_hot_right_ptr,
                      h_hot_slide_ptr})
    if (s) s->flags &= ~1;
  refresh_hot_spot_highlight();
}

void enable_horz_hot_spots() {
  for (hot_spot* s : {h_hot_left_arrow_ptr, h_hot_right_arrow_ptr, h_hot_left_ptr, h_hot_right_ptr,
                      h_hot_slide_ptr})
    if (s) s->flags |= 1;
  refresh_hot_spot_highlight();
}

void push_horz_scroll_hot_spots() {
  if (h_pushed) {
    update_horz_scroll_hot_spots();
    return;
  }
  // Pushed in this order, so h_spots_at can find the left arrow lowest and the slider highest.
  h_hot_left_arrow_ptr = make_hot_spot(0, 0, 0, 0, kHLeftArrow);
  h_hot_right_arrow_ptr = make_hot_spot(0, 0, 0, 0, kHRightArrow);
  h_hot_left_ptr = make_hot_spot(0, 0, 0, 0, kHLeftPage);
  h_hot_right_ptr = make_hot_spot(0, 0, 0, 0, kHRightPage);
  h_hot_slide_ptr = make_hot_spot(0, 0, 0, 0, kHSlider);
  h_pushed = true;
  update_horz_scroll_hot_spots();
}

static bool h_spots_at(int above) {
  int n = hot_spot_count() - above;
  return h_pushed && n >= 5 && hot_spot_at(n - 1) == h_hot_slide_ptr &&
         hot_spot_at(n - 5) == h_hot_left_arrow_ptr;
}

void pop_horz_scroll_hot_spots() {
  if (!h_pushed) return;
  if (!h_spots_at(0) && h_spots_at(5) && v_bar.spots_at(0)) {
    // The two bars may have been pushed in either order; the vertical
    // one goes back on top.
    v_bar.pop_spots();
    // This recursion runs only once: with the vertical group off, the horizontal one is on top.
    pop_horz_scroll_hot_spots();
    // The vertical spots pushed back are new entries, and push_spots stores them in v_bar.spots.
    v_bar.push_spots();
    return;
  }
  if (!h_spots_at(0)) {
    ui::msg_general_err(kModule, __LINE__);
    return;
  }
  pop_hot_spots(5);
  h_hot_left_arrow_ptr = h_hot_right_arrow_ptr = h_hot_left_ptr = h_hot_right_ptr =
      h_hot_slide_ptr = nullptr;
  h_pushed = false;
}

void update_horz_scroll_hot_spots() {
  if (!h_pushed) return;
  hidden_pointer h;
  place(h_hot_left_arrow_ptr, 0, kHy1, 30, kHy2);
  place(h_hot_right_arrow_ptr, 1249, kHy1, 1279, kHy2);
  // Page-left runs from the left arrow to just before the slider, and page-right from just past
  // the slider's clipped right end to the right arrow.
  place(h_hot_left_ptr, 31, kHy1, h_slide_x - 1, kHy2);
  place(h_hot_right_ptr, h_slide_right(h_slide_x) + 1, kHy1, 1248, kHy2);
  place(h_hot_slide_ptr, h_slide_x, kHy1, h_slide_right(h_slide_x), kHy2);
}

// ---- the vertical bar ----

scroll_column v_bar = {1250, 227, 1279, 918, 886, {}, false, false};
// Another name for v_bar.top, so any use of v_slide_y sees every move of the slider.
int16_t& v_slide_y = v_bar.top;
int16_t piano_key_pos = 60;
// Slider units per key when a drag is turned into a key; a value of 0 or less is taken as 1.
float piano_scale = 5.0f;

namespace {

bool in_piano_roll() {
  return core::screen_view == core::kPianoView;
}

int16_t track_slide_top(int base) {
  // Track 1 sits at base and each later track 10 units lower, never below lowest(). Example: base
  // 886 and track 5 give 846.
  return static_cast<int16_t>(std::max(base - 10 * (store::current_track - 1), v_bar.lowest()));
}

}  // namespace

void disp_vert_scroll_bar(int font) {
  v_bar.draw(font);
  int colour = 4;
  // In the piano roll, a dimmed bar shows the parked grey slider. Otherwise the key maps to 5
  // units per key above lowest(), so key 60 gives lowest() + 300, clamped to the range.
  if (in_piano_roll()) {
    if (v_dimmed) {
      v_bar.top = kParkedTop;
      colour = 7;
    } else {
      v_bar.top = static_cast<int16_t>(
          std::clamp(v_bar.lowest() + 5 * piano_key_pos, v_bar.lowest(), v_bar.highest()));
    }
  } else {
    v_bar.top = track_slide_top(886);
  }
  v_bar.draw_slide(colour);
  v_bar.push_spots();
}

void del_vert_scroll_bar() {
  {
    hidden_pointer h;
    // Painting the bar's area white removes it from view; its spots are then popped.
    box(v_bar.x1, v_bar.y1, v_bar.x2, v_bar.y2, kFill | 15);
  }
  v_bar.shown = false;
  pop_vert_scroll_hot_spots();
}

int16_t do_vert_scroll_bar(int action) {
  // Arrow steps are 6 units in the piano roll and 10 (one track) elsewhere; paging moves 120
  // either way, and up raises top.
  const int step = in_piano_roll() ? 6 : 10;
  int top = v_bar.top;
  switch (action) {
    case kUp:
      top = std::min(top + step, v_bar.highest());
      break;
    case kPgUp:
      top = std::min(top + 120, v_bar.highest());
      break;
    case kDown:
      top = std::max(top - step, v_bar.lowest());
      break;
    case kPgDn:
      top = std::max(top - 120, v_bar.lowest());
      break;
    case 0:
      // Action 0 goes to the current track from base 890, 4 units above the base that
      // disp_vert_scroll_bar uses.
      top = track_slide_top(890);
      break;
    case kVSlider: {
      int16_t t = v_bar.drag();
      if (in_piano_roll()) {
        // In the piano roll a drag returns a key, (top - lowest()) / scale; with scale 5, a slider
        // 300 units above lowest() gives 60.
        float scale = piano_scale > 0.0f ? piano_scale : 1.0f;
        return static_cast<int16_t>(static_cast<float>(t - v_bar.lowest()) / scale);
      }
      // Elsewhere a drag returns a track number: 10 units per track down from highest(), plus 1,
      // at most 104. Example: 35 units below highest() gives 3 + 1 = 4.
      return static_cast<int16_t>(std::min((v_bar.highest() - t) / 10 + 1, 104));
    }
    default:
      ui::msg_debug_err("Invalid case", kModule, 308);
      return 0;
  }
  v_bar.undraw_slide();
  v_bar.top = static_cast<int16_t>(top);
  v_bar.draw_slide(4);
  v_bar.update_spots();
  // Every action other than a drag returns 0 after moving the slider.
  return 0;
}

void push_vert_scroll_hot_spots() {
  v_bar.push_spots();
}
void pop_vert_scroll_hot_spots() {
  // When the vertical group lies just under the horizontal one, the horizontal group is lifted
  // off, the vertical one popped, and the horizontal one pushed back.
  if (v_bar.pushed && !v_bar.spots_at(0) && v_bar.spots_at(5) && h_spots_at(0)) {
    pop_horz_scroll_hot_spots();
    v_bar.pop_spots();
    push_horz_scroll_hot_spots();
    return;
  }
  v_bar.pop_spots();
}
void update_vert_scroll_hot_spots() {
  v_bar.update_spots();
}
void draw_v_slide(int colour) {
  v_bar.draw_slide(colour);
}
void undraw_v_slide() {
  v_bar.undraw_slide();
}

void lowlight_vert_scrl_bar() {
  // A second call would overwrite the saved top with the parked one, so it returns at once.
  if (v_dimmed) return;
  v_saved_top = v_bar.top;
  v_bar.undraw_slide();
  v_bar.top = kParkedTop;
  // Parked at kParkedTop and drawn in colour 7 instead of the usual 4.
  v_bar.draw_slide(7);
  v_bar.update_spots();
  v_dimmed = true;
}

void highlight_vert_scrl_bar() {
  // Does nothing unless the bar is dimmed, so the saved top is restored only once per dimming.
  if (!v_dimmed) return;
  v_bar.undraw_slide();
  v_bar.top = v_saved_top;
  v_bar.draw_slide(4);
  v_bar.update_spots();
  v_dimmed = false;
}

}  // namespace ui
