// What the piano roll's drawing and editing halves share: the tool bar's
// places and the helpers both draw and read the page with.
#pragma once
#include <cstdint>

#include "core/screen.h"
#include "editors/graphic.h"
#include "editors/piano.h"
#include "store/song.h"
#include "toolkit/events.h"

namespace editors::pv {

inline constexpr const char* kModule = "PIANO";
using core::kPianoView;
inline constexpr int kOverview = 4;
inline constexpr int kMiddleY = 889;  // divides the tool bar's label and value rows
inline constexpr int kLabelY = 895, kValueY = 865;
inline constexpr int kIconX = 700, kIconW = 46, kIcons = 12;
inline constexpr int kDurationX = 380;

// Every drawing sequence runs with the mouse pointer hidden.
using toolkit::hidden_pointer;

int ticks_per_beat();
store::track_rec& current();
int row_bottom(int note);
// Where a record starting at `time` lies on a page: false before it.
bool note_x(uint32_t time, int32_t first_beat, int64_t* x);
int note_width(uint32_t duration);
void draw_note_box(const sel_rec& s, int x, int y, int w);
void show_overflow(bool over);
int first_free_sel();
// Registers a note record in entry i and draws it.
void put_note(int i, const store::event_rec& r, int64_t x);
void redraw_page();

}  // namespace editors::pv
