// The royale fight viewer on the match screen: the shown cards stand under
// the uids of the re-simulated fight (also when a row could not be turned
// into a unit), stopping restores both zones slot for slot, the enemy hero
// and the buy timer's pause, and the refusals with their toasts.
#include <QCoreApplication>

#include "core/log.h"
#include "model/bots/fight_result.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_state.h"
#include "screens/card/card_strike_anim.h"
#include "screens/table/combat_view.h"
#include "screens/table/hero_hud.h"
#include "screens/table/royale_fight_viewer.h"
#include "services/app/clock.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "table_test_env.h"

namespace {

Dict row(const std::string& card_id, int attack, int health) {
  return Dict{{"card_id", card_id}, {"attack", attack}, {"health", health}, {"stack_count", 1}};
}

}  // namespace

class RoyaleViewerTest : public TableEnv {
 protected:
  void SetUp() override {
    TableEnv::SetUp();
    clock.set_wall_clock(&wall);
    bus = std::make_unique<EventBus>();
    player = std::make_unique<PlayerState>(bus.get());
    heroes = std::make_unique<HeroManager>(bus.get(), player.get());
    driver = std::make_unique<CombatController>(bus.get(), player.get(), heroes.get(), &clock);
    catalog = CombatCatalog::from_cards(cards.all_cards());
    driver->set_catalog(catalog);
    make_board({1600, 900});
    view = std::make_unique<CombatView>();
    attach_content(view.get());  // the program's view is the board's child and reads its catalogue
    view->set_driver(driver.get());
    view->bind(board.get(), CombatState::SIDE_A);
    driver->set_board(view.get());
    card_match.host = board.get();
    timer = std::make_unique<PhaseTimer>(&clock);
    viewer = std::make_unique<RoyaleFightViewer>(board.get(), view.get(), heroes.get(), bus.get());
    attach_content(viewer.get());  // the program parents it under its window
    viewer->set_royale(&host);
    viewer->set_phase(&host);
    viewer->set_combat(&host);
    viewer->set_warnings(&host);
  }
  void TearDown() override {
    viewer.reset();
    driver->set_board(nullptr);
    view.reset();
    driver.reset();
    heroes.reset();
    player.reset();
    bus.reset();
    timer.reset();
    TableEnv::TearDown();
  }

  // A recorded side fight between two bot seats, fought headless.
  Dict record_of(const std::vector<Dict>& a_units, const std::vector<Dict>& b_units, bool b_ghost = false) {
    auto seat = [](const std::vector<Dict>& units, const char* hero, int hp, bool ghost) {
      Dict list = Dict::array();
      for (const Dict& u : units) list.push_back(u);
      return Dict{{"units", list}, {"hero_id", hero}, {"hero_hp", hp}, {"hero_max_hp", 40}, {"is_ghost", ghost},
                  {"difficulty", "normal"}};
    };
    const Dict a = seat(a_units, "hero_hum_marshal", 31, false);
    const Dict b = seat(b_units, "hero_und_bloodqueen", 22, b_ghost);
    const int64_t seed = 9001;
    const FightResult r = RoyaleFightSim::simulate(a, b, seed, catalog, {});
    Dict actions = Dict::array();
    for (const auto& act : r.actions) actions.push_back(act);
    return Dict{{"fight_id", "r1_ai_1_ai_2"}, {"round", 0},          {"seed", seed},
                {"seat_a", a},                {"seat_b", b},         {"actions", actions},
                {"event_fingerprint", r.event_fingerprint}, {"pending", false}};
  }
  // At every frame of the presentation, each card standing for a uid is the
  // card of that unit in the re-simulation (a fallen unit's card leaves the
  // view with its death, so it is not asked for).
  void check_cards() {
    for (const auto& [uid, card_id] : expected_cards) {
      CardUI* card = view->card_for(uid);
      if (!card) continue;
      ++checked;
      if (!card->card_data || card->card_data->id != card_id) ++misplaced;
    }
  }
  void expect_uids_of(const Dict& record) {
    expected_cards.clear();
    const CombatState s = RoyaleFightSim::build_state(record["seat_a"], record["seat_b"], 9001, catalog);
    for (int side : {0, 1})
      for (const CombatUnit* u : s.living_units(side)) expected_cards[u->uid] = u->card_data->id;
  }
  void run_frames(int n, bool checking = false) {
    for (int i = 0; i < n && !viewer->presentation_done(); ++i) {
      wall.advance(FrameClock::FRAME_SECONDS);
      clock.step();
      QCoreApplication::sendPostedEvents();
      if (checking) check_cards();
    }
  }
  std::vector<std::pair<std::string, int>> zone_ids(CardDropZone* zone) {
    std::vector<std::pair<std::string, int>> out;
    for (const Dict& r : RoyaleFightViewer::capture_zone(zone)) out.emplace_back(dict_str(r, "card_id"), dict_int(r, "slot"));
    return out;
  }

  // The royale, the match flow and the driver as the fixture holds them; toasts are recorded by key.
  struct Host : RoyaleFightRecords, ViewerMatchPhase, ViewerCombatDriver, ViewerWarnings {
    explicit Host(RoyaleViewerTest& test) : t(test) {}
    bool royale_active() const override { return t.active; }
    int player_place() const override { return t.place; }
    std::vector<Dict> fight_log() const override { return t.log; }
    void show_focus_pair() override { ++t.focus_shown; }
    void standings_changed() override { ++t.standings; }
    bool buy_phase() const override { return t.phase == phase_value(MatchPhase::BUY); }
    int layout_phase() const override { return t.phase; }
    PhaseTimer* buy_timer() const override { return t.timer.get(); }
    bool combat_active() const override { return t.driver->is_combat_active(); }
    std::shared_ptr<const CombatCatalog> catalog() const override { return t.catalog; }
    void abort_combat() override { t.driver->abort_combat(); }
    int driver_side() const override { return 0; }
    void warn(const std::string& key, const std::string&, double) override { t.toasts.push_back(key); }
    RoyaleViewerTest& t;
  };

  Host host{*this};
  ManualClock wall;
  std::unique_ptr<EventBus> bus;
  std::unique_ptr<PlayerState> player;
  std::unique_ptr<HeroManager> heroes;
  std::unique_ptr<CombatController> driver;
  std::unique_ptr<CombatView> view;
  std::unique_ptr<PhaseTimer> timer;
  std::unique_ptr<RoyaleFightViewer> viewer;
  std::shared_ptr<const CombatCatalog> catalog;
  bool active = true;
  int place = 0;
  std::vector<Dict> log;
  std::vector<std::string> toasts;
  int focus_shown = 0;
  int standings = 0;
  std::map<int, std::string> expected_cards;
  int checked = 0;
  int misplaced = 0;
};

TEST_F(RoyaleViewerTest, StrikesAndDeathsLandOnTheCardsOfTheirUidsFromEitherSide) {
  const auto humans = ids_of("humans", 4);
  const auto undeads = ids_of("undeads", 4);
  ASSERT_EQ(humans.size(), 4u);
  ASSERT_EQ(undeads.size(), 4u);
  // A row of an unknown card comes first on both sides: it has no unit, so
  // numbering the shown cards one by one would shift every uid after it.
  std::vector<Dict> a = {row("card_gone_from_pack", 3, 3)};
  std::vector<Dict> b = {row("card_gone_from_pack", 2, 2)};
  for (const auto& id : humans) a.push_back(row(id, 3, 4));
  for (const auto& id : undeads) b.push_back(row(id, 3, 4));
  log = {record_of(a, b)};
  expect_uids_of(log.front());
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    checked = misplaced = 0;
    ASSERT_TRUE(viewer->watch_fight("r1_ai_1_ai_2", side));
    // The local seat's units are in the player zone, the other seat's above.
    const auto& mine = side == 0 ? humans : undeads;
    ASSERT_EQ(board->player_zone->get_placed_cards().size(), 4u);
    EXPECT_EQ(board->player_zone->get_placed_cards().front()->card_data->id, mine.front());
    run_frames(60 * 300, true);
    EXPECT_TRUE(viewer->presentation_done());
    EXPECT_GT(checked, 10);
    EXPECT_EQ(misplaced, 0);
    // A second viewing waits until this one is stopped.
    EXPECT_FALSE(viewer->watch_fight("r1_ai_1_ai_2", side));
    viewer->stop_watching();
  }
}

TEST_F(RoyaleViewerTest, StoppingRestoresBothZonesTheEnemyHeroAndTheTimersPause) {
  const auto humans = ids_of("humans", 3);
  const auto undeads = ids_of("undeads", 3);
  // The board as the player left it: gaps, changed stats, statuses, tags, poison, squads.
  const int player_slots[] = {0, 2, 5};
  for (size_t i = 0; i < 3; ++i) {
    CardUI* c = new_card(humans[i]);
    c->id = "key_p" + std::to_string(i);
    c->attack = 7 + int(i);
    c->health = 9;
    c->stack_count = 1 + int(i);
    c->statuses = Dict{{"shield", 1}};
    c->tags = {"defender", "mutated"};
    c->poison_stacks = {Dict{{"amount", 2}, {"turns_left", 3}}};
    ASSERT_TRUE(board->player_zone->place_card_quietly(c, player_slots[i]));
  }
  CardUI* foe = new_card(undeads[0]);
  foe->id = "key_e0";
  ASSERT_TRUE(board->enemy_zone->place_card_quietly(foe, 3));
  auto hero = UiContentTest::heroes.hero_data("hero_evo_kzarr");
  ASSERT_TRUE(hero);
  heroes->select_hero(false, *hero);
  heroes->move_enemy_health(17);
  const std::vector<Dict> player_before = RoyaleFightViewer::capture_zone(board->player_zone);
  const std::vector<Dict> enemy_before = RoyaleFightViewer::capture_zone(board->enemy_zone);
  ASSERT_EQ(player_before.size(), 3u);

  std::vector<Dict> a, b;
  for (const auto& id : undeads) a.push_back(row(id, 2, 3));
  for (const auto& id : humans) b.push_back(row(id, 2, 3));
  log = {record_of(a, b)};

  struct Case {
    const char* name;
    bool paused_before;
  };
  for (const Case& c : {Case{"running timer", false}, Case{"timer paused by someone else", true}}) {
    SCOPED_TRACE(c.name);
    timer->start(30);
    if (c.paused_before) timer->pause("tutorial");
    ASSERT_TRUE(viewer->watch_fight("r1_ai_1_ai_2", 1));
    EXPECT_TRUE(timer->is_paused());
    // Side 1: seat b (humans) below, seat a's hero above.
    ASSERT_TRUE(heroes->enemy_hero);
    EXPECT_EQ(heroes->enemy_hero->id, "hero_hum_marshal");
    EXPECT_EQ(heroes->enemy_health(), 31);
    run_frames(90);
    viewer->stop_watching();
    EXPECT_EQ(RoyaleFightViewer::capture_zone(board->player_zone), player_before);
    EXPECT_EQ(RoyaleFightViewer::capture_zone(board->enemy_zone), enemy_before);
    ASSERT_TRUE(heroes->enemy_hero);
    EXPECT_EQ(heroes->enemy_hero->id, "hero_evo_kzarr");
    EXPECT_EQ(heroes->enemy_health(), 17);
    EXPECT_EQ(timer->is_paused(), c.paused_before);
    timer->release_all();
    timer->stop();
  }
  EXPECT_EQ(focus_shown, 2);
  EXPECT_EQ(standings, 2);
}

TEST_F(RoyaleViewerTest, RefusalsToastsMismatchAndTheGhostsFullHealth) {
  const auto humans = ids_of("humans", 2);
  std::vector<Dict> a, b;
  for (const auto& id : humans) {
    a.push_back(row(id, 2, 2));
    b.push_back(row(id, 2, 2));
  }
  Dict ghost = record_of(a, b, true);
  Dict pending = ghost;
  pending["fight_id"] = "r1_ai_3_ai_4";
  pending["pending"] = true;
  log = {ghost, pending};

  phase = phase_value(MatchPhase::COMBAT);
  EXPECT_FALSE(viewer->watch_fight("r1_ai_1_ai_2"));
  phase = phase_value(MatchPhase::BUY);
  EXPECT_FALSE(viewer->watch_fight("r1_ai_3_ai_4"));
  EXPECT_FALSE(viewer->watch_fight("no_such_fight"));
  EXPECT_EQ(toasts, (std::vector<std::string>{"ui.royale.watch_buy_only", "ui.royale.fight_not_ready",
                                              "ui.royale.fight_not_ready"}));
  EXPECT_FALSE(viewer->watching());

  // After the match any phase will do; a wrong stored fingerprint is logged once and shown anyway.
  active = false;
  place = 4;
  phase = phase_value(MatchPhase::COMBAT);
  log.front()["event_fingerprint"] = "not-the-fight";
  LogCapture capture;
  ASSERT_TRUE(viewer->watch_fight("r1_ai_1_ai_2"));
  EXPECT_EQ(capture.count(LogLevel::Error), 1);
  EXPECT_TRUE(capture.contains(LogLevel::Error, "Royale fight re-sim mismatch fight_id=r1_ai_1_ai_2"));
  // The ghost opponent stands at its maximum health, not at what its seat has left.
  EXPECT_EQ(heroes->enemy_health(), 40);
  viewer->stop_watching();
  // No royale and no final place: nothing to watch.
  place = 0;
  EXPECT_FALSE(viewer->watch_fight("r1_ai_1_ai_2"));
}
