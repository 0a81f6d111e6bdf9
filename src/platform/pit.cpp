// The interval timer's tick thread, its port model and the speaker.
//
// Pacing. The thread sleeps to absolute CLOCK_MONOTONIC deadlines, each one
// computed from an anchor as anchor + n * divisor / 1193182 s in integer
// nanoseconds, so rounding never accumulates into drift. A tick that wakes
// late is still raised, and the ones that fell due meanwhile follow at once:
// the tick count keeps up with the wall clock whatever the handler or the
// scheduler did. Only when the thread is more than a second behind (the
// process was stopped, the machine suspended) does it drop the missed ticks
// and restart from now, because a burst of hundreds of ticks would replay
// seconds of music in a moment.
//
// A new channel 0 divisor takes effect after the tick that is pending when
// it is written; its deadlines are anchored on that tick.
//
// Nothing in the loop allocates, opens a file or calls SDL: it reads
// atomics, sleeps and raises IRQ 0.
#include "platform/pit.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/irq.h"

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ORV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ORV_SANITIZED 1
#endif
#endif

namespace platform {

namespace {

constexpr int64_t kNs = 1000000000;
// Divisors below this would ask for more than ~12 kHz, which only burns a
// core; the design's fastest tempo needs 2485.
constexpr uint32_t kMinTickDivisor = 100;
constexpr int kTickPriority = 80;

int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * kNs + ts.tv_nsec;
}

uint32_t effective(uint32_t reload) {
  return reload == 0 ? 65536 : reload;
}

// Port state of one counter. Guarded by port_mutex; the values other
// threads need are mirrored in the atomics below.
struct Counter {
  uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
  uint8_t mode = 3;
  bool write_high = false;  // the next data write is the high byte
  bool read_high = false;
  uint8_t low = 0;
  bool latched = false;
  uint16_t latch = 0;
};
std::mutex port_mutex;
Counter counters[3];

std::atomic<uint32_t> reload[3];  // as programmed, 0 = 65536
std::atomic<uint32_t> generation0{0};
std::atomic<int64_t> programmed2_ns{0};
std::atomic<uint8_t> port61{0};
std::atomic<uint8_t> refresh_toggle{0};

// Tick thread state.
std::mutex start_mutex;
std::thread tick_thread;
std::atomic<bool> running{false};
std::atomic<uint64_t> ticks{0};
std::atomic<uint64_t> resyncs{0};
std::atomic<int64_t> deadline_now{0};
std::atomic<int64_t> deadline_next{0};
std::atomic<bool> info_realtime{false}, info_locked{false};
std::atomic<int> info_priority{0};
thread_local bool on_tick_thread = false;

int64_t period_ns(uint64_t counts) {
  return int64_t((static_cast<unsigned __int128>(counts) * kNs) / kPitHz);
}

// While the tick runs, ask the kernel to keep the CPUs out of deep idle
// states: waking from them costs tens of microseconds of tick lateness.
// The request lasts as long as the descriptor is open.
int hold_cpu_latency() {
  int fd = ::open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int32_t zero = 0;
  if (::write(fd, &zero, sizeof zero) != sizeof zero) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void ask_for_realtime() {
  sched_param sp{};
  sp.sched_priority = kTickPriority;
  if (const char* p = std::getenv("ORVINDALE_TICK_PRIORITY")) {
    int v = std::atoi(p);
    if (v >= 1 && v <= 99) sp.sched_priority = v;
  }
  bool rt = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
  info_realtime.store(rt, std::memory_order_relaxed);
  info_priority.store(rt ? sp.sched_priority : 0, std::memory_order_relaxed);
  if (!rt) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  bool locked = false;
#ifndef ORV_SANITIZED
  // Lock pages as they are touched rather than all at once: the event
  // array may be most of the budget and untouched. Sanitizers reserve
  // terabytes of shadow, which must not be locked.
  locked = mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) == 0;
#endif
  info_locked.store(locked, std::memory_order_relaxed);
}

void tick_main() {
  on_tick_thread = true;
  ask_for_realtime();
  int latency_fd = hold_cpu_latency();
  uint32_t gen = generation0.load(std::memory_order_acquire);
  uint64_t divisor =
      std::max(effective(reload[0].load(std::memory_order_relaxed)), kMinTickDivisor);
  int64_t anchor = now_ns();
  uint64_t counts = divisor;
  int64_t next = anchor + period_ns(counts);
  deadline_next.store(next, std::memory_order_relaxed);
  while (running.load(std::memory_order_acquire)) {
    timespec ts{time_t(next / kNs), long(next % kNs)};
    int rc;
    do {
      rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    } while (rc == EINTR && running.load(std::memory_order_relaxed));
    if (!running.load(std::memory_order_acquire)) break;

    deadline_now.store(next, std::memory_order_relaxed);
    ticks.fetch_add(1, std::memory_order_relaxed);
    raise_irq(0);

    uint32_t g = generation0.load(std::memory_order_acquire);
    if (g != gen) {
      gen = g;
      divisor = std::max(effective(reload[0].load(std::memory_order_relaxed)), kMinTickDivisor);
      anchor = next;
      counts = 0;
    }
    counts += divisor;
    next = anchor + period_ns(counts);
    if (now_ns() - next > kNs) {
      resyncs.fetch_add(1, std::memory_order_relaxed);
      anchor = now_ns();
      counts = divisor;
      next = anchor + period_ns(counts);
    } else if (counts > (uint64_t(1) << 40)) {
      // Keep the products small; the anchor moves to an exact deadline.
      anchor = next;
      counts = 0;
    }
    deadline_next.store(next, std::memory_order_relaxed);
  }
  if (latency_fd >= 0) ::close(latency_fd);
}

void stop_at_exit() {
  pit_stop();
}

// ---- speaker ----

std::mutex audio_mutex;
SDL_AudioDeviceID audio_dev = 0;
bool audio_tried = false;
int audio_rate = 48000;

void audio_callback(void*, Uint8* stream, int len) {
  static double phase = 0;  // only this callback touches it
  auto* out = reinterpret_cast<int16_t*>(stream);
  int n = len / int(sizeof(int16_t));
  uint32_t f = speaker_frequency_hz();
  if (f == 0) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    phase = 0;
    return;
  }
  double step = double(f) / audio_rate;
  for (int i = 0; i < n; ++i) {
    out[i] = phase < 0.5 ? 6000 : -6000;
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
  }
}

bool open_audio_locked() {
  if (audio_dev) return true;
  if (audio_tried) return false;
  audio_tried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = audio_callback;
  audio_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!audio_dev) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  audio_rate = have.freq > 0 ? have.freq : 48000;
  SDL_PauseAudioDevice(audio_dev, 0);
  return true;
}

// Counts left in a counter that restarts every `div` counts since `since`.
uint16_t count_now(uint32_t div, int64_t remaining_ns) {
  if (remaining_ns < 0) remaining_ns = 0;
  uint64_t c = uint64_t((static_cast<unsigned __int128>(remaining_ns) * kPitHz) / kNs);
  if (c >= div) c = div - 1;
  return uint16_t(c + 1);  // 65536 reads as 0, as on the chip
}

uint16_t current_count(int ch) {
  uint32_t div = effective(reload[ch].load(std::memory_order_relaxed));
  if (ch == 0 && running.load(std::memory_order_relaxed))
    return count_now(div, deadline_next.load(std::memory_order_relaxed) - now_ns());
  int64_t since = now_ns() - programmed2_ns.load(std::memory_order_relaxed);
  uint64_t elapsed =
      uint64_t((static_cast<unsigned __int128>(since < 0 ? 0 : since) * kPitHz) / kNs);
  return uint16_t(div - elapsed % div);
}

}  // namespace

void pit_start() {
  std::lock_guard<std::mutex> g(start_mutex);
  if (running.load(std::memory_order_relaxed)) return;
  static bool registered = (std::atexit(stop_at_exit), true);
  (void)registered;
  running.store(true, std::memory_order_release);
  tick_thread = std::thread(tick_main);
}

void pit_stop() {
  std::lock_guard<std::mutex> g(start_mutex);
  if (!running.load(std::memory_order_relaxed)) return;
  running.store(false, std::memory_order_release);
  if (interrupts_disabled()) {
    // Leaving with interrupts off (a fatal exit inside a guarded section):
    // the thread may be waiting for them, so it cannot be joined. It stops
    // at its next tick, or with the process.
    tick_thread.detach();
    return;
  }
  tick_thread.join();
}

bool pit_running() {
  return running.load(std::memory_order_acquire);
}
uint64_t pit_tick_count() {
  return ticks.load(std::memory_order_relaxed);
}
uint32_t pit_divisor(int channel) {
  return channel >= 0 && channel < 3 ? effective(reload[channel].load(std::memory_order_relaxed))
                                     : 0;
}
int64_t pit_tick_deadline_ns() {
  return deadline_now.load(std::memory_order_relaxed);
}
uint64_t pit_resyncs() {
  return resyncs.load(std::memory_order_relaxed);
}
PitThreadInfo pit_thread_info() {
  return {info_realtime.load(std::memory_order_relaxed),
          info_locked.load(std::memory_order_relaxed),
          info_priority.load(std::memory_order_relaxed)};
}

bool speaker_open() {
  std::lock_guard<std::mutex> g(audio_mutex);
  audio_tried = false;
  return open_audio_locked();
}

void speaker_close() {
  std::lock_guard<std::mutex> g(audio_mutex);
  if (audio_dev) {
    SDL_CloseAudioDevice(audio_dev);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_dev = 0;
  }
  audio_tried = false;
}

uint32_t speaker_frequency_hz() {
  if ((port61.load(std::memory_order_relaxed) & 0x03) != 0x03) return 0;
  uint32_t f = kPitHz / effective(reload[2].load(std::memory_order_relaxed));
  return f >= 20 && f <= 20000 ? f : 0;
}

uint8_t pit_port_read(uint16_t port) {
  if (port == 0x61) {
    uint8_t v = port61.load(std::memory_order_relaxed) & 0x0F;
    // Bit 4 flips on every read, like the refresh request some code waits on.
    if (refresh_toggle.fetch_xor(1, std::memory_order_relaxed)) v |= 0x10;
    if (v & 0x01) {
      uint32_t div = effective(reload[2].load(std::memory_order_relaxed));
      if (current_count(2) > div / 2) v |= 0x20;  // OUT2 high in the first half-period
    }
    return v;
  }
  if (port == 0x43) return 0xFF;
  std::lock_guard<std::mutex> g(port_mutex);
  Counter& c = counters[port - 0x40];
  uint16_t value = c.latched ? c.latch : current_count(port - 0x40);
  uint8_t out;
  switch (c.access) {
    case 1:
      out = uint8_t(value);
      c.latched = false;
      break;
    case 2:
      out = uint8_t(value >> 8);
      c.latched = false;
      break;
    default:
      out = c.read_high ? uint8_t(value >> 8) : uint8_t(value);
      if (c.read_high) c.latched = false;
      c.read_high = !c.read_high;
      break;
  }
  return out;
}

void pit_port_write(uint16_t port, uint8_t value) {
  if (port == 0x61) {
    uint8_t old = port61.exchange(value, std::memory_order_relaxed);
    // The audio device opens on the foreground's first sound; a handler (or
    // the tick thread) must not call SDL, so from there it stays silent
    // until the foreground opens it.
    if ((value & 0x03) == 0x03 && (old & 0x03) != 0x03 && !interrupts_disabled() &&
        !on_tick_thread) {
      std::lock_guard<std::mutex> g(audio_mutex);
      open_audio_locked();
    }
    return;
  }
  bool start = false;
  {
    std::lock_guard<std::mutex> g(port_mutex);
    if (port == 0x43) {
      int ch = value >> 6;
      if (ch == 3) return;  // 8254 read-back: not modelled
      Counter& c = counters[ch];
      uint8_t access = (value >> 4) & 3;
      if (access == 0) {  // counter latch
        if (!c.latched) {
          c.latch = current_count(ch);
          c.latched = true;
          c.read_high = false;
        }
        return;
      }
      c.access = access;
      c.mode = (value >> 1) & 7;
      c.write_high = false;
      c.read_high = false;
      c.latched = false;
      return;
    }
    int ch = port - 0x40;
    Counter& c = counters[ch];
    uint32_t v;
    if (c.access == 1) {
      v = value;
    } else if (c.access == 2) {
      v = uint32_t(value) << 8;
    } else if (!c.write_high) {
      c.low = value;
      c.write_high = true;
      return;
    } else {
      v = c.low | uint32_t(value) << 8;
      c.write_high = false;
    }
    reload[ch].store(v, std::memory_order_relaxed);
    if (ch == 0) {
      generation0.fetch_add(1, std::memory_order_release);
      start = true;
    } else if (ch == 2) {
      programmed2_ns.store(now_ns(), std::memory_order_relaxed);
    }
  }
  if (start && !running.load(std::memory_order_acquire) && !on_tick_thread) pit_start();
}

}  // namespace platform
