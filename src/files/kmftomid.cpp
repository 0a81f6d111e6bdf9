#include "files/kmftomid.h"

#include <algorithm>
#include <new>
#include <vector>

#include "files/report.h"
#include "store/report.h"

namespace files {

using store::event_rec;
using store::sd;

namespace {

// Pending note-offs, earliest first; of equal times the last pushed comes
// first. A handful wait at a time: they are kept sorted from `head` on, the
// earliest taken from the front, a new one put in its place. A track of
// very many long,
// overlapping notes turns the list into a heap, so that no song makes the
// writer quadratic.
struct note_off_node {
  uint64_t order;  // time above, the complement of the push count below
  uint8_t status;
  uint8_t note;
  uint32_t time() const { return uint32_t(order >> 32); }
};
struct comes_after {
  bool operator()(const note_off_node& a, const note_off_node& b) const { return a.order > b.order; }
};
struct off_queue {
  std::vector<note_off_node> v;
  size_t head = 0;
  bool heap = false;

  bool empty() const { return head == v.size(); }
  const note_off_node& top() const { return v[head]; }
  void push(const note_off_node& n) {
    if (!heap && v.size() - head >= 64) {
      v.erase(v.begin(), v.begin() + long(head));
      head = 0;
      std::make_heap(v.begin(), v.end(), comes_after{});
      heap = true;
    }
    if (heap) {
      v.push_back(n);
      std::push_heap(v.begin(), v.end(), comes_after{});
      return;
    }
    if (head > 256 && head * 2 > v.size()) {
      v.erase(v.begin(), v.begin() + long(head));
      head = 0;
    }
    // Lengths vary, so where a new one goes is unpredictable: a branch-free
    // binary search finds its place.
    const note_off_node* base = v.data() + head;
    size_t len = v.size() - head;
    while (len > 1) {
      size_t half = len / 2;
      base = base[half - 1].order < n.order ? base + half : base;
      len -= half;
    }
    size_t i = size_t(base - v.data());
    if (len == 1 && base->order < n.order) ++i;
    // A few places to shift: a plain loop beats a call to memmove.
    v.push_back(n);
    note_off_node* d = v.data();
    for (size_t k = v.size() - 1; k > i; --k) d[k] = d[k - 1];
    d[i] = n;
  }
  note_off_node pop() {
    note_off_node n;
    if (heap) {
      std::pop_heap(v.begin(), v.end(), comes_after{});
      n = v.back();
      v.pop_back();
    } else {
      n = v[head++];
    }
    if (empty()) clear();
    return n;
  }
  void clear() {
    v.clear();
    head = 0;
    heap = false;
  }
} off_stack;
uint32_t off_serial;


// The writer's state for one chunk, kept in locals of write_track (the
// functions below are inlined into it) so that the per-record loop does
// not go back to memory for it after every byte it writes.
struct kmf_writer {
  uint32_t last_time;  // of the last message written, for deltas
  bool push_flag;      // the next note met pushes its note-off
  int16_t transpose, velocity;
  int channel;         // forced channel 0..15, or -1
  uint8_t* out;        // where the next byte goes in the track's buffer
  uint8_t* limit;      // past it, the buffer may not hold a record's messages
  smf_track* track;
  uint8_t running;
  bool first;          // no channel message written yet
  // The message chosen by get_next_kmf_event.
  uint8_t bytes[3];
  int length;
  uint32_t delta;
};

inline uint32_t delta_to(kmf_writer& w, uint32_t time) {
  // Slide and quantize may leave a track out of time order; such a record
  // goes at the latest time already written.
  uint32_t d = time > w.last_time ? time - w.last_time : 0;
  if (time > w.last_time) w.last_time = time;
  return d;
}

inline uint8_t clamp7(int v, int lo) { return uint8_t(v < lo ? lo : v > 127 ? 127 : v); }

// The track settings transpose, velocity and channel, applied as playback
// applies them.
inline void adjust(const kmf_writer& w, uint8_t* m, bool from_off_stack) {
  uint8_t hi = m[0] & 0xF0;
  if (hi == 0x90) {
    if (m[2] != 0 && !from_off_stack) m[2] = clamp7(m[2] + w.velocity, 1);
    m[1] = clamp7(m[1] + w.transpose, 0);
  }
  if (w.channel >= 0) m[0] = uint8_t(hi | w.channel);
}

// write_midi_event on the writer's own cursor.
inline void emit(kmf_writer& w, uint32_t delta, const uint8_t* m, int n) {
  uint8_t* p = w.out;
  p += write_vlq(p, delta);
  if (w.first || m[0] != w.running) {
    *p++ = m[0];
    w.running = m[0];
    w.first = false;
  }
  *p++ = m[1];
  if (n == 3) *p++ = m[2];
  w.out = p;
}

// Hands the writer's cursor back to the track (for the library's own
// writes), and takes room again: one record writes at most two messages of
// eight bytes. False when the buffer could not be written out.
inline void give_back(kmf_writer& w) {
  smf_track* t = w.track;
  if (w.out) t->out.size = size_t(w.out - t->out.data);
  t->running_status = w.running;
  t->before_first = w.first;
}
bool take_room(kmf_writer& w) {
  give_back(w);
  smf_track* t = w.track;
  if (!track_room(t, 64) || t->file->write_failed) return false;
  w.out = t->out.data + t->out.size;
  w.limit = t->out.data + t->out.cap - 32;
  return true;
}

inline bool is_rest_mark(const event_rec& r) { return (r.status & 0xF0) == 0xB0 && r.data1 == 115; }
inline bool is_note(const event_rec& r) { return (r.status & 0xF0) == 0x90 && r.data2 != 0; }

void save_note_off(uint32_t time, uint8_t status, uint8_t note) {
  try {
    off_stack.push(note_off_node{uint64_t(time) << 32 | ~++off_serial, status, note});
  } catch (const std::bad_alloc&) {
    report.msg_trk_mem_alloc_err();
  }
}

// The next message to write: 1 when it is a pending note-off (the record
// is offered again), 0 when it is the record itself.
inline int get_next_kmf_event(kmf_writer& w, const event_rec* r) {
  if (is_note(*r) && w.push_flag) {
    if (r->duration != 0) {
      uint32_t off = r->time + r->duration;
      save_note_off(off < r->time ? 0xFFFFFFFF : off, r->status, r->data1 & 0x7F);
    }
    w.push_flag = false;
  }
  if (!off_stack.empty() && off_stack.top().time() <= r->time) {
    note_off_node n = off_stack.pop();
    w.bytes[0] = n.status;
    w.bytes[1] = n.note;
    w.bytes[2] = 0;
    w.length = 3;
    w.delta = delta_to(w, n.time());
    return 1;
  }
  w.bytes[0] = r->status;
  w.bytes[1] = r->data1 & 0x7F;
  w.bytes[2] = r->data2 & 0x7F;
  w.length = midi_datalng(r->status) + 1;
  w.delta = delta_to(w, r->time);
  return 0;
}

inline bool flush_off_stack(kmf_writer& w) {
  while (!off_stack.empty()) {
    if (w.out > w.limit && !take_room(w)) return false;
    note_off_node n = off_stack.pop();
    uint8_t m[3] = {n.status, n.note, 0};
    adjust(w, m, true);
    emit(w, delta_to(w, n.time()), m, 3);
  }
  return true;
}

int denominator_power(int den) {
  switch (den) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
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
  off_stack.clear();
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

  kmf_writer w{};
  w.push_flag = true;
  w.transpose = tr.transpose;
  w.velocity = tr.velocity;
  w.channel = tr.channel != 0 ? (tr.channel - 1) & 0x0F : -1;
  w.running = t->running_status;
  w.first = t->before_first;
  w.track = t;
  if (!take_room(w)) return;
  for (const event_rec* r = first; r < end;) {
    if (w.out > w.limit && !take_room(w)) return;
    bool end_record = r->status == store::kEndOfTrack;
    if (!end_record && (is_rest_mark(*r) || r->status < 0x80 || r->status > 0xEF)) {
      ++r;
      continue;
    }
    bool off = get_next_kmf_event(w, r) == 1;
    if (!off && end_record) break;
    adjust(w, w.bytes, off);
    emit(w, w.delta, w.bytes, w.length);
    if (off) continue;
    w.push_flag = true;
    if (is_note(*r) && r->duration == 0) {
      // Its note-off would sort before it; it goes right after instead.
      uint8_t m[3] = {r->status, uint8_t(r->data1 & 0x7F), 0};
      adjust(w, m, true);
      emit(w, 0, m, 3);
    }
    ++r;
  }
  if (!flush_off_stack(w)) return;
  give_back(w);
  write_meta_event(t, 0x2F, 0, nullptr, 0);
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
  if (!t) f->write_failed = true;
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
  off_stack.clear();
  off_stack.v.shrink_to_fit();
  off_serial = 0;
  if (close_std_mfile(f) != 1) {
    report.msg_file_write_err();
    return -1;
  }
  return 1;
}

}  // namespace files
