// The notation formatter: per grid column and staff, the notes of a chord
// of one value share a stem (the others become bare heads), two notes of
// different values are two voices with opposite stems; then the beamer
// joins the eighths and sixteenths, and the page's notes, rests, ties and
// beams are drawn.
#include "editors/nvformat.h"

#include <algorithm>

#include "editors/beams.h"
#include "editors/noteview.h"
#include "editors/piano.h"
#include "editors/piano_impl.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "ui/messages.h"

namespace editors {

t_rec t_struct[kColumnNotes];

namespace {

constexpr const char* kModule = "NVFORMAT";
constexpr int16_t kEndIndex = 999;
constexpr int kCategories = 10;
constexpr int16_t kStemDown = 1, kStemUp = 2;

// Value categories: whole, dotted whole, half, dotted half, quarter,
// dotted quarter, eighth, dotted eighth, sixteenth; -1 for no note value.
int category(int type, int dotted) {
  if (type < kWhole || type > kSixteenth) return -1;
  if (type == kSixteenth) return 8;
  return (type - kWhole) * 2 + (dotted ? 1 : 0);
}

bool on_staff(const t_rec& t, int staff) {
  return staff == 0 ? t.note >= 60 : t.note < 60;
}

int notes_counted(const int16_t* counts, int n) {
  int total = 0;
  for (int i = 0; i < n; ++i) total += counts[i];
  return total;
}

int categories_used(const int16_t* counts, int n) {
  int used = 0;
  for (int i = 0; i < n; ++i) used += counts[i] > 0;
  return used;
}

// The column table's records of a staff, highest note first.
template <typename F>
void for_staff(int staff, F&& f) {
  for (int i = 0; i < kColumnNotes && t_struct[i].index != kEndIndex; ++i)
    if (on_staff(t_struct[i], staff)) f(i);
}

}  // namespace

void sort_t_struct(int count) {
  // Stable, as exchanging out-of-order neighbours is.
  std::stable_sort(t_struct, t_struct + count,
                   [](const t_rec& a, const t_rec& b) { return a.note > b.note; });
}

int check_rule_1(const int16_t* counts, int n) {
  return notes_counted(counts, n) < 2 ? 1 : 0;
}

int check_rule_2(const int16_t* counts, int n) {
  return notes_counted(counts, n) == counts[0] + counts[1] ? 1 : 0;
}

// A chord of one value: one stem, its direction by the votes of the notes
// (on the treble staff from B above middle C up the stems go down, on the
// bass staff from B below it down they go up; a tie stems up). The note at
// the stem's far end keeps its glyph, the others are bare heads.
int check_rule_3(const int16_t* counts, int n, int staff) {
  if (categories_used(counts, n) != 1) return 0;
  int vote = 0, highest = -1, lowest = -1;
  for_staff(staff, [&](int i) {
    const int note = t_struct[i].note;
    const bool up = staff == 0 ? note <= 71 : note <= 46;
    vote += up ? 1 : -1;
    if (highest < 0) highest = i;
    lowest = i;
  });
  const int16_t dir = vote >= 0 ? kStemUp : kStemDown;
  const int keep = dir == kStemUp ? highest : lowest;
  for_staff(staff, [&](int i) {
    t_rec& t = t_struct[i];
    t.stem_dir = dir;
    if (i != keep) t.head_type = t.type == kHalf ? kOpenHead : kFilledHead;
  });
  return 1;
}

// Two notes of two values are two voices: the higher stems up.
int check_rule_4(const int16_t* counts, int n, int staff) {
  if (notes_counted(counts, n) != 2 || categories_used(counts, n) != 2) return 0;
  int16_t dir = kStemUp;
  for_staff(staff, [&](int i) {
    t_struct[i].stem_dir = dir;
    dir = kStemDown;
  });
  return 1;
}

void apply_rules(int count) {
  int16_t counts[2][kCategories] = {};
  for (int i = 0; i < count; ++i) {
    const t_rec& t = t_struct[i];
    const int c = category(t.type, t.dotted);
    if (c < 0) {
      ui::msg_debug_err("Invalid note type", kModule, __LINE__);
      continue;
    }
    ++counts[on_staff(t, 0) ? 0 : 1][c];
  }
  for (int staff = 0; staff < 2; ++staff) {
    const int16_t* c = counts[staff];
    if (check_rule_1(c, kCategories) || check_rule_2(c, kCategories)) continue;
    if (!check_rule_3(c, kCategories, staff)) check_rule_4(c, kCategories, staff);
  }
}

namespace {

// Fills the column table with the column's notes; returns their count.
int collect_column(int column) {
  for (t_rec& t : t_struct) t.index = kEndIndex;
  int count = 0;
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    const sel_rec& s = sel[i];
    if (s.column != column || s.nv_type >= kWholeRest) continue;
    if (count == kColumnNotes) {
      pv::show_overflow(true);
      break;
    }
    t_struct[count++] = {int16_t(i), s.nv_type,  s.nv_orig_type, s.dotted,
                         s.column,   s.stem_dir, s.note};
  }
  return count;
}

bool is_chord_head(const sel_rec& s) {
  return !s.beam_mark && (s.nv_orig_type == kOpenHead || s.nv_orig_type == kFilledHead);
}

// A bare head's stem segment reaches the next third; the stem of a wider
// chord (an octave in the left hand) runs on to the note that carries it.
void join_chord_stem(const sel_rec& head) {
  const bool treble = head.note >= 60;
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    const sel_rec& s = sel[i];
    if (s.column != head.column || (s.note >= 60) != treble || is_chord_head(s) ||
        s.nv_orig_type < kWhole || s.nv_orig_type > kSixteenth)
      continue;
    const int x = head.stem_dir == 1 ? head.x1 + 2 : head.x1 + 16;
    const int reach = head.stem_dir == 1 ? head.y1 - 20 : head.y1 + 20;
    if (head.stem_dir == 1 ? s.y1 < reach : s.y1 > reach) {
      pv::hidden_pointer h;
      toolkit::draw_line(x, reach, x, s.y1, 0);
    }
    return;
  }
}

void draw_entries() {
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    // A beamed note is drawn by its value without a flag, any other by
    // its glyph, which the chord rules may have made a bare head.
    sel_rec s = sel[i];
    if (!s.beam_mark) s.nv_type = s.nv_orig_type;
    nv_draw_note(s.x1, s.y1, s.stem_dir, s, 0, 0);
    if (is_chord_head(sel[i])) join_chord_stem(sel[i]);
    if (s.nv_type >= kWholeRest && s.nv_type <= kSixteenthRest) continue;
    if (s.tied_prev) tie_prev_up(s.x1, s.y1, s.note);
    if (s.tie_next) tie_em_up(s.x1, s.next_x, s.y1, s.note);
  }
}

}  // namespace

void reformat() {
  toolkit::clear_menus();
  for (int column = 0; column < num_nv_vert_grids; ++column) {
    const int count = collect_column(column);
    if (!count) continue;
    sort_t_struct(count);
    apply_rules(count);
    for (int i = 0; i < count; ++i) {
      const t_rec& t = t_struct[i];
      sel_rec& s = sel[t.index];
      s.nv_type = uint8_t(t.type);
      s.nv_orig_type = uint8_t(t.head_type);
      s.dotted = uint8_t(t.dotted);
      s.column = t.column;
      s.stem_dir = uint8_t(t.stem_dir);
      s.note = t.note;
    }
  }
  beam_it(60, 127);
  beam_it(0, 59);
  draw_entries();
  draw_beams(0);
  draw_beams(1);
}

}  // namespace editors
