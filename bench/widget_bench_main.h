#pragma once
// The main of the benchmarks that build widgets: they need an application
// object, offscreen unless the caller chose a platform, so no display is needed.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "core/paths.h"

namespace bench {

// Runs the registered benchmarks; `content` (when given) is the content root
// the widgets read.
inline int run_widget_benchmarks(int argc, char** argv, const char* content = nullptr) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (content) Paths::set_content(content);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
