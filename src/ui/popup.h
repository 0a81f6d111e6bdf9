// Modal dialogs run from static tables of item records.
#pragma once
#include <cstdint>

namespace ui {

enum : uint8_t {
  kCheckBox = 1,
  kRadio = 2,
  kFlipField = 3,
  kTextField = 4,
  kLabel = 5,
  kMessageLine = 6,
};

// Hot-spot codes of the buttons; items use 100 + their index.
enum : int16_t {
  kCancelCode = 0,
  kOkCode = 1,
  kChoiceCode = 2,  // a question's own buttons: 2, 3, ...
  kNoHotSpot = 999,
};

struct popup_item;
using char_check_fn = int (*)(const char* typed);
using exit_check_fn = int (*)(char* text, popup_item* item);

struct popup_item {
  int16_t x, y;  // lower-left, from the dialog's lower-left corner
  uint8_t kind;
  uint8_t group;  // radio-button group
  int16_t width;  // characters, flip and text fields
  void* data;     // int16_t for check boxes and radios; a text for fields
  const char* const* flip_list;
  int16_t num_choices;
  uint8_t shift_step;
  char label[81];  // a message line may run the width of the screen
  int16_t gap;
  int16_t id;
  char_check_fn char_check;
  exit_check_fn exit_check;
};

// The buttons of a dialog: 1 is OK alone, 2 OK and CANCEL, and this one YES
// and NO (taken as OK and CANCEL).
inline constexpr int kYesNoButtons = 3;

// Runs a dialog centred on the screen: 1 for OK or Enter, 0 for CANCEL,
// Escape or no memory; on 0 every variable holds its value from the call.
int16_t get_from_popup(int width, int height, const char* title, int buttons, popup_item* items,
                       int count);

// A question with its own buttons (at most kMaxChoices), left to right: the
// index of the one pressed (Enter: the first), or -1 for Escape.
inline constexpr int kMaxChoices = 6;
int get_choice_from_popup(int width, int height, const char* title, const char* const* buttons,
                          int num_buttons, popup_item* items, int count);
// How wide those buttons stand in a row, in logical units.
int choice_buttons_width(const char* const* buttons, int num_buttons);

void make_popup_hot_spot(int x1, int y1, int x2, int y2, int code);
void draw_x(int x, int y, int erase);
void draw_pu_box_cursor(int erase, int item, int left, int bottom);
// A text field and its label at (x, y), with its hot spot.
void draw_popup_text(int x, int y, int font, const char* text, const char* label, int width,
                     int code);
// A flip field: label, value (the text as shown) and arrows, with three hot
// spots; gap_and_code holds the gap in its low and the id in its high 16 bits.
void draw_popup_plus_minus(int x, int y, int font, const char* text, int width, const char* label,
                           int32_t gap_and_code);

// Where an item's value starts, from the item's x: after the label and the
// gap of a flip field, or 20 units after the label of a text field.
int popup_value_offset(const popup_item& item);
// From a flip field's value start to its arrows box.
int popup_arrows_offset(int width);

// Called whenever a dialog or its field editor is about to wait for input
// (background work; tests look at the screen and feed the next input from
// it). Null for none.
void set_popup_idle(void (*fn)());
void popup_idle();

// The focused item of the open dialog.
extern int popup_focus;

}  // namespace ui
