/*
 * Turns the text fields of surec into numeric interface and printer settings, opens the chosen
 * MIDI interface, and routes single bytes to and from it. translate_setup must run first, because
 * it fills INTERFACE_TYPE and the other globals that the remaining functions switch on.
 * set_up_interface passes those settings to setup_midi_interface. That function plugs the host
 * cable in through connect, starts the driver, and sets interface_installed only on full success.
 * close_midi_interface stops the driver and unplugs the device recorded at connect time; the text
 * of the last failure is kept for interface_problem.
 */
#include "interface/intrface.h"

#include <cctype>
#include <cstring>
#include <string>

#include "interface/lptaddr.h"
#include "interface/mcctkf.h"
#include "interface/mqlaptop.h"
#include "interface/report.h"
#include "interface/sbpro.h"
#include "interface/serial.h"
#include "interface/vendor.h"
#include "platform/bios.h"
#include "platform/midi_cable.h"
#include "platform/midi_devices.h"

namespace interface {

setup_rec surec;

int16_t INTERFACE_TYPE = 0;
int16_t INTERFACE_INTERRUPT = 0;
int16_t INTERFACE_ADDRESS = 0;
int16_t INTERFACE_PORT = 0;
int16_t INTERFACE_COMP = 0;
// This is 1 only between a successful setup_midi_interface and close_midi_interface.
int16_t interface_installed = 0;

int16_t PRINTER_TYPE = 0;
int16_t PRINTER_PORT = 0;
int16_t ACCENT_BEAT_NOTE_NUM = 0;
int16_t ACCENT_BEAT_VEL = 0;
int16_t NORMAL_BEAT_NOTE_NUM = 0;
int16_t NORMAL_BEAT_VEL = 0;
int16_t METRO_CHANNEL = 0;

// Compares at most n characters without regard to case; a NUL at the same place in both ends it as
// a match. Longer text still matches when its first n characters agree, so "MQ Note/1+" also
// matches the 9-character "MQ Note/1".
bool same_text(const char* text, const char* reference, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(reference[i]);
    if (std::toupper(a) != std::toupper(b)) return false;
    if (a == 0) return true;
  }
  return true;
}

// Like atoi/strtol: optional blanks and sign, then digits; stops at the
// first other character. Saturates instead of overflowing.
static int leading_number(const char* text, int base) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  long value = 0;
  for (;; ++text) {
    int c = static_cast<unsigned char>(*text);
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      // toupper maps both 'a'..'f' and 'A'..'F' to digits 10..15.
      digit = std::toupper(c) - 'A' + 10;
    } else {
      break;
    }
    // Once value reaches 1000000, further digits are consumed but ignored, so the result stays
    // within int. For example, hex "330" steps through 3, 51, 816.
    if (value < 1000000) value = value * base + digit;
  }
  return static_cast<int>(negative ? -value : value);
}

int decimal_value(const char* text) {
  return leading_number(text, 10);
}
int hex_value(const char* text) {
  return leading_number(text, 16);
}

namespace {
struct kind_name {
  const char* name;
  int chars;
  int16_t code;
};
// Tested in this order: "MQ Note/1+" before its prefix "MQ Note/1".
constexpr kind_name kKinds[] = {
    {"MPU-401", 7, kMpu401},           {"KEY MS-101", 10, kKeyMs101},
    {"KEY MS-103", 10, kKeyMs103},     {"KEY MS-124", 10, kKeyMs124},
    {"MQ 2PORT/SE", 11, kMq2PortSe},   {"MQ Note/1+", 10, kMqNote1Plus},
    {"MQ Note/1", 9, kMqNote1},        {"Media Vision", 12, kMediaVision},
    {"Sound Blaster PRO", 17, kSbPro}, {"Serial Synth", 12, kSerialSynth},
};
struct printer_name {
  const char* name;
  int chars;
};
constexpr printer_name kPrinters[] = {
    {"HP LASERJET", 11}, {"EPSON 9-PIN", 11},  {"IBM PRO PRINTER", 15},
    {"HP DESKJET", 10},  {"EPSON 24-PIN", 12},
};
}  // namespace

void translate_setup() {
  INTERFACE_TYPE = kNoInterface;
  // The first matching entry wins; text that matches no entry leaves kNoInterface.
  for (const kind_name& k : kKinds) {
    if (same_text(surec.interface, k.name, k.chars)) {
      INTERFACE_TYPE = k.code;
      break;
    }
  }
  INTERFACE_INTERRUPT = static_cast<int16_t>(decimal_value(surec.interrupt));
  INTERFACE_ADDRESS = static_cast<int16_t>(hex_value(surec.address));
  // COM ports are numbered from 1 and LPT ports from 0; LPT2's 1 is later an index into the
  // printer port addresses. Text matching none of these leaves INTERFACE_PORT as it was.
  if (same_text(surec.port, "COM1", 4)) {
    INTERFACE_PORT = 1;
  } else if (same_text(surec.port, "COM2", 4)) {
    INTERFACE_PORT = 2;
  } else if (same_text(surec.port, "LPT1", 4)) {
    INTERFACE_PORT = 0;
  } else if (same_text(surec.port, "LPT2", 4)) {
    INTERFACE_PORT = 1;
  }
  INTERFACE_COMP = static_cast<int16_t>(decimal_value(surec.comp));

  // An unknown printer name falls to index 0, the same as the first entry in kPrinters.
  PRINTER_TYPE = 0;
  for (int i = 0; i < 5; ++i) {
    if (same_text(surec.printer_type, kPrinters[i].name, kPrinters[i].chars)) {
      PRINTER_TYPE = static_cast<int16_t>(i);
      break;
    }
  }
  // Anything other than LPT1 selects port 1.
  PRINTER_PORT = same_text(surec.printer_port, "LPT1", 4) ? 0 : 1;

  ACCENT_BEAT_NOTE_NUM = static_cast<int16_t>(decimal_value(surec.accent_note));
  ACCENT_BEAT_VEL = static_cast<int16_t>(decimal_value(surec.accent_vel));
  NORMAL_BEAT_NOTE_NUM = static_cast<int16_t>(decimal_value(surec.normal_note));
  NORMAL_BEAT_VEL = static_cast<int16_t>(decimal_value(surec.normal_vel));
  METRO_CHANNEL = static_cast<int16_t>(decimal_value(surec.metro_channel));
  platform::choose_midi_ports(surec.midi_out, surec.midi_in);
}

namespace {

std::string problem;  // why the last set-up failed, beyond the driver's word

// Key Electronics kinds, and every kind without its own case, pick the COM1 device only for port
// 1. Every other value, including -1, picks COM2.
platform::MidiDevice device_of(int kind, int port) {
  switch (kind) {
    case kMpu401:
      return platform::MidiDevice::mpu401;
    case kSbPro:
      return platform::MidiDevice::sbpro;
    case kMediaVision:
      return platform::MidiDevice::media_vision;
    case kMq2PortSe:
    case kMqNote1:
    case kMqNote1Plus:
      return platform::MidiDevice::mq_parallel;
    case kKeyMs101:
    case kKeyMs103:
    case kKeyMs124:
      return port == 1 ? platform::MidiDevice::key_com1 : platform::MidiDevice::key_com2;
    default:
      return port == 1 ? platform::MidiDevice::com1 : platform::MidiDevice::com2;
  }
}

// The device whose cable is plugged in, so that the close unplugs that one
// whatever the settings say by then.
bool plugged = false;
platform::MidiDevice plugged_device;

// Plugs the interface's host cable in; false (with the problem kept) when
// it cannot be opened.
bool connect(int kind, int port, int base, int irq) {
  platform::MidiDevice d = device_of(kind, port);
  std::string p = platform::midi_connect(d, uint16_t(base), irq);
  // An empty string from midi_connect means success; otherwise it is the reason, kept for
  // interface_problem.
  if (!p.empty()) {
    problem = p;
    return false;
  }
  plugged = true;
  // Recorded so disconnect unplugs this device even after INTERFACE_TYPE or INTERFACE_PORT change.
  plugged_device = d;
  return true;
}

void disconnect() {
  // Does nothing when nothing is plugged, so any failure path may call it.
  if (!plugged) return;
  plugged = false;
  platform::midi_disconnect(plugged_device);
}

}  // namespace

const char* interface_problem() {
  return problem.c_str();
}

int setup_midi_interface(int kind, int model, int port, int interrupt, int address) {
  // Cleared first so any failed attempt leaves the interface marked uninstalled and reports no
  // stale reason.
  interface_installed = 0;
  problem.clear();
  // Bits 9 to 11 of the BIOS equipment word count the serial ports. A COM port above that count is
  // refused before anything is opened.
  int serial_ports = (platform::bios_equipment() >> 9) & 7;
  switch (kind) {
    case kMpu401:
      // Each failure after connect calls disconnect so the cable is not left plugged; failures
      // before connect just return -1.
      if (!connect(kind, -1, address, interrupt)) return -1;
      if (mcc_open(address, interrupt) != 1) {
        disconnect();
        return -1;
      }
      mcc_reset();
      mcc_command(0x3F);
      set_slih(mcc_receive);
      break;
    case kKeyMs101:
    case kKeyMs103:
    case kKeyMs124: {
      if (serial_ports < port) return -1;
      if (!connect(kind, port, 0, -1)) return -1;
      parmidi(INTERFACE_COMP, 1);
      idmidi(model);
      prtmidi(port);
      onmidi();
      dlymidi(6);
      tsmidi(255);
      dlymidi(1);
      stmidi();
      int sum = 0;
      // Nine timidi readings are summed and scaled by about 2.02 in integer steps; a result below
      // 200 means no interface. A sum of 99 gives 198 + 2 = 200 and passes, while 98 gives 196 + 2
      // = 198 and fails.
      for (int i = 0; i < 9; ++i) {
        dlymidi(1);
        sum += timidi();
      }
      int s = 2 * sum + (2 * sum) / 90;
      clmidi();
      offmidi();
      dlymidi(3);
      if (s < 200) {
        disconnect();
        problem = port == 1 ? "no Key Electronics interface answers on COM1"
                            : "no Key Electronics interface answers on COM2";
        return -1;
      }
      // The probe ended with offmidi, so the interface is started again, this time with parmidi's
      // second argument 0 instead of 1.
      parmidi(INTERFACE_COMP, 0);
      onmidi();
      dlymidi(6);
      stmidi();
      break;
    }
    case kMq2PortSe:
    case kMqNote1:
    case kMqNote1Plus: {
      int lpt[3];
      get_printer_addresses(&lpt[0], &lpt[1], &lpt[2]);
      // INTERFACE_PORT indexes the printer port addresses, and an address of 0 is refused. The
      // address found replaces INTERFACE_ADDRESS for the rest of the program.
      int index = INTERFACE_PORT;
      if (index < 0 || index > 2 || lpt[index] == 0) return -1;
      INTERFACE_ADDRESS = int16_t(lpt[index]);
      // The cable is given IRQ 7 when the setting is 7 and 5 for any other value. The driver calls
      // below receive INTERFACE_INTERRUPT unchanged.
      int irq = INTERFACE_INTERRUPT == 7 ? 7 : 5;
      if (!connect(kind, -1, INTERFACE_ADDRESS, irq)) return -1;
      bool ok;
      if (kind == kMq2PortSe) {
        MQMECOMPUTEADDRESSES(INTERFACE_ADDRESS);
        MQMESETIRQ(INTERFACE_INTERRUPT);
        ok = MQMEGO() && MQMEALIVE();
      } else if (kind == kMqNote1) {
        MQN1COMPUTEADDRESSES(INTERFACE_ADDRESS);
        MQN1SETIRQ(INTERFACE_INTERRUPT);
        ok = MQN1GO() && MQN1ALIVE();
      } else {
        MQ1PCOMPUTEADDRESSES(INTERFACE_ADDRESS);
        MQ1PSETIRQ(INTERFACE_INTERRUPT);
        ok = MQ1PGO() && MQ1PALIVE();
      }
      if (!ok) {
        disconnect();
        return -1;
      }
      // The interrupt handler goes in only once the driver answers, and the port interrupt is
      // enabled after that. close_midi_interface undoes these steps in reverse order.
      install_mqlaptop_irq(kind, INTERFACE_INTERRUPT);
      if (kind == kMq2PortSe)
        MQMEENABLEPORTINT();
      else if (kind == kMqNote1)
        MQN1ENABLEPORTINT();
      else
        MQ1PENABLEPORTINT();
      break;
    }
    case kMediaVision:
      if (!connect(kind, -1, 0, -1)) return -1;
      if (mvMIDIEnable(1) == -1) {
        disconnect();
        return -1;
      }
      break;
    case kSbPro:
      if (!connect(kind, -1, address, interrupt)) return -1;
      if (sbpro_open(address, interrupt) != 1) {
        disconnect();
        return -1;
      }
      break;
    case kSerialSynth:
      if (serial_ports < port) return -1;
      if (!connect(kind, port, 0, -1)) return -1;
      if (install_serial_irq(port) != 1) {
        disconnect();
        return -1;
      }
      break;
    // An unknown kind is reported and fails with nothing opened.
    default:
      report.msg_debug_err("BAD INTERFACE TYPE", "INTRFACE", __LINE__);
      return -1;
  }
  interface_installed = 1;
  return 1;
}

// Passes each kind only the settings it uses and -1 for the rest, with the Key Electronics model
// as 101, 103 or 124. kNoInterface succeeds without opening anything.
int set_up_interface() {
  switch (INTERFACE_TYPE) {
    case kNoInterface:
      return 1;
    case kMpu401:
    case kSbPro:
      return setup_midi_interface(INTERFACE_TYPE, -1, -1, INTERFACE_INTERRUPT, INTERFACE_ADDRESS);
    case kKeyMs101:
      return setup_midi_interface(INTERFACE_TYPE, 101, INTERFACE_PORT, -1, -1);
    case kKeyMs103:
      return setup_midi_interface(INTERFACE_TYPE, 103, INTERFACE_PORT, -1, -1);
    case kKeyMs124:
      return setup_midi_interface(INTERFACE_TYPE, 124, INTERFACE_PORT, -1, -1);
    case kSerialSynth:
      return setup_midi_interface(INTERFACE_TYPE, -1, INTERFACE_PORT, -1, -1);
    default:  // Music Quest, Media Vision, and codes the layer does not know
      return setup_midi_interface(INTERFACE_TYPE, -1, -1, -1, -1);
  }
}

void close_midi_interface() {
  // The flag is cleared before closing, so a second call does nothing.
  if (interface_installed != 1) return;
  interface_installed = 0;
  int kind = INTERFACE_TYPE;
  switch (kind) {
    case kMpu401:
      mcc_close();
      break;
    case kSbPro:
      sbpro_close();
      break;
    case kKeyMs101:
    case kKeyMs103:
    case kKeyMs124:
      offmidi();
      break;
    case kMq2PortSe:
      MQMEDISABLEPORTINT();
      remove_mqlaptop_irq();
      MQMESTOP();
      break;
    case kMqNote1:
      MQN1DISABLEPORTINT();
      remove_mqlaptop_irq();
      MQN1STOP();
      break;
    case kMqNote1Plus:
      MQ1PDISABLEPORTINT();
      remove_mqlaptop_irq();
      MQ1PSTOP();
      break;
    case kMediaVision:
      mvMIDIDisable();
      break;
    case kSerialSynth:
      remove_serial_irq();
      break;
    case kNoInterface:
      return;
    default:
      report.msg_debug_err("BAD INTERFACE TYPE", "INTRFACE", __LINE__);
      return;
  }
  // This unplugs the device recorded by connect, not one derived from the current settings.
  disconnect();
}

void send_a_byte(int byte) {
  switch (INTERFACE_TYPE) {
    case kMpu401:
      mcc_put(byte);
      break;
    case kKeyMs101:
    case kKeyMs103:
    case kKeyMs124:
      sbmidi(0, byte);
      break;
    case kMq2PortSe:
      // The 2PORT/SE sends each byte out of both of its ports.
      MQMEWWRITEPORT(0, byte);
      MQMEWWRITEPORT(1, byte);
      break;
    case kMqNote1Plus:
      MQ1PWWRITEPORT(0, byte);
      break;
    case kMqNote1:
      MQN1WWRITEPORT(0, byte);
      break;
    case kMediaVision:
      mvMIDISendByte(byte);
      break;
    case kSbPro:
      WriteSBMIDI(byte);
      break;
    case kSerialSynth:
      send_serial_byte(byte);
      break;
    case kNoInterface:
      break;
    default:
      report.msg_debug_err("BAD INTERFACE TYPE", "INTRFACE", __LINE__);
      break;
  }
}

int get_a_byte() {
  // -1 means no byte; it is also the result for no interface and for an unknown type.
  int b = -1;
  int status;
  switch (INTERFACE_TYPE) {
    case kMpu401:
      b = mcc_get();
      break;
    case kKeyMs101:
    case kKeyMs103:
    case kKeyMs124:
      b = inmidi();
      break;
    case kMq2PortSe:
    case kMqNote1:
    case kMqNote1Plus:
      get_mqlaptop_byte(&b, &status);
      break;
    case kMediaVision:
      b = mvMIDIGetByte();
      break;
    case kSbPro:
      b = ReadSBMIDI();
      break;
    case kSerialSynth:
      get_serial_byte(&b);
      break;
    case kNoInterface:
      return -1;
    default:
      report.msg_debug_err("BAD INTERFACE TYPE", "INTRFACE", __LINE__);
      return -1;
  }
  if (b == 0xFE) return -1;  // Active Sensing is never passed on
  return b;
}

void check_interface() {
  std::string text;
  // Reports the platform layer's cable-failure text when one is waiting, and nothing otherwise.
  if (platform::take_midi_cable_failure(text)) report.msg_interface_lost(text.c_str());
}

}  // namespace interface
