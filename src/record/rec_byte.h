// Recording: incoming MIDI collected into messages inside the tick, stored
// with their timing in a flat buffer, echoed (MIDI thru), and after the
// take turned into events with durations in a track.
#pragma once
#include <atomic>
#include <cstdint>

#include "store/song.h"

namespace record {

// Record buffer.
extern uint8_t* recbuff;
extern uint32_t recbuff_size;  // usable bytes; the block is 1024 larger
extern uint32_t recbuff_ptr;   // next byte to write
extern std::atomic<int16_t> recbuff_full_flag;
extern uint32_t tracksize;  // after the take: where the closing 0xFC lies

// Settings (changed by dialogs while stopped).
extern std::atomic<uint8_t> poly_after_filter, controller_filter, program_filter, chan_after_filter,
    pitch_bend_filter;
extern std::atomic<int16_t> channel_bump;
// Misc > MIDI THRU: incoming channel messages are echoed to the output.
extern std::atomic<int16_t> midi_thru_mode;  // 0 off, 1..16 force to that channel

// Tick side.
void rec_byte(int byte);
void record_event();
int check_record_filter(uint8_t status);
// Forgets any message half collected (the interface was reset).
void reset_collector();

// Foreground side.
int allocate_recbuff();  // 0, or -1 after the memory message
void free_recbuff();
uint32_t num_bytes_recorded();
// After the stop: ends the take with a time byte 0 and 0xFC.
void close_take();
int check_for_real_data();  // 0 data to keep, -1 nothing
int convert_rec_to_track(int track);
int get_recorded_event(uint32_t* time);
int read_next_rec_event(uint32_t* position, uint32_t* delta, uint8_t* status, uint8_t* data1,
                        uint8_t* data2);
// The time stamp of n ticks: one 0xF8 per 240, then the rest. Returns the
// bytes written (at most `room`; 0 when they do not fit).
int put_time_stamp(uint32_t ticks, uint8_t* out, uint32_t room);

// Control moves made in the mixer while recording, kept beside the take
// and merged into its track after the recorded MIDI. The mixer stores them
// with record_slider_event; with no array (none allocated, or already
// freed) a take simply has none.
extern store::event_rec* slider_events;  // unused entries have time 0xFFFFFFFF
extern uint32_t slider_array_size;
extern uint32_t slider_array_count;
int allocate_slider_array();  // 0, or -1 after the memory message
void free_slider_array();
// While recording: the move at the current song position. The last entry
// filled shows "Sequence data array out of space"; later moves are dropped.
void record_slider_event(uint8_t status, uint8_t controller, uint8_t value);

// Commands.
void record();
void do_filter();
int do_record_choices();  // -1 Cancel, 0 merge, 1 next empty track

}  // namespace record
