#include "interface/intrface.h"

#include <cctype>
#include <cstring>

namespace interface {

setup_rec surec;

int16_t INTERFACE_TYPE = 0;
int16_t INTERFACE_INTERRUPT = 0;
int16_t INTERFACE_ADDRESS = 0;
int16_t INTERFACE_PORT = 0;
int16_t INTERFACE_COMP = 0;
int16_t interface_installed = 0;

int16_t PRINTER_TYPE = 0;
int16_t PRINTER_PORT = 0;
int16_t ACCENT_BEAT_NOTE_NUM = 0;
int16_t ACCENT_BEAT_VEL = 0;
int16_t NORMAL_BEAT_NOTE_NUM = 0;
int16_t NORMAL_BEAT_VEL = 0;
int16_t METRO_CHANNEL = 0;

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
      digit = std::toupper(c) - 'A' + 10;
    } else {
      break;
    }
    if (value < 1000000) value = value * base + digit;
  }
  return static_cast<int>(negative ? -value : value);
}

int decimal_value(const char* text) { return leading_number(text, 10); }
int hex_value(const char* text) { return leading_number(text, 16); }

namespace {
struct kind_name {
  const char* name;
  int chars;
  int16_t code;
};
// Tested in this order: "MQ Note/1+" before its prefix "MQ Note/1".
constexpr kind_name kKinds[] = {
    {"MPU-401", 7, kMpu401},          {"KEY MS-101", 10, kKeyMs101},
    {"KEY MS-103", 10, kKeyMs103},    {"KEY MS-124", 10, kKeyMs124},
    {"MQ 2PORT/SE", 11, kMq2PortSe},  {"MQ Note/1+", 10, kMqNote1Plus},
    {"MQ Note/1", 9, kMqNote1},       {"Media Vision", 12, kMediaVision},
    {"Sound Blaster PRO", 17, kSbPro}, {"Serial Synth", 12, kSerialSynth},
};
struct printer_name {
  const char* name;
  int chars;
};
constexpr printer_name kPrinters[] = {
    {"HP LASERJET", 11}, {"EPSON 9-PIN", 11}, {"IBM PRO PRINTER", 15},
    {"HP DESKJET", 10},  {"EPSON 24-PIN", 12},
};
}  // namespace

void translate_setup() {
  INTERFACE_TYPE = kNoInterface;
  for (const kind_name& k : kKinds) {
    if (same_text(surec.interface, k.name, k.chars)) {
      INTERFACE_TYPE = k.code;
      break;
    }
  }
  INTERFACE_INTERRUPT = static_cast<int16_t>(decimal_value(surec.interrupt));
  INTERFACE_ADDRESS = static_cast<int16_t>(hex_value(surec.address));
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

  PRINTER_TYPE = 0;
  for (int i = 0; i < 5; ++i) {
    if (same_text(surec.printer_type, kPrinters[i].name, kPrinters[i].chars)) {
      PRINTER_TYPE = static_cast<int16_t>(i);
      break;
    }
  }
  PRINTER_PORT = same_text(surec.printer_port, "LPT1", 4) ? 0 : 1;

  ACCENT_BEAT_NOTE_NUM = static_cast<int16_t>(decimal_value(surec.accent_note));
  ACCENT_BEAT_VEL = static_cast<int16_t>(decimal_value(surec.accent_vel));
  NORMAL_BEAT_NOTE_NUM = static_cast<int16_t>(decimal_value(surec.normal_note));
  NORMAL_BEAT_VEL = static_cast<int16_t>(decimal_value(surec.normal_vel));
  METRO_CHANNEL = static_cast<int16_t>(decimal_value(surec.metro_channel));
}

int set_up_interface() {
  // Only "no interface" until the drivers are in; any other kind reports
  // that it cannot be set up, so the start-up question offers to go on
  // without one.
  if (INTERFACE_TYPE == kNoInterface) return 1;
  return -1;
}

}  // namespace interface
