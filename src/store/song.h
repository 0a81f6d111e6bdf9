// The song in memory: the event array, the track table, the song
// descriptor and the song-wide globals every other module works on.
#pragma once
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace store {

static_assert(std::endian::native == std::endian::little,
              "event records are written to files byte for byte");

// One record of the event array, written to the native file as it lies.
struct __attribute__((packed)) event_rec {
  uint32_t time;      // absolute ticks
  uint16_t duration;  // notes only
  uint8_t status;     // 0x90..0xEF, or 0xFC for end of track
  uint8_t data1;
  uint8_t data2;
};
static_assert(sizeof(event_rec) == 9);

inline constexpr uint8_t kEndOfTrack = 0xFC;
inline constexpr uint32_t kEmptySlotTime = 0xFFFFFFFF;
inline constexpr int kNumTracks = 73;  // 0 is the conductor
inline constexpr int kTicksPerQuarter = 120;

struct track_rec {
  char name[21];
  uint8_t current_mark;
  uint8_t active;
  uint8_t solo;
  uint8_t play;
  int16_t transpose;
  int16_t velocity;
  int16_t reserved1;
  int16_t reserved2;
  int16_t channel;
  int16_t bank;
  int16_t patch;
  uint32_t highest_time;
  uint32_t num_events;  // end record included
  event_rec* start_td;  // null: the track holds no data
  event_rec* end_td;
};

struct song_desc {
  char version[21];
  char title[33];
  int16_t clocks_per_click;
  int16_t tempo;
  int16_t key_sig;
  int16_t reserved;
  int16_t numerator;
  int16_t denominator;
  int16_t num_tracks;  // tracks holding data, conductor included
  uint32_t highest_time;
  track_rec tracks[kNumTracks];
  event_rec* next_free;
};

// The track view's working copy of a track's settings.
struct track_row {
  char name[21];
  int16_t current_mark;
  int16_t solo;
  int16_t play;
  int16_t transpose;
  int16_t velocity;
  int16_t reserved1;
  int16_t reserved2;
  int16_t channel;
  int16_t bank;
  int16_t patch;
};

struct channel_strip {
  int16_t volume;
  int16_t play;
  int16_t solo;
  int16_t pan;
  int16_t reverb;
  int16_t chorus;
};

// The event array: one block taken at start-up, never moved.
extern event_rec* data_top;
extern event_rec* data_end;
extern uint32_t data_array_size;     // records
extern uint32_t main_size_in_bytes;  // data_array_size * 9
// The high-water mark. The array is reserved address space: from here to
// data_end every byte is still zero, as the machine first hands it out,
// and costs no memory; below it each record is song data or, from
// sd.next_free on, an empty slot. It moves up with the song in steps of
// kFillAhead records, and clear_tracks brings it back down.
extern event_rec* data_high;
inline constexpr uint32_t kFillAhead = 32768;

extern song_desc sd;
extern track_row tc[kNumTracks];
extern track_row tl;
extern channel_strip ssc[16];

extern uint16_t tpb;  // ticks per beat
extern uint16_t tpm;  // ticks per measure

inline constexpr int sizeof_time_sig_table = 19;
extern const int16_t time_sig_num_table[sizeof_time_sig_table];
extern const int16_t time_sig_den_table[sizeof_time_sig_table];

extern char current_file[21];  // as much of the name as the status line shows
extern int16_t FILE_LOADED;    // the song has changed since New
extern int16_t TRACKDATA;
extern int16_t current_track;
extern int16_t first_track;
extern uint8_t selected_tracks[kNumTracks];  // bit 0 current, bit 1 marked

// Play positions: the tick walks them while the transport runs.
extern std::atomic<event_rec*> trkp[kNumTracks];
extern std::atomic<int16_t> num_act_trks;
extern std::atomic<int16_t> tracks_left;

extern event_rec td;       // the readers' staging record
extern event_rec* eventp;  // the readers' load cursor

// Takes the event array from half of the free far memory. 1 when done,
// 0 when there is not enough memory (the caller reports it).
int alloc_event_array();
// The same with a given number of records (at least 3, for the conductor).
int alloc_event_array_records(uint32_t records);
void free_event_array();
// Records the array would hold for a budget of free bytes; 0 when too few.
uint32_t array_records_for(uint64_t free_bytes);

void init_new_seq();
void new_seq();

// Whether the song differs from what was last loaded, saved or made new:
// its events (once FILE_LOADED says they were touched), its settings and
// the mixer; everything a .kmf file keeps but the current-track mark.
// Going back to the saved state by editing or Undo counts as unchanged.
// With `fingerprint`, also song_fingerprint() from the same reading.
bool song_changed(uint64_t* fingerprint = nullptr);
// The song as it is now is the saved one (after a load, a save or New).
void mark_song_saved();
// The song is not the saved one whatever it holds (work recovered from a
// copy).
void forget_saved_song();
// A digest of the whole song, events and settings.
uint64_t song_fingerprint();
// Counts the songs made since start (init_new_seq): a file name or a
// question kept for one song is not taken for the next.
extern uint32_t song_serial;
// Before the song is replaced by New or Open: a changed song asks
// report.save_changes (Save, Don't save or Cancel); an unchanged one asks
// the load warning while FILE_LOADED is 1. True to go on.
bool may_replace_song();
void init_globals();
void init_struct();
void clear_tracks();
// Whatever writes the array past sd.next_free calls this with the end of
// what it writes (before or after writing): the mark then lies past `end`,
// with empty slots from `end` up to it.
void raise_high_water(event_rec* end);
inline void extend_high_water(event_rec* end) {
  if (end > data_high) raise_high_water(end);
}
// Moves on with every change to the records' times or places: each change
// the store makes to the array, clear_tracks, find_highest_time and the
// consistency check. Code that writes record times itself (a reader, an
// in-place transform, undo) runs one of those before the views draw again,
// so what track_in_order learnt from a look at a track holds until then.
extern uint32_t records_serial;
inline void records_changed() {
  ++records_serial;
}
// Whether the records of `track` before its end record lie in time order.
// Every edit leaves a track so; a file read as it lies can hold a track
// out of order. One look at the whole run answers until records_changed.
// False for a track without data.
bool track_in_order(int track);
// The first record of `track` whose time is not before `time`, or its end
// record; null when the track holds no data or the number is out of range.
// It is the record a walk from start_td finds, in as many steps as halving
// the run takes when the track lies in time order.
event_rec* first_at_or_after(int track, uint32_t time);
// Where a walk for the notes still sounding at `time` may begin: no
// duration passes 65535 ticks, so every record before it has ended by then.
inline event_rec* first_reaching(int track, uint32_t time) {
  return first_at_or_after(track, time > UINT16_MAX ? time - UINT16_MAX : 0);
}
void put_active_tracks();
int get_active_tracks();
void find_highest_time();

// tpb and tpm from sd.numerator and sd.denominator.
void set_time_base();
// The empty-song values of the settings rows and channel strips.
void reset_track_rows();
// A track's name, current mark and settings into its settings row.
void track_to_row(const track_rec& t, track_row& row);
void reset_channel_strips();

}  // namespace store
