/*
 * Draws the status area under the scroll bars and carries the transport commands: play, rewind,
 * fast forward, panic, shell out, metronome, sync and audition. disp_bottom_stuff records the font
 * that all later drawing uses, paints the background, buttons and labels, and fills every value.
 * The disp_ and show_ functions then redraw single fields as the song changes. Each value goes
 * through put_value into a fixed-width field, and now-style times are first shortened by fit_time.
 * rew and ffwd only move now_time and redraw; play_seq hands off to play_track and relights the
 * buttons when it returns.
 */
#include "engine/sequart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/routines.h"
#include "core/screen.h"
#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "engine/routine2.h"
#include "interface/intrface.h"
#include "platform/dos.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/dialogs.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"

namespace engine {

// rew sets this to 1; nothing in this file clears it.
int16_t seq_at_start = 0;

namespace {

using namespace toolkit;

// Where the fields stand: label, then value, on three rows under the
// scroll bar.
constexpr int kRowTop = 100, kRowMid = 62, kRowLow = 20;
constexpr int kFieldFg = 0, kFieldBg = 9;

struct field {
  const char* label;
  int x, y;   // the label
  int vx;     // the value
  int width;  // characters
};
constexpr field kFile{"File:", 20, kRowMid, 112, 20};
constexpr field kFrom{"From:", 440, kRowMid, 520, 11};
constexpr field kThru{"Thru:", 710, kRowMid, 790, 11};
constexpr field kLength{"Length:", 20, kRowLow, 130, 5};
// The song's length as last shown, for drawing the area again.
char length_shown[16] = "    0";
constexpr field kUsed{"Used:", 230, kRowLow, 310, 6};
constexpr field kBuffer{"Buffer:", 420, kRowLow, 530, 6};
constexpr field kAvail{"Avail:", 640, kRowLow, 740, 6};
constexpr field kKey{"Key:", 850, kRowLow, 920, 2};
constexpr field kMeter{"", 970, kRowLow, 970, 5};
constexpr field kTrack{"Track:", 1070, kRowLow, 1170, 2};
constexpr field kTitle{"Title:", 640, kRowTop, 740, 32};
constexpr field kTempo{"Tempo: ", 940, 150, 1060, 3};

// The now display.
constexpr int kNowX1 = 660, kNowY1 = 130, kNowX2 = 920, kNowY2 = 180;
constexpr int kLedFg = 12, kLedBg = 0;

// Set by disp_bottom_stuff; used by every field, button and message drawn here.
int status_fh = kDefaultFont;

// A value is cut to its field and blanks fill the rest, so nothing runs
// into the next label and nothing of a longer value stays behind.
void put_value(const field& f, const char* text, int fg = kFieldFg) {
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.*s", f.width, text);
  core::cg_prts(f.vx, f.y, fg, kFieldBg, status_fh, f.width, shown);
}

// A time has eleven characters up to measure 9999; past it the tick digits
// give way, so that the measure and the beat stay exact ("12345:03").
constexpr int kTimeWidth = 11;
// Example: "12345:03:120" is 12 characters. It is cut at its last colon to "12345:03" and
// right-aligned as "   12345:03". Anything still longer than 11 loses its tail.
void fit_time(char* text) {
  if (std::strlen(text) <= size_t(kTimeWidth)) return;
  if (char* ticks = std::strrchr(text, ':')) *ticks = '\0';
  char shown[store::kTimeTextSize];
  std::snprintf(shown, sizeof shown, "%*.*s", kTimeWidth, kTimeWidth, text);
  std::memcpy(text, shown, std::strlen(shown) + 1);
}
void put_label(const field& f) {
  if (*f.label)
    core::cg_prts(f.x, f.y, kFieldFg, kFieldBg, status_fh, int(std::strlen(f.label)), f.label);
}

// The text is forced to exactly 11 characters. The LED font is used when loaded, else the status
// font. Wide text is clamped two units inside the box's left edge.
void now_display(const char* text) {
  char shown[16];
  std::snprintf(shown, sizeof shown, "%11.11s", text);
  int font = core::led_fh ? core::led_fh : status_fh;
  // LED digits and blanks differ in width: clear the box and set the text
  // against its right edge, where the ticks stay put.
  int w = 2 * get_line_len(font, shown, 11);
  int x = kNowX2 - 10 - w;
  if (x < kNowX1 + 2) x = kNowX1 + 2;
  {
    hidden_pointer h;
    box(kNowX1, kNowY1, kNowX2, kNowY2, kFill | kLedBg);
  }
  curr_font(font);
  font_color(font, kLedFg, kLedBg);
  print_font(x, kNowY1 + 8, shown, 11);
}

// Counts tracks 1 and up only; show_used adds the conductor track itself.
uint32_t used_count() {
  uint32_t used = 0;
  for (int t = 1; t < store::kNumTracks; ++t)
    if (store::sd.tracks[t].start_td) used += store::sd.tracks[t].num_events;
  return used;
}

// Keys and presses end the panic; the event is used up.
bool user_interrupts() {
  event* e = get_event(0);
  return e && (e->flags & (kEvKey | kEvPress));
}

}  // namespace

// Example with width 4: 3700000 skips K (3700 is at least 999.5) and becomes "3.7M". 123456 gives
// "123.5K", too wide, so it becomes "123K". The result is right-aligned in width, and text needs
// 16 bytes.
void count_text(uint32_t count, int width, char* text) {
  static const struct {
    double size;
    char name;
  } kUnits[] = {{1e3, 'K'}, {1e6, 'M'}, {1e9, 'G'}};
  char shown[16];
  std::snprintf(shown, sizeof shown, "%u", count);
  // Too many digits: the count in the unit that keeps it under 1000, with a
  // decimal when there is room ("3.7M", "123K"); four characters always hold
  // one of them.
  for (const auto& unit : kUnits) {
    if (int(std::strlen(shown)) <= width) break;
    double n = count / unit.size;
    if (n >= 999.5 && unit.name != 'G') continue;
    std::snprintf(shown, sizeof shown, "%.1f%c", n, unit.name);
    if (int(std::strlen(shown)) > width) std::snprintf(shown, sizeof shown, "%.0f%c", n, unit.name);
  }
  std::snprintf(text, 16, "%*.*s", width, width, shown);
}

// Button i sits at x 40+120i, in the order REC, STOP, PLAY, REW, FF. A lit button gets face colour
// 7, otherwise 15. An index outside 0..4 draws nothing.
void draw_transport_button(int i, bool lit) {
  static const struct {
    const char* text;
    int x;
  } labels[5] = {{"REC", 65}, {"STOP", 180}, {"PLAY", 300}, {"REW", 425}, {"FF", 555}};
  if (i < 0 || i > 4) return;
  const int ox1 = 40 + 120 * i, ox2 = 140 + 120 * i, ix1 = 50 + 120 * i, ix2 = 130 + 120 * i;
  const int face = lit ? 7 : 15;
  {
    hidden_pointer h;
    box(ox1, 100, ox2, 180, kFill | 8);
    box(ox1, 100, ox2, 180, 0);
    box(ix1, 110, ix2, 170, kFill | face);
    box(ix1, 110, ix2, 170, 0);
    draw_line(ox1, 100, ix1, 110, 0);
    draw_line(ox2, 100, ix2, 110, 0);
    draw_line(ox1, 180, ix1, 170, 0);
    draw_line(ox2, 180, ix2, 170, 0);
  }
  core::cg_prts(labels[i].x, 130, 0, face, status_fh, int(std::strlen(labels[i].text)),
                labels[i].text);
}

void disp_bottom_stuff(int font) {
  status_fh = font;
  {
    hidden_pointer h;
    box(0, 0, 1279, 198, kFill | kFieldBg);
    box(kNowX1, kNowY1, kNowX2, kNowY2, kFill | kLedBg);
    box(kNowX1 - 4, kNowY1 - 4, kNowX2 + 4, kNowY2 + 4, 0);
  }
  // Only the stop button starts lit.
  for (int i = 0; i < 5; ++i) draw_transport_button(i, i == kStopButton);
  now_display("   1:01:000");
  for (const field* f : {&kFile, &kFrom, &kThru, &kLength, &kUsed, &kBuffer, &kAvail, &kKey,
                         &kTrack, &kTitle, &kTempo})
    put_label(*f);
  disp_file_name();
  put_value(kFrom, "   1:01:000");
  put_value(kThru, "   1:01:000");
  // length_shown is not changed here, so shellout can put the song's length back afterwards.
  put_value(kLength, "    0");
  put_value(kBuffer, "     0");
  disp_key_and_meter();
  disp_track_at_bottom();
  disp_title();
  disp_tempo();
  show_used();
}

void show_now_time() {
  char text[store::kTimeTextSize];
  store::time_to_char(store::now_time, text);
  fit_time(text);
  now_display(text);
  ui::update_horz_scroll_bar();
}

void show_beat_time() {
  char text[store::kTimeTextSize];
  store::time_to_char(store::now_time, text);
  size_t n = std::strlen(text);
  // The last three characters become zeros, so on each beat flag "   2:03:017" shows as "
  // 2:03:000".
  if (n >= 3) std::memcpy(text + n - 3, "000", 3);
  fit_time(text);
  now_display(text);
  ui::update_horz_scroll_bar();
}

void show_now_text(const char* text) {
  now_display(text);
}

void disp_from_time() {
  char text[store::kTimeTextSize];
  store::time_to_char(store::from_time, text);
  fit_time(text);
  put_value(kFrom, text);
}

void disp_thru_time() {
  char text[store::kTimeTextSize];
  store::time_to_char(store::thru_time, text);
  fit_time(text);
  put_value(kThru, text);
}

void disp_buffer_size() {
  char text[16];
  count_text(hooks.copy_buffer_events(), kBuffer.width, text);
  put_value(kBuffer, text);
}

void disp_track_at_bottom() {
  char text[8];
  std::snprintf(text, sizeof text, "%d", store::current_track);
  put_value(kTrack, text);
}

void show_used() {
  uint32_t used = used_count();
  uint32_t conductor = store::sd.tracks[0].start_td ? store::sd.tracks[0].num_events : 0;
  // Avail is the capacity (main buffer bytes / 9) less the events in every track, conductor
  // included, floored at zero. Used leaves the conductor out.
  uint32_t capacity = store::main_size_in_bytes / 9;
  uint32_t taken = used + conductor;
  char text[16];
  count_text(used, kUsed.width, text);
  put_value(kUsed, text);
  count_text(capacity > taken ? capacity - taken : 0, kAvail.width, text);
  put_value(kAvail, text);
}

namespace {

void put_length(const char* text) {
  // A count of more digits than the field shows in short, as the counts do.
  char shown[16];
  char* end = nullptr;
  // Only a plain number longer than the five-character field is shortened, for example "123456" to
  // "123K". The UINT32_MAX test matters where unsigned long is wider than 32 bits.
  unsigned long measures = std::strtoul(text, &end, 10);
  if (std::strlen(text) > size_t(kLength.width) && end != text && *end == '\0' &&
      measures <= UINT32_MAX) {
    count_text(uint32_t(measures), kLength.width, shown);
    text = shown;
  }
  put_value(kLength, text);
}

}  // namespace

void show_measures(const char* text) {
  std::snprintf(length_shown, sizeof length_shown, "%s", text);
  put_length(text);
}

void disp_tempo() {
  char text[8];
  std::snprintf(text, sizeof text, "%d", store::sd.tempo);
  core::draw_plus_minus(kTempo.vx, kTempo.y, status_fh, text, kTempo.width, kFieldFg, kFieldBg);
}

void disp_title() {
  put_value(kTitle, store::sd.title, 15);
}

void disp_file_name() {
  put_value(kFile, store::current_file);
}

void disp_key_and_meter() {
  char text[16];
  get_key_sig(store::sd.key_sig, text);
  put_value(kKey, text);
  std::snprintf(text, sizeof text, "%d/%d", store::sd.numerator, store::sd.denominator);
  put_value(kMeter, text);
}

void disp_song_status() {
  disp_file_name();
  disp_title();
  disp_tempo();
  disp_key_and_meter();
  disp_track_at_bottom();
}

void play_seq() {
  draw_transport_button(kStopButton, false);
  draw_transport_button(kPlayButton, true);
  hooks.leave_step_entry();
  // kind 1 is play; the call returns only after the transport has stopped.
  play_track(status_fh, 1);
  draw_transport_button(kPlayButton, false);
  draw_transport_button(kStopButton, true);
}

// Also called by play_track and shut_down_play, which is why it relights the stop button itself.
void rew() {
  draw_transport_button(kRewButton, true);
  draw_transport_button(kStopButton, false);
  store::now_time = 0;
  hooks.reset_view_positions();
  seq_at_start = 1;
  hooks.redraw_view();
  show_now_time();
  draw_transport_button(kRewButton, false);
  draw_transport_button(kStopButton, true);
  ui::update_horz_scroll_bar();
}

void ffwd() {
  draw_transport_button(kFfButton, true);
  draw_transport_button(kStopButton, false);
  // Does nothing to the time while the transport runs; the buttons still flash.
  if (PLAY_RECORD.load(std::memory_order_acquire) == 0) {
    uint32_t end = store::sd.highest_time;
    if (store::now_time < end) {
      // Ten measures at a time, summed in 64 bits so a late now time cannot wrap, and capped at
      // the song's highest time.
      uint64_t to = uint64_t(store::now_time) + 10ull * store::tpm;
      store::now_time = to > end ? end : uint32_t(to);
    }
    show_now_time();
  }
  draw_transport_button(kFfButton, false);
  draw_transport_button(kStopButton, true);
}

void panic() {
  const int x1 = 340, y1 = 20, x2 = 940, y2 = 130;
  bool saved;
  {
    hidden_pointer h;
    saved = push_video_block(x1 / 2, (959 - y2) / 2, (x2 - x1) / 2 + 1, (y2 - y1) / 2 + 1) != 0;
    box(x1, y1, x2, y2, kFill | 6);
    for (int i = 0; i < 3; ++i) box(x1 + 2 * i, y1 + 2 * i, x2 - 2 * i, y2 - 2 * i, 0);
  }
  const char* quit = "Press any key to quit";
  int w = 2 * get_line_len(status_fh, quit, int(std::strlen(quit)));
  core::cg_prts(x1 + (x2 - x1 - w) / 2, 40, 0, 6, status_fh, int(std::strlen(quit)), quit);

  char line[48];
  bool stopped = false;
  // Sustain off on all 16 channels first. Then note-ons with velocity 0 go out for notes 0 through
  // 126 per channel. A key or press ends either pass early.
  for (int ch = 1; ch <= 16 && !stopped; ++ch) {
    send_byte(0xB0 + ch - 1);
    send_byte(0x40);
    send_byte(0);
    std::snprintf(line, sizeof line, "Sustain OFF channel #  %d", ch);
    core::cg_prts(400, 90, 0, 6, status_fh, 30, line);
    stopped = user_interrupts();
  }
  for (int ch = 1; ch <= 16 && !stopped; ++ch) {
    for (int note = 0; note < 127 && !stopped; ++note) {
      send_byte(0x90 + ch - 1);
      send_byte(note);
      send_byte(0);
      stopped = user_interrupts();
    }
    if (stopped) break;
    std::snprintf(line, sizeof line, "Sending NOTE OFFs channel # %d", ch);
    core::cg_prts(400, 90, 0, 6, status_fh, 30, line);
    stopped = user_interrupts();
  }
  hidden_pointer h;
  if (saved) pop_video_block();
}

void shellout() {
  char terminal[platform::kMaxPath];
  if (!platform::find_terminal(terminal, sizeof terminal)) {
    ui::msg_no_terminal();
    return;
  }
  // Teardown order: output and the event queue are flushed, the MIDI interface is closed, the
  // scroll hot spots are popped, then the screen mode is left.
  hidden_pointer h;
  std::fflush(nullptr);
  flush_event_q();
  interface::close_midi_interface();
  ui::pop_horz_scroll_hot_spots();
  ui::pop_vert_scroll_hot_spots();
  halt_q();
  screen(0);

  if (platform::run_terminal(terminal) == platform::kShellFailed)
    std::fprintf(stderr, "orvindale: %s could not be started.\n", terminal);

  std::fflush(nullptr);
  init_mouse();
  // If the interface cannot be set up and msg_mpu_err does not return 1, fatal_bye ends the
  // program.
  if (interface::set_up_interface() != 1 && ui::msg_mpu_err() != 1) hooks.fatal_bye();

  screen(0x8012);
  logical_int_view(0, 959, 1279, 0);
  set_root_menu(&ui::root_menu);
  mouse_set_bounds(0, 0, 630, 470);
  box(0, 0, 1279, 918, kFill | 15);
  ui::disp_horz_scroll_bar(status_fh);
  ui::disp_vert_scroll_bar(status_fh);
  disp_bottom_stuff(status_fh);
  // The area is drawn as at start; the song's own values go back in.
  disp_from_time();
  disp_thru_time();
  put_length(length_shown);
  disp_buffer_size();
  hooks.redraw_view();
  rew();
  flush_event_q();
}

void do_metro() {
  if (ui::get_from_popup(700, 420, "Metronome Functions", 2, ui::metro_struct, 3) != 1) return;
  const bool rec = ui::metro_recording != 0, play = ui::metro_playback != 0;
  // 1 means record only, 2 play only, 3 both, as turn_metro_on reads it.
  metro_state.store(rec && play ? 3 : rec ? 1 : play ? 2 : 0, std::memory_order_relaxed);
  metro_accent.store(ui::metro_accent ? 1 : 0, std::memory_order_relaxed);
}

void do_sync() {
  ui::sync_send_start = midi_start_stop.load(std::memory_order_relaxed) == 1;
  const bool external = sync_type.load(std::memory_order_relaxed) == 1;
  ui::sync_internal = !external;
  ui::sync_external = external;
  if (ui::get_from_popup(700, 420, "Sync", 2, ui::sync_choices_struct, 4) != 1) return;
  midi_start_stop.store(ui::sync_send_start ? 1 : 0, std::memory_order_relaxed);
  if (ui::sync_internal) {
    sync_type.store(0, std::memory_order_relaxed);
  } else {
    sync_type.store(1, std::memory_order_relaxed);
    // Choosing external sync also resets the F8 counter.
    reset_f8_counter();
  }
}

// Toggles the audition. Starting it sets the tempo, resets every counter and the beat number to 1,
// then turns the metronome on.
void do_audition() {
  if (metro_audition.load(std::memory_order_relaxed)) {
    METRO.store(0, std::memory_order_relaxed);
    metro_audition.store(0, std::memory_order_relaxed);
    return;
  }
  set_tempo(store::sd.tempo);
  set_beat_counter(1);
  set_metro_counter(1);
  set_sound_delay(1);
  set_led_counter(1);
  metro_beat_num.store(1, std::memory_order_relaxed);
  METRO.store(1, std::memory_order_relaxed);
  metro_audition.store(1, std::memory_order_relaxed);
}

}  // namespace engine
