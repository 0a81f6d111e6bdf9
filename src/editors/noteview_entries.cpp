// The notation view's entries: each note of the page cut at the bar line
// and the beat into tied pieces of plain note values in sel, each rest
// placed, and an entry drawn with its sign, ledger lines and ties.
#include <algorithm>

#include "editors/noteview.h"
#include "editors/noteview_impl.h"
#include "editors/piano_impl.h"
#include "toolkit/gfx.h"
#include "ui/messages.h"

namespace editors {

using namespace nv;

namespace {

// Where the dotted glyphs have their dot, right of the head.
constexpr int kDotX = 22;

// The measure-memory half a note's x falls in.
int half_of(int x) {
  // Says which of the page's two measures x is in, and so which half of forced is used.
  return x >= nv_gridxstart + nv_page_width / 2 ? 1 : 0;
}

// Class 2 draws a natural, and class 1 draws a sharp for key signatures of 0 or more and a flat
// otherwise, 13 units left of the head.
void draw_sign(int x, int y, int colour, int cls) {
  if (cls == 2) {
    staff_glyph(x - 13, y, colour, 'n');
  } else if (cls == 1) {
    staff_glyph(x - 13, y, colour, key_sig() >= 0 ? '#' : 'b');
  }
}

void draw_accidental(int x, int y, const sel_rec& info, int colour, int mode) {
  // Tied continuations and mode 2 get no sign.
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
  // The staff position, clamped to 0..127, indexes the measure's memory of signs.
  const int p = std::clamp((y - nv_grid_bottom) / nv_step, 0, 127);
  uint8_t& m = forced[half_of(x)][p];
  // A sign is drawn only when it differs from what the measure already shows at this position. A
  // plain note after a sharp or flat gets a natural. A note after a natural, on a step the key
  // alters, gets the key's sign again, and the memory is cleared.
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
  // Ledger lines are 20 units apart, drawn outward from the staff edges up to the head, and 26
  // units wide from x - 4. Middle C gets its own line.
  for (int ly = kStaffTop + 20; ly <= y; ly += 20) toolkit::draw_line(x1, ly, x2, ly, colour);
  for (int ly = kStaffBottom - 20; ly >= y; ly -= 20) toolkit::draw_line(x1, ly, x2, ly, colour);
}

char note_glyph(const sel_rec& info, bool down) {
  // Stem-down glyphs are 32 codes on and dotted ones 64 on, e.g. a dotted quarter with its stem
  // down is 9 + 32 + 64 = 105.
  int code = info.nv_type + (down ? 32 : 0);
  if (info.dotted) code += 64;
  return char(code);
}

bool beamed(const sel_rec& info) {
  return info.beam_mark && (info.nv_type == kEighth || info.nv_type == kSixteenth);
}

}  // namespace

// ---- entries ----

bool update_nv_scrn_strct(int x, int y, const sel_rec& info) {
  // The overflow indicator is cleared on each call and set once sel is full.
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
  // Rest records have duration 1, so only they are marked as a first piece.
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
  // R is the ticks left in the current beat, e.g. num_sub_beats 4 at sixteenth 2 gives (4 - 2 + 1)
  // * 30 = 90.
  const int R = (num_sub_beats - sixteenth + 1) * 30;
  int raw[3] = {length, 0, 0};
  int n = 1;
  if (mode == 0) {
    // Mode 0 crosses the bar line. Starting on a beat, the first piece fills the measure, the
    // second is capped at a whole measure and any excess becomes a third. For example, with M 480,
    // T 120, beat 3 and length 600, the pieces are 240 and 360.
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
      // Off the beat, the first piece ends the beat and A is the ticks from the next beat to the
      // bar. When A is under 30 the beat is the measure's last, so the second piece already starts
      // at the bar.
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
    // Mode 1 crosses a beat inside the measure. A remainder over 120 that is not a multiple of 60
    // is cut to whole beats, and the odd ticks go to a third piece.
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
    // Mode 2 is a length with no single glyph. The largest of 480, 360, 240, 120 or 60 that fits
    // comes first, and the rest is tied on.
    raw[0] = length > 479 ? 480 : length > 359 ? 360 : length > 239 ? 240 : length > 119 ? 120 : 60;
    raw[1] = length - raw[0];
    n = raw[1] > 0 ? 2 : 1;
  }
  int out = 0;
  for (int i = 0; i < n && out < 5; ++i) {
    int p = raw[i];
    if (p <= 0) continue;
    // Pieces over 480 other than 720 lose 480 to a piece of their own, and at most five pieces are
    // kept.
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
    // Each piece is placed pieces[i] / 30 columns after the one before. Pieces starting at or past
    // the grid's right edge are not registered, so a note running off the page stops there.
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
  // A note carried in from before the page starts at column 0 as a continuation with tied_prev
  // set, so it cannot be picked.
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
  // For example, with M 480 and tpb 120, beat 2 at sixteenth 3 leaves 480 - 180 = 300 ticks in the
  // measure and 60 in the beat.
  const int left_in_measure = M - ((beat - 1) * tpb() + (sixteenth - 1) * 30);
  const int left_in_beat = tpb() - (sixteenth - 1) * 30;
  int mode = -1;
  // Crossing the bar line is tested first, then a length with no single glyph, then crossing the
  // beat. Otherwise the note stays in one piece.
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
  // A tie to a note past the page ends just beyond the grid's right edge.
  const int end = std::min(next_x, nv_grid_right + 13);
  staff_glyph(x + 10, y, 0, down ? '[' : '{');
  staff_glyph(end - 10, y, 0, down ? ']' : '}');
  // The tie line runs below heads with the stem down and above heads with the stem up, and only
  // when the gap between the end glyphs is wide enough.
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
  // stem_dir 1 forces the stem down and 0 takes it from the pitch. Any other value draws it up.
  const bool down = stem_dir == 1 || (stem_dir == 0 && nv_stem_down(info.note));
  const int type = info.nv_type;
  if (type >= kWholeRest && type <= kSixteenthRest) {
    // Rests that are not first pieces are drawn grey, except in colour 15 so that erasing still
    // works.
    staff_glyph(x + 2, y, info.first_piece || colour == 15 ? colour : kPvGrey, char(type));
    return;
  }
  // Chord heads get a 20-unit stem drawn as a line, left and down or right and up.
  if (type == kOpenHead || type == kFilledHead) {
    staff_glyph(x, y, colour, char(type));
    hidden_pointer h;
    if (down) {
      toolkit::draw_line(x + 2, y, x + 2, y - 20, colour);
    } else {
      toolkit::draw_line(x + 16, y, x + 16, y + 20, colour);
    }
  } else if (beamed(info)) {
    // The beam drawing gives it its stem, up to the beam.
    staff_glyph(x, y, colour, char(kFilledHead));
    if (info.dotted) staff_glyph(x + kDotX, y, colour, '.');
  } else if (type >= kWhole && type <= kSixteenth) {
    staff_glyph(x, y, colour, note_glyph(info, down));
  } else {
    ui::msg_debug_err("Invalid Note Value", kModule, 700);
    return;
  }
  // Reached only by notes, since rests return earlier.
  draw_accidental(x, y, info, colour, accidental_mode);
  draw_ledger_lines(x, y, colour);
}

}  // namespace editors
