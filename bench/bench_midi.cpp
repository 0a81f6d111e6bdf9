// MIDI output latency: from send_a_byte in the timer tick to the message
// being readable at the host end, over 10,000 messages, next to this
// machine's timer floor measured by cyclictest in the same run.
//
//   pty:  Serial Synth on COM1 = a pty; time until the master reads all 3
//         bytes of a note-on.
//   jack: MPU-401 on a JACK cable (jackd -d dummy, started here when
//         /usr/bin/jackd exists); time until a second JACK client of ours
//         has the message.
//
//   bench_midi [--messages N]
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "interface/intrface.h"
#include "platform/irq.h"
#include "platform/midi_cable.h"
#include "platform/midi_devices.h"
#include "platform/pit.h"

namespace {

int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::atomic<int> request{0};  // a note number to send at the next tick, 0 = none
std::atomic<int64_t> sent_at{0};
platform::isr_t bios_handler = nullptr;

void tick() {
  int note = request.load(std::memory_order_acquire);
  if (note) {
    sent_at.store(now_ns(), std::memory_order_relaxed);
    interface::send_a_byte(0x90);
    interface::send_a_byte(note);
    interface::send_a_byte(0x40);
    request.store(0, std::memory_order_release);
  }
  bios_handler();
}

void start_tick() {
  bios_handler = platform::getvect(8);
  platform::setvect(8, tick);
  platform::InterruptsOff off;
  platform::outp(0x43, 0x36);
  platform::outp(0x40, 1193 & 0xFF);  // 1 kHz
  platform::outp(0x40, 1193 >> 8);
}

void stop_tick() {
  platform::pit_stop();
  platform::setvect(8, bios_handler);
}

struct Stats {
  double p50, p99, max;
};
Stats stats(std::vector<double> v) {
  if (v.empty()) return {0, 0, 0};
  std::sort(v.begin(), v.end());
  auto at = [&](double p) { return v[std::min(v.size() - 1, size_t(p * double(v.size())))]; };
  return {at(0.50), at(0.99), v.back()};
}
void print(const char* what, const Stats& s, size_t n) {
  std::printf("%-22s p50 %8.1f us   p99 %8.1f us   max %8.1f us   (%zu)\n", what, s.p50, s.p99,
              s.max, n);
}

// cyclictest's histogram (one line "USEC COUNT" per bucket) as samples.
std::vector<double> run_cyclictest(int loops, FILE*& pipe) {
  std::vector<double> v;
  char line[256];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    unsigned us, count;
    if (line[0] != '#' && std::sscanf(line, "%u %u", &us, &count) == 2)
      for (unsigned i = 0; i < count; ++i) v.push_back(us);
  }
  if (pipe) pclose(pipe);
  (void)loops;
  return v;
}

std::vector<double> pty_run(int n) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  termios t;
  tcgetattr(master, &t);
  cfmakeraw(&t);
  tcsetattr(master, TCSANOW, &t);
  setenv("ORVINDALE_COM1", ptsname(master), 1);
  interface::INTERFACE_TYPE = interface::kSerialSynth;
  interface::INTERFACE_PORT = 1;
  std::vector<double> lat;
  if (interface::set_up_interface() != 1) {
    std::fprintf(stderr, "pty: %s\n", interface::interface_problem());
    return lat;
  }
  for (int i = 0; i < n; ++i) {
    request.store(1 + i % 100, std::memory_order_release);
    size_t got = 0;
    while (got < 3) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      uint8_t b[16];
      ssize_t r = read(master, b, sizeof b);
      if (r <= 0) break;
      got += size_t(r);
    }
    int64_t t1 = now_ns();
    if (got == 3) lat.push_back(double(t1 - sent_at.load()) / 1000.0);
    while (request.load(std::memory_order_acquire)) std::this_thread::yield();
  }
  interface::close_midi_interface();
  close(master);
  return lat;
}

struct Arrival : platform::MidiSink {
  std::atomic<int> count{0};
  std::atomic<int64_t> last{0};
  void midi_in(uint8_t) override {
    last.store(now_ns(), std::memory_order_relaxed);
    count.fetch_add(1, std::memory_order_release);
  }
};

// rt: the server's process thread may run real-time, as on a music desktop.
std::vector<double> jack_run(int n, bool rt) {
  std::vector<double> lat;
  if (access("/usr/bin/jackd", X_OK) != 0) {
    std::printf("jack: skipped, jackd not installed\n");
    return lat;
  }
  std::string name = "orvbench" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // no server outlives a crashed run
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    if (rt)
      execl("/usr/bin/jackd", "jackd", "-n", name.c_str(), "-R", "-P", "75", "-d", "dummy", "-r",
            "48000", "-p", "128", static_cast<char*>(nullptr));
    else
      execl("/usr/bin/jackd", "jackd", "-n", name.c_str(), "--no-realtime", "-d", "dummy", "-r",
            "48000", "-p", "128", static_cast<char*>(nullptr));
    _exit(127);
  }
  Arrival peer_sink;
  std::unique_ptr<platform::MidiCable> peer;
  platform::midi_override_cable(platform::MidiDevice::mpu401, "jack");
  interface::INTERFACE_TYPE = interface::kMpu401;
  interface::INTERFACE_ADDRESS = 0x330;
  interface::INTERFACE_INTERRUPT = 2;
  // Ask the server itself, from a process of its own, before any client of
  // ours opens: libjack has crashed on opens against a server on its way up.
  std::string wait = "/usr/bin/jack_wait -s " + name + " -w -t 30 >/dev/null 2>&1";
  bool up = std::system(wait.c_str()) == 0 && interface::set_up_interface() == 1;
  std::string problem;
  if (up) peer = platform::open_midi_cable("jack:Orvindale", &peer_sink, problem);
  if (!up || !peer) {
    std::printf("jack: skipped, %s\n", up ? problem.c_str() : interface::interface_problem());
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < n; ++i) {
      int before = peer_sink.count.load(std::memory_order_acquire);
      request.store(1 + i % 100, std::memory_order_release);
      int64_t until = now_ns() + 1000000000;
      while (peer_sink.count.load(std::memory_order_acquire) < before + 3 && now_ns() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      if (peer_sink.count.load() >= before + 3)
        lat.push_back(double(peer_sink.last.load() - sent_at.load()) / 1000.0);
      while (request.load(std::memory_order_acquire)) std::this_thread::yield();
    }
  }
  peer.reset();
  interface::close_midi_interface();
  platform::midi_override_cable(platform::MidiDevice::mpu401, "");
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return lat;
}

}  // namespace

int main(int argc, char** argv) {
  int n = 10000;
  if (argc == 3 && !std::strcmp(argv[1], "--messages")) n = std::max(1, std::atoi(argv[2]));
  // The reader stands for the program at the other end: it waits as a
  // real-time thread too when allowed, as cyclictest's does.
  sched_param sp{};
  sp.sched_priority = 70;
  bool rt = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
  std::printf("reader %s\n", rt ? "SCHED_FIFO 70" : "not real-time");
  start_tick();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The floor: cyclictest at the tick's period, alongside the pty run.
  // At the tick's priority when the system grants it, else as a normal thread.
  std::string args = " -i 1000 -l " + std::to_string(n) + " -h 20000 2>/dev/null";
  std::string cmd = "cyclictest -q -p 80" + args + " || cyclictest -q" + args;
  FILE* ct = popen(cmd.c_str(), "r");
  std::vector<double> pty = pty_run(n);
  std::vector<double> floor = run_cyclictest(n, ct);
  std::vector<double> jack = jack_run(n, rt);
  platform::PitThreadInfo info = platform::pit_thread_info();
  stop_tick();
  print("pty (Serial Synth)", stats(pty), pty.size());
  print("jack (MPU-401)", stats(jack), jack.size());
  print("timer floor (cyclictest)", stats(floor), floor.size());
  std::printf("tick thread %s\n", info.realtime ? "SCHED_FIFO" : "not real-time");
  std::printf("jack period: 128 frames at 48 kHz = 2667 us, server %s\n",
              rt ? "real-time" : "not real-time");
  return 0;
}
