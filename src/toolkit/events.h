// The event queue, the mouse and hot spots.
#pragma once
#include <cstdint>

namespace platform {
struct HostEvent;
}

namespace toolkit {

// Event flags.
enum : int16_t {
  kEvKey = 2,
  kEvPress = 4,
  kEvMenu = 8,  // a menu item chosen (scan 216)
  kEvDouble = 0x100,
};
// Markers carried in the scan byte.
enum : uint8_t {
  kMarkMenu = 216,
  kMarkDialog = 218,
  kMarkView = 219,
};

// A turn of the mouse wheel is a click on a scroll bar's arrow (marker
// kMarkView): these are the codes of the bars' up, down, left and right
// arrows. The wheel takes the vertical bar, or the horizontal one where
// there is no vertical bar; a sideways wheel, or the wheel with Shift held,
// takes the horizontal bar.
enum : uint8_t {
  kUpArrowCode = 248,
  kDownArrowCode = 249,
  kLeftArrowCode = 240,
  kRightArrowCode = 241,
};

struct event {
  uint8_t code;     // character, hot-spot or menu-item code
  uint8_t scan;     // scan code or marker
  int16_t shift;    // shift flags at a key
  int16_t clock;    // BIOS ticks when queued
  uint8_t buttons;  // bit 0 left, bit 1 right
  uint8_t mouse_bits;
  int16_t x, y;  // pixels
  int16_t flags;
};

// Rewritten at every mouse-driver call. The programs clear bit 0 (moved)
// of `bits` once they have acted on a movement.
struct mouse_state_rec {
  uint8_t buttons;
  uint8_t bits;
  int16_t x, y;
};
extern mouse_state_rec mouse_state;

// mode 1 waits for an event; mode 0 returns nullptr when none is queued.
// The record stays valid until the next call.
event* get_event(int mode);
// The clock get_event's waits for host input go by: the time now, and a
// poll that waits up to wait_ms for one host event and takes it. The
// platform's monotonic clock and input poll unless a test puts in a clock
// on which no real time passes; nullptr puts the platform's back.
struct input_clock {
  uint32_t (*now_ms)();
  bool (*poll)(platform::HostEvent& out, int wait_ms);
};
void set_input_clock(const input_clock* clock);
void flush_event_q();
void halt_q();
void init_mouse();

int mouse_reset();  // 0: no mouse
void mouse_set_bounds(int x1, int y1, int x2, int y2);
void mouse_show_crsr();
void mouse_hide_crsr();  // nested: every hide needs a show
// The pointer hidden for the life of a drawing block.
struct hidden_pointer {
  hidden_pointer() { mouse_hide_crsr(); }
  ~hidden_pointer() { mouse_show_crsr(); }
  hidden_pointer(const hidden_pointer&) = delete;
  hidden_pointer& operator=(const hidden_pointer&) = delete;
};
void mouse_set_crsr(int x, int y);
struct button_press_info {
  int16_t count;
  int16_t x, y;  // where the last press was
};
int mouse_get_button_press_info(int button, button_press_info* out);
// One step of following a drag: takes mouse input until the pointer has
// moved or the left button is up; true while the button is held, *moved
// when the pointer moved. A move and the release can arrive in one batch,
// so a caller still applies the position found after the release.
bool drag_step(bool* moved);

struct hot_spot {
  int16_t left, top, right, bottom;  // pixels
  uint8_t code;
  uint8_t marker;
  uint8_t reserved0;
  uint8_t flags;  // bit 0: active
  uint8_t reserved1[2];
};
// Returns the index of the pushed hot spot, -1 when the stack is full.
int push_hot_spot(const hot_spot* spot);
void pop_hot_spots(int n);
void sleep_all_hot_spots();
void wake_hot_spots();
int hot_spot_count();
int current_hot_spot();            // the one under the pointer, -1 for none
hot_spot* hot_spot_at(int index);  // stays put while the spot is on the stack

// Between the toolkit's event queue, hot spots and menus; the programs do
// not call these.
bool take_queued_event(event* out);  // the oldest queued event, without host input
// Brings the mouse state, the pointer and the press counts up to date with
// one host mouse event; returns bit 0 / bit 1 when its left / right press
// completes a double click.
int track_host_mouse(const platform::HostEvent& h);
void forget_double_click();
void queue_quit_key();  // the window's close button, as Alt-Q
bool pointer_shown();
int pointer_x();
int pointer_y();
int hot_spot_under(int x, int y);                 // newest awake, active spot holding the point; -1
int hot_spot_with(uint8_t marker, uint8_t code);  // newest awake, active spot of that kind; -1
bool hot_spots_asleep();                          // a sleep is in effect
void refresh_hot_spot_highlight();        // after the pointer, its visibility or the stack changed
void hold_hot_spot_highlight(bool hold);  // no highlight while a pull-down is open

}  // namespace toolkit
