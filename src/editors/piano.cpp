/*
 * The piano-roll view draws a tool bar, a keyboard column, a beat grid and the current track's
 * notes as boxes, and records each drawn note in sel so other code can find it by position. A page
 * is built in this order: draw_piano_view, then draw_piano_scrn (tool bar plus
 * draw_piano_middle_part, which sets the key window and draws the grid), then disp_piano_data. The
 * zoom factor picks a pmd row, and compute_scale turns it into the grid width, snap width and
 * pixels per tick that every position uses; disp_piano_data calls compute_scale itself before
 * placing notes. Notes that started before the page and still sound are kept in lon and drawn as
 * leftovers at the left edge. The readout functions turn a pointer position back into a note and a
 * time.
 */
#include "editors/piano.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/routines.h"
#include "core/screen.h"
#include "edit/trackcmd.h"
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

const pmd_rec pmd[5] = {{1, 1152}, {2, 576}, {4, 288}, {8, 144}, {8, 144}};
int16_t pv_zoom_fact = 1;

int16_t low_scrn_note = 60, high_scrn_note = 83, num_keys = 24, pv_row_height = 25;
int16_t old_low_scrn_note = 60, old_high_scrn_note = 83;

pt_rec pt = {0, 0, 0};
int16_t PV_MODE = 0;
int16_t pv_last_value = 5;
// Indexed by pt.type; pv_note_length adds the dot and the triplet on top of it.
uint16_t duration_table[10] = {0, 0, 0, 479, 239, 119, 59, 29, 14, 119};

// Filled from entry 0 by disp_piano_data; an x1 of 0 marks a free entry and ends the scans here
// and in the formatter.
sel_rec sel[kSelSize];
// Indexed by note number: the start and length of a note that began before the page and still
// sounds on it.
lon_rec lon[128];

// The 1-based beat at the grid's left edge.
int32_t first_pv_beat = 1;
int16_t beat_in_pv_page = 0;
event_rec* first_pv_page_ptr = nullptr;
event_rec* first_pnote_ptr = nullptr;
int16_t pv_cur_note = 60;
uint32_t pv_cur_time = 0;
int16_t pv_channel = 0;
int16_t pv_gridwidth = 144;
int16_t pv_snap_width = 6;
float pv_pix_per_tick = 1.2f;

namespace pv {

constexpr int kRulerY = 832;
constexpr int kPointerY = icon_bottom - 30;
constexpr int kMarkX = 1260, kMarkY = 15;
// The time in a lon entry that means no note carries into the page.
constexpr uint32_t kNoLeftover = 0xFFFFFFFF;

// Glyphs of the twelve icons in the note font.
constexpr char kIconGlyph[kIcons] = {11, 12, 18, 1, 2, 3, 4, 5, 6, 10, 8, 9};
char icon_glyph(int icon) {
  return kIconGlyph[icon];
}
// Declared ahead because the icons object on the next line is built with it.
bool icon_should_be_lit(int icon);
tool_icons icons(kIconW, 15, {kIconX, icon_bottom, kIcons}, {0, 0, 0}, icon_glyph,
                 icon_should_be_lit);

// The beat pointer as last drawn, and whether the ruler was redrawn since
// (the old pointer is gone with it then).
int16_t pv_pointer_x = 0;
bool pv_pointer_fresh = true;

int keys_font() {
  return font_or_default(core::keys_fh);
}

// Falls back to 120 when the song's value is 0, so the divisions and remainders by it never divide
// by zero.
int ticks_per_beat() {
  return store::tpb ? store::tpb : 120;
}

store::track_rec& current() {
  return sd.tracks[store::current_track];
}

bool in_window(int note) {
  return note >= low_scrn_note && note <= high_scrn_note;
}

// The window's lowest note sits on pv_grid_bottom, and each semitone adds one row: with 25-pixel
// rows and a window from 60, note 62 starts 50 pixels up. Notes outside the window land off the
// grid, so callers test in_window first.
int row_bottom(int note) {
  return (note - low_scrn_note) * pv_row_height + pv_grid_bottom;
}

// The first 4 characters of a note's name.
void note_name(int note, char out[5]) {
  // The +1 offset and the clamp keep the table index within 1..128; a null name prints as an empty
  // one.
  const char* name = engine::note_table[std::clamp(note, 0, 127) + 1];
  std::snprintf(out, 5, "%.4s", name ? name : "");
}

void set_window_for_zoom() {
  if (pv_zoom_fact == kOverview) {
    num_keys = 100;
    pv_row_height = 6;
    low_scrn_note = 9;
    high_scrn_note = 108;
  } else {
    num_keys = 24;
    // The clamp to 104 keeps the window's top note, low + 23, at 127 or below.
    pv_row_height = (keys_box_top - pv_grid_bottom) / 24;
    low_scrn_note = int16_t(std::clamp<int>(low_scrn_note, 0, 104));
    high_scrn_note = int16_t(low_scrn_note + 23);
  }
}

void compute_scale() {
  const pmd_rec& z = pmd[std::clamp<int>(pv_zoom_fact, 0, 4)];
  pv_gridwidth = int16_t(z.units / numerator());
  pv_snap_width = int16_t(pv_gridwidth / 24);
  pv_pix_per_tick = float(z.units) / float(ticks_per_beat() * numerator());
}

// ---- tool bar ----

bool icon_should_be_lit(int icon) {
  // Icons 0 to 2 stand for the three modes, 10 and 11 for the dot and triplet toggles, and any
  // other icon lights only while it is the chosen note value in mode 1.
  switch (icon) {
    case 0:
      return PV_MODE == 0;
    case 1:
      return PV_MODE == 2;
    case 2:
      return PV_MODE == 1;
    case 10:
      return pt.dotted != 0;
    case 11:
      return pt.triplet != 0;
    default:
      return PV_MODE == 1 && pt.type == icon;
  }
}

void show_duration_value() {
  core::cg_prtf(kDurationX, kValueY, 0, 15, text_font(), 4, "%4d",
                PV_MODE == 1 ? pv_note_length() : 0);
}

void show_velocity_value() {
  core::cg_prtf(500, kValueY, 0, 15, text_font(), 3, "%3d", edit::default_velocity);
}

// The tool stays what it was (a new program starts with the edit tool):
// zooming and coming back from another view keep the user's choice.
void draw_icon_menu() {
  const int f = text_font();
  {
    hidden_pointer h;
    toolkit::box(0, icon_bottom, 1249, icon_top, kFill | 15);
    toolkit::draw_line(0, icon_bottom, 1249, icon_bottom, 0);
    toolkit::draw_line(0, icon_top, 1249, icon_top, 0);
    toolkit::draw_line(80, icon_bottom, 80, kMiddleY, 0);
    toolkit::draw_line(633, icon_bottom, 633, kMiddleY, 0);
    for (int x : {150, 340, 480, 566}) toolkit::draw_line(x, icon_bottom, x, icon_top, 0);
    icons.draw_dividers();
    toolkit::draw_line(0, kMiddleY, kIconX, kMiddleY, 0);
  }
  draw_note_labels(f);
  show_duration_value();
  core::cg_prts(500, kLabelY, 0, 15, f, 3, "Vel");
  show_velocity_value();
  core::cg_prts(603, kLabelY, 0, 15, f, 4, "Zoom");
  core::cg_prts(581, kValueY, 0, 15, f, 2, "IN");
  core::cg_prts(646, kValueY, 0, 15, f, 3, "OUT");
  icons.draw_all();
}

// ---- keys ----

void draw_keys_box() {
  hidden_pointer h;
  toolkit::box(0, pv_grid_bottom, pv_keys_right - 1, keys_box_top, kFill | 15);
  toolkit::draw_line(pv_keys_right, keys_box_top, pv_keys_right, pv_grid_bottom, 0);
  for (int i = 0; i < num_keys; ++i) {
    const int note = low_scrn_note + i;
    const int y = row_bottom(note);
    char name[5];
    note_name(note, name);
    // A key counts as black when its name holds a sharp or a flat sign.
    const bool black = std::strchr(name, '#') || std::strchr(name, 'b');
    if (black) toolkit::box(0, y, pv_keys_right - 1, y + pv_row_height, kFill | 0);
    toolkit::draw_line(0, y + pv_row_height, pv_keys_right, y + pv_row_height, 0);
    core::cg_prts(15, y + 3, black ? 15 : 0, black ? 0 : 15, keys_font(), 4, name);
  }
}

void draw_small_keys_box() {
  hidden_pointer h;
  toolkit::box(0, pv_grid_bottom, pv_keys_right - 1, keys_box_top, kFill | 15);
  toolkit::draw_line(pv_keys_right, keys_box_top, pv_keys_right, pv_grid_bottom, 0);
  for (int i = 0; i < num_keys; ++i) {
    const int note = low_scrn_note + i;
    const int y = row_bottom(note);
    const int pc = note % 12;
    const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    if (black) {
      toolkit::draw_line(0, y + 3, pv_keys_right / 2, y + 3, 0);
      toolkit::box(0, y + 1, 20, y + 5, kFill | 0);
    }
    // Middle C gets a coloured mark, since the small keyboard has no names.
    if (note == 60) toolkit::box(50, y + 1, 70, y + 5, kFill | 4);
  }
}

// ---- notes ----

// Where a record starting at `time` lies on the page: false before it.
bool note_x(uint32_t time, int32_t first_beat, int64_t* x) {
  // Beat index 0 is the page's first beat. With 120 ticks per beat, first beat 9 and a time of
  // 1000, the index is 8 + 1 - 9 = 0 and the 40 leftover ticks add 48 pixels. Times before the
  // page give a negative index and return false; x may still lie past the grid, which callers
  // check.
  const int64_t beat_index = int64_t(time / ticks_per_beat()) + 1 - first_beat;
  if (beat_index < 0) return false;
  *x = beat_index * pv_gridwidth + int64_t(float(time % ticks_per_beat()) * pv_pix_per_tick) +
       pv_gridxstart;
  return true;
}

int note_width(uint32_t duration) {
  return int(float(duration) * pv_pix_per_tick - 2.0f);
}

void draw_note_box(const sel_rec& s, int x, int y, int w) {
  hidden_pointer h;
  // In overview the 6-pixel rows get no 2-pixel inset.
  const int top = y + pv_row_height - (pv_zoom_fact == kOverview ? 0 : 2);
  const int inset = pv_zoom_fact == kOverview ? 0 : 2;
  // A note that runs past the right edge is drawn as an outline cut off at the edge.
  if (s.clipped) {
    toolkit::box(x + inset, y + inset, pv_grid_right, top, kPvNoteColour);
  } else {
    toolkit::box(x + inset, y + inset, x + w, top, kFill | kPvNoteColour);
  }
}

void show_overflow(bool over) {
  core::cg_prts(kMarkX, kMarkY, 0, 15, text_font(), 1, over ? "." : " ");
}

int first_free_sel() {
  for (int i = 0; i < kSelSize; ++i)
    if (sel[i].x1 == 0) return i;
  // kSelSize when every entry is taken.
  return kSelSize;
}

// Registers a note record in entry i and draws it.
void put_note(int i, const event_rec& r, int64_t x) {
  const int w = note_width(r.duration);
  const int y = row_bottom(r.data1);
  sel_rec& s = sel[i];
  s.x1 = int16_t(x);
  s.y1 = int16_t(y + 2);
  // The end is clamped into int16 range, because a long note at a high zoom can overflow it.
  s.x2 = int16_t(std::clamp<int64_t>(x + w, INT16_MIN, INT16_MAX));
  s.y2 = int16_t(y + pv_row_height - 2);
  s.clipped = x + w > pv_grid_right ? 1 : 0;
  s.time = r.time;
  s.duration = r.duration;
  s.whole_duration = r.duration;
  s.note = r.data1;
  s.channel = r.status & 0x0F;
  s.velocity = r.data2;
  draw_note_box(s, int(x), y, w);
}

void redraw_page() {
  draw_piano_grid(first_pv_beat);
  disp_piano_data(first_pv_beat, pv_page_hint());
}

}  // namespace pv

using namespace pv;

int pv_beats_per_page() {
  return pmd[std::clamp<int>(pv_zoom_fact, 0, 4)].measures * numerator();
}

// With type 5 the base is 119; dotted it becomes 119 + 59 = 178; as a triplet as well, 178 * 2 / 3
// = 118. The dot is applied before the triplet, and types 10 and up give 0.
int pv_note_length() {
  int d = pt.type < 10 ? duration_table[pt.type] : 0;
  if (pt.dotted) d = d + d / 2;
  if (pt.triplet) d = d * 2 / 3;
  return d;
}

const store::event_rec* pv_page_hint() {
  const int t = store::current_track;
  // Null unless the current track exists and has records, and disp_piano_data draws no notes then.
  if (t < 1 || t >= store::kNumTracks) return nullptr;
  return sd.tracks[t].start_td;
}

void clear_sel() {
  for (sel_rec& s : sel) {
    s = sel_rec{};
    // These three fields start at 1 rather than 0 in a cleared entry.
    s.beat = 1;
    s.sixteenth = 1;
    s.first_piece = 1;
  }
}

void clear_leftover() {
  for (lon_rec& l : lon) l = {kNoLeftover, 0};
}

void snap_to_grid(int* x) {
  const int w = pv_snap_width;
  if (w <= 0) return;
  // Rounds to the nearest multiple of the snap width: with a width of 6, 14 gives 12 and 15 gives
  // 18.
  const int q = *x / w * w;
  *x = *x % w < w / 2 ? q : q + w;
}

void snap_to_note(int* y) {
  if (pv_row_height <= 0) return;
  *y = (*y - pv_grid_bottom) / pv_row_height * pv_row_height + pv_grid_bottom;
}

int find_icon_num(int type) {
  // Out-of-range types give 0 instead of reading past the table.
  if (type < 0 || type >= kIcons) return 0;
  return kIconGlyph[type];
}

void set_icon(int icon) {
  if (icon < 0 || icon >= kIcons) {
    ui::msg_debug_err("Invalid note type", kModule, 301);
    return;
  }
  switch (icon) {
    case 0:
      pt.type = 0;
      PV_MODE = 0;
      break;
    case 1:
      pt.type = 1;
      PV_MODE = 2;
      break;
    case 2:
      // The note tool brings back the last value picked, which the default case saves.
      pt.type = uint8_t(pv_last_value);
      PV_MODE = 1;
      break;
    case 10:
      pt.dotted = !pt.dotted;
      break;
    case 11:
      pt.triplet = !pt.triplet;
      break;
    default:
      pt.type = uint8_t(icon);
      pv_last_value = int16_t(icon);
      PV_MODE = 1;
      break;
  }
  icons.refresh();
  show_duration_value();
}

void draw_piano_view() {
  toolkit::clear_menus();
  ui::set_print_menu(0);
  ui::set_view_check(kPianoView);
  core::screen_view = kPianoView;
  clear_leftover();
  // The page starts on the beat that holds the now time, with the pointer on its first beat.
  first_pv_beat = int32_t(store::now_time / ticks_per_beat() + 1);
  beat_in_pv_page = 0;
  draw_piano_scrn(first_pv_beat);
  ui::piano_key_pos = low_scrn_note;
  ui::piano_scale = 5.0f;
  ui::disp_vert_scroll_bar(text_font());
  ui::disp_horz_scroll_bar(text_font());
  disp_piano_data(first_pv_beat, pv_page_hint());
}

void draw_piano_scrn(int32_t first_beat) {
  {
    hidden_pointer h;
    toolkit::box(0, 227, 1249, 918, kFill | 15);
  }
  draw_icon_menu();
  draw_piano_middle_part(first_beat);
}

void draw_piano_middle_part(int32_t first_beat) {
  {
    hidden_pointer h;
    toolkit::box(0, 228, 1249, 856, kFill | 15);
  }
  set_window_for_zoom();
  if (pv_zoom_fact == kOverview) {
    draw_small_keys_box();
  } else {
    draw_keys_box();
  }
  draw_piano_grid(first_beat);
}

void clear_piano_grid() {
  hidden_pointer h;
  toolkit::box(74, 228, 1248, 825, kFill | 15);
}

void draw_piano_grid(int32_t first_beat) {
  compute_scale();
  const int num = numerator();
  const int bpp = pv_beats_per_page();
  hidden_pointer h;
  toolkit::box(75, 827, 1249, 857, kFill | 15);
  toolkit::box(74, 228, 1248, 825, kFill | 15);
  toolkit::set_line_pat(0xF0F0);
  toolkit::draw_line(0, keys_box_top, 1249, keys_box_top, 0);
  const int64_t last = int64_t(first_beat) + bpp - 1;
  int x = pv_gridxstart;
  // Draws bpp + 1 lines, from the page's left edge (b = first_beat - 1) to its right edge. With
  // first beat 1, 8 beats per page and 4/4, b runs from 0 to 8: solid numbered measure lines at b
  // = 0 and 4, dotted lines elsewhere. The closing line at b = 8 stays dotted and unnumbered even
  // on a measure boundary.
  for (int64_t b = int64_t(first_beat) - 1; b <= last; ++b) {
    x = int(pv_gridxstart + (b - first_beat + 1) * pv_gridwidth);
    if (b % num == 0 && b != last) {
      toolkit::draw_line(x, 228, x, 824, 0);
      core::cg_prtf(x + 5, kRulerY, 0, kTransparent, note_font(), 3, "%lld",
                    (long long)(b / num + 1));
    } else {
      toolkit::draw_line(x, 228, x, 825, toolkit::kLinePattern | 0);
    }
  }
  // Whatever lies right of the closing line is greyed out.
  if (x < 1248) toolkit::box(x + 1, 228, 1248, 825, kFill | kPvGrey);
  toolkit::set_line_pat(0xFFFF);
  pv_snap_width = int16_t(pv_gridwidth / 24);
  // The ruler was just redrawn, so the old pointer is already gone.
  pv_pointer_fresh = true;
}

void disp_pv_beat_pointer(int beat) {
  const char glyph[2] = {31, 0};
  const int x = beat * pv_gridwidth + pv_gridxstart - 1;
  // Without this erase, every move would leave the old glyph behind on the ruler.
  if (!pv_pointer_fresh) {
    // Drawn twice the marker is gone: the ruler under it comes back. The
    // note font's cell reaches up into the tool bar's value row, so the
    // numbers print without a background.
    core::cg_prtc(pv_pointer_x, kPointerY, 15, kTransparent, note_font(), glyph);
    const int num = numerator();
    const int first = int(first_pv_beat) - 1;
    for (int b = 0; b < pv_beats_per_page(); ++b) {
      const int64_t abs = int64_t(first) + b;
      if (abs % num) continue;
      const int lx = pv_gridxstart + b * pv_gridwidth;
      // Only numbers close enough to the old pointer for the erase to have hit them are printed
      // again.
      if (lx + 5 + 60 < pv_pointer_x || lx > pv_pointer_x + 40) continue;
      core::cg_prtf(lx + 5, kRulerY, 0, kTransparent, note_font(), 3, "%lld",
                    (long long)(abs / num + 1));
    }
  }
  core::cg_prtc(x, kPointerY, 0, kTransparent, note_font(), glyph);
  pv_pointer_x = int16_t(x);
  pv_pointer_fresh = false;
}

void disp_leftover(int32_t first_beat) {
  // With 120 ticks per beat and first beat 9, the page starts at tick 960. A note at 900 lasting
  // 200 has 140 ticks left, which is 168 pixels at 1.2 pixels per tick, clamped to the grid's
  // right edge.
  const uint32_t page_start = uint32_t(first_beat - 1) * ticks_per_beat();
  hidden_pointer h;
  for (int n = low_scrn_note; n <= high_scrn_note && n < 128; ++n) {
    const lon_rec& l = lon[n];
    if (l.time == kNoLeftover || l.time >= page_start) continue;
    const int64_t remaining = int64_t(l.duration) - int64_t(page_start - l.time);
    int64_t end = pv_gridxstart + int64_t(float(remaining) * pv_pix_per_tick);
    if (end > pv_grid_right) end = pv_grid_right;
    const int y = row_bottom(n);
    toolkit::box(pv_gridxstart, y, int(end), y + pv_row_height - 2, kPvNoteColour);
  }
}

void disp_piano_data(int32_t first_beat, const store::event_rec* page_hint) {
  clear_leftover();
  clear_sel();
  compute_scale();
  first_pv_beat = first_beat;
  show_overflow(false);
  disp_pv_beat_pointer(beat_in_pv_page);
  const int track = store::current_track;
  if (!page_hint || track < 1 || track >= store::kNumTracks || !sd.tracks[track].start_td) {
    first_pv_page_ptr = first_pnote_ptr = nullptr;
    return;
  }
  store::track_rec& t = sd.tracks[track];
  const uint32_t page_start = uint32_t(first_beat - 1) * ticks_per_beat();
  event_rec* p = store::first_reaching(track, page_start);
  // Records that start before the page but end after its start, within the key window, are kept in
  // lon; a later record of the same note replaces an earlier one.
  for (; p != t.end_td && p->time < page_start; ++p) {
    if (in_window(p->data1) && uint64_t(p->time) + p->duration > page_start)
      lon[p->data1] = {p->time, p->duration};
  }
  // The first record at or after the page start.
  first_pv_page_ptr = p;
  disp_leftover(first_beat);

  int count = 0;
  for (; p != t.end_td; ++p) {
    if (count == kSelSize) {
      show_overflow(true);
      break;
    }
    int64_t x;
    if (!note_x(p->time, first_beat, &x)) continue;
    // The scan stops at the first record that lies past the right edge, and first_pnote_ptr is
    // left on it.
    if (x > pv_grid_right) break;
    if ((p->status & 0xF0) != 0x90 || !in_window(p->data1)) continue;
    put_note(count++, *p, x);
  }
  first_pnote_ptr = p;
  piano_mouse_moved();
  pv_channel = int16_t(engine::find_first_chan_on_track(track));
}

namespace {

void show_readout(int font) {
  char name[5];
  note_name(pv_cur_note, name);
  core::cg_prts(10, kValueY, 0, 15, font, 4, name);
  core::cg_prtf(95, kValueY, 0, 15, font, 3, "%3d", int(pv_cur_note));
}

void show_readout_time(int font, int64_t measure, int64_t beat, int64_t tick) {
  core::cg_prtf(160, kValueY, 0, 15, font, 11, "%04lld:%02lld:%03lld", (long long)measure,
                (long long)beat, (long long)tick);
}

}  // namespace

bool pv_readout_at(int x, int y, int font) {
  if (y < pv_grid_bottom || y >= keys_box_top) return false;
  snap_to_note(&y);
  if (y < pv_grid_bottom || y >= keys_box_top) return false;
  pv_cur_note = int16_t((y - pv_grid_bottom) / pv_row_height + low_scrn_note);
  int dx = x - pv_gridxstart;
  snap_to_grid(&dx);
  const int units = pmd[std::clamp<int>(pv_zoom_fact, 0, 4)].units;
  const int tpb = ticks_per_beat(), num = numerator();
  // Divides by the pixels per tick. At zoom 1 in 4/4 with 120 ticks per beat and first beat 1, dx
  // = 150 gives 125 ticks: beat 2, tick 5, measure 1, beat 2 of that measure, time 125.
  const int64_t ticks = int64_t(double(dx) / (double(units) / double(tpb * num)));
  const int64_t beat = ticks / tpb + first_pv_beat;
  const int64_t tick = ticks % tpb;
  const int64_t measure = (beat - 1) / num + 1;
  const int64_t beat_in_measure = (beat - 1) % num + 1;
  const int64_t time = (measure - 1) * num * tpb + (beat_in_measure - 1) * tpb + tick;
  pv_cur_time = uint32_t(std::clamp<int64_t>(time, 0, UINT32_MAX));
  show_readout(font);
  // The note is still shown when the pointer lies outside the grid's width, but the time is not.
  if (dx >= 0 && dx < pv_grid_width) show_readout_time(font, measure, beat_in_measure, tick);
  return true;
}

void pv_readout_of(const store::event_rec& note, int font) {
  pv_cur_note = note.data1;
  pv_cur_time = note.time;
  show_readout(font);
  const int64_t tpb = ticks_per_beat(), num = numerator();
  const int64_t beats = note.time / tpb;
  show_readout_time(font, beats / num + 1, beats % num + 1, note.time % tpb);
}

void disp_pv_note_value(int font) {
  int x, y;
  pointer_logical(&x, &y);
  pv_readout_at(x, y, font);
}

void piano_mouse_moved() {
  if (core::screen_view != kPianoView) return;
  int x, y;
  pointer_logical(&x, &y);
  // The readout updates only while the pointer lies between the grid's bottom and the tool bar.
  if (y > pv_grid_bottom && y < icon_bottom) disp_pv_note_value(text_font());
}

void piano_follow_beat() {
  if (core::screen_view != kPianoView) return;
  const int64_t beat = int64_t(store::now_time / ticks_per_beat()) + 1;
  int64_t ptr = beat - first_pv_beat;
  const int bpp = pv_beats_per_page();
  if (ptr >= bpp || ptr < 0) {
    // A beat less than one page past the right edge turns a single page; a beat further on or
    // before the page starts the page on that beat. With 8 beats per page from beat 1, beat 10
    // moves the page to 9 and beat 30 moves it to 30.
    first_pv_beat = int32_t(ptr >= bpp && ptr < 2 * bpp ? first_pv_beat + bpp : beat);
    beat_in_pv_page = int16_t(beat - first_pv_beat);
    clear_piano_grid();
    redraw_page();
    return;
  }
  beat_in_pv_page = int16_t(ptr);
  disp_pv_beat_pointer(beat_in_pv_page);
}

void reset_piano_positions() {
  first_pv_beat = 1;
  beat_in_pv_page = 0;
}

}  // namespace editors
