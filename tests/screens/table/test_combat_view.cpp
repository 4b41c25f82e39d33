// The combat view on the match screen: a whole fight through the driver is
// presented in the engine's order and leaves nothing behind, a move into a
// taken slot puts the card back, and the effect hold and stat texts.
#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include "core/log.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_state.h"
#include "screens/card/card_strike_anim.h"
#include "screens/table/combat_view.h"
#include "screens/table/floating_text.h"
#include "screens/table/hero_hud.h"
#include "services/app/clock.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"
#include "presented_events.h"
#include "table_test_env.h"

namespace {

// The frame clock, with its listener count visible to the test.
class CountingClock : public FrameClock {
 public:
  int tick_listeners() const { return receivers(SIGNAL(ticked(double))); }
};

void flush() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(CombatViewText, StatsDeltaUsesSignsAndTheMinusSign) {
  struct Case {
    int a, h;
    const char* text;
  };
  const Case cases[] = {{2, -1, "+2/\u22121"}, {0, 0, "+0/+0"}, {-3, 4, "\u22123/+4"}, {-1, -2, "\u22121/\u22122"}};
  for (const Case& c : cases) EXPECT_EQ(CombatView::stats_delta_text(c.a, c.h), QString::fromUtf8(c.text));
}

class CombatViewTest : public TableEnv {
 protected:
  void SetUp() override {
    TableEnv::SetUp();
    frames.set_wall_clock(&wall);
    clock.set_wall_clock(&wall);
    bus = std::make_unique<EventBus>();
    player = std::make_unique<PlayerState>(bus.get());
    heroes_mgr = std::make_unique<HeroManager>(bus.get(), player.get());
    driver = std::make_unique<CombatController>(bus.get(), player.get(), heroes_mgr.get(), &frames);
    driver->set_catalog(CombatCatalog::from_cards(cards.all_cards()));
    driver->set_presentation(&screen);
    driver->set_recorder(&recorder);
    phase = phase_value(MatchPhase::COMBAT);
    make_board({1600, 900});
    frames.attach_to(board.get());  // the fight's waits and the cards run on the counted clock
    board->apply_phase_layout(phase_value(MatchPhase::COMBAT));
    settle();
    view = std::make_unique<CombatView>();
    attach_content(view.get());  // the program's view is the board's child and reads its catalogue
    view->set_driver(driver.get());
    view->bind(board.get(), CombatState::SIDE_A);
    view->set_effects(&effects, &effects);
    seen = std::make_unique<PresentedEvents>(*view, [this](const Dict& e) { presented.push_back(dict_str(e, "type")); });
    driver->set_board(seen.get());
    hooks().flow = &view_flow;
  }
  void TearDown() override {
    driver->set_board(nullptr);
    seen.reset();
    view.reset();
    driver.reset();
    heroes_mgr.reset();
    player.reset();
    bus.reset();
    TableEnv::TearDown();
  }
  void put(CombatBoard::Zone zone, int slot, const std::string& id, const std::string& key) {
    CardPtr data = cards.get_card(id);
    ASSERT_TRUE(data);
    CombatUnit unit = CombatUnit::from_card_data(data, FactionDatabase::resolve_in(&factions, data->faction));
    ASSERT_TRUE(view->place_card(zone, slot, unit.to_dict(), key, false));
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      wall.advance(FrameClock::FRAME_SECONDS);
      frames.step();
      QCoreApplication::sendPostedEvents();
    }
  }
  // Plays the fight to its end: the local side takes the first legal action.
  bool play_out(int max_frames, const std::function<void(int)>& each_frame = {}) {
    for (int f = 0; f < max_frames; ++f) {
      if (!driver->is_combat_active() && !driver->is_presenting()) return true;
      if (driver->is_local_turn() && driver->action_timer_running() && !driver->is_presenting()) {
        if (auto action = CombatPolicy::first_legal_action(*driver->get_state())) driver->submit_action(*action);
      }
      step();
      if (each_frame) each_frame(f);
    }
    return false;
  }
  int stray_objects() const {
    int n = 0;
    for (QObject* o : board->findChildren<QObject*>()) {
      bool in_card = false;
      for (QObject* p = o; p; p = p->parent())
        if (qobject_cast<CardUI*>(p)) in_card = true;
      if (!in_card) ++n;
    }
    return n;
  }

  CountingClock frames;
  ManualClock wall;
  std::unique_ptr<EventBus> bus;
  std::unique_ptr<PlayerState> player;
  std::unique_ptr<HeroManager> heroes_mgr;
  std::unique_ptr<CombatController> driver;
  std::unique_ptr<CombatView> view;
  std::unique_ptr<PresentedEvents> seen;  // in front of the view: each event it has shown
  std::vector<std::string> engine_log;
  // The board is on screen; the driver's toasts go nowhere.
  struct Screen : CombatPresentation {
    void show_info(const std::string&, double) override {}
    bool has_display() override { return true; }
  } screen;
  // The events of the fight's opening and of each action, in order.
  struct Recorder : CombatRecorder {
    explicit Recorder(std::vector<std::string>& log) : log(log) {}
    void record_combat_start(const Dict&, const Dict&, const std::vector<Dict>& events) override { add(events); }
    void record_combat_events(const Dict&, const std::vector<Dict>& events, const Dict&) override { add(events); }
    void add(const std::vector<Dict>& events) {
      for (const Dict& e : events) log.push_back(dict_str(e, "type"));
    }
    std::vector<std::string>& log;
  } recorder{engine_log};
  std::vector<std::string> presented;
  std::vector<std::string> played;
  // A small effect catalogue (strikes and damage only; the rest shows nothing) whose plays are recorded.
  struct RecordedEffects : CombatEffectCatalog, CombatEffectPlayer {
    std::vector<std::string>* played;
    explicit RecordedEffects(std::vector<std::string>* out) : played(out) {}
    static Dict record(const std::string& id, const std::string& position = "TARGET") {
      return Dict{{"id", id}, {"path", ""}, {"position", position}};
    }
    Dict resolve_strike(const std::vector<std::string>&, const Dict&, int) const override { return record("hit_slash"); }
    Dict resolve_projectile(const std::string&, const std::string&, const std::vector<std::string>&, const std::string&,
                            const std::string&) const override {
      return Dict();
    }
    Dict resolve_damage(const std::string& kind, int) const override { return record("damage_" + kind); }
    Dict resolve_vampirism() const override { return Dict(); }
    Dict resolve_carapace_break() const override { return Dict(); }
    Dict resolve_stats_change(int, int) const override { return Dict(); }
    Dict resolve_status(const std::string&) const override { return Dict(); }
    Dict resolve_ability_fx(const Dict&, bool) const override { return Dict(); }
    Dict effect(const std::string& id, const std::string& position) const override { return record(id, position); }
    double travel_duration(const std::string& position) const override {
      return position == "GATHER_TRAVEL" ? CombatView::GATHER_SEC : CombatView::PROJECTILE_SEC;
    }
    void play_resolved(const Dict& e, QWidget*, QWidget*, bool) override { played->push_back(dict_str(e, "id")); }
    void shake_screen() override {}
  } effects{&played};
  // Test seam: the state a resync follows.
  struct GivenState : CombatViewState {
    const CombatState* given = nullptr;
    const CombatState* state() const override { return given; }
  };
  // The cards' match: the fixture's phase, the driver's fight, the board as the flights' host.
  struct ViewFlow : CardMatchFlow {
    CombatViewTest* t;
    explicit ViewFlow(CombatViewTest* test) : t(test) {}
    int current_phase() const override { return t->phase; }
    bool is_combat_active() const override { return t->driver && t->driver->is_combat_active(); }
    QWidget* flight_host() const override { return t->board.get(); }
    void show_warning(const QString&, double) override {}
  } view_flow{this};
};

TEST_F(CombatViewTest, AFightIsPresentedInTheEnginesOrderAndLeavesNothingBehind) {
  auto humans = ids_of("humans", 6);
  auto undeads = ids_of("undeads", 6);
  ASSERT_GE(humans.size(), 4u);
  ASSERT_GE(undeads.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    put(CombatBoard::Zone::PLAYER, i, humans[size_t(i)], "p" + std::to_string(i));
    put(CombatBoard::Zone::ENEMY, i, undeads[size_t(i)], "e" + std::to_string(i));
  }
  settle();
  const int objects_before = stray_objects();
  const int top_before = int(QApplication::topLevelWidgets().size());
  const int cards_before = int(board->findChildren<CardUI*>().size());
  int per_card = 0;
  {
    auto* probe = new CardUI(board.get());
    const int with_probe = frames.tick_listeners();
    delete probe;
    per_card = with_probe - frames.tick_listeners();
  }
  const int other_listeners_before = frames.tick_listeners() - cards_before * per_card;

  driver->pending_combat_seed = 4242;  // one fight every run: the screenshot needs a strike in flight
  driver->start_combat();
  bool shot_taken = false;
  int strikes_seen = 0;
  ASSERT_TRUE(play_out(60 * 600, [&](int) {
    // A strike in mid-flight with its damage numbers up: the screenshot.
    if (shot_taken) return;
    bool number_up = false;
    for (FloatingText* t : board->findChildren<FloatingText*>()) number_up = number_up || t->isVisible();
    for (CardUI* c : board->findChildren<CardUI*>())
      if (CardStrikeAnim* a = CardStrikeAnim::find(c);
          a && a->stage() == CardStrikeAnim::Stage::RETURN && number_up && c->parentWidget() == board.get()) {
        QDir().mkpath(QUORVAL_SHOTS_DIR "/duel-shots");
        board->grab().save(QUORVAL_SHOTS_DIR "/duel-shots/strike.png");
        shot_taken = true;
        break;
      }
  }));
  for (const std::string& t : presented) strikes_seen += t == "strike_started";
  EXPECT_GT(strikes_seen, 2);
  EXPECT_TRUE(shot_taken);
  // Every event of the engine's log, shown once, in its order.
  EXPECT_EQ(presented, engine_log);
  // Strikes and damage reached the effect player.
  EXPECT_NE(std::find(played.begin(), played.end(), "hit_slash"), played.end());

  // Let every flight, number, burn and wait run out.
  step(240);
  flush();
  EXPECT_EQ(board->findChildren<FloatingText*>().size(), 0);
  EXPECT_EQ(stray_objects(), objects_before);
  EXPECT_EQ(int(QApplication::topLevelWidgets().size()), top_before);
  // No card is left outside a slot: every card widget stands in a zone.
  for (CardUI* c : board->findChildren<CardUI*>()) EXPECT_NE(CardDropZone::source_zone_of(c), nullptr) << c->id;
  EXPECT_LE(int(board->findChildren<CardUI*>().size()), cards_before);
  // Frame listeners: the living cards' own, and nothing left of the fight.
  const int live_cards = int(board->findChildren<CardUI*>().size());
  EXPECT_EQ(frames.tick_listeners() - live_cards * per_card, other_listeners_before);
  EXPECT_DOUBLE_EQ(view->fx_pending_sec(), 0.0);
}

// A seat's board-step events lend cards under the seat's uids while they
// are shown; in the next fight those uids are other units, and the view must
// not take the lent card for them.
TEST_F(CombatViewTest, UidsLentForABoardStepDoNotNameCardsInTheNextFight) {
  auto humans = ids_of("humans", 4);
  auto undeads = ids_of("undeads", 4);
  ASSERT_GE(humans.size(), 3u);
  ASSERT_GE(undeads.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    put(CombatBoard::Zone::PLAYER, i, humans[size_t(i)], "p" + std::to_string(i));
    put(CombatBoard::Zone::ENEMY, i + 1, undeads[size_t(i)], "e" + std::to_string(i));
  }
  settle();
  for (int uid = 0; uid < 6; ++uid) driver->lend_view_card(uid, "e0");
  settle();
  LogCapture log;
  driver->pending_combat_seed = 4242;
  driver->start_combat();
  int checked = 0;
  ASSERT_TRUE(play_out(60 * 600, [&](int) {
    const CombatState* state = driver->get_state();
    if (!state) return;
    for (const CombatUnit* u : state->all_living_units()) {
      CardUI* card = view->card_for(u->uid);
      if (!card) continue;  // not presented yet
      EXPECT_EQ(card->id, u->instance_key) << "uid " << u->uid;
      ++checked;
    }
  }));
  EXPECT_GT(checked, 0);
  for (const std::string& w : log.texts(LogLevel::Warning)) EXPECT_EQ(w.find("busy"), std::string::npos) << w;
}

// The end of a fight syncs the boards while the last striker may still fly
// back: it is the unit's card, landed in its slot, not a twin made beside it.
// A unit the catalogue lacks stands as the replays' stub: its row's own
// attack, at least 1 health, and the neutral faction.
TEST_F(CombatViewTest, AnUnknownUnitStandsAsTheReplayStub) {
  const Dict row{{"card_id", "ghost_of_nothing"}, {"attack", 4}, {"health", -3}};
  ASSERT_TRUE(view->place_card(CombatBoard::Zone::ENEMY, 0, row, "ghost", true));
  settle();
  CardUI* card = view->card_by_key("ghost");
  ASSERT_TRUE(card && card->card_data);
  EXPECT_EQ(card->card_data->id, "ghost_of_nothing");
  EXPECT_EQ(card->card_data->base_attack, 4);
  EXPECT_EQ(card->card_data->base_health, 1);
  EXPECT_EQ(card->card_data->faction, CardData::FACTION_NEUTRAL);
}

TEST_F(CombatViewTest, BoardsSyncedWhileAStrikerFliesKeepOneCardPerUnit) {
  auto undeads = ids_of("undeads", 2);
  ASSERT_GE(undeads.size(), 2u);
  put(CombatBoard::Zone::ENEMY, 0, undeads[0], "e0");
  put(CombatBoard::Zone::ENEMY, 1, undeads[1], "e1");
  settle();
  QPointer<CardUI> striker = view->card_by_key("e1");
  ASSERT_TRUE(striker);
  QWidget* slot = striker->parentWidget();
  striker->animate_melee_attack(QRectF(board->player_hero_ui->mapToGlobal(QPoint(0, 0)), QSizeF(120, 120)));
  step(36);  // 0.6 s: flying back
  ASSERT_TRUE(striker->is_in_melee_flight());
  ASSERT_EQ(striker->parentWidget(), board.get());

  std::vector<UnitSnapshot> units;
  for (CardUI* c : {view->card_by_key("e0"), striker.data()}) {
    ASSERT_TRUE(c);
    units.push_back(CombatView::_unit_from_card(c).to_dict());
    units.back()["slot"] = int(units.size()) - 1;
  }
  view->sync_zone(CombatBoard::Zone::ENEMY, units);
  ASSERT_TRUE(striker);
  EXPECT_FALSE(striker->is_in_melee_flight());
  EXPECT_EQ(striker->parentWidget(), slot);
  std::vector<std::string> keys;
  for (CardUI* c : board->findChildren<CardUI*>()) keys.push_back(c->id);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "e1"), 1) << "a twin of the striker was made";
  EXPECT_EQ(board->enemy_zone->get_placed_cards().size(), 2u);
  step(30);
  EXPECT_EQ(striker->parentWidget(), slot);
}

TEST_F(CombatViewTest, AMoveIntoATakenSlotPutsTheCardBackAndResyncs) {
  auto humans = ids_of("humans", 3);
  ASSERT_GE(humans.size(), 3u);
  put(CombatBoard::Zone::PLAYER, 0, humans[0], "mover");
  put(CombatBoard::Zone::PLAYER, 1, humans[1], "sitter");
  CardUI* mover = view->card_by_key("mover");
  CardUI* sitter = view->card_by_key("sitter");
  ASSERT_TRUE(mover && sitter);
  view->lend(7, mover);
  view->lend(8, sitter);
  // The state the boards follow has the mover in slot 3.
  CombatState state;
  state.catalog = driver->catalog();
  CombatUnit a = CombatUnit::from_card_data(cards.get_card(humans[0]));
  a.instance_key = "mover";
  CombatUnit b = CombatUnit::from_card_data(cards.get_card(humans[1]));
  b.instance_key = "sitter";
  CombatUnit* pa = state.add_unit(std::move(a), CombatState::SIDE_A, 3);
  CombatUnit* pb = state.add_unit(std::move(b), CombatState::SIDE_A, 1);
  ASSERT_TRUE(pa && pb);
  view->lend(pa->uid, mover);
  view->lend(pb->uid, sitter);
  GivenState follow;
  follow.given = &state;
  view->set_state_source(&follow);

  LogCapture log;
  Dict unit = pa->to_dict();
  view->present(Dict{{"from_side", 0}, {"side", 0}, {"slot", 1}, {"uid", pa->uid}, {"unit", unit}, {"type", "unit_moved"}},
                nullptr);
  EXPECT_FALSE(log.texts(LogLevel::Warning).empty());
  // Not left lifted outside every slot: it follows the state into slot 3.
  EXPECT_EQ(board->player_zone->slot_index_of(mover), 3);
  EXPECT_EQ(board->player_zone->slot_index_of(sitter), 1);

  // Without a state to follow it goes back to the slot it came from.
  follow.given = nullptr;
  view->present(Dict{{"from_side", 0}, {"side", 0}, {"slot", 1}, {"uid", pa->uid}, {"unit", unit}, {"type", "unit_moved"}},
                nullptr);
  EXPECT_EQ(board->player_zone->slot_index_of(mover), 3);

  // A free slot is taken as asked.
  view->present(Dict{{"from_side", 0}, {"side", 0}, {"slot", 5}, {"uid", pa->uid}, {"unit", unit}, {"type", "unit_moved"}},
                nullptr);
  EXPECT_EQ(board->player_zone->slot_index_of(mover), 5);
}

TEST_F(CombatViewTest, EffectEventsHoldThePhaseAndPacingWaitsRunOnTheFrameClock) {
  auto humans = ids_of("humans", 1);
  put(CombatBoard::Zone::PLAYER, 0, humans[0], "one");
  CardUI* card = view->card_by_key("one");
  view->lend(3, card);
  Dict unit = CombatView::_unit_from_card(card).to_dict();
  unit["uid"] = 3;
  int done = 0;
  // A plain event holds nothing; a damage event on a shown card holds 0.9 s.
  view->present(Dict{{"side", 0}, {"type", "turn_ended"}}, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_DOUBLE_EQ(view->fx_pending_sec(), 0.0);
  view->present(Dict{{"amount", 2}, {"dealt", 2}, {"kind", "attack"}, {"source_uid", -1}, {"uid", 3}, {"unit", unit},
                     {"type", "damage"}},
                [&] { ++done; });
  EXPECT_EQ(done, 2);
  EXPECT_NEAR(view->fx_pending_sec(), 0.9, 1e-9);
  EXPECT_EQ(driver->phase_fx_hold_sec(), 0.9);
  // strike_ended without deaths waits 0.2 s; combat_ended after a death 0.55 s.
  view->present(Dict{{"attacker_uid", 3}, {"uid", 3}, {"unit", unit}, {"type", "strike_ended"}}, [&] { ++done; });
  step(11);
  EXPECT_EQ(done, 2);
  step(2);
  EXPECT_EQ(done, 3);
  view->present(Dict{{"side", 0}, {"killer_uid", -1}, {"xp_bounty", 1}, {"creatures", 1}, {"uid", 3}, {"unit", unit},
                     {"type", "unit_died"}},
                [&] { ++done; });
  EXPECT_EQ(done, 4);
  view->present(Dict{{"reason", "x"}, {"loser_side", 1}, {"type", "combat_ended"}}, [&] { ++done; });
  step(32);
  EXPECT_EQ(done, 4);
  step(2);
  EXPECT_EQ(done, 5);
  step(40);
  EXPECT_DOUBLE_EQ(view->fx_pending_sec(), 0.0);
}
