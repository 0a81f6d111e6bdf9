/*
 * Holds the helpers the graphic editors share: fonts that fall back to the toolkit's default, the
 * mouse pointer in logical units, the time keys turned into calls on a view's own time_moves, the
 * tool-bar icons, and the note edits of the two note views. tool_icons keeps in shown_lit_ what
 * each icon shows on screen, so refresh redraws only the icons whose lit_ answer has changed since
 * draw last ran. insert_record and save_undo take the undo copy before the track changes, so Undo
 * can put the track back or delete a track the insert created.
 */
#include "editors/graphic.h"

#include "core/routines.h"
#include "core/screen.h"
#include "edit/undo.h"
#include "editors/piano.h"
#include "store/bufmove.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"
#include "ui/scrlbars.h"

namespace editors::graphic {

using store::event_rec;
using store::sd;

// A zero handle means the program has no such font open, and the toolkit's default font is used in
// its place.
int font_or_default(int handle) {
  return handle ? handle : toolkit::kDefaultFont;
}
int text_font() {
  return font_or_default(core::dflt_fh);
}
int note_font() {
  return font_or_default(core::note_fh);
}
// A numerator of zero or below counts as 4, so the views that divide by the beats per measure
// never divide by zero.
int numerator() {
  return sd.numerator > 0 ? sd.numerator : 4;
}

void pointer_logical(int* x, int* y) {
  // The mouse state is in screen units; the toolkit converts the point and only its logical half
  // is read.
  toolkit::coor_pt p{toolkit::mouse_state.x, toolkit::mouse_state.y, 0, 0};
  toolkit::convert_coor_pt(&p, toolkit::kScreenToLogical);
  *x = p.lx;
  *y = p.ly;
}

// Each key calls one of the view's own moves, so a step is a beat in one view and a measure in
// another.
bool time_key(int key, const time_moves& moves) {
  switch (key) {
    case toolkit::kRight:
      moves.step(1);
      return true;
    case toolkit::kLeft:
      moves.step(-1);
      return true;
    case toolkit::kCtrlRight:
      moves.step(10);
      return true;
    case toolkit::kCtrlLeft:
      moves.step(-10);
      return true;
    case toolkit::kEnd:
      moves.to_end();
      return true;
    case ui::kHSlider:
      moves.from_slider();
      return true;
    default:
      return false;
  }
}

void tool_icons::draw_dividers() const {
  toolkit::hidden_pointer h;
  // A row with n icons gets n + 1 dividers, one at each end and one between each pair; a row with
  // count 0 draws none.
  for (const row& r : rows_)
    for (int k = 0; r.count && k <= r.count; ++k)
      toolkit::draw_line(r.x + width_ * k, r.bottom, r.x + width_ * k, r.bottom + kHeight, 0);
}

void tool_icons::draw(int icon, bool lit) {
  // Icons below the first row's count sit in the first row and the rest in the second; with 12 in
  // the first row, icon 14 is slot 2 of the second.
  const row& r = icon < rows_[0].count ? rows_[0] : rows_[1];
  const int x = r.x + width_ * (icon < rows_[0].count ? icon : icon - rows_[0].count);
  toolkit::hidden_pointer h;
  toolkit::box(x + 1, r.bottom + 1, x + width_ - 1, r.bottom + kHeight - 1,
               toolkit::kFill | (lit ? kPvGrey : 15));
  const char text[2] = {glyph_(icon), 0};
  core::cg_prtc(x + glyph_x_, r.bottom + 12, 0, toolkit::kTransparent, note_font(), text);
  // The state drawn is remembered so that refresh can skip icons that already show it.
  shown_lit_[icon] = lit;
}

void tool_icons::draw_all() {
  for (int i = 0; i < count(); ++i) draw(i, lit_(i));
}

void tool_icons::refresh() {
  for (int i = 0; i < count(); ++i) {
    const bool lit = lit_(i);
    if (lit != shown_lit_[i]) draw(i, lit);
  }
}

void draw_note_labels(int font) {
  core::cg_prts(50, 895, 0, 15, font, 4, "Note");
  core::cg_prts(10, 865, 0, 15, font, 4, "  C3");
  core::cg_prts(95, 865, 0, 15, font, 3, " 60");
  core::cg_prts(210, 895, 0, 15, font, 4, "Time");
  core::cg_prts(160, 865, 0, 15, font, 11, "0001:01:000");
  core::cg_prts(350, 895, 0, 15, font, 8, "Duration");
}

bool save_undo(const char* name) {
  // A zero from undo_copy_all means no copy was taken, and the edit must not go ahead.
  if (edit::undo_copy_all(0) == 0) return false;
  edit::set_undo_menu(name);
  return true;
}

event_rec* insert_point(store::track_rec& t, uint32_t time) {
  // The track number comes from the pointer's place in sd.tracks, so t must be one of its
  // elements.
  return store::first_at_or_after(int(&t - sd.tracks), time);
}

bool insert_record(const event_rec& r) {
  const int track = store::current_track;
  store::track_rec& t = sd.tracks[track];
  event_rec* at;
  // An empty track is created first; Undo is then set to delete it, since there is nothing to
  // copy, and the record goes in at its end record.
  if (!t.start_td) {
    if (store::create_new_track(track) != 0) return false;
    edit::undo_clear_all();
    edit::undo_delete_track_num[track] = 1;
    edit::set_undo_menu("INSERT");
    at = t.end_td;
  } else {
    if (!save_undo("INSERT")) return false;
    at = insert_point(t, r.time);
  }
  // When the insert fails, the highest times are worked out again before the failure is returned.
  if (store::insert_event(at, &r, track) == -1) {
    store::find_highest_time();
    return false;
  }
  return true;
}

void set_note_data(store::track_rec& t, event_rec* p, int duration, int velocity) {
  // The note's end is its start plus the new length; when it passes the track's highest time, the
  // track's end record moves out with it.
  const uint32_t end = p->time + uint32_t(duration);
  if (end > t.highest_time) {
    t.end_td->time = end;
    t.highest_time = end;
  }
  if (end > sd.highest_time) sd.highest_time = end;
  p->duration = uint16_t(duration);
  p->data2 = uint8_t(velocity);
}

}  // namespace editors::graphic
