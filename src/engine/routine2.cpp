/*
 * Keeps two note-name tables, long and short, built for sharp names at static initialisation.
 * setup_note_table rewrites them in place for flat keys, so the exported pointers never change.
 * Also names key signatures and finds a track's first channel or the first event at a time.
 */
#include "engine/routine2.h"

#include <cstdio>
#include <cstring>

#include "ui/messages.h"

namespace engine {

namespace {

const char* const sharp_names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};
const char* const flat_names[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                    "Gb", "G",  "Ab", "A",  "Bb", "B"};

char long_text[NOTE_TABLE_SIZE][12];
char short_text[NOTE_TABLE_SIZE][6];

void fill_tables(bool flats) {
  const char* const* names = flats ? flat_names : sharp_names;
  for (int n = 0; n < 128; ++n) {
    // The octave is n/12 minus 2: note 60 gives "C3" and note 0 gives "C-2". Entry 0 is never
    // written.
    int octave = n / 12 - 2;
    char oct[4];
    std::snprintf(oct, sizeof oct, "%d", octave);
    std::snprintf(long_text[n + 1], sizeof long_text[n + 1], "%2s%-2s(%3d)", names[n % 12], oct, n);
    std::snprintf(short_text[n + 1], sizeof short_text[n + 1], "%s%d", names[n % 12], octave);
  }
}

struct tables_init {
  tables_init() {
    fill_tables(false);
    for (int i = 0; i < NOTE_TABLE_SIZE; ++i) {
      note_table[i] = long_text[i];
      note_table2[i] = short_text[i];
    }
  }
};

}  // namespace

const char* note_table[NOTE_TABLE_SIZE];
const char* note_table2[NOTE_TABLE_SIZE];
namespace {
// Defined after note_table and note_table2 in this file, so their storage exists when the
// constructor fills them.
const tables_init init_tables;
}

void setup_note_table() {
  fill_tables(store::sd.key_sig < 0);
}

void get_key_sig(int sf, char* text) {
  static const char* const names[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                        "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  // sf -7 maps to names[0], "Cb", and 0 maps to "C". text needs at least three bytes.
  if (sf < -7 || sf > 7) {
    ui::msg_debug_err("Invalid case", "ROUTINE2", 412);
    text[0] = 0;
    return;
  }
  std::strcpy(text, names[sf + 7]);
}

int find_first_chan_on_track(int track) {
  if (track < 0 || track >= store::kNumTracks) return 0;
  const store::track_rec& t = store::sd.tracks[track];
  if (!t.start_td) return 0;
  // Walks start_td through end_td inclusive and stops early at the end-of-track marker. System and
  // non-status bytes are skipped, and controller 115 is passed over as a rest mark.
  for (const store::event_rec* p = t.start_td; p <= t.end_td; ++p) {
    if (p->status == store::kEndOfTrack) break;
    if (p->status < 0x80 || p->status > 0xEF) continue;
    if ((p->status & 0xF0) == 0xB0 && p->data1 == 115) continue;  // rest mark
    return p->status & 0x0F;
  }
  return 0;
}

// On -1, *event is left untouched.
int find_time_in_track(int track, uint32_t time, store::event_rec** event) {
  if (track < 0 || track >= store::kNumTracks) return -1;
  const store::track_rec& t = store::sd.tracks[track];
  if (!t.start_td) return -1;
  *event = store::first_at_or_after(track, time);
  return 0;
}

}  // namespace engine
