/*
 * Runs the setup screen. Each entry of fields ties a label, a screen row and a choice list to one
 * text buffer of interface::surec, so stepping or typing a value writes straight into that record.
 * do_setup first matches the record against the lists and fills the MIDI port lists. It then draws
 * the headings and fields and pushes three hot spots per field, plus PLAY and STOP. Clicks come in
 * as codes through do_setup_event and keys through do_setup_kb_event; every change then passes
 * through store_text and after_change, which regray the interface fields, reload the palette or
 * refresh the port help. The metronome test builds the interface from the record and watches for
 * STOP itself.
 */
#include "setup/setupscr.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/routines.h"
#include "core/screen.h"
#include "core/setupfile.h"
#include "interface/intrface.h"
#include "platform/input.h"
#include "platform/midi_cable.h"
#include "setup/orviset.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"
#include "ui/edits.h"
#include "ui/gettext.h"
#include "ui/popup.h"

namespace setup {

namespace {

using interface::surec;

// Entry 0 marks the list's kind for ui::flip_kind, and the choices start at index 1; that is why
// the loops below start at 1. NONE must stay last, because fit_record_to_lists falls back to the
// last entry.
const char* const interface_items[] = {
    "C",          "MPU-401",   "Media Vision", "Sound Blaster Pro", "KEY MS-101",   "KEY MS-103",
    "KEY MS-124", "MQ Note/1", "MQ Note/1+",   "MQ 2Port/SE",       "Serial Synth", "NONE"};
// The first two interrupts and both ports follow the interface kind.
const char* interrupt_items[] = {"C", "2", "3", "5", "7"};
// Hexadecimal I/O addresses offered in the address field, after the kind marker.
const char* const address_items[] = {"C",   "200", "210", "220", "230", "240", "250", "260", "270",
                                     "300", "310", "320", "330", "340", "350", "360", "370"};
// Not const: change_port_items rewrites entries 1 and 2 between COM and LPT names when the
// interface kind changes.
const char* port_items[] = {"C", "COM1", "COM2"};
// An "N" list holds a lowest and a highest number rather than names, so stepping moves through 0
// to 99; store_text strips its padding.
const char* const comp_items[] = {"N", "0", "99"};
// Entry 1, HP LaserJet, is what fit_record_to_lists chooses for an unknown printer text, so it
// must stay first.
const char* const printer_items[] = {"C",          "HP LaserJet", "IBM Pro Printer",
                                     "HP DeskJet", "Epson 9-pin", "Epson 24-pin"};
// Entry 2, LPT2, is the fallback for an unknown printer port text.
const char* const lpt_items[] = {"C", "LPT1", "LPT2"};
// Index 6, LCD Panel, is hard-coded in fit_record_to_lists for texts starting with "Panel".
const char* const color_items[] = {"C",   "Color 1", "Color 2",  "Color 3",
                                   "LCD", "Mono",    "LCD Panel"};
// Channel range 1 to 16 for the metronome.
const char* const channel_items[] = {"N", "1", "16"};

// Element count as the int16_t that setup_field::count holds.
template <size_t N>
constexpr int16_t count_of(const char* const (&)[N]) {
  return static_cast<int16_t>(N);
}
// Overload for the arrays whose entries are rewritten at run time.
template <size_t N>
constexpr int16_t count_of(const char* (&)[N]) {
  return static_cast<int16_t>(N);
}

// y is a logical coordinate that grows upward (push_spot maps the higher y to the top pixel), so
// the first heading sits highest.
struct heading {
  const char* text;
  int16_t y;
};
// do_setup draws these in order, and each one uses up one unit of its count.
const heading kHeadings[] = {{"MIDI Interface Setup", 850},
                             {"VGA Display and Printer Setup", 530},
                             {"MIDI Metronome Setup", 310}};

// One help page: count lines, drawn 30 units apart from the top of the help box.
struct help_text {
  const char* const* lines;
  int count;
};

// The first line of each page is padded with blanks to stand roughly centred as a title; empty
// strings are skipped but still take a line's space.
const char* const kHelpInterface[] = {"       Interface Type",
                                      "Sets the MIDI interface used.",
                                      "",
                                      "MPU-401 - True MPU-401 such as",
                                      "  Music Quest, Roland, and",
                                      "  MPU-401 UART interfaces",
                                      "  like the Sound Blaster 16.",
                                      "Key MS-101 - Serial interface.",
                                      "Key MS-103 - Serial interface.",
                                      "Key MS-124 - Serial interface.",
                                      "MQ Note/1 - Parallel interface.",
                                      "MQ Note/1+ - Parallel interface.",
                                      "2Port/SE - Parallel interface.",
                                      "Sound Blaster Pro - External MIDI.",
                                      "Serial synth - TG-100, SC-7, etc.",
                                      "Media Vision - All Media Vision",
                                      "  including their 'MPU-401'.",
                                      "NONE - No interface installed",
                                      "  (cannot play or record)."};
const char* const kHelpInterrupt[] = {"       Interface Interrupt",
                                      "Sets the MIDI interface interrupt",
                                      "(IRQ), used on MIDI input.",
                                      "",
                                      "Common defaults:",
                                      "  True MPU-401             2",
                                      "  Sound Blaster 16         5",
                                      "  Sound Blaster Pro        7",
                                      "  Note/1,Note/1+,2Port/SE  7 or 5"};
const char* const kHelpAddress[] = {"      Interface Address",
                                    "Sets the MIDI I/O memory location",
                                    "expressed in hexadecimal notation.",
                                    "",
                                    "Common defaults:",
                                    "   Most MPU-401      330",
                                    "   Sound Blaster 16  330",
                                    "   Most sound cards  220"};
const char* const kHelpPort[] = {"        Interface Port",
                                 "Used to set port for external",
                                 "MIDI interfaces.",
                                 "",
                                 "Serial can be either COM1 or COM2.",
                                 "Parallel can be either LPT1",
                                 "(default) or LPT2."};
const char* const kHelpComp[] = {"    Interface Speed Compensation",
                                 "Used on Key serial interfaces",
                                 "only. Increase value if notes are",
                                 "being dropped.",
                                 "",
                                 "Common defaults:",
                                 "   '386 or faster  10 - 20",
                                 "   '286 or slower   1 -  2"};
const char* const kHelpPrinterType[] = {"         Printer Type",
                                        "Sets the printer type.",
                                        "",
                                        "Choices: HP LaserJet, HP DeskJet",
                                        "   IBM Pro Printer, Epson 9-pin",
                                        "   Epson 24-pin. Your printer",
                                        "   should emulate one of these",
                                        "   choices."};
const char* const kHelpPrinterPort[] = {"       Printer Port", "Parallel port used for printer.",
                                        "", "LPT1 (default) or LPT2."};
const char* const kHelpColor[] = {"        Screen Color",
                                  "Sets display type and colors.",
                                  "",
                                  "Choose from 3 color sets (Color 1,",
                                  "Color 2 or Color 3). Choose Mono  ",
                                  "for a monochrome VGA monitor      ",
                                  "monitor. For b&w laptop displays  ",
                                  "try LCD, Panel or Mono to see     ",
                                  "which looks the best with your    ",
                                  "display.                          "};
const char* const kHelpAccentNote[] = {"     Accent Beat Note Number",
                                       "Sets MIDI Metronome beat 1",
                                       "MIDI note number.",
                                       "",
                                       "For Roland and General MIDI",
                                       "try 36 (the bass drum).",
                                       "",
                                       "Click on PLAY under metronome",
                                       "test to hear your selections"};
const char* const kHelpVelocity[] = {
    "      Accent Beat Velocity", "Sets the loudness of accent beat", "",
    "Try 100, larger (up to 127) for", "louder or smaller for softer."};
const char* const kHelpNormalNote[] = {"    Normal Beat Note Number",
                                       "Sets MIDI Metronome secondary",
                                       "beat note number.",
                                       "",
                                       "For Roland and General MIDI",
                                       "try 56 (the cow bell).",
                                       "",
                                       "Click on PLAY under metronome",
                                       "test to hear your selections."};
const char* const kHelpChannel[] = {"        MIDI Channel",        "Sets the MIDI channel used for",
                                    "the MIDI Metronome.",         "",
                                    "Roland and General MIDI use", "channel 10 for percussion."};
// Ends with "Now:", after which disp_help prints the chosen port's full name.
const char* const kHelpMidiOut[] = {"       MIDI Output Port",
                                    "Where the MIDI of the card and",
                                    "parallel interfaces goes.",
                                    "",
                                    "synth - the built-in synthesizer.",
                                    "alsa:, jack: - the ports of this",
                                    "  machine, found at start.",
                                    "none - nowhere.",
                                    "ORVINDALE_MIDI overrides it.",
                                    "",
                                    "Now:"};
const char* const kHelpMidiIn[] = {"       MIDI Input Port",
                                   "Where the card and parallel",
                                   "interfaces take MIDI from, for",
                                   "recording and step entry.",
                                   "",
                                   "alsa:, jack: - the ports of this",
                                   "  machine, found at start.",
                                   "none - no MIDI input.",
                                   "ORVINDALE_MIDI overrides it.",
                                   "",
                                   "Now:"};

// Pairs a page with its line count taken from the array's size, so the count can never drift from
// the text.
template <size_t N>
constexpr help_text help_of(const char* const (&lines)[N]) {
  return {lines, static_cast<int>(N)};
}
// Indexed by field number, so it must follow the order of fields. Both velocity fields share
// kHelpVelocity.
const help_text kHelp[kNumFields] = {
    help_of(kHelpInterface),   help_of(kHelpInterrupt),  help_of(kHelpAddress),
    help_of(kHelpPort),        help_of(kHelpComp),       help_of(kHelpPrinterType),
    help_of(kHelpPrinterPort), help_of(kHelpColor),      help_of(kHelpAccentNote),
    help_of(kHelpVelocity),    help_of(kHelpNormalNote), help_of(kHelpVelocity),
    help_of(kHelpChannel),     help_of(kHelpMidiOut),    help_of(kHelpMidiIn)};

constexpr int kGrey = 7;
// kLit is the grey fill of the button that is currently inert (STOP while idle, PLAY while
// testing); kPlain is white.
constexpr int kLit = 7, kPlain = 15;
// Corners of the small pendulum box drawn by draw_metro.
constexpr int kMetroLeft = 1200, kMetroBottom = 20, kMetroRight = 1240, kMetroTop = 90;

// The port fields' choice lists: "C", then the names.
std::vector<std::string> port_names[2];
// Holds c_str() pointers into port_names, and the port fields' list points at this vector's data.
// So both must be rebuilt together, as list_port_items does, or the pointers dangle.
std::vector<const char*> port_lists[2];

// The two MIDI port fields are handled apart: their lists come from the machine, and their values
// step whole.
bool is_port(int field) {
  return field == kFieldMidiOut || field == kFieldMidiIn;
}

// Counts only the hot spots that were actually pushed, so pop_setup_hot_spots removes exactly
// those.
int16_t spots_pushed = 0;
// Set during metro_test so that do_setup_event ignores clicks until the test ends.
bool test_running = false;
// Called on each pass of the metronome wait loop when set; null means nothing is called.
void (*setup_idle)() = nullptr;

// A zero core::dflt_fh means no font was chosen, so the toolkit default is used.
int font() {
  return core::dflt_fh ? core::dflt_fh : toolkit::kDefaultFont;
}

// Right edge of the value area. For example, an 18-character field ends 18 * ui::char_space units
// right of kValueX.
int value_right(const setup_field& f) {
  return kValueX + f.width * ui::char_space;
}

bool is_choice(const setup_field& f) {
  return ui::flip_kind(f.list) == ui::flip_kind_t::choice;
}

// Colour 0 draws the cursor outline around the value and 15 erases it again. The pointer is hidden
// only while the box is drawn.
void cursor_box(int field, int colour) {
  const setup_field& f = fields[field];
  toolkit::hidden_pointer h;
  toolkit::box(kValueX - 8, f.y - 10, value_right(f) + 6, f.y + 28, colour);
}

// Active buttons are filled with colour 14 and inactive ones grey, both with a black outline. The
// sign is printed after the pointer comes back.
void small_button(int x, int y, const char* sign, bool active) {
  {
    toolkit::hidden_pointer h;
    toolkit::box(x, y - 6, x + kButtonW, y + 24, toolkit::kFill | (active ? 14 : kGrey));
    toolkit::box(x, y - 6, x + kButtonW, y + 24, 0);
  }
  core::cg_prtc(x + 8, y, 0, 0x8000, font(), sign);
}

// Port fields show port_shown, so an empty record text appears as its default. Others show what
// ui::flip_shown makes of the text. Values are right-justified to the field width and greyed when
// inactive.
void draw_value(int i) {
  const setup_field& f = fields[i];
  char shown[64];
  core::rightj(shown, is_port(i) ? port_shown(i) : ui::flip_shown(f.text, f.list), f.width);
  core::cg_prts(kValueX, f.y, f.active ? 0 : kGrey, 15, font(), f.width, shown);
}

// Label, minus button, plus button and value, all greyed together when the field is inactive.
void draw_field_item(int i) {
  const setup_field& f = fields[i];
  int fg = f.active ? 0 : kGrey;
  core::cg_prts(kLabelX, f.y, fg, 15, font(), static_cast<int>(std::strlen(f.label)), f.label);
  small_button(kMinusX, f.y, "-", f.active);
  small_button(kPlusX, f.y, "+", f.active);
  draw_value(i);
}

// Converts the logical box to pixels. Logical y1 is the lower edge, so it becomes the pixel bottom
// and y2 the top. The code is cut to 8 bits, so every code must stay below 256.
void push_spot(int x1, int y1, int x2, int y2, int code) {
  toolkit::hot_spot spot{};
  spot.left = static_cast<int16_t>(toolkit::logical_to_px(x1));
  spot.top = static_cast<int16_t>(toolkit::logical_to_py(y2));
  spot.right = static_cast<int16_t>(toolkit::logical_to_px(x2));
  spot.bottom = static_cast<int16_t>(toolkit::logical_to_py(y1));
  spot.code = static_cast<uint8_t>(code);
  spot.marker = toolkit::kMarkView;
  spot.flags = 1;
  // A failed push is not counted, so the later pop does not remove spots that belong to others.
  if (toolkit::push_hot_spot(&spot) >= 0) ++spots_pushed;
}

// Pops first, so that drawing the screen again does not stack a second set of spots.
void push_setup_hot_spots() {
  pop_setup_hot_spots();
  for (int i = 0; i < kNumFields; ++i) {
    const setup_field& f = fields[i];
    // Three codes per field: value, plus, minus. For example, field 2 gets base+6, base+7 and
    // base+8, which do_setup_event splits again with / 3 and % 3.
    int code = kCodeFieldBase + 3 * i;
    push_spot(kValueX - 4, f.y - 6, value_right(f), f.y + 24, code);
    push_spot(kPlusX, f.y - 6, kPlusX + kButtonW, f.y + 24, code + 1);
    push_spot(kMinusX, f.y - 6, kMinusX + kButtonW, f.y + 24, code + 2);
  }
  push_spot(kPlayLeft, kButtonBottom, kPlayRight, kButtonTop, kCodePlay);
  push_spot(kStopLeft, kButtonBottom, kStopRight, kButtonTop, kCodeStop);
}

// Erases the old cursor box in white before moving, then draws the new one and shows that field's
// help.
void move_cursor(int field) {
  if (field == current_field) return;
  cursor_box(current_field, 15);
  current_field = static_cast<int16_t>(field);
  cursor_box(current_field, 0);
  disp_help(current_field);
}

// The order the keys move the cursor in: the MIDI ports come after the
// colour set, so that the interface's own fields, the colours and the
// metronome keep the neighbours they always had.
constexpr int kTabOrder[kNumFields] = {
    kFieldInterface,   kFieldInterrupt,   kFieldAddress,    kFieldPort,      kFieldComp,
    kFieldPrinterType, kFieldPrinterPort, kFieldColorSet,   kFieldMidiOut,   kFieldMidiIn,
    kFieldAccentNote,  kFieldAccentVel,   kFieldNormalNote, kFieldNormalVel, kFieldChannel};

// The next field the cursor may stand on, wrapping; field 0 is always active.
void next_field(int direction) {
  // Position of the current field in the tab order; the walk goes from there, not from the field
  // number.
  int at = static_cast<int>(std::find(std::begin(kTabOrder), std::end(kTabOrder), current_field) -
                            std::begin(kTabOrder));
  int i = current_field;
  // At most one full round, so the loop ends even if no field is active; then the last field tried
  // becomes current.
  for (int n = 0; n < kNumFields; ++n) {
    // Adding kNumFields keeps the index non-negative going backward. For example, from position 0
    // with direction -1, the result is the last slot.
    at = (at + direction + kNumFields) % kNumFields;
    i = kTabOrder[at];
    if (fields[i].active) break;
  }
  move_cursor(i);
}

// The stored text: numbers without the blanks they are shown with.
void store_text(int i, const char* text) {
  // The buffer is as large as the output port's text; the second copy cuts the value to the
  // field's own size.
  setup_field& f = fields[i];
  char value[sizeof interface::surec.midi_out];
  std::snprintf(value, sizeof value, "%s", text);
  // Number texts come back right-justified with leading blanks, and leftj strips them. Choice
  // names are kept as they are.
  if (!is_choice(f)) core::leftj(value);
  std::snprintf(f.text, static_cast<size_t>(f.size), "%s", value);
}

// Runs after every stored change so that dependent parts of the screen follow.
void after_change(int i) {
  if (i == kFieldInterface) gray_out_fields(fields[i].text);
  if (i == kFieldColorSet) change_colors(fields[i].text);
  // An empty input receives on the output's port; once the output is
  // chosen here, the input is what its field shows.
  if (i == kFieldMidiOut && !surec.midi_in[0]) {
    // An empty input already displays as "none" through port_shown. Writing it keeps the record
    // equal to what the field shows once an output is set.
    std::snprintf(surec.midi_in, sizeof surec.midi_in, "none");
    draw_value(kFieldMidiIn);
  }
  // Shows the new full port name in the help box.
  if (is_port(i)) disp_help(i);
}

// Port names are longer than the field shows; they step whole.
void step_port(int i, bool up) {
  // Finds the shown name in the list; a name that is not found leaves place at 1, the first name.
  const setup_field& f = fields[i];
  const char* from = port_shown(i);
  int place = 1;
  for (int k = 1; k < f.count; ++k)
    if (std::strcmp(f.list[k], from) == 0) place = up ? k % (f.count - 1) + 1 : k - 1;
  // Place 0 would be the kind marker, so stepping down from the first name wraps to the last one.
  if (place < 1) place = f.count - 1;
  store_text(i, f.list[place]);
  draw_value(i);
  after_change(i);
}

// Port fields step whole names. All other fields go through ui::getflip, which steps within the
// list and returns a negative value for a text it does not know.
void step_field(int i, bool up) {
  if (is_port(i)) {
    step_port(i, up);
    return;
  }
  setup_field& f = fields[i];
  char text[64];
  std::snprintf(text, sizeof text, "%s", f.text);
  // Passed to getflip as its larger step: 1 for choice lists and 10 for number ranges.
  int shift_step = is_choice(f) ? 1 : 10;
  if (ui::getflip(kValueX, f.y, text, f.list, up, font(), f.count, f.width, 0, 15, shift_step) <
      0) {
    // A text the list does not know (a file edited by hand) starts over at
    // the first choice rather than leaving the field stuck.
    std::snprintf(text, sizeof text, "%s", f.list[1]);
  }
  store_text(i, text);
  draw_value(i);
  after_change(i);
}

// Maps an interface name to its kind by comparing over each table name's length, so a longer text
// that starts with a known name still matches. Anything else is treated as no interface.
int kind_of(const char* text) {
  struct name_kind {
    const char* name;
    int kind;
  };
  // "MQ Note/1+" before its prefix "MQ Note/1".
  static constexpr name_kind kKinds[] = {
      {"MPU-401", interface::kMpu401},          {"KEY MS-101", interface::kKeyMs101},
      {"KEY MS-103", interface::kKeyMs103},     {"KEY MS-124", interface::kKeyMs124},
      {"MQ 2PORT/SE", interface::kMq2PortSe},   {"MQ Note/1+", interface::kMqNote1Plus},
      {"MQ Note/1", interface::kMqNote1},       {"Media Vision", interface::kMediaVision},
      {"Sound Blaster PRO", interface::kSbPro}, {"Serial Synth", interface::kSerialSynth}};
  for (const name_kind& k : kKinds)
    if (interface::same_text(text, k.name, static_cast<int>(std::strlen(k.name)))) return k.kind;
  return interface::kNoInterface;
}

// The three MQ kinds are the parallel-port interfaces, which use LPT ports and IRQ 5 or 7.
bool is_parallel(int kind) {
  return kind == interface::kMq2PortSe || kind == interface::kMqNote1 ||
         kind == interface::kMqNote1Plus;
}

// Replaces only an exact match of the whole text.
void replace_text(char* text, size_t size, const char* from, const char* to) {
  if (std::strcmp(text, from) == 0) std::snprintf(text, size, "%s", to);
}

// Only fields marked typed, the number fields, accept typing. The others return at once.
void type_field(int i) {
  setup_field& f = fields[i];
  if (!f.typed) return;
  ui::popup_item item{};
  item.kind = ui::kFlipField;
  item.width = f.width;
  item.flip_list = f.list;
  item.num_choices = f.count;
  item.char_check = ui::edit_number_loop_exit;
  item.exit_check = ui::edit_flip_field;
  char text[64];
  std::snprintf(text, sizeof text, "%s", f.text);
  cursor_box(i, 0);
  // A result of 1 means the typed text was accepted. atoi then reprinting turns " 36" into "36"
  // and non-digits into "0".
  if (ui::get_some_text(kValueX, f.y, kHelpRight - 24, kHelpBottom + 8, text, &item) == 1) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", std::atoi(text));
    store_text(i, number);
  }
  // The typeover mark goes with the field.
  core::cg_prts(kHelpRight - 24, kHelpBottom + 8, 0, 6, font(), 1, " ");
  draw_value(i);
  cursor_box(i, 0);
  // The event that ended the typing is acted on as if it came now.
  const toolkit::event& e = ui::ev;
  if (e.flags == toolkit::kEvKey) {
    // Keys without a character code are identified by their scan code times 256.
    int key = e.code ? e.code : e.scan * 256;
    if (key == toolkit::kTab) next_field(1);
    if (key == toolkit::kShiftTab) next_field(-1);
  } else if ((e.flags & toolkit::kEvPress) && e.scan == toolkit::kMarkView) {
    do_setup_event(e.code, (e.flags & toolkit::kEvDouble) != 0);
  }
}

void button(int which, int colour) {
  if (which == kCodePlay)
    redraw_button(kPlayLeft, kButtonBottom, kPlayRight, kButtonTop, "PLAY", colour);
  else
    redraw_button(kStopLeft, kButtonBottom, kStopRight, kButtonTop, "STOP", colour);
}

// Waits ms milliseconds, watching for the STOP button.
void wait_watching_stop(uint32_t ms, bool* stop) {
  uint32_t start = platform::monotonic_ms();
  while (platform::monotonic_ms() - start < ms) {
    if (setup_idle) setup_idle();
    toolkit::event* e = toolkit::get_event(0);
    if (e && (e->flags & toolkit::kEvPress) && e->scan == toolkit::kMarkView &&
        e->code == kCodeStop)
      *stop = true;
  }
}

// Sends a MIDI note-on: status 0x90 plus the zero-based channel, so channel 10 gives 0x99. Note
// and velocity are masked to 7 bits. A velocity of 0 ends the note.
void send_click(int note, int velocity) {
  int channel = (interface::METRO_CHANNEL - 1) & 0x0F;
  interface::send_a_byte(0x90 | channel);
  interface::send_a_byte(note & 0x7F);
  interface::send_a_byte(velocity & 0x7F);
}

}  // namespace

// Each entry: label, row y, shown width, record buffer and its size, list and count, whether
// typing is allowed, and whether the field is active. The order defines the field numbers used by
// kHelp and the hot-spot codes.
setup_field fields[kNumFields] = {
    {"Interface:", 810, 18, surec.interface, sizeof surec.interface, interface_items,
     count_of(interface_items), false, true},
    {"Interface Interupt:", 760, 2, surec.interrupt, sizeof surec.interrupt, interrupt_items,
     count_of(interrupt_items), false, true},
    {"Interface Address:", 710, 3, surec.address, sizeof surec.address, address_items,
     count_of(address_items), false, true},
    {"Interface Port:", 660, 4, surec.port, sizeof surec.port, port_items, count_of(port_items),
     false, true},
    {"Interface Speed Comp:", 610, 2, surec.comp, sizeof surec.comp, comp_items,
     count_of(comp_items), true, true},
    {"Printer Type:", 490, 15, surec.printer_type, sizeof surec.printer_type, printer_items,
     count_of(printer_items), false, true},
    {"Printer Port:", 440, 4, surec.printer_port, sizeof surec.printer_port, lpt_items,
     count_of(lpt_items), false, true},
    {"Screen Color Set:", 390, 10, surec.color_set, sizeof surec.color_set, color_items,
     count_of(color_items), false, true},
    {"Accent Beat Note Number:", 270, 3, surec.accent_note, sizeof surec.accent_note,
     ui::n_1to128_items, 3, true, true},
    {"Accent Beat Velocity:", 220, 3, surec.accent_vel, sizeof surec.accent_vel, ui::n_1to128_items,
     3, true, true},
    {"Normal Beat Note Number:", 170, 3, surec.normal_note, sizeof surec.normal_note,
     ui::n_1to128_items, 3, true, true},
    {"Normal Beat Velocity:", 120, 3, surec.normal_vel, sizeof surec.normal_vel, ui::n_1to128_items,
     3, true, true},
    {"MIDI Channel:", 70, 2, surec.metro_channel, sizeof surec.metro_channel, channel_items,
     count_of(channel_items), true, true},
    // The port lists are filled when the screen is drawn.
    {"MIDI Output Port:", 570, 18, surec.midi_out, sizeof surec.midi_out, nullptr, 0, false, true},
    {"MIDI Input Port:", 350, 18, surec.midi_in, sizeof surec.midi_in, nullptr, 0, false, true},
};

// Index into fields of the field that holds the cursor box and whose help is shown.
int16_t current_field = 0;
// Zero means the help text uses the same font as the rest of the screen.
int help_fh = 0;

void set_setup_idle(void (*fn)()) {
  setup_idle = fn;
}

// Index 0 is the output, 1 the input. Rebuilds both name lists from the machine's ports and points
// each port field at its fresh list.
void list_port_items() {
  for (int input = 0; input < 2; ++input) {
    setup_field& f = fields[input ? kFieldMidiIn : kFieldMidiOut];
    std::vector<std::string>& names = port_names[input];
    names = platform::list_midi_ports(input != 0);
    // Names the record could not hold are not offered.
    std::erase_if(names, [&](const std::string& n) { return n.size() >= size_t(f.size); });
    // A port that is not there now stays a choice: the file keeps it.
    if (f.text[0] && std::find(names.begin(), names.end(), f.text) == names.end())
      names.insert(names.end() - 1, f.text);
    std::vector<const char*>& list = port_lists[input];
    // "C" marks a choice list for flip_kind; the names follow from index 1.
    list.assign(1, "C");
    for (const std::string& n : names) list.push_back(n.c_str());
    // Points into port_lists, which stays valid until this function runs again.
    f.list = list.data();
    f.count = static_cast<int16_t>(list.size());
  }
}

// Empty record text means the default: the input gets "none", and the output gets "synth" only
// when a soundfont path is known.
const char* port_shown(int field) {
  const char* text = fields[field].text;
  if (text[0]) return text;
  // What the program uses when the file names no port.
  if (field == kFieldMidiIn || platform::soundfont_path().empty()) return "none";
  return "synth";
}

// Rewrites each choice field's text as the exact list entry it stands for, so drawing and stepping
// find it. Port and number fields are left as they are.
void fit_record_to_lists() {
  for (int i = 0; i < kNumFields; ++i) {
    setup_field& f = fields[i];
    if (is_port(i) || !is_choice(f)) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%s", f.text);
    // Exact match first; a negative result means the text is not in the list.
    int place = ui::getplace(text, f.list, f.count);
    if (place < 0) {
      // The readers compare each name over its own length; the longest name
      // that matches is the one they take ("MQ Note/1+" over "MQ Note/1").
      size_t best = 0;
      // Longest prefix wins. For example, "MQ Note/1+" matches both MQ Note entries, and the
      // 10-character one is chosen.
      for (int k = 1; k < f.count; ++k) {
        size_t n = std::strlen(f.list[k]);
        if (n > best && interface::same_text(f.text, f.list[k], static_cast<int>(n))) {
          best = n;
          place = k;
        }
      }
    }
    if (place < 0) {
      // What the readers make of a text they do not know.
      switch (i) {
        case kFieldInterface:
          place = f.count - 1;  // NONE
          break;
        case kFieldPrinterType:
          place = 1;  // HP LaserJet
          break;
        case kFieldColorSet:
          // "Panel" is the LCD Panel set's other name; the rest read as Color 1.
          place = interface::same_text(f.text, "Panel", 5) ? 6 : 1;
          break;
        case kFieldPrinterPort:
          place = 2;  // LPT2
          break;
        default:
          continue;  // interrupt, address, port: kept as written
      }
    }
    // Stores the list's own spelling, cut to the field's buffer size.
    std::snprintf(f.text, static_cast<size_t>(f.size), "%s", f.list[place]);
  }
}

// Changes the shared choice lists and the record together, so the port and interrupt fields stay
// inside what the current kind allows.
void change_port_items(int parallel) {
  char* irq = surec.interrupt;
  char* port = surec.port;
  // Parallel kinds use LPT1/LPT2 and IRQ 5/7. A stored COM port or an IRQ of 2 or 3 is mapped to
  // its counterpart, since those values are no longer offered.
  if (parallel) {
    port_items[1] = "LPT1";
    port_items[2] = "LPT2";
    interrupt_items[1] = "5";
    interrupt_items[2] = "7";
    replace_text(port, sizeof surec.port, "COM1", "LPT1");
    replace_text(port, sizeof surec.port, "COM2", "LPT2");
    replace_text(irq, sizeof surec.interrupt, "2", "5");
    replace_text(irq, sizeof surec.interrupt, "3", "7");
  } else {
    port_items[1] = "COM1";
    port_items[2] = "COM2";
    interrupt_items[1] = "2";
    interrupt_items[2] = "3";
    replace_text(port, sizeof surec.port, "LPT1", "COM1");
    replace_text(port, sizeof surec.port, "LPT2", "COM2");
  }
}

// Decides from the interface kind which dependent fields apply, redraws them, and moves the cursor
// off a field that has just turned inactive.
void gray_out_fields(const char* interface_text) {
  int kind = kind_of(interface_text);
  change_port_items(is_parallel(kind));
  bool irq = false, address = false, port = false, comp = false;
  switch (kind) {
    case interface::kMpu401:
    case interface::kSbPro:
      irq = address = true;
      break;
    case interface::kKeyMs101:
    case interface::kKeyMs103:
    case interface::kKeyMs124:
      port = comp = true;
      break;
    case interface::kMq2PortSe:
    case interface::kMqNote1:
    case interface::kMqNote1Plus:
      irq = port = true;
      break;
    case interface::kSerialSynth:
      port = true;
      break;
    default:
      break;
  }
  fields[kFieldInterrupt].active = irq;
  fields[kFieldAddress].active = address;
  fields[kFieldPort].active = port;
  fields[kFieldComp].active = comp;
  // The serial kinds talk over their COM port's tty; NONE has no MIDI.
  bool ports = kind != interface::kNoInterface && kind != interface::kSerialSynth &&
               kind != interface::kKeyMs101 && kind != interface::kKeyMs103 &&
               kind != interface::kKeyMs124;
  fields[kFieldMidiOut].active = fields[kFieldMidiIn].active = ports;
  // Relies on interrupt, address, port and comp being consecutive field numbers.
  for (int i = kFieldInterrupt; i <= kFieldComp; ++i) draw_field_item(i);
  draw_field_item(kFieldMidiOut);
  draw_field_item(kFieldMidiIn);
  // Field 0 is never greyed, so next_field always finds an active field.
  if (!fields[current_field].active) next_field(1);
}

// Copies all 16 colours of the named set into core::big_color_palette and the VGA palette, so the
// screen changes colour at once.
void change_colors(const char* set_name) {
  const core::color_set& set = core::palette_for_set(set_name);
  for (int i = 0; i < 16; ++i) {
    core::big_color_palette[i] = set.colors[i];
    toolkit::set_vga_color(i, set.colors[i].red, set.colors[i].green, set.colors[i].blue);
  }
}

// Clears the help box to colour 6 with a black outline.
void clear_help() {
  toolkit::hidden_pointer h;
  toolkit::box(kHelpLeft, kHelpBottom, kHelpRight, kHelpTop, toolkit::kFill | 6);
  toolkit::box(kHelpLeft, kHelpBottom, kHelpRight, kHelpTop, 0);
}

// Always clears the box, so an out-of-range field leaves it empty.
void disp_help(int field) {
  clear_help();
  if (field < 0 || field >= kNumFields) return;
  int f = help_fh ? help_fh : font();
  int y = kHelpTop - 40;
  for (int i = 0; i < kHelp[field].count; ++i, y -= 30) {
    const char* line = kHelp[field].lines[i];
    if (line[0])
      core::cg_prts(kHelpLeft + 14, y, 0, 6, f, static_cast<int>(std::strlen(line)), line);
  }
  if (!is_port(field)) return;
  // The whole name of the chosen port, which the field may cut short.
  constexpr int kLine = 32;
  // Full name in 32-character lines while there is room above the box bottom. For example, a
  // 70-character name takes lines of 32, 32 and 6 characters.
  std::string name = port_shown(field);
  for (size_t at = 0; at < name.size() && y > kHelpBottom + 30; at += kLine, y -= 30)
    core::cg_prts(kHelpLeft + 30, y, 0, 6, f,
                  static_cast<int>(std::min(name.size() - at, size_t(kLine))), name.c_str() + at);
}

void redraw_button(int x1, int y1, int x2, int y2, const char* text, int colour) {
  // Twice the line length serves as the label's width in screen units, which is used to centre it.
  int w = toolkit::get_line_len(font(), text, static_cast<int>(std::strlen(text))) * 2;
  {
    toolkit::hidden_pointer h;
    toolkit::box(x1, y1, x2, y2, toolkit::kFill | colour);
    toolkit::box(x1, y1, x2, y2, 0);
    // Two lines offset 4 units right and down draw a drop shadow below and to the right.
    toolkit::draw_line(x1 + 4, y1 - 4, x2 + 4, y1 - 4, 0);
    toolkit::draw_line(x2 + 4, y1 - 4, x2 + 4, y2 - 4, 0);
  }
  core::cg_prts((x1 + x2) / 2 - w / 2, (y1 + y2) / 2 - 8, 0, colour, font(),
                static_cast<int>(std::strlen(text)), text);
}

// State 0 draws the empty box. State 1 tilts the pendulum left and state 2 tilts it right.
void draw_metro(int state) {
  toolkit::hidden_pointer h;
  toolkit::box(kMetroLeft, kMetroBottom, kMetroRight, kMetroTop, toolkit::kFill | 15);
  toolkit::box(kMetroLeft, kMetroBottom, kMetroRight, kMetroTop, 0);
  if (state == 1) toolkit::draw_line(1220, 30, 1210, 80, 0);
  if (state == 2) toolkit::draw_line(1220, 30, 1230, 80, 0);
}

// Blanks the lower right quarter of the screen where the metronome test sits.
void clear_transport() {
  toolkit::hidden_pointer h;
  toolkit::box(650, 0, 1279, 200, toolkit::kFill | 15);
}

// Idle state: PLAY white and ready, STOP grey, pendulum at rest.
void draw_transport_buttons() {
  clear_transport();
  core::cg_prts(850, 150, 0, 15, font(), 14, "Metronome Test");
  button(kCodeStop, kLit);
  button(kCodePlay, kPlain);
  draw_metro(0);
}

void pop_setup_hot_spots() {
  if (spots_pushed) toolkit::pop_hot_spots(spots_pushed);
  spots_pushed = 0;
}

// count limits how many headings and then fields are drawn, headings first. For example, a count
// of 3 draws only the headings. Hot spots are still pushed for every field.
void do_setup(int count) {
  // Runs before anything is drawn, so values show in their list spelling. The port lists must
  // exist before any port field can step.
  fit_record_to_lists();
  list_port_items();
  {
    toolkit::hidden_pointer h;
    toolkit::box(0, 0, 1279, 918, toolkit::kFill | 15);
  }
  int n = 0;
  for (const heading& h : kHeadings) {
    if (n++ >= count) break;
    core::cg_prts(kHeadingX, h.y, 0, 15, font(), static_cast<int>(std::strlen(h.text)), h.text);
  }
  // All fields start active, then gray_out_fields sets the real state for the interface kind.
  for (setup_field& f : fields) f.active = true;
  for (int i = 0; i < kNumFields && n < count; ++i, ++n) draw_field_item(i);
  push_setup_hot_spots();
  current_field = 0;
  cursor_box(0, 0);
  disp_help(0);
  gray_out_fields(fields[kFieldInterface].text);
  draw_transport_buttons();
}

// Ignored during the metronome test. Field codes are split into a field number and a part: 0
// value, 1 plus, 2 minus. For example, base+7 is the plus button of field 2.
void do_setup_event(int code, bool double_click) {
  if (test_running) return;
  if (code == kCodePlay) {
    metro_test();
    return;
  }
  if (code < kCodeFieldBase || code >= kCodeFieldBase + 3 * kNumFields) return;
  int i = (code - kCodeFieldBase) / 3;
  int part = (code - kCodeFieldBase) % 3;
  // Clicks on a greyed field do nothing, not even move the cursor.
  if (!fields[i].active) return;
  move_cursor(i);
  if (part == 1) step_field(i, true);
  if (part == 2) step_field(i, false);
  // A double click on the value opens typing; type_field returns at once for list fields.
  if (part == 0 && double_click) type_field(i);
}

void do_setup_kb_event(int key) {
  // Arrow keys and Tab walk the tab order. + and - step the current field, and Enter opens typing
  // on it.
  switch (key) {
    case toolkit::kTab:
    case toolkit::kRight:
    case toolkit::kDown:
      next_field(1);
      break;
    case toolkit::kShiftTab:
    case toolkit::kLeft:
    case toolkit::kUp:
      next_field(-1);
      break;
    case '+':
    case '-':
      if (fields[current_field].active) step_field(current_field, key == '+');
      break;
    case toolkit::kEnter:
      if (fields[current_field].active) type_field(current_field);
      break;
    default:
      break;
  }
}

// Builds the interface from the record, then loops beats until STOP is clicked. On failure it
// shows the error box and returns -1; otherwise it returns 1.
int metro_test() {
  interface::translate_setup();
  if (interface::set_up_interface() != 1) {
    msg_interface_err();
    return -1;
  }
  test_running = true;
  button(kCodePlay, kLit);
  button(kCodeStop, kPlain);
  bool stop = false;
  // Four beats per bar, accented on beat 0. Each beat is a 100 ms note and 300 ms of rest, so 150
  // beats a minute. STOP is checked only after a whole beat.
  for (int beat = 0; !stop; beat = (beat + 1) % 4) {
    draw_metro(beat % 2 == 0 ? 1 : 2);
    bool accent = beat == 0;
    int note = accent ? interface::ACCENT_BEAT_NOTE_NUM : interface::NORMAL_BEAT_NOTE_NUM;
    int velocity = accent ? interface::ACCENT_BEAT_VEL : interface::NORMAL_BEAT_VEL;
    send_click(note, velocity);
    wait_watching_stop(100, &stop);
    send_click(note, 0);
    wait_watching_stop(300, &stop);
  }
  // Closes the interface opened for the test, then puts the buttons back in the idle state before
  // clicks are accepted again.
  interface::close_midi_interface();
  draw_metro(0);
  button(kCodePlay, kPlain);
  button(kCodeStop, kLit);
  test_running = false;
  return 1;
}

}  // namespace setup
