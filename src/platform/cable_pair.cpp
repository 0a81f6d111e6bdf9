// Output and input on different endpoints: the built-in synth playing what
// a keyboard on an ALSA port sends, say. Each side is a cable of its own;
// this one hands the bytes sent to the output side and lets the input side
// deliver straight to the device model.
#include "platform/midi_cable.h"

namespace platform {

namespace {

struct Nowhere : MidiSink {
  void midi_in(uint8_t) override {}
} nowhere;

class PairCable : public MidiCable {
 public:
  PairCable(std::unique_ptr<MidiCable> out, std::unique_ptr<MidiCable> in, MidiSink* sink)
      : MidiCable(sink), out_(std::move(out)), in_(std::move(in)) {
    name_ = "pair";
    start();
  }
  ~PairCable() override { stop(); }
  void set_baud(unsigned baud) override {
    out_->set_baud(baud);
    in_->set_baud(baud);
  }

 protected:
  void out_byte(uint8_t byte, int64_t) override { out_->send(byte); }
  // A drain of this cable covers the output side too.
  void out_flush() override { out_->drain(200); }

 private:
  std::unique_ptr<MidiCable> out_;
  std::unique_ptr<MidiCable> in_;
};

}  // namespace

std::unique_ptr<MidiCable> open_midi_pair(const std::string& out, const std::string& in,
                                          MidiSink* sink, std::string& problem) {
  if (in.empty() || in == out) return open_midi_cable(out, sink, problem);
  auto output = open_midi_cable(out, &nowhere, problem);
  if (!output) return nullptr;
  auto input = open_midi_cable(in, sink, problem);
  if (!input) {
    problem = "MIDI input: " + problem;
    return nullptr;
  }
  return std::make_unique<PairCable>(std::move(output), std::move(input), sink);
}

}  // namespace platform
