// One screen with everything the toolkit draws: primitives, every font, a
// menu bar with an open pull-down and a box over a saved block. Its PNG is
// docs/toolkit.png (ORV_SHOWCASE_PNG=path writes it).
#include <cstdlib>
#include <cstring>

#include "platform/input.h"
#include "support/frame_fixture.h"
#include "toolkit/events.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"

using namespace toolkit;

namespace {

// Each menu's third and fourth fields give its first index and count in `items`: File takes 0–4,
// Edit 5 and Misc 6, which adds up to the seven items. File's second field is the Alt-F code
// pushed below to open it.
pd_menu_rec pdm[3] = {
    {0, 0x2100, 0, 5, "File"},
    {0, 0x1200, 5, 1, "Edit"},
    {kItemDisabled, 0x3200, 6, 1, "Misc"},
};
// The disabled Print item is what the grey-pixel count in the open pull-down looks for.
item_rec items[7] = {
    {0, 'N', "New             ALT-N"},
    {0, 'O', "Open...         ALT-O"},
    {kItemDisabled, 'P', "Print staff...  ALT-P"},
    {kItemChecked | kItemSeparator, 'A', "Auto-rewind"},
    {0, 'Q', "Quit            ALT-Q"},
    {0, 'U', "Undo"},
    {0, 'M', "Metronome..."},
};
// set_root_menu keeps a pointer to `def`, so these records are namespace-scope objects that
// outlive the test body.
menu_bar_rec bar = {3, pdm};
item_list_rec list = {7, items};
menu_dim_rec dim = {};
menu_def def = {&bar, &list, &dim};

// Filled only by the idle callback, so it stays empty if the pull-down never opened.
std::vector<uint8_t> in_menu;

void push_key(uint16_t key) {
  platform::HostEvent e{};
  e.kind = platform::HostEventKind::Key;
  e.key = key;
  platform::push_host_event(e);
}

// Called while the pull-down waits: keep the screen, then close it.
void look_and_close() {
  // One byte per pixel, indexed y * W + x as in the scan further down.
  in_menu.assign(platform::frame(), platform::frame() + toolkit_test::W * toolkit_test::H);
  if (const char* path = std::getenv("ORV_SHOWCASE_PNG")) platform::write_png(path);
  // The queued Esc ends the menu's wait without a choice, which is why get_event returns nullptr
  // afterwards.
  push_key(0x011B);  // Esc
}

class Showcase : public toolkit_test::FrameTest {};

TEST_F(Showcase, EverythingOnOneScreen) {
  // Reset the mouse, drop leftover hot spots and flush the queue, so the keys pushed later are the
  // only events the menu sees.
  ASSERT_NE(mouse_reset(), 0);
  init_mouse();
  pop_hot_spots(hot_spot_count());
  flush_event_q();
  clear(15);
  init_auto_gfx_menu(1, 0, 3, kDefaultFont, 640, 480);
  set_root_menu(&def);

  // Primitives along the left.
  box(40, 760, 240, 880, kFill | 1);
  // A colour-0 outline over the filled box, so its left edge at x 40 reads 0 while the inside
  // stays 1.
  box(40, 760, 240, 880, 0);
  set_fill_pat(0xA5A5, 7, kTransparent);
  box(260, 760, 460, 880, 0x9004);
  // The outline has radius 60 around x 560, so x 620 lies on it.
  circle(560, 820, 60, 12);
  circle(700, 820, 50, kFill | 13);
  set_line_pat(0xF0F0);
  for (int i = 0; i < 5; ++i)
    draw_line(40, 600 + 20 * i, 460, 700 - 20 * i, kLinePattern | (2 + i));
  draw_line(40, 580, 460, 580, 0);
  box(500, 600, 700, 720, 0);
  draw_line(500, 600, 700, 720, 0);
  // The point lies under the diagonal from (500, 600) to (700, 720), which is at y 708 when x is
  // 680. At x 520 the diagonal is at 612, so (520, 700) is on the other side and must keep colour
  // 15.
  fastfill(680, 620, 10, 0);

  // Every font.
  struct sample {
    const mem_font* font;
    const char* text;
    int y;
  };
  const sample samples[] = {
      {&font_default, "default: The quick brown fox 0123456789 \x10\x1E\x1F\xB0", 520},
      {&font_rmn1_18, "rmn1_18: Dialogs and message boxes", 470},
      {&font_rmn1_11, "rmn1_11: small labels C#3 D4 Eb5", 430},
      {&font_led15_92, "0012:03:118", 370},
      {&font_note20, "\x01\x02\x03\x04\x05\x06 \x0D\x0E\x0F \x14\x15\x16\x17\x18", 310},
      {&font_note603, "\x07\x08\x09\x0A\x0B \x27\x28\x29 \x0C\x0D\x0E #bn", 80},
      {&font_clefs, "GF 34", 80},
  };
  int x = 40;
  for (const sample& s : samples) {
    // The default font has a fixed handle and is not opened. The others get a handle from
    // open_mem_font, which is 0 on failure.
    int h = s.font == &font_default ? kDefaultFont : open_mem_font(s.font);
    ASSERT_NE(h, 0) << s.font->name;
    curr_font(h);
    // Background 0x8000 leaves the pixels behind the glyphs untouched.
    font_color(h, 0, 0x8000);
    if (s.font == &font_led15_92) {
      font_color(h, 12, 0);
      font_spacing(h, 2);
    }
    int len = static_cast<int>(std::strlen(s.text));
    auto before = snapshot();
    // Both note fonts print at y 80, so the clefs go further right.
    int px = s.font == &font_clefs ? 900 : x;
    print_font(px, s.y, s.text, len);
    EXPECT_GT(changed(before).size(), 20u) << s.font->name << " printed nothing";
  }

  // Spot checks of the primitives.
  auto at = [&](int lx, int ly) { return pix(logical_to_px(lx), logical_to_py(ly)); };
  EXPECT_EQ(at(140, 820), 1) << "filled box";
  EXPECT_EQ(at(40, 800), 0) << "box outline";
  EXPECT_EQ(at(700, 820), 13) << "filled circle centre";
  EXPECT_EQ(at(620, 820), 12) << "circle outline";
  EXPECT_EQ(at(680, 620), 10) << "flood fill inside the triangle";
  EXPECT_EQ(at(520, 700), 15) << "flood fill stopped at the diagonal";

  // A box over a saved block, then the block restored.
  auto scene = snapshot();
  // Pixel coordinates that cover the box below: logical x 600–1110 halves to 300–555, and logical
  // y 520–300 gives rows (959−520)/2 = 219 to (959−300)/2 = 329.
  ASSERT_NE(push_video_block(300, 219, 256, 112), 0);
  box(600, 300, 1110, 520, kFill | 6);
  // Each outline steps 2 logical units (one pixel) inward, so (620, 320) is still plain fill.
  for (int i = 0; i < 3; ++i) box(600 + 2 * i, 300 + 2 * i, 1110 - 2 * i, 520 - 2 * i, 0);
  curr_font(kDefaultFont);
  font_color(kDefaultFont, 0, 6);
  print_font(660, 420, "A box over a saved block", 24);
  EXPECT_EQ(at(620, 320), 6);
  auto with_box = snapshot();

  // The pull-down opened from the keyboard over all of it.
  set_menu_idle(look_and_close);
  push_key(0x2100);                  // Alt-F
  EXPECT_EQ(get_event(0), nullptr);  // closed with Esc: nothing chosen
  // Cleared so the callback cannot run again once this test has finished with the menu.
  set_menu_idle(nullptr);
  ASSERT_FALSE(in_menu.empty()) << "the pull-down did not open";
  int grey = 0, black_in_menu = 0;
  for (int y = 20; y < 110; ++y)
    for (int px2 = 0; px2 < 200; ++px2) {
      uint8_t c = in_menu[y * toolkit_test::W + px2];
      grey += c == 8;
      black_in_menu += c == 0;
    }
  EXPECT_GT(grey, 50) << "no grey item";
  EXPECT_GT(black_in_menu, 200) << "no item text";
  // Closing the pull-down must put back exactly what it covered, box included.
  EXPECT_TRUE(changed(with_box).empty()) << "the pull-down left marks";

  ASSERT_NE(pop_video_block(), 0);
  EXPECT_TRUE(changed(scene).empty()) << "the block was not restored exactly";
  // Detaches the namespace-level menu records from the toolkit.
  set_root_menu(nullptr);
}

}  // namespace
