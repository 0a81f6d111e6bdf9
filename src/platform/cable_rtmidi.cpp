// A port of the ALSA sequencer or of a JACK server, through RtMidi. The
// program appears as client "Orvindale" with an input and an output port;
// given a peer name, both are connected at open to the first peer port
// whose name contains it.
#include <dlfcn.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <iostream>
#include <vector>

#include "platform/midi_cable.h"

namespace platform {

namespace {

// Errors at open are collected here rather than thrown or printed.
void open_error(RtMidiError::Type type, const std::string& text, void* sink) {
  if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
  auto* s = static_cast<std::string*>(sink);
  if (s->empty()) *s = text;
}

// RtMidi prints a failure in its constructors to std::cerr before it
// throws, and no error callback can be set yet; the thrown text is what
// the program reports.
class QuietConstruction {
 public:
  QuietConstruction() : saved_(std::cerr.rdbuf(nullptr)) {}
  ~QuietConstruction() {
    std::cerr.rdbuf(saved_);
    std::cerr.clear();
  }
  QuietConstruction(const QuietConstruction&) = delete;
  QuietConstruction& operator=(const QuietConstruction&) = delete;

 private:
  std::streambuf* saved_;
};

// What the host API's input thread touches. It is made before that thread
// exists, so everything in it is visible there without further hand-over.
struct Relay {
  MidiSink* sink;
  std::atomic<bool> failed{false};
};

// On RtMidi's own input thread.
void incoming(double, std::vector<unsigned char>* msg, void* data) {
  auto* r = static_cast<Relay*>(data);
  if (r->failed.load(std::memory_order_acquire)) return;
  for (unsigned char b : *msg) r->sink->midi_in(b);
}

class RtMidiCable : public MidiCable {
 public:
  RtMidiCable(std::unique_ptr<Relay> relay, std::unique_ptr<RtMidiOut> out,
              std::unique_ptr<RtMidiIn> in, bool jack, MidiSink* sink)
      : MidiCable(sink), relay_(std::move(relay)), out_(std::move(out)), in_(std::move(in)) {
    name_ = jack ? "jack" : "alsa";
    out_->setErrorCallback(&RtMidiCable::out_error, this);
    if (jack) watch_jack();
    start();
  }
  ~RtMidiCable() override {
    // After a shutdown the client is gone already; closing it would touch
    // a server that is not there.
    if (watcher_ && !relay_->failed.load(std::memory_order_acquire)) jack_close_(watcher_);
    stop();
    in_->closePort();
    out_->closePort();
  }

 protected:
  void out_byte(uint8_t byte, int64_t) override {
    size_t n = assembler_.feed(byte);
    if (n) out_->sendMessage(assembler_.data(), n);
  }

 private:
  // RtMidi says nothing when the JACK server stops, so a client of our own,
  // doing nothing else, listens for the server's shutdown. libjack is
  // already loaded for RtMidi; its functions are looked up rather than
  // linked, as RtMidi's build decides whether JACK is there at all.
  void watch_jack() {
    using open_t = void* (*)(const char*, int, int*, ...);
    using shutdown_t = void (*)(void*, void (*)(void*), void*);
    using call_t = int (*)(void*);
    auto open = reinterpret_cast<open_t>(dlsym(RTLD_DEFAULT, "jack_client_open"));
    auto on_shutdown = reinterpret_cast<shutdown_t>(dlsym(RTLD_DEFAULT, "jack_on_shutdown"));
    auto activate = reinterpret_cast<call_t>(dlsym(RTLD_DEFAULT, "jack_activate"));
    jack_close_ = reinterpret_cast<call_t>(dlsym(RTLD_DEFAULT, "jack_client_close"));
    if (!open || !on_shutdown || !activate || !jack_close_) return;
    constexpr int kNoStartServer = 0x01;
    int status = 0;
    watcher_ = open("Orvindale-watch", kNoStartServer, &status);
    if (!watcher_) return;
    on_shutdown(watcher_, &RtMidiCable::server_gone, this);
    activate(watcher_);
  }
  static void server_gone(void* self) {
    auto* c = static_cast<RtMidiCable*>(self);
    c->relay_->failed.store(true, std::memory_order_release);
    c->fail("the JACK server has stopped");
  }

  static void out_error(RtMidiError::Type type, const std::string& text, void* self) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    auto* c = static_cast<RtMidiCable*>(self);
    c->relay_->failed.store(true, std::memory_order_release);
    c->fail(text);
  }

  std::unique_ptr<Relay> relay_;  // outlives the input port (destroyed last of the three)
  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<RtMidiIn> in_;
  MidiAssembler assembler_;
  void* watcher_ = nullptr;
  int (*jack_close_)(void*) = nullptr;
};

// RtMidi's texts name its own classes; the user wants to know what is
// missing.
std::string explain(bool jack, const std::string& text) {
  if (jack && text.find("JACK") != std::string::npos)
    return "jack: no JACK server is running (" + text + ")";
  if (!jack && text.find("sequencer") != std::string::npos)
    return "alsa: the ALSA sequencer cannot be opened (" + text + ")";
  return std::string(jack ? "jack: " : "alsa: ") + text;
}

// The first port whose name contains peer, or -1.
template <class Api>
int find_port(Api& api, const std::string& peer) {
  unsigned n = api.getPortCount();
  for (unsigned i = 0; i < n; ++i)
    if (api.getPortName(i).find(peer) != std::string::npos) return int(i);
  return -1;
}

}  // namespace

std::unique_ptr<MidiCable> open_rtmidi_cable(bool jack, const std::string& peer, MidiSink* sink,
                                             std::string& problem) {
  RtMidi::Api api = jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
  const char* what = jack ? "jack" : "alsa";
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  bool have = false;
  for (auto a : apis) have |= a == api;
  if (!have) {
    problem = std::string(what) + ": not supported by this RtMidi";
    return nullptr;
  }
  try {
    auto relay = std::make_unique<Relay>();
    relay->sink = sink;
    std::unique_ptr<RtMidiOut> out;
    std::unique_ptr<RtMidiIn> in;
    {
      QuietConstruction quiet;
      out = std::make_unique<RtMidiOut>(api, "Orvindale");
      // Each direction is a client of its own; a name of its own tells
      // them apart in a patchbay.
      in = std::make_unique<RtMidiIn>(api, "Orvindale in", 1000);
    }
    in->setCallback(incoming, relay.get());
    std::string err;
    out->setErrorCallback(open_error, &err);
    in->setErrorCallback(open_error, &err);
    in->ignoreTypes(false, false, false);  // the program filters for itself
    if (peer.empty()) {
      out->openVirtualPort("out");
      in->openVirtualPort("in");
    } else {
      int o = find_port(*out, peer);
      int i = find_port(*in, peer);
      if (o < 0 && i < 0) {
        problem = std::string(what) + ": no port named \"" + peer + "\"";
        return nullptr;
      }
      if (o >= 0)
        out->openPort(unsigned(o), "out");
      else
        out->openVirtualPort("out");
      if (i >= 0)
        in->openPort(unsigned(i), "in");
      else
        in->openVirtualPort("in");
    }
    if (!err.empty()) {
      problem = explain(jack, err);
      return nullptr;
    }
    return std::make_unique<RtMidiCable>(std::move(relay), std::move(out), std::move(in), jack,
                                         sink);
  } catch (const RtMidiError& e) {
    problem = explain(jack, e.getMessage());
    return nullptr;
  }
}

namespace {

// ALSA's and JACK's own message hooks; looked up, as RtMidi's build decides
// which of the libraries are there.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
void quiet_jack(const char*) {}

// RtMidi names an ALSA port "client:port C:P"; the numbers change from one
// boot to the next, the names do not.
std::string without_numbers(std::string name) {
  auto blank = name.rfind(' ');
  if (blank != std::string::npos &&
      name.find_first_not_of("0123456789:", blank + 1) == std::string::npos &&
      name.find(':', blank + 1) != std::string::npos)
    name.erase(blank);
  return name;
}

template <class Api>
void add_ports_of(Api& probe, bool jack, std::vector<std::string>& names) {
  unsigned n = probe.getPortCount();
  for (unsigned i = 0; i < n; ++i) {
    std::string name = without_numbers(probe.getPortName(i));
    if (name.empty() || name.rfind("Orvindale", 0) == 0) continue;
    names.push_back((jack ? "jack:" : "alsa:") + name);
  }
}

void add_ports(bool jack, bool input, std::vector<std::string>& names) {
  RtMidi::Api api = jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  bool have = false;
  for (auto a : apis) have |= a == api;
  if (!have) return;
  std::string err;
  try {
    QuietConstruction quiet;
    if (input) {
      RtMidiIn probe(api, "Orvindale list");
      probe.setErrorCallback(open_error, &err);
      add_ports_of(probe, jack, names);
    } else {
      RtMidiOut probe(api, "Orvindale list");
      probe.setErrorCallback(open_error, &err);
      add_ports_of(probe, jack, names);
    }
  } catch (const RtMidiError&) {
    // No sequencer or no server: that kind has no ports to offer.
  }
}

}  // namespace

void quiet_midi_libraries() {
  using alsa_handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using set_alsa_t = int (*)(alsa_handler);
  using set_jack_t = void (*)(void (*)(const char*));
  if (auto set = reinterpret_cast<set_alsa_t>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
    set(quiet_alsa);
  for (const char* hook : {"jack_set_error_function", "jack_set_info_function"})
    if (auto set = reinterpret_cast<set_jack_t>(dlsym(RTLD_DEFAULT, hook))) set(quiet_jack);
}

std::vector<std::string> list_midi_ports(bool input) {
  std::vector<std::string> names;
  if (!input && !soundfont_path().empty()) names.emplace_back("synth");
  add_ports(false, input, names);
  add_ports(true, input, names);
  names.emplace_back("none");
  return names;
}

}  // namespace platform

#if defined(__SANITIZE_THREAD__)
// libjack's ring buffer and FluidSynth's OpenMP runtime are not built for
// ThreadSanitizer, which cannot see their synchronisation. A JACK client
// whose server went away keeps its finished thread: libjack joins it only
// in a close, which no server is there to answer.
extern "C" const char* __tsan_default_suppressions() {
  return "race:jack_ringbuffer_read\n"
         "race:jack_ringbuffer_peek\n"
         "race:jack_ringbuffer_write\n"
         "race:libgomp.so\n"
         "thread:libjack.so.0\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// RtMidi's JACK output makes a fresh ring buffer on every attempt to reach
// a server, and frees only the last one when no server answered.
// When another server removed the metadata folder all JACK servers share,
// libjack's failed open of it keeps Berkeley DB's blocks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:jack_ringbuffer_create\n"
         "leak:libdb-5.3.so\n";
}
#endif
