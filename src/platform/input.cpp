#include "platform/input.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/keymap.h"
#include "platform/script.h"
#include "platform/video.h"
#include "platform/video_host.h"

namespace platform {

namespace {

// A present at most once per display refresh, however much is drawn.
constexpr uint32_t kPresentMs = 16;
// Longest single wait inside SDL, so events pushed by other threads are not
// held up behind it.
constexpr int kSdlWaitSliceMs = 10;

// Injected input: pushed by tests, possibly from another thread.
std::mutex ring_mutex;
std::condition_variable ring_cv;
std::array<HostEvent, 256> ring;
int ring_head = 0, ring_count = 0;

// The pointer as of the last event taken; foreground only.
int bound_x1 = 0, bound_y1 = 0, bound_x2 = kScreenW - 1, bound_y2 = kScreenH - 1;
int ptr_x = kScreenW / 2, ptr_y = kScreenH / 2;
uint8_t held = 0;
std::atomic<uint8_t> shift_state{0};

uint32_t last_present = 0;

bool take_pushed(HostEvent* out) {
  std::lock_guard<std::mutex> lock(ring_mutex);
  if (ring_count == 0) return false;
  *out = ring[ring_head];
  ring_head = (ring_head + 1) % int(ring.size());
  --ring_count;
  return true;
}

void accept(HostEvent& e) {
  switch (e.kind) {
    case HostEventKind::Mouse:
      ptr_x = std::clamp<int>(e.x, bound_x1, bound_x2);
      ptr_y = std::clamp<int>(e.y, bound_y1, bound_y2);
      e.x = static_cast<int16_t>(ptr_x);
      e.y = static_cast<int16_t>(ptr_y);
      held = e.buttons & 3;
      shift_state.store(e.shift, std::memory_order_relaxed);
      break;
    case HostEventKind::Key:
      shift_state.store(e.shift, std::memory_order_relaxed);
      break;
    case HostEventKind::Quit:
      break;
  }
}

uint8_t sdl_button_bit(uint8_t button) {
  return button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
}

HostEvent mouse_from_sdl(int wx, int wy, uint32_t time) {
  HostEvent h{};
  h.kind = HostEventKind::Mouse;
  int fx, fy;
  video_window_to_frame(wx, wy, &fx, &fy);
  h.x = static_cast<int16_t>(fx);
  h.y = static_cast<int16_t>(fy);
  h.shift = pc_shift_flags(SDL_GetModState());
  h.time_ms = time;
  return h;
}

// The next SDL event that means something to the program.
bool take_sdl(HostEvent* out) {
  // SDL's time stamps count from its start; ours from the monotonic clock.
  const uint32_t offset = monotonic_ms() - SDL_GetTicks();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    const uint32_t t = e.common.timestamp + offset;
    switch (e.type) {
      case SDL_QUIT:
        *out = HostEvent{};
        out->kind = HostEventKind::Quit;
        out->time_ms = t;
        return true;
      case SDL_WINDOWEVENT:
        video_window_event(e);
        break;
      case SDL_KEYDOWN: {
        uint8_t flags = pc_shift_flags(e.key.keysym.mod);
        shift_state.store(flags, std::memory_order_relaxed);
        // Alt-Enter belongs to the window, as on every desktop; the
        // program never sees it.
        if (is_fullscreen_key(e.key.keysym.sym, e.key.keysym.mod)) {
          if (!e.key.repeat) video_toggle_fullscreen();
          break;
        }
        uint16_t code = pc_key_code(e.key.keysym.sym, e.key.keysym.mod);
        if (!code) break;
        *out = HostEvent{};
        out->kind = HostEventKind::Key;
        out->key = code;
        out->shift = flags;
        out->time_ms = t;
        return true;
      }
      case SDL_KEYUP:
        // Modifiers let go of change the shift state without a key code.
        shift_state.store(pc_shift_flags(e.key.keysym.mod), std::memory_order_relaxed);
        break;
      case SDL_MOUSEMOTION: {
        // A burst of motion is one move to where it ended.
        SDL_Event next;
        while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
               next.type == SDL_MOUSEMOTION &&
               SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) == 1)
          e = next;
        *out = mouse_from_sdl(e.motion.x, e.motion.y, e.common.timestamp + offset);
        out->buttons = held;
        out->mouse_bits = kMouseMoved;
        return true;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        uint8_t bit = sdl_button_bit(e.button.button);
        if (!bit) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        *out = mouse_from_sdl(e.button.x, e.button.y, t);
        out->buttons = static_cast<uint8_t>(down ? held | bit : held & ~bit);
        out->mouse_bits = bit == 1 ? (down ? kLeftPressed : kLeftReleased)
                                   : (down ? kRightPressed : kRightReleased);
        return true;
      }
      case SDL_MOUSEWHEEL: {
        // Some touchpads report many notches at once; a few are enough.
        const int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        const int wy = std::clamp(e.wheel.y * flip, -8, 8);
        const int wx = std::clamp(e.wheel.x * flip, -8, 8);
        if (!wy && !wx) break;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        *out = mouse_from_sdl(mx, my, t);
        out->buttons = held;
        out->wheel_y = static_cast<int8_t>(wy);
        out->wheel_x = static_cast<int8_t>(wx);
        return true;
      }
      default:
        break;
    }
  }
  return false;
}

void present_if_due(uint32_t now) {
  if (!video_needs_present() || now - last_present < kPresentMs) return;
  last_present = now;
  video_present();
}

void wait_for_input(int ms) {
  if (ms <= 0) return;
  if (video_sdl_active()) {
    SDL_WaitEventTimeout(nullptr, std::min(ms, kSdlWaitSliceMs));
    return;
  }
  std::unique_lock<std::mutex> lock(ring_mutex);
  ring_cv.wait_for(lock, std::chrono::milliseconds(ms), [] { return ring_count > 0; });
}

}  // namespace

bool poll_host_event(HostEvent& out, int wait_ms) {
  script_start_from_env();
  wait_ms = std::clamp(wait_ms, 0, 60000);
  const uint32_t start = monotonic_ms();
  for (;;) {
    const uint32_t now = monotonic_ms();
    present_if_due(now);
    if (take_pushed(&out)) {
      accept(out);
      return true;
    }
    // Only a poll that is ready to wait starts a script command: flushes
    // and drains poll without waiting and must not eat the script.
    if (script_next_event(&out, wait_ms > 0, now)) {
      accept(out);
      return true;
    }
    if (video_sdl_active() && take_sdl(&out)) {
      accept(out);
      return true;
    }
    int left = wait_ms - int(now - start);
    if (left <= 0) return false;
    int step = left;
    if (video_needs_present() && video_graphics_on())
      step = std::min(step, std::max(1, int(kPresentMs) - int(now - last_present)));
    if (int w = script_wait_left(now)) step = std::min(step, w);
    wait_for_input(step);
  }
}

void keep_window_served() {
  if (video_sdl_active()) SDL_PumpEvents();
}

void push_host_event(const HostEvent& e) {
  {
    std::lock_guard<std::mutex> lock(ring_mutex);
    if (ring_count >= int(ring.size())) return;  // a full queue drops, as the BIOS beeps
    ring[(ring_head + ring_count) % ring.size()] = e;
    ++ring_count;
  }
  ring_cv.notify_one();
}

PointerState pointer_state() {
  return PointerState{static_cast<int16_t>(ptr_x), static_cast<int16_t>(ptr_y), held};
}

void set_pointer_bounds(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  bound_x1 = std::clamp(x1, 0, kScreenW - 1);
  bound_x2 = std::clamp(x2, 0, kScreenW - 1);
  bound_y1 = std::clamp(y1, 0, kScreenH - 1);
  bound_y2 = std::clamp(y2, 0, kScreenH - 1);
  ptr_x = std::clamp(ptr_x, bound_x1, bound_x2);
  ptr_y = std::clamp(ptr_y, bound_y1, bound_y2);
}

void warp_pointer(int x, int y) {
  ptr_x = std::clamp(x, bound_x1, bound_x2);
  ptr_y = std::clamp(y, bound_y1, bound_y2);
  video_warp_mouse(ptr_x, ptr_y);
}

uint8_t shift_flags() {
  return shift_state.load(std::memory_order_relaxed);
}

uint32_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

}  // namespace platform
