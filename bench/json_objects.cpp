// Reading objects of many keys: the bounded reader builds an object in time
// linear in its keys (the library's own builder searches its ordered map on
// every insert), and the canonical text sorts members with their values.
#include <benchmark/benchmark.h>

#include <string>

#include "core/content_canonical.h"
#include "core/dict.h"

namespace {

std::string object_of(int64_t keys) {
  std::string text = "{";
  for (int64_t i = 0; i < keys; ++i) text += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

void parse_dict_keys(benchmark::State& state) {
  const std::string text = object_of(state.range(0));
  Dict out;
  for (auto _ : state) {
    parse_dict(text, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(parse_dict_keys)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMillisecond);

// The library's builder on the same texts, for comparison.
void library_parse_keys(benchmark::State& state) {
  const std::string text = object_of(state.range(0));
  Dict out;
  for (auto _ : state) {
    out = Dict::parse(text, nullptr, false);
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(library_parse_keys)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMillisecond);

void canonical_keys(benchmark::State& state) {
  const std::string text = object_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ContentCanonical::canonical_json_text(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(canonical_keys)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
