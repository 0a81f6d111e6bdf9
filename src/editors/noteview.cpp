/*
 * Draws and edits the current track as notes on a treble and a bass staff, a page of two measures
 * (2 × numerator beats) at a time, with a beat pointer and a readout of pitch and time under the
 * mouse. draw_note_view places the page at the measure of the now time, draw_note_scrn draws the
 * frame, clefs, key and time signatures, and disp_note_data walks the track's records and hands
 * each note or rest on the page to get_note_info or get_rest_info before reformat lays them out.
 * compute_geometry has to run before any grid drawing, because the column widths and the grid
 * counts come from the song's time signature. The page is kept in first_nv_beat and the pointer in
 * beat_in_nv_page; the time keys, the clicks and the transport all move them.
 */
#include "editors/noteview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/routines.h"
#include "core/screen.h"
#include "editors/graphic.h"
#include "editors/noteview_impl.h"
#include "editors/nvformat.h"
#include "editors/piano_impl.h"
#include "engine/ctimer.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/scrlbars.h"

namespace editors {

using namespace graphic;
using store::event_rec;
using store::sd;
using toolkit::kFill;
using toolkit::kTransparent;

// These start values hold until compute_geometry works them out from the time signature.
int16_t num_sub_beats = 4, ticks_per_grid = 30, num_nv_vert_grids = 32, nv_col_width = 34,
        nv_page_width = 1088, nv_grid_right = 1263;

nt_rec nt = {0, 0, 0, kQuarter, 0, 60, 0, 0, 64};
const uint16_t nv_duration_table[17] = {0, 0, 0, 0, 0, 0, 0, 479, 239, 119, 59, 29, 0, 0, 0, 0, 0};

int32_t first_nv_beat = 1;
int16_t beat_in_nv_page = 0;
event_rec* first_nv_page_ptr = nullptr;
event_rec* first_nnote_ptr = nullptr;
// It is cleared each time a page is shown.
uint8_t forced[2][128];

namespace nv {

// The y at which the beat pointer's glyph is drawn above the staves.
constexpr int kPointerY = 235;
// Room between the key signature's last sign and the time signature.
constexpr int kTimeSigGap = 3;

// Sharp and flat spellings: the staff step of each pitch class.
constexpr int kSharpStep[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
// In the flat spelling a black key takes the step above, so pitch class 1 is step 1 here and step
// 0 in kSharpStep.
constexpr int kFlatStep[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
// The semitones from C of each of the seven staff steps in the C major scale.
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
// The order steps are altered in: sharps F C G D A E B, flats B E A D G C F.
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
// The note numbers at which each key sign is drawn, in the order the signs are written;
// get_gridy_pos turns them into staff positions.
constexpr int kFlatTreble[7] = {71, 76, 69, 74, 67, 72, 65};
constexpr int kFlatBass[7] = {47, 52, 45, 50, 43, 48, 41};
constexpr int kSharpTreble[7] = {77, 72, 79, 74, 69, 76, 71};
constexpr int kSharpBass[7] = {53, 48, 55, 50, 45, 52, 47};

// A value of -1 means no pointer is on screen, so there is nothing to erase before the next one is
// drawn.
int16_t pointer_x = -1;
// These stay zero until the program has no font of its own and one is opened here; they are then
// reused on every later call.
int own_staff_fh = 0, own_clef_fh = 0;

// The staff and clef fonts open on first use when the program has not.
int staff_font() {
  if (core::staff_note_fh) return core::staff_note_fh;
  if (!own_staff_fh) own_staff_fh = toolkit::open_mem_font(&toolkit::font_note603);
  return own_staff_fh;
}
int clef_font() {
  if (core::clef_fh) return core::clef_fh;
  if (!own_clef_fh) own_clef_fh = toolkit::open_mem_font(&toolkit::font_clefs);
  return own_clef_fh;
}

// A tick count of zero per beat counts as 120.
int tpb() {
  return store::tpb ? store::tpb : 120;
}
// The denominator plays no part here: with 4 beats of 120 ticks, a measure is 480 ticks.
int measure_ticks() {
  return numerator() * tpb();
}
int key_sig() {
  return sd.key_sig;
}
// Keys outside ±7 are not used for spelling; the callers fall back to no alteration or to position
// 0.
bool key_ok() {
  return key_sig() >= -7 && key_sig() <= 7;
}

// -1, 0 or +1: how the key alters a staff step.
int alteration(int step) {
  // The first k entries of the order are the altered steps: with k = 2, steps 3 and 0 (F and C)
  // are raised.
  const int k = key_sig();
  if (k > 0) {
    for (int i = 0; i < k && i < 7; ++i)
      if (kSharpOrder[i] == step) return 1;
  } else if (k < 0) {
    for (int i = 0; i < -k && i < 7; ++i)
      if (kFlatOrder[i] == step) return -1;
  }
  return 0;
}

int spelled_step(int note) {
  // The pitch class is brought into 0..11 even for a negative note number.
  const int pc = ((note % 12) + 12) % 12;
  return key_sig() >= 0 ? kSharpStep[pc] : kFlatStep[pc];
}

int staff_y(int position) {
  return position * nv_step + nv_grid_bottom;
}

void glyph_at(int x, int y, int colour, int font, char code) {
  const char text[2] = {code, 0};
  core::cg_prtc(x, y, colour, kTransparent, font, text);
}
// A staff-font glyph with its anchor row on logical y.
void staff_glyph(int x, int y, int colour, char code) {
  // Staff glyphs are drawn 80 units below the y given, so the caller can pass the staff position
  // itself.
  glyph_at(x, y - 80, colour, staff_font(), code);
}

// The grid has 16 / denominator columns per beat over two measures; in 4/4 at 120 ticks that is 4
// columns of 30 ticks and 32 columns, and in 6/8 it is 2 columns of 60 ticks and 24 columns. A
// denominator outside 1..16 counts as 4.
void compute_geometry() {
  const int den = sd.denominator > 0 && sd.denominator <= 16 ? sd.denominator : 4;
  num_sub_beats = int16_t(std::max(1, 16 / den));
  ticks_per_grid = int16_t(std::max(1, tpb() / num_sub_beats));
  num_nv_vert_grids = int16_t(std::max(1, num_sub_beats * numerator() * 2));
  nv_col_width = int16_t(std::max(1, nv_grid_width / num_nv_vert_grids));
  nv_page_width = int16_t(nv_col_width * num_nv_vert_grids);
  nv_grid_right = int16_t(nv_gridxstart + nv_page_width);
}

// Track 0 and numbers past the last track give null.
store::track_rec* current() {
  const int t = store::current_track;
  if (t < 1 || t >= store::kNumTracks) return nullptr;
  return &sd.tracks[t];
}

// Rests are stored as controller records whose first data byte is kRestMark.
bool is_rest_record(const event_rec& r) {
  return (r.status & 0xF0) == 0xB0 && r.data1 == kRestMark;
}
// Only notes 21 through 108 are placed on the staves; any other note is skipped.
bool is_shown_note(const event_rec& r) {
  return (r.status & 0xF0) == 0x90 && r.data1 >= 21 && r.data1 <= 108;
}

// ---- drawing ----

void draw_staff_lines(int x1, int x2) {
  hidden_pointer h;
  // Each pass draws one line of both staves, 20 units apart, from kStaffBottom and from 520.
  for (int i = 0; i < 5; ++i) {
    toolkit::draw_line(x1, kStaffBottom + 20 * i, x2, kStaffBottom + 20 * i, 0);
    toolkit::draw_line(x1, 520 + 20 * i, x2, 520 + 20 * i, 0);
  }
}

// A font's glyph width in logical units.
int glyph_width(int font, char code) {
  // The toolkit measures the glyph in screen units, and the width is converted back to logical
  // units.
  toolkit::coor_pt pt{int16_t(toolkit::get_line_len(font, &code, 1)), 0, 0, 0};
  toolkit::convert_coor_pt(&pt, toolkit::kScreenWidthToLogical);
  return pt.lx;
}

// One number of the time signature from x on: a single digit at x + 2,
// two digits at x and x + 13.
void time_sig_number(int x, int y, int n) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", n);
  // A second character of zero means the number has one digit.
  if (digits[1] == 0) {
    glyph_at(x + 2, y, 0, clef_font(), digits[0]);
  } else {
    glyph_at(x, y, 0, clef_font(), digits[0]);
    glyph_at(x + 13, y, 0, clef_font(), digits[1]);
  }
}

// The time signature stands 13 units right of the last sign when a number
// has two digits and 15 when both have one (from x 70 without a sign);
// where the signs are wider than that leaves room for, both numbers move
// right together, so the digits clear the key signature whatever the
// fonts' widths. Returns the x of the numbers' first column.
int time_sig_x(int signs, char sign, bool two_digits) {
  // Three signs end at x 90, and a one-digit signature would start at 105; a sign 10 wide needs
  // only 103, so there is no shift and 103 is returned. With no signs the numbers start at 83.
  const int last = 70 + 10 * std::max(0, signs - 1);
  int shift = 0;
  if (signs > 0) {
    const int left = last + (two_digits ? 13 : 15);
    shift = std::max(0, last + glyph_width(staff_font(), sign) + kTimeSigGap - left);
  }
  return last + 13 + shift;
}

// Grid lines between x1 and x2, put back under something erased there.
void grid_lines_between(int x1, int x2, int y1, int y2) {
  hidden_pointer h;
  const int per_beat = std::max<int>(1, num_sub_beats);
  // Column lines are dashed, in colour 1 on each beat and 14 between beats; the pattern is set
  // back to solid so that later lines, the right border among them, are drawn whole.
  toolkit::set_line_pat(0xF0F0);
  for (int i = 0; i < num_nv_vert_grids; ++i) {
    const int x = nv_gridxstart + i * nv_col_width;
    if (x < x1 || x > x2) continue;
    toolkit::draw_line(x, y1, x, y2, toolkit::kLinePattern | (i % per_beat == 0 ? 1 : 14));
  }
  toolkit::set_line_pat(0xFFFF);
  if (nv_grid_right >= x1 && nv_grid_right <= x2)
    toolkit::draw_line(nv_grid_right, y1, nv_grid_right, y2, 0);
}

// Each beat is the page width over the page's beats, 136 units for 1088 in 4/4; the 6 centres the
// glyph on the line.
int pointer_x_of(int beat) {
  return beat * (nv_page_width / (2 * numerator())) + nv_gridxstart - 6;
}

}  // namespace nv

using namespace nv;

// ---- pitch and staff ----

int get_gridy_pos(int note) {
  // With an unusable key a debug message is shown and position 0 is used.
  if (!key_ok()) {
    ui::msg_debug_err("Invalid case", kModule, 110);
    return 0;
  }
  // Seven positions to the octave, counted from 11 below: note 60 in C is step 0 of octave 5, 35 −
  // 11 = 24.
  return spelled_step(note) + (note / 12) * 7 - 11;
}

// This undoes get_gridy_pos: position 24 gives s = 35, step 0 and octave 5, so 60 before any key
// or accidental changes.
int get_note_number(int position) {
  const int s = std::max(0, position + 11);
  const int step = s % 7;
  const int alt = key_ok() ? alteration(step) : 0;
  int adjust = 0;
  // Mode 1 adds a sharp, or in a flat key a flat, unless the key already alters that step; mode 2
  // cancels the key's alteration of the step and gives the natural.
  if (nt.nv_accidental == 1) {
    if (key_sig() < 0) {
      adjust = alt == -1 ? 0 : -1;
    } else {
      adjust = alt == 1 ? 0 : 1;
    }
  } else if (nt.nv_accidental == 2) {
    if (key_sig() < 0) {
      adjust = alt == -1 ? 1 : 0;
    } else {
      adjust = alt == 1 ? -1 : 0;
    }
  }
  // Positions past the MIDI range are held at 0 and 127.
  return std::clamp((s / 7) * 12 + kMajor[step] + alt + adjust, 0, 127);
}

// Key of one sharp: F (65) is spelled on step 3, which the key raises, so it needs a natural (2);
// F sharp (66) matches the key and needs none (0); any other difference gives 1.
int accidental_class(int note) {
  const int pc = ((note % 12) + 12) % 12;
  const int step = spelled_step(note);
  const int note_alt = pc - kMajor[step];  // -1, 0 or +1 by the spelling
  const int key_alt = alteration(step);
  if (key_alt == note_alt) return 0;
  if (note_alt == 0) return 2;
  return 1;
}

// The note stands a sixth of a column right of the column's left line.
void grid_to_screen(int column, int position, int* x, int* y) {
  *x = column * nv_col_width + nv_gridxstart + nv_col_width / 6;
  *y = staff_y(position);
}

void screen_to_grid(int x, int y, int* column, int* position) {
  *column = (x - nv_gridxstart) / std::max<int>(1, nv_col_width);
  int p = (y - nv_grid_bottom) / nv_step;
  // A remainder of more than 5 rounds up to the next position; positions below 1 are held at 1.
  if ((y - nv_grid_bottom) % nv_step > 5) ++p;
  *position = std::max(1, p);
}

// The first row whose upper bound holds the duration gives the type, the dot and the length drawn:
// 100 ticks is a dotted eighth drawn as 89. Past 960, a whole note is given and the duration is
// returned unchanged.
int get_note_type(int duration, uint8_t* type, uint8_t* dotted) {
  struct row {
    int upto;
    uint8_t type, dotted;
    int stands;
  };
  static constexpr row rows[] = {
      {44, kSixteenth, 0, 29}, {74, kEighth, 0, 59},    {104, kEighth, 1, 89},
      {149, kQuarter, 0, 119}, {209, kQuarter, 1, 179}, {299, kHalf, 0, 239},
      {419, kHalf, 1, 359},    {509, kWhole, 0, 479},   {570, kTieType, 0, 540},
      {630, kTieType, 0, 600}, {690, kTieType, 0, 659}, {780, kWhole, 1, 719},
      {960, kTieType, 0, 840},
  };
  for (const row& r : rows) {
    if (duration <= r.upto) {
      *type = r.type;
      *dotted = r.dotted;
      return r.stands;
    }
  }
  *type = kWhole;
  *dotted = 0;
  return duration;
}

uint32_t round_start_time(uint32_t t) {
  // Times round to the nearest 30 ticks, and an exact half rounds down: 45 gives 30 and 46 gives
  // 60.
  uint32_t q = t / 30;
  if (t % 30 > 15) ++q;
  return q * 30;
}
uint32_t round_duration(uint32_t d) {
  return round_start_time(d);
}

void clear_forced_array() {
  for (auto& half : forced)
    for (uint8_t& m : half) m = 0;
}

int nv_stem_down(int note) {
  // Notes from 71 up, and notes 49 through 59, get their stems down.
  return note >= 71 || (note >= 49 && note <= 59);
}

// ---- the page ----

void nv_draw_grid() {
  hidden_pointer h;
  grid_lines_between(nv_gridxstart, nv_grid_right - 1, nv_grid_bottom, nv_grid_top);
  toolkit::draw_line(nv_grid_right, nv_grid_bottom, nv_grid_right, nv_grid_top, 0);
}

void draw_bar(int x) {
  hidden_pointer h;
  toolkit::draw_line(x, kStaffBottom, x, kStaffTop, 0);
}

void draw_staff_start() {
  draw_bar(10);
  draw_staff_lines(10, nv_gridxstart);
  // The treble clef is drawn at y 490 and the bass clef at 424, on the staves below the staff
  // start.
  glyph_at(20, 490, 0, clef_font(), 'G');
  glyph_at(20, 424, 0, clef_font(), 'F');
  const int k = key_sig();
  const int n = key_ok() ? std::abs(k) : 0;
  const char sign = k < 0 ? 'b' : '#';
  // Signs go 10 units apart from x 70 on both staves, each at the staff position of its note
  // number.
  for (int i = 0; i < n; ++i) {
    const int x = 70 + 10 * i;
    staff_glyph(x, staff_y(get_gridy_pos(k < 0 ? kFlatTreble[i] : kSharpTreble[i])), 0, sign);
    staff_glyph(x, staff_y(get_gridy_pos(k < 0 ? kFlatBass[i] : kSharpBass[i])), 0, sign);
  }
  const int den = sd.denominator > 0 ? sd.denominator : 4;
  // Both numbers take the two-digit layout when either of them is above 9.
  const int x = time_sig_x(n, sign, numerator() > 9 || den > 9);
  // The numerator is drawn on each staff above the denominator.
  time_sig_number(x, 555, numerator());
  time_sig_number(x, 435, numerator());
  time_sig_number(x, 516, den);
  time_sig_number(x, 395, den);
}

void draw_staff() {
  draw_staff_lines(135, nv_grid_right);
  // The page's first measure number: with beat 9 in 4/4, 9 / 4 + 1 = 3.
  core::cg_prtf(75, 625, 0, 15, text_font(), 3, "%d", int(first_nv_beat / numerator() + 1));
  // The middle bar line splits the page into its two measures.
  draw_bar(nv_gridxstart + nv_page_width / 2);
  draw_bar(nv_grid_right);
}

// The highest notes and their ledger lines reach below the first tool
// row, and a tie off the page runs past the last bar line: both go too.
void clear_staff() {
  hidden_pointer h;
  toolkit::box(0, 228, 1279, icon_bottom2 - 1, kFill | 15);
  toolkit::box(0, icon_bottom2, kRow2X - 1, icon_bottom - 1, kFill | 15);
  // The pointer went with the cleared area, so there is no old pointer left to erase.
  pointer_x = -1;
}

void disp_nv_beat_pointer(int beat) {
  // The old pointer is drawn over in the background colour, and the grid lines it covered are
  // drawn back.
  if (pointer_x >= 0) {
    glyph_at(pointer_x, kPointerY, 15, note_font(), 30);
    grid_lines_between(pointer_x - 2, pointer_x + 24, nv_grid_bottom, kPointerY + 40);
  }
  pointer_x = int16_t(pointer_x_of(beat));
  glyph_at(pointer_x, kPointerY, 0, note_font(), 30);
}

// The page starts at (first_beat − 1) × tpb ticks: beat 9 at 120 ticks is tick 960.
void disp_note_data(int32_t first_beat, const event_rec* page_hint) {
  clear_forced_array();
  clear_sel();
  show_overflow(false);
  first_nv_beat = first_beat;
  const uint32_t page_start = uint32_t(first_beat - 1) * uint32_t(tpb());
  store::track_rec* t = current();
  // Without a hint or without data, both page pointers are null and only the beat pointer is
  // drawn.
  if (page_hint && t && t->start_td) {
    // A record before the first that may still sound at the page's start
    // neither sounds into the page nor rounds onto it.
    event_rec* p = store::first_reaching(store::current_track, page_start);
    for (; p != t->end_td; ++p) {
      if (!is_shown_note(*p) && !is_rest_record(*p)) continue;
      const uint32_t rt = round_start_time(p->time);
      // Starts are compared after rounding, so a note at tick 955 belongs to a page starting at
      // 960 and not to the one before.
      if (rt >= page_start) break;
      const uint32_t rd = round_duration(p->duration);
      const int64_t left = int64_t(p->time) + p->duration - page_start;
      // A note still sounding at the page's start is drawn in the first column for the time it has
      // left; the length is capped at 0xFFFF and the last argument marks the note as coming from
      // an earlier page.
      if (is_shown_note(*p) && page_start < rt + rd && left > 0)
        get_note_info(0, 1, 1, p->data1, int(std::min<int64_t>(left, 0xFFFF)), page_start, p->data2,
                      true);
    }
    // The walk before the page stops at the first note or rest on the page, which is where the
    // page's records begin.
    first_nv_page_ptr = p;
    // A record whose rounded beat reaches stop is past the page: from beat 9 in 4/4, stop is 17,
    // and tick 1920 gives 1920 / 120 + 1 = 17.
    const int64_t stop = int64_t(first_beat) + 2 * numerator();
    for (; p != t->end_td; ++p) {
      if (!is_shown_note(*p) && !is_rest_record(*p)) continue;
      const uint32_t rt = round_start_time(p->time);
      if (int64_t(rt / tpb()) + 1 >= stop) break;
      const uint32_t offset = rt - page_start;
      // Columns are 30 ticks wide; the column also gives the sixteenth within its beat and,
      // through the offset, the beat within the measure.
      const int column = int(offset / 30);
      const int sixteenth = column % num_sub_beats + 1;
      const int beat = int(offset / tpb()) % numerator() + 1;
      if (is_rest_record(*p)) {
        // A rest's kind is its channel number counted from kWholeRest.
        get_rest_info(column, beat, sixteenth, p->data2, (p->status & 0x0F) + kWholeRest,
                      p->duration, p->time);
      } else {
        get_note_info(column, beat, sixteenth, p->data1, p->duration, p->time, p->data2, false);
      }
    }
    // The first record after the page.
    first_nnote_ptr = p;
    // The notes take the channel of the track's first channel record before reformat lays the page
    // out.
    nt.nv_channel = int16_t(engine::find_first_chan_on_track(store::current_track));
    reformat();
  } else {
    first_nv_page_ptr = first_nnote_ptr = nullptr;
  }
  // The pointer's place on the page comes from the now time, counted in beats from the page's
  // first beat.
  beat_in_nv_page = int16_t(int64_t(store::now_time / tpb()) - first_nv_beat + 1);
  disp_nv_beat_pointer(beat_in_nv_page);
}

void draw_note_scrn() {
  compute_geometry();
  {
    hidden_pointer h;
    toolkit::box(0, 227, 1279, 920, kFill | 15);
  }
  // The old pointer was cleared with the rest of the area, so none is erased.
  pointer_x = -1;
  nv_draw_icon_menu();
  nv_draw_grid();
  draw_staff_start();
  draw_staff();
}

void draw_note_view() {
  toolkit::clear_menus();
  ui::set_print_menu(1);
  ui::set_view_check(kNoteView);
  core::screen_view = kNoteView;
  if (ui::v_bar.shown) ui::del_vert_scroll_bar();
  compute_geometry();
  // The page starts at the now time's measure: tick 1000 in 4/4 at 120 ticks is measure 2, so beat
  // 9.
  first_nv_beat = int32_t(store::now_time / uint32_t(measure_ticks())) * numerator() + 1;
  draw_note_scrn();
  ui::disp_horz_scroll_bar(text_font());
  disp_note_data(first_nv_beat, pv_page_hint());
}

// Redraws only the staff area and the page, keeping the menus, the tool bar and the scroll bar.
void draw_note_view2() {
  compute_geometry();
  clear_staff();
  nv_draw_grid();
  draw_staff_start();
  draw_staff();
  disp_note_data(first_nv_beat, pv_page_hint());
}

// ---- readout ----

bool nv_readout_at(int x, int y, int font) {
  // The point is held inside the grid first. Column 10 on the page at beat 9 gives 300 ticks, beat
  // 11 and a time of 1260, read out as 0003:03:060.
  y = std::clamp(y, 270, 767);
  x = std::clamp<int>(x, nv_gridxstart, nv_grid_right);
  int column, position;
  screen_to_grid(x, y, &column, &position);
  nt.nv_cur_note = int16_t(get_note_number(position));
  const int T = tpb(), M = measure_ticks();
  const int64_t ticks = int64_t(column) * 30;
  const int64_t beat = ticks / T + first_nv_beat;
  nt.nv_cur_time = uint32_t(std::max<int64_t>(0, (beat - 1) * T + ticks % T));
  // Note names are looked up one entry past the note number, and at most four characters are
  // printed.
  const char* name = engine::note_table[std::clamp<int>(nt.nv_cur_note, 0, 127) + 1];
  char text[5];
  std::snprintf(text, sizeof text, "%.4s", name ? name : "");
  core::cg_prts(10, kValueY, 0, 15, font, 4, text);
  core::cg_prtf(95, kValueY, 0, 15, font, 3, "%d", int(nt.nv_cur_note));
  core::cg_prtf(160, kValueY, 0, 15, font, 11, "%04lld:%02lld:%03lld",
                (long long)((beat - 1) / numerator() + 1), (long long)((ticks % M) / T + 1),
                (long long)((ticks % M) % T));
  return true;
}

void disp_nv_note_values(int font) {
  int x, y;
  pointer_logical(&x, &y);
  nv_readout_at(x, y, font);
}

void note_mouse_moved() {
  // Nothing is shown outside the note view, in mode 3, or when the pointer is above or below the
  // grid.
  if (core::screen_view != kNoteView || NV_MODE == 3) return;
  int x, y;
  pointer_logical(&x, &y);
  if (y >= nv_grid_bottom && y <= nv_grid_top) disp_nv_note_values(text_font());
}

namespace {

void show_page_at_now() {
  draw_note_view2();
  engine::show_now_time();
}

int32_t page_of(uint32_t time) {
  // Tick 1000 in 4/4 at 120 ticks gives 1000 / 480 × 4 + 1 = 9.
  return int32_t(time / uint32_t(measure_ticks())) * numerator() + 1;
}

void step_beats(int beats) {
  const int T = tpb(), num = numerator();
  const int64_t target = int64_t(store::now_time / T) + beats;
  // A step back past tick 0 lands on tick 0 and the first page.
  if (target < 0) {
    store::now_time = 0;
    first_nv_beat = 1;
    show_page_at_now();
    return;
  }
  // The new time is held at the last whole beat that fits in 32 bits.
  store::now_time = uint32_t(std::min<int64_t>(target * T, int64_t(UINT32_MAX) / T * T));
  const int64_t ptr = target + 1 - first_nv_beat;
  // A single step moves only the pointer while it stays on the page; when it leaves, the page
  // moves one measure that way. Larger steps go to the page at the new time's measure.
  if (beats == 1 || beats == -1) {
    if (ptr >= 2 * num) {
      first_nv_beat += num;
    } else if (ptr < 0) {
      first_nv_beat -= num;
    } else {
      beat_in_nv_page = int16_t(ptr);
      disp_nv_beat_pointer(beat_in_nv_page);
      engine::show_now_time();
      return;
    }
  } else {
    first_nv_beat = page_of(store::now_time);
  }
  if (first_nv_beat < 1) first_nv_beat = 1;
  show_page_at_now();
}

void to_end() {
  store::track_rec* t = current();
  // With no data or only one record, End does nothing; otherwise the now time goes to the beat
  // holding the end record.
  if (!t || !t->start_td || t->num_events <= 1) return;
  store::now_time = t->end_td->time / tpb() * tpb();
  first_nv_beat = page_of(store::now_time);
  show_page_at_now();
}

void from_slider() {
  ui::do_hscroll_slide();
  first_nv_beat = page_of(store::now_time);
  show_page_at_now();
}

const time_moves kTimeMoves{step_beats, to_end, from_slider};

}  // namespace

void do_note_view(int x, int y, int double_click) {
  // While the transport runs, clicks change nothing.
  if (engine::transport_running()) return;
  // The first tool row holds icons 0 to 11 and the second 12 to 16; a click past a row's last icon
  // picks that last icon.
  if (y > icon_bottom && y < icon_top && x > kIconX) {
    nv_set_icon(std::min((x - kIconX) / kIconW, 11));
    return;
  }
  if (y > icon_bottom2 && y < icon_bottom && x > kRow2X) {
    nv_set_icon(std::min((x - kRow2X) / kIconW + 12, 16));
    return;
  }
  // Mode 1 inserts only inside the grid; any mode other than 0 to 2 returns without working out
  // the highest time again.
  switch (NV_MODE) {
    case 1:
      if (y >= nv_grid_bottom && y <= nv_grid_top && x >= nv_gridxstart && x <= nv_grid_right)
        insert_at(x, y);
      break;
    case 2:
      delete_at(x, y);
      break;
    case 0:
      edit_at(x, y, double_click);
      break;
    default:
      return;
  }
  store::find_highest_time();
}

void do_note_key(int key) {
  if (engine::transport_running()) return;
  if (key == ' ' && NV_MODE == 3) {
    skip_step_mode_space();
    return;
  }
  // Keys '1' to '5' choose the icons from kWhole on, and '6' chooses icon 6.
  if (key >= '1' && key <= '5') {
    nv_set_icon(key - '1' + kWhole);
    return;
  }
  if (key == '6') {
    nv_set_icon(6);
    return;
  }
  time_key(key, kTimeMoves);
}

void note_view_handler(int x, int y, int /*font*/, int action) {
  handle_action(x, y, action, do_note_key, do_note_view);
}

int do_note_duration(const sel_rec& entry, int* duration, int* velocity) {
  return ask_note_data(entry.whole_duration, entry.velocity, duration, velocity);
}

// ---- the transport ----

void note_follow_beat() {
  // A page is 2 × numerator beats: in 4/4, when beat 9 is reached from the page at beat 1, the
  // next page starts at 9; a jump to beat 30 starts the page at 29, the first beat of that
  // measure.
  if (core::screen_view != kNoteView) return;
  const int64_t beat = int64_t(store::now_time / tpb()) + 1;
  const int page = 2 * numerator();
  const int64_t ptr = beat - first_nv_beat;
  if (ptr >= page || ptr < 0) {
    first_nv_beat =
        int32_t(ptr >= page && ptr < 2 * page ? first_nv_beat + page
                                              : (beat - 1) / numerator() * numerator() + 1);
    draw_note_view2();
    return;
  }
  beat_in_nv_page = int16_t(ptr);
  disp_nv_beat_pointer(beat_in_nv_page);
}

// Rewind puts the page back on beat 1 with the pointer at its start.
void reset_note_positions() {
  first_nv_beat = 1;
  beat_in_nv_page = 0;
}

}  // namespace editors
