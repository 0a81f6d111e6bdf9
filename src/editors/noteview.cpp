#include "editors/noteview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ui/messages.h"
#include "core/screen.h"
#include "core/routines.h"
#include "edit/undo.h"
#include "editors/graphic.h"
#include "editors/piano_impl.h"
#include "engine/ctimer.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/dialogs.h"
#include "ui/menubar.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"

namespace editors {

using namespace graphic;
using store::event_rec;
using store::sd;
using toolkit::kFill;
using toolkit::kTransparent;

int16_t num_sub_beats = 4, ticks_per_grid = 30, num_nv_vert_grids = 32, nv_col_width = 34,
        nv_page_width = 1088, nv_grid_right = 1263;

nt_rec nt = {0, 0, 0, kQuarter, 0, 60, 0, 0, 64};
int16_t NV_MODE = 0;
const uint16_t nv_duration_table[17] = {0, 0, 0, 0, 0, 0, 0, 479, 239, 119, 59, 29, 0, 0, 0, 0, 0};

int32_t first_nv_beat = 1;
int16_t beat_in_nv_page = 0;
event_rec* first_nv_page_ptr = nullptr;
event_rec* first_nnote_ptr = nullptr;
uint8_t forced[2][128];
void (*nv_reformat)() = nullptr;

namespace {

constexpr const char* kModule = "NOTEVIEW";
constexpr int kLabelY = 895, kValueY = 865, kMiddleY = 889;
constexpr int kIconX = 570, kIconW = 59, kIcons = 17, kRow2X = 983;
constexpr int kDurationX = 380;
constexpr int kPointerY = 235;
constexpr int kMarkX = 1260, kMarkY = 15;
constexpr int kStaffTop = 600, kStaffBottom = 400;
constexpr int kMiddleC = 500;

using pv::hidden_pointer;

// Sharp and flat spellings: the staff step of each pitch class.
constexpr int kSharpStep[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr int kFlatStep[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
// The order steps are altered in: sharps F C G D A E B, flats B E A D G C F.
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
constexpr int kFlatTreble[7] = {71, 76, 69, 74, 67, 72, 65};
constexpr int kFlatBass[7] = {47, 52, 45, 50, 43, 48, 41};
constexpr int kSharpTreble[7] = {77, 72, 79, 74, 69, 76, 71};
constexpr int kSharpBass[7] = {53, 48, 55, 50, 45, 52, 47};

// Glyphs of the icons in the tool font; icon 4 depends on the key.
constexpr char kIconGlyph[kIcons] = {11, 12, 18, 16, 13, 15, 8, 1, 2, 3, 4, 5, 20, 21, 22, 23, 24};

int16_t pointer_x = -1;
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

int tpb() {
  return store::tpb ? store::tpb : 120;
}
int measure_ticks() {
  return numerator() * tpb();
}
int key_sig() {
  return sd.key_sig;
}
bool key_ok() {
  return key_sig() >= -7 && key_sig() <= 7;
}

// -1, 0 or +1: how the key alters a staff step.
int alteration(int step) {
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
  glyph_at(x, y - 80, colour, staff_font(), code);
}

void compute_geometry() {
  const int den = sd.denominator > 0 && sd.denominator <= 16 ? sd.denominator : 4;
  num_sub_beats = int16_t(std::max(1, 16 / den));
  ticks_per_grid = int16_t(std::max(1, tpb() / num_sub_beats));
  num_nv_vert_grids = int16_t(std::max(1, num_sub_beats * numerator() * 2));
  nv_col_width = int16_t(std::max(1, nv_grid_width / num_nv_vert_grids));
  nv_page_width = int16_t(nv_col_width * num_nv_vert_grids);
  nv_grid_right = int16_t(nv_gridxstart + nv_page_width);
}

store::track_rec* current() {
  const int t = store::current_track;
  if (t < 1 || t >= store::kNumTracks) return nullptr;
  return &sd.tracks[t];
}

bool is_rest_record(const event_rec& r) {
  return (r.status & 0xF0) == 0xB0 && r.data1 == kRestMark;
}
bool is_shown_note(const event_rec& r) {
  return (r.status & 0xF0) == 0x90 && r.data1 >= 21 && r.data1 <= 108;
}

using pv::show_overflow;

// ---- tool bar ----

char icon_glyph(int icon) {
  return char(find_nv_icon_num(icon));
}
bool icon_should_be_lit(int icon);
// Twelve icons in the top row, the five rests in a second row below its
// right end.
tool_icons icons(kIconW, 21, {kIconX, icon_bottom, 12}, {kRow2X, icon_bottom2, 5}, icon_glyph,
                 icon_should_be_lit);

bool icon_should_be_lit(int icon) {
  switch (icon) {
    case 0:
      return NV_MODE == 0;
    case 1:
      return NV_MODE == 2;
    case 2:
      return NV_MODE == 1 || NV_MODE == 3;
    case 3:
      return NV_MODE == 3;
    case 4:
      return nt.nv_accidental == 1;
    case 5:
      return nt.nv_accidental == 2;
    case 6:
      return nt.nv_dot != 0;
    default:
      return (NV_MODE == 1 || NV_MODE == 3) && nt.nv_tool == icon;
  }
}

int new_note_length() {
  const int d = nt.nv_value_ticks;
  return nt.nv_dot && d ? d + d / 2 + 1 : d;
}

void show_duration_value() {
  core::cg_prtf(kDurationX, kValueY, 0, 15, text_font(), 4, "%4d", new_note_length());
}

void nv_draw_icon_menu() {
  const int f = text_font();
  nt.nv_tool = 0;
  nt.nv_dot = 0;
  nt.nv_accidental = 0;
  NV_MODE = 0;
  {
    hidden_pointer h;
    toolkit::box(0, icon_bottom, 1279, icon_top, kFill | 15);
    toolkit::box(kRow2X, icon_bottom2, 1279, icon_bottom, kFill | 15);
    toolkit::draw_line(0, icon_bottom, 1279, icon_bottom, 0);
    toolkit::draw_line(0, icon_top, 1279, icon_top, 0);
    toolkit::draw_line(80, icon_bottom, 80, kMiddleY, 0);
    for (int x : {150, 340, 480, 570}) toolkit::draw_line(x, icon_bottom, x, icon_top, 0);
    toolkit::draw_line(0, kMiddleY, 570, kMiddleY, 0);
    icons.draw_dividers();
    toolkit::draw_line(kRow2X, icon_bottom2, 1279, icon_bottom2, 0);
  }
  draw_note_labels(f);
  core::cg_prts(380, kValueY, 0, 15, f, 4, "   0");
  core::cg_prts(500, kLabelY, 0, 15, f, 3, "Vel");
  core::cg_prtf(500, kValueY, 0, 15, f, 3, "%03d", int(nt.nv_velocity));
  icons.draw_all();
}

// ---- drawing ----

void draw_staff_lines(int x1, int x2) {
  hidden_pointer h;
  for (int i = 0; i < 5; ++i) {
    toolkit::draw_line(x1, kStaffBottom + 20 * i, x2, kStaffBottom + 20 * i, 0);
    toolkit::draw_line(x1, 520 + 20 * i, x2, 520 + 20 * i, 0);
  }
}

void time_sig_number(int a, int y, int n) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", n);
  if (digits[1] == 0) {
    glyph_at(a + 15, y, 0, clef_font(), digits[0]);
  } else {
    glyph_at(a + 13, y, 0, clef_font(), digits[0]);
    glyph_at(a + 26, y, 0, clef_font(), digits[1]);
  }
}

// Grid lines between x1 and x2, put back under something erased there.
void grid_lines_between(int x1, int x2, int y1, int y2) {
  hidden_pointer h;
  const int per_beat = std::max<int>(1, num_sub_beats);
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

int pointer_x_of(int beat) {
  return beat * (nv_page_width / (2 * numerator())) + nv_gridxstart - 6;
}

// The measure-memory half a note's x falls in.
int half_of(int x) {
  return x >= nv_gridxstart + nv_page_width / 2 ? 1 : 0;
}

void draw_sign(int x, int y, int colour, int cls) {
  if (cls == 2) {
    staff_glyph(x - 13, y, colour, 'n');
  } else if (cls == 1) {
    staff_glyph(x - 13, y, colour, key_sig() >= 0 ? '#' : 'b');
  }
}

void draw_accidental(int x, int y, const sel_rec& info, int colour, int mode) {
  if (mode == 2 || !info.first_piece) return;
  if (!key_ok()) {
    ui::msg_debug_err("Invalid key sig", kModule, 620);
    return;
  }
  const int cls = accidental_class(info.note);
  if (mode == 1) {
    draw_sign(x, y, colour, cls);
    return;
  }
  const int p = std::clamp((y - nv_grid_bottom) / nv_step, 0, 127);
  uint8_t& m = forced[half_of(x)][p];
  if (cls == 2) {
    if (m != 2) draw_sign(x, y, colour, 2);
    m = 2;
  } else if (cls == 1) {
    if (m != 1) draw_sign(x, y, colour, 1);
    m = 1;
  } else if (m == 1) {
    draw_sign(x, y, colour, 2);
    m = 2;
  } else if (m == 2 && alteration(spelled_step(info.note)) != 0) {
    // The key's own sign comes back after a natural in the measure.
    draw_sign(x, y, colour, 1);
    m = 0;
  }
}

void draw_ledger_lines(int x, int y, int colour) {
  hidden_pointer h;
  const int x1 = x - 4, x2 = x - 4 + 26;
  if (y == kMiddleC) toolkit::draw_line(x1, y, x2, y, colour);
  for (int ly = kStaffTop + 20; ly <= y; ly += 20) toolkit::draw_line(x1, ly, x2, ly, colour);
  for (int ly = kStaffBottom - 20; ly >= y; ly -= 20) toolkit::draw_line(x1, ly, x2, ly, colour);
}

char note_glyph(const sel_rec& info, bool down) {
  int type = info.nv_type;
  if (info.beam_mark && (type == kEighth || type == kSixteenth)) type = kQuarter;
  int code = type + (down ? 32 : 0);
  if (info.dotted && info.beam_mark == 0) code += 64;
  return char(code);
}

}  // namespace

// ---- pitch and staff ----

int get_gridy_pos(int note) {
  if (!key_ok()) {
    ui::msg_debug_err("Invalid case", kModule, 110);
    return 0;
  }
  return spelled_step(note) + (note / 12) * 7 - 11;
}

int get_note_number(int position) {
  const int s = std::max(0, position + 11);
  const int step = s % 7;
  const int alt = key_ok() ? alteration(step) : 0;
  int adjust = 0;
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
  return std::clamp((s / 7) * 12 + kMajor[step] + alt + adjust, 0, 127);
}

int accidental_class(int note) {
  const int pc = ((note % 12) + 12) % 12;
  const int step = spelled_step(note);
  const int note_alt = pc - kMajor[step];  // -1, 0 or +1 by the spelling
  const int key_alt = alteration(step);
  if (key_alt == note_alt) return 0;
  if (note_alt == 0) return 2;
  return 1;
}

void grid_to_screen(int column, int position, int* x, int* y) {
  *x = column * nv_col_width + nv_gridxstart + nv_col_width / 6;
  *y = staff_y(position);
}

void screen_to_grid(int x, int y, int* column, int* position) {
  *column = (x - nv_gridxstart) / std::max<int>(1, nv_col_width);
  int p = (y - nv_grid_bottom) / nv_step;
  if ((y - nv_grid_bottom) % nv_step > 5) ++p;
  *position = std::max(1, p);
}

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
  return note >= 71 || (note >= 49 && note <= 59);
}

// ---- entries ----

bool update_nv_scrn_strct(int x, int y, const sel_rec& info) {
  show_overflow(false);
  const int i = pv::first_free_sel();
  if (i >= kSelSize) {
    show_overflow(true);
    return false;
  }
  sel_rec& s = sel[i];
  s = info;
  s.x1 = int16_t(x);
  s.y1 = int16_t(y);
  s.x2 = int16_t(x + 16);
  s.y2 = int16_t(y);
  return true;
}

void get_rest_info(int column, int beat, int sixteenth, int pitch, int rest_type, int duration,
                   uint32_t time) {
  int x, y;
  grid_to_screen(column, get_gridy_pos(pitch), &x, &y);
  sel_rec s{};
  s.nv_type = s.nv_orig_type = uint8_t(rest_type);
  s.column = int16_t(column);
  s.beat = uint8_t(beat);
  s.sixteenth = uint8_t(sixteenth);
  s.first_piece = duration == 1 ? 1 : 0;
  s.time = time;
  s.duration = uint16_t(duration);
  s.whole_duration = uint16_t(duration);
  s.note = uint8_t(pitch);
  update_nv_scrn_strct(x, y, s);
}

namespace {

// Splits a note of `length` ticks into tied pieces; returns their count.
int split_pieces(int mode, int length, int beat, int sixteenth, int pieces[5]) {
  const int M = measure_ticks(), T = tpb();
  const int R = (num_sub_beats - sixteenth + 1) * 30;
  int raw[3] = {length, 0, 0};
  int n = 1;
  if (mode == 0) {
    if (sixteenth == 1) {
      const int A = M - (beat - 1) * T;
      raw[0] = A;
      raw[1] = length - A;
      n = 2;
      if (raw[1] > M) {
        raw[1] = M;
        raw[2] = length - M - A;
        n = 3;
      }
    } else {
      const int A = M - beat * T;
      raw[0] = R;
      raw[1] = length - R;
      n = 2;
      if (raw[1] > A) {
        if (A < 30) {
          if (raw[1] > M) {
            raw[2] = raw[1] - M;
            raw[1] = M;
            n = 3;
          }
        } else {
          raw[1] = A;
          raw[2] = std::min(length - (A + R), M);
          n = 3;
        }
      }
    }
  } else if (mode == 1) {
    if (sixteenth > 1) {
      raw[0] = R;
      raw[1] = length - R + 1;
      n = 2;
      if (raw[1] % 60 != 0 && raw[1] > 120) {
        raw[1] = raw[1] / T * T;
        raw[2] = length - (R + raw[1]);
        n = 3;
      }
    }
  } else if (mode == 2) {
    raw[0] = length > 479 ? 480 : length > 359 ? 360 : length > 239 ? 240 : length > 119 ? 120 : 60;
    raw[1] = length - raw[0];
    n = raw[1] > 0 ? 2 : 1;
  }
  int out = 0;
  for (int i = 0; i < n && out < 5; ++i) {
    int p = raw[i];
    if (p <= 0) continue;
    if (p > 480 && p != 720) {
      pieces[out++] = 480;
      p -= 480;
      if (out >= 5) break;
    }
    pieces[out++] = p;
  }
  return out;
}

// Registers the pieces of one note from x onward, tied to each other.
void add_tied_note(int x, int y, const sel_rec& info, const int* pieces, int n) {
  uint32_t time = info.time;
  for (int i = 0; i < n; ++i) {
    sel_rec s = info;
    get_note_type(pieces[i], &s.nv_type, &s.dotted);
    s.nv_orig_type = s.nv_type;
    s.duration = uint16_t(pieces[i]);
    s.time = time;
    s.first_piece = i == 0 ? info.first_piece : 0;
    s.tied_prev = i == 0 ? info.tied_prev : 0;
    s.tie_next = i + 1 < n ? 1 : 0;
    const int next_x = x + (pieces[i] / 30) * nv_col_width;
    if (s.tie_next) {
      s.next_x = int16_t(next_x);
      s.next_y = int16_t(y);
    }
    if (x >= nv_grid_right) return;
    update_nv_scrn_strct(x, y, s);
    time += uint32_t(pieces[i]);
    x = next_x;
  }
}

}  // namespace

void get_note_info(int column, int beat, int sixteenth, int note, int duration, uint32_t time,
                   int velocity, bool carried) {
  if (carried) {
    column = 0;
    beat = 1;
    sixteenth = 1;
  }
  int x, y;
  grid_to_screen(column, get_gridy_pos(note), &x, &y);
  sel_rec info{};
  const int L = get_note_type(duration, &info.nv_type, &info.dotted);
  info.nv_orig_type = info.nv_type;
  info.accidental = uint8_t(accidental_class(note));
  info.column = int16_t(column);
  info.beat = uint8_t(beat);
  info.sixteenth = uint8_t(sixteenth);
  info.first_piece = carried ? 0 : 1;
  info.tied_prev = carried ? 1 : 0;
  info.time = time;
  info.duration = uint16_t(std::min(duration, 0xFFFF));
  info.whole_duration = info.duration;
  info.note = uint8_t(note);
  info.velocity = uint8_t(velocity);
  const int M = measure_ticks();
  const int left_in_measure = M - ((beat - 1) * tpb() + (sixteenth - 1) * 30);
  const int left_in_beat = tpb() - (sixteenth - 1) * 30;
  int mode = -1;
  if (L > left_in_measure) {
    mode = 0;
  } else if (info.nv_type == kTieType) {
    mode = 2;
  } else if (L > left_in_beat) {
    mode = 1;
  }
  int pieces[5] = {L, 0, 0, 0, 0};
  const int n = mode < 0 ? 1 : split_pieces(mode, L, beat, sixteenth, pieces);
  add_tied_note(x, y, info, pieces, n);
}

// ---- drawing an entry ----

void tie_em_up(int x, int next_x, int y, int note) {
  const bool down = nv_stem_down(note);
  const int end = std::min(next_x, nv_grid_right + 13);
  staff_glyph(x + 10, y, 0, down ? '[' : '{');
  staff_glyph(end - 10, y, 0, down ? ']' : '}');
  const int ly = down ? y + 30 : y - 21;
  if (end - 13 > x + 32) {
    hidden_pointer h;
    toolkit::draw_line(x + 32, ly, end - 13, ly, 0);
  }
}

void tie_prev_up(int x, int y, int note) {
  staff_glyph(x - 14, y, 0, nv_stem_down(note) ? ']' : '}');
}

void nv_draw_note(int x, int y, int stem_dir, const sel_rec& info, int colour,
                  int accidental_mode) {
  const bool down = stem_dir == 1 || (stem_dir == 0 && nv_stem_down(info.note));
  const int type = info.nv_type;
  if (type >= kWholeRest && type <= kSixteenthRest) {
    staff_glyph(x + 2, y, info.first_piece || colour == 15 ? colour : kPvGrey, char(type));
    return;
  }
  if (type == kOpenHead || type == kFilledHead) {
    staff_glyph(x, y, colour, char(type));
    hidden_pointer h;
    if (down) {
      toolkit::draw_line(x + 2, y, x + 2, y - 20, colour);
    } else {
      toolkit::draw_line(x + 16, y, x + 16, y + 20, colour);
    }
  } else if (type >= kWhole && type <= kSixteenth) {
    staff_glyph(x, y, colour, note_glyph(info, down));
  } else {
    ui::msg_debug_err("Invalid Note Value", kModule, 700);
    return;
  }
  draw_accidental(x, y, info, colour, accidental_mode);
  draw_ledger_lines(x, y, colour);
}

void nv_draw_entries() {
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    const sel_rec& s = sel[i];
    nv_draw_note(s.x1, s.y1, s.stem_dir, s, 0, 0);
    if (s.nv_type >= kWholeRest && s.nv_type <= kSixteenthRest) continue;
    if (s.tied_prev) tie_prev_up(s.x1, s.y1, s.note);
    if (s.tie_next) tie_em_up(s.x1, s.next_x, s.y1, s.note);
  }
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
  glyph_at(20, 490, 0, clef_font(), 'G');
  glyph_at(20, 424, 0, clef_font(), 'F');
  const int k = key_sig();
  int a = 70;
  if (k >= -7 && k <= 7 && k != 0) {
    const int n = k < 0 ? -k : k;
    for (int i = 0; i < n; ++i) {
      const int x = 70 + 10 * i;
      const int treble = k < 0 ? kFlatTreble[i] : kSharpTreble[i];
      const int bass = k < 0 ? kFlatBass[i] : kSharpBass[i];
      const char sign = k < 0 ? 'b' : '#';
      staff_glyph(x, staff_y(get_gridy_pos(treble)), 0, sign);
      staff_glyph(x, staff_y(get_gridy_pos(bass)), 0, sign);
      a = x;
    }
  }
  time_sig_number(a, 555, numerator());
  time_sig_number(a, 435, numerator());
  const int den = sd.denominator > 0 ? sd.denominator : 4;
  time_sig_number(a, 516, den);
  time_sig_number(a, 395, den);
}

void draw_staff() {
  draw_staff_lines(135, nv_grid_right);
  core::cg_prtf(75, 625, 0, 15, text_font(), 3, "%d", int(first_nv_beat / numerator() + 1));
  draw_bar(nv_gridxstart + nv_page_width / 2);
  draw_bar(nv_grid_right);
}

// The highest notes and their ledger lines reach below the first tool
// row, and a tie off the page runs past the last bar line: both go too.
void clear_staff() {
  hidden_pointer h;
  toolkit::box(0, 228, 1279, icon_bottom2 - 1, kFill | 15);
  toolkit::box(0, icon_bottom2, kRow2X - 1, icon_bottom - 1, kFill | 15);
  pointer_x = -1;
}

void disp_nv_beat_pointer(int beat) {
  if (pointer_x >= 0) {
    glyph_at(pointer_x, kPointerY, 15, note_font(), 30);
    grid_lines_between(pointer_x - 2, pointer_x + 24, nv_grid_bottom, kPointerY + 40);
  }
  pointer_x = int16_t(pointer_x_of(beat));
  glyph_at(pointer_x, kPointerY, 0, note_font(), 30);
}

void disp_note_data(int32_t first_beat, const event_rec* page_hint) {
  clear_forced_array();
  clear_sel();
  show_overflow(false);
  first_nv_beat = first_beat;
  const uint32_t page_start = uint32_t(first_beat - 1) * uint32_t(tpb());
  store::track_rec* t = current();
  if (page_hint && t && t->start_td) {
    event_rec* p = t->start_td;
    for (; p != t->end_td; ++p) {
      if (!is_shown_note(*p) && !is_rest_record(*p)) continue;
      const uint32_t rt = round_start_time(p->time);
      if (rt >= page_start) break;
      const uint32_t rd = round_duration(p->duration);
      const int64_t left = int64_t(p->time) + p->duration - page_start;
      if (is_shown_note(*p) && page_start < rt + rd && left > 0)
        get_note_info(0, 1, 1, p->data1, int(std::min<int64_t>(left, 0xFFFF)), page_start, p->data2,
                      true);
    }
    first_nv_page_ptr = p;
    const int64_t stop = int64_t(first_beat) + 2 * numerator();
    for (; p != t->end_td; ++p) {
      if (!is_shown_note(*p) && !is_rest_record(*p)) continue;
      const uint32_t rt = round_start_time(p->time);
      if (int64_t(rt / tpb()) + 1 >= stop) break;
      const uint32_t offset = rt - page_start;
      const int column = int(offset / 30);
      const int sixteenth = column % num_sub_beats + 1;
      const int beat = int(offset / tpb()) % numerator() + 1;
      if (is_rest_record(*p)) {
        get_rest_info(column, beat, sixteenth, p->data2, (p->status & 0x0F) + kWholeRest,
                      p->duration, p->time);
      } else {
        get_note_info(column, beat, sixteenth, p->data1, p->duration, p->time, p->data2, false);
      }
    }
    first_nnote_ptr = p;
    nt.nv_channel = int16_t(engine::find_first_chan_on_track(store::current_track));
    if (nv_reformat) {
      nv_reformat();
    } else {
      nv_draw_entries();
    }
  } else {
    first_nv_page_ptr = first_nnote_ptr = nullptr;
  }
  beat_in_nv_page = int16_t(int64_t(store::now_time / tpb()) - first_nv_beat + 1);
  disp_nv_beat_pointer(beat_in_nv_page);
}

void draw_note_scrn() {
  compute_geometry();
  {
    hidden_pointer h;
    toolkit::box(0, 227, 1279, 920, kFill | 15);
  }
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
  first_nv_beat = int32_t(store::now_time / uint32_t(measure_ticks())) * numerator() + 1;
  draw_note_scrn();
  ui::disp_horz_scroll_bar(text_font());
  disp_note_data(first_nv_beat, pv_page_hint());
}

void draw_note_view2() {
  compute_geometry();
  clear_staff();
  nv_draw_grid();
  draw_staff_start();
  draw_staff();
  disp_note_data(first_nv_beat, pv_page_hint());
}

// ---- tools ----

int find_nv_icon_num(int tool) {
  if (tool < 0 || tool >= kIcons) return 0;
  if (tool == 4) return key_sig() >= 0 ? 13 : 14;
  return kIconGlyph[tool];
}

void nv_set_icon(int icon) {
  if (icon < 0 || icon > 16) {
    ui::msg_debug_err("Invalid case", kModule, 900);
    return;
  }
  if (engine::transport_running() || (icon > 11 && NV_MODE == 3)) {
    core::beep_it();
    return;
  }
  switch (icon) {
    case 0:
      NV_MODE = 0;
      break;
    case 1:
      NV_MODE = 2;
      break;
    case 2:
      nt.nv_tool = nt.nv_last_value;
      nt.nv_value_ticks = nv_duration_table[std::clamp<int>(nt.nv_tool, 0, 16)];
      NV_MODE = 1;
      break;
    case 3:
      if (NV_MODE == 3) {
        NV_MODE = 1;
      } else {
        if (nt.nv_last_value > kSixteenth || nt.nv_last_value < kWhole) nt.nv_last_value = kQuarter;
        nt.nv_tool = nt.nv_last_value;
        nt.nv_value_ticks = nv_duration_table[nt.nv_tool];
        NV_MODE = 3;
      }
      break;
    case 4:
      nt.nv_accidental = nt.nv_accidental == 1 ? 0 : 1;
      break;
    case 5:
      nt.nv_accidental = nt.nv_accidental == 2 ? 0 : 2;
      break;
    case 6:
      nt.nv_dot = !nt.nv_dot;
      break;
    default:
      nt.nv_tool = uint8_t(icon);
      nt.nv_value_ticks = nv_duration_table[icon];
      nt.nv_last_value = uint8_t(icon);
      if (NV_MODE != 3) NV_MODE = 1;
      break;
  }
  icons.refresh();
  show_duration_value();
}

// ---- readout ----

bool nv_readout_at(int x, int y, int font) {
  y = std::clamp(y, 270, 767);
  x = std::clamp<int>(x, nv_gridxstart, nv_grid_right);
  int column, position;
  screen_to_grid(x, y, &column, &position);
  nt.nv_cur_note = int16_t(get_note_number(position));
  const int T = tpb(), M = measure_ticks();
  const int64_t ticks = int64_t(column) * 30;
  const int64_t beat = ticks / T + first_nv_beat;
  nt.nv_cur_time = uint32_t(std::max<int64_t>(0, (beat - 1) * T + ticks % T));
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
  if (core::screen_view != kNoteView || NV_MODE == 3) return;
  int x, y;
  pointer_logical(&x, &y);
  if (y >= nv_grid_bottom && y <= nv_grid_top) disp_nv_note_values(text_font());
}

// ---- editing ----

namespace {

bool is_rest_type(int type) {
  return type >= kWholeRest && type <= kSixteenthRest;
}

// The first entry that can be picked at the point.
int pick(int x, int y) {
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    const sel_rec& s = sel[i];
    if (!is_rest_type(s.nv_type) && !s.first_piece) continue;
    if (s.x1 < x && x < s.x1 + 16 && s.y1 - 8 < y && y < s.y1 + 8) return i;
  }
  return -1;
}

// The record an entry was made from, or null after reporting.
event_rec* find_record(const sel_rec& s, int line) {
  store::track_rec* t = current();
  if (t && t->start_td) {
    const bool rest = is_rest_type(s.nv_type);
    for (event_rec* p = t->start_td; p != t->end_td; ++p) {
      if (p->time > s.time) break;
      if (p->time != s.time) continue;
      if (rest ? is_rest_record(*p) && p->data2 == s.note
               : (p->status & 0xF0) == 0x90 && p->data1 == s.note)
        return p;
    }
  }
  ui::msg_general_err(kModule, line);
  return nullptr;
}


void erase_entry(const sel_rec& s) {
  nv_draw_note(s.x1, s.y1, s.stem_dir, s, 15, 2);
}

int whole_rest_x(int x) {
  const int centre = nv_gridxstart + nv_page_width / 4;
  return x >= nv_gridxstart + nv_page_width / 2 ? centre + nv_page_width / 2 : centre;
}

void insert_at(int x, int y) {
  const int track = store::current_track;
  if (track < 1 || track >= store::kNumTracks) return;
  int column, position;
  screen_to_grid(x, y, &column, &position);
  int pitch = get_note_number(position);
  const int tool = nt.nv_tool;
  if (tool < kWhole || tool > kSixteenthRest) return;
  const bool rest = is_rest_type(tool);
  if (tool == kWholeRest) {
    pitch = pitch < 60 ? 53 : 74;
    int p;
    screen_to_grid(whole_rest_x(x), y, &column, &p);
  } else if (rest) {
    pitch = pitch < 60 ? 50 : 71;
  }
  const int T = tpb();
  const uint32_t time = uint32_t((column * 30 / T + first_nv_beat - 1) * T + (column * 30) % T);
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i)
    if (sel[i].note == pitch && sel[i].time == time) {
      core::beep_it();
      return;
    }
  event_rec r{};
  r.time = time;
  if (rest) {
    r.duration = 1;
    r.status = uint8_t(0xB0 | (tool - kWholeRest));
    r.data1 = kRestMark;
    r.data2 = uint8_t(pitch);
  } else {
    r.duration = uint16_t(new_note_length());
    r.status = uint8_t(0x90 | (nt.nv_channel & 0x0F));
    r.data1 = uint8_t(pitch);
    r.data2 = uint8_t(nt.nv_velocity);
  }
  if (!insert_record(r)) return;
  store::find_highest_time();
  draw_note_view2();
  engine::show_used();
  toolkit::flush_event_q();
}

void delete_at(int x, int y) {
  const int i = pick(x, y);
  if (i < 0) {
    core::beep_it();
    return;
  }
  if (!save_undo("DELETE")) return;
  const sel_rec s = sel[i];
  erase_entry(s);
  event_rec* p = find_record(s, 1040);
  if (!p) return;
  store::delete_event(p, store::current_track);
  store::find_highest_time();
  for (int k = i; k + 1 < kSelSize; ++k) sel[k] = sel[k + 1];
  draw_note_view2();
  engine::show_used();
  toolkit::flush_event_q();
}

void note_data(int i) {
  int duration, velocity;
  if (do_note_duration(sel[i], &duration, &velocity) != 1) return;
  sel_rec& s = sel[i];
  event_rec* p = find_record(s, 1060);
  if (!p) return;
  set_note_data(*current(), p, duration, velocity);
  s.duration = s.whole_duration = uint16_t(duration);
  s.velocity = uint8_t(velocity);
  draw_note_view2();
}

// The dragged entry is drawn over a saved copy of the staff, which comes
// back at each move.
void save_page() {
  toolkit::push_video_block(
      toolkit::logical_to_px(0), toolkit::logical_to_py(nv_grid_top + 20),
      toolkit::logical_to_px(1279) + 1,
      toolkit::logical_to_py(nv_grid_bottom - 20) - toolkit::logical_to_py(nv_grid_top + 20) + 1);
}

void drag_entry(int i, int x, int y) {
  sel_rec s = sel[i];
  const bool rest = is_rest_type(s.nv_type);
  event_rec* p = find_record(s, 1100);
  if (!p) return;
  const event_rec old = *p;
  int col0, pos0;
  screen_to_grid(x, y, &col0, &pos0);
  const int T = tpb();
  const uint32_t clicked_time = uint32_t((col0 * 30 / T + first_nv_beat - 1) * T + (col0 * 30) % T);
  store::delete_event(p, store::current_track);
  store::find_highest_time();
  erase_entry(s);
  save_page();
  bool moved_in_time = false, ever_moved = false;
  int nx = s.x1, ny = s.y1;
  for (bool held = true, moved = false; held;) {
    held = toolkit::drag_step(&moved);
    if (!moved) continue;
    int mx, my;
    pointer_logical(&mx, &my);
    my = std::clamp(my, nv_grid_bottom, nv_grid_top);
    mx = std::clamp<int>(mx, nv_gridxstart, nv_grid_right);
    if (s.nv_type == kWholeRest) mx = whole_rest_x(mx);
    int column, position;
    screen_to_grid(mx, my, &column, &position);
    nv_readout_at(mx, my, text_font());
    if (nt.nv_cur_time != clicked_time) moved_in_time = true;
    ever_moved = true;
    {
      hidden_pointer h;
      toolkit::pop_video_block();
      save_page();
    }
    grid_to_screen(column, get_gridy_pos(nt.nv_cur_note), &nx, &ny);
    s.note = uint8_t(nt.nv_cur_note);
    nv_draw_note(nx, ny, 0, s, 0, 2);
  }
  {
    hidden_pointer h;
    toolkit::pop_video_block();
  }
  event_rec r = old;
  if (ever_moved) {
    if (rest) {
      r.time = nt.nv_cur_time;
      r.duration = 1;
      r.data2 = uint8_t(nt.nv_cur_note);
    } else {
      if (moved_in_time) r.time = nt.nv_cur_time;
      r.data1 = uint8_t(nt.nv_cur_note);
    }
  }
  const int failed =
      store::insert_event(insert_point(*current(), r.time), &r, store::current_track);
  toolkit::flush_event_q();
  if (failed != -1) {
    sel[i].time = r.time;
    sel[i].note = rest ? r.data2 : r.data1;
  }
  store::find_highest_time();
  draw_note_view2();
}

void edit_at(int x, int y, int double_click) {
  const int i = pick(x, y);
  if (i < 0) {
    core::beep_it();
    return;
  }
  if (!save_undo("EDIT")) return;
  if (double_click) {
    if (is_rest_type(sel[i].nv_type)) {
      core::beep_it();
    } else {
      note_data(i);
    }
  } else {
    drag_entry(i, x, y);
  }
}

void show_page_at_now() {
  draw_note_view2();
  engine::show_now_time();
}

int32_t page_of(uint32_t time) {
  return int32_t(time / uint32_t(measure_ticks())) * numerator() + 1;
}

void step_beats(int beats) {
  const int T = tpb(), num = numerator();
  const int64_t target = int64_t(store::now_time / T) + beats;
  if (target < 0) {
    store::now_time = 0;
    first_nv_beat = 1;
    show_page_at_now();
    return;
  }
  store::now_time = uint32_t(std::min<int64_t>(target * T, int64_t(UINT32_MAX) / T * T));
  const int64_t ptr = target + 1 - first_nv_beat;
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
  if (engine::transport_running()) return;
  if (y > icon_bottom && y < icon_top && x > kIconX) {
    nv_set_icon(std::min((x - kIconX) / kIconW, 11));
    return;
  }
  if (y > icon_bottom2 && y < icon_bottom && x > kRow2X) {
    nv_set_icon(std::min((x - kRow2X) / kIconW + 12, 16));
    return;
  }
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

void nv_leave_step_entry() {
  if (NV_MODE != 3) return;
  NV_MODE = 1;
  if (core::screen_view == kNoteView) icons.refresh();
}

void reset_note_positions() {
  first_nv_beat = 1;
  beat_in_nv_page = 0;
}

}  // namespace editors
