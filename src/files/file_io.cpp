#include "files/file_io.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "files/kmftomid.h"
#include "files/report.h"
#include "files/tempfile.h"
#include "platform/backup.h"
#include "platform/dos.h"
#include "store/debug.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"

namespace files {

using store::data_top;
using store::event_rec;
using store::eventp;
using store::sd;
using store::td;

char current_path[4096] = "";

namespace {
// The song current_path belongs to: New leaves the old path behind, and
// Save must not write the empty song over the file of the one before.
uint32_t path_song = 0;
// The song whose current_path is a Standard MIDI File read from disk and
// not yet written by Save: the first Save says what it will write.
uint32_t smf_read_song = 0;
// The fingerprint of the song's last copy (autosave), 0 when none was
// written since the song was saved or given up.
uint64_t copied = 0;

// Set by a reader that refused the file but left the empty song (SMPTE
// times, a full array): Save must then not write that empty song over the
// file it came from.
bool load_refused;

// What a load could not take from the file, told once it is done so that
// nobody saves the song over the file believing it whole.
struct left_out_parts {
  int tracks = 0;       // track chunks not read
  uint64_t events = 0;  // events in them
  int cut = 0;          // tracks read up to a damaged event
} left_out;

// ---- SMF times ----

// File units to ticks: units * 120 / division, with the fraction reduced so
// that the usual divisions (96, 240, 480, 960 ...) need only a shift.
struct time_scale {
  uint32_t num = 1;
  uint32_t den = 1;
  int shift = 0;
  bool pow2 = true;
} scale;

void set_scale(uint16_t division) {
  uint32_t g = std::gcd(uint32_t(store::kTicksPerQuarter), uint32_t(division));
  scale.num = store::kTicksPerQuarter / g;
  scale.den = division / g;
  scale.pow2 = std::has_single_bit(scale.den);
  scale.shift = std::countr_zero(scale.den);
}
inline uint64_t scaled(const time_scale& sc, uint32_t units) {
  uint64_t x = uint64_t(units) * sc.num;
  return sc.pow2 ? x >> sc.shift : x / sc.den;
}
// 0xFFFFFFFF marks an empty slot, so the latest time a record may have is
// one less.
inline uint32_t to_ticks(const time_scale& sc, uint32_t units) {
  uint64_t t = scaled(sc, units);
  return t > 0xFFFFFFFEu ? 0xFFFFFFFEu : uint32_t(t);
}
inline uint32_t to_ticks(uint32_t units) {
  return to_ticks(scale, units);
}
inline uint16_t to_duration(const time_scale& sc, uint32_t units) {
  uint64_t d = scaled(sc, units);
  return d > 0xFFFF ? 0xFFFF : uint16_t(d);
}

// ---- note pairing ----
//
// A note-on is stored at once, before its note-off is known. Until then its
// record keeps the note-on's time in file units, and its duration, status
// and data1 bytes (which the list it is on implies) hold a link to the
// previous note-on of the same channel and key still waiting. A note-off
// ends every note-on waiting on its key: each takes the first matching
// note-off after it, so overlapping notes of one key share it. Whatever
// still waits at the end of the track runs to the last event before the end.

int reading_track;               // track number being filled
uint32_t pending_head[16][128];  // record index + 1 of the newest waiting note-on
uint32_t pending_count;

// The per-event readers pass the array's top and the time scale in, as a
// record's bytes may alias any global and would make them reload these.
[[gnu::always_inline]] inline void end_notes(event_rec* top, const time_scale& sc, uint32_t head,
                                             uint8_t ch, uint8_t key, uint32_t off_units) {
  for (uint32_t i = head; i != 0;) {
    event_rec& r = top[i - 1];
    uint32_t next = uint32_t(r.duration) | uint32_t(r.status) << 16 | uint32_t(r.data1) << 24;
    uint32_t on = r.time;
    r.time = to_ticks(sc, on);
    r.duration = to_duration(sc, off_units - on);
    r.status = uint8_t(0x90 | ch);
    r.data1 = key;
    --pending_count;
    i = next;
  }
}

[[gnu::always_inline]] inline void note_off(event_rec* top, const time_scale& sc, uint8_t ch,
                                            uint8_t key, uint32_t units) {
  uint32_t& head = pending_head[ch][key];
  if (head) {
    end_notes(top, sc, head, ch, key, units);
    head = 0;
  }
}

void end_all_notes(uint32_t units) {
  const time_scale sc = scale;
  for (uint8_t ch = 0; ch < 16 && pending_count; ++ch)
    for (uint8_t key = 0; key < 128; ++key) note_off(data_top, sc, ch, key, units);
}

// A channel message at file time `units`: 1 when it gives a record for
// `out`, to be stored at `at`; 0 for a note-off, which ends the notes
// waiting on its key instead.
[[gnu::always_inline]] inline int channel_event(event_rec* top, const time_scale& sc,
                                                uint8_t status, uint8_t d1, uint8_t d2,
                                                uint32_t units, event_rec& out,
                                                const event_rec* at) {
  uint8_t hi = status & 0xF0, ch = status & 0x0F;
  if (hi == 0x80 || (hi == 0x90 && d2 == 0)) {
    note_off(top, sc, ch, d1, units);
    return 0;
  }
  if (hi == 0x90) {
    uint32_t& head = pending_head[ch][d1];
    uint32_t link = head;
    out = event_rec{units, uint16_t(link), uint8_t(link >> 16), uint8_t(link >> 24), d2};
    head = uint32_t(at - top) + 1;
    ++pending_count;
    return 1;
  }
  out = event_rec{to_ticks(sc, units), 0, status, d1, d2};
  return 1;
}

void copy_text(char* target, size_t max, const uint8_t* data, uint32_t length) {
  size_t n = 0;
  while (n < max && n < length && data[n]) {
    target[n] = char(data[n]);
    ++n;
  }
  target[n] = 0;
}

// Tempo, meter and key are the song's as it starts: of each, the event with
// the earliest time counts, and of several at that time the last read. A
// closing ritardando or a key change near the end does not become the
// whole song's.
struct song_start_setting {
  uint32_t at = 0xFFFFFFFF;  // file time of the event taken (times saturate there)
  // Whether an event at `units` replaces what was taken so far.
  bool wins(uint32_t units) {
    if (units > at) return false;
    at = units;
    return true;
  }
};
song_start_setting tempo_set, meter_set, key_set;

bool valid_meter(int num, int den) {
  for (int i = 0; i < store::sizeof_time_sig_table; ++i)
    if (store::time_sig_num_table[i] == num && store::time_sig_den_table[i] == den) return true;
  return false;
}

// Tempo (0x51), meter (0x58) and key (0x59) events at file time `units`.
void song_setting(uint8_t type, const uint8_t* data, uint32_t length, uint32_t units) {
  if (type == 0x51 && length >= 3 && tempo_set.wins(units)) {
    uint32_t us = uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2];
    uint32_t bpm = us ? 60000000u / us : 240;
    sd.tempo = int16_t(bpm < 8 ? 8 : bpm > 240 ? 240 : bpm);
  } else if (type == 0x58 && length >= 3 && meter_set.wins(units)) {
    int num = data[0];
    int den = data[1] <= 14 ? 1 << data[1] : 0;
    if (!valid_meter(num, den)) num = den = 4;
    sd.numerator = int16_t(num);
    sd.denominator = int16_t(den);
    sd.clocks_per_click = data[2];
  } else if (type == 0x59 && length >= 1) {
    // Sharps (above 0) or flats (below); keys beyond seven have no name to
    // show and do not count.
    const int sf = data[0] < 0x80 ? data[0] : data[0] - 256;
    if (sf >= -7 && sf <= 7 && key_set.wins(units)) sd.key_sig = int16_t(sf);
  }
}

int meta_event(uint8_t type, const uint8_t* data, uint32_t length, uint32_t before, uint32_t units,
               event_rec& out) {
  switch (type) {
    case 0x01:
    case 0x03: {
      char* target = reading_track == 0 ? sd.title : sd.tracks[reading_track].name;
      size_t max = reading_track == 0 ? 32 : 20;
      if (type == 0x01 && target[0]) return 0;
      copy_text(target, max, data, length);
      return 0;
    }
    case 0x2F:
      end_all_notes(before);
      out = event_rec{to_ticks(units), 0, store::kEndOfTrack, 0xFF, 0xFF};
      return 1;
    case 0x51:
    case 0x58:
    case 0x59:
      song_setting(type, data, length, units);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

namespace {

// The loader's form of get_midi_event: the record goes to `out`, to be
// stored at `at`. Kept apart from the globals td and eventp so that the
// per-event loop works in registers.
inline int midi_event(uint32_t* file_time, smf_track* track, event_rec& out, event_rec* at) {
  int kind;
  uint32_t delta, length;
  uint8_t status = 0;
  const uint8_t* data;
  uint32_t before = *file_time;
  read_next_event(track, &kind, &delta, &status, &data, &length);
  uint32_t units = before + delta;
  if (units < before) units = 0xFFFFFFFF;  // times saturate rather than wrap
  *file_time = units;
  switch (kind) {
    case kind_channel:
      return channel_event(data_top, scale, status, data[0] & 0x7F,
                           length == 2 ? data[1] & 0x7F : 0, units, out, at);
    case kind_meta:
      return meta_event(status, data, length, before, units, out);
    case kind_none:  // the chunk ended without an end-of-track event
      end_all_notes(units);
      out = event_rec{to_ticks(units), 0, store::kEndOfTrack, 0xFF, 0xFF};
      return 1;
    default:
      return 0;
  }
}

// One track chunk's records into the array from `cursor` on, up to the end
// of the track; false when a record would reach `fence` (the array is full).
// Nearly every event of a large file is a channel message after a one-byte
// delta: with four bytes left in the chunk all of it is known to be there,
// so it is read here without a check per byte. Anything else (and the last
// few bytes) goes through the cursor's general reader.
bool read_track_records(smf_track* t, event_rec*& cursor, event_rec* fence) {
  event_rec* const top = data_top;
  const time_scale sc = scale;
  event_rec* at = cursor;
  const uint8_t* p = t->pos;
  const uint8_t* const end = t->end;
  uint8_t status = t->running_status, data_bytes = t->running_length;
  uint32_t units = 0;
  event_rec spare;  // where a record goes that the array has no room for
  for (;;) {
    // Each record is built in its slot: one built aside field by field and
    // then copied whole makes the copy wait for those writes, every event.
    event_rec& r = at < fence ? *at : spare;
    int got;
    if (end - p >= 4 && p[0] < 0x80 && p[1] < 0xF0) {
      uint32_t u = units + p[0];
      units = u < units ? 0xFFFFFFFF : u;
      if (p[1] & 0x80) {
        status = p[1];
        data_bytes = uint8_t(midi_datalng(status));
        ++p;
      }
      uint8_t d1 = p[1] & 0x7F, d2 = data_bytes == 2 ? p[2] & 0x7F : 0;
      p += 1 + data_bytes;
      got = channel_event(top, sc, status, d1, d2, units, r, at);
    } else {
      t->pos = p;
      t->running_status = status;
      t->running_length = data_bytes;
      got = midi_event(&units, t, r, at);
      p = t->pos;
      status = t->running_status;
      data_bytes = t->running_length;
    }
    if (got) {
      if (at >= fence) {
        cursor = at;
        return false;
      }
      ++at;
    }
    if (t->end_of_track) break;
  }
  cursor = at;
  return true;
}

// clear_tracks for a reader: load has just made the empty song (and cleared
// what the last song used), so only the records below next_free, the conductor's,
// still need the empty-slot pattern. Saves two passes over an array that
// may hold millions of records.
void clear_used_records() {
  event_rec* used = sd.next_free && sd.next_free <= store::data_end ? sd.next_free : data_top;
  for (event_rec* p = data_top; p && p < used; ++p)
    *p = event_rec{store::kEmptySlotTime, 0, 0xFF, 0xFF, 0xFF};
  for (store::track_rec& t : sd.tracks) t.start_td = nullptr;
  std::memset(store::selected_tracks, 0, sizeof store::selected_tracks);
}

}  // namespace

int get_midi_event(uint32_t* file_time, smf_track* track) {
  return midi_event(file_time, track, td, eventp);
}

namespace {

// The track chunks from the n-th on, which the song has no room for, and
// their events. One pass over the chunk headers, however many there are.
void count_chunks_from(smf_file* f, int n) {
  uint64_t pos = uint64_t(f->length) - 6;
  int index = 0;
  while (pos + 8 <= f->size) {
    const uint8_t* c = f->buffer + pos;
    uint32_t len = smfmakelong(c + 4);
    if (std::memcmp(c, "MTrk", 4) == 0 && index++ >= n) {
      ++left_out.tracks;
      smf_track t;
      t.file = f;
      t.chunk = c;
      t.length = len;
      t.end = pos + 8 + len > f->size ? f->buffer + f->size : c + 8 + len;
      rewind_track(&t);
      int kind;
      uint32_t delta, length;
      uint8_t status = 0;
      const uint8_t* data;
      for (bool end = false; !end;) {
        end = read_next_event(&t, &kind, &delta, &status, &data, &length);
        if (kind != kind_none && !(kind == kind_meta && status == 0x2F)) ++left_out.events;
      }
    }
    pos += 8 + uint64_t(len);
  }
}

int rd_smf_file(smf_file* f, const char* path) {
  if (f->format != 0 && f->format != 1) {
    report.msg_smf_format_err();
    return -1;
  }
  if (f->division & 0x8000) {
    report.msg_sempte_err();
    load_refused = true;
    return 0;
  }
  if (f->division == 0) {  // no time base: nothing could be placed
    report.msg_smf_open_err(path);
    return -1;
  }
  set_scale(f->division);
  sd.title[0] = 0;
  clear_used_records();
  int first, count;
  if (f->format == 1) {
    eventp = data_top;
    count = f->ntrks < store::kNumTracks ? f->ntrks : store::kNumTracks;
    first = 0;
  } else {
    store::init_struct();
    eventp = sd.next_free;
    count = 1;
    first = 1;
  }
  sd.num_tracks = int16_t(first + count);
  store::put_active_tracks();
  if (count == 0) {
    report.msg_smf_open_track_err();
    store::init_new_seq();
    return -1;
  }
  std::memset(pending_head, 0, sizeof pending_head);
  pending_count = 0;
  tempo_set = meter_set = key_set = song_start_setting{};
  // The array is full when a record would go past its end, or when the
  // records read would leave fewer than ten slots.
  event_rec* const fence =
      eventp + std::min<ptrdiff_t>(store::data_end - eventp,
                                   std::max<ptrdiff_t>(ptrdiff_t(store::data_array_size) - 11, 0));
  event_rec* cursor = eventp;
  for (int i = 0; i < count; ++i) {
    reading_track = first + i;
    smf_track* t = open_track(f, i);
    if (!t) {
      report.msg_smf_open_track_err();
      store::init_new_seq();
      return -1;
    }
    store::track_rec& tr = sd.tracks[reading_track];
    tr.name[0] = 0;
    tr.play = 1;
    tr.start_td = cursor;
    const bool fits = read_track_records(t, cursor, fence);
    // The records are in place: the empty tail starts after them.
    store::extend_high_water(cursor);
    if (!fits) {
      close_track(t);
      store::report.msg_out_of_array_err();
      store::FILE_LOADED = 0;
      store::mark_song_saved();  // the part read is dropped without a question
      store::new_seq();
      return -1;
    }
    tr.end_td = cursor - 1;
    tr.num_events = uint32_t(cursor - tr.start_td);
    if (t->cut_short) ++left_out.cut;
    close_track(t);
  }
  count_chunks_from(f, count);
  eventp = cursor;
  sd.tracks[1].current_mark = 1;
  sd.next_free = eventp;
  return 0;
}

}  // namespace

int rd_smf(const char* path) {
  smf_file* f = open_std_mfile(path);
  if (!f) {
    report.msg_smf_open_err(path);
    return -1;
  }
  int r = rd_smf_file(f, path);
  close_std_mfile(f);
  return r;
}

int rd_smf_mem(const uint8_t* bytes, size_t size, const char* name) {
  smf_file* f = open_std_mfile_mem(bytes, size);
  if (!f) {
    report.msg_smf_open_err(name);
    return -1;
  }
  int r = rd_smf_file(f, name);
  close_std_mfile(f);
  return r;
}

// ---- the native file ----

namespace {

constexpr size_t kKmfHeader = 260;
constexpr size_t kKmfTrackHeader = 45;
constexpr const char* kKmfVersion = "ORVINDALE 1.00";

int16_t get16(const uint8_t* p) {
  return int16_t(p[0] | p[1] << 8);
}
void put16(uint8_t* p, int16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(uint16_t(v) >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
int16_t clamp16(int16_t v, int lo, int hi, int otherwise) {
  return v < lo || v > hi ? int16_t(otherwise) : v;
}

// Bytes of a .kmf file, from memory or read from a file in large pieces.
struct kmf_source {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  FILE* f = nullptr;
  std::vector<uint8_t> buf;

  const uint8_t* peek(size_t n) {
    if (size - pos >= n) return data + pos;
    if (!f) return nullptr;
    if (buf.empty()) buf.resize(1 << 16);
    size_t left = size - pos;
    if (left) std::memmove(buf.data(), data + pos, left);
    data = buf.data();
    pos = 0;
    size = left;
    while (size < n) {
      size_t got = platform::dos_fread(buf.data() + size, 1, buf.size() - size, f);
      if (got == 0) return nullptr;
      size += got;
    }
    return data;
  }
  void skip(size_t n) { pos += n; }
};

int kmf_read_error() {
  report.msg_file_read_err();
  store::init_new_seq();
  return -1;
}

// One track's records, up to and with its end record, from `src` into the
// array at `cursor`: 1, 0 when a record would reach `fence` (the array is
// full), -1 when the file ends first or holds a record no track may have.
// The records are checked as many at a time as the source holds, and those
// that belong to the track copied in one piece.
int read_kmf_records(kmf_source& src, event_rec*& cursor, const event_rec* fence) {
  constexpr size_t kSize = sizeof(event_rec);
  for (;;) {
    const uint8_t* p = src.peek(kSize);
    if (!p) return -1;
    const size_t n = std::min<size_t>((src.size - src.pos) / kSize, size_t(fence - cursor) + 1);
    size_t k = 0;
    int result = 2;  // the track goes on past these
    while (k < n) {
      event_rec r;
      std::memcpy(&r, p + k * kSize, kSize);
      const bool end = r.status == store::kEndOfTrack;
      if (r.time == store::kEmptySlotTime || (!end && (r.status < 0x80 || r.status > 0xEF))) {
        result = -1;
        break;
      }
      ++k;
      if (cursor + k > fence) {
        result = 0;
        break;
      }
      if (end) {
        result = 1;
        break;
      }
    }
    std::memcpy(static_cast<void*>(cursor), p, k * kSize);
    cursor += k;
    src.skip(k * kSize);
    if (result != 2) return result;
  }
}

int rd_kmf_source(kmf_source& src) {
  const uint8_t* h = src.peek(kKmfHeader);
  if (!h) {
    report.msg_file_read_err();
    return -1;
  }
  copy_text(sd.version, 20, h, 21);
  copy_text(sd.title, 32, h + 21, 33);
  sd.clocks_per_click = get16(h + 54);
  sd.tempo = get16(h + 56);
  sd.key_sig = clamp16(get16(h + 58), -7, 7, 0);
  sd.reserved = get16(h + 60);
  sd.numerator = get16(h + 62);
  sd.denominator = get16(h + 64);
  if (sd.tempo < 8) sd.tempo = 8;
  if (sd.tempo > 240) sd.tempo = 240;
  if (!valid_meter(sd.numerator, sd.denominator)) sd.numerator = sd.denominator = 4;
  for (int c = 0; c < 16; ++c) {
    const uint8_t* s = h + 66 + c * 12;
    store::channel_strip& st = store::ssc[c];
    st.volume = clamp16(get16(s), 0, 127, 100);
    st.play = get16(s + 2);
    st.solo = get16(s + 4);
    st.pan = clamp16(get16(s + 6), 0, 127, 64);
    st.reverb = clamp16(get16(s + 8), 0, 127, 0);
    st.chorus = clamp16(get16(s + 10), 0, 127, 0);
  }
  int blocks = get16(h + 258);
  src.skip(kKmfHeader);
  if (blocks < 1 || blocks > store::kNumTracks) return kmf_read_error();

  clear_used_records();
  event_rec* cursor = data_top;
  // The array is full once the records read reach its size: a song never
  // takes the last slot.
  event_rec* const fence = data_top + (store::data_array_size ? store::data_array_size - 1 : 0);
  int last = -1, with_data = 0;
  for (int b = 0; b < blocks; ++b) {
    const uint8_t* th = src.peek(kKmfTrackHeader);
    if (!th) return kmf_read_error();
    int n = get16(th);
    uint8_t has = th[24];
    // Blocks come in ascending track order, the conductor first with data.
    if (n < 0 || n >= store::kNumTracks || n <= last || has > 1 || (b == 0 && (n != 0 || !has)))
      return kmf_read_error();
    last = n;
    store::track_rec& t = sd.tracks[n];
    copy_text(t.name, 20, th + 2, 21);
    t.current_mark = th[23];
    t.active = has;
    t.solo = th[25];
    t.play = th[26];
    t.transpose = get16(th + 27);
    t.velocity = get16(th + 29);
    t.reserved1 = get16(th + 31);
    t.reserved2 = get16(th + 33);
    t.channel = clamp16(get16(th + 35), 0, 16, 0);
    t.bank = clamp16(get16(th + 37), 0, 128, 128);
    t.patch = clamp16(get16(th + 39), 0, 128, 0);
    t.start_td = t.end_td = nullptr;
    t.num_events = 0;
    src.skip(kKmfTrackHeader);
    if (!has) continue;
    t.start_td = cursor;
    int r = read_kmf_records(src, cursor, fence);
    // The records are in place: the empty tail starts after them.
    store::extend_high_water(cursor);
    if (r < 0) return kmf_read_error();
    if (r == 0) {
      store::report.msg_out_of_array_err();
      store::FILE_LOADED = 0;
      store::mark_song_saved();  // the part read is dropped without a question
      store::new_seq();
      load_refused = true;
      return 0;
    }
    const auto count = uint32_t(cursor - t.start_td);
    t.end_td = cursor - 1;
    t.num_events = count;
    ++with_data;
  }
  // Named tracks without data have a block too; only tracks with data count.
  sd.num_tracks = int16_t(with_data);
  sd.next_free = cursor;
  return 0;
}

}  // namespace

int rd_kmf(const char* path) {
  FILE* f = platform::dos_fopen(path, "rb");
  if (!f) {
    report.msg_file_open_err(path);
    return -1;
  }
  kmf_source src;
  src.f = f;
  int r = rd_kmf_source(src);
  platform::dos_fclose(f);
  return r;
}

int rd_kmf_mem(const uint8_t* bytes, size_t size) {
  kmf_source src;
  src.data = bytes;
  src.size = size;
  return rd_kmf_source(src);
}

namespace {

// The song as a .kmf file, handed to `put` piece by piece.
template <typename Put>
void put_kmf(Put put) {
  auto has_data = [](const store::track_rec& t) { return t.num_events != 0 && t.start_td; };
  uint8_t h[kKmfHeader] = {};
  std::memcpy(h, kKmfVersion, std::strlen(kKmfVersion));
  std::memcpy(h + 21, sd.title, strnlen(sd.title, 32));
  put16(h + 54, sd.clocks_per_click);
  put16(h + 56, sd.tempo);
  put16(h + 58, sd.key_sig);
  put16(h + 60, sd.reserved);
  put16(h + 62, sd.numerator);
  put16(h + 64, sd.denominator);
  for (int c = 0; c < 16; ++c) {
    uint8_t* s = h + 66 + c * 12;
    const store::channel_strip& st = store::ssc[c];
    put16(s, st.volume);
    put16(s + 2, st.play);
    put16(s + 4, st.solo);
    put16(s + 6, st.pan);
    put16(s + 8, st.reverb);
    put16(s + 10, st.chorus);
  }
  int16_t blocks = 0;
  for (const store::track_rec& t : sd.tracks)
    if (has_data(t) || t.name[0]) ++blocks;
  put16(h + 258, blocks);
  put(h, sizeof h);
  for (int n = 0; n < store::kNumTracks; ++n) {
    const store::track_rec& t = sd.tracks[n];
    bool data = has_data(t);
    if (!data && !t.name[0]) continue;
    uint8_t th[kKmfTrackHeader] = {};
    put16(th, int16_t(n));
    std::memcpy(th + 2, t.name, strnlen(t.name, 20));
    th[23] = t.current_mark;
    th[24] = data ? 1 : 0;
    th[25] = t.solo;
    th[26] = t.play;
    put16(th + 27, t.transpose);
    put16(th + 29, t.velocity);
    put16(th + 31, t.reserved1);
    put16(th + 33, t.reserved2);
    put16(th + 35, t.channel);
    put16(th + 37, t.bank);
    put16(th + 39, t.patch);
    put32(th + 41, t.num_events);
    put(th, sizeof th);
    if (!data) continue;
    const event_rec* r = t.start_td;
    while (r < store::data_end) {
      bool last = r->status == store::kEndOfTrack || r->time == store::kEmptySlotTime;
      ++r;
      if (last) break;
    }
    put(t.start_td, size_t(r - t.start_td) * sizeof(event_rec));
  }
}

}  // namespace

void kmf_image(std::vector<uint8_t>& out) {
  out.clear();
  size_t size = kKmfHeader;
  for (const store::track_rec& t : sd.tracks)
    size += kKmfTrackHeader + (t.start_td ? t.num_events * sizeof(event_rec) : 0);
  out.reserve(size);
  put_kmf([&out](const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
  });
}

int save_kmf(const char* path) {
  temp_file out;
  if (open_temp(out, path) != 0) {
    store::report.clear_message();
    report.msg_file_open_err(path);
    store::report.clear_message();
    return -1;
  }
  put_kmf([&out](const void* data, size_t n) { temp_write(out, data, n); });
  if (commit_temp(out) != 1) {
    store::report.clear_message();
    report.msg_file_write_err();
    store::report.clear_message();
    return -1;
  }
  store::report.clear_menus();
  return 1;
}

int filexist(const char* path) {
  static platform::ffblk blk;
  return platform::findfirst(path, &blk,
                             platform::FA_DIREC | platform::FA_HIDDEN | platform::FA_SYSTEM) == 0
             ? 1
             : 0;
}

// ---- commands ----

bool has_extension(const char* path, const char* ext) {
  size_t n = std::strlen(path), e = std::strlen(ext);
  if (n < e) return false;
  for (size_t i = 0; i < e; ++i) {
    char a = path[n - e + i], b = ext[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

namespace {

const char* base_name(const char* path) {
  const char* b = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') b = p + 1;
  return b;
}

// The status line shows 20 characters of the name; a longer one is cut.
void set_current_file(const char* path) {
  const char* name = base_name(path);
  size_t n = strnlen(name, sizeof store::current_file - 1);
  std::memcpy(store::current_file, name, n);
  store::current_file[n] = 0;
}

}  // namespace

void finish_load(bool native) {
  store::report.set_popup_defaults();
  store::report.setup_note_table();
  store::set_time_base();
  store::find_highest_time();
  store::debug_check_song_struct("load", "FILE_IO", 1479);
  store::TRACKDATA = 1;
  store::now_time = 0;
  store::report.clear_message();
  store::report.clear_menus();
  store::report.draw_status_area();
  store::report.show_from_time();
  store::report.show_thru_time();
  store::report.show_now_time();
  store::get_active_tracks();
  for (int i = 1; i < store::kNumTracks; ++i) {
    const store::track_rec& t = sd.tracks[i];
    store::track_row& row = store::tc[i];
    row = store::track_row{};
    row.bank = 128;
    if (!t.name[0] && !t.start_td) continue;
    if (native) {
      store::track_to_row(t, row);
    } else {
      std::memcpy(row.name, t.name, sizeof row.name);
      row.play = 1;
    }
  }
  // The reader cleared every mark and row: the current track gets its arrow
  // back and stays the one the editing commands act on.
  if (int t = store::current_track; t >= 1 && t < store::kNumTracks) {
    store::selected_tracks[t] |= 1;
    store::tc[t].current_mark = 1;
  }
  store::report.draw_screen();
  store::report.show_used();
  store::FILE_LOADED = 1;
  store::mark_song_saved();
}

int load(const char* given) {
  char path[sizeof current_path];
  if (!given || !*given) {
    if (!report.select_file(path, sizeof path)) return 0;
  } else {
    std::snprintf(path, sizeof path, "%s", given);
  }
  if (!store::may_replace_song()) return 0;
  if (copied) drop_autosave();  // the song given up
  // A copy written behind an unsaved song that is newer than the file
  // holds work the file has not: it is offered instead. (The copies given
  // up just now are gone first.)
  platform::finish_writes_behind();
  const std::string copy = autosave_path(path);
  const bool recovered =
      platform::file_newer(copy.c_str(), path) && report.ask_recover(base_name(path)) == 1;
  report.msg_loading_file();
  store::init_new_seq();
  set_current_file(path);
  store::report.draw_status_area();
  bool native = recovered || has_extension(path, ".kmf") || has_extension(path, ".kmf~");
  load_refused = false;
  left_out = left_out_parts{};
  int r = recovered ? rd_kmf(copy.c_str()) : native ? rd_kmf(path) : rd_smf(path);
  if (r == -1) {
    store::report.clear_message();
    store::report.clear_menus();
    std::strcpy(store::current_file, "NONE");
    current_path[0] = 0;
    store::report.draw_status_area();
    return -1;
  }
  finish_load(native);
  if (load_refused) {
    current_path[0] = 0;
  } else {
    std::snprintf(current_path, sizeof current_path, "%s", path);
    path_song = store::song_serial;
    smf_read_song = has_extension(path, ".kmf") ? 0 : store::song_serial;
  }
  if (recovered) store::forget_saved_song();
  if (left_out.tracks || left_out.cut) {
    char tracks[64] = "", cut[64] = "";
    if (left_out.tracks)
      std::snprintf(tracks, sizeof tracks, "%d track%s with %llu event%s left out", left_out.tracks,
                    left_out.tracks == 1 ? "" : "s",
                    static_cast<unsigned long long>(left_out.events),
                    left_out.events == 1 ? "" : "s");
    if (left_out.cut)
      std::snprintf(cut, sizeof cut, "%d track%s cut short at a damaged event", left_out.cut,
                    left_out.cut == 1 ? "" : "s");
    report.msg_part_loaded(tracks, cut);
  }
  return 1;
}

void load_it() {
  load("");
  store::testall("load_it", "FILE_IO", 1407);
}

namespace {

// The name of the file that `path` names whatever the case of its letters:
// the file of exactly that name, else the first such name in sorted order,
// else `path` itself (a new file, or a name with wildcards).
void existing_name(const char* path, char* out, size_t size) {
  std::snprintf(out, size, "%s", path);
  const char* name = base_name(path);
  if (!*name || std::strpbrk(name, "*?")) return;
  platform::ffblk blk;
  std::string found;
  for (int r = platform::findfirst(path, &blk,
                                   platform::FA_DIREC | platform::FA_HIDDEN | platform::FA_SYSTEM);
       r == 0; r = platform::findnext(&blk)) {
    if (std::strcmp(blk.ff_name, name) == 0) return;
    if (found.empty() || std::strcmp(blk.ff_name, found.c_str()) < 0) found = blk.ff_name;
  }
  if (found.empty()) return;
  std::snprintf(out, size, "%.*s%s", int(name - path), path, found.c_str());
}

}  // namespace

int do_save_as(const char* given) {
  // Asking about one file and writing another beside it would leave two
  // songs that differ only in case: the file asked about is the one written.
  char path[sizeof current_path];
  existing_name(given, path, sizeof path);
  if (filexist(path) && report.msg_file_exists(base_name(path)) != 1) return 0;
  report.msg_saving_file();
  int r = has_extension(path, ".kmf") ? save_kmf(path) : save_mid(path);
  store::report.clear_message();
  if (r != 1) return -1;
  drop_autosave();  // the copy of the song under its old name, or untitled
  std::snprintf(current_path, sizeof current_path, "%s", path);
  path_song = store::song_serial;
  smf_read_song = 0;
  set_current_file(path);
  store::FILE_LOADED = 0;
  store::mark_song_saved();
  store::report.draw_status_area();
  return 1;
}

int do_save_as() {
  char path[sizeof current_path];
  if (!report.ask_save_as(path, sizeof path)) return 0;
  return do_save_as(path);
}

const char* song_file() {
  return current_path[0] && path_song == store::song_serial ? current_path : "";
}

namespace {

// The first Save over a Standard MIDI File read from disk: 1 to write it,
// 0 when the user chose otherwise (and that was done), as save's result.
int smf_save_question(int* result) {
  if (smf_read_song != store::song_serial) return 1;
  switch (report.ask_smf_save(base_name(current_path))) {
    case kSmfKeepMid:
      return 1;
    case kSmfAsKmf: {
      std::string kmf = current_path;
      const size_t dot = kmf.rfind('.');
      if (dot != std::string::npos && dot > size_t(base_name(current_path) - current_path))
        kmf.resize(dot);
      *result = do_save_as((kmf + ".kmf").c_str());
      return 0;
    }
    case kSmfSaveAs:
      *result = do_save_as();
      return 0;
    default:
      *result = 0;
      return 0;
  }
}

}  // namespace

int save() {
  if (!song_file()[0]) return do_save_as();
  bool native = has_extension(current_path, ".kmf");
  if (int r = 0; !native && !smf_save_question(&r)) return r;
  report.msg_saving_file();
  int r = native ? save_kmf(current_path) : save_mid(current_path);
  store::report.clear_message();
  if (r != 1) return -1;
  drop_autosave();
  smf_read_song = 0;
  store::FILE_LOADED = 0;
  store::mark_song_saved();
  return 1;
}

std::string autosave_path(const char* song_path) {
  if (!song_path || !*song_path) return platform::state_directory() + "/untitled.kmf~";
  const char* name = base_name(song_path);
  std::string stem = name;
  if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  return std::string(song_path, size_t(name - song_path)) + "." + stem + ".kmf~";
}

bool autosave() {
  uint64_t now = 0;
  if (!store::song_changed(&now)) {
    if (copied) drop_autosave();  // edited back to the saved song
    return false;
  }
  if (now == copied) return false;
  if (!song_file()[0] && platform::state_directory(true).empty()) return false;
  std::string path = autosave_path(song_file());
  std::vector<uint8_t> image;
  kmf_image(image);
  platform::write_behind(std::move(path), std::move(image));
  copied = now;
  return true;
}

void drop_autosave() {
  copied = 0;
  platform::remove_behind(autosave_path(song_file()));
}

int recover_untitled() {
  const std::string copy = autosave_path("");
  if (!platform::file_newer(copy.c_str(), "") || report.ask_recover("") != 1) return 0;
  copied = 0;  // the copy is the work to load, not one to drop first
  if (load(copy.c_str()) != 1) return -1;
  current_path[0] = 0;
  smf_read_song = 0;
  std::strcpy(store::current_file, "NONE");
  store::forget_saved_song();
  store::report.draw_status_area();
  return 1;
}

}  // namespace files
