/*
 * Turns one rating change record into the line shown for it. A placement text wins when there is
 * one; otherwise the line gives the rating before, the rating after and a signed difference. Texts
 * go through one helper, so a null I18nManager still yields the built-in fallback, and null
 * leagues cost only the league's name and the configured count of placement games.
 */
#include "services/match/online_rating_texts.h"

#include <cmath>
#include <cstdio>

#include "core/dict.h"
#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/data/i18n_manager.h"

namespace {

std::string text(const I18nManager* i18n, const std::string& key, const Dict& values, const std::string& fallback) {
  return i18n ? i18n->t(key, values, fallback) : I18nManager::format(fallback, values);
}

// A number of the change rounded to a whole one; 0 when it is not a number.
int rounded(const Dict& change, const char* key) {
  return static_cast<int>(dict::rounded_in(dict::get(change, key), -sat::LIMIT, sat::LIMIT).value_or(0));
}

}  // namespace

std::string OnlineRatingTexts::kind_of(const Dict& change) {
  const std::string kind = change.is_object() ? dict_str(change, "kind") : "";
  return kind.empty() ? "duel" : kind;
}

std::string OnlineRatingTexts::rating_kind_name(const I18nManager* i18n, const std::string& kind) {
  return text(i18n, "ui.rating.kind." + kind, Dict::object(), kind);
}

std::string OnlineRatingTexts::placement_text(const I18nManager* i18n, const RatingLeagues* leagues,
                                              const Dict& change) {
  if (!change.is_object()) return "";
  // A "placed" of another type reads as absent.
  if (dict::get(change, "placed").is_boolean() && dict::get(change, "placed").get<bool>()) {
    const std::string league = leagues ? leagues->league_label(rounded(change, "after")) : "";
    return text(i18n, "ui.league.placed", Dict{{"league", league}}, "Placed in {league}");
  }
  // The games left are counted on (left + 1): held to what the game counts in.
  const int left = static_cast<int>(dict::whole_in(dict::get(change, "qualifying_left"), 0, sat::LIMIT).value_or(0));
  // Nothing left to play and no "placed" means an empty text, which sends rating_change_text on to
  // the plain numbers.
  if (left <= 0) return "";
  int total = leagues ? leagues->placement_games(kind_of(change)) : 0;
  // Keeps n at 1 or more. With 5 games configured and 2 left the text reads game 3 of 5; with no
  // leagues total is raised from 0 to 3 and it reads game 1 of 3.
  if (total < left + 1) total = left + 1;
  return text(i18n, "ui.league.qualifying_match", Dict{{"n", total - left}, {"total", total}},
              "Placement game {n} of {total}");
}

std::string OnlineRatingTexts::rating_change_text(const I18nManager* i18n, const RatingLeagues* leagues,
                                                  const Dict& change) {
  const std::string kind = rating_kind_name(i18n, kind_of(change));
  const std::string placement = placement_text(i18n, leagues, change);
  if (!placement.empty()) return kind + ": " + placement;
  const int before = rounded(change, "before");
  const int after = rounded(change, "after");
  char delta[16];
  // The plus flag writes the sign of a gain too: 1500 to 1520 gives "+20", and no change gives
  // "+0".
  std::snprintf(delta, sizeof delta, "%+d", sat::sub(after, before));
  return text(i18n, "ui.rating.change", Dict{{"kind", kind}, {"before", before}, {"after", after}, {"delta", delta}},
              "{kind}: {before} → {after} ({delta})");
}
