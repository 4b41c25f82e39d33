// The match configuration: defaults, the dictionary round trip, values from
// outside of the wrong kind, and the answers its readers rely on.
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/paths.h"
#include "services/match/match_config.h"

namespace {

// Reads dictionaries into a MatchConfig, then checks the record, the warnings and the answers
// worked out from it, such as the faction, the seats and the draft decision. full_config gives
// values that to_dict has to write out, so a key lost on the way in or on the way out shows up as
// a difference between the dictionaries. The table tests build a new record from a small
// dictionary for each row, so no row sees what another left behind.
Dict full_config() {
  return Dict{
      {"mode", "battle_royale"},
      {"online_server", true},
      {"replay", true},
      {"resumed", true},
      {"tutorial", true},
      {"tutorial_skippable", false},
      {"is_ranked", true},
      {"tournament_id", "t-7"},
      {"player_faction", "undeads"},
      {"faction", "Humans"},
      {"player_hero", "knight"},
      {"enemy_hero", "witch"},
      {"enemy_faction", "humans"},
      {"ai_difficulty", "hard"},
      {"draft_in_game", false},
      {"allow_duplicates", true},
      {"max_players", 0},
      {"player_count", 6},
      {"opponents", {{{"faction", "humans"}, {"hero", ""}, {"difficulty", "easy"}, {"name", "Bob"}},
                     {{"faction", ""}, {"hero", "witch"}, {"difficulty", ""}}}},
      {"match_seed", 99},
      {"log_path", "logs/fight.json"},
      {"story_battle", true},
      {"trial", "trial_1"},
      {"is_campaign_combat", true},
      {"campaign_hero", "kyle"},
      {"campaign_id", "chapter_1"},
      {"story_tavern", {{{"card", "c1"}, {"cost", 2}}, {{"card", "c2"}}}},
      {"battle_gold", 4},
      {"round_gold", 2},
      {"player_board", {"a", "b"}},
      {"enemy_board", {"c"}},
      {"enemy_waves", {{"d"}, Dict::array(), {"e", "f"}}},
      {"story_rounds", 3},
      {"objectives", {{"defeat", "all"}, {"survive_rounds", 2}, {"protect", {"a"}}, {"protect_required", {"a"}}}},
      {"fallen_effects", {{"a", {{"flags", {"lost_a"}}}}}},
      {"story_skills", {{{"id", "s1"}, {"type", "active"}}}},
      {"player_character", "ally"},
      {"enemy_character", "villain"},
      {"player_portrait", "p.png"},
      {"enemy_portrait", "e.png"},
      {"is_challenge_mode", true},
      {"challenge_id", "ch"},
      {"challenge_board_path", "data/challenges/one.json"},
      {"challenge_board", {{"player_gold", 3}}},
      {"play_mode_id", "sp_br"},
      {"room_id", "r1"},
      {"opponent_name", "Eve"},
      {"is_multiplayer", true},
      {"from_lobby", true},
      {"return_node", "n7"},
  };
}

TEST(MatchConfig, AnEmptyRecordGivesTheDefaults) {
  MatchConfig c;
  // An empty object is a valid record: missing keys take their defaults without a warning. An
  // empty array, by contrast, fails the read.
  const MatchConfig::ReadResult r = MatchConfig::read(Dict::object(), c);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(c, MatchConfig());
  EXPECT_EQ(c.mode, "1v1");
  EXPECT_EQ(c.ai_difficulty, "normal");
  EXPECT_TRUE(c.tutorial_skippable);
  EXPECT_EQ(c.story_rounds, 5);
  // The two optionals keep "not given" apart from a given false or 0. opens_with_draft needs that
  // difference: without the key an empty record drafts, while an explicit false does not.
  EXPECT_FALSE(c.draft_in_game.has_value());
  EXPECT_FALSE(c.max_players.has_value());
  EXPECT_EQ(c.resolved_player_faction(), "Humans");
}

TEST(MatchConfig, EveryKeySurvivesTheRoundTrip) {
  LogCapture log;
  MatchConfig c;
  const MatchConfig::ReadResult r = MatchConfig::read(full_config(), c);
  ASSERT_TRUE(r.ok);
  // The macro evaluates the streamed message only when the check fails, which is when warnings is
  // not empty, so front() always has an element to return.
  EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
  EXPECT_EQ(c.opponents.size(), 2u);
  EXPECT_EQ(c.opponents[0].name, std::optional<std::string>("Bob"));
  // The second opponent has no name and the second tavern card no cost. Both must stay unset
  // instead of becoming "" or 0, or to_dict would add keys that full_config lacks.
  EXPECT_FALSE(c.opponents[1].name.has_value());
  EXPECT_EQ(c.story_tavern[1].cost, std::nullopt);
  // The empty middle wave counts as a wave; dropping it would move the third wave to an earlier
  // place.
  EXPECT_EQ(c.enemy_waves.size(), 3u);
  // A key without a field of its own is kept in extra and written back, so settings this record
  // does not know survive the round trip.
  EXPECT_EQ(c.extra, (Dict{{"return_node", "n7"}}));

  const Dict written = c.to_dict();
  // Comparing whole dictionaries catches added keys as well as lost ones. Reading the result again
  // then shows that the written form gives an equal record.
  EXPECT_EQ(written, full_config()) << written.dump(1);
  EXPECT_EQ(MatchConfig::from_dict(written), c);
}

TEST(MatchConfig, DefaultsAreLeftOutAndReadBackTheSame) {
  MatchConfig c;
  c.ai_difficulty = "easy";
  c.draft_in_game = true;
  c.max_players = 0;
  const Dict written = c.to_dict();
  // mode is written even at its default "1v1". The optionals are written because they hold a
  // value, so max_players appears although it is 0; a field at its default, such as story_rounds
  // at 5, is left out.
  EXPECT_EQ(written, (Dict{{"mode", "1v1"}, {"ai_difficulty", "easy"}, {"draft_in_game", true}, {"max_players", 0}}));
  EXPECT_EQ(MatchConfig::from_dict(written), c);
}

TEST(MatchConfig, IdsAreTrimmedAndModeAndDifficultyLowerCased) {
  const MatchConfig c = MatchConfig::from_dict(
      {{"mode", " Battle_Royale "}, {"ai_difficulty", " HARD"}, {"player_hero", " knight "}, {"player_faction", " undeads "}});
  // Only mode and difficulty change case. Faction names keep theirs: the "Humans" in full_config
  // must come back unchanged from the round trip.
  EXPECT_EQ(c.mode, "battle_royale");
  EXPECT_TRUE(c.is_local_royale());
  EXPECT_EQ(c.ai_difficulty, "hard");
  EXPECT_EQ(c.player_hero, "knight");
  EXPECT_EQ(c.resolved_player_faction(), "undeads");
}

TEST(MatchConfig, ValuesOfTheWrongKindFallBackToTheirDefaults) {
  LogCapture log;
  MatchConfig c;
  const MatchConfig::ReadResult r = MatchConfig::read({{"mode", 3},
                                                       {"online_server", "yes"},
                                                       {"max_players", "many"},
                                                       {"player_count", -4},
                                                       {"story_rounds", 0},
                                                       {"opponents", {"not a row", {{"faction", "humans"}}}},
                                                       {"player_board", {"a", 7, " ", "b"}},
                                                       {"enemy_waves", {{"x"}, "y"}},
                                                       {"story_tavern", {{{"cost", 3}}, {{"card", "c"}, {"cost", -1}}}},
                                                       {"objectives", "win"},
                                                       {"fallen_effects", {{"a", 1}}},
                                                       {"story_skills", {1, {{"id", "s"}}}},
                                                       {"draft_in_game", 1},
                                                       {"player_hero", nullptr}},
                                                      c);
  // Bad values inside a record never fail this read; they are replaced one by one and reported as
  // warnings.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(c.mode, "1v1");
  EXPECT_FALSE(c.online_server);
  EXPECT_FALSE(c.max_players.has_value());
  // Numbers below their minimum are raised to it instead of being reset: player_count goes from -4
  // to 0, and story_rounds from 0 to 1, not to its default 5.
  EXPECT_EQ(c.player_count, 0);
  EXPECT_EQ(c.story_rounds, 1);
  ASSERT_EQ(c.opponents.size(), 2u) << "a bad row still seats a bot";
  EXPECT_EQ(c.opponents[0], MatchOpponent());
  EXPECT_EQ(c.opponents[1].faction, "humans");
  // In a list of card ids, a number and a blank text are dropped and the remaining ids close up,
  // since no place has to be held here.
  EXPECT_EQ(c.player_board, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(c.enemy_waves.size(), 2u) << "later waves keep their rounds";
  EXPECT_TRUE(c.enemy_waves[1].empty());
  // The first row names no card and is dropped. The second stays, with its cost of -1 raised to 0,
  // which is still a given cost and not an unset one.
  ASSERT_EQ(c.story_tavern.size(), 1u);
  EXPECT_EQ(c.story_tavern[0].cost, std::optional<int>(0));
  EXPECT_TRUE(c.objectives.empty());
  EXPECT_TRUE(c.fallen_effects.empty());
  EXPECT_EQ(c.story_skills.size(), 1u);
  // The number 1 does not pass for true, so the optional stays unset and the draft decision falls
  // back to the heroes.
  EXPECT_FALSE(c.draft_in_game.has_value());
  EXPECT_EQ(c.player_hero, "");
  EXPECT_EQ(r.warnings.size(), 14u);
  // The warnings handed back to the caller and those in the log must agree in number.
  EXPECT_EQ(log.count(LogLevel::Warning), 14);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "MatchConfig: 'mode' should be a text; using the default."));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "MatchConfig: 'story_rounds' is below 1; using 1."));
}

TEST(MatchConfig, SomethingOtherThanARecordIsAnError) {
  LogCapture log;
  MatchConfig c;
  // A non-default mode is set first to show that a failed read still resets the record, so the
  // caller never keeps values from before.
  c.mode = "online_1v1";
  const MatchConfig::ReadResult r = MatchConfig::read(Dict::array(), c);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "not_an_object");
  EXPECT_EQ(c, MatchConfig()) << "the record holds the defaults";
}

TEST(MatchConfig, PlayerFaction) {
  struct Row {
    Dict config;
    std::string faction;
  };
  // A given player_faction decides even when it is empty: with "" and faction "undeads" the answer
  // is "Humans". The faction key counts only when player_faction is missing, and a blank one also
  // ends at "Humans".
  const Row rows[] = {
      {Dict::object(), "Humans"},
      {{{"player_faction", ""}}, "Humans"},
      {{{"player_faction", ""}, {"faction", "undeads"}}, "Humans"},
      {{{"faction", "undeads"}}, "undeads"},
      {{{"faction", " "}}, "Humans"},
      {{{"player_faction", "elementals"}, {"faction", "undeads"}}, "elementals"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MatchConfig::from_dict(row.config).resolved_player_faction(), row.faction) << row.config.dump();
  }
}

TEST(MatchConfig, Difficulty) {
  // Case and outer spaces do not matter; a word outside easy, normal and hard is answered as
  // "normal".
  const std::pair<const char*, const char*> rows[] = {
      {"easy", "easy"}, {"Normal", "normal"}, {" HARD ", "hard"}, {"insane", "normal"}, {"", "normal"}};
  for (const auto& [raw, expected] : rows) {
    EXPECT_EQ(MatchConfig::from_dict({{"ai_difficulty", raw}}).difficulty(), expected) << raw;
  }
  EXPECT_EQ(MatchConfig::from_dict(Dict::object()).difficulty(), "normal");
}

TEST(MatchConfig, SeatsOfALocalRoyale) {
  struct Row {
    Dict config;
    int seats;
  };
  // player_count goes before max_players, so 6 and 8 give 6 seats. The result is held between 2
  // and 100, and a max_players of 0 counts as not given, which leads to the default of 10.
  const Row rows[] = {
      {Dict::object(), 10},
      {{{"max_players", 500}}, 100},
      {{{"player_count", 6}, {"max_players", 8}}, 6},
      {{{"player_count", 1}}, 2},
      {{{"max_players", 0}}, 10},
  };
  for (const Row& row : rows) EXPECT_EQ(MatchConfig::from_dict(row.config).royale_seats(), row.seats) << row.config.dump();
}

TEST(MatchConfig, DraftDecision) {
  struct Row {
    Dict config;
    bool draft;
  };
  // An explicit draft_in_game wins over the heroes. Without it, a duel skips the draft only when
  // both heroes are named, while a battle royale needs just the player's own.
  const Row rows[] = {
      {Dict::object(), true},
      {{{"player_hero", "knight"}}, true},
      {{{"player_hero", "knight"}, {"enemy_hero", "witch"}}, false},
      {{{"player_hero", "knight"}, {"mode", "battle_royale"}}, false},
      {{{"draft_in_game", true}, {"player_hero", "knight"}, {"enemy_hero", "witch"}}, true},
      {{{"draft_in_game", false}}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(MatchConfig::from_dict(row.config).opens_with_draft(), row.draft) << row.config.dump();
}

TEST(MatchConfig, PlayAgain) {
  struct Row {
    Dict config;
    bool again;
  };
  // A story battle cannot be repeated unless it is a trial, and a campaign fight stays
  // unrepeatable even then. An empty mode also rules out a repeat.
  const Row rows[] = {
      {Dict::object(), true},
      {{{"mode", "battle_royale"}}, true},
      {{{"mode", ""}}, false},
      {{{"online_server", true}}, false},
      {{{"is_campaign_combat", true}}, false},
      {{{"tutorial", true}}, false},
      {{{"replay", true}}, false},
      {{{"tournament_id", "t1"}}, false},
      {{{"story_battle", true}}, false},
      {{{"story_battle", true}, {"trial", "trial_1"}}, true},
      {{{"story_battle", true}, {"trial", "trial_1"}, {"is_campaign_combat", true}}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MatchConfig::from_dict(row.config).allows_play_again(), row.again) << row.config.dump();
  }
}

TEST(MatchConfig, FightLogStaysInTheUserDataFolder) {
  LogCapture log;
  EXPECT_EQ(MatchConfig().fight_log_path(), Paths::user_path("royale_last_match.json"));
  EXPECT_EQ(MatchConfig::from_dict({{"log_path", "logs/a.json"}}).fight_log_path(), Paths::user_path("logs/a.json"));
  EXPECT_EQ(MatchConfig::from_dict({{"log_path", "/tmp/a.json"}}).fight_log_path(), "/tmp/a.json");
  // A relative path that climbs out with ".." is not used; the default file name takes its place.
  EXPECT_EQ(MatchConfig::from_dict({{"log_path", "../../etc/x"}}).fight_log_path(),
            Paths::user_path("royale_last_match.json"));
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
}

}  // namespace
