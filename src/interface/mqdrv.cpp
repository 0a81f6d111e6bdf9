// Music Quest parallel interfaces. The three models share one register
// layout on the printer port (data at base, status at base+1, control at
// base+2); they differ in their number of outputs.
#include <atomic>

#include "interface/vendor.h"
#include "platform/irq.h"

namespace interface {

using namespace platform;

namespace {

// Control-register bits at base+2: kOutput1 selects the second output, kRun starts the interface,
// kIrqEnable lets it interrupt.
enum : uint8_t { kOutput1 = 0x02, kRun = 0x04, kIrqEnable = 0x10 };
enum : uint8_t { kRunning = 0x08 };

// One per model; control mirrors the last value written to the control register, which is written
// whole, so single bits can be changed.
struct MqDriver {
  int outputs;
  uint16_t base = 0;
  int irq = 5;
  uint8_t control = 0;

  void compute(int b) { base = uint16_t(b); }
  // Any line but 7 is taken as 5.
  void set_irq(int i) { irq = i == 7 ? 7 : 5; }
  // Writes kRun alone, clearing interrupt enable and output choice; always returns 1.
  int go() {
    control = kRun;
    outp(uint16_t(base + 2), control);
    return 1;
  }
  int alive() {
    // The running bit must be set and the status must not read 0xFF.
    return (inp(uint16_t(base + 1)) & kRunning) != 0 && inp(uint16_t(base + 1)) != 0xFF;
  }
  void set_control(uint8_t c) {
    InterruptsOff off;
    control = c;
    outp(uint16_t(base + 2), control);
  }
  void enable_int() { set_control(control | kIrqEnable); }
  void disable_int() { set_control(control & ~kIrqEnable); }
  void stop() { set_control(0); }
  void write_port(int port, int byte) {
    // Out-of-range outputs are ignored: the driver with two outputs takes 0 and 1, the others only
    // 0.
    if (port < 0 || port >= outputs) return;
    // Choosing the output and latching the byte belong together.
    InterruptsOff off;
    uint8_t c = port ? (control | kOutput1) : (control & ~kOutput1);
    // The control register is rewritten only when the output choice changes.
    if (c != control) {
      control = c;
      outp(uint16_t(base + 2), control);
    }
    outp(base, uint8_t(byte));
  }
  // Inside the interrupt: the byte, and the interrupt controller's
  // acknowledgement.
  int irq_read() {
    uint8_t b = inp(base);
    outp(0x20, 0x20);
    return b;
  }
};

// Two outputs for the MQME operations, one each for MQN1 and MQ1P.
MqDriver me{2}, n1{1}, p1{1};

}  // namespace

// Generates each prefix's flat functions declared in vendor.h, each forwarding to its driver
// object; MQN1GO calls n1.go(), for example.
#define ORV_MQ_IMPL(P, d)                  \
  void P##COMPUTEADDRESSES(int base) {     \
    d.compute(base);                       \
  }                                        \
  void P##SETIRQ(int irq) {                \
    d.set_irq(irq);                        \
  }                                        \
  int P##GO() {                            \
    return d.go();                         \
  }                                        \
  int P##ALIVE() {                         \
    return d.alive();                      \
  }                                        \
  void P##ENABLEPORTINT() {                \
    d.enable_int();                        \
  }                                        \
  void P##DISABLEPORTINT() {               \
    d.disable_int();                       \
  }                                        \
  void P##STOP() {                         \
    d.stop();                              \
  }                                        \
  void P##WWRITEPORT(int port, int byte) { \
    d.write_port(port, byte);              \
  }                                        \
  int P##IRQREAD() {                       \
    return d.irq_read();                   \
  }
ORV_MQ_IMPL(MQME, me)
ORV_MQ_IMPL(MQN1, n1)
ORV_MQ_IMPL(MQ1P, p1)
#undef ORV_MQ_IMPL

}  // namespace interface
