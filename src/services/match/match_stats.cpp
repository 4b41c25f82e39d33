/*
 * Gathers the local player's figures for one match. Purchases arrive through the bus signal that
 * begin() connects, while callers push in rerolls, gold, hit point changes and batches of combat
 * events. Counting runs from begin() to finish(), and a finished object cannot begin again. Fight
 * events are credited to cards through a uid table that carries over between batches, and
 * best_card() ranks the resulting tallies.
 */
#include "services/match/match_stats.h"

#include <algorithm>
#include <cmath>

#include "core/saturating.h"
#include "model/combat/combat_event.h"
#include "services/match/event_bus.h"

MatchStats::MatchStats(EventBus* bus, QObject* parent) : QObject(parent), _bus(bus) {}

MatchStats::~MatchStats() = default;

void MatchStats::begin() {
  if (_counting || _finished) return;
  _counting = true;
  _began_at = now ? now() : 0.0;
  if (_bus) _bought = connect(_bus, &EventBus::card_bought, this, &MatchStats::on_card_bought);
}

// The first call wins: later ones leave the final unit count as it is.
void MatchStats::finish(int final_board_units_now) {
  if (_finished) return;
  _finished = true;
  _counting = false;
  if (_bought) disconnect(_bought);
  final_board_units = final_board_units_now;
}

void MatchStats::on_card_bought(const CardData&) { ++units_bought; }

void MatchStats::count_reroll() {
  if (_counting) ++rerolls;
}

void MatchStats::count_gold_spent(int amount) {
  if (_counting) gold_spent = sat::add(gold_spent, amount);
}

// Replaces the running sum with a total instead of adding to it; a negative total becomes 0.
void MatchStats::take_gold_spent(int total) {
  if (_counting) gold_spent = std::max(0, total);
}

void MatchStats::count_hero_damage(int amount) {
  if (_counting && amount > 0) damage_dealt = sat::add(damage_dealt, amount);
}

void MatchStats::count_hp_change(int old_hp, int new_hp, int) {
  // Hit points a server names may swing across the whole range: the count saturates.
  if (_counting && new_hp < old_hp) damage_taken = sat::add(damage_taken, sat::sub(old_hp, new_hp));
}

void MatchStats::finish_with_board(const std::vector<Dict>& board) {
  if (_finished) return;
  final_board = board;
  finish(static_cast<int>(board.size()));
}

// A card enters card_order at its first tally, the order best_card() uses to settle ties.
MatchStats::CardTally& MatchStats::tally_of(const std::string& card_id) {
  auto it = by_card.find(card_id);
  if (it == by_card.end()) {
    card_order.push_back(card_id);
    it = by_card.emplace(card_id, CardTally{}).first;
  }
  return it->second;
}

void MatchStats::count_combat_events(const std::vector<Dict>& events, int local_side) {
  if (!_counting) return;
  // A fallen hero's fights are no longer the player's.
  if (own_hero_hp && own_hero_hp() <= 0) return;
  auto learn = [this](const Dict& unit) {
    if (!unit.is_object()) return;
    const int uid = dict_int(unit, "uid", -1);
    std::string card = dict_str(unit, "card_id", "");
    if (card.empty()) card = dict_str(unit, "id", "");
    if (uid >= 0 && !card.empty()) _units[uid] = {card, dict_int(unit, "side", -1)};
  };
  // Gives an empty text for an unknown uid or a unit of another side, so callers credit only the
  // player's cards.
  auto own_card = [this, local_side](int uid) -> std::string {
    auto it = _units.find(uid);
    return it != _units.end() && it->second.second == local_side ? it->second.first : "";
  };
  for (const Dict& e : events) {
    if (!e.is_object()) continue;
    std::string type = dict_str(e, "type", "");
    if (type.empty()) type = dict_str(e, "event", "");
    if (type == CombatEvent::COMBAT_STARTED) {
      _units.clear();
      if (e.contains("units") && e["units"].is_array())
        for (const Dict& u : e["units"]) learn(u);
      continue;
    }
    if (e.contains("unit")) learn(e["unit"]);
    if (type == CombatEvent::HERO_DAMAGED) {
      // The own hero's losses are counted from its hit points (count_hp_change).
      const int amount = std::max(0, dict_int(e, "amount", 0));
      // An event without a side counts as the player's own hero and adds nothing here.
      if (dict_int(e, "side", local_side) != local_side) {
        damage_dealt = sat::add(damage_dealt, amount);
        const std::string card = own_card(dict_int(e, "source_uid", -1));
        if (!card.empty() && amount > 0) tally_of(card).damage = sat::add(tally_of(card).damage, amount);
      }
    } else if (type == CombatEvent::DAMAGE) {
      const std::string card = own_card(dict_int(e, "source_uid", -1));
      const int dealt = std::max(0, dict_int(e, "dealt", dict_int(e, "amount", 0)));
      if (!card.empty() && dealt > 0) tally_of(card).damage = sat::add(tally_of(card).damage, dealt);
    } else if (type == CombatEvent::UNIT_DIED) {
      const std::string card = own_card(dict_int(e, "killer_uid", -1));
      if (!card.empty() && dict_int(e, "side", local_side) != local_side) ++tally_of(card).kills;
    } else if (type == CombatEvent::COMBAT_ENDED) {
      ++rounds;
      // A missing or negative loser_side is a draw, which also ends the winning streak.
      const int loser = dict_int(e, "loser_side", -1);
      if (loser < 0) {
        ++fights_drawn;
        _streak = 0;
      } else if (loser == local_side) {
        ++fights_lost;
        _streak = 0;
      } else {
        ++fights_won;
        best_streak = std::max(best_streak, ++_streak);
      }
    }
  }
}

std::string MatchStats::best_card() const {
  std::string best;
  int best_score = -1;
  for (const std::string& id : card_order) {
    const CardTally& t = by_card.at(id);
    // One kill weighs as much as 10 damage: 12 damage with 2 kills scores 32 and beats 30 damage
    // without a kill. Starting from -1 lets a card that scores 0 still be chosen; with no tallies
    // the answer is empty.
    const int score = sat::add(t.damage, sat::mul(10, t.kills));
    if (score > best_score) {
      best = id;
      best_score = score;
    }
  }
  return best;
}

int MatchStats::minutes() const {
  const double elapsed = (now ? now() : 0.0) - _began_at;
  // Rounds to the nearest minute but never below 1: 20 seconds give 1, 100 seconds give 2.
  return std::max(1, static_cast<int>(std::lround(elapsed / 60.0)));
}
