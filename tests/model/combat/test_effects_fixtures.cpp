// Small fixture fights and buy-phase boards for the ability effects
// (tests/fixtures/combat/effects/*.json, one file per effect family), run by
// the shared fixture-case runner (effect_case_runner.h): each case builds a
// board, runs its steps and compares the events, rendered one line each,
// with the generator draws, the log's warnings and the resulting state.
#include <gtest/gtest.h>

#include <vector>

#include "effect_case_runner.h"

namespace {

std::vector<effect_cases::Case> load_cases() {
  std::vector<effect_cases::Case> out;
  for (const char* file : {"interpreter.json", "damage.json", "statuses.json", "summons.json"}) {
    const std::vector<effect_cases::Case> cases = effect_cases::load(file);
    out.insert(out.end(), cases.begin(), cases.end());
  }
  return out;
}

class EffectFixture : public testing::TestWithParam<effect_cases::Case> {};

// These boards start with the strikes their cards give, so that granted strikes show.
TEST_P(EffectFixture, EventsDrawsWarningsAndState) {
  effect_cases::Family family;
  family.under_way = false;
  effect_cases::run_case(family, GetParam().spec);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectFixture, testing::ValuesIn(load_cases()), effect_cases::case_name);

}  // namespace
