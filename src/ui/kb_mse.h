// Menus, hot keys and mouse clicks to commands.
#pragma once
#include <cstdint>

#include "toolkit/menus.h"

namespace ui {

inline constexpr int kMenuItems = 49;

extern toolkit::menu_def root_menu;
extern toolkit::pd_menu_rec pdm[6];
extern toolkit::item_rec choices[kMenuItems];
// One command per menu item; an entry not yet wired is null.
using command_fn = void (*)();
extern command_fn menu_commands[kMenuItems];

// Runs the command of menu item `index` (a menu event's code).
void run_menu_command(int index);

int check_kb(int scan, int code);
// Screen point in pixels; kind 0 idle, 1 while the transport runs.
int16_t check_mouse_pos(int x, int y, int kind, int buttons, int flags);

// Menu state.
void set_view_check(int view);
void set_print_menu(int flag);
void disable_enable_menus();
void set_midi_thru();
void set_auto_rewind();

extern int16_t midi_thru_mode;
extern int16_t auto_rewind;

}  // namespace ui
