// An MPU-401 that knows reset (0xFF) and UART mode (0x3F). Every command is
// acknowledged with 0xFE through the data port, as the intelligent mode
// does; in UART mode data written goes to the cable and MIDI received comes
// back through the data port, one interrupt per byte.
#include "platform/dev_model.h"

namespace platform {

namespace {

class Mpu401 : public MidiDeviceModel {
 public:
  uint8_t read(uint16_t port) override {
    InterruptsOff off;
    if (port == base) {
      int b = pop();
      if (has_data()) raise_irq(irq);
      return b < 0 ? 0xFF : uint8_t(b);
    }
    // Status: bit 7 set = nothing to read; bit 6 clear = ready for a byte.
    return has_data() ? 0x00 : 0x80;
  }

  void write(uint16_t port, uint8_t v) override {
    InterruptsOff off;
    if (port == base) {
      if (uart_) send(v);
      return;
    }
    if (v == 0xFF) {
      bool was_uart = uart_;
      uart_ = false;
      clear();
      // Leaving UART mode, the card sends no acknowledge.
      if (!was_uart) push(0xFE);
    } else {
      if (v == 0x3F) uart_ = true;
      push(0xFE);
    }
    raise_irq(irq);
  }

 protected:
  bool accepts_input() override { return uart_; }
  void input_arrived() override { raise_irq(irq); }

 private:
  bool uart_ = false;
};

}  // namespace

MidiDeviceModel& mpu401_model() {
  static Mpu401 mpu;
  return mpu;
}

}  // namespace platform
