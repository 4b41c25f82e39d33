#pragma once
// A fight's sides in their record form: each board unit as a card row (the
// card with the board's attack, health, statuses, stacks, tags and poison)
// and each hero as a seat record. A royale's fights open from these records,
// the ones its fight log keeps, whether the fight is hosted by the match
// model (the live fight) or fought on a worker (a side fight): one opening
// for both, so a recorded fight replays from its record.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"

class CombatCatalog;
class MatchModel;
struct SeatState;

namespace FightRows {

using Row = Dict;
using SeatRecord = Dict;

// A unit of the row's card with the row's values, not placed; nothing for a
// row without a card id or whose card is unknown.
std::optional<CombatUnit> unit_from_row(const Row& row, const CombatCatalog* catalog);
// One row per living unit of the side, left to right.
std::vector<Row> rows_from_state(const CombatState& state, int side);
// Fills one side of a state that has not begun from a seat record.
void populate_side(CombatState& state, int side, const SeatRecord& seat,
                   const std::shared_ptr<const CombatCatalog>& catalog);
// A fresh state with the catalogue and seed, side A then side B filled.
CombatState build_state(const SeatRecord& seat_a, const SeatRecord& seat_b, int64_t seed,
                        const std::shared_ptr<const CombatCatalog>& catalog);
// The seat's record as a fight opens from it: its board's rows, its hero's
// hit points and id, gold, tally and passives (not yet named nor marked a ghost).
SeatRecord seat_record(const MatchModel& model, const SeatState& seat);

// A fight's event fingerprint, one text part per event joined with "|"
// (what the game server compares): the event's part appended; `parts`
// counts the parts written so far.
void add_fingerprint(std::string& out, size_t& parts, const Dict& event);
std::string fingerprint(const std::vector<Dict>& events);

}  // namespace FightRows
