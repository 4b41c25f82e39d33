/*
 * Turns a fight description in JSON into a FightSpec and rejects bad input with a message that
 * names the exact place. Control runs from load_file through from_dict to _read_side and
 * _read_unit, and the first failure is passed straight back up, with the file path put in front.
 * check_content is a separate, later step: it needs a filled spec and the loaded hero and card
 * databases. After a failed read the spec may be partly filled, so it should be used only when the
 * Result is ok.
 */
#include "fight_spec.h"

#include <cmath>
#include <set>

#include "core/file_io.h"
#include "core/text.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"

namespace {

// A JSON whole number (not a float, not a bool) within [lo, hi].
bool whole_in_range(const Dict& v, int64_t lo, int64_t hi, int64_t& out) {
  // The number's stored type decides, so 3.0 is refused although its value is whole.
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      const uint64_t u = v.get<uint64_t>();
      // Checked before the cast, since a value such as 9223372036854775808 would otherwise turn
      // negative and could pass the range test.
      if (u > static_cast<uint64_t>(INT64_MAX)) return false;
      out = static_cast<int64_t>(u);
    } else {
      out = v.get<int64_t>();
    }
    return out >= lo && out <= hi;
  }
  return false;
}

// Wording for error messages. Integers are tested before is_number, which is true for them as
// well.
std::string json_kind(const Dict& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "a boolean";
  if (v.is_number_integer()) return "a whole number";
  if (v.is_number()) return "a fractional number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "an array";
  return "an object";
}

}  // namespace

bool FightSpec::is_policy(const std::string& name) {
  return name == POLICY_FIRST || name == POLICY_RANDOM || is_bot_policy(name);
}

bool FightSpec::is_bot_policy(const std::string& name) {
  return name == POLICY_EASY || name == POLICY_NORMAL || name == POLICY_HARD;
}

// The spec is left untouched when the file can't be read or parsed, because only from_dict writes
// to it.
FightSpec::Result FightSpec::load_file(const std::string& path) {
  FileReadResult file = FileIO::read(path);
  if (!file.exists) return _fail(text::fmt("%s: no such file", {path}));
  if (!file.ok) return _fail(text::fmt("%s: cannot read the file (errno %d)", {path, std::to_string(file.error)}));
  Dict data;
  std::string error;
  if (!parse_dict(file.data, data, error)) return _fail(text::fmt("%s: malformed JSON: %s", {path, error}));
  Result r = from_dict(data);
  if (!r.ok) r.error = path + ": " + r.error;
  return r;
}

// The spec is reset to defaults once the input is known to be an object, so reading a second fight
// into the same spec does not append to the units of the first.
FightSpec::Result FightSpec::from_dict(const Dict& data) {
  if (!data.is_object()) return _fail("the fight must be a JSON object, not " + json_kind(data));
  *this = FightSpec();
  if (dict::has(data, "seed")) {
    const Dict& seed_v = dict::get(data, "seed");
    // The range is the whole of int64_t, so an integer fails here only when it is too large for
    // the signed type.
    if (!whole_in_range(seed_v, INT64_MIN, INT64_MAX, seed)) {
      // A whole number past the 64-bit range reads as an unsigned or as a
      // fraction; say what is wrong with it rather than what kind it is.
      const double d = seed_v.is_number_float() ? seed_v.get<double>() : 0.0;
      // Example: 1e20 is stored as a float and is reported as beyond the range, while 1.5 falls
      // through to the message about a fractional number.
      const bool whole = seed_v.is_number_integer() || (std::isfinite(d) && std::abs(d) >= 9.2e18);
      if (whole) return _fail("seed: " + seed_v.dump() + " is beyond the 64-bit range");
      return _fail("seed: must be a whole number, not " + json_kind(seed_v));
    }
  }
  // Both sides are required, and side "a" is read first, so its errors are reported before those
  // of "b".
  for (int side = 0; side < 2; ++side) {
    const std::string name = side_name(side);
    if (!dict::has(data, name)) return _fail(text::fmt("missing side \"%s\"", {name}));
    Result r = _read_side(dict::get(data, name), name, sides[side]);
    if (!r.ok) return r;
  }
  return {true, ""};
}

FightSpec::Result FightSpec::_read_side(const Dict& data, const std::string& name, FightSideSpec& out) {
  if (!data.is_object()) return _fail(name + ": must be an object, not " + json_kind(data));
  const Dict& hero = dict::get(data, "hero");
  if (!hero.is_string() || text::trim(hero.get<std::string>()).empty()) return _fail(name + ".hero: must be a hero id");
  out.hero = text::trim(hero.get<std::string>());

  // Optional: without the key the side keeps the default policy "first".
  if (dict::has(data, "policy")) {
    const Dict& policy = dict::get(data, "policy");
    if (!policy.is_string() || !is_policy(policy.get<std::string>()))
      return _fail(name + ".policy: must be \"first\", \"random\", \"easy\", \"normal\" or \"hard\"");
    out.policy = policy.get<std::string>();
  }

  const Dict& units = dict::get(data, "units");
  // The key is required, but an empty array passes and gives a side with no units.
  if (!dict::has(data, "units")) return _fail(name + ".units: missing");
  if (!units.is_array()) return _fail(name + ".units: must be an array, not " + json_kind(units));
  if (units.size() > static_cast<size_t>(BOARD_SLOTS))
    return _fail(text::fmt("%s.units: %d units do not fit on a board of %d slots",
                           {name, std::to_string(units.size()), std::to_string(BOARD_SLOTS)}));
  // Slots claimed explicitly on this side; each side has its own set.
  std::set<int> taken;
  for (size_t i = 0; i < units.size(); ++i) {
    const std::string where = text::fmt("%s.units[%d]", {name, std::to_string(i)});
    FightUnitSpec unit;
    Result r = _read_unit(units[i], where, unit);
    if (!r.ok) return r;
    // Units without a slot keep -1 and skip this test, so several may leave it out. With slot 3
    // given twice, the second insert reports false and the read fails.
    if (unit.slot >= 0 && !taken.insert(unit.slot).second)
      return _fail(text::fmt("%s.slot: slot %d is already taken", {where, std::to_string(unit.slot)}));
    out.units.push_back(std::move(unit));
  }
  return {true, ""};
}

FightSpec::Result FightSpec::_read_unit(const Dict& data, const std::string& where, FightUnitSpec& out) {
  if (!data.is_object()) return _fail(where + ": must be an object, not " + json_kind(data));
  const Dict& card = dict::get(data, "card");
  if (!card.is_string() || text::trim(card.get<std::string>()).empty())
    return _fail(where + ".card: must be a card id");
  out.card = text::trim(card.get<std::string>());

  int64_t n = 0;
  if (dict::has(data, "slot")) {
    const Dict& slot = dict::get(data, "slot");
    // Tested apart from the range so that "2" in quotes is called a string, while 8 gets the
    // message "out of range 0..7".
    if (!slot.is_number_integer()) return _fail(where + ".slot: must be a whole number, not " + json_kind(slot));
    if (!whole_in_range(slot, 0, BOARD_SLOTS - 1, n))
      return _fail(
          text::fmt("%s.slot: %s is out of range 0..%d", {where, slot.dump(), std::to_string(BOARD_SLOTS - 1)}));
    out.slot = static_cast<int>(n);
  }
  struct Stat {
    const char* key;
    int64_t min;
    std::optional<int>* field;
  };
  // Attack may be 0 but health starts at 1, so "health": 0 is refused. A missing key leaves the
  // optional empty, which keeps "no override" distinct from an override of 0.
  for (const Stat& stat : {Stat{"attack", 0, &out.attack}, Stat{"health", 1, &out.health}}) {
    if (!dict::has(data, stat.key)) continue;
    const Dict& v = dict::get(data, stat.key);
    if (!v.is_number_integer())
      return _fail(text::fmt("%s.%s: must be a whole number, not %s", {where, std::string(stat.key), json_kind(v)}));
    if (!whole_in_range(v, stat.min, MAX_STAT, n))
      return _fail(text::fmt("%s.%s: %s is out of range %d..%d", {where, std::string(stat.key), v.dump(),
                                                                  std::to_string(stat.min), std::to_string(MAX_STAT)}));
    *stat.field = static_cast<int>(n);
  }
  return {true, ""};
}

// Expects a spec that was read successfully. It changes nothing and stops at the first unknown
// name, checking each side's hero before its units.
FightSpec::Result FightSpec::check_content(const HeroDatabase& heroes, const CardDatabase& cards) const {
  for (int side = 0; side < 2; ++side) {
    const std::string name = side_name(side);
    const FightSideSpec& spec = sides[side];
    const HeroEntry hero = heroes.get_hero(spec.hero);
    // An unknown id is recognised by an entry that is not an object or is empty.
    if (!hero.is_object() || hero.empty()) return _fail(text::fmt("%s.hero: unknown hero '%s'", {name, spec.hero}));
    for (size_t i = 0; i < spec.units.size(); ++i) {
      const std::string where = text::fmt("%s.units[%d].card", {name, std::to_string(i)});
      CardPtr card = cards.get_card(spec.units[i].card);
      if (!card) return _fail(text::fmt("%s: unknown card '%s'", {where, spec.units[i].card}));
      // The card exists, but a consumable can't be a unit, so it gets its own message.
      if (card->is_consumable)
        return _fail(text::fmt("%s: '%s' is a consumable and cannot stand on a board", {where, spec.units[i].card}));
    }
  }
  return {true, ""};
}
