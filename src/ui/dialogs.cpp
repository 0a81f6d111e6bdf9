/*
 * Builds every dialog's item table as a global array, using small factory helpers. Each editable
 * item points at the global flag or text buffer it edits, so a command sets those variables, opens
 * the dialog with get_from_popup and reads them back afterwards. All tables are filled by function
 * calls during static initialization, in the order they are written. The table_ids object defined
 * after them then numbers each table's active items by position. do_about refills the About
 * table's value labels from the interface setup before showing it.
 */
#include "ui/dialogs.h"

#include <cstdio>
#include <cstring>

#include "core/screen.h"
#include "interface/intrface.h"
#include "toolkit/menus.h"
#include "ui/edits.h"
#include "ui/getflip.h"

namespace ui {

namespace {

// Base for every factory: a zeroed item with position, kind and label. The label is copied with
// snprintf, so a longer text is cut to fit the label array and still ends in a nul. num_choices -1
// and gap 20 are defaults the other helpers may override. The id stays kNoHotSpot until
// number_items runs.
popup_item item(int x, int y, uint8_t kind, const char* label) {
  popup_item it{};
  it.x = static_cast<int16_t>(x);
  it.y = static_cast<int16_t>(y);
  it.kind = kind;
  it.num_choices = -1;
  std::snprintf(it.label, sizeof it.label, "%s", label);
  it.gap = 20;
  it.id = kNoHotSpot;
  return it;
}

// A check box bound through data to one int16_t flag; the flag's initializer below sets the box's
// starting state.
popup_item check(int x, int y, const char* label, int16_t* value) {
  popup_item it = item(x, y, kCheckBox, label);
  it.data = value;
  return it;
}

// A radio button bound to its own int16_t flag. group defaults to 0, so all radios of a table
// share group 0 unless a call passes another, as the paste dialog does for its insert-mode radios.
popup_item radio(int x, int y, const char* label, int16_t* value, uint8_t group = 0) {
  popup_item it = item(x, y, kRadio, label);
  it.data = value;
  it.group = group;
  return it;
}

// Static text: unlike the editable items, its gap is set to 0.
popup_item label(int x, int y, const char* text) {
  popup_item it = item(x, y, kLabel, text);
  it.gap = 0;
  return it;
}

// Like label but of kind kMessageLine; the help screen is built only from these.
popup_item message(int x, int y, const char* text) {
  popup_item it = item(x, y, kMessageLine, text);
  it.gap = 0;
  return it;
}

// A field whose text is taken from flip_list, with the leaving check edit_flip_field. That check
// rewrites a choice in at most width + 1 bytes, so each buffer given here must hold width + 1
// bytes: slide_amount[5] for width 4, and the track fields [4] for width 3.
popup_item flip(int x, int y, const char* label, char* text, flip_list_t list, int width,
                int gap = 20) {
  popup_item it = item(x, y, kFlipField, label);
  it.data = text;
  it.flip_list = list;
  it.width = static_cast<int16_t>(width);
  it.gap = static_cast<int16_t>(gap);
  it.shift_step = 10;
  it.exit_check = edit_flip_field;
  return it;
}

// A note-name field over note_table2 with width 4. Each note buffer is therefore 5 bytes.
// num_choices is the table's size instead of -1, and shift_step becomes 12.
popup_item note_flip(int x, int y, const char* label, char* text, int gap = 20) {
  popup_item it = flip(x, y, label, text, note_table2, 4, gap);
  it.num_choices = NOTE_TABLE_SIZE;
  it.shift_step = 12;
  return it;
}

// A free-text field: char_check screens each typed character and exit_check runs on leaving. Both
// default to null.
popup_item text(int x, int y, const char* label, char* buffer, int width,
                char_check_fn char_check = nullptr, exit_check_fn exit_check = nullptr) {
  popup_item it = item(x, y, kTextField, label);
  it.data = buffer;
  it.width = static_cast<int16_t>(width);
  it.char_check = char_check;
  it.exit_check = exit_check;
  return it;
}

// Time entry of width 11, screened by store::edit_time_loop_exit. The leaving check
// edit_event_time then works in width + 1 = 12 bytes, and every time buffer passed here is
// kTimeBuf long.
popup_item time_text(int x, int y, const char* label, char* buffer) {
  return text(x, y, label, buffer, 11, store::edit_time_loop_exit, edit_event_time);
}

}  // namespace

// Flags read and written in place by metro_struct's three check boxes; their values here are the
// starting state.
int16_t metro_recording = 1, metro_playback = 0, metro_accent = 1;
popup_item metro_struct[3] = {
    check(100, 250, "Recording", &metro_recording),
    check(100, 200, "Playback", &metro_playback),
    check(100, 150, "Accent primary beat", &metro_accent),
};

int16_t filter_poly_aft = 1, filter_controller = 0, filter_program = 0, filter_chan_aft = 1,
        filter_pitch_bend = 0;
popup_item filter_struct[5] = {
    check(80, 375, "Filter Polyphonic Aftertouch", &filter_poly_aft),
    check(80, 325, "Filter Controller", &filter_controller),
    check(80, 275, "Filter Program Change", &filter_program),
    check(80, 225, "Filter Channel Aftertouch", &filter_chan_aft),
    check(80, 175, "Filter Pitch Bend", &filter_pitch_bend),
};

int16_t slide_ticks = 1, slide_measures = 0;
char slide_amount[5] = "0", slide_from[kTimeBuf], slide_thru[kTimeBuf];
// Ticks and Measures are separate flags but the same radio group 0; the two time fields follow as
// items 3 and 4.
popup_item slide_struct[5] = {
    radio(100, 300, "Ticks", &slide_ticks),
    radio(100, 250, "Measures", &slide_measures),
    flip(400, 300, "Amount", slide_amount, slide_items, 4),
    time_text(100, 200, "From", slide_from),
    time_text(100, 150, "Thru", slide_thru),
};

int16_t prt_all = 1, prt_partial = 0;
char prt_first[4] = "1", prt_last[4] = "999";
// Both measure fields accept only digits and are 3 wide, which fits the 4-byte buffers that start
// at 1 and 999.
popup_item prt_struct[4] = {
    radio(100, 300, "All", &prt_all),
    radio(100, 250, "Partial", &prt_partial),
    text(100, 200, "First measure", prt_first, 3, edit_number_loop_exit),
    text(100, 150, "Last measure", prt_last, 3, edit_number_loop_exit),
};

char transpose_amount[4] = "0", transpose_from[kTimeBuf], transpose_thru[kTimeBuf];
popup_item transpose_struct[3] = {
    flip(100, 300, "Amount", transpose_amount, transpose_items, 3),
    time_text(100, 250, "From", transpose_from),
    time_text(100, 200, "Thru", transpose_thru),
};

// Only Whole starts selected; aggregate initialization zeroes the other nine flags.
int16_t quantize_res[kQuantizeResolutions] = {1};
int16_t quantize_starts = 1, quantize_durations = 0;
char quantize_from[kTimeBuf], quantize_thru[kTimeBuf];
// Item 0 is the Resolution label, so resolution r sits at index 1 + r and number_items gives it id
// 101 + r. Inserting an item before the radios would shift both the indices and the ids.
popup_item quantize_struct[15] = {
    label(190, 700, "Resolution"),
    radio(100, 650, "Whole", &quantize_res[0]),
    radio(100, 600, "Half", &quantize_res[1]),
    radio(100, 550, "Quarter", &quantize_res[2]),
    radio(100, 500, "Quarter Triplets", &quantize_res[3]),
    radio(100, 450, "Eighth", &quantize_res[4]),
    radio(100, 400, "Eighth Triplets", &quantize_res[5]),
    radio(100, 350, "Sixteenth", &quantize_res[6]),
    radio(100, 300, "Sixteenth Triplets", &quantize_res[7]),
    radio(100, 250, "Thirty-second", &quantize_res[8]),
    radio(100, 200, "Thirty-second Triplets", &quantize_res[9]),
    check(500, 650, "Starting Times", &quantize_starts),
    check(500, 600, "Durations", &quantize_durations),
    time_text(500, 300, "From", quantize_from),
    time_text(500, 250, "Thru", quantize_thru),
};

// Index 7, C/Am with no accidentals, starts selected and the other flags are zero. The order
// matches key_sig_struct row for row.
int16_t key_sig_choice[15] = {0, 0, 0, 0, 0, 0, 0, 1};
popup_item key_sig_struct[15] = {
    radio(60, 700, "C#/A#m - 7 Sharps", &key_sig_choice[0]),
    radio(60, 660, "F#/D#m - 6 Sharps", &key_sig_choice[1]),
    radio(60, 620, "B /G#m - 5 Sharps", &key_sig_choice[2]),
    radio(60, 580, "E /C#m - 4 Sharps", &key_sig_choice[3]),
    radio(60, 540, "A /F#m - 3 Sharps", &key_sig_choice[4]),
    radio(60, 500, "D /Bm  - 2 Sharps", &key_sig_choice[5]),
    radio(60, 460, "G /Em  - 1 Sharp", &key_sig_choice[6]),
    radio(60, 420, "C /Am  - None", &key_sig_choice[7]),
    radio(60, 380, "F /Dm  - 1 Flat", &key_sig_choice[8]),
    radio(60, 340, "Bb/Gm  - 2 Flats", &key_sig_choice[9]),
    radio(60, 300, "Eb/Cm  - 3 Flats", &key_sig_choice[10]),
    radio(60, 260, "Ab/Fm  - 4 Flats", &key_sig_choice[11]),
    radio(60, 220, "Db/Bbm - 5 Flats", &key_sig_choice[12]),
    radio(60, 180, "Gb/Ebm - 6 Flats", &key_sig_choice[13]),
    radio(60, 140, "Cb/Abm - 7 Flats", &key_sig_choice[14]),
};

// Index 4, 4/4, starts selected. The table below is laid out in columns by denominator (x 50, 200,
// 350, 500), not in index order.
int16_t time_sig_choice[19] = {0, 0, 0, 0, 1};
popup_item time_sig_struct[19] = {
    radio(50, 600, "2/2", &time_sig_choice[0]),     radio(50, 550, "3/2", &time_sig_choice[1]),
    radio(200, 600, "2/4", &time_sig_choice[2]),    radio(200, 550, "3/4", &time_sig_choice[3]),
    radio(200, 500, "4/4", &time_sig_choice[4]),    radio(200, 450, "5/4", &time_sig_choice[5]),
    radio(200, 400, "6/4", &time_sig_choice[6]),    radio(200, 350, "7/4", &time_sig_choice[7]),
    radio(350, 600, "3/8", &time_sig_choice[8]),    radio(350, 550, "5/8", &time_sig_choice[9]),
    radio(350, 500, "6/8", &time_sig_choice[10]),   radio(350, 450, "7/8", &time_sig_choice[11]),
    radio(350, 400, "9/8", &time_sig_choice[12]),   radio(350, 350, "10/8", &time_sig_choice[13]),
    radio(350, 300, "11/8", &time_sig_choice[14]),  radio(350, 250, "12/8", &time_sig_choice[15]),
    radio(500, 600, "6/16", &time_sig_choice[16]),  radio(500, 550, "9/16", &time_sig_choice[17]),
    radio(500, 500, "24/16", &time_sig_choice[18]),
};

char copy_track_to[4] = "1";
popup_item copy_track_struct[1] = {
    flip(100, 150, "Copy to track", copy_track_to, track_items, 3),
};

// Only labels, so no item of this table gets an id from number_items.
popup_item kill_struct[2] = {
    label(80, 225, "Kill Track cannot be undone."),
    label(190, 175, "Are you sure?"),
};

char change_track_to[4] = "1";
popup_item change_struct[1] = {
    flip(100, 200, "Change to track", change_track_to, track_items, 3),
};

char save_as_name[21], save_as_path[51];
int16_t save_as_kmf = 1, save_as_mid = 0;
// Ids follow table order, not screen order. The File Type label is index 0 though drawn to the
// right, so Filename is 101, Path 102, .KMF 103 and .MID 104. The name and path buffers hold width
// + 1 bytes (21 and 51).
popup_item save_as_struct[5] = {
    label(600, 300, "File Type"),
    text(50, 250, "Filename", save_as_name, 20, edit_long_name_loop_exit),
    text(50, 150, "Path", save_as_path, 50, edit_path_loop_exit),
    radio(600, 250, ".KMF", &save_as_kmf),
    radio(600, 200, ".MID", &save_as_mid),
};

// Both note-data dialogs start from the same values but have separate buffers, so each view keeps
// its own.
char pdur_duration[5] = "120", pdur_velocity[5] = "64";
popup_item pdur_struct[2] = {
    flip(80, 200, "Duration", pdur_duration, duration_items, 4),
    flip(80, 140, "Velocity", pdur_velocity, note_vel_items, 4),
};
char ndur_duration[5] = "120", ndur_velocity[5] = "64";
popup_item ndur_struct[2] = {
    flip(80, 200, "Duration", ndur_duration, duration_items, 4),
    flip(80, 140, "Velocity", ndur_velocity, note_vel_items, 4),
};
char pudur_duration[5] = "120";
popup_item pudur_struct[1] = {
    flip(120, 180, "Duration", pudur_duration, duration_items, 4),
};

char copy_from[kTimeBuf], copy_thru[kTimeBuf];
char copy_note_low[5] = "C-2", copy_note_high[5] = "G8", copy_chan_low[4] = " 1",
     copy_chan_high[4] = "16";
// Index 2 is the Include label, so the note range fields are items 3 and 4 (ids 103 and 104) and
// the channel range fields are 5 and 6.
popup_item copy_struct[7] = {
    time_text(100, 380, "From", copy_from),
    time_text(100, 330, "Thru", copy_thru),
    label(50, 250, "Include:"),
    note_flip(100, 200, "Notes:", copy_note_low, 58),
    note_flip(380, 200, "thru", copy_note_high),
    flip(100, 150, "Channels:", copy_chan_low, channel2_items, 3),
    flip(380, 150, "thru", copy_chan_high, channel2_items, 3, 30),
};

char cut_from[kTimeBuf], cut_thru[kTimeBuf];
int16_t cut_leave_hole = 1, cut_delete_hole = 0;
char cut_note_low[5] = "C-2", cut_note_high[5] = "G8", cut_chan_low[4] = " 1",
     cut_chan_high[4] = "16";
// The labels at 2 and 5 take index slots: Leave Hole is id 103, Delete Hole 104, the note range
// 106 and 107, the channels 108 and 109.
popup_item cut_struct[10] = {
    time_text(100, 530, "From", cut_from),
    time_text(100, 480, "Thru", cut_thru),
    label(50, 400, "Hole Type:"),
    radio(100, 350, "Leave Hole", &cut_leave_hole),
    radio(100, 310, "Delete Hole", &cut_delete_hole),
    label(50, 250, "Include:"),
    note_flip(100, 200, "Notes:", cut_note_low, 58),
    note_flip(380, 200, "thru", cut_note_high),
    flip(100, 150, "Channels:", cut_chan_low, channel2_items, 3),
    flip(380, 150, "thru", cut_chan_high, channel2_items, 3, 30),
};

char paste_time[kTimeBuf], paste_reps[4] = "1";
int16_t paste_align = 1, paste_original = 1, paste_current = 0, paste_insert = 1, paste_merge = 0,
        paste_replace = 0;
// The group argument splits the radios: the paste-type pair is in group 0 and the insert-mode trio
// in group 1. Their flags start on Original and Insert, one per group.
popup_item paste_struct[10] = {
    time_text(100, 550, "Paste at Time:", paste_time),
    flip(75, 500, "Repetitions:", paste_reps, numerator_items, 3),
    check(425, 500, "Align on Measure", &paste_align),
    label(50, 430, "Paste Type:"),
    radio(75, 385, "Paste into Original Track(s)", &paste_original, 0),
    radio(75, 345, "Paste into Current Track", &paste_current, 0),
    label(50, 275, "Insert Mode:"),
    radio(75, 230, "Insert between Existing Events", &paste_insert, 1),
    radio(75, 190, "Merge with Existing Events", &paste_merge, 1),
    radio(75, 150, "Replace Existing Events", &paste_replace, 1),
};

int16_t rec_next_empty = 1, rec_merge = 0;
// The label takes index 0, so the two radios get ids 101 and 102.
popup_item rec_choices_struct[3] = {
    label(100, 300, "Track Contains Data!"),
    radio(80, 200, "Place in next empty track", &rec_next_empty),
    radio(80, 160, "Merge with existing events", &rec_merge),
};

int16_t sync_send_start = 0, sync_internal = 1, sync_external = 0;
popup_item sync_choices_struct[4] = {
    check(80, 300, "Send MIDI Start/Stop/Continue", &sync_send_start),
    label(50, 230, "Clock Source"),
    radio(80, 180, "Internal Sync", &sync_internal),
    radio(80, 140, "External MIDI Sync", &sync_external),
};

// Each single-time dialog has its own kTimeBuf buffer rather than sharing one.
char set_from_time_buf[kTimeBuf], set_thru_time_buf[kTimeBuf], get_now_time_buf[kTimeBuf];
popup_item set_from_time_struct[1] = {time_text(75, 160, "FROM Time", set_from_time_buf)};
popup_item set_thru_time_struct[1] = {time_text(75, 160, "THRU Time", set_thru_time_buf)};
popup_item get_now_time_struct[1] = {time_text(75, 160, "Go to Time", get_now_time_buf)};

char dflt_vel_text[4] = "64";
popup_item set_dflt_vel_struct[1] = {
    flip(75, 160, "Default Velocity", dflt_vel_text, dflt_vel_items, 3),
};

// 61 bytes each, because the helpers in edits.cpp clamp the width to 60 and need width + 1 bytes.
// Those helpers overwrite the empty labels and the widths given here on each call.
char gen_text_buf[61], gen_flip_text_buf[61], get_time_buf[61];
popup_item gen_text_struct[1] = {text(75, 160, "", gen_text_buf, 20)};
// A text field with the flip leaving check but no list. While flip_list is null, edit_flip_field
// lets any text leave, until do_get_text_flip_field sets a list.
popup_item gen_flip_text_struct[1] = {
    text(75, 160, "", gen_flip_text_buf, 4, nullptr, edit_flip_field)};
popup_item get_time_struct[1] = {time_text(75, 160, "", get_time_buf)};

// Message lines only, so every id stays kNoHotSpot.
popup_item help_struct[15] = {
    message(280, 600, "- All Windows -"),
    message(60, 572, "P or Space   Play/Stop"),
    message(60, 549, "R            Record"),
    message(60, 516, "W            Rewind"),
    message(60, 488, "F            Fast forward"),
    message(60, 460, "Ctrl-Pg Up   Decrement track number"),
    message(60, 432, "Ctrl-Pg Dn   Increment track number"),
    message(60, 404, "Home         Goto measure 1:01:000"),
    message(60, 376, "End          Goto last measure"),
    message(170, 310, "- Track and Measure Windows -"),
    message(60, 282, "S            Solo current track"),
    message(60, 254, "M            Mute current track"),
    message(60, 226, "Comma        Mark/Unmark current track"),
    message(60, 198, "A            Mark all valid tracks"),
    message(60, 170, "T            Swap marked/unmarked track"),
};

int16_t guess_rests_choice = 1, delete_rests_choice = 0;
popup_item guess_struct[2] = {
    radio(100, 225, "Guess/Re-guess rest", &guess_rests_choice),
    radio(100, 175, "Delete guessed rests", &delete_rests_choice),
};

char cb_channel[4] = "0";
popup_item cb_amount_struct[1] = {
    flip(80, 180, "Force input to channel:", cb_channel, channel_items, 3),
};

// Items pair up row by row, a caption followed by its value. Indices 1 and 3 to 7 start empty and
// are filled by do_about.
popup_item about_struct[8] = {
    label(240, 550, "Version:"), label(380, 550, ""), label(60, 260, "Interface Type: "),
    label(410, 260, ""),         label(60, 230, ""),  label(410, 230, ""),
    label(60, 200, ""),          label(410, 200, ""),
};

namespace {

// Every active item answers to 100 + its index, labels to nothing.
template <int N>
void number_items(popup_item (&items)[N]) {
  // Worked on quantize_struct: index 0, the label, keeps kNoHotSpot, and Whole at index 1 gets
  // 101.
  for (int i = 0; i < N; ++i)
    items[i].id = static_cast<int16_t>(
        items[i].kind >= kCheckBox && items[i].kind <= kTextField ? 100 + i : kNoHotSpot);
}

// Its constructor numbers every table. The tables are built by function calls, so ids can only be
// set after those calls finish. Within one file, globals are initialized in definition order, so
// ids_in_place must stay below all the tables. A new table needs its own line here, or its items
// keep kNoHotSpot.
struct table_ids {
  table_ids() {
    number_items(metro_struct);
    number_items(filter_struct);
    number_items(slide_struct);
    number_items(prt_struct);
    number_items(transpose_struct);
    number_items(quantize_struct);
    number_items(key_sig_struct);
    number_items(time_sig_struct);
    number_items(copy_track_struct);
    number_items(kill_struct);
    number_items(change_struct);
    number_items(save_as_struct);
    number_items(pdur_struct);
    number_items(ndur_struct);
    number_items(pudur_struct);
    number_items(copy_struct);
    number_items(cut_struct);
    number_items(paste_struct);
    number_items(rec_choices_struct);
    number_items(sync_choices_struct);
    number_items(set_from_time_struct);
    number_items(set_thru_time_struct);
    number_items(get_now_time_struct);
    number_items(set_dflt_vel_struct);
    number_items(gen_text_struct);
    number_items(gen_flip_text_struct);
    number_items(get_time_struct);
    number_items(help_struct);
    number_items(guess_struct);
    number_items(cb_amount_struct);
    number_items(about_struct);
  }
};
table_ids ids_in_place;

}  // namespace

void do_about() {
  using namespace interface;
  toolkit::clear_menus();
  // Copies text into one item's label, cut to the label's size.
  auto set = [](int i, const char* text) {
    std::snprintf(about_struct[i].label, sizeof about_struct[i].label, "%s", text);
  };
  set(1, core::version_num);
  set(3, surec.interface);
  // about_struct outlives each call and not every case fills rows 4 to 7. The serial synth fills
  // only 4 and 5, and unknown types fill none, so blanking first leaves any unset row empty.
  for (int i = 4; i < 8; ++i) set(i, "");
  // Each family of interfaces shows the two settings that apply to it, as caption and value pairs
  // in items 4/5 and 6/7.
  switch (INTERFACE_TYPE) {
    case kMpu401:
    case kSbPro:
      set(4, "Interface Interrupt:");
      set(5, surec.interrupt);
      set(6, "Interface Address:");
      set(7, surec.address);
      break;
    case kKeyMs101:
    case kKeyMs103:
    case kKeyMs124:
      set(4, "Interface Port:");
      set(5, surec.port);
      set(6, "Interface Speed Comp:");
      set(7, surec.comp);
      break;
    case kMq2PortSe:
    case kMqNote1:
    case kMqNote1Plus:
      set(4, "Interface Port:");
      set(5, surec.port);
      set(6, "Interface Interrupt:");
      set(7, surec.interrupt);
      break;
    case kSerialSynth:
      set(4, "Interface Port:");
      set(5, surec.port);
      break;
    default:
      break;
  }
  // The dialog's result is not used.
  get_from_popup(700, 650, "About Orvindale", 1, about_struct, 8);
}

}  // namespace ui
