// Every battle of the packaged campaign, met by walking each chapter from its
// start, is fought headless on the match model as a story battle, the hard
// bot playing the player and the battle's own difficulty the enemy: each can
// be won for one of a few seeds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "campaign_test_support.h"
#include "core/log.h"
#include "core/text.h"
#include "model/bots/fight_seat_player.h"
#include "model/bots/hosted_duel.h"
#include "model/bots/match_content.h"
#include "model/campaign/story_director.h"
#include "model/campaign/story_engine.h"
#include "model/data/compiled_skill.h"

namespace {

// Joins a content-relative path to the content root the build defines: "data/x.json" becomes that
// root, a slash and "data/x.json". It does not check that the file exists.
std::string packaged(const std::string& rel) { return std::string(QUORVAL_CONTENT) + "/" + rel; }

// Loads the content on the first call and shares it with every later fight, since each battle is
// fought over several seeds. The static pointer keeps the content alive after the call returns,
// which the returned reference relies on. A load error is recorded once, in whichever test calls
// first, and does not stop that test.
const MatchCatalogs& catalogs() {
  static std::unique_ptr<MatchContent> content = [] {
    auto c = std::make_unique<MatchContent>();
    std::string error;
    if (!c->load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    return c;
  }();
  return content->catalogs();
}

// Keeps the order of the list and drops entries that are not strings, so a list of "a", 3, "b"
// gives "a", "b" without reporting anything.
std::vector<std::string> ids(const Dict& list) {
  std::vector<std::string> out;
  for (const Dict& id : list)
    if (id.is_string()) out.push_back(id.get<std::string>());
  return out;
}

struct Battle {
  std::string where;  // the node and the choice that start it
  // The choice's combat_config. It can be empty when only the next node's prefix marks the battle;
  // story_match then fills in its defaults.
  Dict config;
};

// The battles of every playable chapter, in the order the walk meets them.
std::vector<Battle> packaged_battles() {
  // The save file goes into a scratch directory, so the walk starts from fresh progress. The state
  // holds a pointer to rewards and the engine one to the state, so these locals must be declared
  // in this order and outlive the walk.
  campaign_test::ScratchDir dir("battles");
  CampaignRewards rewards(packaged(CampaignRewards::DATA_PATH));
  CampaignStateSetup state_setup;
  state_setup.save_path = dir.path(CampaignState::SAVE_PATH);
  state_setup.rewards = &rewards;
  CampaignState state(state_setup);
  StoryEngineSetup engine_setup;
  engine_setup.state = &state;
  engine_setup.content_file = [](const std::string& rel) {
    // The condition covers both tests: a path holding ".." or starting with "/" gives an empty
    // string, and other paths are resolved under the content root.
    return rel.find("..") == std::string::npos && rel[0] != '/' ? packaged(rel) : std::string();
  };
  StoryEngine engine(engine_setup);
  std::vector<Battle> battles;
  for (const std::string& chapter : engine.get_chapter_ids()) {
    // A chapter without the flag counts as implemented; only an explicit false skips it.
    if (!dict_bool(engine.get_chapter(chapter), "implemented", true)) continue;
    std::set<std::string> seen;
    std::vector<std::string> todo = {engine.get_chapter_start_node(chapter)};
    bool ended = false;
    while (!todo.empty()) {
      // Taking from the back makes the walk depth first: with choices leading to A and then B, B
      // and what follows it are met before A.
      const std::string id = todo.back();
      todo.pop_back();
      // This single check lets the code below push ids freely: empty, special or unknown ids fall
      // out here, and a node already seen is not walked twice, so loops in the story end.
      if (!engine.has_story_node(id) || !seen.insert(id).second) continue;
      const Dict node = engine.get_story_node(id);
      ended = ended || dict_bool(node, "end", false);
      int index = 0;
      for (const Dict& choice : dict_arr(node, "choices")) {
        const std::string next = dict_str(choice, "next_node");
        const Dict combat = dict_obj(choice, "combat_config");
        todo.push_back(next);
        // Either sign is enough to make a choice a battle: the prefix on its next node or a combat
        // configuration of its own.
        if (text::starts_with(next, StoryDirector::COMBAT_PREFIX) || !combat.empty()) {
          battles.push_back({id + " choice " + std::to_string(index), combat});
          for (const char* key : {"return_node", "return_node_win", "return_node_lose", "return_node_defeat"})
            todo.push_back(dict_str(combat, key));
          // Both names are guesses by rule: "combat_wolves" gives "combat_wolves_victory" and
          // "combat_wolves_defeat". One that does not exist is dropped when it is popped.
          for (const char* suffix : {"_victory", "_defeat"}) todo.push_back(next + suffix);
        }
        // Counts plain choices too, so the label gives the zero-based position in the node's own
        // list of choices.
        ++index;
      }
    }
    EXPECT_TRUE(ended) << chapter << ": the walk meets no end";
  }
  return battles;
}

// The battle's configuration as the story battle of a match, as the match
// lifecycle reads it.
MatchSetup story_match(const Dict& c, uint64_t seed) {
  // Turns one combat configuration into a match setup, with a default for what the configuration
  // leaves out. The seed is the only part that differs between the attempts at one battle.
  MatchSetup setup;
  setup.seed = seed;
  SeatSetup player{"Player", dict_str(c, "player_faction", "humans"), dict_str(c, "player_hero", "hero_elected")};
  SeatSetup enemy{"Enemy", dict_str(c, "enemy_faction", "undeads"), dict_str(c, "enemy_hero", "hero_beast")};
  player.board = ids(dict_arr(c, "player_board"));
  enemy.board = ids(dict_arr(c, "enemy_board"));
  setup.seats = {player, enemy};
  // Goes with fight_out, which starts, plays and settles each fight itself.
  setup.external_fights = true;
  StorySetup story;
  story.rounds = dict_int(c, "story_rounds", 5);
  const Dict goals = dict_obj(c, "objectives");
  story.goals.defeat = dict_str(goals, "defeat");
  story.goals.survive_rounds = dict_int(goals, "survive_rounds", 0);
  story.goals.protect = ids(dict_arr(goals, "protect"));
  story.goals.protect_required = ids(dict_arr(goals, "protect_required"));
  for (const Dict& wave : dict_arr(c, "enemy_waves")) story.waves.push_back(ids(wave));
  const Dict fallen = dict_obj(c, "fallen_effects");
  // Only the names of the fallen are passed on; the effects stored under them stay behind in the
  // configuration.
  for (auto it = fallen.begin(); it != fallen.end(); ++it) story.fallen_watch.push_back(it.key());
  for (const Dict& skill : dict_arr(c, "story_skills")) story.skills.push_back(CompiledSkill::compile(skill));
  // Either a campaign hero or a trial id turns this on. A trial gets no tavern offers, because the
  // next condition asks for the campaign hero alone.
  story.own_loadout = !dict_str(c, "campaign_hero").empty() || !dict_str(c, "trial").empty();
  if (!dict_str(c, "campaign_hero").empty())
    for (const Dict& offer : dict_arr(c, "story_tavern"))
      story.tavern.push_back(StoryOffer{dict_str(offer, "card"), dict_int(offer, "cost", -1)});
  story.battle_gold = dict_int(c, "battle_gold", 0);
  story.round_gold = dict_int(c, "round_gold", 0);
  setup.story = story;
  return setup;
}

// The phase is read again for each seat, so if the first command moves the match out of the buy
// phase, the second seat is left alone. A seat that has already ended its turn gets no second
// command.
void end_turns(MatchModel& model) {
  for (int seat : {0, 1})
    if (model.state().phase == MatchPhase::BUY && !model.seat(seat).ended_turn) model.apply(Command::end_turn(seat));
}

// Plays the battle out; its outcome (1 won, -1 lost, 0 when it never ended).
int fight_out(const Dict& config, uint64_t seed) {
  MatchModel model(story_match(config, seed), catalogs(), FightResolver{});
  const std::string enemy = dict_str(config, "ai_difficulty", "easy");
  bool tavern = model.open_story_tavern(0).ok();
  // Twelve rounds bound the loop; a battle still undecided after them falls through to the final
  // return of 0.
  for (int round = 0; round < 12; ++round) {
    // The player's tavern gold buys the offers it can, left to right.
    if (tavern) {
      const SeatState& me = model.seat(0);
      // Results of the purchases are ignored, so a refused one does not stop the rest. The size is
      // read from the live seat at each pass, so the index stays in range if the row shrinks.
      for (size_t i = 0; i < me.rows.racial.size(); ++i) model.apply(Command::buy(0, ShopRowId::RACIAL, static_cast<int>(i)));
      model.close_story_tavern();
    }
    end_turns(model);
    const int story_round = model.story_state()->round;
    // The fight's seed mixes battle seed and round: seed 2 in round 3 gives 2 * 97 + 3 = 197.
    // Repeats are therefore reproducible, and two pairs cannot share a value while rounds stay
    // below 97.
    if (!model.start_fight(0, 1, static_cast<int64_t>(seed * 97 + static_cast<uint64_t>(story_round))).ok()) return 0;
    // The order of the list follows the seats: the hard bot on seat 0 as the player, the
    // configured difficulty on seat 1.
    std::vector<FightSeatPlayer> fighters{FightSeatPlayer(SeatPort(model, 0, SeatSight::BOT), "hard"), FightSeatPlayer(SeatPort(model, 1, SeatSight::BOT), enemy)};
    HostedDuel::play_fight(model, fighters, 700);
    if (!model.settle(RoundSettlement{}).ok()) return 0;
    if (!model.end_story_round().ok()) return 0;
    // Read only after the fight is settled and the round is closed. Zero means undecided, and the
    // loop goes on to another round.
    if (model.story_state()->outcome != 0) return model.story_state()->outcome;
    tavern = model.open_story_tavern(0).ok();
  }
  return 0;
}

TEST(PackagedBattles, EveryBattleOfEveryChapterCanBeWonByTheHardBot) {
  LogCapture quiet;
  const std::vector<Battle> battles = packaged_battles();
  // Without this an empty walk would let the loop below pass with nothing fought.
  ASSERT_FALSE(battles.empty());
  for (const Battle& battle : battles) {
    std::vector<int> outcomes;
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      outcomes.push_back(fight_out(battle.config, seed));
      // Stops at the first win, so the last entry alone tells whether the battle was won.
      if (outcomes.back() > 0) break;
    }
    EXPECT_EQ(outcomes.back(), 1) << battle.where << ": not won for seeds 1 to 5";
    // Losses are allowed on the way to a win, stalls are not: outcomes -1, -1, 1 pass, while 0, 1
    // fails although the battle was won.
    for (int outcome : outcomes) EXPECT_NE(outcome, 0) << battle.where << ": a fought battle that never ended";
  }
}

// A packaged trial as the trials' tiles start it: one fight, every enemy to
// fall, the story heroes, the hard bot on the enemy's side.
Dict trial_config(const Dict& trial) {
  // Builds the same shape of configuration as a story choice, so fight_out can play a trial
  // unchanged. The trial id makes story_match set own_loadout.
  return Dict{{"ai_difficulty", "hard"},
              {"player_faction", dict_str(trial, "player_faction", "humans")},
              {"enemy_faction", dict_str(trial, "enemy_faction", "undeads")},
              {"player_hero", "hero_elected"},
              {"enemy_hero", "hero_beast"},
              {"story_battle", true},
              {"trial", dict_str(trial, "id")},
              {"story_rounds", 1},
              {"objectives", Dict{{"defeat", "all"}}},
              {"player_board", dict_arr(trial, "player_board")},
              {"enemy_board", dict_arr(trial, "enemy_board")}};
}

TEST(PackagedBattles, EveryPackagedTrialIsWonByTheHardBotForAtLeastThreeSeedsOfTen) {
  LogCapture quiet;
  Dict file;
  ASSERT_TRUE(parse_dict(campaign_test::read_text(packaged("data/challenges/trials.json")), file));
  const Dict trials = dict_arr(file, "trials");
  ASSERT_FALSE(trials.empty());
  for (const Dict& trial : trials) {
    int won = 0;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
      // All ten seeds are fought even after the third win, so a stalled fight at any of them is
      // reported.
      const int outcome = fight_out(trial_config(trial), seed);
      EXPECT_NE(outcome, 0) << dict_str(trial, "id") << ": seed " << seed << " never ended";
      won += outcome > 0 ? 1 : 0;
    }
    EXPECT_GE(won, 3) << dict_str(trial, "id") << ": won for " << won << " seeds of 10";
  }
}

}  // namespace
