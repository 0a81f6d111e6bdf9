// Hot spots: clickable rectangles on a stack, and the highlight of the one
// under the pointer.
//
// Records never move while they are on the stack, so the scroll bars can
// keep a pointer to theirs and slide it along with the thumb.
//
// Sleeping is a stack of boundaries: every spot below the newest boundary
// is deaf, every spot above it (pushed since) answers. wake_hot_spots drops
// the newest boundary, so a message box opened over a dialog sleeps the
// dialog's spots and wakes them again when it closes.
//
// The highlight is a one-pixel frame just inside the spot's rectangle with
// every pixel's colour index inverted (c ^ 15: white <-> black, light grey
// <-> dark grey), the way a focused button looked on a 16-colour screen.
// It lives in the frame, so it must never end up under anybody's drawing:
// it is taken off whenever the pointer is hidden (all drawing is done with
// the pointer hidden) and put back when the pointer shows again. Taking it
// off puts back only pixels that still hold the inverted colour, so even
// drawing done with the pointer showing is left intact.
#include <algorithm>
#include <array>

#include "platform/video.h"
#include "toolkit/events.h"

namespace toolkit {

namespace {

constexpr int kMaxSpots = 128;
constexpr int kMaxSleeps = 32;
constexpr int W = platform::kScreenW;
constexpr int H = platform::kScreenH;
constexpr int kMaxFramePixels = 2 * (W + H);

std::array<hot_spot, kMaxSpots> spots;
int spot_count = 0;
std::array<int, kMaxSleeps> sleeps;  // boundaries: spots below are deaf
int sleep_depth = 0;
int lost_sleeps = 0;  // sleeps beyond the table, still owed a wake

struct highlight {
  bool on = false;
  int spot = -1;
  int left = 0, top = 0, right = 0, bottom = 0;  // the spot's rectangle when drawn
  int n = 0;
  std::array<int, kMaxFramePixels> where;  // frame offsets
  std::array<uint8_t, kMaxFramePixels> was;
};
highlight hl;
bool held_off = false;

int awake_from() {
  return sleep_depth > 0 ? sleeps[sleep_depth - 1] : 0;
}

bool holds(const hot_spot& s, int x, int y) {
  int l = std::min(s.left, s.right), r = std::max(s.left, s.right);
  int t = std::min(s.top, s.bottom), b = std::max(s.top, s.bottom);
  return x >= l && x <= r && y >= t && y <= b;
}

void take_off() {
  if (!hl.on) return;
  uint8_t* f = platform::frame();
  for (int i = 0; i < hl.n; ++i)
    if (f[hl.where[i]] == (hl.was[i] ^ 15)) f[hl.where[i]] = hl.was[i];
  hl.on = false;
  hl.spot = -1;
  platform::video_touch();
}

void add_pixel(int x, int y) {
  if (x < 0 || x >= W || y < 0 || y >= H || hl.n >= kMaxFramePixels) return;
  hl.where[hl.n++] = y * W + x;
}

void put_on(int index) {
  const hot_spot& s = spots[index];
  hl.left = std::min(s.left, s.right);
  hl.right = std::max(s.left, s.right);
  hl.top = std::min(s.top, s.bottom);
  hl.bottom = std::max(s.top, s.bottom);
  // Just inside the rectangle, unless it is too small to have an inside.
  int l = hl.left, r = hl.right, t = hl.top, b = hl.bottom;
  if (r - l >= 4 && b - t >= 4) {
    ++l, --r, ++t, --b;
  }
  l = std::max(l, 0), t = std::max(t, 0);
  r = std::min(r, W - 1), b = std::min(b, H - 1);
  hl.n = 0;
  if (l > r || t > b) {
    hl.on = true;  // wholly off the screen: nothing to draw, still current
    hl.spot = index;
    return;
  }
  for (int x = l; x <= r; ++x) add_pixel(x, t);
  if (b != t)
    for (int x = l; x <= r; ++x) add_pixel(x, b);
  if (r != l)
    for (int y = t + 1; y < b; ++y) add_pixel(l, y), add_pixel(r, y);
  else
    for (int y = t + 1; y < b; ++y) add_pixel(l, y);
  uint8_t* f = platform::frame();
  for (int i = 0; i < hl.n; ++i) {
    hl.was[i] = f[hl.where[i]] & 15;
    f[hl.where[i]] = hl.was[i] ^ 15;
  }
  hl.on = true;
  hl.spot = index;
  platform::video_touch();
}

}  // namespace

int hot_spot_under(int x, int y) {
  for (int i = spot_count - 1; i >= awake_from(); --i)
    if ((spots[i].flags & 1) && holds(spots[i], x, y)) return i;
  return -1;
}

int hot_spot_with(uint8_t marker, uint8_t code) {
  for (int i = spot_count - 1; i >= awake_from(); --i)
    if ((spots[i].flags & 1) && spots[i].marker == marker && spots[i].code == code) return i;
  return -1;
}

bool hot_spots_asleep() {
  return sleep_depth > 0 || lost_sleeps > 0;
}

void hold_hot_spot_highlight(bool hold) {
  held_off = hold;
  refresh_hot_spot_highlight();
}

void refresh_hot_spot_highlight() {
  int want = -1;
  if (pointer_shown() && !held_off) want = hot_spot_under(pointer_x(), pointer_y());
  if (hl.on && want == hl.spot) {
    const hot_spot& s = spots[want];
    if (std::min(s.left, s.right) == hl.left && std::max(s.left, s.right) == hl.right &&
        std::min(s.top, s.bottom) == hl.top && std::max(s.top, s.bottom) == hl.bottom)
      return;
  }
  take_off();
  if (want >= 0) put_on(want);
}

int push_hot_spot(const hot_spot* spot) {
  if (!spot || spot_count >= kMaxSpots) return -1;
  spots[spot_count] = *spot;
  int index = spot_count++;
  refresh_hot_spot_highlight();
  return index;
}

void pop_hot_spots(int n) {
  if (n <= 0) return;
  // The highlight may belong to a spot that is going.
  take_off();
  spot_count = std::max(0, spot_count - n);
  for (int i = 0; i < sleep_depth; ++i) sleeps[i] = std::min(sleeps[i], spot_count);
  refresh_hot_spot_highlight();
}

void sleep_all_hot_spots() {
  if (sleep_depth < kMaxSleeps) {
    sleeps[sleep_depth++] = spot_count;
  } else {
    ++lost_sleeps;
  }
  refresh_hot_spot_highlight();
}

void wake_hot_spots() {
  if (lost_sleeps > 0) {
    --lost_sleeps;
  } else if (sleep_depth > 0) {
    --sleep_depth;
  }
  refresh_hot_spot_highlight();
}

int hot_spot_count() {
  return spot_count;
}

int current_hot_spot() {
  return hot_spot_under(pointer_x(), pointer_y());
}

hot_spot* hot_spot_at(int index) {
  if (index < 0 || index >= spot_count) return nullptr;
  return &spots[index];
}

}  // namespace toolkit
