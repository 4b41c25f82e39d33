// The four qualifiers an ability may carry, worded from the same small
// languages the fight evaluates: conditions and use limits, filter rules and
// per-count tokens.
#include <algorithm>

#include "core/dict.h"
#include "core/text.h"
#include "model/data/ability_text.h"
#include "model/data/status_catalog.h"

namespace {

std::string quoted(const std::string& name) { return "«" + name + "»"; }

// Pieces of a "+"-joined id list, trimmed, empty ones dropped.
std::vector<std::string> id_list(const std::string& ids) {
  std::vector<std::string> out;
  for (const std::string& piece : text::split(ids, '+')) {
    std::string id = text::trim(piece);
    if (!id.empty()) out.push_back(std::move(id));
  }
  return out;
}

// Only the first colon counts, so "adjacent:tag:poison" leaves "tag:poison". Without a colon, find
// gives npos and adding 1 wraps to 0, so the whole token comes back instead of substr throwing.
std::string after_colon(const std::string& token) { return token.substr(token.find(':') + 1); }

}  // namespace

// ---- conditions and limits ----

std::string AbilityText::condition_text(const std::string& condition) const {
  const std::string trimmed = text::trim(condition);
  // Splitting at the first colon only lets an argument hold colons of its own:
  // "ally_alive:faction:humans" gives the kind "ally_alive" and the filter rule "faction:humans".
  const size_t colon = trimmed.find(':');
  const std::string kind = trimmed.substr(0, colon);
  const std::string argument = colon == std::string::npos ? "" : trimmed.substr(colon + 1);

  // This kind needs no argument, so it has to be answered before the check below turns away
  // conditions without one.
  if (kind == "stealth_strike") return _say("ability.condition.stealth_strike", Dict::object(), "Out of Invisibility");
  // Use limits travel in the same condition string but are worded by limit_text, so they give
  // nothing here.
  if (text::trim(argument).empty() || kind.empty() || kind == "limit") return "";

  Dict params = Dict::object();
  if (kind == "ally_alive") {
    // The argument is a filter rule in its own right, so it is worded token by token just as
    // filter_text does it, only without the surrounding phrase.
    params["list"] = text::join(filter_names(argument), ", ");
    return _say("ability.condition.ally_alive", params, condition);
  }
  if (kind == "cards") {
    std::vector<std::string> names;
    for (const std::string& id : id_list(argument)) names.push_back(unit_name(id));
    params["names"] = text::join(names, ", ");
    return _say("ability.condition.cards", params, condition);
  }
  const std::string n_text = text::trim(argument);
  // The phrase shows the argument as it was written, while the number read from it goes to _say
  // separately as the count.
  params["n"] = n_text;
  const int64_t n = _loose_int(n_text);
  return _say("ability.condition." + kind, params, condition, &n);
}

std::string AbilityText::limit_text(const std::string& condition) const {
  // The form is limit:count:scope with an optional group. "limit:2:round:fire" gives n = 2, scope
  // "round", a shared limit and the key "ability.limit.round_n".
  std::vector<std::string> parts = text::split(text::lower(text::trim(condition)), ':');
  for (std::string& part : parts) part = text::trim(part);
  int n = 0;
  // A count that is not a strict integer makes the whole limit wordless, as do missing parts or
  // another leading word.
  if (parts.size() < 3 || parts[0] != "limit" || !_strict_int(parts[1], n)) return "";
  // Anything other than "round" in the third part is worded as a limit per combat.
  const std::string scope = parts[2] == "round" ? "round" : "combat";
  // The group that shares the limit is never named, only that it is shared.
  const bool shared = parts.size() >= 4 && !parts[3].empty();
  Dict params = Dict::object();
  params["n"] = n;
  params["shared"] = shared ? _say("ability.limit.shared", Dict::object(), " — shared by such abilities") : "";
  const int64_t count = n;
  // Counts above 1 use the "_n" key, so "limit:1:combat" reads "ability.limit.combat" and
  // "limit:3:combat" reads "ability.limit.combat_n".
  return _say("ability.limit." + scope + (n > 1 ? "_n" : ""), params, condition, &count);
}

// ---- filters ----

std::vector<std::string> AbilityText::filter_names(const std::string& rule) const {
  std::vector<std::string> names;
  // Tokens keep the order of the rule. One that matches no branch below adds nothing, so a rule
  // made only of unknown tokens gives an empty list.
  for (const std::string& piece : text::split(rule, ',')) {
    std::string token = text::lower(text::trim(piece));
    if (token.empty()) continue;
    // Both spellings of a forbidden tag share one branch below: "!tag:poison" loses its first five
    // characters and becomes "no_tag:poison".
    if (text::starts_with(token, "!tag:")) token = "no_tag:" + token.substr(5);
    // Taken before the token's kind is known. For words without a colon it is the whole token, and
    // their branches do not use it.
    const std::string rest = after_colon(token);
    Dict params = Dict::object();
    if (token == "ally") {
      names.push_back(_say("ability.filter.ally", params, "your creatures"));
    } else if (token == "enemy") {
      names.push_back(_say("ability.filter.enemy", params, "enemy creatures"));
    } else if (token == "adjacent") {
      names.push_back(_say("ability.filter.adjacent", params, "next to it"));
    } else if (text::starts_with(token, "faction:")) {
      names.push_back(_faction_name(rest));
    } else if (text::starts_with(token, "tag:")) {
      names.push_back(quoted(StatusCatalog::display_name(_i18n, StatusCatalog::badge_key(rest))));
    } else if (text::starts_with(token, "no_tag:")) {
      const std::string key = StatusCatalog::badge_key(rest);
      // A status may have a negative wording of its own under its key. Only when none is found
      // does the general phrase with the status name step in.
      std::string own = _find("ability.filter.no_tag." + key, params);
      if (own.empty()) {
        params["name"] = StatusCatalog::display_name(_i18n, key);
        own = _say("ability.filter.no_tag", params, "ability.filter.no_tag");
      }
      names.push_back(own);
    } else if (text::starts_with(token, "card:")) {
      names.push_back(quoted(unit_name(rest)));
    } else if (text::starts_with(token, "!card:")) {
      params["name"] = unit_name(rest);
      names.push_back(_say("ability.filter.not_card", params, "ability.filter.not_card"));
    } else if (text::starts_with(token, "max_tier:")) {
      params["tier"] = rest;
      names.push_back(_say("ability.filter.max_tier", params, "ability.filter.max_tier"));
    }
  }
  return names;
}

std::string AbilityText::filter_text(const std::string& rule) const {
  const std::vector<std::string> names = filter_names(rule);
  // Returning early keeps an empty rule, or one with no known token, from showing as a phrase with
  // nothing in its list.
  if (names.empty()) return "";
  Dict params = Dict::object();
  params["list"] = text::join(names, ", ");
  return _say("ability.filter", params, "(only: {list})");
}

// ---- per-counts ----

std::string AbilityText::per_text(const std::string& per) const {
  // Lowercasing the whole token makes the comparisons below independent of case, but it also means
  // that ids and faction names taken from it arrive in lower case.
  const std::string token = text::lower(text::trim(per));
  if (token.empty()) return "";
  Dict params = Dict::object();

  if (token == "elements") return _say("ability.per.elements", params, "for each different element on your board");
  if (token == "keywords") return _say("ability.per.keywords", params, "for each different keyword on your board");
  if (token == "ally") return _say("ability.per.ally", params, "for each other creature of yours");
  // These words have no English phrase here: the translation key itself is handed over as the
  // fallback.
  for (const char* bare : {"fusion_shared", "fusion_distinct", "fusion_keywords", "own_elements"}) {
    if (token == bare) return _say("ability.per." + token, params, "ability.per." + token);
  }

  // The name serves twice: with a colon it is the prefix looked for in the token, and it is also
  // the end of the translation key. A new counter of the same shape needs only a row in the table.
  struct Counter {
    const char* name;
    const char* fallback;
  };
  static const Counter COUNTERS[] = {
      {"fallen", "for every {value} of your fallen creatures"},
      {"blood", "for every {value} blood your hero spilled"},
      {"heart", "for every {value} Heart charges"},
  };
  for (const Counter& counter : COUNTERS) {
    const std::string prefix = std::string(counter.name) + ":";
    if (!text::starts_with(token, prefix)) continue;
    // What follows the prefix is a step and an optional cap. "fallen:3:2" leaves "3" and "2",
    // worded in the fallback as "for every 3 of your fallen creatures, at most 2 times".
    const std::vector<std::string> rest = text::split(token.substr(prefix.size()), ':');
    // A step of zero or less is worded as 1.
    const int64_t step = std::max(1, _loose_int(rest[0]));
    params["value"] = step;
    std::string phrase = _say("ability.per." + std::string(counter.name), params, counter.fallback, &step);
    // A missing cap counts as 0, and a cap of 0 or below adds no closing phrase.
    const int64_t cap = rest.size() > 1 ? _loose_int(rest[1]) : 0;
    if (cap > 0) {
      Dict max_params = Dict::object();
      max_params["max"] = cap;
      // The cap is a phrase of its own because step and cap each need to be passed to _say as a
      // count: the first call took the step, this one takes the cap.
      phrase += _say("ability.per.max", max_params, ", at most {max} times", &cap);
    }
    return phrase;
  }

  if (text::starts_with(token, "cards:")) {
    std::vector<std::string> names;
    for (const std::string& id : id_list(after_colon(token))) names.push_back(unit_name(id));
    params["names"] = text::join(names, ", ");
    return _say("ability.per.cards", params, "for each other one of them on your board: {names}");
  }
  if (text::starts_with(token, "adjacent:")) {
    // Removing the first prefix leaves a nested rule, so "adjacent:faction:humans" becomes
    // "faction:humans" and a second after_colon yields the name.
    const std::string rule = text::trim(after_colon(token));
    if (text::starts_with(rule, "tag:")) {
      params["name"] = StatusCatalog::display_name(_i18n, StatusCatalog::badge_key(after_colon(rule)));
      return _say("ability.per.adjacent_tag", params, "for each neighbour with {name}");
    }
    if (text::starts_with(rule, "faction:")) {
      params["name"] = _faction_name(text::trim(after_colon(rule)));
      return _say("ability.per.adjacent_faction", params, "for each {name} neighbour");
    }
    // Any other rule after "adjacent:", an empty one included, is worded as plain neighbours.
    return _say("ability.per.adjacent", params, "for each neighbour");
  }
  if (text::starts_with(token, "gold:")) {
    const std::vector<std::string> rest = text::split(after_colon(token), ':');
    const int64_t step = std::max(1, _loose_int(rest[0]));
    const int64_t cap = rest.size() > 1 ? _loose_int(rest[1]) : 0;
    params["value"] = step;
    // Unlike the counters above, a capped gold count is one whole sentence under its own key.
    // "gold:5:3" gives step 5 and cap 3, and the cap rather than the step is passed as the count.
    if (cap > 0) {
      params["max"] = cap;
      return _say("ability.per.gold_max", params, "for every {value} gold you have, at most {max} times", &cap);
    }
    return _say("ability.per.gold", params, "for every {value} gold you have", &step);
  }
  if (text::starts_with(token, "faction:")) {
    params["name"] = _faction_name(text::trim(after_colon(token)));
    return _say("ability.per.faction", params, "for each other {name} creature you have");
  }
  if (text::starts_with(token, "tag:")) {
    params["name"] = StatusCatalog::display_name(_i18n, StatusCatalog::badge_key(after_colon(token)));
    return _say("ability.per.tag", params, "for each other creature of yours with {name}");
  }
  if (text::starts_with(token, "card:")) {
    params["name"] = unit_name(text::trim(after_colon(token)));
    return _say("ability.per.card", params, "for each other {name} you have");
  }
  // An unknown token gives no text, the same answer as an empty one.
  return "";
}
