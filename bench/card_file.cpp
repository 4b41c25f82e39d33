// The editor's card file: the pack's cards brought into normal form, printed
// and written atomically, as the admin panel's save does (aim: under 30 ms),
// and the same followed by the card database's reload that comes after it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "core/dict.h"
#include "core/file_io.h"
#include "model/data/card_database.h"
#include "model/data/card_file_form.h"

namespace {

const std::vector<Dict>& pack_cards() {
  static const std::vector<Dict> cards = [] {
    CardFileForm::ReadResult read = CardFileForm::read(std::string(QUORVAL_BENCH_CONTENT) + "/data/cards.json");
    if (read.fault != CardFileForm::Fault::NONE || read.cards.empty()) {
      std::cerr << "card_file: the pack's card file cannot be read\n";
      std::abort();
    }
    return read.cards;
  }();
  return cards;
}

std::string target() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("bench_card_file_" + std::to_string(::getpid()) + ".json")).string();
  return path;
}

// What the save writes: every entry in normal form, printed.
std::string file_of(const std::vector<Dict>& cards) { return CardFileForm::file_text(cards); }

void BM_CardFileText(benchmark::State& state) {
  const std::vector<Dict>& cards = pack_cards();
  for (auto _ : state) {
    benchmark::DoNotOptimize(file_of(cards));
  }
  state.counters["cards"] = static_cast<double>(cards.size());
}
BENCHMARK(BM_CardFileText)->Unit(benchmark::kMillisecond);

void BM_CardFileWritten(benchmark::State& state) {
  const std::vector<Dict>& cards = pack_cards();
  for (auto _ : state) {
    if (!FileIO::write_atomic(target(), file_of(cards))) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_CardFileWritten)->Unit(benchmark::kMillisecond);

void BM_CardFileWrittenAndReloaded(benchmark::State& state) {
  const std::vector<Dict>& cards = pack_cards();
  CardDatabase db;
  for (auto _ : state) {
    if (!FileIO::write_atomic(target(), file_of(cards))) state.SkipWithError("write failed");
    db.load_database_from_json(target());
  }
  std::filesystem::remove(target());
}
BENCHMARK(BM_CardFileWrittenAndReloaded)->Unit(benchmark::kMillisecond);

}  // namespace
