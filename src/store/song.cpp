#include "store/song.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "platform/memory.h"
#include "store/debug.h"
#include "store/goto.h"
#include "store/report.h"

namespace store {

event_rec* data_top = nullptr;
event_rec* data_end = nullptr;
uint32_t data_array_size = 0;
uint32_t main_size_in_bytes = 0;
event_rec* data_high = nullptr;

song_desc sd;
track_row tc[kNumTracks];
track_row tl;
channel_strip ssc[16];

uint16_t tpb = 120;
uint16_t tpm = 480;

const int16_t time_sig_num_table[sizeof_time_sig_table] = {2, 3, 2, 3,  4,  5,  6, 7, 3, 5,
                                                           6, 7, 9, 10, 11, 12, 6, 9, 24};
const int16_t time_sig_den_table[sizeof_time_sig_table] = {2, 2, 4, 4, 4, 4, 4,  4,  8, 8,
                                                           8, 8, 8, 8, 8, 8, 16, 16, 16};

char current_file[21] = "NONE";
int16_t FILE_LOADED = 0;
int16_t TRACKDATA = 0;
int16_t current_track = 1;
int16_t first_track = 1;
uint8_t selected_tracks[kNumTracks];

std::atomic<event_rec*> trkp[kNumTracks];
std::atomic<int16_t> num_act_trks{0};
std::atomic<int16_t> tracks_left{0};

event_rec td;
event_rec* eventp = nullptr;

uint32_t records_serial = 0;

uint32_t array_records_for(uint64_t free_bytes) {
  // Half the free memory, in 32-bit arithmetic; a budget past 8 GiB is
  // taken as the most that arithmetic can count.
  uint64_t half = free_bytes / 2;
  if (half > UINT32_MAX) half = UINT32_MAX;
  uint32_t records = uint32_t(half) / 9;
  return records < 2 + 3 ? 0 : records - 2;
}

int alloc_event_array_records(uint32_t records) {
  if (records < 3 || uint64_t(records) * sizeof(event_rec) > UINT32_MAX) return 0;
  free_event_array();
  void* block = heap_reserve(size_t(records) * sizeof(event_rec));
  if (!block) return 0;
  data_top = data_high = static_cast<event_rec*>(block);
  data_array_size = records;
  main_size_in_bytes = records * uint32_t(sizeof(event_rec));
  data_end = data_top + records;
  return 1;
}

int alloc_event_array() {
  return alloc_event_array_records(array_records_for(platform::free_far_memory()));
}

void free_event_array() {
  heap_free(data_top);
  data_top = data_end = data_high = nullptr;
  data_array_size = main_size_in_bytes = 0;
  for (track_rec& t : sd.tracks) t.start_td = t.end_td = nullptr;
  sd.next_free = nullptr;
  for (auto& p : trkp) p.store(nullptr, std::memory_order_relaxed);
}

void set_time_base() {
  // A denominator outside the table's powers of two would divide by zero
  // or leave no ticks per beat; such a song is counted in quarters.
  int16_t den = sd.denominator;
  if (den <= 0 || den > 16) den = 4;
  tpb = uint16_t(4.0 / den * kTicksPerQuarter);
  int num = sd.numerator > 0 ? sd.numerator : 4;
  tpm = uint16_t(tpb * num);
}

void reset_track_rows() {
  for (track_row& r : tc) {
    r = track_row{};
    r.bank = 128;
  }
  tc[1].current_mark = 1;
}

void reset_channel_strips() {
  for (channel_strip& s : ssc) s = channel_strip{100, 1, 0, 64, 0, 0};
}

void init_globals() {
  now_time = from_time = thru_time = 0;
  std::strcpy(current_file, "NONE");
  current_track = first_track = 1;
  TRACKDATA = 0;
  report.reset_view_positions();
}

namespace {

// The empty-slot pattern, copied a block at a time: memcpy keeps pace
// with the memory where a record-by-record loop of 9-byte stores does not.
void fill_empty(event_rec* at, size_t count) {
  static const auto kBlock = [] {
    std::array<event_rec, 512> b;
    b.fill(event_rec{kEmptySlotTime, 0, 0xFF, 0xFF, 0xFF});
    return b;
  }();
  while (count) {
    size_t n = std::min(count, kBlock.size());
    std::memcpy(static_cast<void*>(at), kBlock.data(), n * sizeof(event_rec));
    at += n;
    count -= n;
  }
}

}  // namespace

void raise_high_water(event_rec* end) {
  if (!data_top || end <= data_high || end > data_end) return;
  event_rec* mark = end + std::min<ptrdiff_t>(kFillAhead, data_end - end);
  fill_empty(end, size_t(mark - end));
  data_high = mark;
}

void clear_tracks() {
  if (data_top) {
    // Only what the last song reached is cleared; the pages past the
    // first step go back to the machine, so a small song after a big one
    // holds no more memory than it needs.
    event_rec* first_step = data_top + std::min(data_array_size, kFillAhead);
    if (data_high > first_step)
      platform::far_discard(first_step, size_t(data_high - first_step) * sizeof(event_rec));
    fill_empty(data_top, size_t(first_step - data_top));
    data_high = first_step;
  }
  for (track_rec& t : sd.tracks) t.start_td = nullptr;
  records_changed();
  std::memset(selected_tracks, 0, sizeof selected_tracks);
}

void init_struct() {
  std::strcpy(sd.title, "UNTITLED");
  sd.clocks_per_click = 24;
  sd.tempo = 100;
  sd.key_sig = 0;
  sd.reserved = 0;
  sd.numerator = 4;
  sd.denominator = 4;
  sd.num_tracks = 1;
  sd.highest_time = 0;
  for (track_rec& t : sd.tracks) {
    t = track_rec{};
    t.bank = 128;
  }
  report.show_measures("    0");
  track_rec& c = sd.tracks[0];
  std::strcpy(c.name, "Conductor");
  c.active = 1;
  c.num_events = 3;
  if (data_top) {
    data_top[0] = event_rec{0, 0, 0xE0, uint8_t(sd.tempo), 0xFF};
    data_top[1] = event_rec{0, 0, 0xE6, uint8_t(sd.numerator), 0xFF};
    data_top[2] = event_rec{0, 0, kEndOfTrack, 0xFF, 0xFF};
    c.start_td = data_top;
    c.end_td = data_top + 2;
    sd.next_free = data_top + 3;
  }
  report.clear_pending_programs();
  report.clear_piano_selection();
  report.clear_track_screen();
  report.clear_slider_screen();
}

void put_active_tracks() {
  for (int i = 1; i < sd.num_tracks && i < kNumTracks; ++i) sd.tracks[i].active = 1;
}

int get_active_tracks() {
  int16_t highest = 0, count = 0;
  trkp[0].store(sd.tracks[0].start_td, std::memory_order_relaxed);
  for (int i = 1; i < kNumTracks; ++i) {
    event_rec* s = sd.tracks[i].start_td;
    trkp[i].store(s, std::memory_order_relaxed);
    if (s) {
      highest = int16_t(i);
      ++count;
    }
  }
  num_act_trks.store(highest, std::memory_order_relaxed);
  tracks_left.store(count, std::memory_order_relaxed);
  return highest;
}

void find_highest_time() {
  records_changed();
  uint32_t highest = 0;
  for (track_rec& t : sd.tracks) {
    if (t.active != 1 || t.num_events == 0 || !t.start_td) continue;
    t.highest_time = t.start_td[t.num_events - 1].time;
    if (t.highest_time > highest) highest = t.highest_time;
  }
  sd.highest_time = highest;
  char text[16];
  std::snprintf(text, sizeof text, "%5u", unsigned(highest / (tpm ? tpm : 1) + 1));
  report.show_measures(text);
  FILE_LOADED = 1;
}

void init_new_seq() {
  ++song_serial;
  report.clear_menus();
  init_globals();
  report.undo_clear_all();
  clear_tracks();
  init_struct();
  report.set_popup_defaults();
  get_active_tracks();
  set_time_base();
  report.select_track_1();
  report.draw_status_area();
  report.show_used();
  report.setup_note_table();
  report.show_now_time();
  mark_song_saved();
}

void new_seq() {
  if (!may_replace_song()) return;
  init_new_seq();
  report.draw_screen();
  FILE_LOADED = 0;
}

namespace {

// FNV-1a over 64-bit words in four interleaved lanes (a single chain waits
// on each multiply: four keep the multiplier busy), each step folding the
// high bits back down (a multiply alone never carries them lower, so two
// flipped top bits would cancel). Every step is one-to-one in both the
// lane and the word, and the lanes are folded together the same way, so
// any single changed word changes the digest. Ten million events take a
// few milliseconds.
class digest {
 public:
  void add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Four named lanes: as an array the compiler turns them into vector
    // code that has no 64-bit multiply and runs slower than one chain.
    uint64_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];
    for (; size >= 32; p += 32, size -= 32) {
      mix(a, word(p));
      mix(b, word(p + 8));
      mix(c, word(p + 16));
      mix(d, word(p + 24));
    }
    h_[0] = a, h_[1] = b, h_[2] = c, h_[3] = d;
    for (; size >= 8; p += 8, size -= 8) mix(h_[0], word(p));
    uint64_t tail = 0;
    std::memcpy(&tail, p, size);
    mix(h_[0], tail ^ (uint64_t(size) << 56));
  }
  template <typename T>
  void add(const T& value) {
    add(&value, sizeof value);
  }
  uint64_t value() const {
    uint64_t h = h_[0];
    for (int i = 1; i < 4; ++i) mix(h, h_[i]);
    return h;
  }

 private:
  static uint64_t word(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static void mix(uint64_t& h, uint64_t w) {
    h = (h ^ w) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  uint64_t h_[4] = {0xCBF29CE484222325ull, 1, 2, 3};
};

// The song's two halves as last loaded or saved.
uint64_t saved_events = 0, saved_settings = 0;

uint64_t events_digest() {
  digest d;
  for (int n = 0; n < kNumTracks; ++n) {
    const track_rec& t = sd.tracks[n];
    if (!t.start_td || !t.num_events) continue;
    d.add(n);
    d.add(t.num_events);
    d.add(t.start_td, size_t(t.num_events) * sizeof(event_rec));
  }
  return d.value();
}

// The settings of every track that differ from a fresh track's (silent
// without data, playing with it): making a track by recording or pasting
// is a change of its events only, while a setting made on an empty row is
// kept once the track is recorded.
uint64_t settings_digest() {
  digest d;
  d.add(sd.title, strnlen(sd.title, sizeof sd.title));
  for (int16_t v :
       {sd.clocks_per_click, sd.tempo, sd.key_sig, sd.reserved, sd.numerator, sd.denominator})
    d.add(v);
  d.add(ssc);
  for (int n = 0; n < kNumTracks; ++n) {
    const track_rec& t = sd.tracks[n];
    const int16_t fresh_play = t.start_td ? 1 : 0;
    const int16_t values[] = {int16_t(t.solo), int16_t(t.play - fresh_play),
                              t.transpose,     t.velocity,
                              t.reserved1,     t.reserved2,
                              t.channel,       int16_t(t.bank - 128),
                              t.patch};
    if (!t.name[0] &&
        std::all_of(std::begin(values), std::end(values), [](int16_t v) { return v == 0; }))
      continue;
    d.add(n);
    d.add(t.name, strnlen(t.name, sizeof t.name));
    d.add(values);
  }
  return d.value();
}

}  // namespace

uint32_t song_serial = 0;

uint64_t song_fingerprint() {
  uint64_t f;
  song_changed(&f);
  return f;
}

void mark_song_saved() {
  saved_events = events_digest();
  saved_settings = settings_digest();
}

// Every change to the events goes through find_highest_time, which sets
// FILE_LOADED; the settings are edited in many places and are compared.
void forget_saved_song() {
  saved_settings = ~settings_digest();
}

bool song_changed(uint64_t* fingerprint) {
  const uint64_t events = events_digest(), settings = settings_digest();
  if (fingerprint) *fingerprint = events * 31 + settings;
  return (FILE_LOADED == 1 && events != saved_events) || settings != saved_settings;
}

bool may_replace_song() {
  if (song_changed()) return report.save_changes() == 1;
  return FILE_LOADED != 1 || report.msg_load_warning() == 1;
}

void track_to_row(const track_rec& t, track_row& row) {
  std::memcpy(row.name, t.name, sizeof row.name);
  row.current_mark = t.current_mark;
  row.solo = t.solo;
  row.play = t.play;
  row.transpose = t.transpose;
  row.velocity = t.velocity;
  row.reserved1 = t.reserved1;
  row.reserved2 = t.reserved2;
  row.channel = t.channel;
  row.bank = t.bank;
  row.patch = t.patch;
}

namespace {

// What a look at a track's run found, and for which run and serial.
struct order_seen {
  uint32_t serial;
  const event_rec* start;
  const event_rec* end;
  bool known;
  bool in_order;
};
order_seen order_cache[kNumTracks];

const track_rec* track_with_data(int track) {
  if (track < 0 || track >= kNumTracks || !sd.tracks[track].start_td) return nullptr;
  return &sd.tracks[track];
}

bool earlier(const event_rec& a, const event_rec& b) {
  return a.time < b.time;
}

}  // namespace

bool track_in_order(int track) {
  const track_rec* t = track_with_data(track);
  if (!t) return false;
  order_seen& seen = order_cache[track];
  if (!seen.known || seen.serial != records_serial || seen.start != t->start_td ||
      seen.end != t->end_td)
    seen = {records_serial, t->start_td, t->end_td, true,
            std::is_sorted(t->start_td, t->end_td, earlier)};
  return seen.in_order;
}

event_rec* first_at_or_after(int track, uint32_t time) {
  const track_rec* t = track_with_data(track);
  if (!t) return nullptr;
  auto before = [time](const event_rec& r) { return r.time < time; };
  if (track_in_order(track)) return std::partition_point(t->start_td, t->end_td, before);
  event_rec* p = t->start_td;
  while (p != t->end_td && before(*p)) ++p;
  return p;
}

}  // namespace store
