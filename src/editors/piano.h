// The piano roll: the notes of the current track as bars on a grid of
// pitch rows against time, one page of 1, 2, 4 or 8 measures at a time,
// with tools to insert, delete, move and edit notes by mouse.
#pragma once
#include <cstdint>

#include "store/song.h"

namespace editors {

// Screen geometry, logical units.
inline constexpr int icon_top = 920;
inline constexpr int icon_bottom = 858;
inline constexpr int pv_keys_right = 73;
inline constexpr int pv_grid_bottom = 226;
inline constexpr int keys_box_top = 826;
inline constexpr int pv_gridxstart = 75;
inline constexpr int pv_grid_right = 1226;
inline constexpr int pv_grid_width = 1152;

// Colours of the view.
inline constexpr int kPvNoteColour = 1;
inline constexpr int kPvGrey = 7;

// Zoom levels: measures per page and units per measure.
struct pmd_rec {
  int16_t measures;
  int16_t units;
};
extern const pmd_rec pmd[5];
extern int16_t pv_zoom_fact;  // 0..4; 4 is the overview

// The pitch window: low_scrn_note .. high_scrn_note, num_keys rows of
// pv_row_height units from the grid bottom up.
extern int16_t low_scrn_note, high_scrn_note, num_keys, pv_row_height;
extern int16_t old_low_scrn_note, old_high_scrn_note;

// The chosen tool or note value (0..9), and the dot and triplet switches.
struct pt_rec {
  uint8_t type;
  uint8_t dotted;
  uint8_t triplet;
};
extern pt_rec pt;
// 0 edit (drag, note data), 1 insert, 2 delete.
extern int16_t PV_MODE;
extern int16_t pv_last_value;
// Ticks of each note value by tool type, one tick short of nominal; entry
// 9 is the user-defined length.
extern uint16_t duration_table[10];

// The notes on screen, shared with the notation view; the first entry
// whose x1 is 0 ends the list.
struct sel_rec {
  int16_t x1, y1, x2, y2;  // left, bottom, right, top
  uint8_t clipped;         // runs past the grid's right edge: not pickable
  // Notation fields.
  uint8_t nv_type;
  uint8_t nv_orig_type;
  uint8_t accidental;
  uint8_t dotted;
  int16_t column;
  uint8_t stem_dir;
  uint8_t beat;
  uint8_t sixteenth;
  uint8_t first_piece;
  uint8_t tie_next;
  uint8_t tied_prev;
  int16_t next_x, next_y;
  uint8_t beam_mark;
  // The record.
  uint32_t time;
  uint16_t duration;
  uint16_t whole_duration;
  uint8_t note;
  uint8_t channel;
  uint8_t velocity;
};
inline constexpr int kSelSize = 256;
extern sel_rec sel[kSelSize];

// Notes that start before the page and still sound at its start, by note.
struct lon_rec {
  uint32_t time;
  uint16_t duration;
};
extern lon_rec lon[128];

extern int32_t first_pv_beat;    // from 1
extern int16_t beat_in_pv_page;  // 0 = the page's first beat line
extern store::event_rec* first_pv_page_ptr;
extern store::event_rec* first_pnote_ptr;
extern int16_t pv_cur_note;
extern uint32_t pv_cur_time;
extern int16_t pv_channel;  // 0..15
extern int16_t pv_gridwidth;
extern int16_t pv_snap_width;
extern float pv_pix_per_tick;

// Beats on a page at the current zoom and meter.
int pv_beats_per_page();
// Ticks of a note of the selected value, dot and triplet applied.
int pv_note_length();

void draw_piano_view();
void draw_piano_scrn(int32_t first_beat);
void draw_piano_middle_part(int32_t first_beat);
void draw_piano_grid(int32_t first_beat);
void clear_piano_grid();
// `page_hint` null: the track holds no data, only the marks are drawn.
void disp_piano_data(int32_t first_beat, const store::event_rec* page_hint);
// The current track's first record, or null: the hint for a redraw.
const store::event_rec* pv_page_hint();

// A click at a logical point; double_click 1 for the second press.
void do_piano_view(int x, int y, int double_click);
// The keys the dispatcher hands to the view.
void do_piano_key(int key);
// The dispatcher's view handler: keys (action >= 0x0D) or clicks.
void piano_view_handler(int x, int y, int font, int action);

void set_icon(int icon);
int find_icon_num(int type);
// The readout from the mouse position, and the same from a logical point
// (the click or the dragged box). false when the point is off the rows.
void disp_pv_note_value(int font);
bool pv_readout_at(int x, int y, int font);
// The readout of a note of the track: its name, number and time.
void pv_readout_of(const store::event_rec& note, int font);
// The main loop's hover refresh: the readout while the pointer is over
// the band between the grid bottom and the tool bar.
void piano_mouse_moved();
void disp_pv_beat_pointer(int beat);
void snap_to_grid(int* x);
void snap_to_note(int* y);
void clear_sel();
void clear_leftover();
void disp_leftover(int32_t first_beat);

int do_piano_duration(const sel_rec& entry, int* duration, int* velocity);
// The "Note Data" dialog of both note views, preset to a note's length and
// velocity: 1 on OK with the typed values (length 1..9999, velocity 0..127).
int ask_note_data(int length, int velocity, int* new_length, int* new_velocity);
int do_puser_duration();

// The transport: once per beat while running, the pointer follows the now
// time and the page turns at its end; rewind and a new song put the page
// back to the start.
void piano_follow_beat();
void reset_piano_positions();

}  // namespace editors
