// The small commands on the current track and on the song's settings:
// copy, kill and change the current track, key and time signature, the
// velocity of notes entered by hand and the channel recorded input is
// forced onto. None of them saves undo data.
#pragma once
#include <cstdint>

namespace edit {

// Velocity of the notes the piano roll and the notation view enter.
extern int16_t default_velocity;

void do_copy_track();
void do_kill();
void do_change();
void do_key_sig();
void do_time_sig();
void do_set_velocity_default();
void do_channel_bump();

// What Change does on OK: `track` becomes the current track, and the
// page scrolls to it when it lies outside the rows shown.
void change_current_track(int track);

}  // namespace edit
