/*
 * Tests the reward catalogue together with the campaign state that uses it: which rewards are
 * offered after a won battle, who may receive them, how a claim changes gold and stock, and what
 * worn rewards give a hero in a fight. The catalogue holds the rules and the state holds gold,
 * ownership and worn rewards, so most calls on the catalogue take the state as an argument. The
 * state in turn keeps a pointer to the catalogue for slots, claims and payouts.
 */
#include "model/campaign/campaign_rewards.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "campaign_test_support.h"
#include "core/log.h"

using campaign_test::ScratchDir;

namespace {

// Each reward made here names kyle as its hero, so on a fresh state none of them is barred from
// his offer.
Dict reward(const std::string& id, const std::string& kind) {
  return {{"id", id}, {"kind", kind}, {"heroes", {"kyle"}}, {"amount", 5}};
}

// A draw that leaves Fisher-Yates without a swap: j = i each time.
int64_t keep_order(int64_t, int64_t hi) { return hi; }

// The member order matters: setup() uses the folder and the address of rewards, so both must be
// built before state, and they are destroyed after it. Because state keeps that address, a Fixture
// must not be copied or moved. The first constructor fills the catalogue after state exists, which
// works since state reaches it through the pointer.
struct Fixture {
  ScratchDir dir{"rewards"};
  CampaignRewards rewards;
  CampaignState state;
  explicit Fixture(const Dict& catalogue) : rewards(), state(setup()) { rewards.set_data(catalogue); }
  explicit Fixture(const std::string& path) : rewards(path), state(setup()) {}
  CampaignStateSetup setup() {
    CampaignStateSetup s;
    s.save_path = dir.path(CampaignState::SAVE_PATH);
    s.rewards = &rewards;
    s.seed_source = [] { return 7; };
    return s;
  }
};

}  // namespace

TEST(CampaignRewards, OfferTakesOneOfEachKindFirstThenTheRestThenGold) {
  struct Case {
    const char* name;
    std::vector<Dict> rewards;
    int choices;
    std::vector<std::string> offer;
  };
  // With the order kept, the first pass takes a1, p1 and i1 and skips a2, whose kind is already
  // there; a fourth choice then adds a2. Gold waits until the other kinds run out, so a2 comes
  // before g1 although g1 is listed earlier.
  const Case cases[] = {
      {"kinds first, 3", {reward("a1", "active"), reward("a2", "active"), reward("p1", "passive"), reward("i1", "item")}, 3, {"a1", "p1", "i1"}},
      {"kinds first, 4", {reward("a1", "active"), reward("a2", "active"), reward("p1", "passive"), reward("i1", "item")}, 4, {"a1", "p1", "i1", "a2"}},
      {"gold fills up", {reward("a1", "active"), reward("g1", "gold"), reward("a2", "active"), reward("g2", "gold")}, 3, {"a1", "a2", "g1"}},
      {"choices 0 gives 1", {reward("a1", "active"), reward("p1", "passive")}, 0, {"a1"}},
  };
  for (const Case& c : cases) {
    Dict list = Dict::array();
    for (const Dict& r : c.rewards) list.push_back(r);
    Fixture f(Dict{{"choices", c.choices}, {"rewards", list}});
    EXPECT_EQ(f.rewards.roll_choices("kyle", f.state, keep_order), c.offer) << c.name;
  }
}

TEST(CampaignRewards, SeededOfferIsTheSameForTheSameSeed) {
  Fixture f(campaign_test::fixture("rewards.json"));
  auto draw_with = [&f](uint64_t seed) {
    // A new engine for each draw, so that the same seed starts the same sequence again.
    std::mt19937_64 engine(seed);
    return f.rewards.roll_choices("kyle", f.state, [&engine](int64_t lo, int64_t hi) {
      return lo + static_cast<int64_t>(engine() % static_cast<uint64_t>(hi - lo + 1));
    });
  };
  const std::vector<std::string> first = draw_with(42);
  EXPECT_EQ(first, draw_with(42));
  ASSERT_EQ(first.size(), 3u);
  // One of each kind comes first: three different kinds in the offer.
  std::set<std::string> kinds;
  for (const std::string& id : first) kinds.insert(f.rewards.kind_of(id));
  EXPECT_EQ(kinds.size(), 3u);
  bool any_differs = false;
  // Two seeds may well give the same offer, so one that differs among the 19 tried is enough.
  for (uint64_t seed = 1; seed < 20 && !any_differs; ++seed) any_differs = draw_with(seed) != first;
  EXPECT_TRUE(any_differs) << "the seed reaches the shuffle";
}

TEST(CampaignRewards, EligibilityTable) {
  Fixture f(campaign_test::fixture("rewards.json"));
  f.state.hero_rewards["kyle"] = Dict::array({"a1", "g1"});
  struct Case {
    const char* id;
    const char* hero;
    bool eligible;
  };
  const Case cases[] = {
      {"a1", "kyle", false},   // owned
      {"g1", "kyle", true},    // gold is offered again
      {"a2", "lina", false},   // not one of its heroes
      {"late", "kyle", false}, // a later chapter
      {"unknown", "kyle", false},
      {"ally_lina", "kyle", true},
  };
  for (const Case& c : cases) EXPECT_EQ(f.rewards.is_eligible(c.id, c.hero, f.state), c.eligible) << c.id;
  // The fresh state is in the prologue, which is why the same reward was refused in the table
  // above.
  f.state.current_chapter_id = "chapter_1";
  EXPECT_TRUE(f.rewards.is_eligible("late", "kyle", f.state));
  f.state.current_chapter_id = "unlisted";
  EXPECT_TRUE(f.rewards.is_eligible("late", "kyle", f.state)) << "an unlisted chapter counts as the latest";
}

TEST(CampaignRewards, BonusFlagAddsAPassiveSlotAndWornRewardsStay) {
  Fixture f(campaign_test::fixture("rewards.json"));
  f.state.hero_rewards["kyle"] = Dict::array({"p1", "p2"});
  EXPECT_EQ(f.rewards.slot_count("passive", f.state), 1);
  EXPECT_TRUE(f.state.equip_reward("kyle", "p1"));
  EXPECT_FALSE(f.state.equip_reward("kyle", "p2"));
  f.state.set_flag("met_the_oracle", true);
  EXPECT_EQ(f.rewards.slot_count("passive", f.state), 2);
  EXPECT_TRUE(f.state.equip_reward("kyle", "p2"));
  // Losing the flag lowers the count to 1 but takes nothing off. The limit is checked when a
  // reward is put on, so once p2 is removed, p1 fills the one slot and p2 is refused.
  f.state.set_flag("met_the_oracle", false);
  EXPECT_EQ(f.rewards.slot_count("passive", f.state), 1);
  EXPECT_EQ(f.state.equipped_rewards("kyle", "passive"), (std::vector<std::string>{"p1", "p2"}));
  f.state.unequip_reward("kyle", "p2");
  EXPECT_FALSE(f.state.equip_reward("kyle", "p2"));
  EXPECT_FALSE(f.state.equip_reward("kyle", "a1")) << "not owned";
}

TEST(CampaignRewards, ClaimsTable) {
  struct Case {
    const char* name;
    const char* claim;
    bool answer;
    int64_t gold;
    std::vector<std::string> owned;
    std::vector<std::string> worn_active;
  };
  const Case cases[] = {
      {"gold adds its amount", "g1", true, 25, {"a2"}, {"a2"}},
      {"negative gold adds nothing", "g2", true, 0, {"a2"}, {"a2"}},
      {"full slot keeps it in stock", "a1", true, 0, {"a2", "a1"}, {"a2"}},
      {"owned is not duplicated", "a2", true, 0, {"a2"}, {"a2"}},
      {"not offered is refused", "p1", false, 0, {"a2"}, {"a2"}},
  };
  for (const Case& c : cases) {
    Fixture f(campaign_test::fixture("rewards.json"));
    f.state.hero_rewards["kyle"] = Dict::array({"a2"});
    ASSERT_TRUE(f.state.equip_reward("kyle", "a2"));
    // The gold of 30 in the offer is a record of what the battle paid, not a further payment:
    // claiming g1 brings 25, not 55. A refused claim leaves the offer open.
    f.state.pending_reward = {{"hero", "kyle"}, {"choices", {"g1", "g2", "a1", "a2"}}, {"gold", 30}};
    EXPECT_EQ(f.state.claim_reward(c.claim), c.answer) << c.name;
    EXPECT_EQ(f.state.campaign_gold, c.gold) << c.name;
    EXPECT_EQ(f.state.owned_rewards("kyle"), c.owned) << c.name;
    EXPECT_EQ(f.state.equipped_rewards("kyle", "active"), c.worn_active) << c.name;
    EXPECT_EQ(f.state.has_pending_reward(), !c.answer) << c.name;
  }
}

TEST(CampaignRewards, WonBattleOfACampaignHeroPaysAndOffers) {
  Fixture f(campaign_test::fixture("rewards.json"));
  f.state.record_combat_result(true, "kyle");
  EXPECT_EQ(f.state.campaign_gold, 30);
  ASSERT_TRUE(f.state.has_pending_reward());
  EXPECT_EQ(f.state.pending_reward["hero"], "kyle");
  EXPECT_EQ(f.state.pending_reward["gold"], 30);
  EXPECT_EQ(f.state.pending_reward["choices"].size(), 3u);
  f.state.record_combat_result(false, "kyle");
  EXPECT_EQ(f.state.campaign_gold, 40);
  EXPECT_TRUE(f.state.has_pending_reward()) << "a loss leaves the offer";
}

TEST(CampaignRewards, EmptyOfferKeepsTheEarlierOne) {
  Fixture f(Dict{{"gold_per_win", 5}, {"rewards", Dict::array()}});
  const Dict earlier = {{"hero", "kyle"}, {"choices", {"old"}}, {"gold", 1}};
  f.state.pending_reward = earlier;
  // The win still pays its 5 gold although there is nothing to offer, and the pending offer is not
  // replaced by an empty one.
  f.state.record_combat_result(true, "kyle");
  EXPECT_EQ(f.state.campaign_gold, 5);
  EXPECT_EQ(f.state.pending_reward, earlier);
}

TEST(CampaignRewards, LoadoutGivesSkillsInKindOrderAndLivingAllies) {
  Fixture f(campaign_test::fixture("rewards.json"));
  f.state.hero_rewards["kyle"] = Dict::array({"i1", "a1", "ally_lina"});
  // Put on in the order i1, a1, yet the skills come back with the active one first. The ally is no
  // skill and has its own list.
  for (const char* id : {"i1", "a1", "ally_lina"}) ASSERT_TRUE(f.state.equip_reward("kyle", id));
  const std::vector<Dict> skills = f.rewards.equipped_skills("kyle", f.state);
  ASSERT_EQ(skills.size(), 2u);
  EXPECT_EQ(skills[0]["id"], "camp_a1");
  EXPECT_EQ(skills[1]["id"], "camp_i1");
  EXPECT_EQ(f.rewards.equipped_allies("kyle", f.state), std::vector<std::string>{"card_story_lina"});
  // Death does not take the ally reward off; it just stops yielding a card.
  f.state.set_character_alive("lina", false);
  EXPECT_TRUE(f.state.is_equipped("kyle", "ally_lina"));
  EXPECT_TRUE(f.rewards.equipped_allies("kyle", f.state).empty());
}

TEST(CampaignRewards, MissingCatalogueOffersNothing) {
  LogCapture capture;
  // The capture must exist before the catalogue is asked for, or the warning is missed. The
  // explicit std::string selects the path constructor, since a literal also converts to Dict.
  Fixture f(std::string("/nonexistent/rewards.json"));
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "CampaignRewards: /nonexistent/rewards.json is missing."));
  EXPECT_EQ(f.rewards.slot_count("active", f.state), 0);
  f.state.record_combat_result(true, "kyle");
  EXPECT_EQ(f.state.campaign_gold, 0);
  EXPECT_FALSE(f.state.has_pending_reward());
}

// A catalogue missing when first asked is looked for again while it stays
// empty, each time with its warning, and read once it is there.
TEST(CampaignRewards, AnEmptyCatalogueIsReadAgainAtTheNextQuery) {
  ScratchDir dir{"late_rewards"};
  const std::string path = dir.path("rewards.json");
  LogCapture capture;
  CampaignRewards rewards(path);
  EXPECT_EQ(rewards.kind_of("a1"), "");
  EXPECT_EQ(rewards.gold_per_win(), 0);
  int missing = 0;
  for (const std::string& line : capture.texts(LogLevel::Warning)) missing += line.find("is missing") != std::string::npos;
  EXPECT_GE(missing, 2) << "looked for at every query";
  ASSERT_TRUE(FileIO::write_atomic(path, R"({"rewards": [{"id": "a1", "kind": "active"}], "gold_per_win": 9})"));
  EXPECT_EQ(rewards.kind_of("a1"), "active");
  EXPECT_EQ(rewards.gold_per_win(), 9);
  // A catalogue given whole is not swapped for a file.
  rewards.set_data(Dict::object());
  // The file still defines a1 as active, so the empty answer proves it was not read again.
  EXPECT_EQ(rewards.kind_of("a1"), "");
}
