// Pull-down menus.
#pragma once
#include <cstdint>

namespace toolkit {

enum : int16_t {
  kItemDisabled = 0x0100,
  kItemChecked = 0x0400,
  kItemSeparator = 0x1000,
};

struct pd_menu_rec {
  int16_t flags;  // 0x0100: disabled
  int16_t key;    // opening key: Alt+letter, scan code in the high byte
  int16_t first;  // index of the first item
  int16_t count;
  const char* title;
};
struct menu_bar_rec {
  int16_t count;
  pd_menu_rec* pdm;
};
struct item_rec {
  int16_t flags;
  int16_t mnemonic;  // the letter that picks the item while its menu is open
  const char* text;
};
struct item_list_rec {
  int16_t count;
  item_rec* items;
};
struct menu_dim_rec {  // the toolkit's own; the programs leave it zero
  int16_t reserved[8];
};
struct menu_def {
  menu_bar_rec* bar;
  item_list_rec* items;
  menu_dim_rec* dim;
};

void init_auto_gfx_menu(int a, int b, int c, int font, int width, int height);
void reset_auto_cs_layout(int mode);
// Installs or re-installs the menu bar and draws it; call again after
// changing flags.
void set_root_menu(menu_def* def);
void clear_menus();  // closes an open pull-down
// Height of the menu bar in pixels (the programs draw below logical 918).
int menu_bar_height();

// Called while an open pull-down waits for input (background work; tests
// look at the screen and feed the next input from it).
void set_menu_idle(void (*fn)());
// The open pull-down's menu, -1 when none is open; where its item k (from 0
// within the pull-down) lies, in pixels, inclusive.
int open_menu();
bool open_menu_item_rect(int k, int* left, int* top, int* right, int* bottom);
// Where the title of menu m lies in the bar, in pixels, inclusive.
bool menu_title_rect(int m, int* left, int* top, int* right, int* bottom);

// Used by get_event: when `e` opens a pull-down (its Alt key, or a left
// press on its title) the pull-down runs until it closes. Returns false when
// `e` is not the menu's; otherwise true, with *e replaced by the chosen
// item's event (flags kEvMenu) or, when nothing was chosen, flags 0.
struct event;
bool run_menu_for(event* e);

}  // namespace toolkit
