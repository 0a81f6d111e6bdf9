/*
 * Checks the scripting layer: key names turned into 16-bit key codes and shift flags, script text
 * parsed into ScriptCommand records that keep their source line, parse and shot errors that end
 * the process with code 2, and parsed scripts run step by step through poll_host_event with the
 * video headless. A script starts with script_start, and script_start with an empty list stops
 * whatever was running; the fixture calls it before and after each test so that no script leaks
 * into the next. Steps advance only while the program polls with a wait, and pushed events are
 * handed out before the script's own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/script.h"
#include "platform/video.h"
#include "platform/video_host.h"

using namespace platform;
using Op = ScriptCommand::Op;

namespace {

// The process id keeps two test binaries that share the temp folder from writing to the same file.
std::string temp_path(const char* name) {
  return ::testing::TempDir() + "orv_script_" + std::to_string(getpid()) + "_" + name;
}

// Modifier names are matched in either case ("alt-f" gives the same as "Alt-F"), and punctuation
// keys carry left shift where they need it.
TEST(ScriptKey, Names) {
  struct {
    const char* name;
    uint16_t key;
    uint8_t shift;
  } cases[] = {
      {"q", 0x1071, 0},
      {"Q", 0x1051, kShiftLeft},
      {"Alt-F", 0x2100, kAlt},
      {"alt-f", 0x2100, kAlt},
      {"Alt-Q", 0x1000, kAlt},
      {"Ctrl-a", 0x1E01, kCtrl},
      {"Shift-F5", 0x5800, kShiftLeft},
      {"Ctrl-PgUp", 0x8400, kCtrl},
      {"Ctrl-Right", 0x7400, kCtrl},
      {"Shift-Tab", 0x0F00, kShiftLeft},
      {"-", 0x0C2D, 0},
      {"Alt--", 0x8200, kAlt},
      {"Alt-1", 0x7800, kAlt},
      {"!", 0x0221, kShiftLeft},
      {"?", 0x353F, kShiftLeft},
      {"Space", 0x3920, 0},
      {"enter", 0x1C0D, 0},
      {"Esc", 0x011B, 0},
      {"Backspace", 0x0E08, 0},
      {"F10", 0x4400, 0},
      {"PgDn", 0x5100, 0},
      {"Insert", 0x5200, 0},
      {"Delete", 0x5300, 0},
  };
  for (auto& c : cases) {
    uint16_t key = 0;
    // Starting at 0xFF means a case that expects 0 proves script_key wrote the flag instead of
    // leaving it alone.
    uint8_t shift = 0xFF;
    ASSERT_TRUE(script_key(c.name, &key, &shift)) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(shift, c.shift) << c.name;
  }
  // Rejected: an empty name, unknown words, a modifier with nothing after it, Ctrl with a digit,
  // F13, non-ASCII bytes and an unknown modifier.
  for (const char* bad : {"", "Foo", "Alt-", "Ctrl-3", "F13", "\xC3\xA9", "Alt-Foo", "Meta-a"}) {
    uint16_t key;
    uint8_t shift;
    EXPECT_FALSE(script_key(bad, &key, &shift)) << bad;
  }
}

TEST(ScriptParse, GoodLines) {
  const char* text =
      "# a comment\n"
      "\n"
      "  key Alt-F  \r\n"
      "type Hi there\n"
      "click 0 959\n"
      "rclick 1279 0\n"
      "dclick 101 500\n"
      "drag 0 959 1279 0\n"
      "wait 250\n"
      "shot out dir/a.png\n"
      "   # indented comment\n"
      "quit";
  std::vector<ScriptCommand> cmds;
  std::string error;
  ASSERT_TRUE(parse_script(text, "s.txt", &cmds, &error)) << error;
  // Twelve lines, three of them comments or blank, leave nine commands.
  ASSERT_EQ(cmds.size(), 9u);

  EXPECT_EQ(cmds[0].op, Op::Key);
  EXPECT_EQ(cmds[0].line, 3);
  EXPECT_EQ(cmds[0].keys, std::vector<uint16_t>{0x2100});

  EXPECT_EQ(cmds[1].op, Op::Type);
  // One key for each character of "Hi there", the space included, which makes eight.
  EXPECT_EQ(cmds[1].keys, (std::vector<uint16_t>{0x2348, 0x1769, 0x3920, 0x1474, 0x2368, 0x1265,
                                                 0x1372, 0x1265}));
  // shifts runs alongside keys: the capital H carries left shift and the lowercase i carries none.
  EXPECT_EQ(cmds[1].shifts[0], kShiftLeft);
  EXPECT_EQ(cmds[1].shifts[1], 0);

  // Logical y runs up from the bottom, two units a pixel.
  EXPECT_EQ(cmds[2].op, Op::Click);
  // Worked through: x is halved and y becomes (959 - y) / 2, so "dclick 101 500" gives 50 and 229,
  // and "rclick 1279 0" gives 639 and 479.
  EXPECT_EQ(cmds[2].x1, 0);
  EXPECT_EQ(cmds[2].y1, 0);
  EXPECT_EQ(cmds[3].op, Op::RClick);
  EXPECT_EQ(cmds[3].x1, 639);
  EXPECT_EQ(cmds[3].y1, 479);
  EXPECT_EQ(cmds[4].op, Op::DClick);
  EXPECT_EQ(cmds[4].x1, 50);
  EXPECT_EQ(cmds[4].y1, 229);
  EXPECT_EQ(cmds[5].op, Op::Drag);
  EXPECT_EQ(cmds[5].x2, 639);
  EXPECT_EQ(cmds[5].y2, 479);
  EXPECT_EQ(cmds[6].op, Op::Wait);
  EXPECT_EQ(cmds[6].ms, 250);
  EXPECT_EQ(cmds[7].op, Op::Shot);
  EXPECT_EQ(cmds[7].path, "out dir/a.png");
  EXPECT_EQ(cmds[8].op, Op::Quit);
  EXPECT_EQ(cmds[8].line, 12);
}

// Each bad line must fail the whole parse. Commands are matched case-sensitively ("Key q") and
// need a space after the keyword ("keyq"); coordinates must be whole numbers inside 0..1279 and
// 0..959; extra or missing arguments are refused.
TEST(ScriptParse, MalformedLinesNameTheLine) {
  const char* bad[] = {
      "clack 1 2",
      "click 10",
      "click 1280 0",
      "click 0 960",
      "click -1 0",
      "click a b",
      "click 1 2 3",
      "click 1.5 2",
      "drag 0 0 1 ",
      "drag 0 0 1 1280",
      "wait",
      "wait -1",
      "wait 10ms",
      "wait 99999999",
      "shot",
      "shot   ",
      "quit now",
      "key",
      "key Alt-F x",
      "key Foo",
      "type",
      "type ",
      "type caf\xC3\xA9",
      "Key q",
      "keyq",
  };
  for (const char* line : bad) {
    std::string text = std::string("# first\nkey q\n") + line + "\nkey w\n";
    std::vector<ScriptCommand> cmds;
    std::string error;
    EXPECT_FALSE(parse_script(text, "s.txt", &cmds, &error)) << line;
    std::string trimmed = line;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    // rfind at position 0 is a starts-with test: file, line, the line without trailing spaces,
    // then the reason in parentheses.
    EXPECT_EQ(error.rfind("s.txt:3: " + trimmed + " (", 0), 0u) << error;
  }
}

// The children of these death tests start afresh: a forked copy of a
// process that has had a window would take the parent's display
// connection down with it at exit.
TEST(ScriptFile, UnreadableOrMalformedEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string path = temp_path("bad.txt");
  {
    std::ofstream f(path);
    f << "key q\nclack 1 2\n";
  }
  // A parse error ends the process with code 2, and its message names the file, the line number
  // and the text.
  EXPECT_EXIT(script_start_file(path.c_str()), ::testing::ExitedWithCode(2),
              "bad.txt:2: clack 1 2");
  // A file that cannot be opened also ends the process with code 2.
  EXPECT_EXIT(script_start_file("/nonexistent/script.txt"), ::testing::ExitedWithCode(2),
              "cannot read");
  std::remove(path.c_str());
}

// Runs scripts through the input poll, headless.
class ScriptRun : public ::testing::Test {
 protected:
  // Headless mode needs no display. drain empties the queue so that events from earlier tests
  // cannot show up here.
  void SetUp() override {
    ASSERT_TRUE(video_set_headless(true));
    set_pointer_bounds(0, 0, kScreenW - 1, kScreenH - 1);
    drain();
  }
  // Stops a script a test left unfinished so that it cannot feed the next test.
  void TearDown() override { script_start({}, ""); }
  static void drain() {
    script_start({}, "");
    HostEvent e;
    // A zero timeout takes what is queued without waiting, and, as
    // StepsWaitForTheProgramAndForInjectedInput shows, it does not start script steps.
    while (poll_host_event(e, 0)) {
    }
  }
  static void start(const char* text) {
    std::vector<ScriptCommand> cmds;
    std::string error;
    ASSERT_TRUE(parse_script(text, "t", &cmds, &error)) << error;
    // "t" is the name that errors carry, as in "t:1: shot ..." below.
    script_start(std::move(cmds), "t");
  }
  // Every event the script gives, polling as a program waiting for input.
  static std::vector<HostEvent> collect() {
    std::vector<HostEvent> out;
    HostEvent e;
    while (poll_host_event(e, 1)) out.push_back(e);
    return out;
  }
};

// A click gives a move, a press and a release, and a dclick gives a move and two press/release
// pairs. The drag goes from (0, 0) to (50, 1), since (959 - 957) / 2 = 1.
TEST_F(ScriptRun, ClicksDoubleClicksAndDrags) {
  start(
      "click 100 900\n"
      "click 100 900\n"
      "dclick 200 500\n"
      "rclick 1279 0\n"
      "drag 0 959 100 957\n");
  std::vector<HostEvent> ev = collect();
  struct Want {
    int16_t x, y;
    uint8_t buttons, bits;
  } want[] = {
      {50, 29, 0, kMouseMoved},     {50, 29, 1, kLeftPressed},     {50, 29, 0, kLeftReleased},
      {50, 29, 0, kMouseMoved},     {50, 29, 1, kLeftPressed},     {50, 29, 0, kLeftReleased},
      {100, 229, 0, kMouseMoved},   {100, 229, 1, kLeftPressed},   {100, 229, 0, kLeftReleased},
      {100, 229, 1, kLeftPressed},  {100, 229, 0, kLeftReleased},  {639, 479, 0, kMouseMoved},
      {639, 479, 2, kRightPressed}, {639, 479, 0, kRightReleased}, {0, 0, 0, kMouseMoved},
      {0, 0, 1, kLeftPressed},
  };
  // The two extra events are at least one move with the button held and the closing release.
  ASSERT_GE(ev.size(), std::size(want) + 2);
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ev[i].kind, HostEventKind::Mouse);
    EXPECT_EQ(ev[i].x, want[i].x);
    EXPECT_EQ(ev[i].y, want[i].y);
    EXPECT_EQ(ev[i].buttons, want[i].buttons);
    EXPECT_EQ(ev[i].mouse_bits, want[i].bits);
  }
  // The drag moves with the button held and lets go at its end.
  for (size_t i = std::size(want); i + 1 < ev.size(); ++i) {
    EXPECT_EQ(ev[i].mouse_bits, kMouseMoved);
    EXPECT_EQ(ev[i].buttons, 1);
  }
  EXPECT_EQ(ev.back().mouse_bits, kLeftReleased);
  EXPECT_EQ(ev.back().x, 50);
  EXPECT_EQ(ev.back().y, 1);
  // The last held move already reaches the drag's end point before the button is let go.
  EXPECT_EQ(ev[ev.size() - 2].x, 50);

  // Two clicks are never a double click; a dclick's presses are.
  EXPECT_GE(ev[4].time_ms - ev[1].time_ms, 1000u);
  // The dclick's presses are events 7 and 9, exactly 100 ms apart in their timestamps.
  EXPECT_EQ(ev[9].time_ms - ev[7].time_ms, 100u);
  EXPECT_GE(ev[7].time_ms - ev[4].time_ms, 1000u);
  // The signed cast makes a timestamp that goes backwards show as negative instead of as a huge
  // unsigned gap.
  for (size_t i = 1; i < ev.size(); ++i) EXPECT_GE(int32_t(ev[i].time_ms - ev[i - 1].time_ms), 0);

  // The pointer state follows the script's events, ending where the drag let go, with no button
  // down.
  PointerState p = pointer_state();
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 1);
  EXPECT_EQ(p.buttons, 0);
}

TEST_F(ScriptRun, KeysAndTypedTextCarryTheirShiftFlags) {
  // "type aB" gives one key per letter; only the capital carries left shift.
  start("key Alt-F\ntype aB\nkey Shift-F5\n");
  std::vector<HostEvent> ev = collect();
  ASSERT_EQ(ev.size(), 4u);
  uint16_t keys[] = {0x2100, 0x1E61, 0x3042, 0x5800};
  uint8_t shifts[] = {kAlt, 0, kShiftLeft, kShiftLeft};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ev[i].kind, HostEventKind::Key);
    EXPECT_EQ(ev[i].key, keys[i]) << i;
    EXPECT_EQ(ev[i].shift, shifts[i]) << i;
  }
  // shift_flags keeps the flags of the last key handed out, here Shift-F5.
  EXPECT_EQ(shift_flags(), kShiftLeft);
}

TEST_F(ScriptRun, StepsWaitForTheProgramAndForInjectedInput) {
  start("key a\nclick 0 959\n");
  HostEvent e;
  // A flush polls without waiting: the script must not be eaten by it.
  EXPECT_FALSE(poll_host_event(e, 0));
  // A pushed event goes ahead of the script's pending steps.
  HostEvent pushed{};
  pushed.kind = HostEventKind::Key;
  pushed.key = 0x011B;
  push_host_event(pushed);
  // What was pushed comes first, then the script.
  ASSERT_TRUE(poll_host_event(e, 1));
  EXPECT_EQ(e.key, 0x011B);
  ASSERT_TRUE(poll_host_event(e, 1));
  EXPECT_EQ(e.key, 0x1E61);
  ASSERT_TRUE(poll_host_event(e, 1));
  EXPECT_EQ(e.mouse_bits, kMouseMoved);
  // Once a command has begun, its events follow at any poll.
  ASSERT_TRUE(poll_host_event(e, 0));
  EXPECT_EQ(e.mouse_bits, kLeftPressed);
  ASSERT_TRUE(poll_host_event(e, 0));
  EXPECT_EQ(e.mouse_bits, kLeftReleased);
  // After the last command the poll finds nothing and the script counts as finished.
  EXPECT_FALSE(poll_host_event(e, 1));
  EXPECT_FALSE(script_running());
}

TEST_F(ScriptRun, WaitHoldsTheNextStepWhileThePollGoesOn) {
  start("wait 150\nkey a\n");
  HostEvent e;
  uint32_t t0 = monotonic_ms();
  // A short poll during the wait gives nothing, yet the script stays running with its key held
  // back.
  EXPECT_FALSE(poll_host_event(e, 1));
  EXPECT_TRUE(script_running());
  // The long timeout lets the poll sit out the rest of the 150 ms and then deliver the key.
  ASSERT_TRUE(poll_host_event(e, 5000));
  EXPECT_GE(monotonic_ms() - t0, 150u);
  EXPECT_EQ(e.key, 0x1E61);
}

TEST_F(ScriptRun, ShotWritesWhatWasDrawnBeforeIt) {
  std::string path = temp_path("shot.png");
  std::remove(path.c_str());
  std::string text = "key a\nshot " + path + "\nkey b\n";
  start(text.c_str());
  HostEvent e;
  ASSERT_TRUE(poll_host_event(e, 1));
  EXPECT_EQ(e.key, 0x1E61);
  FILE* f = std::fopen(path.c_str(), "rb");
  // The shot is taken only at the poll after the program has had the key before it, so the file
  // must not exist yet.
  EXPECT_EQ(f, nullptr) << "the shot was taken before the program had its key";
  if (f) std::fclose(f);
  ASSERT_TRUE(poll_host_event(e, 1));
  EXPECT_EQ(e.key, 0x3062);
  f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  // The second byte of a PNG signature is 'P'.
  EXPECT_EQ(sig[1], 'P');
  std::remove(path.c_str());
}

TEST_F(ScriptRun, QuitEndsTheProgramCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  start("key a\nquit\nkey b\n");
  HostEvent e;
  ASSERT_TRUE(poll_host_event(e, 1));
  // quit ends the process with code 0 at the next poll, so "key b" is never delivered.
  EXPECT_EXIT(poll_host_event(e, 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(ScriptRun, UnwritableShotEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A shot that cannot be written ends the process with code 2 and names the script and its line.
  start("shot /nonexistent/dir/x.png\n");
  HostEvent e;
  EXPECT_EXIT(poll_host_event(e, 1), ::testing::ExitedWithCode(2),
              "t:1: shot /nonexistent/dir/x.png");
}

}  // namespace
