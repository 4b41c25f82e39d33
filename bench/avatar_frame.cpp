// One avatar frame of the richest level painted at the profile header's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "screens/cosmetics/avatar_frame.h"
#include "widget_bench_main.h"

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

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv); }
