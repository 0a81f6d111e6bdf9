// The file selector on real directories: the listing and its order, the
// keys, type-ahead, paging, the mouse and the slider, directory changes
// and the path handed back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/routines.h"
#include "platform/dos.h"
#include "scroll_input.h"
#include "store/debug.h"
#include "ui/get_dir.h"

namespace {

using namespace ui;

enum : uint16_t {
  kEnter = 0x1C0D,
  kEsc = 0x011B,
  kUp = 0x4800,
  kDown = 0x5000,
  kPgUp = 0x4900,
  kPgDn = 0x5100,
  kHome = 0x4700,
  kEnd = 0x4F00,
  kLeft = 0x4B00,
  kRight = 0x4D00,
};
uint16_t ch(char c) {
  return static_cast<uint8_t>(c);
}

class FileSelectorTest : public scrolltest::InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    start_dir_ = cwd;
    const char* h = std::getenv("HOME");
    old_home_ = h ? h : "";
    root_ = ::testing::TempDir() + "orv_dir_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string cmd = "rm -rf '" + root_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    home_ = root_ + "/home";
    ASSERT_EQ(mkdir(home_.c_str(), 0755), 0);
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(start_dir_.c_str()), 0);
    setenv("HOME", old_home_.c_str(), 1);
    std::string cmd = "rm -rf '" + root_ + "'";
    std::system(cmd.c_str());
    EXPECT_EQ(toolkit::hot_spot_count(), 0);
    InputTest::TearDown();
  }
  void file(const std::string& name, long size = 0) {
    std::string p = root_ + "/" + name;
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (size > 0) {
      std::fseek(f, size - 1, SEEK_SET);
      std::fputc(0, f);
    }
    std::fclose(f);
  }
  void folder(const std::string& name) { ASSERT_EQ(mkdir((root_ + "/" + name).c_str(), 0755), 0); }
  void at_root() { std::snprintf(dir_path, sizeof dir_path, "%s", root_.c_str()); }

  std::vector<std::string> texts() {
    dir_list list;
    int n = get_dir("*.mid", "*.kmf", &list);
    sort_it(list.entries, list.count);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(list.entries[i].text);
    free_dir(&list);
    return out;
  }

  // The entry show_directory_box returns for input pushed beforehand
  // (which must end by choosing or cancelling); -1 for cancel.
  void keys(const std::vector<uint16_t>& ks) {
    for (uint16_t k : ks) key(k);
  }
  int choose(const std::vector<uint16_t>& ks) {
    keys(ks);
    return run_box();
  }
  int run_box() {
    dir_list list;
    get_dir("*.mid", "*.kmf", &list);
    sort_it(list.entries, list.count);
    draw_main_dir_box("Open...");
    int index = -1;
    int r = show_directory_box(&index, list.count, &list);
    close_main_dir_box();
    free_dir(&list);
    return r ? index : -1;
  }

  std::string start_dir_, old_home_, root_, home_;
};

TEST_F(FileSelectorTest, ListsDirectoriesSongFilesAndDrivesInOrder) {
  file("SONG.MID", 1234);
  file("b.mid");
  file("Track.KMF", 10);
  file("notes.txt", 5);
  file("averyveryverylongname.mid", 5);
  file("big.mid", 1500000);
  folder("alpha");
  folder("Zed");
  folder(".hidden");
  folder("dir.mid");  // a directory, whatever its name
  at_root();
  std::vector<std::string> want = {
      "<..>",
      "<Zed>",
      "<alpha>",
      "<dir.mid>",
      "<home>",
      "SONG.MID                1234",
      "Track.KMF                 10",
      "[/]",
      "[~]",
      "averyveryverylongname.mid      5",  // the whole name, widened below
      "b.mid                      0",
      "big.mid                1464K",
  };
  // Texts are 13 + 5 + 6 characters wide.
  for (auto& w : want)
    if (w[0] != '<' && w[0] != '[')
      w = w.substr(0, std::max<size_t>(13, w.find(' '))) + "     " + w.substr(w.size() - 6);
  EXPECT_EQ(texts(), want);
  EXPECT_EQ(store::heap_status() == store::heap_state::corrupted, false);
}

TEST_F(FileSelectorTest, ChoosingAFileGivesItsWholePath) {
  file("averyveryverylongname.mid", 5);
  file("short.kmf", 5);
  at_root();
  struct {
    std::vector<uint16_t> keys;
    std::string name;
  } cases[] = {
      {{ch('a'), kEnter}, "averyveryverylongname.mid"},
      {{ch('S'), kEnter}, "short.kmf"},
      // <..> <home> [/] [~] averyveryver~ short.kmf
      {{kEnd, kEnter}, "short.kmf"},
      {{kEnd, kUp, kEnter}, "averyveryverylongname.mid"},
  };
  for (const auto& c : cases) {
    for (uint16_t k : c.keys) key(k);
    char path[512];
    ASSERT_EQ(dir(path, sizeof path), 0);
    EXPECT_EQ(std::string(path), root_ + "/" + c.name);
  }
  // A path with no room in the caller's buffer is refused; Escape then.
  key(ch('S'));
  key(kEnter);
  key(kEsc);
  char small[8];
  EXPECT_EQ(dir(small, sizeof small), 1);
}

TEST_F(FileSelectorTest, TypeAheadFindsTheNextEntryAndWraps) {
  file("Sa.mid");
  file("sb.mid");
  file("Tune.mid");
  file("3.mid");
  folder("Sub");
  at_root();
  // <..> <Sub> <home> 3.mid Sa.mid Tune.mid [/] [~] sb.mid
  struct {
    std::vector<uint16_t> keys;
    int index;
  } cases[] = {
      {{ch('s'), kEnter}, 4},
      {{ch('S'), ch('S'), kEnter}, 8},
      {{ch('S'), ch('S'), ch('S'), kEnter}, 4},
      {{ch('S'), ch('t'), kEnter}, 5},
      {{ch('3'), kEnter}, 3},
      {{ch('['), kEnter}, 6},
      {{ch('<'), kEnter}, 0},
      {{ch('Q'), kEnter}, 0},  // no match: the highlight stays
      {{kDown, kDown, kEsc}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(choose(c.keys), c.index) << c.keys.size();
}

TEST_F(FileSelectorTest, PagingThroughALongList) {
  for (int i = 0; i < 16; ++i) file("f" + std::to_string(100 + i) + ".mid");
  at_root();  // 20 entries: <..>, <home>, 16 files, [/] and [~]
  ASSERT_EQ(texts().size(), 20u);
  struct {
    std::vector<uint16_t> keys;
    int index;
  } cases[] = {
      {{kPgDn, kEnter}, 2},  // entries 3..20 shown, highlight on the top line
      {{kPgDn, kPgDn, kEnter}, 19}, {{kEnd, kEnter}, 19},
      {{kEnd, kHome, kEnter}, 0},   {{kUp, kEnter}, 0},
      {{kEnd, kDown, kEnter}, 19},  {{kDown, kDown, kPgDn, kEnter}, 4},
      {{kPgDn, kPgUp, kEnter}, 0},  {{kPgDn, kPgUp, kPgUp, kEnter}, 0},
      {{kDown, kPgUp, kEnter}, 0},  // already at the top: the first line
  };
  for (const auto& c : cases) EXPECT_EQ(choose(c.keys), c.index) << c.keys.size();
  // Down past the last line scrolls one entry.
  std::vector<uint16_t> downs(18, kDown);
  downs.push_back(kEnter);
  EXPECT_EQ(choose(downs), 18);
}

TEST_F(FileSelectorTest, MouseOnTheListButtonsAndScrollBar) {
  for (int i = 0; i < 36; ++i) file("g" + std::to_string(100 + i) + ".mid");
  at_root();  // 40 entries
  // A click moves the highlight, OK chooses it.
  click(500, 725 - 30 * 5);
  click(500, 140);  // OK
  EXPECT_EQ(run_box(), 5);
  // A double click chooses at once.
  double_click(500, 725 - 30 * 7);
  EXPECT_EQ(run_box(), 7);
  // A click beside the list does nothing; Cancel.
  click(355, 400);
  click(800, 140);
  EXPECT_EQ(run_box(), -1);
  // The scroll bar's arrows and page areas.
  click(904, 713);  // up arrow: nothing above the first entry
  click(904, 215);  // down arrow
  click(904, 215);
  click(904, 400);  // below the slider: a page down, top 18
  key(kEnter);
  EXPECT_EQ(run_box(), 20);
  click(904, 400);
  click(904, 400);  // top 18, then the last page's top 22
  click(904, 650);  // above the slider: a page up, top 4
  key(kEnter);
  EXPECT_EQ(run_box(), 4);
  // The slider to the bottom: the last page; to the top: the first.
  press(904, 682);
  move(904, 400);
  move(904, 100);
  release(904, 100);
  key(kEnter);
  EXPECT_EQ(run_box(), 22);  // top 22, first line
  press(904, 682);
  move(904, 480);  // top 494: (696 - 494) / (436 / 39) = 18.07 entries down
  release(904, 480);
  key(kEnter);
  EXPECT_EQ(run_box(), 18);
}

TEST_F(FileSelectorTest, MovingThroughDirectoriesAndDrives) {
  folder("one");
  folder("one/two");
  file("one/two/deep.mid", 3);
  file("top.mid", 3);
  std::string home_file = home_ + "/mine.mid";
  std::fclose(std::fopen(home_file.c_str(), "wb"));
  at_root();
  char path[512];
  // <..> <home> <one> [/] [~] top.mid: into one, into two, the file (after
  // the drives, as lower case sorts after "[").
  keys({ch('<'), kDown, kDown, kEnter, kDown, kEnter, kEnd, kEnter});
  ASSERT_EQ(dir(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), root_ + "/one/two/deep.mid");
  EXPECT_EQ(std::string(dir_path), root_ + "/one/two");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), root_ + "/one/two");
  // Up twice with "..", then the home drive.
  keys({kEnter, kEnter, kEnd, kUp, kEnter, ch('m'), kEnter});
  ASSERT_EQ(dir(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), home_file);
  EXPECT_EQ(std::string(dir_path), home_);
  // The root drive: no ".." there, and the listing still opens.
  keys({kEnd, kUp, kUp, kEnter, kEsc});
  EXPECT_EQ(dir(path, sizeof path), 1);
  EXPECT_EQ(std::string(dir_path), "/");
  EXPECT_NE(texts().front(), "<..>");
}

// A name longer than its column is listed from its start; highlighted, it
// scrolls with Left and Right, the size staying in place, and choosing it
// opens the whole name.
TEST_F(FileSelectorTest, ALongNameScrollsAndIsOpenedWhole) {
  const std::string name = "a tune with a rather long name.mid";  // 34 characters
  file(name, 77);
  at_root();
  // <..> <home> [/] [~] the tune
  auto line_shows = [](int line, int bg, const char* text) {
    std::vector<uint8_t> before(platform::frame(),
                                platform::frame() + toolkit_test::W * toolkit_test::H);
    toolkit::mouse_hide_crsr();
    core::cg_prts(360, 710 - 30 * line, 0, bg, toolkit::kDefaultFont, 25, text);
    toolkit::mouse_show_crsr();
    bool same = std::equal(before.begin(), before.end(), platform::frame());
    std::memcpy(platform::frame(), before.data(), before.size());
    return same;
  };
  const std::string tail = "         77";
  struct {
    int rights;  // after End, on the tune
    std::vector<uint16_t> then;
    int bg;
    std::string shown;
  } cases[] = {
      {0, {}, 12, "a tune with a" + tail},
      {2, {}, 12, "tune with a r" + tail},
      {0, {kLeft}, 12, "a tune with a" + tail},  // no further left than its start
      {30, {}, 12, "long name.mid" + tail},      // no further right than its end
      {30, {kLeft}, 12, " long name.mi" + tail},
      // Off the highlight, the line shows the name's start again.
      {2, {kUp}, 6, "a tune with a" + tail},
  };
  dir_list list;
  get_dir("*.mid", "*.kmf", &list);
  sort_it(list.entries, list.count);
  ASSERT_EQ(list.count, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    draw_main_dir_box("Open...");
    key(kEnd);
    keys(std::vector<uint16_t>(c.rights, kRight));
    keys(c.then);
    key(kEsc);
    int index = -1;
    EXPECT_EQ(show_directory_box(&index, list.count, &list), 0);
    EXPECT_TRUE(line_shows(4, c.bg, c.shown.c_str()));
    close_main_dir_box();
  }
  free_dir(&list);
  // Chosen, the whole name is handed back and the file opens.
  keys({kEnd, kRight, kEnter});
  char path[512];
  ASSERT_EQ(dir(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), root_ + "/" + name);
  FILE* f = std::fopen(path, "rb");
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);
}

TEST_F(FileSelectorTest, CancelRestoresTheScreenAndTheHotSpots) {
  file("x.mid");
  at_root();
  toolkit::box(0, 0, 1279, 959, toolkit::kFill | 3);
  ui::disp_horz_scroll_bar(toolkit::kDefaultFont);
  int spots = toolkit::hot_spot_count();
  toolkit::mouse_hide_crsr();
  auto before = snapshot();
  toolkit::mouse_show_crsr();
  // While the box is open, the view's bar is deaf: its click is a plain press.
  click(15, 213);
  key(kEsc);
  char path[64];
  EXPECT_EQ(dir(path, sizeof path), 1);
  EXPECT_EQ(toolkit::hot_spot_count(), spots);
  toolkit::mouse_hide_crsr();
  EXPECT_EQ(changed(before), std::vector<std::string>{});
  toolkit::mouse_show_crsr();
  ui::pop_horz_scroll_hot_spots();
}

TEST_F(FileSelectorTest, LooksLikeAFileSelector) {
  file("SONG.MID", 1234);
  file("other.kmf", 99);
  folder("songs");
  at_root();
  draw_main_dir_box("Open...");
  dir_list list;
  get_dir("*.mid", "*.kmf", &list);
  sort_it(list.entries, list.count);
  key(kDown);
  key(kDown);
  key(kEsc);
  int index;
  EXPECT_EQ(show_directory_box(&index, list.count, &list), 0);
  // The highlighted line and the list's background.
  EXPECT_EQ(at(680, 710 - 60 + 8), 12);
  EXPECT_EQ(at(800, 700), 6);
  shot("file_selector");
  close_main_dir_box();
  free_dir(&list);
}

}  // namespace
