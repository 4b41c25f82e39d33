#pragma once
// The bots' tuning tables: each card's measured power, the stat weights of the
// power model and the strategy builds. A match's catalogues carry one, read
// by its owner from a content folder it names; matches with different tables
// play side by side. Without a table the bots value cards by their stats.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"

class BotTuning {
 public:
  static constexpr const char* CARD_POWER_PATH = "data/card_power.json";
  static constexpr const char* POWER_MODEL_PATH = "data/power_model.json";
  static constexpr const char* BUILDS_PATH = "data/strategies.json";
  static constexpr double DEFAULT_W_ATTACK = 1.0;
  static constexpr double DEFAULT_W_HEALTH = 0.5;

  // No power table, the default weights, no builds.
  BotTuning() = default;
  // The parsed files; a table that is missing (null) or malformed keeps its defaults.
  static BotTuning from_dicts(const Dict& card_power, const Dict& power_model, const Dict& strategies);
  // The three files at the paths given; one that is missing or unreadable keeps its defaults.
  static BotTuning load_files(const std::string& card_power_path, const std::string& power_model_path,
                              const std::string& builds_path);
  // The same files under a content folder.
  static std::shared_ptr<const BotTuning> load(const std::string& content_root);

  // -1.0 without an entry; a negative entry counts as none for its users.
  double card_power(const CardData* card) const;
  // The card's body by the power model's weights.
  double stat_power(const CardData* card) const;
  double w_attack() const { return _w_attack; }
  double w_health() const { return _w_health; }
  const std::vector<Dict>& builds() const { return _builds; }

 private:
  std::map<std::string, double> _power;
  double _w_attack = DEFAULT_W_ATTACK;
  double _w_health = DEFAULT_W_HEALTH;
  std::vector<Dict> _builds;
};
