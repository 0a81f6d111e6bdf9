#include "ui/popup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "ui/messages.h"
#include "core/routines.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/text.h"
#include "ui/get_dir.h"
#include "ui/getflip.h"
#include "ui/gettext.h"
#include "ui/scrlbars.h"

namespace ui {

int popup_focus = 0;

namespace {

constexpr int kDialogBg = 6;
constexpr int kFont = toolkit::kDefaultFont;
constexpr int kTextSlot = 61;

bool is_active(const popup_item& it) {
  return it.kind >= kCheckBox && it.kind <= kTextField;
}

int16_t& value_of(popup_item& it) {
  return *static_cast<int16_t*>(it.data);
}
char* text_of(popup_item& it) {
  return static_cast<char*>(it.data);
}

int text_width(const char* text) {
  return toolkit::get_line_len(kFont, text, static_cast<int>(std::strlen(text))) * 2;
}

int field_width(const popup_item& it) {
  if (it.width < 1) return 1;
  return it.width > 60 ? 60 : it.width;
}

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

void draw_check(const frame_rect& f, popup_item& it) {
  int x = f.left + it.x, y = f.bottom + it.y;
  toolkit::mouse_hide_crsr();
  toolkit::box(x, y, x + 20, y + 20, toolkit::kFill | 15);
  toolkit::box(x, y, x + 20, y + 20, 0);
  toolkit::mouse_show_crsr();
  if (value_of(it) == 1) draw_x(x, y, 0);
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
  core::cg_prts(640 - text_width(title) / 2, f.top - 35, 13, kDialogBg, kFont, len, title);
  draw_line(f.left, f.top - 48, f.right, f.top - 48, 0);
}

// The text a flip field shows: its value, or "-" for the blank of a "D"
// or "E" list.
const char* shown_text(const popup_item& it) {
  return flip_shown(static_cast<const char*>(it.data), it.flip_list);
}

// Puts back every value saved at the opening.
void restore(popup_item* items, int count, const int16_t* saved,
             const char (*saved_text)[kTextSlot]) {
  for (int i = 0; i < count; ++i) {
    popup_item& it = items[i];
    if (!it.data) continue;
    if (it.kind == kCheckBox || it.kind == kRadio) value_of(it) = saved[i];
    if (it.kind == kFlipField || it.kind == kTextField) std::strcpy(text_of(it), saved_text[i]);
  }
}

popup_item* open_items = nullptr;
void (*idle_hook)() = nullptr;

}  // namespace

void set_popup_idle(void (*fn)()) {
  idle_hook = fn;
}
void popup_idle() {
  if (idle_hook) idle_hook();
}

int popup_value_offset(const popup_item& item) {
  int lw = text_width(item.label);
  return item.kind == kFlipField ? lw + item.gap : lw + 20;
}

int popup_arrows_offset(int width) {
  return width == 4 ? 70 : width == 10 ? 180 : 60;
}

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

void draw_popup_text(int x, int y, int font, const char* text, const char* label, int width,
                     int code) {
  if (width > 60) width = 60;
  if (width < 1) width = 1;
  core::cg_prts(x, y, 0, kDialogBg, font, static_cast<int>(std::strlen(label)), label);
  int fx = x + text_width(label) + 20;
  char value[61];
  std::snprintf(value, sizeof value, "%.*s", width, text);
  core::cg_prts(fx, y, 0, 15, font, width, value);
  char xs[61];
  std::memset(xs, 'X', static_cast<size_t>(width));
  int w = toolkit::get_line_len(font, xs, width) * 2;
  make_popup_hot_spot(fx, y, fx + w, y + 20, code);
}

void draw_popup_plus_minus(int x, int y, int font, const char* text, int width, const char* label,
                           int32_t gap_and_code) {
  int gap = static_cast<int16_t>(gap_and_code & 0xFFFF);
  int id = static_cast<int16_t>((gap_and_code >> 16) & 0xFFFF);
  if (width > 60) width = 60;
  if (width < 1) width = 1;
  core::cg_prts(x, y, 0, kDialogBg, font, static_cast<int>(std::strlen(label)), label);
  int vx = x + text_width(label) + gap;
  core::draw_plus_minus(vx, y, font, text, width, 0, kDialogBg);
  int ax = vx + popup_arrows_offset(width);
  make_popup_hot_spot(vx, y, ax, y + 20, id + 30);
  make_popup_hot_spot(ax, y + 10, ax + 20, y + 30, id + 50);
  make_popup_hot_spot(ax, y - 10, ax + 20, y + 10, id);
}

void draw_pu_box_cursor(int erase, int item, int left, int bottom) {
  if (!open_items || item < 0) return;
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
    case kFlipField: {
      int vx = x + popup_value_offset(it);
      int w = field_width(it);
      int reach = w == 4 ? 60 : w == 10 ? 170 : 50;
      toolkit::box(vx - 6, y - 16, vx + reach + 40, y + 20 + 14, c);
      break;
    }
    case kTextField: {
      int fx = x + popup_value_offset(it);
      toolkit::box(fx - 12, y - 10, fx + field_width(it) * char_space + 16, y + 20 + 6, c);
      break;
    }
    default:
      break;
  }
  toolkit::mouse_show_crsr();
}

int16_t get_from_popup(int width, int height, const char* title, int buttons, popup_item* items,
                       int count) {
  using namespace toolkit;
  if (count < 0) count = 0;
  int n = count > 0 ? count : 1;
  std::unique_ptr<int16_t[]> saved(new (std::nothrow) int16_t[n]);
  std::unique_ptr<char[][kTextSlot]> saved_text(new (std::nothrow) char[n][kTextSlot]);
  if (!saved || !saved_text) {
    ui::msg_mem_alloc_err();
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    popup_item& it = items[i];
    saved[i] = -1;
    saved_text[i][0] = '\0';
    if (!it.data) continue;
    if (it.kind == kCheckBox || it.kind == kRadio) saved[i] = value_of(it);
    if (it.kind == kFlipField || it.kind == kTextField)
      std::snprintf(saved_text[i], kTextSlot, "%s", text_of(it));
  }

  frame_rect f;
  f.left = 640 - width / 2;
  f.bottom = 480 - height / 2;
  f.right = f.left + width;
  f.top = f.bottom + height;
  // Where the typeover mark stands: the lower-right corner, 20 units in.
  const int corner_x = f.right - 20 - char_space, corner_y = f.bottom + 20;

  mouse_hide_crsr();
  push_video_block(logical_to_px(f.left), logical_to_py(f.top), width / 2 + 12, height / 2 + 12);
  draw_box(f, title);

  sleep_all_hot_spots();
  int spots_before = hot_spot_count();

  // Buttons.
  const char* widest = buttons == 1 ? "OK" : "CANCEL";
  int bw = text_width(widest) + 80;
  int by1 = f.bottom + 30, by2 = by1 + 60;
  int okx1 = buttons == 1 ? 640 - bw / 2 : 590 - bw;
  draw_return_button(okx1, by1, okx1 + bw, by2, "OK");
  make_popup_hot_spot(okx1, by1, okx1 + bw, by2, kOkCode);
  if (buttons != 1) {
    draw_return_button(690, by1, 690 + bw, by2, "CANCEL");
    make_popup_hot_spot(690, by1, 690 + bw, by2, kCancelCode);
  }
  mouse_set_crsr(logical_to_px(okx1 + bw / 2), logical_to_py((by1 + by2) / 2));

  popup_item* outer_items = open_items;
  int outer_focus = popup_focus;
  open_items = items;
  bool any_active = false;
  int enter_text = -1;
  for (int i = 0; i < count; ++i) {
    popup_item& it = items[i];
    int x = f.left + it.x, y = f.bottom + it.y;
    int len = static_cast<int>(std::strlen(it.label));
    if (is_active(it) && !it.data) continue;  // nothing to edit: not shown
    switch (it.kind) {
      case kCheckBox:
        draw_check(f, it);
        core::cg_prts(x + 60, y, 0, kDialogBg, kFont, len, it.label);
        make_popup_hot_spot(x, y, x + 20, y + 20, it.id);
        break;
      case kRadio:
        draw_radio(f, it, value_of(it) == 1);
        core::cg_prts(x + 60, y, 0, kDialogBg, kFont, len, it.label);
        make_popup_hot_spot(x, y, x + 20, y + 20, it.id);
        break;
      case kFlipField:
        draw_popup_plus_minus(x, y, kFont, shown_text(it), field_width(it), it.label,
                              (static_cast<int32_t>(it.id) << 16) | (it.gap & 0xFFFF));
        break;
      case kTextField:
        draw_popup_text(x, y, kFont, text_of(it), it.label, field_width(it), it.id);
        if (enter_text < 0) enter_text = i;
        break;
      case kLabel:
      case kMessageLine:
        core::cg_prts(x, y, 0, kDialogBg, kFont, len, it.label);
        break;
      default:
        break;
    }
    if (is_active(it)) any_active = true;
  }
  popup_focus = 0;
  mouse_show_crsr();

  auto set_focus = [&](int i) {
    draw_pu_box_cursor(1, popup_focus, f.left, f.bottom);
    popup_focus = i;
    draw_pu_box_cursor(0, popup_focus, f.left, f.bottom);
  };
  auto step_flip = [&](popup_item& it, int up) {
    int vx = f.left + it.x + popup_value_offset(it);
    getflip(vx, f.bottom + it.y, text_of(it), it.flip_list, up, kFont, it.num_choices,
            field_width(it), 0, kDialogBg, it.shift_step);
  };
  // Typed entry into a flip field's value; leaves the ending event in ev.
  auto type_flip = [&](popup_item& it) {
    int w = field_width(it);
    int vx = f.left + it.x + popup_value_offset(it), y = f.bottom + it.y;
    char text[kTextSlot];
    std::snprintf(text, sizeof text, "%s", shown_text(it));
    core::leftj(text);
    int accepted = get_some_text(vx, y, corner_x, corner_y, text, &it);
    if (accepted == 1) {
      if (it.flip_list && it.flip_list[0][0] != 'C') {
        // The number as stepping leaves it; a "-" typed is the blank value.
        if (std::strcmp(text, "-") == 0) std::strcpy(text, it.flip_list[0][0] == 'E' ? "128" : "0");
        core::rightj(text_of(it), text, w);
      } else {
        std::snprintf(text_of(it), static_cast<size_t>(w) + 1, "%s", text);
      }
    }
    char shown[kTextSlot];
    core::rightj(shown, shown_text(it), w);
    mouse_hide_crsr();
    box(vx - 4, y - 4, vx + w * char_space, y + 22, kFill | kDialogBg);
    mouse_show_crsr();
    core::cg_prts(vx, y, 0, kDialogBg, kFont, w, shown);
  };

  int16_t result = 0;
  bool pending = false;  // ev holds an event left by the field editor
  for (;;) {
    if (enter_text >= 0) {
      ev = event{};
      ev.code = static_cast<uint8_t>(items[enter_text].id);
      ev.scan = kMarkDialog;
      ev.flags = kEvPress;
      enter_text = -1;
    } else if (pending) {
      pending = false;
    } else {
      popup_idle();
      event* e = get_event(1);
      if (!e) continue;
      ev = *e;
    }

    if (ev.flags == kEvKey) {
      int key = ev.code ? ev.code : ev.scan * 256;
      bool tab = key == '\t', back_tab = key == 0x0F00;
      if (tab || back_tab) {
        if (!any_active || count == 0) continue;
        int i = popup_focus;
        for (int k = 0; k < count; ++k) {
          i = (i + (tab ? 1 : -1) + count) % count;
          if (is_active(items[i]) && items[i].data) break;
        }
        set_focus(i);
        if (items[i].kind != kTextField) continue;
        ev = event{};
        ev.code = static_cast<uint8_t>(items[i].id);
        ev.scan = kMarkDialog;
        ev.flags = kEvPress;
        // Falls through to the hot-spot handling below.
      } else if (key == '\r') {
        result = 1;
        break;
      } else if (key == 27) {
        restore(items, count, saved.get(), saved_text.get());
        result = 0;
        break;
      } else if ((key == ' ' || key == '+' || key == '-') && any_active && popup_focus < count) {
        popup_item& it = items[popup_focus];
        ev = event{};
        ev.scan = kMarkDialog;
        ev.flags = kEvPress;
        if (key == ' ' && (it.kind == kCheckBox || it.kind == kRadio)) {
          ev.code = static_cast<uint8_t>(it.id);
        } else if (key == '+' && it.kind == kFlipField) {
          ev.code = static_cast<uint8_t>(it.id + 50);
        } else if (key == '-' && it.kind == kFlipField) {
          ev.code = static_cast<uint8_t>(it.id);
        } else {
          continue;
        }
      } else {
        continue;
      }
    }

    if (ev.scan != kMarkDialog || !(ev.flags & kEvPress)) continue;
    if (ev.code == kOkCode) {
      result = 1;
      break;
    }
    if (ev.code == kCancelCode) {
      restore(items, count, saved.get(), saved_text.get());
      result = 0;
      break;
    }
    int code = ev.code;
    int part = 0;  // 0 the item (or a down arrow), 1 a flip value, 2 an up arrow
    int i = code - 100;
    if (code >= 130 && code < 150) {
      part = 1;
      i = code - 130;
    } else if (code >= 150 && code < 170) {
      part = 2;
      i = code - 150;
    }
    if (i < 0 || i >= count || !items[i].data) continue;
    popup_item& it = items[i];
    set_focus(i);
    switch (it.kind) {
      case kCheckBox:
        value_of(it) = value_of(it) == 1 ? 0 : 1;
        draw_x(f.left + it.x, f.bottom + it.y, value_of(it) == 1 ? 0 : 1);
        break;
      case kRadio:
        if (value_of(it) == 1) break;
        for (int k = 0; k < count; ++k) {
          popup_item& other = items[k];
          if (other.kind == kRadio && other.data && other.group == it.group &&
              value_of(other) == 1) {
            value_of(other) = 0;
            draw_radio(f, other, 0);
          }
        }
        value_of(it) = 1;
        draw_radio(f, it, 1);
        break;
      case kFlipField:
        if (part == 1) {
          if (!(ev.flags & kEvDouble)) break;
          coor_pt pt{};
          pt.sx = ev.x;
          pt.sy = ev.y;
          convert_coor_pt(&pt, kScreenToLogical);
          int ax = f.left + it.x + popup_value_offset(it) + popup_arrows_offset(field_width(it));
          if (pt.lx >= ax) break;
          type_flip(it);
          pending = true;
        } else {
          step_flip(it, part == 2);
        }
        break;
      case kTextField:
        get_some_text(f.left + it.x + popup_value_offset(it), f.bottom + it.y, corner_x, corner_y,
                      text_of(it), &it);
        pending = true;
        break;
      default:
        break;
    }
  }

  wake_hot_spots();
  pop_hot_spots(hot_spot_count() - spots_before);
  mouse_hide_crsr();
  pop_video_block();
  mouse_show_crsr();
  open_items = outer_items;
  popup_focus = outer_focus;
  return result;
}

}  // namespace ui
