// A port of the ALSA sequencer or of a JACK server, through RtMidi. The
// program appears as client "Orvindale" with an input and an output port;
// given a peer name, both are connected at open to the first peer port
// whose name contains it.
#include <rtmidi/RtMidi.h>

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

class RtMidiCable : public MidiCable {
 public:
  RtMidiCable(std::unique_ptr<RtMidiOut> out, std::unique_ptr<RtMidiIn> in, bool jack,
              MidiSink* sink)
      : MidiCable(sink), out_(std::move(out)), in_(std::move(in)) {
    name_ = jack ? "jack" : "alsa";
    in_->setCallback(&RtMidiCable::incoming, this);
    out_->setErrorCallback(&RtMidiCable::out_error, this);
    start();
  }
  ~RtMidiCable() override {
    stop();
    in_->cancelCallback();
    in_->closePort();
    out_->closePort();
  }

 protected:
  void out_byte(uint8_t byte, int64_t) override {
    size_t n = assembler_.feed(byte);
    if (n) out_->sendMessage(assembler_.data(), n);
  }

 private:
  // On RtMidi's own input thread.
  static void incoming(double, std::vector<unsigned char>* msg, void* self) {
    auto* c = static_cast<RtMidiCable*>(self);
    for (unsigned char b : *msg) c->deliver(b);
  }
  static void out_error(RtMidiError::Type type, const std::string& text, void* self) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    static_cast<RtMidiCable*>(self)->fail(text);
  }

  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<RtMidiIn> in_;
  MidiAssembler assembler_;
};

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
    auto out = std::make_unique<RtMidiOut>(api, "Orvindale");
    auto in = std::make_unique<RtMidiIn>(api, "Orvindale", 1000);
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
      problem = std::string(what) + ": " + err;
      return nullptr;
    }
    return std::make_unique<RtMidiCable>(std::move(out), std::move(in), jack, sink);
  } catch (const RtMidiError& e) {
    problem = std::string(what) + ": " + e.getMessage();
    return nullptr;
  }
}

}  // namespace platform
