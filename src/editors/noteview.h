// The notation view: two measures of the current track on a grand staff,
// the notes quantized to sixteenths for display only, with tools to insert,
// delete, move and edit notes and rests by mouse. The on-screen notes live
// in the piano roll's sel[] table.
#pragma once
#include <cstdint>

#include "core/screen.h"
#include "editors/piano.h"
#include "engine/ctimer.h"
#include "store/song.h"

namespace editors {

// Screen geometry, logical units.
inline constexpr int nv_gridxstart = 175;
inline constexpr int nv_grid_bottom = 260;
inline constexpr int nv_grid_top = 777;
inline constexpr int nv_step = 10;
inline constexpr int nv_grid_width = 1088;
inline constexpr int icon_bottom2 = 796;
using core::kNoteView;

// Note types of the staff: notes, rests, a length that needs a tie, and
// the formatter's chord heads.
enum : uint8_t {
  kWhole = 7,
  kHalf = 8,
  kQuarter = 9,
  kEighth = 10,
  kSixteenth = 11,
  kWholeRest = 12,
  kSixteenthRest = 16,
  kOpenHead = 28,
  kFilledHead = 29,
  kTieType = 88,
};
// The controller number that marks a rest record.
inline constexpr uint8_t kRestMark = 115;

// Derived from the meter when the view is drawn.
extern int16_t num_sub_beats, ticks_per_grid, num_nv_vert_grids, nv_col_width, nv_page_width,
    nv_grid_right;

// The tool record.
struct nt_rec {
  uint8_t nv_tool;  // 7..16 note or rest value, 0 none
  uint8_t nv_dot;
  uint8_t nv_accidental;  // 0 none, 1 sharp or flat, 2 natural
  uint8_t nv_last_value;
  uint16_t nv_value_ticks;
  int16_t nv_cur_note;
  uint32_t nv_cur_time;
  int16_t nv_channel;
  int16_t nv_velocity;
};
extern nt_rec nt;
// The tool: 0 edit, 1 insert, 2 delete, 3 step entry. The clock's tick
// reads it too (it leaves the MIDI input to step entry), so the engine
// holds it.
using engine::NV_MODE;
extern const uint16_t nv_duration_table[17];

extern int32_t first_nv_beat;  // from 1, always a measure's first beat
extern int16_t beat_in_nv_page;
extern store::event_rec* first_nv_page_ptr;
extern store::event_rec* first_nnote_ptr;
// Signs shown so far in each measure of the page, by staff position.
extern uint8_t forced[2][128];

// Pitch and staff position.
int get_gridy_pos(int note);
int get_note_number(int position);
// 0 no sign needed, 1 sharp or flat, 2 natural, under the key signature.
int accidental_class(int note);
void grid_to_screen(int column, int position, int* x, int* y);
void screen_to_grid(int x, int y, int* column, int* position);
// Type and dot of a length in ticks; returns the length it stands for.
int get_note_type(int duration, uint8_t* type, uint8_t* dotted);
uint32_t round_start_time(uint32_t t);
uint32_t round_duration(uint32_t d);
void clear_forced_array();
int nv_stem_down(int note);

void draw_note_view();
void draw_note_scrn();
void draw_note_view2();
void nv_draw_grid();
void draw_staff_start();
void draw_staff();
void clear_staff();
void draw_bar(int x);
void disp_note_data(int32_t first_beat, const store::event_rec* page_hint);
void disp_nv_beat_pointer(int beat);

// Entries of sel for one record at a grid column (carried: from before
// the page).
void get_note_info(int column, int beat, int sixteenth, int note, int duration, uint32_t time,
                   int velocity, bool carried);
void get_rest_info(int column, int beat, int sixteenth, int pitch, int rest_type, int duration,
                   uint32_t time);
// Registers one entry; false when all are in use.
bool update_nv_scrn_strct(int x, int y, const sel_rec& info);
// accidental_mode 0 by the measure's memory, 1 the pitch class's sign,
// 2 none.
void nv_draw_note(int x, int y, int stem_dir, const sel_rec& info, int colour, int accidental_mode);
void tie_em_up(int x, int next_x, int y, int note);
void tie_prev_up(int x, int y, int note);

void nv_set_icon(int icon);
int find_nv_icon_num(int tool);
void disp_nv_note_values(int font);
bool nv_readout_at(int x, int y, int font);
void note_mouse_moved();

void do_note_view(int x, int y, int double_click);
void do_note_key(int key);
void note_view_handler(int x, int y, int font, int action);
int do_note_duration(const sel_rec& entry, int* duration, int* velocity);

// The transport's once-per-beat call and the rewind.
void note_follow_beat();
void reset_note_positions();

// ---- step entry from a MIDI keyboard ----

// Ticks the now time moves on by, by note value (whole .. sixteenth).
extern const uint16_t nv_step_table[17];
// One step, started by a byte that arrived while step entry is on: the
// chord played becomes notes at the now time, which then moves on. -1 when
// nothing was entered, 1 after inserting.
int do_step_mode(int first_byte);
// Reads MIDI messages until every key pressed has been let go: 1 when the
// last one was a note message, -1 otherwise (or when the user gave up).
int get_step_event(int first_byte);
// Space while step entry is on: the now time moves on without a note.
void skip_step_mode_space();
// Leaves step entry for the insert tool: another tool chosen, another view,
// playback or recording started.
void turn_off_step_mode();

}  // namespace editors
