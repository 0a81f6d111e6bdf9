// The program's dialogs: one item table per dialog, with the variables its
// items edit. The commands that open them set the variables first and read
// them afterwards.
#pragma once
#include <cstdint>

#include "store/goto.h"
#include "ui/popup.h"

namespace ui {

// Room for a time field's text.
inline constexpr int kTimeBuf = static_cast<int>(store::kTimeTextSize);

// "Metronome Functions"
extern int16_t metro_recording, metro_playback, metro_accent;
extern popup_item metro_struct[3];

// "Record Filter"
extern int16_t filter_poly_aft, filter_controller, filter_program, filter_chan_aft,
    filter_pitch_bend;
extern popup_item filter_struct[5];

// "Slide Data"
extern int16_t slide_ticks, slide_measures;
extern char slide_amount[5], slide_from[kTimeBuf], slide_thru[kTimeBuf];
extern popup_item slide_struct[5];

// "Print Staff"
extern int16_t prt_all, prt_partial;
extern char prt_first[4], prt_last[4];
extern popup_item prt_struct[4];

// "Transpose Data"
extern char transpose_amount[4], transpose_from[kTimeBuf], transpose_thru[kTimeBuf];
extern popup_item transpose_struct[3];

// "Quantize": item 1 + r is the radio of resolution r (0 Whole .. 9
// Thirty-second Triplets).
inline constexpr int kQuantizeResolutions = 10;
extern int16_t quantize_res[kQuantizeResolutions];
extern int16_t quantize_starts, quantize_durations;
extern char quantize_from[kTimeBuf], quantize_thru[kTimeBuf];
extern popup_item quantize_struct[15];

// "Key Signature": choice k is 7 sharps (0) .. 7 flats (14).
extern int16_t key_sig_choice[15];
extern popup_item key_sig_struct[15];

// "Time Signature": choice k is the meter k of the song's meter table.
extern int16_t time_sig_choice[19];
extern popup_item time_sig_struct[19];

// "Track Copy", "Kill Track", "Track Change"
extern char copy_track_to[4];
extern popup_item copy_track_struct[1];
extern popup_item kill_struct[2];
extern char change_track_to[4];
extern popup_item change_struct[1];

// The save-as dialog.
extern char save_as_name[21], save_as_path[51];
extern int16_t save_as_kmf, save_as_mid;
extern popup_item save_as_struct[5];

// "Note Data" of the piano roll and of the notation view, and
// "User Defined Duration".
extern char pdur_duration[5], pdur_velocity[5];
extern popup_item pdur_struct[2];
extern char ndur_duration[5], ndur_velocity[5];
extern popup_item ndur_struct[2];
extern char pudur_duration[5];
extern popup_item pudur_struct[1];

// "Copy Data"
extern char copy_from[kTimeBuf], copy_thru[kTimeBuf];
extern char copy_note_low[5], copy_note_high[5], copy_chan_low[4], copy_chan_high[4];
extern popup_item copy_struct[7];

// "Cut Data"
extern char cut_from[kTimeBuf], cut_thru[kTimeBuf];
extern int16_t cut_leave_hole, cut_delete_hole;
extern char cut_note_low[5], cut_note_high[5], cut_chan_low[4], cut_chan_high[4];
extern popup_item cut_struct[10];

// "Paste Data"
extern char paste_time[kTimeBuf], paste_reps[4];
extern int16_t paste_align, paste_original, paste_current, paste_insert, paste_merge, paste_replace;
extern popup_item paste_struct[10];

// "Record Choices", "Sync"
extern int16_t rec_next_empty, rec_merge;
extern popup_item rec_choices_struct[3];
extern int16_t sync_send_start, sync_internal, sync_external;
extern popup_item sync_choices_struct[4];

// "Set FROM Time", "Set THRU Time", "Set NOW Time"
extern char set_from_time_buf[kTimeBuf], set_thru_time_buf[kTimeBuf], get_now_time_buf[kTimeBuf];
extern popup_item set_from_time_struct[1];
extern popup_item set_thru_time_struct[1];
extern popup_item get_now_time_struct[1];

// "Default Velocity"
extern char dflt_vel_text[4];
extern popup_item set_dflt_vel_struct[1];

// The one-field dialogs; their label, width and list are set per use.
extern char gen_text_buf[61], gen_flip_text_buf[61], get_time_buf[61];
extern popup_item gen_text_struct[1];
extern popup_item gen_flip_text_struct[1];
extern popup_item get_time_struct[1];

// "Hotkey Help Screen"
extern popup_item help_struct[15];

// "Guess Rests"
extern int16_t guess_rests_choice, delete_rests_choice;
extern popup_item guess_struct[2];

// "MIDI Input Bump"
extern char cb_channel[4];
extern popup_item cb_amount_struct[1];

// "About Orvindale"
extern popup_item about_struct[8];
// Fills the About box from the configured interface and shows it.
void do_about();

}  // namespace ui
