// The MIDI interface settings, as both programs hold them after reading
// orviset.dat.
#pragma once
#include <cstdint>

namespace interface {

// The first 14 lines of orviset.dat, each a NUL-terminated field whose
// width bounds the line, then the host MIDI ports of the optional lines
// after the colours.
struct setup_rec {
  char header[34];
  char interface[19];
  char interrupt[3];
  char address[4];
  char port[5];
  char comp[3];
  char printer_type[16];
  char printer_port[5];
  char color_set[11];
  char accent_note[4];
  char accent_vel[4];
  char normal_note[4];
  char normal_vel[4];
  char metro_channel[4];
  // Where the card kinds' MIDI goes and comes from: an endpoint name
  // ("synth", "alsa:NAME", "jack:NAME", "none"); empty for the program's
  // default. ORVINDALE_MIDI overrides both.
  char midi_out[128];
  char midi_in[128];
};
extern setup_rec surec;

// Interface kind codes.
enum : int16_t {
  kMpu401 = 0,
  kKeyMs101 = 2,
  kKeyMs103 = 3,
  kKeyMs124 = 4,
  kMq2PortSe = 5,
  kMediaVision = 6,
  kSbPro = 7,
  kMqNote1 = 8,
  kMqNote1Plus = 9,
  kSerialSynth = 10,
  kNoInterface = 99,
};

extern int16_t INTERFACE_TYPE;
extern int16_t INTERFACE_INTERRUPT;
extern int16_t INTERFACE_ADDRESS;
extern int16_t INTERFACE_PORT;
extern int16_t INTERFACE_COMP;
extern int16_t interface_installed;

extern int16_t PRINTER_TYPE;
extern int16_t PRINTER_PORT;
extern int16_t ACCENT_BEAT_NOTE_NUM;
extern int16_t ACCENT_BEAT_VEL;
extern int16_t NORMAL_BEAT_NOTE_NUM;
extern int16_t NORMAL_BEAT_VEL;
extern int16_t METRO_CHANNEL;

// Sets the numbers above from the texts in surec.
void translate_setup();

// Brings the configured interface up: 1 when ready (or there is none), -1
// when it cannot be set up.
int set_up_interface();
// Sets up one interface kind; 1 and interface_installed = 1 when ready, -1
// when not. Arguments not used by the kind are -1.
int setup_midi_interface(int kind, int model, int port, int interrupt, int address);
// Closes the interface set up last; does nothing when none is installed.
// Set-up and close run on the foreground with interrupts enabled: they
// plug and unplug the host side, whose threads may be waiting for them.
void close_midi_interface();
// The only way MIDI leaves and enters the program. get_a_byte returns 0..255
// or -1 when nothing waits; Active Sensing (0xFE) is never returned.
void send_a_byte(int byte);
int get_a_byte();

// Why the last set-up failed when the host side is the cause (the MIDI
// endpoint cannot be opened), for the start-up report; empty otherwise.
const char* interface_problem();
// Foreground: reports a MIDI cable that stopped working, once.
void check_interface();

// Text helpers shared by the setup readers: case-insensitive comparison of
// the first n characters, and the leading-number rule (no digits gives 0).
bool same_text(const char* text, const char* reference, int n);
int decimal_value(const char* text);
int hex_value(const char* text);

}  // namespace interface
