// The event list: the records of the current track, twelve lines at a
// time, each field editable in place, with Insert and Delete. The selected
// record (the red arrow) and the now time move together: moving through
// the list sets the now time, and the list is entered at the now time.
#pragma once
#include <cstdint>

#include "store/goto.h"
#include "store/song.h"
#include "toolkit/keys.h"
#include "views/track.h"

namespace views {

inline constexpr int event_space = 53;  // line pitch
inline constexpr int kEventLines = 12;
inline constexpr int MEVENT_TABLE_SIZE = 7;

// The kinds of record by (status >> 4) & 7; entry 0 is the list type.
extern const char* const mevent_table[MEVENT_TABLE_SIZE];
// Note names in the long form (" C3 ( 60)") as a choice list, entry n + 1
// for note n; follows the names the key signature chose.
extern const char* ev_note_table[129];

// Columns of the list, left to right.
enum : int {
  kEvArrow = 0,
  kEvTrack = 1,
  kEvChannel = 2,
  kEvTime = 3,
  kEvKind = 4,
  kEvData1 = 5,
  kEvData2 = 6,
  kEvDuration = 7,
};

struct ev_field_table {
  tv_field f[8];
  int16_t count;
  int16_t left, right, top, bottom;
};
extern ev_field_table evf;

// What each line shows: its record's time (store::kEmptySlotTime for an
// empty line), track and record.
struct event_line_ref {
  uint32_t time;
  int16_t track;
  store::event_rec* ptr;
};
extern event_line_ref evt[kEventLines];

// A line's fields as text, and the edit buffer of the same layout.
inline constexpr int16_t kNoValue = 0x7FFF;
struct event_edit {
  int16_t track;
  int16_t channel;  // 1..16
  // Wider than the eleven characters of a time below measure 10000, so a
  // later measure keeps its exact time through an edit.
  char time[store::kTimeTextSize];
  char kind[11];
  char data1[11];
  int16_t data2;     // kNoValue when the kind shows none
  int16_t duration;  // kNoValue for all but notes
};
extern event_edit es[kEventLines];
extern event_edit ev_edit;

extern store::event_rec* event_ptr;      // the selected record
extern store::event_rec* top_event_ptr;  // the record on line 1
extern int16_t event_num;                // line of the selected record, 1..12
extern int16_t old_event_row, old_event_col;
extern int16_t ev_cursor_col;  // column of the cursor box, 2..7

inline int event_ypos(int line) {
  return starting_ypos - event_space * (line - 1);
}

void draw_event();
void draw_event_scrn(int font);
void disp_event_data(int font);
// 0, or -1 at the end-of-track record or an empty slot.
int draw_event_line(int line, store::event_rec* record);
// x, y logical and action 0 single / 1 double click; or a key with
// x = y = 0: Enter, "+", "-", Left, Right, Up, Down, PgUp, PgDn, End,
// Insert, Delete.
void do_event_view(int x, int y, int font, int action);
void scroll_back_event_view(int font);
void scroll_forward_event_view(int font);
void disp_arrow_middle(int font);
void erase_event_box();
void check_num_events();

int data_to_pitch_bend(int lsb, int msb);
void pitch_bend_to_data(int* lsb, int* msb, int value);

// The transport's calls while it runs and after the stop: the arrow
// follows the now time when the current track played a record.
void event_follow(bool led_flag);
void event_after_stop();
// A new song: the list starts again from the first record.
void reset_event_view();

}  // namespace views
