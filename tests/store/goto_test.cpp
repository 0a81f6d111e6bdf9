/*
 * Tests for the goto module's time handling under the StoreTest fixture: formatting ticks as
 * bar:beat:tick text under different meters, parsing typed text back into ticks, the edit check
 * for a time field, and the commands that set the now, from and thru times. GotoTest sets the
 * meter through set_time_base before each conversion. record_displays replaces the report
 * callbacks with recorders, so a test can check which displays a command refreshed and in what
 * order.
 */
#include "store/goto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/store_fixture.h"

using namespace store;
using namespace storetest;

namespace {

class GotoTest : public StoreTest {
 protected:
  // Calls set_time_base after setting the meter, so conversions then use the new bar and beat
  // lengths.
  void meter(int16_t num, int16_t den) {
    sd.numerator = num;
    sd.denominator = den;
    set_time_base();
  }
  std::string text_of(uint32_t time) {
    char buf[kTimeTextSize];
    time_to_char(time, buf);
    return buf;
  }
};

// Names of the display callbacks in the order the commands invoked them.
std::vector<std::string> shown;
bool event_view = false;
bool range_view = false;

// The two view flags are returned by the query callbacks, so a test can choose whether an event
// view or range view appears to be open.
void record_displays() {
  report.show_now_time = [] { shown.push_back("now"); };
  report.show_from_time = [] { shown.push_back("from"); };
  report.show_thru_time = [] { shown.push_back("thru"); };
  report.draw_screen = [] { shown.push_back("redraw"); };
  report.goto_view = [] { shown.push_back("view"); };
  report.event_view_shown = [] { return event_view; };
  report.range_view_shown = [] { return range_view; };
  shown.clear();
  event_view = range_view = false;
}

TEST_F(GotoTest, TimeText) {
  struct {
    int16_t num, den;
    uint32_t time;
    const char* text;
  } cases[] = {
      {4, 4, 0, "   1:01:000"},
      {4, 4, 480, "   2:01:000"},
      {4, 4, 125, "   1:02:005"},
      {3, 4, 359, "   1:03:119"},
      {3, 4, 360, "   2:01:000"},
      {6, 8, 59, "   1:01:059"},
      {24, 16, 719, "   1:24:029"},
      {2, 2, 479, "   1:02:239"},
      {4, 4, 480 * 9998, "9999:01:000"},
      {4, 4, 480 * 9999, "10000:01:000"},
      {24, 16, 0xFFFFFFFFu, "5965233:09:015"},
      {2, 2, 0xFFFFFFFFu, "8947849:02:015"},
  };
  for (auto c : cases) {
    meter(c.num, c.den);
    EXPECT_EQ(text_of(c.time), c.text) << c.num << "/" << c.den << " " << c.time;
  }
}

TEST_F(GotoTest, TextToTicks) {
  struct {
    int16_t num, den;
    const char* text;
    uint32_t ticks;
  } cases[] = {
      {4, 4, "1:5:0", 480},   {6, 8, "2:1:0", 360},       {4, 4, "3", 960},
      {4, 4, "3:2", 1080},    {4, 4, "   2:01:000", 480}, {4, 4, "2 2 7", 607},
      {4, 4, "1::3", 240},    {4, 4, "", kNoTime},        {4, 4, "  : ", kNoTime},
      {3, 4, "1:3:119", 359}, {4, 4, "12", 11 * 480},
  };
  for (auto c : cases) {
    meter(c.num, c.den);
    EXPECT_EQ(edit_time(c.text), c.ticks) << c.text;
  }
}

TEST_F(GotoTest, TextRoundTripsUnderEveryMeter) {
  uint32_t times[] = {0, 1, 29, 30, 59, 119, 120, 239, 240, 359, 360, 479, 480, 100000, 4799999};
  // Checks every meter in the table, so each text produced by time_to_char must parse back to the
  // same tick.
  for (int m = 0; m < sizeof_time_sig_table; ++m) {
    meter(time_sig_num_table[m], time_sig_den_table[m]);
    for (uint32_t t : times) EXPECT_EQ(edit_time(text_of(t).c_str()), t) << m << " " << t;
  }
}

TEST_F(GotoTest, LeavingATimeField) {
  meter(4, 4);
  struct {
    const char* typed;
    int result;
    const char* after;
  } cases[] = {
      {"1:5", 1, "   2:01:000"},      {"12", 1, "  12:01:000"},
      {"3:5", 1, "   4:01:000"},      {"0:1:0", -1, "0:1:0"},
      {"10000:1:0", -1, "10000:1:0"}, {"9999:1:0", 1, "9999:01:000"},
      {"2:0:5", -1, "2:0:5"},         {"", -1, ""},
      {"2:1:999", 1, "   4:01:039"},  {"99999999999", -1, "99999999999"},
  };
  for (auto c : cases) {
    char buf[kTimeTextSize] = {};
    std::strcpy(buf, c.typed);
    EXPECT_EQ(edit_event_time(buf, sizeof buf), c.result) << c.typed;
    EXPECT_STREQ(buf, c.after) << c.typed;
  }
  // A standard form longer than the field's buffer is refused, not cut.
  char small[12] = "9999:9999";
  // Beat 9999 carries the bar past 9999, so the standard form is longer than the 11 characters the
  // buffer can hold.
  EXPECT_EQ(edit_event_time(small, sizeof small), -1);
  EXPECT_STREQ(small, "9999:9999");
}

TEST_F(GotoTest, TimeFieldTakesDigitsColonsAndBlanks) {
  for (const char* ok : {"0", "9", ":", " "}) EXPECT_EQ(edit_time_loop_exit(ok), 1) << ok;
  for (const char* no : {"a", "-", ".", "\t", ""}) EXPECT_EQ(edit_time_loop_exit(no), -1) << no;
  EXPECT_EQ(messages, std::vector<std::string>(5, "beep"));
  messages.clear();
}

TEST_F(GotoTest, RangeCommands) {
  record_displays();
  struct {
    uint32_t now;
    bool event_view;
    uint32_t thru;
  } thru_cases[] = {{0, false, 0}, {480, false, 479}, {480, true, 480}, {0, true, 0}};
  for (auto c : thru_cases) {
    now_time = c.now;
    event_view = c.event_view;
    thru_equal_now();
    EXPECT_EQ(thru_time, c.thru) << c.now << " " << c.event_view;
  }
  EXPECT_EQ(shown, std::vector<std::string>(4, "thru"));  // no range on screen, no redraw
  shown.clear();
  range_view = true;
  now_time = 700;
  from_equal_now();
  EXPECT_EQ(from_time, 700u);
  // With a range view shown, the screen is redrawn before the from time is displayed.
  EXPECT_EQ(shown, (std::vector<std::string>{"redraw", "from"}));
  fill(2, {note(100, 900)});
  shown.clear();
  start_to_end();
  EXPECT_EQ(from_time, 0u);
  // The only note ends at 100 + 900.
  EXPECT_EQ(thru_time, 1000u);
  EXPECT_EQ(shown, (std::vector<std::string>{"redraw", "from", "thru"}));
  set_from_time(33);
  set_thru_time(44);
  EXPECT_EQ(from_time, 33u);
  EXPECT_EQ(thru_time, 44u);
  expect_sound();
}

TEST_F(GotoTest, GotoCommandsMoveTheNowTime) {
  record_displays();
  // goto_end shows the view and then the now time.
  goto_end();  // an empty song ends at 0
  EXPECT_EQ(now_time, 0u);
  EXPECT_EQ(shown, (std::vector<std::string>{"view", "now"}));
  fill(1, {note(0, 960)});
  from_time = 120;
  thru_time = 240;
  struct {
    void (*command)();
    uint32_t now;
  } cases[] = {{goto_end, 960}, {goto_from_time, 120}, {goto_thru_time, 240}, {goto_beginning, 0}};
  for (auto c : cases) {
    c.command();
    EXPECT_EQ(now_time, c.now);
  }
  set_now_time(77);
  EXPECT_EQ(now_time, 77u);
  expect_sound();
}

}  // namespace
