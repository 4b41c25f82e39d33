#include "services/match/story_battle_flow.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "core/text.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/hero_data.h"
#include "model/data/i18n_manager.h"
#include "model/match/match_host.h"
#include "services/match/duel_bot.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/local_duel_flow.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/match/story_objective_lines.h"

void StoryBattleFlow::begin_story_battle() {
  if (!_gm._active || !_gm.game_board() || !_gm.host() || !_gm._local_seat) return;
  _gm._local_seat->show_without_tavern();
  if (_gm._ai_controller) _gm.bot()->show_model_seat();
  show_story_objectives(0);
  if (_gm.is_story_tavern()) open_story_tavern();
  else _gm.start_combat_phase();
}

void StoryBattleFlow::open_story_tavern() {
  const int campaign_gold = _campaign ? _campaign->campaign_gold() : 0;
  const Outcome opened = _gm.host()->open_story_tavern(campaign_gold);
  if (!opened.ok()) {
    _gm.start_combat_phase();
    return;
  }
  _gm._local_player_ended_turn = false;
  _gm.set_phase(MatchPhase::BUY);
  _gm._local_seat->show(opened.seat_combat_events(LocalSeat::SEAT));
  if (_gm._ai_controller) _gm.bot()->show_model_seat();
  // No countdown: the tavern ends by End Turn alone.
  _gm._phase_timer->stop();
  if (_gm._bus) Q_EMIT _gm._bus->gold_changed(PlayerState::PLAYER_ID, _gm.host()->model().seat(LocalSeat::SEAT).economy.gold);
}

void StoryBattleFlow::close_story_tavern() {
  if (!_gm.host() || !_gm.host()->model().story_state() || !_gm.host()->model().story_state()->tavern_open) return;
  if (!_gm.host()->close_story_tavern().ok()) return;
  if (!_campaign) return;
  _campaign->set_campaign_gold(_gm.host()->model().story_state()->campaign_gold);
  _campaign->save_progress();
}

void StoryBattleFlow::show_story_objectives(int outcome) {
  if (!_gm.game_board() || !_gm.host() || !_gm.host()->model().story_state()) return;
  const StoryState& st = *_gm.host()->model().story_state();
  StoryBattleProgress progress;
  progress.round = st.round;
  progress.outcome = outcome;
  progress.fallen = st.fallen;
  for (const CombatUnit& u : _gm.host()->model().seat(GameManager::DUEL_BOT_SEAT).board)
    if (u.health > 0) progress.enemy_cards.push_back(u.card_id);
  progress.enemies_left = !progress.enemy_cards.empty();
  _gm.game_board()->show_story_objectives(story_objective_lines(_gm._config, progress, _gm.cards(), _gm._i18n));
}

void StoryBattleFlow::end_story_round() {
  _gm._duel_flow->close_duel_round(false, false);
  if (!_gm.host()) return;
  const Outcome decided = _gm.host()->end_story_round();
  if (_gm.game_board()) _gm.game_board()->play_fallen_deaths();
  const int outcome = story_outcome();
  show_story_objectives(outcome);
  if (outcome == 0) {
    const bool wave = std::any_of(decided.events.begin(), decided.events.end(),
                                  [](const MatchEvent& e) { return e.kind == MatchEventKind::STORY_WAVE; });
    if (wave) {
      if (_gm._ai_controller) _gm.bot()->show_model_seat();
      _gm.notify("alert", "ui.story_battle.wave", "Reinforcements!", Dict::object(), GameManager::WAVE_ALERT_SEC);
    }
    // The next round from the boards as they stand, once this fight has wound down.
    QPointer<GameManager> self(&_gm);
    QTimer::singleShot(0, &_gm, [self] {
      if (!self || !self->_active || !self->game_board()) return;
      if (self->is_story_tavern() && !self->_config.objectives.empty()) self->_story_flow->open_story_tavern();
      else self->begin_combat();
    });
    return;
  }
  // The round is settled already: the match closes with the seats as they are.
  _gm.host()->close_match();
  _gm._active = false;
  finish_story_battle(outcome > 0);
  if (_gm._player) Q_EMIT _gm._player->game_over(outcome > 0);
}

void StoryBattleFlow::finish_story_battle(bool won) {
  StoryReport report;
  report.won = won;
  const StoryState* st = _gm.host() ? _gm.host()->model().story_state() : nullptr;
  const std::vector<std::string> fallen = st ? st->fallen : std::vector<std::string>{};
  for (const std::string& id : fallen) {
    const CardPtr card = _gm.cards() ? _gm.cards()->get_card(id) : nullptr;
    report.fallen.push_back(card ? card->get_display_name(_gm._i18n) : id);
    const Dict& effects = dict::get(_gm._config.fallen_effects, id);
    if (_campaign && effects.is_object() && !effects.empty()) _campaign->apply_effects(effects);
  }
  if (_campaign && _gm._config.is_campaign_combat) _campaign->save_progress();
  StoryBattleProgress progress;
  progress.round = st ? st->round : 1;
  progress.outcome = won ? 1 : -1;
  progress.fallen = fallen;
  if (_gm.host())
    for (const CombatUnit& u : _gm.host()->model().seat(GameManager::DUEL_BOT_SEAT).board)
      if (u.health > 0) progress.enemy_cards.push_back(u.card_id);
  progress.enemies_left = !progress.enemy_cards.empty();
  report.lines = settled_objective_lines(story_objective_lines(_gm._config, progress, _gm.cards(), _gm._i18n), won);
  _report = std::move(report);
}

int StoryBattleFlow::story_outcome() const {
  const StoryState* st = _gm.host() ? _gm.host()->model().story_state() : nullptr;
  return st ? st->outcome : 0;
}

void StoryBattleFlow::dress_as_story_character(HeroData& hero, bool is_player) const {
  const std::string character = text::trim(is_player ? _gm._config.player_character : _gm._config.enemy_character);
  if (character.empty()) return;
  const std::string key = "story.char." + character;
  hero.name_override = _gm._i18n ? _gm._i18n->t(key, Dict::object(), character) : character;
  hero.portrait_override = text::trim(is_player ? _gm._config.player_portrait : _gm._config.enemy_portrait);
}

StorySetup StoryBattleFlow::model_setup() const {
  const MatchConfig& c = _gm._config;
  StorySetup story;
  story.seat = LocalSeat::SEAT;
  story.enemy = GameManager::DUEL_BOT_SEAT;
  story.rounds = c.story_rounds;
  story.goals.defeat = c.objectives.defeat;
  story.goals.survive_rounds = c.objectives.survive_rounds;
  story.goals.protect = c.objectives.protect;
  story.goals.protect_required = c.objectives.protect_required;
  story.waves = c.enemy_waves;
  if (c.fallen_effects.is_object())
    for (auto it = c.fallen_effects.begin(); it != c.fallen_effects.end(); ++it) story.fallen_watch.push_back(it.key());
  story.own_loadout = !c.campaign_hero.empty() || !c.trial.empty();
  // A campaign battle without a campaign hero changes no skills.
  if (story.own_loadout) story.skills = CompiledSkill::compile_all(c.story_skills);
  if (!c.campaign_hero.empty()) {
    story.comeback_off = true;
    if (_campaign) story.loadout = CompiledSkill::compile_all(_campaign->equipped_skills(c.campaign_hero));
  }
  if (_gm.is_story_tavern())
    for (const StoryTavernOffer& offer : c.story_tavern) story.tavern.push_back(StoryOffer{offer.card, offer.cost ? std::max(0, *offer.cost) : -1});
  story.battle_gold = c.battle_gold;
  story.round_gold = c.round_gold;
  return story;
}
