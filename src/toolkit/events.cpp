// The event queue and the mouse.
//
// Host input is taken from the platform one event at a time, and only when
// the program asks for an event, so that whatever the user typed or clicked
// ahead stays in the platform's queue in order; an open pull-down then reads
// the same stream. The ring below holds what one host event turns into (a
// left and a right press reported together are two events) and whatever
// mouse_get_button_press_info had to take in to count presses.
//
// get_event(0) never blocks for long: with nothing queued it lets the
// platform wait about a millisecond for input (a few once idle for a
// second), so a program that polls in a tight loop sleeps most of the time
// instead of spinning a core, and still sees a key at once.
//
// The window's close button arrives as the key Alt-Q, so it goes through
// the program's own Quit question (and is ignored where Alt-Q is, as in a
// dialog). flush_event_q keeps a pending Alt-Q for the same reason: closing
// the window is never lost.
#include "toolkit/events.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/video.h"
#include "toolkit/keys.h"
#include "toolkit/menus.h"

namespace toolkit {

mouse_state_rec mouse_state{};

namespace {

constexpr int kRingSize = 64;
// Two presses of a button this close in time and place make a double click.
constexpr uint32_t kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;  // pixels either way
constexpr int kWaitMs = 20;          // one wait of get_event(1)
constexpr int kIdleWaitMs = 1;       // get_event(0) with nothing queued
// After a second without input the poll waits longer: an idle program then
// wakes 200 times a second instead of 1000, while the next key or click
// still ends the wait at once.
constexpr int kLongIdleWaitMs = 5;
constexpr uint32_t kLongIdleAfterMs = 1000;
uint32_t last_input_ms = 0;
constexpr input_clock kHostClock = {platform::monotonic_ms, platform::poll_host_event};
const input_clock* in_clock = &kHostClock;
constexpr int kFlushLimit = 4096;  // host events one flush takes at most

constexpr event kQuitKey = {0, scan_of(kAltQ), 0, 0, 0, 0, 0, 0, kEvKey};

std::array<event, kRingSize> ring;
int ring_head = 0, ring_count = 0;
event current;  // what get_event hands out

bool halted = false;
int cursor_level = -1;  // the driver's counter: the pointer shows at 0
int bound_x1 = 0, bound_y1 = 0, bound_x2 = platform::kScreenW - 1,
    bound_y2 = platform::kScreenH - 1;
int ptr_x = 0, ptr_y = 0;
uint8_t held = 0;

struct press_record {
  int16_t count = 0;
  int16_t x = 0, y = 0;
  bool armed = false;  // the last press may start a double click
  uint32_t time = 0;
  int16_t dx = 0, dy = 0;
};
std::array<press_record, 2> presses;

int16_t clock_now() {
  return static_cast<int16_t>(platform::bios_ticks() & 0xFFFF);
}

bool queue(const event& e) {
  if (ring_count >= kRingSize) return false;
  ring[(ring_head + ring_count) % kRingSize] = e;
  ++ring_count;
  return true;
}

bool unqueue(event* out) {
  if (ring_count == 0) return false;
  *out = ring[ring_head];
  ring_head = (ring_head + 1) % kRingSize;
  --ring_count;
  return true;
}

void show_pointer() {
  platform::video_set_pointer(ptr_x, ptr_y, cursor_level >= 0);
}

event base_event() {
  event e{};
  e.shift = platform::shift_flags();
  e.clock = clock_now();
  e.buttons = held;
  e.x = static_cast<int16_t>(ptr_x);
  e.y = static_cast<int16_t>(ptr_y);
  return e;
}

// The scroll-bar arrow a wheel notch clicks: the first of `codes` whose
// hot spot is awake and active.
void queue_arrow(std::initializer_list<uint8_t> codes) {
  for (uint8_t code : codes) {
    if (hot_spot_with(kMarkView, code) < 0) continue;
    event e = base_event();
    e.code = code;
    e.scan = kMarkView;
    e.flags = kEvPress;
    queue(e);
    return;
  }
}

void queue_wheel(const platform::HostEvent& h) {
  const bool sideways = (h.shift & (platform::kShiftLeft | platform::kShiftRight)) != 0;
  for (int n = h.wheel_y; n != 0; n += n > 0 ? -1 : 1) {
    const bool up = n > 0;
    if (sideways)
      queue_arrow({up ? kLeftArrowCode : kRightArrowCode});
    else
      queue_arrow({up ? kUpArrowCode : kDownArrowCode, up ? kLeftArrowCode : kRightArrowCode});
  }
  for (int n = h.wheel_x; n != 0; n += n > 0 ? -1 : 1)
    queue_arrow({n > 0 ? kRightArrowCode : kLeftArrowCode});
}

void convert(const platform::HostEvent& h) {
  switch (h.kind) {
    case platform::HostEventKind::Key: {
      event e = base_event();
      e.code = static_cast<uint8_t>(h.key & 0xFF);
      e.scan = static_cast<uint8_t>(h.key >> 8);
      e.shift = h.shift;
      e.flags = kEvKey;
      queue(e);
      break;
    }
    case platform::HostEventKind::Quit:
      queue_quit_key();
      break;
    case platform::HostEventKind::Mouse: {
      int dbl = track_host_mouse(h);
      if (h.mouse_bits & platform::kLeftPressed) {
        event e = base_event();
        e.mouse_bits = h.mouse_bits & ~platform::kRightPressed;
        e.flags = (dbl & 1) ? kEvPress | kEvDouble : kEvPress;
        int spot = hot_spot_under(ptr_x, ptr_y);
        if (spot >= 0) {
          const hot_spot* s = hot_spot_at(spot);
          e.code = s->code;
          e.scan = s->marker;
        }
        queue(e);
      }
      if (h.mouse_bits & platform::kRightPressed) {
        event e = base_event();
        e.mouse_bits = h.mouse_bits & ~platform::kLeftPressed;
        e.flags = (dbl & 2) ? kEvPress | kEvDouble : kEvPress;
        queue(e);
      }
      queue_wheel(h);
      break;
    }
  }
}

// Takes at most one host event, waiting up to wait_ms for it.
bool pump_one(int wait_ms) {
  platform::HostEvent h{};
  if (!in_clock->poll(h, wait_ms)) return false;
  convert(h);
  return true;
}

void pump_all() {
  for (int i = 0; i < kFlushLimit && ring_count < kRingSize; ++i)
    if (!pump_one(0)) break;
}

bool has_quit_key() {
  for (int i = 0; i < ring_count; ++i) {
    const event& e = ring[(ring_head + i) % kRingSize];
    if (e.flags == kEvKey && e.code == 0 && e.scan == kQuitKey.scan) return true;
  }
  return false;
}

}  // namespace

bool take_queued_event(event* out) {
  return unqueue(out);
}

void queue_quit_key() {
  event e = base_event();
  e.code = kQuitKey.code;
  e.scan = kQuitKey.scan;
  e.flags = kQuitKey.flags;
  e.buttons = 0;
  queue(e);
}

int track_host_mouse(const platform::HostEvent& h) {
  int x = std::clamp<int>(h.x, bound_x1, bound_x2);
  int y = std::clamp<int>(h.y, bound_y1, bound_y2);
  bool moved = x != ptr_x || y != ptr_y || (h.mouse_bits & platform::kMouseMoved);
  ptr_x = x;
  ptr_y = y;
  held = h.buttons & 3;
  int dbl = 0;
  for (int b = 0; b < 2; ++b) {
    uint8_t bit = b == 0 ? platform::kLeftPressed : platform::kRightPressed;
    if (!(h.mouse_bits & bit)) continue;
    press_record& p = presses[b];
    if (p.count < INT16_MAX) ++p.count;
    p.x = static_cast<int16_t>(x);
    p.y = static_cast<int16_t>(y);
    if (p.armed && h.time_ms - p.time <= kDoubleClickMs && std::abs(x - p.dx) <= kDoubleClickSlop &&
        std::abs(y - p.dy) <= kDoubleClickSlop) {
      dbl |= 1 << b;
      p.armed = false;  // a third click starts afresh
    } else {
      p.armed = true;
      p.time = h.time_ms;
      p.dx = static_cast<int16_t>(x);
      p.dy = static_cast<int16_t>(y);
    }
  }
  mouse_state.buttons = held;
  mouse_state.bits = static_cast<uint8_t>((mouse_state.bits & platform::kMouseMoved) |
                                          h.mouse_bits | (moved ? platform::kMouseMoved : 0));
  mouse_state.x = static_cast<int16_t>(x);
  mouse_state.y = static_cast<int16_t>(y);
  if (moved) {
    show_pointer();
    refresh_hot_spot_highlight();
  }
  return dbl;
}

void forget_double_click() {
  for (press_record& p : presses) p.armed = false;
}

bool pointer_shown() {
  return cursor_level >= 0 && !halted;
}
int pointer_x() {
  return ptr_x;
}
int pointer_y() {
  return ptr_y;
}

void set_input_clock(const input_clock* clock) {
  in_clock = clock ? clock : &kHostClock;
}

event* get_event(int mode) {
  for (;;) {
    if (halted) {
      // get_event(1) loops are not written to expect this; do not let them spin.
      if (mode == 1) platform::sleep_ms(kIdleWaitMs);
      return nullptr;
    }
    while (ring_count == 0 && pump_one(0)) {
    }
    if (ring_count == 0) {
      if (mode == 1) {
        pump_one(kWaitMs);
        continue;
      }
      uint32_t now = in_clock->now_ms();
      pump_one(now - last_input_ms < kLongIdleAfterMs ? kIdleWaitMs : kLongIdleWaitMs);
      if (ring_count == 0) return nullptr;
    }
    unqueue(&current);
    last_input_ms = in_clock->now_ms();
    if (run_menu_for(&current)) {
      if (current.flags == kEvMenu) return &current;
      continue;
    }
    return &current;
  }
}

void flush_event_q() {
  if (halted) return;
  pump_all();
  bool quit = has_quit_key();
  // A host queue filling faster than we drain it is still bounded here.
  for (int i = 0; i < kFlushLimit / kRingSize && ring_count > 0; ++i) {
    quit = quit || has_quit_key();
    ring_head = ring_count = 0;
    pump_all();
  }
  quit = quit || has_quit_key();
  ring_head = ring_count = 0;
  if (quit) queue_quit_key();
}

void halt_q() {
  halted = true;
  ring_head = ring_count = 0;
  refresh_hot_spot_highlight();
  platform::video_set_pointer(ptr_x, ptr_y, false);
}

void init_mouse() {
  halted = false;
  platform::PointerState p = platform::pointer_state();
  ptr_x = std::clamp<int>(p.x, bound_x1, bound_x2);
  ptr_y = std::clamp<int>(p.y, bound_y1, bound_y2);
  held = p.buttons & 3;
  // What the user did while the queue was stopped is not for the program.
  for (int i = 0; i < kFlushLimit; ++i) {
    platform::HostEvent h{};
    if (!platform::poll_host_event(h, 0)) break;
    if (h.kind == platform::HostEventKind::Mouse) track_host_mouse(h);
  }
  ring_head = ring_count = 0;
  for (press_record& p : presses) p = press_record{};
  show_pointer();
  refresh_hot_spot_highlight();
}

int mouse_reset() {
  cursor_level = -1;
  bound_x1 = bound_y1 = 0;
  bound_x2 = platform::kScreenW - 1;
  bound_y2 = platform::kScreenH - 1;
  platform::set_pointer_bounds(bound_x1, bound_y1, bound_x2, bound_y2);
  platform::PointerState p = platform::pointer_state();
  ptr_x = std::clamp<int>(p.x, bound_x1, bound_x2);
  ptr_y = std::clamp<int>(p.y, bound_y1, bound_y2);
  held = p.buttons & 3;
  for (press_record& r : presses) r = press_record{};
  mouse_state = mouse_state_rec{held, 0, static_cast<int16_t>(ptr_x), static_cast<int16_t>(ptr_y)};
  show_pointer();
  refresh_hot_spot_highlight();
  return 2;  // a two-button mouse is always there
}

void mouse_set_bounds(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  bound_x1 = std::clamp(x1, 0, platform::kScreenW - 1);
  bound_x2 = std::clamp(x2, 0, platform::kScreenW - 1);
  bound_y1 = std::clamp(y1, 0, platform::kScreenH - 1);
  bound_y2 = std::clamp(y2, 0, platform::kScreenH - 1);
  platform::set_pointer_bounds(bound_x1, bound_y1, bound_x2, bound_y2);
  int x = std::clamp(ptr_x, bound_x1, bound_x2), y = std::clamp(ptr_y, bound_y1, bound_y2);
  if (x != ptr_x || y != ptr_y) mouse_set_crsr(x, y);
}

void mouse_show_crsr() {
  if (cursor_level >= 0) return;  // as the driver: showing never goes above 0
  if (++cursor_level == 0) {
    show_pointer();
    refresh_hot_spot_highlight();
  }
}

void mouse_hide_crsr() {
  if (cursor_level == INT16_MIN) return;
  if (--cursor_level == -1) {
    // Whoever hides the pointer is about to draw: the highlight goes first.
    refresh_hot_spot_highlight();
    show_pointer();
  }
}

void mouse_set_crsr(int x, int y) {
  ptr_x = std::clamp(x, bound_x1, bound_x2);
  ptr_y = std::clamp(y, bound_y1, bound_y2);
  platform::warp_pointer(ptr_x, ptr_y);
  mouse_state.x = static_cast<int16_t>(ptr_x);
  mouse_state.y = static_cast<int16_t>(ptr_y);
  show_pointer();
  refresh_hot_spot_highlight();
}

int mouse_get_button_press_info(int button, button_press_info* out) {
  if (!halted) pump_all();
  if (button < 0 || button > 1) {
    if (out) *out = button_press_info{0, static_cast<int16_t>(ptr_x), static_cast<int16_t>(ptr_y)};
    return 0;
  }
  press_record& p = presses[button];
  int n = p.count;
  if (out) *out = button_press_info{p.count, p.x, p.y};
  p.count = 0;
  return n;
}

bool drag_step(bool* moved) {
  for (;;) {
    *moved = (mouse_state.bits & 1) != 0;
    mouse_state.bits &= ~1;
    const bool held = (mouse_state.buttons & 1) != 0;
    if (*moved || !held) return held;
    platform::sleep_ms(5);
    button_press_info info;
    mouse_get_button_press_info(0, &info);
  }
}

}  // namespace toolkit
