#pragma once
// The trials: fixed puzzle battles read from data/challenges/trials.json,
// each won by destroying the whole enemy board in a single combat. Which were
// won is kept in trials.cfg ([won] trial id = true). Nothing is held in
// memory: every query reads its file anew.
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/signal.h"

class TrialProgress {
 public:
  static constexpr const char* DATA_PATH = "data/challenges/trials.json";
  static constexpr const char* SAVE_PATH = "trials.cfg";
  static constexpr const char* SECTION = "won";
  static constexpr const char* DEFAULT_PLAYER_FACTION = "humans";
  static constexpr const char* DEFAULT_ENEMY_FACTION = "undeads";
  // The trials' heroes: the campaign's own, played where a battle names them.
  static constexpr const char* PLAYER_HERO = "hero_elected";
  static constexpr const char* ENEMY_HERO = "hero_beast";
  // A trials file no real pack comes near.
  static constexpr size_t MAX_FILE_BYTES = 1 << 20;

  // data_file: the packaged trials file; save_file: trials.cfg in the user data.
  TrialProgress(std::string data_file, std::string save_file)
      : _data_file(std::move(data_file)), _save_file(std::move(save_file)) {}

  // Every object of "trials" with a non-empty id, in file order; empty when
  // the file is missing or is not a JSON object.
  std::vector<Dict> trials() const;
  // Trial id -> true for every key of [won] whose value reads as true.
  Dict won_ids() const;
  bool is_won(const std::string& trial_id) const;
  // Stores the trial as won; an empty id does nothing (true).
  bool mark_won(const std::string& trial_id);
  // The match configuration a trial is played with.
  static Dict match_config(const Dict& trial);

  const std::string& save_file() const { return _save_file; }
  // A write that failed (the path): the win is then not remembered.
  Signal<const std::string&> save_failed;

 private:
  std::string _data_file;
  std::string _save_file;
};
