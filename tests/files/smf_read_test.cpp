#include <gtest/gtest.h>

#include <random>
#include <string>

#include "files/file_io.h"
#include "files/stdmfile.h"
#include "fixture.h"
#include "store/song.h"

using namespace store;
using namespace filestest;

namespace {

using SmfReadTest = FilesTest;

// One format-0 track: the records come in track 1.
bytes format0(int division, const bytes& events) {
  return cat({header(0, 1, division), chunk(events)});
}

TEST_F(SmfReadTest, TimesAndDurationsAreRescaledTo120Ticks) {
  struct Case {
    int division;
    uint32_t on, length;      // file units
    uint32_t time, duration;  // ticks
  } cases[] = {
      {96, 96, 96, 120, 120},    {480, 0, 240, 0, 60},
      {120, 7, 13, 7, 13},       {100, 10, 5, 12, 6},         // truncated, not rounded
      {960, 961, 959, 120, 119}, {120, 0, 100000, 0, 65535},  // a note longer than the record can
                                                              // say
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.division);
    ASSERT_EQ(
        load_bytes(path("a.mid"), format0(c.division, cat({ev(c.on, {0x90, 60, 100}),
                                                           ev(c.length, {0x80, 60, 0}), eot(0)}))),
        1);
    auto r = records_of(1);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_PRED2(same, r[0], rec(c.time, uint16_t(c.duration), 0x90, 60, 100)) << show(r[0]);
    EXPECT_EQ(r[1].status, kEndOfTrack);
    expect_consistent();
  }
}

TEST_F(SmfReadTest, NotesPairWithTheFirstMatchingNoteOff) {
  bytes t = cat({
      ev(0, {0x90, 60, 100}),  // A
      ev(10, {0x90, 60, 90}),  // B, same key before A's note-off: both end at 20
      ev(0, {0x91, 60, 80}),   // another channel: its own note-off at 30
      ev(10, {0x80, 60, 0}),   // t=20
      ev(10, {0x91, 60, 0}),   // t=30, velocity 0 ends channel 2's note
      ev(10, {0x80, 60, 0}),   // t=40, nothing left to end
      ev(0, {0x92, 61, 70}),   // t=40, never ended: runs to the last event (t=70)
      ev(30, {0xB0, 7, 99}),   // t=70
      eot(50),                 // t=120
  });
  ASSERT_EQ(load_bytes(path("p.mid"), format0(120, t)), 1);
  auto r = records_of(1);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_PRED2(same, r[0], rec(0, 20, 0x90, 60, 100)) << show(r[0]);
  EXPECT_PRED2(same, r[1], rec(10, 10, 0x90, 60, 90)) << show(r[1]);
  EXPECT_PRED2(same, r[2], rec(10, 20, 0x91, 60, 80)) << show(r[2]);
  EXPECT_PRED2(same, r[3], rec(40, 30, 0x92, 61, 70)) << show(r[3]);
  EXPECT_PRED2(same, r[4], rec(70, 0, 0xB0, 7, 99)) << show(r[4]);
  EXPECT_PRED2(same, r[5], rec(120, 0, kEndOfTrack, 0xFF, 0xFF)) << show(r[5]);
  expect_consistent();
}

// The one-pass pairing against the plain rule, one forward scan per note,
// on random tracks with overlapping notes, missing note-offs, running
// status, meta and system-exclusive events between them.
TEST_F(SmfReadTest, OnePassPairingMatchesAForwardScanPerNote) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    struct E {
      uint32_t delta;
      int kind;  // 0 on, 1 off (0x8n), 2 off (velocity 0), 3 controller, 4 meta, 5 sysex
      uint8_t ch, key, vel;
    };
    std::vector<E> es;
    int n = 1 + int(rng() % 200);
    for (int i = 0; i < n; ++i) {
      E e{uint32_t(rng() % 4 == 0 ? 0u : rng() % 300), int(rng() % 6), uint8_t(rng() % 2),
          uint8_t(60 + rng() % 3), uint8_t(1 + rng() % 127)};
      if (e.kind == 0 && rng() % 2) e.kind = 0;
      es.push_back(e);
    }
    uint32_t end_delta = rng() % 50;
    const int divisions[] = {96, 120, 480, 384, 1000};
    const int division = divisions[round % 5];
    bytes t;
    uint8_t running = 0;
    for (const E& e : es) {
      t = cat({t, vlq(e.delta)});
      uint8_t st = 0;
      bytes data;
      switch (e.kind) {
        case 0:
          st = uint8_t(0x90 | e.ch);
          data = {e.key, e.vel};
          break;
        case 1:
          st = uint8_t(0x80 | e.ch);
          data = {e.key, 64};
          break;
        case 2:
          st = uint8_t(0x90 | e.ch);
          data = {e.key, 0};
          break;
        case 3:
          st = uint8_t(0xB0 | e.ch);
          data = {1, e.vel};
          break;
        case 4:
          t = cat({t, {0xFF, 0x06, 1, 'x'}});
          continue;
        case 5:
          t = cat({t, {0xF0, 2, 0x7E, 0xF7}});
          continue;
      }
      if (st != running || rng() % 3 == 0) t.push_back(st);
      running = st;
      t = cat({t, data});
    }
    t = cat({t, eot(end_delta)});
    ASSERT_EQ(load_bytes(path("r.mid"), format0(division, t)), 1);

    std::vector<event_rec> want;
    std::vector<uint32_t> at(es.size());
    uint32_t now = 0;
    for (size_t i = 0; i < es.size(); ++i) at[i] = now += es[i].delta;
    auto conv = [&](uint64_t u) { return uint32_t(u * 120 / uint64_t(division)); };
    for (size_t i = 0; i < es.size(); ++i) {
      const E& e = es[i];
      if (e.kind == 3) want.push_back(rec(conv(at[i]), 0, uint8_t(0xB0 | e.ch), 1, e.vel));
      if (e.kind != 0) continue;
      uint32_t sum = (es.empty() ? 0 : at.back()) - at[i];  // to the last event before the end
      for (size_t j = i + 1; j < es.size(); ++j)
        if ((es[j].kind == 1 || es[j].kind == 2) && es[j].ch == e.ch && es[j].key == e.key) {
          sum = at[j] - at[i];
          break;
        }
      uint32_t d = conv(sum);
      want.push_back(
          rec(conv(at[i]), uint16_t(d > 65535 ? 65535 : d), uint8_t(0x90 | e.ch), e.key, e.vel));
    }
    want.push_back(rec(conv(uint64_t(now) + end_delta), 0, kEndOfTrack, 0xFF, 0xFF));
    auto got = records_of(1);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_PRED2(same, got[i], want[i]) << i << " " << show(got[i]) << " want " << show(want[i]);
    expect_consistent();
  }
}

// The plain pairing: every note-on kept in a list, a note-off ending each
// open note of its channel and key, the end of the track every one left.
struct plain_notes {
  int division;
  std::vector<event_rec>& out;
  struct note {
    size_t record;
    uint8_t ch, key;
    uint32_t on;
    bool open = true;
  };
  std::vector<note> notes;

  uint32_t ticks(uint64_t units) const {
    uint64_t x = units * 120 / uint64_t(division);
    return uint32_t(x > 0xFFFFFFFEu ? 0xFFFFFFFEu : x);
  }
  void close(note& o, uint32_t units) {
    uint64_t d = uint64_t(units - o.on) * 120 / uint64_t(division);
    out[o.record].duration = uint16_t(d > 0xFFFF ? 0xFFFF : d);
    o.open = false;
  }
  void channel(uint8_t status, uint8_t d1, uint8_t d2, uint32_t units) {
    uint8_t hi = status & 0xF0, ch = status & 0x0F;
    if (hi == 0x80 || (hi == 0x90 && d2 == 0)) {
      for (note& o : notes)
        if (o.open && o.ch == ch && o.key == d1) close(o, units);
      return;
    }
    if (hi == 0x90) notes.push_back({out.size(), ch, d1, units});
    out.push_back(rec(ticks(units), 0, status, d1, d2));
  }
  void end(uint32_t last_units, uint32_t units) {
    for (note& o : notes)
      if (o.open) close(o, last_units);
    out.push_back(rec(ticks(units), 0, kEndOfTrack, 0xFF, 0xFF));
  }
};

// The records a track chunk should give, worked out the plain way: every
// event through the cursor's general reader, each note-on paired by a
// forward scan for its note-off. `cut` tells whether the chunk ended at a
// damaged event.
std::vector<event_rec> expected_records(const bytes& file, int n, int division, bool& cut) {
  std::vector<event_rec> out;
  files::smf_file* f = files::open_std_mfile_mem(file.data(), file.size());
  files::smf_track* t = f ? files::open_track(f, n) : nullptr;
  if (!t) {
    ADD_FAILURE() << "no track " << n;
    if (f) files::close_std_mfile(f);
    return out;
  }
  plain_notes notes{division, out, {}};
  uint32_t units = 0;
  for (bool ended = false; !ended;) {
    int kind;
    uint32_t delta, length;
    uint8_t status = 0;
    const uint8_t* data;
    uint32_t before = units;
    files::read_next_event(t, &kind, &delta, &status, &data, &length);
    units = before + delta < before ? 0xFFFFFFFF : before + delta;
    if (kind == files::kind_channel)
      notes.channel(status, data[0] & 0x7F, length == 2 ? data[1] & 0x7F : 0, units);
    // Without an end-of-track event the notes run to the last event read;
    // with one, to the last event before it.
    ended = kind == files::kind_none || (kind == files::kind_meta && status == 0x2F);
    if (ended) notes.end(kind == files::kind_none ? units : before, units);
  }
  cut = t->cut_short;
  files::close_track(t);
  files::close_std_mfile(f);
  return out;
}

// Mostly one-byte deltas, some of several bytes, a few that make the
// track's time saturate.
uint32_t random_delta(std::mt19937& rng) {
  uint32_t r = rng() % 100;
  if (r < 60) return rng() % 128;
  if (r < 85) return 0;
  return r < 97 ? rng() % 100000 : 0x0FFFFFFF;
}

// A note-on, a note-off or a velocity-0 note-on, with or without its status
// byte; now and then a key of 0x80 and more after a status byte, which
// still counts.
void random_note(std::mt19937& rng, bytes& t, uint8_t ch, uint8_t key) {
  uint32_t how = rng() % 3;
  uint8_t vel = how == 1 ? uint8_t(rng() % 128) : 0;
  if (how == 0) vel = uint8_t(1 + rng() % 127);
  if (rng() % 3) t.push_back(uint8_t((how == 1 ? 0x80 : 0x90) | ch));
  t = cat({t, {rng() % 20 ? key : uint8_t(key | 0x80), vel}});
}

// One random event at the end of `t`.
void random_event(std::mt19937& rng, bytes& t) {
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  t = cat({t, vlq(random_delta(rng))});
  uint8_t ch = uint8_t(pick(3)), key = uint8_t(60 + pick(3));
  uint32_t what = pick(100);
  if (what < 70) {
    random_note(rng, t, ch, key);
  } else if (what < 80) {  // program change, aftertouch
    if (pick(3)) t.push_back(uint8_t((pick(2) ? 0xC0 : 0xD0) | ch));
    t.push_back(uint8_t(pick(128)));
  } else if (what < 88) {
    if (pick(3)) t.push_back(uint8_t(0xB0 | ch));
    t = cat({t, {uint8_t(pick(128)), uint8_t(pick(128))}});
  } else if (what < 93) {
    t = cat({t, {0xFF, 0x06, 2, 'x', 'y'}});
  } else if (what < 97) {
    t = cat({t, {uint8_t(pick(2) ? 0xF0 : 0xF7), 2, 0x7E, 0xF7}});
  } else {
    t.push_back(uint8_t(0xF1 + pick(6)));  // a system common or real-time byte
  }
}

// A track of up to 120 random events, with an end-of-track event or not,
// cut anywhere one time in three.
bytes random_track(std::mt19937& rng) {
  bytes t;
  const int n = int(rng() % 120);
  for (int i = 0; i < n; ++i) random_event(rng, t);
  if (rng() % 2) t = cat({t, eot(rng() % 200)});
  if (rng() % 3 == 0 && !t.empty()) t.resize(rng() % t.size());
  return t;
}

// Whole tracks of random bytes-level events against the plain reading:
// deltas of one to four bytes and times that saturate, running status
// across meta and exclusive events, one- and two-byte messages, data bytes
// with the top bit set after a status, stray system bytes, and chunks cut
// anywhere, so that every kind of event also meets the chunk's end.
TEST_F(SmfReadTest, TracksReadAsThePlainReadingOfEachEventSays) {
  std::mt19937 rng(18);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int divisions[] = {96, 120, 480, 384, 1000, 1};
    const int division = divisions[round % 6];
    const int tracks = 1 + int(rng() % 3);
    bytes file = header(1, tracks, division);
    for (int k = 0; k < tracks; ++k) file = cat({file, chunk(random_track(rng))});
    messages.clear();
    ASSERT_EQ(load_bytes(path("r.mid"), file), 1);
    bool any_cut = false;
    for (int k = 0; k < tracks; ++k) {
      SCOPED_TRACE(k);
      bool cut = false;
      auto want = expected_records(file, k, division, cut);
      any_cut |= cut;
      auto got = records_of(k);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_PRED2(same, got[i], want[i])
            << i << " " << show(got[i]) << " want " << show(want[i]);
    }
    EXPECT_EQ(!messages.empty(), any_cut);
    expect_consistent();
  }
}

TEST_F(SmfReadTest, TempoMeterAndKeyAreSongWide) {
  struct Case {
    uint32_t us;
    int tempo;
  } tempos[] = {{500000, 120}, {100000, 240}, {10000000, 8}, {600000, 100}, {0, 240}};
  for (const Case& c : tempos) {
    ASSERT_EQ(
        load_bytes(path("t.mid"),
                   format0(96, cat({meta(0, 0x51,
                                         {uint8_t(c.us >> 16), uint8_t(c.us >> 8), uint8_t(c.us)}),
                                    eot()}))),
        1);
    EXPECT_EQ(sd.tempo, c.tempo) << c.us;
  }
  struct Meter {
    uint8_t nn, dd, cc;
    int num, den;
  } meters[] = {
      {7, 2, 24, 7, 4}, {5, 4, 12, 4, 4}, {6, 3, 36, 6, 8}, {24, 4, 6, 24, 16}, {4, 200, 24, 4, 4}};
  for (const Meter& m : meters) {
    ASSERT_EQ(
        load_bytes(path("m.mid"), format0(96, cat({meta(0, 0x58, {m.nn, m.dd, m.cc, 8}), eot()}))),
        1);
    EXPECT_EQ(sd.numerator, m.num) << int(m.nn) << "/" << int(m.dd);
    EXPECT_EQ(sd.denominator, m.den);
    EXPECT_EQ(sd.clocks_per_click, m.cc);  // kept even when the meter is not
  }
  // The earliest of each wins, wherever it lies; they make no records.
  bytes t1 = cat({meta(0, 0x51, {0x07, 0xA1, 0x20}), meta(0, 0x59, {0xFD, 0}), eot()});
  bytes t2 =
      cat({ev(0, {0xC0, 5}), meta(10, 0x51, {0x0F, 0x42, 0x40}), meta(0, 0x59, {0x02, 1}), eot()});
  ASSERT_EQ(load_bytes(path("w.mid"), cat({header(1, 2, 96), chunk(t1), chunk(t2)})), 1);
  EXPECT_EQ(sd.tempo, 120);
  EXPECT_EQ(sd.key_sig, -3);
  EXPECT_EQ(records_of(1).size(), 2u);
  EXPECT_EQ(records_of(0).size(), 1u);
  expect_consistent();
}

// The song takes the tempo, meter and key in effect at its start: of each,
// the earliest event wherever it lies; of several at that time, the last
// one read (tracks are read in order).
TEST_F(SmfReadTest, TempoMeterAndKeyAreThoseTheSongStartsWith) {
  auto tempo = [](uint32_t delta, uint32_t us) {
    return meta(delta, 0x51, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
  };
  auto key = [](uint32_t delta, int sf) { return meta(delta, 0x59, {uint8_t(sf), 0}); };
  auto meter = [](uint32_t delta, uint8_t nn, uint8_t dd) {
    return meta(delta, 0x58, {nn, dd, 24, 8});
  };
  struct Case {
    const char* name;
    bytes conductor, track;
    int tempo, key, num, den;
  } cases[] = {
      {"a closing ritardando and a late key change",
       cat({tempo(0, 600000), key(0, -3), meter(0, 3, 2), tempo(960, 1200000), key(0, 4),
            meter(0, 6, 3), eot()}),
       cat({ev(0, {0x90, 60, 64}), ev(96, {0x80, 60, 0}), eot()}), 100, -3, 3, 4},
      {"a later track with earlier events",
       cat({tempo(96, 600000), key(0, -3), meter(0, 3, 2), eot()}),
       cat({tempo(0, 1000000), key(0, 2), meter(0, 6, 3), eot()}), 60, 2, 6, 8},
      {"at the same time the last read wins, in a track and across tracks",
       cat({tempo(10, 600000), tempo(0, 500000), key(10, -3), key(0, 1), meter(10, 2, 2),
            meter(0, 7, 2), eot()}),
       cat({tempo(10, 1000000), key(10, 5), eot()}), 60, 5, 7, 4},
      // A key beyond seven sharps or flats is no key: it does not count.
      {"a key that cannot be shown", cat({key(0, 9), key(5, -2), eot()}), cat({eot()}), 100, -2, 4,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(
        load_bytes(path("s.mid"), cat({header(1, 2, 96), chunk(c.conductor), chunk(c.track)})), 1);
    EXPECT_EQ(sd.tempo, c.tempo);
    EXPECT_EQ(sd.key_sig, c.key);
    EXPECT_EQ(sd.numerator, c.num);
    EXPECT_EQ(sd.denominator, c.den);
  }
}

TEST_F(SmfReadTest, NamesAndTitle) {
  bytes conductor = cat({text_meta(0, 0x03, std::string(40, 'T')), eot()});
  bytes one = cat({text_meta(0, 0x01, "first text"), text_meta(0, 0x03, "Twenty-five characters!!"),
                   text_meta(0, 0x01, "later text"), eot()});
  bytes two = cat({text_meta(0, 0x01, "Only text"), text_meta(0, 0x01, "ignored"), eot()});
  ASSERT_EQ(
      load_bytes(path("n.mid"), cat({header(1, 3, 96), chunk(conductor), chunk(one), chunk(two)})),
      1);
  EXPECT_EQ(std::string(sd.title), std::string(32, 'T'));
  EXPECT_EQ(std::string(sd.tracks[1].name), "Twenty-five characte");
  EXPECT_EQ(std::string(sd.tracks[2].name), "Only text");
  EXPECT_EQ(std::string(tc[1].name), "Twenty-five characte");
  EXPECT_EQ(tc[1].play, 1);
  EXPECT_EQ(tc[1].bank, 128);
  EXPECT_EQ(sd.num_tracks, 3);
  // Format 0 keeps the empty song's conductor; its sequence name names track 1.
  ASSERT_EQ(load_bytes(path("z.mid"), format0(96, cat({text_meta(0, 0x03, "Song"), eot()}))), 1);
  EXPECT_EQ(std::string(sd.title), "UNTITLED");
  EXPECT_EQ(std::string(sd.tracks[1].name), "Song");
  EXPECT_EQ(sd.tracks[0].num_events, 3u);
  expect_consistent();
}

TEST_F(SmfReadTest, RunningStatusSurvivesMetaAndSysexDeltasCount) {
  bytes t = cat({ev(0, {0x93, 40, 50}), meta(5, 0x06, {'m'}), ev(5, {41, 60}),
                 ev(5, {0xF0, 1, 0xF7}), ev(5, {0x83, 40, 0}), ev(0, {41, 0}), eot()});
  ASSERT_EQ(load_bytes(path("rs.mid"), format0(120, t)), 1);
  auto r = records_of(1);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_PRED2(same, r[0], rec(0, 20, 0x93, 40, 50)) << show(r[0]);
  EXPECT_PRED2(same, r[1], rec(10, 10, 0x93, 41, 60)) << show(r[1]);
  EXPECT_EQ(r[2].time, 20u);
}

TEST_F(SmfReadTest, Format1FirstChunkIsTheConductor) {
  bytes c = cat({ev(0, {0x90, 1, 1}), ev(10, {0x80, 1, 0}), eot()});
  bytes u = cat({ev(0, {0xE2, 0, 64}), eot(30)});
  ASSERT_EQ(load_bytes(path("f1.mid"), cat({header(1, 2, 120), chunk(c), chunk(u)})), 1);
  EXPECT_EQ(sd.num_tracks, 2);
  EXPECT_EQ(records_of(0).size(), 2u);
  EXPECT_EQ(sd.tracks[0].start_td, data_top);
  EXPECT_PRED2(same, records_of(1)[0], rec(0, 0, 0xE2, 0, 64));
  EXPECT_EQ(sd.highest_time, 30u);
  EXPECT_EQ(FILE_LOADED, 1);
  EXPECT_EQ(std::string(current_file), "f1.mid");
  EXPECT_EQ(std::string(files::current_path), path("f1.mid"));
  expect_consistent();
}

TEST_F(SmfReadTest, LooseStructureIsRead) {
  // A longer header, an unknown chunk, a track without an end event.
  bytes t1 = cat({ev(0, {0x90, 60, 100}), ev(20, {0xB0, 1, 2})});
  bytes t2 = cat({ev(7, {0xC1, 3}), eot(1)});
  ASSERT_EQ(load_bytes(path("l.mid"), cat({header(1, 3, 120, 10), chunk(eot()),
                                           chunk({1, 2, 3}, "XFIH"), chunk(t1), chunk(t2)})),
            1);
  auto r1 = records_of(1);
  ASSERT_EQ(r1.size(), 3u);
  EXPECT_PRED2(same, r1[0], rec(0, 20, 0x90, 60, 100)) << show(r1[0]);
  EXPECT_PRED2(same, r1[2], rec(20, 0, kEndOfTrack, 0xFF, 0xFF)) << show(r1[2]);
  EXPECT_EQ(records_of(2).size(), 2u);
  // An event running past its chunk ends the track there.
  bytes cut = cat({ev(0, {0xB0, 7, 1}), ev(3, {0xFF, 0x01, 0x7F, 'a'})});
  ASSERT_EQ(load_bytes(path("c.mid"), format0(120, cut)), 1);
  auto rc = records_of(1);
  ASSERT_EQ(rc.size(), 2u);
  EXPECT_EQ(rc[1].status, kEndOfTrack);
  EXPECT_EQ(rc[1].time, 0u);
  // Data bytes before any status byte: a track starts with running status 0x90.
  ASSERT_EQ(
      load_bytes(path("rs0.mid"), format0(120, cat({ev(0, {60, 100}), ev(10, {60, 0}), eot()}))),
      1);
  EXPECT_PRED2(same, records_of(1)[0], rec(0, 10, 0x90, 60, 100)) << show(records_of(1)[0]);
  // Only the first 73 chunks are read.
  bytes many = header(1, 80, 120);
  for (int i = 0; i < 80; ++i) many = cat({many, chunk(cat({ev(0, {0xC0, uint8_t(i)}), eot()}))});
  ASSERT_EQ(load_bytes(path("many.mid"), many), 1);
  EXPECT_EQ(sd.num_tracks, 73);
  EXPECT_EQ(records_of(72)[0].data1, 72);
  // A huge delta saturates instead of wrapping.
  bytes huge = cat({ev(0x0FFFFFFF, {0xB0, 1, 1}), ev(0x0FFFFFFF, {0xB0, 1, 2}),
                    bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 1, 3}, eot()});
  ASSERT_EQ(load_bytes(path("h.mid"), format0(60, huge)), 1);
  auto rh = records_of(1);
  ASSERT_EQ(rh.size(), 4u);
  EXPECT_EQ(rh[1].time, 0x3FFFFFFCu);
  EXPECT_EQ(rh[2].time, 0xFFFFFFFEu);
  expect_consistent();
}

// A file loaded only in part says what was left out, once, after the
// load; what could be loaded is there as before.
TEST_F(SmfReadTest, WhatALoadLeavesOutIsTold) {
  bytes note = cat({ev(0, {0x90, 60, 100}), ev(10, {0x80, 60, 0})});
  bytes two_events = chunk(cat({note, eot()}));
  bytes cut_sysex = cat({ev(0, {0xB0, 7, 1}), ev(3, {0xF0, 0x7F, 1, 2}), note, eot()});
  bytes nine_hundred = header(1, 999, 120);
  for (int i = 0; i < 999; ++i) nine_hundred = cat({nine_hundred, two_events});
  struct Case {
    const char* what;
    bytes data;
    std::string message;  // empty: none
    int16_t tracks;
    uint32_t first_track_events;  // end record included
  } cases[] = {
      {"a meta event longer than its chunk",
       format0(120, cat({ev(0, {0xB0, 7, 1}), ev(3, {0xFF, 0x01, 0x7F, 'a'}), note, eot()})),
       " / 1 track cut short at a damaged event", 2, 2},
      {"an exclusive longer than its chunk", format0(120, cut_sysex),
       " / 1 track cut short at a damaged event", 2, 2},
      {"999 tracks", nine_hundred, "926 tracks with 1852 events left out / ", 73, 2},
      {"a format-0 file of three chunks",
       cat({header(0, 1, 120), two_events, chunk(cut_sysex), two_events}),
       "2 tracks with 3 events left out / ", 2, 2},
      {"both", cat({header(0, 3, 120), chunk(cut_sysex), two_events}),
       "1 track with 2 events left out / 1 track cut short at a damaged event", 2, 2},
      // Neither a missing end of track nor other chunk types lose anything.
      {"whole", cat({header(1, 2, 120), chunk(note), chunk({1, 2}, "XFIH"), two_events}), "", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    ASSERT_EQ(load_bytes(path("part.mid"), c.data), 1);
    if (c.message.empty())
      EXPECT_TRUE(messages.empty()) << messages[0];
    else
      EXPECT_EQ(messages, std::vector<std::string>{"Part not loaded: " + c.message});
    EXPECT_EQ(sd.num_tracks, c.tracks);
    EXPECT_EQ(records_of(1).size(), c.first_track_events);
    EXPECT_EQ(FILE_LOADED, 1);
    EXPECT_EQ(std::string(files::current_path), path("part.mid"));
    expect_consistent();
  }
}

TEST_F(SmfReadTest, BadFilesGiveTheirMessageAndAnEmptySong) {
  bytes ok_track = chunk(cat({ev(0, {0x90, 60, 1}), eot(10)}));
  struct Case {
    const char* what;
    bytes data;
    std::string message;  // after the file name is put in
    int result;
  } cases[] = {
      {"not a MIDI file", cat({{'R', 'I', 'F', 'F'}, be32(6), bytes(6, 0), ok_track}),
       "SMF Open Error - ", -1},
      {"shorter than its header", bytes{'M', 'T', 'h', 'd', 0, 0}, "SMF Open Error - ", -1},
      {"empty", bytes{}, "SMF Open Error - ", -1},
      {"header chunk too short", cat({header(0, 1, 96, 4), ok_track}), "SMF Open Error - ", -1},
      {"format 2", cat({header(2, 1, 96), ok_track}), "Standard MIDI Type 3 not supported", -1},
      {"SMPTE", cat({header(0, 1, 0xE728), ok_track}), "Cannot read file with SMPTE divisions", 1},
      {"division 0", cat({header(0, 1, 0), ok_track}), "SMF Open Error - ", -1},
      {"zero tracks", header(1, 0, 96), "SMF Track Open Error", -1},
      {"fewer chunks than said", cat({header(1, 3, 96), ok_track, ok_track}),
       "SMF Track Open Error", -1},
      {"chunk longer than the file",
       cat({header(0, 1, 96), {'M', 'T', 'r', 'k'}, be32(1000), {0, 0x90, 1, 1}}),
       "SMF Track Open Error", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    std::string p = path("bad.mid");
    EXPECT_EQ(load_bytes(p, c.data), c.result);
    std::string want = c.message == "SMF Open Error - " ? c.message + p : c.message;
    ASSERT_EQ(messages.size(), 1u) << (messages.empty() ? "" : messages[0]);
    EXPECT_EQ(messages[0], want);
    expect_empty_song();
    // Save must not put the empty song in place of the file it could not read.
    EXPECT_EQ(std::string(files::current_path), "");
  }
  messages.clear();
  EXPECT_EQ(files::load(path("missing.mid").c_str()), -1);
  EXPECT_EQ(messages, std::vector<std::string>{"SMF Open Error - " + path("missing.mid")});
  EXPECT_EQ(std::string(current_file), "NONE");
}

TEST_F(SmfReadTest, AFullArrayLeavesAnEmptySong) {
  use_array(40);
  bytes t;
  for (int i = 0; i < 40; ++i) t = cat({t, ev(1, {0xB0, 1, uint8_t(i)})});
  EXPECT_EQ(load_bytes(path("big.mid"), format0(120, cat({t, eot()}))), -1);
  EXPECT_EQ(messages, std::vector<std::string>{"Sequence data array out of space"});
  EXPECT_EQ(FILE_LOADED, 0);
  expect_empty_song();
  // 26 records fit (the total stops 10 short of the array's size).
  messages.clear();
  t.clear();
  for (int i = 0; i < 25; ++i) t = cat({t, ev(1, {0xB0, 1, uint8_t(i)})});
  EXPECT_EQ(load_bytes(path("fits.mid"), format0(120, cat({t, eot()}))), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(sd.tracks[1].num_events, 26u);
  // The edge: 29 records read fit, the 30th would leave fewer than ten
  // slots (the conductor's own records do not count).
  for (int events : {28, 29}) {
    SCOPED_TRACE(events);
    messages.clear();
    t.clear();
    for (int i = 0; i < events; ++i)
      t = cat({t, ev(1, {0x90, uint8_t(i), 1}), ev(0, {uint8_t(i), 0})});
    EXPECT_EQ(load_bytes(path("edge.mid"), format0(120, cat({t, eot()}))), events == 28 ? 1 : -1);
    EXPECT_EQ(messages.size(), events == 28 ? 0u : 1u);
    if (events == 28) {
      EXPECT_EQ(sd.tracks[1].num_events, 29u);
    }
  }
}

}  // namespace
