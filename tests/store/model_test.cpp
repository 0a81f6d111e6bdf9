// Random sequences of buffer operations on a small array, checked after
// every step against a plain model: one vector per track, changed one
// record at a time the way the operations are defined.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/store_fixture.h"

using namespace store;
using namespace storetest;

namespace {

// Reference model of the store: each track's records as a plain vector without its end record,
// whether the track holds data, its end time, the capacity in records, and the messages the store
// is expected to report, in order.
struct Model {
  std::vector<event_rec> recs[kNumTracks];
  bool has[kNumTracks] = {};
  uint32_t eot[kNumTracks] = {};
  uint32_t capacity = 0;
  std::vector<std::string> msgs;

  // Slots taken by the tracks in play: each track's records plus one for its end record, so tracks
  // of 3 and 0 records use 5.
  uint32_t used() const {
    uint32_t n = 0;
    for (int t = 0; t < kNumTracks; ++t)
      if (has[t]) n += uint32_t(recs[t].size()) + 1;
    return n;
  }
  // End time a record raises its track to: for statuses 0x80 to 0xAF the end of the record, time
  // plus duration, else one tick past its time. A note at 10 lasting 5 gives 15; a controller at
  // 700 gives 701.
  static uint32_t raised(uint32_t end, const event_rec& r) {
    uint32_t need = (r.status >= 0x80 && r.status <= 0xAF) ? r.time + r.duration : r.time + 1;
    return std::max(end, need);
  }
  // A track that already holds data is refused with got_data; a new one needs a slot for its end
  // record, so it is refused once used() reaches capacity.
  int create(int t) {
    if (has[t]) {
      msgs.push_back("got_data");
      return -1;
    }
    if (used() >= capacity) {
      msgs.push_back("out_of_array");
      return -1;
    }
    has[t] = true;
    eot[t] = 0;
    recs[t].clear();
    return 0;
  }
  // The end time is raised before the capacity check, so a refused insert still leaves the track's
  // end moved; the store is compared against that.
  int insert(size_t at, const event_rec& r, int t) {
    eot[t] = raised(eot[t], r);
    if (used() + 1 > capacity) {
      msgs.push_back("out_of_array");
      return -1;
    }
    recs[t].insert(recs[t].begin() + long(at), r);
    return 0;
  }
  // The record goes ahead of every record at its own time or later: into times {0, 10, 10} a
  // record at 10 goes in at index 1. A missing track is created first, and a refused creation
  // refuses the merge.
  int merge(const event_rec& r, int t) {
    if (!has[t] && create(t) == -1) return -1;
    size_t j = 0;
    while (j < recs[t].size() && recs[t][j].time < r.time) ++j;
    return insert(j, r, t);
  }
  // The updating and clear messages are expected only when the track held data.
  void remove_track(int t) {
    if (!has[t]) return;
    msgs.push_back("updating");
    msgs.push_back("clear");
    has[t] = false;
    recs[t].clear();
  }
  // The refusals are checked in this order, each with its own message. If the array fills partway
  // through, the records copied so far stay and clear still follows.
  void copy(int from, int to) {
    if (from == to) return msgs.push_back("same_track");
    if (!has[from]) return msgs.push_back("empty_track");
    if (has[to]) return msgs.push_back("got_data");
    msgs.push_back("updating");
    if (create(to) == -1) return msgs.push_back("clear");
    for (const event_rec& r : std::vector<event_rec>(recs[from]))
      if (insert(recs[to].size(), r, to) == -1) break;
    msgs.push_back("clear");
  }
  // Moves records timed in [from, thru) by delta. When the range runs to the end of the run, the
  // end time moves too and counts as the lowest time. Records at 5 and 20 with from 0, thru 10 and
  // delta -8 give 5 - 8 < 0, so slide_err and nothing moves. With no record at or after from,
  // nothing happens.
  void slide(int32_t delta, uint32_t from, uint32_t thru, int t) {
    if (!has[t]) return;
    auto& v = recs[t];
    size_t i = 0;
    while (i < v.size() && v[i].time < from) ++i;
    if (i == v.size()) return;
    size_t j = i;
    int64_t lowest = INT64_MAX;
    while (j < v.size() && v[j].time < thru) lowest = std::min<int64_t>(lowest, v[j++].time);
    if (j == v.size()) lowest = std::min<int64_t>(lowest, eot[t]);
    if (delta < 0 && lowest + delta < 0) return msgs.push_back("slide_err");
    for (size_t k = i; k < j; ++k) v[k].time = uint32_t(int64_t(v[k].time) + delta);
    if (j == v.size()) eot[t] = uint32_t(int64_t(eot[t]) + delta);
  }
  // Unlike raised(), this uses time plus duration for every record, so a lone controller at 700
  // leaves an end of 700, and an empty run leaves 0.
  void reset_end(int t) {
    if (!has[t]) return;
    uint32_t e = 0;
    for (const event_rec& r : recs[t]) e = std::max<uint32_t>(e, r.time + r.duration);
    eot[t] = e;
  }
  // Unlike slide, thru is inclusive here. The end is recomputed whenever a record lies at or after
  // from, even if none lies within thru and nothing is erased.
  void delete_range(uint32_t from, uint32_t thru, int t) {
    if (!has[t]) return;
    auto& v = recs[t];
    size_t i = 0;
    while (i < v.size() && v[i].time < from) ++i;
    if (i == v.size()) return;
    size_t j = i;
    while (j < v.size() && v[j].time <= thru) ++j;
    v.erase(v.begin() + long(i), v.begin() + long(j));
    reset_end(t);
  }
};

// The controllers of the lower half, and notes on channel 2: runs of
// records to delete next to records that stay.
bool picked(const event_rec& r) {
  return ((r.status & 0xF0) == 0xB0 && r.data1 < 64) || r.status == 0x91;
}

// Each test instance runs with its own seed, over an array of 64 records, so refusals for a full
// array come up often.
class ModelTest : public StoreTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  ModelTest() : StoreTest(64) {}

  std::mt19937 rng;
  // Both bounds are inclusive.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // Notes on channel 1 come up twice as often; only 0x9n statuses get a duration, from 0 to 40.
  event_rec random_record() {
    static const uint8_t statuses[] = {0x90, 0x90, 0x91, 0xA0, 0xB0, 0xC0, 0xE0};
    uint8_t s = statuses[pick(0, 6)];
    uint16_t d = (s & 0xF0) == 0x90 ? uint16_t(pick(0, 40)) : 0;
    return event_rec{uint32_t(pick(0, 60)), d, s, uint8_t(pick(0, 127)), uint8_t(pick(1, 127))};
  }
  // Nine picks in ten fall on tracks 1 to 6, so copies and merges meet occupied tracks; the rest
  // fall anywhere from 1 to 72.
  int random_track() { return pick(0, 9) == 0 ? pick(1, 72) : pick(1, 6); }
  // A random track holding data, from track 1 up; 0 when there is none, which the callers take as
  // a reason to skip.
  int data_track(Model& m) {
    std::vector<int> ts;
    for (int t = 1; t < kNumTracks; ++t)
      if (m.has[t]) ts.push_back(t);
    return ts.empty() ? 0 : ts[size_t(pick(0, int(ts.size()) - 1))];
  }

  // The bulk delete by a rule; the end time stays.
  static void delete_picked(Model& m, int t, const std::string& step) {
    // With no data track there is nothing to delete.
    if (!t) return;
    auto& v = m.recs[t];
    size_t before = v.size();
    std::erase_if(v, picked);
    // The store must report exactly as many removed records as the model erased.
    EXPECT_EQ(delete_matching(t, picked), before - v.size()) << step;
  }

  // insert_events into several tracks at once, against one call per track.
  void insert_in_some_tracks(Model& m, const std::string& step) {
    // About two in three data tracks get a batch of 0 to 6 records at a random place. Each place
    // is taken as an address from start_td before anything is inserted.
    std::vector<std::vector<event_rec>> batches;
    std::vector<track_insert> inserts;
    std::vector<size_t> places;
    for (int tr = 1; tr < kNumTracks; ++tr) {
      if (!m.has[tr] || pick(0, 2) == 0) continue;
      batches.emplace_back(size_t(pick(0, 6)));
      for (auto& r : batches.back()) r = random_record();
      places.push_back(size_t(pick(0, int(m.recs[tr].size()))));
      inserts.push_back({sd.tracks[tr].start_td + places.back(), nullptr, 0, tr});
    }
    // The model applies the batches in order and stops at its first refusal; the single store call
    // must return that same code.
    int want = 0;
    for (size_t k = 0; k < inserts.size() && want == 0; ++k) {
      inserts[k].records = batches[k].data();
      inserts[k].count = uint32_t(batches[k].size());
      for (size_t i = 0; i < batches[k].size() && want == 0; ++i)
        want = m.insert(places[k] + i, batches[k][i], inserts[k].track);
    }
    EXPECT_EQ(insert_in_tracks(inserts.data(), inserts.size()), want) << step;
  }

  // delete_events in several tracks at once.
  void delete_in_some_tracks(Model& m) {
    std::vector<track_delete> deletes;
    for (int tr = 1; tr < kNumTracks; ++tr) {
      size_t n = m.recs[tr].size();
      if (!m.has[tr] || pick(0, 2) == 0) continue;
      // at may equal n and count may be 0, so an empty delete at the end record is also exercised.
      size_t at = size_t(pick(0, int(n)));
      auto count = uint32_t(pick(0, int(n - at)));
      deletes.push_back({sd.tracks[tr].start_td + at, count, tr});
      m.recs[tr].erase(m.recs[tr].begin() + long(at), m.recs[tr].begin() + long(at + count));
    }
    delete_in_tracks(deletes.data(), deletes.size());
  }

  // The messages must match exactly. For each track the test compares presence, every record, the
  // end record's time, and the play position, which must sit at the run's start.
  void compare(const Model& m, const std::string& step) {
    ASSERT_EQ(messages, m.msgs) << step;
    for (int t = 1; t < kNumTracks; ++t) {
      const track_rec& r = sd.tracks[t];
      ASSERT_EQ(r.start_td != nullptr, m.has[t]) << step << " track " << t;
      if (!m.has[t]) continue;
      std::vector<event_rec> got = records_of(t);
      ASSERT_EQ(got.size(), m.recs[t].size()) << step << " track " << t;
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(same(got[i], m.recs[t][i])) << step << " track " << t << " record " << i;
      ASSERT_EQ(r.end_td->time, m.eot[t]) << step << " track " << t;
      ASSERT_EQ(trkp[t].load(), r.start_td) << step << " track " << t;
    }
    ASSERT_NO_FATAL_FAILURE(expect_sound(step.c_str()));
  }
};

TEST_P(ModelTest, RandomOperationsMatchTheModel) {
  rng.seed(GetParam());
  Model m;
  // 64 - 3 = 61 slots are left for the tracks under test.
  m.capacity = data_array_size - 3;  // the conductor's three records
  // Keeps the conductor out of used() and out of data_track().
  m.has[0] = false;                  // the conductor is not in play here
  for (int step = 0; step < 3000; ++step) {
    // Both lists are cleared, so compare() checks only the current step's messages.
    messages.clear();
    m.msgs.clear();
    // Ops 0 and 1, and 2 and 3, share a case, so plain inserts and merges come up twice as often
    // as the rest.
    int op = pick(0, 15);
    std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
    int t = data_track(m);
    switch (op) {
      case 0:
      case 1: {  // insert at any place in a run
        if (!t) break;
        size_t at = size_t(pick(0, int(m.recs[t].size())));
        event_rec r = random_record();
        int want = m.insert(at, r, t);
        // at equal to the run length addresses the end record, so the record goes in just before
        // it.
        ASSERT_EQ(insert_event(sd.tracks[t].start_td + at, &r, t), want) << what;
        break;
      }
      case 2:
      case 3: {
        event_rec r = random_record();
        int tr = random_track();
        int want = m.merge(r, tr);
        ASSERT_EQ(merge_event(&r, tr), want) << what;
        break;
      }
      case 4: {
        if (!t || m.recs[t].empty()) break;
        size_t at = size_t(pick(0, int(m.recs[t].size()) - 1));
        m.recs[t].erase(m.recs[t].begin() + long(at));
        delete_event(sd.tracks[t].start_td + at, t);
        break;
      }
      case 5: {
        int tr = random_track();
        int want = m.create(tr);
        ASSERT_EQ(create_new_track(tr), want) << what;
        break;
      }
      case 6: {
        // Two picks in three break here.
        if (pick(0, 2) || !t) break;  // rarely, so the array fills up
        m.remove_track(t);
        delete_track(t);
        break;
      }
      case 7: {
        // Three times in four the source holds data; otherwise it is random and may be empty,
        // which brings out empty_track.
        int from = pick(0, 3) ? t : random_track(), to = random_track();
        if (!from) break;
        m.copy(from, to);
        copy_track(from, to);
        break;
      }
      case 8: {
        if (!t) break;
        int32_t delta = pick(-40, 40);
        uint32_t from = uint32_t(pick(0, 60)), thru = from + uint32_t(pick(0, 60));
        m.slide(delta, from, thru, t);
        slide_a_track(delta, from, thru, t);
        break;
      }
      case 9: {
        if (!t) break;
        uint32_t from = uint32_t(pick(0, 80)), thru = from + uint32_t(pick(0, 20));
        m.delete_range(from, thru, t);
        delete_block_in_track(from, thru, t);
        break;
      }
      case 10: {  // bulk merge, into runs in or out of time order
        std::vector<event_rec> batch(size_t(pick(0, 12)));
        for (auto& r : batch) r = random_record();
        // Two times in three the target is a data track, or track 1 when there is none.
        int tr = pick(0, 2) ? (t ? t : 1) : random_track();
        int want = 0;
        for (const auto& r : batch)
          if ((want = m.merge(r, tr)) == -1) break;
        ASSERT_EQ(merge_events(batch.data(), uint32_t(batch.size()), tr), want) << what;
        break;
      }
      case 11: {
        if (!t) break;
        std::vector<event_rec> batch(size_t(pick(0, 8)));
        for (auto& r : batch) r = random_record();
        size_t at = size_t(pick(0, int(m.recs[t].size())));
        int want = 0;
        for (size_t i = 0; i < batch.size(); ++i)
          if ((want = m.insert(at + i, batch[i], t)) == -1) break;
        ASSERT_EQ(
            insert_events(sd.tracks[t].start_td + at, batch.data(), uint32_t(batch.size()), t),
            want)
            << what;
        break;
      }
      case 12: {
        if (!t) break;
        // Half the time the end is recomputed; otherwise a run of 1 to n - at records is deleted.
        if (pick(0, 1)) {
          m.reset_end(t);
          reset_eot(t);
          break;
        }
        size_t n = m.recs[t].size();
        if (!n) break;
        size_t at = size_t(pick(0, int(n) - 1));
        size_t count = size_t(pick(1, int(n - at)));
        m.recs[t].erase(m.recs[t].begin() + long(at), m.recs[t].begin() + long(at + count));
        delete_events(sd.tracks[t].start_td + at, uint32_t(count), t);
        break;
      }
      case 13:
        delete_picked(m, t, what);
        break;
      case 14:
        insert_in_some_tracks(m, what);
        break;
      case 15:
        delete_in_some_tracks(m);
        break;
    }
    ASSERT_NO_FATAL_FAILURE(compare(m, what));
  }
}

// Eight seeds, each running 3000 checked steps.
INSTANTIATE_TEST_SUITE_P(Seeds, ModelTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace
