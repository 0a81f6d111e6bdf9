// The piano roll on a white screen over a small song in track 1, with the
// fonts of the program open, undo live and the view's handler installed in
// the dispatcher, so clicks and keys go through the main loop.
#pragma once
#include <cstring>
#include <vector>

#include "app/kb_mse.h"
#include "app/orvindal.h"
#include "core/screen.h"
#include "edit/trackcmd.h"
#include "editors/piano.h"
#include "engine/ctimer.h"
#include "support/edit_fixture.h"
#include "toolkit/text.h"
#include "ui/scrlbars.h"

namespace piano_test {

using storetest::records_of;

class PianoTest : public edit_test::EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    clear(15);
    core::dflt_fh = toolkit::kDefaultFont;
    core::keys_fh = toolkit::open_mem_font(&toolkit::font_rmn1_11);
    core::note_fh = toolkit::open_mem_font(&toolkit::font_note20);
    ASSERT_NE(core::keys_fh, 0);
    ASSERT_NE(core::note_fh, 0);
    engine::PLAY_RECORD = 0;
    edit::default_velocity = 64;
    editors::pv_zoom_fact = 1;
    editors::low_scrn_note = editors::old_low_scrn_note = 60;
    editors::duration_table[9] = 119;
    editors::pv_last_value = 5;
    editors::pt = {0, 0, 0};
    editors::PV_MODE = 0;
    app::view_handler[3] = editors::piano_view_handler;
    // Track 1: notes on channel 1 (the one at 120 on channel 5), one
    // below the pitch window and one running past the page's right edge.
    fill(1, {{0, 119, 0x90, 60, 100},
             {120, 239, 0x94, 64, 90},
             {240, 100, 0x90, 50, 80},
             {480, 59, 0x90, 67, 70},
             {900, 300, 0x90, 72, 60}});
    store::current_track = 1;
    storetest::messages.clear();
    // The pointer rests below the view, so the readout keeps its values.
    toolkit::mouse_set_crsr(px(100), py(100));
    editors::draw_piano_view();
  }
  void TearDown() override {
    app::view_handler[3] = nullptr;
    ui::pop_vert_scroll_hot_spots();
    ui::pop_horz_scroll_hot_spots();
    engine::PLAY_RECORD = 0;
    core::screen_view = 0;
    EditTest::TearDown();
  }

  static uint8_t at(int lx, int ly) { return pix(px(lx), py(ly)); }
  // Pixels of colour c in a logical rectangle.
  static int count_in(int lx1, int ly1, int lx2, int ly2, uint8_t c) {
    int n = 0;
    for (int y = py(ly2); y <= py(ly1); ++y)
      for (int x = px(lx1); x <= px(lx2); ++x) n += pix(x, y) == c;
    return n;
  }
  static int row(int note) {
    return (note - editors::low_scrn_note) * editors::pv_row_height + 226;
  }
  // Clicks and keys through the main loop, as the user makes them.
  static void pump() {
    for (int i = 0; i < 20; ++i) app::main_loop_step();
  }
  static void click_at(int lx, int ly) {
    click(lx, ly);
    pump();
  }
  // The second press comes once the first click has been dealt with, as
  // a hand does: the first one of a double click in the edit tool is a
  // drag that ends by discarding pending input.
  static void double_click_at(int lx, int ly) {
    click_at(lx, ly);
    mouse_px(px(lx), py(ly), platform::kLeftPressed, 0, 100);
    mouse_px(px(lx), py(ly), platform::kLeftReleased, 0, 20);
    pump();
  }
  static void press_key(uint16_t k) { editors::do_piano_key(k); }
  // The x of a tool icon's middle.
  static int icon_x(int icon) { return 700 + 46 * icon + 23; }
  static int sel_count() {
    int n = 0;
    while (n < editors::kSelSize && editors::sel[n].x1 != 0) ++n;
    return n;
  }
  static const editors::sel_rec* sel_of(int note) {
    for (int i = 0; i < sel_count(); ++i)
      if (editors::sel[i].note == note) return &editors::sel[i];
    return nullptr;
  }
  static bool has_record(uint32_t time, uint16_t duration, uint8_t status, uint8_t key,
                         uint8_t vel) {
    for (const store::event_rec& e : records_of(1))
      if (e.time == time && e.duration == duration && e.status == status && e.data1 == key &&
          e.data2 == vel)
        return true;
    return false;
  }
};

}  // namespace piano_test
