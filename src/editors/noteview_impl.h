// What the notation view's files share: the places on its screen, the key
// and meter it reads the staff by, and the helpers its page, entries and
// editing are drawn and found with.
#pragma once
#include <cstdint>

#include "editors/noteview.h"
#include "editors/piano_impl.h"
#include "store/song.h"

namespace editors::nv {

inline constexpr const char* kModule = "NOTEVIEW";
inline constexpr int kLabelY = 895, kValueY = 865, kMiddleY = 889;
inline constexpr int kIconX = 570, kIconW = 59, kIcons = 17, kRow2X = 983;
inline constexpr int kDurationX = 380;
inline constexpr int kStaffTop = 600, kStaffBottom = 400;
inline constexpr int kMiddleC = 500;

using pv::hidden_pointer;
using pv::show_overflow;

int tpb();
int measure_ticks();
int key_sig();
bool key_ok();
int alteration(int step);
int spelled_step(int note);
void staff_glyph(int x, int y, int colour, char code);
store::track_rec* current();
bool is_rest_record(const store::event_rec& r);

// The tool bar and the editing.
void nv_draw_icon_menu();
// The length of a new note: the chosen value, longer by half with the dot.
int new_note_length();
void insert_at(int x, int y);
void delete_at(int x, int y);
void edit_at(int x, int y, int double_click);

}  // namespace editors::nv
