// The rest guesser: fills the gaps between the current track's notes with
// rest records, measure by measure and staff by staff, and takes them out
// again. The guessed rests of a track are gathered first and merged into
// it in one pass; the scan never looks at rests, so it reads the track the
// same with or without them, and the merge puts each rest where inserting
// it alone would have.
#include <algorithm>
#include <vector>

#include "core/screen.h"
#include "edit/undo.h"
#include "editors/graphic.h"
#include "editors/noteview.h"
#include "editors/noteview_impl.h"
#include "editors/nvformat.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/song.h"
#include "toolkit/menus.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/popup.h"

namespace editors {

using store::event_rec;

m_rec meas_t[kMeasureList], meas_b[kMeasureList];
m_rec ex_t[kCarryList], ex_b[kCarryList];
int16_t rest_list[kRestList] = {kListEnd};
int16_t tsix = 30;

namespace {

constexpr const char* kModule = "NVFORMAT";
// Notes one staff's measure list takes: the rest is its end entry and
// kListEnd.
constexpr int kStaffNotes = kMeasureList - 2;
// Carried notes a measure takes; one more ends its scan.
constexpr int kCarries = kCarryList - 1;
static_assert(kCarries <= kStaffNotes, "the carries always fit in a measure list");
// Sixteenths each rest code covers, whole to sixteenth.
constexpr int kAdvance[5] = {16, 8, 4, 2, 1};
// Where the rests of each staff are drawn: whole rests, other rests.
constexpr uint8_t kRestPitch[2][2] = {{74, 71}, {53, 52}};

int n_t = 0, n_b = 0, n_ex_t = 0, n_ex_b = 0;

bool is_guessed_rest(const event_rec& r) {
  return nv::is_rest_record(r) && r.duration == 0;
}
bool counts_as_note(const event_rec& r) {
  return (r.status & 0xF0) == 0x90 && r.data1 >= 21 && r.data1 <= 108;
}
int sub_beats() {
  return std::max<int>(1, num_sub_beats);
}
int measure_sixteenths() {
  return graphic::numerator() * sub_beats();
}
int16_t clamp16(int64_t v) {
  return int16_t(std::min<int64_t>(v, kListEnd - 1));
}

void close_list(m_rec* list, int n) {
  list[n] = {int16_t(measure_sixteenths() + 1), 0, 0};
  list[n + 1] = {kListEnd, 0, 0};
}

// Past the notes of `measure` from p on: what a full carry list leaves of
// the measure is not guessed.
event_rec* skip_measure(event_rec* p, const event_rec* end, int64_t measure, int64_t length) {
  for (; p != end; ++p)
    if (counts_as_note(*p) && round_start_time(p->time) / length > measure) break;
  return p;
}

// The rests of one staff's measure list, after those already in `out`.
// False when `out` reached `limit`.
bool add_rests(std::vector<event_rec>& out, size_t limit, const m_rec* list, int staff,
               uint32_t measure) {
  const auto length = uint32_t(nv::measure_ticks());
  int p = 1;
  for (const m_rec* e = list; e->start != kListEnd; ++e) {
    const int gap = e->start - p;
    if (gap < 0) continue;  // starts under an earlier note of the staff
    const int n = get_rest_value((p - 1) % sub_beats() + 1, gap);
    for (int k = 0; k < n; ++k) {
      const int code = rest_list[k];
      const uint32_t at = code == 0 ? length / 2 : uint32_t(p - 1) * uint32_t(tsix);
      out.push_back(event_rec{measure * length + at, 0, uint8_t(0xB0 | code), kRestMark,
                              kRestPitch[staff][code == 0 ? 0 : 1]});
      if (out.size() >= limit) return false;
      p += kAdvance[code];
    }
    p = e->start + (e->length + 1) / tsix;
  }
  return true;
}

// The guessed rests of the whole track, in the order a measure-by-measure
// guess inserts them, at most `limit` of them. A staff too full to guess
// ends the guess at its measure, with the rests of the measures before.
void build_rests(const store::track_rec& t, std::vector<event_rec>& out, size_t limit) {
  event_rec* scan = t.start_td;
  for (uint32_t m = 0; scan != t.end_td; ++m) {
    const int filled = fill_measure_data(&scan, int(m));
    if (filled == -1) return;
    if (!add_rests(out, limit, meas_t, 0, m) || !add_rests(out, limit, meas_b, 1, m)) return;
    if (filled == 1) return;
  }
}

}  // namespace

void clear_measure_data() {
  n_t = n_b = 0;
  meas_t[0] = meas_b[0] = {kListEnd, 0, 0};
}

void clear_extra_data() {
  n_ex_t = n_ex_b = 0;
  ex_t[0] = ex_b[0] = {kListEnd, 0, 0};
}

void sort_measure_data(m_rec* list) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (m_rec* e = list; e->start != kListEnd && e[1].start != kListEnd; ++e) {
      if (e->start == e[1].start && e->note < e[1].note) {
        std::swap(e[0], e[1]);
        swapped = true;
      }
    }
  }
}

int get_rest_value(int position, int count) {
  int n = 0;
  rest_list[0] = kListEnd;
  if (count == measure_sixteenths()) {
    rest_list[n++] = 0;
  } else {
    while (count > 0 && n < kRestList - 1) {
      int code = 4;
      if ((position == 1 || position == 5) && count >= 4) {
        code = 2;
      } else if (position % 2 == 1 && count != 1) {
        code = 3;
      }
      rest_list[n++] = int16_t(code);
      position += kAdvance[code];
      count -= kAdvance[code];
      if (position > sub_beats()) position = 1;
    }
  }
  rest_list[n] = kListEnd;
  return n;
}

int fill_measure_data(event_rec** scan, int measure) {
  clear_measure_data();
  std::copy(ex_t, ex_t + n_ex_t, meas_t);
  std::copy(ex_b, ex_b + n_ex_b, meas_b);
  n_t = n_ex_t;
  n_b = n_ex_b;
  clear_extra_data();

  const int64_t length = nv::measure_ticks();
  const event_rec* end = nv::current()->end_td;
  event_rec* p = *scan;
  for (; p != end; ++p) {
    if (!counts_as_note(*p)) continue;
    const int64_t rt = round_start_time(p->time);
    if (rt / length > measure) break;
    const bool treble = p->data1 >= 60;
    m_rec* list = treble ? meas_t : meas_b;
    int& n = treble ? n_t : n_b;
    if (n >= kStaffNotes) {
      *scan = p;
      ui::msg_general_err(kModule, __LINE__);
      return -1;
    }
    uint8_t type, dotted;
    const int stands = get_note_type(p->duration, &type, &dotted);
    const auto start = int16_t((rt % length) / tsix + 1);
    list[n++] = {start, p->data1, clamp16(stands)};
    const int64_t beyond = (start - 1) * tsix + stands - length;
    if (beyond <= 0) continue;
    m_rec* carry = treble ? ex_t : ex_b;
    int& c = treble ? n_ex_t : n_ex_b;
    if (c == kCarries) {
      nv::show_overflow(true);
      p = skip_measure(p + 1, end, measure, length);
      break;
    }
    carry[c++] = {1, p->data1, clamp16(beyond)};
    carry[c] = {kListEnd, 0, 0};
  }
  *scan = p;
  close_list(meas_t, n_t);
  close_list(meas_b, n_b);
  sort_measure_data(meas_t);
  sort_measure_data(meas_b);
  return p == end ? 1 : 0;
}

void guess_rests() {
  if (core::screen_view != kNoteView) {
    toolkit::clear_menus();
    return;
  }
  store::track_rec* t = nv::current();
  if (!t || edit::undo_copy_all(1) == 0) return;
  edit::set_undo_menu("GUESS");
  ui::msg_guessing_rests();
  delete_rests(0);
  tsix = int16_t(std::max(1, nv::tpb() / sub_beats()));
  clear_extra_data();

  bool full = false;
  if (t->start_td) {
    // One rest more than the array holds still goes in, so that the merge
    // reports the full array as inserting them one by one would.
    const size_t limit = size_t(store::data_end - store::sd.next_free) + 1;
    std::vector<event_rec> rests;
    build_rests(*t, rests, limit);
    if (!rests.empty())
      full = store::merge_events(rests.data(), uint32_t(rests.size()), store::current_track) == -1;
  }
  store::find_highest_time();
  store::testall("guess_rests", kModule, __LINE__);
  ui::clear_message();
  engine::show_used();
  if (full) {
    draw_note_view();
  } else {
    draw_note_view2();
  }
}

void delete_rests(int redraw) {
  store::track_rec* t = nv::current();
  if (t && t->start_td) store::delete_matching(store::current_track, is_guessed_rest);
  store::find_highest_time();
  if (redraw == 1) {
    engine::show_used();
    draw_note_view();
  }
}

void do_guess_rests() {
  toolkit::clear_menus();
  if (core::screen_view != kNoteView) return;
  if (ui::get_from_popup(600, 350, "Guess Rests", 2, ui::guess_struct, 2) != 1) return;
  if (ui::guess_rests_choice) {
    guess_rests();
    return;
  }
  // Taken from the menu, the deletion can be undone like any other edit.
  if (edit::undo_copy_all(1) == 0) return;
  edit::set_undo_menu("DELETE");
  delete_rests(1);
}

}  // namespace editors
