// A story battle on the match model: fixed boards fought round by round,
// decided by objectives, waves joining the enemy, and the story tavern's
// gold taken from the campaign.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "match_model_support.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/hero_database.h"
#include "model/match/match_host.h"

namespace {

using Ids = std::vector<std::string>;

// Seat boards are built from these ids, and fight() compares them with each unit's card_id, so one
// id stands for every copy of that card on a side.
const std::string MILITIA = "card_hum_militia";
const std::string SQUIRE = "card_hum_squire";
const std::string SKELETON = "card_und_skeleton";
const std::string GUARDIAN = "card_story_ancient_guardian";

// Seat 0 is the player and seat 1 the enemy. With external_fights on, the battle waits in COMBAT
// until fight() settles it, so each test picks who falls instead of depending on how a fight would
// play out.
MatchSetup story_duel(const StorySetup& story, const Ids& mine, const Ids& theirs) {
  MatchSetup setup = match_test::duel(41);
  setup.seats[0].board = mine;
  setup.seats[1].board = theirs;
  setup.external_fights = true;
  setup.story = story;
  return setup;
}

// Ends the open turns, then settles a fight in which the named units of each
// side fell (every copy of a named card).
void fight(MatchHost& host, const std::set<std::string>& mine_fall, const std::set<std::string>& theirs_fall) {
  // Phase and ended_turn are read afresh for each seat, so the helper works both when the match
  // already stands in COMBAT and when a new round has opened with turns still to end.
  for (int seat : {0, 1}) {
    if (host.model().state().phase == MatchPhase::BUY && !host.model().seat(seat).ended_turn) {
      ASSERT_TRUE(host.port(seat).apply(Command::end_turn(seat)).ok());
    }
  }
  // A failed ASSERT returns from this helper only, not from the test that called it. The caller's
  // next check then runs on a match whose fight was never settled.
  ASSERT_EQ(host.model().state().phase, MatchPhase::COMBAT);
  RoundSettlement settlement;
  // Indexed by seat: falls[0] holds the player's losses, falls[1] the enemy's.
  const std::set<std::string>* falls[2] = {&mine_fall, &theirs_fall};
  for (int seat : {0, 1}) {
    SeatFightResult r;
    r.seat = seat;
    // Hero health is handed back unchanged, so a round is decided by the boards and the story's
    // goals, not by a hero's death.
    r.hero_hp = host.model().seat(seat).hero.hp;
    // The survivors listed below become the seat's whole board. An empty list with this flag set
    // means the side was wiped out, as when MILITIA falls on a board of one MILITIA.
    r.replace_board = true;
    for (const CombatUnit& u : host.model().seat(seat).board)
      if (!falls[seat]->count(u.card_id)) r.survivors.push_back(u);
    settlement.results.push_back(r);
  }
  ASSERT_TRUE(host.settle(settlement).ok());
}

// One scripted fight. The outcome is 1 for a battle won, -1 for one lost and 0 while it goes on.
struct RoundCase {
  std::set<std::string> mine_fall;
  std::set<std::string> theirs_fall;
  int outcome;  // after this round's end
};

struct OutcomeCase {
  // Becomes part of the generated test's name, so it must be unique among the cases and use only
  // letters, digits and underscores.
  const char* name;
  int rounds;
  // Three forms are used: "all" asks for the whole enemy board, a card id for that one foe, and an
  // empty string sets no such goal.
  std::string defeat;
  // The number of rounds to last for a win; the cases without such a goal leave it at 0.
  int survive;
  Ids protect_required;
  Ids mine;
  Ids theirs;
  // Fights run in order, and the list must stop at the one that decides the battle, because a
  // decided battle refuses another round end.
  std::vector<RoundCase> fights;
  Ids fallen;  // at the end
};

class StoryOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(StoryOutcome, EachRoundEndDecidesAsTheObjectivesSay) {
  const OutcomeCase& c = GetParam();
  StorySetup story;
  story.rounds = c.rounds;
  story.goals.defeat = c.defeat;
  story.goals.survive_rounds = c.survive;
  story.goals.protect_required = c.protect_required;
  MatchHost host(story_duel(story, c.mine, c.theirs), match_test::catalogs(), match_test::scripted());
  // Checked before the loop because the story state is dereferenced after every round.
  ASSERT_NE(host.model().story_state(), nullptr);
  for (size_t i = 0; i < c.fights.size(); ++i) {
    SCOPED_TRACE("fight " + std::to_string(i + 1));
    fight(host, c.fights[i].mine_fall, c.fights[i].theirs_fall);
    ASSERT_TRUE(host.end_story_round().ok());
    EXPECT_EQ(host.model().story_state()->outcome, c.fights[i].outcome);
  }
  EXPECT_EQ(host.model().story_state()->fallen, c.fallen);
  // A decided battle takes no further round end.
  if (host.model().story_state()->outcome != 0) {
    EXPECT_EQ(host.end_story_round().error, MatchError::WRONG_PHASE);
  }
}

// The cases also fix which rule wins when two apply. If GUARDIAN is required and falls in the same
// fight that clears the enemy, the result is -1, so the loss outranks the win. Two empty boards
// give 1 without objectives, but an empty player board gives -1 with them. Reaching the last round
// undecided is a loss when "all" was asked. Surviving 2 rounds of 4 wins at the end of round two
// with the enemy still standing, and the fallen MILITIA goes unlisted because only GUARDIAN is
// required.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoryOutcome,
    ::testing::Values(
        OutcomeCase{"TrialClearedInTheFirstFight", 1, "all", 0, {}, {MILITIA}, {SKELETON, SKELETON},
                    {{{}, {SKELETON}, 1}}, {}},
        OutcomeCase{"TrialWithASurvivorIsLost", 1, "all", 0, {}, {MILITIA, MILITIA}, {SKELETON, SQUIRE},
                    {{{}, {SKELETON}, -1}}, {}},
        OutcomeCase{"NoObjectivesBothBoardsEmptyIsAWin", 5, "", 0, {}, {MILITIA}, {SKELETON}, {{{MILITIA}, {SKELETON}, 1}},
                    {}},
        OutcomeCase{"EmptyBoardsFromTheStartIsAWin", 5, "", 0, {}, {}, {}, {{{}, {}, 1}}, {}},
        OutcomeCase{"NoObjectivesUndecidedUntilTheLastRound", 2, "", 0, {}, {SKELETON, SKELETON}, {SKELETON},
                    {{{}, {}, 0}, {{}, {}, 1}}, {}},
        OutcomeCase{"StoryRoundsZeroStillFightsOneRound", 0, "", 0, {}, {SKELETON, SKELETON}, {SKELETON},
                    {{{}, {}, 1}}, {}},
        OutcomeCase{"RequiredCardFallsAsTheEnemyIsCleared", 3, "all", 0, {GUARDIAN}, {GUARDIAN, MILITIA}, {SKELETON},
                    {{{GUARDIAN}, {SKELETON}, -1}}, {GUARDIAN}},
        OutcomeCase{"EmptyPlayerBoardLosesWithObjectives", 3, "all", 0, {}, {}, {SKELETON}, {{{}, {}, -1}}, {}},
        OutcomeCase{"NamedFoeFallsIsAWin", 3, SQUIRE, 0, {}, {MILITIA, MILITIA}, {SKELETON, SQUIRE},
                    {{{}, {SKELETON}, 0}, {{}, {SQUIRE}, 1}}, {}},
        OutcomeCase{"SurviveTheRounds", 4, "", 2, {GUARDIAN}, {GUARDIAN, MILITIA}, {SKELETON},
                    {{{MILITIA}, {}, 0}, {{}, {}, 1}}, {}},
        OutcomeCase{"RoundLimitReachedIsALoss", 2, "all", 0, {}, {MILITIA}, {SKELETON, SKELETON},
                    {{{}, {}, 0}, {{}, {}, -1}}, {}}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(StoryBattle, WavesJoinTheEnemyAtTheStartOfTheirRound) {
  StorySetup story;
  story.rounds = 4;
  // Survival is the only goal, so clearing the enemy board in round one does not end the battle
  // before the waves arrive.
  story.goals.survive_rounds = 4;
  // The first wave belongs to round two, not round one: waves[0] joins at round 2 and waves[1] at
  // round 3.
  story.waves = {{SKELETON}, {SKELETON, SQUIRE}};
  MatchHost host(story_duel(story, {MILITIA}, {SKELETON}), match_test::catalogs(), match_test::scripted());
  fight(host, {}, {SKELETON});
  Outcome second = host.end_story_round();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(host.model().story_state()->round, 2);
  EXPECT_EQ(host.model().seat(1).board_ids(), (Ids{SKELETON}));
  EXPECT_EQ(host.model().story_state()->last_wave, (Ids{SKELETON}));
  // The event names the enemy seat and carries the round number the wave opens, here 2, though the
  // wave itself is a single unit.
  EXPECT_TRUE(std::any_of(second.events.begin(), second.events.end(), [](const MatchEvent& e) {
    return e.kind == MatchEventKind::STORY_WAVE && e.seat == 1 && e.value == 2;
  }));
  fight(host, {}, {});
  ASSERT_TRUE(host.end_story_round().ok());
  // A wave is added behind the units still standing: one SKELETON survived round two, then
  // SKELETON and SQUIRE join, making three.
  EXPECT_EQ(host.model().seat(1).board_ids(), (Ids{SKELETON, SKELETON, SQUIRE}));
  // No third wave: round four brings nobody.
  fight(host, {}, {});
  // This call ends round three, so its events are those that open round four.
  Outcome fourth = host.end_story_round();
  EXPECT_EQ(host.model().seat(1).unit_count(), 3);
  EXPECT_TRUE(std::none_of(fourth.events.begin(), fourth.events.end(),
                           [](const MatchEvent& e) { return e.kind == MatchEventKind::STORY_WAVE; }));
}

TEST(StoryBattle, FallenWatchedCardsAreNotedOnceInOrder) {
  StorySetup story;
  story.rounds = 3;
  story.goals.protect = {MILITIA};
  // Watched cards come from two lists, the protect goal and fallen_watch. SKELETON is in neither,
  // so its fall below leaves no entry.
  story.fallen_watch = {SQUIRE};
  MatchHost host(story_duel(story, {SQUIRE, MILITIA, MILITIA, SKELETON}, {SKELETON, SKELETON}), match_test::catalogs(),
                 match_test::scripted());
  fight(host, {SQUIRE, SKELETON}, {});
  ASSERT_TRUE(host.end_story_round().ok());
  EXPECT_EQ(host.model().story_state()->fallen, (Ids{SQUIRE}));
  // Both copies of MILITIA fall in this fight, yet the list gains a single entry, placed after the
  // SQUIRE noted a round earlier.
  fight(host, {MILITIA}, {});
  ASSERT_TRUE(host.end_story_round().ok());
  EXPECT_EQ(host.model().story_state()->fallen, (Ids{SQUIRE, MILITIA}));
}

// Battle gold is spent before campaign gold, so campaign_after is the smaller of campaign_gold and
// left. With 10 and 4, the offer at 9 leaves 14 - 9 = 5 and the campaign keeps 5; the offer at 3
// leaves 11, but the campaign keeps only its 10.
struct GoldCase {
  int campaign_gold;
  int battle_gold;
  int offer;  // the offer bought
  int left;   // the player's gold as the fight starts
  int campaign_after;
};

class StoryTavernGold : public ::testing::TestWithParam<GoldCase> {};

TEST_P(StoryTavernGold, SpentGoldLeavesTheCampaignLeftoverBattleGoldDoesNotJoinIt) {
  const GoldCase& c = GetParam();
  StorySetup story;
  story.goals.defeat = "all";
  story.own_loadout = true;
  story.tavern = {StoryOffer{MILITIA, 9}, StoryOffer{SQUIRE, 3}};
  story.battle_gold = c.battle_gold;
  MatchHost host(story_duel(story, {MILITIA}, {SKELETON}), match_test::catalogs(), match_test::scripted());
  ASSERT_TRUE(host.open_story_tavern(c.campaign_gold).ok());
  const SeatState& me = host.model().seat(0);
  EXPECT_EQ(me.economy.gold, c.campaign_gold + c.battle_gold);
  // The shop is the tavern's offers at their prices, no general row.
  EXPECT_EQ(Ids(me.rows.racial.begin(), me.rows.racial.begin() + 2), (Ids{MILITIA, SQUIRE}));
  // The comparison above covers the first two slots only; this count shows that no further offer
  // fills the row.
  EXPECT_EQ(me.rows.racial_count(), 2);
  EXPECT_EQ(me.rows.general_count(), 0);
  ASSERT_TRUE(host.port(0).apply(Command::buy(0, ShopRowId::RACIAL, c.offer)).ok());
  EXPECT_EQ(host.model().seat(0).economy.gold, c.left);
  ASSERT_TRUE(host.close_story_tavern().ok());
  EXPECT_EQ(host.model().story_state()->campaign_gold, c.campaign_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoryTavernGold,
                         ::testing::Values(GoldCase{10, 4, 0, 5, 5}, GoldCase{10, 4, 1, 11, 10},
                                           GoldCase{0, 4, 1, 1, 0}));

TEST(StoryBattle, TavernReopensWithTheGoldLeftAndTheRoundGold) {
  StorySetup story;
  story.goals.defeat = "all";
  story.tavern = {StoryOffer{SQUIRE, 3}};
  story.battle_gold = 4;
  story.round_gold = 2;
  // The enemy's second unit, a MILITIA, outlives the first fight, so "all" stays unmet and the
  // tavern has a second round to open in.
  MatchHost host(story_duel(story, {MILITIA, MILITIA}, {SKELETON, MILITIA}), match_test::catalogs(),
                 match_test::scripted());
  ASSERT_TRUE(host.open_story_tavern(6).ok());
  ASSERT_TRUE(host.port(0).apply(Command::buy(0, ShopRowId::RACIAL, 0)).ok());  // 10 - 3 = 7
  ASSERT_TRUE(host.close_story_tavern().ok());
  // The 7 gold left exceeds the 6 brought in, so the campaign keeps 6 and the extra 1 stays with
  // the battle.
  EXPECT_EQ(host.model().story_state()->campaign_gold, 6);
  fight(host, {}, {SKELETON});
  ASSERT_TRUE(host.end_story_round().ok());
  ASSERT_EQ(host.model().story_state()->outcome, 0);
  ASSERT_TRUE(host.open_story_tavern(6).ok());
  EXPECT_EQ(host.model().state().phase, MatchPhase::BUY);
  // The round's own income is replaced by the tavern's gold.
  EXPECT_EQ(host.model().seat(0).economy.gold, 7 + 2);
  // An open tavern cannot be opened again, so its gold cannot be granted twice.
  EXPECT_EQ(host.open_story_tavern(6).error, MatchError::WRONG_PHASE);
}

TEST(StoryBattle, TavernWithoutObjectivesOpensOnlyBeforeTheFirstFight) {
  StorySetup story;
  story.rounds = 3;
  // A price of -1 marks an offer without a price of its own.
  story.tavern = {StoryOffer{SQUIRE, -1}};
  MatchHost host(story_duel(story, {SKELETON}, {SKELETON}), match_test::catalogs(), match_test::scripted());
  ASSERT_TRUE(host.open_story_tavern(5).ok());
  // Without a price of its own the offer costs what the card costs.
  EXPECT_EQ(host.model().card(SQUIRE)->cost, match_test::catalogs().cards->get_card(SQUIRE)->cost);
  ASSERT_TRUE(host.close_story_tavern().ok());
  fight(host, {}, {});
  ASSERT_TRUE(host.end_story_round().ok());
  // With the battle still undecided, the refusal below comes from the tavern's own rule and not
  // from a finished battle.
  ASSERT_EQ(host.model().story_state()->outcome, 0);
  EXPECT_EQ(host.open_story_tavern(5).error, MatchError::WRONG_PHASE);
}

// The hero's worn skills come first, each where its type puts it; the story's
// own gifts are free actives whatever they say; no skill points are left.
TEST(StoryBattle, GrantedSkillsAreFreeActivesAndTheLoadoutLeavesNoPoints) {
  StorySetup story;
  story.own_loadout = true;
  story.loadout = CompiledSkill::compile_all({Dict{{"id", "camp_guard"}, {"cost", 3}, {"type", "passive"}}});
  // Three entries go in but two skills come out: the plain string is no record and is dropped
  // without upsetting the others.
  story.skills = CompiledSkill::compile_all({Dict{{"id", "story_strike"}, {"cost", 4}, {"type", "reactive"}},
                                             Dict{{"id", "story_ward"}, {"cost", 2}, {"type", "passive"}},
                                             Dict("not a record")});
  MatchHost host(story_duel(story, {MILITIA}, {SKELETON}), match_test::catalogs(), match_test::scripted());
  const SeatHero& hero = host.model().seat(0).hero;
  EXPECT_EQ(hero.skill_points, 0);
  ASSERT_EQ(hero.unlocked_ids, (Ids{"camp_guard", "story_strike", "story_ward"}));
  ASSERT_EQ(hero.skills.size(), 3u);
  // The worn camp_guard stays passive, while story_strike (reactive) and story_ward (passive) both
  // turn active. The costs of 3, 4 and 2 all become 0.
  const char* types[] = {"passive", "active", "active"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dict_str(hero.skills[i]->record(), "type"), types[i]) << i;
    EXPECT_EQ(dict_int(hero.skills[i]->record(), "cost"), 0) << i;
  }
  // The loadout and the gifts go to the player's seat alone.
  EXPECT_EQ(host.model().seat(1).hero.unlocked_ids, Ids{});
}

TEST(StoryBattle, StoryRecordsAreTheOwnersAndTheLogReplaysTheBattle) {
  StorySetup story;
  story.goals.defeat = "all";
  story.waves = {{SKELETON}};
  story.tavern = {StoryOffer{SQUIRE, 3}};
  story.battle_gold = 3;
  MatchSetup setup = story_duel(story, {MILITIA, MILITIA}, {SKELETON});
  MatchHost host(setup, match_test::catalogs(), match_test::scripted());
  // A seat's port may buy and end its turn, but ending a story round belongs to the host's owner.
  Command through_port;
  through_port.kind = CommandKind::STORY_ROUND_END;
  EXPECT_EQ(host.port(0).apply(through_port).error, MatchError::OWNER_ONLY);
  ASSERT_TRUE(host.open_story_tavern(4).ok());
  ASSERT_TRUE(host.port(0).apply(Command::buy(0, ShopRowId::RACIAL, 0)).ok());
  ASSERT_TRUE(host.close_story_tavern().ok());
  fight(host, {}, {});
  ASSERT_TRUE(host.end_story_round().ok());
  // Nobody fell, so the starting SKELETON and the wave's make two. Naming SKELETON once in the
  // next fight fells both and meets "all".
  ASSERT_EQ(host.model().seat(1).unit_count(), 2);
  fight(host, {}, {SKELETON});
  ASSERT_TRUE(host.end_story_round().ok());
  ASSERT_EQ(host.model().story_state()->outcome, 1);

  MatchHost again(setup, match_test::catalogs(), match_test::scripted());
  for (const Command& record : host.model().log()) {
    // Each record goes through its dictionary form first, so the replay proves that the stored
    // form alone is enough to rebuild the battle.
    const std::optional<Command> stored = Command::from_dict(record.to_dict());
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(again.replay(*stored).ok()) << command_name(record.kind);
  }
  EXPECT_EQ(again.model().state_fingerprint(), host.model().state_fingerprint());
  EXPECT_EQ(again.model().state().to_dict()["story"], host.model().state().to_dict()["story"]);
}

TEST(StoryBattle, NoStoryNoStoryRecords) {
  MatchSetup setup = match_test::duel(3);
  setup.external_fights = true;
  MatchHost host(setup, match_test::catalogs(), match_test::scripted());
  EXPECT_EQ(host.model().story_state(), nullptr);
  EXPECT_FALSE(dict::has(host.model().state().to_dict(), "story"));
  // Without a story these calls are BAD_COMMAND in any phase tried here, unlike the WRONG_PHASE a
  // story battle gives when the moment is wrong.
  EXPECT_EQ(host.end_story_round().error, MatchError::BAD_COMMAND);
  EXPECT_EQ(host.open_story_tavern(5).error, MatchError::BAD_COMMAND);
}

}  // namespace

namespace {

// The packaged story heroes play where a battle names them and are never
// drawn or offered by a match of its own choosing.
TEST(StoryHeroes, ANamedStoryHeroPlaysButNoDraftOrDrawHandsOneOut) {
  const HeroDatabase& heroes = *match_test::catalogs().heroes;
  for (const char* id : {"hero_elected", "hero_beast", "hero_healer"}) {
    const std::optional<HeroData> hero = heroes.hero_data(id);
    ASSERT_TRUE(hero.has_value()) << id;
    EXPECT_TRUE(hero->story_only) << id;
  }
  MatchHost named(match_test::duel(5, "hero_elected", "hero_beast"), match_test::catalogs(), match_test::scripted());
  EXPECT_EQ(named.model().seat(0).hero.hero_id, "hero_elected");
  EXPECT_EQ(named.model().seat(1).hero.hero_id, "hero_beast");
  // Offers and drawn heroes depend on the seed, so a range of seeds is tried, each with a
  // three-seat draft and a two-seat match that names no hero.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    MatchSetup setup = match_test::duel(seed);
    setup.hero_draft = true;
    setup.seats.push_back(SeatSetup{"Third", "", ""});
    MatchHost host(setup, match_test::catalogs(), match_test::scripted());
    for (int s = 0; s < host.seat_count(); ++s)
      for (const std::string& offer : host.model().seat(s).hero.offers)
        EXPECT_FALSE(heroes.hero_data(offer)->story_only) << offer << " offered, seed " << seed;
    MatchHost drawn(match_test::duel(seed), match_test::catalogs(), match_test::scripted());
    for (int s = 0; s < 2; ++s) EXPECT_FALSE(heroes.hero_data(drawn.model().seat(s).hero.hero_id)->story_only);
  }
}

}  // namespace
