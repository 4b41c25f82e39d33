/*
 * Gathers the candidates in catalogue order, then picks one by index with the caller's generator,
 * so the same catalogues and generator state give the same bot. A forced choice that is accepted
 * returns before any draw. The hero pool compares its faction argument as given, so it needs a
 * resolved id such as the faction choice returns.
 */
#include "model/royale/royale_seating.h"

#include <algorithm>

#include "core/dict.h"
#include "core/log.h"
#include "core/text.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"

std::vector<std::string> RoyaleSeating::faction_options(const FactionDatabase* factions) {
  std::vector<std::string> out;
  const FactionDatabase& db = FactionDatabase::or_builtin(factions);
  for (const Dict& entry : db.get_selectable_factions()) {
    const std::string id = db.resolve_id(text::trim(dict_str(entry, "id", "")));
    if (id.empty() || id == FactionDatabase::NEUTRAL_ID) continue;
    // Two entries may resolve to one id; kept twice, that faction would be drawn twice as often.
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

std::string RoyaleSeating::bot_faction(const std::string& player_faction, const std::string& forced,
                                       const FactionDatabase* factions, DetRng& rng) {
  const std::string wanted = text::trim(forced);
  if (!wanted.empty()) return FactionDatabase::resolve_in(factions, wanted);
  const std::string own = FactionDatabase::resolve_in(factions, player_faction);
  const std::vector<std::string> options = faction_options(factions);
  std::vector<std::string> others;
  for (const std::string& id : options)
    if (id != own) others.push_back(id);
  // When the player's faction is the sole option, the bot mirrors it.
  const std::vector<std::string>& from = others.empty() ? options : others;
  if (!from.empty()) return from[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(from.size()) - 1))];
  return own.empty() ? "humans" : own;
}

std::string RoyaleSeating::bot_hero(const std::string& forced, const std::string& faction, const HeroDatabase* heroes,
                                    const FactionDatabase* factions, DetRng& match_rng) {
  if (!heroes) return "";
  const std::vector<HeroData> all = heroes->get_all_hero_data();
  const std::string wanted = text::trim(forced);
  if (!wanted.empty()) {
    // A forced hero may be story_only, unlike those drawn from the pool.
    for (const HeroData& h : all)
      if (h.id == wanted) return h.id;
    Log::warning(text::fmt("HeroDatabase: no hero '%s'; the bot plays a hero of its faction.", {wanted}));
  }
  std::vector<std::string> pool;
  if (!faction.empty())
    for (const HeroData& h : all)
      if (!h.id.empty() && !h.story_only && FactionDatabase::resolve_in(factions, h.faction) == faction)
        pool.push_back(h.id);
  if (pool.empty())
    for (const HeroData& h : all)
      if (!h.id.empty() && !h.story_only) pool.push_back(h.id);
  if (pool.empty()) return "";
  // A pool of one still spends a draw, and with five heroes a raw value of 13 gives index 3. The
  // empty pool must return first, or the modulo would divide by zero.
  return pool[static_cast<size_t>(match_rng.next_u32() % pool.size())];
}
