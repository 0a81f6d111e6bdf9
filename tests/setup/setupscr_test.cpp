#include <algorithm>
#include <cstring>

#include "platform/video.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

using setup::fields;
namespace ifc = interface;

TEST_F(SetupScreen, DrawsHeadingsLabelsValuesHelpAndTestArea) {
  EXPECT_TRUE(shows_text(30, 850, 0, 15, "MIDI Interface Setup"));
  EXPECT_TRUE(shows_text(30, 530, 0, 15, "VGA Display and Printer Setup"));
  EXPECT_TRUE(shows_text(30, 310, 0, 15, "MIDI Metronome Setup"));
  // MPU-401 uses the interrupt and the address; port and speed are grey.
  const struct {
    int field;
    const char* label;
    int y;
    const char* value;
    int fg;
  } kCases[] = {
      {0, "Interface:", 810, "MPU-401", 0},
      {1, "Interface Interupt:", 760, "2", 0},
      {2, "Interface Address:", 710, "330", 0},
      {3, "Interface Port:", 660, "COM1", 7},
      {4, "Interface Speed Comp:", 610, "10", 7},
      {5, "Printer Type:", 490, "HP LaserJet", 0},
      {6, "Printer Port:", 440, "LPT1", 0},
      {7, "Screen Color Set:", 390, "Color 1", 0},
      {8, "Accent Beat Note Number:", 270, "36", 0},
      {9, "Accent Beat Velocity:", 220, "100", 0},
      {10, "Normal Beat Note Number:", 170, "56", 0},
      {11, "Normal Beat Velocity:", 120, "90", 0},
      {12, "MIDI Channel:", 70, "10", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(field(c.field).y, c.y);
    EXPECT_TRUE(shows_text(70, c.y, c.fg, 15, c.label));
    EXPECT_TRUE(shows_value(c.field, c.value, c.fg));
  }
  // The printer name read in capitals is shown as the list spells it.
  EXPECT_STREQ(ifc::surec.printer_type, "HP LaserJet");
  EXPECT_EQ(setup::current_field, 0);
  EXPECT_TRUE(
      shows_text(setup::kHelpLeft + 14, setup::kHelpTop - 40, 0, 6, "       Interface Type"));
  EXPECT_TRUE(shows_text(850, 150, 0, 15, "Metronome Test"));
  // STOP lit, PLAY plain, the metronome box empty.
  EXPECT_EQ(pix(px(setup::kStopLeft + 5), py(100)), 7);
  EXPECT_EQ(pix(px(setup::kPlayLeft + 5), py(100)), 15);
  EXPECT_EQ(pix(px(1210), py(80)), 15);
}

TEST_F(SetupScreen, InterfaceChoiceGreysTheFieldsItDoesNotUse) {
  // Active among interrupt, address, port, speed compensation.
  const struct {
    const char* name;
    bool active[4];
  } kCases[] = {
      {"MPU-401", {true, true, false, false}},
      {"Sound Blaster Pro", {true, true, false, false}},
      {"KEY MS-101", {false, false, true, true}},
      {"KEY MS-103", {false, false, true, true}},
      {"KEY MS-124", {false, false, true, true}},
      {"MQ 2Port/SE", {true, false, true, false}},
      {"MQ Note/1", {true, false, true, false}},
      {"MQ Note/1+", {true, false, true, false}},
      {"Serial Synth", {false, false, true, false}},
      {"Media Vision", {false, false, false, false}},
      {"NONE", {false, false, false, false}},
  };
  // Stepped through the "+" button, the list visits every kind once.
  std::vector<std::string> seen;
  for (int n = 0; n < 11; ++n) {
    click_plus(0);
    run_events();
    seen.push_back(ifc::surec.interface);
    for (const auto& c : kCases) {
      if (seen.back() != c.name) continue;
      SCOPED_TRACE(c.name);
      for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(fields[1 + f].active, c.active[f]) << "field " << 1 + f;
        EXPECT_TRUE(shows_text(70, field(1 + f).y, c.active[f] ? 0 : 7, 15, field(1 + f).label));
      }
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen.size(), 11u);
  EXPECT_STREQ(ifc::surec.interface, "MPU-401");  // wrapped round
}

TEST_F(SetupScreen, CursorKeysSkipGreyFieldsAndWrap) {
  // Media Vision, the choice after MPU-401, uses none of fields 1 to 4.
  click_plus(0);
  run_events();
  ASSERT_STREQ(ifc::surec.interface, "Media Vision");
  key(0x5000);  // Down
  run_events();
  EXPECT_EQ(setup::current_field, setup::kFieldPrinterType);
  EXPECT_TRUE(
      shows_text(setup::kHelpLeft + 14, setup::kHelpTop - 40, 0, 6, "         Printer Type"));
  key(0x4800);  // Up
  key(0x4800);
  run_events();
  EXPECT_EQ(setup::current_field, setup::kFieldChannel);  // wrapped backwards past 0
  key(ui_test::kTab);
  run_events();
  EXPECT_EQ(setup::current_field, 0);
  // Keys "+" and "-" step the current field like its buttons.
  key('-');
  run_events();
  EXPECT_STREQ(ifc::surec.interface, "MPU-401");
  key(0x4D00);  // Right: the interrupt is active again
  run_events();
  EXPECT_EQ(setup::current_field, setup::kFieldInterrupt);
  // A click on a grey field's button does nothing.
  click_plus(setup::kFieldPort);
  run_events();
  EXPECT_STREQ(ifc::surec.port, "COM1");
  EXPECT_EQ(setup::current_field, setup::kFieldInterrupt);
}

TEST_F(SetupScreen, ParallelKindsTurnPortsAndInterruptsAndBack) {
  std::strcpy(ifc::surec.port, "COM2");
  std::strcpy(ifc::surec.interrupt, "3");
  std::strcpy(ifc::surec.interface, "MQ Note/1");
  setup::gray_out_fields(ifc::surec.interface);
  EXPECT_STREQ(ifc::surec.port, "LPT2");
  EXPECT_STREQ(ifc::surec.interrupt, "7");
  EXPECT_TRUE(shows_value(setup::kFieldPort, "LPT2"));
  // The port steps between the printer ports, the interrupt between 5 and 7.
  click_plus(setup::kFieldPort);
  click_plus(setup::kFieldInterrupt);
  run_events();
  EXPECT_STREQ(ifc::surec.port, "LPT1");
  EXPECT_STREQ(ifc::surec.interrupt, "5");
  click_plus(setup::kFieldInterrupt);
  run_events();
  EXPECT_STREQ(ifc::surec.interrupt, "7");
  click_minus(setup::kFieldPort);
  run_events();
  EXPECT_STREQ(ifc::surec.port, "LPT2");

  std::strcpy(ifc::surec.interface, "KEY MS-101");
  setup::gray_out_fields(ifc::surec.interface);
  EXPECT_STREQ(ifc::surec.port, "COM2");
  click_plus(setup::kFieldPort);
  run_events();
  EXPECT_STREQ(ifc::surec.port, "COM1");
}

TEST_F(SetupScreen, NumbersStepAndWrapAtTheirRange) {
  const struct {
    int field;
    const char* start;
    bool up;
    const char* after;
  } kCases[] = {
      {setup::kFieldChannel, "16", true, "1"},     {setup::kFieldChannel, "1", false, "16"},
      {setup::kFieldAccentNote, "128", true, "1"}, {setup::kFieldNormalVel, "90", false, "89"},
      {setup::kFieldComp, "99", true, "0"},        {setup::kFieldComp, "0", false, "99"},
  };
  std::strcpy(ifc::surec.interface, "KEY MS-101");  // speed compensation active
  setup::gray_out_fields(ifc::surec.interface);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(field(c.field).label) + " " + c.start);
    std::snprintf(fields[c.field].text, size_t(fields[c.field].size), "%s", c.start);
    if (c.up)
      click_plus(c.field);
    else
      click_minus(c.field);
    run_events();
    // Stored without the blanks it is shown with.
    EXPECT_STREQ(fields[c.field].text, c.after);
    EXPECT_TRUE(shows_value(c.field, c.after));
  }
}

TEST_F(SetupScreen, TypingANumberChecksItsRange) {
  // Enter opens the current field; the first key replaces the old text.
  key(0x4800);  // Up: from field 0 to the MIDI channel
  key(ui_test::kEnter);
  then_text("12");
  then_key(ui_test::kEnter);
  run_events();
  EXPECT_STREQ(ifc::surec.metro_channel, "12");
  EXPECT_TRUE(shows_value(setup::kFieldChannel, "12"));

  // 17 is refused: the cursor stays until Escape puts the old text back.
  key(ui_test::kEnter);
  then_text("17");
  then_key(ui_test::kEnter);
  then_key(ui_test::kEsc);
  run_events();
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_STREQ(ifc::surec.metro_channel, "12");
  // Letters never get in.
  key(ui_test::kEnter);
  then_text("9x");
  then_key(ui_test::kEnter);
  run_events();
  EXPECT_STREQ(ifc::surec.metro_channel, "9");

  // A double click opens a numeric field, Tab leaves it for the next one.
  double_click(setup::kValueX + 10, field(setup::kFieldAccentVel).y + 9);
  then_text("127");
  then_key(ui_test::kTab);
  run_events();
  EXPECT_STREQ(ifc::surec.accent_vel, "127");
  EXPECT_EQ(setup::current_field, setup::kFieldNormalNote);

  // Fields of choices only step.
  click_value(setup::kFieldPrinterType);
  key(ui_test::kEnter);
  run_events();
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_STREQ(ifc::surec.printer_type, "HP LaserJet");
}

TEST_F(SetupScreen, ColourSetsLoadTheirPalette) {
  // Color 1 .. LCD Panel in list order; "LCD Panel" must not load "LCD".
  const char* const kOrder[] = {"Color 2", "Color 3", "LCD", "Mono", "LCD Panel", "Color 1"};
  for (const char* name : kOrder) {
    SCOPED_TRACE(name);
    click_plus(setup::kFieldColorSet);
    run_events();
    ASSERT_STREQ(ifc::surec.color_set, name);
    const core::color_set& want = core::palette_for_set(name);
    EXPECT_STREQ(want.name, name);
    for (int i = 0; i < 16; ++i) {
      platform::Rgb6 c = platform::dac(i);
      EXPECT_EQ(c.r, want.colors[i].red) << i;
      EXPECT_EQ(c.g, want.colors[i].green) << i;
      EXPECT_EQ(c.b, want.colors[i].blue) << i;
    }
  }
}

TEST_F(SetupScreen, HandEditedTextsAreReadAsTheSequencerReadsThem) {
  const struct {
    int field;
    const char* written;
    const char* shown;
  } kCases[] = {
      {setup::kFieldInterface, "mq note/1+", "MQ Note/1+"},
      {setup::kFieldInterface, "MQ NOTE/1", "MQ Note/1"},
      {setup::kFieldInterface, "MPU-401 UART", "MPU-401"},
      {setup::kFieldInterface, "Roland", "NONE"},
      {setup::kFieldPrinterType, "EPSON 24-PIN", "Epson 24-pin"},
      {setup::kFieldPrinterType, "Daisy wheel", "HP LaserJet"},
      {setup::kFieldPrinterPort, "PRN", "LPT2"},
      {setup::kFieldColorSet, "Panel", "LCD Panel"},
      {setup::kFieldColorSet, "Plasma", "Color 1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.written);
    std::snprintf(fields[c.field].text, size_t(fields[c.field].size), "%s", c.written);
    setup::fit_record_to_lists();
    EXPECT_STREQ(fields[c.field].text, c.shown);
  }
  // An interrupt no list holds is kept, and a step starts it at the first
  // choice.
  std::strcpy(ifc::surec.interface, "MPU-401");
  std::strcpy(ifc::surec.interrupt, "9");
  setup::do_setup(setup::kNumItems);
  EXPECT_STREQ(ifc::surec.interrupt, "9");
  click_plus(setup::kFieldInterrupt);
  run_events();
  EXPECT_STREQ(ifc::surec.interrupt, "2");
}

}  // namespace
}  // namespace setup_test
