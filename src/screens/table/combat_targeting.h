#pragma once
// The driver's aiming on the match screen: which widgets the player may
// pick for an attack, a hero skill, a card's on-play effect or a tavern
// consumable, the target highlights while the arrow is up, and what a pick
// means. The permitted targets come from the combat model (CombatRules,
// BuyBoardOps through the ability engine and the shop); an attack or a
// combat skill goes to CombatController::submit_action.
//
// The driver itself sits below the widgets, so it reaches this class through
// its CombatTargetingOps (reset_targeting, start_follow_up_targeting), which
// install() fills. Buy-phase skills and on-play targets go to the seat as its
// commands; the question before hurting the own hero, the buy-phase
// prompts, consumables and sounds come through the interfaces below, the
// intents, tap actions and toasts through the card hooks of the board.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/dict_fwd.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "screens/card/card_match_hooks.h"
#include "screens/table/skill_aiming.h"
#include "services/match/combat_driver_links.h"

class CardUI;
class CombatController;
class GameBoard;
class HeroUI;
class QWidget;
class TargetingArrow;

// The buy-phase hooks: the on-play prompt of a card opened again
// (AbilityEngine._maybe_start_play_target) and the tavern consumable bought
// onto the picked ally (ShopController.buy_card).
struct BuyPhaseTargets {
  virtual ~BuyPhaseTargets() = default;
  virtual bool restart_play_target(const std::string& source_key) = 0;
  virtual void buy_item_onto(CardUI* shop_card, CardUI* target) = 0;
};

// The deny sound of a refused aim.
struct TargetingSounds {
  virtual ~TargetingSounds() = default;
  virtual void play_sound(const std::string& file) = 0;
};

// The question before the player hurts the own hero; it answers through one
// of the two callbacks, later. None: confirmed at once.
struct OwnHeroQuestion {
  virtual ~OwnHeroQuestion() = default;
  virtual void confirm_own_hero(int damage, std::function<void()> confirm, std::function<void()> cancel) = 0;
};

class CombatTargeting : public QObject, public SkillAiming, public CardTargeting, public CombatTargetingOps {
  Q_OBJECT
 public:
  enum class Mode { NONE, ATTACK, SKILL, PLAY_TARGET, ITEM_TARGET };
  static constexpr double FOLLOW_UP_TOAST_SEC = 1.4;
  static constexpr double WARNING_SEC = 1.2;
  static constexpr const char* DENY_SOUND = "ui_deny.wav";
  // The refusal of an attack on an invisible unit (the rules call it an invalid target).
  static constexpr const char* TARGET_INVISIBLE = "target_invisible";

  CombatTargeting(CombatController* driver, GameBoard* board, TargetingArrow* arrow, QObject* parent = nullptr);
  ~CombatTargeting() override;

  void set_buy_phase(BuyPhaseTargets* targets) { _buy_phase = targets; }
  void set_sounds(TargetingSounds* sounds) { _sounds = sounds; }
  void set_own_hero_question(OwnHeroQuestion* question) { _own_hero = question; }
  OwnHeroQuestion* own_hero_question() const { return _own_hero; }

  // Connects the driver's targeting links, the card hooks (when given: the
  // bundle the board's cards read) and the hub's card clicks.
  void install(CardMatchHooks* card_hooks = nullptr);

  // What the driver asks of the targeting: the selection and arrows put out,
  // and the follow-up strike of a unit.
  void reset_targeting() override;
  void start_follow_up_targeting(int uid) override;

  // Entry points (Part of the driver's targeting).
  bool begin_attack(CardUI* attacker);
  bool begin_follow_up(int uid);
  bool start_skill_targeting(QWidget* source, const Dict& skill) override;
  bool start_play_targeting(CardUI* source, const std::vector<CardUI*>& valid_allies);
  bool start_item_targeting(CardUI* shop_card, const std::vector<CardUI*>& valid_allies);
  void _on_card_clicked(CardUI* card);
  void _on_target_selected(QWidget* target);
  void _clear_targeting_state();
  void clear_targeting() override { _clear_targeting_state(); }
  // Removes the chosen attacker's tint and forgets it.
  void clear_attacker_selection();
  void _warn_rejection(const std::string& code);
  void warn_rejection(const std::string& code) override { _warn_rejection(code); }
  // A hero skill aimed in the buy phase at target (a card, a portrait or a slot).
  void _resolve_buy_phase_skill(const Dict& skill, QWidget* target, const std::string& copy_source_key = "");
  // The buy-phase reference by slot of a card, portrait or slot; empty when none.
  Dict _buy_target_by_slot(QWidget* target) const;

  Mode mode() const { return _mode; }
  const Dict& active_skill_data() const { return _skill; }
  int skill_copy_uid() const { return _copy_uid; }
  CardUI* attacker() const;
  TargetingArrow* arrow() const { return _arrow; }
  const std::vector<QPointer<QWidget>>& permitted() const { return _valid; }
  bool is_valid_target(const QWidget* w) const;
  // The card hooks' view of the aim.
  bool is_targeting() const override;
  bool is_valid_target(CardUI* card) const override;
  // The target reference of a card, portrait or slot in the aim's state; empty when none.
  TargetRef target_for(QWidget* node) const;
  // The reference of a portrait or a slot, which needs no state; empty for anything else.
  TargetRef board_ref_for(QWidget* node) const;
  std::vector<QWidget*> controls_for(const std::vector<TargetRef>& refs) const;
  std::string last_warning_code() const { return _last_warning; }

 private:
  const CombatState* aim_state() const;
  int local_side() const;
  void begin_arrow(QWidget* source, const std::vector<QWidget*>& valid, bool always_sticky = false);
  void clear_highlights();
  bool pointer_on_protected_enemy() const;
  // Why the attack may not reach the unit or hero under the pointer ("" when
  // the pointer is on none, or on a valid target).
  std::string refused_attack_reason(int attacker_uid) const;
  CardUI* card_for_key(const std::string& key) const;
  void pick_attack(const TargetRef& ref, int attacker_uid);
  void pick_skill(const Dict& skill, const TargetRef& ref, QWidget* target, int copy_uid, const std::string& copy_key,
                  std::unique_ptr<CombatState> snapshot);
  void submit_combat_skill(const Dict& skill, const TargetRef& ref);
  void resolve_play_target(CardUI* source, CardUI* chosen);
  void show_toast(const QString& text, double seconds);

  QPointer<CombatController> _driver;
  QPointer<GameBoard> _board;
  QPointer<TargetingArrow> _arrow;
  Mode _mode = Mode::NONE;
  QPointer<CardUI> _attacker;
  QPointer<QWidget> _source;
  QPointer<CardUI> _play_source;
  QPointer<CardUI> _item_source;
  std::vector<QPointer<CardUI>> _play_allies;
  Dict _skill = Dict::object();
  int _copy_uid = -1;
  std::string _copy_key;  // the copy source's card: buy-phase casts name it by key
  std::vector<QPointer<QWidget>> _valid;
  // Buy-phase aims work on a snapshot of the boards.
  std::unique_ptr<CombatState> _snapshot;
  std::string _last_warning;
  CardMatchHooks* _card_hooks = nullptr;  // the bundle install() joined, whose aim is this
  BuyPhaseTargets* _buy_phase = nullptr;
  TargetingSounds* _sounds = nullptr;
  OwnHeroQuestion* _own_hero = nullptr;
};
