#pragma once
// The match-wide event hub. It holds no state: emitters call a signal here and
// listeners connect here once, so the match flow, the player state, the shop,
// the combat driver, the screens and the effects never hold references to one
// another. Every connection is direct, so listeners run at once and in the
// order they connected, before the emitter goes on. Where an outcome must not
// depend on that order, the emitter captures what it needs before emitting.
//
// Card widgets travel as QObject* (the screens' CardUI), since this layer
// sits below the widgets; listeners cast them back.
#include <QObject>
#include <QPointer>
#include <string>

#include "core/dict_fwd.h"
#include "model/data/card_data.h"
#include "model/match/match_phase.h"

class EventBus : public QObject {
  Q_OBJECT
 public:
  explicit EventBus(QObject* parent = nullptr);
  ~EventBus() override;

  // The one way a phase change is announced.
  void change_phase(int new_phase);
  void change_phase(MatchPhase new_phase) { change_phase(phase_value(new_phase)); }

 Q_SIGNALS:
  void phase_changed(int new_phase);
  void card_bought(const CardData& card_data);
  void tavern_upgraded(int new_tier);
  void card_attacked(const std::string& attacker_instance_id, const std::string& target_instance_id, int damage);
  void entity_died(const std::string& entity_instance_id);
  void gold_changed(const std::string& player_id, int new_amount);
  void tavern_economy_changed(int upgrade_cost, bool is_frozen);
  void hero_selected(bool is_player, const std::string& hero_id);
  void hero_health_changed(bool is_player, int current_health);
  void combat_unit_spawned(QObject* card);
  void card_clicked(QObject* card);
  void combat_turn_changed(bool is_player_turn, int time_left);
  void card_ui_ready(const std::string& card_id, QObject* ui_node);
  void card_ui_removed(const std::string& card_id);
  void match_ended();
  void replay_finished(const Dict& payload);
  void appearance_changed();
};
