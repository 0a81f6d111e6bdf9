// The 8250 UARTs of COM1 and COM2, as far as a MIDI driver uses them:
// receive and transmit registers, divisor latch, line and modem control,
// line status, interrupt enable and identification. Transmitted bytes go
// to the cable at once (the transmit register is always empty); received
// bytes wait in a FIFO, raising the IRQ while "received data" interrupts
// are enabled and OUT2 connects the line to the interrupt controller.
//
// With a Key Electronics interface on the line, the box sits between the
// UART and the cable: it passes MIDI both ways and answers the driver's
// timing request (0xF9 RATE ... 0xFD) with a stream of 0xF9 bytes, which is
// how the driver finds out that the box is there.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dev_model.h"
#include "platform/midi_devices.h"

namespace platform {

namespace {

std::atomic<int> box_pace{-1};

class Uart8250 : public MidiDeviceModel {
 public:
  ~Uart8250() override { key_box(false); }

  void midi_in(uint8_t byte) override {
    // The box keeps 0xF9 for its timing stream; MIDI never carries it.
    if (box_on_.load(std::memory_order_relaxed) && byte == 0xF9) return;
    MidiDeviceModel::midi_in(byte);
  }

  // Foreground, interrupts enabled.
  void key_box(bool on) {
    if (on && !box_thread_.joinable()) {
      box_quit_.store(false);
      box_on_.store(true);
      box_thread_ = std::thread([this] { box_run(); });
    } else if (!on && box_thread_.joinable()) {
      box_quit_.store(true);
      box_thread_.join();
      box_on_.store(false);
    }
  }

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
        } else if (box_on_.load(std::memory_order_relaxed)) {
          from_pc(v);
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
  // The box's side of the line. Lock held.
  void from_pc(uint8_t v) {
    if (box_expect_rate_) {
      box_expect_rate_ = false;
      box_rate_.store(v, std::memory_order_relaxed);
      return;
    }
    if (v == 0xF9) {
      box_expect_rate_ = true;
    } else if (v == 0xFD) {
      box_rate_.store(0, std::memory_order_relaxed);
    } else {
      send(v);
    }
  }

  // Rate 255 gives about 24 bytes per BIOS tick.
  void box_run() {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    while (!box_quit_.load()) {
      int rate = box_rate_.load(std::memory_order_relaxed);
      int pace = box_pace.load(std::memory_order_relaxed);
      int per_second = pace >= 0 ? pace : rate * 437 / 255;
      if (rate == 0 || per_second <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        next = clock::now();
        continue;
      }
      next += std::chrono::microseconds(1000000 / per_second);
      std::this_thread::sleep_until(next);
      InterruptsOff off;
      if (push(0xF9)) maybe_raise();
    }
  }

  std::atomic<bool> box_on_{false};
  std::atomic<bool> box_quit_{false};
  std::atomic<int> box_rate_{0};
  bool box_expect_rate_ = false;
  std::thread box_thread_;
  uint8_t ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0;
  uint16_t divisor_ = 12;
};

Uart8250& uart(int com) {
  static Uart8250 uarts[2];
  return uarts[com & 1];
}

}  // namespace

MidiDeviceModel& uart8250_model(int com) {
  return uart(com);
}

void uart8250_key_box(int com, bool on) {
  uart(com).key_box(on);
}

void midi_key_box_pace(int per_second) {
  box_pace.store(per_second, std::memory_order_relaxed);
}

}  // namespace platform
