// The SMF writer is built for speed; this holds it to a plain, obviously
// correct writer of the same rules, byte for byte, on random songs full of
// the awkward cases: chords of dozens of held notes, equal times, notes of
// no length, times that step back (slide, quantize), times at the top of
// the range, records that are not channel messages, rest marks and every
// track setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/kmftomid.h"
#include "fixture.h"
#include "store/bufmove.h"
#include "store/song.h"

using namespace store;
using namespace filestest;

namespace {

using SmfGoldenTest = FilesTest;

// Builds the body of one track chunk. Each message gets a variable-length delta first, and a
// status byte is written only for the chunk's first message or when it differs from the one
// before, so repeated statuses share running status.
struct plain_chunk {
  bytes b;
  bool first = true;
  uint8_t running = 0;

  void vlq_out(uint32_t v) {
    bytes q = vlq(v);
    b.insert(b.end(), q.begin(), q.end());
  }
  // m holds n bytes, status first: 2 for program change and channel pressure, otherwise 3.
  void midi(uint32_t delta, const uint8_t* m, int n) {
    vlq_out(delta);
    if (first || m[0] != running) b.push_back(m[0]);
    running = m[0];
    first = false;
    for (int i = 1; i < n; ++i) b.push_back(m[i]);
  }
  // Meta events always go out at delta 0 as FF, type, length and data; data may be null when n is
  // 0.
  void meta_out(uint8_t type, const void* data, size_t n) {
    vlq_out(0);
    b.push_back(0xFF);
    b.push_back(type);
    vlq_out(uint32_t(n));
    auto* p = static_cast<const uint8_t*>(data);
    b.insert(b.end(), p, p + n);
  }
};

// Keeps a value in lo..127. Velocity uses lo 1, so an adjusted note-on never turns into a
// velocity-0 note-off.
uint8_t clamp7(int v, int lo) {
  return uint8_t(std::clamp(v, lo, 127));
}

// These are the reference rules for one track: an optional name of at most 20 characters, then
// bank and program, then channel messages with note-offs made from durations. The end meta comes
// at delta 0 after the last of these, whatever the end record's time.
bytes plain_track(const track_rec& tr) {
  plain_chunk c;
  const event_rec* first = tr.start_td;
  const event_rec* end = first + tr.num_events;
  if (tr.name[0]) c.meta_out(0x03, tr.name, strnlen(tr.name, 20));
  // Controller 115 on any channel is a rest mark. It is never written and never picks the channel.
  auto is_rest = [](const event_rec& r) { return (r.status & 0xF0) == 0xB0 && r.data1 == 115; };
  auto is_channel = [](const event_rec& r) { return r.status >= 0x80 && r.status <= 0xEF; };
  // Bank and program use the track's channel setting (1..16 becomes 0..15) when it is set.
  // Otherwise they use the channel of the first real channel message, or 0 if there is none.
  int ch = 0;
  if (tr.channel != 0) {
    ch = (tr.channel - 1) & 15;
  } else {
    for (const event_rec* r = first; r < end && r->status != kEndOfTrack; ++r)
      if (is_channel(*r) && !is_rest(*r)) {
        ch = r->status & 15;
        break;
      }
  }
  // Patch 1..128 is program 0..127, and 0 means none. With a bank set, program 0 is still sent.
  uint8_t program = uint8_t(tr.patch > 0 ? (tr.patch - 1) & 0x7F : 0);
  uint8_t pc[2] = {uint8_t(0xC0 | ch), program};
  // Bank 128 means no bank select. For example, bank 5 and patch 0 with the first message on
  // channel 2 give B1 00 05, then 20 00 under running status, then C1 00.
  if (tr.bank != 128) {
    uint8_t a[3] = {uint8_t(0xB0 | ch), 0, uint8_t(tr.bank & 0x7F)},
            b[3] = {uint8_t(0xB0 | ch), 32, 0};
    c.midi(0, a, 3);
    c.midi(0, b, 3);
    c.midi(0, pc, 2);
  } else if (tr.patch != 0) {
    c.midi(0, pc, 2);
  }

  // Pending note-offs, earliest first; a new one goes before the first of
  // equal or later time.
  struct off {
    uint32_t time;
    uint8_t status, note;
  };
  // Among equal times the newest comes out first, and the vector holds any number of held notes.
  std::vector<off> pending;
  uint32_t last = 0;
  // The velocity offset touches only note-ons of nonzero velocity that are not generated offs.
  // Transpose touches every 0x9n message, so an off carries the same shifted key as its on. The
  // channel setting rewrites the low nibble of every message. last is the highest time seen, so a
  // time that steps back gets delta 0 and later deltas count from that highest time.
  auto put = [&](uint32_t time, uint8_t s, uint8_t d1, uint8_t d2, int n, bool is_off) {
    uint8_t m[3] = {s, d1, d2};
    if ((s & 0xF0) == 0x90) {
      if (m[2] != 0 && !is_off) m[2] = clamp7(m[2] + tr.velocity, 1);
      m[1] = clamp7(m[1] + tr.transpose, 0);
    }
    if (tr.channel != 0) m[0] = uint8_t((s & 0xF0) | ((tr.channel - 1) & 15));
    uint32_t delta = time > last ? time - last : 0;
    last = std::max(last, time);
    c.midi(delta, m, n);
  };
  // The limit is 64-bit so that UINT64_MAX also flushes offs capped at 0xFFFFFFFF.
  auto pop_until = [&](uint64_t t) {
    while (!pending.empty() && pending.front().time <= t) {
      off o = pending.front();
      pending.erase(pending.begin());
      put(o.time, o.status, o.note, 0, 3, true);
    }
  };
  for (const event_rec* r = first; r < end; ++r) {
    if (r->status == kEndOfTrack) break;
    if (!is_channel(*r) || is_rest(*r)) continue;
    // A note-on of velocity 0 is written as it is and gets no generated off.
    bool note = (r->status & 0xF0) == 0x90 && r->data2 != 0;
    if (note && r->duration != 0) {
      // The sum is taken in 64 bits and capped, so a note near the top of the range ends at
      // 0xFFFFFFFF instead of wrapping.
      uint64_t t = uint64_t(r->time) + r->duration;
      off o{uint32_t(std::min<uint64_t>(t, 0xFFFFFFFF)), r->status, uint8_t(r->data1 & 0x7F)};
      auto at = std::find_if(pending.begin(), pending.end(),
                             [&](const off& p) { return p.time >= o.time; });
      pending.insert(at, o);
    }
    // Offs due at or before this record's time go first, so a note ending at 120 is released
    // before a note starting at 120.
    pop_until(r->time);
    int hi = r->status & 0xF0;
    put(r->time, r->status, r->data1 & 0x7F, r->data2 & 0x7F, hi == 0xC0 || hi == 0xD0 ? 2 : 3,
        false);
    // With last at 0, put sees a time not above it and writes delta 0. Restoring last keeps the
    // following deltas measured from the real time.
    if (note && r->duration == 0) {
      uint32_t keep = last;
      last = 0;  // right after the note-on, at delta 0
      put(0, r->status, r->data1 & 0x7F, 0, 3, true);
      last = keep;
    }
  }
  pop_until(UINT64_MAX);
  c.meta_out(0x2F, nullptr, 0);
  return c.b;
}

// This is the reference for the whole file: a format 1 header with 120 in its division field, a
// settings chunk, then one chunk per used track in index order, so tracks are numbered without
// gaps.
bytes plain_song() {
  int ntrks = 1;
  for (int i = 1; i < kNumTracks; ++i) ntrks += sd.tracks[i].start_td != nullptr;
  plain_chunk t;
  if (sd.title[0]) t.meta_out(0x03, sd.title, strnlen(sd.title, 32));
  // The signed key goes out as one byte, so -3 becomes FD; the second byte stays 0.
  uint8_t key[2] = {uint8_t(int8_t(sd.key_sig)), 0};
  t.meta_out(0x59, key, 2);
  // Microseconds per quarter: tempo 240 gives 60000000 / 240 = 250000, bytes 03 D0 90.
  uint32_t us = 60000000u / uint32_t(sd.tempo);
  uint8_t tempo[3] = {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)};
  t.meta_out(0x51, tempo, 3);
  // Denominators 2, 4 and 8 give powers 1, 2 and 3. Anything else, such as the 16 the test can
  // pick, gives 4.
  int power = sd.denominator == 2 ? 1 : sd.denominator == 4 ? 2 : sd.denominator == 8 ? 3 : 4;
  uint8_t meter[4] = {uint8_t(sd.numerator), uint8_t(power), uint8_t(sd.clocks_per_click), 8};
  t.meta_out(0x58, meter, 4);
  t.meta_out(0x2F, nullptr, 0);
  bytes f = header(1, ntrks, 120);
  f = cat({f, chunk(t.b)});
  for (int i = 1; i < kNumTracks; ++i)
    if (sd.tracks[i].start_td) f = cat({f, chunk(plain_track(sd.tracks[i]))});
  return f;
}

// One random track of `n` records.
std::vector<event_rec> random_track(std::mt19937& rng, int n, int style) {
  std::vector<event_rec> rs;
  // Style 3 starts near the top of the 32-bit range; the others start below 100. Style 1 takes
  // longer steps and notes, and style 2 adds big chords.
  uint32_t t = style == 3 ? 0xFFFFFF00u : rng() % 100;
  auto pick = [&](uint32_t k) { return uint32_t(rng() % k); };
  for (int i = 0; i < n; ++i) {
    if (style == 2 && pick(40) == 0) {
      // A chord of dozens of notes, some of equal length: more held notes
      // than a short list takes, and equal note-off times.
      int size = 20 + int(pick(80));
      uint16_t len = uint16_t(1 + pick(600));
      for (int k = 0; k < size; ++k)
        rs.push_back({t, uint16_t(pick(3) ? len : 1 + pick(900)), uint8_t(0x90 | pick(16)),
                      uint8_t(pick(128)), uint8_t(1 + pick(127))});
      // The chord's notes count toward n.
      i += size;
    }
    uint32_t step = pick(4) == 0 ? 0 : pick(style == 1 ? 400 : 40);
    // About one step in 30 goes back by up to 99 ticks, or to 0. Otherwise t advances only when
    // the sum does not wrap, so near the top the times stay equal.
    if (pick(30) == 0)
      t = t > 100 ? t - pick(100) : 0;  // out of order after a slide
    else if (t + step >= t)
      t += step;
    uint32_t kind = pick(20);
    // Data bytes come from 0..255 so the writer's masking to seven bits is exercised; duration
    // starts at 0.
    event_rec r{t, 0, 0, uint8_t(pick(256)), uint8_t(pick(256))};
    uint8_t ch = uint8_t(pick(16));
    if (kind < 10) {
      r.status = uint8_t(0x90 | ch);
      r.data2 = pick(10) == 0 ? 0 : uint8_t(pick(256));
      uint32_t d = pick(10);
      // One note in ten has no length and one in ten a length within 2 of 0xFFFF. The rest are
      // 1..300 long, or 1..2000 in style 1.
      r.duration = uint16_t(d == 0   ? 0
                            : d == 1 ? 0xFFFF - pick(3)
                                     : 1 + pick(style == 1 ? 2000 : 300));
    } else if (kind < 16) {
      static const uint8_t kinds[] = {0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xB0};
      r.status = uint8_t(kinds[pick(6)] | ch);
      if (pick(4) == 0 && (r.status & 0xF0) == 0xB0) r.data1 = 115;  // rest mark
    } else if (kind < 18) {
      // Half of these are data bytes below 0x80 and half are 0xF0..0xFF; plain_track skips both. A
      // status equal to kEndOfTrack would stop both writers early, so it becomes 0xF8.
      r.status = uint8_t(pick(2) ? pick(0x80) : 0xF0 + pick(16));  // no channel message
      if (r.status == kEndOfTrack) r.status = 0xF8;
      r.duration = uint16_t(pick(100));
    } else {
      // Stored note-offs keep their random data and, unlike 0x9n messages, are not transposed.
      r.status = uint8_t(0x80 | ch);  // stored note-off
    }
    rs.push_back(r);
  }
  return rs;
}

// Shows up to 8 bytes on either side of at, with the byte at at in brackets. When at equals the
// size, nothing is bracketed.
std::string show_bytes(const bytes& b, size_t at) {
  std::string s;
  char x[8];
  for (size_t i = at > 8 ? at - 8 : 0; i < b.size() && i < at + 8; ++i) {
    std::snprintf(x, sizeof x, i == at ? "[%02X] " : "%02X ", b[i]);
    s += x;
  }
  return s;
}

TEST_F(SmfGoldenTest, SameBytesAsAPlainWriter) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    use_array(200000);
    // Exactly 32 characters, the whole length plain_song reads from the title.
    std::strcpy(sd.title, seed % 3 ? "A title of thirty-two characters" : "");
    sd.key_sig = int16_t(int(rng() % 15) - 7);
    sd.tempo = int16_t(20 + rng() % 280);
    sd.numerator = int16_t(1 + rng() % 12);
    sd.denominator = int16_t(2 << (rng() % 4));
    sd.clocks_per_click = int16_t(rng() % 96);
    int tracks = 1 + int(rng() % 8);
    for (int k = 0; k < tracks; ++k) {
      // A slot picked twice is skipped, so a song can have fewer tracks than were drawn.
      int track = 1 + int(rng() % 72);
      if (sd.tracks[track].start_td) continue;
      auto rs = random_track(rng, 50 + int(rng() % 3000), int(rng() % 4));
      ASSERT_EQ(create_new_track(track), 0);
      ASSERT_EQ(insert_events(sd.tracks[track].end_td, rs.data(), uint32_t(rs.size()), track), 0);
      track_rec& tr = sd.tracks[track];
      // The end record's time is 0 or random. The plain writer ignores it, so the saved file must
      // not depend on it.
      tr.end_td->time = rng() % 2 ? 0 : rng();
      // The second name is exactly 20 characters, the limit plain_track reads.
      if (rng() % 2) std::strcpy(tr.name, rng() % 2 ? "Piano" : "Twenty characters!!!");
      // The extreme values push keys and velocities past the clamps.
      static const int16_t transposes[] = {0, 0, 5, -12, 100, -100};
      static const int16_t velocities[] = {0, 0, 20, -99, 127, -127};
      tr.transpose = transposes[rng() % 6];
      tr.velocity = velocities[rng() % 6];
      tr.channel = int16_t(rng() % 3 ? 0 : 1 + rng() % 16);
      tr.bank = int16_t(rng() % 2 ? 128 : rng() % 128);
      tr.patch = int16_t(rng() % 3 ? 0 : rng() % 129);
    }
    std::string p = path("g.mid");
    ASSERT_EQ(files::save_mid(p.c_str()), 1);
    bytes got = read_file(p), want = plain_song();
    // Locates the first differing byte for the failure message; when one file is a prefix of the
    // other, this is the end of the shorter.
    auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    size_t k = size_t(at.first - got.begin());
    ASSERT_TRUE(got == want) << "sizes " << got.size() << " " << want.size()
                             << ", first difference at byte " << k << ": " << show_bytes(got, k)
                             << " instead of " << show_bytes(want, k);
    EXPECT_TRUE(messages.empty());
  }
}

}  // namespace
