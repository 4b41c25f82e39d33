// Hero skills of the local player: an unlock is the seat's command (online the
// server's intent) and the player state shows what the seat learnt; use marks
// per phase and per turn and the comeback passive. The unlock
// rules themselves are the match model's (test_match_model_skill_unlocks).
#include "shown_seat.h"
#include <gtest/gtest.h>

#include "core/log.h"
#include "match_fixture.h"
#include "test_shop_controller_fixture.h"
#include "model/data/compiled_skill.h"

using match_test::MatchFixture;

namespace {

// The knight's skill as the hero file has it.
Dict knight_skill(const HeroDatabase& heroes, const std::string& id) {
  const Dict knight = heroes.get_hero("knight");
  // The hero file groups skills by tier, so an id is looked for in each group in turn.
  for (const char* tier : {"tier_1", "tier_2", "tier_3"}) {
    for (const Dict& s : knight["skills"][tier]) {
      if (s["id"] == id) return s;
    }
  }
  // An unknown id gives an empty object, which unlock_skill refuses for want of an id, so a
  // misspelt id fails the test that expects an unlock.
  return Dict::object();
}

// The player state alone, with no match seat behind it. Tests here cover what it does by itself:
// passing intents to a server, showing server state, and working out passives from a view that is
// set by hand.
class HeroSkillsTest : public MatchFixture {
 protected:
  void SetUp() override {
    MatchFixture::SetUp();
    QObject::connect(player.get(), &PlayerState::skill_points_changed, [this](int n) { points_events.push_back(n); });
    QObject::connect(player.get(), &PlayerState::skill_unlocked, [this](const Dict& s) { unlocked.push_back(s); });
    QObject::connect(player.get(), &PlayerState::skill_used, [this](const std::string& id) { used.push_back(id); });
    QObject::connect(player.get(), &PlayerState::skill_cooldowns_reset, [this] { ++resets; });
    hero_manager->select_hero(true, hero("knight"));
    // Drops whatever choosing the hero announced, so that tests see only their own events.
    points_events.clear();
  }

  // The leading :: is needed because this member hides the free function of the same name.
  Dict knight_skill(const std::string& id) const { return ::knight_skill(heroes, id); }

  std::vector<int> points_events;
  std::vector<Dict> unlocked;
  std::vector<std::string> used;
  int resets = 0;
};

// The player state over the local seat of a match model: the knight's seat
// learns through its commands and the screen's state shows it.
class SeatSkillsTest : public shop_test::ShopSeatFixture {
 protected:
  void SetUp() override {
    ShopSeatFixture::SetUp();
    QObject::connect(player.get(), &PlayerState::skill_points_changed, [this](int n) { points_events.push_back(n); });
    QObject::connect(player.get(), &PlayerState::skill_unlocked, [this](const Dict& s) { unlocked.push_back(s); });
    QObject::connect(player.get(), &PlayerState::skill_used, [this](const std::string& id) { used.push_back(id); });
    QObject::connect(player.get(), &PlayerState::skill_cooldowns_reset, [this] { ++resets; });
    // The tests work out their costs from this one starting point, so SetUp stops if it differs.
    ASSERT_EQ(player->skill_points(), 1);
  }

  Dict knight_skill(const std::string& id) const { return ::knight_skill(heroes, id); }
  // What the skill slot asks: the seat quotes the skill for the phase shown.
  bool usable(const Dict& skill) const { return player->skill_usable(skill["id"].get<std::string>()); }
  // Adds to the one point already held, so give_points(4) leaves 5. The points are put straight
  // into the seat and the event that showing them causes is forgotten.
  void give_points(int points) {
    arrange().hero.skill_points += points;
    // The player state shows what the seat last presented; without this call it would still hold
    // the old points.
    local->show();
    points_events.clear();
  }

  std::vector<int> points_events;
  std::vector<Dict> unlocked;
  std::vector<std::string> used;
  int resets = 0;
};

// The skill costs the one point held. The seat is charged and the player state follows it, adding
// the tier and an icon path made from the skill's id.
TEST_F(SeatSkillsTest, UnlockingATierOneActive) {
  ASSERT_TRUE(player->unlock_skill(knight_skill("knight_rally")));
  EXPECT_EQ(seat().hero.skill_points, 0);
  EXPECT_EQ(seat().hero.unlocked_ids, std::vector<std::string>{"knight_rally"});
  EXPECT_EQ(player->skill_points(), 0);
  EXPECT_EQ(points_events, std::vector<int>{0});
  ASSERT_EQ(unlocked.size(), 1u);
  EXPECT_EQ(unlocked[0]["tier"], 1);
  EXPECT_EQ(unlocked[0]["icon_path"], "assets/images/skills/knight_rally.png");
  ASSERT_EQ(player->unlocked_active_skills().size(), 1u);
  EXPECT_EQ(player->unlocked_active_skills()[0]["tier"], 1);
  EXPECT_EQ(player->unlocked_skills(), std::vector<std::string>{"knight_rally"});
}

// An unlock that fails costs nothing. Charge costs 2 and is refused with 1 point; with 1 + 4 = 5
// it leaves 3, and asking again still leaves 3.
TEST_F(SeatSkillsTest, UnlockNeedsPointsAndHappensOnce) {
  EXPECT_FALSE(player->unlock_skill(knight_skill("knight_charge"))) << "costs 2, 1 point held";
  EXPECT_TRUE(player->unlocked_skills().empty());
  EXPECT_TRUE(unlocked.empty());
  give_points(4);
  EXPECT_TRUE(player->unlock_skill(knight_skill("knight_charge")));
  EXPECT_EQ(unlocked.back()["tier"], 2);
  EXPECT_FALSE(player->unlock_skill(knight_skill("knight_charge")));
  EXPECT_EQ(player->skill_points(), 3);
  EXPECT_EQ(seat().hero.skill_points, 3);
  EXPECT_EQ(unlocked.size(), 1u) << "the refused second unlock shows nothing";
  EXPECT_FALSE(player->unlock_skill(Dict::object()));
}

// With no seat and no server nothing is learnt, a free skill neither.
TEST_F(HeroSkillsTest, WithoutASeatOrAServerNothingIsLearnt) {
  phase = phase_value(MatchPhase::BUY);
  // Rally costs 1 and one point is held, and the other skill is free, so the price cannot be what
  // refuses them.
  for (const Dict& skill : {knight_skill("knight_rally"), match_test::skill("free", "passive", 0)}) {
    EXPECT_FALSE(player->unlock_skill(skill)) << skill["id"];
  }
  EXPECT_TRUE(player->unlocked_skills().empty());
  EXPECT_TRUE(player->unlocked_passive_skills().empty());
  EXPECT_TRUE(unlocked.empty());
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(player->skill_points(), 1);
}

// An id of blanks counts as missing. The cost is 0, so points play no part, and the check comes
// before the online path, so no intent is sent either.
TEST_F(HeroSkillsTest, ASkillWithoutAnIdIsRefused) {
  LogCapture log;
  EXPECT_FALSE(player->unlock_skill({{"id", "  "}, {"type", "active"}, {"cost", 0}}));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "PlayerState.unlock_skill: skill missing id."));
  EXPECT_EQ(player->skill_points(), 1);
  online = true;
  EXPECT_FALSE(player->unlock_skill({{"id", ""}, {"type", "active"}, {"cost", 0}}));
  EXPECT_TRUE(sent.empty()) << "no intent without an id";
}

// A skill with a second form for combat unlocks both for one price: 11 points less 1 leaves 10,
// the twin costing 0. Both appear in the active list, but they share one slot.
TEST_F(SeatSkillsTest, APhaseTwinTakesNoSlotOfItsOwn) {
  give_points(10);
  ASSERT_TRUE(player->unlock_skill(knight_skill("knight_strike")));
  ASSERT_EQ(player->unlocked_active_skills().size(), 2u);
  const Dict twin = player->unlocked_active_skills()[1];
  EXPECT_EQ(twin["id"], "knight_strike_combat");
  EXPECT_EQ(twin["twin_of"], "knight_strike");
  EXPECT_EQ(twin["cost"], 0);
  EXPECT_EQ(twin["icon_path"], "assets/images/skills/knight_strike_combat.png");
  EXPECT_EQ(player->unlocked_skills(), (std::vector<std::string>{"knight_strike", "knight_strike_combat"}));
  EXPECT_EQ(player->active_slot_count(), 1);
  EXPECT_EQ(player->skill_points(), 10);
}

// Three slots are the limit, and twins do not count towards it. Strike, rally and charge cost 1 +
// 1 + 2 of the 20 points and fill the slots. Banner still costs its 3 and counts as unlocked, but
// stays out of the active list, whose four entries are the three skills and strike's twin.
TEST_F(SeatSkillsTest, AFourthActiveIsKeptWithoutASlot) {
  give_points(19);
  for (const char* id : {"knight_strike", "knight_rally", "knight_charge"}) ASSERT_TRUE(player->unlock_skill(knight_skill(id)));
  EXPECT_EQ(player->active_slot_count(), 3);
  const int points = player->skill_points();
  EXPECT_TRUE(player->unlock_skill(knight_skill("knight_banner")));
  EXPECT_EQ(player->skill_points(), points - 3) << "its points are spent";
  EXPECT_TRUE(player->is_skill_unlocked("knight_banner"));
  EXPECT_EQ(player->active_slot_count(), 3);
  EXPECT_EQ(player->unlocked_active_skills().size(), 4u) << "three actives and one twin";
}

TEST_F(HeroSkillsTest, OnlineUnlocksGoToTheServer) {
  online = true;
  // False although the request went out: online the skill is learnt only when the server's state
  // comes back, so neither points nor unlocks change here.
  EXPECT_FALSE(player->unlock_skill(knight_skill("knight_rally")));
  EXPECT_FALSE(player->unlock_skill(match_test::skill("free", "passive", 0))) << "a free skill too";
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "unlock_skill");
  EXPECT_EQ(sent[0].second, (Dict{{"skill_id", "knight_rally"}}));
  EXPECT_EQ(sent[1].second, (Dict{{"skill_id", "free"}}));
  EXPECT_EQ(player->skill_points(), 1);
  EXPECT_TRUE(player->unlocked_skills().empty());
  EXPECT_TRUE(unlocked.empty());

  // The server's list has rally, and a twin without the skill it belongs to. Rally is shown
  // without a charge or a new request; the lone twin is dropped.
  player->apply_server_state({{"hero_id", "knight"}, {"unlocked_skills", {"knight_rally", "knight_strike_combat"}}});
  EXPECT_TRUE(player->is_skill_unlocked("knight_rally"));
  EXPECT_FALSE(player->is_skill_unlocked("knight_strike_combat")) << "a twin comes only with its skill";
  EXPECT_EQ(player->skill_points(), 1) << "no point is spent locally";
  EXPECT_EQ(sent.size(), 2u) << "the server's unlocks are shown, not asked for again";
  ASSERT_EQ(unlocked.size(), 1u);
  EXPECT_EQ(unlocked[0]["tier"], 1);
  EXPECT_EQ(resets, 1);
}

// Ids from the server are trimmed, and entries that are not strings are skipped, so " b " becomes
// b and the 3 disappears.
TEST_F(HeroSkillsTest, ServerStateSetsTheUsedSkills) {
  player->apply_server_state({{"used_skills", {"a", " b ", 3}}});
  EXPECT_EQ(player->used_skills_this_phase(), (std::vector<std::string>{"a", "b"}));
}

// Two skills are used in the same phase: rally recharges each turn, banner has no cooldown type. A
// new turn frees only rally; a change of phase forgets every mark.
TEST_F(SeatSkillsTest, PerTurnSkillsRechargeEachTurn) {
  give_points(4);
  ASSERT_TRUE(player->unlock_skill(knight_skill("knight_rally")));
  ASSERT_TRUE(player->unlock_skill(knight_skill("knight_banner")));
  // Starts the count afresh so that only the cooldown clears below are counted.
  resets = 0;
  phase = phase_value(MatchPhase::COMBAT);
  const Dict rally = player->unlocked_active_skills()[0];
  const Dict plain = player->unlocked_active_skills()[1];
  ASSERT_EQ(plain["id"], "knight_banner");
  EXPECT_TRUE(usable(rally));
  player->mark_skill_used("knight_rally");
  // The id is trimmed before it is stored, so the next call names a skill already marked and
  // announces nothing: three calls, two signals.
  player->mark_skill_used(" knight_banner ");
  player->mark_skill_used("knight_banner");
  EXPECT_EQ(used, (std::vector<std::string>{"knight_rally", "knight_banner"}));
  EXPECT_FALSE(usable(rally));

  player->clear_turn_skill_cooldowns();
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(usable(rally));
  EXPECT_FALSE(usable(plain)) << "without a cooldown type a skill stays used for the phase";
  player->clear_turn_skill_cooldowns();
  EXPECT_EQ(resets, 1) << "nothing was cleared the second time";

  // Sent through the bus, because the player state drops its used marks on the phase change
  // itself.
  bus->change_phase(MatchPhase::BUY);
  EXPECT_TRUE(player->used_skills_this_phase().empty());
}

// The two forms split the phases between them: the first works only while buying, its twin only in
// combat, and neither during hero selection.
TEST_F(SeatSkillsTest, SkillsKeepToTheirPhase) {
  ASSERT_TRUE(player->unlock_skill(knight_skill("knight_strike")));
  const Dict buy_face = player->unlocked_active_skills()[0];
  const Dict combat_face = player->unlocked_active_skills()[1];
  struct Row {
    MatchPhase phase;
    bool buy, combat;
  };
  const Row rows[] = {{MatchPhase::BUY, true, false},
                      {MatchPhase::COMBAT, false, true},
                      {MatchPhase::HERO_SELECT, false, false}};
  for (const Row& row : rows) {
    phase = phase_value(row.phase);
    EXPECT_EQ(usable(buy_face), row.buy) << phase;
    EXPECT_EQ(usable(combat_face), row.combat) << phase;
  }
  EXPECT_FALSE(usable(match_test::skill("not_unlocked", "active", 0)));
}

TEST_F(SeatSkillsTest, EveryOtherBuyPhaseWaitsForItsRecharge) {
  // 1 + 1 = 2 points, exactly what charge costs.
  give_points(1);
  ASSERT_TRUE(player->unlock_skill(knight_skill("knight_charge")));
  const Dict charge = player->unlocked_active_skills()[0];
  phase = phase_value(MatchPhase::COMBAT);  // written for no phase: the fight's
  EXPECT_TRUE(usable(charge));
  // The recharge is a tally in the seat, kept under the prefix and the skill's id. At 2 it blocks
  // the skill and at 0 it frees it; the seat must be shown again each time for the player state to
  // see the change.
  arrange().economy.tally.set("skill_recharge:knight_charge", 2);
  local->show();
  EXPECT_FALSE(usable(charge)) << "the seat's recharge, as its quotes give it";
  arrange().economy.tally.set("skill_recharge:knight_charge", 0);
  local->show();
  EXPECT_TRUE(usable(charge));
}

// The passive comes with the hero's level and needs no unlock: 4 is one short, while 5 and above
// have it.
TEST_F(HeroSkillsTest, ComebackPassiveFromTheRules) {
  struct Row {
    int level;
    bool expected;
  };
  const Row rows[] = {{4, false}, {5, true}, {9, true}};
  for (const Row& row : rows) {
    show_seat(*player, [&](OwnSeatView& s) { s.hero.level = row.level; });
    const std::vector<Dict> passives = player->get_unlocked_passives();
    SCOPED_TRACE(row.level);
    ASSERT_EQ(passives.size(), row.expected ? 1u : 0u);
    // Below level 5 the list is empty, so there is no entry to look at.
    if (!row.expected) continue;
    EXPECT_EQ(passives[0]["id"], "rule_comeback");
    EXPECT_EQ(passives[0]["value"], 8);
    EXPECT_EQ(passives[0]["min_loss"], 15);
    EXPECT_EQ(passives[0]["trigger"], "COMEBACK");
  }
}

// The comeback is appended to the passives passed in, and the hero's own takes the place of the
// general one: the witch's value is 3, not 8. The level still decides, since at 4 nothing is
// added.
TEST_F(HeroSkillsTest, AHerosOwnComebackReplacesTheRulesOne) {
  std::vector<Dict> passives = player->with_comeback({match_test::modifier("x", "SELL_BONUS", 1)}, 5, "witch");
  ASSERT_EQ(passives.size(), 2u);
  EXPECT_EQ(passives[1]["id"], "witch_comeback");
  EXPECT_EQ(passives[1]["value"], 3);
  EXPECT_EQ(passives[1]["trigger"], "COMEBACK");
  EXPECT_EQ(player->with_comeback({}, 4, "witch").size(), 0u);
}

// The caller gets its own list: writing 99 into it leaves the stored value at 1, so a caller may
// adjust passives without changing what the player has learnt.
TEST_F(SeatSkillsTest, UnlockedPassivesAreCopies) {
  give_points(1);
  ASSERT_TRUE(player->unlock_skill(knight_skill("knight_guard")));
  std::vector<Dict> passives = player->get_unlocked_passives();
  ASSERT_EQ(passives.size(), 1u);
  passives[0]["value"] = 99;
  EXPECT_EQ(player->get_unlocked_passives()[0]["value"], 1);
}

// value2 is the number of uses: 3 - 1 = 2 are left after one. A count beyond the limit, such as 5,
// gives 0 and not a negative number, and without the skill there are none.
TEST_F(HeroSkillsTest, BloodPriceUsesLeft) {
  EXPECT_EQ(player->blood_price_left(), 0);
  Dict blood = match_test::skill("blood", "passive", 0, {{"effect", "BLOOD_PRICE"}, {"value", 2}, {"value2", 3}});
  // The id and the compiled skill are stored in separate lists of the seat, so a skill put in by
  // hand has to go into both.
  show_seat(*player, [&](OwnSeatView& s) {
    s.hero.unlocked_ids.push_back("blood");
    s.hero.skills.push_back(CompiledSkill::compile(blood));
  });
  EXPECT_EQ(player->get_blood_price_skill()["id"], "blood");
  show_seat(*player, [&](OwnSeatView& s) { s.economy.blood_price_used = 1; });
  EXPECT_EQ(player->blood_price_left(), 2);
  show_seat(*player, [&](OwnSeatView& s) { s.economy.blood_price_used = 5; });
  EXPECT_EQ(player->blood_price_left(), 0);
}

// A new match must start as the first one did: back to a single point, with no skills learnt and
// no use marks left.
TEST_F(SeatSkillsTest, MatchResetForgetsTheSkills) {
  give_points(1);
  ASSERT_TRUE(player->unlock_skill(knight_skill("knight_guard")));
  player->mark_skill_used("knight_guard");
  player->reset_match_state();
  EXPECT_EQ(player->skill_points(), 1);
  EXPECT_TRUE(player->unlocked_skills().empty());
  EXPECT_TRUE(player->unlocked_passive_skills().empty());
  EXPECT_TRUE(player->used_skills_this_phase().empty());
}

}  // namespace
