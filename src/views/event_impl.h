// What the event list's view and editing halves share: the kinds of
// record and the helpers both move through the track and redraw with.
#pragma once
#include <cstdint>

#include "store/song.h"
#include "views/event.h"

namespace views::ev {

// Colours of the kinds' names, by kind.
inline constexpr int kKindColour[MEVENT_TABLE_SIZE] = {0, 0, 13, 1, 9, 4, 5};
enum : int { kNote = 1, kPolyAft = 2, kControl = 3, kPatch = 4, kChanAft = 5, kPitchBend = 6 };

int current();
store::track_rec& cur();
bool has_data();
store::event_rec* first_shown_from(store::event_rec* p);
int kind_named(const char* name);
bool note_named(int kind);
int arrows_x(const tv_field& f);
void move_box(int line, int col);
void clamp_cursor(const store::event_rec* p);
void place_at(store::event_rec* p, int f);
void check_pointers(int f);
void now_to_arrow();
void redraw(int f);

// The editing half.
bool put_edit(store::event_rec* p, const event_edit& e);
void changed();
bool snapshot(int col);
void key_insert(int f);
void key_delete(int f);
void number_cell(int col, int line, int x, int y, int action, int f);

}  // namespace views::ev
