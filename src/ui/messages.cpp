/*
 * Builds the program's modal message boxes and its "please wait" banner, plus console messages for
 * errors before or outside the graphic screen. Each box passes its lines through run_box, which
 * copies them into the shared message_struct. It cuts lines to fit, sizes the box from its first
 * or longest line and sets each line's position. It then hands the box to the popup engine. Only
 * one banner exists at a time. run_box takes it down while a box is up and redraws it from its
 * saved size and text afterwards. The interface report has a console form and a box form, and both
 * draw on the same list of setup lines.
 */
#include "ui/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "core/routines.h"
#include "core/setupfile.h"
#include "interface/intrface.h"
#include "platform/console.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/gettext.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"

namespace ui {

const char* const message_error_title = "Error Message";
const char* const message_warning_title = "Warning Message";
const char* const message_info_title = "Information Request";

namespace {

// The widest box: its shadow ends at the screen's right edge.
constexpr int kMaxBoxWidth = 1240;
// The least room between a line and the box's sides.
constexpr int kLineMargin = 20;

}  // namespace

// Width comes from the first line's length in units. Under 350 the width is 500, otherwise it is
// 150 more, capped at 1240. With char_space 20 a 30-character line gives 600 and a width of 750.
// Height grows with the line count: 1 (or 0) gives 250, 2 gives 275, 3 or 4 give 325, and from 5
// on it is 350 plus 30 for each line past five, so 8 lines give 440.
void find_size_of_box(int* width, int* height, const char* first_line, int lines) {
  int w = static_cast<int>(std::strlen(first_line)) * ui::char_space;
  *width = w < 350 ? 500 : std::min(w + 150, kMaxBoxWidth);
  *height = lines <= 1 ? 250 : lines == 2 ? 275 : lines <= 4 ? 325 : 350 + 30 * (lines - 5);
}

// Halving the length in whole characters leaves odd lines half a character right. With width 500,
// 5 characters and char_space 20, x is 250 - 40 = 210, so the text spans 210..310.
int center_text(int width, const char* text) {
  return width / 2 - (static_cast<int>(std::strlen(text)) / 2) * ui::char_space;
}

namespace {

// One line of a box and how far below the previous line it stands.
struct line {
  const char* text;
  // Units down from the line above; 60 leaves a blank line's gap.
  int drop = 30;
};

// The interface report is the longest box.
constexpr int kMaxLines = 8;
// Shared by every box and rebuilt on each run_box call.
ui::popup_item message_struct[kMaxLines];

bool banner_up = false;
// The banner's size and text, to put it back after a box.
int banner_width = 0, banner_height = 0;
// A banner text longer than 63 characters is cut here by snprintf.
char banner_text[64] = "";

// True when the centred line keeps kLineMargin clear on both sides.
bool line_fits(int width, const char* text) {
  int x = center_text(width, text);
  return x >= kLineMargin &&
         x + static_cast<int>(std::strlen(text)) * ui::char_space <= width - kLineMargin;
}

// The box is sized by its first line, as wide as its longest line when
// another one would not fit; a line is cut only where the widest box ends
// (one character early: a line of odd length stands half a character right
// of the centre).
void size_box(int* width, int* height, int n) {
  // Characters a line may hold in the widest box. With char_space 20 that is (1240 - 40) / 20 - 1
  // = 59. The max with 1 keeps a zero char_space from dividing by zero.
  size_t room =
      static_cast<size_t>((kMaxBoxWidth - 2 * kLineMargin) / std::max(ui::char_space, 1) - 1);
  const char* longest = message_struct[0].label;
  for (int i = 0; i < n; ++i) {
    char* text = message_struct[i].label;
    // Cuts the label in place, before any length is compared.
    if (std::strlen(text) > room) text[room] = '\0';
    if (std::strlen(text) > std::strlen(longest)) longest = text;
  }
  // The first line sizes the box unless some line leaves its margins. In that case the longest
  // line sizes it instead.
  find_size_of_box(width, height, message_struct[0].label, n);
  for (int i = 0; i < n; ++i) {
    if (!line_fits(*width, message_struct[i].label)) {
      find_size_of_box(width, height, longest, n);
      break;
    }
  }
}

// A box of the given lines and buttons: buttons 1 or 2 for OK (and
// CANCEL), the dialog engine's result; or its own buttons in `choices`, the
// index of the one pressed or -1.
int run_box(const char* title, int buttons, const line* lines, int count,
            const char* const* choices = nullptr, int num_choices = 0) {
  // Any open menus are closed before the box appears.
  toolkit::clear_menus();
  int n = 0;
  // Lines past the eighth are dropped.
  for (const line& l : std::span(lines, static_cast<size_t>(std::min(count, kMaxLines)))) {
    ui::popup_item& it = message_struct[n];
    // Clears whatever the previous box left in this slot.
    it = ui::popup_item{};
    it.kind = ui::kMessageLine;
    it.id = ui::kNoHotSpot;
    it.num_choices = -1;
    std::snprintf(it.label, sizeof it.label, "%s", l.text);
    ++n;
  }
  int width, height;
  size_box(&width, &height, n);
  // A box with its own buttons is widened to hold them, with 100 units to spare.
  if (choices) width = std::max(width, choice_buttons_width(choices, num_choices) + 100);
  // The first line sits 100 units below the top and each later one lower by its drop. With height
  // 250 and two lines, y is 150 and then 120.
  int y = height - 100;
  for (int i = 0; i < n; ++i) {
    if (i > 0) y -= lines[i].drop;
    message_struct[i].x = static_cast<int16_t>(center_text(width, message_struct[i].label));
    message_struct[i].y = static_cast<int16_t>(y);
  }
  // A banner's frame would show around a narrower box: it steps aside
  // while the box is up and comes back for the work still going on.
  char banner_back[sizeof banner_text];
  // The banner's text is copied out first because show_message writes its text into banner_text.
  // Passing banner_text itself would make that copy overlap.
  int back_width = banner_width, back_height = banner_height;
  bool had_banner = banner_up;
  std::memcpy(banner_back, banner_text, sizeof banner_back);
  clear_message();
  // With `choices` the result is the pressed button's index or -1. Otherwise it is the popup
  // engine's result.
  int answer = choices ? ui::get_choice_from_popup(width, height, title, choices, num_choices,
                                                   message_struct, n)
                       : ui::get_from_popup(width, height, title, buttons, message_struct, n);
  // The banner comes back with the size and text it had before the box.
  if (had_banner) show_message(back_width, back_height, banner_back);
  return answer;
}

// Lets callers write a box's lines as a brace list.
int run_box(const char* title, int buttons, std::initializer_list<line> lines,
            const char* const* choices = nullptr, int num_choices = 0) {
  return run_box(title, buttons, lines.begin(), static_cast<int>(lines.size()), choices,
                 num_choices);
}

// Error boxes have one button, and their result is ignored.
void error_box(std::initializer_list<line> lines) {
  run_box(message_error_title, 1, lines);
}

}  // namespace

// With buttons 2, a result of 1 is OK. Any other result, CANCEL included, counts as no.
int msg_quit() {
  return run_box(message_warning_title, 2,
                 {{"Are you sure you want"}, {"to leave the program?"}}) == 1;
}
int msg_load_warning() {
  return run_box(message_warning_title, 2, {{"WARNING - Existing sequence will be lost."}}) == 1;
}
save_answer msg_save_changes(const char* name) {
  static const char* const buttons[] = {"SAVE", "DON'T SAVE", "CANCEL"};
  char text[128];
  std::snprintf(text, sizeof text, "Save the changes to %s?", name);
  // Index 0 saves and 1 discards. CANCEL (2), or -1 when no button was pressed, cancels.
  switch (run_box(message_warning_title, 0, {{text}}, buttons, 3)) {
    case 0:
      return save_answer::save;
    case 1:
      return save_answer::dont_save;
    default:
      return save_answer::cancel;
  }
}
int msg_smf_save(const char* name) {
  static const char* const buttons[] = {"SAVE .MID", "SAVE .KMF", "SAVE AS...", "CANCEL"};
  char first[128];
  std::snprintf(first, sizeof first, "%s will be written as this program makes it:", name);
  int answer = run_box(message_warning_title, 0,
                       {{first},
                        {"120 ticks a quarter, one tempo, no text events."},
                        {"The .KMF file keeps everything.", 60}},
                       buttons, 4);
  // SAVE .MID gives 1, SAVE .KMF 2 and SAVE AS... 3. CANCEL, or -1, gives 0.
  return answer < 0 || answer == 3 ? 0 : answer + 1;
}
int msg_recover(const char* name) {
  char text[128];
  // An empty name means the recovered song never had a file.
  if (!name[0]) {
    return run_box(
               message_info_title, 2,
               {{"An untitled song was not saved last time."}, {"Open the copy kept of it?"}}) == 1;
  }
  std::snprintf(text, sizeof text, "A copy of %s holds newer, unsaved work.", name);
  return run_box(message_info_title, 2, {{text}, {"Open the copy instead of the file?"}}) == 1;
}
int msg_keep_take() {
  return run_box(message_info_title, 2, {{"Do you want to keep this take?"}}) == 1;
}
void msg_trk_mem_alloc_err() {
  error_box({{"Memory Allocation Error while creating track"}});
}
void msg_smf_format_err() {
  error_box({{"Standard MIDI Type 3 not supported"}});
}
void msg_critical_err(const char* text) {
  error_box({{text}});
}
void msg_slide_err() {
  error_box({{"Slide Error - Slide would put events less than zero"}});
}
void msg_print_area_err(int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", n);
  error_box({{"Print Area Error"}, {number}});
}
void msg_slider_mem_alloc_err() {
  error_box({{"Memory Allocation Error while recording slider data"}});
}
void msg_smf_open_err(const char* path) {
  char text[128];
  std::snprintf(text, sizeof text, "SMF Open Error - %s", path);
  error_box({{text}});
}
void msg_smf_open_track_err() {
  error_box({{"SMF Track Open Error"}});
}
void msg_out_of_array_err() {
  error_box({{"Sequence data array out of space"}});
}
void msg_print_off() {
  error_box({{"Error sending data to printer"}});
}
void msg_invalid_printer() {
  error_box({{"Invalid printer selection"}});
}
void msg_printer_setup_err() {
  error_box({{"Error setting up printer"}});
}
int msg_undo_buffer_err() {
  return run_box(
             message_error_title, 2,
             {{"Out of Undo Buffer Space."}, {"Action Cannot be Undone."}, {"Continue?", 60}}) == 1;
}
void msg_paste_out_of_range_err() {
  error_box({{"Cannot do paste - Not enough sequence space."}});
}
void msg_track_overflow_err() {
  error_box({{"Recording Stopped - Record buffer overflow."}});
}
void msg_got_data() {
  error_box({{"Track already contains data"}});
}
void msg_empty_track() {
  error_box({{"Current Track has no data to copy"}});
}
void msg_same_track() {
  error_box({{"Cannot copy track into itself!"}});
}
void msg_mem_alloc_err() {
  error_box({{"Memory Allocation Error"}});
}
void msg_copy_alloc_err() {
  error_box({{"Out of Memory for Copy Buffer."}, {"Copy or Cut Operation Failed."}});
}
int msg_file_exists(const char* name) {
  char text[128];
  std::snprintf(text, sizeof text, "File: %s already exists.", name);
  return run_box(message_warning_title, 2, {{text}, {"Overwrite?", 60}}) == 1;
}
void msg_file_open_err(const char* path) {
  char text[128];
  std::snprintf(text, sizeof text, "Error opening file - %s", path);
  error_box({{text}});
}
void msg_file_write_err() {
  error_box({{"Error writing file"}});
}
void msg_file_read_err() {
  error_box({{"Error reading file"}});
}
void msg_part_loaded(const char* tracks, const char* cut) {
  const char* title = "Part of the file was not loaded:";
  // Both texts are shown when both are non-empty. Otherwise the non-empty one is shown, or an
  // empty line when both are empty.
  if (tracks[0] && cut[0])
    run_box(message_warning_title, 1, {{title}, {tracks}, {cut}});
  else
    run_box(message_warning_title, 1, {{title}, {tracks[0] ? tracks : cut}});
}
void msg_font_err(const char* name) {
  char text[128];
  std::snprintf(text, sizeof text, "Font file not found - %s", name);
  error_box({{text}});
}
void msg_no_pic_file() {
  error_box({{"Error reading \".pic\" file"}});
}
void msg_general_err(const char* source, int line) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", line);
  error_box({{"ORVINDALE GENERAL ERROR"}, {source}, {number}});
}
void msg_debug_err(const char* text, const char* source, int line) {
  char where[80], number[16];
  std::snprintf(where, sizeof where, "--%s", source);
  std::snprintf(number, sizeof number, "%d", line);
  error_box({{"ORVINDALE GENERAL ERROR"}, {text}, {where}, {number}});
}
void msg_no_buffer_data() {
  error_box({{"No data in Copy Buffer"}});
}
void msg_sempte_err() {
  error_box({{"Cannot read file with SMPTE divisions"}});
}
void msg_interface_lost(const char* text) {
  error_box({{"MIDI interface stopped working:"}, {text}});
}
void msg_no_terminal() {
  error_box({{"No terminal program found."}, {"Install xterm or set TERMINAL."}});
}
// The text up to the first newline becomes the first line, cut to 60 characters. Everything after
// that newline becomes the second.
void msg_memory_note(const char* text) {
  char first[61];
  const char* second = std::strchr(text, '\n');
  int len = static_cast<int>(second ? second - text : std::strlen(text));
  std::snprintf(first, sizeof first, "%.*s", len, text);
  if (second)
    run_box(message_warning_title, 1, {{first}, {second + 1}});
  else
    run_box(message_warning_title, 1, {{first}});
}

// Centres the banner on logical point (640, 480), and a banner already up is taken down first. The
// screen block is saved in pixels at half the logical size, plus 11 for the shadow. banner_up is
// set only when that save succeeds.
void show_message(int width, int height, const char* text) {
  using namespace toolkit;
  if (banner_up) clear_message();
  banner_width = width;
  banner_height = height;
  std::snprintf(banner_text, sizeof banner_text, "%s", text);
  int left = 640 - width / 2, bottom = 480 - height / 2;
  int right = left + width, top = bottom + height;
  hidden_pointer h;
  // Room for the shadow, 10 pixels to the right and below.
  banner_up = push_video_block(logical_to_px(left), logical_to_py(top), width / 2 + 11,
                               height / 2 + 11) != 0;
  box(left, bottom, right, top, kFill | 15);
  // Three frames, each 2 units inside the last.
  for (int i = 0; i < 3; ++i) box(left + 2 * i, bottom + 2 * i, right - 2 * i, top - 2 * i, 0);
  set_fill_pat(ui::scroll_pat, 7, kTransparent);
  // The shadow is drawn below and to the right, 20 units deep, inside the saved block.
  box(left + 10, bottom - 20, right + 20, bottom - 1, 0x9007);
  box(right + 1, bottom - 20, right + 20, top - 10, 0x9007);
  int len = static_cast<int>(std::strlen(text));
  // Doubled so that the text is centred on x 640, near the banner's top.
  int w = get_line_len(kDefaultFont, text, len) * 2;
  core::cg_prts(640 - w / 2, 470, 0, 15, kDefaultFont, len, text);
}

// Does nothing without a banner. Popping the saved block puts back the pixels that were under it.
// banner_text is kept, and show_message replaces it next time.
void clear_message() {
  if (!banner_up) return;
  {
    toolkit::hidden_pointer h;
    toolkit::pop_video_block();
  }
  banner_up = false;
}

void msg_loading_file() {
  show_message(600, 100, "Loading file ... Please wait");
}
void msg_guessing_rests() {
  show_message(600, 100, "Guessing rests ... Please wait");
}
void msg_updating_data() {
  show_message(600, 100, "Updating Data ... Please wait");
}
void msg_convert_rec() {
  show_message(700, 100, "Saving Record Buffer ... Please wait");
}
void msg_copying() {
  show_message(600, 100, "Copying ... Please wait");
}
void msg_cutting() {
  show_message(600, 100, "Cutting ... Please wait");
}
void msg_pasting() {
  show_message(600, 100, "Pasting ... Please wait");
}
void msg_saving_file() {
  show_message(600, 100, "Saving file ... Please wait");
}
void msg_undo() {
  show_message(600, 100, "Undoing ... Please wait");
}
void msg_waiting_for_start() {
  show_message(700, 100, "Waiting for MIDI START or CONTINUE");
}

// These write to the console, for errors met before or outside the graphic screen.
void msg_nomouse_err() {
  std::printf("MOUSE NOT FOUND!\n\nCheck that mouse and mouse drivers are properly installed.\n\n");
  std::fflush(stdout);
}

void msg_video_err() {
  std::printf("Invalid video configuration\n\nPress any key\n\n");
  std::fflush(stdout);
  // Waits for one character on stdin.
  std::getchar();
}

void msg_setup_file_err() {
  std::printf("File not found - orviset.dat\nCheck that this file is in Orvindale directory\n\n");
  std::fflush(stdout);
}

void msg_setup_file_err2() {
  std::printf("Error reading orviset.dat\n");
  std::fflush(stdout);
}

// A result of -1 means the setup file is missing and -2 that it could not be read. Both exit with
// status 0, and any other result goes on. A non-empty note from the setup file is printed.
void read_setup_file_or_exit() {
  switch (core::read_setup_file()) {
    case -1:
      msg_setup_file_err();
      std::exit(0);
    case -2:
      msg_setup_file_err2();
      std::exit(0);
  }
  if (std::string note = core::setup_file_note(); !note.empty()) std::printf("%s\n", note.c_str());
}

namespace {

// The interface's settings as the interface report lists them.
std::vector<std::string> interface_setup_lines() {
  using namespace interface;
  const setup_rec& s = surec;
  std::vector<std::string> lines{std::string("Interface: ") + s.interface};
  auto add = [&lines](const char* label, const char* value) {
    lines.push_back(std::string(label) + value);
  };
  int t = INTERFACE_TYPE;
  if (t == kMpu401 || t == kSbPro) {
    add("Interface interrupt: ", s.interrupt);
    add("Interface address: ", s.address);
  }
  bool parallel = t == kMq2PortSe || t == kMqNote1 || t == kMqNote1Plus;
  bool key = t == kKeyMs101 || t == kKeyMs103 || t == kKeyMs124;
  if (parallel) add("Interface interrupt: ", s.interrupt);
  if (key || parallel || t == kSerialSynth) add("Interface port: ", s.port);
  if (key) add("Interface speed comp: ", s.comp);
  return lines;
}

// Makes the rest of the program run with no interface.
void go_on_without_interface() {
  std::snprintf(interface::surec.interface, sizeof interface::surec.interface, "NONE");
  interface::INTERFACE_TYPE = interface::kNoInterface;
}

}  // namespace

// Returns 1 after a yes, once the interface is set to none. Returns 0 when stdin is not a terminal
// and gives EOF, leaving the window to ask. Returns -1 for any other answer. Only one character is
// read, and the rest of the line stays in stdin.
int msg_mpu_err() {
  platform::clear_text_screen();
  std::printf("MIDI Interface Error\nCheck that MIDI Interface is properly installed\n\n");
  std::printf("Current setup:\n\n");
  for (const std::string& l : interface_setup_lines()) std::printf("%s\n", l.c_str());
  if (interface::interface_problem()[0]) std::printf("\n%s\n", interface::interface_problem());
  std::printf("\nDo you want to continue with no interface installed (Y or N)? ");
  std::fflush(stdout);
  int c = std::getchar();
  std::printf("\n");
  if (c == 'Y' || c == 'y') {
    go_on_without_interface();
    return 1;
  }
  // Started from a desktop menu, with nobody to answer here: the window
  // asks instead.
  if (c == EOF && !platform::stdin_is_terminal()) return 0;
  return -1;
}

// The box is two lines, at most three setup lines, an optional problem line and the question, so
// seven at most, which is within kMaxLines. `lines` points into `texts`, so `texts` must not
// change or end before run_box returns. A result of 1 is yes.
int msg_mpu_err_box() {
  std::vector<std::string> texts{"Check that MIDI Interface is properly installed",
                                 "Current setup:"};
  for (std::string& l : interface_setup_lines()) texts.push_back(std::move(l));
  if (interface::interface_problem()[0]) texts.emplace_back(interface::interface_problem());
  texts.emplace_back("Do you want to continue with no interface installed?");
  std::vector<line> lines;
  for (const std::string& t : texts) lines.push_back({t.c_str()});
  if (run_box("MIDI Interface Error", kYesNoButtons, lines.data(),
              static_cast<int>(lines.size())) != 1)
    return 0;
  go_on_without_interface();
  return 1;
}

}  // namespace ui
