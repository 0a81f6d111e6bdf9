// Every message the sequencer shows: boxes, waiting banners and the texts
// printed before the graphics screen exists.
#pragma once
#include <cstdint>

namespace ui {

extern const char* const message_error_title;    // "Error Message"
extern const char* const message_warning_title;  // "Warning Message"
extern const char* const message_info_title;     // "Information Request"

void find_size_of_box(int* width, int* height, const char* first_line, int lines);
int center_text(int width, const char* text);

// Boxes. Questions return 1 for OK, 0 otherwise.
int msg_quit();
int msg_load_warning();
int msg_keep_take();
// A changed song about to be replaced or left: "Save the changes to NAME?"
// with SAVE (also Enter), DON'T SAVE and CANCEL (also Escape).
enum class save_answer { save, dont_save, cancel };
save_answer msg_save_changes(const char* name);
// The first Save over a Standard MIDI File read from disk: what will be
// written, with SAVE .MID (1), SAVE .KMF (2), SAVE AS... (3) and CANCEL (0).
int msg_smf_save(const char* name);
// A copy of unsaved work found at start or at Open, of the song file
// `name` or ("") of an untitled song: 1 to open the copy.
int msg_recover(const char* name);
void msg_trk_mem_alloc_err();
void msg_smf_format_err();
void msg_critical_err(const char* text);
void msg_slide_err();
void msg_print_area_err(int n);
void msg_slider_mem_alloc_err();
void msg_smf_open_err(const char* path);
void msg_smf_open_track_err();
void msg_out_of_array_err();
void msg_print_off();
void msg_invalid_printer();
void msg_printer_setup_err();
int msg_undo_buffer_err();
void msg_paste_out_of_range_err();
void msg_track_overflow_err();
void msg_got_data();
void msg_empty_track();
void msg_same_track();
void msg_mem_alloc_err();
void msg_copy_alloc_err();
int msg_file_exists(const char* name);
void msg_file_open_err(const char* path);
void msg_file_write_err();
void msg_file_read_err();
// "Part of the file was not loaded:" and up to two lines saying what.
void msg_part_loaded(const char* tracks, const char* cut);
void msg_font_err(const char* name);
void msg_no_pic_file();
void msg_general_err(const char* source, int line);
void msg_debug_err(const char* text, const char* source, int line);
void msg_no_buffer_data();
void msg_sempte_err();
// A MIDI cable that stopped working after start-up: the cable and why.
void msg_interface_lost(const char* text);
// Shell: no terminal program to open.
void msg_no_terminal();
// A memory setting the program could not take as given: one line, or two
// separated by a line feed.
void msg_memory_note(const char* text);

// Banners: shown at once, taken away by clear_message. Not nested.
void show_message(int width, int height, const char* text);
void clear_message();
void msg_loading_file();
void msg_guessing_rests();
void msg_updating_data();
void msg_convert_rec();
void msg_copying();
void msg_cutting();
void msg_pasting();
void msg_saving_file();
void msg_undo();
void msg_waiting_for_start();

// Text-screen messages.
void msg_nomouse_err();
void msg_video_err();
void msg_setup_file_err();
void msg_setup_file_err2();
// Reads the setup file at start; a missing or unreadable one is told on
// the terminal and ends the program. A note on what was read (a setting
// out of range) is printed.
void read_setup_file_or_exit();
// The interface report and its question: 1 to go on with no interface
// (which it then selects), -1 to end, 0 when standard input is no terminal
// and gave no answer (the program was started from a desktop menu).
int msg_mpu_err();
// The same report and question in a box with YES and NO, for a program
// with no terminal: 1 to go on with no interface (selected), 0 to end.
int msg_mpu_err_box();

}  // namespace ui
