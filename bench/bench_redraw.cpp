// A full redraw of a busy screen: the menu bar, 50 filled boxes and 300
// strings in three fonts, some on opaque and some on transparent
// backgrounds. It has to stay well under 2 ms so that views can simply
// redraw everything after a change.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bench_support.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"

namespace {

using namespace toolkit;

// A menu bar like the sequencer's: six pull-downs of a few items each.
item_rec items[] = {
    {0, 'N', "New"},        {0, 'O', "Open..."},
    {0, 'S', "Save"},       {0x1000, 'A', "Save as..."},
    {0, 'Q', "Quit"},       {0, 'C', "Cut"},
    {0, 'O', "Copy"},       {0, 'P', "Paste"},
    {0x0100, 'U', "Undo"},  {0, 'N', "New track"},
    {0, 'K', "Kill track"}, {0, 'G', "Go to..."},
    {0, 'M', "MIDI THRU"},  {0x0400, 'A', "Auto-rewind"},
    {0x0400, 'T', "Track"}, {0, 'N', "Note"},
};
pd_menu_rec pulldowns[] = {
    {0, 0x2100, 0, 5, "File"},  {0, 0x1200, 5, 4, "Edit"},  {0, 0x1400, 9, 2, "Track"},
    {0, 0x2200, 11, 1, "Goto"}, {0, 0x3200, 12, 2, "Misc"}, {0, 0x1100, 14, 2, "Window"},
};
menu_bar_rec bar{6, pulldowns};
item_list_rec item_list{16, items};
menu_dim_rec dim{};
menu_def root_menu{&bar, &item_list, &dim};

struct Scene {
  int fonts[3] = {};
  char lines[300][32] = {};
  bool ready = false;

  bool setup() {
    fonts[0] = kDefaultFont;
    fonts[1] = open_mem_font(&font_rmn1_18);
    fonts[2] = open_mem_font(&font_rmn1_11);
    if (!fonts[1] || !fonts[2] || !bench::open_screen(fonts[1])) return false;
    for (int i = 0; i < 300; ++i)
      std::snprintf(lines[i], sizeof lines[i], "Track %3d  Piano %5d ch %2d", i + 1, i * 37,
                    i % 16);
    ready = true;
    return true;
  }

  void draw() {
    box(0, 917, 1279, 0, 0x4007);  // the view's background
    set_root_menu(&root_menu);
    for (int i = 0; i < 50; ++i) {
      int x = (i % 10) * 128, y = 60 + (i / 10) * 170;
      box(x + 4, y, x + 120, y + 60, static_cast<uint16_t>(0x4000 | (i % 15 + 1)));
    }
    for (int i = 0; i < 300; ++i) {
      int f = fonts[i % 3];
      curr_font(f);
      font_color(f, i % 16, (i & 1) ? 0x8000 : 15);
      int x = (i % 3) * 420 + 4, y = 40 + (i / 3) * 8;
      print_font(x, y, lines[i], static_cast<int>(std::strlen(lines[i])));
    }
  }
};

Scene scene;

void BM_Redraw(benchmark::State& state) {
  if (!scene.ready && !scene.setup()) {
    state.SkipWithError("no display or fonts");
    return;
  }
  for (auto _ : state) {
    scene.draw();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv);
}
