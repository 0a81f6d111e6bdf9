// The menu bar of the sequencer: its menus, items, check marks and grey
// items. Which command an item runs is the dispatcher's business.
#pragma once

#include "toolkit/menus.h"

namespace ui {

inline constexpr int kMenuItems = 49;

// Items whose state the program changes.
enum : int {
  kPrintStaffItem = 4,
  kWindowFirst = 20,  // the nine views, in view order
  kMidiThruItem = 39,
  kAutoRewindItem = 41,
  kGuessRestItem = 46
};

extern toolkit::menu_def root_menu;
extern toolkit::pd_menu_rec pdm[6];
extern toolkit::item_rec choices[kMenuItems];

// The Window menu's check mark on `view`.
void set_view_check(int view);
// Print staff and Guess rest, which only the notation view offers.
void set_print_menu(int flag);
// Greys or restores the menus that the transport refuses while it runs.
void disable_enable_menus();
// Flips an item's check mark (MIDI THRU, Auto-rewind).
void toggle_item_check(int item);

}  // namespace ui
