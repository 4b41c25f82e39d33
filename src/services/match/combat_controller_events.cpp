// What a presented combat event changes on the screen's services: the
// player's view of its seat, the enemy hero's health, the hub's signals, the
// turn that starts and the fight's end. The seats themselves change only in
// the match model (online on the server).
#include <cmath>

#include "core/saturating.h"
#include "core/text.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/combat/kill_bounty.h"
#include "services/app/clock.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

// Takes the events of a fight into the playback and turns each event handed to _apply_event into
// its effect on the player's view, the hero holder and the hub. The event's side, compared with
// local_side, decides whether the player's view or the enemy's holder is touched. Deaths and
// losses also pass through KillBounty, whose answer depends on _in_end_step, a flag COMBAT_ENDING
// raises for the events after it. COMBAT_ENDED closes the chain: it syncs the boards to the final
// state, then tears the fight down, finishes it at once or schedules the finish.
void CombatController::_enqueue(const std::vector<Dict>& events) {
  if (!events.empty()) refresh_ready_frames(-1);
  _playback.enqueue(events);
}

// ---------------------------------------------------------------- applying

void CombatController::_apply_event(const Dict& event) {
  const std::string type = dict_str(event, "type");
  // A missing side reads as -1, which makes both own and other false, so a hero event without a
  // side moves neither health display.
  const int side = dict_int(event, "side", -1);
  const int amount = dict_int(event, "amount", 0);
  const bool own = side == local_side;
  const bool other = side >= 0 && !own;

  if (type == CombatEvent::COMBAT_STARTED) {
    announce_first_striker(event);
  } else if (type == CombatEvent::TURN_STARTED) {
    // The turn is not started here: the side, a flag and the time limit are stored for later, and
    // an event without a limit gets ACTION_TIMER_SEC.
    _awaiting_side = side;
    _turn_needs_start = true;
    _last_turn_time_limit = dict_double(event, "time_limit", CombatRules::ACTION_TIMER_SEC);
  } else if (type == CombatEvent::HERO_DAMAGED) {
    if (own) {
      if (_player) _player->show_fight_event(event);
    } else if (other && !(pending_enemy_is_ghost && royale_active())) {
      // Enemy damage is passed on as an amount, except for a ghost opponent in an active royale,
      // whose holder is left alone.
      if (_heroes) _heroes->apply_damage(false, amount);
    }
  } else if (type == CombatEvent::HERO_HEALED) {
    if (own) {
      if (_player) _player->show_fight_event(event);
    } else if (other && _heroes) {
      // Healing sets the health the event states rather than adding to it; without "hp" the
      // current value is passed back and nothing changes.
      _heroes->move_enemy_health(dict_int(event, "hp", _heroes->enemy_health()));
    }
  } else if (type == CombatEvent::GOLD_GRANTED || type == CombatEvent::GOLD_SPENT ||
             type == CombatEvent::INCOME_GRANTED || type == CombatEvent::HERO_MAX_HP_CHANGED ||
             type == CombatEvent::TALLY_CHANGED) {
    if (own && _player) _player->show_fight_event(event);
  } else if (type == CombatEvent::ATTACK_RESOLVED) {
    emit_attack_signals(event);
  } else if (type == CombatEvent::UNIT_DIED) {
    on_unit_died(event);
  } else if (type == CombatEvent::CREATURES_LOST) {
    grant_kill_xp(event);
  } else if (type == CombatEvent::UNIT_SUMMONED) {
    const std::string key = card_key_for(dict_int(event, "uid", -1));
    QObject* widget = board() && !key.empty() ? board()->card_widget(key) : nullptr;
    if (widget && _bus) Q_EMIT _bus->combat_unit_spawned(widget);
  } else if (type == CombatEvent::SKILL_USED) {
    if (own && _player) _player->show_fight_event(event);
  } else if (type == CombatEvent::COMBAT_ENDING) {
    _in_end_step = true;
  } else if (type == CombatEvent::COMBAT_ENDED) {
    // Frames and boards are brought to the final state before the branches below, so a delayed
    // finish already shows the right result.
    refresh_ready_frames(-1);
    if (_state) sync_boards(*_state);
    const std::string reason = dict_str(event, "reason");
    if (reason == "hero_killed" && !royale_active()) {
      // The fallen hero has already ended the match through the player
      // state or the hero holder; the phase is not handed back.
      teardown();
      if (CombatBoard* shown = board()) shown->reset_combat_visuals();
      return;
    }
    const double hold = phase_fx_hold_sec();
    if (hold > 0.0) {
      // Effects still playing put off the finish: at time 100.0 with a hold of 1.5 it falls due at
      // 101.5. A hold of 0 goes straight to finish_combat.
      _finish_due = now() + hold;
      _finish_generation = _generation;
      _finish_reason = reason;
      return;
    }
    finish_combat(reason);
  }
}

void CombatController::announce_first_striker(const Dict& event) {
  const std::string first_by = dict_str(event, "first_by");
  if (first_by.empty()) return;
  // Any non-empty first_by other than "lots" counts as "more". With local_side 0, first_by "lots"
  // and first_side 1 choose the words "lots" and "enemy".
  const std::string how = first_by == "lots" ? "lots" : "more";
  const std::string who = dict_int(event, "first_side", -1) == local_side ? "you" : "enemy";
  show_info(text::fmt("ui.combat.first_%s_%s", {how, who}), FIRST_STRIKER_TOAST_SEC);
}

void CombatController::emit_attack_signals(const Dict& event) {
  const std::string attacker = card_key_for(dict_int(event, "attacker_uid", -1));
  // Signals name units by card key, so an attacker or a victim without one emits nothing. A hero
  // has no key and goes by a fixed name instead.
  if (attacker.empty() || !_bus) return;
  const Dict& target = dict::get(event, "target");
  const int damage = dict_int(event, "damage", 0);
  if (dict_str(target, "kind") == CombatAction::KIND_HERO) {
    const bool player_hero = dict_int(target, "side", -1) == local_side;
    Q_EMIT _bus->card_attacked(attacker, player_hero ? "hero_player" : "hero_enemy", damage);
    return;
  }
  const std::string victim = card_key_for(dict_int(target, "uid", -1));
  if (!victim.empty()) Q_EMIT _bus->card_attacked(attacker, victim, damage);
}

void CombatController::on_unit_died(const Dict& event) {
  const std::string key = card_key_for(dict_int(event, "uid", -1));
  // The credit comes before the key check, so a unit that has no card on the boards still counts.
  grant_kill_xp(event);
  if (!key.empty() && _bus) Q_EMIT _bus->entity_died(key);
}

void CombatController::grant_kill_xp(const Dict& event) {
  const KillBounty::Credit credit = KillBounty::credit(event, _in_end_step);
  if (credit.side < 0) return;
  const int bounty = static_cast<int>(credit.xp);
  // The model (online the server) counts the kills' experience itself, once:
  // the seat's settlement brings it, and the views show it.
  if (credit.side != local_side) enemy_combat_xp = sat::add(enemy_combat_xp, bounty);
}
