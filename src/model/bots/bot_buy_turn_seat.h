#pragma once
// What the screen keeps of one bot player during a match, as plain data: the
// seat's view as the match model last gave it (gold, income, tier and upgrade
// cost, hero progress, used skills, skills and board: read through the
// accessors, never computed here; a fight on screen is built from it), its
// difficulty and its generator. The seat's buy turn is played only through commands on the
// match model (BotSeatPlayer); the record follows the seat, and the combat
// driver reads it for the fight fought on screen. The Qt seat (AIController)
// is this record plus its timers and service links.
//
// What the record needs of the match services (the shared card pool, the
// mutation pool, the comeback rule, the hub's announcements) it reaches
// through BotBuyEnv; an empty function answers as a match without that
// service would (no pool, no mutations, no comeback, nobody listening).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/bots/ai_policy.h"
#include "model/bots/bot_buy_plan.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/det_rng.h"
#include "model/data/card_data.h"
#include "model/data/hero_data.h"
#include "model/match/rules/game_rules.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/seat_port.h"
#include "model/match/seat_view.h"

class CardDatabase;
class CombatEngine;
class CombatUnit;
class FactionDatabase;
class HeroDatabase;

// The duel bot around a seat: the player state's comeback passives and the
// hub the seat's actions are announced on.
struct BotSeatHost {
  virtual ~BotSeatHost() = default;
  // PlayerState.with_comeback(passives, level, hero_id).
  virtual std::vector<Dict> with_comeback(std::vector<Dict> passives, int level, const std::string& hero_id) = 0;
  // EventBus.enemy_action_received(action_type, payload).
  virtual void announce_action(const std::string& action_type, const Dict& payload) = 0;
};

struct BotBuyEnv {
  // None: the passives as unlocked, and nothing is announced.
  BotSeatHost* host = nullptr;
  // The catalogues; unset: the installed ones (Content).
  const CardDatabase* cards = nullptr;
  const HeroDatabase* heroes = nullptr;
  const FactionDatabase* factions = nullptr;

  const CardDatabase* card_db() const;
  const HeroDatabase* hero_db() const;
  std::string resolve_faction(const std::string& raw) const;
};

struct BotBuySeat {
  static constexpr int MAX_BOARD_SIZE = 8;
  static constexpr int DEFAULT_INCOME = 5;
  static constexpr int GOLD_RESERVE_AFTER_UPGRADE = BotBuyPlan::GOLD_RESERVE_AFTER_UPGRADE;
  static constexpr int MAX_ACTIONS_PER_PHASE = BotBuyPlan::MAX_ACTIONS_PER_PHASE;
  static constexpr int STACK_WHEN_UNITS = BotBuyPlan::STACK_WHEN_UNITS;
  static constexpr double SELL_MARGIN_PER_GOLD = BotBuyPlan::SELL_MARGIN_PER_GOLD;
  static constexpr double FREEZE_FACTOR = BotBuyPlan::FREEZE_FACTOR;
  static constexpr int MAX_SKILL_UNLOCKS = BotBuyPlan::MAX_SKILL_UNLOCKS;
  static constexpr int MAX_LEFTOVER_UPGRADES = BotBuyPlan::MAX_LEFTOVER_UPGRADES;
  static constexpr int MUTATION_OPTIONS = 2;
  static constexpr int RERUN_MIN_GOLD = 2;

  // The seat's own view, as the match model last gave it.
  OwnSeatView shown;
  int gold() const { return shown.economy.gold; }
  int income() const { return shown.economy.income; }
  int tavern_tier() const { return shown.economy.tavern_tier; }
  int current_upgrade_cost() const { return shown.economy.upgrade_cost; }
  bool shop_frozen() const { return shown.economy.frozen; }
  int free_rerolls_used() const { return shown.economy.free_rerolls_used; }
  int blood_price_used() const { return shown.economy.blood_price_used; }
  bool buy_discount_used() const { return shown.economy.buy_discount_used; }
  const SeatTally& tally() const { return shown.economy.tally; }
  int skill_points() const { return shown.hero.skill_points; }
  int hero_hp() const { return shown.hero.hp; }
  int max_hero_hp() const { return shown.hero.max_hp(); }
  int hero_level() const { return shown.hero.level; }
  int hero_xp() const { return shown.hero.xp; }
  const std::vector<std::string>& used_skills() const { return shown.hero.used_skills; }
  const std::vector<SkillHandle>& unlocked_skills() const { return shown.hero.skills; }
  const std::vector<CombatUnit>& board() const { return shown.board; }
  int board_unit_count() const { return static_cast<int>(shown.board.size()); }
  // The view's board as the rows of a fight outside the combat model, left to right.
  std::vector<BoardRow> board_rows() const;
  // Takes the seat's view, board and skills included.
  void take_view(const OwnSeatView& own);
  // The port of the seat the view is of: the seat's passives are then the
  // model's (the comeback among them); none: the view's, with the host's comeback.
  void follow_seat(std::optional<SeatPort> port);
  // The bound hero's health, until the seat's first view.
  void show_hero(const HeroData& hero);

  std::string faction = CardData::FACTION_NEUTRAL;
  std::string ai_difficulty = "normal";
  std::string participant_id;
  std::string display_name = "AI";
  bool is_combat_focus = true;
  bool auto_buy_on_phase = true;
  bool is_alive = true;
  std::optional<HeroData> bound_hero;
  DetRng rng;
  bool _buy_actions_done = false;
  bool _buy_running = false;
  bool _initialized = false;
  bool _buy_phase_prepared = false;
  int buy_turns_taken = 0;
  StrategyBuild build = Dict::object();
  std::vector<GiantProfile> rivals;

  // The match's rules table (the built-in one until a match hands its own).
  std::shared_ptr<const GameRules> rules = std::make_shared<const GameRules>();
  BotBuyEnv env;
  std::optional<SeatPort> followed;

  // ---- set-up
  // Trimmed and lower-cased; anything but the three difficulties is "normal".
  static std::string normalize_difficulty(const std::string& difficulty);
  int gold_edge() const;
  // The difficulty's edge on the starting income: easy -1 (none when there is no
  // starting income), hard +1, normal 0.
  static int gold_edge_for(const std::string& difficulty, int starting_income);
  void reset_economy();
  // forced_faction wins when not blank; otherwise a faction other than the player's.
  void choose_faction(const std::string& player_faction, const std::string& forced_faction);
  // initialize_match without the seat's services: reset, difficulty, faction, income.
  void initialize(const std::string& player_faction, const std::string& forced_faction,
                  const std::string& difficulty);
  bool is_smart() const { return ai_difficulty == "hard"; }
  bool is_easy() const { return ai_difficulty == "easy"; }

  // ---- rounds
  // A royale seat keeps its hero; without one it binds a random catalogue hero.
  void bind_random_hero();

  // ---- hero and skills (the fight on screen reads them)
  std::vector<Dict> get_unlocked_passives() const;
  std::vector<SkillHandle> get_unlocked_actives(const std::string& phase) const;
  int get_modifier(const std::string& effect) const;

  // ---- board
  CardPtr card_of(const std::string& card_id) const;
  // The seat as one side of a headless fight.
  RoyaleSeat fight_seat(bool is_ghost = false) const;
  void announce(const std::string& action_type, const Dict& payload) const;
};
