#pragma once
// The local player's side of a match as the screens draw it: the seat's
// view (SeatView) the match model gives (online the server's), read through
// the accessors below, and the rules table the match was started with (its
// owner reads it and hands it in with start_match; the model plays by the same one).
//
// It keeps no economy, experience or hit points of its own and computes none:
// LocalSeat hands it the seat's view after every command (take_view), the
// settlement's vitals (take_view_vitals), and while a fight is presented the
// combat driver passes on the local side's events (show_fight_event), which
// move the shown values until the next view; online apply_server_state adopts
// the server's view. Nothing is saved: the service lives for the run and is
// reset at every match start.
//
// Hero skills (the second half of this class, player_state_skills.cpp): the
// skill tree unlocks through unlock_skill (the seat's command, online the
// server's intent); the combat driver marks used skills
// (mark_skill_used for each "skill_used" event of the local side), clears the
// per-turn ones at each local turn (clear_turn_skill_cooldowns), puts
// get_unlocked_passives() and used_skills_this_phase into every combat state
// it builds, and runs a passive's unlock effect on hearing skill_unlocked.
// The combat model validates and carries out the skill itself.
#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

#include "core/dict.h"
#include <memory>

#include "model/match/rules/game_rules.h"
#include "model/match/match_phase.h"
#include "model/match/seat_view.h"
#include "services/match/match_links.h"

class EventBus;
class HeroDatabase;
class HeroManager;

class PlayerState : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* PLAYER_ID = "local_player";
  static constexpr int DEFAULT_HERO_HP = 100;
  static constexpr int DEFAULT_STARTING_GOLD = GameRules::DEFAULT_STARTING_GOLD;
  static constexpr int DEFAULT_INCOME = GameRules::DEFAULT_STARTING_INCOME;
  static constexpr int DEFAULT_INCOME_PER_ROUND = GameRules::DEFAULT_INCOME_PER_ROUND;
  static constexpr double DEFAULT_BUY_PHASE_SEC = GameRules::DEFAULT_BUY_PHASE_SEC;
  static constexpr int MAX_HERO_LEVEL = GameRules::MAX_HERO_LEVEL;
  static constexpr int DEFAULT_STARTING_SKILL_POINTS = GameRules::DEFAULT_STARTING_SKILL_POINTS;
  static constexpr int DEFAULT_SKILL_POINTS_PER_LEVEL = GameRules::DEFAULT_SKILL_POINTS_PER_LEVEL;
  static inline const std::vector<int>& DEFAULT_TAVERN_UPGRADE_COSTS = GameRules::DEFAULT_TAVERN_UPGRADE_COSTS;
  static inline const std::vector<int>& DEFAULT_HERO_XP_THRESHOLDS = GameRules::DEFAULT_HERO_XP_THRESHOLDS;
  static constexpr const char* SKILL_ICON_DIR = "assets/images/skills/";

  // The built-in rules until a match starts.
  explicit PlayerState(EventBus* bus, QObject* parent = nullptr);
  ~PlayerState() override;

  // Collaborators: the hero holder (the selected hero's maximum and id, and
  // the mirror of the hit points), the hero catalogue (skill tiers, comeback
  // settings; none until given) and the links to later services.
  void set_hero_manager(HeroManager* heroes);
  void set_hero_database(const HeroDatabase* heroes) { _hero_db = heroes; }
  void set_links(MatchLinksPtr links) { _links = std::move(links); }
  const MatchLinks& links() const;

  // ---- the seat as shown: the match model's view of the local seat (online
  // the server's), moved between two views only by the fight's events the
  // screen presents and the online buy phase's predictions.
  // The view as shown, its hero's maximum that of the selected hero.
  SeatView view() const;
  int gold() const { return _view.own.economy.gold; }
  int income() const { return _view.own.economy.income; }
  int income_bonus() const { return _view.own.economy.income_bonus; }
  int income_growth() const { return _view.own.economy.income_growth; }
  int buy_phases_started() const { return _view.own.economy.buy_phases_started; }
  int tavern_tier() const { return _view.own.economy.tavern_tier; }
  int current_upgrade_cost() const { return _view.own.economy.upgrade_cost; }
  bool is_shop_frozen() const { return _view.own.economy.frozen; }
  int free_rerolls_used() const { return _view.own.economy.free_rerolls_used; }
  int blood_price_used() const { return _view.own.economy.blood_price_used; }
  bool buy_discount_used() const { return _view.own.economy.buy_discount_used; }
  const SeatTally& tally() const { return _view.own.economy.tally; }
  int current_hp() const { return _view.own.hero.hp; }
  int max_hp_bonus() const { return _view.own.hero.max_hp_bonus; }
  int hero_level() const { return _view.own.hero.level; }
  // Towards the next level; at the top level the bar stands full.
  int current_xp() const;
  int max_xp() const { return get_xp_to_next_level(); }
  int total_xp() const { return _view.own.hero.total_xp; }
  int xp_earned() const { return _view.own.hero.xp_earned; }
  const std::string& faction() const { return _view.own.faction; }
  int skill_points() const { return _view.own.hero.skill_points; }
  const std::vector<std::string>& unlocked_skills() const { return _view.own.hero.unlocked_ids; }
  const std::vector<std::string>& used_skills_this_phase() const { return _view.own.hero.used_skills; }

  // ---- the opponent shown across the table: a rival of the view (online
  // the server's), its hit points moved by the fight's events as the own are
  // and kept by take_view until a settlement shows them again.
  // The seat a watched fight's side is shown as: no seat of the view.
  static constexpr int WATCHED_SIDE = -2;
  // The seat shown; -1: the view's first rival (the duel's other seat).
  int opponent_seat() const { return _opponent_seat; }
  // The shown opponent's hit points; 0 when the view holds none.
  int opponent_hp() const;
  // Shows seat as the opponent at hp.
  void show_opponent(int seat, int hp);
  // Moves the shown opponent's hit points.
  void show_opponent_hp(int hp) { show_opponent(_opponent_seat, hp); }

  // ---- the view's unlocked hero skills, as the catalogue describes them (id, tier, icon)
  std::vector<Dict> unlocked_active_skills() const;
  std::vector<Dict> unlocked_passive_skills() const;

  // ---- the match's rules table (the built-in one before the first match)
  const GameRules& rules() const;
  std::shared_ptr<const GameRules> shared_rules() const { return _rules; }

  // ---- operations
  // A match starts by these rules: an empty seat at their start, until the match's first view.
  void start_match(std::shared_ptr<const GameRules> rules);
  // An empty seat at the rules' start, until the match's first view.
  void reset_match_state();
  // The seat's prices, its tavern's top tier and the skills it may use: the
  // live answer of a seat on the model, else the view's (online the server's,
  // adopted with its buy state).
  SeatQuotes quotes() const;
  int get_max_hp() const;
  int get_xp_to_next_level() const;
  int get_max_hero_level() const;
  int skill_points_for_level(int level) const;
  int tally_value(const std::string& key) const;
  // Adopts the server's view of the seat (the keys the server sends).
  void apply_server_state(const Dict& state);
  // Adopts the seat's view; the signals tell what changed.
  void take_view(const SeatView& view);
  // The hit points, their maximum and the tally of a view (a settlement at the fight's end).
  void take_view_vitals(const SeatView& view);
  // The skills of a view; points: the skill points shown (the view's, or
  // the fight's less what an unlock took).
  void take_view_skills(const SeatView& view, int points);
  // A combat event of the local side, as the screen presents it: the shown
  // hit points, gold, income, tally and used skills follow it until the
  // settlement's view.
  void show_fight_event(const Dict& event);
  // The hit points shown (an online fight's or the server's); a fall to 0
  // ends the match unless the match defers eliminations.
  void show_hp(int hp);
  // The online buy phase's prediction of an intent, until the server answers.
  void show_predicted(int gold, bool frozen);
  // The faction the match was set up with, until the seat's first view.
  void show_faction(const std::string& faction) { _view.own.faction = faction; }
  // tavern_economy_changed with the current values.
  void emit_tavern_economy();

  // ---- hero skills
  bool unlock_skill(const Dict& skill_data);
  int active_slot_count() const;
  // The quotes list the unlocked active for the phase shown and the view has
  // not used it since.
  bool skill_usable(const std::string& skill_id) const;
  void mark_skill_used(const std::string& skill_id);
  void clear_phase_skill_cooldowns();
  void clear_turn_skill_cooldowns();
  void reset_skill_progression();
  std::vector<Dict> get_unlocked_passives() const;
  // The list with the comeback passive for that level and hero appended when
  // there is one; the bots use it for their own passives.
  std::vector<Dict> with_comeback(std::vector<Dict> passives, int level, const std::string& hero_id = "") const;
  // A campaign hero's story battle is fought without the comeback passive.
  void set_comeback_off(bool off) { _comeback_off = off; }
  bool comeback_off() const { return _comeback_off; }
  Dict get_blood_price_skill() const;
  int blood_price_left() const;
  bool is_skill_unlocked(const std::string& skill_id) const;

 Q_SIGNALS:
  void hp_changed(int old_val, int new_val, int max_val);
  void xp_changed(int old_val, int new_val, int max_val);
  void level_up(int new_level);
  // The single end-of-match event of the local player.
  void game_over(bool is_victory);
  void skill_unlocked(const Dict& skill_data);
  void skill_points_changed(int new_amount);
  void skill_used(const std::string& skill_id);
  void skill_cooldowns_reset();

 private:
  void set_hp(int new_hp);
  void emit_gold();
  const RivalSeatView* opponent_entry() const;
  const HeroDatabase* hero_db() const;
  std::string selected_hero_id() const;
  int hero_base_max_hp() const;
  // Skill helpers (player_state_skills.cpp).
  Dict enrich_skill(const Dict& skill, const std::string& id) const;
  std::vector<Dict> unlocked_skills_of(const std::string& type) const;
  int skill_tier(const std::string& skill_id) const;
  void record_unlock(const std::string& id);
  void unlock_from_server(const Dict& state);
  // Mirrors a skill the server has unlocked: its slot and twin, no points.
  void take_server_unlock(const Dict& skill_data, const std::string& id);
  void apply_server_economy(const Dict& state);
  void apply_server_skills(const Dict& state);
  void apply_server_hero(const Dict& state);

  QPointer<EventBus> _bus;
  QPointer<HeroManager> _heroes;
  const HeroDatabase* _hero_db = nullptr;
  MatchLinksPtr _links;
  SeatView _view;
  int _opponent_seat = -1;
  bool _comeback_off = false;
  std::shared_ptr<const GameRules> _rules;
};
