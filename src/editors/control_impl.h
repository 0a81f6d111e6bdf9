// What the graph views' drawing and editing halves share: the places on
// screen and the helpers both read the page with.
#pragma once
#include <cstdint>

#include "editors/control.h"
#include "editors/graphic.h"
#include "store/song.h"
#include "toolkit/events.h"

namespace editors::cv {

inline constexpr const char* kModule = "CONTROL";
inline constexpr int kRight = gv_x0 + gv_width;  // 1150
inline constexpr int kTop = gv_y0 + gv_height;   // 800
inline constexpr int kMiddleY = 889;
inline constexpr int kValueY = 865, kLabelY = 895;
inline constexpr int kPointerY = 256;
inline constexpr int kStripBottom = 810, kStripTop = 842;
inline constexpr int kSelectorX = 1050, kSelectorY = 880;

// Every drawing sequence runs with the mouse pointer hidden.
using toolkit::hidden_pointer;

int measure_ticks();
const zt_rec& zoom();
store::track_rec* current();
const store::event_rec* page_hint();
void compute_scale();
// Pitch-bend records for kPitchBend, else that controller's records.
bool is_kind(const store::event_rec& r, int controller);
int view_controller();
// The choice of controller_items holding a controller number, or -1.
int selector_index(int controller);
// The readout of a logical point; nothing off the graph's height.
void readout_at(int x, int y, bool pitch_bend);
void find_start_values();
// Deletes the current track's records of the kind (a controller number or
// kPitchBend) from t1 through t2.
void delete_range(uint32_t t1, uint32_t t2, int controller);
void redraw_page();
// Enters the current view anew with its page where it is.
void enter_again();

}  // namespace editors::cv
