/*
 * Defines the menu bar's menus and items and keeps their check marks and grey states. Each
 * function changes flags in pdm or choices and then reinstalls root_menu. Reinstalling also puts
 * the menu's hot spots on the stack, so disable_enable_menus takes the scroll bars' hot spots off
 * first and pushes them back afterwards. It pushes them in the same order they had and with the
 * same sleep state.
 */
#include "ui/menubar.h"

#include <initializer_list>

#include "core/screen.h"
#include "toolkit/keys.h"
#include "ui/scrlbars.h"

namespace ui {

using toolkit::item_rec;
using toolkit::kAltE;
using toolkit::kAltF;
using toolkit::kAltG;
using toolkit::kAltM;
using toolkit::kAltT;
using toolkit::kAltW;
using toolkit::kItemChecked;
using toolkit::kItemDisabled;
using toolkit::kItemSeparator;
using toolkit::pd_menu_rec;

// The menus open with Alt and their letter.
pd_menu_rec pdm[6] = {
    {0, kAltF, 0, 8, "File"},   {0, kAltE, 8, 12, "Edit"}, {0, kAltW, 20, 9, "Window"},
    {0, kAltT, 29, 3, "Track"}, {0, kAltG, 32, 5, "Goto"}, {0, kAltM, 37, 12, "Misc"},
};

// An item's position is its menu event code. Each pdm entry gives its first item and item count
// here (File 0 and 8, Window 20 and 9, Misc 37 and 12), and the counts add up to kMenuItems.
item_rec choices[kMenuItems] = {
    {0, 'N', "New             ALT-N"},
    {0, 'O', "Open...         ALT-O"},
    {0, 'S', "Save            ALT-S"},
    {0, 'a', "Save as..."},
    {kItemSeparator, 'P', "Print staff...  ALT-P"},
    {kItemSeparator, 'h', "Shell"},
    {kItemSeparator, 'O', "About Orvindale"},
    {0, 'Q', "Quit            ALT-Q"},
    {kItemSeparator, 'U', "Undo           ALT-Z or F2"},
    {0, 't', "Cut...         ALT-X"},
    {0, 'C', "Copy...        ALT-C"},
    {kItemSeparator, 'P', "Paste...       ALT-V"},
    {0, 'Q', "Quantize..."},
    {0, 'T', "Transpose..."},
    {kItemSeparator, 'S', "Slide..."},
    {0, 'F', "From time = Now time    F3"},
    {0, 'h', "Thru time = Now time    F4"},
    {0, 'e', "Set From time..."},
    {0, 'i', "Set Thru time..."},
    {0, 'o', "From = Start/Thru = End  ALT-A"},
    {kItemChecked, 'T', "Track       F5"},
    {0, 'x', "Mixer       F6"},
    {0, 'M', "Measure     F7"},
    {0, 'P', "Piano Roll  F8"},
    {0, 'N', "Note        F9"},
    {kItemSeparator, 'E', "Event       F10"},
    {0, 'V', "Velocity    ALT-Y"},
    {0, 'B', "Pitch Bend"},
    {0, 'C', "Controllers"},
    {0, 'C', "Copy track..."},
    {0, 'K', "Kill"},
    {0, 'g', "Change.."},
    {0, 'T', "Time..."},
    {0, 'F', "From time"},
    {0, 'u', "Thru time"},
    {0, 'B', "Beginning   HOME"},
    {0, 'E', "End         END"},
    {0, 'M', "Metronome..."},
    {0, 'A', "Audition Metronome  ALT-H"},
    {kItemChecked, 'U', "MIDI THRU"},
    {0, 'B', "MIDI Input Bump..."},
    {kItemChecked, 'w', "Auto-rewind"},
    {0, 'R', "Record filter..."},
    {kItemSeparator, 'S', "Sync..."},
    {0, 'K', "Key signature..."},
    {kItemSeparator, 'T', "Time signature..."},
    {kItemSeparator, 'G', "Guess rest..."},
    {kItemSeparator, 'V', "Velocity default..."},
    {0, 'P', "PANIC BUTTON        ALT-1"},
};

namespace {
toolkit::menu_bar_rec menu = {6, pdm};
toolkit::item_list_rec selections = {kMenuItems, choices};
toolkit::menu_dim_rec root_bdim = {};
}  // namespace

// The one structure passed to set_root_menu after any change to pdm or choices.
toolkit::menu_def root_menu = {&menu, &selections, &root_bdim};

// Clears the low twelve flag bits of each view's item, then checks only `view`. The view must lie
// in 0..kViewCount-1.
void set_view_check(int view) {
  for (int i = 0; i < core::kViewCount; ++i) choices[kWindowFirst + i].flags &= ~0x0FFF;
  choices[kWindowFirst + view].flags |= kItemChecked;
  toolkit::set_root_menu(&root_menu);
}

// A non-zero flag enables both items and zero greys both.
void set_print_menu(int flag) {
  for (int item : {kPrintStaffItem, kGuessRestItem}) {
    if (flag) {
      choices[item].flags &= ~kItemDisabled;
    } else {
      choices[item].flags |= kItemDisabled;
    }
  }
  toolkit::set_root_menu(&root_menu);
}

// XOR flips the five menus, so calling it again restores them. The Window menu (2) stays usable.
void disable_enable_menus() {
  for (int m : {0, 1, 3, 4, 5}) pdm[m].flags ^= kItemDisabled;
  // The menu's hot spots go on top of the stack: the bars' spots come off
  // first and go back above them, as they were.
  const bool horz = h_hot_left_arrow_ptr != nullptr;
  // Read before the spots come off, because pushing them back leaves them awake. Bit 0 clear on
  // the left-arrow spot means the horizontal spots were disabled, and they are disabled again
  // after the push.
  const bool horz_asleep = horz && !(h_hot_left_arrow_ptr->flags & 1);
  const bool vert = v_bar.pushed;
  // Popped vertical first and horizontal second, the reverse of the order they go back on.
  if (vert) pop_vert_scroll_hot_spots();
  if (horz) pop_horz_scroll_hot_spots();
  toolkit::set_root_menu(&root_menu);
  if (horz) {
    push_horz_scroll_hot_spots();
    if (horz_asleep) disable_horz_hot_spots();
  }
  if (vert) push_vert_scroll_hot_spots();
}

// Flips only the mark. Any value tied to the item is the caller's to change.
void toggle_item_check(int item) {
  choices[item].flags ^= kItemChecked;
  toolkit::set_root_menu(&root_menu);
}

}  // namespace ui
