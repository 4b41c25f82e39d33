#pragma once
// The one record that describes a match before it starts: every key that any
// part of the program reads, typed, with its value when absent. Menus,
// lobbies, the campaign, trials, tournaments and replays write it; the match
// lifecycle keeps a copy for the whole match. Keys it does not know are kept
// in `extra` so a round trip through a dictionary loses nothing.
//
// Reading outside data never fails past the record: a value of the wrong
// type falls back to the key's default and is reported in the warnings.
// Ids are trimmed; the mode and the difficulty are also lower-cased.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"

// One bot seat of an offline battle royale; empty texts mean "choose at
// random" (faction, hero) or "the match difficulty".
struct MatchOpponent {
  std::string faction;
  std::string hero;
  std::string difficulty;
  std::optional<std::string> name;

  bool operator==(const MatchOpponent&) const = default;
};

// One offer of a story tavern; no cost means the card's own cost.
struct StoryTavernOffer {
  std::string card;
  std::optional<int> cost;

  bool operator==(const StoryTavernOffer&) const = default;
};

// The goals of a story battle.
struct StoryObjectives {
  std::string defeat;  // "all" or a card id; empty: none
  int survive_rounds = 0;
  std::vector<std::string> protect;
  std::vector<std::string> protect_required;

  bool empty() const { return defeat.empty() && survive_rounds == 0 && protect.empty() && protect_required.empty(); }
  bool operator==(const StoryObjectives&) const = default;
};

struct MatchConfig {
  static constexpr const char* MODE_DUEL = "1v1";
  static constexpr const char* MODE_ROYALE = "battle_royale";
  static constexpr const char* MODE_ONLINE_DUEL = "online_1v1";
  static constexpr const char* MODE_ONLINE_ROYALE = "online_royale";
  static constexpr const char* DEFAULT_FACTION = "Humans";
  static constexpr const char* DEFAULT_DIFFICULTY = "normal";
  static constexpr const char* DEFAULT_LOG_FILE = "royale_last_match.json";
  static constexpr int DEFAULT_STORY_ROUNDS = 5;
  // Seats of a local battle royale, and its size when nothing is given.
  static constexpr int ROYALE_MIN_PLAYERS = 2;
  static constexpr int ROYALE_MAX_PLAYERS = 100;
  static constexpr int ROYALE_LOBBY_SIZE = 10;

  // The kind of match.
  std::string mode = MODE_DUEL;
  bool online_server = false;
  bool replay = false;
  bool resumed = false;
  bool tutorial = false;
  bool tutorial_skippable = true;
  bool is_ranked = false;
  std::string tournament_id;

  // The players.
  std::optional<std::string> player_faction;
  std::optional<std::string> faction;  // older name of player_faction
  std::string player_hero;
  std::string enemy_hero;
  std::string enemy_faction;
  std::string ai_difficulty = DEFAULT_DIFFICULTY;
  std::optional<bool> draft_in_game;  // absent: decided from the heroes given
  bool allow_duplicates = false;

  // Seats and the card pool.
  std::optional<int> max_players;  // present, even as 0, it hides player_count
  int player_count = 0;
  std::vector<MatchOpponent> opponents;
  int64_t match_seed = 0;  // 0: a random seed
  std::string log_path;  // empty: the user-data file DEFAULT_LOG_FILE

  // Campaign battles and trials.
  bool story_battle = false;
  std::string trial;
  bool is_campaign_combat = false;
  std::string campaign_hero;
  std::string campaign_id;
  std::vector<StoryTavernOffer> story_tavern;
  int battle_gold = 0;
  int round_gold = 0;
  std::vector<std::string> player_board;
  std::vector<std::string> enemy_board;
  std::vector<std::vector<std::string>> enemy_waves;
  int story_rounds = DEFAULT_STORY_ROUNDS;  // at least 1
  StoryObjectives objectives;
  Dict fallen_effects = Dict::object();  // card id -> campaign effects
  std::vector<Dict> story_skills;
  std::string player_character;
  std::string enemy_character;
  std::string player_portrait;
  std::string enemy_portrait;

  // Challenge boards: the board file is read by the match flow when
  // is_challenge_mode is set, and its content lands in challenge_board.
  bool is_challenge_mode = false;
  std::string challenge_id;
  std::string challenge_board_path;
  Dict challenge_board = Dict::object();

  // Written by the starters for the record; the match code reads none of them.
  std::string play_mode_id;
  std::string room_id;
  std::string opponent_name;
  bool is_multiplayer = false;
  bool from_lobby = false;

  // Every key this record does not know, as it came.
  Dict extra = Dict::object();

  bool operator==(const MatchConfig&) const = default;

  struct ReadResult {
    bool ok = false;
    std::string error;                  // "not_an_object" when the input is no dictionary
    std::vector<std::string> warnings;  // one per value that fell back to its default
  };
  // Reads a dictionary; `into` gets the defaults for anything missing or bad.
  static ReadResult read(const Dict& data, MatchConfig& into);
  // The same, dropping the report (it was logged).
  static MatchConfig from_dict(const Dict& data);
  // Every key that differs from its default, and every optional key that is
  // set, then the unknown keys; from_dict(to_dict()) gives the same record.
  Dict to_dict() const;

  // The answers the readers give.
  bool is_local_royale() const { return mode == MODE_ROYALE; }
  bool is_online_royale() const { return mode == MODE_ONLINE_ROYALE; }
  // player_faction, else faction, else "Humans"; empty also means "Humans".
  std::string resolved_player_faction() const;
  // "easy", "normal" or "hard"; anything else is "normal".
  std::string difficulty() const;
  static std::string normalize_difficulty(const std::string& raw);
  // Seats of a local royale: player_count, else max_players, else 10, clamped.
  int royale_seats() const;
  // Whether the match opens with the hero draft.
  bool opens_with_draft() const;
  // Where the royale writes its fight log: an absolute path as given, a
  // relative one inside the user-data folder (one that would leave it gives
  // the default).
  std::string fight_log_path() const;
  // Whether the results screen may offer to play the same match again.
  bool allows_play_again() const;
  // A story battle with a trial id, outside the campaign.
  bool is_trial() const { return story_battle && !trial.empty(); }
};
