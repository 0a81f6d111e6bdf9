/*
 * Runs the standalone setup program: run() reads the setup file, takes over the break keys, checks
 * for a mouse and a video mode, then builds the screen and loops forever on events. Menu picks,
 * keys and presses in the setup view are sent to save, about, quit or the setup screen's own
 * handlers. Every way out goes through leave(), which undoes the start-up steps in reverse and
 * exits.
 */
#include "setup/orviset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/screen.h"
#include "core/setupfile.h"
#include "interface/intrface.h"
#include "interface/report.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/irq.h"
#include "platform/midi_cable.h"
#include "setup/setupscr.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"
#include "ui/gettext.h"
#include "ui/messages.h"
#include "ui/popup.h"

namespace setup {

const char* const version_num = "1.50";

namespace {

toolkit::pd_menu_rec pdm[1] = {{0, toolkit::kAltF, 0, 3, "File"}};
// Item order matters: a menu pick arrives as its index here and is used directly as an index into
// kMenuCommands.
toolkit::item_rec choices[3] = {
    {0, 'S', "Save            ALT-S"},
    {toolkit::kItemSeparator, 'A', "About OrviSet"},
    {0, 'Q', "Quit            ALT-Q"},
};
toolkit::menu_bar_rec menu = {1, pdm};
toolkit::item_list_rec selections = {3, choices};
toolkit::menu_dim_rec dim = {};

void save_command() {
  save_setup();
}
using command_fn = void (*)();
// Same order as choices: 0 Save, 1 About, 2 Quit.
const command_fn kMenuCommands[3] = {save_command, do_about, bye};

platform::isr_t old_break_vector = nullptr;
platform::isr_t old_ctrl_c_vector = nullptr;
bool break_handlers_installed = false;

void ignore_break() {}

// The old vectors are kept so restore_break_handlers can put them back on exit; the flag makes a
// restore without an install do nothing.
void install_break_handlers() {
  old_break_vector = platform::getvect(0x1B);
  old_ctrl_c_vector = platform::getvect(0x23);
  platform::setvect(0x1B, ignore_break);
  platform::setvect(0x23, ignore_break);
  platform::ignore_break_signals();
  break_handlers_installed = true;
}

void restore_break_handlers() {
  if (!break_handlers_installed) return;
  platform::setvect(0x1B, old_break_vector);
  platform::setvect(0x23, old_ctrl_c_vector);
  platform::restore_break_signals();
  break_handlers_installed = false;
}

// Only errors that are not disk errors set crit_err_flag; a disk error is just reported.
void critical_error(bool is_disk, int) {
  ui::msg_critical_err(is_disk ? "Critical Disk Error" : "Critical error");
  if (!is_disk) core::crit_err_flag = 1;
}

// A box of label lines only, centred line by line, OK alone.
ui::popup_item box_lines[4];
// Lines beyond the fourth are dropped. The box is sized from the first label and the line count,
// and line i sits at height - 100 - 30*i, so for a height of 300 the lines are at 200, 170 and
// 140.
int16_t line_box(const char* title, std::initializer_list<const char*> lines) {
  toolkit::clear_menus();
  int n = 0;
  for (const char* text : lines) {
    if (n == 4) break;
    ui::popup_item& it = box_lines[n++];
    it = ui::popup_item{};
    it.kind = ui::kMessageLine;
    it.id = ui::kNoHotSpot;
    it.num_choices = -1;
    std::snprintf(it.label, sizeof it.label, "%s", text);
  }
  int width, height;
  ui::find_size_of_box(&width, &height, box_lines[0].label, n);
  for (int i = 0; i < n; ++i) {
    box_lines[i].x = static_cast<int16_t>(ui::center_text(width, box_lines[i].label));
    box_lines[i].y = static_cast<int16_t>(height - 100 - 30 * i);
  }
  return ui::get_from_popup(width, height, title, 1, box_lines, n);
}

void load_palette() {
  for (int i = 0; i < 16; ++i) {
    const core::rgb_level& c = core::big_color_palette[i];
    toolkit::map_EGA_palette(i, i);
    toolkit::set_vga_color(i, c.red, c.green, c.blue);
  }
}

// Closes the MIDI interface and event queue before the break handlers and text mode are restored,
// then exits with code.
[[noreturn]] void leave(int code) {
  interface::close_midi_interface();
  toolkit::halt_q();
  restore_break_handlers();
  toolkit::screen(0);
  std::exit(code);
}

}  // namespace

toolkit::menu_def setup_menu = {&menu, &selections, &dim};

void msg_interface_err() {
  line_box(ui::message_error_title, {"Error setting up MIDI interface"});
}

void do_about() {
  char version[32];
  std::snprintf(version, sizeof version, "Version %s", version_num);
  line_box("About OrviSet", {"OrviSet", "Setup program for Orvindale", version});
}

int save_setup() {
  toolkit::clear_menus();
  std::FILE* file = platform::dos_fopen(core::setup_file_path(), "w");
  if (!file) {
    ui::msg_file_open_err(core::setup_file_path());
    return -1;
  }
  ui::msg_saving_file();
  // The result is -1 if either the stream write or the close fails.
  int result = core::save_setup_stream(file);
  // A write that failed at the disk has been reported by the critical-error
  // handler from here.
  if (platform::dos_fclose(file) != 0) result = -1;
  ui::clear_message();
  return result;
}

void bye() {
  if (!ui::msg_quit()) return;
  leave(0);
}

// Leaves at once, without the quit question bye() asks.
void fatal_bye() {
  leave(0);
}

void check_kb(int scan, int character) {
  // A key with a character is taken as that character; one without is its scan code times 256, so
  // scan 0x1F with character 0 becomes 0x1F00.
  int key = character ? character : scan * 256;
  if (key == toolkit::kAltQ) {
    bye();
  } else if (key == toolkit::kAltS) {
    save_setup();
  } else {
    do_setup_kb_event(key);
  }
}

bool main_loop_step() {
  using namespace toolkit;
  event* e = get_event(0);
  if (!e) return false;
  if (e->flags == kEvKey) {
    check_kb(e->scan, e->code);
  } else if (e->scan == kMarkMenu) {
    // The bound check keeps a stray menu code from indexing past the three commands.
    if (e->code < 3) kMenuCommands[e->code]();
  } else if ((e->flags & kEvPress) && e->scan == kMarkView) {
    do_setup_event(e->code, (e->flags & kEvDouble) != 0);
  }
  return true;
}

void start_screen() {
  toolkit::init_auto_gfx_menu(1, 0, 3, core::dflt_fh, 640, 480);
  // Drawing uses a 1280 x 960 logical space mapped onto the 640 x 480 screen.
  toolkit::logical_int_view(0, 959, 1279, 0);
  ui::char_space = ui::get_size_of_char(core::dflt_fh);
  {
    toolkit::hidden_pointer h;
    toolkit::box(0, 0, 1279, 959, toolkit::kFill | 15);
  }
  // The palette is loaded after the background box is drawn.
  load_palette();
  toolkit::reset_auto_cs_layout(0);
  toolkit::set_root_menu(&setup_menu);
  core::keys_fh = toolkit::open_mem_font(&toolkit::font_rmn1_11);
  // Without this font the program cannot go on, so it leaves at once; the help text shares the
  // same font handle.
  if (core::keys_fh == 0) {
    ui::msg_font_err(toolkit::font_rmn1_11.name);
    fatal_bye();
  }
  help_fh = core::keys_fh;
  platform::set_critical_error_handler(critical_error);
  interface::report.msg_debug_err = ui::msg_debug_err;
  interface::report.msg_interface_lost = ui::msg_interface_lost;
  do_setup(kNumItems);
}

void run() {
  // The sound libraries' own complaints would fill the terminal at every
  // start; what matters reaches the program's messages.
  platform::quiet_midi_libraries();
  // Each failure before the screen exists restores the break handlers itself, since leave() would
  // also try to close the interface and screen.
  ui::read_setup_file_or_exit();
  install_break_handlers();
  if (toolkit::mouse_reset() == 0) {
    ui::msg_nomouse_err();
    restore_break_handlers();
    std::exit(0);
  }
  core::dflt_fh = toolkit::set_video_mode();
  if (core::dflt_fh == 0) {
    ui::msg_video_err();
    restore_break_handlers();
    std::exit(0);
  }
  start_screen();
  toolkit::mouse_set_bounds(0, 0, 630, 470);
  toolkit::mouse_show_crsr();
  toolkit::flush_event_q();
  // Never returns; the program ends only through leave().
  for (;;) main_loop_step();
}

}  // namespace setup
