// OrviSet's one screen: the interface, printer, colour and metronome
// fields, the help box and the metronome test.
#pragma once
#include <cstdint>

#include "ui/getflip.h"

namespace setup {

// Items of the screen: three headings and fifteen fields. The MIDI ports
// come last in the list; on the screen they stand in the free rows at the
// end of the interface group (output) and of the display group (input).
inline constexpr int kNumItems = 18;
inline constexpr int kNumFields = 15;

enum : int {
  kFieldInterface = 0,
  kFieldInterrupt = 1,
  kFieldAddress = 2,
  kFieldPort = 3,
  kFieldComp = 4,
  kFieldPrinterType = 5,
  kFieldPrinterPort = 6,
  kFieldColorSet = 7,
  kFieldAccentNote = 8,
  kFieldAccentVel = 9,
  kFieldNormalNote = 10,
  kFieldNormalVel = 11,
  kFieldChannel = 12,
  kFieldMidiOut = 13,
  kFieldMidiIn = 14,
};

struct setup_field {
  const char* label;
  int16_t y;
  int16_t width;  // characters of the value
  char* text;     // the field of interface::surec it edits
  int16_t size;   // bytes of that field
  ui::flip_list_t list;
  int16_t count;  // entries of the list, its type entry included
  bool typed;     // Enter or a double click opens it for typing
  bool active;    // false while greyed
};
extern setup_field fields[kNumFields];

// Where things are, in logical units.
inline constexpr int kLabelX = 70;
inline constexpr int kValueX = 600;
inline constexpr int kHeadingX = 30;
// The "-" and "+" buttons stand left of the value, at this y offset.
inline constexpr int kMinusX = 510, kPlusX = 550, kButtonW = 30;
inline constexpr int kHelpLeft = 905, kHelpRight = 1275, kHelpTop = 905, kHelpBottom = 230;
inline constexpr int kStopLeft = 800, kStopRight = 920, kPlayLeft = 1020, kPlayRight = 1140;
inline constexpr int kButtonBottom = 50, kButtonTop = 110;

// Hot-spot codes (marker toolkit::kMarkView): field i's value 10 + 3i, its
// "+" 11 + 3i, its "-" 12 + 3i; the transport buttons below.
enum : int {
  kCodePlay = 1,
  kCodeStop = 2,
  kCodeFieldBase = 10,
};

// The field the cursor box stands on.
extern int16_t current_field;
// The font of the help texts (the dialog font when none was opened).
extern int help_fh;

// Draws the screen items, puts the cursor on field 0 with its help, greys
// the fields the interface does not use and draws the test area.
void do_setup(int count);
// A hot-spot event of the screen: code and whether it was a double click.
void do_setup_event(int code, bool double_click);
// A key on the screen (character, or scan code x 256 for extended keys).
void do_setup_kb_event(int key);

void gray_out_fields(const char* interface_text);
void change_port_items(int parallel);
void change_colors(const char* set_name);

void draw_transport_buttons();
void redraw_button(int x1, int y1, int x2, int y2, const char* text, int colour);
void draw_metro(int state);  // 0 blank, 1 pendulum left, 2 right
void disp_help(int field);
void clear_help();
void clear_transport();

// The screen's hot spots off the stack (before the program leaves).
void pop_setup_hot_spots();

// The metronome test: clicks until STOP. Returns 1, or -1 when the
// interface could not be set up (the error box has been shown).
int metro_test();
// Called whenever the screen waits during the test (tests feed input here).
void set_setup_idle(void (*fn)());

// The record's texts as the screen's lists spell them, and the choice lists
// set for its interface; run once after the file is read.
void fit_record_to_lists();

// The MIDI ports this machine offers now, as the port fields list them:
// the record's own choice is kept in the list when it is not found.
void list_port_items();
// What a port field shows: its text, or the program's default for an
// empty one.
const char* port_shown(int field);

}  // namespace setup
