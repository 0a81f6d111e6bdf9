// The Sound Blaster Pro DSP's MIDI side: reset (answering 0xAA), command
// 0x35 (MIDI UART mode with interrupt-driven input), then data written
// goes to the cable and received bytes come through the read-data port
// with an interrupt each. The reset leaves UART mode.
#include "platform/dev_model.h"

namespace platform {

namespace {

class SbPro : public MidiDeviceModel {
 public:
  uint8_t read(uint16_t port) override {
    InterruptsOff off;
    switch (port - base) {
      case 0x0A: {
        int b = pop();
        if (uart_ && has_data()) raise_irq(irq);
        return b < 0 ? 0xFF : uint8_t(b);
      }
      case 0x0C:
        return 0x7F;  // write buffer ready
      case 0x0E:
        return has_data() ? 0xFF : 0x7F;
      default:
        return 0xFF;
    }
  }

  void write(uint16_t port, uint8_t v) override {
    InterruptsOff off;
    switch (port - base) {
      case 0x06:
        if (v & 1) {
          in_reset_ = true;
        } else if (in_reset_) {
          in_reset_ = false;
          uart_ = false;
          clear();
          push(0xAA);
        }
        break;
      case 0x0C:
        if (uart_)
          send(v);
        else if (v == 0x35)
          uart_ = true;
        break;
      default:
        break;
    }
  }

 protected:
  bool accepts_input() override { return uart_; }
  void input_arrived() override { raise_irq(irq); }

 private:
  bool uart_ = false;
  bool in_reset_ = false;
};

}  // namespace

MidiDeviceModel& sbpro_model() {
  static SbPro sb;
  return sb;
}

}  // namespace platform
