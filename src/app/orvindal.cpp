#include "app/orvindal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/kb_mse.h"
#include "core/routines.h"
#include "core/screen.h"
#include "core/setupfile.h"
#include "edit/cut_copy.h"
#include "edit/transfrm.h"
#include "edit/undo.h"
#include "editors/control.h"
#include "editors/noteview.h"
#include "editors/piano.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/midiplay.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "files/file_io.h"
#include "files/report.h"
#include "interface/intrface.h"
#include "interface/report.h"
#include "platform/backup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/install_dir.h"
#include "platform/irq.h"
#include "platform/memory.h"
#include "platform/midi_cable.h"
#include "record/rec_byte.h"
#include "store/debug.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/picture.h"
#include "toolkit/text.h"
#include "ui/dialogs.h"
#include "ui/get_dir.h"
#include "ui/gettext.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"
#include "views/event.h"
#include "views/measure.h"
#include "views/slider.h"
#include "views/track.h"

#ifndef ORV_DATA_DIR
#define ORV_DATA_DIR "data"
#endif

namespace app {

using core::dflt_fh;
using core::screen_view;

namespace {

constexpr const char* kTitlePicture = "title.pcx";

platform::isr_t old_break_vector = nullptr;
platform::isr_t old_ctrl_c_vector = nullptr;

void ignore_break() {}

void install_break_handlers() {
  old_break_vector = platform::getvect(0x1B);
  old_ctrl_c_vector = platform::getvect(0x23);
  platform::setvect(0x1B, ignore_break);
  platform::setvect(0x23, ignore_break);
  platform::ignore_break_signals();
}

void restore_break_handlers() {
  platform::setvect(0x1B, old_break_vector);
  platform::setvect(0x23, old_ctrl_c_vector);
  platform::restore_break_signals();
}

// The title picture lives beside the setup file, or in the installed
// program's data, or in the data of the source it was built from.
bool open_title(int* handle) {
  *handle = toolkit::open_fpic(kTitlePicture, 0);
  for (const char* dir : {platform::installed_data_directory(), ORV_DATA_DIR}) {
    if (*handle != 0 || !*dir) continue;
    std::string data = std::string(dir) + "/" + kTitlePicture;
    *handle = toolkit::open_fpic(data.c_str(), 0);
  }
  return *handle != 0;
}

// Until a key (consumed), a mouse button or five seconds.
void show_title() {
  int pic;
  if (!open_title(&pic)) {
    ui::msg_no_pic_file();
    fatal_bye();
  }
  toolkit::mouse_hide_crsr();
  int drawn = toolkit::put_fpic(0, 959, 80, 1, pic);
  toolkit::close_fpic(pic);
  if (!drawn) {
    toolkit::mouse_show_crsr();
    ui::msg_general_err("ROUTINES", 296);
    fatal_bye();
  }
  toolkit::flush_event_q();
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    toolkit::event* e = toolkit::get_event(0);
    if (e && (e->flags == toolkit::kEvKey || (e->flags & toolkit::kEvPress))) break;
  }
  toolkit::mouse_show_crsr();
}

void load_palette() {
  for (int i = 0; i < 16; ++i) {
    toolkit::map_EGA_palette(i, i);
    toolkit::set_vga_color(i, core::big_color_palette[i].red, core::big_color_palette[i].green,
                           core::big_color_palette[i].blue);
  }
}

void open_fonts() {
  if (const char* name = core::open_fonts()) {
    ui::msg_font_err(name);
    fatal_bye();
  }
}

// DOS's abort/retry prompt becomes a box; the failed call reports failure.
void critical_error(bool is_disk, int) {
  if (is_disk) {
    ui::msg_critical_err("Critical Disk Error");
  } else {
    ui::msg_critical_err("Critical error");
    core::crit_err_flag = 1;
  }
}

// The view on screen follows a new now time: the track sheet and the mixer
// only move their scroll bar; the views drawn from the now time redraw.
void goto_view() {
  if (screen_view == core::kTrackView || screen_view == core::kMixerView) {
    ui::update_horz_scroll_bar();
  } else {
    draw_screen();
  }
}

// The name the questions give the song: its file's, or "Untitled".
std::string song_name() {
  std::string path = files::song_file();
  if (path.empty()) return "Untitled";
  return path.substr(path.rfind('/') + 1);
}

int save_changes() {
  switch (ui::msg_save_changes(song_name().c_str())) {
    case ui::save_answer::save:
      return files::save() == 1 ? 1 : 0;
    case ui::save_answer::dont_save:
      files::drop_autosave();
      return 1;
    default:
      return 0;
  }
}

// What the song store asks of the screen and the message boxes.
void install_store_report() {
  store::reporter& r = store::report;
  r.msg_general_err = ui::msg_general_err;
  r.msg_debug_err = ui::msg_debug_err;
  r.msg_out_of_array_err = ui::msg_out_of_array_err;
  r.msg_got_data = ui::msg_got_data;
  r.msg_empty_track = ui::msg_empty_track;
  r.msg_same_track = ui::msg_same_track;
  r.msg_slide_err = ui::msg_slide_err;
  r.msg_load_warning = ui::msg_load_warning;
  r.save_changes = save_changes;
  r.msg_updating_data = ui::msg_updating_data;
  r.clear_message = ui::clear_message;
  r.beep_it = core::beep_it;
  r.clear_menus = toolkit::clear_menus;
  r.undo_clear_all = edit::undo_clear_all;
  r.set_popup_defaults = edit::set_popup_defaults;
  r.draw_screen = draw_screen;
  r.show_used = engine::show_used;
  r.show_measures = engine::show_measures;
  r.show_now_time = engine::show_now_time;
  r.show_from_time = engine::disp_from_time;
  r.show_thru_time = engine::disp_thru_time;
  r.draw_status_area = engine::disp_song_status;
  r.setup_note_table = engine::setup_note_table;
  r.clear_pending_programs = engine::clear_program_change;
  r.clear_track_screen = views::clear_track_screen;
  r.select_track_1 = views::select_track_1;
  r.redraw_track_row = [](int track) {
    if (screen_view == core::kMeasureView)
      views::redraw_measure_row(track);
    else
      views::redraw_track_row(track);
  };
  r.goto_view = goto_view;
  r.event_view_shown = [] { return screen_view == core::kEventView; };
  r.range_view_shown = [] {
    return screen_view == core::kEventView || screen_view == core::kMeasureView;
  };
  r.reset_view_positions = [] {
    views::reset_event_view();
    editors::reset_piano_positions();
    editors::reset_control_positions();
    editors::reset_note_positions();
    views::reset_measure_positions();
  };
  r.clear_slider_screen = views::clear_slider_screen;
  r.clear_piano_selection = editors::clear_sel;
  r.show_num_events = [](int track) { views::show_num_events(track, dflt_fh); };
}

void install_interface_report() {
  interface::report.msg_debug_err = ui::msg_debug_err;
  interface::report.msg_interface_lost = ui::msg_interface_lost;
}

// What the transport asks of the screen; the views add theirs.
void install_engine_hooks() {
  engine::hooks.redraw_view = draw_screen;
  engine::hooks.show_waiting = ui::msg_waiting_for_start;
  engine::hooks.clear_waiting = ui::clear_message;
  engine::hooks.copy_buffer_events = edit::copy_buffer_events;
  engine::hooks.follow_events = [](bool led_flag) {
    views::event_follow(led_flag);
    views::slider_follow(led_flag);
  };
  engine::hooks.follow_beat = [](int beat, bool new_measure) {
    editors::piano_follow_beat();
    editors::control_follow_beat();
    editors::note_follow_beat();
    views::measure_follow_beat(beat, new_measure);
  };
  engine::hooks.reset_view_positions = [] {
    editors::reset_piano_positions();
    editors::reset_control_positions();
    editors::reset_note_positions();
    views::reset_measure_positions();
  };
  engine::hooks.leave_step_entry = editors::turn_off_step_mode;
  engine::hooks.after_stop = [] {
    views::event_after_stop();
    views::clear_led_flags();  // the mixer's meters go at the stop
  };
  engine::hooks.check_kb = check_kb;
  engine::hooks.check_mouse_pos = check_mouse_pos;
  engine::hooks.fatal_bye = fatal_bye;
  engine::rec_byte_handler = record::rec_byte;
}

int select_file(char* path, size_t size) {
  return ui::dir(path, size) == 0 ? 1 : 0;
}

void install_files_report() {
  files::reporter& r = files::report;
  r.msg_smf_open_err = ui::msg_smf_open_err;
  r.msg_smf_format_err = ui::msg_smf_format_err;
  r.msg_sempte_err = ui::msg_sempte_err;
  r.msg_trk_mem_alloc_err = ui::msg_trk_mem_alloc_err;
  r.msg_smf_open_track_err = ui::msg_smf_open_track_err;
  r.msg_file_open_err = ui::msg_file_open_err;
  r.msg_file_write_err = ui::msg_file_write_err;
  r.msg_file_read_err = ui::msg_file_read_err;
  r.msg_part_loaded = ui::msg_part_loaded;
  r.msg_file_exists = ui::msg_file_exists;
  r.msg_loading_file = ui::msg_loading_file;
  r.ask_recover = ui::msg_recover;
  r.ask_smf_save = [](const char* name) {
    switch (ui::msg_smf_save(name)) {
      case 1:
        return int(files::kSmfKeepMid);
      case 2:
        return int(files::kSmfAsKmf);
      case 3:
        return int(files::kSmfSaveAs);
      default:
        return int(files::kSmfCancel);
    }
  };
  r.msg_saving_file = ui::msg_saving_file;
  r.select_file = select_file;
  r.ask_save_as = ask_save_as;
}

[[noreturn]] void leave(int code) {
  interface::close_midi_interface();
  toolkit::halt_q();
  store::free_event_array();
  edit::clear_copy_buffer();
  restore_break_handlers();
  if (core::starting_dir[0]) platform::dos_chdir(core::starting_dir);
  toolkit::screen(0);
  std::exit(code);
}

}  // namespace

// The Save as dialog starts from the song's own file: its folder, its name
// without the extension, and .KMF.
int ask_save_as(char* path, size_t size) {
  const std::string current = files::song_file();
  const size_t slash = current.rfind('/');
  std::string folder = core::dir_path, name = current;
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : current.substr(0, slash);
    name = current.substr(slash + 1);
  }
  // The name without its extension; a leading dot is part of the name.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && name != "..") name.resize(dot);
  std::snprintf(ui::save_as_path, sizeof ui::save_as_path, "%s", folder.c_str());
  std::snprintf(ui::save_as_name, sizeof ui::save_as_name, "%s", name.c_str());
  ui::save_as_kmf = 1;
  ui::save_as_mid = 0;
  toolkit::clear_menus();
  if (ui::get_from_popup(1000, 450, "Save As", 2, ui::save_as_struct, 5) != 1) return 0;
  std::string typed = ui::save_as_name;
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  if (typed.empty()) return 0;
  std::string folder_typed = ui::save_as_path[0] ? ui::save_as_path : ".";
  for (char& c : folder_typed) c = c == '\\' ? '/' : c;
  // A typed .mid or .kmf, in any case, chooses the type; without one the
  // chosen type's extension is added.
  const bool has_type = typed.size() > 4 && (files::has_extension(typed.c_str(), ".mid") ||
                                             files::has_extension(typed.c_str(), ".kmf"));
  const char* added = has_type ? "" : ui::save_as_mid == 1 ? ".mid" : ".kmf";
  int n = std::snprintf(path, size, "%s/%s%s", folder_typed.c_str(), typed.c_str(), added);
  return n > 0 && static_cast<size_t>(n) < size ? 1 : 0;
}

void draw_screen() {
  // Step entry belongs to the notation view; elsewhere the tick must drain
  // the MIDI input again.
  if (screen_view != core::kNoteView) editors::turn_off_step_mode();
  ui::set_print_menu(0);
  switch (screen_view) {
    case core::kTrackView:
      views::draw_track();
      break;
    case core::kMixerView:
      views::draw_slider_view();
      break;
    case core::kMeasureView:
      views::draw_measure();
      break;
    case core::kPianoView:
      editors::draw_piano_view();
      break;
    case core::kNoteView:
      editors::draw_note_view();
      break;
    case core::kEventView:
      views::draw_event();
      break;
    case core::kVelocityView:
      editors::draw_velocity_view();
      break;
    case core::kPitchBendView:
      editors::draw_pitch_bend_view();
      break;
    case core::kControlView:
      editors::draw_control_view();
      break;
    default:
      ui::msg_debug_err("Invalid case", "FILE_IO", 1190);
      return;
  }
  engine::show_now_time();
}

void bye() {
  if (store::song_changed() ? save_changes() != 1 : !ui::msg_quit()) return;
  files::drop_autosave();
  platform::finish_writes_behind();
  interface::close_midi_interface();
  engine::clock_end();
  store::debug_check_song_struct("bye", "ROUTINES", 450);
  leave(0);
}

void fatal_bye() {
  leave(0);
}

void say_memory_note(const std::string& note) {
  std::string line = note;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "orvindale: %s\n", line.c_str());
}

// A copy of a changed song every so often, from the main loop only: the
// copy is made in memory here and written by another thread.
void autosave_step() {
  static int64_t next = 0;
  const int64_t now = platform::monotonic_ns();
  const int64_t period = int64_t(platform::autosave_seconds()) * 1000000000;
  if (next == 0 || now - next > period) next = now + period;
  if (now < next) return;
  next = now + period;
  files::autosave();
}

void main_loop_step() {
  using namespace toolkit;
  // Step entry reads the MIDI input itself (the tick leaves it alone), before
  // the event is taken: a chord's waits look at the keyboard too.
  if (screen_view == core::kNoteView && engine::NV_MODE == 3) {
    const int b = engine::midi_in.load(std::memory_order_relaxed)();
    if (b >= 0) editors::do_step_mode(b);
  }
  event* e = get_event(0);
  // A pointer move refreshes the graphic views' read-outs.
  if (mouse_state.bits & 1) {
    mouse_state.bits &= ~1;
    editors::piano_mouse_moved();
    editors::control_mouse_moved();
    editors::note_mouse_moved();
  }
  // A MIDI cable that failed since the last pass is reported once.
  interface::check_interface();
  autosave_step();
  if (!e) return;
  if (e->flags == kEvKey) {
    check_kb(e->scan, e->code);
  } else if (e->scan == kMarkMenu) {
    run_menu_command(e->code);
  } else if (e->scan == kMarkView) {
    check_kb(e->scan, e->code);
  } else if ((e->flags == kEvPress && e->code == 0 && e->scan == 0) ||
             e->flags == (kEvPress | kEvDouble)) {
    check_mouse_pos(e->x, e->y, 0, e->buttons, e->flags);
  }
}

void run(const char* song) {
  platform::keep_standard_streams();
  // The sound libraries' own complaints would fill the terminal at every
  // start; what matters reaches the program's messages.
  platform::quiet_midi_libraries();
  ui::read_setup_file_or_exit();
  // A memory setting that cannot be taken as given is told on the terminal
  // now and in the window once the screen is up.
  std::string memory_note = platform::far_memory_note();
  if (!memory_note.empty()) say_memory_note(memory_note);
  if (platform::dos_getcwd(core::starting_dir, sizeof core::starting_dir) != 0)
    core::starting_dir[0] = 0;
  install_break_handlers();
  if (toolkit::mouse_reset() == 0) {
    ui::msg_nomouse_err();
    restore_break_handlers();
    std::exit(0);
  }
  std::snprintf(core::dir_path, sizeof core::dir_path, "%s", core::starting_dir);
  install_interface_report();
  int go_on = interface::set_up_interface() == 1 ? 1 : ui::msg_mpu_err();
  if (go_on < 0) {
    restore_break_handlers();
    std::exit(0);
  }

  dflt_fh = toolkit::set_video_mode();
  if (dflt_fh == 0) {
    ui::msg_video_err();
    restore_break_handlers();
    std::exit(0);
  }
  toolkit::init_auto_gfx_menu(1, 0, 3, dflt_fh, 640, 480);
  toolkit::logical_int_view(0, 959, 1279, 0);
  ui::char_space = ui::get_size_of_char(dflt_fh);

  show_title();

  {
    toolkit::hidden_pointer h;
    toolkit::box(0, 0, 1279, 959, toolkit::kFill | 15);
  }
  load_palette();
  toolkit::reset_auto_cs_layout(0);
  toolkit::set_root_menu(&ui::root_menu);
  open_fonts();
  // With no terminal to answer on, the interface question is the window's.
  if (go_on == 0 && ui::msg_mpu_err_box() != 1) fatal_bye();
  platform::set_critical_error_handler(critical_error);
  install_store_report();
  install_files_report();
  if (!store::alloc_event_array()) {
    ui::msg_trk_mem_alloc_err();
    fatal_bye();
  }

  install_engine_hooks();
  engine::disp_bottom_stuff(dflt_fh);
  screen_view = core::kTrackView;
  ui::set_view_check(core::kTrackView);
  engine::clock_init();
  engine::PLAY_RECORD = 0;
  engine::METRO = 0;
  edit::init_undo_pointers();
  store::init_new_seq();
  draw_screen();
  engine::show_used();

  toolkit::mouse_set_bounds(0, 0, 630, 470);
  toolkit::mouse_show_crsr();
  toolkit::flush_event_q();
  if (!memory_note.empty()) ui::msg_memory_note(memory_note.c_str());
  if (song)
    files::load(song);
  else
    files::recover_untitled();
  for (;;) main_loop_step();
}

}  // namespace app
