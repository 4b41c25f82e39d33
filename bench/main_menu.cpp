// Mounting the main menu at 1920x1080 (every piece built, laid out and drawn
// once), and laying it out again after a change of the window's size.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include "lobby_bench_links.h"
#include "model/data/card_database.h"
#include "screens/lobby/play_mode_catalog.h"
#include "screens/menu/main_menu_ui.h"
#include "widget_bench_main.h"

namespace {

// Owns what the menu's links point at. links() hands out raw addresses of members, so a MenuBench
// must outlive any MainMenuUI built from it; both benchmarks declare it before the menu, which
// destroys it after the menu.
struct MenuBench {
  QTemporaryDir dir;
  bench::LobbyBenchEnv env;
  CardDatabase cards;
  PlayModeCatalog catalog;
  FanHistory history;
  MenuBench() { cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH)); }
  MainMenuLinks links() {
    MainMenuLinks m(env.links());
    m.play_modes = &catalog;
    m.cards = &cards;
    m.fan_history = &history;
    m.hero.factions = &env.factions;
    m.hero.save_path = dir.filePath("home_mode.cfg").toStdString();
    m.hero.clock = &env.clock;
    return m;
  }
};

void BM_MountMenu1920x1080(benchmark::State& state) {
  MenuBench b;
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The menu lives for one pass, so its destructor counts towards the time as well, while the
    // image is allocated once outside the loop.
    MainMenuUI menu(b.links());
    menu.resize(1920, 1080);
    menu.relayout();
    menu.render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
}

void BM_RelayoutMenu(benchmark::State& state) {
  MenuBench b;
  MainMenuUI menu(b.links());
  menu.resize(1920, 1080);
  menu.relayout();
  bool wide = false;
  for (auto _ : state) {
    // wide starts false after a layout at 1920x1080, so the first pass shrinks to 1280x720 and the
    // second grows back: each pass is a real change of size.
    menu.resize(wide ? QSize(1920, 1080) : QSize(1280, 720));
    menu.relayout();
    wide = !wide;
    benchmark::DoNotOptimize(menu.posters());
  }
}

BENCHMARK(BM_MountMenu1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutMenu)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
