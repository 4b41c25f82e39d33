// Unlocking a hero's skills on the match model: the points it costs, once
// per skill, the phase twin that comes with its skill, the three active slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../services/match/model_seat_access.h"
#include "match_model_support.h"
#include "model/data/compiled_skill.h"
#include "model/data/hero_database.h"
#include "model/match/match_model.h"

using match_test::catalogs;

namespace {

// The three arguments are written last, over a copy of extra, so an id, type or cost already
// inside extra would be lost. A tier is not set here, because the tests check that it comes from
// the skill's place in the tree.
Dict skill(const std::string& id, const std::string& type, int cost, Dict extra = Dict::object()) {
  extra["id"] = id;
  extra["type"] = type;
  extra["cost"] = cost;
  return extra;
}

// A hero whose tree holds the cases: a buy-phase active with its combat twin,
// two more actives, a passive, a fourth active and a skill with a negative cost.
class SkillUnlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The twin names only its id and its phase. The type, the cost of 0 and the twin_of link that
    // the tests find on it are filled in by the unlock.
    const Dict twin{{"id", "knight_strike_combat"}, {"usable_phase", "COMBAT_PHASE"}};
    const Dict knight{
        {"id", "knight"},
        {"faction", "humans"},
        {"max_health", 50},
        {"skills",
         {{"tier_1",
           {skill("knight_strike", "active", 1, {{"usable_phase", "BUY_PHASE"}, {"phase_twin", twin}}),
            skill("knight_rally", "active", 1), skill("knight_odd", "passive", -3)}},
          {"tier_2", {skill("knight_charge", "active", 2), skill("knight_guard", "passive", 2)}},
          {"tier_3", {skill("knight_banner", "active", 3)}}}}};
    // The running test's name is part of the file name, so two tests of this fixture run in
    // parallel processes do not write or remove each other's file.
    const std::string file = (std::filesystem::path(::testing::TempDir()) /
                              (std::string("skill_unlock_heroes_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json"))
                                 .string();
    // The file goes away right after the save, so the fixture relies on the database answering
    // from memory from here on.
    heroes = std::make_unique<HeroDatabase>(catalogs().factions);
    ASSERT_TRUE(heroes->save_heroes_array({knight}, file));
    std::filesystem::remove(file);
    // Only this copy of the catalogs points at the fixture's heroes; the other tests keep the
    // shared ones. The pointer does not own the database, so the database has to outlive the
    // model.
    MatchCatalogs c = catalogs();
    c.heroes = heroes.get();
    model = std::make_unique<MatchModel>(match_test::duel(61, "knight"), c, match_test::scripted());
  }

  const SeatHero& hero() const { return model->seat(0).hero; }
  // A reference into the model's own state: a write here changes the seat's points directly,
  // without a command.
  int& points() { return MatchModelTestAccess::seat(*model, 0).hero.skill_points; }
  MatchError unlock(const std::string& id) { return model->apply(Command::unlock_skill(0, id)).error; }
  bool unlocked(const std::string& id) const {
    return std::find(hero().unlocked_ids.begin(), hero().unlocked_ids.end(), id) != hero().unlocked_ids.end();
  }
  std::vector<std::string> skill_ids() const {
    std::vector<std::string> ids;
    for (const SkillHandle& s : hero().skills) ids.push_back(s->id_raw);
    return ids;
  }

  // Declared before the model on purpose of order: members are destroyed in reverse, so the model
  // goes before the database it points into.
  std::unique_ptr<HeroDatabase> heroes;
  std::unique_ptr<MatchModel> model;
};

TEST_F(SkillUnlocks, AnUnlockNeedsItsPointsAndHappensOnce) {
  ASSERT_EQ(hero().skill_points, 1);
  EXPECT_EQ(unlock("knight_charge"), MatchError::NOT_ENOUGH_POINTS) << "costs 2, 1 point held";
  EXPECT_TRUE(hero().unlocked_ids.empty());
  // 1 + 4 = 5 points, and the unlock at cost 2 leaves 3.
  points() += 4;
  const Outcome out = model->apply(Command::unlock_skill(0, "knight_charge"));
  ASSERT_TRUE(out.ok());
  ASSERT_FALSE(out.events.empty());
  EXPECT_EQ(out.events.back().kind, MatchEventKind::SKILL_UNLOCKED);
  EXPECT_EQ(hero().skill_points, 3);
  ASSERT_EQ(hero().skills.size(), 1u);
  EXPECT_EQ(hero().skills[0]->record()["tier"], 2) << "the tier comes from the hero's tree";
  // The 3 points left would pay the cost of 2 again, so this refusal comes from the skill being
  // unlocked already and not from the price.
  EXPECT_EQ(unlock("knight_charge"), MatchError::UNKNOWN_SKILL) << "a second unlock";
  EXPECT_EQ(hero().skill_points, 3);
  EXPECT_EQ(hero().unlocked_ids, std::vector<std::string>{"knight_charge"});
}

TEST_F(SkillUnlocks, ASkillTheHeroDoesNotHaveIsRefused) {
  for (const char* id : {"", "  ", "witch_curse"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(unlock(id), MatchError::UNKNOWN_SKILL);
    EXPECT_EQ(hero().skill_points, 1);
    EXPECT_TRUE(hero().unlocked_ids.empty());
  }
}

TEST_F(SkillUnlocks, ANegativeCostGivesNoPoints) {
  // A cost of -3 counts as nothing: the 1 point stays 1 and does not become 4.
  ASSERT_EQ(unlock("knight_odd"), MatchError::OK);
  EXPECT_EQ(hero().skill_points, 1);
  EXPECT_TRUE(unlocked("knight_odd"));
}

TEST_F(SkillUnlocks, APhaseTwinComesWithItsSkillAndTakesNoSlot) {
  points() = 10;
  ASSERT_EQ(unlock("knight_strike"), MatchError::OK);
  EXPECT_EQ(hero().skill_points, 9);
  ASSERT_EQ(hero().skills.size(), 2u);
  const Dict& twin = hero().skills[1]->record();
  EXPECT_EQ(twin["id"], "knight_strike_combat");
  EXPECT_EQ(twin["twin_of"], "knight_strike");
  EXPECT_EQ(twin["type"], "active");
  EXPECT_EQ(twin["cost"], 0);
  EXPECT_EQ(hero().unlocked_ids, (std::vector<std::string>{"knight_strike", "knight_strike_combat"}));
  EXPECT_EQ(unlock("knight_strike_combat"), MatchError::UNKNOWN_SKILL) << "a twin is no skill of the tree";
  EXPECT_EQ(hero().skill_points, 9);

  // Three more actives fill the slots; the twin counted for none.
  ASSERT_EQ(unlock("knight_rally"), MatchError::OK);
  // With knight_strike and knight_rally this is the third active. Had the twin taken a slot,
  // knight_charge would be the fourth and would be missing from the list below.
  ASSERT_EQ(unlock("knight_charge"), MatchError::OK);
  EXPECT_EQ(skill_ids(), (std::vector<std::string>{"knight_strike", "knight_strike_combat", "knight_rally",
                                                   "knight_charge"}));
}

TEST_F(SkillUnlocks, AFourthActiveIsKeptWithoutASlot) {
  points() = 20;
  for (const char* id : {"knight_strike", "knight_rally", "knight_charge"}) ASSERT_EQ(unlock(id), MatchError::OK);
  // 20 less the costs 1, 1 and 2.
  ASSERT_EQ(hero().skill_points, 16);
  // With the slots full the command still succeeds: the 3 points are paid and the id is recorded
  // as unlocked, but the skill does not join hero().skills.
  ASSERT_EQ(unlock("knight_banner"), MatchError::OK);
  EXPECT_EQ(hero().skill_points, 13) << "its points are spent";
  EXPECT_TRUE(unlocked("knight_banner"));
  EXPECT_EQ(skill_ids(), (std::vector<std::string>{"knight_strike", "knight_strike_combat", "knight_rally",
                                                   "knight_charge"}))
      << "three actives and one twin";
  ASSERT_EQ(unlock("knight_guard"), MatchError::OK) << "a passive needs no slot";
  EXPECT_EQ(skill_ids().back(), "knight_guard");
}

}  // namespace
