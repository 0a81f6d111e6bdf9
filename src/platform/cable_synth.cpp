// The built-in General MIDI synthesizer: FluidSynth with a SoundFont,
// sounding on the default audio output, or rendered in real time into a
// WAV file (16-bit stereo, 44100 Hz) by the cable's own thread.
#include <SDL.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/midi_cable.h"

namespace platform {

namespace {

// The one sample rate for FluidSynth and the WAV header alike, so a file plays back at the speed
// it was rendered.
constexpr int kRate = 44100;

// Writes `v` low byte first, as RIFF wants: v = 16 with bytes = 2 gives 0x10 0x00.
void put_le(FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(int(v >> (8 * i)) & 0xFF, f);
}

// Plays what the cable sends on either a live audio driver or into `wav_`; with a file, rendering
// happens only in out_byte, on_timer and the destructor, so it follows the cable's own thread.
class SynthCable : public MidiCable {
 public:
  SynthCable(fluid_settings_t* settings, fluid_synth_t* synth, fluid_audio_driver_t* driver,
             FILE* wav, bool sdl_audio, MidiSink* sink)
      : MidiCable(sink),
        settings_(settings),
        synth_(synth),
        driver_(driver),
        wav_(wav),
        sdl_audio_(sdl_audio) {
    name_ = wav ? "synth (file)" : "synth";
    // The header starts with zero frames and is rewritten in the destructor; the buffer holds 512
    // stereo frames, the most render_until asks for at once.
    if (wav_) {
      write_wav_header(0);
      frames_buf_.resize(2 * 512);
      started_ns_ = ns_since_start();
    }
    start();
  }
  ~SynthCable() override {
    // The thread is stopped before the last render, so out_byte and on_timer cannot render at the
    // same time.
    stop();
    if (wav_) {
      render_until(ns_since_start());
      std::fseek(wav_, 0, SEEK_SET);
      write_wav_header(frames_written_);
      std::fclose(wav_);
    }
    // The driver is deleted before the synth it plays, and SDL audio is quit only once the driver
    // is gone.
    if (driver_) delete_fluid_audio_driver(driver_);
    if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

 protected:
  void out_byte(uint8_t byte, int64_t ns) override {
    size_t n = assembler_.feed(byte);
    if (n == 0) return;
    // A file is rendered up to the moment each message was sent, so its
    // timing follows the sender's, not the thread's wake-ups.
    if (wav_) render_until(ns);
    const uint8_t* m = assembler_.data();
    int ch = m[0] & 0x0F;
    switch (m[0] & 0xF0) {
      case 0x80:
        fluid_synth_noteoff(synth_, ch, m[1]);
        break;
      // Velocity 0 counts as a note-off.
      case 0x90:
        if (m[2] == 0)
          fluid_synth_noteoff(synth_, ch, m[1]);
        else
          fluid_synth_noteon(synth_, ch, m[1], m[2]);
        break;
      case 0xA0:
        fluid_synth_key_pressure(synth_, ch, m[1], m[2]);
        break;
      case 0xB0:
        fluid_synth_cc(synth_, ch, m[1], m[2]);
        break;
      case 0xC0:
        fluid_synth_program_change(synth_, ch, m[1]);
        break;
      case 0xD0:
        fluid_synth_channel_pressure(synth_, ch, m[1]);
        break;
      case 0xE0:
        // Two 7-bit halves, low first: 0x00, 0x40 gives 8192.
        fluid_synth_pitch_bend(synth_, ch, m[1] | (m[2] << 7));
        break;
      default:
        // The leading F0 and the last byte are dropped: F0 7E 7F 09 01 F7 (n = 6) passes the 4
        // bytes 7E 7F 09 01.
        if (m[0] == 0xF0 && n >= 2)
          fluid_synth_sysex(synth_, reinterpret_cast<const char*>(m + 1), int(n - 2), nullptr,
                            nullptr, nullptr, 0);
        else if (m[0] == 0xFF)
          fluid_synth_system_reset(synth_);
        break;
    }
  }

  // With a file, the 10 ms timer renders silence between messages too, so the file keeps up with
  // the clock.
  int poll_ms() override { return wav_ ? 10 : 0; }
  void on_timer() override {
    if (wav_) render_until(ns_since_start());
  }

 private:
  void write_wav_header(uint32_t frames) {
    // Four bytes per frame (two 16-bit samples). The RIFF size counts everything after its own 8
    // bytes: the 36 header bytes before the samples plus `data`.
    uint32_t data = frames * 4;
    std::fwrite("RIFF", 1, 4, wav_);
    put_le(wav_, 36 + data, 4);
    std::fwrite("WAVEfmt ", 1, 8, wav_);
    put_le(wav_, 16, 4);
    put_le(wav_, 1, 2);  // PCM
    put_le(wav_, 2, 2);
    put_le(wav_, kRate, 4);
    put_le(wav_, kRate * 4, 4);
    put_le(wav_, 4, 2);
    put_le(wav_, 16, 2);
    std::fwrite("data", 1, 4, wav_);
    put_le(wav_, data, 4);
  }

  void render_until(int64_t ns) {
    // Frames due since the cable opened: 0.5 s gives 22050. The loop renders at most 512 frames at
    // a time, left and right interleaved at stride 2.
    int64_t want = (ns - started_ns_) * kRate / 1000000000;
    while (int64_t(frames_written_) < want) {
      int n = int(std::min<int64_t>(512, want - frames_written_));
      fluid_synth_write_s16(synth_, n, frames_buf_.data(), 0, 2, frames_buf_.data(), 1, 2);
      // On a short write the frames are not counted and rendering stops for this call.
      if (std::fwrite(frames_buf_.data(), 4, size_t(n), wav_) != size_t(n)) {
        fail("cannot write the WAV file");
        return;
      }
      frames_written_ += uint32_t(n);
    }
  }

  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  fluid_audio_driver_t* driver_;
  FILE* wav_;
  bool sdl_audio_;
  MidiAssembler assembler_;
  std::vector<int16_t> frames_buf_;
  int64_t started_ns_ = 0;
  uint32_t frames_written_ = 0;
};

}  // namespace

std::unique_ptr<MidiCable> open_synth_cable(const std::string& wav, MidiSink* sink,
                                            std::string& problem) {
  std::string sf = soundfont_path();
  if (sf.empty()) {
    problem = "synth: no SoundFont (install fluid-soundfont-gm or set ORVINDALE_SOUNDFONT)";
    return nullptr;
  }
  // FluidSynth prints its own complaints; the program reports them itself.
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
    fluid_set_log_function(level, nullptr, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  // One core keeps FluidSynth's rendering on the calling thread.
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_synth_t* synth = new_fluid_synth(settings);
  // When the SoundFont fails, the synth and settings are freed here, since no cable will own them.
  if (!synth || fluid_synth_sfload(synth, sf.c_str(), 1) == FLUID_FAILED) {
    problem = "synth: cannot load " + sf;
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  FILE* out = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  bool sdl_audio = false;
  if (!wav.empty()) {
    out = std::fopen(wav.c_str(), "wb");
    // A failed open leaves `out` null, so the check below frees the synth.
    if (!out) problem = "synth: cannot write " + wav + ": " + std::strerror(errno);
  } else {
    // A chosen SDL audio driver (the tests' "dummy", say) is taken at its
    // word before FluidSynth's own choice probes the sound cards.
    const char* sdl_choice = std::getenv("SDL_AUDIODRIVER");
    // With SDL_AUDIODRIVER set and not empty, FluidSynth's own choice of driver is skipped and SDL
    // is used directly.
    if (!(sdl_choice && *sdl_choice)) driver = new_fluid_audio_driver(settings, synth);
    if (!driver && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      // SDL's choice of output, which is also where the speaker sounds
      // (and what SDL_AUDIODRIVER steers). FluidSynth wants SDL's audio
      // started by the program.
      fluid_settings_setstr(settings, "audio.driver", "sdl2");
      driver = new_fluid_audio_driver(settings, synth);
      if (driver)
        sdl_audio = true;
      else
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (!driver) problem = "synth: no audio output";
  }
  // Either a file or a driver is enough; from here on the cable owns everything.
  if (!out && !driver) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  return std::make_unique<SynthCable>(settings, synth, driver, out, sdl_audio, sink);
}

}  // namespace platform
