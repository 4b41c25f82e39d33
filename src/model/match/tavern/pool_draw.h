#pragma once
// Drawing one general offer from the match's shared pool: every copy left of
// a fitting card is one lottery ticket, so a card with more copies left is
// proportionally more likely. The drawn copy leaves the pool until a reroll
// or a new roll gives it back.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/data/card_ptr.h"
#include "model/match/rules/shop_rules.h"

class CardDatabase;
class DetRng;

class PoolDraw {
 public:
  using CardLookup = std::function<CardPtr(const std::string&)>;
  // Uniform whole number in [lo, hi], from the match's pool stream.
  using Picker = std::function<int64_t(int64_t lo, int64_t hi)>;

  // The pool's ids with copies left that may be offered up to tier_limit, in
  // the pool's order, each with its copies left.
  static std::vector<std::pair<std::string, int>> entries(const CardPool& pool, const CardLookup& lookup,
                                                          int tier_limit);
  // Draws one card and takes its copy out of the pool; nullptr (pool
  // unchanged) when nothing fits.
  static CardPtr draw(CardPool& pool, const CardLookup& lookup, int tier_limit, const Picker& pick);

  // The shoppable neutral cards of a catalogue, in its order: what a seat's
  // general row is drawn from.
  static std::vector<CardPtr> neutral_shop_cards(const CardDatabase& cards);
  // One seeded draw over those cards up to tier_limit, a ticket for every
  // copy left in the pool, walked in the cards' order; the copy leaves the
  // pool. nullptr (pool and generator unchanged) when nothing fits.
  static CardPtr draw_seeded(const std::vector<CardPtr>& cards, CardPool& pool, int tier_limit, DetRng& rng);
};
