// The mixer: one strip per MIDI channel with a volume slide, Mute and Solo
// buttons, Pan, Reverb and Chorus knobs and a note-level meter, and a
// column with the master slide and the "Initialize", "Snapshot" and
// "Gang OFF" buttons. Every move sends its controller at once while
// stopped, goes through the scheduler's pending table while the transport
// runs, and is kept beside the take while recording.
#pragma once
#include <cstdint>

#include "store/song.h"

namespace views {

// Logical layout of the strips.
inline constexpr int kStrips = 16;
inline constexpr int kStripX0 = 40;     // strip 0's left edge
inline constexpr int kStripPitch = 70;  // from one strip to the next
inline constexpr int kStripW = 36;
inline constexpr int kChanNumY = 245;
inline constexpr int kTrackBottom = 272, kTrackTop = 425;  // the volume slide's track
inline constexpr int kSlideBase = 275;                     // slide's lower edge at volume 0
inline constexpr int kSlideH = 20;
inline constexpr int kMuteY1 = 445, kMuteY2 = 475;
inline constexpr int kSoloY1 = 510, kSoloY2 = 540;
inline constexpr int kPanY = 600, kReverbY = 685, kChorusY = 770;
inline constexpr int kKnobR = 22;
inline constexpr int kKnobDx = 21;  // knob centre from the strip's left edge
inline constexpr int kMeterY = 830;
inline constexpr int kSegH = 8;
inline constexpr int kMeterSegs = 8;
// The right column.
inline constexpr int kColX1 = 1160, kColX2 = 1240;
inline constexpr int kMasterW = 2 * kStripW;
inline constexpr int kGangY1 = 445, kGangY2 = 475;
inline constexpr int kSnapY1 = 510, kSnapY2 = 540;
inline constexpr int kInitY1 = 585, kInitY2 = 615;

// Knob steps: 33 positions, value 4 k for step k below 32 and 127 at 32.
inline constexpr int kKnobSteps = 33;
int knob_step_value(int step);
// The first step whose value is not below `value`.
int knob_step_for(int value);
struct knob_offset {
  int8_t dx, dy;
};
extern const knob_offset knob_pointer[kKnobSteps];

inline int strip_x(int channel) {
  return kStripX0 + kStripPitch * channel;
}
// The slide's lower edge for a volume (the value clamped to the track).
int slide_y(int volume);

// The working copy of one channel's record.
extern store::channel_strip tssc;
// Per channel: the volume last sent (-1: none yet), the gang mark and the
// colour the slide is drawn in (4 marked, else 0).
extern int16_t last_vol_sent[kStrips];
extern int16_t gang_mark[kStrips];
extern int16_t slide_colour[kStrips];
extern int16_t master_value;   // 64 after a reset
extern int16_t master_colour;  // 4 while any channel is marked
// Solo is one switch for the mixer; the play flags from before it.
extern int16_t mixer_solo_on;
extern int16_t mixer_saved_play[kStrips];
// Segments each meter shows.
extern int16_t led_shown[kStrips];

void draw_slider_view();
void draw_slider_scrn();
// A click in the view: action 0 single left, 1 left double, 2 right.
void do_slider_view(int x, int y, int font, int action);

void do_slider_slide(int channel, int press_y);
void do_master_slide(int press_y);
enum knob_kind : int { kPan = 0, kReverb = 1, kChorus = 2 };
void do_knob(int channel, int kind);
void do_slider_solo_button(int channel);
void do_mute_button(int channel);
void mark_slide(int channel);
void reset_sliders();
void reset_master();
void initalize_synth();
void snapshot();

// New song: every strip back to its starting values, no gang marks.
void clear_slider_screen();

// The meters.
void draw_led_bars(int channel, int level);
void draw_seg(int channel, int seg);
void delete_seg(int channel, int seg);
void clear_led_flags();
void check_leds();

// One pass of the play loop while the mixer is on screen: meters on each
// LED flag, and the controls the scheduler has changed.
void slider_follow(bool led_flag);

// A controller move on a channel, sent or queued as the transport stands.
void send_slider_controller(int channel, int controller, int value);

}  // namespace views
