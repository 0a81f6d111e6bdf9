// The interrupt flag, the vector table, the two 8259s and the port bus.
//
// The interrupt flag is one mutex. A thread "clears IF" by taking it and
// counts nested disable() calls itself, so enable() only releases it when the
// outermost disable() is undone.
//
// The 8259 pair is modelled closely enough for the drivers: a request is
// latched in the request register (IRR) and delivered when it is unmasked,
// of higher priority than everything in service (fully nested mode), and the
// thread that would deliver it has interrupts enabled. A handler's EOI clears
// its in-service bit; until then same- and lower-priority lines stay latched,
// exactly as a driver that forgets its EOI would find on the PC. Requests are
// edge-latched: raising a line twice before it is served delivers it once.
//
// IRQ 2 is treated as its own line on vector 0x0A, and the slave's lines
// 8..15 (vectors 0x70..0x77) reach the master through input 2 as on the AT.
#include "platform/irq.h"

#include <atomic>
#include <mutex>

#include "platform/pit.h"

namespace platform {

namespace {

std::mutex if_lock;
thread_local int if_count = 0;

void default_isr() {}
// What the BIOS does for a hardware interrupt nobody claimed: acknowledge.
void default_master_isr() {
  outp(0x20, 0x20);
}
void default_slave_isr() {
  outp(0xA0, 0x20);
  outp(0x20, 0x20);
}
// The BIOS timer handler. The time of day is read from the host clock
// (bios_ticks), so all that is left for it is the acknowledgement.
void bios_timer_isr() {
  outp(0x20, 0x20);
}

struct VectorTable {
  std::atomic<isr_t> v[256];
  VectorTable() {
    for (int i = 0; i < 256; ++i) {
      isr_t h = default_isr;
      if (i == 8)
        h = bios_timer_isr;
      else if (i >= 9 && i <= 0x0F)
        h = default_master_isr;
      else if (i >= 0x70 && i <= 0x77)
        h = default_slave_isr;
      v[i].store(h, std::memory_order_relaxed);
    }
  }
};
VectorTable& vectors() {
  static VectorTable table;
  return table;
}

// One 8259. Everything but irr is touched only with if_lock held; irr is
// also read without it as a cheap "anything to deliver?" test.
struct Pic {
  uint8_t imr = 0;
  uint8_t isr = 0;
  std::atomic<uint8_t> irr{0};
  bool read_isr = false;  // OCW3 selected the ISR for reads of the command port
  int init_step = 0;      // >0 while ICW2..ICW4 are expected on the data port
  bool icw4 = false;
};
Pic master, slave;

int highest(uint8_t bits) {
  for (int i = 0; i < 8; ++i)
    if (bits & (1u << i)) return i;
  return 8;
}

// The line a chip would present now: unmasked, requested, and of higher
// priority than anything in service. For the master, input 2 is also
// requested when the slave presents a line. Returns the IRQ number or -1.
int next_irq() {
  int s = -1;
  uint8_t sreq = slave.irr.load(std::memory_order_relaxed) & ~slave.imr;
  int sl = highest(sreq);
  if (sl < highest(slave.isr)) s = sl;
  uint8_t mreq = master.irr.load(std::memory_order_relaxed) & ~master.imr;
  if (s >= 0 && !(master.imr & 0x04)) mreq |= 0x04;
  int ml = highest(mreq);
  if (ml >= highest(master.isr)) return -1;
  if (ml == 2) {
    if (master.irr.load(std::memory_order_relaxed) & 0x04) return 2;
    return 8 + s;
  }
  return ml;
}

// Runs a handler as the CPU would: interrupts off (the lock is held by the
// caller) whatever the handler does with them in between.
void call_handler(int vector) {
  isr_t h = vectors().v[vector].load(std::memory_order_acquire);
  int saved = if_count;
  if_count = 1;
  if (h) h();
  if (if_count == 0) if_lock.lock();  // the handler returned with interrupts on
  if_count = saved;
}

// Delivers whatever the 8259s present, highest priority first. Lock held.
void deliver() {
  for (;;) {
    if ((master.irr.load(std::memory_order_relaxed) | slave.irr.load(std::memory_order_relaxed)) ==
        0)
      return;
    int irq = next_irq();
    if (irq < 0) return;
    int vector;
    if (irq >= 8) {
      uint8_t bit = uint8_t(1u << (irq - 8));
      slave.irr.fetch_and(uint8_t(~bit), std::memory_order_relaxed);
      slave.isr |= bit;
      master.isr |= 0x04;
      vector = 0x70 + irq - 8;
    } else {
      uint8_t bit = uint8_t(1u << irq);
      master.irr.fetch_and(uint8_t(~bit), std::memory_order_relaxed);
      master.isr |= bit;
      vector = 8 + irq;
    }
    call_handler(vector);
  }
}

uint8_t pic_read(Pic& p, bool data) {
  if (data) return p.imr;
  return p.read_isr ? p.isr : p.irr.load(std::memory_order_relaxed);
}

void pic_write(Pic& p, bool data, uint8_t value) {
  if (data) {
    if (p.init_step == 1) {  // ICW2: the vector base; ours are fixed
      p.init_step = 2;
    } else if (p.init_step == 2) {  // ICW3
      p.init_step = p.icw4 ? 3 : 0;
    } else if (p.init_step == 3) {  // ICW4
      p.init_step = 0;
    } else {
      p.imr = value;  // OCW1
    }
    return;
  }
  if (value & 0x10) {  // ICW1 restarts the chip
    p.imr = 0;
    p.isr = 0;
    p.irr.store(0, std::memory_order_relaxed);
    p.read_isr = false;
    p.icw4 = value & 0x01;
    p.init_step = 1;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3: choose what the command port reads
    if (value & 0x02) p.read_isr = value & 0x01;
    return;
  }
  // OCW2
  switch (value & 0xE0) {
    case 0x20:  // non-specific EOI: the highest priority in service
    case 0xA0: {
      int l = highest(p.isr);
      if (l < 8) p.isr &= uint8_t(~(1u << l));
      break;
    }
    case 0x60:  // specific EOI
    case 0xE0:
      p.isr &= uint8_t(~(1u << (value & 7)));
      break;
    default:
      break;
  }
}

std::atomic<PortDevice*> port_table[65536];

bool is_pic_port(uint16_t port) {
  return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
}

}  // namespace

void disable() {
  if (if_count++ == 0) if_lock.lock();
}

void enable() {
  if (if_count == 0) return;
  if (if_count == 1) {
    // STI: whatever became deliverable while interrupts were off runs now.
    deliver();
    if_count = 0;
    if_lock.unlock();
    return;
  }
  --if_count;
}

bool interrupts_disabled() {
  return if_count > 0;
}

isr_t getvect(int vector) {
  return vectors().v[vector & 0xFF].load(std::memory_order_acquire);
}

void setvect(int vector, isr_t handler) {
  vectors().v[vector & 0xFF].store(handler, std::memory_order_release);
}

void raise_irq(int irq) {
  if (irq < 0 || irq > 15) return;
  disable();
  if (irq >= 8)
    slave.irr.fetch_or(uint8_t(1u << (irq - 8)), std::memory_order_relaxed);
  else
    master.irr.fetch_or(uint8_t(1u << irq), std::memory_order_relaxed);
  deliver();
  enable();
}

uint8_t inp(uint16_t port) {
  if (is_pic_port(port)) {
    InterruptsOff off;
    return pic_read(port < 0x80 ? master : slave, port & 1);
  }
  if (is_pit_port(port)) return pit_port_read(port);
  PortDevice* d = port_table[port].load(std::memory_order_acquire);
  return d ? d->read(port) : 0xFF;
}

void outp(uint16_t port, uint8_t value) {
  if (is_pic_port(port)) {
    InterruptsOff off;  // an unmask or EOI may let a latched request through here
    pic_write(port < 0x80 ? master : slave, port & 1, value);
    return;
  }
  if (is_pit_port(port)) {
    pit_port_write(port, value);
    return;
  }
  PortDevice* d = port_table[port].load(std::memory_order_acquire);
  if (d) d->write(port, value);
}

void register_ports(uint16_t first, uint16_t count, PortDevice* device) {
  for (uint32_t p = first; p < uint32_t(first) + count && p < 65536; ++p)
    port_table[p].store(device, std::memory_order_release);
}

void unregister_ports(PortDevice* device) {
  for (auto& slot : port_table) {
    PortDevice* d = device;
    slot.compare_exchange_strong(d, nullptr, std::memory_order_acq_rel);
  }
}

}  // namespace platform
