/*
 * Takes a story battle from its start through its fights and tavern openings, working directly on
 * the match model's setup and state. The phase, the outcome and the tavern's open flag guard the
 * order of the records, and one that comes at the wrong time is refused before anything changes.
 * note_fight has to store the player's board before a fight, because end_round compares it with
 * the board that is left. The first tavern opening uses the match's running buy phase, while a
 * later one opens the next round itself.
 */
#include "model/match/story_round.h"

#include <algorithm>
#include <memory>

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

void StoryRound::start(MatchModel& model) {
  // Cleared before the early return, so offers of an earlier story are not found in a match
  // without one.
  _cards.clear();
  if (!model._setup.story) return;
  StorySetup& story = *model._setup.story;
  if (story.seat < 0 || story.seat >= model.seat_count() || story.enemy < 0 || story.enemy >= model.seat_count() ||
      story.seat == story.enemy) {
    // Without the setup, end_round, open_tavern and close_tavern answer BAD_COMMAND from here on.
    model._setup.story.reset();
    return;
  }
  model._state.story = StoryState{};
  const CardDatabase* cards = model._catalogs.cards;
  for (const StoryOffer& offer : story.tavern) {
    const CardPtr base = cards ? cards->get_card(offer.card) : nullptr;
    if (!base) continue;
    // The price goes onto a copy, so the catalogue's card keeps its own cost. An offer cost of 0
    // makes the card free, while -1 takes the card's cost.
    auto priced = std::make_shared<CardData>(*base);
    priced->cost = std::max(0, offer.cost >= 0 ? offer.cost : base->cost);
    _cards.push_back(std::move(priced));
  }
  SeatState& player = model.seat_mut(story.seat);
  if (story.own_loadout) player.hero.skill_points = 0;
  auto unlock = [&player](Dict skill) {
    // Set before ShopRules reads the record, so the entries are made from a skill that costs
    // nothing.
    skill["cost"] = 0;
    for (const Dict& entry : ShopRules::unlock_entries(skill)) {
      const std::string id = text::trim(dict_str(entry, "id", ""));
      // An id is unlocked once. The loadout runs first, so a granted skill the hero already wears
      // is skipped and does not turn the worn one into an active.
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
  for (SeatState& s : model._state.seats) rows(model, s);
}

bool StoryRound::rows(const MatchModel& model, SeatState& seat) const {
  const StorySetup* story = model.story();
  if (!story) return false;
  const CardDatabase* cards = model.catalogs().cards;
  // No shop in a story battle: the player's racial row holds the tavern's
  // offers; every other slot of both rows stays empty.
  seat.rows.general.assign(ShopRules::GENERAL_SLOT_MAX, "");
  seat.rows.racial.clear();
  // The offers pass the same catalogue test as in start, so the row and the priced cards cover the
  // same ones.
  if (seat.index == story->seat)
    for (const StoryOffer& offer : story->tavern)
      if (cards && cards->get_card(offer.card)) seat.rows.racial.push_back(offer.card);
  // The row is padded but not cut: missing slots get empty names, and offers beyond the slot count
  // stay in the row.
  if (seat.rows.racial.size() < static_cast<size_t>(ShopRules::RACIAL_SLOT_COUNT))
    seat.rows.racial.resize(static_cast<size_t>(ShopRules::RACIAL_SLOT_COUNT), "");
  seat.rows.racial_faction = seat.faction;
  seat.rows.racial_tier = seat.economy.tavern_tier;
  seat.economy.frozen = false;
  return true;
}

CardPtr StoryRound::card(const std::string& card_id) const {
  // If two offers share a card id, the price of the first one answers for both.
  for (const CardPtr& c : _cards)
    if (c->id == card_id) return c;
  return nullptr;
}

void StoryRound::note_fight(const MatchModel& model) {
  // The board is copied, since note_fallen needs the units as they stood before the fight changed
  // them.
  if (const StorySetup* story = model.story()) _fought = model.seat(story->seat).board;
}

Outcome StoryRound::end_round(MatchModel& model) {
  if (!model._setup.story || !model._state.story) return refused(MatchError::BAD_COMMAND);
  if (model._state.phase != MatchPhase::COMBAT || !model._hosted.empty()) return refused(MatchError::WRONG_PHASE);
  StoryState& st = *model._state.story;
  if (st.outcome != 0) return refused(MatchError::WRONG_PHASE);
  const StorySetup& story = *model._setup.story;
  Outcome out;
  StoryRules::note_fallen(story, st, _fought, model.seat(story.seat).board);
  // Emptied once used, so this fight's units cannot be counted again at a later round's end.
  _fought.clear();
  st.outcome = StoryRules::outcome(story, st, model.seat(story.seat), model.seat(story.enemy));
  st.last_wave.clear();
  if (st.outcome != 0) {
    emit(out, MatchEventKind::STORY_DECIDED, story.seat, st.outcome);
  } else {
    // Counted up before the wave is looked up, because wave_for expects the round about to start:
    // after the first fight it is asked for round 2 and gives entry 0.
    ++st.round;
    if (const std::vector<std::string>* wave = StoryRules::wave_for(story, st.round)) {
      SeatState& enemy = model.seat_mut(story.enemy);
      // The wave is read back from the units behind the old end of the board, so last_wave names
      // what was placed and not what was asked for. This relies on place_preset_board adding at
      // the end.
      const size_t before = enemy.board.size();
      model.place_preset_board(enemy, *wave);
      for (size_t i = before; i < enemy.board.size(); ++i) st.last_wave.push_back(enemy.board[i].card_id);
      emit(out, MatchEventKind::STORY_WAVE, story.enemy, st.round);
      emit(out, MatchEventKind::BOARD_CHANGED, story.enemy);
    }
  }
  model.note_revisions(out);
  return out;
}

Outcome StoryRound::open_tavern(MatchModel& model, int campaign_gold) {
  if (!model._setup.story || !model._state.story || model._setup.story->tavern.empty())
    return refused(MatchError::BAD_COMMAND);
  const StorySetup& story = *model._setup.story;
  StoryState& st = *model._state.story;
  if (st.tavern_open || st.outcome != 0) return refused(MatchError::WRONG_PHASE);
  const bool first = st.tavern_openings == 0;
  // The first opening is the match's first buy phase; later ones follow a fight.
  const MatchPhase phase = model._state.phase;
  if (first ? phase != MatchPhase::BUY : (phase != MatchPhase::COMBAT || !model._hosted.empty()))
    return refused(MatchError::WRONG_PHASE);
  // A battle without goals gets the first opening only.
  if (!first && !StoryRules::tavern_reopens(story)) return refused(MatchError::WRONG_PHASE);
  const int seat_index = story.seat;
  // The gold the player had before this round's income, which the tavern's gold replaces.
  const int gold_left = model.seat(seat_index).economy.gold;
  Outcome out;
  if (!first) {
    // A round that fails to open returns before the story state is touched: the tavern stays
    // closed and the opening is not counted.
    out = model.open_round_now(-1);
    if (!out.ok()) return out;
  }
  SeatState& player = model.seat_mut(seat_index);
  if (first) {
    // The campaign_gold argument counts at the first opening only; closing measures the spending
    // against this amount each time.
    st.campaign_gold_at_opening = std::max(0, campaign_gold);
    st.campaign_gold = st.campaign_gold_at_opening;
  }
  st.gold_at_opening = gold_left;
  // With 30 campaign gold and 5 battle gold the first opening gives 35. If 8 are left and the
  // round brings 3, the next one gives 11.
  player.economy.gold = StoryRules::opening_gold(story, first, st.campaign_gold_at_opening, gold_left);
  st.tavern_open = true;
  ++st.tavern_openings;
  emit(out, MatchEventKind::GOLD_CHANGED, seat_index, player.economy.gold);
  emit(out, MatchEventKind::ROWS_CHANGED, seat_index);
  model.note_revisions(out);
  return out;
}

Outcome StoryRound::close_tavern(MatchModel& model) {
  if (!model._setup.story || !model._state.story) return refused(MatchError::BAD_COMMAND);
  StoryState& st = *model._state.story;
  if (!st.tavern_open) return refused(MatchError::WRONG_PHASE);
  st.tavern_open = false;
  // The battle's own gold counts as spent first: of 35 gold, 30 of it from the campaign, spending
  // 3 leaves the campaign its 30, while spending 10 leaves it 25.
  st.campaign_gold = StoryRules::campaign_gold_after(st.campaign_gold_at_opening, model.seat(model._setup.story->seat).economy.gold);
  return Outcome{};
}
