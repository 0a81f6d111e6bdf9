// The notation view's tool bar and its editing: the tools, and the clicks
// that insert, delete, move and edit notes and rests.
#include <algorithm>

#include "core/routines.h"
#include "core/screen.h"
#include "editors/graphic.h"
#include "editors/noteview.h"
#include "editors/noteview_impl.h"
#include "engine/ctimer.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "ui/messages.h"

namespace editors {

using namespace graphic;
using namespace nv;
using store::event_rec;
using toolkit::kFill;

namespace {

// Glyphs of the icons in the tool font; icon 4 depends on the key.
constexpr char kIconGlyph[kIcons] = {11, 12, 18, 16, 13, 15, 8, 1, 2, 3, 4, 5, 20, 21, 22, 23, 24};

// ---- tool bar ----

char icon_glyph(int icon) {
  // The glyph comes from find_nv_icon_num, so icon 4 changes with the key signature.
  return char(find_nv_icon_num(icon));
}
// Declared ahead so the icons object below can take it before its definition.
bool icon_should_be_lit(int icon);
// Twelve icons in the top row, the five rests in a second row below its
// right end.
tool_icons icons(kIconW, 21, {kIconX, icon_bottom, 12}, {kRow2X, icon_bottom2, 5}, icon_glyph,
                 icon_should_be_lit);

// Icon 1 is lit for mode 2 and icon 2 for modes 1 and 3, so the icon numbers do not equal the mode
// numbers. Icons 7..16 are lit only while a value is being placed (mode 1 or 3) and the tool
// matches, so in edit or delete mode no value shows even though nv_tool keeps its old value.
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

void show_duration_value() {
  core::cg_prtf(kDurationX, kValueY, 0, 15, text_font(), 4, "%4d", new_note_length());
}

}  // namespace

namespace nv {

// A dot adds half the value plus one tick, e.g. 120 ticks dotted gives 120 + 60 + 1 = 181. A zero
// value stays zero, dotted or not.
int new_note_length() {
  const int d = nt.nv_value_ticks;
  return nt.nv_dot && d ? d + d / 2 + 1 : d;
}

// Resets the tool, dot, accidental and mode to the edit tool before drawing, so the lit icons
// match the state.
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

}  // namespace nv

// ---- tools ----

int find_nv_icon_num(int tool) {
  // Out-of-range tools get glyph 0. Icon 4 shows glyph 13 for key signatures of 0 or more and 14
  // for negative ones, matching the sharp or flat that draw_sign uses.
  if (tool < 0 || tool >= kIcons) return 0;
  if (tool == 4) return key_sig() >= 0 ? 13 : 14;
  return kIconGlyph[tool];
}

void nv_set_icon(int icon) {
  if (icon < 0 || icon > 16) {
    ui::msg_debug_err("Invalid case", kModule, 900);
    return;
  }
  // A tool change is refused with a beep while the transport runs, and the rest icons (12..16) are
  // refused during step entry, which takes only notes.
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
      // The clamp keeps the table index in range even when nv_last_value is still 0.
      nt.nv_value_ticks = nv_duration_table[std::clamp<int>(nt.nv_tool, 0, 16)];
      NV_MODE = 1;
      break;
    case 3:
      // Pressing step entry a second time goes back to the insert tool.
      if (NV_MODE == 3) {
        NV_MODE = 1;
      } else {
        // Step entry needs a note value, so a remembered rest or an unset value falls back to a
        // quarter.
        if (nt.nv_last_value > kSixteenth || nt.nv_last_value < kWhole) nt.nv_last_value = kQuarter;
        nt.nv_tool = nt.nv_last_value;
        nt.nv_value_ticks = nv_duration_table[nt.nv_tool];
        NV_MODE = 3;
      }
      break;
    case 4:
      // Sharp or flat and natural share one field, so choosing one clears the other, and choosing
      // the lit one again turns it off.
      nt.nv_accidental = nt.nv_accidental == 1 ? 0 : 1;
      break;
    case 5:
      nt.nv_accidental = nt.nv_accidental == 2 ? 0 : 2;
      break;
    case 6:
      nt.nv_dot = !nt.nv_dot;
      break;
    // Value icons 7..16 become the tool and the remembered value. Step entry stays on if it was
    // on, otherwise insert mode begins.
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

void turn_off_step_mode() {
  // Only acts during step entry, and redraws the icons only when the notation view is the one on
  // screen.
  if (NV_MODE != 3) return;
  NV_MODE = 1;
  if (core::screen_view == kNoteView) icons.refresh();
}

// ---- editing ----

namespace {

bool is_rest_type(int type) {
  return type >= kWholeRest && type <= kSixteenthRest;
}

// The first entry that can be picked at the point.
int pick(int x, int y) {
  // The scan stops at the first slot with x1 of 0. Only rests and the first piece of a note can be
  // picked, so clicking a tied continuation finds nothing. The hit box is 16 units wide to the
  // right of x1 and 8 up and down, matching x2 = x1 + 16.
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
    // The break on a later time relies on the track's records being in time order. A rest matches
    // on its rest mark and staff pitch in data2, and a note matches on a note-on status and its
    // pitch in data1.
    for (event_rec* p = t->start_td; p != t->end_td; ++p) {
      if (p->time > s.time) break;
      if (p->time != s.time) continue;
      if (rest ? is_rest_record(*p) && p->data2 == s.note
               : (p->status & 0xF0) == 0x90 && p->data1 == s.note)
        return p;
    }
  }
  // The caller's number is passed as the error code, so the report shows which edit failed.
  ui::msg_general_err(kModule, line);
  return nullptr;
}

void erase_entry(const sel_rec& s) {
  // Redrawing in colour 15 with no sign rubs the entry out.
  nv_draw_note(s.x1, s.y1, s.stem_dir, s, 15, 2);
}

int whole_rest_x(int x) {
  // Snaps x to the centre of the page half it falls in, e.g. with nv_page_width 1000 the centre is
  // 425, or 925 for x of 675 or more.
  const int centre = nv_gridxstart + nv_page_width / 4;
  return x >= nv_gridxstart + nv_page_width / 2 ? centre + nv_page_width / 2 : centre;
}

void note_data(int i) {
  int duration, velocity;
  // The dialog must return 1, otherwise nothing changes. Both durations in sel are updated so the
  // entry matches the record until the redraw.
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

// The record is copied into old before it is deleted, because p no longer points at it after
// delete_event. The record is off the track during the drag and is put back at the end.
void drag_entry(int i, int x, int y) {
  sel_rec s = sel[i];
  const bool rest = is_rest_type(s.nv_type);
  event_rec* p = find_record(s, 1100);
  if (!p) return;
  const event_rec old = *p;
  int col0, pos0;
  screen_to_grid(x, y, &col0, &pos0);
  const int T = tpb();
  // Each column is 30 ticks. For example, with T of 120, column 5 and first_nv_beat 9, 150 / 120 =
  // 1 gives (1 + 9 - 1) * 120 + 150 % 120 = 1110.
  const uint32_t clicked_time = uint32_t((col0 * 30 / T + first_nv_beat - 1) * T + (col0 * 30) % T);
  store::delete_event(p, store::current_track);
  store::find_highest_time();
  erase_entry(s);
  save_page();
  bool moved_in_time = false, ever_moved = false;
  int nx = s.x1, ny = s.y1;
  for (bool held = true, moved = false; held;) {
    // Loops until the button is let go. Only pointer moves redraw.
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
    // The time from the readout is compared with the click's own grid time, so a note moved only
    // in pitch keeps its unquantized start time.
    if (nt.nv_cur_time != clicked_time) moved_in_time = true;
    ever_moved = true;
    {
      hidden_pointer h;
      // Popping the block takes it off the stack, so it is pushed again for the next move.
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
  // Starting from the old record keeps the channel, velocity and duration. A rest gets duration 1,
  // which rest records carry.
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
  // The record goes back in even when the pointer never moved, so a click without a drag leaves
  // the track unchanged. The sel entry is updated only when the insert did not return -1.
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

}  // namespace

namespace nv {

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
    // Staff positions below pitch 60 use the lower staff. A whole rest sits at pitch 53 or 74 and
    // is moved to the centre of its measure, while other rests sit at 50 or 71.
    pitch = pitch < 60 ? 53 : 74;
    int p;
    screen_to_grid(whole_rest_x(x), y, &column, &p);
  } else if (rest) {
    pitch = pitch < 60 ? 50 : 71;
  }
  const int T = tpb();
  const uint32_t time = uint32_t((column * 30 / T + first_nv_beat - 1) * T + (column * 30) % T);
  // The same pitch at the same time as a shown entry is refused with a beep.
  for (int i = 0; i < kSelSize && sel[i].x1 != 0; ++i)
    if (sel[i].note == pitch && sel[i].time == time) {
      core::beep_it();
      return;
    }
  event_rec r{};
  r.time = time;
  if (rest) {
    r.duration = 1;
    // A rest is stored as a controller record: the rest type minus kWholeRest (0 to 4) goes in the
    // channel nibble, kRestMark in data1 and the staff pitch in data2.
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
  // The undo copy is taken before anything changes. If it fails, the delete is abandoned.
  if (!save_undo("DELETE")) return;
  const sel_rec s = sel[i];
  erase_entry(s);
  event_rec* p = find_record(s, 1040);
  if (!p) return;
  store::delete_event(p, store::current_track);
  store::find_highest_time();
  // Shifts the later entries down over the deleted one so sel stays packed for the scan's stop at
  // the first empty slot.
  for (int k = i; k + 1 < kSelSize; ++k) sel[k] = sel[k + 1];
  draw_note_view2();
  engine::show_used();
  toolkit::flush_event_q();
}

void edit_at(int x, int y, int double_click) {
  const int i = pick(x, y);
  if (i < 0) {
    core::beep_it();
    return;
  }
  if (!save_undo("EDIT")) return;
  // A double click opens the note's data (rests only beep). A single click drags the entry.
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

}  // namespace nv

}  // namespace editors
