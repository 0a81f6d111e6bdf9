// The editing commands on a headless screen over a small event array:
// every store message recorded (store fixture), redraws counted, dialogs
// driven through the event queue one step at a time (ui fixture).
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "edit/transfrm.h"
#include "edit/undo.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "support/store_fixture.h"
#include "support/ui_fixture.h"
#include "toolkit/events.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/dialogs.h"
#include "ui/popup.h"

namespace edit_test {

using storetest::messages;
using storetest::records_of;

class EditTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    toolkit::init_auto_gfx_menu(1, 0, 3, toolkit::kDefaultFont, 640, 480);
    toolkit::reset_auto_cs_layout(0);
    storetest::install_recording_reporter();
    store::report.undo_clear_all = edit::undo_clear_all;
    store::report.draw_screen = [] { messages.push_back("draw"); };
    ASSERT_EQ(store::alloc_event_array_records(2000), 1);
    edit::init_undo_pointers();
    store::init_new_seq();
    edit::set_popup_defaults();
    std::memset(store::selected_tracks, 0, sizeof store::selected_tracks);
    store::selected_tracks[1] = 1;
    store::from_time = store::thru_time = store::now_time = 0;
    messages.clear();
  }
  void TearDown() override {
    EXPECT_EQ(storetest::check_failures(), std::vector<std::string>{});
    EXPECT_EQ(storetest::layout_fault(), "");
    edit::undo_clear_all();
    edit::set_undo_allocator(nullptr);
    store::free_event_array();
    store::reset_report();
    toolkit::set_root_menu(nullptr);
    UiTest::TearDown();
  }

  // Appends records before the track's end record, the end raised as the
  // editors raise it.
  static void fill(int track, const std::vector<store::event_rec>& recs) {
    if (!store::sd.tracks[track].start_td) {
      ASSERT_EQ(store::create_new_track(track), 0);
    }
    for (const store::event_rec& r : recs)
      ASSERT_EQ(store::insert_event(store::sd.tracks[track].end_td, &r, track), 0);
    store::find_highest_time();
  }
  static std::vector<uint32_t> times_of(int track) {
    std::vector<uint32_t> out;
    for (const store::event_rec& e : records_of(track)) out.push_back(e.time);
    return out;
  }
  static uint32_t end_of(int track) { return store::sd.tracks[track].end_td->time; }
  // The whole array's used part, to compare before and after.
  static std::string song_bytes() {
    return std::string(reinterpret_cast<const char*>(store::data_top),
                       size_t(store::sd.next_free - store::data_top) * sizeof(store::event_rec));
  }
  static int count(const std::string& m) {
    int n = 0;
    for (const auto& s : messages) n += s == m;
    return n;
  }

  // Dialog input as script steps. Field editors also wake on events they
  // ignore (a button let go), so a script can run dry with its input still
  // queued: the Escape sent then stays behind, and run() clears it.
  static void then_click_item(int w, int h, const ui::popup_item& it) {
    box_at b = dialog(w, h);
    int x = b.left + it.x + 10, y = b.bottom + it.y + 10;
    then([x, y] { click(x, y); });
  }
  // Types into a flip field's value (a double click opens it); Enter
  // afterwards also confirms the dialog.
  static void then_type_flip(int w, int h, const ui::popup_item& it, const char* text) {
    box_at b = dialog(w, h);
    int x = b.left + it.x + ui::popup_value_offset(it) + 10, y = b.bottom + it.y + 10;
    then([x, y] { double_click(x, y); });
    then_text(text);
  }
  // Runs a command; every step of the script must have been used.
  static void run(void (*command)()) {
    command();
    EXPECT_TRUE(steps().empty()) << "the dialog ended before its script did";
    steps().clear();
    toolkit::flush_event_q();
    while (toolkit::get_event(0)) {
    }
  }
};

}  // namespace edit_test
