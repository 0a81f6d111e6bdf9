// What the graphic editors (the piano roll, the notation view and the
// velocity, pitch-bend and controller views) share: the fonts and the
// pointer they read, the way the dispatcher's actions and the time keys
// reach them, the tool icons of their tool bars, and the note edits of the
// two note views.
#pragma once
#include <cstdint>

#include "store/song.h"
#include "toolkit/keys.h"

namespace editors::graphic {

int font_or_default(int handle);
int text_font();
int note_font();  // the tool glyphs and the pointer
int numerator();
// The mouse pointer in logical units.
void pointer_logical(int* x, int* y);

// The dispatcher's view handler: keys come as actions from 0x0D on, clicks
// as 0, or 1 for the second press of a double click.
inline void handle_action(int x, int y, int action, void (*key)(int key),
                          void (*click)(int x, int y, int double_click)) {
  if (action >= toolkit::kEnter) {
    key(action);
  } else {
    click(x, y, action == 1 ? 1 : 0);
  }
}

// How a view moves in time: by steps of its own unit (a beat or a measure),
// to the end of the track, and to where the time slider was let go.
struct time_moves {
  void (*step)(int steps);
  void (*to_end)();
  void (*from_slider)();
};
// Right and Left step one unit, Ctrl-Right and Ctrl-Left ten, End goes to
// the end, the slider's key follows the slider. False for any other key.
bool time_key(int key, const time_moves& moves);

// The tool icons of a tool bar: boxes of one size in one or two rows, each
// with its glyph in the note font, grey while its tool is chosen. The icons
// are numbered across the rows, the first row's first.
class tool_icons {
 public:
  static constexpr int kMaxIcons = 24;
  static constexpr int kHeight = 62;
  struct row {
    int x, bottom, count;
  };
  constexpr tool_icons(int width, int glyph_x, row first, row second, char (*glyph)(int icon),
                       bool (*lit)(int icon))
      : width_(width), glyph_x_(glyph_x), rows_{first, second}, glyph_(glyph), lit_(lit) {}

  // The lines between the icons and at both ends of each row.
  void draw_dividers() const;
  void draw(int icon, bool lit);
  // Every icon as its tool stands.
  void draw_all();
  // Only the icons whose state changed since they were drawn.
  void refresh();

 private:
  int count() const { return rows_[0].count + rows_[1].count; }

  int width_, glyph_x_;
  row rows_[2];
  char (*glyph_)(int icon);
  bool (*lit_)(int icon);
  bool shown_lit_[kMaxIcons] = {};
};

// The labels and first values of the note readout both note views' tool
// bars begin with: note, time and the duration's label.
void draw_note_labels(int font);

// ---- note edits of the piano roll and the notation view ----

// Takes an undo copy of the marked tracks; false when the user stopped.
bool save_undo(const char* name);
// Where a record at `time` goes in a track: after those before it.
store::event_rec* insert_point(store::track_rec& t, uint32_t time);
// Inserts a record into the current track under the undo name "INSERT".
// An empty track is created first, and Undo then deletes it. False when
// nothing went in (the track could not be made, the user stopped the undo
// copy, or the array is full).
bool insert_record(const store::event_rec& r);
// A note's new length and velocity; the track's end and the song's highest
// time move out when the note now ends after them.
void set_note_data(store::track_rec& t, store::event_rec* p, int duration, int velocity);

}  // namespace editors::graphic
