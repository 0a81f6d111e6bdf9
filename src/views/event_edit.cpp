// The event list's editing: a cell's new value into its record, the kind,
// time and number columns, and Insert and Delete.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/routines.h"
#include "edit/undo.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/goto.h"
#include "store/report.h"
#include "ui/edits.h"
#include "views/event.h"
#include "views/event_impl.h"

namespace views {

using namespace ev;
using store::event_rec;

namespace {

// Data 1 of the record from its text under the kind; pitch bend sets both
// bytes.
void data1_from_text(event_rec* p, int kind, const char* text) {
  long v;
  switch (kind) {
    case kNote:
    case kPolyAft: {
      const char* paren = std::strchr(text, '(');
      v = std::strtol(paren ? paren + 1 : text, nullptr, 10);
      p->data1 = uint8_t(std::clamp<long>(v, 0, 127));
      break;
    }
    case kPatch:
      v = std::strtol(text, nullptr, 10) - 1;
      p->data1 = uint8_t(std::clamp<long>(v, 0, 127));
      break;
    case kPitchBend: {
      int lsb, msb;
      pitch_bend_to_data(&lsb, &msb,
                         int(std::clamp<long>(std::strtol(text, nullptr, 10), -8192, 8191)));
      p->data1 = uint8_t(lsb);
      p->data2 = uint8_t(msb);
      break;
    }
    default:
      v = std::strtol(text, nullptr, 10);
      p->data1 = uint8_t(std::clamp<long>(v, 0, 127));
      break;
  }
}

void after_list_change(int f) {
  changed();
  check_pointers(f);
  redraw(f);
  engine::show_used();
}

// ---- editing a cell ----

void field_text(int col, char* text, size_t size) {
  switch (col) {
    case kEvChannel:
      std::snprintf(text, size, "%d", ev_edit.channel);
      break;
    case kEvKind:
      std::snprintf(text, size, "%s", ev_edit.kind);
      break;
    case kEvData1:
      std::snprintf(text, size, "%s", ev_edit.data1);
      break;
    case kEvData2:
      std::snprintf(text, size, "%d", int(ev_edit.data2));
      break;
    default:
      std::snprintf(text, size, "%d", int(ev_edit.duration));
      break;
  }
}

void put_field_text(int col, const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  switch (col) {
    case kEvChannel:
      ev_edit.channel = int16_t(std::clamp(std::atoi(p), 1, 16));
      break;
    case kEvKind:
      std::snprintf(ev_edit.kind, sizeof ev_edit.kind, "%.10s", p);
      break;
    case kEvData1:
      // Note names keep their leading blank: they are the list's entries.
      std::snprintf(ev_edit.data1, sizeof ev_edit.data1, "%.10s",
                    note_named(kind_named(ev_edit.kind)) ? text : p);
      break;
    case kEvData2:
      ev_edit.data2 = std::atoi(p);
      break;
    default:
      ev_edit.duration = std::atoi(p);
      break;
  }
}

struct column_lists {
  ui::flip_list_t step_list;
  int step_count;
  ui::flip_list_t typed_list;
  int typed_count;
  int typed_width;
  int shift_step;
};

column_lists lists_for(int col, int kind) {
  switch (col) {
    case kEvChannel:
      return {ui::channel2_items, 0, ui::channel2_items, 0, 2, 10};
    case kEvKind:
      return {mevent_table, MEVENT_TABLE_SIZE, nullptr, 0, 0, 1};
    case kEvData1:
      switch (kind) {
        case kNote:
        case kPolyAft:
          return {ev_note_table, 129, ui::note_table2, ui::NOTE_TABLE_SIZE, 4, 12};
        case kPatch:
          return {ui::n_1to128_items, 0, ui::n_1to128_items, 0, 3, 10};
        case kPitchBend:
          return {ui::pbend_items, 0, ui::pbend_items, 0, 5, 10};
        default:
          return {ui::n_0to127_items, 0, ui::n_0to127_items, 0, 3, 10};
      }
    case kEvData2:
      return {ui::n_0to127_items, 0, ui::n_0to127_items, 0, 3, 10};
    default:
      return {ui::duration_items, 0, ui::duration_items, 0, 4, 10};
  }
}

// Typed entry into a number column; false when nothing was taken.
bool type_field(int col, int kind, const column_lists& l, char* text) {
  const tv_field& fd = evf.f[col];
  if (col == kEvData1 && note_named(kind)) {
    // Offered and typed as a bare name (C#3), kept in the long form.
    const char* paren = std::strchr(text, '(');
    int key = std::clamp(int(std::strtol(paren ? paren + 1 : "60", nullptr, 10)), 0, 127);
    char bare[8];
    std::snprintf(bare, sizeof bare, "%s", ui::note_table2[key + 1]);
    if (ui::do_get_text_flip_field(bare, l.typed_list, l.typed_count, l.typed_width, fd.label) != 1)
      return false;
    int place = ui::getplace(bare, l.typed_list, l.typed_count);
    if (place < 1 || place > 128) return false;
    std::snprintf(text, 16, "%s", ev_note_table[place]);
    return true;
  }
  char typed[16];
  const char* p = text;
  while (*p == ' ') ++p;
  std::snprintf(typed, sizeof typed, "%s", p);
  if (ui::do_get_text_flip_field(typed, l.typed_list, l.typed_count, l.typed_width, fd.label) != 1)
    return false;
  std::snprintf(text, 16, "%s", typed);
  return true;
}

}  // namespace

namespace ev {

// The error boxes below give fixed numbers, the ones this code has always
// reported, so that a report reads the same wherever the code sits.

// The edit buffer into a record. False, the record unchanged, when the
// kind's name is not one of the table's.
bool put_edit(event_rec* p, const event_edit& e) {
  const int kind = kind_named(e.kind);
  if (!kind) {
    store::report.msg_general_err("EVENT", 291);
    return false;
  }
  uint32_t t = store::edit_time(e.time);
  if (t != store::kNoTime) p->time = t;
  data1_from_text(p, kind, e.data1);
  if (e.data2 != kNoValue) p->data2 = uint8_t(std::clamp<int32_t>(e.data2, 0, 127));
  if (e.duration != kNoValue) p->duration = uint16_t(std::clamp<int32_t>(e.duration, 0, 0xFFFF));
  p->status = uint8_t(0x80 + 16 * kind + ((e.channel - 1) & 0x0F));
  return true;
}

void changed() {
  store::find_highest_time();
  store::testall("do_event_view", "EVENT", 305);
}

// An undo copy before the first change in a column; later changes in the
// same column add to it. 0 when the user cancelled.
bool snapshot(int col) {
  const bool pending = edit::undo_available() &&
                       std::strncmp(edit::undo_menu_text(), "Undo EDIT ", 10) == 0 &&
                       edit::undo_pointers[current()] != nullptr;
  if (col == old_event_col && pending) return true;
  int r = edit::undo_copy_all(1);
  if (r == 0) return false;
  if (edit::undo_pointers[current()]) edit::set_undo_menu("EDIT");
  return true;
}

void key_insert(int f) {
  const int track = current();
  if (!has_data() || cur().num_events <= 1) {
    const event_rec note{0, 119, 0x90, 64, 64};
    const bool created = !has_data();
    edit::undo_clear_all();
    if (store::merge_event(&note, track) < 0) return;
    // Undo takes the note away by taking the track: it held nothing else.
    edit::undo_delete_track_num[track] = 1;
    edit::set_undo_menu("INSERT");
    old_event_col = -1;
    changed();
    if (created) {
      // The track came into being here: draw the whole view for it.
      store::now_time = 0;
      event_num = 1;
      draw_event();
      engine::show_used();
      return;
    }
    event_num = 1;
    place_at(cur().start_td, f);
    now_to_arrow();
    engine::show_used();
    return;
  }
  check_pointers(f);
  if (event_ptr == cur().end_td) {
    core::beep_it();
    return;
  }
  if (edit::undo_copy_all(1) == 0) return;
  if (edit::undo_pointers[track]) edit::set_undo_menu("INSERT");
  old_event_col = -1;
  const event_rec copy = *event_ptr;
  if (store::insert_event(event_ptr, &copy, track) < 0) return;
  after_list_change(f);
}

void key_delete(int f) {
  check_pointers(f);
  if (event_ptr == cur().end_td) return;
  if (edit::undo_copy_all(1) == 0) return;
  if (edit::undo_pointers[current()]) edit::set_undo_menu("DELETE");
  old_event_col = -1;
  store::delete_event(event_ptr, current());
  // The record that followed now lies where the deleted one was.
  event_ptr = first_shown_from(event_ptr);
  if (top_event_ptr > event_ptr) top_event_ptr = event_ptr;
  top_event_ptr = first_shown_from(top_event_ptr);
  after_list_change(f);
  now_to_arrow();
}

void number_cell(int col, int line, int x, int y, int action, int f) {
  const tv_field& fd = evf.f[col];
  const int ry = event_ypos(line);
  int kind = kind_named(ev_edit.kind);
  const column_lists l = lists_for(col, kind);
  char text[16];
  field_text(col, text, sizeof text);
  const int ax = arrows_x(fd);
  const bool typed = action == toolkit::kEnter || (action == 1 && x <= ax);
  move_box(line, col);
  int stepped = -2;  // the choice getflip gave, for the kind column
  if (typed) {
    if (!l.typed_list) return;  // the kind has no typed entry
    if (type_field(col, kind, l, text)) {
      char shown[16];
      core::rightj(shown, text, fd.width);
      core::cg_prts(fd.x, ry, 0, 15, f, fd.width, shown);
    }
  } else if (action == '+' || action == '-') {
    stepped = ui::getflip(fd.x, ry, text, l.step_list, action == '+', f, l.step_count, fd.width,
                          col == kEvKind ? kKindColour[kind] : 0, 15, l.shift_step);
  } else if (x >= ax && x <= ax + 20) {
    const bool down = y >= ry - 10 && y <= ry + 10;
    stepped = ui::getflip(fd.x, ry, text, l.step_list, !down, f, l.step_count, fd.width,
                          col == kEvKind ? kKindColour[kind] : 0, 15, l.shift_step);
  }
  put_field_text(col, text);
  if (col == kEvKind && stepped >= 1) {
    // A new kind keeps the record's bytes and channel; the line shows them
    // as the new kind has them.
    event_rec* p = evt[line - 1].ptr;
    p->status = uint8_t(0x80 + 16 * stepped + ((ev_edit.channel - 1) & 0x0F));
    store::records_changed();
    draw_event_line(line, p);
    ev_edit = es[line - 1];
    clamp_cursor(p);
    move_box(line, std::min<int>(col, ev_cursor_col));
  }
}

}  // namespace ev

}  // namespace views
