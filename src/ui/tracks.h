// The track page shared by the dispatcher and the track and measure views:
// which track is in the first row and in which row the current track lies.
// The current and first tracks themselves are the song's (store/song.h).
#pragma once
#include <cstdint>

namespace ui {

inline constexpr int tracks_per_page = 12;
extern int16_t track_page_vpos;  // row of the current track, 1..12

}  // namespace ui
