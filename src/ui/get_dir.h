// The file selector of Open: a box listing the subdirectories, the MIDI
// and song files and the drive entries of a directory, with keyboard,
// mouse and scroll-bar navigation.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/screen.h"

namespace ui {

// A button face with its text centred.
void draw_return_button(int x1, int y1, int x2, int y2, const char* text);

// The directory the selector lists (the program's, set at start-up); kept
// between calls and the save-as dialog's default. When start-up has not
// set it, the first use takes the working directory.
using core::dir_path;
inline constexpr size_t kDirPathSize = sizeof core::dir_path;
void init_dir_path();

enum : uint8_t { kEntryDir, kEntryFile, kEntryDrive };

// One entry: its text (a line shows 25 characters of it) and the name it stands
// for (a file or directory name, or the drive's directory).
struct dir_entry {
  const char* text;
  const char* name;
  uint8_t kind;
};
// The entries and their texts, in one heap block.
struct dir_list {
  dir_entry* entries = nullptr;
  int count = 0;
};
inline constexpr int kDirLines = 18;  // entries shown at once

// Lists dir_path into `list` (freeing what it held). The number of
// entries; 0 when memory ran out, after the memory message.
int get_dir(const char* mid_mask, const char* kmf_mask, dir_list* list);
void free_dir(dir_list* list);
// Directories first, then by the bytes of the texts.
void sort_it(dir_entry* entries, int count);

void draw_main_dir_box(const char* title);
// Takes the box away: its hot spots, the sleep of the others, the screen.
void close_main_dir_box();
// Shows the path and the list and handles input until an entry is chosen
// (1, its index in *index) or the box is cancelled (0).
int show_directory_box(int* index, int count, const dir_list* list);
void draw_names_in_box(int x, int y, int first, const dir_list* list);
void disp_dir_scroll_bar();
void push_dir_scroll_hot_spots();
void pop_dir_scroll_hot_spots();
void update_dir_scroll_bar(int index);
void update_dir_scroll_hot_spots();
int do_dscroll_slide();
void draw_d_slide(int colour);
void undraw_d_slide();

// Runs the selector. 0 when a file was chosen: `path` (of `size` bytes)
// receives dir_path, a "/" where needed and the file's name. 1 when it was
// cancelled or nothing could be listed.
int dir(char* path, size_t size);

}  // namespace ui
