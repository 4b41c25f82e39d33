#pragma once
// The match screen's side of a fight: the two boards as the combat driver
// sees them (a CombatBoard over the player's and the enemy's drop zones) and
// the presenter of every combat event. present() shows one event (strikes,
// projectiles, numbers, deaths, summons, statuses, gold flights, titles) and
// calls done after the waits that pace the fight; the driver applies the
// event only then. It also keeps the effect hold: how long the visible
// effects started so far keep running, which holds the next phase change.
//
// The zones themselves (the CombatBoard's reads and writes) are a
// CombatBoardZones over the bound screen.
//
// Effects and sounds go through the effect catalogue and player and the
// audio service the match wiring gives it; the gold counter is the bound
// screen's. Without them the view shows or plays nothing, so it runs without
// those services.
#include <QColor>
#include <QObject>
#include <QString>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_unit.h"
#include "screens/table/combat_board_zones.h"
#include "screens/table/combat_pacer.h"
#include "services/match/combat_board.h"

class CardDropZone;
class CardUI;
class CombatController;
class CombatState;
class GameBoard;
class HeroHUD;
class QWidget;

// The effect catalogue (VFXDefaults): each resolver gives an effect record
// ({"id", "path", "position"}); an empty record shows nothing.
struct CombatEffectCatalog {
  virtual ~CombatEffectCatalog() = default;
  virtual Dict resolve_strike(const std::vector<std::string>& keywords, const Dict& authored, int damage) const = 0;
  virtual Dict resolve_projectile(const std::string& effect, const std::string& status,
                                  const std::vector<std::string>& keywords, const std::string& faction,
                                  const std::string& card_id) const = 0;
  virtual Dict resolve_damage(const std::string& kind, int amount) const = 0;
  virtual Dict resolve_vampirism() const = 0;
  virtual Dict resolve_carapace_break() const = 0;
  virtual Dict resolve_stats_change(int attack_delta, int health_delta) const = 0;
  virtual Dict resolve_status(const std::string& status) const = 0;
  virtual Dict resolve_ability_fx(const Dict& authored, bool is_support) const = 0;
  // An effect by id and spawn type.
  virtual Dict effect(const std::string& id, const std::string& position) const = 0;
  // Flight time of a spawn type.
  virtual double travel_duration(const std::string& position) const = 0;
};

// The effect player (VFXManager.play_resolved) and the screen shake.
struct CombatEffectPlayer {
  virtual ~CombatEffectPlayer() = default;
  virtual void play_resolved(const Dict& effect, QWidget* source, QWidget* target, bool reverse_travel) = 0;
  virtual void shake_screen() = 0;
};

// Sound (AudioManager.play_card_sound / play_path).
struct CombatSounds {
  virtual ~CombatSounds() = default;
  virtual void play_card_sound(const std::string& card_id, const std::string& kind) = 0;
  virtual void play_path(const std::string& path) = 0;
};

// Test seam: the state the boards follow on a resync; the driver's current combat when none.
struct CombatViewState {
  virtual ~CombatViewState() = default;
  virtual const CombatState* state() const = 0;
};

class CombatView : public QObject, public CombatBoard {
  Q_OBJECT
 public:
  static constexpr double STRIKE_SETTLE_SEC = 0.2;
  static constexpr double DEATH_RESOLVE_SEC = 0.55;
  static constexpr double VOLLEY_GAP_SEC = CombatPacer::VOLLEY_GAP_SEC;
  static constexpr double PHASE_FX_HOLD_SEC = CombatPacer::PHASE_FX_HOLD_SEC;
  static constexpr double PROJECTILE_SEC = 0.28;
  static constexpr double GATHER_SEC = 0.6;
  static constexpr double HERO_BOLT_SEC = 0.6 * 0.28;
  static constexpr double VOLLEY_WINDOW_SEC = CombatPacer::VOLLEY_WINDOW_SEC;
  static constexpr double TITLE_THROTTLE_SEC = CombatPacer::TITLE_THROTTLE_SEC;
  static constexpr double GOLD_HOLD_SEC = 0.28;
  static constexpr int FLIGHT_WAIT_MAX_FRAMES = 120;
  static constexpr int HEAVY_DAMAGE_THRESHOLD = 8;
  static inline const std::vector<std::string> PLAIN_EFFECTS = {"DEAL_DAMAGE", "BUFF_STATS",
                                                                "ADD_STATS",   "ADD_STATS_TO_ALLIES",
                                                                "HEAL",        "COMBAT_BUFF"};
  static inline const std::vector<std::string> FX_EVENT_TYPES = {
      "unit_updated", "damage",         "heal",       "mutated",     "unit_summoned",
      "ability_fx",   "gold_granted",   "hero_healed", "hero_damaged", "creatures_lost",
      "unit_died",    "unit_moved",     "poison_tick", "passive_fired"};
  static inline const std::vector<std::string> EFFECT_KEYWORDS = {"ranged", "long_distance", "cleave",
                                                                  "poison", "vampirism",     "madness"};
  static inline const QColor COLOR_HEAL = QColor::fromRgbF(0.3f, 0.9f, 0.4f);
  static inline const QColor COLOR_DEBUFF = QColor::fromRgbF(0.95f, 0.45f, 0.35f);
  static inline const QColor COLOR_POISON = QColor::fromRgbF(0.4f, 0.85f, 0.35f);
  static inline const QColor COLOR_MUTATED = QColor::fromRgbF(0.3f, 0.9f, 0.4f);
  static inline const QColor COLOR_CARAPACE = QColor::fromRgbF(0.45f, 0.85f, 0.95f);
  static inline const QColor COLOR_ABILITY = QColor::fromRgbF(1.0f, 0.86f, 0.45f);
  static inline const QColor COLOR_GOLD = QColor::fromRgbF(1.0f, 0.84f, 0.2f);
  static inline const QColor COLOR_DAMAGE = QColor::fromRgbF(1.0f, 0.0f, 0.0f);
  static inline const QColor COLOR_CLEAVE = QColor::fromRgbF(1.0f, 0.647f, 0.0f);

  explicit CombatView(QObject* parent = nullptr);
  ~CombatView() override;

  // Without a catalogue an effect by id plays as {"id", "path": "", "position"} and a flight
  // takes 0.6 s (GATHER_TRAVEL) or 0.28 s; without a player or sounds nothing plays.
  void set_effects(const CombatEffectCatalog* catalog, CombatEffectPlayer* player) {
    _catalog = catalog;
    _player = player;
  }
  void set_sounds(CombatSounds* sounds) { _sounds = sounds; }
  void set_state_source(const CombatViewState* source) { _state_source = source; }

  // ---- binding and lookup
  void set_driver(CombatController* driver);
  void bind(GameBoard* p_board, int p_local_side);
  void clear();
  GameBoard* board() const { return _zones.board(); }
  int local_side() const { return _local_side; }
  CardDropZone* zone_for(int side) const;
  HeroHUD* hero_ui_for(int side) const;
  CardUI* card_for(int uid) const;
  int uid_for(const CardUI* card) const;
  QWidget* control_for(const Dict& target) const;
  std::vector<QWidget*> controls_for(const std::vector<Dict>& targets) const;
  Dict target_for(QWidget* node) const;
  void lend(int uid, CardUI* card);
  // The combat unit a card widget stands for.
  static CombatUnit _unit_from_card(const CardUI* card) { return CombatBoardZones::unit_from_card(card); }
  void sync_unit(const Dict& snapshot);

  // ---- presentation
  double fx_pending_sec() const override;
  static QString stats_delta_text(int d_attack, int d_health);
  void present(const Dict& event, std::function<void()> done) override;

  // ---- CombatBoard: the zones of the bound screen
  int slot_count(Zone zone) const override { return _zones.slot_count(zone); }
  std::vector<BoardCard> cards(Zone zone) const override { return _zones.cards(zone); }
  void sync_zone(Zone zone, const std::vector<UnitSnapshot>& units) override;
  bool take_bought_marker(Zone zone, const std::string& instance_key) override {
    return _zones.take_bought_marker(zone, instance_key);
  }
  bool place_card(Zone zone, int slot, const UnitSnapshot& unit, const std::string& instance_key,
                  bool bought) override {
    return _zones.place_card(zone, slot, unit, instance_key, bought);
  }
  void set_ready_frame(const std::string& instance_key, bool on, bool own_side) override {
    _zones.set_ready_frame(instance_key, on, own_side);
  }
  void reset_combat_visuals() override { _zones.reset_combat_visuals(); }
  QObject* card_widget(const std::string& instance_key) const override;
  CardUI* card_by_key(const std::string& instance_key) const { return _zones.card_by_key(instance_key); }

 private:
  using Done = std::function<void()>;
  bool in_combat() const;
  int phase() const;

  // Effects.
  void play(const Dict& effect, QWidget* source, QWidget* target, bool reverse = false);
  Dict named(const std::string& id, const std::string& position = "TARGET") const;
  double travel_of(const Dict& effect) const;
  std::vector<std::string> keywords_of(const CardUI* card) const;
  static void plain_label(QWidget* host, QPoint centre, const QString& text, const QColor& color, int px);
  void text_over(CardUI* card, const QString& text, const QColor& color);
  void text_at(QWidget* anchor, double y_share, const QString& text, const QColor& color);
  void update_hold(const Dict& event);
  bool shown(const QWidget* w) const;

  // Event kinds.
  void present_strike(const Dict& event, Done done);
  void present_strike_ended(const Dict& event, Done done);
  void present_unit_update(const Dict& event);
  void present_stat_change(CardUI* card, int d_attack, int d_health);
  void present_damage(const Dict& event, Done done);
  void present_hero_damage(const Dict& event, Done done);
  void present_ability_fx(const Dict& event, Done done);
  void ability_title(CardUI* source, const std::string& effect, int source_uid);
  void expect_landing(int target_uid, double seconds);
  void present_gold(const Dict& event);
  void present_comeback(const Dict& event);
  void present_passive(const Dict& event);
  void present_death(const Dict& event);
  void present_removed(const Dict& event);
  void present_summon(const Dict& event);
  void present_moved(const Dict& event);
  void resync_slots(int side);

  CombatBoardZones _zones{this};
  QPointer<CombatController> _driver;
  int _local_side = 0;
  std::map<int, QPointer<CardUI>> _units;
  bool _deaths_pending = false;
  std::map<int, int> _hero_strikes;  // side -> attacker uid
  std::map<int, int> _flown;         // target uid -> source uid
  int _skill_caster = -1;
  CombatPacer _pacer;
  const CombatEffectCatalog* _catalog = nullptr;
  CombatEffectPlayer* _player = nullptr;
  CombatSounds* _sounds = nullptr;
  const CombatViewState* _state_source = nullptr;
};
