// Playback timing at the far end of a serial cable.
//
// A dense song (16 tracks of 32nd notes, chords, controllers and pitch
// bend, 240 BPM) is built in memory and played by the real transport
// (play_track) through the Serial Synth interface, whose COM1 is a pty. A
// separate reader process holds the pty's master side, as a synthesizer on
// the cable would, and stamps every complete MIDI message with
// CLOCK_MONOTONIC the moment it can read it. Afterwards:
//  - order: the messages received must be exactly the song's, in the song's
//    order (messages due on the same tick may come in any order among
//    themselves), bracketed by the program changes before the play and the
//    all-notes-off and pedal-off after it; and byte for byte what the
//    program sent;
//  - lateness: each message's arrival against its ideal time, the deadline
//    of the tick on which the play started plus its song tick times the
//    period of the divisor the clock programmed for the tempo. Split into
//    the part spent before the program handed the message to the cable
//    (tick and scheduler) and the part spent on the way (cable thread, pty,
//    reader);
//  - drift: the tick count against the wall clock, as the handler's best
//    lateness over the last seconds of the play against the first.
// Lateness is given for every message, and for those sent on ticks the tick
// thread slept for ("woken"), leaving out ticks raised at once to catch up
// after a stall: cyclictest, the floor this is compared with, counts a
// stall once too.
//
// A pty passes bytes as fast as they are written; the song's 4300 bytes a
// second would not fit a real 38400-baud line, which would queue them.
//
//   bench_playtiming [--seconds S (60; 600 for ten minutes)] [--reader-priority P]
//                    [--dump FILE (each song message: tick, bytes, lateness)]
//
// The reader runs SCHED_FIFO just below the program's cable thread
// (ORVINDALE_TICK_PRIORITY - 2, default 78) when the system allows it.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "interface/intrface.h"
#include "platform/irq.h"
#include "platform/midi_cable.h"
#include "platform/midi_devices.h"
#include "platform/pit.h"
#include "store/bufmove.h"
#include "store/song.h"
#include "toolkit/gfx.h"
#include "toolkit/text.h"

namespace {

constexpr int kTempo = 240;
constexpr int kTracks = 16;
constexpr uint32_t kStep = 15;    // a 32nd note at 120 ticks per quarter
constexpr uint16_t kLength = 12;  // notes end before the next one starts
constexpr int kChordTracks = 4;   // these play a triad on every beat
constexpr int kBendTracks = 2;    // these bend on every 32nd
constexpr uint32_t kPerBeat = 120;

int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// One MIDI message, up to three bytes (nothing longer is sent here).
struct Msg {
  uint8_t len = 0;
  uint8_t b[3] = {0, 0, 0};
  bool operator==(const Msg& o) const { return len == o.len && std::memcmp(b, o.b, len) == 0; }
  bool operator<(const Msg& o) const {
    if (len != o.len) return len < o.len;
    return std::memcmp(b, o.b, len) < 0;
  }
};

Msg msg(uint8_t s, uint8_t d1) {
  return Msg{2, {s, d1, 0}};
}
Msg msg(uint8_t s, uint8_t d1, uint8_t d2) {
  return Msg{3, {s, d1, d2}};
}

Msg from(const uint8_t* p, size_t n) {
  Msg m;
  m.len = uint8_t(std::min<size_t>(n, 3));
  std::memcpy(m.b, p, m.len);
  return m;
}

std::string text(const Msg& m) {
  char t[16];
  if (m.len == 3)
    std::snprintf(t, sizeof t, "%02x %02x %02x", m.b[0], m.b[1], m.b[2]);
  else if (m.len == 2)
    std::snprintf(t, sizeof t, "%02x %02x", m.b[0], m.b[1]);
  else
    std::snprintf(t, sizeof t, "%02x", m.b[0]);
  return t;
}

// ---- the reader process ----------------------------------------------------

struct Arrival {
  int64_t ns;
  Msg m;
};

bool write_all(int fd, const void* p, size_t n) {
  auto* c = static_cast<const char*>(p);
  while (n) {
    ssize_t w = write(fd, c, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    c += w;
    n -= size_t(w);
  }
  return true;
}

bool read_all(int fd, void* p, size_t n) {
  auto* c = static_cast<char*>(p);
  while (n) {
    ssize_t r = read(fd, c, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    c += r;
    n -= size_t(r);
  }
  return true;
}

// Waits for "go" on `ctl` (the program has opened the pty's other side),
// then stamps what arrives until `ctl` closes and the line has been quiet
// for a moment; the stamps go back through `out`.
[[noreturn]] void reader_main(int master, int ctl, int out, size_t capacity, int priority) {
  if (priority > 0) {
    sched_param sp{};
    sp.sched_priority = priority;
    sched_setscheduler(0, SCHED_FIFO, &sp);
  }
  std::vector<Arrival> got(capacity);  // touched here, not while reading
  mlockall(MCL_CURRENT | MCL_FUTURE);
  auto assembler = std::make_unique<platform::MidiAssembler>();
  char go;
  if (!read_all(ctl, &go, 1)) _exit(1);

  size_t n = 0;
  uint64_t lost = 0;
  bool ctl_open = true;
  int line = master;
  uint8_t buf[4096];
  for (;;) {
    pollfd fds[2] = {{line, POLLIN, 0}, {ctl_open ? ctl : -1, POLLIN, 0}};
    int r = poll(fds, 2, ctl_open ? -1 : 150);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) break;  // told to stop, and nothing more came
    if (fds[0].revents & POLLIN) {
      ssize_t k = read(line, buf, sizeof buf);
      // Stamped once the bytes are in hand: bytes that came in between the
      // wake-up and the read would otherwise be stamped before they were
      // sent.
      const int64_t t = now_ns();
      if (k > 0) {
        for (ssize_t i = 0; i < k; ++i) {
          size_t len = assembler->feed(buf[i]);
          if (!len) continue;
          if (n < got.size())
            got[n++] = {t, from(assembler->data(), len)};
          else
            ++lost;
        }
      } else if (k == 0 || (errno != EAGAIN && errno != EINTR)) {
        line = -1;  // the program closed its side
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      line = -1;
    }
    if (fds[1].revents) {
      char c;
      if (read(ctl, &c, 1) <= 0) ctl_open = false;
    }
  }
  uint64_t head[2] = {n, lost};
  bool ok = write_all(out, head, sizeof head) && write_all(out, got.data(), n * sizeof(Arrival));
  _exit(ok ? 0 : 1);
}

// ---- the song -------------------------------------------------------------

// A message the song makes due on a tick.
struct Due {
  uint32_t tick;
  Msg m;
};

// Builds the song into a fresh event array and returns every message it
// makes due, in time order (stable, so no order inside a tick is implied).
std::vector<Due> build_song(double seconds) {
  const uint32_t ticks = uint32_t(seconds * kTempo / 60.0 * kPerBeat);
  const uint32_t notes = ticks / kStep;
  std::vector<std::vector<store::event_rec>> tracks(kTracks + 1);
  size_t total = 0;
  std::vector<Due> due;
  for (int t = 1; t <= kTracks; ++t) {
    const uint8_t ch = uint8_t(t - 1);
    auto& recs = tracks[t];
    auto add = [&](uint32_t time, uint16_t dur, uint8_t s, uint8_t d1, uint8_t d2) {
      recs.push_back(store::event_rec{time, dur, s, d1, d2});
      if ((s & 0xF0) == 0x90 && d2 > 0) {
        due.push_back({time, msg(s, d1, d2)});
        due.push_back({time + dur, msg(s, d1, 0)});
      } else if ((s & 0xF0) == 0xC0 || (s & 0xF0) == 0xD0) {
        due.push_back({time, msg(s, d1)});
      } else {
        due.push_back({time, msg(s, d1, d2)});
      }
    };
    for (uint32_t i = 0; i < notes; ++i) {
      const uint32_t time = i * kStep;
      if (time % (4 * kPerBeat) == 0) add(time, 0, 0xB0 | ch, 7, uint8_t(90 + (i / 32 + t) % 30));
      if (i % 2 == 0) add(time, 0, 0xB0 | ch, 74, uint8_t((i * 3 + uint32_t(t) * 11) % 128));
      if (t > kTracks - kBendTracks) {
        uint32_t bend = (i * 517 + uint32_t(t) * 1000) % 16384;
        add(time, 0, 0xE0 | ch, uint8_t(bend & 0x7F), uint8_t(bend >> 7));
      }
      const uint8_t key = uint8_t(36 + (uint32_t(t) * 5 + i * 7) % 48);
      const uint8_t vel = uint8_t(40 + (i * 13 + uint32_t(t)) % 80);
      add(time, kLength, 0x90 | ch, key, vel);
      if (t <= kChordTracks && time % kPerBeat == 0) {
        add(time, kLength, 0x90 | ch, uint8_t(key + 4), vel);
        add(time, kLength, 0x90 | ch, uint8_t(key + 7), vel);
      }
    }
    total += recs.size();
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Due& a, const Due& b) { return a.tick < b.tick; });

  store::free_event_array();
  if (store::alloc_event_array_records(uint32_t(total + 1000)) != 1) {
    std::fprintf(stderr, "no room for %zu events\n", total);
    std::exit(1);
  }
  store::init_new_seq();
  store::sd.tempo = kTempo;
  for (int t = 1; t <= kTracks; ++t) {
    if (store::create_new_track(t) != 0 ||
        store::insert_events(store::sd.tracks[t].end_td, tracks[t].data(),
                             uint32_t(tracks[t].size()), t) != 0) {
      std::fprintf(stderr, "cannot build track %d\n", t);
      std::exit(1);
    }
    store::reset_eot(t);
    store::sd.tracks[t].channel = int16_t(t);
    store::tc[t].channel = int16_t(t);
    store::tc[t].play = 1;
    store::tc[t].bank = 128;  // no bank select, only the program
    store::tc[t].patch = int16_t(t);
  }
  store::find_highest_time();
  return due;
}

// What play_track sends before the play: each track's program.
std::vector<Msg> head_messages() {
  std::vector<Msg> out;
  for (int t = 1; t <= kTracks; ++t) out.push_back(msg(uint8_t(0xC0 | (t - 1)), uint8_t(t - 1)));
  return out;
}

// What stopping sends: all notes off, then the pedal off, on every channel.
std::vector<Msg> tail_messages() {
  std::vector<Msg> out;
  for (int ch = 0; ch < 16; ++ch) out.push_back(msg(uint8_t(0xB0 | ch), 0x7B, 0));
  for (int ch = 0; ch < 16; ++ch) out.push_back(msg(uint8_t(0xB0 | ch), 0x40, 0));
  return out;
}

// ---- the program side: the tick's start and its bytes ---------------------

platform::isr_t engine_tick = nullptr;
std::atomic<int64_t> play_tick{-1};  // ticks since the play started, -1 before
std::atomic<int64_t> start_deadline{0};
std::atomic<uint64_t> start_count{0};
int64_t tick_period_ns(uint64_t ticks, uint32_t divisor) {
  return int64_t((static_cast<unsigned __int128>(ticks * divisor) * 1000000000u) /
                 platform::kPitHz);
}
// Per play tick: how late the handler was entered against the tick's
// ideal time, and how many timer periods had passed that the handler had
// not yet seen. Written by the handler only.
struct TickSample {
  int64_t late;
  int64_t behind;
};
TickSample* tick_samples = nullptr;
size_t tick_capacity = 0;
std::atomic<uint32_t> play_divisor{0};

// Marks the tick on which the play starts (the first one to see
// PLAY_RECORD set), then hands over to the clock's own handler.
void marking_tick() {
  if (engine::PLAY_RECORD.load(std::memory_order_acquire) != 0) {
    const int64_t entry = now_ns();
    int64_t n = play_tick.load(std::memory_order_relaxed);
    if (n < 0) {
      start_deadline.store(platform::pit_tick_deadline_ns(), std::memory_order_relaxed);
      start_count.store(platform::pit_tick_count(), std::memory_order_relaxed);
    }
    ++n;
    if (size_t(n) < tick_capacity) {
      const uint32_t div = play_divisor.load(std::memory_order_relaxed);
      tick_samples[n] = {
          entry - start_deadline.load(std::memory_order_relaxed) - tick_period_ns(uint64_t(n), div),
          int64_t(platform::pit_tick_count() - start_count.load(std::memory_order_relaxed)) - n};
    }
    play_tick.store(n, std::memory_order_release);
  }
  engine_tick();
}

struct Sent {
  int64_t ns;
  int32_t tick;
  uint8_t byte;
};
Sent* sent = nullptr;
size_t sent_capacity = 0;
std::atomic<size_t> sent_count{0};

// Every byte the program sends, with the tick it went out on and the
// moment it was handed to the interface.
void stamping_out(int byte) {
  size_t i = sent_count.fetch_add(1, std::memory_order_relaxed);
  if (i < sent_capacity)
    sent[i] = {now_ns(), int32_t(play_tick.load(std::memory_order_relaxed)), uint8_t(byte)};
  interface::send_a_byte(byte);
}

// ---- statistics -----------------------------------------------------------

struct Stats {
  double p50 = 0, p99 = 0, max = 0, min = 0;
  size_t n = 0;
};

Stats stats_us(std::vector<int64_t> v) {
  Stats s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto at = [&](double p) { return double(v[size_t(double(v.size() - 1) * p)]) / 1000.0; };
  s.p50 = at(0.5);
  s.p99 = at(0.99);
  s.max = double(v.back()) / 1000.0;
  s.min = double(v.front()) / 1000.0;
  return s;
}

void print_stats(const char* what, const Stats& s) {
  std::printf("%-34s min %9.1f  p50 %9.1f  p99 %9.1f  max %9.1f us  (%zu)\n", what, s.min, s.p50,
              s.p99, s.max, s.n);
}

[[noreturn]] void usage(const char* me) {
  std::fprintf(stderr,
               "usage: %s [--seconds S (60)] [--reader-priority P (0: not real-time)] "
               "[--dump FILE]\n",
               me);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  int tick_priority = 80;
  if (const char* p = std::getenv("ORVINDALE_TICK_PRIORITY")) tick_priority = std::atoi(p);
  int reader_priority = std::clamp(tick_priority - 2, 0, 99);
  const char* dump_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 >= argc) usage(argv[0]);
    if (!std::strcmp(argv[i], "--seconds"))
      seconds = std::strtod(argv[++i], nullptr);
    else if (!std::strcmp(argv[i], "--dump"))
      dump_path = argv[++i];
    else if (!std::strcmp(argv[i], "--reader-priority"))
      reader_priority = std::atoi(argv[++i]);
    else
      usage(argv[0]);
  }
  if (!(seconds >= 1 && seconds <= 3600) || reader_priority < 0 || reader_priority > 99)
    usage(argv[0]);
  setenv("ORVINDALE_VIDEO", "headless", 1);

  // Built before the reader is forked, while this process has one thread.
  const std::vector<Due> due = build_song(seconds);
  const std::vector<Msg> head = head_messages(), tail = tail_messages();
  const size_t expected = head.size() + due.size() + tail.size();

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pty");
    return 1;
  }
  termios tio;
  tcgetattr(master, &tio);
  cfmakeraw(&tio);
  tcsetattr(master, TCSANOW, &tio);
  const std::string slave = ptsname(master);
  int ctl[2], res[2];
  if (pipe2(ctl, O_CLOEXEC) != 0 || pipe2(res, O_CLOEXEC) != 0) {
    std::perror("pipe");
    return 1;
  }
  const size_t capacity = expected + expected / 4 + 1000;
  pid_t reader = fork();
  if (reader < 0) {
    std::perror("fork");
    return 1;
  }
  if (reader == 0) {
    close(ctl[1]);
    close(res[0]);
    reader_main(master, ctl[0], res[1], capacity, reader_priority);
  }
  close(master);
  close(ctl[0]);
  close(res[1]);
  signal(SIGPIPE, SIG_IGN);  // a reader that died is reported, not fatal

  std::vector<Sent> sent_store(capacity * 3);
  sent = sent_store.data();
  sent_capacity = sent_store.size();

  setenv("ORVINDALE_COM1", slave.c_str(), 1);
  if (toolkit::set_video_mode() != 2) {
    std::fprintf(stderr, "no headless screen\n");
    return 1;
  }
  toolkit::logical_int_view(0, 959, 1279, 0);
  interface::INTERFACE_TYPE = interface::kSerialSynth;
  interface::INTERFACE_PORT = 1;
  if (interface::set_up_interface() != 1) {
    std::fprintf(stderr, "Serial Synth on %s: %s\n", slave.c_str(), interface::interface_problem());
    return 1;
  }
  if (!write_all(ctl[1], "g", 1)) {
    std::fprintf(stderr, "the reader is gone\n");
    return 1;
  }

  engine::midi_start_stop = 0;
  engine::sync_type = 0;
  engine::METRO = 0;
  engine::metro_state = 0;
  engine::auto_rewind = 1;
  engine::clock_init();
  {
    platform::InterruptsOff off;
    engine_tick = platform::getvect(8);
    platform::setvect(8, marking_tick);
  }
  engine::midi_out = stamping_out;
  engine::set_tempo(kTempo);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the new rate settles
  const uint32_t divisor = engine::get_clock_divisor();
  const double period_ns = double(divisor) * 1e9 / platform::kPitHz;
  play_divisor.store(divisor);
  std::vector<TickSample> tick_store(size_t(seconds * 1e9 / period_ns * 1.05) + 2000);
  tick_samples = tick_store.data();
  tick_capacity = tick_store.size();

  engine::play_track(toolkit::kDefaultFont, 1);
  if (play_tick.load() < 0) {
    std::fprintf(stderr, "the song did not play\n");
    return 1;
  }

  const platform::PitThreadInfo info = platform::pit_thread_info();

  bool drained = platform::midi_drain(platform::MidiDevice::com1, 3000);
  const uint64_t cable_dropped = platform::midi_dropped(platform::MidiDevice::com1);
  close(ctl[1]);  // the reader finishes once the line is quiet
  uint64_t rhead[2] = {0, 0};
  std::vector<Arrival> got;
  if (read_all(res[0], rhead, sizeof rhead)) {
    got.resize(rhead[0]);
    if (!read_all(res[0], got.data(), got.size() * sizeof(Arrival))) got.clear();
  }
  int status = 0;
  waitpid(reader, &status, 0);
  {
    platform::InterruptsOff off;
    platform::setvect(8, engine_tick);
  }
  engine::midi_out = interface::send_a_byte;
  engine::clock_end();
  interface::close_midi_interface();

  // The program's own bytes, as messages with the tick and moment of their
  // last byte.
  struct SentMsg {
    int64_t ns, tick;
    Msg m;
  };
  std::vector<SentMsg> out;
  {
    platform::MidiAssembler a;
    size_t n = std::min(sent_count.load(), sent_capacity);
    for (size_t i = 0; i < n; ++i)
      if (size_t len = a.feed(sent[i].byte))
        out.push_back({sent[i].ns, sent[i].tick, from(a.data(), len)});
  }

  // Order: head, then the song tick by tick (any order inside a tick),
  // then the tail. A message found in a later tick's group is early (out
  // of order); one found nowhere is unexpected.
  size_t pos = 0, out_of_order = 0, unexpected = 0, head_bad = 0, tail_bad = 0;
  std::vector<std::string> faults;
  auto fault = [&](const std::string& f) {
    if (faults.size() < 8) faults.push_back(f);
  };
  for (size_t i = 0; i < head.size(); ++i, ++pos)
    if (pos >= got.size() || !(got[pos].m == head[i])) {
      ++head_bad;
      fault("before the play, message " + std::to_string(i) + " is not " + text(head[i]));
    }
  // Groups of due messages per tick, as multisets.
  struct Group {
    uint32_t tick;
    std::map<Msg, int> left;
    size_t count;
  };
  std::vector<Group> groups;
  for (const Due& d : due) {
    if (groups.empty() || groups.back().tick != d.tick) groups.push_back({d.tick, {}, 0});
    ++groups.back().left[d.m];
    ++groups.back().count;
  }
  // Drift: how late the handler ran against "start + ticks counted x
  // period", at best, over the first and the last few seconds of the play.
  // The best of a few seconds is the clock itself with the wake-up noise
  // left out.
  const size_t played = size_t(std::min<int64_t>(play_tick.load() + 1, int64_t(tick_capacity)));
  const double played_s = double(played) * period_ns / 1e9;
  const size_t window = std::min(played / 4, size_t(5e9 / period_ns));
  std::vector<int64_t> tick_late;
  // A woken tick is one the tick thread slept for; the others were raised
  // at once to catch up after a stall. cyclictest, like the "woken" figures,
  // counts a stall once; the "all" figures count every message it delayed.
  std::vector<bool> woken(played + 1, true);
  int64_t first_best = INT64_MAX, last_best = INT64_MAX, behind = 0;
  for (size_t i = 0; i < played; ++i) {
    tick_late.push_back(tick_samples[i].late);
    if (i > 0 &&
        tick_samples[i - 1].late >= tick_period_ns(i, divisor) - tick_period_ns(i - 1, divisor))
      woken[i] = false;
    behind = std::max(behind, tick_samples[i].behind);
    if (i < window) first_best = std::min(first_best, tick_samples[i].late);
    if (i + window >= played) last_best = std::min(last_best, tick_samples[i].late);
  }
  const double drift_us = window ? double(last_best - first_best) / 1000.0 : 0;
  const double drift_per_10min_us = played_s > 0 ? drift_us * 600.0 / played_s : 0;
  FILE* dump = dump_path ? std::fopen(dump_path, "w") : nullptr;
  if (dump) std::fprintf(dump, "# tick message arrival-ideal_ns sent-ideal_ns sent_on_tick\n");
  std::vector<int64_t> late, late_woken, send_late, transit;
  size_t g = 0, reach = 0, wrong_tick = 0;
  const size_t timed_end = got.size() >= tail.size() ? got.size() - tail.size() : 0;
  const int64_t t0 = start_deadline.load();
  auto ideal = [&](uint32_t tick) { return t0 + tick_period_ns(tick, divisor); };
  const bool same_as_sent = out.size() == got.size() && [&] {
    for (size_t i = 0; i < out.size(); ++i)
      if (!(out[i].m == got[i].m)) return false;
    return true;
  }();
  // Each message is matched to the earliest tick that still waits for
  // one like it; those out of order are the fewest that would have to move
  // for the ticks to come in order (all but a longest non-decreasing run).
  struct Matched {
    size_t pos;
    uint32_t tick;
  };
  std::vector<Matched> matched;
  for (; pos < timed_end; ++pos) {
    const Msg& m = got[pos].m;
    while (g < groups.size() && groups[g].count == 0) ++g;
    size_t at = g;
    while (at < groups.size()) {
      auto it = groups[at].left.find(m);
      if (it != groups[at].left.end() && it->second > 0) {
        --it->second;
        --groups[at].count;
        break;
      }
      ++at;
      if (at > std::max(g, reach) + 64) at = groups.size();  // far ahead: unexpected
    }
    if (at >= groups.size()) {
      ++unexpected;
      fault("message " + std::to_string(pos) + " (" + text(m) + ") is not due anywhere near");
      continue;
    }
    matched.push_back({pos, groups[at].tick});
    reach = std::max(reach, at);
    const int64_t want = ideal(groups[at].tick);
    late.push_back(got[pos].ns - want);
    const int64_t on = same_as_sent ? out[pos].tick : int64_t(groups[at].tick);
    if (on >= 0 && size_t(on) < played && woken[size_t(on)])
      late_woken.push_back(got[pos].ns - want);
    if (dump)
      std::fprintf(dump, "%u %s %lld %lld %lld\n", groups[at].tick, text(m).c_str(),
                   (long long)(got[pos].ns - want),
                   same_as_sent ? (long long)(out[pos].ns - want) : 0LL,
                   same_as_sent ? (long long)out[pos].tick : -1LL);
    if (same_as_sent) {
      send_late.push_back(out[pos].ns - want);
      transit.push_back(got[pos].ns - out[pos].ns);
      // Sent on another tick than its own: the scheduler held it back (or
      // the tick sent it early).
      if (out[pos].tick != int64_t(groups[at].tick)) ++wrong_tick;
    }
  }
  if (dump) std::fclose(dump);
  {
    std::vector<size_t> tails, parent(matched.size(), SIZE_MAX);  // indices into matched
    for (size_t i = 0; i < matched.size(); ++i) {
      auto it = std::upper_bound(tails.begin(), tails.end(), matched[i].tick,
                                 [&](uint32_t t, size_t j) { return t < matched[j].tick; });
      if (it != tails.begin()) parent[i] = *(it - 1);
      if (it == tails.end())
        tails.push_back(i);
      else
        *it = i;
    }
    std::vector<bool> in_run(matched.size(), false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = parent[i])
      in_run[i] = true;
    out_of_order = matched.size() - tails.size();
    for (size_t i = 0; i < matched.size(); ++i)
      if (!in_run[i])
        fault("message " + std::to_string(matched[i].pos) + " (" + text(got[matched[i].pos].m) +
              ", due on tick " + std::to_string(matched[i].tick) + ") came out of order");
  }
  size_t missing = 0;
  for (const Group& gr : groups) missing += gr.count;
  if (missing) fault(std::to_string(missing) + " messages of the song never came");
  for (size_t i = 0; i < tail.size(); ++i) {
    size_t p = timed_end + i;
    if (p >= got.size() || !(got[p].m == tail[i])) {
      ++tail_bad;
      fault("after the play, message " + std::to_string(i) + " is not " + text(tail[i]));
    }
  }
  const bool order_ok = out_of_order == 0 && unexpected == 0 && missing == 0 && head_bad == 0 &&
                        tail_bad == 0 && same_as_sent && got.size() == expected;
  const Stats all = stats_us(late), before = stats_us(send_late), way = stats_us(transit);
  const Stats ticks = stats_us(tick_late), on_woken = stats_us(late_woken);

  std::printf(
      "song: %d tracks, %.0f s at %d BPM, %zu messages (%.0f a second, %.0f bytes a second)\n",
      kTracks, seconds, kTempo, expected, double(due.size()) / seconds,
      double(std::min(sent_count.load(), sent_capacity)) / seconds);
  std::printf(
      "clock: divisor %u, tick period %.2f us (%+.3f%% against %d BPM exactly); tick "
      "thread %s priority %d, memory %s; reader priority %d\n",
      divisor, period_ns / 1000.0, 100.0 * (60e9 / kTempo / kPerBeat - period_ns) / period_ns,
      kTempo, info.realtime ? "SCHED_FIFO" : "SCHED_OTHER", info.priority,
      info.memory_locked ? "locked" : "not locked", reader_priority);
  std::printf("received %zu of %zu messages; sent %zu; reader %s; cable %s, %llu bytes dropped\n",
              got.size(), expected, out.size(),
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "ok" : "FAILED",
              drained ? "drained" : "NOT drained", (unsigned long long)cable_dropped);
  std::printf(
      "order: %s (out of order %zu, unexpected %zu, missing %zu, head %zu, tail %zu, "
      "received %s sent)\n",
      order_ok ? "ok" : "WRONG", out_of_order, unexpected, missing, head_bad, tail_bad,
      same_as_sent ? "==" : "!=");
  for (const std::string& f : faults) std::printf("  %s\n", f.c_str());
  std::printf("song messages sent on another tick than their own: %zu\n", wrong_tick);
  print_stats("arrival - ideal time:", all);
  print_stats("  on woken ticks only:", on_woken);
  print_stats("  handed to the cable - ideal:", before);
  print_stats("  arrival - handed to the cable:", way);
  print_stats("tick handler entry - ideal time:", ticks);
  std::printf(
      "drift: wall clock - ticks x period, best of the last seconds against the first: "
      "%+.1f us over %zu ticks (%.1f s), %+.1f us per 10 minutes; handler at most %lld "
      "ticks behind the count; resyncs %llu\n",
      drift_us, played, played_s, drift_per_10min_us, (long long)behind,
      (unsigned long long)platform::pit_resyncs());
  std::printf(
      "RESULT woken_p50_us=%.1f woken_p99_us=%.1f woken_max_us=%.1f "
      "p50_us=%.1f p99_us=%.1f max_us=%.1f send_p99_us=%.1f transit_p99_us=%.1f "
      "tick_p99_us=%.1f order_ok=%d drift_us=%.1f drift_10min_us=%.1f realtime=%d "
      "period_us=%.0f\n",
      on_woken.p50, on_woken.p99, on_woken.max, all.p50, all.p99, all.max, before.p99, way.p99,
      ticks.p99, order_ok ? 1 : 0, drift_us, drift_per_10min_us, info.realtime ? 1 : 0,
      period_ns / 1000.0);
  return order_ok ? 0 : 1;
}
