#include "files/kmftomid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "files/report.h"
#include "platform/simd.h"
#include "store/report.h"

namespace files {

using store::event_rec;
using store::sd;

namespace {

#define ORV_INLINE [[gnu::always_inline]] inline

// Pending note-offs of the chunk being written, earliest first; of equal
// times the last pushed comes first. A handful wait at a time, so they are
// kept as a sorted run [head, tail) of times tm and messages pl: the
// earliest is taken from the front, and a new one goes in from the back,
// where it usually belongs. When no more than seven lie after its place,
// as is usual, it goes in without a branch: the last eight slots are
// rewritten at once, each keeping its own, taking its neighbour's or the
// new one, so that where it lands costs no misprediction. Slots below head
// (and the kPad before the first) hold time 0, before any note-off (a
// note-off comes at least one tick after its note, or at the last tick).
// A track of very many long, overlapping notes would make the run
// quadratic: past kSortedMax pending note-offs the queue becomes a heap,
// ordered by time and then by push count, until it empties.
//
// Every piece of state lives in locals of write_track (the members below
// are only touched by inlined code), so the bytes the writer stores into
// the chunk's buffer cannot alias it and it stays in registers.
struct note_off {
  uint32_t time;
  uint16_t msg;  // status | note << 8, as written: transpose and channel applied
};
struct heap_node {
  uint64_t order;  // time above, the complement of the push count below
  uint16_t msg;
  uint32_t time() const { return uint32_t(order >> 32); }
};
struct comes_after {
  bool operator()(const heap_node& a, const heap_node& b) const { return a.order > b.order; }
};
constexpr uint32_t kSortedMax = 64;
constexpr uint32_t kPad = 8;

struct sorted_run {
  uint32_t* tm;
  uint16_t* pl;
  uint32_t head, tail, cap;
};

// Room for one more at the tail: the run moved to the front, or a bigger
// block. tm is null when the allocation failed.
[[gnu::noinline]] sorted_run make_room(sorted_run q) {
  if (q.tm && q.head > kPad) {
    uint32_t n = q.tail - q.head;
    std::memmove(q.tm + kPad, q.tm + q.head, n * sizeof(uint32_t));
    std::memmove(q.pl + kPad, q.pl + q.head, n * sizeof(uint16_t));
    q.head = kPad;
    q.tail = kPad + n;
    return q;
  }
  uint32_t cap = q.tm ? 2 * q.cap : kPad + 2 * kSortedMax;
  void* block = std::malloc(cap * (sizeof(uint32_t) + sizeof(uint16_t)));
  if (!block) return sorted_run{nullptr, nullptr, 0, 0, 0};
  auto* tm = static_cast<uint32_t*>(block);
  auto* pl = reinterpret_cast<uint16_t*>(tm + cap);
  if (q.tm) {
    std::memcpy(tm, q.tm, q.tail * sizeof(uint32_t));
    std::memcpy(pl, q.pl, q.tail * sizeof(uint16_t));
    std::free(q.tm);
  } else {
    std::memset(tm, 0, kPad * sizeof(uint32_t));
    std::memset(pl, 0, kPad * sizeof(uint16_t));
    q.head = q.tail = kPad;
  }
  return sorted_run{tm, pl, q.head, q.tail, cap};
}

// The sorted run becomes the heap, its push counts up to `serial`; the
// next push count, or 0 when the heap could not be had.
[[gnu::noinline]] uint32_t to_heap(std::vector<heap_node>& heap, sorted_run q, uint32_t serial) {
  try {
    heap.clear();
    heap.reserve(2 * (q.tail - q.head));
    // Of equal times the later in the run was pushed earlier.
    for (uint32_t i = q.tail; i-- > q.head;) {
      heap.push_back(heap_node{uint64_t(q.tm[i]) << 32 | uint32_t(~++serial), q.pl[i]});
      q.tm[i] = 0;
    }
    std::make_heap(heap.begin(), heap.end(), comes_after{});
    return serial;
  } catch (const std::bad_alloc&) {
    heap.clear();
    return 0;
  }
}

[[gnu::noinline]] void heap_push(std::vector<heap_node>& heap, const heap_node& n) {
  try {
    heap.push_back(n);
    std::push_heap(heap.begin(), heap.end(), comes_after{});
  } catch (const std::bad_alloc&) {
    report.msg_trk_mem_alloc_err();
  }
}

[[gnu::noinline]] note_off heap_pop(std::vector<heap_node>& heap) {
  std::pop_heap(heap.begin(), heap.end(), comes_after{});
  heap_node n = heap.back();
  heap.pop_back();
  return note_off{n.time(), n.msg};
}

struct off_stack {
  sorted_run q{nullptr, nullptr, 0, 0, 0};
  bool heaped = false;
  uint32_t serial = 0;
  std::vector<heap_node>* heap;

  ORV_INLINE bool empty() const { return heaped ? heap->empty() : q.head == q.tail; }
  ORV_INLINE uint32_t top_time() const { return heaped ? heap->front().time() : q.tm[q.head]; }
  ORV_INLINE note_off pop() {
    if (heaped) [[unlikely]] {
      note_off n = heap_pop(*heap);
      if (heap->empty()) heaped = false;
      return n;
    }
    note_off n{q.tm[q.head], q.pl[q.head]};
    q.tm[q.head++] = 0;
    if (q.head == q.tail) q.head = q.tail = kPad;
    return n;
  }
};

// Stored before the first pending note-off of equal or later time. A failed
// allocation loses the note-off: that note stays on in the file.
ORV_INLINE void save_note_off(off_stack& s, uint32_t time, uint16_t msg) {
  if (!s.heaped && s.q.tail - s.q.head >= kSortedMax) [[unlikely]] {
    if (uint32_t serial = to_heap(*s.heap, s.q, s.serial)) {
      s.serial = serial;
      s.heaped = true;
      s.q.head = s.q.tail = kPad;
    }
  }
  if (s.heaped) [[unlikely]] {
    heap_push(*s.heap, heap_node{uint64_t(time) << 32 | uint32_t(~++s.serial), msg});
    return;
  }
  if (s.q.tail == s.q.cap) [[unlikely]] {
    sorted_run r = make_room(s.q);
    if (!r.tm) {
      report.msg_trk_mem_alloc_err();
      return;
    }
    s.q = r;
  }
  uint32_t* tm = s.q.tm;
  uint16_t* pl = s.q.pl;
  uint32_t i = s.q.tail++;
  if (tm[i - 8] < time) [[likely]] {
    platform::sorted_insert_last8(tm, pl, i, time, msg);
    return;
  }
  while (tm[i - 1] >= time) {  // the zeros below the run stop it
    tm[i] = tm[i - 1];
    pl[i] = pl[i - 1];
    --i;
  }
  tm[i] = time;
  pl[i] = msg;
}

// The chunk's output: p is where the next byte goes; past limit the buffer
// may not hold what one step of the loop writes.
struct out_room {
  uint8_t* p;
  uint8_t* limit;
};

// Hands the written bytes to the track, and takes room again (null when
// the buffer could not be written out).
[[gnu::noinline]] out_room take_room(smf_track* t, uint8_t* p) {
  if (p) t->out.size = size_t(p - t->out.data);
  if (!track_room(t, 64) || t->file->write_failed) return out_room{nullptr, nullptr};
  return out_room{t->out.data + t->out.size, t->out.data + t->out.cap - 32};
}

ORV_INLINE void store32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

// write_midi_event on the writer's own cursor. `msg` is status | data1 << 8
// | data2 << 16, `n` its length; running is 0 before the chunk's first
// channel message. Writes up to four bytes past the message (the room
// allows it).
ORV_INLINE uint8_t* emit(uint8_t* p, uint32_t delta, uint32_t msg, uint32_t n, uint8_t& running) {
  uint8_t status = uint8_t(msg);
  bool same = status == running;
  running = status;
  if (delta < 0x80) {
    uint32_t with = delta | msg << 8, without = delta | (msg >> 8) << 8;
    store32(p, same ? without : with);
    return p + (same ? n : n + 1);
  }
  p += write_vlq(p, delta);
  store32(p, same ? msg >> 8 : msg);
  return p + (same ? n - 1 : n);
}

inline uint8_t clamp7(int v, int lo) {
  return uint8_t(v < lo ? lo : v > 127 ? 127 : v);
}

inline bool is_rest_mark(const event_rec& r) {
  return (r.status & 0xF0) == 0xB0 && r.data1 == 115;
}

// The writer's state for one chunk.
struct kmf_writer {
  uint32_t last_time = 0;  // of the last message written, for deltas
  uint8_t running = 0;
  uint8_t status_mask = 0xFF, status_channel = 0;  // the forced channel
  uint8_t transposed[128];                         // note number, transposed
  uint8_t velocity[128];                           // note-on velocity, adjusted
};

ORV_INLINE uint32_t delta_to(kmf_writer& w, uint32_t time) {
  // Slide and quantize may leave a track out of time order; such a record
  // goes at the latest time already written.
  uint32_t later = time > w.last_time ? time : w.last_time;
  uint32_t d = later - w.last_time;
  w.last_time = later;
  return d;
}

// Writes the pending note-offs due at `time` or before, earliest first, as
// get_next_kmf_event chooses them before the record of that time.
ORV_INLINE bool get_next_kmf_event(kmf_writer& w, off_stack& s, uint32_t time, out_room& o,
                                   smf_track* t) {
  while (!s.empty() && s.top_time() <= time) {
    if (o.p > o.limit) {
      o = take_room(t, o.p);
      if (!o.p) return false;
    }
    note_off n = s.pop();
    o.p = emit(o.p, delta_to(w, n.time), n.msg, 3, w.running);
  }
  return true;
}

ORV_INLINE bool flush_off_stack(kmf_writer& w, off_stack& s, out_room& o, smf_track* t) {
  return get_next_kmf_event(w, s, 0xFFFFFFFF, o, t);
}

int denominator_power(int den) {
  switch (den) {
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    case 16:
      return 4;
    default:
      store::report.msg_general_err("KMFTOMID", 145);
      return 2;
  }
}

void write_tempo_chunk(smf_track* t) {
  if (sd.title[0]) {
    size_t n = 0;
    while (n < 32 && sd.title[n]) ++n;
    write_meta_event(t, 0x03, 0, reinterpret_cast<const uint8_t*>(sd.title), uint32_t(n));
  }
  uint8_t key[2] = {uint8_t(int8_t(sd.key_sig)), 0};
  write_meta_event(t, 0x59, 0, key, 2);
  uint32_t us = 60000000u / uint32_t(sd.tempo > 0 ? sd.tempo : 1);
  uint8_t tempo[3] = {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)};
  write_meta_event(t, 0x51, 0, tempo, 3);
  uint8_t meter[4] = {uint8_t(sd.numerator), uint8_t(denominator_power(sd.denominator)),
                      uint8_t(sd.clocks_per_click), 8};
  write_meta_event(t, 0x58, 0, meter, 4);
  write_meta_event(t, 0x2F, 0, nullptr, 0);
}

void write_track(smf_track* t, const store::track_rec& tr) {
  const event_rec* first = tr.start_td;
  const event_rec* end = first + tr.num_events;
  if (end > store::data_end || end < first) end = store::data_end;

  if (tr.name[0]) {
    size_t n = 0;
    while (n < 20 && tr.name[n]) ++n;
    write_meta_event(t, 0x03, 0, reinterpret_cast<const uint8_t*>(tr.name), uint32_t(n));
  }
  int ch = 0;
  if (tr.channel != 0) {
    ch = (tr.channel - 1) & 0x0F;
  } else {
    for (const event_rec* r = first; r < end && r->status != store::kEndOfTrack; ++r)
      if (r->status >= 0x80 && r->status <= 0xEF && !is_rest_mark(*r)) {
        ch = r->status & 0x0F;
        break;
      }
  }
  uint8_t program = uint8_t(tr.patch > 0 ? (tr.patch - 1) & 0x7F : 0);
  if (tr.bank != 128) {
    uint8_t bank[3] = {uint8_t(0xB0 | ch), 0, uint8_t(tr.bank & 0x7F)};
    uint8_t lsb[3] = {uint8_t(0xB0 | ch), 32, 0};
    uint8_t pc[2] = {uint8_t(0xC0 | ch), program};
    write_midi_event(t, 0, bank, 3);
    write_midi_event(t, 0, lsb, 3);
    write_midi_event(t, 0, pc, 2);
  } else if (tr.patch != 0) {
    uint8_t pc[2] = {uint8_t(0xC0 | ch), program};
    write_midi_event(t, 0, pc, 2);
  }

  // The track settings transpose, velocity and channel, applied as playback
  // applies them: to note numbers and velocities of 0x9n messages (a
  // velocity 0 stays 0), to the channel of every message.
  kmf_writer w;
  for (int k = 0; k < 128; ++k) {
    w.transposed[k] = clamp7(k + tr.transpose, 0);
    w.velocity[k] = k == 0 ? 0 : clamp7(k + tr.velocity, 1);
  }
  if (tr.channel != 0) {
    w.status_mask = 0xF0;
    w.status_channel = uint8_t((tr.channel - 1) & 0x0F);
  }
  w.running = t->before_first ? 0 : t->running_status;

  std::vector<heap_node> heap;
  off_stack s;
  s.heap = &heap;
  out_room o = take_room(t, nullptr);
  if (!o.p) return;
  for (const event_rec* r = first; r < end; ++r) {
    if (o.p > o.limit) [[unlikely]] {
      o = take_room(t, o.p);
      if (!o.p) goto failed;
    }
    uint8_t status = r->status;
    if (status == store::kEndOfTrack) break;
    if (status < 0x80 || status > 0xEF) continue;
    uint8_t hi = status & 0xF0;
    if (hi == 0xB0 && r->data1 == 115) continue;  // a rest mark
    uint32_t time = r->time;
    uint8_t out_status = uint8_t((status & w.status_mask) | w.status_channel);
    bool note = hi == 0x90 && r->data2 != 0;
    if (note && r->duration != 0) {
      uint32_t off = time + r->duration;
      save_note_off(s, off < time ? 0xFFFFFFFF : off,
                    uint16_t(out_status | w.transposed[r->data1 & 0x7F] << 8));
    }
    if (!get_next_kmf_event(w, s, time, o, t)) goto failed;
    // The record itself, read again: less to keep in registers while the
    // note-offs before it go out.
    uint32_t d1 = r->data1 & 0x7F, d2 = r->data2 & 0x7F, n = 3;
    if (hi == 0x90) {
      d2 = w.velocity[d2];
      d1 = w.transposed[d1];
    } else if (hi == 0xC0 || hi == 0xD0) {
      n = 2;
    }
    o.p = emit(o.p, delta_to(w, time), uint32_t(out_status) | d1 << 8 | d2 << 16, n, w.running);
    // A note of no length: its note-off would sort before it; it goes right
    // after instead.
    if (note && r->duration == 0) o.p = emit(o.p, 0, uint32_t(out_status) | d1 << 8, 3, w.running);
  }
  if (!flush_off_stack(w, s, o, t)) goto failed;
  std::free(s.q.tm);
  t->out.size = size_t(o.p - t->out.data);
  if (w.running) {
    t->running_status = w.running;
    t->before_first = false;
  }
  write_meta_event(t, 0x2F, 0, nullptr, 0);
  return;
failed:
  std::free(s.q.tm);
}

}  // namespace

int save_mid(const char* path) {
  int ntrks = 1;
  for (int i = 1; i < store::kNumTracks; ++i)
    if (sd.tracks[i].start_td) ++ntrks;
  smf_file* f = create_std_mfile(path, 1, ntrks, store::kTicksPerQuarter);
  if (!f) {
    report.msg_smf_open_err(path);
    return -1;
  }
  smf_track* t = create_track(f);
  if (!t)
    f->write_failed = true;
  else {
    write_tempo_chunk(t);
    close_track(t);
  }
  for (int i = 1; i < store::kNumTracks && !f->write_failed; ++i) {
    const store::track_rec& tr = sd.tracks[i];
    if (!tr.start_td) continue;
    t = create_track(f);
    if (!t) {
      f->write_failed = true;
      break;
    }
    write_track(t, tr);
    close_track(t);
  }
  if (close_std_mfile(f) != 1) {
    report.msg_file_write_err();
    return -1;
  }
  return 1;
}

}  // namespace files
