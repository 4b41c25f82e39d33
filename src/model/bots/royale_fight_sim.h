#pragma once
// Headless two-seat fights and the plain board records they are made of.
// A BoardRow is one unit of a board outside the combat model; a RoyaleSeat is
// one side of a headless fight. Both are also the wire form of the server's
// bot-fight jobs, so their keys are read exactly as written. Every conversion
// copies, so a seat never shares data with a live board.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"
#include "model/match/fight_sides.h"

class CombatCatalog;
struct FightResult;

using BoardRow = Dict;
using RoyaleSeat = Dict;
// One text part per event, joined with "|"; what the game server compares.
using EventFingerprint = std::string;

class RoyaleFightSim {
 public:
  // The most actions one fight makes before it is closed.
  static constexpr int MAX_STEPS = FightSides::DEFAULT_MOVE_CAP;
  // Mixing constants of the per-decision bot seed. Whatever re-runs these
  // fights to check them must use the very same values.
  static constexpr int64_t STEP_SEED_MULTIPLIER = 0x9E3779B1LL;  // 32-bit, odd
  static constexpr int64_t STEP_SEED_MIX = 0x5BD1E9LL;           // 24-bit

  // A unit of the row's card with the row's values, not placed; nothing for a
  // row without a card id or whose card is unknown.
  static std::optional<CombatUnit> unit_from_board_row(const BoardRow& row, const CombatCatalog* catalog);
  // One row per living unit of the side, left to right.
  static std::vector<BoardRow> board_rows_from_state(const CombatState& state, int side);
  // Fills one side of a state that has not begun.
  static void _populate_side(CombatState& state, int side, const RoyaleSeat& seat,
                             const std::shared_ptr<const CombatCatalog>& catalog);

  // A fresh state with the catalogue and seed, side A then side B filled.
  static CombatState build_state(const RoyaleSeat& seat_a, const RoyaleSeat& seat_b, int64_t seed_value,
                                 const std::shared_ptr<const CombatCatalog>& catalog);
  // Seeds travel as decimal text in records; any other value is converted.
  static int64_t seed_of(const Dict& raw);
  // The seed of the bot's generator for the decision at action index step.
  static int64_t ai_step_seed(int64_t fight_seed, int64_t step);
  static EventFingerprint fingerprint_events(const std::vector<Dict>& events);

  // A fight run to its end in one call. The catalogue is the shared fight
  // catalogue; recorded actions are replayed first, the bots decide the rest.
  static FightResult simulate(const RoyaleSeat& seat_a, const RoyaleSeat& seat_b, int64_t seed_value,
                              const std::shared_ptr<const CombatCatalog>& catalog,
                              const std::vector<CombatActionRecord>& recorded_actions = {});
  // simulate() of a recorded fight: its "seat_a", "seat_b", "seed" and "actions".
  static FightResult resimulate(const Dict& record, const std::shared_ptr<const CombatCatalog>& catalog);
};
