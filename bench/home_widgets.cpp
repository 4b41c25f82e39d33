// Laying out the home screen's widgets at two screen sizes, and one frame of
// the backdrop with its embers (stepped and painted into an image).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "core/paths.h"
#include "core/random_source.h"
#include "screens/home/menu_backdrop.h"
#include "screens/home/menu_hero.h"
#include "screens/home/menu_posters.h"
#include "screens/home/menu_round_button.h"
#include "screens/home/menu_section_page.h"
#include "screens/home/menu_top_bar.h"
#include "screens/home/trial_tiles.h"
#include "screens/theme/glass_panel.h"
#include "widget_bench_main.h"

namespace {

// Builds the widgets once and times only repeated placing at one view size. The root is never
// shown, so no painting is counted.
void layout_home(benchmark::State& state, QSize view) {
  QTemporaryDir dir;
  QWidget root;
  root.resize(view);
  MenuHeroSetup setup;
  // The hero's save file goes into the temporary folder, which is deleted with dir at the end of
  // the run.
  setup.save_path = dir.filePath("home_mode.cfg").toStdString();
  RandomSource random(1);
  auto* backdrop = new MenuBackdrop(false, random, 1.5, &root);
  auto* hero = new MenuHero(setup, &root);
  auto* posters = new MenuPosters(&root);
  auto* bar = new MenuTopBar(TopBarServices{}, &root);
  auto* page = new MenuSectionPage(HomeTexts{}, &root);
  // The tiles live inside the page's host rather than directly under root, and their width is
  // taken from that page's panel in the loop.
  auto* tiles = new TrialTiles(HomeTexts{}, nullptr, page->host());
  auto* gear = new MenuRoundButton("gear", &root);
  Dict entries = Dict::array();
  for (int i = 0; i < 8; ++i) entries.push_back({{"id", "t" + std::to_string(i)}});
  tiles->setup(entries, Dict::object());
  // One scale, worked out from the view before timing starts, is shared by the layout calls below.
  const double k = MenuStyle::scale_for(view);
  for (auto _ : state) {
    backdrop->setGeometry(QRect(QPoint(0, 0), view));
    bar->layout(view, k);
    // The hero must be placed before the posters, which read its position and bottom edge.
    hero->layout(view, k);
    // The posters get the width left between two margins as wide as the hero's x, and the height
    // below it. In a 1920 x 1080 view, a hero at x 100 whose bottom is 499 leaves 1720 by 581.
    posters->layout(k, view.width() - 2 * hero->x(), view.height() - hero->geometry().bottom());
    page->layout(view, k);
    // This reads the panel's width, so it has to follow the page's own layout or it would use the
    // previous one.
    tiles->resize(page->panel()->width() - 40, tiles->height());
    gear->set_diameter(44 * k);
    benchmark::DoNotOptimize(posters->size());
  }
}

void BM_LayoutHome1920x1080(benchmark::State& state) { layout_home(state, QSize(1920, 1080)); }
void BM_LayoutHome720x1520(benchmark::State& state) { layout_home(state, QSize(720, 1520)); }

// Steps first and paints second, so each image shows the embers just moved. Both costs are in the
// figure.
void BM_BackdropFrame(benchmark::State& state) {
  RandomSource random(1);
  MenuBackdrop backdrop(false, random, 1.5);
  backdrop.resize(1920, 1080);
  backdrop.set_picture(QImage(1920, 1080, QImage::Format_ARGB32_Premultiplied));
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // A fixed step of a sixtieth of a second: 60 iterations move the embers on by one second
    // however long they really took.
    backdrop.step(1.0 / 60, {});
    backdrop.render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
  // Read after the loop, this is the number of embers at the last frame, to be weighed against the
  // time per frame.
  state.counters["embers"] = double(backdrop.embers().size());
}

BENCHMARK(BM_LayoutHome1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutHome720x1520)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackdropFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
