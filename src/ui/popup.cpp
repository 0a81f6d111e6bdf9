#include "ui/popup.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/routines.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/text.h"
#include "ui/get_dir.h"
#include "ui/scrlbars.h"

namespace ui {

int popup_focus = 0;

namespace {

constexpr int kDialogBg = 6;

bool is_active(const popup_item& it) { return it.kind >= kCheckBox && it.kind <= kTextField; }

int16_t& value_of(popup_item& it) { return *static_cast<int16_t*>(it.data); }

// The dialog's geometry, in logical units.
struct frame_rect {
  int left, bottom, right, top;
};

void draw_radio(const frame_rect& f, const popup_item& it, int on) {
  toolkit::mouse_hide_crsr();
  toolkit::circle(f.left + it.x + 10, f.bottom + it.y + 10, 10, toolkit::kFill | (on ? 0 : 15));
  toolkit::circle(f.left + it.x + 10, f.bottom + it.y + 10, 10, 0);
  toolkit::mouse_show_crsr();
}

void draw_check(const frame_rect& f, const popup_item& it) {
  int x = f.left + it.x, y = f.bottom + it.y;
  toolkit::mouse_hide_crsr();
  toolkit::box(x, y, x + 20, y + 20, toolkit::kFill | 15);
  toolkit::box(x, y, x + 20, y + 20, 0);
  toolkit::mouse_show_crsr();
  if (value_of(const_cast<popup_item&>(it)) == 1) draw_x(x, y, 0);
}

void draw_box(const frame_rect& f, const char* title) {
  using namespace toolkit;
  box(f.left, f.bottom, f.right, f.top, kFill | 15);
  for (int i = 0; i < 3; ++i) box(f.left + i, f.bottom + i, f.right - i, f.top - i, 0);
  fastfill(f.left + 5, f.bottom + 5, kDialogBg, 0);
  set_fill_pat(scroll_pat, 7, kTransparent);
  box(f.left + 5, f.bottom - 20, f.right + 2, f.bottom - 1, 0x9007);
  box(f.right + 1, f.bottom - 20, f.right + 20, f.top - 10, 0x9007);

  int len = static_cast<int>(std::strlen(title));
  int w = get_line_len(kDefaultFont, title, len) * 2;
  core::cg_prts(640 - w / 2, f.top - 35, 13, kDialogBg, kDefaultFont, len, title);
  draw_line(f.left, f.top - 48, f.right, f.top - 48, 0);
}

// Puts back every value saved at the opening.
void restore(popup_item* items, int count, const int16_t* saved) {
  for (int i = 0; i < count; ++i) {
    if (items[i].kind == kCheckBox || items[i].kind == kRadio) value_of(items[i]) = saved[i];
  }
}

}  // namespace

void make_popup_hot_spot(int x1, int y1, int x2, int y2, int code) {
  toolkit::hot_spot spot{};
  spot.left = static_cast<int16_t>(toolkit::logical_to_px(x1));
  spot.top = static_cast<int16_t>(toolkit::logical_to_py(y2));
  spot.right = static_cast<int16_t>(toolkit::logical_to_px(x2));
  spot.bottom = static_cast<int16_t>(toolkit::logical_to_py(y1));
  spot.code = static_cast<uint8_t>(code);
  spot.marker = toolkit::kMarkDialog;
  spot.flags = 1;
  toolkit::push_hot_spot(&spot);
}

void draw_x(int x, int y, int erase) {
  int c = erase ? 15 : 0;
  toolkit::mouse_hide_crsr();
  // Two strokes, each three lines thick, between points inset 2 and 4 units.
  toolkit::draw_line(x + 2, y + 4, x + 16, y + 18, c);
  toolkit::draw_line(x + 3, y + 3, x + 17, y + 17, c);
  toolkit::draw_line(x + 4, y + 2, x + 18, y + 16, c);
  toolkit::draw_line(x + 2, y + 16, x + 16, y + 2, c);
  toolkit::draw_line(x + 3, y + 17, x + 17, y + 3, c);
  toolkit::draw_line(x + 4, y + 18, x + 18, y + 4, c);
  toolkit::mouse_show_crsr();
}

namespace {
popup_item* open_items = nullptr;
}

void draw_pu_box_cursor(int erase, int item, int left, int bottom) {
  if (!open_items) return;
  const popup_item& it = open_items[item];
  int c = erase ? kDialogBg : 0;
  int x = left + it.x, y = bottom + it.y;
  toolkit::mouse_hide_crsr();
  switch (it.kind) {
    case kCheckBox:
      toolkit::box(x - 6, y - 6, x + 26, y + 26, c);
      break;
    case kRadio:
      toolkit::circle(x + 10, y + 10, 16, c);
      break;
    default:
      break;
  }
  toolkit::mouse_show_crsr();
}

int16_t get_from_popup(int width, int height, const char* title, int buttons, popup_item* items,
                       int count) {
  using namespace toolkit;
  // Saved values, one int16 and one text per item.
  std::unique_ptr<int16_t[]> saved(new (std::nothrow) int16_t[count > 0 ? count : 1]);
  std::unique_ptr<char[][61]> saved_text(new (std::nothrow) char[count > 0 ? count : 1][61]);
  if (!saved || !saved_text) return 0;
  for (int i = 0; i < count; ++i) {
    saved[i] = -1;
    saved_text[i][0] = '\0';
    if (items[i].kind == kCheckBox || items[i].kind == kRadio) saved[i] = value_of(items[i]);
  }

  frame_rect f;
  f.left = 640 - width / 2;
  f.bottom = 480 - height / 2;
  f.right = f.left + width;
  f.top = f.bottom + height;

  mouse_hide_crsr();
  push_video_block(logical_to_px(f.left), logical_to_py(f.top), width / 2 + 12, height / 2 + 12);
  draw_box(f, title);

  sleep_all_hot_spots();
  int spots_before = hot_spot_count();

  // Buttons.
  const char* widest = buttons == 1 ? "OK" : "CANCEL";
  int bw = get_line_len(kDefaultFont, widest, static_cast<int>(std::strlen(widest))) * 2 + 80;
  int by1 = f.bottom + 30, by2 = by1 + 60;
  int okx1 = buttons == 1 ? 640 - bw / 2 : 590 - bw;
  draw_return_button(okx1, by1, okx1 + bw, by2, "OK");
  make_popup_hot_spot(okx1, by1, okx1 + bw, by2, kOkCode);
  if (buttons != 1) {
    draw_return_button(690, by1, 690 + bw, by2, "CANCEL");
    make_popup_hot_spot(690, by1, 690 + bw, by2, kCancelCode);
  }
  mouse_set_crsr(logical_to_px(okx1 + bw / 2), logical_to_py((by1 + by2) / 2));

  // Items. Flip and text fields arrive with the field editors.
  popup_item* outer_items = open_items;
  open_items = items;
  bool any_active = false;
  for (int i = 0; i < count; ++i) {
    popup_item& it = items[i];
    int x = f.left + it.x, y = f.bottom + it.y;
    int len = static_cast<int>(std::strlen(it.label));
    switch (it.kind) {
      case kCheckBox:
        draw_check(f, it);
        core::cg_prts(x + 60, y, 0, kDialogBg, kDefaultFont, len, it.label);
        make_popup_hot_spot(x, y, x + 20, y + 20, it.id);
        any_active = true;
        break;
      case kRadio:
        draw_radio(f, it, value_of(it) == 1);
        core::cg_prts(x + 60, y, 0, kDialogBg, kDefaultFont, len, it.label);
        make_popup_hot_spot(x, y, x + 20, y + 20, it.id);
        any_active = true;
        break;
      case kLabel:
      case kMessageLine:
        core::cg_prts(x, y, 0, kDialogBg, kDefaultFont, len, it.label);
        break;
      default:
        break;
    }
  }
  popup_focus = 0;
  mouse_show_crsr();

  auto focus_step = [&](int dir) {
    if (!any_active) return;
    draw_pu_box_cursor(1, popup_focus, f.left, f.bottom);
    int i = popup_focus;
    for (int n = 0; n < count; ++n) {
      i = (i + dir + count) % count;
      if (is_active(items[i])) break;
    }
    popup_focus = i;
    draw_pu_box_cursor(0, popup_focus, f.left, f.bottom);
  };
  auto act_on = [&](int i) {
    popup_item& it = items[i];
    if (it.kind == kCheckBox) {
      value_of(it) = value_of(it) == 1 ? 0 : 1;
      draw_x(f.left + it.x, f.bottom + it.y, value_of(it) == 1 ? 0 : 1);
    } else if (it.kind == kRadio && value_of(it) != 1) {
      for (int k = 0; k < count; ++k) {
        if (items[k].kind == kRadio && items[k].group == it.group && value_of(items[k]) == 1) {
          value_of(items[k]) = 0;
          draw_radio(f, items[k], 0);
        }
      }
      value_of(it) = 1;
      draw_radio(f, it, 1);
    }
  };

  int16_t result = 0;
  for (;;) {
    event* e = get_event(1);
    if (!e) continue;
    if (e->flags == kEvKey) {
      int key = e->code ? e->code : e->scan * 256;
      if (key == '\t') {
        focus_step(1);
      } else if (key == 0x0F00) {
        focus_step(-1);
      } else if (key == '\r') {
        result = 1;
        break;
      } else if (key == 27) {
        restore(items, count, saved.get());
        result = 0;
        break;
      } else if (key == ' ' && any_active && popup_focus < count) {
        act_on(popup_focus);
      }
    } else if (e->scan == kMarkDialog) {
      if (e->code == kOkCode) {
        result = 1;
        break;
      }
      if (e->code == kCancelCode) {
        restore(items, count, saved.get());
        result = 0;
        break;
      }
      int i = e->code - 100;
      if (i >= 0 && i < count) {
        draw_pu_box_cursor(1, popup_focus, f.left, f.bottom);
        popup_focus = i;
        draw_pu_box_cursor(0, popup_focus, f.left, f.bottom);
        act_on(i);
      }
    }
  }

  wake_hot_spots();
  pop_hot_spots(hot_spot_count() - spots_before);
  mouse_hide_crsr();
  pop_video_block();
  mouse_show_crsr();
  open_items = outer_items;
  return result;
}

}  // namespace ui
