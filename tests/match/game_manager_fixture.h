/*
 * Builds a real GameManager over fakes and keeps what it asks of them in plain counters and lists,
 * so a test can drive a match and then compare the records. SetUp creates the manager from the
 * base fixture's bus, player and hero manager, lets it fill the match's links, and gives it the
 * links from make_links. Those lambdas read the fixture's fields when they are called, so a test
 * may change royale, account or fx_hold at any time after SetUp. The manager has to be destroyed
 * before the base fixture is torn down.
 */
#pragma once
// A match lifecycle with every neighbour replaced by a small recording
// stand-in: a match screen with no widgets, a local history that saves an
// entry at game over like the real one, a server account switch, the combat
// driver's calls and the royale's answers. Time runs on a manual clock and a
// hand-stepped frame clock.
#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_controller.h"
#include "app/clock.h"
#include "app/frame_clock.h"
#include "data/card_database.h"
#include "match/game_manager.h"
#include "match/match_stats.h"
#include "match/phase_timer.h"
#include "match_fixture.h"

namespace gm_test {

// Hands out plain QObjects where the real screen has card widgets. The lists hold raw pointers
// that nothing here deletes, so a test that fills them keeps the objects alive itself.
class FakeScreen : public MatchScreen {
 public:
  QObject* screen_object() override { return &object; }
  std::vector<QObject*> player_cards() override { return players; }
  std::vector<QObject*> enemy_cards() override { return enemies; }
  void play_fallen_deaths() override { ++death_calls; }
  void set_input_blocked(bool on) override { blocked = on; }
  void attach_tutorial_coach() override { ++coaches; }

  QObject object;
  std::vector<QObject*> players;
  std::vector<QObject*> enemies;
  int death_calls = 0;
  int coaches = 0;
  bool blocked = false;
};

// Saves its entry newest first when the recorded match ends, as the local
// history does; a match it did not start leaves the list as it was.
struct FakeHistory {
  std::string recording;
  std::vector<Dict> entries;
  int next_id = 1;
  int abandoned = 0;
  int buy_starts = 0;

  // The growing number keeps ids apart within one fixture: local-1700000000-1, then
  // local-1700000000-2. A start before the previous game over replaces the id, so the earlier
  // match gets no entry.
  std::string start() {
    recording = "local-1700000000-" + std::to_string(next_id++);
    return recording;
  }
  void game_over(const std::string& faction, const std::string& hero, int rounds) {
    if (recording.empty()) return;
    entries.insert(entries.begin(), Dict{{"id", recording},
                                          {"mode", "offline_1v1"},
                                          {"offline", true},
                                          {"rounds", rounds},
                                          {"faction", faction},
                                          {"hero_id", hero},
                                          {"players", 2}});
    // With the id cleared, a second game over for the same match returns early and cannot add a
    // duplicate entry.
    recording.clear();
  }
};

// One call of the notify link. The third and last arguments of that call are not kept.
struct Notice {
  std::string kind;
  std::string key;
  Dict values;
};

class GameManagerFixture : public match_test::TimedMatchFixture {
 protected:
  void SetUp() override {
    TimedMatchFixture::SetUp();
    write_cards();
    gm = std::make_unique<GameManager>(bus.get(), player.get(), hero_manager.get(), &frames);
    gm->set_seed_source(&random);
    gm->set_hero_database(&heroes);
    gm->set_card_database(&cards);
    gm->fill_match_links(*links);
    gm->set_links(make_links());
    // Connected after the manager is set up, so phases and results hold only what is emitted from
    // here on.
    QObject::connect(bus.get(), &EventBus::phase_changed, [this](int p) { phases.push_back(p); });
    QObject::connect(player.get(), &PlayerState::game_over, [this](bool won) { results.push_back(won); });
  }

  void TearDown() override {
    // The manager was given raw pointers to the base fixture's objects, so it goes while they
    // still exist.
    gm.reset();
    TimedMatchFixture::TearDown();
  }

  void write_cards() {
    std::vector<Dict> list;
    // Integer division gives the tiers 1, 1, 2, 2: for i = 3 the tier is 1 + 2 / 2 = 2.
    for (int i = 1; i <= 4; ++i) {
      list.push_back(Dict{{"id", "neutral_" + std::to_string(i)},
                          {"faction", "neutral"},
                          {"tier", 1 + (i - 1) / 2},
                          {"cost", 3},
                          {"attack", 2},
                          {"health", 3}});
    }
    list.push_back(Dict{{"id", "human_1"}, {"faction", "humans"}, {"tier", 1}, {"cost", 3}, {"attack", 1}, {"health", 2}});
    load_cards(list);
  }

  // A rules file with these keys over the defaults.
  void use_rules(const Dict& keys) {
    write_file("rules.json", keys);
    player->rules_path = (dir.path() + "/rules.json").toStdString();
  }

  GameManagerLinks make_links() {
    GameManagerLinks l;
    // This is a real controller, not a fake. It gets the parent the caller passes, and the fixture
    // keeps no pointer to it.
    l.make_duel_bot = [this](EventBus* b, QObject* parent) -> DuelBot* {
      return new AIController(b, player.get(), hero_manager.get(), &frames, parent);
    };
    // No fight runs here; only the sizes of the two sides are recorded, the player's first.
    l.start_combat = [this](const GameManagerLinks::Cards& mine, const GameManagerLinks::Cards& theirs) {
      ++combats;
      combat_sizes.push_back({static_cast<int>(mine.size()), static_cast<int>(theirs.size())});
    };
    l.abort_combat = [this] { ++aborts; };
    l.phase_fx_hold_sec = [this] { return fx_hold; };
    l.release_clock_holds = [this] { ++clock_releases; };
    l.royale_active = [this] { return royale; };
    l.royale_setup_match = [this](const MatchConfig&) { ++royale_setups; };
    l.royale_prepare_combat = [this] { ++royale_prepares; };
    l.royale_awaiting_round_end = [this] { return royale_awaiting; };
    l.royale_complete_bot_buys = [this] { ++royale_buys; };
    l.royale_handle_combat_ended = [this] { return royale_finishes_round; };
    l.royale_playout_running = [this] { return playout; };
    l.royale_fights_status = [] { return std::pair<int, int>{1, 3}; };
    l.royale_clear = [this](bool keep) { royale_clears.push_back(keep); };
    // Returns the number of intents sent so far, so the first one gets 1. The payload is not
    // recorded.
    l.send_buy_intent = [this](const std::string& intent, const Dict&) {
      intents.push_back(intent);
      return static_cast<int>(intents.size());
    };
    l.history_match_started = [this](bool) { return history.start(); };
    // Faction, hero and round are read at the moment of the call, and a match without a player
    // hero is saved with an empty hero id.
    l.history_game_over = [this](bool) {
      history.game_over(player->faction, hero_manager->player_hero ? hero_manager->player_hero->id : "",
                        gm->match_round);
    };
    l.history_abandon = [this] { ++history.abandoned; };
    l.history_buy_started = [this] { ++history.buy_starts; };
    l.history_entries = [this] { return history.entries; };
    l.history_final_board_units = [this] { return 3; };
    l.has_account = [this] { return account; };
    l.send_offline_match = [this](const Dict& summary) {
      summaries.push_back(summary);
      return true;
    };
    l.notify = [this](const std::string& kind, const std::string& key, const std::string&, const Dict& values,
                      double) { notices.push_back({kind, key, values}); };
    return l;
  }

  // A duel with both heroes given, so it opens on the buy phase.
  static MatchConfig duel(const std::string& player_hero = "knight", const std::string& enemy_hero = "witch") {
    // The enemy faction stays undeads even when a test passes another enemy hero.
    MatchConfig c;
    c.player_hero = player_hero;
    c.enemy_hero = enemy_hero;
    c.enemy_faction = "undeads";
    return c;
  }

  void expire_buy_timer() {
    // With 30 s left the clock moves 30.01 s, just past the end, so rounding cannot leave a
    // remainder. The frame step then lets frame-driven code see the new time.
    clock.advance(gm->phase_timer()->time_left() + 0.01);
    frames.step();
  }

  bool noticed(const std::string& key) const {
    // Searches everything recorded so far, so a key from an earlier step still counts unless the
    // test clears the list.
    for (const Notice& n : notices) {
      if (n.key == key) return true;
    }
    return false;
  }

  // Declared ahead of the recorders, so on its own it would be destroyed after them; the reset in
  // TearDown makes it go first.
  std::unique_ptr<GameManager> gm;
  FakeHistory history;

  std::vector<int> phases;
  std::vector<bool> results;
  std::vector<Dict> summaries;
  std::vector<Notice> notices;
  std::vector<std::string> intents;
  std::vector<std::pair<int, int>> combat_sizes;
  std::vector<bool> royale_clears;
  int combats = 0;
  int aborts = 0;
  int clock_releases = 0;
  int royale_setups = 0;
  int royale_prepares = 0;
  int royale_buys = 0;
  double fx_hold = 0.0;
  bool royale = false;
  bool royale_awaiting = false;
  bool royale_finishes_round = true;
  bool playout = false;
  bool account = true;
};

}  // namespace gm_test
