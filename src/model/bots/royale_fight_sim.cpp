/*
 * Plays two-seat fights from plain records and derives the seeds they use. The row and state
 * conversions go straight to FightRows, so a change to the record format belongs there.
 * resimulate() unpacks a stored record and passes it to simulate(), which leaves the play itself
 * to a FightRun.
 */
#include "model/bots/royale_fight_sim.h"

#include "model/bots/fight_result.h"
#include "model/bots/fight_run.h"
#include "model/match/match_fight_rows.h"

#include <algorithm>
#include <utility>

#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/det_rng.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"



std::optional<CombatUnit> RoyaleFightSim::unit_from_board_row(const BoardRow& row, const CombatCatalog* catalog) {
  return FightRows::unit_from_row(row, catalog);
}

std::vector<BoardRow> RoyaleFightSim::board_rows_from_state(const CombatState& state, int side) {
  return FightRows::rows_from_state(state, side);
}

void RoyaleFightSim::_populate_side(CombatState& state, int side, const RoyaleSeat& seat,
                                    const std::shared_ptr<const CombatCatalog>& catalog) {
  FightRows::populate_side(state, side, seat, catalog);
}

CombatState RoyaleFightSim::build_state(const RoyaleSeat& seat_a, const RoyaleSeat& seat_b, int64_t seed_value,
                                        const std::shared_ptr<const CombatCatalog>& catalog) {
  return FightRows::build_state(seat_a, seat_b, seed_value, catalog);
}

// Text is trimmed and read as a decimal, so " 42 " gives 42, and text that does not parse gives 0
// rather than an error. Text can carry all 64 bits, whereas a JSON number read as a double loses
// exactness above 2^53.
int64_t RoyaleFightSim::seed_of(const Dict& raw) {
  if (raw.is_string()) {
    int64_t out = 0;
    return DetRng::parse_decimal(text::trim(raw.get_ref<const std::string&>()), out) ? out : 0;
  }
  return dict::to_int(raw, 0);
}

// Multiplying by an odd number modulo 2^64 never maps two steps to the same value, and neither
// does the XOR, so the steps of one fight all get different seeds. At step 0 the product is 0,
// which leaves fight_seed ^ STEP_SEED_MIX. For fight seed 0 and step 1 the result is 0x5BD1E9 ^
// 0x9E3779B1 = 0x9E6CA858.
int64_t RoyaleFightSim::ai_step_seed(int64_t fight_seed, int64_t step) {
  // Unsigned arithmetic wraps like the 64-bit signed arithmetic the seed is
  // defined in, without the undefined overflow.
  const uint64_t mixed = (static_cast<uint64_t>(fight_seed) ^ static_cast<uint64_t>(STEP_SEED_MIX)) ^
                         (static_cast<uint64_t>(step) * static_cast<uint64_t>(STEP_SEED_MULTIPLIER));
  return static_cast<int64_t>(mixed);
}

std::string RoyaleFightSim::fingerprint_events(const std::vector<Dict>& events) {
  return FightRows::fingerprint(events);
}

FightResult RoyaleFightSim::simulate(const RoyaleSeat& seat_a, const RoyaleSeat& seat_b, int64_t seed_value,
                                     const std::shared_ptr<const CombatCatalog>& catalog,
                                     const std::vector<CombatActionRecord>& recorded_actions) {
  FightRun run(seat_a, seat_b, seed_value, catalog, recorded_actions);
  run.advance(-1);
  return run.result();
}

FightResult RoyaleFightSim::resimulate(const Dict& record, const std::shared_ptr<const CombatCatalog>& catalog) {
  // A seat that is not an object is replaced by an empty one, so simulate() gets an object for
  // both sides whatever the record holds.
  auto seat = [&record](const char* key) {
    const Dict& s = dict::get(record, key);
    return s.is_object() ? s : Dict::object();
  };
  // The order of the record is kept, as these actions are replayed in sequence before the bots
  // decide anything.
  std::vector<CombatActionRecord> actions;
  for (const Dict& a : dict_arr(record, "actions")) actions.push_back(a);
  return simulate(seat("seat_a"), seat("seat_b"), seed_of(dict::get(record, "seed")), catalog, actions);
}
