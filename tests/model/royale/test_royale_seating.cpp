// Who the bots of a royale are (factions against the player's, heroes of their
// own faction), what hard bots learn of their rivals at each pairing, and the
// final places of every seat.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/log.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/royale/royale_names.h"
#include "model/match/match_streams.h"
#include "model/royale/royale_seating.h"
#include "royale_support.h"

using namespace royale_test;

namespace {

std::string faction_of_hero(const std::string& hero_id) {
  for (const HeroData& h : catalogs().heroes->get_all_hero_data())
    if (h.id == hero_id) return catalogs().factions->resolve_id(h.faction);
  return "";
}

RoyaleConfig config_with(int seats, uint64_t seed, const Dict& extra) {
  Dict raw{{"player_count", seats}, {"match_seed", seed}};
  for (auto it = extra.begin(); it != extra.end(); ++it) raw[it.key()] = it.value();
  RoyaleConfig c = RoyaleConfig::from_dict(raw);
  c.log_path.clear();
  return c;
}

}  // namespace

TEST(RoyaleSeating, ABotsFactionIsItsSeatsOrOneAgainstThePlayers) {
  const FactionDatabase* db = catalogs().factions;
  DetRng rng = MatchStreams::stream(5, StreamKind::FACTION, 1);
  // Forced factions resolve through the catalogue; an unknown one stays as given.
  EXPECT_EQ(RoyaleSeating::bot_faction("humans", "Humans", db, rng), "humans");
  EXPECT_EQ(RoyaleSeating::bot_faction("humans", "  Goblins ", db, rng), "Goblins");
  // The player's faction in its older spelling is still the player's.
  std::set<std::string> drawn;
  for (int i = 0; i < 200; ++i) drawn.insert(RoyaleSeating::bot_faction("Humans", "", db, rng));
  EXPECT_EQ(drawn.count("humans"), 0u);
  EXPECT_EQ(drawn.size(), RoyaleSeating::faction_options(db).size() - 1);

  struct Case {
    std::vector<Dict> factions;
    std::string player;
    std::string expected;
  } cases[] = {
      // Only the player's faction is selectable: the bots share it.
      {{Dict{{"id", "humans"}}, Dict{{"id", "undeads"}, {"selectable", false}}}, "Humans", "humans"},
      // Nothing selectable but the neutral one: the player's own.
      {{Dict{{"id", "neutral"}}}, "evolphs", "evolphs"},
      // And without a player faction either: humans.
      {{Dict{{"id", "neutral"}}}, "", "humans"},
  };
  for (const Case& c : cases) {
    FactionDatabase small;
    small.set_factions(c.factions);
    EXPECT_EQ(RoyaleSeating::bot_faction(c.player, "", &small, rng), c.expected) << c.player;
  }
}

TEST(RoyaleSeating, ABotsHeroIsOfItsFactionAndAnUnknownForcedHeroFallsBackToOne) {
  const HeroDatabase* heroes = catalogs().heroes;
  const FactionDatabase* factions = catalogs().factions;
  const std::vector<HeroData> all = heroes->get_all_hero_data();
  ASSERT_FALSE(all.empty());
  const std::string known = all.back().id;
  DetRng rng = MatchStreams::stream(9, StreamKind::ROYALE, 0);
  const uint32_t state = rng.state();
  // A forced hero the catalogue holds is taken without a draw.
  EXPECT_EQ(RoyaleSeating::bot_hero(known, "undeads", heroes, factions, rng), known);
  EXPECT_EQ(rng.state(), state);
  for (const std::string& faction : RoyaleSeating::faction_options(factions)) {
    for (const std::string& forced : {std::string(), std::string("no_such_hero")}) {
      const std::string hero = RoyaleSeating::bot_hero(forced, faction, heroes, factions, rng);
      EXPECT_EQ(faction_of_hero(hero), faction) << faction << " " << forced;
    }
  }
  // The unknown id is named in the log, so a set-up that asked for it can be mended.
  {
    LogCapture capture;
    EXPECT_FALSE(RoyaleSeating::bot_hero("hero_gone", "humans", heroes, factions, rng).empty());
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "HeroDatabase: no hero 'hero_gone'; the bot plays a hero of its faction."));
  }
  // A faction without heroes takes any hero; no catalogue gives none.
  EXPECT_FALSE(RoyaleSeating::bot_hero("", "goblins", heroes, factions, rng).empty());
  EXPECT_EQ(RoyaleSeating::bot_hero("", "humans", nullptr, factions, rng), "");
}

TEST(RoyaleSeating, EveryBotOfAFullRoyalePlaysAHeroOfItsFactionAgainstThePlayers) {
  OfflineRoyale r(config_with(100, 31, Dict{{"player_faction", "Humans"}}), catalogs(), {});
  EXPECT_EQ(r.model().seat(0).faction, "humans");
  std::set<std::string> factions;
  for (int s = 1; s < r.model().seat_count(); ++s) {
    const SeatState& seat = r.model().seat(s);
    EXPECT_NE(seat.faction, "humans") << s;
    EXPECT_EQ(faction_of_hero(seat.hero.hero_id), seat.faction) << s << " " << seat.hero.hero_id;
    factions.insert(seat.faction);
  }
  EXPECT_GT(factions.size(), 1u);
  // The same seed seats the same heroes.
  OfflineRoyale again(config_with(100, 31, Dict{{"player_faction", "Humans"}}), catalogs(), {});
  for (int s = 1; s < r.model().seat_count(); ++s)
    EXPECT_EQ(again.model().seat(s).hero.hero_id, r.model().seat(s).hero.hero_id);
}

TEST(RoyaleSeating, TheFirstBotsForcedHeroAndFactionComeFromTheConfiguration) {
  const std::string hero = catalogs().heroes->get_all_hero_data().front().id;
  const std::string hero_faction = faction_of_hero(hero);
  OfflineRoyale forced(config_with(4, 3, Dict{{"enemy_hero", hero}, {"enemy_faction", hero_faction}}), catalogs(), {});
  EXPECT_EQ(forced.model().seat(1).hero.hero_id, hero);
  EXPECT_EQ(forced.model().seat(1).faction, hero_faction);
  // An id the catalogue lacks: a hero of the bot's faction instead.
  OfflineRoyale unknown(config_with(4, 3, Dict{{"enemy_hero", "no_such_hero"}, {"enemy_faction", "Undeads"}}), catalogs(),
                        {});
  EXPECT_EQ(unknown.model().seat(1).faction, "undeads");
  EXPECT_EQ(faction_of_hero(unknown.model().seat(1).hero.hero_id), "undeads");
}

TEST(RoyaleScouting, EachBotKnowsItsOpponentsBoardAndTheStrongestOtherAfterEveryPairing) {
  RoyaleConfig c = config(10, 77);
  for (RoyaleBotSpec& b : c.bots) b.difficulty = "hard";
  OfflineRoyale r(c, catalogs(), {});
  auto profile_of = [&](const std::string& id) {
    std::vector<const CombatUnit*> units;
    for (const CombatUnit& u : r.model().seat(r.seat_of(id)).board) units.push_back(&u);
    return AIPolicy::giant_profile(units);
  };
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(to_combat(r));
    r.end_focus_fight(live_fight(r));
    while (r.awaiting_round_end()) {
      r.tick();
      r.wait_for_tasks();
    }
    ASSERT_TRUE(r.is_active());
  }
  // The boards the pairing saw are the boards now (the next turns have not
  // begun); the strongest are ordered by total health, then by id.
  std::vector<std::string> order;
  for (int s = 0; s < r.model().seat_count(); ++s)
    if (r.model().seat(s).alive) order.push_back(r.participant_id(s));
  std::sort(order.begin(), order.end(), [&](const std::string& x, const std::string& y) {
    const int tx = profile_of(x).total, ty = profile_of(y).total;
    return tx != ty ? tx > ty : x < y;
  });
  ASSERT_GT(profile_of(order.front()).total, 0);
  int checked = 0;
  for (const RoyalePair& p : r.current_pairs()) {
    for (const auto& [self, rival] : {std::pair{p.a, p.b_real}, std::pair{p.b_real, p.a}}) {
      if (self == OfflineRoyale::PLAYER_ID || (p.is_ghost && self == p.b_real)) continue;
      std::vector<GiantProfile> expected{profile_of(rival)};
      const std::string strongest = order.front() == self ? order[1] : order.front();
      if (strongest != rival) expected.push_back(profile_of(strongest));
      EXPECT_EQ(r.rivals_of(self), expected) << self;
      ++checked;
    }
  }
  EXPECT_GE(checked, 8);
  EXPECT_TRUE(r.rivals_of(OfflineRoyale::PLAYER_ID).empty());
}

TEST(RoyalePlaces, EverySeatOfAWholeRoyaleHasAPlaceOfItsOwn) {
  // Seed 3 ends with the player's fall while one bot still stands: no play-out, the bot wins.
  for (const auto& [seats, seed] : {std::pair{10, 7ull}, std::pair{10, 8ull}, std::pair{30, 5ull}, std::pair{10, 3ull}}) {
    HeadlessRoyale h(config(seats, seed), catalogs(), {});
    h.play_to_end();
    ASSERT_TRUE(h.royale().finished());
    const Dict standings = h.standings_json();
    std::vector<int> places;
    for (const Dict& s : standings["seats"]) places.push_back(dict_int(s, "place", 0));
    std::sort(places.begin(), places.end());
    for (int k = 0; k < seats; ++k) EXPECT_EQ(places[static_cast<size_t>(k)], k + 1) << seats << " seats, seed " << seed;
    EXPECT_EQ(h.royale().place_of(OfflineRoyale::PLAYER_ID), h.royale().player_place());
    // The finale's top names the first places.
    const Dict finale = h.royale().finale().to_dict();
    for (const Dict& top : dict_arr(finale, "top")) {
      bool found = false;
      for (const Dict& s : standings["seats"])
        found = found || (dict_int(s, "place", 0) == dict_int(top, "place", 0) &&
                          RoyaleNames::localized(dict_str(s, "name", ""), nullptr) == dict_str(top, "name", ""));
      EXPECT_TRUE(found) << dict_str(top, "name", "");
    }
  }
}
