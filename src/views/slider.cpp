/*
 * The mixer's drawing, click handling and meters, working on the per-channel records in ssc.
 * do_slider_view sends a click to a slide, knob or button handler, and each drag runs through
 * follow_drag. On every move the handler copies the channel's record into tssc, changes one field,
 * writes it back with put_strip, redraws it and sends the controller. send_slider_controller
 * writes the bytes out at once when stopped, posts them to engine::pc while playing, and also
 * records them while recording. The tick fills engine::ledf and the *_change slots, which
 * check_leds and slider_follow read and then clear or mark as shown.
 */
#include "views/slider.h"

#include <algorithm>
#include <cstring>

#include "core/routines.h"
#include "core/screen.h"
#include "edit/undo.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "platform/irq.h"
#include "record/rec_byte.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/scrlbars.h"

namespace views {

using store::ssc;

// One entry per knob step (33 in all), indexed through knob_step_for: the end of the pointer line
// that draw_knob draws from the knob's centre.
const knob_offset knob_pointer[kKnobSteps] = {
    {-16, -12}, {-18, -10}, {-19, -7}, {-19, -5}, {-20, -2}, {-20, 1},  {-20, 4},
    {-19, 6},   {-18, 9},   {-16, 11}, {-15, 13}, {-13, 15}, {-11, 17}, {-8, 18},
    {-5, 19},   {-3, 20},   {0, 20},   {3, 20},   {5, 19},   {8, 18},   {11, 17},
    {13, 15},   {15, 13},   {16, 11},  {18, 9},   {19, 6},   {20, 4},   {20, 1},
    {20, -2},   {19, -5},   {19, -7},  {18, -10}, {16, -12},
};

// Scratch record shared by every handler: copied from ssc[ch], changed in one field, then written
// back by put_strip.
store::channel_strip tssc;
// -1 never equals a sent value (0..127), so the first volume for each channel always goes out.
int16_t last_vol_sent[kStrips] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int16_t gang_mark[kStrips];
int16_t slide_colour[kStrips];
// The master's middle; do_master_slide moves marked volumes by twice its change from here.
int16_t master_value = 64;
int16_t master_colour = 7;
int16_t mixer_solo_on = 0;
int16_t mixer_saved_play[kStrips];
int16_t led_shown[kStrips];

namespace {

// Stored in ledf on_time/off_time once check_leds has handled that time; kNoTime means no note is
// waiting.
constexpr uint32_t kShown = 9999999;  // a meter time already acted on
constexpr uint32_t kNoTime = 0xFFFFFFFF;
// Centre of the right column; the master slide and the column buttons are centred on it.
constexpr int kColMid = (kColX1 + kColX2) / 2;
constexpr int kMasterX = kColMid - kMasterW / 2;
// MIDI controller numbers for pan, reverb and chorus, indexed by knob_kind.
constexpr int kControllers[3] = {10, 91, 93};
constexpr int kKnobY[3] = {kPanY, kReverbY, kChorusY};
constexpr int kKnobColour[3] = {2, 9, 4};
constexpr auto rlx = std::memory_order_relaxed;

using toolkit::hidden_pointer;

// The default font handle, or the toolkit's default while that handle is zero.
int font() {
  return core::dflt_fh ? core::dflt_fh : toolkit::kDefaultFont;
}

bool shown() {
  return core::screen_view == core::kMixerView;
}

// A reference into the given record, so callers can change their copy in place.
int16_t& knob_field(store::channel_strip& s, int kind) {
  return kind == kPan ? s.pan : kind == kReverb ? s.reverb : s.chorus;
}

// The working copy back into the channel's record. The tick reads the play
// flag while the transport runs, so that word goes in by an atomic store.
void put_strip(int ch, const store::channel_strip& s) {
  store::channel_strip& d = ssc[ch];
  d.volume = s.volume;
  engine::set_tick_setting(d.play, s.play);
  d.solo = s.solo;
  d.pan = s.pan;
  d.reverb = s.reverb;
  d.chorus = s.chorus;
}

// ---- drawing ----

void draw_slide_in(int x, int w, int value, int colour) {
  hidden_pointer h;
  // Two logical units make a pixel: the fill keeps off the frame's pixels.
  toolkit::box(x + 2, kTrackBottom + 2, x + w - 2, kTrackTop - 2, toolkit::kFill | 15);
  // A centre line in colour 8 runs the length of the track.
  toolkit::draw_line(x + w / 2, kTrackBottom + 2, x + w / 2, kTrackTop - 2, 8);
  // Example: volume 100 gives y = 375, so the slide fills 375..395; volume 127 gives 402..422,
  // just inside the track's inner edge at 423.
  const int y = slide_y(value);
  toolkit::box(x + 3, y, x + w - 3, y + kSlideH, toolkit::kFill | colour);
}

void draw_volume(int ch) {
  draw_slide_in(strip_x(ch), kStripW, ssc[ch].volume, slide_colour[ch]);
}

void draw_master() {
  draw_slide_in(kMasterX, kMasterW, master_value, master_colour);
}

void draw_track_frame(int x, int w) {
  hidden_pointer h;
  toolkit::box(x, kTrackBottom, x + w, kTrackTop, 0);
}

void fill_button(int x1, int y1, int x2, int y2, int colour) {
  hidden_pointer h;
  toolkit::box(x1 + 2, y1 + 2, x2 - 2, y2 - 2, toolkit::kFill | colour);
}

void draw_mute(int ch) {
  const int x = strip_x(ch);
  // Colour 14 while play is 1, otherwise colour 4.
  fill_button(x, kMuteY1, x + kStripW, kMuteY2, ssc[ch].play == 1 ? 14 : 4);
}

void draw_solo(int ch) {
  const int x = strip_x(ch);
  fill_button(x, kSoloY1, x + kStripW, kSoloY2, ssc[ch].solo == 1 ? 14 : 15);
}

// Erases the knob's square, draws its circle, then draws the pointer for the field's step; pan 64
// maps to step 16.
void draw_knob(int ch, int kind) {
  const int cx = strip_x(ch) + kKnobDx, cy = kKnobY[kind];
  const knob_offset& o = knob_pointer[knob_step_for(knob_field(ssc[ch], kind))];
  hidden_pointer h;
  toolkit::box(cx - kKnobR, cy - kKnobR, cx + kKnobR, cy + kKnobR, toolkit::kFill | 15);
  toolkit::circle(cx, cy, kKnobR, uint16_t(kKnobColour[kind]));
  toolkit::draw_line(cx, cy, cx + o.dx, cy + o.dy, 0);
}

// A button of the right column: its text centred in a box the text fits.
struct column_button {
  int y1, y2;
  const char* text;
};
constexpr column_button kInitButton{kInitY1, kInitY2, "Initialize"};
constexpr column_button kSnapButton{kSnapY1, kSnapY2, "Snapshot"};
constexpr column_button kGangButton{kGangY1, kGangY2, "Gang OFF"};

// The column is narrow: its texts take the small font when it is open.
int column_font() {
  return core::keys_fh ? core::keys_fh : font();
}

// Text width plus 6, but never below half the column (40 units), so short texts still get the full
// column width.
int half_width(const column_button& b) {
  const int pixels = toolkit::get_line_len(column_font(), b.text, int(std::strlen(b.text)));
  return std::max(pixels + 6, (kColX2 - kColX1) / 2);  // logical: two units a pixel
}

bool on_button(const column_button& b, int x, int y) {
  const int hw = half_width(b);
  return x >= kColMid - hw && x <= kColMid + hw && y >= b.y1 && y <= b.y2;
}

void draw_column_button(const column_button& b, int fill) {
  const int hw = half_width(b);
  const int x1 = kColMid - hw, x2 = kColMid + hw;
  hidden_pointer h;
  toolkit::box(x1, b.y1, x2, b.y2, toolkit::kFill | fill);
  toolkit::box(x1, b.y1, x2, b.y2, 0);
  const int n = int(std::strlen(b.text));
  // get_line_len counts pixels, and two logical units make a pixel, so the width is doubled before
  // centring.
  const int text_w = 2 * toolkit::get_line_len(column_font(), b.text, n);
  core::cg_prts(kColMid - text_w / 2, b.y1 + 6, 0, fill, column_font(), n, b.text);
}

bool any_marked() {
  for (int16_t m : gang_mark)
    if (m) return true;
  return false;
}

// The channel number, frame, slide, button frames and fills, all three knobs, then as many meter
// segments as are lit.
void draw_strip(int ch) {
  const int x = strip_x(ch);
  core::cg_prtf(x + 2, kChanNumY, 0, 15, font(), 2, "%2d", ch + 1);
  draw_track_frame(x, kStripW);
  draw_volume(ch);
  {
    hidden_pointer h;
    toolkit::box(x, kMuteY1, x + kStripW, kMuteY2, 0);
    toolkit::box(x, kSoloY1, x + kStripW, kSoloY2, 0);
  }
  draw_mute(ch);
  draw_solo(ch);
  for (int k = kPan; k <= kChorus; ++k) draw_knob(ch, k);
  for (int g = 0; g < led_shown[ch]; ++g) draw_seg(ch, g);
}

// ---- following the mouse ----

void pointer_logical(int* x, int* y) {
  toolkit::coor_pt p{toolkit::mouse_state.x, toolkit::mouse_state.y, 0, 0};
  // Clicks and layout are in logical units, so the pointer is converted before the callback sees
  // it.
  toolkit::convert_coor_pt(&p, toolkit::kScreenToLogical);
  *x = p.lx;
  *y = p.ly;
}

// Loops until drag_step reports the button released, and calls at_pointer only on polls where the
// pointer moved, with logical coordinates.
template <typename F>
void follow_drag(F&& at_pointer) {
  for (bool held = true, moved = false; held;) {
    held = toolkit::drag_step(&moved);
    if (!moved) continue;
    int x, y;
    pointer_logical(&x, &y);
    at_pointer(x, y);
  }
}

// One whole message, never split by the bytes the tick sends meanwhile
// (MIDI thru, the metronome).
void send_now(uint8_t status, uint8_t d1, uint8_t d2) {
  platform::InterruptsOff off;
  engine::send_byte(status);
  engine::send_byte(d1);
  engine::send_byte(d2);
}

// Skips a value equal to the last one sent for the channel, so a drag that keeps the same value
// sends nothing more.
void send_volume(int ch, int value) {
  if (value == last_vol_sent[ch]) return;
  last_vol_sent[ch] = int16_t(value);
  send_slider_controller(ch, 7, value);
}

// Marks change the master's colour and the "Gang OFF" fill; the master
// starts again from the middle.
void show_gang_state() {
  const bool any = any_marked();
  master_colour = int16_t(any ? 4 : 0);
  draw_column_button(kGangButton, any ? 4 : 15);
  master_value = 64;
  draw_master();
}

// Ganged moves can push a volume outside 0..127; unmarking pulls it back into range.
void unmark(int ch) {
  gang_mark[ch] = 0;
  slide_colour[ch] = 0;
  ssc[ch].volume = int16_t(std::clamp<int>(ssc[ch].volume, 0, 127));
}

// Example: x = 115 gives (115-40)/70 = 1, and 115 ≤ 110+36, so strip 1; x = 160 also gives 1 but
// lies past 146, in the gap, so -1.
int strip_at(int x) {
  if (x < kStripX0) return -1;
  const int ch = (x - kStripX0) / kStripPitch;
  if (ch >= kStrips || x > strip_x(ch) + kStripW) return -1;
  return ch;
}

// The knob under a point, or -1: inside the square around its circle.
int knob_at(int ch, int x, int y) {
  // Checks Pan, Reverb and Chorus in turn and returns the first whose square of half side kKnobR
  // holds the point.
  const int cx = strip_x(ch) + kKnobDx;
  for (int k = kPan; k <= kChorus; ++k)
    if (std::abs(x - cx) <= kKnobR && std::abs(y - kKnobY[k]) <= kKnobR) return k;
  return -1;
}

}  // namespace

// Step 5 gives 20 and step 31 gives 124; step 32 and above give 127, and negative steps give 0.
int knob_step_value(int step) {
  return step >= kKnobSteps - 1 ? 127 : std::max(step, 0) * 4;
}

// Example: 64 gives step 16, 100 gives 25, and 101 gives 26 (value 104); any value above 127 falls
// through to the last step.
int knob_step_for(int value) {
  for (int k = 0; k < kKnobSteps; ++k)
    if (knob_step_value(k) >= value) return k;
  return kKnobSteps - 1;
}

// kSlideBase plus the clamped volume: volume 0 puts the slide's lower edge at 275.
int slide_y(int volume) {
  return kSlideBase + std::clamp(volume, 0, 127);
}

void send_slider_controller(int channel, int controller, int value) {
  // Control change status with the channel in the low four bits; the data bytes are clamped to
  // seven bits.
  const uint8_t status = uint8_t(0xB0 | (channel & 0x0F));
  const uint8_t d1 = uint8_t(controller & 0x7F), d2 = uint8_t(std::clamp(value, 0, 127));
  const uint8_t mode = engine::PLAY_RECORD.load(std::memory_order_acquire);
  if (!(mode & engine::kPlaying)) {
    // Nothing drains the pending table unless the scheduler plays (a
    // recording alone, or one whose tracks have ended): out it goes here.
    send_now(status, d1, d2);
  } else {
    // Volume has an entry per channel, so a fast slide keeps only its
    // latest value; the knobs share entry 0.
    const int entry = controller == 7 ? (channel & 0x0F) : 0;
    // The data bytes go in first and the status last with release, so a reader that sees the
    // status also sees this message's data.
    platform::InterruptsOff off;
    engine::pc[entry][1].store(d1, rlx);
    engine::pc[entry][2].store(d2, rlx);
    engine::pc[entry][0].store(status, std::memory_order_release);
  }
  // Recording keeps the event whether it went out at once or through the table.
  if (mode & engine::kRecording) record::record_slider_event(status, d1, d2);
}

void draw_slider_scrn() {
  const int f = font();
  {
    hidden_pointer h;
    // Clears the whole view area before the strips and the column are drawn.
    toolkit::box(0, 227, 1279, 918, toolkit::kFill | 15);
  }
  ui::disp_horz_scroll_bar(f);
  for (int ch = 0; ch < kStrips; ++ch) draw_strip(ch);
  draw_column_button(kInitButton, 15);
  draw_column_button(kSnapButton, 15);
  draw_column_button(kGangButton, any_marked() ? 4 : 15);
  core::cg_prts(kMasterX + 4, kChanNumY, 0, 15, f, 6, "Master");
  draw_track_frame(kMasterX, kMasterW);
  draw_master();
}

void draw_slider_view() {
  toolkit::clear_menus();
  ui::set_print_menu(0);
  ui::set_view_check(core::kMixerView);
  core::screen_view = core::kMixerView;
  draw_slider_scrn();
}

void do_slider_view(int x, int y, int /*font*/, int action) {
  // Only actions 0 to 2 are handled; anything else is ignored.
  if (action < 0 || action > 2) return;
  const bool single = action == 0;
  // Right of the last strip is the column, where only single clicks count.
  if (x > strip_x(kStrips - 1) + kStripW) {
    if (!single) return;
    if (on_button(kInitButton, x, y)) {
      initalize_synth();
    } else if (on_button(kSnapButton, x, y)) {
      snapshot();
    } else if (on_button(kGangButton, x, y)) {
      reset_sliders();
      reset_master();
    } else if (x >= kMasterX && x <= kMasterX + kMasterW && y >= kTrackBottom && y <= kTrackTop) {
      // master_colour is 4 only after show_gang_state found a marked channel, so the master moves
      // only while some channel is marked.
      if (master_colour == 4) do_master_slide(y);
    }
    return;
  }
  const int ch = strip_at(x);
  if (ch < 0) return;
  // Solo, mute and the knobs are tested before the slide. A double or right click on the slide
  // marks it for the gang instead of dragging.
  if (y >= kSoloY1 && y <= kSoloY2) {
    if (single) do_slider_solo_button(ch);
  } else if (y >= kMuteY1 && y <= kMuteY2) {
    if (single) do_mute_button(ch);
  } else if (const int k = knob_at(ch, x, y); k >= 0) {
    if (single) do_knob(ch, k);
  } else {
    const int sy = slide_y(ssc[ch].volume);
    // The press must land on the slide itself, not elsewhere on its track.
    if (y < sy || y > sy + kSlideH) return;
    if (single) {
      do_slider_slide(ch, y);
    } else {
      mark_slide(ch);
    }
  }
}

void do_slider_slide(int channel, int press_y) {
  if (channel < 0 || channel >= kStrips) return;
  // Keeps the grip point: pressing at 380 on a slide at 375 gives offset 5, so pointer y 400 puts
  // the lower edge at 395, volume 120.
  const int offset = press_y - slide_y(ssc[channel].volume);
  follow_drag([&](int, int y) {
    const int lower = std::clamp(y - offset, kTrackBottom, kTrackTop - kSlideH);
    const int value = std::clamp(lower - kSlideBase, 0, 127);
    tssc = ssc[channel];
    tssc.volume = int16_t(value);
    put_strip(channel, tssc);
    draw_volume(channel);
    send_volume(channel, value);
  });
}

void do_master_slide(int press_y) {
  const int offset = press_y - slide_y(master_value);
  follow_drag([&](int, int y) {
    // The lower edge can go from 272 to 405, so values run from 0 up to 130, which is clamped to
    // 127.
    const int lower = std::clamp(y - offset, kTrackBottom, kTrackTop - kSlideH);
    const int value = std::clamp(lower - kSlideBase, 0, 127);
    const int d = value - master_value;
    // Polls that leave the value unchanged do nothing, so d is always the change since the last
    // move.
    if (!d) return;
    master_value = int16_t(value);
    draw_master();
    for (int ch = 0; ch < kStrips; ++ch) {
      if (!gang_mark[ch]) continue;
      tssc = ssc[ch];
      // Ganged volumes may leave the range, so the group keeps its spread
      // when the master comes back.
      tssc.volume = int16_t(std::clamp(tssc.volume + 2 * d, -32000, 32000));
      put_strip(ch, tssc);
      draw_volume(ch);
      send_volume(ch, std::clamp<int>(tssc.volume, 0, 127));
    }
  });
}

void do_knob(int channel, int kind) {
  if (channel < 0 || channel >= kStrips || kind < kPan || kind > kChorus) return;
  const int a = strip_x(channel), w = kStripW;
  // Inside the strip, step = (x-a)/2 + 6: the left edge gives 6 and the right edge (x = a+36)
  // gives 24. The six units left of the strip give 0..5, further left gives 0, and from a+w+6 on
  // it is 32.
  follow_drag([&](int x, int) {
    int step;
    if (x >= a && x <= a + w) {
      step = (x - a) / 2 + 6;
    } else if (x >= a - 6 && x < a) {
      step = x - a + 6;
    } else if (x > a + w && x < a + w + 6) {
      step = x - a - 14;
    } else if (x >= a + w + 6) {
      step = kKnobSteps - 1;
    } else {
      step = 0;
    }
    const int value = knob_step_value(step);
    tssc = ssc[channel];
    int16_t& field = knob_field(tssc, kind);
    // No change in value means no redraw and no message.
    if (field == value) return;
    field = int16_t(value);
    put_strip(channel, tssc);
    draw_knob(channel, kind);
    send_slider_controller(channel, kControllers[kind], value);
  });
}

// The first press on any strip saves every play flag and plays only this channel. The next press
// on any strip, whatever its channel, puts the saved flags back.
void do_slider_solo_button(int channel) {
  if (channel < 0 || channel >= kStrips) return;
  if (!mixer_solo_on) {
    for (int ch = 0; ch < kStrips; ++ch) {
      mixer_saved_play[ch] = ssc[ch].play;
      engine::set_tick_setting(ssc[ch].play, ch == channel ? 1 : 0);
      ssc[ch].solo = int16_t(ch == channel ? 1 : 0);
    }
    mixer_solo_on = 1;
  } else {
    for (int ch = 0; ch < kStrips; ++ch) {
      engine::set_tick_setting(ssc[ch].play, mixer_saved_play[ch]);
      ssc[ch].solo = 0;
    }
    mixer_solo_on = 0;
  }
  // The state changes even when the mixer is hidden; only the redraw waits for the view.
  if (!shown()) return;
  for (int ch = 0; ch < kStrips; ++ch) {
    draw_mute(ch);
    draw_solo(ch);
  }
}

void do_mute_button(int channel) {
  // While solo is on, the saved flags come back when it ends, so a mute toggled now would be lost;
  // the press is refused instead.
  if (channel < 0 || channel >= kStrips || mixer_solo_on) return;
  tssc = ssc[channel];
  tssc.play = int16_t(tssc.play == 1 ? 0 : 1);
  engine::set_tick_setting(ssc[channel].play, tssc.play);
  draw_mute(channel);
}

void mark_slide(int channel) {
  if (channel < 0 || channel >= kStrips) return;
  // Toggles the mark. Either way show_gang_state then recolours the master and puts it back at 64.
  if (gang_mark[channel]) {
    unmark(channel);
  } else {
    gang_mark[channel] = 1;
    slide_colour[channel] = 4;
  }
  draw_volume(channel);
  show_gang_state();
}

// Clears every mark. Colour 7 rather than 4 keeps the master from moving until a channel is marked
// again.
void reset_sliders() {
  for (int ch = 0; ch < kStrips; ++ch) {
    if (!gang_mark[ch]) continue;
    unmark(ch);
    if (shown()) draw_volume(ch);
  }
  master_colour = 7;
}

void reset_master() {
  master_value = 64;
  if (!shown()) return;
  draw_column_button(kGangButton, 15);
  draw_master();
}

void initalize_synth() {
  // Only while stopped. The button is filled with colour 4 while the 64 messages (four controllers
  // for each of 16 channels) go out.
  if (engine::transport_running()) return;
  draw_column_button(kInitButton, 4);
  for (int ch = 0; ch < kStrips; ++ch) {
    const uint8_t status = uint8_t(0xB0 | ch);
    const int16_t values[4] = {ssc[ch].volume, ssc[ch].pan, ssc[ch].reverb, ssc[ch].chorus};
    const uint8_t controllers[4] = {7, 10, 91, 93};
    for (int i = 0; i < 4; ++i)
      send_now(status, controllers[i], uint8_t(std::clamp<int>(values[i], 0, 127)));
    // The cache matches what was just sent, so a slide move to the same volume sends nothing.
    last_vol_sent[ch] = int16_t(std::clamp<int>(ssc[ch].volume, 0, 127));
  }
  draw_column_button(kInitButton, 15);
}

void snapshot() {
  using store::sd;
  if (engine::transport_running()) return;
  int track = store::current_track;
  // The current track must be from 1 up to kNumTracks-1.
  if (track < 1 || track >= store::kNumTracks) return;
  if (sd.tracks[track].start_td) {
    // A track that holds data asks first. Below 0 cancels; 1 moves up to the next empty track,
    // with an error if none is left; any other choice writes into the current track.
    const int choice = record::do_record_choices();
    if (choice < 0) return;
    if (choice == 1) {
      while (track < store::kNumTracks && sd.tracks[track].start_td) ++track;
      if (track >= store::kNumTracks) {
        ui::msg_general_err("SLIDER", __LINE__);
        return;
      }
    }
  }
  store::event_rec* at = nullptr;
  if (sd.tracks[track].start_td) {
    // The song is copied for undo before the insert; a zero result stops the snapshot.
    if (edit::undo_copy_all(0) == 0) return;
    edit::set_undo_menu("SNAPSHOT");
    if (engine::find_time_in_track(track, store::now_time, &at) < 0) return;
  } else {
    // A new track is undone by deleting it, so the undo copy is cleared and the track is flagged
    // for deletion.
    if (store::create_new_track(track) != 0) return;
    edit::undo_clear_all();
    edit::undo_delete_track_num[track] = 1;
    edit::set_undo_menu("SNAPSHOT");
    at = sd.tracks[track].end_td;
  }
  const uint8_t controllers[4] = {7, 10, 91, 93};
  // Writes 64 events at now_time: the 16 volumes first, then pans, reverbs and choruses. If an
  // insert fails, i = 4 ends both loops.
  for (int i = 0; i < 4; ++i) {
    for (int ch = 0; ch < kStrips; ++ch) {
      const store::channel_strip& s = ssc[ch];
      const int16_t value = i == 0 ? s.volume : i == 1 ? s.pan : i == 2 ? s.reverb : s.chorus;
      const store::event_rec e{store::now_time, 0, uint8_t(0xB0 | ch), controllers[i],
                               uint8_t(std::clamp<int>(value, 0, 127))};
      if (store::insert_event(at, &e, track) != 0) {
        i = 4;
        break;
      }
      ++at;  // the next one goes after it
    }
  }
  // Runs after the inserts, whether or not all of them succeeded.
  store::find_highest_time();
  engine::show_used();
}

void clear_slider_screen() {
  // Every strip gets the same starting record. The sent cache goes back to -1, so the next volume
  // always goes out.
  for (store::channel_strip& s : ssc) s = store::channel_strip{100, 1, 0, 64, 0, 0};
  for (int ch = 0; ch < kStrips; ++ch) {
    gang_mark[ch] = 0;
    slide_colour[ch] = 0;
    last_vol_sent[ch] = -1;
  }
  master_value = 64;
  master_colour = 7;
  mixer_solo_on = 0;
}

// ---- meters ----

namespace {
int seg_colour(int seg) {
  // Segments 0-3 take colour 2, 4-5 colour 14 and 6-7 colour 4.
  return seg < 4 ? 2 : seg < 6 ? 14 : 4;
}
void seg_box(int channel, int seg, int colour) {
  const int x = strip_x(channel), y = kMeterY + kSegH * seg;
  hidden_pointer h;
  // Segment seg sits 8 units above the one before; the box leaves one unit free top and bottom to
  // keep a gap.
  toolkit::box(x, y + 1, x + kStripW, y + kSegH - 1, toolkit::kFill | colour);
}
}  // namespace

void draw_seg(int channel, int seg) {
  seg_box(channel, seg, seg_colour(seg));
}

void delete_seg(int channel, int seg) {
  seg_box(channel, seg, 15);
}

// Draws or erases one segment at a time, so only the difference is touched: shown 5 and level 2
// erases segments 4, 3 and 2.
void draw_led_bars(int channel, int level) {
  if (channel < 0 || channel >= kStrips) return;
  level = std::clamp(level, 0, kMeterSegs);
  while (led_shown[channel] < level) draw_seg(channel, led_shown[channel]++);
  while (led_shown[channel] > level) delete_seg(channel, --led_shown[channel]);
}

// Resets all the tick's meter slots; segments are erased only if the mixer is showing, but
// led_shown is zeroed either way.
void clear_led_flags() {
  for (int ch = 0; ch < kStrips; ++ch) {
    engine::led_flag& l = engine::ledf[ch];
    l.on_time.store(kNoTime, rlx);
    l.off_time.store(kNoTime, rlx);
    l.note.store(-1, rlx);
    l.velocity.store(0, rlx);
    l.level.store(0, rlx);
    if (shown())
      for (int g = 0; g < kMeterSegs; ++g) delete_seg(ch, g);
    led_shown[ch] = 0;
  }
}

// Once the on time is reached, it draws the note's level. After the off time, each call drops one
// segment; once the meter is empty the off time is marked as shown. A level of 6 takes six calls
// to fall and a seventh to finish.
void check_leds() {
  const uint32_t now = store::now_time;
  for (int ch = 0; ch < kStrips; ++ch) {
    engine::led_flag& l = engine::ledf[ch];
    uint32_t on = l.on_time.load(rlx);
    // The tick may put a newer note in between: only the time looked at
    // is marked as shown.
    if (on != kShown && on != kNoTime && now >= on &&
        l.on_time.compare_exchange_strong(on, kShown, rlx)) {
      draw_led_bars(ch, l.level.load(rlx));
      continue;
    }
    if (on != kShown) continue;
    uint32_t off = l.off_time.load(rlx);
    if (off == kShown || off == kNoTime || now < off) continue;
    if (led_shown[ch] > 0) {
      draw_led_bars(ch, led_shown[ch] - 1);
    } else {
      l.off_time.compare_exchange_strong(off, kShown, rlx);
    }
  }
}

void slider_follow(bool led_flag) {
  if (!shown()) return;
  if (led_flag) check_leds();
  for (int ch = 0; ch < kStrips; ++ch) {
    // exchange(0) takes each change and clears its slot. Each pass handles at most one change per
    // channel, in the order volume, pan, reverb, chorus; the rest wait for later passes.
    if (int16_t v = engine::vol_change[ch].exchange(0, rlx)) {
      ssc[ch].volume = v;
      draw_volume(ch);
    } else if (int16_t p = engine::pan_change[ch].exchange(0, rlx)) {
      ssc[ch].pan = p;
      draw_knob(ch, kPan);
    } else if (int16_t r = engine::reverb_change[ch].exchange(0, rlx)) {
      ssc[ch].reverb = r;
      draw_knob(ch, kReverb);
    } else if (int16_t c = engine::chorus_change[ch].exchange(0, rlx)) {
      ssc[ch].chorus = c;
      draw_knob(ch, kChorus);
    }
  }
}

}  // namespace views
