// The combat driver's event queue: every event of a fight is presented, one
// at a time and strictly in order, and applied to the match only once it has
// been shown. A teardown raises the generation; a playback that sees it stops
// and the rest of its queue is gone.
#include <cmath>

#include <QPointer>

#include "core/saturating.h"
#include "core/text.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/combat/kill_bounty.h"
#include "services/app/clock.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

void CombatController::_enqueue(const std::vector<Dict>& events) {
  if (!events.empty()) refresh_ready_frames(-1);
  for (const Dict& e : events)
    if (e.is_object()) _pending_events.push_back(e);
  if (_is_playing) return;
  _is_playing = true;
  ++_playback_id;
  _playback_generation = _generation;
  play_next();
}

// Works the queue off. A presenter that answers at once is handled in this
// loop rather than by recursion, so a long batch never deepens the stack.
void CombatController::play_next() {
  const int playback = _playback_id;
  while (playback == _playback_id && _is_playing) {
    if (_generation != _playback_generation) {
      _is_playing = false;
      Q_EMIT presentation_idle();
      return;
    }
    if (_pending_events.empty()) {
      _is_playing = false;
      Q_EMIT presentation_idle();
      on_playback_idle(_playback_generation);
      return;
    }
    Dict event = std::move(_pending_events.front());
    _pending_events.pop_front();
    // The resync marker: the screen adopts the server's last state.
    if (dict_str(event, "type") == RESYNC_EVENT) {
      resync_remote();
      continue;
    }
    if (!_board) {
      on_presented(playback, event);
      continue;
    }
    _in_present_call = true;
    _presented_now = false;
    bool answered = false;
    auto answered_flag = std::make_shared<bool>(false);
    // A presenter may answer from a posted call after this driver is gone
    // (a match torn down mid-animation); such an answer is dropped.
    QPointer<CombatController> alive(this);
    _board->present(event, [this, alive, playback, event, answered_flag] {
      if (!alive) return;
      if (*answered_flag) return;  // a presenter answers once
      *answered_flag = true;
      if (_in_present_call && playback == _playback_id) {
        _presented_now = true;
        return;
      }
      on_presented(playback, event);
      if (playback == _playback_id && _is_playing) play_next();
    });
    _in_present_call = false;
    answered = _presented_now;
    _presented_now = false;
    if (!answered) return;  // the presenter calls back later
    on_presented(playback, event);
  }
}

void CombatController::on_presented(int playback, const Dict& event) {
  if (playback != _playback_id || !_is_playing) return;
  if (_generation != _playback_generation) {
    // Torn down while the event was shown: it is not applied.
    _is_playing = false;
    Q_EMIT presentation_idle();
    return;
  }
  _apply_event(event);
  if (_generation != _playback_generation && playback == _playback_id && _is_playing) {
    _is_playing = false;
    Q_EMIT presentation_idle();
  }
}

// ---------------------------------------------------------------- applying

void CombatController::_apply_event(const Dict& event) {
  const std::string type = dict_str(event, "type");
  const int side = dict_int(event, "side", -1);
  const int amount = dict_int(event, "amount", 0);
  const bool own = side == local_side;
  const bool other = side >= 0 && !own;

  if (type == CombatEvent::COMBAT_STARTED) {
    announce_first_striker(event);
  } else if (type == CombatEvent::TURN_STARTED) {
    _awaiting_side = side;
    _turn_needs_start = true;
    _last_turn_time_limit = dict_double(event, "time_limit", CombatRules::ACTION_TIMER_SEC);
  } else if (type == CombatEvent::HERO_DAMAGED) {
    if (own) {
      if (_player) _player->show_fight_event(event);
    } else if (other && !(pending_enemy_is_ghost && royale_active())) {
      if (_heroes) _heroes->apply_damage(false, amount);
    }
  } else if (type == CombatEvent::HERO_HEALED) {
    if (own) {
      if (_player) _player->show_fight_event(event);
    } else if (other && _heroes) {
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
    QObject* widget = _board && !key.empty() ? _board->card_widget(key) : nullptr;
    if (widget && _bus) Q_EMIT _bus->combat_unit_spawned(widget);
  } else if (type == CombatEvent::SKILL_USED) {
    if (own && _player) _player->show_fight_event(event);
  } else if (type == CombatEvent::COMBAT_ENDING) {
    _in_end_step = true;
  } else if (type == CombatEvent::COMBAT_ENDED) {
    refresh_ready_frames(-1);
    if (_state) sync_boards(*_state);
    const std::string reason = dict_str(event, "reason");
    if (reason == "hero_killed" && !royale_active()) {
      // The fallen hero has already ended the match through the player
      // state or the hero holder; the phase is not handed back.
      teardown();
      if (_board) _board->reset_combat_visuals();
      return;
    }
    const double hold = phase_fx_hold_sec();
    if (hold > 0.0) {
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
  const std::string how = first_by == "lots" ? "lots" : "more";
  const std::string who = dict_int(event, "first_side", -1) == local_side ? "you" : "enemy";
  show_info(text::fmt("ui.combat.first_%s_%s", {how, who}), FIRST_STRIKER_TOAST_SEC);
}

void CombatController::emit_attack_signals(const Dict& event) {
  const std::string attacker = card_key_for(dict_int(event, "attacker_uid", -1));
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
