#include "views/track.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/screen.h"
#include "core/routines.h"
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

namespace views {

using store::sd;
using store::tc;
using store::tl;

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
int16_t saved_play[store::kNumTracks];

namespace {

constexpr int kTracksPerPage = ui::tracks_per_page;
constexpr int kEventsX = 1150;
constexpr int kSoloX = 400, kMuteX = 450;
constexpr int kNoBank = 128, kNoPatch = 0;

// Where the cursor box was last drawn (row 0: nowhere), so that it can be
// taken away wherever the cursor has gone since.
int16_t box_row = 0, box_col = 0;

int font() {
  return core::dflt_fh ? core::dflt_fh : toolkit::kDefaultFont;
}

bool holds_data(int track) {
  return sd.tracks[track].start_td != nullptr;
}

// The page row (1..12) a track is shown in, 0 when it is off the page.
int row_of(int track) {
  int row = track - store::first_track + 1;
  return row >= 1 && row <= kTracksPerPage ? row : 0;
}

int clamp_row(int row) {
  return std::clamp(row, 1, kTracksPerPage);
}

void cursor_box(int row, int col, int colour) {
  const tv_field& f = tvf.f[col];
  int y = row_ypos(row);
  toolkit::mouse_hide_crsr();
  toolkit::box(f.x - tvf.left, y - tvf.bottom, f.x_end + tvf.right, y + tvf.top, colour);
  toolkit::mouse_show_crsr();
}

void erase_cursor_box() {
  if (box_row) cursor_box(box_row, box_col, 15);
  box_row = 0;
}

void draw_cursor_box() {
  tv_cursor_row = int16_t(clamp_row(tv_cursor_row));
  if (tv_cursor_col < kColName || tv_cursor_col > kColPatch) tv_cursor_col = kColName;
  cursor_box(tv_cursor_row, tv_cursor_col, 0);
  box_row = tv_cursor_row;
  box_col = tv_cursor_col;
}

void move_cursor(int row, int col) {
  erase_cursor_box();
  tv_cursor_row = int16_t(row);
  tv_cursor_col = int16_t(col);
  draw_cursor_box();
}

void draw_arrow(int y, int colour) {
  core::cg_prtc(marks_xpos, y, colour, 15, font(), "\x10");
}

void fill_button(int x, int y, int colour) {
  toolkit::mouse_hide_crsr();
  toolkit::fastfill(x + 10, y + 10, colour, 0);
  toolkit::mouse_show_crsr();
}

void fill_solo(int y, bool on) {
  fill_button(kSoloX, y, on ? 14 : 15);
}
void fill_mute(int y, bool playing) {
  fill_button(kMuteX, y, playing ? 14 : 4);
}

int16_t& field_of(int col) {
  return *static_cast<int16_t*>(tvf.f[col].value);
}

void show_number(int col, int y, int value) {
  char text[8], shown[8];
  std::snprintf(text, sizeof text, "%d", value);
  std::snprintf(shown, sizeof shown, "%3s", ui::flip_shown(text, tvf.f[col].flip_list));
  core::cg_prts(tvf.f[col].x, y, 0, 15, font(), 3, shown);
}

void show_name(int y, const char* name) {
  core::cg_prts(tvf.f[kColName].x, y, 0, 15, font(), tvf.f[kColName].width, name);
}

void show_events(int track, int y) {
  char text[16];
  if (holds_data(track)) {
    engine::count_text(sd.tracks[track].num_events, 5, text);
  } else {
    std::strcpy(text, "    0");
  }
  core::cg_prts(kEventsX, y, 0, 15, font(), 5, text);
}

// The channel (0..15) a track's bank and program go out on.
int patch_channel(const store::track_row& row, int track) {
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
    if (sd.tracks[track].play != 1) return;
    int ch = patch_channel(tl, track);
    if (col == kColBank) {
      if (tl.patch == kNoPatch) {
        tl.patch = 1;
        show_number(kColPatch, y, tl.patch);
      }
      put_pending_patch(ch, tl.bank, tl.patch - 1, true);
    } else {
      put_pending_patch(ch, 0, tl.patch - 1, false);
    }
    return;
  }
  put_row(track, tl);
  int filled = engine::change_patch(track);
  if (filled & 1) show_number(kColChan, y, tl.channel);
  if (col == kColBank && (filled & 2)) show_number(kColPatch, y, tl.patch);
}

void number_field(int col, int row, int x, int y, int action) {
  const tv_field& f = tvf.f[col];
  const int ry = row_ypos(row);
  char text[8];
  std::snprintf(text, sizeof text, "%d", field_of(col));
  const bool typed = action == kKeyEnter || (action == 1 && x <= f.x + 61);
  move_cursor(row, col);
  if (typed) {
    char offered[8];
    std::snprintf(offered, sizeof offered, "%s", ui::flip_shown(text, f.flip_list));
    if (ui::do_get_text_flip_field(offered, f.flip_list, f.num_choices, f.width, f.label) == 1)
      std::snprintf(text, sizeof text, "%s", offered);
    show_number(col, ry, std::atoi(text));
  } else if (action == '+' || action == '-') {
    ui::getflip(f.x, ry, text, f.flip_list, action == '+', font(), f.num_choices, f.width, 0, 15,
                10);
  } else if (x > f.x + 60 && x < f.x + 80) {
    bool down = y >= ry - 10 && y <= ry + 10;
    ui::getflip(f.x, ry, text, f.flip_list, !down, font(), f.num_choices, f.width, 0, 15, 10);
  }
  field_of(col) = int16_t(std::atoi(text));
  int track = store::current_track;
  if (col == kColBank && tl.bank != kNoBank) send_patch(col, track, ry);
  if (col == kColPatch && tl.patch != kNoPatch) send_patch(col, track, ry);
}

// The edited row back into the settings rows and the song's track table.
void write_back(int track) {
  put_row(track, tl);
  store::track_rec& t = sd.tracks[track];
  std::memcpy(t.name, tl.name, sizeof t.name);
  t.name[sizeof t.name - 1] = '\0';
  t.current_mark = 1;
  if (holds_data(track)) t.active = 1;
  t.solo = uint8_t(tl.solo);
  t.play = uint8_t(tl.play);
  engine::set_tick_setting(t.transpose, tl.transpose);
  engine::set_tick_setting(t.velocity, tl.velocity);
  t.reserved2 = tl.reserved2;
  engine::set_tick_setting(t.channel, tl.channel);
  t.bank = tl.bank;
  t.patch = tl.patch;
}

void make_current(int track, int row) {
  int old = store::current_track;
  if (old >= 1 && old < store::kNumTracks) {
    tc[old].current_mark = 0;
    if (int old_row = row_of(old)) draw_arrow(row_ypos(old_row), 15);
    store::selected_tracks[old] &= uint8_t(~1u);
  }
  store::current_track = int16_t(track);
  ui::track_page_vpos = int16_t(row);
  engine::disp_track_at_bottom();
  store::selected_tracks[track] |= 1;
  tc[track].current_mark = 1;
  draw_arrow(row_ypos(row), 4);
  core::disp_sticky(marks_xpos);
  move_cursor(row, tv_cursor_col);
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

void put_pending_patch(int channel, int bank, int program, bool with_bank) {
  using engine::pc;
  constexpr auto rlx = std::memory_order_relaxed;
  const uint8_t ch = uint8_t(channel & 0x0F);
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
  toolkit::mouse_hide_crsr();
  toolkit::box(x, y, x + 25, y + 20, 0);
  toolkit::draw_line(x + 2, y - 2, x + 27, y - 2, 0);
  toolkit::draw_line(x + 27, y - 2, x + 27, y + 18, 0);
  toolkit::mouse_show_crsr();
}

void draw_one_tv_track(int track, int y) {
  if (track < 1 || track >= store::kNumTracks) return;
  const store::track_row& r = tc[track];
  const int f = font();
  draw_arrow(y, r.current_mark == 1 ? 4 : 15);
  core::cg_prtf(20, y, 0, 15, f, 2, "%2d", track);
  show_name(y, sd.tracks[track].name[0] ? sd.tracks[track].name : r.name);
  draw_box_button(kSoloX, y);
  fill_solo(y, r.solo == 1);
  draw_box_button(kMuteX, y);
  fill_mute(y, r.play == 1);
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
  tv_cursor_row = int16_t(clamp_row(ui::track_page_vpos));
  tv_cursor_col = kColName;
  box_row = 0;
  toolkit::mouse_hide_crsr();
  toolkit::box(0, 227, 1279, 918, toolkit::kFill | 15);
  toolkit::mouse_show_crsr();
  ui::disp_vert_scroll_bar(f);
  ui::disp_horz_scroll_bar(f);
  draw_headers(f);
}

void disp_track_data() {
  erase_cursor_box();
  for (int row = 1; row <= kTracksPerPage; ++row)
    draw_one_tv_track(store::first_track + row - 1, row_ypos(row));
  core::disp_sticky(marks_xpos);
  draw_cursor_box();
}

void draw_track() {
  toolkit::clear_menus();
  ui::set_print_menu(0);
  ui::set_view_check(core::kTrackView);
  core::screen_view = core::kTrackView;
  draw_track_scrn(font());
  disp_track_data();
}

void switch_solo(int16_t& active, int16_t* saved, int solo_x, int mute_x, int track, int y) {
  auto solo_at = [solo_x](int row_y, bool on) { fill_button(solo_x, row_y, on ? 14 : 15); };
  auto mute_at = [mute_x](int row_y, bool playing) { fill_button(mute_x, row_y, playing ? 14 : 4); };
  if (tl.solo == 1) {
    tl.solo = 0;
    solo_at(y, false);
    // A solo read from a song file has no mutes saved by this sheet: the
    // rows keep the play states they came with.
    if (!active) return;
    active = 0;
    for (int t = 1; t < store::kNumTracks; ++t) engine::set_tick_setting(tc[t].play, saved[t]);
    tl.play = saved[track];
    for (int row = 1; row <= kTracksPerPage; ++row) {
      int t = store::first_track + row - 1;
      if (t >= store::kNumTracks) break;
      mute_at(row_ypos(row), (t == track ? tl.play : tc[t].play) == 1);
    }
    return;
  }
  tl.solo = 1;
  if (!active) {
    for (int t = 0; t < store::kNumTracks; ++t) saved[t] = tc[t].play;
  }
  active = 1;
  solo_at(y, true);
  tl.play = 1;
  mute_at(y, true);
  for (int t = 1; t < store::kNumTracks; ++t) {
    if (t == track) continue;
    engine::set_tick_setting(tc[t].play, 0);
    int row = row_of(t);
    if (row) mute_at(row_ypos(row), false);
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
  if (action > 2) {
    int row = tv_cursor_row, col = tv_cursor_col;
    const int vpos = clamp_row(ui::track_page_vpos);
    switch (action) {
      case 'M':
      case 'm':
        row = vpos;
        col = kColMute;
        break;
      case 'S':
      case 's':
        row = vpos;
        col = kColSolo;
        break;
      case kKeyEnter:
      case '+':
      case '-':
        break;
      case kKeyLeft:
        col = col == kColTrans ? kColName : col == kColName ? kColPatch : col - 1;
        break;
      case kKeyRight:
        col = col == kColName ? kColTrans : col == kColPatch ? kColName : col + 1;
        break;
      case kKeyUp:
        row = std::max(vpos - 1, 1);
        break;
      case kKeyDown:
        row = std::min(vpos + 1, kTracksPerPage);
        break;
      default:
        return;
    }
    row = clamp_row(row);
    if (col < kColName || col > kColPatch) col = kColName;
    x = tvf.f[col].x + 2;
    y = row_ypos(row) + 2;
  }

  int row = 0;
  for (int r = 1; r <= kTracksPerPage; ++r) {
    int ry = row_ypos(r);
    if (y >= ry - tvf.bottom && y <= ry + tvf.top) {
      row = r;
      break;
    }
  }
  if (!row) return;
  const int track = store::first_track + row - 1;
  if (track < 1 || track >= store::kNumTracks) return;
  const int ry = row_ypos(row);

  if (action == 2) {
    if (holds_data(track)) {
      store::selected_tracks[track] ^= 2;
      core::disp_sticky(marks_xpos);
    }
    return;
  }

  make_current(track, row);

  int col = -1;
  for (int c = 0; c < tvf.count; ++c) {
    if (tvf.f[c].x < x && x < tvf.f[c].x_end) {
      col = c;
      break;
    }
  }
  if (col < 0) return;
  tl = tc[track];
  // The row shows the table's name when it has one; the edit starts from
  // what is shown, so writing back never drops a name the row lacks.
  if (!tl.name[0]) std::memcpy(tl.name, sd.tracks[track].name, sizeof tl.name);
  switch (tvf.f[col].type) {
    case kTvArrow:
      break;
    case kTvSolo:
      if (holds_data(track)) do_solo_button(col, track, ry);
      move_cursor(row, col);
      break;
    case kTvMute:
      if (!solo_active && holds_data(track)) {
        tl.play = tl.play == 1 ? 0 : 1;
        fill_mute(ry, tl.play == 1);
      }
      move_cursor(row, col);
      break;
    case kTvNumber:
      number_field(col, row, x, y, action);
      break;
    case kTvText:
      if (action == 1 || action == kKeyEnter) {
        ui::do_get_text_field(tl.name, tvf.f[col].width, tvf.f[col].label);
        show_name(ry, tl.name);
      }
      move_cursor(row, col);
      break;
    default:
      break;
  }
  write_back(track);
}

void clear_track_screen() {
  store::reset_track_rows();
  solo_active = 0;
}

void select_track_1() {
  store::first_track = store::current_track = 1;
  ui::track_page_vpos = 1;
  tc[1].current_mark = 1;
  engine::disp_track_at_bottom();
  for (uint8_t& s : store::selected_tracks) s &= uint8_t(~1u);
  store::selected_tracks[1] |= 1;
}

void show_num_events(int track, int /*font*/) {
  if (core::screen_view != core::kTrackView || track < 1 || track >= store::kNumTracks) return;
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
  if (box_row == row) draw_cursor_box();
}

}  // namespace views
