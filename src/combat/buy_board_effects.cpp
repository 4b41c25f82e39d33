/*
 * Turns stat text into number pairs and narrows unit lists by a filter rule.
 */
#include "combat/buy_board_effects.h"

#include <charconv>
#include <climits>

#include "combat/combat_effects.h"
#include "combat/combat_engine.h"
#include "combat/combat_unit.h"
#include "core/text.h"

namespace {

// Succeeds only if the entire text is a number that fits an int: "3x" stops before the end and is
// refused. On failure the output is left untouched.
bool whole_number(const std::string& s, int& out) {
  if (s.empty()) return false;
  long long v = 0;
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || ptr != end || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// "+2/+3" is stripped to "2/3" and gives {2, 3}; "4" or "2/x" gives {value, value}. The plus signs
// must go because from_chars does not accept them.
std::pair<int, int> BuyBoardEffects::stat_pair(const std::string& payload, int value) {
  std::string s;
  for (char c : text::trim(payload))
    if (c != '+' && c != ' ' && c != '\t') s += c;
  if (s.find('/') == std::string::npos) return {value, value};
  const std::vector<std::string> parts = text::split(s, '/');
  int a = 0, h = 0;
  if (parts.size() == 2 && whole_number(parts[0], a) && whole_number(parts[1], h)) return {a, h};
  return {value, value};
}

// A blank rule keeps every unit; otherwise matches keep their input order.
std::vector<CombatUnit*> BuyBoardEffects::filter_units(const std::vector<CombatUnit*>& units, const CombatUnit* source,
                                                       const std::string& rule) {
  if (text::trim(rule).empty()) return units;
  std::vector<CombatUnit*> out;
  for (CombatUnit* unit : units)
    if (CombatEffects::unit_matches(unit, source, rule)) out.push_back(unit);
  return out;
}

Dict BuyBoardEffects::fed_ticket(CombatEngine&, const CombatUnit*) { return Dict::object(); }

void BuyBoardEffects::fed_return(CombatEngine&, const Dict&) {}

void BuyBoardEffects::apply_random_mutation(CombatEngine&, CombatUnit*) {}
