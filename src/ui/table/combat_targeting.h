#pragma once
// The driver's aiming on the match screen: which widgets the player may
// pick for an attack, a hero skill, a card's on-play effect or a tavern
// consumable, the target highlights while the arrow is up, and what a pick
// means. The permitted targets come from the combat model (CombatRules,
// BuyBoardOps through the ability engine and the shop); an attack or a
// combat skill goes to CombatController::submit_action.
//
// The driver itself sits below the widgets, so it reaches this class through
// its CombatLinks (clear_targeting, start_follow_up_targeting), which
// install() fills. What lies outside combat (buy-phase skills, on-play
// effects, consumables, sounds, toasts) comes through CombatTargetingLinks.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "combat/combat_action.h"
#include "combat/combat_state.h"
#include "core/dict.h"

class CardUI;
class CombatController;
class GameBoard;
class HeroUI;
class QWidget;
class TargetingArrow;

struct CombatTargetingLinks {
  // The board's widgets; answered from the match screen when unset.
  std::function<std::vector<QWidget*>(const std::vector<TargetRef>& refs)> controls_for;
  std::function<bool()> prefer_tap_actions;  // TouchHelpers.prefer_tap_actions
  std::function<void(const std::string& file)> play_sound;
  std::function<void(const QString& text, double seconds)> show_warning;
  // Asked before a non-healer strikes the player's own hero; true when unset.
  std::function<bool(int damage)> confirm_own_hero;
  // Outside combat: a hero skill aimed in the buy phase (a board operation
  // offline, the intent "cast_skill" online).
  std::function<void(const Dict& skill, const TargetRef& target)> resolve_buy_skill;
  // The on-play effect of source resolved on the picked ally.
  std::function<void(CardUI* source, CardUI* target)> resolve_play_target;
  // The tavern consumable bought onto the picked ally (ShopController.buy_card).
  std::function<void(CardUI* shop_card, CardUI* target)> buy_item_onto;
};

class CombatTargeting : public QObject {
  Q_OBJECT
 public:
  enum class Mode { NONE, ATTACK, SKILL, PLAY_TARGET, ITEM_TARGET };
  static constexpr double FOLLOW_UP_TOAST_SEC = 1.4;
  static constexpr double WARNING_SEC = 2.0;
  static constexpr const char* DENY_SOUND = "ui_deny.wav";

  CombatTargeting(CombatController* driver, GameBoard* board, TargetingArrow* arrow, QObject* parent = nullptr);
  ~CombatTargeting() override;

  CombatTargetingLinks links;

  // Connects the driver's targeting links, the card hooks and the hub's card clicks.
  void install();

  // Entry points (Part of the driver's targeting).
  bool begin_attack(CardUI* attacker);
  bool begin_follow_up(int uid);
  bool start_skill_targeting(QWidget* source, const Dict& skill);
  bool start_play_targeting(CardUI* source, const std::vector<CardUI*>& valid_allies);
  bool start_item_targeting(CardUI* shop_card, const std::vector<CardUI*>& valid_allies);
  void _on_card_clicked(CardUI* card);
  void _on_target_selected(QWidget* target);
  void _clear_targeting_state();
  void _warn_rejection(const std::string& code);

  Mode mode() const { return _mode; }
  CardUI* attacker() const;
  TargetingArrow* arrow() const { return _arrow; }
  const std::vector<QPointer<QWidget>>& permitted() const { return _valid; }
  bool is_valid_target(const QWidget* w) const;
  // The target reference of a card, portrait or slot in the aim's state; empty when none.
  TargetRef target_for(QWidget* node) const;
  std::vector<QWidget*> controls_for(const std::vector<TargetRef>& refs) const;
  std::string last_warning_code() const { return _last_warning; }

 private:
  const CombatState* aim_state() const;
  int local_side() const;
  void begin_arrow(QWidget* source, const std::vector<QWidget*>& valid);
  void clear_highlights();
  bool pointer_on_protected_enemy() const;
  CardUI* card_for_key(const std::string& key) const;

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
  std::vector<QPointer<QWidget>> _valid;
  // Buy-phase aims work on a snapshot of the boards.
  std::unique_ptr<CombatState> _snapshot;
  std::string _last_warning;
};
