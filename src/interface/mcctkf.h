// The MPU-401 driver, UART mode: commands with acknowledge, one received
// byte per interrupt handed to a second-level routine, a 64-byte ring.
#pragma once
#include <cstdint>

namespace interface {

using slih_t = void (*)(uint8_t byte);

int mcc_open(int address, int irq);
void mcc_close();
int mcc_reset();
int mcc_command(int command);
int mcc_put(int byte);
int mcc_get();
void mcc_flush();
void set_slih(slih_t routine);
void mcc_receive(uint8_t byte);
void mcc_noslih(uint8_t byte);
void mcc_flih();

// Bytes waiting in the ring (RCA).
int mcc_waiting();

}  // namespace interface
