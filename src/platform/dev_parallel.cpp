// A Music Quest interface on a printer port, in our own register layout:
//   base+0  write: a byte for the output chosen by control bit 1 (output 1
//           is the 2Port/SE's second jack, with a cable of its own);
//           read: the oldest received byte
//   base+1  read: status, bit 3 = the interface runs, bit 6 = data waiting
//   base+2  control, bit 1 = output 1, bit 2 = run, bit 4 = interrupt enable
// A received byte raises the IRQ while interrupts are enabled.
#include "platform/dev_model.h"

namespace platform {

namespace {

class MqParallel : public MidiDeviceModel {
 public:
  uint8_t read(uint16_t port) override {
    InterruptsOff off;
    switch (port - base) {
      case 0: {
        int b = pop();
        maybe_raise();
        return b < 0 ? 0xFF : uint8_t(b);
      }
      case 1:
        return uint8_t(((control_ & 0x04) ? 0x08 : 0) | (has_data() ? 0x40 : 0));
      case 2:
        return control_;
      default:
        return 0xFF;
    }
  }

  void write(uint16_t port, uint8_t v) override {
    InterruptsOff off;
    switch (port - base) {
      case 0:
        if (!(control_ & 0x04)) break;
        if (control_ & 0x02)
          send2(v);
        else
          send(v);
        break;
      case 2:
        if (!(v & 0x04)) clear();
        control_ = v;
        maybe_raise();
        break;
      default:
        break;
    }
  }

 protected:
  bool accepts_input() override { return control_ & 0x04; }
  void input_arrived() override { maybe_raise(); }

 private:
  void maybe_raise() {
    if (has_data() && (control_ & 0x10)) raise_irq(irq);
  }
  uint8_t control_ = 0;
};

// The Media Vision card's MIDI port:
//   +0  data (write sends, read takes the oldest received byte)
//   +1  read: status, bit 0 = data waiting; write: bit 0 MIDI on,
//       bit 1 interrupt enable
//   +2  read: the card's IRQ line
class MediaVision : public MidiDeviceModel {
 public:
  uint8_t read(uint16_t port) override {
    InterruptsOff off;
    switch (port - base) {
      case 0: {
        int b = pop();
        maybe_raise();
        return b < 0 ? 0xFF : uint8_t(b);
      }
      case 1:
        return uint8_t(0x80 | control_ << 1 | (has_data() ? 1 : 0));
      case 2:
        return uint8_t(irq);
      default:
        return 0xFF;
    }
  }
  void write(uint16_t port, uint8_t v) override {
    InterruptsOff off;
    if (port == base) {
      if (control_ & 1) send(v);
    } else if (port == base + 1) {
      control_ = v & 3;
      if (!(control_ & 1)) clear();
      maybe_raise();
    }
  }

 protected:
  bool accepts_input() override { return control_ & 1; }
  void input_arrived() override { maybe_raise(); }

 private:
  void maybe_raise() {
    if (has_data() && (control_ & 2)) raise_irq(irq);
  }
  uint8_t control_ = 0;
};

}  // namespace

MidiDeviceModel& parallel_model() {
  static MqParallel mq;
  return mq;
}

MidiDeviceModel& mediavision_model() {
  static MediaVision mv;
  return mv;
}

}  // namespace platform
