// The bestiary's one heavy step: both lists of the packaged content built
// with their thumbnails, the first time the page comes up (aim: under 150 ms);
// the thumbnails' pictures follow in slices of the event loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/social/bestiary_ui.h"
#include "services/app/services.h"
#include "bench_catalogs.h"
#include "widget_bench_main.h"

namespace {

struct Env {
  Env() {
    Paths::set_user_data(dir.path().toStdString());
    i18n.switch_language("en", false);
    bench::load_catalogs(i18n, factions, cards, heroes);
  }
  QTemporaryDir dir;
  I18nManager i18n{Services::packaged_i18n_setup()};
  FactionDatabase factions;
  CardDatabase cards;
  HeroDatabase heroes;
  ArtManager art{false};
};

Env& env() {
  static Env e;
  return e;
}

void bestiary_both_lists(benchmark::State& state) {
  Env& e = env();
  for (auto _ : state) {
    BestiaryUI page(BestiaryUI::Links{e.i18n, e.cards, e.factions, e.heroes, &e.art});
    page.resize(1920, 1080);
    page.refresh_if_needed();
    benchmark::DoNotOptimize(page.groups(false).size());
  }
}
BENCHMARK(bestiary_both_lists)->Unit(benchmark::kMillisecond);

// The grouping and sorting alone, without widgets.
void bestiary_groups_only(benchmark::State& state) {
  Env& e = env();
  for (auto _ : state) {
    benchmark::DoNotOptimize(BestiaryUI::creature_groups(e.cards, e.factions, e.heroes, &e.i18n).size());
    benchmark::DoNotOptimize(BestiaryUI::hero_groups(e.heroes, e.factions, &e.i18n).size());
  }
}
// The thumbnails' pictures that fill in over the following deferred steps.
void bestiary_thumbnail_pictures(benchmark::State& state) {
  Env& e = env();
  for (auto _ : state) {
    state.PauseTiming();
    BestiaryUI page(BestiaryUI::Links{e.i18n, e.cards, e.factions, e.heroes, &e.art});
    page.resize(1920, 1080);
    page.refresh_if_needed();
    state.ResumeTiming();
    while (page.thumbs_waiting() > 0) QCoreApplication::processEvents();
  }
}
BENCHMARK(bestiary_thumbnail_pictures)->Unit(benchmark::kMillisecond);
BENCHMARK(bestiary_groups_only)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
