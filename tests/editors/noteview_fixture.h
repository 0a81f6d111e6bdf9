// The notation view on a white screen with the program's fonts open, undo
// live and the view's handler in the dispatcher, so clicks and keys go
// through the main loop; show() fills track 1 and draws the view.
#pragma once
#include <vector>

#include "app/kb_mse.h"
#include "app/orvindal.h"
#include "core/screen.h"
#include "editors/noteview.h"
#include "engine/ctimer.h"
#include "support/edit_fixture.h"
#include "toolkit/text.h"
#include "ui/scrlbars.h"

namespace nv_test {

using namespace editors;
using store::sd;

// Fixture for the notation view: each test starts on a cleared screen with the note and clef fonts
// open, and the view's handler is registered so clicks and keys reach it through the main loop.
class NoteViewTest : public edit_test::EditTest {
 protected:
  // Each font handle must be nonzero or the test stops, since drawing depends on all three.
  void SetUp() override {
    EditTest::SetUp();
    clear(15);
    core::dflt_fh = toolkit::kDefaultFont;
    core::note_fh = toolkit::open_mem_font(&toolkit::font_note20);
    core::staff_note_fh = toolkit::open_mem_font(&toolkit::font_note603);
    core::clef_fh = toolkit::open_mem_font(&toolkit::font_clefs);
    ASSERT_NE(core::note_fh, 0);
    ASSERT_NE(core::staff_note_fh, 0);
    ASSERT_NE(core::clef_fh, 0);
    engine::PLAY_RECORD = 0;
    nt = {0, 0, 0, kQuarter, 0, 60, 0, 0, 64};
    app::view_handler[kNoteView] = note_view_handler;
    store::current_track = 1;
    toolkit::mouse_set_crsr(px(100), py(100));
  }
  // Unregisters the handler and pops the scroll hot spots so the next test starts without them.
  void TearDown() override {
    app::view_handler[kNoteView] = nullptr;
    ui::pop_horz_scroll_hot_spots();
    engine::PLAY_RECORD = 0;
    core::screen_view = 0;
    sd.key_sig = 0;
    EditTest::TearDown();
  }
  // An empty list leaves track 1 as it is; messages are cleared just before the view is drawn.
  void show(int key, const std::vector<store::event_rec>& recs) {
    sd.key_sig = int16_t(key);
    if (!recs.empty()) fill(1, recs);
    storetest::messages.clear();
    draw_note_view();
  }

  static uint8_t at(int lx, int ly) { return pix(px(lx), py(ly)); }
  // Counts pixels of colour c in the inclusive box; rows run from py(ly2) to py(ly1), so ly1 is
  // the lower logical y.
  static int count_in(int lx1, int ly1, int lx2, int ly2, uint8_t c) {
    int n = 0;
    for (int y = py(ly2); y <= py(ly1); ++y)
      for (int x = px(lx1); x <= px(lx2); ++x) n += pix(x, y) == c;
    return n;
  }
  // Twenty steps give the dispatcher time to act on a queued click.
  static void pump() {
    for (int i = 0; i < 20; ++i) app::main_loop_step();
  }
  static void click_at(int lx, int ly) {
    click(lx, ly);
    pump();
  }
  // The table ends at the first entry whose x1 is zero, or at kSelSize.
  static int sel_count() {
    int n = 0;
    while (n < kSelSize && sel[n].x1 != 0) ++n;
    return n;
  }
  static std::vector<const sel_rec*> entries_of(int note) {
    std::vector<const sel_rec*> out;
    for (int i = 0; i < sel_count(); ++i)
      if (sel[i].note == note) out.push_back(&sel[i]);
    return out;
  }
  // Centre of an icon; icons are 59 apart, so icon 9 is at 570+531+30 = 1131.
  static int icon_x(int icon) { return 570 + 59 * icon + 30; }
  // Rest icons are numbered from 12 in the second row, so icon 14 is at 983+118+30 = 1131.
  static int rest_icon_x(int icon) { return 983 + 59 * (icon - 12) + 30; }
};

}  // namespace nv_test
