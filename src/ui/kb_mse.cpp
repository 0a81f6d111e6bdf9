/*
 * Holds the sequencer's menu data and turns menu picks and hot keys into commands. A static object
 * fills the command table before main runs. run_menu_command calls the command for an item index
 * and beeps when that entry is null. check_kb turns a key into one value and looks it up in a
 * table of keys that work in every view, some of which only beep while the transport runs. The
 * menu-state functions change item or menu flags and then reinstall root_menu, so every change
 * needs a set_root_menu call before it shows.
 */
#include "ui/kb_mse.h"

#include "core/orvindal.h"
#include "core/routines.h"
#include "edit/do_pop.h"
#include "edit/undo.h"
#include "engine/ctimer.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "ui/dialogs.h"

namespace ui {

using toolkit::item_rec;
using toolkit::kItemChecked;
using toolkit::kItemDisabled;
using toolkit::kItemSeparator;
using toolkit::pd_menu_rec;

// Both start at 1, matching the kItemChecked marks on the MIDI THRU and Auto-rewind items, so each
// toggle keeps a value and its mark in step.
int16_t midi_thru_mode = 1;
int16_t auto_rewind = 1;

// Alt+letter opening keys: the scan code in the high byte.
pd_menu_rec pdm[6] = {
    {0, 0x2100, 0, 8, "File"},   {0, 0x1200, 8, 12, "Edit"}, {0, 0x1100, 20, 9, "Window"},
    {0, 0x1400, 29, 3, "Track"}, {0, 0x2200, 32, 5, "Goto"}, {0, 0x3200, 37, 12, "Misc"},
};

// An item's position is its menu event code and its index into menu_commands. Each pdm entry names
// its first item and how many it has (File 0 and 8, Edit 8 and 12, up to Misc 37 and 12), and
// these counts sum to the 49 items.
item_rec choices[kMenuItems] = {
    {0, 'N', "New             ALT-N"},
    {0, 'O', "Open...         ALT-O"},
    {0, 'S', "Save            ALT-S"},
    {0, 'a', "Save as..."},
    {kItemSeparator, 'P', "Print staff...  ALT-P"},
    {kItemSeparator, 'D', "DOS shell"},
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

// Positions in choices of the items whose flags the program changes.
enum : int { kPrintStaffItem = 4, kWindowFirst = 20, kMidiThruItem = 39, kAutoRewindItem = 41,
             kGuessRestItem = 46 };
}  // namespace

// The one structure handed to set_root_menu after each change to pdm or choices.
toolkit::menu_def root_menu = {&menu, &selections, &root_bdim};

// Zero-initialised as a static, so every entry the wiring leaves out stays null and beeps when
// picked.
command_fn menu_commands[kMenuItems] = {};

namespace {
// Commands wired so far; the others join as their parts of the program are
// built.
struct wiring {
  // Runs during static initialisation, before main. Each index is the item's position in choices:
  // 0 is New, 7 Quit, 39 MIDI THRU.
  wiring() {
    menu_commands[0] = store::new_seq;
    menu_commands[6] = do_about;
    menu_commands[7] = core::bye;
    menu_commands[8] = edit::undo;
    menu_commands[15] = store::from_equal_now;
    menu_commands[16] = store::thru_equal_now;
    menu_commands[17] = edit::do_set_from_time;
    menu_commands[18] = edit::do_set_thru_time;
    menu_commands[19] = store::start_to_end;
    menu_commands[32] = edit::do_get_now_time;
    menu_commands[33] = store::goto_from_time;
    menu_commands[34] = store::goto_thru_time;
    menu_commands[35] = store::goto_beginning;
    menu_commands[36] = store::goto_end;
    menu_commands[39] = set_midi_thru;
    menu_commands[41] = set_auto_rewind;
  }
} wire;
}  // namespace

// An index outside 0..48 does nothing and makes no beep.
void run_menu_command(int index) {
  if (index < 0 || index >= kMenuItems) return;
  if (menu_commands[index]) {
    menu_commands[index]();
  } else {
    core::beep_it();
  }
}

namespace {

// Keys that mean the same in every view. `refused`: while the transport
// runs the key only beeps.
struct global_key {
  int key;
  bool refused;
  command_fn command;
};
// Searched in order and the first match wins. Two keys can lead to the same command, as Alt-Z and
// F2 both do.
const global_key kGlobalKeys[] = {
    {0x1000, true, core::bye},                // Alt-Q
    {0x1E00, true, store::start_to_end},      // Alt-A
    {0x3100, true, store::new_seq},           // Alt-N
    {0x2C00, true, edit::undo},               // Alt-Z
    {0x3C00, true, edit::undo},               // F2
    {0x3D00, true, store::from_equal_now},    // F3
    {0x3E00, true, store::thru_equal_now},    // F4
};

// Home in the scan*256 form. It is handled on its own because while the transport runs it is
// dropped without a beep.
constexpr int kHome = 0x4700;

}  // namespace

// Every path shown returns 0.
int check_kb(int scan, int code) {
  int key;
  if (scan == toolkit::kMarkView) {
    // Scroll-bar hot spots join here with the scroll bars.
    return 0;
  }
  // A non-zero character code is used as it is. Otherwise the scan code moves to the high byte,
  // the form that kGlobalKeys and the pdm keys use.
  key = code ? code : scan * 256;
  bool running = engine::PLAY_RECORD.load(std::memory_order_relaxed) != 0;
  if (key == kHome) {
    if (!running) store::goto_beginning();
    return 0;
  }
  for (const global_key& g : kGlobalKeys) {
    if (g.key != key) continue;
    if (running && g.refused) {
      core::beep_it();
    } else {
      g.command();
    }
    return 0;
  }
  // View keys go to the views as they are built.
  return 0;
}

int16_t check_mouse_pos(int, int, int, int, int) { return 0; }

// Clears the low twelve flag bits of all nine Window items, then checks only `view`. The view must
// be 0..8 to stay inside the Window items.
void set_view_check(int view) {
  for (int i = 0; i < 9; ++i) choices[kWindowFirst + i].flags &= ~0x0FFF;
  choices[kWindowFirst + view].flags |= kItemChecked;
  toolkit::set_root_menu(&root_menu);
}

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

// XOR flips the five menus, so a second call restores them. The Window menu (2) is never touched.
void disable_enable_menus() {
  for (int m : {0, 1, 3, 4, 5}) pdm[m].flags ^= kItemDisabled;
  toolkit::set_root_menu(&root_menu);
}

void set_midi_thru() {
  midi_thru_mode = !midi_thru_mode;
  choices[kMidiThruItem].flags ^= kItemChecked;
  toolkit::set_root_menu(&root_menu);
}

void set_auto_rewind() {
  auto_rewind = !auto_rewind;
  choices[kAutoRewindItem].flags ^= kItemChecked;
  toolkit::set_root_menu(&root_menu);
}

}  // namespace ui
