/*
 * Turns raw keyboard codes and mouse positions into the program's commands: fixed tables map menu
 * items, global hot keys and transport buttons to functions, and anything else goes to the handler
 * of the current view. check_kb first normalises a key (scroll-bar hot spots, extended scan codes,
 * '=', Ctrl aliases, Shift arrows), then tries a few special keys, then the global table, then the
 * per-view routing in view_keys. Most view routers handle some keys themselves (track paging,
 * marks, now-time moves) and pass the rest to the view handler with the key as its action.
 * check_mouse_pos splits the logical screen into bands: the view area, the tempo and title boxes,
 * and the transport buttons. Refusals all go through dispatch_beep.
 */
#include "app/kb_mse.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/orvindal.h"
#include "core/routines.h"
#include "core/screen.h"
#include "edit/cut_copy.h"
#include "edit/do_pop.h"
#include "edit/trackcmd.h"
#include "edit/transfrm.h"
#include "edit/undo.h"
#include "editors/control.h"
#include "editors/noteview.h"
#include "editors/nvformat.h"
#include "editors/piano.h"
#include "editors/prt_staf.h"
#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "engine/sequart.h"
#include "files/file_io.h"
#include "record/rec_byte.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"
#include "ui/dialogs.h"
#include "ui/edits.h"
#include "ui/getflip.h"
#include "ui/menubar.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"
#include "ui/tracks.h"
#include "views/event.h"
#include "views/measure.h"
#include "views/slider.h"
#include "views/track.h"

namespace app {

using core::kControlView;
using core::kEventView;
using core::kMeasureView;
using core::kMixerView;
using core::kNoteView;
using core::kPianoView;
using core::kPitchBendView;
using core::kTrackView;
using core::kVelocityView;
using ui::kMenuItems;

// Indexed by menu item; filled by `wire` during static initialisation, so it is ready before any
// event is dispatched.
command_fn menu_commands[kMenuItems] = {};
// Called as (x, y, font, action): from a key with x and y both 0 and the key as the action; from a
// click with the logical point and 0, 1 (double) or 2 (right button).
view_fn view_handler[core::kViewCount] = {};
// Every refusal in this file beeps through this pointer rather than calling beep_it directly, so
// the sound can be swapped out without touching the tables.
void (*dispatch_beep)() = core::beep_it;

namespace {

using toolkit::kCtrlLeft;
using toolkit::kCtrlPgDn;
using toolkit::kCtrlPgUp;
using toolkit::kCtrlRight;
using toolkit::kDelete;
using toolkit::kDown;
using toolkit::kEnd;
using toolkit::kEnter;
using toolkit::kHome;
using toolkit::kInsert;
using toolkit::kLeft;
using toolkit::kPgDn;
using toolkit::kPgUp;
using toolkit::kRight;
using toolkit::kUp;

// The scroll bars' sliders reach the views as keys of their own.
enum : int {
  // The slider hot-spot codes double as key values, so page_key and time_key can take a slider
  // drag in the same switch as ordinary keys.
  kHSlideKey = ui::kHSlider,
  kVSlideKey = ui::kVSlider,
};

// The column the marks are redrawn in after a mark or track-page key.
constexpr int kMarksColumn = views::marks_xpos;
constexpr int kLastFirstTrack = store::kNumTracks - ui::tracks_per_page;  // 61

// The bottom panel: where the status area draws the tempo and the title.
constexpr int kTempoX = 1060, kTempoY = 150;
constexpr int kTitleX = 740, kTitleY = 100;
constexpr int kPanelFg = 15, kPanelBg = 9;

// A zero dflt_fh means no font was chosen, and the toolkit's default is used.
int view_font() {
  return core::dflt_fh ? core::dflt_fh : toolkit::kDefaultFont;
}

// Redraws the whole screen because every view lays out the panel differently.
void show_view(int view) {
  core::screen_view = static_cast<uint16_t>(view);
  draw_screen();
}
// One instantiation per view gives a plain no-argument function that both tables can hold.
template <int View>
void window_item() {
  show_view(View);
}

// The file commands are wrapped so each call, with its default arguments, fits command_fn.
void open_song() {
  files::load_it();
}
void save_song() {
  files::save();
}
void save_song_as() {
  files::do_save_as();
}

// The menu items' commands; an item without one beeps.
struct wiring {
  // The indices follow the menu's item order; an index this constructor leaves unset stays null
  // and beeps. The Velocity, Pitch Bend and Control views share one handler.
  wiring() {
    menu_commands[0] = store::new_seq;
    menu_commands[1] = open_song;
    menu_commands[2] = save_song;
    menu_commands[3] = save_song_as;
    menu_commands[4] = editors::prt_staf;
    menu_commands[5] = engine::shellout;
    menu_commands[6] = ui::do_about;
    menu_commands[7] = bye;
    menu_commands[8] = edit::undo;
    menu_commands[9] = edit::do_cut;
    menu_commands[10] = edit::do_copy;
    menu_commands[11] = edit::do_paste;
    menu_commands[12] = edit::do_quantize;
    menu_commands[13] = edit::do_transpose;
    menu_commands[14] = edit::do_slide;
    menu_commands[15] = store::from_equal_now;
    menu_commands[16] = store::thru_equal_now;
    menu_commands[17] = edit::do_set_from_time;
    menu_commands[18] = edit::do_set_thru_time;
    menu_commands[19] = store::start_to_end;
    menu_commands[20] = window_item<kTrackView>;
    menu_commands[21] = window_item<kMixerView>;
    menu_commands[22] = window_item<kMeasureView>;
    menu_commands[23] = window_item<kPianoView>;
    menu_commands[24] = window_item<kNoteView>;
    menu_commands[25] = window_item<kEventView>;
    menu_commands[26] = window_item<kVelocityView>;
    menu_commands[27] = window_item<kPitchBendView>;
    menu_commands[28] = window_item<kControlView>;
    menu_commands[29] = edit::do_copy_track;
    menu_commands[30] = edit::do_kill;
    menu_commands[31] = edit::do_change;
    menu_commands[32] = edit::do_get_now_time;
    menu_commands[33] = store::goto_from_time;
    menu_commands[34] = store::goto_thru_time;
    menu_commands[35] = store::goto_beginning;
    menu_commands[36] = store::goto_end;
    menu_commands[37] = engine::do_metro;
    menu_commands[38] = engine::do_audition;
    menu_commands[39] = set_midi_thru;
    menu_commands[40] = edit::do_channel_bump;
    menu_commands[41] = set_auto_rewind;
    menu_commands[42] = record::do_filter;
    menu_commands[43] = engine::do_sync;
    menu_commands[44] = edit::do_key_sig;
    menu_commands[45] = edit::do_time_sig;
    menu_commands[46] = editors::do_guess_rests;
    menu_commands[47] = edit::do_set_velocity_default;
    menu_commands[48] = engine::panic;
    view_handler[kTrackView] = views::do_track_view;
    view_handler[kEventView] = views::do_event_view;
    view_handler[kMixerView] = views::do_slider_view;
    view_handler[kMeasureView] = views::do_measure_view;
    view_handler[kPianoView] = editors::piano_view_handler;
    view_handler[kNoteView] = editors::note_view_handler;
    view_handler[kVelocityView] = editors::control_view_handler;
    view_handler[kPitchBendView] = editors::control_view_handler;
    view_handler[kControlView] = editors::control_view_handler;
  }
} wire;

}  // namespace

// Out-of-range indices are ignored silently; only a known item without a command beeps.
void run_menu_command(int index) {
  if (index < 0 || index >= kMenuItems) return;
  if (menu_commands[index]) {
    menu_commands[index]();
  } else {
    dispatch_beep();
  }
}

namespace {

// Keys that mean the same in every view. `refused`: while the transport
// runs the key only beeps, as does a key without a command.
struct global_key {
  int key;
  // When true and the transport is running, the key beeps instead of running its command.
  bool refused;
  command_fn command;
};

void play() {
  engine::play_seq();
}
// Goes through menu item 4 rather than prt_staf itself, so clearing that item also disables the
// key.
void alt_p() {
  // Printing is only for the staff of the Note view.
  if (core::screen_view != kNoteView || !menu_commands[4]) {
    dispatch_beep();
    return;
  }
  menu_commands[4]();
}
void show_pointer() {
  // Whatever hid the pointer without showing it again, it comes back.
  for (int i = 0; i < 3; ++i) toolkit::mouse_show_crsr();
}

// Searched in order and matching exactly, so upper and lower case are listed separately. Only
// window switches, Alt-F1 and Alt-1 (panic) have refused false and so still work while playing.
const global_key kGlobalKeys[] = {
    {' ', true, play},
    {'P', true, play},
    {'p', true, play},
    {'R', true, record::record},
    {'r', true, record::record},
    {'W', true, engine::rew},
    {'w', true, engine::rew},
    {'F', true, engine::ffwd},
    {'f', true, engine::ffwd},
    {toolkit::kAltQ, true, bye},
    {toolkit::kAltY, false, window_item<kVelocityView>},
    {toolkit::kAltO, true, open_song},
    {toolkit::kAltP, true, alt_p},
    {toolkit::kAltA, true, store::start_to_end},
    {toolkit::kAltS, true, save_song},
    {toolkit::kAltH, true, engine::do_audition},
    {toolkit::kAltZ, true, edit::undo},
    {toolkit::kF2, true, edit::undo},
    {toolkit::kAltX, true, edit::do_cut},
    {toolkit::kAltC, true, edit::do_copy},
    {toolkit::kAltV, true, edit::do_paste},
    {toolkit::kAltN, true, store::new_seq},
    {toolkit::kF1, true, help_me},
    {toolkit::kF3, true, store::from_equal_now},
    {toolkit::kF4, true, store::thru_equal_now},
    {toolkit::kF5, false, window_item<kTrackView>},
    {toolkit::kF6, false, window_item<kMixerView>},
    {toolkit::kF7, false, window_item<kMeasureView>},
    {toolkit::kF8, false, window_item<kPianoView>},
    {toolkit::kF9, false, window_item<kNoteView>},
    {toolkit::kF10, false, window_item<kEventView>},
    {toolkit::kAltF1, false, show_pointer},
    {toolkit::kAlt1, false, engine::panic},
};

// Ctrl-S, Ctrl-O, Ctrl-Z and Ctrl-Q, as desktop programs have taught the
// hand, do what their Alt forms do; these Ctrl keys mean nothing else here.
int ctrl_alias(int key) {
  // A Ctrl letter arrives as its control code, the letter minus '@' (Ctrl-S is 19).
  switch (key) {
    case 'S' - '@':
      return toolkit::kAltS;
    case 'O' - '@':
      return toolkit::kAltO;
    case 'Z' - '@':
      return toolkit::kAltZ;
    case 'Q' - '@':
      return toolkit::kAltQ;
    default:
      return key;
  }
}

// Scroll-bar hot spots 240..251 as keys: the horizontal bar's arrows and
// channel move through the list in the Event view. 0: nothing.
int bar_key(int code, int view) {
  // In the Event view the horizontal bar walks the event list, so its arrows become Up/Down and
  // its page areas PgUp/PgDn; elsewhere they move the now time by a step or ten measures.
  const bool ev = view == kEventView;
  switch (code) {
    case ui::kHLeftArrow:
      return ev ? kUp : kLeft;
    case ui::kHRightArrow:
      return ev ? kDown : kRight;
    case ui::kHRightPage:
      return ev ? kPgDn : kCtrlRight;
    case ui::kHLeftPage:
      return ev ? kPgUp : kCtrlLeft;
    case ui::kHSlider:
      return kHSlideKey;
    case ui::kVSlider:
      return kVSlideKey;
    case ui::kVUpArrow:
      return kUp;
    case ui::kVDownArrow:
      return kDown;
    case ui::kVDownPage:
      return kPgDn;
    case ui::kVUpPage:
      return kPgUp;
    default:
      return 0;
  }
}

void to_view(int key) {
  // An out-of-range screen_view falls back to slot 0 instead of reading past the table.
  view_fn f = view_handler[core::screen_view < core::kViewCount ? core::screen_view : 0];
  if (f) f(0, 0, view_font(), key);
}

bool holds_data(int track) {
  return store::sd.tracks[track].start_td != nullptr;
}

// The current-track marker moves to `track` (rows, marks, status area).
void make_current(int track) {
  // Bit 1 of selected_tracks marks the current track, bit 2 a user mark; only bit 1 moves here.
  // Track 0 is never given up as the old current track.
  int old = store::current_track;
  if (old >= 1 && old < store::kNumTracks) {
    store::tc[old].current_mark = 0;
    store::selected_tracks[old] &= ~1;
  }
  store::current_track = static_cast<int16_t>(track);
  store::tc[track].current_mark = 1;
  store::selected_tracks[track] |= 1;
  engine::disp_track_at_bottom();
}

void page_redrawn() {
  // The page row is 1-based: first_track 10 and current_track 12 give row 3.
  ui::track_page_vpos = static_cast<int16_t>(store::current_track - store::first_track + 1);
  draw_screen();
  if (ui::v_bar.shown) ui::do_vert_scroll_bar(0);
}

void step_track(int track) {
  if (track < 1 || track >= store::kNumTracks) return;
  make_current(track);
  // A track off the page becomes its top row, except near the end, where the page stops at
  // kLastFirstTrack so it stays full.
  if (track < store::first_track || track > store::first_track + ui::tracks_per_page - 1)
    store::first_track = static_cast<int16_t>(std::min(track, kLastFirstTrack));
  page_redrawn();
}

// A new first row of the page, whose track becomes current.
void page_to(int first) {
  // The clamp keeps PgUp at the first page and PgDn at the last full page; the new top row becomes
  // current.
  first = std::clamp(first, 1, kLastFirstTrack);
  store::first_track = static_cast<int16_t>(first);
  make_current(first);
  page_redrawn();
}

// Up, Down, PgUp, PgDn and the vertical slider on the track page of the
// Track and Measure views; false for an Up or Down within the page.
bool page_key(int key) {
  switch (key) {
    case kUp:
      // Up or Down inside the page is left to the view, which moves the row itself.
      if (ui::track_page_vpos > 1) return false;
      // At the top row with the page already at track 1 the key is still consumed, doing nothing.
      if (store::first_track > 1) page_to(store::first_track - 1);
      return true;
    case kDown:
      if (ui::track_page_vpos < ui::tracks_per_page) return false;
      if (store::first_track < kLastFirstTrack) {
        // Scrolling down one row keeps the bottom row current: the track below the old bottom one.
        store::first_track = static_cast<int16_t>(store::first_track + 1);
        make_current(store::first_track + ui::tracks_per_page - 1);
        page_redrawn();
      }
      return true;
    case kPgUp:
      page_to(store::first_track - ui::tracks_per_page);
      return true;
    case kPgDn:
      page_to(store::first_track + ui::tracks_per_page);
      return true;
    case kVSlideKey:
      // The scroll bar returns the track the slider was dragged to, which becomes the page's first
      // row.
      page_to(ui::do_vert_scroll_bar(ui::kVSlider));
      return true;
    default:
      return false;
  }
}

// Whether the last A marked or unmarked; it flips on each A regardless of marks set by hand since.
bool a_marked = false;

void mark_all() {
  a_marked = !a_marked;
  for (int t = 1; t < store::kNumTracks; ++t) {
    // Unmarking clears every track, marking sets only tracks holding data, so empty tracks never
    // gain a mark from A.
    if (!a_marked) {
      store::selected_tracks[t] &= ~2;
    } else if (holds_data(t)) {
      store::selected_tracks[t] |= 2;
    }
  }
}

void swap_marks() {
  // Inverts bit 2 on tracks holding data only; empty tracks keep whatever mark they had.
  for (int t = 1; t < store::kNumTracks; ++t)
    if (holds_data(t)) store::selected_tracks[t] ^= 2;
}

// ",", "A" and "T"; false for any other key.
bool mark_key(int key, bool any_track) {
  switch (key) {
    case ',':
      // The key is consumed even when an empty track is refused in the Track view.
      if (any_track || holds_data(store::current_track))
        store::selected_tracks[store::current_track] ^= 2;
      return true;
    case 'A':
    case 'a':
      mark_all();
      return true;
    case 'T':
    case 't':
      swap_marks();
      return true;
    default:
      return false;
  }
}

// The view is told first, then the now-time display is redrawn.
void move_now(uint32_t time) {
  store::now_time = time;
  store::report.goto_view();
  engine::show_now_time();
}

// The time keys of a view whose Left/Right step `step` ticks. False for a
// key that is not one.
bool time_key(int key, uint32_t step) {
  using store::now_time;
  const uint32_t end = store::sd.highest_time;
  // A song with tpm 0 still steps by 480 ticks.
  const uint32_t measure = store::tpm ? store::tpm : 480;
  // Backward moves stop at 0 instead of wrapping.
  auto back = [&](uint32_t by) { return now_time > by ? now_time - by : 0u; };
  auto on = [&](uint32_t by) {
    // Forward moves stop at the song's end: end 1000, now 900, step 480 gives 1000. A now time
    // already past the end fails now_time < end and snaps back to end.
    return end - now_time > by && now_time < end ? now_time + by : end;
  };
  uint32_t to;
  switch (key) {
    case kLeft:
      to = back(step);
      break;
    case kRight:
      to = on(step);
      break;
    case kCtrlLeft:
      to = back(10 * measure);
      break;
    case kCtrlRight:
      to = on(10 * measure);
      break;
    case kEnd:
      to = end;
      break;
    case kHSlideKey:
      // The slider key is consumed even while playing, when it does nothing.
      if (!engine::transport_running()) {
        ui::do_hscroll_slide();
        store::report.goto_view();
      }
      return true;
    default:
      return false;
  }
  // While the transport runs, a time key is swallowed and the now time stays.
  if (!engine::transport_running()) move_now(to);
  return true;
}

uint32_t measure_ticks() {
  return store::tpm ? store::tpm : 480;
}
uint32_t beat_ticks() {
  return store::tpb ? store::tpb : 120;
}

void track_keys(int key, bool from_bar) {
  // Keyboard Left/Right go to the Track view; from the scroll bar they fall through to time_key
  // and move the now time by a measure.
  if ((key == kLeft || key == kRight) && !from_bar) {
    to_view(key);
  } else if (key == kEnter || key == '+' || key == '-' || key == 'M' || key == 'm' || key == 'S' ||
             key == 's') {
    to_view(key);
  } else if (page_key(key)) {
    return;
  } else if (key == kUp || key == kDown) {
    to_view(key);
  } else if (!mark_key(key, false)) {
    // Whatever is left is tried as a time key a measure long; a key that is not one is ignored.
    time_key(key, measure_ticks());
  }
  // Not reached after a page key, whose page_redrawn has already redrawn the screen.
  core::disp_sticky(kMarksColumn);
}

// The Measure view's time keys go from measure start to measure start.
bool measure_time_key(int key) {
  // Done in 64 bits so ten measures past a large now time cannot wrap.
  const uint64_t m = measure_ticks();
  const uint64_t a = store::now_time / m;
  uint64_t to;
  switch (key) {
    case kLeft:
      // Left goes to the previous measure's start, not the current one's: m 480, now 1000 gives a
      // = 2 and 480.
      to = a > 0 ? (a - 1) * m : 0;
      break;
    case kRight:
      to = (a + 1) * m;
      break;
    case kCtrlLeft:
      to = a > 10 ? (a - 10) * m : 0;
      break;
    case kCtrlRight:
      to = (a + 10) * m;
      break;
    case kEnd:
      // End lands on the start of the measure holding the last tick: highest 1000, m 480 gives
      // 960.
      to = store::sd.highest_time / m * m;
      break;
    default:
      // Other keys, such as the slider, are handled as in the other views, with a measure as their
      // step.
      return time_key(key, static_cast<uint32_t>(m));
  }
  if (!engine::transport_running())
    move_now(static_cast<uint32_t>(std::min<uint64_t>(to, store::kNoTime - 1)));
  return true;
}

void measure_keys(int key) {
  if (key == kEnter || key == 'M' || key == 'm' || key == 'S' || key == 's' || key == kInsert ||
      key == kDelete) {
    to_view(key);
  } else if (page_key(key)) {
  } else if (key == kUp || key == kDown) {
    to_view(key);
  } else if (key == ',') {
    mark_key(key, true);
    core::disp_sticky(kMarksColumn);
  } else if (mark_key(key, true)) {
    draw_screen();
  } else {
    measure_time_key(key);
  }
}

void piano_keys(int key) {
  if (key >= '1' && key <= '9') {
    // Digit keys are ignored while the transport runs; every other key goes to the view.
    if (!engine::transport_running()) to_view(key);
  } else {
    // Pitch, zoom and time keys alike: the view moves its page with them.
    to_view(key);
  }
}

// The staff moves its own page with the time keys: a measure at a time,
// the pointer staying on the now time's beat.
void note_keys(int key) {
  // Digits 1 to 6 are refused while playing; time keys the staff does not take move the now time
  // by a beat.
  if (key >= '1' && key <= '6') {
    if (!engine::transport_running()) to_view(key);
  } else if (key == ' ' || key == kLeft || key == kRight || key == kCtrlLeft || key == kCtrlRight ||
             key == kEnd || key == kHSlideKey) {
    to_view(key);
  } else {
    time_key(key, beat_ticks());
  }
}

void event_keys(int key) {
  switch (key) {
    case kEnter:
    case '+':
    case '-':
    case kLeft:
    case kRight:
    case kUp:
    case kDown:
    case kPgUp:
    case kPgDn:
    case kEnd:
    case kInsert:
    case kDelete:
      to_view(key);
      return;
    case kCtrlLeft:
    case kCtrlRight:
    case kHSlideKey:
      time_key(key, measure_ticks());
      return;
    // Keys the Event view does not list are dropped silently, without a beep.
    default:
      return;
  }
}

// The graph views move their own page and pointer with the time keys.
void graph_keys(int key) {
  to_view(key);
}

// The Mixer view has no key handler of its own; it only moves the now time. Views not named here,
// the graph views, get every key.
void view_keys(int key, bool from_bar) {
  switch (core::screen_view) {
    case kTrackView:
      track_keys(key, from_bar);
      break;
    case kMixerView:
      time_key(key, measure_ticks());
      break;
    case kMeasureView:
      measure_keys(key);
      break;
    case kPianoView:
      piano_keys(key);
      break;
    case kNoteView:
      note_keys(key);
      break;
    case kEventView:
      event_keys(key);
      break;
    default:
      graph_keys(key);
      break;
  }
}

}  // namespace

int check_kb(int scan, int code) {
  int key;
  bool from_bar = false;
  // A kMarkView scan means code is a scroll-bar hot spot, turned into a key; an unknown hot spot
  // does nothing.
  if (scan == toolkit::kMarkView) {
    key = bar_key(code, core::screen_view);
    if (!key) return 0;
    from_bar = true;
  } else if (code == 0 || (code == toolkit::kGreyKeyChar && scan != 0)) {
    key = scan * 256;
  } else {
    key = code;
  }
  // On a PC keyboard '+' is Shift and '=', so it always took the Shift
  // step; '=' alone steps by one, as the keypad's '+' does.
  if (key == '=') key = '+';
  key = ctrl_alias(key);
  // Shift makes Left/Right jump like their Ctrl forms, including arrows that came from the scroll
  // bar.
  if (core::shift_status()) {
    if (key == kLeft) key = kCtrlLeft;
    if (key == kRight) key = kCtrlRight;
  }

  const bool busy = engine::transport_running();
  // In Note view mode 3 the space bar belongs to the staff; checked before the global table, where
  // space would start playback.
  if (key == ' ' && core::screen_view == kNoteView && engine::NV_MODE.load() == 3) {
    to_view(key);
    return 0;
  }
  // Home rewinds only when stopped and, not being in the global table, is dropped silently while
  // playing.
  if (key == kHome) {
    if (!busy) engine::rew();
    return 0;
  }
  // Ctrl-PgUp/PgDn change the current track from any view, playing or not.
  if (key == kCtrlPgUp || key == kCtrlPgDn) {
    step_track(store::current_track + (key == kCtrlPgUp ? -1 : 1));
    return 0;
  }
  for (const global_key& g : kGlobalKeys) {
    if (g.key != key) continue;
    if ((busy && g.refused) || !g.command) {
      dispatch_beep();
    } else {
      g.command();
    }
    return 0;
  }
  view_keys(key, from_bar);
  // Always 0, whatever the key did.
  return 0;
}

namespace {

// The transport buttons' faces: open intervals of x, 110 <= y <= 170.
struct transport_button {
  // Exclusive bounds: x 50 and 130 are outside the first button.
  int x1, x2;
  command_fn command;  // null: stop
  bool is_stop;
};
const transport_button kButtons[] = {
    {50, 130, record::record, false}, {170, 250, nullptr, true},       {290, 370, play, false},
    {410, 490, engine::rew, false},   {530, 610, engine::ffwd, false},
};

}  // namespace

// Returns 1 only for a click on the stop button, leaving the stop to the caller; every other click
// returns 0.
int16_t check_mouse_pos(int px, int py, int kind, int buttons, int flags) {
  toolkit::coor_pt p{static_cast<int16_t>(px), static_cast<int16_t>(py), 0, 0};
  toolkit::convert_coor_pt(&p, toolkit::kScreenToLogical);
  const int x = p.lx, y = p.ly;
  const int view = core::screen_view;
  // Only the right button alone counts; both buttons together are treated as a left click.
  const bool right = (buttons & 3) == 2;
  const int dbl = (flags & toolkit::kEvDouble) ? 1 : 0;
  const bool page_view = view == kTrackView || view == kMixerView || view == kMeasureView;
  // A right click means something only in the paged views, and is ignored elsewhere.
  if (right && !page_view) return 0;

  if (y > 227 && y < 920) {
    // Views past kControlView have no entry in this band.
    if (view > kControlView || !view_handler[view]) return 0;
    int action = page_view ? (right ? 2 : dbl) : dbl;
    view_handler[view](x, y, view_font(), action);
    // A click may change the current track, so the Track and Measure views' vertical bar is
    // redrawn to match.
    if ((view == kTrackView || view == kMeasureView) && ui::v_bar.shown) ui::do_vert_scroll_bar(0);
    return 0;
  }
  if (right) return 0;
  // The tempo box spans x 1060..1140 and y 140..180.
  if (x >= kTempoX && x <= kTempoX + 80 && y >= kTempoY - 10 && y <= kTempoY + 30) {
    do_tempo_box(x, y, dbl);
    return 0;
  }
  // The title box spans x 740..1250 and y 100..140.
  if (x >= kTitleX && x <= kTitleX + 510 && y >= kTitleY && y <= kTitleY + 40) {
    do_title_box(dbl);
    return 0;
  }
  if (y < 110 || y > 170) return 0;
  for (const transport_button& b : kButtons) {
    if (x <= b.x1 || x >= b.x2) continue;
    if (b.is_stop) return 1;
    // A click with kind 1 on a button only beeps.
    if (kind == 1 || !b.command) {
      dispatch_beep();
    } else {
      b.command();
    }
    return 0;
  }
  return 0;
}

void do_tempo_box(int x, int y, int dbl) {
  char text[8];
  // The current tempo is the starting text for both ways of editing it.
  std::snprintf(text, sizeof text, "%d", store::sd.tempo);
  // The left part (x below 1121) opens a text field on a double-click only; the right part steps
  // the value on any click.
  if (x < kTempoX + 61) {
    if (!dbl) return;
    if (!ui::do_get_text_flip_field(text, ui::tempo_items, 3, 3, "Tempo:")) return;
    core::cg_prtf(kTempoX, kTempoY, kPanelFg, kPanelBg, view_font(), 3, "%3s", text);
  } else {
    // A click in the lower half of the flip area (y above 160) passes up as 1.
    int up = y > kTempoY + 10;
    if (ui::getflip(kTempoX, kTempoY, text, ui::tempo_items, up, view_font(), 3, 3, kPanelFg,
                    kPanelBg, 10) < 0)
      return;
  }
  store::sd.tempo = static_cast<int16_t>(std::atoi(text));
  // A stopped sequencer takes the new tempo from sd when it starts, so the engine is only told now
  // if it is playing or auditioning the metronome.
  if (engine::transport_running() || engine::metro_audition.load(std::memory_order_relaxed))
    engine::set_tempo(store::sd.tempo);
}

void do_title_box(int dbl) {
  // Only a double-click edits the title.
  if (!dbl) return;
  char title[sizeof store::sd.title];
  std::snprintf(title, sizeof title, "%s", store::sd.title);
  // The edit is made in a copy, so a cancelled dialog leaves the title unchanged; the copy back
  // always ends within sd.title.
  if (ui::do_get_text_field(title, 32, "Sequence title: ") == 1)
    std::snprintf(store::sd.title, sizeof store::sd.title, "%s", title);
  // Redrawn either way to restore the panel under the dialog.
  core::cg_prts(kTitleX, kTitleY, kPanelFg, kPanelBg, view_font(), 32, store::sd.title);
}

void do_help() {
  ui::get_from_popup(800, 700, "Hotkey Help Screen", 1, ui::help_struct, 15);
}

void help_me() {
  // Open menus are closed before the popup is drawn over them.
  toolkit::clear_menus();
  do_help();
}

void set_midi_thru() {
  // The flag is flipped and the menu check mark toggled in the same step, so the two stay in
  // agreement.
  record::midi_thru_mode.store(!record::midi_thru_mode.load(std::memory_order_relaxed),
                               std::memory_order_relaxed);
  ui::toggle_item_check(ui::kMidiThruItem);
}

void set_auto_rewind() {
  // As with MIDI thru, the menu's check mark is toggled together with the flag.
  engine::auto_rewind = !engine::auto_rewind;
  ui::toggle_item_check(ui::kAutoRewindItem);
}

}  // namespace app
