#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/irq.h"

using namespace platform;

namespace {

uint8_t read_isr(uint16_t cmd_port) {
  outp(cmd_port, 0x0B);
  uint8_t v = inp(cmd_port);
  outp(cmd_port, 0x0A);
  return v;
}
uint8_t read_irr(uint16_t cmd_port) {
  outp(cmd_port, 0x0A);
  return inp(cmd_port);
}

// Saves and restores the vectors, masks and in-service state a test touches.
class Pic : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int v = 0; v < 256; ++v) saved_[v] = getvect(v);
    mask_m_ = inp(0x21);
    mask_s_ = inp(0xA1);
  }
  void TearDown() override {
    for (int v = 0; v < 256; ++v) setvect(v, saved_[v]);
    outp(0x21, mask_m_);
    outp(0xA1, mask_s_);
    for (int i = 0; i < 8; ++i) {  // leave nothing in service for the next test
      outp(0xA0, 0x20);
      outp(0x20, 0x20);
    }
    while (interrupts_disabled()) enable();
  }
  isr_t saved_[256];
  uint8_t mask_m_, mask_s_;
};

std::atomic<int> calls_a{0}, calls_b{0}, calls_old{0};
isr_t chained = nullptr;
void counting_old() {
  calls_old++;
  outp(0x20, 0x20);
}
void chaining_handler() {
  calls_a++;
  chained();  // the previous handler acknowledges
}

TEST_F(Pic, HandlerChainsToThePreviousVectorAndItsEoiClearsInService) {
  calls_a = calls_old = 0;
  setvect(0x0D, counting_old);
  chained = getvect(0x0D);
  EXPECT_EQ(chained, counting_old);
  setvect(0x0D, chaining_handler);
  raise_irq(5);
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(calls_old, 1);
  EXPECT_EQ(read_isr(0x20), 0);
  raise_irq(5);
  EXPECT_EQ(calls_a, 2);
}

TEST_F(Pic, DefaultHandlersAcknowledge) {
  // Timer, master and slave lines nobody claimed must not stay in service.
  raise_irq(0);
  raise_irq(7);
  raise_irq(12);
  EXPECT_EQ(read_isr(0x20), 0);
  EXPECT_EQ(read_isr(0xA0), 0);
  EXPECT_NE(getvect(8), nullptr);
}

void count_a_eoi() {
  calls_a++;
  outp(0x20, 0x20);
}

TEST_F(Pic, MaskedRequestWaitsInIrrAndRunsWhenUnmasked) {
  calls_a = 0;
  setvect(0x0D, count_a_eoi);
  outp(0x21, inp(0x21) | 0x20);
  EXPECT_EQ(inp(0x21) & 0x20, 0x20);
  raise_irq(5);
  raise_irq(5);  // edge-latched: one request
  EXPECT_EQ(calls_a, 0);
  EXPECT_EQ(read_irr(0x20) & 0x20, 0x20);
  outp(0x21, inp(0x21) & ~0x20);
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(read_irr(0x20) & 0x20, 0);
}

void count_a_no_eoi() {
  calls_a++;
}
void count_b_eoi() {
  calls_b++;
  outp(0x20, 0x20);
}

TEST_F(Pic, InServiceLineHoldsSameAndLowerPriorityUntilEoi) {
  calls_a = calls_b = 0;
  setvect(0x0D, count_a_no_eoi);  // IRQ 5, forgets its EOI
  setvect(0x0F, count_b_eoi);     // IRQ 7, lower priority
  setvect(0x0B, count_b_eoi);     // IRQ 3, higher priority
  raise_irq(5);
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(read_isr(0x20), 0x20);
  raise_irq(5);
  raise_irq(7);
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(calls_b, 0);
  raise_irq(3);  // higher priority interrupts through
  EXPECT_EQ(calls_b, 1);
  setvect(0x0D, count_a_eoi);
  outp(0x20, 0x20);  // EOI for 5: the latched 5, then 7, are delivered
  EXPECT_EQ(calls_a, 2);
  EXPECT_EQ(calls_b, 2);
  EXPECT_EQ(read_isr(0x20), 0);
}

void slave_handler() {
  calls_a++;
  outp(0xA0, 0x20);
  outp(0x20, 0x20);
}

TEST_F(Pic, SlaveLinesUseVector70AndBothMasks) {
  calls_a = 0;
  setvect(0x72, slave_handler);  // IRQ 10
  raise_irq(10);
  EXPECT_EQ(calls_a, 1);
  outp(0xA1, inp(0xA1) | 0x04);
  raise_irq(10);
  EXPECT_EQ(calls_a, 1);
  outp(0x21, inp(0x21) | 0x04);  // cascade masked at the master too
  outp(0xA1, inp(0xA1) & ~0x04);
  EXPECT_EQ(calls_a, 1);
  outp(0x21, inp(0x21) & ~0x04);
  EXPECT_EQ(calls_a, 2);
  EXPECT_EQ(read_isr(0x20), 0);
  EXPECT_EQ(read_isr(0xA0), 0);
  raise_irq(16);  // no such line
  raise_irq(-1);
  EXPECT_EQ(calls_a, 2);
}

struct FakeDevice : PortDevice {
  uint8_t regs[4] = {1, 2, 3, 4};
  uint16_t last_port = 0;
  uint8_t last_value = 0;
  uint8_t read(uint16_t port) override { return regs[port - 0x330]; }
  void write(uint16_t port, uint8_t value) override {
    last_port = port;
    last_value = value;
  }
};

TEST(Ports, RegistryDispatchesByAddressAndUnansweredReadsFF) {
  FakeDevice dev;
  EXPECT_EQ(inp(0x331), 0xFF);
  register_ports(0x330, 2, &dev);
  EXPECT_EQ(inp(0x330), 1);
  EXPECT_EQ(inp(0x331), 2);
  EXPECT_EQ(inp(0x332), 0xFF);
  outp(0x331, 0x3F);
  EXPECT_EQ(dev.last_port, 0x331);
  EXPECT_EQ(dev.last_value, 0x3F);
  outp(0x332, 0x55);  // nobody there
  EXPECT_EQ(dev.last_port, 0x331);
  unregister_ports(&dev);
  EXPECT_EQ(inp(0x330), 0xFF);
  FakeDevice top;
  register_ports(0xFFFF, 4, &top);  // clipped at the end of the I/O space
  unregister_ports(&top);
  EXPECT_EQ(inp(0xFFFF), 0xFF);
}

TEST(InterruptFlag, DisableNestsAndExtraEnableIsHarmless) {
  EXPECT_FALSE(interrupts_disabled());
  disable();
  disable();
  enable();
  EXPECT_TRUE(interrupts_disabled());
  enable();
  EXPECT_FALSE(interrupts_disabled());
  enable();
  EXPECT_FALSE(interrupts_disabled());
  {
    InterruptsOff off;
    EXPECT_TRUE(interrupts_disabled());
  }
  EXPECT_FALSE(interrupts_disabled());
}

std::atomic<bool> ran{false};
void set_ran() {
  ran = true;
  outp(0x20, 0x20);
}

TEST_F(Pic, InterruptFromAnotherThreadWaitsForEnable) {
  ran = false;
  setvect(0x0C, set_ran);
  disable();
  std::thread device([] { raise_irq(4); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ran);
  enable();
  device.join();
  EXPECT_TRUE(ran);
}

// Plain data shared by a handler and the foreground, guarded only by the
// interrupt flag: ThreadSanitizer checks the lock orders them.
long shared_total = 0;
void add_in_handler() {
  shared_total += 1;
  outp(0x20, 0x20);
}

TEST_F(Pic, HandlerAndForegroundShareDataThroughTheInterruptFlag) {
  shared_total = 0;
  setvect(0x0C, add_in_handler);
  constexpr int kN = 2000;
  std::thread device([] {
    for (int i = 0; i < kN; ++i) raise_irq(4);
  });
  for (int i = 0; i < kN; ++i) {
    InterruptsOff off;
    shared_total += 1000;
  }
  device.join();
  InterruptsOff off;
  EXPECT_EQ(shared_total, kN * 1001L);
}

std::atomic<bool> other_ran{false};
std::atomic<bool> in_window{false};
std::atomic<bool> saw_other{false};
std::atomic<bool> disabled_after_return{true};
void other_handler() {
  other_ran = true;
  outp(0x20, 0x20);
}
// As the tick handler does around its scheduler call: acknowledge, let
// interrupts in, then shut them again before returning.
void opens_a_window() {
  outp(0x20, 0x20);
  enable();
  in_window = true;
  for (int i = 0; i < 2000 && !other_ran; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  saw_other = other_ran.load();
  disable();
}

TEST_F(Pic, HandlerMayEnableInterruptsForAWhile) {
  other_ran = in_window = saw_other = false;
  setvect(0x0B, opens_a_window);  // IRQ 3
  setvect(0x0C, other_handler);   // IRQ 4
  std::thread tick([] {
    raise_irq(3);
    disabled_after_return = interrupts_disabled();
  });
  while (!in_window) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  raise_irq(4);  // blocks for the whole handler if it kept the flag
  tick.join();
  EXPECT_TRUE(saw_other);
  EXPECT_FALSE(disabled_after_return);
  std::thread t([] { InterruptsOff off; });  // the flag is free again
  t.join();
}

}  // namespace
