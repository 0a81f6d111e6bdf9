// The 8250 UARTs of COM1 and COM2, as far as a MIDI driver uses them:
// receive and transmit registers, divisor latch, line and modem control,
// line status, interrupt enable and identification. Transmitted bytes go
// to the cable at once (the transmit register is always empty); received
// bytes wait in a FIFO, raising the IRQ while "received data" interrupts
// are enabled and OUT2 connects the line to the interrupt controller.
#include "platform/dev_model.h"

namespace platform {

namespace {

class Uart8250 : public MidiDeviceModel {
 public:
  uint8_t read(uint16_t port) override {
    InterruptsOff off;
    switch (port - base) {
      case 0: {
        if (lcr_ & 0x80) return uint8_t(divisor_);
        int b = pop();
        if (has_data()) maybe_raise();  // the next byte gets its own interrupt
        return b < 0 ? 0 : uint8_t(b);
      }
      case 1:
        return (lcr_ & 0x80) ? uint8_t(divisor_ >> 8) : ier_;
      case 2:
        return (has_data() && (ier_ & 0x01)) ? 0x04 : 0x01;
      case 3:
        return lcr_;
      case 4:
        return mcr_;
      case 5: {
        uint8_t lsr = 0x60;  // transmitter always empty
        if (has_data()) lsr |= 0x01;
        if (overrun_) lsr |= 0x02;
        overrun_ = false;
        return lsr;
      }
      case 6:
        return 0xB0;  // CTS, DSR, DCD: the other end is there
      default:
        return scr_;
    }
  }

  void write(uint16_t port, uint8_t v) override {
    InterruptsOff off;
    switch (port - base) {
      case 0:
        if (lcr_ & 0x80) {
          divisor_ = uint16_t((divisor_ & 0xFF00) | v);
          baud_changed();
        } else {
          send(v);
        }
        break;
      case 1:
        if (lcr_ & 0x80) {
          divisor_ = uint16_t((divisor_ & 0x00FF) | (v << 8));
          baud_changed();
        } else {
          ier_ = v & 0x0F;
          maybe_raise();
        }
        break;
      case 3:
        lcr_ = v;
        break;
      case 4:
        mcr_ = v & 0x1F;
        maybe_raise();
        break;
      case 7:
        scr_ = v;
        break;
      default:
        break;
    }
  }

 protected:
  void input_arrived() override { maybe_raise(); }

 private:
  void maybe_raise() {
    if (has_data() && (ier_ & 0x01) && (mcr_ & 0x08)) raise_irq(irq);
  }
  void baud_changed() {
    if (divisor_ && cable) cable->set_baud(115200u / divisor_);
  }
  uint8_t ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0;
  uint16_t divisor_ = 12;
};

}  // namespace

MidiDeviceModel& uart8250_model(int com) {
  static Uart8250 uarts[2];
  return uarts[com & 1];
}

}  // namespace platform
