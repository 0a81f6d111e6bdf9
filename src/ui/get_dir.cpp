/*
 * Builds and runs the Open file selector over dir_path. walk lists the subdirectories, the files
 * matching two masks and the drive entries. get_dir calls it twice: the first pass sizes one heap
 * block, and the second fills it with dir_entry records followed by their texts and names. sort_it
 * orders the entries, and draw_main_dir_box saves the screen and sets up the box, its buttons and
 * hot spots. show_directory_box runs the event loop over the file-scope state (top_index, line,
 * name_shift, last_found, count_shown) that its helpers share. dir changes directory and relists
 * until a file is chosen or the box is cancelled, then close_main_dir_box undoes
 * draw_main_dir_box.
 */
#include "ui/get_dir.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/routines.h"
#include "platform/dos.h"
#include "store/debug.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/messages.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"

namespace ui {

using namespace toolkit;

namespace {

constexpr const char* kModule = "GET_DIR";
constexpr int kFont = kDefaultFont;
constexpr int kTextWidth = 25;  // characters of a line
// Width of a file's name column, matching the "%-13s" of entry_text.
constexpr int kNameColumn = 13;
constexpr int kSizeColumn = 5 + 6;  // five blanks and the size
// An entry's whole text: a Linux name of up to 255 bytes, blanks and size.
constexpr int kEntryTextSize = 256 + kSizeColumn + 2;

// The box, logical.
constexpr int kLeft = 340, kBottom = 80, kRight = 940, kTop = 880;
constexpr int kListX = 360, kFirstLineY = 710, kLineStep = 30;
constexpr int kBg = 6, kHighlight = 12;

// The list's scroll bar; update_dir_scroll_bar keeps its top between lowest() and highest(), with
// highest() standing for entry 0.
scroll_column dir_bar = {890, 200, 919, 728, 696, {}, false, false};

// Where the open box stands.
int top_index = 0;  // first entry shown
int line = 0;       // highlighted line, 0..17
// Index of the last type-ahead match, -1 before any; the next search starts after it, so pressing
// the same letter again moves on to the next entry with that initial.
int last_found = -1;
int name_shift = 0;  // characters of the highlighted name scrolled out at the left
// Hot-spot count taken after the others were put to sleep, so close_main_dir_box pops only the
// buttons the box added.
int spots_before = 0;

// get_line_len measures in pixels; doubling gives logical units, two to a pixel.
int text_width(const char* text) {
  return get_line_len(kFont, text, static_cast<int>(std::strlen(text))) * 2;
}

// ---- listing ----

// The text of an entry, with the whole name: a line shows 25 characters of
// it, and the highlighted line scrolls a longer name through its column.
void entry_text(uint8_t kind, const char* name, int64_t size, char* out) {
  // A directory shows in angle brackets, e.g. "<src>"; the parent shows as "<..>", since walk
  // skips only ".".
  if (kind == kEntryDir) {
    std::snprintf(out, kEntryTextSize, "<%s>", name);
    return;
  }
  // The root shows as "[/]" and any other drive entry (the home directory) as "[~]".
  if (kind == kEntryDrive) {
    std::snprintf(out, kEntryTextSize, "[%s]", std::strcmp(name, "/") == 0 ? "/" : "~");
    return;
  }
  // Six places as the column has; larger files in kilobytes or megabytes.
  char sz[32];  // room for any long, so the compiler sees no cut
  // Example: 1500000 bytes is over 999999, so 1500000 / 1024 = 1464 gives " 1464K". Past 99999
  // kilobytes the size goes to megabytes, capped at 99999.
  if (size < 0) size = 0;
  if (size <= 999999)
    std::snprintf(sz, sizeof sz, "%6ld", static_cast<long>(size));
  else if (size / 1024 <= 99999)
    std::snprintf(sz, sizeof sz, "%5ldK", static_cast<long>(size / 1024));
  else
    std::snprintf(sz, sizeof sz, "%5ldM", static_cast<long>(std::min<int64_t>(size >> 20, 99999)));
  // A name of up to 13 characters gives 13 + 5 + 6 = 24 characters. A longer name pushes the size
  // right, but the last kSizeColumn characters are still the blanks and the size, which line_text
  // relies on.
  std::snprintf(out, kEntryTextSize, "%-13s     %.7s", name, sz);
}

// How far a line's text can scroll: a file's name within its column, any
// other text within the line.
int widest_shift(const dir_entry& e) {
  int len = static_cast<int>(std::strlen(e.text));
  // Example: a file name of 20 characters gives a text of 31, so it can shift 31 - 24 = 7; a
  // directory text of 30 characters can shift 30 - 25 = 5.
  return std::max(0, len - (e.kind == kEntryFile ? kNameColumn + kSizeColumn : kTextWidth));
}

// The 25 characters a line shows, `shift` characters into a long name; a
// file's size stays in its place.
void line_text(const dir_entry& e, int shift, char* out) {
  int len = static_cast<int>(std::strlen(e.text));
  shift = std::clamp(shift, 0, widest_shift(e));
  // A long file name shows 13 characters starting `shift` in, followed by the text's last 11
  // characters (blanks and size), so the size column never moves. Shorter texts have a widest
  // shift of 0 and print whole.
  if (e.kind == kEntryFile && len > kNameColumn + kSizeColumn)
    std::snprintf(out, kTextWidth + 1, "%.*s%s", kNameColumn, e.text + shift,
                  e.text + len - kSizeColumn);
  else
    std::snprintf(out, kTextWidth + 1, "%s", e.text + shift);
}

// Adds "/" only when dir does not already end in one, so "/" and "a" give "/a", not "//a"; false
// when the result was cut to fit `size`.
bool join(const char* dir, const char* name, char* out, size_t size) {
  size_t n = std::strlen(dir);
  const char* sep = (n > 0 && dir[n - 1] == '/') ? "" : "/";
  return std::snprintf(out, size, "%s%s%s", dir, sep, name) < static_cast<int>(size);
}

// Calls fn(kind, name, size) for every entry, in the listing's order.
template <class Fn>
void walk(const char* mid_mask, const char* kmf_mask, Fn fn) {
  // Static because it is large; both loops reuse it, so only one listing may run at a time.
  static platform::ffblk blk;  // large; one listing at a time
  char pattern[kDirPathSize + 16];
  if (join(dir_path, "*", pattern, sizeof pattern)) {
    for (int r = platform::findfirst(pattern, &blk, platform::FA_DIREC); r == 0;
         r = platform::findnext(&blk)) {
      // The search with FA_DIREC can also return plain files; only directories are kept in this
      // first pass.
      if (!(blk.ff_attrib & platform::FA_DIREC)) continue;
      if (std::strcmp(blk.ff_name, ".") == 0) continue;
      fn(kEntryDir, blk.ff_name, int64_t(0));
    }
  }
  // Then the files of the first mask, then those of the second; directories matching a mask are
  // skipped.
  for (const char* mask : {mid_mask, kmf_mask}) {
    if (!join(dir_path, mask, pattern, sizeof pattern)) continue;
    for (int r = platform::findfirst(pattern, &blk, 0); r == 0; r = platform::findnext(&blk))
      if (!(blk.ff_attrib & platform::FA_DIREC)) fn(kEntryFile, blk.ff_name, blk.ff_fsize);
  }
  // The drive entries: the root and the user's home.
  fn(kEntryDrive, "/", int64_t(0));
  const char* home = platform::home_directory();
  // Home is added only when it is not the root (already listed) and short enough to become
  // dir_path.
  if (std::strcmp(home, "/") != 0 && std::strlen(home) < kDirPathSize)
    fn(kEntryDrive, home, int64_t(0));
}

// ---- the box ----

int count_shown = 0;  // entries of the list the box shows

// `i` is a screen line: anything outside 0..kDirLines - 1 or past the list is ignored. The lit
// line is drawn with name_shift and the highlight colour.
void print_line(const dir_list* list, int i, bool lit) {
  if (i < 0 || i >= kDirLines || top_index + i >= list->count) return;
  char shown[kTextWidth + 1];
  line_text(list->entries[top_index + i], lit ? name_shift : 0, shown);
  core::cg_prts(kListX, kFirstLineY - kLineStep * i, 0, lit ? kHighlight : kBg, kFont, kTextWidth,
                shown);
}

void show_path() {
  core::cg_prts(kListX, 800, 13, kBg, kFont, 5, "Path:");
  size_t n = std::strlen(dir_path);
  char shown[kTextWidth + 1];
  // A path too long for its place shows its end, where the user is.
  if (n <= kTextWidth)
    std::memcpy(shown, dir_path, n + 1);
  else
    std::snprintf(shown, sizeof shown, "...%s", dir_path + n - (kTextWidth - 3));
  core::cg_prts(380, 770, 13, kBg, kFont, kTextWidth, shown);
}

// Logical units of slide travel per entry. With one entry or none it returns 0, which avoids a
// division by zero and tells do_dscroll_slide that the list cannot scroll.
float dir_scale() {
  return count_shown > 1 ? static_cast<float>(dir_bar.highest() - dir_bar.lowest()) /
                               static_cast<float>(count_shown - 1)
                         : 0.0f;
}

// Top of the last full page: 30 entries give 12, so entries 12..29 fill the 18 lines; fewer than
// 18 entries give 0.
int last_page_top(int count) {
  return std::max(0, count - kDirLines);
}

// The highlight from one line to another, the page unchanged.
void move_highlight(const dir_list* list, int to) {
  // The old line is redrawn unlit before the new one is lit; the shift resets, so the new name
  // starts at its beginning.
  print_line(list, line, false);
  line = to;
  name_shift = 0;
  print_line(list, line, true);
}

// A new page with the highlight on `selected`.
void show_page(const dir_list* list, int new_top, int selected) {
  top_index = new_top;
  // Callers must pass a `selected` within the new page, or line falls outside 0..17.
  line = selected - new_top;
  name_shift = 0;
  // Repaints every line unlit and without shift, then relights the highlighted one.
  draw_names_in_box(kListX, kFirstLineY, top_index, list);
  print_line(list, line, true);
}

// Puts `entry` in view and highlights it.
void bring_into_view(const dir_list* list, int entry) {
  if (entry >= top_index && entry < top_index + kDirLines) {
    move_highlight(list, entry - top_index);
    return;
  }
  int t = std::min(entry, last_page_top(list->count));
  show_page(list, t, entry);
}

// Searches at most count entries from after last_found, wrapping to 0. It compares the first
// character of each text, so a letter finds a file, '<' a directory and '[' a drive entry.
int type_ahead(const dir_list* list, int ch) {
  int want = std::toupper(ch);
  for (int pass = 0, i = last_found + 1; pass < list->count; ++pass, ++i) {
    if (i >= list->count) i = 0;
    if (std::toupper(static_cast<unsigned char>(list->entries[i].text[0])) == want) {
      last_found = i;
      return i;
    }
  }
  return -1;
}

}  // namespace

void init_dir_path() {
  // Falls back to the root when the working directory cannot be read.
  if (platform::dos_getcwd(dir_path, sizeof dir_path) != 0) std::strcpy(dir_path, "/");
}

void free_dir(dir_list* list) {
  // Leaves the list empty, ready for get_dir to fill again.
  store::heap_free(list->entries);
  list->entries = nullptr;
  list->count = 0;
}

int get_dir(const char* mid_mask, const char* kmf_mask, dir_list* list) {
  free_dir(list);
  char text[kEntryTextSize];
  int count = 0;
  size_t bytes = 0;
  walk(mid_mask, kmf_mask, [&](uint8_t kind, const char* name, int64_t size) {
    entry_text(kind, name, size, text);
    ++count;
    // Room for each entry's text and name, both with their terminators.
    bytes += std::strlen(text) + 1 + std::strlen(name) + 1;
  });
  // The block holds count records followed by all the strings. The records point into the same
  // block, so free_dir's one heap_free releases everything.
  size_t head = sizeof(dir_entry) * size_t(count);
  auto* block = static_cast<char*>(store::heap_alloc(head + bytes));
  // On failure the list stays empty, as free_dir left it.
  if (!block) {
    ui::msg_mem_alloc_err();
    return 0;
  }
  auto* entries = reinterpret_cast<dir_entry*>(block);
  char* p = block + head;
  char* end = p + bytes;
  int stored = 0;
  // The directory may have grown since it was counted: what does not fit
  // the block is left out.
  walk(mid_mask, kmf_mask, [&](uint8_t kind, const char* name, int64_t size) {
    entry_text(kind, name, size, text);
    size_t tl = std::strlen(text) + 1, nl = std::strlen(name) + 1;
    // So stored can end below count.
    if (stored == count || size_t(end - p) < tl + nl) return;
    std::memcpy(p, text, tl);
    std::memcpy(p + tl, name, nl);
    entries[stored++] = dir_entry{p, p + tl, kind};
    p += tl + nl;
  });
  list->entries = entries;
  list->count = stored;
  return stored;
}

// Stable, with directories first and each group in strcmp order of its text. So "<..>" leads the
// directories, since '.' is below letters and digits, and uppercase names come before lowercase
// ones.
void sort_it(dir_entry* entries, int count) {
  std::stable_sort(entries, entries + count, [](const dir_entry& a, const dir_entry& b) {
    bool ad = a.kind == kEntryDir, bd = b.kind == kEntryDir;
    if (ad != bd) return ad;
    return std::strcmp(a.text, b.text) < 0;
  });
}

void draw_main_dir_box(const char* title) {
  hidden_pointer h;
  // Saves the screen under the box; close_main_dir_box restores it with pop_video_block.
  push_video_block(logical_to_px(kLeft), logical_to_py(kTop), 312, 412);
  box(kLeft, kBottom, kRight, kTop, kFill | 15);
  for (int i = 0; i < 3; ++i) box(kLeft + i, kBottom + i, kRight - i, kTop - i, 0);
  fastfill(kLeft + 5, kBottom + 5, kBg, 0);
  set_fill_pat(scroll_pat, 7, kTransparent);
  box(kLeft + 5, kBottom - 20, kRight + 2, kBottom - 1, 0x9007);
  box(kRight + 1, kBottom - 20, kRight + 20, kTop - 10, 0x9007);
  int len = static_cast<int>(std::strlen(title));
  // Centred on x = 640, the middle of the box: (340 + 940) / 2.
  core::cg_prts(640 - text_width(title) / 2, 845, 13, kBg, kFont, len, title);
  draw_line(kLeft, 832, kRight, 832, 0);

  // Other hot spots sleep, so only the box's buttons and scroll bar answer while it is open.
  sleep_all_hot_spots();
  spots_before = hot_spot_count();
  // Both buttons get the width of "Cancel" plus 80 and sit either side of x = 640, ending at 590
  // and starting at 690.
  int bw = text_width("Cancel") + 80;
  int by1 = 110, by2 = 170;
  draw_return_button(590 - bw, by1, 590, by2, "OK");
  make_popup_hot_spot(590 - bw, by1, 590, by2, kOkCode);
  draw_return_button(690, by1, 690 + bw, by2, "Cancel");
  make_popup_hot_spot(690, by1, 690 + bw, by2, kCancelCode);
  // The pointer starts on the centre of OK.
  mouse_set_crsr(logical_to_px(590 - bw / 2), logical_to_py((by1 + by2) / 2));
  disp_dir_scroll_bar();
}

void draw_names_in_box(int x, int y, int first, const dir_list* list) {
  hidden_pointer h;
  // Clears the whole list area first, at 16 logical units a character, so a shorter page leaves no
  // old lines behind.
  box(x - 10, y - kLineStep * (kDirLines - 1) - 8, x + 16 * kTextWidth + 10, y + 24, kFill | kBg);
  char shown[kTextWidth + 1];
  for (int i = 0; i < kDirLines && first + i < list->count; ++i) {
    line_text(list->entries[first + i], 0, shown);
    core::cg_prts(x, y - kLineStep * i, 0, kBg, kFont, kTextWidth, shown);
  }
}

// Draws the bar, puts the slide at highest() (entry 0) and registers its hot spots, which
// close_main_dir_box pops.
void disp_dir_scroll_bar() {
  dir_bar.draw(kFont);
  dir_bar.top = static_cast<int16_t>(dir_bar.highest());
  dir_bar.draw_slide(4);
  dir_bar.push_spots();
}

void push_dir_scroll_hot_spots() {
  dir_bar.push_spots();
}
void pop_dir_scroll_hot_spots() {
  dir_bar.pop_spots();
}
void update_dir_scroll_hot_spots() {
  dir_bar.update_spots();
}
void draw_d_slide(int colour) {
  dir_bar.draw_slide(colour);
}
void undraw_d_slide() {
  dir_bar.undraw_slide();
}

void update_dir_scroll_bar(int index) {
  // Slide top = highest() - index * scale, clamped to the travel.
  int top = static_cast<int>(static_cast<float>(dir_bar.highest()) -
                             static_cast<float>(index) * dir_scale());
  top = std::clamp(top, dir_bar.lowest(), dir_bar.highest());
  // An unchanged position is not redrawn.
  if (top == dir_bar.top) return;
  dir_bar.undraw_slide();
  dir_bar.top = static_cast<int16_t>(top);
  dir_bar.draw_slide(4);
  dir_bar.update_spots();
}

int do_dscroll_slide() {
  // Converts the dragged top back to an entry index. Example: with 10 units per entry and
  // highest() - top = 47, 4.7 rounds to 5. The result is clamped to the last page top so that it
  // can serve as a page top.
  int top = dir_bar.drag();
  float scale = dir_scale();
  if (scale <= 0.0f) return 0;
  float where = static_cast<float>(dir_bar.highest() - top) / scale;
  int index = static_cast<int>(where);
  if (where - static_cast<float>(index) > 0.5f) ++index;
  return std::clamp(index, 0, last_page_top(count_shown));
}

int show_directory_box(int* index, int count, const dir_list* list) {
  // Only the first `count` entries of the list can be reached.
  count_shown = std::min(count, list->count);
  last_found = -1;
  {
    hidden_pointer h;
    show_path();
  }
  show_page(list, 0, 0);
  update_dir_scroll_bar(0);
  // With nothing to choose, returns 0 (as if cancelled) after drawing the empty page.
  if (count_shown == 0) return 0;

  for (;;) {
    event* e = get_event(1);
    if (!e) continue;
    event ev = *e;
    // Taken before the event is handled; the slider and click branches change top_index and line,
    // which is why Enter reads them again.
    int selected = top_index + line;
    int key = -1;  // a key to act on, from the keyboard or the scroll bar
    if (ev.flags == kEvKey) {
      // Keys with no character, or the grey-key character, are identified by scan code times 256,
      // as the key constants are.
      key = (ev.code && ev.code != kGreyKeyChar) ? ev.code : ev.scan * 256;
    } else if (ev.flags & kEvPress) {
      // The OK and Cancel hot spots become Enter and Esc, and the scroll-bar marks become arrow
      // and page keys, so one switch handles keyboard and mouse alike.
      if (ev.scan == kMarkDialog) {
        if (ev.code == kOkCode) key = kEnter;
        if (ev.code == kCancelCode) key = kEsc;
      } else if (ev.scan == kMarkView) {
        switch (ev.code) {
          case kVUpArrow:
            key = kUp;
            break;
          case kVDownArrow:
            key = kDown;
            break;
          case kVUpPage:
            key = kPgUp;
            break;
          case kVDownPage:
            key = kPgDn;
            break;
          case kVSlider: {
            int t = do_dscroll_slide();
            // The page moves to the dragged top, and the highlight keeps its screen line unless
            // that passes the last entry.
            show_page(list, t, std::min(t + line, count_shown - 1));
            break;
          }
          default:
            break;
        }
      } else if (ev.scan == 0 && ev.code == 0 && (ev.buttons & 1)) {
        coor_pt p{ev.x, ev.y, 0, 0};
        convert_coor_pt(&p, kScreenToLogical);
        if (p.lx >= 370 && p.lx <= 740 && p.ly >= 170 && p.ly <= 730) {
          // Line i is printed at y = 710 - 30i and takes the band up to 30 units above it.
          // Example: ly = 700 gives (740 - 700) / 30 = 1.
          int l = (740 - p.ly) / kLineStep;
          if (l < kDirLines && top_index + l < count_shown) {
            move_highlight(list, l);
            if (ev.flags & kEvDouble) key = kEnter;
          }
        }
      }
    }

    int last_top = last_page_top(count_shown);
    switch (key) {
      case -1:
        break;
      case kEnter:
        *index = top_index + line;
        return 1;
      case kEsc:
        return 0;
      case kUp:
        // Up at the first entry does nothing; on the top line the page scrolls back by one.
        if (selected == 0) break;
        if (line > 0)
          move_highlight(list, line - 1);
        else
          show_page(list, top_index - 1, selected - 1);
        break;
      case kDown:
        // Down at the last entry does nothing; on the bottom line the page scrolls on by one.
        if (selected >= count_shown - 1) break;
        if (line < kDirLines - 1)
          move_highlight(list, line + 1);
        else
          show_page(list, top_index + 1, selected + 1);
        break;
      case kPgUp:
        if (top_index == 0)
          move_highlight(list, 0);
        else
          show_page(list, std::max(0, top_index - kDirLines),
                    std::max(0, top_index - kDirLines) + line);
        break;
      case kPgDn:
        if (top_index >= last_top) {
          move_highlight(list, count_shown - 1 - top_index);
        } else {
          int t = top_index + kDirLines <= last_top ? top_index + kDirLines : last_top;
          show_page(list, t, std::min(t + line, count_shown - 1));
        }
        break;
      case kHome:
        show_page(list, 0, 0);
        break;
      case kEnd:
        show_page(list, last_top, count_shown - 1);
        break;
      case toolkit::kLeft:
      case toolkit::kRight: {
        // A name longer than its column scrolls, so the whole of it is seen.
        int widest = widest_shift(list->entries[selected]);
        name_shift = std::clamp(name_shift + (key == toolkit::kRight ? 1 : -1), 0, widest);
        hidden_pointer h;
        print_line(list, line, true);
        break;
      }
      default:
        // Printable characters other than the blank start a type-ahead search.
        if (key > ' ' && key < 0x7F) {
          int found = type_ahead(list, key);
          if (found >= 0) bring_into_view(list, found);
        }
        break;
    }
    // After every event the slide follows the highlighted entry.
    update_dir_scroll_bar(top_index + line);
  }
}

int dir(char* path, size_t size) {
  // dir_path is kept between calls; it comes from the working directory only while empty.
  if (!dir_path[0]) init_dir_path();
  dir_list list;
  // A listing that stored nothing ends the selector as if cancelled, after the general error
  // message.
  if (get_dir("*.mid", "*.kmf", &list) == 0) {
    ui::msg_general_err(kModule, 263);
    return 1;
  }
  sort_it(list.entries, list.count);
  clear_menus();
  draw_main_dir_box("Open...");

  int result = 1;
  for (;;) {
    int index = 0;
    if (!show_directory_box(&index, list.count, &list)) break;
    const dir_entry& e = list.entries[index];
    if (e.kind == kEntryFile) {
      // A file: the full path goes to the caller. If it does not fit `size`, the box beeps and
      // stays open.
      if (join(dir_path, e.name, path, size)) {
        result = 0;
        break;
      }
      core::beep_it();
      continue;
    }
    char next[kDirPathSize];
    bool fits = true;
    if (e.kind == kEntryDrive) {
      // A drive entry's name is the directory itself.
      fits = std::snprintf(next, sizeof next, "%s", e.name) < int(sizeof next);
    } else if (e.name[0] == '.') {
      // Up one: the root stays the root.
      std::strcpy(next, dir_path);
      char* slash = std::strrchr(next, '/');
      // Up one level cuts at the last slash: "/usr/local" gives "/usr", and "/usr", whose slash is
      // its first character, gives "/".
      if (slash == next || !slash)
        std::strcpy(next, "/");
      else
        *slash = 0;
    } else {
      fits = join(dir_path, e.name, next, sizeof next);
    }
    // Only after dos_chdir succeeds does dir_path change, so a failed change leaves the listing as
    // it was.
    if (!fits || platform::dos_chdir(next) != 0) {
      core::beep_it();
      continue;
    }
    std::strcpy(dir_path, next);
    // A failed relisting ends the loop with result 1; otherwise the next show_directory_box
    // redraws the path and the page.
    if (get_dir("*.mid", "*.kmf", &list) == 0) break;
    sort_it(list.entries, list.count);
  }

  free_dir(&list);
  close_main_dir_box();
  return result;
}

void close_main_dir_box() {
  // Undoes draw_main_dir_box in reverse order: the scroll-bar spots, then the sleep of the others,
  // then the buttons added since spots_before, and last the saved screen.
  dir_bar.pop_spots();
  wake_hot_spots();
  pop_hot_spots(hot_spot_count() - spots_before);
  hidden_pointer h;
  pop_video_block();
}

void draw_return_button(int x1, int y1, int x2, int y2, const char* text) {
  hidden_pointer h;
  box(x1, y1, x2, y2, kFill | 7);
  box(x1, y1, x2, y2, 0);
  // Inner face 10 units in, joined to the corners by bevel lines; the lower
  // and right bevels are in shadow.
  int ix1 = x1 + 10, iy1 = y1 + 10, ix2 = x2 - 10, iy2 = y2 - 10;
  box(ix1, iy1, ix2, iy2, 0);
  draw_line(x1, y2, ix1, iy2, 0);
  draw_line(x2, y2, ix2, iy2, 0);
  draw_line(x1, y1, ix1, iy1, 0);
  draw_line(x2, y1, ix2, iy1, 0);
  box(ix1, y1 + 1, ix2, iy1 - 1, kFill | 8);
  box(ix2 + 1, iy1, x2 - 1, iy2, kFill | 8);
  int len = static_cast<int>(std::strlen(text));
  int w = get_line_len(kDefaultFont, text, len) * 2;
  // The text is centred across the button, a third of the way up from its bottom.
  core::cg_prts((x1 + x2) / 2 - w / 2, y1 + (y2 - y1) / 3, 0, 7, kDefaultFont, len, text);
}

}  // namespace ui
