// One avatar frame of the richest level painted at the profile header's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "ui/cosmetics/avatar_frame.h"

namespace {

void frame_level4_116(benchmark::State& state) {
  QImage img(116, 116, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    img.fill(Qt::transparent);
    QPainter p(&img);
    AvatarFrame::draw(p, QSizeF(116, 116), "champion");
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(frame_level4_116)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
