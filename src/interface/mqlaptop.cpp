#include "interface/mqlaptop.h"

#include <atomic>

#include "interface/vendor.h"
#include "platform/irq.h"

namespace interface {

using namespace platform;

namespace {

constexpr int kRing = 100;
std::atomic<uint8_t> ring[kRing];
std::atomic<int> read_index{0};
std::atomic<int> write_index{0};
std::atomic<int> free_count{kRing - 1};
int vector = 0x0D;
uint8_t mask_bit = 0x20;
platform::isr_t old_interrupt = nullptr;

void store(int value) {
  if (free_count.load(std::memory_order_relaxed) <= 0) return;
  int w = write_index.load(std::memory_order_relaxed);
  ring[w].store(uint8_t(value & 0xFF), std::memory_order_relaxed);
  write_index.store((w + 1) % kRing, std::memory_order_relaxed);
  free_count.fetch_sub(1, std::memory_order_release);
}

}  // namespace

void interrupt_handler_2portse() {
  store(MQMEIRQREAD());
}
void interrupt_handler_note1() {
  store(MQN1IRQREAD());
}
void interrupt_handler_1plus() {
  store(MQ1PIRQREAD());
}

void init_mqlaptop_buffers() {
  for (auto& b : ring) b.store(0xFF, std::memory_order_relaxed);
  read_index.store(0, std::memory_order_relaxed);
  write_index.store(0, std::memory_order_relaxed);
  free_count.store(kRing - 1, std::memory_order_release);
}

int data_avail_mqlaptop() {
  return free_count.load(std::memory_order_acquire) != kRing - 1;
}

void install_mqlaptop_irq(int kind, int irq) {
  if (irq == 7) {
    vector = 0x0F;
    mask_bit = 0x80;
  } else {
    vector = 0x0D;
    mask_bit = 0x20;
  }
  init_mqlaptop_buffers();
  old_interrupt = getvect(vector);
  isr_t handler = kind == 5   ? interrupt_handler_2portse
                  : kind == 8 ? interrupt_handler_note1
                              : interrupt_handler_1plus;
  disable();
  setvect(vector, handler);
  outp(0x21, uint8_t(inp(0x21) & ~mask_bit));
  enable();
}

void remove_mqlaptop_irq() {
  disable();
  outp(0x21, uint8_t(inp(0x21) | mask_bit));
  setvect(vector, old_interrupt);
  enable();
}

int get_mqlaptop_byte(int* byte, int* status) {
  *status = -1;
  if (!data_avail_mqlaptop()) {
    *byte = -1;
    return 0;
  }
  int r = read_index.load(std::memory_order_relaxed);
  *byte = ring[r].load(std::memory_order_relaxed);
  read_index.store((r + 1) % kRing, std::memory_order_relaxed);
  disable();
  free_count.fetch_add(1, std::memory_order_relaxed);
  enable();
  return 1;
}

}  // namespace interface
