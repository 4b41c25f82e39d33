// Fitting a 1024 x 1024 generated picture to the 512 x 768 card art (Lanczos
// cover fit and centre cut), as every imported and bulk-generated art is.
#include <benchmark/benchmark.h>

#include <QImage>

#include "services/app/gen/art_generation.h"

namespace {

void cover_fit_1024(benchmark::State& state) {
  QImage src(1024, 1024, QImage::Format_ARGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) src.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
  for (auto _ : state) {
    QImage fitted = ArtGeneration::fit_image_to_art_size(src);
    benchmark::DoNotOptimize(fitted.constBits());
  }
}
BENCHMARK(cover_fit_1024)->Unit(benchmark::kMillisecond);

}  // namespace
