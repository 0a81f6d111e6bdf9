// Fitting the device models on the port bus and plugging in their cables.
#include "platform/midi_devices.h"

#include <cstdlib>
#include <mutex>

#include "platform/dev_model.h"

namespace platform {

namespace {

constexpr int kDevices = 8;
std::mutex override_lock;
std::string overrides[kDevices];
std::string second_override;

// The second output only sends; whatever its endpoint receives is dropped.
struct NoInput : MidiSink {
  void midi_in(uint8_t) override {}
} no_input;

bool is_serial(MidiDevice d) {
  return d == MidiDevice::com1 || d == MidiDevice::com2 || d == MidiDevice::key_com1 ||
         d == MidiDevice::key_com2;
}
bool is_key(MidiDevice d) {
  return d == MidiDevice::key_com1 || d == MidiDevice::key_com2;
}

MidiDeviceModel& model(MidiDevice d) {
  switch (d) {
    case MidiDevice::com1:
    case MidiDevice::key_com1:
      return uart8250_model(0);
    case MidiDevice::com2:
    case MidiDevice::key_com2:
      return uart8250_model(1);
    case MidiDevice::mpu401:
      return mpu401_model();
    case MidiDevice::sbpro:
      return sbpro_model();
    case MidiDevice::mq_parallel:
      return parallel_model();
    default:
      return mediavision_model();
  }
}

std::string cable_endpoint(MidiDevice d) {
  {
    std::lock_guard<std::mutex> g(override_lock);
    if (!overrides[int(d)].empty()) return overrides[int(d)];
  }
  if (is_serial(d)) {
    bool one = d == MidiDevice::com1 || d == MidiDevice::key_com1;
    const char* v = std::getenv(one ? "ORVINDALE_COM1" : "ORVINDALE_COM2");
    return std::string("tty:") + (v && *v ? v : one ? "/dev/ttyS0" : "/dev/ttyS1");
  }
  return default_midi_cable();
}

std::string second_endpoint() {
  {
    std::lock_guard<std::mutex> g(override_lock);
    if (!second_override.empty()) return second_override;
  }
  const char* v = std::getenv("ORVINDALE_MIDI2");
  return v && *v ? v : "none";
}

}  // namespace

void midi_override_second_cable(const std::string& endpoint) {
  std::lock_guard<std::mutex> g(override_lock);
  second_override = endpoint;
}

void midi_override_cable(MidiDevice device, const std::string& endpoint) {
  std::lock_guard<std::mutex> g(override_lock);
  overrides[int(device)] = endpoint;
}

std::string midi_connect(MidiDevice d, uint16_t base, int irq) {
  MidiDeviceModel& m = model(d);
  switch (d) {
    case MidiDevice::com1:
    case MidiDevice::key_com1:
      base = 0x3F8, irq = 4;
      break;
    case MidiDevice::com2:
    case MidiDevice::key_com2:
      base = 0x2F8, irq = 3;
      break;
    case MidiDevice::media_vision:
      base = kMediaVisionMidiPort, irq = 5;
      break;
    default:
      break;
  }
  uint16_t span = d == MidiDevice::sbpro ? 0x10 : d == MidiDevice::mpu401 ? 2 : 8;
  {
    InterruptsOff off;
    if (m.cable) return "";
  }
  std::string problem;
  // The ports chosen in the setup serve the card and parallel kinds, as
  // ORVINDALE_MIDI does; a test's override or a serial line is one cable.
  bool chosen_input;
  {
    std::lock_guard<std::mutex> g(override_lock);
    chosen_input = !is_serial(d) && overrides[int(d)].empty();
  }
  auto cable =
      open_midi_pair(cable_endpoint(d), chosen_input ? default_midi_input() : "", &m, problem);
  if (!cable) return problem.empty() ? "the MIDI endpoint cannot be opened" : problem;
  std::unique_ptr<MidiCable> cable2;
  if (d == MidiDevice::mq_parallel) {
    cable2 = open_midi_cable(second_endpoint(), &no_input, problem);
    if (!cable2) return "second output: " + (problem.empty() ? "cannot be opened" : problem);
  }
  bool moved;
  {
    InterruptsOff off;
    moved = m.base != base;
    m.base = base;
    m.irq = irq;
    m.cable = std::move(cable);
    m.cable2 = std::move(cable2);
  }
  if (moved) unregister_ports(&m);
  register_ports(base, span, &m);
  if (is_key(d)) uart8250_key_box(d == MidiDevice::key_com1 ? 0 : 1, true);
  return "";
}

void midi_disconnect(MidiDevice d) {
  MidiDeviceModel& m = model(d);
  if (is_key(d)) uart8250_key_box(d == MidiDevice::key_com1 ? 0 : 1, false);
  std::unique_ptr<MidiCable> gone, gone2;
  {
    InterruptsOff off;
    gone = std::move(m.cable);
    gone2 = std::move(m.cable2);
  }
  for (auto* c : {&gone, &gone2}) {
    if (*c) (*c)->drain(200);
    c->reset();  // joins the cable's thread: must not hold the lock here
  }
  // The card stays in the machine, answering its ports: a driver that
  // waits on a status bit must not find an empty bus after a close.
}

uint64_t midi_dropped(MidiDevice d) {
  InterruptsOff off;
  MidiDeviceModel& m = model(d);
  return m.cable ? m.cable->dropped() : 0;
}

bool midi_drain(MidiDevice d, int timeout_ms) {
  MidiCable* c;
  {
    InterruptsOff off;
    c = model(d).cable.get();
  }
  bool done = c ? c->drain(timeout_ms) : true;
  {
    InterruptsOff off;
    c = model(d).cable2.get();
  }
  return (c ? c->drain(timeout_ms) : true) && done;
}

}  // namespace platform
