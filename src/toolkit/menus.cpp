// The pull-down menus.
//
// The bar runs along the top of the screen in light grey with black titles,
// each title's Alt letter underlined and a black line under the bar. A
// pull-down hangs from its title in the same grey: a one-pixel black border,
// a dark grey drop shadow, items in black with their mnemonic letter
// underlined, a check column on the left, etched separator lines, the chosen
// item inverted. Disabled titles and items are etched in dark grey. Everything is drawn pixel by
// pixel from the font given to init_auto_gfx_menu, so it stays crisp at every window scale.
//
// An item text with a run of two or more blanks in it ("Open...   ALT-O") is
// shown in two columns, the tail right-aligned, so the hot keys line up
// whatever the font's widths.
//
// An open pull-down runs its own loop inside get_event, taking input from
// the queue and the host until it closes, then hands get_event the chosen
// item's event. Inside it: Up and Down move the bar (onto disabled items as
// well, which are shown but cannot be chosen), Home and End jump, Left and
// Right open the neighbouring menu, Enter chooses, the mnemonic chooses the
// first enabled item with that letter, Esc closes; a click on an item
// chooses it, a click elsewhere closes the menu and is used up, and pressing
// on a title, dragging and releasing over an item chooses it.
//
// The menu is part of the program's screen, so it is deaf like every hot
// spot while a dialog has them asleep.
#include "toolkit/menus.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "platform/bios.h"
#include "platform/input.h"
#include "platform/video.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr int W = platform::kScreenW;
constexpr int H = platform::kScreenH;
constexpr int kMaxMenus = 16;
constexpr int kMaxItems = 64;  // per pull-down
constexpr int kMaxBarHeight = 20;
constexpr int kWaitMs = 20;

// Colours: palette indices of the program's 16-colour set.
constexpr uint8_t kBlack = 0, kLightGrey = 7, kDarkGrey = 8, kWhite = 15;
constexpr uint8_t kBarColor = kLightGrey, kBodyColor = kLightGrey, kText = kBlack;
// Disabled text is etched: dark grey with a white copy a pixel down and right.
constexpr uint8_t kGreyText = kDarkGrey, kEtch = kWhite;
constexpr uint8_t kShadowColor = kDarkGrey, kSeparatorColor = kDarkGrey;

// Geometry, pixels.
constexpr int kBarStart = 8;      // left edge of the first title's area
constexpr int kTitlePad = 8;      // each side of a title's text
constexpr int kCheckColumn = 16;  // left of the item texts
constexpr int kRightPad = 12;
constexpr int kColumnGap = 24;  // between an item's text and its hot key
constexpr int kItemPad = 2;     // above and below an item's text
constexpr int kSeparatorGap = 5;
constexpr int kShadow = 2;

// A check mark, 7 x 6, drawn in the item's text colour.
constexpr uint8_t kCheck[6] = {0x01, 0x03, 0x46, 0x6C, 0x38, 0x10};

struct title_place {
  int left = 0, right = 0;  // the clickable area, inclusive
  int text_x = 0;
};

struct pulldown {
  int menu = -1;
  int left = 0, top = 0, width = 0, height = 0;  // border included, shadow not
  int count = 0;
  int first = 0;
  std::array<int, kMaxItems> item_top{};
  int item_h = 0;
  int sel = -1;
  bool saved = false;
};

menu_def* root = nullptr;
int menu_font = kDefaultFont;
int screen_w = W;
int bar_h = kMaxBarHeight;
std::array<title_place, kMaxMenus> titles;
int menu_count = 0;
pulldown pd;
void (*idle_fn)() = nullptr;

int font_h() {
  int h = font_height(menu_font);
  return h > 0 ? h : 14;
}

// Rows of the font's cell below its baseline, where the underline goes.
int font_descent() {
  if (menu_font == kDefaultFont) return font_default.baseline;
  return font_h() / 5;
}

int item_height() {
  return font_h() + 2 * kItemPad;
}

void compute_bar_height() {
  bar_h = std::clamp(font_h() + 6, 10, kMaxBarHeight);
}

// Checks the definition before anything of it is used.
bool usable() {
  if (!root || !root->bar || !root->items || !root->bar->pdm) return false;
  if (root->bar->count <= 0 || root->items->count < 0) return false;
  if (root->items->count > 0 && !root->items->items) return false;
  return true;
}

int menus_in_bar() {
  return usable() ? std::min<int>(root->bar->count, kMaxMenus) : 0;
}

const pd_menu_rec& pdm(int m) {
  return root->bar->pdm[m];
}

bool menu_enabled(int m) {
  return !(pdm(m).flags & kItemDisabled);
}

// The items of pull-down m that exist in the item list.
int first_item(int m) {
  return std::clamp<int>(pdm(m).first, 0, root->items->count);
}
int item_count(int m) {
  int n = std::clamp<int>(pdm(m).count, 0, kMaxItems);
  return std::min(n, root->items->count - first_item(m));
}
const item_rec& item(int m, int i) {
  return root->items->items[first_item(m) + i];
}
bool item_enabled(int m, int i) {
  return !(item(m, i).flags & kItemDisabled);
}

const char* safe(const char* s) {
  return s ? s : "";
}

int text_len(const char* s) {
  return static_cast<int>(std::strlen(safe(s)));
}

int text_width(const char* s, int n) {
  return n > 0 ? get_line_len(menu_font, s, n) : 0;
}

// --- pixels -----------------------------------------------------------------

void fill(int x1, int y1, int x2, int y2, uint8_t c) {
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, W - 1), y2 = std::min(y2, H - 1);
  if (x1 > x2 || y1 > y2) return;
  uint8_t* f = platform::frame();
  for (int y = y1; y <= y2; ++y) std::memset(f + y * W + x1, c, x2 - x1 + 1);
}

void frame_rect(int x1, int y1, int x2, int y2, uint8_t c) {
  fill(x1, y1, x2, y1, c);
  fill(x1, y2, x2, y2, c);
  fill(x1, y1, x1, y2, c);
  fill(x2, y1, x2, y2, c);
}

// Text with its cell's top-left corner at pixel (x, top), transparent over
// what is already there.
void text_at(int x, int top, const char* s, int n, uint8_t fg, bool etched = false) {
  if (n <= 0) return;
  if (etched) text_at(x + 1, top + 1, s, n, kEtch);
  coor_pt pt{static_cast<int16_t>(x), static_cast<int16_t>(top + font_h() - 1), 0, 0};
  convert_coor_pt(&pt, kScreenToLogical);
  curr_font(menu_font);
  font_color(menu_font, fg, kTransparent);
  print_font(pt.lx, pt.ly, s, n);
}

// Underlines character `at` of a text drawn at (x, top).
void underline(int x, int top, const char* s, int at, uint8_t c) {
  if (at < 0) return;
  int x1 = x + text_width(s, at);
  int w = text_width(s + at, 1);
  if (w <= 1) return;
  int y = std::min(top + font_h() - font_descent() + 1, top + font_h());
  fill(x1, y, x1 + w - 2, y, c);
}

// Where a letter is in a text: the exact character first, else either case.
int find_letter(const char* s, int n, int letter) {
  if (letter <= ' ' || letter > 0xFF) return -1;
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) == letter) return i;
  for (int i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) == std::tolower(letter)) return i;
  return -1;
}

// The letter a set-1 scan code stands for, 0 for none.
int scan_letter(int scan) {
  static const char rows[][13] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const int starts[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    int i = scan - starts[r];
    if (i >= 0 && i < static_cast<int>(std::strlen(rows[r]))) return rows[r][i];
  }
  return 0;
}

// An item text split into its name and, after a run of blanks, a hot key.
struct split_text {
  int name_len = 0;
  const char* key = nullptr;
  int key_len = 0;
};
split_text split(const char* s) {
  split_text t;
  int n = text_len(s);
  int end = n;
  while (end > 0 && s[end - 1] == ' ') --end;
  t.name_len = end;
  for (int i = 0; i + 1 < end; ++i) {
    if (s[i] == ' ' && s[i + 1] == ' ') {
      int j = i;
      while (j < end && s[j] == ' ') ++j;
      t.name_len = i;
      t.key = s + j;
      t.key_len = end - j;
      break;
    }
  }
  return t;
}

// --- the bar ------------------------------------------------------------------

void layout_bar() {
  compute_bar_height();
  menu_count = menus_in_bar();
  int x = kBarStart;
  for (int m = 0; m < menu_count; ++m) {
    const char* t = safe(pdm(m).title);
    int w = text_width(t, text_len(t));
    titles[m] = title_place{x, x + w + 2 * kTitlePad - 1, x + kTitlePad};
    x += w + 2 * kTitlePad;
  }
}

void draw_title(int m, bool open) {
  const title_place& p = titles[m];
  if (p.left >= screen_w) return;
  const char* t = safe(pdm(m).title);
  int n = text_len(t);
  uint8_t bg = open ? kBlack : kBarColor;
  bool grey = !menu_enabled(m);
  uint8_t fg = open ? kWhite : (grey ? kGreyText : kText);
  fill(p.left, 0, std::min(p.right, screen_w - 1), bar_h - 2, bg);
  int top = (bar_h - 1 - font_h()) / 2;
  text_at(p.text_x, top, t, n, fg, grey && !open);
  int letter = scan_letter((pdm(m).key >> 8) & 0xFF);
  if (!grey) underline(p.text_x, top, t, find_letter(t, n, letter), fg);
}

void draw_bar(int open_menu) {
  if (!usable()) return;
  hidden_pointer h;
  fill(0, 0, screen_w - 1, bar_h - 2, kBarColor);
  fill(0, bar_h - 1, screen_w - 1, bar_h - 1, kBlack);
  for (int m = 0; m < menu_count; ++m) draw_title(m, m == open_menu);
  platform::video_touch();
}

int title_at(int x, int y) {
  if (y < 0 || y >= bar_h) return -1;
  for (int m = 0; m < menu_count; ++m)
    if (x >= titles[m].left && x <= titles[m].right) return m;
  return -1;
}

// --- the pull-down --------------------------------------------------------------

void layout_pulldown(int m) {
  pd.menu = m;
  pd.first = first_item(m);
  pd.count = item_count(m);
  pd.item_h = item_height();
  int inner = 0;
  for (int i = 0; i < pd.count; ++i) {
    const char* s = safe(item(m, i).text);
    split_text t = split(s);
    int w = text_width(s, t.name_len);
    if (t.key) w += kColumnGap + text_width(t.key, t.key_len);
    inner = std::max(inner, w);
  }
  pd.width = 1 + kCheckColumn + inner + kRightPad + 1;
  int y = 1;
  for (int i = 0; i < pd.count; ++i) {
    pd.item_top[i] = y;
    y += pd.item_h;
    if ((item(m, i).flags & kItemSeparator) && i + 1 < pd.count) y += kSeparatorGap;
  }
  pd.height = y + 1;
  pd.left = std::max(0, std::min(titles[m].left, screen_w - pd.width - kShadow));
  pd.top = bar_h - 1;  // its top border is the bar's bottom line
}

void draw_item(int i, bool lit) {
  const item_rec& it = item(pd.menu, i);
  const char* s = safe(it.text);
  bool enabled = !(it.flags & kItemDisabled);
  int x1 = pd.left + 1, x2 = pd.left + pd.width - 2;
  int top = pd.top + pd.item_top[i];
  uint8_t bg = lit ? kBlack : kBodyColor;
  uint8_t fg = enabled ? (lit ? kWhite : kText) : kGreyText;
  bool etched = !enabled && !lit;
  fill(x1, top, x2, top + pd.item_h - 1, bg);
  int text_top = top + kItemPad;
  if (it.flags & kItemChecked) {
    int cx = x1 + (kCheckColumn - 7) / 2;
    int cy = text_top + (font_h() - font_descent() - 6) / 2;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 7; ++c)
        if (kCheck[r] & (0x40 >> c)) fill(cx + c, cy + r, cx + c, cy + r, fg);
  }
  split_text t = split(s);
  int tx = x1 + kCheckColumn;
  text_at(tx, text_top, s, t.name_len, fg, etched);
  if (t.key)
    text_at(x2 - kRightPad + 1 - text_width(t.key, t.key_len), text_top, t.key, t.key_len, fg,
            etched);
  if (enabled) underline(tx, text_top, s, find_letter(s, t.name_len, it.mnemonic), fg);
}

void draw_pulldown() {
  int l = pd.left, t = pd.top, r = pd.left + pd.width - 1, b = pd.top + pd.height - 1;
  fill(l + 1, t + 1, r - 1, b - 1, kBodyColor);
  frame_rect(l, t, r, b, kBlack);
  fill(l + kShadow, b + 1, r + kShadow, b + kShadow, kShadowColor);
  fill(r + 1, t + kShadow, r + kShadow, b + kShadow, kShadowColor);
  for (int i = 0; i < pd.count; ++i) {
    draw_item(i, i == pd.sel);
    if ((item(pd.menu, i).flags & kItemSeparator) && i + 1 < pd.count) {
      int y = t + pd.item_top[i] + pd.item_h + kSeparatorGap / 2;
      fill(l + 1, y, r - 1, y, kSeparatorColor);
      fill(l + 1, y + 1, r - 1, y + 1, kEtch);
    }
  }
  platform::video_touch();
}

bool open_pulldown(int m, int sel) {
  layout_pulldown(m);
  pd.sel = sel < pd.count ? sel : -1;
  {
    hidden_pointer h;
    pd.saved = push_video_block(pd.left, pd.top, pd.width + kShadow, pd.height + kShadow) != 0;
    if (pd.saved) {
      draw_bar(m);
      draw_pulldown();
    }
  }
  if (!pd.saved) pd.menu = -1;
  return pd.saved;
}

void close_pulldown() {
  if (pd.menu < 0) return;
  hidden_pointer h;
  if (pd.saved) pop_video_block();
  pd.saved = false;
  pd.menu = -1;
  draw_bar(-1);
}

void select(int sel) {
  if (sel == pd.sel) return;
  hidden_pointer h;
  if (pd.sel >= 0) draw_item(pd.sel, false);
  pd.sel = sel;
  if (sel >= 0) draw_item(sel, true);
  platform::video_touch();
}

int item_at(int x, int y) {
  if (x <= pd.left || x >= pd.left + pd.width - 1) return -1;
  for (int i = 0; i < pd.count; ++i) {
    int top = pd.top + pd.item_top[i];
    if (y >= top && y < top + pd.item_h) return i;
  }
  return -1;
}

bool inside_pulldown(int x, int y) {
  return x >= pd.left && x < pd.left + pd.width && y >= pd.top && y < pd.top + pd.height;
}

int menu_for_key(int code, int scan) {
  if (code != 0 || scan == 0) return -1;
  for (int m = 0; m < menu_count; ++m)
    if (((pdm(m).key >> 8) & 0xFF) == scan && (pdm(m).key & 0xFF) == 0) return m;
  return -1;
}

// The next enabled menu from m in direction step, m itself when none.
int neighbour(int m, int step) {
  for (int k = 1; k < menu_count; ++k) {
    int n = ((m + step * k) % menu_count + menu_count) % menu_count;
    if (menu_enabled(n)) return n;
  }
  return m;
}

// A letter of the same case first: some menus hold one letter in both cases
// (Cu"t" and "T"ranspose), and each must stay reachable; then either case.
int mnemonic_item(int code) {
  if (code <= ' ' || code > 0x7E) return -1;
  for (bool exact : {true, false}) {
    for (int i = 0; i < pd.count; ++i) {
      int mn = item(pd.menu, i).mnemonic;
      if (mn <= 0 || mn > 0xFF || !item_enabled(pd.menu, i)) continue;
      if (exact ? mn == code : std::tolower(mn) == std::tolower(code)) return i;
    }
  }
  return -1;
}

// One piece of input for the open pull-down.
struct input {
  enum kind_t { Key, Mouse, Quit } kind = Key;
  int code = 0, scan = 0;
  uint8_t bits = 0;
  int x = 0, y = 0;
};

// Events already queued come first, they were there before the menu.
bool from_event(const event& e, input* in) {
  if (e.flags == kEvKey) {
    *in = input{input::Key, e.code, e.scan, 0, e.x, e.y};
    return true;
  }
  if (e.flags & kEvPress) {
    *in = input{input::Mouse, 0, 0, e.mouse_bits, e.x, e.y};
    return true;
  }
  return false;
}

bool next_input(input* in) {
  event e{};
  if (take_queued_event(&e)) return from_event(e, in);
  platform::HostEvent h{};
  if (!platform::poll_host_event(h, 0)) {
    if (idle_fn) idle_fn();
    if (!take_queued_event(&e) && !platform::poll_host_event(h, kWaitMs)) return false;
    if (e.flags) return from_event(e, in);
  }
  switch (h.kind) {
    case platform::HostEventKind::Key:
      *in = input{input::Key, h.key & 0xFF, h.key >> 8, 0, pointer_x(), pointer_y()};
      return true;
    case platform::HostEventKind::Quit:
      *in = input{input::Quit};
      return true;
    case platform::HostEventKind::Mouse:
      track_host_mouse(h);
      *in = input{input::Mouse, 0, 0, h.mouse_bits, pointer_x(), pointer_y()};
      return true;
  }
  return false;
}

// The answer of an input handler while the pull-down stays open; otherwise
// it answers as run_pulldown does: the chosen item, or -1 to close.
constexpr int kStayOpen = -2;

// Choosing item i; a disabled item is shown but cannot be chosen.
int choose(int i) {
  return item_enabled(pd.menu, i) ? i : kStayOpen;
}

// Closes the open pull-down and opens menu m instead.
int move_to_menu(int m, int sel) {
  close_pulldown();
  return open_pulldown(m, sel) ? kStayOpen : -1;
}

// On the bar or the pull-down, where a click keeps the menu open.
bool on_menu(int x, int y) {
  return y < bar_h || inside_pulldown(x, y);
}

// --- keys ---------------------------------------------------------------------

void move_bar(int scan) {
  if (pd.count <= 0) return;
  switch (scan) {
    case scan_of(kUp):
      select(pd.sel <= 0 ? pd.count - 1 : pd.sel - 1);
      break;
    case scan_of(kDown):
      select(pd.sel < 0 || pd.sel >= pd.count - 1 ? 0 : pd.sel + 1);
      break;
    case scan_of(kHome):
      select(0);
      break;
    case scan_of(kEnd):
      select(pd.count - 1);
      break;
    default:
      break;
  }
}

// A key without a character: another menu's Alt key, Left and Right, or a
// key that moves the bar.
int pulldown_extended_key(int code, int scan) {
  int other = menu_for_key(0, scan);
  if (code == 0 && other >= 0) {
    if (other == pd.menu) return -1;
    return menu_enabled(other) ? move_to_menu(other, 0) : kStayOpen;
  }
  if (scan == scan_of(kLeft) || scan == scan_of(kRight)) {
    int n = neighbour(pd.menu, scan == scan_of(kLeft) ? -1 : 1);
    return n != pd.menu ? move_to_menu(n, 0) : kStayOpen;
  }
  move_bar(scan);
  return kStayOpen;
}

int pulldown_key(int code, int scan) {
  if (code == kEsc) return -1;
  if (code == kEnter) return pd.sel >= 0 ? choose(pd.sel) : kStayOpen;
  if (code == 0 || code == kGreyKeyChar) return pulldown_extended_key(code, scan);
  int i = mnemonic_item(code);
  return i >= 0 ? i : kStayOpen;
}

// --- the mouse ------------------------------------------------------------------

int pulldown_press(int x, int y, bool* dragging) {
  int over = item_at(x, y);
  if (over >= 0) return choose(over);
  int title = title_at(x, y);
  if (title == pd.menu) return -1;
  if (title >= 0) {
    if (!menu_enabled(title)) return kStayOpen;
    *dragging = true;
    return move_to_menu(title, -1);
  }
  return on_menu(x, y) ? kStayOpen : -1;  // a click elsewhere closes the menu and goes no further
}

int pulldown_release(int x, int y, bool* dragging) {
  if (!*dragging) return kStayOpen;
  *dragging = false;
  int over = item_at(x, y);
  if (over >= 0) return choose(over);
  return on_menu(x, y) ? kStayOpen : -1;  // a click on the title: stay open
}

// The pointer moving with or without the button: the bar follows it, and
// over another title that menu opens.
int pulldown_move(int x, int y, bool dragging) {
  int over = item_at(x, y);
  int title = title_at(x, y);
  if (over >= 0) {
    select(over);
  } else if (title >= 0 && title != pd.menu && menu_enabled(title)) {
    return move_to_menu(title, -1);
  } else if (dragging && !inside_pulldown(x, y)) {
    select(-1);
  }
  return kStayOpen;
}

int pulldown_mouse(const input& in, bool* dragging) {
  if (in.bits & platform::kLeftPressed) return pulldown_press(in.x, in.y, dragging);
  if (in.bits & platform::kLeftReleased) return pulldown_release(in.x, in.y, dragging);
  return pulldown_move(in.x, in.y, *dragging);
}

// Runs the open pull-down; returns the chosen item (within the menu) and
// leaves pd.menu on its menu, or -1 when it closed without a choice.
int run_pulldown(bool dragging) {
  int answer = kStayOpen;
  while (answer == kStayOpen) {
    input in;
    if (!next_input(&in)) continue;
    switch (in.kind) {
      case input::Quit:
        queue_quit_key();
        return -1;
      case input::Key:
        answer = pulldown_key(in.code, in.scan);
        break;
      case input::Mouse:
        answer = pulldown_mouse(in, &dragging);
        break;
    }
  }
  return answer;
}

}  // namespace

void init_auto_gfx_menu(int /*a*/, int /*b*/, int /*c*/, int font, int width, int /*height*/) {
  menu_font = font_height(font) > 0 ? font : kDefaultFont;
  screen_w = width > 0 ? std::min(width, W) : W;
  compute_bar_height();
}

// The layout always follows the menu font; nothing to reset.
void reset_auto_cs_layout(int /*mode*/) {}

void set_root_menu(menu_def* def) {
  if (pd.menu >= 0) close_pulldown();
  root = def;
  layout_bar();
  if (platform::video_graphics_on()) draw_bar(-1);
}

void clear_menus() {
  if (pd.menu >= 0) close_pulldown();
}

int menu_bar_height() {
  return bar_h;
}

void set_menu_idle(void (*fn)()) {
  idle_fn = fn;
}

int open_menu() {
  return pd.menu;
}

bool open_menu_item_rect(int k, int* left, int* top, int* right, int* bottom) {
  if (pd.menu < 0 || k < 0 || k >= pd.count) return false;
  *left = pd.left + 1;
  *right = pd.left + pd.width - 2;
  *top = pd.top + pd.item_top[k];
  *bottom = *top + pd.item_h - 1;
  return true;
}

bool menu_title_rect(int m, int* left, int* top, int* right, int* bottom) {
  if (m < 0 || m >= menu_count) return false;
  *left = titles[m].left;
  *right = titles[m].right;
  *top = 0;
  *bottom = bar_h - 2;
  return true;
}

bool run_menu_for(event* e) {
  if (!e || !usable() || menu_count == 0 || hot_spots_asleep() || pd.menu >= 0) return false;
  int m = -1;
  bool by_mouse = false;
  if (e->flags == kEvKey) {
    m = menu_for_key(e->code, e->scan);
  } else if ((e->flags & kEvPress) && (e->mouse_bits & platform::kLeftPressed) && e->code == 0 &&
             e->scan == 0) {
    m = title_at(e->x, e->y);
    by_mouse = true;
  }
  if (m < 0 || !menu_enabled(m)) return false;

  hold_hot_spot_highlight(true);
  int chosen = -1;
  if (open_pulldown(m, by_mouse ? -1 : 0)) {
    chosen = run_pulldown(by_mouse && (mouse_state.buttons & 1));
    int first = pd.first;
    close_pulldown();
    if (chosen >= 0) chosen += first;
  }
  forget_double_click();
  hold_hot_spot_highlight(false);

  event out{};
  out.shift = platform::shift_flags();
  out.clock = static_cast<int16_t>(platform::bios_ticks() & 0xFFFF);
  out.buttons = mouse_state.buttons;
  out.x = static_cast<int16_t>(pointer_x());
  out.y = static_cast<int16_t>(pointer_y());
  if (chosen >= 0) {
    out.code = static_cast<uint8_t>(chosen);
    out.scan = kMarkMenu;
    out.flags = kEvMenu;
  }
  *e = out;
  return true;
}

}  // namespace toolkit
