/*
 * Tallies one match between begin and finish: the counters ignore calls outside that window, and a
 * finished object cannot start again.
 */
#include "match/match_stats.h"

#include "match/event_bus.h"

MatchStats::MatchStats(EventBus* bus, QObject* parent) : QObject(parent), _bus(bus) {}

MatchStats::~MatchStats() = default;

void MatchStats::begin() {
  if (_counting || _finished) return;
  _counting = true;
  if (_bus) _bought = connect(_bus, &EventBus::card_bought, this, &MatchStats::on_card_bought);
}

void MatchStats::finish(int final_board_units_now) {
  if (_finished) return;
  _finished = true;
  _counting = false;
  if (_bought) disconnect(_bought);
  final_board_units = final_board_units_now;
}

// Needs no counting check, because the signal is connected in begin and disconnected in finish.
void MatchStats::on_card_bought(const CardData&) { ++units_bought; }

void MatchStats::count_reroll() {
  if (_counting) ++rerolls;
}

void MatchStats::count_gold_spent(int amount) {
  if (_counting) gold_spent += amount;
}

void MatchStats::count_hero_damage(int amount) {
  if (_counting && amount > 0) damage_dealt += amount;
}
