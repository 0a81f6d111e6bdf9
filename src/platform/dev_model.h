// What the MIDI device models share: a receive FIFO filled by the cable's
// thread and the cable itself. Every field is touched with the interrupt
// lock held, which is what serialises the models like the single CPU did.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/irq.h"
#include "platform/midi_cable.h"

namespace platform {

class MidiDeviceModel : public PortDevice, public MidiSink {
 public:
  std::unique_ptr<MidiCable> cable;  // swapped only with the lock held
  // A second output jack (the 2Port/SE's), output only; usually unplugged.
  std::unique_ptr<MidiCable> cable2;
  int irq = -1;
  uint16_t base = 0;

  void midi_in(uint8_t byte) override {
    InterruptsOff off;
    if (!accepts_input()) return;
    if (!push(byte)) return;
    input_arrived();
  }

 protected:
  static constexpr int kFifo = 256;
  bool push(uint8_t b) {
    if (count_ == kFifo) {
      overrun_ = true;
      return false;
    }
    fifo_[(head_ + count_++) % kFifo] = b;
    return true;
  }
  int pop() {
    if (count_ == 0) return -1;
    uint8_t b = fifo_[head_];
    head_ = (head_ + 1) % kFifo;
    --count_;
    return b;
  }
  void clear() { head_ = count_ = 0; }
  bool has_data() const { return count_ > 0; }
  void send(uint8_t b) {
    if (cable) cable->send(b);
  }
  void send2(uint8_t b) {
    if (cable2) cable2->send(b);
  }
  virtual bool accepts_input() { return true; }
  virtual void input_arrived() = 0;

  uint8_t fifo_[kFifo];
  int head_ = 0, count_ = 0;
  bool overrun_ = false;
};

// Each model's single instance (dev_*.cpp).
MidiDeviceModel& uart8250_model(int com);  // 0 = COM1, 1 = COM2
// A Key Electronics box on the line (foreground, interrupts enabled).
void uart8250_key_box(int com, bool on);
MidiDeviceModel& mpu401_model();
MidiDeviceModel& sbpro_model();
MidiDeviceModel& parallel_model();
MidiDeviceModel& mediavision_model();

}  // namespace platform
