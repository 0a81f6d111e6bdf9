// Host MIDI cables: what a MIDI device model's connector is plugged into.
//
// A cable carries bytes between a device model and one host endpoint:
//   none              bytes dropped, nothing received
//   tty:PATH          a serial device or pty, raw, at the baud rate the
//                     UART was programmed with
//   alsa, alsa:NAME   a port of the ALSA sequencer (RtMidi); with NAME, the
//   jack, jack:NAME   first peer port whose name contains NAME is connected
//                     at open. Same for a JACK server.
//   synth             FluidSynth on the default audio output
//   synth:FILE.wav    FluidSynth rendering to FILE.wav instead
//   capture:FILE      one line per message sent: "SECONDS HEX-BYTES"
//   capture:FILE,IN   ... and bytes read from IN (file or FIFO) as input
//
// Sending never blocks: send() stores the byte with its time in a
// single-producer ring that the cable's own thread drains. Callers
// serialise their sends (the device models send with the interrupt lock
// held). Input arrives on the cable's thread (or the host API's) and is
// handed to the sink one byte at a time.
//
// A cable that fails after opening is reported once through
// take_midi_cable_failure() and drops everything from then on. A cable
// that has to drop messages while it still works (a serial line whose
// other end stopped reading) is reported the same way, once.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Where received bytes go. Called on a cable thread, never with the
// interrupt lock held by that thread.
struct MidiSink {
  virtual ~MidiSink() = default;
  virtual void midi_in(uint8_t byte) = 0;
};

class MidiCable {
 public:
  virtual ~MidiCable();
  MidiCable(const MidiCable&) = delete;
  MidiCable& operator=(const MidiCable&) = delete;

  // Queues one byte. Never blocks; a full ring or a failed cable drops it.
  void send(uint8_t byte);
  // The UART's programmed speed, for cables that have one.
  virtual void set_baud(unsigned /*baud*/) {}
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
  // Waits until the cable's thread has handed every queued byte to the
  // host, or dropped it (bounded by timeout_ms). For tests and orderly
  // close.
  bool drain(int timeout_ms);

 protected:
  explicit MidiCable(MidiSink* sink) : sink_(sink) {}
  // Starts the cable's thread; the derived constructor calls it last.
  void start();
  // Stops and joins the thread; the derived destructor calls it first.
  void stop();
  // Reports a failure once and turns the cable into "none".
  void fail(const std::string& why);
  // Reports, once per cable, a problem that leaves it working.
  void report_trouble(const std::string& why);
  void deliver(uint8_t byte) {
    if (!failed()) sink_->midi_in(byte);
  }
  // Bytes the cable's thread dropped, for dropped().
  void count_dropped(uint64_t n) { dropped_.fetch_add(n, std::memory_order_relaxed); }
  // Bytes the cable's thread still holds for the host; drain() waits for 0.
  void set_backlog(size_t n) { backlog_.store(n, std::memory_order_release); }

  // On the cable's thread. out_byte gets each queued byte with the time it
  // was sent; out_flush follows each batch. out_lost says that bytes were
  // lost in a full ring (perhaps more than once for one loss); out_gap
  // comes before the first byte queued after the loss.
  virtual void out_byte(uint8_t byte, int64_t ns) = 0;
  virtual void out_flush() {}
  virtual void out_lost() {}
  virtual void out_gap() {}
  // A descriptor whose readability calls on_input(); -1 for none. While
  // output_waiting(), its writability calls on_output().
  virtual int input_fd() { return -1; }
  virtual void on_input() {}
  virtual bool output_waiting() { return false; }
  virtual void on_output() {}
  // Called at least every poll_ms while the thread runs (0 = never).
  virtual int poll_ms() { return 0; }
  virtual void on_timer() {}

  MidiSink* sink_;
  std::string name_;

 private:
  void run();

  static constexpr uint32_t kRing = 8192;  // a power of two
  struct Entry {
    int64_t ns;
    uint8_t byte;
    bool gap;  // bytes were dropped just before this one
  };
  Entry ring_[kRing];
  std::atomic<uint32_t> head_{0};  // written by senders
  std::atomic<uint32_t> tail_{0};  // written by the cable's thread
  std::atomic<bool> failed_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> lost_{false};  // senders: a byte was dropped since the last one queued
  std::atomic<uint64_t> dropped_{0};
  std::atomic<size_t> backlog_{0};
  bool trouble_reported_ = false;  // the cable's thread only
  int wake_fd_ = -1;
  std::thread thread_;
};

// Opens the cable named by endpoint. Null with the problem in `problem` when it
// cannot be opened; a sink is required.
std::unique_ptr<MidiCable> open_midi_cable(const std::string& endpoint, MidiSink* sink,
                                           std::string& problem);

// ORVINDALE_MIDI, else the output port chosen in the setup, else "synth"
// when a SoundFont is installed, else "none".
std::string default_midi_cable();
// The input port chosen in the setup; empty when ORVINDALE_MIDI is set or
// none was chosen (the output's endpoint then receives too).
std::string default_midi_input();
// The ports chosen in the setup file, empty for the default.
void choose_midi_ports(const std::string& out, const std::string& in);
// Opens out for sending and in for receiving: one cable when in is empty
// or the same endpoint.
std::unique_ptr<MidiCable> open_midi_pair(const std::string& out, const std::string& in,
                                          MidiSink* sink, std::string& problem);

// The endpoints this machine offers now, by name: for output the built-in
// synth (when a SoundFont is installed), then every ALSA sequencer port and
// JACK MIDI port that takes MIDI, then "none"; for input the ports that
// send MIDI, then "none". The program's own ports are left out.
std::vector<std::string> list_midi_ports(bool input);
// Sends the ALSA and JACK libraries' own complaints (a missing sequencer,
// no JACK server) nowhere: the program reports the problems it meets
// through its own messages.
void quiet_midi_libraries();
// ORVINDALE_SOUNDFONT, else the first of Debian's General MIDI sets found;
// empty when there is none.
std::string soundfont_path();

// The first failure of an open cable not yet taken (foreground): true and
// its text once per failure.
bool take_midi_cable_failure(std::string& text);

// Builds whole MIDI messages from a byte stream: running status, real-time
// bytes passing through in the middle of a message, System Exclusive up to
// kMaxSysex bytes (longer ones are dropped whole). Stray data bytes are
// dropped.
class MidiAssembler {
 public:
  static constexpr size_t kMaxSysex = 4096;
  // Returns the length of the message completed by this byte (0 if none);
  // the message is at data() until the next call.
  size_t feed(uint8_t byte);
  const uint8_t* data() const { return out_; }

 private:
  uint8_t msg_[kMaxSysex];
  size_t len_ = 0;
  size_t need_ = 0;      // data bytes a channel/common message still needs
  uint8_t running_ = 0;  // running status, 0 when none
  bool in_sysex_ = false;
  bool sysex_overflow_ = false;
  uint8_t rt_[1];
  const uint8_t* out_ = msg_;
};

// Passes the bytes a cable sends on in whole messages, for a cable that
// may have to drop some: each message is held until its last byte and
// then offered whole, so a message is sent entirely or not at all. A
// System Exclusive longer than kHeld goes in pieces; when a later piece
// cannot go, the rest is dropped and the exclusive stays unterminated,
// which receivers discard. After a drop, a message that relies on running
// status gets its status byte back when the receiver's differs. Real-time
// bytes go alone between messages, or with the message they interrupt.
// With nothing dropped, the bytes come out exactly as they went in.
class MessageGate {
 public:
  static constexpr size_t kHeld = MidiAssembler::kMaxSysex;
  struct Out {
    // Takes all n bytes and returns true, or takes none and returns false.
    virtual bool put(const uint8_t* bytes, size_t n) = 0;
    // n bytes the gate threw away.
    virtual void dropped(size_t n) = 0;

   protected:
    ~Out() = default;
  };
  explicit MessageGate(Out* out) : out_(out) {}

  void feed(uint8_t byte);
  // Bytes were lost before the next one fed: the message in progress, and
  // everything up to the next status byte, is dropped.
  void gap();

 private:
  void hold(uint8_t byte);
  void start(uint8_t status);
  // Offers what is held; the message's last piece when `last`.
  void offer(bool last);
  void drop(size_t n);

  Out* out_;
  uint8_t held_[kHeld + 1];   // [0] is room for a status byte put back
  size_t held_len_ = 0;       // from held_ + 1
  size_t need_ = 0;           // data bytes a channel or common message still needs
  uint8_t in_running_ = 0;    // running status of the bytes fed
  uint8_t wire_running_ = 0;  // running status of the bytes put
  bool in_sysex_ = false;
  bool streaming_ = false;  // a piece of this message has gone
  bool skipping_ = false;   // dropping up to the next status byte
};

// The cables, for open_midi_cable. Each throws nothing; null and a problem
// on failure.
std::unique_ptr<MidiCable> open_tty_cable(const std::string& path, MidiSink* sink,
                                          std::string& problem);
std::unique_ptr<MidiCable> open_rtmidi_cable(bool jack, const std::string& peer, MidiSink* sink,
                                             std::string& problem);
std::unique_ptr<MidiCable> open_synth_cable(const std::string& wav, MidiSink* sink,
                                            std::string& problem);
std::unique_ptr<MidiCable> open_capture_cable(const std::string& file, const std::string& in,
                                              MidiSink* sink, std::string& problem);

}  // namespace platform
