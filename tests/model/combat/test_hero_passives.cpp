// Hero passive skills: fixture cases of every trigger's gates and the
// passive effects, the comeback arithmetic and unlocking.
#include <gtest/gtest.h>

#include "hero_case_runner.h"

namespace {

class HeroPassiveFixture : public testing::TestWithParam<effect_cases::Case> {};

TEST_P(HeroPassiveFixture, EventsDrawsWarningsAndState) { hero_cases::run_case(GetParam().spec); }

INSTANTIATE_TEST_SUITE_P(HeroPassives, HeroPassiveFixture, testing::ValuesIn(hero_cases::load("passives.json")),
                         effect_cases::case_name);
INSTANTIATE_TEST_SUITE_P(HeroEconomy, HeroPassiveFixture, testing::ValuesIn(hero_cases::load("economy.json")),
                         effect_cases::case_name);

}  // namespace
