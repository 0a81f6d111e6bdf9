// The velocity, pitch-bend and controller views: where the values are
// drawn, lines drawn with the mouse setting velocities or replacing records
// by ramps with Undo, the "Del" strip, the controller chooser, zoom and the
// time keys.
#include "editors/control.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "app/kb_mse.h"
#include "app/orvindal.h"
#include "core/screen.h"
#include "editors/control_impl.h"
#include "engine/ctimer.h"
#include "support/edit_fixture.h"
#include "toolkit/text.h"
#include "ui/scrlbars.h"

namespace {

using namespace editors;
using store::event_rec;
using store::sd;
using storetest::records_of;

class ControlTest : public edit_test::EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    clear(15);
    core::dflt_fh = toolkit::kDefaultFont;
    core::note_fh = toolkit::open_mem_font(&toolkit::font_note20);
    ASSERT_NE(core::note_fh, 0);
    engine::PLAY_RECORD = 0;
    control_zoom_factor = 2;  // 256 units a measure, 4 measures a page
    controller_type = 1;
    for (int v = kVelocityView; v <= kControlView; ++v) app::view_handler[v] = control_view_handler;
    // Track 1 on channel 3: notes, modulation, volume, sustain and bends.
    fill(1, {{0, 100, 0x92, 60, 100},
             {0, 0, 0xB2, 1, 10},
             {240, 100, 0x92, 62, 50},
             {480, 0, 0xB2, 1, 50},
             {480, 100, 0x92, 64, 20},
             {600, 0, 0xB2, 7, 90},
             {720, 0, 0xE2, 0, 96},
             {960, 0, 0xB2, 1, 70},
             {2400, 0, 0xB2, 1, 30}});
    store::current_track = 1;
    storetest::messages.clear();
    toolkit::mouse_set_crsr(px(100), py(100));
  }
  void TearDown() override {
    for (int v = kVelocityView; v <= kControlView; ++v) app::view_handler[v] = nullptr;
    ui::pop_horz_scroll_hot_spots();
    engine::PLAY_RECORD = 0;
    core::screen_view = 0;
    EditTest::TearDown();
  }

  static uint8_t at(int lx, int ly) { return pix(px(lx), py(ly)); }
  static void pump() {
    for (int i = 0; i < 20; ++i) app::main_loop_step();
  }
  // The logical point the view sees for a point sent as screen pixels.
  static std::pair<int, int> seen(int lx, int ly) {
    toolkit::coor_pt p{int16_t(px(lx)), int16_t(py(ly)), 0, 0};
    toolkit::convert_coor_pt(&p, toolkit::kScreenToLogical);
    return {p.lx, p.ly};
  }
  static void drag_at(int x1, int y1, int x2, int y2) {
    drag(x1, y1, x2, y2);
    pump();
  }
  static void click_at(int lx, int ly) {
    click(lx, ly);
    pump();
  }
  static std::vector<event_rec> kind(int status_high, int data1 = -1) {
    std::vector<event_rec> out;
    for (const event_rec& e : records_of(1))
      if ((e.status & 0xF0) == status_high && (data1 < 0 || e.data1 == data1)) out.push_back(e);
    return out;
  }
};

TEST_F(ControlTest, GridConversionsFollowThePageAndTheZoom) {
  struct {
    int zoom;
    int32_t first;
    uint32_t ticks;
    int x;
  } cases[] = {
      {2, 1, 0, 100},    {2, 1, 480, 356},  {2, 1, 240, 228}, {2, 3, 960, 100},
      {2, 3, 1200, 228}, {0, 1, 479, 1121}, {6, 1, 960, 132},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " ticks " << c.ticks);
    control_zoom_factor = int16_t(c.zoom);
    first_vel_measure = c.first;
    pix_per_tick = float(zt[c.zoom].units) / 480.0f;
    EXPECT_EQ(ticks_to_grid(c.ticks), c.x);
    EXPECT_NEAR(double(grid_to_ticks(c.x)), double(c.ticks), 1.0);
  }
  // Left of the graph is the page's first tick.
  first_vel_measure = 3;
  EXPECT_EQ(grid_to_ticks(40), 960u);
  EXPECT_EQ(convert_pitch_bend_value({0, 0, 0xE0, 0x7F, 0x7F}), 16383);
  EXPECT_EQ(convert_pitch_bend_value({0, 0, 0xE0, 0, 64}), 8192);
}

TEST_F(ControlTest, VelocityViewDrawsABarPerNote) {
  draw_velocity_view();
  EXPECT_EQ(core::screen_view, kVelocityView);
  EXPECT_EQ(first_vel_measure, 1);
  // Bars at 100 (100), 228 (50) and 356 (20), capped at 280 + 4v.
  struct {
    int x, vel;
  } bars[] = {{100, 100}, {228, 50}, {356, 20}};
  for (const auto& b : bars) {
    SCOPED_TRACE(b.x);
    const int top = 280 + 4 * b.vel;
    EXPECT_EQ(at(b.x, top - 8), kGraphColour);
    EXPECT_EQ(at(b.x + 4, top), kGraphColour);
    EXPECT_NE(at(b.x, top + 10), kGraphColour);
  }
  // Controller records draw nothing here; the tool bar says "Vel".
  EXPECT_NE(at(676, 300), kGraphColour);
  EXPECT_TRUE(shows_text(225, 895, 0, 15, "Vel"));
  EXPECT_TRUE(shows_text(15, 865, 0, 15, "0001:01:000"));
  EXPECT_TRUE(shows_text(311, 865, 0, 15, "IN"));
  EXPECT_FALSE(ui::v_bar.shown);
  // The measure numbers of the page.
  EXPECT_TRUE(shows_text(80, 236, 0, 15, "  1"));
  EXPECT_TRUE(shows_text(80 + 3 * 256, 236, 0, 15, "  4"));
}

TEST_F(ControlTest, ALineSetsTheVelocitiesUnderItWithUndo) {
  draw_velocity_view();
  // From bottom left to top right over the three notes.
  drag_at(100, 300, 400, 700);
  const auto notes = kind(0x90);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_LT(notes[0].data2, notes[1].data2);
  EXPECT_LT(notes[1].data2, notes[2].data2);
  // The line's own height over each note, a quarter of it above 280.
  auto [x1, y1] = seen(100, 300);
  auto [x2, y2] = seen(400, 700);
  const float slope = float(y2 - y1) / float(x2 - x1);
  const float icpt = float(y1) - float(x1) * slope;
  for (const event_rec& n : notes) {
    const int y = int(float(ticks_to_grid(n.time)) * slope + icpt);
    EXPECT_EQ(n.data2, (y - 280) / 4);
  }
  EXPECT_STREQ(edit::undo_menu_text(), "Undo VELOCITY  ALT-Z or F2");
  // The bars follow: the first one now ends low.
  EXPECT_NE(at(100, 500), kGraphColour);
  EXPECT_EQ(records_of(1).size(), 9u);

  // A line below 284 sets 1, not 0; one only to the right of the last note
  // leaves it alone.
  drag_at(96, 282, 300, 282);
  EXPECT_EQ(kind(0x90)[0].data2, 1);
  EXPECT_EQ(kind(0x90)[1].data2, 1);
  EXPECT_EQ(kind(0x90)[2].data2, notes[2].data2);

  edit::undo();
  EXPECT_EQ(kind(0x90)[0].data2, notes[0].data2);
}

TEST_F(ControlTest, AClickWithoutMovingChangesNothing) {
  draw_velocity_view();
  const std::string before = song_bytes();
  click_at(200, 500);
  EXPECT_EQ(song_bytes(), before);
  draw_control_view();
  click_at(200, 500);
  click_at(200, 820);  // the strip
  // Right of the graph nothing starts, even a drag back over it.
  drag_at(1160, 500, 300, 500);
  drag_at(1160, 825, 300, 825);
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(ControlTest, ControllerViewDrawsTheChosenControllerAsSteps) {
  draw_control_view();
  EXPECT_TRUE(shows_text(1050, 880, 0, 15, "1 MODWHEEL"));
  EXPECT_TRUE(shows_text(225, 895, 0, 15, "Val"));
  EXPECT_TRUE(shows_text(25, 815, 0, 15, "Del"));
  // 10 from the start to 480 (x 356), then 50 to 960 (x 612), then 70 to
  // the page's end (the record at 2400 lies past the page).
  EXPECT_EQ(at(200, 320), kGraphColour);
  EXPECT_EQ(at(356, 400), kGraphColour);
  EXPECT_EQ(at(500, 480), kGraphColour);
  EXPECT_EQ(at(800, 560), kGraphColour);
  EXPECT_EQ(at(1140, 560), kGraphColour);
  // Volume at 600 is not drawn.
  EXPECT_NE(at(420, 640), kGraphColour);

  // The next page starts at the value in force: 70.
  store::now_time = 1920;
  draw_control_view();
  EXPECT_EQ(first_vel_measure, 5);
  EXPECT_EQ(first_control_val[1], 70);
  EXPECT_EQ(at(150, 560), kGraphColour);
  // 30 at 2400 (x 356), where the track ends: nothing after it.
  EXPECT_EQ(at(356, 480), kGraphColour);
  EXPECT_NE(at(500, 400), kGraphColour);
  EXPECT_NE(at(500, 560), kGraphColour);
}

TEST_F(ControlTest, PitchBendViewCentresAt8192AndEndsAtTheTracksEnd) {
  draw_pitch_bend_view();
  EXPECT_EQ(core::screen_view, kPitchBendView);
  EXPECT_EQ(first_pb_val, 8192);
  // 8192 until 720 (x 484), then 96 * 128 = 12288 up to the end record at
  // 2400, which lies on the page (x 1380 is past the graph, so 1150).
  const int centre = 280 + int(8192 * 0.032f);
  const int high = 280 + int(12288 * 0.032f);
  EXPECT_EQ(at(300, centre), kGraphColour);
  EXPECT_EQ(at(484, (centre + high) / 2), kGraphColour);
  EXPECT_EQ(at(800, high), kGraphColour);
  EXPECT_TRUE(shows_text(10, 274, 0, 15, "-8000"));

  // On a page where the track ends, the line stops there.
  control_zoom_factor = 3;  // 8 measures, 128 units each
  draw_pitch_bend_view();
  const int end_x = ticks_to_grid(2400);
  EXPECT_EQ(end_x, 740);
  EXPECT_EQ(at(end_x - 10, high), kGraphColour);
  EXPECT_NE(at(end_x + 10, high), kGraphColour);
}

// A page far into a long track starts at the values of the records before
// it, also after the track changes before the page and when it lies out of
// time order.
TEST_F(ControlTest, APageFarIntoALongTrackStartsAtTheValuesBeforeIt) {
  store::free_event_array();
  ASSERT_EQ(store::alloc_event_array_records(40'000), 1);
  store::init_new_seq();
  std::mt19937 rng(7);
  std::vector<event_rec> recs;
  uint32_t time = 0;
  for (int i = 0; i < 30'000; ++i) {
    time += rng() % 20;
    const uint8_t v = uint8_t(rng() % 128);
    switch (rng() % 8) {
      case 0:
        recs.push_back({time, 0, 0xE0, uint8_t(rng() % 128), v});
        break;
      case 1:
        recs.push_back({time, 0, 0xB0, 1, v});
        break;
      case 2:
        recs.push_back({time, 0, 0xB1, uint8_t(rng() % 128), v});
        break;
      default:
        recs.push_back({time, 60, 0x90, 60, v});
        break;
    }
  }
  ASSERT_EQ(store::create_new_track(1), 0);
  ASSERT_EQ(store::insert_events(sd.tracks[1].end_td, recs.data(), uint32_t(recs.size()), 1), 0);
  store::find_highest_time();
  store::current_track = 1;
  // The values of the records before the first one at or after the page.
  auto expect_values = [](const char* when) {
    const uint32_t start = uint32_t(first_vel_measure - 1) * uint32_t(store::tpm);
    int32_t pb = 8192;
    int16_t control[128] = {};
    for (const event_rec& r : records_of(1)) {
      if (r.time >= start) break;
      if ((r.status & 0xF0) == 0xE0) pb = convert_pitch_bend_value(r);
      if ((r.status & 0xF0) == 0xB0) control[r.data1] = r.data2;
    }
    EXPECT_EQ(first_pb_val, pb) << when << " at measure " << first_vel_measure;
    for (int c = 0; c < 128; ++c)
      ASSERT_EQ(first_control_val[c], control[c]) << when << " controller " << c;
  };
  auto pages = [&](const char* when) {
    for (uint32_t at : {0u, 700u, sd.highest_time / 3, sd.highest_time / 2, sd.highest_time - 1,
                        sd.highest_time + 5000}) {
      store::now_time = at;
      draw_pitch_bend_view();
      expect_values(when);
    }
  };
  pages("as made");
  // A bend and a controller put in near the start, both before every page
  // but the first.
  const event_rec bend{1, 0, 0xE0, 0, 127}, volume{1, 0, 0xB0, 7, 33};
  ASSERT_EQ(store::insert_event(sd.tracks[1].start_td + 1, &bend, 1), 0);
  ASSERT_EQ(store::insert_event(sd.tracks[1].start_td + 1, &volume, 1), 0);
  store::find_highest_time();
  pages("after inserting");
  // A record's time written in place: the track is out of order.
  sd.tracks[1].start_td[20'000].time = 5;
  store::testall("control_test", "TEST", 1);
  pages("out of order");
}

// Deleting a range's records of a kind in one move leaves what deleting
// them one at a time left: in a track in time order and out of it (where
// the walk stops at the first record past the range).
TEST_F(ControlTest, ARangeDeletedInOneMoveIsTheRangeDeletedRecordByRecord) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    store::init_new_seq();
    std::vector<event_rec> recs;
    uint32_t time = 0;
    for (int i = 0, n = int(rng() % 60); i < n; ++i) {
      time += rng() % 50;
      // Now and then a record out of time order.
      const uint32_t at = rng() % 10 == 0 ? uint32_t(rng() % (time + 1)) : time;
      static const uint8_t kinds[][2] = {{0x90, 60}, {0xB0, 1}, {0xB0, 7}, {0xE0, 0}};
      const auto& k = kinds[rng() % 4];
      recs.push_back({at, 10, k[0], k[1], uint8_t(rng() % 128)});
    }
    store::current_track = 1;
    if (!recs.empty()) fill(1, recs);
    const uint32_t t1 = rng() % (time + 20), t2 = t1 + rng() % 400;
    const int controller = rng() % 2 ? kPitchBend : int(1 + (rng() % 2) * 6);
    // The walk from the first record not before t1, to the first after t2.
    std::vector<event_rec> expected = records_of(1);
    size_t i = 0;
    while (i < expected.size() && expected[i].time < t1) ++i;
    for (; i < expected.size() && expected[i].time <= t2;) {
      if (expected[i].time >= t1 && cv::is_kind(expected[i], controller))
        expected.erase(expected.begin() + ptrdiff_t(i));
      else
        ++i;
    }
    cv::delete_range(t1, t2, controller);
    const std::vector<event_rec> got = records_of(1);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t j = 0; j < got.size(); ++j)
      ASSERT_EQ(std::memcmp(&got[j], &expected[j], sizeof(event_rec)), 0) << "record " << j;
    EXPECT_EQ(storetest::layout_fault(), "");
  }
}

TEST_F(ControlTest, AFlatLineReplacesTheControllersRecordsByOne) {
  draw_control_view();
  // Value 64 (y 536) over the first two measures; volume there stays.
  drag_at(100, 536, 612, 536);
  const auto mod = kind(0xB0, 1);
  auto [x2, _] = seen(612, 536);
  ASSERT_GE(mod.size(), 2u);
  EXPECT_EQ(mod[0].time, 0u);
  EXPECT_EQ(mod[0].data2, 64);
  EXPECT_EQ(mod[0].status, 0xB2);  // the track's channel
  EXPECT_EQ(mod[0].duration, 0);
  // Only records past the line's end remain after it.
  for (size_t i = 1; i < mod.size(); ++i) EXPECT_GT(mod[i].time, grid_to_ticks(x2));
  EXPECT_EQ(kind(0xB0, 7).size(), 1u);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo CONTROL   ALT-Z or F2");
  EXPECT_EQ(at(300, 536), kGraphColour);

  edit::undo();
  EXPECT_EQ(kind(0xB0, 1).size(), 4u);
  EXPECT_EQ(kind(0xB0, 1)[0].data2, 10);
}

TEST_F(ControlTest, ARisingLineIsARampOfDifferentValues) {
  draw_control_view();
  drag_at(100, 280, 356, 480);  // 0 to 50 over the first measure
  const auto mod = kind(0xB0, 1);
  auto [sx, sy] = seen(356, 480);
  ASSERT_GT(mod.size(), 10u);
  for (size_t i = 1; i < mod.size(); ++i) {
    if (mod[i].time > grid_to_ticks(sx)) break;
    EXPECT_GT(mod[i].data2, mod[i - 1].data2);
    EXPECT_GT(mod[i].time, mod[i - 1].time);
  }
  EXPECT_EQ(mod[0].data2, 0);
  EXPECT_LE(std::abs(int(mod[0].time)), 0);
  (void)sy;
}

TEST_F(ControlTest, ASwitchControllerTakesOneRecordByTheLeftEnd) {
  struct {
    int y1, y2;
    int value;
  } cases[] = {{600, 300, 127}, {500, 790, 0}, {536, 536, 0}, {541, 300, 127}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y1);
    controller_type = 64;
    draw_control_view();
    EXPECT_TRUE(shows_text(1050, 880, 0, 15, "64 SUSTAIN"));
    drag_at(612, c.y1, 1000, c.y2);
    const auto sus = kind(0xB0, 64);
    ASSERT_EQ(sus.size(), 1u);
    EXPECT_EQ(sus[0].time, grid_to_ticks(seen(612, 0).first));
    EXPECT_EQ(sus[0].data2, c.value);
    edit::undo();
    EXPECT_EQ(kind(0xB0, 64).size(), 0u);
  }
}

TEST_F(ControlTest, APitchBendAlongTheBottomStoresZeroSplitInSevenBits) {
  draw_pitch_bend_view();
  // A press lies above the bottom: drawn from the right down to below
  // the graph, the left end is held at the bottom.
  drag_at(1000, 282, 612, 200);
  const auto pb = kind(0xE0);
  ASSERT_GE(pb.size(), 2u);  // the bend at 720 is left of the line
  EXPECT_EQ(pb[0].time, 720u);
  EXPECT_EQ(pb[1].time, grid_to_ticks(seen(612, 0).first));
  EXPECT_EQ(pb[1].status, 0xE2);
  EXPECT_EQ(pb[1].data1, 0);
  EXPECT_EQ(pb[1].data2, 0);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo P BEND    ALT-Z or F2");

  // A line from the bottom to the top: 14-bit values in both bytes, rising.
  drag_at(612, 280, 1100, 800);
  std::vector<int> values;
  for (const event_rec& e : kind(0xE0))
    if (e.time >= 960) values.push_back(e.data2 * 128 + e.data1);
  ASSERT_GT(values.size(), 20u);
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
  EXPECT_GT(values.back(), 16000);
  bool low_bits_used = false;
  for (const event_rec& e : kind(0xE0)) low_bits_used |= e.data1 != 0;
  EXPECT_TRUE(low_bits_used);
}

TEST_F(ControlTest, TheDelStripDeletesOnlyTheViewsKindInItsRange) {
  draw_control_view();
  // From x 300 (tick 375) to 1000 (tick 1687): modulation at 480 and 960
  // go; volume at 600, the bend and notes stay.
  drag_at(300, 825, 1000, 825);
  std::vector<uint32_t> left;
  for (const event_rec& e : kind(0xB0, 1)) left.push_back(e.time);
  EXPECT_EQ(left, (std::vector<uint32_t>{0, 2400}));
  EXPECT_EQ(kind(0xB0, 7).size(), 1u);
  EXPECT_EQ(kind(0xE0).size(), 1u);
  EXPECT_EQ(kind(0x90).size(), 3u);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo DELETE    ALT-Z or F2");
  // The graph now holds 10 until the page's end.
  EXPECT_EQ(at(900, 320), kGraphColour);
  edit::undo();
  EXPECT_EQ(kind(0xB0, 1).size(), 4u);

  // Right to left in the pitch-bend view, and the box over the strip is
  // gone afterwards.
  draw_pitch_bend_view();
  drag_at(1000, 825, 300, 825);
  EXPECT_EQ(kind(0xE0).size(), 0u);
  EXPECT_EQ(kind(0xB0, 1).size(), 4u);
  EXPECT_EQ(at(600, 826), 15);
}

TEST_F(ControlTest, AFullArrayEndsTheRampKeepingWhatWasAdded) {
  // Room for five records, of which the deleted ones in the range give
  // two back (modulation at 480 and 960).
  std::vector<event_rec> filler(size_t(store::data_end - sd.next_free - 1 - 5),
                                event_rec{0, 0, 0xB0, 7, 100});
  fill(5, filler);
  draw_control_view();
  storetest::messages.clear();
  drag_at(300, 281, 1000, 790);
  EXPECT_EQ(count("out_of_array"), 1);
  EXPECT_EQ(sd.next_free, store::data_end);
  const auto mod = kind(0xB0, 1);
  ASSERT_EQ(mod.size(), 2u + 7u);  // 0 and 2400 stay, seven added
  for (size_t i = 2; i < 8; ++i) EXPECT_GT(mod[i].data2, mod[i - 1].data2);
  // The page is drawn again over where the banner stood.
  EXPECT_NE(at(342, 480), 0);
  EXPECT_NE(at(640, 526), 0);
}

TEST_F(ControlTest, TheSelectorArrowsStepThroughTheControllers) {
  draw_control_view();
  struct {
    int start, y, want;
    const char* shown;
  } cases[] = {
      {1, 900, 2, "  2 BREATH"},   {93, 895, 1, "1 MODWHEEL"},  {1, 880, 93, " 93 CHORUS"},
      {64, 880, 17, " 17 VECT Y"}, {11, 890, 16, " 16 VECT X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    controller_type = int16_t(c.start);
    draw_control_view();
    click_at(1240, c.y);
    EXPECT_EQ(controller_type, c.want);
    EXPECT_TRUE(shows_text(1050, 880, 0, 15, c.shown));
  }
  // The chosen controller's records are drawn: volume 90 from 600 (x 420).
  controller_type = 7;
  draw_control_view();
  EXPECT_EQ(at(800, 280 + 360), kGraphColour);
  EXPECT_EQ(at(300, 281), kGraphColour);
}

TEST_F(ControlTest, AControllerOffTheListIsAnInternalError) {
  controller_type = 5;
  draw_control_view();
  EXPECT_EQ(ran_dry(), 1);
  EXPECT_NE(at(200, 320), kGraphColour);
}

TEST_F(ControlTest, ARampOnAnEmptyTrackCreatesItAndUndoRemovesIt) {
  store::current_track = 2;
  draw_control_view();
  drag_at(100, 400, 612, 400);
  ASSERT_NE(sd.tracks[2].start_td, nullptr);
  ASSERT_EQ(records_of(2).size(), 1u);
  EXPECT_EQ(records_of(2)[0].data2, 30);
  // The track ends with its one record: the step rises at x 100 and stops.
  EXPECT_EQ(at(100, 340), kGraphColour);
  EXPECT_NE(at(300, 400), kGraphColour);
  edit::undo();
  EXPECT_EQ(sd.tracks[2].start_td, nullptr);
}

TEST_F(ControlTest, ZoomAndTimeKeysMoveThePointerAndThePage) {
  draw_control_view();
  click_at(330, 870);  // "IN": 1 measure of 512 units at zoom 1
  EXPECT_EQ(control_zoom_factor, 1);
  click_at(400, 870);
  click_at(400, 870);
  EXPECT_EQ(control_zoom_factor, 3);
  do_control_key(']');
  do_control_key(']');
  do_control_key(']');
  do_control_key(']');
  EXPECT_EQ(control_zoom_factor, 6);
  EXPECT_TRUE(shows_text(80, 236, 0, 15, "  1"));
  EXPECT_TRUE(shows_text(80 + 10 * 16, 236, 0, 15, " 11"));
  for (int i = 0; i < 6; ++i) do_control_key('[');
  EXPECT_EQ(control_zoom_factor, 0);

  // Zoom 2: four measures a page. Right steps a measure; the fourth step
  // scrolls the page by one.
  control_zoom_factor = 2;
  store::now_time = 100;
  draw_control_view();
  struct {
    int key;
    uint32_t now;
    int first, ptr;
  } steps[] = {
      {0x4D00, 480, 1, 1},  {0x4D00, 960, 1, 2},   {0x4D00, 1440, 1, 3},
      {0x4D00, 1920, 2, 3}, {0x7400, 6720, 12, 3}, {0x4B00, 6240, 12, 2},
      {0x7300, 1440, 4, 0}, {0x7300, 0, 1, 0},     {0x4F00, 2401, 3, 3},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << s.key << std::dec << " to " << s.now);
    do_control_key(s.key);
    EXPECT_EQ(store::now_time, s.now);
    EXPECT_EQ(first_vel_measure, s.first);
    EXPECT_EQ(measure_in_vel_page, s.ptr);
  }
  // The value of the controller at the new page start is the one drawn.
  EXPECT_EQ(first_control_val[1], 50);
  EXPECT_EQ(store::now_time, end_of(1));
}

TEST_F(ControlTest, PlaybackTurnsThePageAndRampsWaitForTheStop) {
  draw_pitch_bend_view();
  store::now_time = 960;
  control_follow_beat();
  EXPECT_EQ(measure_in_vel_page, 2);
  store::now_time = 1920;
  control_follow_beat();
  EXPECT_EQ(first_vel_measure, 5);
  EXPECT_EQ(measure_in_vel_page, 0);
  EXPECT_EQ(first_pb_val, 96 * 128);

  engine::PLAY_RECORD = 1;
  const std::string before = song_bytes();
  drag_at(100, 300, 500, 300);
  drag_at(100, 825, 500, 825);
  EXPECT_EQ(song_bytes(), before);
  // The now time is the transport's while it runs; zoom still works.
  do_control_key(0x4D00);
  EXPECT_EQ(store::now_time, 1920u);
  do_control_key(']');
  EXPECT_EQ(control_zoom_factor, 3);
  // Velocities change in place and are taken while playing.
  store::now_time = 0;
  draw_velocity_view();
  drag_at(96, 282, 300, 282);
  EXPECT_EQ(kind(0x90)[0].data2, 1);
  engine::PLAY_RECORD = 0;
}

TEST_F(ControlTest, TheReadoutFollowsTheMouse) {
  draw_control_view();
  toolkit::mouse_set_crsr(px(100 + 256 + 64 + 32), py(280 + 4 * 77 + 1));
  control_mouse_moved();
  EXPECT_TRUE(shows_text(15, 865, 0, 15, "0002:02:059"));
  EXPECT_TRUE(shows_text(220, 865, 0, 15, "77 "));
  draw_pitch_bend_view();
  toolkit::mouse_set_crsr(px(300), py(280));
  control_mouse_moved();
  EXPECT_TRUE(shows_text(15, 865, 0, 15, "0001:04:014"));
}

}  // namespace
