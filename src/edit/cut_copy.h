// Cut, copy and paste: the copy buffer outside the event array, the three
// menu commands and the operations behind them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace edit {

// One event taken by Copy or Cut, in the order taken: track by track in
// ascending track number, in time order within a track.
struct copy_buf_node {
  int16_t track;    // where the event came from
  uint32_t offset;  // event time minus the From time of the copy
  uint16_t duration;
  uint8_t status, data1, data2;
  copy_buf_node* next;
};

extern copy_buf_node* c_buf_start_ptr;  // first node
extern copy_buf_node* c_buf_ptr;        // last node
extern copy_buf_node* c_buf_event_ptr;  // node being added
// Nodes in the buffer. Wider than a status-area field can show; the
// status area shortens large counts.
extern uint32_t num_copy_buf_events;
// The time of the latest event taken minus the From time; 0 when nothing
// was taken.
extern uint32_t buffer_time_length;

// Paste targets and modes.
enum : int {
  kPasteOriginal = 0,
  kPasteCurrent = 2,
  kPasteInsert = 0,
  kPasteMerge = 1,
  kPasteReplace = 3,
};

// The menu commands: each shows its dialog and, on OK, does the operation.
void do_copy();
void do_cut();
void do_paste();

// Notes 0..127, channels 0..15, both ranges inclusive. 1 when done, -1
// when the buffer could not hold every event (message shown, buffer
// emptied).
int copy_data(uint32_t from, uint32_t thru, int low_note, int high_note, int low_channel,
              int high_channel);
// As copy_data, removing what it takes from the tracks; with delete_hole
// the later records of every marked track move back by the range's length.
// 0 when the user stopped it at the undo question.
int cut_data(uint32_t from, uint32_t thru, int low_note, int high_note, int low_channel,
             int high_channel, int delete_hole);
// `type` kPasteOriginal or kPasteCurrent, `mode` kPasteInsert, kPasteMerge
// or kPasteReplace. 1 when every repetition went in, 0 when refused before
// anything changed, -1 when a repetition stopped (message shown).
int paste_data(uint32_t at, int repetitions, int align, int type, int mode);
// One repetition. In insert mode the records from `at` on move `hole`
// ticks later to make room. 0 when done, -1 when it stopped (message
// shown).
int paste_to_original_tracks(uint32_t at, int mode, uint32_t hole);
int paste_to_one_track(uint32_t at, int mode, int track, uint32_t hole);
void clear_copy_buffer();

// For the status area's copy-buffer field.
uint32_t copy_buffer_events();

// The dialogs' starting values for a new or loaded song: the note and
// channel ranges of Copy and Cut, and every Paste field but its time. Cut's
// hole choice keeps its last value.
void reset_cut_paste_defaults();

// Nodes in the buffer's first heap block; each later block has room for
// about twice as many as the one before, up to 32 MiB a block.
inline constexpr uint32_t kCopySlabNodes = 1024;

// Where the nodes' memory comes from (a block of nodes at a time); tests put an allocator that runs
// out in its place. A block it refuses is asked for again at half the size, down to the first
// block's. Null restores the usual one.
using copy_alloc_fn = void* (*)(size_t bytes);
void set_copy_allocator(copy_alloc_fn fn);

}  // namespace edit
