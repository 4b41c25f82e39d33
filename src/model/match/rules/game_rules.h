#pragma once
// The tunable rules of a match and of the ranked ladder, read from a rules
// file the caller names. Every key has a default and a floor or clamp; a value
// of the wrong kind falls back to that key's default alone, and a file that
// is missing or is not a JSON object gives the defaults throughout.
#include <string>
#include <vector>

#include "core/dict_box.h"
#include "core/dict_fwd.h"

struct RankTier {
  std::string id;
  int min_mmr = 0;

  bool operator==(const RankTier&) const = default;
};

class GameRules {
 public:
  static constexpr const char* RULES_PATH = "data/rules.json";

  static constexpr int DEFAULT_STARTING_GOLD = 0;
  static constexpr int DEFAULT_STARTING_INCOME = 5;
  static constexpr int DEFAULT_INCOME_PER_ROUND = 1;
  static constexpr int DEFAULT_STARTING_SKILL_POINTS = 1;
  static constexpr int DEFAULT_SKILL_POINTS_PER_LEVEL = 1;
  static constexpr int DEFAULT_MAX_MATCH_ROUNDS = 120;
  static constexpr int DEFAULT_FATIGUE_FROM_ROUND = 20;
  static constexpr int DEFAULT_FATIGUE_STEP = 3;
  static constexpr int DEFAULT_COMEBACK_GOLD = 8;
  static constexpr int DEFAULT_COMEBACK_MIN_HERO_LEVEL = 5;
  static constexpr int DEFAULT_COMEBACK_MIN_LOSS = 15;
  static constexpr double DEFAULT_BUY_PHASE_SEC = 30.0;
  static constexpr double MIN_BUY_PHASE_SEC = 5.0;
  static constexpr double DEFAULT_STRIKE_TURN_SEC = 10.0;
  static constexpr double MIN_STRIKE_TURN_SEC = 3.0;
  static constexpr double DEFAULT_FIRST_STRIKE_BONUS_SEC = 5.0;
  static constexpr double MIN_FIRST_STRIKE_BONUS_SEC = 0.0;
  static constexpr int DEFAULT_START_MMR = 1000;
  static constexpr int DEFAULT_QUALIFYING_GAMES = 0;
  static constexpr int DEFAULT_DIVISIONS_PER_LEAGUE = 3;
  static constexpr int MIN_DIVISIONS_PER_LEAGUE = 1;
  static constexpr int MAX_DIVISIONS_PER_LEAGUE = 5;
  static constexpr int DEFAULT_TOP_DIVISION_STEP = 100;
  static constexpr int MIN_TOP_DIVISION_STEP = 10;
  static constexpr int DEFAULT_RATING_K = 32;
  static constexpr int DEFAULT_RATING_CALIBRATION_K = 48;
  static constexpr int DEFAULT_RATING_CALIBRATION_GAMES = 10;
  static constexpr bool DEFAULT_ROYALE_RATE_VS_BOTS = false;
  static constexpr int DEFAULT_ROYALE_BOT_MMR = 1000;
  static constexpr double DEFAULT_ROYALE_BOT_WEIGHT = 0.25;
  static constexpr double DEFAULT_ROYALE_HUMANS_ONLY_SHARE = 0.5;
  static constexpr bool DEFAULT_MIRROR_HEROES = true;
  static constexpr int MAX_HERO_LEVEL = 10;
  // Fewer thresholds than this cannot describe a level beyond the start.
  static constexpr size_t MIN_HERO_XP_THRESHOLDS = 3;

  // Inline, so they are built before any GameRules another file creates at start-up.
  static inline const std::vector<int> DEFAULT_TAVERN_UPGRADE_COSTS{0, 5, 7, 9, 12, 15};
  static inline const std::vector<int> DEFAULT_HERO_XP_THRESHOLDS{0, 0, 6, 16, 28, 42, 58, 76, 96, 120, 150};
  static inline const std::vector<RankTier> DEFAULT_RANK_TIERS{
      {"bronze", 0}, {"silver", 1100}, {"gold", 1250}, {"diamond", 1400}, {"master", 1600}};

  // Every key at its default.
  GameRules();

  // The file at path (the packaged one is RULES_PATH under the content root the caller names).
  static GameRules load_file(const std::string& path);
  // The rules of an already parsed file; anything but an object gives the defaults.
  static GameRules from_dict(const Dict& data);
  // Every key with the value in force, as the file would hold it.
  Dict to_dict() const;

  // Whether a JSON object was read (false: the file was missing, unreadable or not an object).
  bool file_read() const { return _file_read; }

  // Economy.
  int starting_gold() const { return _starting_gold; }
  int starting_income() const { return _starting_income; }
  int income_per_round() const { return _income_per_round; }
  const std::vector<int>& tavern_upgrade_costs() const { return _tavern_upgrade_costs; }
  // A tavern cost table as the rules hold it: a short list keeps the default
  // price of the tiers it leaves out; a negative entry stays (a closed tier).
  static std::vector<int> upgrade_cost_table(std::vector<int> costs);
  // The highest tavern tier: the number of upgrade-cost entries, at least 1.
  int max_tavern_tier() const;

  // Hero progression.
  const std::vector<int>& hero_xp_thresholds() const { return _hero_xp_thresholds; }
  // The highest hero level: entries less one, within 1..MAX_HERO_LEVEL.
  int max_hero_level() const;
  int starting_skill_points() const { return _starting_skill_points; }
  int skill_points_per_level() const { return _skill_points_per_level; }
  const std::vector<int>& skill_points_by_level() const { return _skill_points_by_level; }
  // Skill points granted on reaching a level: its entry of the table, else the points per level.
  int skill_points_for_level(int level) const {
    return skill_points_for_level(_skill_points_by_level, _skill_points_per_level, level);
  }
  static int skill_points_for_level(const std::vector<int>& by_level, int per_level, int level);

  // Match length.
  int max_match_rounds() const { return _max_match_rounds; }
  int fatigue_from_round() const { return _fatigue_from_round; }
  int fatigue_step() const { return _fatigue_step; }

  // Comeback passive.
  int comeback_gold() const { return _comeback_gold; }
  int comeback_min_hero_level() const { return _comeback_min_hero_level; }
  int comeback_min_loss() const { return _comeback_min_loss; }
  const std::vector<int>& comeback_loss_gold() const { return _comeback_loss_gold; }

  // Timers. timers() is the object as the file holds it (an empty object when
  // the key is missing), for the combat rules, which keep their current value
  // for any missing timer; timers_is_object() is false when the key held
  // something else, and then nothing should be handed on.
  const Dict& timers() const;
  bool timers_is_object() const { return _timers_is_object; }
  double timers_buy_phase_sec() const { return _timers_buy_phase_sec; }
  double timers_strike_turn_sec() const { return _timers_strike_turn_sec; }
  double timers_first_strike_bonus_sec() const { return _timers_first_strike_bonus_sec; }

  // Rating and leagues.
  int rating_start_mmr() const { return _rating_start_mmr; }
  int rating_qualifying_games() const { return _rating_qualifying_games; }
  int solo_qualifying_games() const { return _solo_qualifying_games; }
  int rank_divisions_per_league() const { return _rank_divisions_per_league; }
  int rank_divisions_top_step() const { return _rank_divisions_top_step; }
  const std::vector<RankTier>& rank_tiers() const { return _rank_tiers; }

  // Keys only the game server acts on; carried so the admin can edit them,
  // held within the admin panel's ranges.
  int rating_k() const { return _rating_k; }
  int rating_calibration_k() const { return _rating_calibration_k; }
  int rating_calibration_games() const { return _rating_calibration_games; }
  bool royale_rate_vs_bots() const { return _royale_rate_vs_bots; }
  int royale_bot_mmr() const { return _royale_bot_mmr; }
  double royale_bot_weight() const { return _royale_bot_weight; }
  double royale_humans_only_share() const { return _royale_humans_only_share; }
  bool mirror_heroes() const { return _mirror_heroes; }

  // Balance label, trimmed; empty when unset.
  const std::string& balance_version() const { return _balance_version; }

 private:
  void read(const Dict& data);
  void read_economy(const Dict& data);
  void read_progression(const Dict& data);
  void read_match_length(const Dict& data);
  void read_comeback(const Dict& data);
  void read_timers(const Dict& data);
  void read_rating(const Dict& data);
  void read_rank_tiers(const Dict& data);
  void read_server_keys(const Dict& data);

  bool _file_read = false;

  int _starting_gold = DEFAULT_STARTING_GOLD;
  int _starting_income = DEFAULT_STARTING_INCOME;
  int _income_per_round = DEFAULT_INCOME_PER_ROUND;
  std::vector<int> _tavern_upgrade_costs = DEFAULT_TAVERN_UPGRADE_COSTS;

  std::vector<int> _hero_xp_thresholds = DEFAULT_HERO_XP_THRESHOLDS;
  int _starting_skill_points = DEFAULT_STARTING_SKILL_POINTS;
  int _skill_points_per_level = DEFAULT_SKILL_POINTS_PER_LEVEL;
  std::vector<int> _skill_points_by_level;

  int _max_match_rounds = DEFAULT_MAX_MATCH_ROUNDS;
  int _fatigue_from_round = DEFAULT_FATIGUE_FROM_ROUND;
  int _fatigue_step = DEFAULT_FATIGUE_STEP;

  int _comeback_gold = DEFAULT_COMEBACK_GOLD;
  int _comeback_min_hero_level = DEFAULT_COMEBACK_MIN_HERO_LEVEL;
  int _comeback_min_loss = DEFAULT_COMEBACK_MIN_LOSS;
  std::vector<int> _comeback_loss_gold;

  DictBox _timers;  // an object once read
  bool _timers_is_object = true;
  double _timers_buy_phase_sec = DEFAULT_BUY_PHASE_SEC;
  double _timers_strike_turn_sec = DEFAULT_STRIKE_TURN_SEC;
  double _timers_first_strike_bonus_sec = DEFAULT_FIRST_STRIKE_BONUS_SEC;

  int _rating_start_mmr = DEFAULT_START_MMR;
  int _rating_qualifying_games = DEFAULT_QUALIFYING_GAMES;
  int _solo_qualifying_games = DEFAULT_QUALIFYING_GAMES;
  int _rank_divisions_per_league = DEFAULT_DIVISIONS_PER_LEAGUE;
  int _rank_divisions_top_step = DEFAULT_TOP_DIVISION_STEP;
  std::vector<RankTier> _rank_tiers = DEFAULT_RANK_TIERS;

  int _rating_k = DEFAULT_RATING_K;
  int _rating_calibration_k = DEFAULT_RATING_CALIBRATION_K;
  int _rating_calibration_games = DEFAULT_RATING_CALIBRATION_GAMES;
  bool _royale_rate_vs_bots = DEFAULT_ROYALE_RATE_VS_BOTS;
  int _royale_bot_mmr = DEFAULT_ROYALE_BOT_MMR;
  double _royale_bot_weight = DEFAULT_ROYALE_BOT_WEIGHT;
  double _royale_humans_only_share = DEFAULT_ROYALE_HUMANS_ONLY_SHARE;
  bool _mirror_heroes = DEFAULT_MIRROR_HEROES;

  std::string _balance_version;
};
