/*
 * Runs a story battle on top of the local duel's model: it turns the match configuration into the
 * model's story set-up, starts the battle, and moves it from round to round until the model
 * reports an outcome. Control goes from begin_story_battle to the tavern or the fight, then
 * through end_story_round, which either queues the next round or closes the match. The model
 * decides and this class reads its story state back, so the state must be read after the model
 * call that changes it. Campaign gold goes into the model when the tavern opens and comes back
 * when it closes.
 */
#include "services/match/story_battle_flow.h"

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
#include "services/match/local_seat.h"
#include "services/match/match_config.h"
#include "services/match/match_flow_host.h"
#include "services/match/game_manager_links.h"
#include "services/match/local_duel_flow.h"
#include "services/match/player_state.h"
#include "services/match/story_objective_lines.h"

MatchHost* StoryBattleFlow::model_host() const { return _duel.host(); }

bool StoryBattleFlow::has_tavern() const {
  const MatchConfig& c = _match.match_config();
  return c.story_battle && !c.campaign_hero.empty() && !c.story_tavern.empty();
}

void StoryBattleFlow::begin_story_battle() {
  LocalSeat* seat = _match.player_seat();
  // Without an active match, a screen, a model and a player seat the call does nothing, so the
  // later steps use the seat and the model unchecked.
  if (!_match.match_active() || !_match.game_board() || !model_host() || !seat) return;
  seat->show_without_tavern();
  if (DuelBot* bot = _match.ai_controller()) bot->show_model_seat();
  show_story_objectives(0);
  if (has_tavern()) open_story_tavern();
  else _match.start_combat_phase();
}

void StoryBattleFlow::open_story_tavern() {
  const int campaign_gold = _campaign ? _campaign->campaign_gold() : 0;
  const Outcome opened = model_host()->open_story_tavern(campaign_gold);
  // A refused opening goes straight to combat, so the battle never waits in a buy phase that has
  // no tavern.
  if (!opened.ok()) {
    _match.start_combat_phase();
    return;
  }
  // This also runs between rounds, so the flag of an earlier End Turn is cleared before the new
  // buy phase begins.
  _match.set_local_player_ended_turn(false);
  _match.enter_phase(MatchPhase::BUY);
  _match.player_seat()->show(opened.seat_combat_events(LocalSeat::SEAT));
  if (DuelBot* bot = _match.ai_controller()) bot->show_model_seat();
  // No countdown: the tavern ends by End Turn alone.
  _match.stop_countdown();
  if (EventBus* bus = _match.services().bus)
    Q_EMIT bus->gold_changed(PlayerState::PLAYER_ID, model_host()->model().seat(LocalSeat::SEAT).economy.gold);
}

void StoryBattleFlow::close_story_tavern() {
  MatchHost* host = model_host();
  // Does nothing unless a tavern is open, so a fight that had none leaves the campaign's gold
  // untouched.
  if (!host || !host->model().story_state() || !host->model().story_state()->tavern_open) return;
  if (!host->close_story_tavern().ok()) return;
  if (!_campaign) return;
  // The amount is read from the story state after the close succeeded, then saved at once.
  _campaign->set_campaign_gold(host->model().story_state()->campaign_gold);
  _campaign->save_progress();
}

// The sign of outcome carries the result: 0 is undecided, above 0 won, below 0 lost.
void StoryBattleFlow::show_story_objectives(int outcome) {
  MatchHost* host = model_host();
  MatchScreen* screen = _match.game_board();
  if (!screen || !host || !host->model().story_state()) return;
  const StoryState& st = *host->model().story_state();
  StoryBattleProgress progress;
  progress.round = st.round;
  progress.outcome = outcome;
  progress.fallen = st.fallen;
  // Only units with health above 0 count as enemies still standing; those at 0 may remain on the
  // board but are skipped.
  for (const CombatUnit& u : host->model().seat(LocalDuelFlow::BOT_SEAT).board)
    if (u.health > 0) progress.enemy_cards.push_back(u.card_id);
  progress.enemies_left = !progress.enemy_cards.empty();
  const MatchFlowServices services = _match.services();
  screen->show_story_objectives(story_objective_lines(_match.match_config(), progress, services.cards, services.texts));
}

void StoryBattleFlow::end_story_round() {
  // The fight has to be settled into the seats first, because the model judges the round by them.
  _duel.close_duel_round(false, false);
  MatchHost* host = model_host();
  if (!host) return;
  const Outcome decided = host->end_story_round();
  if (MatchScreen* screen = _match.game_board()) screen->play_fallen_deaths();
  const int outcome = story_outcome();
  show_story_objectives(outcome);
  if (outcome == 0) {
    // The enemy seat is redrawn and the alert shown only if the model's events say that a wave
    // joined.
    const bool wave = std::any_of(decided.events.begin(), decided.events.end(),
                                  [](const MatchEvent& e) { return e.kind == MatchEventKind::STORY_WAVE; });
    if (wave) {
      if (DuelBot* bot = _match.ai_controller()) bot->show_model_seat();
      _match.notify("alert", "ui.story_battle.wave", "Reinforcements!", Dict::object(), WAVE_ALERT_SEC);
    }
    // The next round from the boards as they stand, once this fight has wound
    // down (the call goes with the match it was made in).
    QTimer::singleShot(0, _match.match_object(), [this] {
      // Checked again because the match may have stopped or lost its screen before the queued call
      // runs.
      if (!_match.match_active() || !_match.game_board()) return;
      // The tavern reopens between rounds only when the battle has objectives; without them it is
      // offered just before the first fight.
      if (has_tavern() && !_match.match_config().objectives.empty()) open_story_tavern();
      else _match.begin_combat();
    });
    return;
  }
  // The round is settled already: the match closes with the seats as they are.
  host->close_match();
  _match.stop_match();
  // The report is built before game_over is emitted, so listeners can already read it.
  finish_story_battle(outcome > 0);
  if (PlayerState* player = _match.services().player) Q_EMIT player->game_over(outcome > 0);
}

void StoryBattleFlow::finish_story_battle(bool won) {
  StoryReport report;
  report.won = won;
  MatchHost* host = model_host();
  const MatchConfig& config = _match.match_config();
  const MatchFlowServices services = _match.services();
  const StoryState* st = host ? host->model().story_state() : nullptr;
  const std::vector<std::string> fallen = st ? st->fallen : std::vector<std::string>{};
  for (const std::string& id : fallen) {
    const CardPtr card = services.cards ? services.cards->get_card(id) : nullptr;
    // A card missing from the catalogue is reported by its id.
    report.fallen.push_back(card ? card->get_display_name(services.texts) : id);
    const Dict& effects = dict::get(config.fallen_effects, id);
    if (_campaign && effects.is_object() && !effects.empty()) _campaign->apply_effects(effects);
  }
  // One save after the loop covers the effects of all the fallen cards.
  if (_campaign && config.is_campaign_combat) _campaign->save_progress();
  StoryBattleProgress progress;
  progress.round = st ? st->round : 1;
  progress.outcome = won ? 1 : -1;
  progress.fallen = fallen;
  if (host)
    for (const CombatUnit& u : host->model().seat(LocalDuelFlow::BOT_SEAT).board)
      if (u.health > 0) progress.enemy_cards.push_back(u.card_id);
  progress.enemies_left = !progress.enemy_cards.empty();
  report.lines = settled_objective_lines(story_objective_lines(config, progress, services.cards, services.texts), won);
  _report = std::move(report);
}

// Without a model or story state this gives 0, which callers treat as undecided.
int StoryBattleFlow::story_outcome() const {
  const StoryState* st = model_host() ? model_host()->model().story_state() : nullptr;
  return st ? st->outcome : 0;
}

void StoryBattleFlow::dress_as_story_character(HeroData& hero, bool is_player) const {
  const MatchConfig& c = _match.match_config();
  const std::string character = text::trim(is_player ? c.player_character : c.enemy_character);
  // A name of nothing but spaces is trimmed to empty and leaves the hero as it was.
  if (character.empty()) return;
  const std::string key = "story.char." + character;
  const I18nManager* i18n = _match.services().texts;
  hero.name_override = i18n ? i18n->t(key, Dict::object(), character) : character;
  hero.portrait_override = text::trim(is_player ? c.player_portrait : c.enemy_portrait);
}

StorySetup StoryBattleFlow::model_setup() const {
  const MatchConfig& c = _match.match_config();
  StorySetup story;
  story.seat = LocalSeat::SEAT;
  story.enemy = LocalDuelFlow::BOT_SEAT;
  story.rounds = c.story_rounds;
  story.goals.defeat = c.objectives.defeat;
  story.goals.survive_rounds = c.objectives.survive_rounds;
  story.goals.protect = c.objectives.protect;
  story.goals.protect_required = c.objectives.protect_required;
  story.waves = c.enemy_waves;
  // Only the keys go to the model as cards to watch; finish_story_battle later looks up the
  // effects under the same ids.
  if (c.fallen_effects.is_object())
    for (auto it = c.fallen_effects.begin(); it != c.fallen_effects.end(); ++it) story.fallen_watch.push_back(it.key());
  story.own_loadout = !c.campaign_hero.empty() || !c.trial.empty();
  // A campaign battle without a campaign hero changes no skills.
  if (story.own_loadout) story.skills = CompiledSkill::compile_all(c.story_skills);
  if (!c.campaign_hero.empty()) {
    story.comeback_off = true;
    if (_campaign) story.loadout = CompiledSkill::compile_all(_campaign->equipped_skills(c.campaign_hero));
  }
  // A missing cost becomes -1, which keeps it apart from a free offer: a cost of 5 stays 5, -3 is
  // raised to 0, and none gives -1.
  if (has_tavern())
    for (const StoryTavernOffer& offer : c.story_tavern) story.tavern.push_back(StoryOffer{offer.card, offer.cost ? std::max(0, *offer.cost) : -1});
  story.battle_gold = c.battle_gold;
  story.round_gold = c.round_gold;
  return story;
}
