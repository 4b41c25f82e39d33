// Living card art: a procedural frame and a flipbook frame drawn into a card's art rectangle at
// 150 x 218 and 300 x 436, and the 24 tiles of a full gallery screen.
// Aim: under 1 ms a card on one core, 8 ms for 24 tiles.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "screens/card/living_art_layer.h"
#include "services/app/frame_clock.h"

namespace {

// A 40-frame atlas of 8 x 5 cells of 150 x 218, as tools/art-gen paints them.
std::shared_ptr<const QImage> atlas() {
  static const auto img = [] {
    auto a = std::make_shared<QImage>(8 * 150, 5 * 218, QImage::Format_RGBA8888);
    a->fill(Qt::darkMagenta);
    return std::shared_ptr<const QImage>(a);
  }();
  return img;
}

void flipbook(benchmark::State& state, QSize size, int tiles) {
  FrameClock frames;
  std::vector<std::unique_ptr<LivingArtLayer>> layers;
  for (int i = 0; i < tiles; ++i) {
    auto l = std::make_unique<LivingArtLayer>();
    l->set_frame_clock(&frames);
    l->material().kind = LivingArtMaterial::FRAMES;
    l->material().atlas = atlas();
    l->material().uniforms = {{"grid", QSizeF(8, 5)}, {"count", 40}, {"fps", 8.0}};
    layers.push_back(std::move(l));
  }
  QImage target(size, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    frames.step();
    for (auto& l : layers) {
      QPainter p(&target);
      benchmark::DoNotOptimize(l->paint_frame(p, QRectF(QPointF(0, 0), size)));
    }
  }
}

// A new time step every iteration: the overlay is computed afresh each time.
void procedural(benchmark::State& state, QSize size) {
  FrameClock frames;
  LivingArtLayer l;
  l.set_frame_clock(&frames);
  QImage art(512, 768, QImage::Format_ARGB32);
  art.fill(QColor(140, 120, 100));
  l.set_art_image(art);
  l.material().kind = LivingArtMaterial::PROCEDURAL;
  l.material().uniforms = {{"glow", QColor(255, 128, 0)}, {"shimmer", 0.6}, {"speed", 1.0},
                           {"uv_origin", QPointF(0, 0.01556)}, {"uv_size", QPointF(1, 0.96889)}};
  QImage target(size, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    frames.advance(1.0 / LivingArtLayer::STEPS_PER_SECOND);
    QPainter p(&target);
    benchmark::DoNotOptimize(l.paint_frame(p, QRectF(QPointF(0, 0), size)));
  }
}

void BM_ProceduralFrame150(benchmark::State& s) { procedural(s, QSize(150, 218)); }
void BM_ProceduralFrame300(benchmark::State& s) { procedural(s, QSize(300, 436)); }
void BM_FlipbookFrame150(benchmark::State& s) { flipbook(s, QSize(150, 218), 1); }
void BM_FlipbookFrame300(benchmark::State& s) { flipbook(s, QSize(300, 436), 1); }
void BM_FlipbookTwentyFourTiles(benchmark::State& s) { flipbook(s, QSize(150, 218), 24); }

}  // namespace

BENCHMARK(BM_ProceduralFrame150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProceduralFrame300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipbookFrame150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipbookFrame300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipbookTwentyFourTiles)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
