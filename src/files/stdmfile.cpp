/*
 * Reads a Standard MIDI File into one heap copy of everything after its 14-byte header, then hands
 * out track cursors that point into that copy. It also writes a file through a temp_file, one
 * track chunk at a time. For reading, open_std_mfile or open_std_mfile_mem fills an smf_file, and
 * open_track finds an MTrk chunk in it. For writing, create_std_mfile writes the header and
 * create_track writes a chunk head with a zero length. Events then collect in the track's
 * byte_sink, spill empties it into the temp file, and close_track patches the length. Finally
 * close_std_mfile commits or abandons the temp file according to write_failed.
 */
#include "files/stdmfile.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "files/tempfile.h"
#include "platform/dos.h"

namespace files {

// Capacity doubles, starting from the current cap or from 4096 when there is none, until size + n
// fits. With cap 0, size 0 and n 10000, want goes 4096, 8192, 16384. Once failed is set, every
// later call returns null without trying.
uint8_t* byte_sink::grow(size_t n) {
  if (failed) return nullptr;
  size_t want = cap ? cap : 4096;
  while (want < size + n) want *= 2;
  // realloc leaves the old block in place when it fails, so data stays valid and release can still
  // free it.
  auto* bigger = static_cast<uint8_t*>(std::realloc(data, want));
  if (!bigger) {
    failed = true;
    return nullptr;
  }
  data = bigger;
  cap = want;
  return data + size;
}

void byte_sink::release() {
  std::free(data);
  data = nullptr;
  size = cap = 0;
}

bool valid_smf(const uint8_t* h) {
  return std::memcmp(h, "MThd", 4) == 0;
}

namespace {

// The header fields; false when the header cannot be taken.
bool decode_header(smf_file* f, const uint8_t* h) {
  if (!valid_smf(h)) return false;
  f->length = smfmakelong(h + 4);
  // A header chunk too short for format, track count and division is refused. A longer one is
  // accepted, and open_track skips its extra bytes.
  if (f->length < 6) return false;
  f->format = int16_t(smfmakeint(h + 8));
  f->ntrks = smfmakeint(h + 10);
  f->division = smfmakeint(h + 12);
  return true;
}

}  // namespace

smf_file* open_std_mfile(const char* path) {
  FILE* in = platform::dos_fopen(path, "rb");
  if (!in) return nullptr;
  uint8_t h[14];
  auto* f = new (std::nothrow) smf_file;
  if (!f || platform::dos_fread(h, 1, 14, in) != 14 || !decode_header(f, h)) {
    delete f;
    platform::dos_fclose(in);
    return nullptr;
  }
  // Size the buffer from the file's length when it has one; a pipe grows it.
  size_t cap = 1 << 16;
  // A seekable file gets exactly its remaining length plus one byte. The read after the last data
  // then returns 0 while size is still below cap, so no realloc happens. For example, a 1014-byte
  // file gives cap 1001 and reads 1000 bytes. When fseek fails, the 64 KiB start is doubled as
  // needed.
  if (std::fseek(in, 0, SEEK_END) == 0) {
    long n = std::ftell(in);
    if (n > 14) cap = size_t(n - 14) + 1;
    std::fseek(in, 14, SEEK_SET);
  }
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(cap));
  size_t size = 0;
  bool ok = buf != nullptr;
  while (ok) {
    if (size == cap) {
      auto* bigger = static_cast<uint8_t*>(std::realloc(buf, cap * 2));
      if (!bigger) {
        ok = false;
        break;
      }
      buf = bigger;
      cap *= 2;
    }
    size_t got = platform::dos_fread(buf + size, 1, cap - size, in);
    size += got;
    // A read of zero ends the loop. ferror tells a read error, which discards everything, apart
    // from end of file.
    if (got == 0) {
      if (std::ferror(in)) ok = false;
      break;
    }
  }
  platform::dos_fclose(in);
  if (!ok) {
    std::free(buf);
    delete f;
    return nullptr;
  }
  f->buffer = buf;
  f->size = size;
  return f;
}

smf_file* open_std_mfile_mem(const uint8_t* bytes, size_t size) {
  // Fewer than 14 bytes cannot hold the header that decode_header reads.
  if (size < 14) return nullptr;
  auto* f = new (std::nothrow) smf_file;
  if (!f) return nullptr;
  if (!decode_header(f, bytes)) {
    delete f;
    return nullptr;
  }
  f->size = size - 14;
  // At least one byte is allocated, so a file with nothing after its header still has the non-null
  // buffer that open_track requires.
  f->buffer = static_cast<uint8_t*>(std::malloc(f->size ? f->size : 1));
  if (!f->buffer) {
    delete f;
    return nullptr;
  }
  if (f->size) std::memcpy(f->buffer, bytes + 14, f->size);
  return f;
}

int close_std_mfile(smf_file* f) {
  if (!f) return -1;
  int result = 1;
  // Only a file from create_std_mfile has a temp; a file opened for reading skips this and returns
  // 1.
  if (auto* t = static_cast<temp_file*>(f->temp)) {
    if (f->write_failed) {
      abandon_temp(*t);
      result = -1;
    } else {
      result = commit_temp(*t);
    }
    delete t;
  }
  std::free(f->buffer);
  delete f;
  return result;
}

smf_track* open_track(smf_file* f, int n) {
  if (!f || !f->buffer || n < 0) return nullptr;
  // The first chunk follows the header chunk, whatever its length.
  uint64_t pos = uint64_t(f->length) - 6;
  int found = 0;
  // The buffer starts at file offset 14 and the first chunk at 8 + length, so the chunk sits at
  // buffer index length - 6, which is 0 for the usual length 6. pos is 64-bit so that adding a
  // huge chunk length cannot wrap. Each step needs a full 8-byte chunk head.
  while (pos + 8 <= f->size) {
    const uint8_t* c = f->buffer + pos;
    uint32_t len = smfmakelong(c + 4);
    // found counts only MTrk chunks, so n = 1 means the second track chunk, whatever chunks lie
    // between.
    if (std::memcmp(c, "MTrk", 4) == 0 && found++ == n) {
      if (pos + 8 + len > f->size) return nullptr;
      auto* t = new (std::nothrow) smf_track;
      if (!t) return nullptr;
      t->file = f;
      t->chunk = c;
      t->length = len;
      t->end = c + 8 + len;
      rewind_track(t);
      return t;
    }
    pos += 8 + uint64_t(len);
  }
  return nullptr;
}

void rewind_track(smf_track* t) {
  // The cursor restarts at the first event after the 8-byte chunk head. Running status defaults to
  // a two-byte 0x90 message, so a first event without a status byte is still read.
  t->pos = t->chunk + 8;
  t->event = t->pos;
  t->end_of_track = false;
  t->cut_short = false;
  t->running_status = 0x90;
  t->running_length = 2;
  t->rewound = true;
}

uint8_t* spill(smf_track* t, size_t n) {
  smf_file* f = t->file;
  auto* tf = f ? static_cast<temp_file*>(f->temp) : nullptr;
  // Buffered bytes count toward written even when there is no temp file, so the length stays
  // consistent; the file is then marked failed.
  if (t->out.size) {
    if (tf) temp_write(*tf, t->out.data, t->out.size);
    t->written += t->out.size;
    t->out.size = 0;
    if (!tf || tf->failed) f->write_failed = true;
  }
  // An n of 0 only flushes, as close_track uses it.
  if (n == 0) return t->out.data;
  // After the flush size is 0, so the buffer grows only when n exceeds its capacity or nothing is
  // allocated yet. At least kChunkBuffer is requested.
  if (n > t->out.cap || !t->out.data) {
    uint8_t* p = t->out.room(n > kChunkBuffer ? n : kChunkBuffer);
    if (!p && f) f->write_failed = true;
    return p;
  }
  return t->out.data;
}

void close_track(smf_track* t) {
  if (!t) return;
  if (t->writing && t->file) {
    smf_file* f = t->file;
    auto* tf = static_cast<temp_file*>(f->temp);
    spill(t, 0);
    uint8_t len[4];
    write_long(len, uint32_t(t->written));
    // The length field holds 32 bits, so a larger chunk fails the file. After the patch, the
    // position returns to the end so the next chunk is appended.
    if (t->out.failed || t->written > 0xFFFFFFFFu || t->length_at < 0 || !tf ||
        !temp_is_open(*tf) || temp_seek(*tf, t->length_at, SEEK_SET) != 0) {
      f->write_failed = true;
    } else {
      temp_write(*tf, len, 4);
      if (temp_seek(*tf, 0, SEEK_END) != 0 || tf->failed) f->write_failed = true;
    }
  }
  t->out.release();
  delete t;
}

smf_file* create_std_mfile(const char* path, int format, int ntrks, int division) {
  auto* f = new (std::nothrow) smf_file;
  auto* t = new (std::nothrow) temp_file;
  if (!f || !t || open_temp(*t, path) != 0) {
    delete f;
    delete t;
    return nullptr;
  }
  f->temp = t;
  f->format = int16_t(format);
  f->ntrks = uint16_t(ntrks);
  f->division = uint16_t(division);
  f->length = 6;
  // Only the low byte of format is written; its high byte is always 0.
  uint8_t h[14] = {'M',
                   'T',
                   'h',
                   'd',
                   0,
                   0,
                   0,
                   6,
                   0,
                   uint8_t(format),
                   uint8_t(ntrks >> 8),
                   uint8_t(ntrks),
                   uint8_t(division >> 8),
                   uint8_t(division)};
  temp_write(*t, h, sizeof h);
  if (t->failed) {
    // close_std_mfile passes this temp to commit_temp, which refuses a temp with failed set and
    // removes it.
    close_std_mfile(f);
    return nullptr;
  }
  return f;
}

smf_track* create_track(smf_file* f) {
  auto* tf = f ? static_cast<temp_file*>(f->temp) : nullptr;
  if (!tf || !temp_is_open(*tf)) return nullptr;
  auto* t = new (std::nothrow) smf_track;
  if (!t) return nullptr;
  t->file = f;
  t->writing = true;
  t->before_first = true;
  t->running_status = 0x90;
  // "MTrk" and a zero length, filled in by close_track.
  long at = temp_tell(*tf);
  static const uint8_t head[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
  temp_write(*tf, head, 8);
  if (at < 0 || tf->failed || !t->out.room(kChunkBuffer)) f->write_failed = true;
  // length_at points past the four letters: a chunk head written at offset 14 has its length at
  // 18. A failed tell leaves -1, which makes close_track fail the file.
  t->length_at = at < 0 ? -1 : at + 4;
  return t;
}

void write_meta_event(smf_track* t, uint8_t type, uint32_t delta, const uint8_t* data,
                      uint32_t length) {
  // Room for the worst case: up to 5 delta bytes, 0xFF, the type, up to 5 length bytes, then the
  // data, which is 12 plus length.
  uint8_t* p = track_room(t, size_t(length) + 12);
  if (!p) return;
  int k = write_vlq(p, delta);
  p[k++] = 0xFF;
  p[k++] = type;
  k += write_vlq(p + k, length);
  if (length) std::memcpy(p + k, data, length);
  t->out.size += size_t(k) + length;
}

void write_sysex_event(smf_track* t, uint8_t status, uint32_t delta, const uint8_t* data,
                       uint32_t length) {
  // Here the extra 11 bytes cover the two VLQs of up to 5 bytes each plus the status byte.
  uint8_t* p = track_room(t, size_t(length) + 11);
  if (!p) return;
  int k = write_vlq(p, delta);
  // Any status other than 0xF7 is written as 0xF0.
  p[k++] = status == 0xF7 ? 0xF7 : 0xF0;
  k += write_vlq(p + k, length);
  if (length) std::memcpy(p + k, data, length);
  t->out.size += size_t(k) + length;
}

}  // namespace files
