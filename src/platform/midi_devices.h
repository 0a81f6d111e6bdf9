// The machine's MIDI hardware: device models on the port bus, each
// connected to a host cable (midi_cable.h).
//
// The PC has whatever interface the setup names, where the setup says it
// is: connecting a device fits its model at its ports (moving it when the
// address changed) and plugs in its cable; disconnecting unplugs the cable
// and leaves the model on the bus, sending nowhere.
//
//   com1, com2     8250 UART at 0x3F8 / 0x2F8, IRQ 4 / 3; cable tty:PATH of
//                  ORVINDALE_COM1 / ORVINDALE_COM2 (/dev/ttyS0, /dev/ttyS1)
//   mpu401         MPU-401 in UART mode at base, base+1
//   sbpro          Sound Blaster Pro DSP (reset, read data, write buffer,
//                  read-buffer status) at base+6 .. base+0xE
//   mq_parallel    a Music Quest interface on the printer port at base
//                  (base .. base+2)
//   media_vision   the Media Vision card's MIDI port at 0x1388
//   key_com1/2     a Key Electronics box on COM1/COM2: the UART as above,
//                  the box passing MIDI to the COM port's cable
// The card and parallel kinds use the cable of ORVINDALE_MIDI, else the
// ports chosen in the setup (choose_midi_ports, midi_cable.h); the
// 2Port/SE's second output uses ORVINDALE_MIDI2 (unplugged when unset).
//
// Connect and disconnect run on the foreground with interrupts enabled
// (disconnecting waits for the cable's thread, which may be waiting for
// the interrupt lock).
#pragma once
#include <cstdint>
#include <string>

namespace platform {

enum class MidiDevice { com1, com2, mpu401, sbpro, mq_parallel, media_vision, key_com1, key_com2 };

// Empty on success, else the cable's problem. A device already connected
// keeps its cable.
std::string midi_connect(MidiDevice device, uint16_t base = 0, int irq = -1);
void midi_disconnect(MidiDevice device);
// For tests: the cable endpoint the next connect of a device uses instead of
// the environment's (empty restores the environment's).
void midi_override_cable(MidiDevice device, const std::string& endpoint);
// For tests: the same for the parallel interface's second output.
void midi_override_second_cable(const std::string& endpoint);

// Bytes the device model's cable has dropped (full ring or failed cable).
uint64_t midi_dropped(MidiDevice device);
// For tests: the Key box's timing stream in bytes per second (0 = a box
// that does not answer); -1 restores the rate the driver asks for.
void midi_key_box_pace(int per_second);
// Waits until the device's cable has passed every byte sent to the host.
bool midi_drain(MidiDevice device, int timeout_ms);

inline constexpr uint16_t kMediaVisionMidiPort = 0x1388;

}  // namespace platform
