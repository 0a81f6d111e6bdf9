// The beamer and the beam drawing of the notation page.
#include "editors/beams.h"

#include <algorithm>

#include "editors/noteview.h"
#include "editors/piano.h"
#include "editors/piano_impl.h"
#include "toolkit/gfx.h"

namespace editors {

beam_rec beams[kBeamRecs];
sn_rec sn[kSixteenthRecs];

namespace {

using pv::hidden_pointer;
using pv::show_overflow;

constexpr int16_t kEndIndex = 999;
constexpr int16_t kNoColumn = 99;
constexpr int16_t kEndOrder = 99;
// A 199th record is one too many: the table keeps its end record.
constexpr int kMaxBeamRecs = 198;
constexpr beam_rec kEmptyBeam = {kEndIndex, 0, 0, 0, kNoColumn, 0, 0, 0};
constexpr int kStemDown = 1, kStemUp = 2;
constexpr int kBeamLow = 263, kBeamHigh = 790;
// The three lines of a beam, and where a sixteenth's beam runs under
// (stems up) or over (stems down) the primary one.
constexpr int kBeamThick = 4;
constexpr int kSecondaryUp = 13, kSecondaryDown = 8, kStub = 13;

int table_size() {
  int n = 0;
  while (n < kBeamRecs && beams[n].index != kEndIndex) ++n;
  return n;
}

// The last record of the group (the notes of one column) starting at i.
int group_last(int i) {
  while (i + 1 < kBeamRecs && beams[i + 1].index != kEndIndex &&
         beams[i + 1].column == beams[i].column)
    ++i;
  return i;
}

void mark_group(int last, int first, uint8_t mark) {
  for (int i = first; i <= last; ++i)
    if (beams[i].type == beams[last].type) beams[i].mark = mark;
}

void unbeam(int last, int first) {
  for (int i = first; i <= last; ++i) beams[i].mark = 0;
}

bool is_eighth(int r) {
  return beams[r].type == kEighth;
}

}  // namespace

void set_to_start(int last, int first) {
  mark_group(last, first, 1);
}
void set_to_middle(int last, int first) {
  mark_group(last, first, 2);
}
void set_to_end(int last, int first) {
  mark_group(last, first, 3);
}

void sort_beams_struct_1() {
  // Stable, as exchanging out-of-order neighbours is.
  std::stable_sort(beams, beams + table_size(),
                   [](const beam_rec& a, const beam_rec& b) { return a.column < b.column; });
}

namespace {

// Marks group g..g_last, whose previous group is p..p_last, by the
// distances to its neighbours.
void mark_group_after(int p, int p_last, int g, int g_last, int limit) {
  const int after = g_last + 1;
  const int d = beams[after].column - beams[g].column;
  const bool out = beams[after].column >= limit;
  const bool second_voice = d == 1 && is_eighth(g_last);
  const int gap = beams[g].column - beams[p].column;
  if (gap == 1 && is_eighth(p_last)) {
    if (d >= 4 || out || second_voice) {
      unbeam(g_last, g);
    } else {
      set_to_start(g_last, g);
    }
  } else if (gap <= 3) {
    if (d > 3 || out || second_voice) {
      set_to_end(g_last, g);
    } else {
      set_to_middle(g_last, g);
    }
  } else if (d > 3 || out || second_voice) {
    unbeam(g_last, g);
  } else {
    set_to_start(g_last, g);
  }
}

}  // namespace

// A group is beamed with its neighbours when they lie at most three
// sixteenths away, but an eighth with a note a sixteenth after it is a
// second voice: it keeps its flag and the note after it starts afresh.
// The empty record after the table has column 99, beyond every limit.
void set_beams(int half) {
  const int n = table_size();
  if (n == 0) return;
  if (n == 1) {
    beams[0].mark = 0;
    return;
  }
  const int middle = num_nv_vert_grids / 2;
  int first = 0, limit = middle;
  if (half == 2) {
    while (first < n && beams[first].column < middle) ++first;
    if (first == n) return;
    limit = kNoColumn;
  }
  int last = group_last(first);
  const int d = beams[last + 1].column - beams[first].column;
  const bool out = beams[last + 1].column >= limit;
  if (out || d > 3 || (d == 1 && is_eighth(last))) {
    unbeam(last, first);
  } else {
    set_to_start(last, first);
  }
  if (out) return;
  for (int g = last + 1; g < n && beams[g].column < limit;) {
    const int g_last = group_last(g);
    mark_group_after(first, last, g, g_last, limit);
    first = g;
    last = g_last;
    g = g_last + 1;
  }
}

namespace {

// The last record of the beam that starts at record g.
int beam_last(int g, int n) {
  int end = group_last(g);
  while (beams[end].mark != 3 && end + 1 < n) {
    const int next = group_last(end + 1);
    if (beams[next].mark != 2 && beams[next].mark != 3) break;
    end = next;
  }
  return end;
}

int voted_stem_dir(int first, int last, int staff) {
  const int threshold = staff ? 50 : 72;
  int vote = 0;
  bool forced_up = false, forced_down = false;
  for (int i = first; i <= last; ++i) {
    const int note = beams[i].note;
    vote += (note > threshold) - (note < threshold);
    forced_up = forced_up || (staff == 0 && note < 69);
    forced_down = forced_down || (staff == 1 && note > 52);
  }
  if (forced_up) return kStemUp;
  if (forced_down) return kStemDown;
  return vote > 0 ? kStemDown : kStemUp;
}

}  // namespace

// The treble's beams point down only when more of their notes lie above
// the middle of the staff's range than below, and never when a note would
// stand above the fixed down beam; the bass's likewise the other way.
void set_beam_stem_dir(int staff) {
  const int n = table_size();
  for (int g = 0; g < n;) {
    if (beams[group_last(g)].mark != 1) {
      g = group_last(g) + 1;
      continue;
    }
    const int end = beam_last(g, n);
    const int dir = voted_stem_dir(g, end, staff);
    for (int i = g; i <= end; ++i) beams[i].stem_dir = uint8_t(dir);
    g = end + 1;
  }
}

void sort_sel_struct() {
  int n = 0;
  while (n < kSelSize && sel[n].x1 != 0) ++n;
  std::stable_sort(sel, sel + n,
                   [](const sel_rec& a, const sel_rec& b) { return a.column < b.column; });
}

void beam_it(int low, int high) {
  for (beam_rec& b : beams) b = kEmptyBeam;
  int n = 0;
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    const sel_rec& s = sel[i];
    if ((s.nv_type != kEighth && s.nv_type != kSixteenth) || s.note < low || s.note > high)
      continue;
    if (n == kMaxBeamRecs) {
      show_overflow(true);
      break;
    }
    beams[n++] = {int16_t(i), 0, s.nv_type, s.dotted, s.column, s.stem_dir, s.note, s.nv_orig_type};
  }
  sort_beams_struct_1();
  set_beams(1);
  set_beams(2);
  set_beam_stem_dir(low != 60 ? 1 : 0);
  // Only the mark and the stem direction are the beamer's to change.
  for (int i = 0; i < n; ++i) {
    sel_rec& s = sel[beams[i].index];
    s.beam_mark = beams[i].mark;
    s.stem_dir = beams[i].stem_dir;
  }
  sort_sel_struct();
}

namespace {

// The entries of a beam starting at list[k]: through the last entry of
// the column that ends it.
int beam_end(const int* list, int n, int k) {
  int end = k, end_column = -1;
  for (int j = k + 1; j < n; ++j) {
    const sel_rec& e = sel[list[j]];
    if (end_column >= 0 && e.column != end_column) break;
    if (e.beam_mark == 1 && e.column != sel[list[k]].column) break;
    if (e.beam_mark == 3) end_column = e.column;
    if (e.beam_mark) end = j;
  }
  return end;
}

int beam_y_of(int staff, bool up, int high, int low) {
  int y;
  if (staff == 0) {
    y = up ? 620 + 10 * std::max(0, high - 74) : 510;
  } else {
    y = up ? 490 : 380 - 10 * std::max(0, 47 - low);
  }
  return std::clamp(y, kBeamLow, kBeamHigh);
}

void thick_line(int x1, int x2, int y, int step) {
  for (int i = 0; i <= kBeamThick; i += 2)
    toolkit::draw_line(x1, y + step * i, x2, y + step * i, 0);
}

// The staff's entries in list order, at most as many as the sixteenth
// list holds.
int staff_entries(int staff, int* list) {
  int n = 0;
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i) {
    if ((sel[i].note >= 60) != (staff == 0)) continue;
    if (n == kSixteenthRecs) {
      show_overflow(true);
      break;
    }
    list[n++] = i;
  }
  return n;
}

// The stems and the primary beam of the beam list[k..end]; its sixteenths
// go to the sixteenth list, numbered on from `order` by column.
void draw_beam(const int* list, int k, int end, int staff, int* order, int* count) {
  int high = 0, low = 127;
  for (int j = k; j <= end; ++j) {
    const sel_rec& e = sel[list[j]];
    if (!e.beam_mark) continue;
    high = std::max<int>(high, e.note);
    low = std::min<int>(low, e.note);
  }
  const bool up = sel[list[k]].stem_dir != kStemDown;
  const uint8_t dir = up ? kStemUp : kStemDown;
  const int beam_y = beam_y_of(staff, up, high, low);
  const int stem_dx = up ? 16 : 2;
  int column = -1;
  for (int j = k; j <= end; ++j) {
    const sel_rec& e = sel[list[j]];
    if (!e.beam_mark) continue;
    const int x = e.x1 + stem_dx;
    toolkit::draw_line(x, e.y1, x, beam_y, 0);
    if (e.column != column) {
      column = e.column;
      ++*order;
    }
    // One record per column (a chord's sixteenths share their beams), so
    // the list, as long as the entry list, cannot fill up.
    const bool counted = *count > 0 && sn[*count - 1].order == *order;
    if (e.nv_type == kSixteenth && !counted && *count < kSixteenthRecs)
      sn[(*count)++] = {int16_t(*order), int16_t(x), e.beam_mark, int16_t(beam_y), dir, e.note};
  }
  thick_line(sel[list[k]].x1 + stem_dx, sel[list[end]].x1 + stem_dx, beam_y, -1);
}

// Two sixteenths next to each other in a beam share a secondary beam; any
// other sixteenth gets a stub, to the right at a beam's start and to the
// left elsewhere.
void draw_secondary_beams(int count) {
  for (int i = 0; i < count; ++i) {
    const sn_rec& r = sn[i];
    const int y = r.stem_dir == kStemUp ? r.beam_y - kSecondaryUp : r.beam_y + kSecondaryDown;
    const bool joined = r.mark != 3 && i + 1 < count && sn[i + 1].order == r.order + 1;
    if (joined) {
      thick_line(r.x, sn[i + 1].x, y, 1);
    } else if (r.mark == 1) {
      thick_line(r.x, r.x + kStub, y, 1);
    } else {
      thick_line(r.x - kStub, r.x, y, 1);
    }
  }
}

}  // namespace

void draw_beams(int staff) {
  int list[kSixteenthRecs];
  const int n = staff_entries(staff, list);
  for (sn_rec& r : sn) r = {kEndOrder, 0, 0, 0, 0, 0};
  hidden_pointer h;
  int count = 0, order = -1;
  for (int k = 0; k < n;) {
    if (sel[list[k]].beam_mark != 1) {
      ++k;
      continue;
    }
    const int end = beam_end(list, n, k);
    draw_beam(list, k, end, staff, &order, &count);
    k = end + 1;
  }
  draw_secondary_beams(count);
}

}  // namespace editors
