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

#include "../../support/game_manager_access.h"
#include "match_fixture.h"
#include "model/data/card_database.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/bots/ai_controller.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"
#include "services/match/phase_timer.h"

namespace gm_test {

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
    recording.clear();
  }
};

struct Notice {
  std::string kind;
  std::string key;
  Dict values;
  double seconds = 0.0;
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
    gm->fill_match_links(links);
    attach_services();
    QObject::connect(bus.get(), &EventBus::phase_changed, [this](int p) { phases.push_back(p); });
    QObject::connect(player.get(), &PlayerState::game_over, [this](bool won) { results.push_back(won); });
  }

  void TearDown() override {
    gm.reset();
    TimedMatchFixture::TearDown();
  }

  void write_cards() {
    std::vector<Dict> list;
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
  // Closes the duel's rounds with no fight until its model is in `round`.
  void reach_round(int round) {
    for (int i = 0; i < 500 && gm->match_active() && gm->match_round() < round; ++i) gm->end_combat_phase();
    ASSERT_EQ(gm->match_round(), round);
  }

  void use_rules(const Dict& keys) {
    write_file("rules.json", keys);
    gm->rules_source().set_path((dir.path() + "/rules.json").toStdString());
  }

  // The combat driver's calls, counted.
  struct FakeFights : FightDriver {
    explicit FakeFights(GameManagerFixture& f) : f(f) {}
    void start_combat(const Cards& mine, const Cards& theirs) override {
      ++f.combats;
      f.combat_sizes.push_back({static_cast<int>(mine.size()), static_cast<int>(theirs.size())});
    }
    void abort_combat() override { ++f.aborts; }
    double phase_fx_hold_sec() override { return f.fx_hold; }
    void release_clock_holds() override { ++f.clock_releases; }
    int local_side() override { return 0; }
    GameManagerFixture& f;
  };

  // The bots' layer's duel bot, on the screen a test gives.
  struct FakeBots : DuelBotFactory {
    explicit FakeBots(GameManagerFixture& f) : f(f) {}
    DuelBot* make_duel_bot(EventBus* b, QObject* parent) override {
      return new AIController(b, f.player.get(), f.hero_manager.get(), &f.frames, parent);
    }
    BotScreen* bot_screen() override { return screen; }
    GameManagerFixture& f;
    BotScreen* screen = nullptr;
  };

  // The royale's answers are the fixture's flags; its calls are counted.
  struct FakeRoyale : RoyaleRounds, OfflineRoyaleFalls {
    explicit FakeRoyale(GameManagerFixture& f) : f(f) {}
    bool active() const override { return f.royale; }
    bool offline_royale_active() const override { return f.royale; }
    void focus_opponent_killed() override { ++f.opponents_killed; }
    void setup_match(const MatchConfig&) override { ++f.royale_setups; }
    void prepare_combat() override { ++f.royale_prepares; }
    void on_buy_phase_started() override {}
    bool handle_combat_ended() override { return f.royale_finishes_round; }
    bool awaiting_round_end() const override { return f.royale_awaiting; }
    void complete_bot_buys() override { ++f.royale_buys; }
    void clear(bool keep) override { f.royale_clears.push_back(keep); }
    std::pair<int, int> fights_status() const override { return {1, 3}; }
    std::optional<SeatPort> player_port() override { return std::nullopt; }
    std::vector<Dict> take_opening_events() override { return {}; }
    std::vector<Dict> take_closing_events() override { return {}; }
    bool watching() const override { return false; }
    void stop_watching() override {}
    GameManagerFixture& f;
  };

  // The online client's intents and watch mode, the history, the account, the launch
  // summary and the toasts, recorded on the fixture.
  struct FakeOutside : OnlineMatchChannel, WatchMode, MatchHistoryLog, MatchAccount, OfflineMatchReport,
                       MatchNotices {
    explicit FakeOutside(GameManagerFixture& f) : f(f) {}
    int send_buy_intent(const std::string& intent, const Dict&) override {
      f.intents.push_back(intent);
      return static_cast<int>(f.intents.size());
    }
    bool watch_only() const override { return f.watching; }
    int server_round() const override { return f.server_round; }
    std::string match_started(bool) override { return f.history.start(); }
    void buy_started() override { ++f.history.buy_starts; }
    void game_over(bool) override {
      f.history.game_over(f.player->faction(), f.hero_manager->player_hero ? f.hero_manager->player_hero->id : "",
                          f.gm->match_round());
    }
    void abandon() override { ++f.history.abandoned; }
    std::vector<Dict> entries() override { return f.history.entries; }
    int final_board_units() override { return 3; }
    bool has_account() const override { return f.account; }
    void clear_account_progress() override {}
    bool send_offline_match(const Dict& summary) override {
      f.summaries.push_back(summary);
      return true;
    }
    void notify(const std::string& kind, const std::string& key, const std::string&, const Dict& values,
                double seconds) override {
      f.notices.push_back({kind, key, values, seconds});
    }
    GameManagerFixture& f;
  };

  // Every neighbour of the lifecycle is the fixture's stand-in.
  void attach_services() {
    GameManagerTestAccess::set_fight_driver(*gm, &fights);
    gm->set_duel_bots(&bots);
    gm->set_royale(&royale_rounds);
    links->offline_royale_falls = &royale_rounds;
    gm->set_online_channel(&outside);
    gm->set_watch_mode(&outside);
    gm->set_history(&outside);
    gm->set_account(&outside);
    gm->set_offline_reports(&outside);
    gm->set_notices(&outside);
  }

  // A duel with both heroes given, so it opens on the buy phase.
  static MatchConfig duel(const std::string& player_hero = "knight", const std::string& enemy_hero = "witch") {
    MatchConfig c;
    c.player_hero = player_hero;
    c.enemy_hero = enemy_hero;
    c.enemy_faction = "undeads";
    return c;
  }

  void expire_buy_timer() {
    clock.advance(gm->phase_timer()->time_left() + 0.01);
    frames.step();
  }

  bool noticed(const std::string& key) const {
    for (const Notice& n : notices) {
      if (n.key == key) return true;
    }
    return false;
  }

  FakeFights fights{*this};
  FakeBots bots{*this};
  FakeRoyale royale_rounds{*this};
  FakeOutside outside{*this};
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
  bool account = true;
  bool watching = false;
  int server_round = 0;  // the online client's current round, as the server named it
};

}  // namespace gm_test
