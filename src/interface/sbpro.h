// The Sound Blaster Pro MIDI driver: DSP reset, MIDI UART mode (command
// 0x35), received bytes through the DSP's interrupt into a 64-byte ring.
#pragma once
#include <cstdint>

namespace interface {

int sbpro_open(int address, int irq);
void sbpro_close();
void WriteSBMIDI(int byte);
int ReadSBMIDI();
int ResetSBMIDI();
void ENTERUARTMODESBMIDI();
void sbpro_receive(uint8_t byte);
void sbpro_flih();

}  // namespace interface
