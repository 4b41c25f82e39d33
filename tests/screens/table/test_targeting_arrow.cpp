// The aiming arrow on its own (curve, markers, tints, drag and sticky input
// through real mouse events) and the driver's aiming on a match screen in
// combat: the permitted targets come from the combat rules, a pick on a
// permitted target reaches the combat driver, a refused one gets its warning.
#include <algorithm>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "model/combat/combat_catalog.h"
#include "model/combat/combat_rules.h"
#include "screens/card/card_text.h"
#include "screens/table/combat_targeting.h"
#include "screens/table/hero_hud.h"
#include "screens/table/targeting_arrow.h"
#include "services/app/clock.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/memory_combat_board.h"
#include "services/match/player_state.h"
#include "table_test_env.h"

namespace {

class ArrowTest : public TableEnv {
 protected:
  void SetUp() override {
    TableEnv::SetUp();
    host = std::make_unique<QWidget>();
    clock.attach_to(host.get());
    host->resize(900, 700);
    origin_w = box(50, 500, 80, 80, "Origin");
    a = box(400, 100, 120, 160, "A");
    b = box(460, 140, 120, 160, "B");  // overlaps A
    slot = box(700, 400, 100, 140, "Slot");
    host->show();
    settle();
    arrow = TargetingArrow::create_on(host.get());
    settle();
  }
  void TearDown() override {
    if (QTestPrivate::qtestMouseButtons & Qt::LeftButton) release_all();
    host.reset();
    TableEnv::TearDown();
  }
  QWidget* box(int x, int y, int w, int h, const char* name) {
    auto* wdg = new QWidget(host.get());
    wdg->setObjectName(name);
    wdg->setGeometry(x, y, w, h);
    return wdg;
  }
  static QPointF centre(QWidget* w) { return QRectF(w->mapToGlobal(QPoint(0, 0)), QSizeF(w->size())).center(); }
  // Drag-mode motion: the button is held, so QTest sends real move events.
  void drag_to(QWidget* w, QPoint local) {
    QTest::mouseMove(w, local);
    clock.step();
  }
  void release_all() { QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(1, 1)); }

  std::unique_ptr<QWidget> host;
  QWidget* origin_w = nullptr;
  QWidget* a = nullptr;
  QWidget* b = nullptr;
  QWidget* slot = nullptr;
  TargetingArrow* arrow = nullptr;
};

TEST_F(ArrowTest, CurveSegmentsAndShape) {
  QPointF o(300, 300);
  // Pointer on the origin: estimate 300 px, 30 segments, straight up 75 px and back.
  EXPECT_EQ(TargetingArrow::segment_count(o, o), 30);
  auto pts = TargetingArrow::curve_points(o, o);
  ASSERT_EQ(pts.size(), 31u);
  EXPECT_NEAR(pts[15].y(), 300 - 75, 1e-9);
  EXPECT_NEAR(pts[15].x(), 300, 1e-9);
  EXPECT_EQ(pts.front(), o);
  EXPECT_EQ(pts.back(), o);
  // Far away: never more than 96.
  EXPECT_EQ(TargetingArrow::segment_count(o, QPointF(1400, 900)), 96);
  EXPECT_EQ(TargetingArrow::curve_points(o, QPointF(1400, 900)).size(), 97u);
  // The middle point lies 75 px above the chord's midpoint.
  QPointF p(700, 340);
  auto mid = TargetingArrow::curve_points(o, p)[size_t(TargetingArrow::segment_count(o, p) / 2)];
  if (TargetingArrow::segment_count(o, p) % 2 == 0) {
    EXPECT_NEAR(mid.y(), 320 - 75, 1e-9);
  }
  EXPECT_DOUBLE_EQ(TargetingArrow::width_profile(0), 0.55);
  EXPECT_DOUBLE_EQ(TargetingArrow::width_profile(0.2), 1.0);
  EXPECT_DOUBLE_EQ(TargetingArrow::width_profile(1.0), 0.8);
}

TEST_F(ArrowTest, StrokeTintsAndMarkerImages) {
  auto strokes = TargetingArrow::strokes_for(TargetingArrow::COLOR_VALID);
  ASSERT_EQ(strokes.size(), 3u);
  EXPECT_EQ(strokes[0].name, "Glow");
  EXPECT_EQ(strokes[1].name, "Curve");
  EXPECT_EQ(strokes[2].name, "Core");
  EXPECT_DOUBLE_EQ(strokes[0].width, 26.0);
  EXPECT_DOUBLE_EQ(strokes[1].width, 10.0);
  EXPECT_DOUBLE_EQ(strokes[2].width, 3.0);
  EXPECT_NEAR(strokes[1].stops[0].alphaF(), 0.35 * 0.95, 0.01);
  EXPECT_NEAR(strokes[0].stops[0].alphaF(), 0.0, 0.01);
  EXPECT_NEAR(strokes[0].stops[2].alphaF(), 0.3, 0.01);
  EXPECT_NEAR(strokes[2].stops[1].alphaF(), 0.75, 0.01);
  // Core: 65% toward white.
  EXPECT_NEAR(strokes[2].stops[2].redF(), 0.92 + (1 - 0.92) * 0.65, 0.01);
  EXPECT_NEAR(strokes[2].stops[2].blueF(), 0.22 + (1 - 0.22) * 0.65, 0.01);

  QImage ret = arrow->reticle_image();
  QImage cross = arrow->cross_image();
  ASSERT_EQ(ret.size(), QSize(192, 192));
  ASSERT_EQ(cross.size(), QSize(192, 192));
  EXPECT_NEAR(ret.pixelColor(96, 96).alphaF(), 0.9, 0.02);        // centre dot
  EXPECT_NEAR(ret.pixelColor(96 + 78, 96).alphaF(), 0.95, 0.05);  // on the ring (19.5 px)
  EXPECT_EQ(ret.pixelColor(96 + 40, 96).alpha(), 0);              // between dot and ring
  EXPECT_NEAR(cross.pixelColor(96, 96).alphaF(), 0.9, 0.02);
  EXPECT_EQ(cross.pixelColor(10, 10).alpha(), 0);  // outside 6..42 px
  EXPECT_EQ(cross.pixelColor(96, 40).alpha(), 0);  // far from both diagonals
}

TEST_F(ArrowTest, DragAimReportsTheTargetUnderTheReleaseFirstInListOrder) {
  QSignalSpy picks(arrow, &TargetingArrow::target_selected);
  QTest::mousePress(origin_w, Qt::LeftButton);
  arrow->begin_targeting(centre(origin_w), {a, b, slot}, false);
  arrow->set_friendly_targets({b});
  EXPECT_TRUE(arrow->is_targeting);
  EXPECT_FALSE(arrow->sticky);
  EXPECT_EQ(arrow->current_color(), TargetingArrow::COLOR_INVALID);

  // Over the overlap of A and B: A comes first in the list.
  drag_to(b, QPoint(20, 20));
  EXPECT_EQ(arrow->current_valid_target, a);
  EXPECT_EQ(arrow->current_color(), TargetingArrow::COLOR_VALID);
  EXPECT_TRUE(arrow->reticle_visible());
  EXPECT_FALSE(arrow->cross_visible());
  EXPECT_GE(arrow->points().size(), 31u);
  // B alone is friendly: green. The slot: gold.
  drag_to(b, QPoint(100, 150));
  EXPECT_EQ(arrow->current_valid_target, b);
  EXPECT_EQ(arrow->current_color(), TargetingArrow::COLOR_FRIENDLY);
  drag_to(slot, QPoint(50, 70));
  EXPECT_EQ(arrow->current_color(), TargetingArrow::COLOR_VALID);
  // Nothing permitted: red with the cross.
  drag_to(host.get(), QPoint(200, 300));
  EXPECT_EQ(arrow->current_valid_target, nullptr);
  EXPECT_TRUE(arrow->cross_visible());

  QTest::mouseRelease(slot, Qt::LeftButton, {}, QPoint(50, 70));
  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.at(0).at(0).value<QWidget*>(), slot);
  EXPECT_FALSE(arrow->is_targeting);
  EXPECT_FALSE(arrow->isVisible());
}

TEST_F(ArrowTest, DragReleaseOverNothingReportsNoneAndHides) {
  QSignalSpy picks(arrow, &TargetingArrow::target_selected);
  QTest::mousePress(origin_w, Qt::LeftButton);
  arrow->begin_targeting(centre(origin_w), {a}, false);
  drag_to(host.get(), QPoint(300, 620));
  QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(300, 620));
  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.at(0).at(0).value<QWidget*>(), nullptr);
  EXPECT_FALSE(arrow->isVisible());
  EXPECT_TRUE(arrow->valid_targets.empty());
}

TEST_F(ArrowTest, StickyBegunWhileHeldSwallowsThatReleaseThenPicksOnPress) {
  QSignalSpy picks(arrow, &TargetingArrow::target_selected);
  QTest::mousePress(origin_w, Qt::LeftButton);
  arrow->begin_targeting(centre(origin_w), {a}, true);
  EXPECT_TRUE(arrow->ignoring_next_release());
  // A press before that release does not pick.
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(picks.count(), 0);
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(picks.count(), 0);
  EXPECT_TRUE(arrow->is_targeting);
  EXPECT_FALSE(arrow->ignoring_next_release());
  // The next press on a permitted target picks it.
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(30, 30));
  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.at(0).at(0).value<QWidget*>(), a);
  EXPECT_FALSE(arrow->is_targeting);
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(30, 30));
  EXPECT_EQ(picks.count(), 1);  // no second report from the release
}

TEST_F(ArrowTest, StickyPressAwayPassesOnAndItsReleaseReports) {
  QSignalSpy picks(arrow, &TargetingArrow::target_selected);
  arrow->begin_targeting(centre(origin_w), {a}, true);
  EXPECT_FALSE(arrow->ignoring_next_release());
  // The host gets the press (it passes on).
  struct PressCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++presses;
      return false;
    }
  } counter;
  slot->installEventFilter(&counter);
  QTest::mousePress(slot, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(counter.presses, 1);
  EXPECT_EQ(picks.count(), 0);
  EXPECT_TRUE(arrow->is_targeting);
  QTest::mouseRelease(slot, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.at(0).at(0).value<QWidget*>(), nullptr);
}

TEST_F(ArrowTest, ReceiverMayBeginANewAimAndFriendlyListIsPerAim) {
  // Friendly targets set before begin_targeting are dropped by it.
  arrow->set_friendly_targets({a});
  QTest::mousePress(origin_w, Qt::LeftButton);
  arrow->begin_targeting(centre(origin_w), {a}, false);
  drag_to(a, QPoint(10, 10));
  EXPECT_EQ(arrow->current_color(), TargetingArrow::COLOR_VALID);

  bool second_begun = false;
  QObject::connect(arrow, &TargetingArrow::target_selected, arrow, [&](QWidget* picked) {
    if (picked == a && !second_begun) {
      second_begun = true;
      arrow->begin_targeting(centre(a), {slot}, true);
    }
  });
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(second_begun);
  EXPECT_TRUE(arrow->is_targeting);
  EXPECT_TRUE(arrow->sticky);
  ASSERT_EQ(arrow->valid_targets.size(), 1u);
  EXPECT_EQ(arrow->valid_targets[0], slot);
}

TEST_F(ArrowTest, FreedTargetIsNeverReported) {
  QSignalSpy picks(arrow, &TargetingArrow::target_selected);
  QTest::mousePress(origin_w, Qt::LeftButton);
  arrow->begin_targeting(centre(origin_w), {a, slot}, false);
  drag_to(a, QPoint(10, 10));
  EXPECT_EQ(arrow->current_valid_target, a);
  QPoint at = a->mapTo(host.get(), QPoint(10, 10));
  delete a;
  a = nullptr;
  clock.step();
  QTest::mouseRelease(host.get(), Qt::LeftButton, {}, at);
  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.at(0).at(0).value<QWidget*>(), nullptr);
}

TEST_F(ArrowTest, DrawsTheCurveAndReticleOnScreen) {
  QTest::mousePress(origin_w, Qt::LeftButton);
  arrow->begin_targeting(centre(origin_w), {a}, false);
  drag_to(a, QPoint(60, 80));
  QImage shot = host->grab().toImage();
  QDir().mkpath(QUORVAL_SHOTS_DIR "/widget-shots");
  shot.save(QUORVAL_SHOTS_DIR "/widget-shots/arrow_plain_host.png");
  // The reticle's ring sits 19.5 px from the pointer: gold there.
  QPoint p = a->mapTo(host.get(), QPoint(60, 80));
  QColor ring = shot.pixelColor(p + QPoint(19, 0));
  EXPECT_GT(ring.red(), 150);
  EXPECT_GT(ring.green(), 110);
  EXPECT_LT(ring.blue(), 120);
  // The curve's middle stands above the chord: coloured pixels there.
  auto pts = arrow->points();
  QPointF mid = pts[pts.size() / 2];
  QColor on_curve = shot.pixelColor(host->mapFromGlobal(mid.toPoint()));
  EXPECT_GT(on_curve.red(), 120);
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(60, 80));
}

// ---------------------------------------------------------------- the driver's aiming

// A stand-in for a skill slot: the arrow only needs a source widget.
class HeroSkillSlotsProbe : public QWidget {
 public:
  explicit HeroSkillSlotsProbe(QWidget* parent) : QWidget(parent) {
    setGeometry(10, 10, 40, 40);
    show();
  }
};

class CombatAimTest : public TableEnv {
 protected:
  // The board hears card clicks on this test's hub.
  MatchScreenServices screen_services() override {
    MatchScreenServices services;
    services.bus = bus.get();
    return services;
  }
  void SetUp() override {
    TableEnv::SetUp();
    clock.set_wall_clock(&wall);
    bus = std::make_unique<EventBus>();
    player = std::make_unique<PlayerState>(bus.get());
    heroes_mgr = std::make_unique<HeroManager>(bus.get(), player.get());
    driver = std::make_unique<CombatController>(bus.get(), player.get(), heroes_mgr.get(), &clock);
    driver->set_catalog(CombatCatalog::from_cards(cards.all_cards()));
    driver->set_board(&model);
    // Both heroes are on the board, so hero targets exist.
    auto hero = heroes.hero_data(heroes.all_heroes().begin().key());
    heroes_mgr->select_hero(true, *hero);
    heroes_mgr->select_hero(false, *hero);
    phase = phase_value(MatchPhase::COMBAT);
    make_board({1600, 900});
    board->apply_phase_layout(phase_value(MatchPhase::COMBAT));
    settle();
    arrow = TargetingArrow::create_on(board.get());
    aim = std::make_unique<CombatTargeting>(driver.get(), board.get(), arrow);
    aim->set_sounds(&recorded_sounds);
    aim->install();
  }
  void TearDown() override {
    if (QTestPrivate::qtestMouseButtons & Qt::LeftButton) QTest::mouseRelease(board.get(), Qt::LeftButton, {}, QPoint(1, 1));
    aim.reset();
    board.reset();
    driver.reset();
    heroes_mgr.reset();
    player.reset();
    bus.reset();
    TableEnv::TearDown();
  }
  // A unit in the model and its card widget in the zone, sharing the key.
  CardUI* put(CardDropZone* zone, CombatBoard::Zone side, int slot, const std::string& id, const std::string& key,
              int attack, int health, bool defender = false, const std::vector<std::string>& tags = {}) {
    CardPtr data = cards.get_card(id);
    CombatUnit unit = CombatUnit::from_card_data(data, FactionDatabase::resolve_in(&factions, data->faction));
    unit.attack = attack;
    unit.health = unit.max_health = health;
    if (defender) unit.set_status("defender", true);
    for (const std::string& tag : tags) unit.add_tag(tag);
    EXPECT_TRUE(model.place_unit(side, slot, unit.to_dict(), key));
    CardUI* card = new_card(id);
    card->id = key;
    card->health = health;
    card->attack = attack;
    if (defender) card->statuses["defender"] = true;
    card->tags = tags;
    EXPECT_TRUE(zone->place_card_quietly(card, slot));
    return card;
  }
  // Packaged cards without tags or abilities, so only the test's statuses count.
  std::vector<std::string> plain_ids(size_t count) {
    std::vector<std::string> out;
    for (const CardPtr& c : cards.all_cards()) {
      if (out.size() >= count) break;
      if (c->tags.empty() && c->abilities.empty() && !c->is_consumable && c->id.rfind("card_tok_", 0) != 0)
        out.push_back(c->id);
    }
    return out;
  }
  bool run_to_local_turn() {
    for (int i = 0; i < 40; ++i) {
      if (driver->is_local_turn() && driver->action_timer_running() && !driver->is_presenting()) return true;
      clock.step();
    }
    return false;
  }

  ManualClock wall;
  MemoryCombatBoard model;
  std::unique_ptr<EventBus> bus;
  std::unique_ptr<PlayerState> player;
  std::unique_ptr<HeroManager> heroes_mgr;
  std::unique_ptr<CombatController> driver;
  TargetingArrow* arrow = nullptr;
  std::unique_ptr<CombatTargeting> aim;
  struct RecordedSounds : TargetingSounds {
    std::vector<std::string> played;
    void play_sound(const std::string& file) override { played.push_back(file); }
  } recorded_sounds;
  // The buy-phase prompts, recorded; an on-play prompt is never opened again from outside.
  struct RecordedBuyPhase : BuyPhaseTargets {
    std::vector<std::pair<CardUI*, CardUI*>> bought;
    bool restart_play_target(const std::string&) override { return false; }
    void buy_item_onto(CardUI* shop_card, CardUI* target) override { bought.push_back({shop_card, target}); }
  } buy_phase;
  std::vector<std::string>& sounds = recorded_sounds.played;
  std::vector<QString>& warnings = card_match.warnings;  // the toasts go to the cards' match
};

// Released on an enemy the attack may not reach with no defender about (an
// invisible one), the refusal says why rather than closing silently.
TEST_F(CombatAimTest, AnAttackReleasedOnAnInvisibleEnemySaysWhy) {
  auto humans = plain_ids(3);
  ASSERT_GE(humans.size(), 3u);
  CardUI* striker = put(board->player_zone, CombatBoard::Zone::PLAYER, 0, humans[0], "p_striker", 9, 9);
  CardUI* hidden = put(board->enemy_zone, CombatBoard::Zone::ENEMY, 0, humans[1], "e_hidden", 1, 2, false, {"invisible"});
  put(board->enemy_zone, CombatBoard::Zone::ENEMY, 1, humans[2], "e_open", 1, 2);
  settle();
  driver->pending_combat_seed = 4242;
  driver->start_combat();
  ASSERT_TRUE(run_to_local_turn());
  QTest::mousePress(striker, Qt::LeftButton);
  ASSERT_TRUE(aim->begin_attack(striker));
  EXPECT_FALSE(std::count(arrow->valid_targets.begin(), arrow->valid_targets.end(), hidden));
  QTest::mouseMove(hidden, QPoint(30, 40));
  clock.step();
  const int applied_before = driver->applied_count();
  QTest::mouseRelease(hidden, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(aim->last_warning_code(), CombatTargeting::TARGET_INVISIBLE);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].contains("invisible")) << warnings[0].toStdString();
  EXPECT_EQ(driver->applied_count(), applied_before);
  EXPECT_EQ(aim->mode(), CombatTargeting::Mode::NONE);
}

TEST_F(CombatAimTest, AttackOffersExactlyTheRuleTargetsAndRefusesAProtectedUnit) {
  auto humans = plain_ids(4);
  ASSERT_GE(humans.size(), 4u);
  CardUI* striker = put(board->player_zone, CombatBoard::Zone::PLAYER, 0, humans[0], "p_striker", 9, 9);
  CardUI* second = put(board->player_zone, CombatBoard::Zone::PLAYER, 1, humans[1], "p_second", 8, 8);
  CardUI* wall_card = put(board->enemy_zone, CombatBoard::Zone::ENEMY, 0, humans[2], "e_wall", 0, 5, true);
  CardUI* open_card = put(board->enemy_zone, CombatBoard::Zone::ENEMY, 1, humans[3], "e_open", 1, 2);
  settle();
  driver->pending_combat_seed = 4242;  // a fixed fight, so the opening is always the same
  driver->start_combat();
  ASSERT_TRUE(run_to_local_turn());

  QTest::mousePress(striker, Qt::LeftButton);
  ASSERT_TRUE(aim->begin_attack(striker));
  // Exactly the rule's targets, in their order: the own units and hero (friendly
  // strikes are allowed) and, with a defender up, only the defender among the foes.
  const CombatState* state = driver->get_state();
  const CombatUnit* unit = CombatController::unit_of(const_cast<CombatState*>(state), "p_striker");
  ASSERT_TRUE(unit);
  auto refs = CombatRules::attack_targets(*state, unit);
  std::vector<QWidget*> expected;
  for (const TargetRef& r : refs) {
    if (r.is_hero()) {
      expected.push_back(TargetRef::int_or(r.side, -1) == driver->local_side ? static_cast<QWidget*>(board->player_hero_ui)
                                                                             : board->enemy_hero_ui);
    } else {
      const CombatUnit* u = state->get_unit(TargetRef::int_or(r.uid, -1));
      ASSERT_TRUE(u);
      for (CardUI* c : {striker, second, wall_card, open_card})
        if (c->id == u->instance_key) expected.push_back(c);
    }
  }
  ASSERT_EQ(arrow->valid_targets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(arrow->valid_targets[i], expected[i]) << i;
  EXPECT_FALSE(std::count(expected.begin(), expected.end(), open_card));
  EXPECT_TRUE(std::count(expected.begin(), expected.end(), wall_card));
  EXPECT_FALSE(std::count(expected.begin(), expected.end(), board->enemy_hero_ui));
  EXPECT_TRUE(wall_card->highlight_visible());
  EXPECT_EQ(wall_card->highlight_color(), CardUI::TARGET_HIGHLIGHT_DEFENDER);
  EXPECT_TRUE(second->highlight_visible());
  EXPECT_EQ(second->highlight_color(), CardUI::TARGET_HIGHLIGHT_FRIENDLY);
  EXPECT_FALSE(open_card->highlight_visible());
  EXPECT_FALSE(board->enemy_hero_ui->target_border()->isVisible());
  // An own unit turns the arrow green.
  QTest::mouseMove(second, QPoint(30, 40));
  clock.step();
  EXPECT_EQ(arrow->current_color(), TargetingArrow::COLOR_FRIENDLY);

  // Released on the unguarded unit: no pick, the protected-target warning and its sound.
  QTest::mouseMove(open_card, QPoint(30, 40));
  clock.step();
  EXPECT_EQ(arrow->current_color(), TargetingArrow::COLOR_INVALID);
  int applied_before = driver->applied_count();
  QTest::mouseRelease(open_card, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(aim->last_warning_code(), CombatRules::ERR_TARGET_PROTECTED);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0], "ui_deny.wav");
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(driver->applied_count(), applied_before);
  EXPECT_FALSE(wall_card->highlight_visible());
  EXPECT_EQ(aim->mode(), CombatTargeting::Mode::NONE);

  // Aimed again and released on the defender: the attack reaches the driver.
  QSignalSpy applied(driver.get(), &CombatController::action_applied);
  const int wall_uid = CombatController::unit_of(const_cast<CombatState*>(driver->get_state()), "e_wall")->uid;
  QTest::mousePress(striker, Qt::LeftButton);
  ASSERT_TRUE(aim->begin_attack(striker));
  QTest::mouseMove(wall_card, QPoint(40, 60));
  clock.step();
  EXPECT_EQ(arrow->current_valid_target, wall_card);
  QImage shot = board->grab().toImage();
  QDir().mkpath(QUORVAL_SHOTS_DIR "/widget-shots");
  shot.save(QUORVAL_SHOTS_DIR "/widget-shots/arrow_aimed_at_unit.png");
  QTest::mouseRelease(wall_card, Qt::LeftButton, {}, QPoint(40, 60));
  ASSERT_EQ(applied.count(), 1);
  Dict action = applied.at(0).at(0).value<Dict>();
  EXPECT_EQ(dict_str(action, "type", ""), "ATTACK");
  EXPECT_EQ(int(dict_int(action["target"], "uid", -1)), wall_uid);
  EXPECT_FALSE(driver->is_local_turn());  // the strike used the turn
}

// On a desktop a click on an own unit in combat opens the aim from it and
// ends it on the release; the press ends with it, so no inspection opens
// after the hold time. A real hold still inspects and cancels the aim.
TEST_F(CombatAimTest, AClickOnAnOwnUnitAimsWithoutInspectingAndAHoldInspects) {
  aim->install(&hooks());
  hooks().inspection = &card_match;
  auto ids = plain_ids(2);
  ASSERT_GE(ids.size(), 2u);
  CardUI* striker = put(board->player_zone, CombatBoard::Zone::PLAYER, 0, ids[0], "p_striker", 3, 3);
  put(board->enemy_zone, CombatBoard::Zone::ENEMY, 0, ids[1], "e_foe", 1, 2);
  settle();
  driver->pending_combat_seed = 4242;
  driver->start_combat();
  ASSERT_TRUE(run_to_local_turn());
  const QPoint centre = striker->rect().center();
  const int hold_frames = int(CardUI::LONG_PRESS_SEC / FrameClock::FRAME_SECONDS) + 6;

  QTest::mousePress(striker, Qt::LeftButton, {}, centre);
  EXPECT_TRUE(arrow->is_targeting);
  EXPECT_EQ(aim->mode(), CombatTargeting::Mode::ATTACK);
  QTest::mouseRelease(striker, Qt::LeftButton, {}, centre);
  EXPECT_FALSE(arrow->is_targeting);
  clock.step(hold_frames);
  EXPECT_FALSE(card_match.popup_open);
  EXPECT_TRUE(driver->is_local_turn());  // nothing was submitted

  QTest::mousePress(striker, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(arrow->is_targeting);
  clock.step(hold_frames);
  EXPECT_TRUE(card_match.popup_open);
  EXPECT_EQ(card_match.popup_id, "p_striker");
  EXPECT_FALSE(arrow->is_targeting);
  QTest::mouseRelease(striker, Qt::LeftButton, {}, centre);
}

TEST_F(CombatAimTest, TapAimingPicksOnThePressAndCardClicksFollowTheStickyRules) {
  card_match.tap = true;
  hooks().touch = &card_match;
  auto humans = plain_ids(3);
  ASSERT_GE(humans.size(), 3u);
  CardUI* striker = put(board->player_zone, CombatBoard::Zone::PLAYER, 0, humans[0], "p_striker", 9, 9);
  CardUI* other_own = put(board->player_zone, CombatBoard::Zone::PLAYER, 1, humans[1], "p_other", 8, 8);
  CardUI* foe = put(board->enemy_zone, CombatBoard::Zone::ENEMY, 0, humans[2], "e_foe", 1, 3);
  settle();
  driver->pending_combat_seed = 4242;  // a fixed fight, so the opening is always the same
  driver->start_combat();
  ASSERT_TRUE(run_to_local_turn());

  // A tap (press and release) on the attacker starts sticky aiming; the release is swallowed.
  QTest::mousePress(striker, Qt::LeftButton);
  ASSERT_TRUE(aim->begin_attack(striker));
  EXPECT_TRUE(arrow->sticky);
  QTest::mouseRelease(striker, Qt::LeftButton);
  EXPECT_TRUE(arrow->is_targeting);
  // The enemy hero and the foe are both permitted; the hero is not friendly.
  EXPECT_TRUE(board->enemy_hero_ui->target_border()->isVisibleTo(board.get()));
  EXPECT_FALSE(board->enemy_hero_ui->target_friendly());

  // A click on the attacker cancels the aim.
  (void)other_own;
  aim->_on_card_clicked(striker);
  EXPECT_FALSE(arrow->is_targeting);
  EXPECT_FALSE(board->enemy_hero_ui->target_border()->isVisible());

  QSignalSpy applied(driver.get(), &CombatController::action_applied);
  ASSERT_TRUE(aim->begin_attack(striker));
  QTest::mousePress(foe, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_EQ(applied.count(), 1);
  EXPECT_EQ(dict_str(applied.at(0).at(0).value<Dict>()["target"], "kind", ""), "unit");
  QTest::mouseRelease(foe, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(arrow->is_targeting);
}

// The pick goes to the seat, which resolves the card's effect (and offers its
// mutations after); with no seat the pick changes nothing.
TEST_F(CombatAimTest, PlayTargetCannotBeSkippedAndThePickedAllyGoesToTheSeat) {
  phase = phase_value(MatchPhase::BUY);
  hooks().intents_out = &card_match;
  card_match.sends = true;  // the local seat on the match model
  auto humans = plain_ids(1);
  // The bard's on-play effect lands on an ally the player picks.
  CardUI* source = put(board->player_zone, CombatBoard::Zone::PLAYER, 0, "card_neu_bard", "p_src", 2, 2);
  CardUI* ally = put(board->player_zone, CombatBoard::Zone::PLAYER, 1, humans[0], "p_ally", 2, 2);
  settle();
  aim->set_buy_phase(&buy_phase);
  auto ally_stats = [&] {
    for (const BoardCard& c : model.cards(CombatBoard::Zone::PLAYER))
      if (c.instance_key == "p_ally") return std::pair<int64_t, int64_t>{dict_int(c.unit, "attack", 0), dict_int(c.unit, "max_health", 0)};
    return std::pair<int64_t, int64_t>{-1, -1};
  };
  const auto before = ally_stats();
  QTest::mousePress(source, Qt::LeftButton);
  ASSERT_TRUE(aim->start_play_targeting(source, {ally}));
  // Refused while an aim is up.
  EXPECT_FALSE(aim->start_item_targeting(source, {ally}));
  EXPECT_FALSE(aim->start_skill_targeting(board->player_hero_ui, Dict{{"id", "s"}, {"effect", "HEAL"}}));
  QTest::mouseMove(board.get(), QPoint(5, 5));
  clock.step();
  QTest::mouseRelease(board.get(), Qt::LeftButton, {}, QPoint(5, 5));
  // Released away: the prompt comes back from the same card once the arrow has closed.
  EXPECT_FALSE(arrow->is_targeting);
  settle();
  EXPECT_TRUE(arrow->is_targeting);
  EXPECT_EQ(aim->mode(), CombatTargeting::Mode::PLAY_TARGET);
  ASSERT_EQ(arrow->valid_targets.size(), 1u);
  EXPECT_EQ(arrow->valid_targets[0], ally);
  EXPECT_EQ(ally_stats(), before);
  QTest::mousePress(ally, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(ally, QPoint(22, 22));
  clock.step();
  EXPECT_EQ(arrow->current_color(), TargetingArrow::COLOR_FRIENDLY);
  QTest::mouseRelease(ally, Qt::LeftButton, {}, QPoint(22, 22));
  EXPECT_FALSE(arrow->is_targeting);
  // The seat is asked once, with the ally's slot; the screen changes nothing itself.
  ASSERT_EQ(card_match.intents.size(), 1u);
  EXPECT_EQ(card_match.intents[0].first, "choose_play_target");
  EXPECT_EQ(card_match.intents[0].second, (Dict{{"slot", 1}}));
  EXPECT_EQ(ally_stats(), before);

  // With no seat the same pick runs nothing.
  card_match.sends = false;
  card_match.intents.clear();
  ASSERT_TRUE(aim->start_play_targeting(source, {ally}));
  QTest::mousePress(ally, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(ally, QPoint(22, 22));
  clock.step();
  QTest::mouseRelease(ally, Qt::LeftButton, {}, QPoint(22, 22));
  EXPECT_FALSE(arrow->is_targeting) << "the pick was taken";
  settle();
  EXPECT_TRUE(card_match.intents.empty());
  EXPECT_EQ(ally_stats(), before);
}

TEST_F(CombatAimTest, ItemTargetBuysOntoThePickedAllyAndANoPickBuysNothing) {
  phase = phase_value(MatchPhase::BUY);
  auto humans = plain_ids(2);
  CardUI* item = new_card("card_neu_whetstone");
  ASSERT_TRUE(board->shop_zone->place_card_quietly(item, 0));
  CardUI* ally = put(board->player_zone, CombatBoard::Zone::PLAYER, 2, humans[0], "p_ally", 2, 2);
  CardUI* other = put(board->player_zone, CombatBoard::Zone::PLAYER, 3, humans[1], "p_other", 2, 2);
  settle();
  aim->set_buy_phase(&buy_phase);
  const std::vector<std::pair<CardUI*, CardUI*>>& bought = buy_phase.bought;
  QTest::mousePress(item, Qt::LeftButton);
  ASSERT_TRUE(aim->start_item_targeting(item, {ally}));
  EXPECT_EQ(aim->mode(), CombatTargeting::Mode::ITEM_TARGET);
  // A card that is not offered is no pick: nothing is bought and the aim ends.
  QTest::mouseMove(other, QPoint(20, 20));
  clock.step();
  QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(20, 20));
  settle();
  EXPECT_TRUE(bought.empty());
  EXPECT_FALSE(arrow->is_targeting);
  EXPECT_EQ(aim->mode(), CombatTargeting::Mode::NONE);
  QTest::mousePress(item, Qt::LeftButton);
  ASSERT_TRUE(aim->start_item_targeting(item, {ally}));
  QTest::mouseMove(ally, QPoint(20, 20));
  clock.step();
  QTest::mouseRelease(ally, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_EQ(bought.size(), 1u);
  EXPECT_EQ(bought[0].first, item);
  EXPECT_EQ(bought[0].second, ally);
}

// Hero skills: the own-turn rule, the legion cast without an arrow and the copy summon's two aims.
TEST_F(CombatAimTest, CombatSkillsFollowTheTurnLegionAndCopyRules) {
  auto humans = plain_ids(3);
  CardUI* machine = put(board->player_zone, CombatBoard::Zone::PLAYER, 0, humans[0], "p_machine", 3, 5, false, {"machine"});
  put(board->player_zone, CombatBoard::Zone::PLAYER, 1, humans[1], "p_legion", 2, 4, false, {"legion"});
  put(board->enemy_zone, CombatBoard::Zone::ENEMY, 0, humans[2], "e_foe", 1, 30);
  settle();
  driver->pending_combat_seed = 4242;
  driver->start_combat();
  ASSERT_TRUE(run_to_local_turn());
  const CombatState* state = driver->get_state();
  const int machine_uid = CombatController::unit_of(const_cast<CombatState*>(state), "p_machine")->uid;
  const int legion_uid = CombatController::unit_of(const_cast<CombatState*>(state), "p_legion")->uid;
  HeroSkillSlotsProbe source(board.get());

  // The legion grows at once: no arrow, the skill reaches the driver aimed at the legion.
  QSignalSpy applied(driver.get(), &CombatController::action_applied);
  const Dict raise = {{"id", "raise"}, {"effect", "LEGION_RAISE"}, {"target", "EMPTY_SLOT"}, {"value", 1},
                      {"type", "active"}, {"usable_phase", "COMBAT_PHASE"}};
  EXPECT_TRUE(aim->start_skill_targeting(&source, raise));
  EXPECT_FALSE(arrow->is_targeting);
  EXPECT_EQ(aim->mode(), CombatTargeting::Mode::NONE);
  ASSERT_EQ(applied.count(), 1);
  Dict cast = applied.at(0).at(0).value<Dict>();
  EXPECT_EQ(dict_str(cast, "type", ""), "HERO_SKILL");
  EXPECT_EQ(dict_str(cast["target"], "kind", ""), "unit");
  EXPECT_EQ(int(dict_int(cast["target"], "uid", -1)), legion_uid);
  ASSERT_TRUE(run_to_local_turn());

  // The copy summon: first the own machines, then (a sticky second arrow) the own empty slots.
  const Dict copy = {{"id", "copy"}, {"effect", "SUMMON_COPY"}, {"target", "FRIENDLY_MACHINE"}, {"value", 1},
                     {"type", "active"}, {"usable_phase", "COMBAT_PHASE"}};
  QTest::mousePress(&source, Qt::LeftButton);
  ASSERT_TRUE(aim->start_skill_targeting(&source, copy));
  ASSERT_EQ(arrow->valid_targets.size(), 1u);
  EXPECT_EQ(arrow->valid_targets[0], machine);
  EXPECT_FALSE(arrow->sticky);
  QTest::mouseMove(machine, QPoint(20, 20));
  clock.step();
  QTest::mouseRelease(machine, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(applied.count(), 1);
  settle();
  ASSERT_TRUE(arrow->is_targeting);
  EXPECT_TRUE(arrow->sticky);
  EXPECT_EQ(aim->skill_copy_uid(), machine_uid);
  std::vector<QWidget*> empty_slots;
  for (int slot : driver->get_state()->empty_slots(driver->local_side))
    empty_slots.push_back(board->player_zone->get_slots()[size_t(slot)]);
  ASSERT_EQ(arrow->valid_targets.size(), empty_slots.size());
  for (size_t i = 0; i < empty_slots.size(); ++i) EXPECT_EQ(arrow->valid_targets[i], empty_slots[i]);
  QWidget* slot = empty_slots.back();
  const int slot_index = board->player_zone->get_slot_index(slot);
  QTest::mouseMove(slot, QPoint(10, 10));
  clock.step();
  QTest::mousePress(slot, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(slot, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(applied.count(), 2);
  cast = applied.at(1).at(0).value<Dict>();
  EXPECT_EQ(dict_str(cast["target"], "kind", ""), "slot");
  EXPECT_EQ(int(dict_int(cast["target"], "slot", -1)), slot_index);
  EXPECT_EQ(int(dict_int(cast["target"], "source_uid", -1)), machine_uid);
  EXPECT_EQ(aim->skill_copy_uid(), -1);

  // During the opponent's turn a skill opens nothing and says so.
  EXPECT_EQ(driver->end_local_turn(), "");
  ASSERT_FALSE(driver->is_local_turn());
  warnings.clear();
  EXPECT_FALSE(aim->start_skill_targeting(&source, copy));
  EXPECT_FALSE(arrow->is_targeting);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], card_t(i18n.get(), "ui.combat.skill_own_turn", "Skills can be used on your own turn"));
}

// Striking the own hero asks first, except for a healer; the answer acts only on the player's own turn.
TEST_F(CombatAimTest, OwnHeroIsStruckOnlyAfterConfirmationOnTheOwnTurn) {
  auto humans = plain_ids(3);
  CardUI* striker = put(board->player_zone, CombatBoard::Zone::PLAYER, 0, humans[0], "p_striker", 6, 9);
  CardUI* medic = put(board->player_zone, CombatBoard::Zone::PLAYER, 1, humans[1], "p_medic", 2, 9, false, {"healer"});
  put(board->enemy_zone, CombatBoard::Zone::ENEMY, 0, humans[2], "e_foe", 1, 30);
  settle();
  struct Asked {
    int damage;
    std::function<void()> confirm, cancel;
  };
  struct Question : OwnHeroQuestion {
    std::vector<Asked> asked;
    void confirm_own_hero(int damage, std::function<void()> confirm, std::function<void()> cancel) override {
      asked.push_back({damage, std::move(confirm), std::move(cancel)});
    }
  } question;
  std::vector<Asked>& asked = question.asked;
  aim->set_own_hero_question(&question);
  driver->pending_combat_seed = 4242;
  driver->start_combat();
  ASSERT_TRUE(run_to_local_turn());
  QSignalSpy applied(driver.get(), &CombatController::action_applied);
  HeroUI* own = board->player_hero_ui;

  // Cancelled: nothing is struck and the attacker loses its selection.
  ASSERT_TRUE(aim->begin_attack(striker));
  ASSERT_TRUE(aim->is_valid_target(own));
  aim->_on_target_selected(own);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].damage, 6);
  EXPECT_EQ(aim->attacker(), striker);
  asked[0].cancel();
  EXPECT_EQ(applied.count(), 0);
  EXPECT_EQ(aim->attacker(), nullptr);

  // Confirmed: the attack goes in.
  ASSERT_TRUE(aim->begin_attack(striker));
  aim->_on_target_selected(own);
  ASSERT_EQ(asked.size(), 2u);
  asked[1].confirm();
  ASSERT_EQ(applied.count(), 1);
  EXPECT_EQ(dict_str(applied.at(0).at(0).value<Dict>()["target"], "kind", ""), "hero");
  ASSERT_TRUE(run_to_local_turn());

  // A damage skill aimed at the own hero shows its value with the spell power.
  const Dict bolt = {{"id", "bolt"}, {"effect", " deal_damage "}, {"target", "ANY_UNIT_OR_HERO"}, {"value", 4},
                     {"type", "active"}, {"usable_phase", "COMBAT_PHASE"}};
  const_cast<CombatState*>(driver->get_state())
      ->add_hero_passive(driver->local_side, Dict{{"id", "focus"}, {"type", "passive"}, {"trigger", "MODIFIER"},
                                                  {"effect", "SPELL_POWER"}, {"value", 2}});
  HeroSkillSlotsProbe source(board.get());
  ASSERT_TRUE(aim->start_skill_targeting(&source, bolt));
  ASSERT_TRUE(aim->is_valid_target(own));
  aim->_on_target_selected(own);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2].damage, 6);
  // The question stays open while the healer tends the hero without being
  // asked (the hero is hurt now); the strike passes the turn.
  ASSERT_TRUE(aim->begin_attack(medic));
  ASSERT_TRUE(aim->is_valid_target(own));
  const int before_heal = applied.count();
  aim->_on_target_selected(own);
  EXPECT_EQ(asked.size(), 3u);
  ASSERT_EQ(applied.count(), before_heal + 1);
  const Dict heal = applied.at(before_heal).at(0).value<Dict>();
  EXPECT_EQ(dict_str(heal["target"], "kind", ""), "hero");
  EXPECT_EQ(dict_str(heal, "type", ""), "ATTACK");
  ASSERT_FALSE(driver->is_local_turn());
  // Confirmed after the turn has passed: nothing happens.
  asked[2].confirm();
  EXPECT_EQ(applied.count(), before_heal + 1);
}

}  // namespace
