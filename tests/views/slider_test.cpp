// The mixer on a white screen over an empty song, its handler installed in
// the dispatcher so presses and drags go through the main loop; MIDI sent
// while stopped is caught, the tick is not running.
#include "views/slider.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/kb_mse.h"
#include "app/orvindal.h"
#include "core/screen.h"
#include "edit/undo.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/midiplay.h"
#include "interface/intrface.h"
#include "platform/png.h"
#include "record/rec_byte.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"
#include "ui/scrlbars.h"

namespace {

using store::ssc;
using views::strip_x;

std::vector<int> sent;
std::vector<const char*> errors;

class Mixer : public ui_test::UiTest {
 protected:
  static constexpr int F = toolkit::kDefaultFont;

  void SetUp() override {
    UiTest::SetUp();
    clear(15);
    core::dflt_fh = F;
    if (!core::keys_fh) core::keys_fh = toolkit::open_mem_font(&toolkit::font_rmn1_11);
    store::reset_report();
    store::report.undo_clear_all = edit::undo_clear_all;
    store::report.msg_general_err = [](const char*, int) { errors.push_back("general"); };
    store::report.msg_out_of_array_err = [] { errors.push_back("out of array"); };
    store::report.clear_slider_screen = views::clear_slider_screen;
    ASSERT_EQ(store::alloc_event_array_records(6000), 1);
    edit::init_undo_pointers();
    store::init_new_seq();
    store::now_time = 0;
    sent.clear();
    errors.clear();
    engine::midi_out = +[](int b) { sent.push_back(b); };
    engine::PLAY_RECORD = 0;
    engine::clear_program_change();
    for (auto* w :
         {engine::vol_change, engine::pan_change, engine::reverb_change, engine::chorus_change})
      for (int ch = 0; ch < 16; ++ch) w[ch] = 0;
    app::view_handler[1] = views::do_slider_view;
    toolkit::mouse_set_crsr(px(100), py(100));
    for (int16_t& l : views::led_shown) l = 0;
    views::draw_slider_view();
  }
  void TearDown() override {
    app::view_handler[1] = nullptr;
    ui::pop_horz_scroll_hot_spots();
    engine::midi_out = +[](int) {};
    engine::PLAY_RECORD = 0;
    engine::clear_program_change();
    record::free_slider_array();
    edit::undo_clear_all();
    store::free_event_array();
    store::reset_report();
    core::screen_view = 0;
    UiTest::TearDown();
  }

  // A picture of the screen for looking at by eye, when ORV_SHOTS is set.
  static void shot(const char* name) {
    if (!std::getenv("ORV_SHOTS")) return;
    std::string path = ::testing::TempDir() + name + ".png";
    if (platform::write_png(path.c_str())) std::printf("screen written to %s\n", path.c_str());
  }
  static uint8_t at(int lx, int ly) { return pix(px(lx), py(ly)); }
  // A pointer line passes a point when a pixel next to it has its colour.
  static bool near(int lx, int ly, uint8_t c) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (pix(px(lx) + dx, py(ly) + dy) == c) return true;
    return false;
  }
  static void pump() {
    for (int i = 0; i < 20; ++i) app::main_loop_step();
  }
  static void drag_at(int x1, int y1, int x2, int y2) {
    drag(x1, y1, x2, y2);
    pump();
  }
  static void click_at(int lx, int ly) {
    click(lx, ly);
    pump();
  }
  // A press on a channel's slide, 10 above its lower edge, dragged by dy.
  static void drag_slide(int ch, int dy) {
    const int y = views::slide_y(ssc[ch].volume) + 10;
    drag_at(strip_x(ch) + 10, y, strip_x(ch) + 10, y + dy);
  }
  static int slide_colour_shown(int ch) {
    return at(strip_x(ch) + 6, views::slide_y(ssc[ch].volume) + 10);
  }
  static uint8_t mute_shown(int ch) { return at(strip_x(ch) + 18, 460); }
  static uint8_t solo_shown(int ch) { return at(strip_x(ch) + 18, 525); }
  static std::vector<int> cc(int ch, int controller, int value) {
    return {0xB0 | ch, controller, value};
  }
};

TEST_F(Mixer, DrawsTheStripsAndTheColumn) {
  shot("mixer");
  EXPECT_EQ(core::screen_view, 1);
  for (int ch : {0, 15}) {
    const int x = strip_x(ch);
    // The slide at volume 100, the track's frame around it.
    EXPECT_EQ(at(x + 6, 275 + 100 + 10), 0);
    EXPECT_EQ(at(x + 6, 275 + 100 - 8), 15);
    EXPECT_EQ(at(x, 300), 0);
    EXPECT_EQ(mute_shown(ch), 14);
    EXPECT_EQ(solo_shown(ch), 15);
    EXPECT_EQ(at(x + 18, 440), 15);  // below the Mute button
    // Knobs: circle colours, pan's pointer straight up at 64, reverb's
    // and chorus's at the left stop for 0.
    EXPECT_EQ(at(x + 21 - 22, 600), 2);
    EXPECT_EQ(at(x + 21 + 22, 685), 9);
    EXPECT_EQ(at(x + 21, 770 + 22), 4);
    EXPECT_TRUE(near(x + 21, 600 + 14, 0));
    EXPECT_FALSE(near(x + 21, 600 - 14, 0));
    EXPECT_TRUE(near(x + 21 - 12, 685 - 9, 0));
    EXPECT_FALSE(near(x + 21 + 12, 685 - 9, 0));
  }
  EXPECT_TRUE(shows_text(strip_x(15) + 2, 245, 0, 15, "16"));
  EXPECT_TRUE(shows_text(strip_x(0) + 2, 245, 0, 15, " 1"));
  // The master in colour 7 at 64, the buttons plain.
  EXPECT_EQ(at(1180, 275 + 64 + 10), 7);
  EXPECT_EQ(at(1180, 275 + 64 - 8), 15);
  EXPECT_EQ(at(1200, 460), 15);
  EXPECT_EQ(at(1200, 475), 0);  // Gang OFF's frame
}

TEST_F(Mixer, TheColumnButtonsReadTheirNames) {
  struct {
    const char* text;
    int y1;
  } const buttons[] = {
      {"Initialize", views::kInitY1}, {"Snapshot", views::kSnapY1}, {"Gang OFF", views::kGangY1}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.text);
    const int w = 2 * toolkit::get_line_len(core::keys_fh, b.text, int(std::strlen(b.text)));
    const int mid = (views::kColX1 + views::kColX2) / 2;
    EXPECT_TRUE(shows_text_in(core::keys_fh, mid - w / 2, b.y1 + 6, 0, 15, b.text));
  }
}

TEST_F(Mixer, DraggingTheSlideSendsVolumeOnlyWhenItChanges) {
  struct {
    int ch, dy, volume;
  } cases[] = {{0, 20, 120}, {3, 400, 127}, {5, -400, 0}, {15, -40, 60}};
  for (const auto& c : cases) {
    sent.clear();
    drag_slide(c.ch, c.dy);
    EXPECT_EQ(ssc[c.ch].volume, c.volume) << c.ch;
    EXPECT_EQ(sent, cc(c.ch, 7, c.volume)) << c.ch;
    EXPECT_EQ(slide_colour_shown(c.ch), 0);
    EXPECT_EQ(at(strip_x(c.ch) + 6, views::slide_y(c.volume) - 4), 15);
  }
  // Further up from the top is the value already sent: nothing goes out.
  sent.clear();
  drag_slide(3, 100);
  EXPECT_EQ(ssc[3].volume, 127);
  EXPECT_TRUE(sent.empty());
  // A press on the track beside the slide moves nothing.
  drag_at(strip_x(1) + 10, 300, strip_x(1) + 10, 420);
  EXPECT_EQ(ssc[1].volume, 100);
  EXPECT_TRUE(sent.empty());
}

TEST_F(Mixer, KnobsFollowThePointersXAcrossThirtyThreeSteps) {
  struct {
    int dx, pan;  // from the strip's left edge
  } cases[] = {{10, 44}, {-4, 8}, {38, 96}, {36, 96}, {300, 127}, {-300, 0}};
  const int ch = 4, a = strip_x(ch);
  for (const auto& c : cases) {
    sent.clear();
    drag_at(a + 21, 600, a + c.dx, 600);
    EXPECT_EQ(ssc[ch].pan, c.pan) << c.dx;
    EXPECT_EQ(sent, c.pan == 96 && c.dx == 36 ? std::vector<int>{} : cc(ch, 10, c.pan)) << c.dx;
  }
  // Reverb and chorus send their own controllers; the pointer shows 127.
  sent.clear();
  drag_at(a + 21, 685, a + 300, 685);
  drag_at(a + 21, 770, a + 300, 770);
  std::vector<int> want = cc(ch, 91, 127);
  for (int b : cc(ch, 93, 127)) want.push_back(b);
  EXPECT_EQ(sent, want);
  EXPECT_EQ(ssc[ch].reverb, 127);
  EXPECT_EQ(ssc[ch].chorus, 127);
  EXPECT_TRUE(near(a + 21 + 12, 770 - 9, 0));
  EXPECT_FALSE(near(a + 21 - 12, 770 - 9, 0));
}

TEST_F(Mixer, WhileRunningMovesGoToThePendingTableAndWhileRecordingIntoTheTake) {
  ASSERT_EQ(record::allocate_slider_array(), 0);
  store::now_time = 960;
  engine::PLAY_RECORD = engine::kPlaying;
  drag_slide(2, 20);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(engine::pc[2][0], 0xB2);
  EXPECT_EQ(engine::pc[2][1], 7);
  EXPECT_EQ(engine::pc[2][2], 120);
  EXPECT_EQ(record::slider_array_count, 0u);

  engine::PLAY_RECORD = engine::kPlaying | engine::kRecording;
  drag_at(strip_x(6) + 21, 685, strip_x(6) + 300, 685);
  EXPECT_EQ(engine::pc[0][0], 0xB6);
  EXPECT_EQ(engine::pc[0][1], 91);
  EXPECT_EQ(engine::pc[0][2], 127);
  drag_slide(9, -20);
  EXPECT_EQ(engine::pc[9][2], 80);
  ASSERT_EQ(record::slider_array_count, 2u);
  const store::event_rec& k = record::slider_events[0];
  EXPECT_EQ(k.status, 0xB6);
  EXPECT_EQ(k.data1, 91);
  EXPECT_EQ(k.data2, 127);
  EXPECT_GE(k.time, 960u);
  EXPECT_EQ(record::slider_events[1].status, 0xB9);
  EXPECT_EQ(record::slider_events[1].data2, 80);
  EXPECT_EQ(record::slider_events[2].time, store::kEmptySlotTime);
  EXPECT_TRUE(sent.empty());

  // Recording without the scheduler playing: nothing would drain the
  // table, so the move goes out at once, and into the take.
  engine::clear_program_change();
  engine::PLAY_RECORD = engine::kRecording;
  drag_slide(11, 20);
  EXPECT_EQ(sent, cc(11, 7, 120));
  EXPECT_EQ(engine::pc[11][0], engine::kEmptyMessage);
  ASSERT_EQ(record::slider_array_count, 3u);
  EXPECT_EQ(record::slider_events[2].status, 0xBB);
}

TEST_F(Mixer, MuteAndSoloDecideWhichChannelsPlay) {
  click_at(strip_x(1) + 18, 460);
  EXPECT_EQ(ssc[1].play, 0);
  EXPECT_EQ(mute_shown(1), 4);

  // Solo on channel 3: only it plays.
  click_at(strip_x(2) + 18, 525);
  for (int ch = 0; ch < 16; ++ch) {
    EXPECT_EQ(ssc[ch].play, ch == 2 ? 1 : 0) << ch;
    EXPECT_EQ(mute_shown(ch), ch == 2 ? 14 : 4) << ch;
    EXPECT_EQ(solo_shown(ch), ch == 2 ? 14 : 15) << ch;
  }
  // Mute is not taken while solo is on.
  click_at(strip_x(5) + 18, 460);
  EXPECT_EQ(ssc[5].play, 0);
  EXPECT_EQ(mute_shown(5), 4);

  // A Solo click on another channel switches solo off: the play flags
  // from before come back, channel 2 still muted.
  click_at(strip_x(6) + 18, 525);
  for (int ch = 0; ch < 16; ++ch) {
    EXPECT_EQ(ssc[ch].play, ch == 1 ? 0 : 1) << ch;
    EXPECT_EQ(ssc[ch].solo, 0) << ch;
    EXPECT_EQ(solo_shown(ch), 15) << ch;
    EXPECT_EQ(mute_shown(ch), ch == 1 ? 4 : 14) << ch;
  }
  // Mute takes clicks again; a double click is not a click.
  click_at(strip_x(1) + 18, 460);
  EXPECT_EQ(ssc[1].play, 1);
  double_click(strip_x(3) + 18, 460);
  pump();
  EXPECT_EQ(ssc[3].play, 0);  // the first click of the pair only
  // The last strip takes clicks up to its right edge, beside the column.
  click_at(strip_x(15) + 34, 460);
  EXPECT_EQ(ssc[15].play, 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(Mixer, TheMasterMovesTheMarkedChannelsTwiceAsFar) {
  // Unmarked, the master takes nothing.
  drag_at(1200, 275 + 64 + 10, 1200, 275 + 64 + 30);
  EXPECT_EQ(views::master_value, 64);

  double_click(strip_x(1) + 10, views::slide_y(100) + 10);
  pump();
  views::do_slider_view(strip_x(4) + 10, views::slide_y(100) + 10, F, 2);  // right button
  EXPECT_EQ(views::gang_mark[1], 1);
  EXPECT_EQ(views::gang_mark[4], 1);
  EXPECT_EQ(slide_colour_shown(1), 4);
  EXPECT_EQ(slide_colour_shown(4), 4);
  EXPECT_EQ(views::master_colour, 4);
  shot("mixer-gang");
  EXPECT_EQ(at(1200, 275 + 64 + 10), 4);
  EXPECT_EQ(at(1200, 450), 4);  // Gang OFF filled
  EXPECT_TRUE(sent.empty());

  drag_at(1200, 275 + 64 + 10, 1200, 275 + 64 + 20);
  EXPECT_EQ(views::master_value, 74);
  EXPECT_EQ(ssc[1].volume, 120);
  EXPECT_EQ(ssc[4].volume, 120);
  EXPECT_EQ(ssc[0].volume, 100);
  std::vector<int> want = cc(1, 7, 120);
  for (int b : cc(4, 7, 120)) want.push_back(b);
  EXPECT_EQ(sent, want);

  // Past 127 the stored volume goes on; 127 is sent once.
  sent.clear();
  drag_at(1200, 275 + 74 + 10, 1200, 275 + 74 + 30);
  EXPECT_EQ(ssc[1].volume, 160);
  want = cc(1, 7, 127);
  for (int b : cc(4, 7, 127)) want.push_back(b);
  EXPECT_EQ(sent, want);

  // Unmarking one clamps it; "Gang OFF" clamps the rest and greys the master.
  views::do_slider_view(strip_x(1) + 10, views::slide_y(127) + 10, F, 2);
  EXPECT_EQ(ssc[1].volume, 127);
  EXPECT_EQ(views::master_colour, 4);
  click_at(1200, 460);
  EXPECT_EQ(ssc[4].volume, 127);
  EXPECT_EQ(views::gang_mark[4], 0);
  EXPECT_EQ(views::master_colour, 7);
  EXPECT_EQ(views::master_value, 64);
  EXPECT_EQ(at(1200, 450), 15);
  EXPECT_EQ(slide_colour_shown(4), 0);
}

TEST_F(Mixer, ANewSongResetsTheStripsMarksAndSolo) {
  drag_slide(2, -40);
  drag_at(strip_x(2) + 21, 770, strip_x(2) + 300, 770);
  views::mark_slide(6);
  click_at(strip_x(4) + 18, 525);
  ASSERT_EQ(views::mixer_solo_on, 1);
  store::init_new_seq();
  for (int ch = 0; ch < 16; ++ch) {
    const store::channel_strip& s = ssc[ch];
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(s.play, 1);
    EXPECT_EQ(s.solo, 0);
    EXPECT_EQ(s.pan, 64);
    EXPECT_EQ(s.reverb, 0);
    EXPECT_EQ(s.chorus, 0);
    EXPECT_EQ(views::gang_mark[ch], 0);
  }
  EXPECT_EQ(views::mixer_solo_on, 0);
  EXPECT_EQ(views::master_colour, 7);
  views::draw_slider_view();
  EXPECT_EQ(slide_colour_shown(6), 0);
  EXPECT_EQ(mute_shown(0), 14);
  // A Solo click now starts a solo afresh rather than ending the old one.
  click_at(strip_x(9) + 18, 525);
  EXPECT_EQ(views::mixer_solo_on, 1);
  EXPECT_EQ(ssc[0].play, 0);
  // Nothing was sent since the new song, so the old value goes out again.
  sent.clear();
  drag_slide(2, -40);
  EXPECT_EQ(sent, cc(2, 7, 60));
}

TEST_F(Mixer, MetersFollowTheSchedulersNotes) {
  views::clear_led_flags();
  engine::led_flag& l = engine::ledf[5];
  l.level = 5;
  l.on_time = 100;
  const int x = strip_x(5) + 18;
  auto segs = [&] {
    int n = 0;
    for (int g = 0; g < 8; ++g) n += at(x, 830 + 8 * g + 4) != 15;
    return n;
  };
  store::now_time = 99;
  views::slider_follow(true);
  EXPECT_EQ(segs(), 0);
  store::now_time = 100;
  views::slider_follow(false);  // no LED flag: the meters wait
  EXPECT_EQ(segs(), 0);
  views::slider_follow(true);
  EXPECT_EQ(segs(), 5);
  EXPECT_EQ(at(x, 830 + 2), 2);
  EXPECT_EQ(l.on_time, 9999999u);

  // After the note-off one segment goes per flag, then the off is done.
  l.off_time = 200;
  store::now_time = 150;
  views::check_leds();
  EXPECT_EQ(segs(), 5);
  store::now_time = 200;
  for (int left = 4; left >= 0; --left) {
    views::check_leds();
    EXPECT_EQ(segs(), left);
  }
  views::check_leds();
  EXPECT_EQ(l.off_time, 9999999u);

  // A louder note raises the bar in one go; the clear takes it away.
  l.level = 7;
  l.on_time = 300;
  store::now_time = 300;
  views::check_leds();
  EXPECT_EQ(segs(), 7);
  EXPECT_EQ(at(x, 830 + 8 * 6 + 4), 4);
  views::clear_led_flags();
  EXPECT_EQ(segs(), 0);
  EXPECT_EQ(l.on_time, 0xFFFFFFFFu);
  views::check_leds();
  EXPECT_EQ(segs(), 0);

  // Not on screen, the mixer draws nothing.
  core::screen_view = 0;
  l.on_time = 400;
  store::now_time = 400;
  views::slider_follow(true);
  EXPECT_EQ(segs(), 0);
}

TEST_F(Mixer, ControllersPlayedByTheSchedulerRedrawOneControlAPass) {
  engine::vol_change[3] = 40;
  engine::pan_change[3] = 127;
  engine::chorus_change[8] = 20;
  views::slider_follow(false);
  EXPECT_EQ(ssc[3].volume, 40);
  EXPECT_EQ(slide_colour_shown(3), 0);
  EXPECT_EQ(ssc[3].pan, 64);
  EXPECT_EQ(engine::vol_change[3], 0);
  EXPECT_EQ(engine::pan_change[3], 127);
  EXPECT_EQ(ssc[8].chorus, 20);
  views::slider_follow(false);
  EXPECT_EQ(ssc[3].pan, 127);
  EXPECT_EQ(engine::pan_change[3], 0);
  EXPECT_TRUE(near(strip_x(3) + 21 + 12, 600 - 9, 0));
  EXPECT_TRUE(sent.empty());
}

TEST_F(Mixer, InitalizeSendsEveryChannelsSettingsOnlyWhileStopped) {
  ssc[2].volume = 90;
  ssc[15].chorus = 33;
  engine::PLAY_RECORD = engine::kPlaying;
  click_at(1200, 600);
  EXPECT_TRUE(sent.empty());
  engine::PLAY_RECORD = 0;
  click_at(1200, 600);
  ASSERT_EQ(sent.size(), 16u * 12u);
  std::vector<int> want;
  for (int ch = 0; ch < 16; ++ch) {
    const store::channel_strip& s = ssc[ch];
    for (auto [c, v] :
         {std::pair{7, int(s.volume)}, {10, int(s.pan)}, {91, int(s.reverb)}, {93, int(s.chorus)}})
      for (int b : cc(ch, c, v)) want.push_back(b);
  }
  EXPECT_EQ(sent, want);
  EXPECT_EQ(at(1200, 590), 15);  // plain again
  // The volumes are now what the synthesizer has: the same value sends nothing.
  sent.clear();
  drag_slide(2, 0);
  drag_at(strip_x(2) + 10, views::slide_y(90) + 10, strip_x(2) + 10, views::slide_y(90) + 10);
  EXPECT_TRUE(sent.empty());
}

TEST_F(Mixer, SnapshotIntoAnEmptyTrackCreatesItWithSixtyFourControllers) {
  ssc[0].volume = 77;
  ssc[9].reverb = 40;
  store::now_time = 480;  // 2:01:000
  store::current_track = 1;
  engine::PLAY_RECORD = engine::kPlaying;
  click_at(1200, 525);
  EXPECT_EQ(store::sd.tracks[1].start_td, nullptr);
  engine::PLAY_RECORD = 0;
  click_at(1200, 525);
  const store::track_rec& t = store::sd.tracks[1];
  ASSERT_NE(t.start_td, nullptr);
  ASSERT_EQ(t.num_events, 65u);
  const int controllers[4] = {7, 10, 91, 93};
  for (int i = 0; i < 64; ++i) {
    const store::event_rec& e = t.start_td[i];
    const int ch = i % 16, c = controllers[i / 16];
    EXPECT_EQ(e.time, 480u) << i;
    EXPECT_EQ(e.status, 0xB0 | ch) << i;
    EXPECT_EQ(e.data1, c) << i;
    const store::channel_strip& s = ssc[ch];
    EXPECT_EQ(e.data2, c == 7 ? s.volume : c == 10 ? s.pan : c == 91 ? s.reverb : s.chorus) << i;
  }
  EXPECT_EQ(t.start_td[64].status, store::kEndOfTrack);
  EXPECT_GE(store::sd.highest_time, 480u);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo SNAPSHOT  ALT-Z or F2");
  // Undo takes the new track away again.
  edit::undo();
  EXPECT_EQ(store::sd.tracks[1].start_td, nullptr);
  EXPECT_TRUE(sent.empty());
}

TEST_F(Mixer, SnapshotOverATrackWithEventsAsksWhereToGo) {
  ASSERT_EQ(store::create_new_track(1), 0);
  store::event_rec n{0, 60, 0x90, 60, 100};
  ASSERT_EQ(store::insert_event(store::sd.tracks[1].end_td, &n, 1), 0);
  ASSERT_EQ(store::create_new_track(2), 0);
  store::find_highest_time();
  store::current_track = 1;
  store::now_time = 240;

  // Cancel: nothing changes.
  then_key(ui_test::kEsc);
  click_at(1200, 525);
  EXPECT_EQ(store::sd.tracks[1].num_events, 2u);
  EXPECT_EQ(store::sd.tracks[3].start_td, nullptr);

  // OK keeps "Place in next empty track": track 3, as 2 holds its end.
  then_key(ui_test::kEnter);
  click_at(1200, 525);
  EXPECT_EQ(store::sd.tracks[1].num_events, 2u);
  ASSERT_NE(store::sd.tracks[3].start_td, nullptr);
  EXPECT_EQ(store::sd.tracks[3].num_events, 65u);
  EXPECT_EQ(store::sd.tracks[3].start_td[0].time, 240u);
  EXPECT_EQ(ran_dry(), 0);

  // Merge: the controllers go in before the first event not before the
  // now time, and Undo gives the track back as it was.
  store::event_rec later{480, 60, 0x90, 62, 100};
  ASSERT_EQ(store::insert_event(store::sd.tracks[1].end_td, &later, 1), 0);
  then([] {
    const box_at b = dialog(700, 400);
    const ui::popup_item& merge = ui::rec_choices_struct[2];
    click(b.left + merge.x + 10, b.bottom + merge.y + 10);
  });
  then_key(ui_test::kEnter);
  click_at(1200, 525);
  const store::track_rec& t = store::sd.tracks[1];
  ASSERT_EQ(t.num_events, 3u + 64u);
  EXPECT_EQ(t.start_td[0].status, 0x90);
  for (int i = 1; i <= 64; ++i) EXPECT_EQ(t.start_td[i].time, 240u) << i;
  EXPECT_EQ(t.start_td[1].status, 0xB0);
  EXPECT_EQ(t.start_td[64].data1, 93);
  EXPECT_EQ(t.start_td[65].time, 480u);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo SNAPSHOT  ALT-Z or F2");
  edit::undo();
  EXPECT_EQ(store::sd.tracks[1].num_events, 3u);
  EXPECT_EQ(ran_dry(), 0);

  // No empty track from the current one up: the general error, nothing made.
  for (int track = 70; track <= 72; ++track) ASSERT_EQ(store::create_new_track(track), 0);
  store::current_track = 70;
  then_key(ui_test::kEnter);
  click_at(1200, 525);
  EXPECT_EQ(ran_dry(), 1);  // the error box, closed
  for (int track = 70; track <= 72; ++track) EXPECT_EQ(store::sd.tracks[track].num_events, 1u);
}

}  // namespace

namespace {

// Three-byte messages the tick sent, kept without allocating.
constexpr int kMaxMessages = 8192;
std::array<std::atomic<uint32_t>, kMaxMessages> messages;
std::atomic<int> message_count{0};
uint8_t partial[3];
int partial_len = 0;

void catch_message(int b) {
  if (b & 0x80) partial_len = 0;
  if (partial_len < 3) partial[partial_len++] = uint8_t(b);
  if (partial_len != 3) return;
  const int i = message_count.load(std::memory_order_relaxed);
  if (i >= kMaxMessages) return;
  messages[i].store(uint32_t(partial[0]) << 16 | uint32_t(partial[1]) << 8 | partial[2],
                    std::memory_order_relaxed);
  message_count.store(i + 1, std::memory_order_release);
}

// The mixer while the real clock plays notes on channels 1 and 3.
class MixerWhilePlaying : public Mixer {
 protected:
  void SetUp() override {
    Mixer::SetUp();
    for (int track : {1, 2}) {
      ASSERT_EQ(store::create_new_track(track), 0);
      const uint8_t status = track == 1 ? 0x90 : 0x92;
      for (int i = 0; i < 2000; ++i) {
        store::event_rec e{uint32_t(12 * i), 6, status, 60, 100};
        ASSERT_EQ(store::insert_event(store::sd.tracks[track].end_td, &e, track), 0);
      }
      store::sd.tracks[track].end_td->time = 12 * 2000;
    }
    store::find_highest_time();
    message_count = 0;
    partial_len = 0;
    engine::midi_out = catch_message;
    engine::midi_in = +[] { return -1; };
    engine::METRO = 0;
    engine::clock_init();
    engine::set_tempo(240);
    store::now_time = 0;
    engine::clear_off_stack();
    engine::clear_program_change();
    engine::clear_did_event_occur();
    engine::clear_event_to_play();
    engine::eot_reached = 0;
    engine::last_time = 0;
    engine::find_now_time_in_all_tracks();
    engine::set_sound_delay(1);
    engine::PLAY_RECORD.store(engine::kPlaying, std::memory_order_release);
  }
  void TearDown() override {
    engine::stop_tick_play();
    engine::clock_end();
    engine::clear_off_stack();
    engine::midi_in = interface::get_a_byte;
    Mixer::TearDown();
  }

  static int count() { return message_count.load(std::memory_order_acquire); }
  // Waits (two seconds at most) for a message after `from` that `want` accepts.
  static bool later(int from, const std::function<bool(uint32_t)>& want) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int i = from; std::chrono::steady_clock::now() < until;) {
      if (i < count()) {
        if (want(messages[i++].load(std::memory_order_relaxed))) return true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return false;
  }
  static bool note_on(uint32_t m, int ch) { return m >> 16 == uint32_t(0x90 | ch) && (m & 0xFF); }
};

TEST_F(MixerWhilePlaying, MovesReachTheWireAndMuteSilencesTheChannel) {
  ASSERT_TRUE(later(0, [](uint32_t m) { return note_on(m, 2); })) << "nothing played";

  int from = count();
  drag_slide(0, 20);
  drag_at(strip_x(2) + 21, 600, strip_x(2) - 300, 600);
  EXPECT_TRUE(later(from, [](uint32_t m) { return m == 0xB00778; }));
  EXPECT_TRUE(later(from, [](uint32_t m) { return m == 0xB20A00; }));
  EXPECT_TRUE(sent.empty());

  // Mute channel 3: once what was chosen has gone, only channel 1 sounds.
  click_at(strip_x(2) + 18, 460);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  from = count();
  EXPECT_TRUE(later(from, [](uint32_t m) { return note_on(m, 0); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = from; i < count(); ++i) EXPECT_FALSE(note_on(messages[i], 2));
  // Solo on channel 3 turns it round.
  click_at(strip_x(2) + 18, 525);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  from = count();
  EXPECT_TRUE(later(from, [](uint32_t m) { return note_on(m, 2); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = from; i < count(); ++i) EXPECT_FALSE(note_on(messages[i], 0));

  // The meter of the playing channel shows the notes' level (velocity 100).
  store::now_time = 12 * 2000;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (views::led_shown[2] != 6 && std::chrono::steady_clock::now() < until) {
    views::slider_follow(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(views::led_shown[2], 6);
}

}  // namespace
