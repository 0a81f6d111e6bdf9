// The notation page's formatting: chords sharing a stem or split into two
// voices, beams over eighths and sixteenths with their stems, primary and
// secondary beams, the overflow marks, and the time signature clear of the
// key signature.
#include "editors/nvformat.h"

#include <algorithm>
#include <random>
#include <vector>

#include "editors/beams.h"
#include "noteview_fixture.h"

namespace {

using namespace editors;
using store::sd;

// A note of the test songs: its grid column, pitch and length in ticks.
struct note_in {
  int column, pitch, ticks;
};

class FormatTest : public nv_test::NoteViewTest {
 protected:
  void TearDown() override {
    set_meter(4, 4);
    NoteViewTest::TearDown();
  }
  static void set_meter(int numerator, int denominator) {
    sd.numerator = int16_t(numerator);
    sd.denominator = int16_t(denominator);
    store::set_time_base();
  }
  // An empty song in 4/4 and C, track 1 current.
  static void init_song() {
    store::init_new_seq();
    store::current_track = 1;
  }
  // These notes in track 1, drawn.
  void show_notes(const std::vector<note_in>& notes) {
    std::vector<store::event_rec> recs;
    for (const note_in& n : notes)
      recs.push_back({uint32_t(n.column * 30), uint16_t(n.ticks), 0x90, uint8_t(n.pitch), 80});
    std::stable_sort(
        recs.begin(), recs.end(),
        [](const store::event_rec& a, const store::event_rec& b) { return a.time < b.time; });
    show(0, recs);
  }
  static const sel_rec* entry(int column, int pitch) {
    for (int i = 0; i < sel_count(); ++i)
      if (sel[i].column == column && sel[i].note == pitch) return &sel[i];
    return nullptr;
  }
  static int note_x(int column) { return 175 + nv_col_width * column + nv_col_width / 6; }
  // Every pixel of a logical row segment is ink (or none is).
  static bool inked(int x1, int x2, int y) {
    return count_in(x1, y, x2, y, 0) == toolkit::logical_to_px(x2) - toolkit::logical_to_px(x1) + 1;
  }
  static bool blank(int x1, int x2, int y) { return count_in(x1, y, x2, y, 0) == 0; }

  // The mark a staff's eighths and sixteenths of a column share (0 when
  // none is beamed); false when the column has none.
  static bool column_mark(int column, int staff, int* mark, int* stem_dir) {
    bool beamable = false;
    *mark = 0;
    for (int i = 0; i < sel_count(); ++i) {
      const sel_rec& s = sel[i];
      if (s.column != column || (s.note >= 60) != (staff == 0)) continue;
      if (s.nv_type != kEighth && s.nv_type != kSixteenth) continue;
      beamable = true;
      if (!s.beam_mark) continue;
      EXPECT_TRUE(*mark == 0 || s.beam_mark == *mark) << "column " << column;
      EXPECT_TRUE(*mark == 0 || s.stem_dir == *stem_dir) << "column " << column;
      *mark = s.beam_mark;
      *stem_dir = s.stem_dir;
    }
    return beamable;
  }
  // Column by column, a staff's beams run first, middles, last, within
  // one measure and with one stem direction.
  static void expect_whole_beams(int staff) {
    const int columns = num_nv_vert_grids;
    int start = -1, stem = 0;
    for (int c = 0; c < columns; ++c) {
      int mark, stem_dir = 0;
      if (!column_mark(c, staff, &mark, &stem_dir)) continue;
      if (start < 0) {
        ASSERT_TRUE(mark == 0 || mark == 1) << "column " << c << " mark " << mark;
        if (mark == 1) start = c;
        stem = stem_dir;
        continue;
      }
      ASSERT_TRUE(mark == 2 || mark == 3) << "column " << c << " mark " << mark;
      ASSERT_EQ(c < columns / 2, start < columns / 2) << "beam from " << start << " to " << c;
      EXPECT_EQ(stem_dir, stem) << "column " << c;
      if (mark == 3) start = -1;
    }
    EXPECT_EQ(start, -1) << "a beam has no end";
  }
  // The ink of the staff start right of the clefs, by pixel.
  static std::vector<uint8_t> staff_start_ink() {
    std::vector<uint8_t> out;
    for (int y = py(620); y <= py(380); ++y)
      for (int x = px(72); x < px(nv_gridxstart); ++x) out.push_back(pix(x, y) == 0);
    return out;
  }
};

TEST_F(FormatTest, ChordsOfOneValueShareAStemAndTwoValuesAreTwoVoices) {
  struct expected {
    int pitch, stem_dir, glyph;
  };
  struct {
    const char* name;
    std::vector<note_in> notes;
    std::vector<expected> want;
  } cases[] = {
      {"three treble quarters from 72 up vote down: the lowest keeps its glyph",
       {{0, 72, 119}, {0, 76, 119}, {0, 79, 119}},
       {{72, 1, kQuarter}, {76, 1, kFilledHead}, {79, 1, kFilledHead}}},
      {"treble quarters below 72 vote up: the highest keeps its glyph",
       {{0, 60, 119}, {0, 64, 119}, {0, 67, 119}},
       {{67, 2, kQuarter}, {64, 2, kFilledHead}, {60, 2, kFilledHead}}},
      {"a tied vote stems up",
       {{0, 70, 119}, {0, 74, 119}},
       {{74, 2, kQuarter}, {70, 2, kFilledHead}}},
      {"half notes get open heads",
       {{0, 72, 239}, {0, 76, 239}},
       {{72, 1, kHalf}, {76, 1, kOpenHead}}},
      {"an eighth chord", {{0, 60, 59}, {0, 64, 59}}, {{64, 2, kEighth}, {60, 2, kFilledHead}}},
      {"whole notes are left alone",
       {{0, 60, 479}, {0, 64, 479}, {0, 67, 479}},
       {{60, 0, kWhole}, {64, 0, kWhole}, {67, 0, kWhole}}},
      {"an eighth over a quarter: two voices",
       {{0, 76, 59}, {0, 67, 119}},
       {{76, 2, kEighth}, {67, 1, kQuarter}}},
      {"a half over a quarter: two voices",
       {{0, 76, 119}, {0, 79, 239}},
       {{79, 2, kHalf}, {76, 1, kQuarter}}},
      {"a dotted value is a value of its own",
       {{0, 64, 119}, {0, 67, 179}},
       {{67, 2, kQuarter}, {64, 1, kQuarter}}},
      {"three notes of mixed values keep their stems by pitch",
       {{0, 60, 119}, {0, 64, 239}, {0, 67, 59}},
       {{60, 0, kQuarter}, {64, 0, kHalf}, {67, 0, kEighth}}},
      {"bass from 47 up votes down",
       {{0, 48, 119}, {0, 52, 119}, {0, 55, 119}},
       {{48, 1, kQuarter}, {52, 1, kFilledHead}, {55, 1, kFilledHead}}},
      {"bass below 47 votes up",
       {{0, 36, 119}, {0, 40, 119}, {0, 43, 119}},
       {{43, 2, kQuarter}, {40, 2, kFilledHead}, {36, 2, kFilledHead}}},
      {"a tied bass vote stems up",
       {{0, 45, 119}, {0, 50, 119}},
       {{50, 2, kQuarter}, {45, 2, kFilledHead}}},
      {"each staff by its own rule",
       {{0, 72, 119}, {0, 76, 119}, {0, 48, 239}, {0, 43, 119}},
       {{72, 1, kQuarter}, {76, 1, kFilledHead}, {48, 2, kHalf}, {43, 1, kQuarter}}},
      {"one note a staff is no chord",
       {{0, 72, 119}, {0, 48, 119}},
       {{72, 0, kQuarter}, {48, 0, kQuarter}}},
      {"only notes of one column make a chord",
       {{0, 72, 119}, {4, 76, 119}},
       {{72, 0, kQuarter}, {76, 0, kQuarter}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init_song();
    show_notes(c.notes);
    for (const expected& w : c.want) {
      SCOPED_TRACE(w.pitch);
      const sel_rec* s = nullptr;
      for (int i = 0; i < sel_count(); ++i)
        if (sel[i].note == w.pitch) s = &sel[i];
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->stem_dir, w.stem_dir);
      EXPECT_EQ(s->nv_orig_type, w.glyph);
      EXPECT_NE(s->nv_type, kOpenHead);  // the value stays for the beamer
      EXPECT_NE(s->nv_type, kFilledHead);
    }
  }
}

TEST_F(FormatTest, TwoVoicesAreDrawnWithTheirStems) {
  // By pitch the G would stem up and the E down; as voices the other way.
  show_notes({{0, 76, 59}, {0, 67, 119}});
  const int x = note_x(0);
  EXPECT_TRUE(inked(x + 2, x + 2, 500));    // the G's stem below it
  EXPECT_TRUE(blank(x + 16, x + 16, 550));  // and none above
  EXPECT_TRUE(inked(x + 16, x + 16, 620));  // the E's stem above it
}

TEST_F(FormatTest, AWideChordsStemJoinsAllItsHeads) {
  // Octaves in quarters: in the bass C2-C3 stems up from the C3, in the
  // treble C5-C6 stems down from the C5. The stem runs unbroken between
  // the heads, not only the segment a third reaches.
  show_notes({{0, 36, 119}, {0, 48, 119}, {8, 84, 119}, {8, 96, 119}});
  const int bass = note_x(0) + 16, treble = note_x(8) + 2;
  for (int y = 384; y <= 422; y += 2) EXPECT_TRUE(inked(bass, bass, y)) << "bass y " << y;
  for (int y = 652; y <= 686; y += 2) EXPECT_TRUE(inked(treble, treble, y)) << "treble y " << y;
}

TEST_F(FormatTest, ANoteTypeOutsideTheValuesIsReported) {
  for (t_rec& t : t_struct) t.index = 999;
  t_struct[0] = {0, kTieType, kTieType, 0, 0, 0, 72};
  t_struct[1] = {1, kQuarter, kQuarter, 0, 0, 0, 76};
  t_struct[2] = {2, kQuarter, kQuarter, 0, 0, 0, 79};
  apply_rules(3);
  EXPECT_EQ(ran_dry(), 1);
  // The two quarters still make a chord.
  EXPECT_EQ(t_struct[1].stem_dir, 1);
  EXPECT_EQ(t_struct[1].head_type, kFilledHead);
}

TEST_F(FormatTest, EighthsAndSixteenthsCloseTogetherAreBeamed) {
  struct {
    const char* name;
    std::vector<note_in> notes;
    std::vector<int> marks;  // of the notes, in order
  } cases[] = {
      {"eight eighths fill a measure",
       {{0, 72, 59},
        {2, 74, 59},
        {4, 76, 59},
        {6, 77, 59},
        {8, 79, 59},
        {10, 77, 59},
        {12, 76, 59},
        {14, 74, 59}},
       {1, 2, 2, 2, 2, 2, 2, 3}},
      {"an eighth, a sixteenth a column later", {{0, 72, 59}, {1, 74, 29}}, {0, 0}},
      {"an eighth, then two sixteenths", {{0, 72, 59}, {1, 74, 29}, {2, 76, 29}}, {0, 1, 3}},
      {"two eighths three apart", {{0, 72, 59}, {3, 74, 59}}, {1, 3}},
      {"two eighths four apart", {{0, 72, 59}, {4, 74, 59}}, {0, 0}},
      {"a beam spans beats", {{2, 72, 59}, {4, 74, 59}, {6, 74, 59}}, {1, 2, 3}},
      {"never across the middle bar line",
       {{12, 72, 59}, {14, 74, 59}, {16, 72, 59}, {18, 74, 59}},
       {1, 3, 1, 3}},
      {"lone sixteenths keep their flags", {{0, 72, 29}, {8, 74, 29}, {31, 76, 29}}, {0, 0, 0}},
      {"the bass is beamed apart", {{0, 72, 59}, {1, 48, 59}, {3, 50, 59}}, {0, 1, 3}},
      // An eighth that starts a group far from the last one, with a note a
      // sixteenth after it, keeps its flag: the note after starts the beam.
      {"a far eighth with a close note after it",
       {{0, 72, 59}, {2, 74, 59}, {8, 72, 59}, {9, 74, 29}, {10, 76, 29}},
       {1, 3, 0, 1, 3}},
      // The chord's upper note is a bare head; the chord is still an eighth.
      {"an eighth chord with a close note after it",
       {{4, 67, 29}, {6, 72, 59}, {6, 76, 59}, {7, 74, 29}, {8, 72, 29}},
       {1, 3, 3, 1, 3}},
      {"a chord in a beam", {{0, 72, 59}, {2, 72, 59}, {2, 76, 59}, {4, 74, 59}}, {1, 2, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init_song();
    show_notes(c.notes);
    for (size_t i = 0; i < c.notes.size(); ++i) {
      const sel_rec* s = entry(c.notes[i].column, c.notes[i].pitch);
      ASSERT_NE(s, nullptr) << i;
      EXPECT_EQ(s->beam_mark, c.marks[i]) << i;
    }
  }
}

TEST_F(FormatTest, ABeamVotesItsStemDirectionUnlessANoteForcesIt) {
  struct {
    std::vector<int> pitches;  // eighths two columns apart
    int stem_dir;
  } cases[] = {
      {{74, 76}, 1},                         // above the treble's middle: down
      {{72, 72}, 2},                         // on it: a tie goes up
      {{74, 76, 69}, 1},                     // 69 still lets it go down
      {{67, 79, 81}, 2},                     // a note below 69 forces up
      {{76, 77, 64}, 2}, {{45, 43}, 2},      // below the bass's middle: up
      {{52, 52}, 1},                         // above it: down
      {{50, 50}, 2},     {{53, 40, 41}, 1},  // a note above 52 forces down
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.pitches[0] << " of " << c.pitches.size());
    init_song();
    std::vector<note_in> notes;
    for (size_t i = 0; i < c.pitches.size(); ++i) notes.push_back({int(2 * i), c.pitches[i], 59});
    show_notes(notes);
    for (const note_in& n : notes) {
      const sel_rec* s = entry(n.column, n.pitch);
      ASSERT_NE(s, nullptr);
      EXPECT_NE(s->beam_mark, 0);
      EXPECT_EQ(s->stem_dir, c.stem_dir) << n.pitch;
    }
  }
}

TEST_F(FormatTest, StemsPrimaryAndSecondaryBeamsAreDrawn) {
  // Stem x of a column's note, up or down.
  auto up = [](int column) { return note_x(column) + 16; };
  auto down = [](int column) { return note_x(column) + 2; };
  struct segment {
    int x1, x2, y;
    bool ink;
  };
  struct {
    const char* name;
    std::vector<note_in> notes;
    std::vector<segment> rows;
  } cases[] = {
      {"a stem-up treble beam rises 10 a semitone above 74",
       {{0, 67, 59}, {2, 79, 59}},
       {{up(0), up(2), 670, true},
        {up(0), up(2), 666, true},
        {up(0) + 2, up(2) - 2, 660, false},
        {up(0), up(0), 560, true},  // the G's stem
        {up(0), up(0), 675, false}}},
      {"and stops at 790",
       {{0, 67, 59}, {2, 100, 59}},
       {{up(0), up(2), 790, true}, {up(0), up(2), 786, true}}},
      {"a stem-down treble beam lies at 510",
       {{0, 76, 59}, {2, 79, 59}},
       {{down(0), down(2), 510, true}}},
      {"a stem-up bass beam lies at 490", {{0, 43, 59}, {2, 45, 59}}, {{up(0), up(2), 490, true}}},
      {"a stem-down bass beam sinks 10 a semitone below 47",
       {{0, 53, 59}, {2, 40, 59}},
       {{down(0), down(2), 310, true}, {down(0) + 2, down(2) - 2, 300, false}}},
      {"four sixteenths: one secondary beam",
       {{0, 64, 29}, {1, 65, 29}, {2, 67, 29}, {3, 65, 29}},
       {{up(0), up(3), 620, true}, {up(0), up(3), 607, true}, {up(0), up(3), 611, true}}},
      {"a dotted eighth and a sixteenth: a stub to the left",
       {{0, 64, 89}, {3, 65, 29}},
       {{up(0), up(3), 620, true},
        {up(3) - 13, up(3), 607, true},
        {up(0) + 2, up(3) - 15, 607, false}}},
      {"a sixteenth and an eighth: a stub to the right",
       {{0, 64, 29}, {2, 65, 59}},
       {{up(0), up(0) + 13, 607, true}, {up(0) + 15, up(2) - 2, 607, false}}},
      {"an eighth and two sixteenths: joined where they are neighbours",
       {{0, 64, 59}, {2, 65, 29}, {3, 67, 29}},
       {{up(2), up(3), 607, true}, {up(0) + 2, up(2) - 15, 607, false}}},
      {"stems down: the secondary beam above the primary",
       {{0, 76, 29}, {1, 77, 29}},
       {{down(0), down(1), 510, true},
        {down(0), down(1), 518, true},
        {down(0), down(1), 522, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init_song();
    show_notes(c.notes);
    for (const segment& r : c.rows) {
      SCOPED_TRACE(testing::Message() << r.x1 << ".." << r.x2 << " at " << r.y);
      EXPECT_TRUE(r.ink ? inked(r.x1, r.x2, r.y) : blank(r.x1, r.x2, r.y));
    }
  }
}

TEST_F(FormatTest, BeamedNotesHaveNoFlagAndLoneOnesKeepIt) {
  // A stem-up sixteenth's flags hang right of its stem, over the staff
  // lines; an empty column shows the lines alone.
  auto ink_right_of = [](int column) {
    return count_in(note_x(column) + 18, 545, note_x(column) + 30, 605, 0);
  };
  show_notes({{0, 65, 29}, {8, 65, 29}});
  const int lines = ink_right_of(20);
  EXPECT_GT(ink_right_of(0), lines + 10);
  EXPECT_GT(ink_right_of(8), lines + 10);
  init_song();
  show_notes({{0, 65, 29}, {1, 65, 29}});
  EXPECT_EQ(ink_right_of(0), lines);
  // A beamed dotted eighth keeps its dot, just above its head's middle.
  init_song();
  show_notes({{0, 64, 89}, {3, 65, 29}});
  EXPECT_GT(count_in(note_x(0) + 22, 522, note_x(0) + 26, 528, 0), 0);
  init_song();
  show_notes({{0, 64, 59}, {2, 65, 59}});
  EXPECT_EQ(count_in(note_x(0) + 22, 522, note_x(0) + 26, 528, 0), 0);
}

TEST_F(FormatTest, OverfullColumnsAndBeamTablesShowTheMarkAndDropTheRest) {
  // Sixty quarters at once: the column takes the fifty lowest; of the
  // treble notes among them the highest keeps its glyph, the others above
  // are left as they were.
  std::vector<note_in> chord;
  for (int p = 21; p <= 80; ++p) chord.push_back({0, p, 119});
  show_notes(chord);
  EXPECT_TRUE(shows_text(1260, 15, 0, 15, "."));
  EXPECT_EQ(entry(0, 65)->nv_orig_type, kFilledHead);
  EXPECT_EQ(entry(0, 70)->nv_orig_type, kQuarter);
  EXPECT_EQ(entry(0, 75)->nv_orig_type, kQuarter);
  EXPECT_EQ(entry(0, 75)->stem_dir, 0);

  // Seven bass sixteenths in every column: 224 for a table of 198.
  init_song();
  std::vector<note_in> many;
  for (int c = 0; c < 32; ++c)
    for (int p = 40; p < 47; ++p) many.push_back({c, p, 29});
  show_notes(many);
  EXPECT_EQ(sel_count(), 224);
  EXPECT_TRUE(shows_text(1260, 15, 0, 15, "."));
  EXPECT_NE(beams[197].index, 999);
  EXPECT_EQ(beams[198].index, 999);
  EXPECT_NE(entry(0, 40)->beam_mark, 0);
}

// Every beam the marks describe has a first note, middles and a last one,
// all in one measure, with one stem direction, over random pages of
// eighths, sixteenths, their dotted forms, quarters and chords.
TEST_F(FormatTest, EveryBeamOfARandomPageHasBothEndsInOneMeasure) {
  std::mt19937 random(20240611);
  const int meters[][2] = {{4, 4}, {3, 4}, {6, 8}, {2, 4}};
  const int lengths[] = {29, 29, 59, 59, 59, 89, 119};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    init_song();
    const auto& m = meters[random() % 4];
    set_meter(m[0], m[1]);
    const int columns = 16 / m[1] * m[0] * 2;
    std::vector<note_in> notes;
    const int count = 4 + int(random() % 40);
    for (int i = 0; i < count; ++i) {
      const int column = int(random() % columns);
      const int pitch = 36 + int(random() % 50);
      const int ticks = lengths[random() % 7];
      notes.push_back({column, pitch, ticks});
      if (random() % 4 == 0) notes.push_back({column, pitch + 3 + int(random() % 5), ticks});
    }
    show_notes(notes);
    ASSERT_EQ(num_nv_vert_grids, columns);
    for (int staff = 0; staff < 2; ++staff) {
      SCOPED_TRACE(staff);
      expect_whole_beams(staff);
    }
  }
}

TEST_F(FormatTest, TheTimeSignatureClearsTheKeySignatureInEveryKey) {
  // Drawn with a font that lacks the digits, the page shows no time
  // signature: what that leaves out are the digits, and what it shows
  // beyond the same drawing in C are the signs.
  const int real_clef_fh = core::clef_fh;
  auto ink = [&](int key, bool digits) {
    sd.key_sig = int16_t(key);
    core::clef_fh = digits ? real_clef_fh : core::staff_note_fh;
    draw_note_scrn();
    return staff_start_ink();
  };
  const int x1 = px(72), w = px(nv_gridxstart) - x1;
  const int meters[][2] = {{4, 4}, {3, 4}, {2, 4}, {12, 8}, {6, 16}};
  for (const auto& m : meters) {
    set_meter(m[0], m[1]);
    const auto plain = ink(0, false);
    for (int key = -7; key <= 7; ++key) {
      SCOPED_TRACE(testing::Message() << m[0] << "/" << m[1] << " key " << key);
      const auto all = ink(key, true);
      const auto signs = ink(key, false);
      int last_sign = -1, first_digit = 1 << 20, last_digit = -1;
      for (size_t i = 0; i < all.size(); ++i) {
        const int x = x1 + int(i) % w;
        if (signs[i] && !plain[i]) last_sign = std::max(last_sign, x);
        if (all[i] && !signs[i]) first_digit = std::min(first_digit, x);
        if (all[i] && !signs[i]) last_digit = std::max(last_digit, x);
      }
      EXPECT_EQ(last_sign >= 0, key != 0);
      ASSERT_GE(last_digit, 0);
      EXPECT_GT(first_digit, last_sign + 1);  // a blank column between
      EXPECT_LT(last_digit, x1 + w - 1);      // and clear of the grid
      // Keys of one sign or none keep the place they had.
      const bool kept = std::abs(key) <= 1 && m[0] < 10 && m[1] < 10;
      EXPECT_TRUE(!kept || first_digit == px(85));
    }
  }
  core::clef_fh = real_clef_fh;
}

}  // namespace
