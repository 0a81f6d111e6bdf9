// The operations the program uses of the Music Quest and Media Vision
// interface drivers, over the interfaces' register layouts on the port bus.
#pragma once
#include <cstdint>

namespace interface {

// Music Quest: MQME = 2Port/SE, MQN1 = Note/1, MQ1P = Note/1+.
#define ORV_MQ_OPS(P)                     \
  void P##COMPUTEADDRESSES(int base);     \
  void P##SETIRQ(int irq);                \
  int P##GO();                            \
  int P##ALIVE();                         \
  void P##ENABLEPORTINT();                \
  void P##DISABLEPORTINT();               \
  void P##STOP();                         \
  void P##WWRITEPORT(int port, int byte); \
  int P##IRQREAD();
ORV_MQ_OPS(MQME)
ORV_MQ_OPS(MQN1)
ORV_MQ_OPS(MQ1P)
#undef ORV_MQ_OPS

// Key Electronics MS-101, MS-103, MS-124 on COM1 or COM2.
void parmidi(int speed_compensation, int mode);
void idmidi(int model);
void prtmidi(int port);
void onmidi();
void stmidi();
void clmidi();
void offmidi();
void dlymidi(int ticks);
void tsmidi(int rate);
int timidi();
void sbmidi(int output, int byte);
int inmidi();

// Media Vision.
int mvMIDIEnable(int enable);
void mvMIDIDisable();
void mvMIDISendByte(int byte);
int mvMIDIGetByte();

}  // namespace interface
