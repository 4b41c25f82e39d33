// Board layout (spreading against cleave, feeding the eaters), the threat
// measures of rival boards and the consumables' value and target.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include "core/text.h"
#include "model/bots/bot_layout.h"
#include "model/bots/bot_tuning.h"
#include "model/match/tavern/buy_board_effects.h"

namespace {

// Social units are the neighbourly ones that are not defenders: a defender is
// placed as a defender whatever its abilities.
bool social(const LayoutFlags& f) { return f.neighbourly && !f.defender; }

std::string upper_trim(const std::string& s) { return text::upper(text::trim(s)); }

// A meal must neither eat nor defend, and it must either come back after being fed or lose at most
// FEED_LOSS_LIMIT in ability worth.
bool is_food(const FeedInfo& f) {
  return !f.eats_left && !f.defender && (f.returns_fed || f.feed_loss <= BotLayout::FEED_LOSS_LIMIT);
}

// One rival giant's measure against the bot's best attacker.
double giant_measure(const GiantProfile& p, int our_best_attack) {
  // An empty board has a total of 0, so returning here also keeps the share below from dividing by
  // zero.
  if (p.top <= 0 || p.total <= 0) return 0.0;
  const double top = p.top;
  // The share of the board's health held by its top unit rises from 0 at 40% to 1 at 70%.
  const double share =
      (top / p.total - BotLayout::GIANT_SHARE_FROM) / (BotLayout::GIANT_SHARE_FULL - BotLayout::GIANT_SHARE_FROM);
  // This counts how many of our best blows the top unit survives, ramped from 2 to 6. The divisor
  // is at least 1, because best_attack gives 0 when nobody can attack.
  const double hits = (top / std::max(1, our_best_attack) - BotLayout::GIANT_HITS_FROM) /
                      (BotLayout::GIANT_HITS_FULL - BotLayout::GIANT_HITS_FROM);
  // The product needs both conditions, so a huge unit we kill in two blows scores 0. With top 30,
  // total 60 and attack 10, share is 1/3 and hits 1/4, giving about 0.08.
  return std::clamp(share, 0.0, 1.0) * std::clamp(hits, 0.0, 1.0);
}

struct ProfileEntry {
  int health = 0;
  int slot = 0;
  bool defender = false;
};

// Entries without health count neither for the total nor for the top. Equal health goes to the
// lower slot, so the order of the entries does not decide which unit's guard flag is reported.
GiantProfile profile_of(const std::vector<ProfileEntry>& entries) {
  GiantProfile p;
  const ProfileEntry* top = nullptr;
  for (const ProfileEntry& e : entries) {
    if (e.health <= 0) continue;
    p.total += e.health;
    if (!top || e.health > top->health || (e.health == top->health && e.slot < top->slot)) top = &e;
  }
  if (top) {
    p.top = top->health;
    p.guard = top->defender ? 1 : 0;
  }
  return p;
}

// Either source is enough: a defender tag, compared after normalizing, or a defender status that
// is still on.
bool row_is_defender(const Dict& row) {
  const Dict& tags = dict::get(row, "tags");
  if (tags.is_array())
    for (const Dict& t : tags)
      if (t.is_string() && CombatUnit::normalize_tag(t.get_ref<const std::string&>()) == "defender") return true;
  // A status stored as false is a status the unit has lost.
  const Dict& statuses = dict::get(row, "statuses");
  return statuses.is_object() && dict::has(statuses, "defender") &&
         dict::to_bool(dict::get(statuses, "defender"), true);
}

// A payload without the "tier:" prefix means tier 1, while a number that is unreadable or
// overflows gives 0. "tier: 4" gives 4, since the rest is trimmed before parsing; item_value lifts
// results below 1 to 1.
int tier_of_payload(const std::string& payload) {
  const std::string s = text::trim(payload);
  if (!text::starts_with(s, "tier:")) return 1;
  const std::string rest = text::trim(s.substr(5));
  int tier = 0;
  const auto res = std::from_chars(rest.data(), rest.data() + rest.size(), tier);
  return res.ec == std::errc() ? tier : 0;
}

}  // namespace

int BotLayout::defender_units(const std::vector<const CombatUnit*>& units) {
  int n = 0;
  for (const CombatUnit* u : units)
    if (u && u->is_alive() && u->is_defender()) ++n;
  return n;
}

// True when an ability targets adjacent units or is an adjacency aura. cleave_layout keeps gaps
// away from such units, and cleave_exposure charges for a gap beside them.
bool BotLayout::neighbourly(const CardData* card) {
  if (!card) return false;
  for (const AbilityData& a : card->abilities)
    if (text::starts_with(upper_trim(a.target_type), "ADJACENT") || a.get_effect_label() == "ADJACENT_AURA")
      return true;
  return false;
}

// Works in two stages: first it fixes the left-to-right order of the units, then it hands the
// spare slots out as gaps between them. The result maps each slot to a unit index or EMPTY_SLOT.
BotLayout::Layout BotLayout::cleave_layout(const std::vector<LayoutFlags>& units, int slots) {
  const int n = static_cast<int>(units.size());
  Layout layout(static_cast<size_t>(std::max(0, slots)), CombatState::EMPTY_SLOT);
  // With more units than slots there is nothing to spread, so the first ones fill the row in order
  // and the rest get no slot.
  if (n == 0 || n > slots) {
    for (int i = 0; i < std::min(n, slots); ++i) layout[static_cast<size_t>(i)] = i;
    return layout;
  }
  std::vector<int> defenders, socials, plain;
  for (int i = 0; i < n; ++i) {
    const LayoutFlags& f = units[static_cast<size_t>(i)];
    (f.defender ? defenders : social(f) ? socials : plain).push_back(i);
  }
  // Plain units are split around the social ones, which puts those in the centre with neighbours
  // on both sides. Three plain units 0, 1, 2 become 0, socials, 1, 2.
  const size_t half = plain.size() / 2;
  std::vector<int> middle(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(half));
  middle.insert(middle.end(), socials.begin(), socials.end());
  middle.insert(middle.end(), plain.begin() + static_cast<std::ptrdiff_t>(half), plain.end());
  // Defenders beyond the two ends are spread evenly through the middle.
  const int extra = std::max(0, static_cast<int>(defenders.size()) - 2);
  // The size is read again on each pass because every insertion lengthens the row, and the + j
  // makes up for the defenders already inserted. Two extras in a b c d go to positions 1 and 4,
  // giving a D b c D d. The min keeps the position within the row when there are few other units.
  for (int j = 0; j < extra; ++j) {
    const int m = static_cast<int>(middle.size());
    const int pos = std::min(m, (j + 1) * m / (extra + 1) + j);
    middle.insert(middle.begin() + pos, defenders[static_cast<size_t>(2 + j)]);
  }
  std::vector<int> seq;
  // The first defender takes the left end and the second the right, so a lone defender stands on
  // the left.
  if (!defenders.empty()) seq.push_back(defenders[0]);
  seq.insert(seq.end(), middle.begin(), middle.end());
  if (defenders.size() >= 2) seq.push_back(defenders[1]);

  // Joint k lies between seq[k - 1] and seq[k].
  const int len = static_cast<int>(seq.size());
  auto flags_at = [&](int k) -> const LayoutFlags& { return units[static_cast<size_t>(seq[static_cast<size_t>(k)])]; };
  std::vector<std::tuple<int, int, int>> joints;  // (no defender beside, nearness to an end, k)
  for (int k = 1; k < len; ++k) {
    // A gap beside a social unit would cut it off from a neighbour, so these joints are never
    // offered, even if slots are left over.
    if (social(flags_at(k - 1)) || social(flags_at(k))) continue;
    const bool guard = flags_at(k - 1).defender || flags_at(k).defender;
    // Tuples sort in ascending order, so joints beside a defender come first, then those nearest
    // an end, then the leftmost.
    joints.emplace_back(guard ? 0 : 1, std::min(k, len - k), k);
  }
  std::sort(joints.begin(), joints.end());
  std::vector<int> gaps_before(static_cast<size_t>(len), 0);
  // Each joint takes at most one gap, and gaps that find no joint remain as empty slots on the
  // right. Defenders D and E around plain a and b in 6 slots leave two gaps, giving D _ a b _ E.
  int gaps = slots - n;
  for (const auto& joint : joints) {
    if (gaps <= 0) break;
    ++gaps_before[static_cast<size_t>(std::get<2>(joint))];
    --gaps;
  }
  size_t slot = 0;
  for (int k = 0; k < len; ++k) {
    // The gaps handed out never exceed slots - n, so the write below stays inside the layout.
    slot += static_cast<size_t>(gaps_before[static_cast<size_t>(k)]);
    layout[slot++] = seq[static_cast<size_t>(k)];
  }
  return layout;
}

// Lower is better. A touching pair without a social unit costs 1, or 3 if either is a defender; D
// a b side by side, with D a defender, costs 3 + 1 = 4.
int BotLayout::cleave_exposure(const LayoutRow& row) {
  int cost = 0;
  const size_t n = row.size();
  for (size_t i = 0; i < n; ++i) {
    if (!row[i]) continue;
    if (i + 1 < n && row[i + 1] && !social(*row[i]) && !social(*row[i + 1]))
      cost += (row[i]->defender || row[i + 1]->defender) ? 3 : 1;
    // A social unit pays 2 for each empty slot beside it. The edge of the board costs nothing,
    // since no neighbour could stand there.
    if (social(*row[i])) {
      if (i > 0 && !row[i - 1]) cost += 2;
      if (i + 1 < n && !row[i + 1]) cost += 2;
    }
  }
  return cost;
}

// Turns unit indexes into traits for cleave_exposure. An index outside the flags, such as an empty
// slot, becomes nullopt, so the row keeps the layout's length.
BotLayout::LayoutRow BotLayout::layout_row(const Layout& layout, const std::vector<LayoutFlags>& flags) {
  LayoutRow row;
  row.reserve(layout.size());
  for (int index : layout) {
    if (index >= 0 && static_cast<size_t>(index) < flags.size())
      row.emplace_back(flags[static_cast<size_t>(index)]);
    else
      row.emplace_back(std::nullopt);
  }
  return row;
}

// Mirroring keeps every pair of neighbours and every gap, so the exposure is the same and only the
// number of moves differs. With units at slots 2 and 1, the layout {0, 1, empty} moves one unit
// and its mirror none, so the mirror is returned with 0.
std::pair<BotLayout::Layout, int> BotLayout::mirror_cost(const Layout& layout, const std::vector<int>& current) {
  auto moves = [&](const Layout& l) {
    int n = 0;
    for (size_t slot = 0; slot < l.size(); ++slot) {
      const int index = l[slot];
      if (index < 0) continue;
      const bool known = static_cast<size_t>(index) < current.size();
      // A unit without a known slot counts as moved wherever it is put.
      if (!known || current[static_cast<size_t>(index)] != static_cast<int>(slot)) ++n;
    }
    return n;
  };
  const Layout mirrored(layout.rbegin(), layout.rend());
  const int straight = moves(layout);
  const int flipped = moves(mirrored);
  // On a tie the layout is kept as given.
  if (flipped < straight) return {mirrored, flipped};
  return {layout, straight};
}

// Only a devour ability without a filter counts, because a filter could rule out whatever stands
// on the left.
bool BotLayout::eats_left(const CardData* card) {
  if (!card) return false;
  for (const AbilityData& a : card->abilities)
    if (a.get_effect_label() == "DEVOUR_ALLY" && upper_trim(a.target_type) == "LEFT_ALLY" &&
        text::trim(a.filter).empty())
      return true;
  return false;
}

bool BotLayout::returns_fed(const CardData* card) {
  if (!card) return false;
  for (const AbilityData& a : card->abilities)
    if (a.get_effect_label() == "RETURN_FED" && a.get_trigger_label() == "PASSIVE") return true;
  return false;
}

// Estimates what is lost when the unit is eaten: its power beyond its bare stats, never below 0.
double BotLayout::feed_loss(const CardData* card, const BotTuning& tuning) {
  if (!card) return 0.0;
  const double power = tuning.card_power(card);
  // Without a measured power an ability is assumed worth more than a meal.
  if (power < 0.0) return card->abilities.empty() ? 0.0 : FEED_LOSS_LIMIT + 1.0;
  return std::max(0.0, power - tuning.stat_power(card));
}

// The defender flag comes from the caller and is not read from the card, so it can follow the
// unit's present state.
FeedInfo BotLayout::feed_info(const CardData* card, bool defender, const BotTuning& tuning) {
  return FeedInfo{eats_left(card), defender, returns_fed(card), feed_loss(card, tuning)};
}

// Visits the eaters from left to right and tries to give each a meal in the slot to its left.
// Failing that, it tries to move the eater or its neighbour so that nothing valuable is eaten.
// Units only trade places or move into empty slots, so none is lost or duplicated.
BotLayout::Layout BotLayout::feed_layout(const Layout& layout, const std::vector<FeedInfo>& units) {
  Layout l = layout;
  const int size = static_cast<int>(l.size());
  auto info = [&](int index) -> const FeedInfo* {
    return index >= 0 && static_cast<size_t>(index) < units.size() ? &units[static_cast<size_t>(index)] : nullptr;
  };
  auto eater = [&](int index) {
    const FeedInfo* f = info(index);
    return f && f->eats_left;
  };
  auto food = [&](int index) {
    const FeedInfo* f = info(index);
    return f && is_food(*f);
  };
  // Slots off the board read as empty, so the neighbour checks below need no edge cases of their
  // own.
  auto at = [&](int slot) { return slot >= 0 && slot < size ? l[static_cast<size_t>(slot)] : CombatState::EMPTY_SLOT; };
  auto slot_of = [&](int index) {
    for (int s = 0; s < size; ++s)
      if (l[static_cast<size_t>(s)] == index) return s;
    return -1;
  };
  // Whatever stands in such a slot is the next eater's prey, so a displaced unit must not land
  // there.
  auto before_eater = [&](int slot) { return eater(at(slot + 1)); };
  // Settled units have been arranged for an eater already; later eaters may neither take them as
  // spare food nor swap them away.
  std::vector<bool> settled(units.size(), false);
  auto is_settled = [&](int index) {
    return index >= 0 && static_cast<size_t>(index) < settled.size() && settled[static_cast<size_t>(index)];
  };
  auto settle = [&](int index) {
    if (index >= 0 && static_cast<size_t>(index) < settled.size()) settled[static_cast<size_t>(index)] = true;
  };
  auto set = [&](int slot, int index) { l[static_cast<size_t>(slot)] = index; };

  // The list is taken before anything moves, because the loop rewrites the layout it would
  // otherwise be walking.
  std::vector<int> eaters;
  for (int index : l)
    if (eater(index)) eaters.push_back(index);

  for (int e : eaters) {
    // Handling an earlier eater may have moved this one, so its slot is looked up again.
    const int s = slot_of(e);
    if (s < 0) continue;
    const int prey = s > 0 ? at(s - 1) : CombatState::EMPTY_SLOT;
    std::vector<int> spare;
    for (int index : l)
      if (index >= 0 && food(index) && !is_settled(index)) spare.push_back(index);

    // With nothing on its left, the eater is only offered a unit that returns after being fed.
    // Other food is not sacrificed just to fill the place.
    if (prey < 0) {
      if (s > 0) {
        auto it = std::find_if(spare.begin(), spare.end(), [&](int i) { return info(i)->returns_fed; });
        if (it != spare.end()) {
          set(slot_of(*it), CombatState::EMPTY_SLOT);
          set(s - 1, *it);
          settle(*it);
        }
      }
      settle(e);
      continue;
    }
    // The neighbour is already an acceptable meal, so both are fixed where they stand.
    if (!is_settled(prey) && food(prey)) {
      settle(prey);
      settle(e);
      continue;
    }
    if (!is_settled(prey)) {
      // Units that return after being fed win over the others; among equals in that respect the
      // lower feed loss wins.
      int best = -1;
      for (int i : spare) {
        if (i == prey) continue;
        if (best < 0) {
          best = i;
          continue;
        }
        const FeedInfo* a = info(i);
        const FeedInfo* b = info(best);
        // Spare food is listed left to right, so only a strictly better meal replaces the earlier one.
        if (a->returns_fed != b->returns_fed ? a->returns_fed : a->feed_loss < b->feed_loss) best = i;
      }
      // The meal and the unwanted prey trade slots. With slots {prey, eater, food} the result is
      // {food, eater, prey}.
      if (best >= 0) {
        const int food_slot = slot_of(best);
        set(food_slot, prey);
        set(s - 1, best);
        settle(e);
        settle(best);
        continue;
      }
    }
    // Nothing to eat beside it: find the eater a place where it harms nobody.
    settle(e);
    set(s, CombatState::EMPTY_SLOT);
    // A quiet slot has nobody on its left to be eaten and no eater on its right that would eat
    // this one.
    int quiet = -1;
    for (int slot = 0; slot < size && quiet < 0; ++slot)
      if (at(slot) < 0 && (slot == 0 || at(slot - 1) < 0) && !before_eater(slot)) quiet = slot;
    if (quiet >= 0) {
      set(quiet, e);
      continue;
    }
    set(s, e);
    // The eater is back in its slot, so now its neighbour is moved out, provided it is not settled
    // and a slot not directly before an eater is free.
    if (!is_settled(prey)) {
      int free_slot = -1;
      for (int slot = 0; slot < size && free_slot < 0; ++slot)
        if (at(slot) < 0 && !before_eater(slot)) free_slot = slot;
      if (free_slot >= 0) {
        set(s - 1, CombatState::EMPTY_SLOT);
        set(free_slot, prey);
        continue;
      }
    }
    // As a last resort the eater swaps into slot 0, where nothing can stand on its left. A settled
    // unit or another eater there blocks the swap and the layout stays as it is.
    const int first = at(0);
    if (first >= 0 && !is_settled(first) && !eater(first)) {
      set(0, e);
      set(s, first);
    }
  }
  return l;
}

// Only ON_PLAY abilities count, and one that cannot be used on this board makes the whole item
// unusable. Effects not handled here, healing among them, add nothing; purchase_score treats a
// result of 0 as the cue to value the item by its healing.
double BotLayout::item_value(const CardData* card, int board_count, int board_slots) {
  if (!card) return 0.0;
  double value = 0.0;
  for (const AbilityData& a : card->abilities) {
    if (a.get_trigger_label() != "ON_PLAY") continue;
    const std::string effect = a.get_effect_label();
    if (effect == "APPLY_STATUS" || effect == "MUTATE_ALLIES" || effect == "BUFF_STATS") {
      // These effects need an ally to land on, so an empty board rules the item out.
      if (board_count <= 0) return BotValuation::NEG_INF;
      if (effect == "APPLY_STATUS") {
        value += ITEM_KEYWORD_VALUE;
      } else if (effect == "MUTATE_ALLIES") {
        value += ITEM_MUTATION_VALUE * std::max(1, a.effect_value);
      } else {
        const auto [attack, health] = BuyBoardEffects::stat_pair(a.string_value, a.effect_value);
        value += static_cast<double>(attack) + static_cast<double>(health);
      }
    } else if (effect == "SUMMON" || effect == "SPAWN_TOKEN") {
      // A summoned unit needs a free slot.
      if (board_count >= board_slots) return BotValuation::NEG_INF;
      // A "tier:3" payload is worth 3 * 5 = 15, and a payload without a tier 5.
      value += ITEM_TIER_VALUE * std::max(1, tier_of_payload(a.string_value));
    } else if (effect == "ADD_GOLD" || effect == "GIVE_GOLD") {
      value += a.effect_value;
    }
  }
  return value;
}

GiantProfile BotLayout::giant_profile(const std::vector<Dict>& rows) {
  std::vector<ProfileEntry> entries;
  entries.reserve(rows.size());
  for (const Dict& row : rows) {
    if (!row.is_object()) continue;
    entries.push_back({dict_int(row, "health", 0), dict_int(row, "slot", 0), row_is_defender(row)});
  }
  return profile_of(entries);
}

GiantProfile BotLayout::giant_profile(const std::vector<const CombatUnit*>& units) {
  std::vector<ProfileEntry> entries;
  entries.reserve(units.size());
  for (const CombatUnit* u : units)
    if (u && u->is_alive()) entries.push_back({u->health, u->slot, u->is_defender()});
  return profile_of(entries);
}

// Units that cannot attack are passed over, so a board of them gives 0 just like an empty one.
int BotLayout::best_attack(const std::vector<const CombatUnit*>& units) {
  int best = 0;
  for (const CombatUnit* u : units)
    if (u && u->is_alive() && !u->has_status("cannot_attack")) best = std::max(best, u->attack);
  return best;
}

// The worst single rival decides; the measures are not added up, so the threat stays between 0 and
// 1.
double BotLayout::giant_threat(const std::vector<GiantProfile>& profiles, int our_best_attack) {
  double best = 0.0;
  for (const GiantProfile& p : profiles) best = std::max(best, giant_measure(p, our_best_attack));
  return best;
}

// The same measure, limited to boards whose top unit is a defender, so it never exceeds
// giant_threat for the same profiles.
double BotLayout::siege_threat(const std::vector<GiantProfile>& profiles, int our_best_attack) {
  double best = 0.0;
  for (const GiantProfile& p : profiles)
    if (p.guard == 1) best = std::max(best, giant_measure(p, our_best_attack));
  return best;
}

bool BotLayout::breaks_guard(const CardData* card) {
  if (!card) return false;
  for (const AbilityData& a : card->abilities)
    if (a.get_effect_label() == "COMBAT_LOSE_STATUS" && a.string_value == "defender") return true;
  return false;
}

// Returns the status of the first matching ability. An empty result means the item is not a
// consumable that puts a status on a chosen ally.
std::string BotLayout::item_status(const CardData* card) {
  if (!card || !card->is_consumable) return "";
  for (const AbilityData& a : card->abilities)
    if (a.get_trigger_label() == "ON_PLAY" && upper_trim(a.target_type) == "CHOSEN_ALLY" &&
        a.get_effect_label() == "APPLY_STATUS")
      return a.string_value;
  return "";
}

// Filters out units the status would be wasted on, then takes the highest key. Returns null only
// when there is no candidate at all.
const CombatUnit* BotLayout::item_target(const CardData* card, const std::vector<const CombatUnit*>& candidates,
                                        const BotTuning& tuning) {
  std::vector<const CombatUnit*> pool;
  for (const CombatUnit* u : candidates)
    if (u) pool.push_back(u);
  if (pool.empty()) return nullptr;
  const std::string status = item_status(card);
  std::vector<const CombatUnit*> fit;
  for (const CombatUnit* u : pool) {
    // Poison is kept from units that cannot attack, and invisibility from defenders.
    if (status == "poison" && u->has_status("cannot_attack")) continue;
    if (status == "invisible" && u->is_defender()) continue;
    fit.push_back(u);
  }
  // If the status suits nobody, every candidate is considered again, so the item still gets a
  // target.
  if (fit.empty()) fit = pool;

  using Key = std::tuple<double, double, int>;
  // Keys compare field by field, and the negated slot favours the lower slot on a tie. For poison
  // a ranged unit's attack counts half as much again: 8 becomes 12 and beats a melee unit's 10.
  auto key = [&](const CombatUnit* u) -> Key {
    if (status == "poison") return {u->attack * (u->is_ranged() ? 1.5 : 1.0), u->health, -u->slot};
    if (status == "invisible") return {u->attack, u->health, -u->slot};
    return {BotValuation::unit_worth(u, tuning), -u->slot, 0};
  };
  const CombatUnit* best = fit.front();
  Key best_key = key(best);
  for (size_t i = 1; i < fit.size(); ++i) {
    const Key k = key(fit[i]);
    if (k > best_key) {
      best = fit[i];
      best_key = k;
    }
  }
  return best;
}

BotLayout::Layout BotLayout::arranged_layout(int tavern_tier, const std::vector<LayoutFlags>& flags,
                                           const std::vector<FeedInfo>& feed, const std::vector<int>& current,
                                           const Layout& present) {
  Layout layout = present;
  if (tavern_tier >= CLEAVE_SPREAD_TIER) {
    // The spread replaces the present layout only if it moves someone and strictly lowers the
    // exposure, which spares the bot moves that gain nothing.
    auto [spread, moved] = mirror_cost(cleave_layout(flags, static_cast<int>(present.size())), current);
    if (moved >= 1 && cleave_exposure(layout_row(spread, flags)) < cleave_exposure(layout_row(present, flags)))
      layout = spread;
  }
  // Feeding runs at every tavern tier and comes last, so it may close gaps the spread has just
  // opened.
  return feed_layout(layout, feed);
}
