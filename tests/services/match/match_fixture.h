#pragma once
// One match's services built for a test: the hub, the player state on the
// default rules, the hero holder, the links the later services would fill,
// and a small hero catalogue written to a temporary folder; and the same
// match on manual clocks with cards of the test's own.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/random_source.h"
#include "fake_match_links.h"
#include "model/combat/combat_catalog.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "model/match/rules/game_rules.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/match_links.h"
#include "services/match/player_state.h"

namespace match_test {

inline Dict skill(const std::string& id, const std::string& type, int cost, Dict extra = Dict::object()) {
  Dict s = extra;
  s["id"] = id;
  s["type"] = type;
  s["cost"] = cost;
  return s;
}

inline Dict modifier(const std::string& id, const std::string& effect, int value) {
  Dict extra = Dict::object();
  extra["trigger"] = "MODIFIER";
  extra["effect"] = effect;
  extra["value"] = value;
  return skill(id, "passive", 0, extra);
}

// Two heroes: "knight" (50 HP, a skill tree over three tiers, no comeback of
// its own) and "witch" (30 HP, her own comeback worth 3 from level 2).
inline std::vector<Dict> test_heroes() {
  Dict twin = Dict::object();
  twin["id"] = "knight_strike_combat";
  twin["usable_phase"] = "COMBAT_PHASE";
  Dict strike = skill("knight_strike", "active", 1, {{"usable_phase", "BUY_PHASE"}, {"phase_twin", twin}});
  Dict rally = skill("knight_rally", "active", 1, {{"cooldown_type", "ONCE_PER_TURN"}});
  Dict charge = skill("knight_charge", "active", 2, {{"cooldown_type", "EVERY_OTHER_BUY_PHASE"}});
  Dict guard = skill("knight_guard", "passive", 2, {{"trigger", "MODIFIER"}, {"effect", "SELL_BONUS"}, {"value", 1}});
  Dict banner = skill("knight_banner", "active", 3, Dict::object());
  Dict knight = {{"id", "knight"},
                 {"faction", "humans"},
                 {"max_health", 50},
                 {"skills", {{"tier_1", {strike, rally}}, {"tier_2", {charge, guard}}, {"tier_3", {banner}}}}};
  Dict witch = {{"id", "witch"},
                {"faction", "undeads"},
                {"max_health", 30},
                {"comeback",
                 {{"id", "witch_comeback"}, {"type", "passive"}, {"effect", "COMEBACK_GOLD"}, {"value", 3}}},
                {"skills", {{"tier_1", Dict::array()}}}};
  return {knight, witch};
}

// Rules from a record, every other key at its default (the rules reader
// notes the missing leagues; that is not what these tests look at).
inline GameRules rules_of(const Dict& data) {
  LogCapture quiet;
  return GameRules::from_dict(data);
}

inline GameRules default_rules() { return rules_of(Dict::object()); }

class MatchFixture : public ::testing::Test {
 protected:
  // The seed of a match given none: every run the same.
  RandomSource random{1234};
  // A record written to a file of the test folder.
  void write_file(const QString& name, const Dict& data) {
    QFile f(dir.path() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(data.dump()));
    f.close();
  }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    heroes.save_heroes_array(test_heroes(), (dir.path() + "/heroes.json").toStdString());
    bus = std::make_unique<EventBus>();
    player = std::make_unique<PlayerState>(bus.get());
    player->set_hero_database(&heroes);
    player->start_match(std::make_shared<const GameRules>(default_rules()));
    hero_manager = std::make_unique<HeroManager>(bus.get(), player.get());
    links = std::make_shared<MatchLinks>();
    link_answers.fill(*links);
    player->set_links(links);
    hero_manager->set_links(links);
    player->reset_match_state();
  }

  HeroData hero(const std::string& id) const {
    auto record = heroes.hero_data(id);
    return record ? *record : HeroData{};
  }

  QTemporaryDir dir;
  HeroDatabase heroes;
  std::unique_ptr<EventBus> bus;
  std::unique_ptr<PlayerState> player;
  std::unique_ptr<HeroManager> hero_manager;
  // What the links ask, one stand-in; the tests set its answers and read what
  // it heard through the names below.
  FakeMatchLinks link_answers;
  MatchLinksPtr links;

  int& phase = link_answers.phase;
  bool& online = link_answers.online;
  bool& offline_royale = link_answers.offline_royale;
  bool& online_royale = link_answers.online_royale;
  bool& watch_only = link_answers.watching;
  std::vector<std::pair<std::string, Dict>>& sent = link_answers.sent;
  int& opponents_killed = link_answers.opponents_killed;
};

// The match on a manual clock installed for the test and a hand-stepped frame
// clock the test hands to the services it builds, with a card database of the test's own cards.
class TimedMatchFixture : public MatchFixture {
 protected:
  void SetUp() override {
    MatchFixture::SetUp();
    frames.set_wall_clock(&clock);
  }


  // These cards written to the test folder, loaded into the database and made
  // the catalogue (the reader's notes on the small test cards are not what
  // the tests look at).
  void load_cards(const std::vector<Dict>& list) {
    write_file("cards.json", Dict(list));
    LogCapture quiet;
    cards.load_database_from_json((dir.path() + "/cards.json").toStdString());
    catalog = CombatCatalog::from_cards(cards.all_cards());
  }

  ManualClock clock{100.0};
  FrameClock frames;
  CardDatabase cards;
  std::shared_ptr<const CombatCatalog> catalog;
};

}  // namespace match_test
