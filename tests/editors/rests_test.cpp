// The rest guesser: the rests it fills measures with in several meters,
// chords and notes carried over the bar line, re-guessing and deleting
// beside rests entered by hand, its limits and a full array, Undo, and the
// one-pass merge against inserting the rests one at a time.
#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/screen.h"
#include "edit/undo.h"
#include "editors/noteview.h"
#include "editors/nvformat.h"
#include "support/edit_fixture.h"
#include "toolkit/text.h"
#include "ui/dialogs.h"
#include "ui/scrlbars.h"

namespace {

using namespace editors;
using store::event_rec;
using store::sd;
using storetest::messages;
using storetest::note;
using storetest::records_of;

// A rest as the tests compare it: time, code (0 whole .. 4 sixteenth),
// staff pitch and duration (0 guessed, 1 entered).
using rest = std::tuple<uint32_t, int, int, int>;

event_rec entered_rest(uint32_t time, int code, uint8_t pitch) {
  return event_rec{time, 1, uint8_t(0xB0 | code), kRestMark, pitch};
}

class RestsTest : public edit_test::EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    core::dflt_fh = toolkit::kDefaultFont;
    store::current_track = 1;
    toolkit::mouse_set_crsr(px(100), py(100));
  }
  void TearDown() override {
    ui::pop_horz_scroll_hot_spots();
    core::screen_view = 0;
    ui::guess_rests_choice = 1;
    ui::delete_rests_choice = 0;
    EditTest::TearDown();
  }
  static void meter(int num, int den) {
    sd.numerator = int16_t(num);
    sd.denominator = int16_t(den);
    store::set_time_base();
  }
  // The notation view of track 1 holding `recs`.
  static void show(const std::vector<event_rec>& recs) {
    if (!recs.empty()) fill(1, recs);
    draw_note_view();
    messages.clear();
  }
  static std::vector<rest> rests_of(int track) {
    std::vector<rest> out;
    for (const event_rec& r : records_of(track))
      if ((r.status & 0xF0) == 0xB0 && r.data1 == kRestMark)
        out.emplace_back(r.time, r.status & 0x0F, r.data2, r.duration);
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<event_rec> others_of(int track) {
    std::vector<event_rec> out;
    for (const event_rec& r : records_of(track))
      if (!((r.status & 0xF0) == 0xB0 && r.data1 == kRestMark && r.duration == 0)) out.push_back(r);
    return out;
  }
  static bool same_records(const std::vector<event_rec>& a, const std::vector<event_rec>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), storetest::same);
  }
};

// Rest codes: 0 whole, 2 quarter, 3 eighth, 4 sixteenth. Guessed rests
// lie on pitch 71 (treble) and 52 (bass), whole rests on 74 and 53.
TEST_F(RestsTest, GapsOfEachMeasureAndStaffFillWithRests) {
  struct Case {
    const char* what;
    int num, den;
    std::vector<event_rec> notes;
    std::vector<rest> want;
  } cases[] = {
      {"a quarter on beat 1: three quarter rests, a whole rest in the bass",
       4,
       4,
       {note(0, 119, 72)},
       {{120, 2, 71, 0}, {240, 0, 53, 0}, {240, 2, 71, 0}, {360, 2, 71, 0}}},
      {"a quarter on the second sixteenth: a sixteenth rest before it",
       4,
       4,
       {note(30, 119, 72)},
       {{0, 4, 71, 0},
        {150, 4, 71, 0},
        {180, 3, 71, 0},
        {240, 0, 53, 0},
        {240, 2, 71, 0},
        {360, 2, 71, 0}}},
      {"an eighth on the third sixteenth and a note on beat 3",
       4,
       4,
       {note(60, 59, 72), note(240, 119, 74)},
       {{0, 3, 71, 0}, {120, 2, 71, 0}, {240, 0, 53, 0}, {360, 2, 71, 0}}},
      {"times round to the nearest sixteenth, 15 ticks down",
       4,
       4,
       {note(15, 119, 72), note(135, 100, 40)},
       {{0, 2, 52, 0},
        {120, 2, 71, 0},
        {210, 4, 52, 0},
        {240, 2, 52, 0},
        {240, 2, 71, 0},
        {360, 2, 52, 0},
        {360, 2, 71, 0}}},
      {"a chord: only its highest note sets where the rests go on",
       4,
       4,
       {note(0, 59, 79), note(0, 239, 72), note(0, 119, 76)},
       {{60, 3, 71, 0}, {120, 2, 71, 0}, {240, 0, 53, 0}, {240, 2, 71, 0}, {360, 2, 71, 0}}},
      {"a half from beat 4 carries a quarter into measure 2; measure 3 has a note",
       4,
       4,
       {note(360, 239, 72), note(960, 119, 72)},
       {{0, 2, 71, 0},
        {120, 2, 71, 0},
        {240, 0, 53, 0},
        {240, 2, 71, 0},
        {600, 2, 71, 0},
        {720, 0, 53, 0},
        {720, 2, 71, 0},
        {840, 2, 71, 0},
        {1080, 2, 71, 0},
        {1200, 0, 53, 0},
        {1200, 2, 71, 0},
        {1320, 2, 71, 0}}},
      {"an empty measure between two notes gets whole rests",
       4,
       4,
       {note(0, 480, 72), note(960, 480, 48)},
       {{240, 0, 53, 0}, {720, 0, 53, 0}, {720, 0, 74, 0}, {1200, 0, 74, 0}}},
      {"3/4: two quarter rests and a whole rest in the middle of the bar",
       3,
       4,
       {note(0, 119, 72)},
       {{120, 2, 71, 0}, {180, 0, 53, 0}, {240, 2, 71, 0}}},
      {"6/8: a dotted quarter leaves a quarter and an eighth rest",
       6,
       8,
       {note(0, 179, 72)},
       {{180, 0, 53, 0}, {180, 2, 71, 0}, {300, 3, 71, 0}}},
      {"a long note past the end of the track leaves nothing after it",
       4,
       4,
       {note(0, 960, 72), note(0, 200, 48)},
       {{180, 3, 52, 0}, {240, 2, 52, 0}, {360, 2, 52, 0}}},
      {"notes outside 21..108 and other records are no notes",
       4,
       4,
       {note(0, 480, 20), storetest::ctl(30), note(100, 30, 109)},
       {{240, 0, 53, 0}, {240, 0, 74, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::init_new_seq();
    meter(c.num, c.den);
    show(c.notes);
    guess_rests();
    EXPECT_EQ(rests_of(1), c.want);
    EXPECT_TRUE(same_records(others_of(1), c.notes));
    EXPECT_EQ(ran_dry(), 0);
    EXPECT_EQ(messages, std::vector<std::string>{});
  }
}

TEST_F(RestsTest, RestValuesForAGap) {
  struct Case {
    int num, den, position, count;
    std::vector<int16_t> codes;
  } cases[] = {
      {4, 4, 1, 16, {0}},        {4, 4, 1, 12, {2, 2, 2}},
      {4, 4, 2, 3, {4, 3}},      {4, 4, 3, 6, {3, 2}},
      {4, 4, 4, 2, {4, 4}},      {4, 4, 1, 3, {3, 4}},
      {4, 4, 1, 0, {}},          {3, 4, 1, 12, {0}},
      {2, 2, 5, 8, {2, 2}},      {2, 2, 3, 6, {3, 2}},
      {6, 8, 1, 6, {2, 3}},      {6, 8, 2, 3, {4, 3}},
      {24, 16, 1, 7, {2, 3, 4}}, {7, 4, 2, 27, {4, 3, 2, 2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.num << "/" << c.den << " at " << c.position << " for " << c.count);
    meter(c.num, c.den);
    draw_note_view();
    const int n = get_rest_value(c.position, c.count);
    EXPECT_EQ(std::vector<int16_t>(rest_list, rest_list + n), c.codes);
    EXPECT_EQ(rest_list[n], kListEnd);
  }
}

TEST_F(RestsTest, ReguessingAndDeletingLeaveEnteredRestsAndUndoRestoresTheTrack) {
  const std::vector<event_rec> notes = {note(0, 119, 72), entered_rest(120, 2, 71),
                                        note(480, 239, 50)};
  show(notes);
  guess_rests();
  const std::vector<rest> first = rests_of(1);
  EXPECT_EQ(first, (std::vector<rest>{{120, 2, 71, 0},
                                      {120, 2, 71, 1},
                                      {240, 0, 53, 0},
                                      {240, 2, 71, 0},
                                      {360, 2, 71, 0},
                                      {720, 0, 74, 0},
                                      {720, 2, 52, 0},
                                      {840, 2, 52, 0}}));
  EXPECT_EQ(std::string(edit::undo_menu_text()).rfind("Undo GUESS ", 0), 0u);
  guess_rests();
  EXPECT_EQ(rests_of(1), first);

  // The dialog's second choice takes the guessed rests out, and only them;
  // Undo brings them back.
  const std::string guessed = song_bytes();
  then_click_item(600, 350, ui::guess_struct[1]);
  then_key(ui_test::kEnter);
  run(do_guess_rests);
  EXPECT_EQ(rests_of(1), (std::vector<rest>{{120, 2, 71, 1}}));
  EXPECT_EQ(core::screen_view, kNoteView);
  EXPECT_TRUE(same_records(records_of(1), notes));
  EXPECT_EQ(std::string(edit::undo_menu_text()).rfind("Undo DELETE ", 0), 0u);
  edit::undo();
  EXPECT_EQ(song_bytes(), guessed);
  then_click_item(600, 350, ui::guess_struct[1]);
  then_key(ui_test::kEnter);
  run(do_guess_rests);
  EXPECT_EQ(rests_of(1), (std::vector<rest>{{120, 2, 71, 1}}));

  // The first choice guesses again, and Undo puts the track back as it
  // was before that guess, its end record included.
  const std::string before = song_bytes();
  then_click_item(600, 350, ui::guess_struct[0]);
  then_key(ui_test::kEnter);
  run(do_guess_rests);
  EXPECT_EQ(rests_of(1), first);
  edit::undo();
  EXPECT_EQ(song_bytes(), before);
  EXPECT_FALSE(edit::undo_available());
}

TEST_F(RestsTest, NothingToGuessOutsideTheViewOrWithoutNotes) {
  show({});  // track 1 holds no data
  guess_rests();
  EXPECT_EQ(sd.tracks[1].start_td, nullptr);
  ASSERT_EQ(store::create_new_track(1), 0);
  draw_note_view();
  const std::string empty = song_bytes();
  guess_rests();  // only the end record
  EXPECT_EQ(song_bytes(), empty);
  delete_rests(1);
  EXPECT_EQ(song_bytes(), empty);

  fill(1, {note(0, 119, 72)});
  const std::string one = song_bytes();
  core::screen_view = core::kTrackView;
  guess_rests();
  EXPECT_EQ(song_bytes(), one);
  EXPECT_EQ(ran_dry(), 0);
}

TEST_F(RestsTest, AStaffTooFullForAMeasureEndsTheGuessThere) {
  // Measure 1 is guessed; measure 2 holds 59 treble notes and stops the
  // guess with an error, measure 3 is left alone.
  std::vector<event_rec> notes = {note(0, 119, 72)};
  for (int i = 0; i < 59; ++i) notes.push_back(note(480 + uint32_t(i % 16) * 30, 29, 60 + i % 40));
  notes.push_back(note(960, 119, 72));
  show(notes);
  const std::string before = song_bytes();
  guess_rests();
  EXPECT_EQ(ran_dry(), 1) << "the general error box";
  EXPECT_EQ(rests_of(1), (std::vector<rest>{
                             {120, 2, 71, 0}, {240, 0, 53, 0}, {240, 2, 71, 0}, {360, 2, 71, 0}}));
  edit::undo();
  EXPECT_EQ(song_bytes(), before);

  // 58 notes fit, all of them in one column (more than the formatter's
  // column takes).
  notes.erase(notes.begin() + 1);
  for (event_rec& r : notes)
    if (r.time >= 480 && r.time < 960) r.time = 480;
  store::init_new_seq();
  show(notes);
  ran_dry() = 0;
  guess_rests();
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(rests_of(1), (std::vector<rest>{{120, 2, 71, 0},
                                            {240, 0, 53, 0},
                                            {240, 2, 71, 0},
                                            {360, 2, 71, 0},
                                            {510, 4, 71, 0},
                                            {540, 3, 71, 0},
                                            {600, 2, 71, 0},
                                            {720, 0, 53, 0},
                                            {720, 2, 71, 0},
                                            {840, 2, 71, 0},
                                            {1080, 2, 71, 0},
                                            {1200, 0, 53, 0},
                                            {1200, 2, 71, 0},
                                            {1320, 2, 71, 0}}));
}

TEST_F(RestsTest, AFifteenthCarriedNoteEndsTheMeasure) {
  // Fifteen treble notes run into measure 2; the bass note after them in
  // measure 1 is not taken, so the bass gets a whole rest there.
  std::vector<event_rec> notes;
  for (int i = 0; i < 15; ++i) notes.push_back(note(0, 600, uint8_t(65 + i)));
  notes.push_back(note(240, 119, 48));
  notes.push_back(note(960, 480, 72));
  show(notes);
  guess_rests();
  EXPECT_EQ(ran_dry(), 0);
  const std::vector<rest> want = {{240, 0, 53, 0}, {600, 2, 71, 0}, {720, 0, 53, 0},
                                  {720, 2, 71, 0}, {840, 2, 71, 0}, {1200, 0, 53, 0}};
  EXPECT_EQ(rests_of(1), want);

  // With fourteen the bass note counts.
  notes.erase(notes.begin());
  store::init_new_seq();
  show(notes);
  guess_rests();
  std::vector<rest> bass = {{0, 2, 52, 0}, {120, 2, 52, 0}, {360, 2, 52, 0}};
  std::vector<rest> fourteen(want.begin() + 1, want.end());
  fourteen.insert(fourteen.begin(), bass.begin(), bass.end());
  std::sort(fourteen.begin(), fourteen.end());
  EXPECT_EQ(rests_of(1), fourteen);
}

TEST_F(RestsTest, AFullArrayKeepsTheRestsThatFitAndRedrawsTheView) {
  show({note(0, 119, 72)});
  // Track 2 takes all but two records of the array.
  ASSERT_EQ(store::create_new_track(2), 0);
  std::vector<event_rec> filler(size_t(store::data_end - sd.next_free) - 2, storetest::ctl(0));
  ASSERT_EQ(store::insert_events(sd.tracks[2].end_td, filler.data(), uint32_t(filler.size()), 2),
            0);
  const std::string before = song_bytes();
  messages.clear();
  guess_rests();
  EXPECT_EQ(count("out_of_array"), 1);
  EXPECT_EQ(sd.next_free, store::data_end);
  // The first two in the order they are guessed: the treble's first two.
  EXPECT_EQ(rests_of(1), (std::vector<rest>{{120, 2, 71, 0}, {240, 2, 71, 0}}));
  EXPECT_EQ(end_of(1), 361u) << "raised by the rest that did not fit";
  EXPECT_EQ(core::screen_view, kNoteView);
  edit::undo();
  EXPECT_EQ(song_bytes(), before);
}

// The guess against inserting each rest by itself where the guesser's own
// steps say, on random tracks in and out of time order, with old guesses
// to remove, rests entered by hand, other records, chords, long notes and
// arrays that fill up.
class RestsModelTest : public RestsTest {
 protected:
  std::mt19937 rng;
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  std::vector<event_rec> random_track() {
    // Now and then a crowded second measure, with a staff too full to
    // guess.
    const bool crowded = pick(0, 5) == 0;
    std::vector<event_rec> recs(size_t(crowded ? 260 : pick(0, 160)));
    const int span = crowded ? 1439 : pick(1, 20) * 480;
    for (event_rec& r : recs) {
      const auto time = uint32_t(crowded && pick(0, 3) ? pick(480, 959) : pick(0, span));
      switch (pick(0, 9)) {
        case 0:
          r = entered_rest(time, pick(0, 4), uint8_t(pick(50, 74)));
          break;
        case 1:
          r = event_rec{time, 0, uint8_t(0xB0 | pick(0, 4)), kRestMark, 71};  // an old guess
          break;
        case 2:
          r = storetest::ctl(time, uint8_t(pick(0, 127)));
          break;
        default:
          r = note(time, uint16_t(pick(0, 9) ? pick(0, 300) : pick(0, 3000)),
                   uint8_t(pick(15, 115)));
      }
    }
    // Mostly in time order; chords are notes of one time.
    if (pick(0, 3))
      std::stable_sort(recs.begin(), recs.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return recs;
  }

  // Each rest goes in by itself before the first record not earlier than
  // it, and the scan position moves with the records it was on.
  static void guess_one_by_one() {
    store::track_rec& t = sd.tracks[1];
    for (event_rec* p = t.start_td; p != t.end_td;) {
      if ((p->status & 0xF0) == 0xB0 && p->data1 == kRestMark && p->duration == 0) {
        store::delete_event(p, 1);
      } else {
        ++p;
      }
    }
    tsix = int16_t(store::tpb / num_sub_beats);
    clear_extra_data();
    event_rec* scan = t.start_td;
    for (int m = 0; scan != t.end_td; ++m) {
      const int filled = fill_measure_data(&scan, m);
      if (filled == -1 || !insert_staff(meas_t, 0, m, scan) || !insert_staff(meas_b, 1, m, scan) ||
          filled == 1)
        return;
    }
  }
  // The rests of one staff's measure list; false when the array is full.
  static bool insert_staff(const m_rec* list, int staff, int m, event_rec*& scan) {
    int p = 1;
    for (const m_rec* e = list; e->start != kListEnd; ++e) {
      const int gap = e->start - p;
      if (gap < 0) continue;
      const int n = get_rest_value((p - 1) % num_sub_beats + 1, gap);
      for (int k = 0; k < n; ++k) {
        const int code = rest_list[k];
        const uint32_t time = uint32_t(m) * store::tpm +
                              (code == 0 ? store::tpm / 2u : uint32_t(p - 1) * uint32_t(tsix));
        const uint8_t pitch = staff ? (code ? 52 : 53) : (code ? 71 : 74);
        if (!insert_one(event_rec{time, 0, uint8_t(0xB0 | code), kRestMark, pitch}, scan))
          return false;
        p += code == 0 ? 16 : 16 >> code;
      }
      p = e->start + (e->length + 1) / tsix;
    }
    return true;
  }
  static bool insert_one(const event_rec& r, event_rec*& scan) {
    store::track_rec& t = sd.tracks[1];
    event_rec* at = t.start_td;
    while (at != t.end_td && at->time < r.time) ++at;
    if (store::insert_event(at, &r, 1) == -1) return false;
    if (at <= scan) ++scan;
    return true;
  }
};

TEST_F(RestsModelTest, TheGuessEqualsInsertingTheRestsOneByOne) {
  const int meters[][2] = {{4, 4}, {3, 4}, {6, 8}, {2, 2}, {7, 4}, {24, 16}};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    rng.seed(seed);
    const auto& mt = meters[pick(0, 5)];
    const std::vector<event_rec> track = random_track();
    const int room = pick(0, 3) ? 2000 : pick(0, 60);
    auto make_song = [&] {
      store::init_new_seq();
      meter(mt[0], mt[1]);
      fill(1, track);
      const uint32_t left = uint32_t(store::data_end - sd.next_free);
      if (left > uint32_t(room) + 1) {
        ASSERT_EQ(store::create_new_track(2), 0);
        std::vector<event_rec> filler(left - uint32_t(room) - 1, storetest::ctl(0));
        ASSERT_EQ(
            store::insert_events(sd.tracks[2].end_td, filler.data(), uint32_t(filler.size()), 2),
            0);
      }
      draw_note_view();
      messages.clear();
      ran_dry() = 0;
    };
    ASSERT_NO_FATAL_FAILURE(make_song());
    guess_one_by_one();
    store::find_highest_time();
    const std::string want = song_bytes();
    const int want_full = count("out_of_array"), want_errors = ran_dry();

    ASSERT_NO_FATAL_FAILURE(make_song());
    guess_rests();
    ASSERT_EQ(song_bytes(), want);
    EXPECT_EQ(count("out_of_array"), want_full);
    EXPECT_EQ(ran_dry(), want_errors);
    edit::undo_clear_all();
  }
}

}  // namespace
