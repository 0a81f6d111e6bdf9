// The Standard MIDI File library: the file record, the track cursor,
// variable-length quantities and running status, for reading and writing.
//
// Reading works on one in-memory copy of the file. Every read is bounded by
// the end of the chunk being read (and the chunk by the end of the file), so
// a damaged file ends a track early instead of reading outside the buffer.
// The event readers are inline: they run once per event of a file that may
// hold millions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace files {

// Growable output for one chunk being written.
struct byte_sink {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t cap = 0;
  bool failed = false;  // an allocation failed; later writes are dropped

  // Room for n more bytes, or null (and failed set).
  uint8_t* room(size_t n) {
    if (size + n <= cap) return data + size;
    return grow(n);
  }
  uint8_t* grow(size_t n);
  void release();
};

struct smf_file {
  uint32_t length = 0;  // the header chunk's data length
  int16_t format = 0;
  uint16_t ntrks = 0;
  uint16_t division = 0;
  // Reading: the file after its first 14 bytes.
  uint8_t* buffer = nullptr;
  size_t size = 0;
  // Writing: the open file and where the chunks go.
  FILE* handle = nullptr;
  bool write_failed = false;
  void* temp = nullptr;  // the temporary file replacing the target on close
};

struct smf_track {
  smf_file* file = nullptr;
  const uint8_t* chunk = nullptr;  // at "MTrk"
  uint32_t length = 0;             // the chunk's data length
  const uint8_t* pos = nullptr;    // read position
  const uint8_t* event = nullptr;  // the event being read
  const uint8_t* end = nullptr;    // end of the chunk's data inside the buffer
  uint8_t running_status = 0x90;
  uint8_t running_length = 2;
  uint8_t data[3] = {0, 0, 0};
  bool end_of_track = false;
  bool cut_short = false;  // ended at an event that does not fit in the chunk
  bool writing = false;
  bool rewound = false;
  // Writing: the chunk goes to the file through `out`, a buffer emptied
  // into the file when full, so a song of any size needs no more memory
  // than that; close_track then puts the length in the chunk's header.
  bool before_first = true;  // no channel message written yet
  byte_sink out;
  long length_at = -1;   // file position of the chunk's length field
  uint64_t written = 0;  // bytes of the chunk already in the file
};

inline constexpr size_t kChunkBuffer = 1 << 16;

// Empties the track's buffer into the file and returns room for n bytes
// (null when that fails; the file is then marked as failed).
uint8_t* spill(smf_track* track, size_t n);
inline uint8_t* track_room(smf_track* t, size_t n) {
  if (t->out.size + n <= t->out.cap) return t->out.data + t->out.size;
  return spill(t, n);
}

// Event kinds of read_next_event. kind_none: the chunk ended (or its next
// event does not fit in it, and cut_short is set) without an end-of-track
// meta event.
enum : int {
  kind_none = 0,
  kind_channel = 128,
  kind_sysex = 240,
  kind_other = 241,
  kind_meta = 255
};

inline uint32_t smfmakelong(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint16_t smfmakeint(const uint8_t* p) {
  return uint16_t(p[0] << 8 | p[1]);
}
inline int midi_datalng(uint8_t status) {
  uint8_t hi = status & 0xF0;
  return (hi == 0xC0 || hi == 0xD0) ? 1 : 2;
}
bool valid_smf(const uint8_t* header14);

// Null when the file is missing, unreadable, shorter than its header, not
// starting with "MThd" or with a header chunk shorter than 6 bytes.
smf_file* open_std_mfile(const char* path);
// The same over bytes already in memory (they are copied).
smf_file* open_std_mfile_mem(const uint8_t* bytes, size_t size);
// Reading: frees everything, 1. Writing: writes the file out and puts it
// in place of the target; 1, or -1 when any of it could not be written (the
// target is then as it was).
int close_std_mfile(smf_file* file);

// The n-th "MTrk" chunk (chunks of other types are skipped by their
// length); null when there is none or its length runs past the file.
smf_track* open_track(smf_file* file, int n);
void rewind_track(smf_track* track);
void close_track(smf_track* track);

// Saturates at 0xFFFFFFFF instead of wrapping; false at the chunk's end.
inline bool smfread_vlq(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
  uint32_t v = 0;
  for (;;) {
    if (p >= end) return false;
    uint8_t b = *p++;
    v = v > 0x01FFFFFF ? 0xFFFFFFFF : (v << 7 | (b & 0x7F));
    if (!(b & 0x80)) break;
  }
  value = v;
  return true;
}
// Next byte of the chunk, -1 at its end.
inline int read_byte(smf_track* t) {
  return t->pos < t->end ? *t->pos++ : -1;
}

// Reads the next event; returns the end-of-track flag. For a channel
// message `data` points to the cursor's buffer of its data bytes; for
// system exclusive and meta events to the bytes in the file, `length` long.
inline int read_next_event(smf_track* t, int* kind, uint32_t* delta, uint8_t* status,
                           const uint8_t** data, uint32_t* length) {
  *kind = kind_none;
  *delta = 0;
  *length = 0;
  *data = nullptr;
  if (t->end_of_track) return 1;
  const uint8_t* p = t->pos;
  const uint8_t* end = t->end;
  t->event = p;
  uint32_t d, n;
  uint8_t b;
  if (!smfread_vlq(p, end, d) || p >= end) goto stop;
  b = *p++;
  if (b < 0x80) {  // running status: b is the first data byte
    t->data[0] = b;
    if (t->running_length == 2) {
      if (p >= end) goto stop;
      t->data[1] = *p++;
    }
    *kind = kind_channel;
    *status = t->running_status;
    *data = t->data;
    *length = t->running_length;
  } else if (b < 0xF0) {
    int len = midi_datalng(b);
    if (end - p < len) goto stop;
    t->data[0] = p[0];
    if (len == 2) t->data[1] = p[1];
    p += len;
    t->running_status = b;
    t->running_length = uint8_t(len);
    *kind = kind_channel;
    *status = b;
    *data = t->data;
    *length = uint32_t(len);
  } else if (b == 0xFF) {
    if (p >= end) goto stop;
    uint8_t type = *p++;
    if (!smfread_vlq(p, end, n) || uint64_t(end - p) < n) goto stop;
    *kind = kind_meta;
    *status = type;
    *data = p;
    *length = n;
    p += n;
    if (type == 0x2F) t->end_of_track = true;
  } else if (b == 0xF0 || b == 0xF7) {
    if (!smfread_vlq(p, end, n) || uint64_t(end - p) < n) goto stop;
    *kind = kind_sysex;
    *status = b;
    *data = p;
    *length = n;
    p += n;
  } else {  // a system common or real-time byte has no place in a file: skipped
    *kind = kind_other;
    *status = b;
  }
  t->pos = p;
  *delta = d;
  return t->end_of_track;
stop:
  t->end_of_track = true;
  t->cut_short = t->event < end;
  t->pos = end;
  return 1;
}

// ---- writing ----

// Opens a temporary file beside `path` and starts the header; null when it
// cannot be created (or `path` is a directory).
smf_file* create_std_mfile(const char* path, int format, int ntrks, int division);
smf_track* create_track(smf_file* file);
void write_meta_event(smf_track* track, uint8_t type, uint32_t delta, const uint8_t* data,
                      uint32_t length);
void write_sysex_event(smf_track* track, uint8_t status, uint32_t delta, const uint8_t* data,
                       uint32_t length);
// Bytes written (1..5).
inline int write_vlq(uint8_t* buffer, uint32_t value) {
  if (value < 0x80) {
    buffer[0] = uint8_t(value);
    return 1;
  }
  uint8_t tmp[5];
  int n = 0;
  do {
    tmp[n++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value);
  for (int i = 0; i < n; ++i) buffer[i] = uint8_t(tmp[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
  return n;
}
// A channel message with running status: a status byte equal to the
// running status is left out (but never before the track's first message).
inline void write_midi_event(smf_track* t, uint32_t delta, const uint8_t* bytes, int n) {
  uint8_t* p = track_room(t, size_t(n) + 6);
  if (!p || n <= 0) return;
  int k = write_vlq(p, delta);
  int i = 0;
  if (bytes[0] & 0x80) {
    if (t->before_first || bytes[0] != t->running_status) {
      p[k++] = bytes[0];
      t->running_status = bytes[0];
    }
    i = 1;
  } else if (t->before_first) {
    p[k++] = t->running_status;
  }
  for (; i < n; ++i) p[k++] = bytes[i];
  t->before_first = false;
  t->out.size += size_t(k);
}
inline void write_long(uint8_t* buffer, uint32_t value) {
  buffer[0] = uint8_t(value >> 24);
  buffer[1] = uint8_t(value >> 16);
  buffer[2] = uint8_t(value >> 8);
  buffer[3] = uint8_t(value);
}

}  // namespace files
