// The track sheet on a white screen over a small song: tracks 1 and 2 hold
// notes (track 2 on channel 3), track 3 is named but empty, track 1 is
// current. MIDI sent while stopped is caught; the tick is not running.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/screen.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "platform/png.h"
#include "store/bufmove.h"
#include "store/report.h"
#include "store/song.h"
#include "support/ui_fixture.h"
#include "ui/scrlbars.h"
#include "ui/tracks.h"
#include "views/track.h"

namespace views_test {

inline std::vector<int> sent;

class TrackView : public ui_test::UiTest {
 protected:
  static constexpr int F = toolkit::kDefaultFont;

  void SetUp() override {
    UiTest::SetUp();
    clear(15);
    core::dflt_fh = F;
    store::reset_report();
    store::report.clear_track_screen = views::clear_track_screen;
    store::report.select_track_1 = views::select_track_1;
    ASSERT_EQ(store::alloc_event_array_records(4000), 1);
    store::init_new_seq();
    sent.clear();
    engine::midi_out = +[](int b) { sent.push_back(b); };
    engine::PLAY_RECORD = 0;
    engine::clear_program_change();

    add_notes(1, 0x90, 3);
    add_notes(2, 0x92, 2);
    std::strcpy(store::sd.tracks[1].name, "Piano");
    std::strcpy(store::sd.tracks[2].name, "Bass");
    std::strcpy(store::tc[3].name, "Strings");
    // A new track's row carries the current mark; only track 1 is current.
    for (int t = 2; t < store::kNumTracks; ++t) store::tc[t].current_mark = 0;
    store::tc[1].current_mark = 1;
    views::draw_track();
  }
  void TearDown() override {
    ui::pop_vert_scroll_hot_spots();
    ui::pop_horz_scroll_hot_spots();
    engine::midi_out = +[](int) {};
    engine::PLAY_RECORD = 0;
    engine::clear_program_change();
    store::free_event_array();
    store::reset_report();
    UiTest::TearDown();
  }

  // `n` notes a quarter apart on `status`, so the track holds n + 1 records.
  static void add_notes(int track, uint8_t status, int n) {
    if (!store::sd.tracks[track].start_td) {
      ASSERT_EQ(store::create_new_track(track), 0);
    }
    for (int i = 0; i < n; ++i) {
      store::event_rec e{uint32_t(120 * i), 60, status, uint8_t(60 + i), 100};
      ASSERT_EQ(store::insert_event(store::sd.tracks[track].end_td, &e, track), 0);
    }
    store::sd.tracks[track].end_td->time = uint32_t(120 * n);
    store::find_highest_time();
  }

  // A picture of the screen for looking at by eye, when ORV_SHOTS is set.
  static void shot(const char* name) {
    if (!std::getenv("ORV_SHOTS")) return;
    std::string path = ::testing::TempDir() + name + ".png";
    if (platform::write_png(path.c_str())) std::printf("screen written to %s\n", path.c_str());
  }

  static int row_y(int row) { return views::row_ypos(row); }
  static uint8_t at(int lx, int ly) { return pix(px(lx), py(ly)); }
  // Pixels of colour c in a logical rectangle.
  static int count_in(int lx1, int ly1, int lx2, int ly2, uint8_t c) {
    int n = 0;
    for (int y = py(ly2); y <= py(ly1); ++y)
      for (int x = px(lx1); x <= px(lx2); ++x) n += pix(x, y) == c;
    return n;
  }
  static void press(int key) { views::do_track_view(0, 0, F, key); }
  static void left_click(int lx, int ly) { views::do_track_view(lx, ly, F, 0); }
  static void double_click_at(int lx, int ly) { views::do_track_view(lx, ly, F, 1); }
  static void right_click(int lx, int ly) { views::do_track_view(lx, ly, F, 2); }
  // The value cell of a column, clicked on its text.
  static void click_cell(int col, int row) { left_click(views::tvf.f[col].x + 10, row_y(row) + 5); }
  // The colour a row's solo or mute button is filled with.
  static uint8_t solo_fill(int row) { return at(410, row_y(row) + 10); }
  static uint8_t mute_fill(int row) { return at(460, row_y(row) + 10); }
  // The cursor box's lower-left corner of a cell is drawn.
  static bool cursor_at(int col, int row) {
    const views::tv_field& f = views::tvf.f[col];
    return at(f.x - 7, row_y(row) - 14) == 0 && at(f.x_end + 7, row_y(row) + 34) == 0;
  }
};

}  // namespace views_test
