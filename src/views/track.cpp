/*
 * Draws the track sheet's page of track rows and turns clicks and keys on it into edits of one
 * track at a time. A key is turned into the point of a click through the row_cursor over tvf, so
 * both take one path in do_track_view. That path makes the track current, loads its settings into
 * the row buffer tl and lets the column's handler edit tl. write_back then copies tl into the
 * settings rows tc and the song's track table. Fields the playback tick reads are written through
 * set_tick_setting, and bank or patch changes made while the transport runs go to a pending table.
 * The solo switch and the play states saved before a solo are globals, so they outlast redraws
 * until clear_track_screen resets them.
 */
#include "views/track.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/routines.h"
#include "core/screen.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/midiplay.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "platform/irq.h"
#include "store/report.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/edits.h"
#include "ui/menubar.h"
#include "ui/scrlbars.h"
#include "ui/tracks.h"
#include "views/grid.h"

namespace views {

using store::sd;
using store::tc;
using store::tl;

// One entry per column in kCol order, so tvf.f[col] is indexed by those enums. Each value points
// into the row buffer tl, so an edit lands there first and reaches the store only through
// write_back. The numbers after the list are the count 9 and the cursor box margins: left 7, right
// 7, top 34, bottom 14. The number columns span 83 units, and their step arrows sit between x + 60
// and x + 80.
tv_field_table tvf = {
    {
        {5, 10, kTvArrow, 0, &tl.current_mark, nullptr, 0, ""},
        {60, 380, kTvText, 20, tl.name, nullptr, 0, "Track Name"},
        {400, 425, kTvSolo, 0, &tl.solo, nullptr, 0, ""},
        {450, 475, kTvMute, 0, &tl.play, nullptr, 0, ""},
        {515, 598, kTvNumber, 3, &tl.transpose, ui::transpose_items, 0, "Transpose Amount:"},
        {645, 728, kTvNumber, 3, &tl.velocity, ui::velocity_items, 0, "Volume Amount:"},
        {775, 858, kTvNumber, 3, &tl.channel, ui::channel_items, 0, "Channel:"},
        {905, 988, kTvNumber, 3, &tl.bank, ui::bank_items, 0, "Bank Number:"},
        {1035, 1118, kTvNumber, 3, &tl.patch, ui::patch_items, 0, "Patch Number:"},
    },
    9,
    7,
    7,
    34,
    14,
};

int16_t tv_cursor_row = 1;
int16_t tv_cursor_col = kColName;
int16_t solo_active = 0;
// Indexed by track number. Saving covers track 0 too, but restoring starts at track 1.
int16_t saved_play[store::kNumTracks];

namespace {

constexpr int kEventsX = 1150;
constexpr int kSoloX = 400, kMuteX = 450;
// Values meaning "unset": number_field sends nothing while the bank is 128 or the patch is 0.
// Patches count from 1 and go out as patch - 1.
constexpr int kNoBank = 128, kNoPatch = 0;

// The cursor moves over kColName to kColPatch, so the arrow column is never a cursor cell.
row_cursor<tv_field_table> cursor(tvf, tv_cursor_row, tv_cursor_col, kColName, kColPatch);

// Valid only for kTvNumber columns, whose value points at an int16_t field of tl. The name
// column's value is a char array.
int16_t& field_of(int col) {
  return *static_cast<int16_t*>(tvf.f[col].value);
}

// Right-aligns the flip list's text for the value in three places; a plain 5 is drawn as "  5".
void show_number(int col, int y, int value) {
  char text[8], shown[8];
  std::snprintf(text, sizeof text, "%d", value);
  std::snprintf(shown, sizeof shown, "%3s", ui::flip_shown(text, tvf.f[col].flip_list));
  core::cg_prts(tvf.f[col].x, y, 0, 15, row_font(), 3, shown);
}

// A track without data shows a zero count and its num_events is not read.
void show_events(int track, int y) {
  char text[16];
  if (holds_data(track)) {
    engine::count_text(sd.tracks[track].num_events, 5, text);
  } else {
    std::strcpy(text, "    0");
  }
  core::cg_prts(kEventsX, y, 0, 15, row_font(), 5, text);
}

// The channel (0..15) a track's bank and program go out on.
int patch_channel(const store::track_row& row, int track) {
  // Channels are stored 1..16 with 0 as "none"; stored channel 10 goes out on 9. With none set,
  // the first channel found in the track's events is used.
  if (row.channel > 0) return (row.channel - 1) & 0x0F;
  return engine::find_first_chan_on_track(track);
}

// The edited row into the settings rows. The tick reads the play state
// while the transport runs, so that field goes in by an atomic store and
// the rest field by field around it.
void put_row(int track, const store::track_row& row) {
  store::track_row& d = tc[track];
  std::memcpy(d.name, row.name, sizeof d.name);
  d.current_mark = row.current_mark;
  d.solo = row.solo;
  engine::set_tick_setting(d.play, row.play);
  d.transpose = row.transpose;
  d.velocity = row.velocity;
  d.reserved1 = row.reserved1;
  d.reserved2 = row.reserved2;
  d.channel = row.channel;
  d.bank = row.bank;
  d.patch = row.patch;
}

// A new bank or patch of the current track. While the transport runs the
// tick sends it at its next step (muted tracks get nothing); while stopped
// it goes out at once, and whatever change_patch had to fill in is shown.
void send_patch(int col, int track, int y) {
  if (engine::transport_running()) {
    // Only tracks whose play word is 1 get a message. Muted tracks, including those muted by a
    // solo, get nothing.
    if (sd.tracks[track].play != 1) return;
    int ch = patch_channel(tl, track);
    if (col == kColBank) {
      // A bank change with no patch set still needs a program to follow it, so patch 1 is chosen
      // and drawn.
      if (tl.patch == kNoPatch) {
        tl.patch = 1;
        show_number(kColPatch, y, tl.patch);
      }
      // Patches are 1-based: patch 1 goes out as program 0.
      put_pending_patch(ch, tl.bank, tl.patch - 1, true);
    } else {
      // with_bank false writes only the program entry, so the bank argument is ignored.
      put_pending_patch(ch, 0, tl.patch - 1, false);
    }
    return;
  }
  // change_patch is given only the track number, so the edited row is stored first.
  put_row(track, tl);
  int filled = engine::change_patch(track);
  // Bit 1 of the result redraws the channel and bit 2 the patch. The patch is redrawn only after a
  // bank edit, since after a patch edit it already shows.
  if (filled & 1) show_number(kColChan, y, tl.channel);
  if (col == kColBank && (filled & 2)) show_number(kColPatch, y, tl.patch);
}

void number_field(int col, int row, int x, int y, int action) {
  const tv_field& f = tvf.f[col];
  const int ry = row_ypos(row);
  char text[8];
  std::snprintf(text, sizeof text, "%d", field_of(col));
  // Enter, or a left click on the number itself, opens the typed dialog. x == f.x + 61 also lies
  // in the arrow span, but the typed branch wins because it is tested first.
  const bool typed = action == toolkit::kEnter || (action == 1 && x <= f.x + 61);
  cursor.move(row, col);
  if (typed) {
    char offered[8];
    std::snprintf(offered, sizeof offered, "%s", ui::flip_shown(text, f.flip_list));
    // The dialog's text replaces the value only when it returns 1. On cancel the old text is shown
    // and stored again.
    if (ui::do_get_text_flip_field(offered, f.flip_list, f.num_choices, f.width, f.label) == 1)
      std::snprintf(text, sizeof text, "%s", offered);
    show_number(col, ry, std::atoi(text));
  } else if (action == '+' || action == '-') {
    ui::getflip(f.x, ry, text, f.flip_list, action == '+', row_font(), f.num_choices, f.width, 0,
                15, 10);
  } else if (x > f.x + 60 && x < f.x + 80) {
    // A click within 10 units of the row's y steps down, and one higher up steps up.
    bool down = y >= ry - 10 && y <= ry + 10;
    ui::getflip(f.x, ry, text, f.flip_list, !down, row_font(), f.num_choices, f.width, 0, 15, 10);
  }
  // Every path ends by parsing the text back into tl, even when no step or dialog ran.
  field_of(col) = int16_t(std::atoi(text));
  int track = store::current_track;
  // The unset values 128 and 0 send no bank or program message.
  if (col == kColBank && tl.bank != kNoBank) send_patch(col, track, ry);
  if (col == kColPatch && tl.patch != kNoPatch) send_patch(col, track, ry);
}

// The edited row back into the settings rows and the song's track table.
void write_back(int track) {
  // put_row comes first and covers the name, solo and play. The song table then gets the tick-read
  // fields through set_tick_setting, and bank and patch by plain stores.
  put_row(track, tl);
  put_table_marks(track);
  store::track_rec& t = sd.tracks[track];
  engine::set_tick_setting(t.transpose, tl.transpose);
  engine::set_tick_setting(t.velocity, tl.velocity);
  t.reserved2 = tl.reserved2;
  engine::set_tick_setting(t.channel, tl.channel);
  t.bank = tl.bank;
  t.patch = tl.patch;
}

void make_current(int track, int row) {
  set_current_track(track, row);
  core::disp_sticky(marks_xpos);
  // The cursor stays in its column but moves to the row just clicked or keyed.
  cursor.move(row, tv_cursor_col);
}

void draw_headers(int f) {
  static const struct {
    int x;
    const char* text;
  } kHeaders[] = {{60, "Name"},  {405, "S"},    {453, "M"},      {517, "Trans"},  {660, "Vel"},
                  {787, "Chan"}, {913, "Bank"}, {1036, "Patch"}, {1150, "Events"}};
  core::cg_prtc(marks_xpos, header_ypos, 0, 15, f, "\x10");
  for (const auto& h : kHeaders)
    core::cg_prts(h.x, header_ypos, 0, 15, f, int(std::strlen(h.text)), h.text);
}

}  // namespace

// Entries 0 and 1 are a bank select in two control changes (controller 0 with the bank, controller
// 32 with 0). Entry 2 is a program change whose unused second slot holds engine::kEmptyMessage.
// Channel, bank and program are masked to MIDI's ranges: channel 17 becomes 1 and bank 200 becomes
// 72.
void put_pending_patch(int channel, int bank, int program, bool with_bank) {
  using engine::pc;
  constexpr auto rlx = std::memory_order_relaxed;
  const uint8_t ch = uint8_t(channel & 0x0F);
  // The data bytes go first and the status last with release order, so a reader that acquires the
  // status also sees the data written before it.
  auto put = [](int entry, uint8_t status, uint8_t d1, uint8_t d2) {
    pc[entry][1].store(d1, rlx);
    pc[entry][2].store(d2, rlx);
    pc[entry][0].store(status, std::memory_order_release);
  };
  // The tick sends an entry whole between its own interrupt-off sections,
  // so it never sees a status with the data of another message.
  platform::InterruptsOff off;
  if (with_bank) {
    put(0, uint8_t(0xB0 | ch), 0, uint8_t(bank & 0x7F));
    put(1, uint8_t(0xB0 | ch), 32, 0);
  }
  put(2, uint8_t(0xC0 | ch), uint8_t(program & 0x7F), engine::kEmptyMessage);
}

void draw_box_button(int x, int y) {
  toolkit::hidden_pointer h;
  toolkit::box(x, y, x + 25, y + 20, 0);
  toolkit::draw_line(x + 2, y - 2, x + 27, y - 2, 0);
  toolkit::draw_line(x + 27, y - 2, x + 27, y + 18, 0);
}

void draw_one_tv_track(int track, int y) {
  // Track 0 and numbers past the table have no row. Values come from tc, not from tl.
  if (track < 1 || track >= store::kNumTracks) return;
  const store::track_row& r = tc[track];
  const int f = row_font();
  draw_row_start(track, y, {tvf.f[kColName].x, tvf.f[kColName].width, kSoloX, kMuteX});
  // Ordered like columns kColTrans..kColPatch, so values[col - kColTrans] is that column's value.
  const int16_t values[] = {r.transpose, r.velocity, r.channel, r.bank, r.patch};
  for (int col = kColTrans; col <= kColPatch; ++col) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", values[col - kColTrans]);
    core::draw_plus_minus(tvf.f[col].x, y, f, ui::flip_shown(text, tvf.f[col].flip_list),
                          tvf.f[col].width, 0, 15);
  }
  show_events(track, y);
}

void draw_track_scrn(int f) {
  // The cursor goes home before the page is cleared, so the first cursor drawn on the new page is
  // in a known cell.
  cursor.home();
  clear_page();
  ui::disp_vert_scroll_bar(f);
  ui::disp_horz_scroll_bar(f);
  draw_headers(f);
}

void disp_track_data() {
  // The cursor is erased before the rows repaint and drawn after, so it is neither painted over
  // nor left behind.
  cursor.erase();
  draw_page_rows(draw_one_tv_track);
  cursor.draw();
}

void draw_track() {
  toolkit::clear_menus();
  ui::set_print_menu(0);
  ui::set_view_check(core::kTrackView);
  core::screen_view = core::kTrackView;
  draw_track_scrn(row_font());
  disp_track_data();
}

void switch_solo(int16_t& active, int16_t* saved, int solo_x, int mute_x, int track, int y) {
  auto solo_at = [solo_x](int row_y, bool on) { fill_solo(solo_x, row_y, on); };
  auto mute_at = [mute_x](int row_y, bool playing) { fill_mute(mute_x, row_y, playing); };
  // Solo off. The current track's tl.play is restored too, because do_track_view's write_back
  // copies tl over tc[track].
  if (tl.solo == 1) {
    tl.solo = 0;
    solo_at(y, false);
    // A solo read from a song file has no mutes saved by this sheet: the
    // rows keep the play states they came with.
    if (!active) return;
    active = 0;
    for (int t = 1; t < store::kNumTracks; ++t) engine::set_tick_setting(tc[t].play, saved[t]);
    tl.play = saved[track];
    // Only the rows on the visible page get their mute buttons redrawn.
    for (int row = 1; row <= kRowsPerPage; ++row) {
      int t = store::first_track + row - 1;
      if (t >= store::kNumTracks) break;
      mute_at(row_ypos(row), (t == track ? tl.play : tc[t].play) == 1);
    }
    return;
  }
  tl.solo = 1;
  // Play states are saved only at the first solo, so moving the solo from one track to another
  // still restores the states from before any solo.
  if (!active) {
    for (int t = 0; t < store::kNumTracks; ++t) saved[t] = tc[t].play;
  }
  active = 1;
  solo_at(y, true);
  // The soloed track always plays, even if it was muted.
  tl.play = 1;
  mute_at(y, true);
  for (int t = 1; t < store::kNumTracks; ++t) {
    if (t == track) continue;
    engine::set_tick_setting(tc[t].play, 0);
    int row = row_of(t);
    if (row) mute_at(row_ypos(row), false);
    // At most one track stays soloed: any other track's solo is cleared in tc and in the song
    // table.
    if (tc[t].solo == 1) {
      tc[t].solo = 0;
      // The table keeps one soloed track too, so a saved song shows one.
      sd.tracks[t].solo = 0;
      if (row) solo_at(row_ypos(row), false);
    }
  }
}

void do_solo_button(int /*column*/, int track, int y) {
  switch_solo(solo_active, saved_play, kSoloX, kMuteX, track, y);
}

void do_track_view(int x, int y, int f, int action) {
  (void)f;
  // Actions 1 and 2 are clicks; anything above 2 is a key. A key is turned into a cell, and then
  // into the point of a click on that cell.
  if (action > 2) {
    int row = tv_cursor_row, col = tv_cursor_col;
    switch (action) {
      case '+':
      case '-':
        break;
      case toolkit::kLeft:
        // Left from Trans goes to Name, skipping Solo and Mute, and Left from Name wraps to Patch.
        // Right does the reverse.
        col = col == kColTrans ? kColName : col == kColName ? kColPatch : col - 1;
        break;
      case toolkit::kRight:
        col = col == kColName ? kColTrans : col == kColPatch ? kColName : col + 1;
        break;
      default:
        // key_cell handles the remaining keys; a key it refuses is ignored.
        if (!key_cell(action, &row, &col, kColSolo, kColMute)) return;
        break;
    }
    cursor.cell_point(row, col, &x, &y);
  }

  int row = 0;
  // A point outside every row gives track 0 and is ignored.
  const int track = track_at(y, tvf.bottom, tvf.top, &row);
  if (!track) return;
  const int ry = row_ypos(row);

  // A right click toggles mark bit 2 of a track with data and changes neither the current track
  // nor any settings.
  if (action == 2) {
    if (holds_data(track)) {
      store::selected_tracks[track] ^= 2;
      core::disp_sticky(marks_xpos);
    }
    return;
  }

  make_current(track, row);

  const int col = cursor.column_at(x, tvf.count);
  if (col < 0) return;
  // tl must hold this track before any handler edits it, since write_back copies it out.
  load_row(track);
  switch (tvf.f[col].type) {
    case kTvArrow:
      break;
    case kTvSolo:
      // Solo acts only on a track with data, but mute works on any track.
      if (holds_data(track)) do_solo_button(col, track, ry);
      cursor.move(row, col);
      break;
    case kTvMute:
      switch_mute(solo_active, track, kMuteX, ry);
      cursor.move(row, col);
      break;
    case kTvNumber:
      number_field(col, row, x, y, action);
      break;
    case kTvText:
      edit_name(action, tvf.f[col].x, tvf.f[col].width, tvf.f[col].label, ry);
      cursor.move(row, col);
      break;
    default:
      break;
  }
  // Runs for every column, even the arrow, so tl and the store always agree afterwards.
  write_back(track);
}

void clear_track_screen() {
  store::reset_track_rows();
  // With the switch off, the next solo saves play states afresh.
  solo_active = 0;
}

void select_track_1() {
  store::first_track = store::current_track = 1;
  ui::track_page_vpos = 1;
  tc[1].current_mark = 1;
  engine::disp_track_at_bottom();
  // Bit 0 (current) is cleared on every track, while mark bit 1 stays.
  for (uint8_t& s : store::selected_tracks) s &= uint8_t(~1u);
  store::selected_tracks[1] |= 1;
}

void show_num_events(int track, int /*font*/) {
  if (core::screen_view != core::kTrackView || track < 1 || track >= store::kNumTracks) return;
  // row_of gives 0 when the track is off the visible page.
  if (int row = row_of(track)) show_events(track, row_ypos(row));
}

void redraw_track_row(int track) {
  if (core::screen_view != core::kTrackView) {
    store::report.draw_screen();
    return;
  }
  int row = track >= 1 && track < store::kNumTracks ? row_of(track) : 0;
  if (!row) return;
  draw_one_tv_track(track, row_ypos(row));
  core::disp_sticky(marks_xpos);
  // The cursor is redrawn only if its box sat on the row just repainted.
  if (cursor.drawn_on(row)) cursor.draw();
}

}  // namespace views
