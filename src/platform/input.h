// Keyboard and mouse as the PC presents them: BIOS key codes (character
// code in the low byte, set-1 scan code in the high byte) and the mouse
// driver's pointer, buttons and event bits.
#pragma once
#include <cstdint>

namespace platform {

// BIOS keyboard shift flags (0040:0017).
enum : uint8_t {
  kShiftRight = 0x01,
  kShiftLeft = 0x02,
  kCtrl = 0x04,
  kAlt = 0x08,
};

// Mouse driver event bits.
enum : uint8_t {
  kMouseMoved = 0x01,
  kLeftPressed = 0x02,
  kLeftReleased = 0x04,
  kRightPressed = 0x08,
  kRightReleased = 0x10,
};

enum class HostEventKind : uint8_t { Key, Mouse, Quit };

struct HostEvent {
  HostEventKind kind;
  uint16_t key;        // Key: scan << 8 | character (Alt-Q 0x1000, 'q' 0x1071)
  uint8_t shift;       // shift flags at the event
  uint8_t buttons;     // buttons held after the event: bit 0 left, bit 1 right
  uint8_t mouse_bits;  // Mouse: the driver's event bits above
  int16_t x, y;        // pointer position in pixels after the event
  uint32_t time_ms;    // when it happened (monotonic ms; double clicks use it)
  int8_t wheel_y;      // Mouse: wheel notches, > 0 turned away from the user
  int8_t wheel_x;      // Mouse: sideways wheel notches, > 0 to the right
};

// Takes the next input, waiting up to wait_ms for one. Also presents the
// frame when it changed, and runs the input script (ORVINDALE_SCRIPT).
// Quit is the window's close button.
bool poll_host_event(HostEvent& out, int wait_ms);

// Puts input in the same queue the window feeds (tests).
void push_host_event(const HostEvent& e);
// While the program waits on something else (a program it started), lets
// the window system's messages to the window be answered, so the window is
// never taken for hung; input stays queued.
void keep_window_served();

// Where the pointer is and which buttons are held, as of the last event
// taken; the pointer is kept within the bounds.
struct PointerState {
  int16_t x, y;
  uint8_t buttons;
};
PointerState pointer_state();
void set_pointer_bounds(int x1, int y1, int x2, int y2);
void warp_pointer(int x, int y);

uint8_t shift_flags();  // as of the last event taken
uint32_t monotonic_ms();

}  // namespace platform
