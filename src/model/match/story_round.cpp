// The match model's story battle: its start (granted skills, the tavern's
// offers), the round end that decides it and brings the waves, and the story
// tavern's opening and closing with the campaign's gold.
#include <algorithm>

#include "core/text.h"
#include "model/data/card_data.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/match/match_model.h"
#include "model/match/rules/shop_rules.h"

namespace {

void emit(Outcome& out, MatchEventKind kind, int seat, int value = 0) {
  out.events.push_back(MatchEvent{kind, seat, value, ""});
}

Outcome refused(MatchError error) {
  Outcome out;
  out.error = error;
  return out;
}

}  // namespace

void MatchModel::start_story() {
  _story_cards.clear();
  if (!_setup.story) return;
  StorySetup& story = *_setup.story;
  if (story.seat < 0 || story.seat >= seat_count() || story.enemy < 0 || story.enemy >= seat_count() ||
      story.seat == story.enemy) {
    _setup.story.reset();
    return;
  }
  _state.story = StoryState{};
  for (const StoryOffer& offer : story.tavern) {
    const CardPtr base = _catalogs.cards ? _catalogs.cards->get_card(offer.card) : nullptr;
    if (!base) continue;
    auto priced = std::make_shared<CardData>(*base);
    priced->cost = std::max(0, offer.cost >= 0 ? offer.cost : base->cost);
    _story_cards.push_back(std::move(priced));
  }
  SeatState& player = seat_mut(story.seat);
  if (story.own_loadout) player.hero.skill_points = 0;
  auto unlock = [&player](Dict skill) {
    skill["cost"] = 0;
    for (const Dict& entry : ShopRules::unlock_entries(skill)) {
      const std::string id = text::trim(dict_str(entry, "id", ""));
      if (id.empty() || std::find(player.hero.unlocked_ids.begin(), player.hero.unlocked_ids.end(), id) !=
                            player.hero.unlocked_ids.end())
        continue;
      player.hero.unlocked_ids.push_back(id);
      player.hero.skills.push_back(CompiledSkill::compile(entry));
    }
  };
  // What the hero wears goes where its type puts it; the story's own gifts
  // are always actives.
  for (const SkillHandle& worn : story.loadout)
    if (worn && worn->record().is_object()) unlock(worn->record());
  for (const SkillHandle& granted : story.skills) {
    if (!granted || !granted->record().is_object()) continue;
    Dict skill = granted->record();
    skill["type"] = "active";
    unlock(std::move(skill));
  }
  // The rows of round one were rolled before the story began.
  for (SeatState& s : _state.seats) story_rows(s);
}

bool MatchModel::story_rows(SeatState& seat) {
  if (!_setup.story) return false;
  // No shop in a story battle: the player's racial row holds the tavern's
  // offers; every other slot of both rows stays empty.
  seat.rows.general.assign(ShopRules::GENERAL_SLOT_MAX, "");
  seat.rows.racial.clear();
  if (seat.index == _setup.story->seat)
    for (const StoryOffer& offer : _setup.story->tavern)
      if (_catalogs.cards && _catalogs.cards->get_card(offer.card)) seat.rows.racial.push_back(offer.card);
  if (seat.rows.racial.size() < static_cast<size_t>(ShopRules::RACIAL_SLOT_COUNT))
    seat.rows.racial.resize(static_cast<size_t>(ShopRules::RACIAL_SLOT_COUNT), "");
  seat.rows.racial_faction = seat.faction;
  seat.rows.racial_tier = seat.economy.tavern_tier;
  seat.economy.frozen = false;
  return true;
}

CardPtr MatchModel::story_card(const std::string& card_id) const {
  for (const CardPtr& c : _story_cards)
    if (c->id == card_id) return c;
  return nullptr;
}

Outcome MatchModel::end_story_round() {
  if (!_setup.story || !_state.story) return refused(MatchError::BAD_COMMAND);
  if (_state.phase != MatchPhase::COMBAT || !_hosted.empty()) return refused(MatchError::WRONG_PHASE);
  StoryState& st = *_state.story;
  if (st.outcome != 0) return refused(MatchError::WRONG_PHASE);
  const StorySetup& story = *_setup.story;
  Outcome out;
  StoryRules::note_fallen(story, st, _story_fought, seat(story.seat).board);
  _story_fought.clear();
  st.outcome = StoryRules::outcome(story, st, seat(story.seat), seat(story.enemy));
  st.last_wave.clear();
  if (st.outcome != 0) {
    emit(out, MatchEventKind::STORY_DECIDED, story.seat, st.outcome);
  } else {
    ++st.round;
    if (const std::vector<std::string>* wave = StoryRules::wave_for(story, st.round)) {
      SeatState& enemy = seat_mut(story.enemy);
      const size_t before = enemy.board.size();
      place_preset_board(enemy, *wave);
      for (size_t i = before; i < enemy.board.size(); ++i) st.last_wave.push_back(enemy.board[i].card_id);
      emit(out, MatchEventKind::STORY_WAVE, story.enemy, st.round);
      emit(out, MatchEventKind::BOARD_CHANGED, story.enemy);
    }
  }
  note_revisions(out);
  Command record;
  record.kind = CommandKind::STORY_ROUND_END;
  record.seat = -1;
  _log.push_back(std::move(record));
  return out;
}

Outcome MatchModel::open_story_tavern(int campaign_gold) {
  if (!_setup.story || !_state.story || _setup.story->tavern.empty()) return refused(MatchError::BAD_COMMAND);
  StoryState& st = *_state.story;
  if (st.tavern_open || st.outcome != 0) return refused(MatchError::WRONG_PHASE);
  const bool first = st.tavern_openings == 0;
  // The first opening is the match's first buy phase; later ones follow a fight.
  if (first ? _state.phase != MatchPhase::BUY : (_state.phase != MatchPhase::COMBAT || !_hosted.empty()))
    return refused(MatchError::WRONG_PHASE);
  if (!first && !StoryRules::tavern_reopens(*_setup.story)) return refused(MatchError::WRONG_PHASE);
  const int seat_index = _setup.story->seat;
  // The gold the player had before this round's income, which the tavern's gold replaces.
  const int gold_left = seat(seat_index).economy.gold;
  Outcome out;
  if (!first) {
    out = open_round_now(-1);
    if (!out.ok()) return out;
  }
  SeatState& player = seat_mut(seat_index);
  if (first) {
    st.campaign_gold_at_opening = std::max(0, campaign_gold);
    st.campaign_gold = st.campaign_gold_at_opening;
  }
  st.gold_at_opening = gold_left;
  player.economy.gold = StoryRules::opening_gold(*_setup.story, first, st.campaign_gold_at_opening, gold_left);
  st.tavern_open = true;
  ++st.tavern_openings;
  emit(out, MatchEventKind::GOLD_CHANGED, seat_index, player.economy.gold);
  emit(out, MatchEventKind::ROWS_CHANGED, seat_index);
  note_revisions(out);
  Command record;
  record.kind = CommandKind::STORY_TAVERN_OPEN;
  record.seat = -1;
  record.index = campaign_gold;
  _log.push_back(std::move(record));
  return out;
}

Outcome MatchModel::close_story_tavern() {
  if (!_setup.story || !_state.story) return refused(MatchError::BAD_COMMAND);
  StoryState& st = *_state.story;
  if (!st.tavern_open) return refused(MatchError::WRONG_PHASE);
  st.tavern_open = false;
  st.campaign_gold = StoryRules::campaign_gold_after(st.campaign_gold_at_opening, seat(_setup.story->seat).economy.gold);
  Command record;
  record.kind = CommandKind::STORY_TAVERN_CLOSE;
  record.seat = -1;
  _log.push_back(std::move(record));
  return Outcome{};
}

Outcome MatchModel::replay_story(const Command& record) {
  switch (record.kind) {
    case CommandKind::STORY_ROUND_END: return end_story_round();
    case CommandKind::STORY_TAVERN_OPEN: return open_story_tavern(record.index);
    case CommandKind::STORY_TAVERN_CLOSE: return close_story_tavern();
    default: return refused(MatchError::BAD_COMMAND);
  }
}
