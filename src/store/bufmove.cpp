#include "store/bufmove.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/irq.h"
#include "store/debug.h"
#include "store/report.h"

namespace store {

namespace {

constexpr const char* kModule = "BUFMOVE";
constexpr event_rec kEndRecord{0, 0, kEndOfTrack, 0xFF, 0xFF};
constexpr event_rec kEmptySlot{kEmptySlotTime, 0, 0xFF, 0xFF, 0xFF};

// Every change to the array is made with the tick held off, and tells
// whatever was learnt from the records before that it no longer holds.
struct array_change {
  platform::InterruptsOff off;
  array_change() { records_changed(); }
};

bool valid_track(int track) {
  return track >= 0 && track < kNumTracks;
}

bool in_run(const event_rec* at, const track_rec& t) {
  return t.start_td && at >= t.start_td && at <= t.end_td;
}

bool in_array(const void* p, size_t bytes) {
  auto* b = static_cast<const unsigned char*>(p);
  auto* top = reinterpret_cast<const unsigned char*>(data_top);
  auto* end = reinterpret_cast<const unsigned char*>(data_end);
  return b < end && b + bytes > top;
}

uint32_t room_left() {
  return uint32_t(data_end - sd.next_free);
}

// The end time a record asks of its track's end record. A note (and the
// other statuses below 0xB0) needs its whole length, anything else must
// lie before the end. Both rules only ever raise the end, so the order in
// which records arrive does not matter for the result.
uint32_t raised_end(uint32_t end, const event_rec& r) {
  uint64_t need =
      (r.status >= 0x80 && r.status <= 0xAF) ? uint64_t(r.time) + r.duration : uint64_t(r.time) + 1;
  if (need > UINT32_MAX) need = UINT32_MAX;
  return std::max(end, uint32_t(need));
}

// The runs above `track` moved by n records. Interrupts off.
void shift_above(int track, ptrdiff_t n) {
  for (int t = track + 1; t < kNumTracks; ++t) {
    event_rec* p = trkp[t].load(std::memory_order_relaxed);
    if (p) trkp[t].store(p + n, std::memory_order_relaxed);
    track_rec& r = sd.tracks[t];
    if (r.start_td) {
      r.start_td += n;
      r.end_td += n;
    }
  }
}

// A bulk operation's entry: a track above the last entry's (-1 for none)
// and a place in its run.
bool valid_entry(int track, int last_track, const event_rec* at) {
  return valid_track(track) && track > last_track && at && in_run(at, sd.tracks[track]);
}

// After one move of the array that grew (or shrank) each of `tracks`, in
// ascending order, by `change` records: every run and playback pointer
// moves by what changed below it, and the changed runs take their own.
// Interrupts off.
void resize_runs(const int* tracks, const ptrdiff_t* change, size_t n) {
  size_t next = 0;
  ptrdiff_t moved = 0;
  for (int t = 0; t < kNumTracks; ++t) {
    track_rec& r = sd.tracks[t];
    if (moved) {
      event_rec* p = trkp[t].load(std::memory_order_relaxed);
      if (p) trkp[t].store(p + moved, std::memory_order_relaxed);
      if (r.start_td) {
        r.start_td += moved;
        r.end_td += moved;
      }
    }
    if (next == n || tracks[next] != t) continue;
    r.num_events = uint32_t(int64_t(r.num_events) + change[next]);
    r.end_td += change[next];
    moved += change[next++];
  }
}

// Opens room for n records at `at`, which belongs to `track`'s run or is
// the start of a run above it. Interrupts off; the room is known to exist.
void open_room(event_rec* at, uint32_t n, int track) {
  if (n == 0) return;
  big_memmove(at + n, at, size_t(sd.next_free - at) * sizeof(event_rec));
  sd.next_free += n;
  extend_high_water(sd.next_free);
  shift_above(track, ptrdiff_t(n));
}

// Takes n records at `at` out of `track`'s run. Interrupts off.
void close_room(event_rec* at, uint32_t n, int track) {
  if (n == 0) return;
  big_memmove(at, at + n, size_t(sd.next_free - (at + n)) * sizeof(event_rec));
  sd.next_free -= n;
  // What belongs to no track stays an empty slot, as after clear_tracks.
  std::fill(sd.next_free, sd.next_free + n, kEmptySlot);
  track_rec& t = sd.tracks[track];
  t.num_events -= n;
  t.end_td -= n;
  shift_above(track, -ptrdiff_t(n));
}

void out_of_space(int line) {
  report.msg_out_of_array_err();
  find_highest_time();
  testall("Insert_event", kModule, line);
}

// Places `count` records at `at` in `track`'s run, as many single inserts
// would; the end time is raised by each record that fits and by the first
// that does not.
int insert_block(event_rec* at, const event_rec* records, uint32_t count, int track) {
  track_rec& t = sd.tracks[track];
  uint32_t fit = std::min(count, room_left());
  {
    array_change changing;
    uint32_t end = t.end_td->time;
    for (uint32_t i = 0; i < fit + (fit < count ? 1 : 0); ++i) end = raised_end(end, records[i]);
    t.end_td->time = end;
    open_room(at, fit, track);
    t.num_events += fit;
    t.end_td += fit;
    if (fit) std::memcpy(static_cast<void*>(at), records, size_t(fit) * sizeof(event_rec));
  }
  if (fit < count) {
    out_of_space(119);
    return -1;
  }
  return 0;
}

}  // namespace

int big_memmove(void* dst, const void* src, size_t bytes) {
  records_changed();
  std::memmove(dst, src, bytes);
  return 0;
}

int insert_event(event_rec* at, const event_rec* record, int track) {
  if (!at) {
    report.beep_it();
    return 0;
  }
  if (!valid_track(track) || !record || !in_run(at, sd.tracks[track])) {
    report.msg_general_err(kModule, __LINE__);
    return -1;
  }
  event_rec r = *record;  // it may lie in the part of the array about to move
  return insert_block(at, &r, 1, track);
}

int insert_events(event_rec* at, const event_rec* records, uint32_t count, int track) {
  if (!at) {
    report.beep_it();
    return 0;
  }
  if (!valid_track(track) || !in_run(at, sd.tracks[track]) ||
      (count && (!records || in_array(records, size_t(count) * sizeof(event_rec))))) {
    report.msg_general_err(kModule, __LINE__);
    return -1;
  }
  return insert_block(at, records, count, track);
}

int insert_in_tracks(const track_insert* inserts, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const track_insert& in = inserts[i];
    if (!valid_entry(in.track, i ? inserts[i - 1].track : -1, in.at) ||
        (in.count && (!in.records || in_array(in.records, size_t(in.count) * sizeof(event_rec))))) {
      report.msg_general_err(kModule, __LINE__);
      return -1;
    }
  }
  // What fits of each, in turn: the first that does not fit whole is the
  // last served. The tracks ascend, so there are no more than kNumTracks.
  int tracks[kNumTracks] = {};
  ptrdiff_t fit[kNumTracks] = {};
  uint32_t room = room_left(), total = 0;
  size_t served = 0;
  bool full = false;
  while (served < n && !full) {
    const track_insert& in = inserts[served];
    const uint32_t part = std::min(in.count, room);
    room -= part;
    total += part;
    tracks[served] = in.track;
    fit[served++] = part;
    full = part < in.count;
  }
  {
    array_change changing;
    // From the top down, each stretch between two places moves up by what
    // goes in at or below it, onto a stretch that has already moved; the
    // records then fill the gap the move left.
    event_rec* stretch_end = sd.next_free;
    ptrdiff_t below = total;
    for (size_t i = served; i-- > 0;) {
      event_rec* at = inserts[i].at;
      big_memmove(at + below, at, size_t(stretch_end - at) * sizeof(event_rec));
      stretch_end = at;
      below -= fit[i];
      if (fit[i])
        std::memcpy(static_cast<void*>(at + below), inserts[i].records,
                    size_t(fit[i]) * sizeof(event_rec));
    }
    sd.next_free += total;
    extend_high_water(sd.next_free);
    resize_runs(tracks, fit, served);
    for (size_t i = 0; i < served; ++i) {
      const track_insert& in = inserts[i];
      event_rec* end_record = sd.tracks[in.track].end_td;
      const auto raised_by = uint32_t(fit[i]) + (fit[i] < in.count ? 1 : 0);
      for (uint32_t k = 0; k < raised_by; ++k)
        end_record->time = raised_end(end_record->time, in.records[k]);
    }
  }
  if (full) {
    out_of_space(119);
    return -1;
  }
  return 0;
}

int merge_event(const event_rec* record, int track) {
  if (!valid_track(track) || !record) {
    report.msg_general_err(kModule, __LINE__);
    return -1;
  }
  event_rec r = *record;
  if (!sd.tracks[track].start_td && create_new_track(track) == -1) return -1;
  return insert_event(first_at_or_after(track, r.time), &r, track);
}

int merge_events(const event_rec* records, uint32_t count, int track) {
  if (!valid_track(track) ||
      (count && (!records || in_array(records, size_t(count) * sizeof(event_rec))))) {
    report.msg_general_err(kModule, __LINE__);
    return -1;
  }
  if (count == 0) return 0;
  if (!sd.tracks[track].start_td && create_new_track(track) == -1) return -1;
  track_rec& t = sd.tracks[track];
  uint32_t fit = std::min(count, room_left());

  // Merged one at a time, each record goes before the first record not
  // earlier than it. So the new records end up in time order, those of
  // equal time in reverse order of arrival, each group right before the
  // first old record not earlier than it. That holds for a run out of time
  // order too (after a slide or a quantize): one pass of a merge that takes
  // the new records in that order and puts each before the first old
  // record whose time is not less gives the same run.
  std::unique_ptr<event_rec[]> sorted(new (std::nothrow) event_rec[fit ? fit : 1]);
  if (!sorted) {
    for (uint32_t i = 0; i < count; ++i)
      if (merge_event(&records[i], track) == -1) return -1;
    return 0;
  }
  for (uint32_t i = 0; i < fit; ++i) sorted[i] = records[fit - 1 - i];
  std::stable_sort(sorted.get(), sorted.get() + fit,
                   [](const event_rec& a, const event_rec& b) { return a.time < b.time; });
  {
    array_change changing;
    uint32_t end = t.end_td->time;
    for (uint32_t i = 0; i < fit + (fit < count ? 1 : 0); ++i) end = raised_end(end, records[i]);
    t.end_td->time = end;

    event_rec* w = t.start_td;
    uint32_t old_count = t.num_events - 1;
    open_room(w, fit, track);  // the old records now lie `fit` above w
    const event_rec* r = w + fit;
    const event_rec* r_end = r + old_count;
    uint32_t j = 0;
    while (r != r_end) {
      while (j < fit && sorted[j].time <= r->time) *w++ = sorted[j++];
      *w++ = *r++;
    }
    while (j < fit) *w++ = sorted[j++];
    t.num_events += fit;
    t.end_td += fit;
  }
  if (fit < count) {
    out_of_space(119);
    return -1;
  }
  return 0;
}

void delete_event(event_rec* at, int track) {
  delete_events(at, 1, track);
}

void delete_events(event_rec* at, uint32_t count, int track) {
  if (count == 0) return;
  if (!valid_track(track) || !at || !in_run(at, sd.tracks[track]) ||
      uint64_t(sd.tracks[track].end_td - at) + 1 < count) {
    report.msg_general_err(kModule, __LINE__);
    return;
  }
  array_change changing;
  close_room(at, count, track);
}

void delete_in_tracks(const track_delete* deletes, size_t n) {
  int tracks[kNumTracks] = {};
  ptrdiff_t change[kNumTracks] = {};
  for (size_t i = 0; i < n; ++i) {
    const track_delete& d = deletes[i];
    if (!valid_entry(d.track, i ? deletes[i - 1].track : -1, d.at) ||
        uint64_t(sd.tracks[d.track].end_td - d.at) + 1 < d.count) {
      report.msg_general_err(kModule, __LINE__);
      return;
    }
    tracks[i] = d.track;
    change[i] = -ptrdiff_t(d.count);
  }
  if (n == 0) return;
  array_change changing;
  // From the bottom up, each stretch between two holes moves down by what
  // went out at or below it.
  event_rec* w = deletes[0].at;
  for (size_t i = 0; i < n; ++i) {
    const event_rec* from = deletes[i].at + deletes[i].count;
    const event_rec* stretch_end = i + 1 < n ? deletes[i + 1].at : sd.next_free;
    big_memmove(w, from, size_t(stretch_end - from) * sizeof(event_rec));
    w += stretch_end - from;
  }
  // What belongs to no track stays an empty slot, as after clear_tracks.
  std::fill(w, sd.next_free, kEmptySlot);
  sd.next_free = w;
  resize_runs(tracks, change, n);
}

uint32_t delete_matching(int track, bool (*match)(const event_rec&)) {
  if (!valid_track(track) || !match) {
    report.msg_general_err(kModule, __LINE__);
    return 0;
  }
  track_rec& t = sd.tracks[track];
  if (!t.start_td) return 0;
  array_change changing;
  // The records that stay slide down over those that go, in order; then
  // the hole left before the end record closes like a single deletion's.
  event_rec* w = t.start_td;
  for (event_rec* r = t.start_td; r != t.end_td; ++r)
    if (!match(*r)) *w++ = *r;
  const auto gone = uint32_t(t.end_td - w);
  close_room(w, gone, track);
  return gone;
}

int create_new_track(int track) {
  if (!valid_track(track)) {
    report.msg_general_err(kModule, __LINE__);
    return -1;
  }
  track_rec& t = sd.tracks[track];
  if (t.start_td) {
    report.msg_got_data();
    return -1;
  }
  if (sd.next_free >= data_end) {
    out_of_space(245);
    return -1;
  }
  int higher = track + 1;
  while (higher < kNumTracks && !sd.tracks[higher].start_td) ++higher;
  ++sd.num_tracks;
  {
    array_change changing;
    event_rec* at;
    if (higher == kNumTracks) {
      at = sd.next_free++;
      extend_high_water(sd.next_free);
    } else {
      at = sd.tracks[higher].start_td;
      open_room(at, 1, track);
    }
    *at = kEndRecord;
    t.start_td = t.end_td = at;
  }
  t.num_events = 1;
  t.active = 1;
  t.solo = 0;
  t.play = 1;
  TRACKDATA = 1;
  get_active_tracks();

  track_to_row(t, tc[track]);
  tc[track].current_mark = 1;
  report.repaint_play_box(track);
  find_highest_time();
  check_operation("create_new_track", kModule, 330);
  return 0;
}

void delete_track(int track) {
  if (track == 0 || !valid_track(track)) {
    report.msg_general_err(kModule, __LINE__);
    return;
  }
  track_rec& t = sd.tracks[track];
  if (!t.start_td) return;
  report.msg_updating_data();

  t.name[0] = 0;
  t.current_mark = 1;
  t.active = t.solo = t.play = 0;
  t.transpose = t.velocity = t.reserved1 = t.reserved2 = t.channel = 0;
  t.bank = 128;
  t.patch = 0;
  --sd.num_tracks;
  selected_tracks[track] = 1;
  tc[track] = track_row{};
  tc[track].current_mark = 1;
  tc[track].bank = 128;

  {
    array_change changing;
    close_room(t.start_td, t.num_events, track);
    t.start_td = t.end_td = nullptr;
  }
  t.num_events = 0;

  get_active_tracks();
  find_highest_time();
  report.clear_message();
  report.redraw_track_row(track);
  find_highest_time();
  report.show_used();
  check_operation("delete_track", kModule, 513);
}

void copy_track(int from, int to) {
  if (!valid_track(from) || !valid_track(to)) {
    report.msg_general_err(kModule, __LINE__);
    return;
  }
  if (from == to) {
    report.msg_same_track();
    return;
  }
  if (!sd.tracks[from].start_td) {
    report.msg_empty_track();
    return;
  }
  if (sd.tracks[to].start_td) {
    report.msg_got_data();
    return;
  }
  report.msg_updating_data();
  if (create_new_track(to) == -1) {
    report.clear_message();
    return;
  }
  track_rec& src = sd.tracks[from];
  track_rec& dst = sd.tracks[to];

  // The run is copied as it lies: the new track is the same run, records
  // of equal time included in their order.
  uint32_t count = src.num_events - 1;
  uint32_t fit = std::min(count, room_left());
  {
    array_change changing;
    event_rec* at = dst.end_td;
    open_room(at, fit, to);  // moves the source too when it lies above
    dst.num_events += fit;
    dst.end_td += fit;
    const event_rec* s = src.start_td;
    if (fit) std::memcpy(static_cast<void*>(at), s, size_t(fit) * sizeof(event_rec));
    uint32_t end = dst.end_td->time;
    for (uint32_t i = 0; i < fit + (fit < count ? 1 : 0); ++i) end = raised_end(end, s[i]);
    dst.end_td->time = end;
  }
  if (fit < count) out_of_space(119);

  std::memcpy(dst.name, src.name, sizeof dst.name);
  dst.current_mark = 0;
  dst.solo = 0;
  dst.play = 1;
  dst.transpose = src.transpose;
  dst.velocity = src.velocity;
  dst.reserved1 = src.reserved1;
  dst.reserved2 = src.reserved2;
  dst.channel = src.channel;
  dst.bank = src.bank;
  dst.patch = src.patch;
  selected_tracks[to] = 0;
  track_row& row = tc[to];
  const track_row& from_row = tc[from];
  std::memcpy(row.name, src.name, sizeof row.name);
  row.current_mark = 0;
  row.solo = 0;
  row.play = 1;
  row.reserved2 = 0;
  row.transpose = from_row.transpose;
  row.velocity = from_row.velocity;
  row.reserved1 = from_row.reserved1;
  row.channel = from_row.channel;
  row.bank = from_row.bank;
  row.patch = from_row.patch;

  get_active_tracks();
  find_highest_time();
  report.clear_message();
  report.redraw_track_row(to);
  report.show_used();
  check_operation("copy_track", kModule, 631);
}

void slide_a_track(int32_t delta, uint32_t from, uint32_t thru, int track) {
  if (!valid_track(track)) {
    report.msg_general_err(kModule, __LINE__);
    return;
  }
  track_rec& t = sd.tracks[track];
  if (!t.start_td) return;
  event_rec* first = first_at_or_after(track, from);
  if (first == t.end_td) return;
  event_rec* last = first;  // one past the records that move
  uint32_t lowest = UINT32_MAX, highest = 0;
  while (last != t.end_td && last->time < thru) {
    lowest = std::min(lowest, last->time);
    highest = std::max(highest, last->time);
    ++last;
  }
  bool moves_end = last == t.end_td;
  if (moves_end) {
    lowest = std::min(lowest, t.end_td->time);
    highest = std::max(highest, t.end_td->time);
  }
  // Every record that moves is tested, not only the first: in a run out
  // of time order a later one may be the earliest.
  if (delta < 0 && int64_t(lowest) + delta < 0) {
    report.msg_slide_err();
    return;
  }
  if (delta > 0 && uint64_t(highest) + uint64_t(delta) > UINT32_MAX) {
    report.beep_it();  // past the last time a song can hold
    return;
  }
  {
    array_change changing;
    for (event_rec* p = first; p != last; ++p) p->time = uint32_t(int64_t(p->time) + delta);
    if (moves_end) t.end_td->time = uint32_t(int64_t(t.end_td->time) + delta);
  }
  find_highest_time();
  check_operation("slide_track", kModule, 382);
}

void delete_block_in_track(uint32_t from, uint32_t thru, int track) {
  if (!valid_track(track)) {
    report.msg_general_err(kModule, __LINE__);
    return;
  }
  track_rec& t = sd.tracks[track];
  if (!t.start_td) return;
  event_rec* first = first_at_or_after(track, from);
  if (first == t.end_td) return;
  event_rec* last = first;
  while (last != t.end_td && last->time <= thru) ++last;
  {
    array_change changing;
    close_room(first, uint32_t(last - first), track);
  }
  reset_eot(track);
  find_highest_time();
  check_operation("delete_block_in_track", kModule, 418);
}

void reset_eot(int track) {
  if (!valid_track(track) || !sd.tracks[track].start_td) return;
  track_rec& t = sd.tracks[track];
  uint64_t end = 0;
  for (const event_rec* p = t.start_td; p != t.end_td; ++p)
    end = std::max(end, uint64_t(p->time) + p->duration);
  array_change changing;
  t.end_td->time = uint32_t(std::min<uint64_t>(end, UINT32_MAX));
}

}  // namespace store
