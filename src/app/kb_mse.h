// Menus, hot keys and mouse clicks to commands.
#pragma once
#include <cstdint>

#include "core/screen.h"
#include "ui/menubar.h"

namespace app {

// One command per menu item; an item without one (null) beeps.
using command_fn = void (*)();
extern command_fn menu_commands[ui::kMenuItems];

// Runs the command of menu item `index` (a menu event's code).
void run_menu_command(int index);

int check_kb(int scan, int code);
// Screen point in pixels; kind 0 idle, 1 while the transport runs. 1 when
// the stop button was hit.
int16_t check_mouse_pos(int x, int y, int kind, int buttons, int flags);

// The editable fields of the bottom panel, at a logical point; `dbl` is set
// for a double click.
void do_tempo_box(int x, int y, int dbl);
void do_title_box(int dbl);

// The hot-key help screen.
void help_me();
void do_help();

// What each view does with the clicks and keys handed to it, by
// screen_view: a click gives the point and its button code (0 single left,
// 1 left double click, 2 right press; the graphic views get 1 for any double
// click), a key gives x = y = 0 and the key's code (at least 0x0D). Null
// for a view that takes nothing.
using view_fn = void (*)(int x, int y, int font, int action);
extern view_fn view_handler[core::kViewCount];

// Every beep of the dispatcher goes through here.
extern void (*dispatch_beep)();

// The Misc menu's switches: the setting and its check mark.
void set_midi_thru();
void set_auto_rewind();

}  // namespace app
