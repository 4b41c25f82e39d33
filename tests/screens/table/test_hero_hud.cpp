// Portrait ring, rail style helpers, the hero portraits following the match
// state (rings, floating numbers, effects, pills) and the hit feedback.
#include "../../services/match/shown_seat.h"
#include <QLabel>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "core/paths.h"
#include "screens/table/floating_text.h"
#include "screens/table/hero_hud.h"
#include "screens/table/hit_juice.h"
#include "screens/table/portrait_ring.h"
#include "screens/table/rail_style.h"
#include "screens/table/table_fx_links.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/display_settings.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"
#include "table_test_env.h"

namespace {

// The hit-point ratio is clamped to 0..1: 50 of 40 gives 1.0 and -3 of 40 gives 0.0. A maximum of
// 0 must not divide by zero, so it yields a full ratio for positive hit points and an empty one
// for none. Numerals cover 1 to 10 here, while 0 and 11 come back as plain digits.
TEST(RailStyle, NumeralsRatiosEscapesAndShortNames) {
  EXPECT_EQ(RailStyle::roman(1), "I");
  EXPECT_EQ(RailStyle::roman(4), "IV");
  EXPECT_EQ(RailStyle::roman(10), "X");
  EXPECT_EQ(RailStyle::roman(11), "11");
  EXPECT_EQ(RailStyle::roman(0), "0");
  EXPECT_DOUBLE_EQ(RailStyle::hp_ratio(5, 0), 1.0);
  EXPECT_DOUBLE_EQ(RailStyle::hp_ratio(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(RailStyle::hp_ratio(10, 40), 0.25);
  EXPECT_DOUBLE_EQ(RailStyle::hp_ratio(50, 40), 1.0);
  EXPECT_DOUBLE_EQ(RailStyle::hp_ratio(-3, 40), 0.0);
  // Only the opening bracket is replaced, by "[lb]"; the closing one stays, since it starts no tag
  // by itself.
  EXPECT_EQ(RailStyle::bb_safe("[b]Boss[/b]"), "[lb]b]Boss[lb]/b]");
  struct Case {
    const char* in;
    const char* out;
  };
  // A trailing number survives the shortening. "Grand Warlord 12" keeps its first word and the
  // number, while "Sir Percival 3" is cut to "Sir Per… 3", ten characters counting the ellipsis.
  // "Maximilianus" also ends at ten: nine letters and the ellipsis.
  const Case cases[] = {{"Grand Warlord 12", "Grand 12"}, {"Iron Herald", "Iron"},
                        {"Maximilianus", "Maximilia…"},  {"Sir Percival 3", "Sir Per… 3"},
                        {"  Short  ", "Short"},           {"Ab Cd Ef Gh Ij", "Ab Cd Ef …"}};
  // The ellipsis takes several bytes in UTF-8, so both sides are decoded with fromUtf8 before they
  // are compared.
  for (const Case& c : cases) EXPECT_EQ(RailStyle::short_name(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The font cache outlives a single test, so the counts are compared with the value at the start
// rather than with fixed totals. This relies on nothing earlier in the process having asked for
// weight 611.
TEST(RailStyle, FontsAreMadeOncePerKindWeightAndSpacing) {
  int before = RailStyle::cached_font_count();
  RailStyle::font("numeral", 611);
  RailStyle::font("numeral", 611);
  EXPECT_EQ(RailStyle::cached_font_count(), before + 1);
  RailStyle::font("numeral", 611, 2);  // spacing is part of the key
  // One entry came from the two equal calls above. The new spacing adds a second and the new kind
  // a third, hence before + 3.
  RailStyle::font("body", 611, 2);
  EXPECT_EQ(RailStyle::cached_font_count(), before + 3);
  // The pixel size is set on the label's font and is not part of the cache key the test name
  // lists. The label has no parent here, so the test has to delete it itself.
  QLabel* l = RailStyle::label("X", 17, Qt::red, "body", 611, 2);
  EXPECT_EQ(l->objectName(), "X");
  EXPECT_EQ(l->font().pixelSize(), 17);
  // Labels lie on top of clickable widgets, so they must let mouse events through to whatever is
  // below.
  EXPECT_TRUE(l->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::red));
  delete l;
}

// The frame clock comes from TableEnv and is moved by hand with clock.step(), so animation checks
// depend on frame counts and not on real time.
class PortraitTest : public TableEnv {
 protected:
  QImage shot(QWidget* w) { return w->grab().toImage(); }
};

TEST_F(PortraitTest, RingDrawsItsArcFromTheTopClockwise) {
  QWidget host;
  clock.attach_to(&host);
  host.resize(200, 200);
  auto* ring = new PortraitRing(&host);
  ring->setGeometry(0, 0, 100, 100);
  ring->ring_width = 6;
  ring->set_ring_color(QColor(255, 0, 0));
  host.show();
  settle();
  // A quarter: the arc runs from the top to the right-hand side.
  ring->set_hp(10, 40);
  // 10 of 40 is a quarter, and a quarter of 360 degrees is 90.
  EXPECT_DOUBLE_EQ(ring->arc_degrees(), 90.0);
  QImage img = shot(ring);
  auto g = ring->geometry_for(QSizeF(100, 100));
  // Samples the image at an angle on the ring's centre line. Angle 0 points right, and because y
  // grows downwards on screen, larger angles go clockwise: -90 is the top, -45 the upper right,
  // 135 the lower left. It reads img, so a later repaint of the ring is not seen through it.
  auto at = [&](double deg) {
    double a = deg * M_PI / 180;
    return img.pixelColor(int(g.centre.x() + std::cos(a) * g.ring_radius), int(g.centre.y() + std::sin(a) * g.ring_radius));
  };
  EXPECT_GT(at(-45).red(), 200);   // between top and right: arc
  EXPECT_LT(at(135).red(), 120);   // bottom-left: only the faint track
  // No arc at 0 hit points, nor when dead.
  ring->set_hp(0, 40);
  EXPECT_DOUBLE_EQ(ring->arc_degrees(), 0.0);
  // 0.7071 is the cosine of 45 degrees, so this is the same spot as at(-45), taken from a fresh
  // grab because img still shows the quarter arc.
  EXPECT_LT(shot(ring).pixelColor(int(g.centre.x() + g.ring_radius * 0.7071), int(g.centre.y() - g.ring_radius * 0.7071)).red(), 120);
  ring->set_hp(40, 40);
  // Hit points are full again at this point, so an arc of 0 can only come from the dead flag.
  ring->set_dead(true);
  EXPECT_DOUBLE_EQ(ring->arc_degrees(), 0.0);
  // A ring of at most 5 px draws nothing.
  auto* tiny = new PortraitRing(&host);
  // setGeometry() never goes below a widget's minimum size, so the minimum is lowered first to
  // make 5 x 5 possible.
  tiny->setMinimumSize(1, 1);
  tiny->setGeometry(150, 150, 5, 5);
  settle();
  QImage t(5, 5, QImage::Format_ARGB32);
  t.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background. The image started fully transparent, so a
  // pixel with alpha above 0 would have been drawn by the ring itself.
  tiny->render(&t, QPoint(), QRegion(), QWidget::DrawChildren);
  bool any = false;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) any = any || qAlpha(t.pixel(x, y)) > 0;
  EXPECT_FALSE(any);
  // A tall picture is cut to a square of its width, starting 6% down: 300 * 0.06 = 18. A wide one
  // is centred instead: (300 - 200) / 2 = 50. One that is nearly square, such as 200 x 205, is
  // used whole.
  EXPECT_EQ(PortraitRing::source_region({200, 300}), QRectF(0, 18, 200, 200));
  EXPECT_EQ(PortraitRing::source_region({300, 200}), QRectF(50, 0, 200, 200));
  EXPECT_EQ(PortraitRing::source_region({200, 205}), QRectF(0, 0, 200, 205));
}

TEST_F(PortraitTest, TweenRunsOnTheFrameClockAndANewChangeWins) {
  QWidget host;
  clock.attach_to(&host);
  auto* ring = new PortraitRing(&host);
  ring->resize(80, 80);
  // Outside the screen: at once.
  ring->tween_hp(40, 30, 40, 0.3);
  // The host has not been shown yet, so the tween is skipped and the ring holds its end value
  // without a clock step.
  EXPECT_DOUBLE_EQ(ring->hp_value(), 30);
  host.show();
  settle();
  ring->tween_hp(40, 20, 40, 0.3);
  // A started tween first puts the ring on its start value; the value moves only when frames pass.
  EXPECT_DOUBLE_EQ(ring->hp_value(), 40);
  clock.step(6);  // 0.1 s
  EXPECT_LT(ring->hp_value(), 40);
  EXPECT_GT(ring->hp_value(), 20);
  // A second change mid-way: its own start and end, and the old one never writes again.
  ring->tween_hp(int(ring->hp_value()), 35, 40, 0.3);
  // 30 frames are 0.5 s, longer than either 0.3 s tween. Had the replaced one kept running, it
  // would have pulled the value towards 20 instead of 35.
  clock.step(30);
  EXPECT_DOUBLE_EQ(ring->hp_value(), 35);
  EXPECT_FALSE(ring->hp_tween_running());
  // Flash rises and falls back to zero.
  ring->flash_hit(0.7, HitJuice::FLASH_SEC, HitJuice::RECOVER_SEC);
  clock.step(4);
  EXPECT_GT(ring->flash(), 0.3);
  clock.step(20);
  EXPECT_DOUBLE_EQ(ring->flash(), 0.0);
}

// Both portraits share one bus, player state and hero manager, so a test changes the match state
// or emits a signal and then looks at what the widgets show. Effects, screen shakes and the coin
// flip go to recorders in the fixture, which makes them countable and repeatable.
class HudTest : public TableEnv {
 protected:
  // The services are built in order of dependency: the bus first, then the player state and the
  // hero manager that point to it. The clock, effect links, hooks, content and display settings
  // are attached to the host before the portraits are created as its children.
  void SetUp() override {
    TableEnv::SetUp();
    bus = std::make_unique<EventBus>();
    player = std::make_unique<PlayerState>(bus.get());
    heroes_mgr = std::make_unique<HeroManager>(bus.get(), player.get());
    fx.effects = &table_effects;
    fx.coin = &heads;
    host = std::make_unique<QWidget>();
    clock.attach_to(host.get());
    fx.attach_to(host.get());
    attach_hooks(host.get());
    attach_content(host.get());
    host->resize(600, 300);
    display.attach_to(host.get());
    MatchScreenServices services;
    services.bus = bus.get();
    services.player = player.get();
    services.heroes = heroes_mgr.get();
    // The host owns both portraits as their Qt parent; mine and theirs are plain pointers that are
    // valid until TearDown resets the host.
    mine = new HeroHUD(services, host.get());
    mine->setObjectName("PlayerHeroUI");
    mine->is_player_side = true;
    mine->setGeometry(40, 60, 120, 120);
    theirs = new HeroHUD(services, host.get());
    theirs->setObjectName("EnemyHeroUI");
    theirs->is_player_side = false;
    theirs->setGeometry(300, 60, 120, 120);
  }
  // The host goes first, because its portraits were given raw pointers to the services. The
  // services then follow in the reverse order of their creation.
  void TearDown() override {
    host.reset();
    heroes_mgr.reset();
    player.reset();
    bus.reset();
    TableEnv::TearDown();
  }
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns one. A missing hero fails the test and yields an empty HeroData.
  HeroData hero(const std::string& id) {
    auto h = heroes.hero_data(id);
    EXPECT_TRUE(h) << id;
    return h ? *h : HeroData{};
  }
  // Searches the whole widget tree below the host, so floats over either portrait or over another
  // child are counted together. A float counts until its widget is deleted; tests therefore
  // compare with an earlier count or take the last entry as the newest.
  std::vector<FloatingText*> floats() const {
    auto list = host->findChildren<FloatingText*>();
    return std::vector<FloatingText*>(list.begin(), list.end());
  }
  void show_both() {
    host->show();
    settle();
  }
  // Takes whichever hero comes first in the content, so tests read its hit points from the data
  // instead of assuming numbers. The content must hold at least one hero.
  std::string first_hero_id() const { return heroes.all_heroes().begin().key(); }

  std::unique_ptr<EventBus> bus;
  std::unique_ptr<PlayerState> player;
  std::unique_ptr<HeroManager> heroes_mgr;
  std::unique_ptr<QWidget> host;
  HeroHUD* mine = nullptr;
  HeroHUD* theirs = nullptr;
  // The host's effects: recorded, in the fixture's phase.
  struct RecordedEffects : TableEffects {
    // Points back to the fixture, so effect ids and shakes land in its members. The phase is read
    // on each call, and a test can switch to combat simply by assigning phase.
    HudTest* test;
    explicit RecordedEffects(HudTest* t) : test(t) {}
    void play_vfx(const std::string& id, QWidget*) override { test->effects.push_back(id); }
    void shake_screen() override { ++test->shakes; }
    int current_phase() const override { return test->phase; }
  };
  // A fixed flip makes the direction of the portrait's kick predictable: the tests expect +3
  // degrees, not plus or minus 3.
  struct Heads : KickCoin {
    bool flip() override { return true; }
  };
  std::vector<std::string> effects;
  int shakes = 0;
  DisplaySettings display;  // the host's own; never saved
  RecordedEffects table_effects{this};
  Heads heads;
  TableFx fx;               // the host's effect links
};

TEST_F(HudTest, DamageInTheBuyPhaseShowsNumberBloodAndAnimatedRing) {
  // The hero is selected before the host is shown, so the change to the hero's hit points is over
  // before damage is measured. The only float found later is the one for the 3 points lost.
  HeroData h = hero(first_hero_id());
  heroes_mgr->select_hero(true, h);
  show_both();
  mine->setup(h);
  const int max = player->get_max_hp();
  EXPECT_EQ(mine->health_label()->text(), QString::number(player->current_hp()));
  player->show_hp(player->current_hp() - (3));
  ASSERT_EQ(floats().size(), 1u);
  EXPECT_EQ(floats()[0]->text(), "-3");
  EXPECT_EQ(floats()[0]->color(), HeroHUD::DAMAGE_COLOR);
  // The portrait's own number has its own size: HitJuice::number_px() already gives 26 for an
  // amount of 2, yet a loss of 3 floats at 22 here.
  EXPECT_EQ(floats()[0]->font_px(), 22);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0], "blood_splash");
  // The number jumps to the new value at once, while the ring needs frames to get there.
  EXPECT_EQ(mine->health_label()->text(), QString::number(max - 3));
  EXPECT_GT(mine->ring()->hp_value(), max - 3);  // still running down
  clock.step(20);                                 // 0.33 s
  EXPECT_DOUBLE_EQ(mine->ring()->hp_value(), max - 3);

  // The same in combat: the number and the ring, no blood.
  phase = phase_value(MatchPhase::COMBAT);
  player->show_hp(player->current_hp() - (3));
  // The count stays at 1 from the buy phase: a second blood splash in combat would make it 2.
  EXPECT_EQ(effects.size(), 1u);
  EXPECT_EQ(floats().back()->text(), "-3");
  clock.step(20);
  EXPECT_DOUBLE_EQ(mine->ring()->hp_value(), max - 6);
}

// Picking the hero on a shown board sets the hit points from the
// placeholder's to the hero's: no "-60" float, no blood, the ring at once.
TEST_F(HudTest, PickingTheHeroOnAShownBoardFloatsNothing) {
  show_both();
  HeroData h = hero(first_hero_id());
  // Guards the test's own premise. With equal values the selection would change nothing, and the
  // checks for no float and no effect would pass without proving anything.
  ASSERT_NE(player->current_hp(), h.max_health) << "the placeholder's hit points equal the hero's";
  heroes_mgr->select_hero(true, h);
  EXPECT_TRUE(floats().empty());
  EXPECT_TRUE(effects.empty());
  // The portrait has not had setup() called for this hero yet; it follows the selection by itself,
  // and the ring is on its end value without a clock step.
  EXPECT_EQ(mine->health_label()->text(), QString::number(h.max_health));
  EXPECT_DOUBLE_EQ(mine->ring()->hp_value(), h.max_health);
  // Once the hero is shown, a change floats as before.
  mine->setup(h);
  player->show_hp(player->current_hp() - (2));
  ASSERT_EQ(floats().size(), 1u);
  EXPECT_EQ(floats()[0]->text(), "-2");
}

TEST_F(HudTest, OpponentRingFollowsEveryChangeEvenInOneFrame) {
  HeroData h = hero(first_hero_id());
  heroes_mgr->select_hero(false, h);
  show_both();
  theirs->setup(h);
  const int max = h.max_health;
  // Broadcasts carry only the current hit points, so the opponent's portrait takes its maximum
  // from the hero it was set up with.
  EXPECT_EQ(theirs->opponent_max(), max);
  // Three changes before any frame: the number and the ring end on the last.
  Q_EMIT bus->hero_health_changed(false, max - 4);
  Q_EMIT bus->hero_health_changed(false, max - 9);
  Q_EMIT bus->hero_health_changed(false, max - 7);
  EXPECT_EQ(theirs->health_label()->text(), QString::number(max - 7));
  // 25 frames are about 0.42 s, enough for the last tween to finish. The ring must rest on max -
  // 7, not on the lower max - 9 from the change before.
  clock.step(25);
  EXPECT_DOUBLE_EQ(theirs->ring()->hp_value(), max - 7);
  // The player's broadcast does not touch the opponent's portrait.
  Q_EMIT bus->hero_health_changed(true, 1);
  EXPECT_EQ(theirs->health_label()->text(), QString::number(max - 7));
  // A heal of 2 floats "+2" in green.
  size_t before = floats().size();
  // The portrait works out the difference from the value it showed last: from max - 7 to max - 5
  // is +2.
  Q_EMIT bus->hero_health_changed(false, max - 5);
  ASSERT_EQ(floats().size(), before + 1);
  EXPECT_EQ(floats().back()->text(), "+2");
  EXPECT_EQ(floats().back()->color(), HeroHUD::HEAL_COLOR);
  EXPECT_EQ(effects.back(), "heal_glow");
}

TEST_F(HudTest, PillsLevelHeartsAndTheOpponentsPortraitShowsNeither) {
  show_both();
  mine->setup(hero(first_hero_id()));
  theirs->setup(hero(first_hero_id()));
  EXPECT_TRUE(mine->level_pill()->isVisible());
  EXPECT_FALSE(theirs->level_pill()->isVisible());
  EXPECT_TRUE(mine->level_label->text().contains("1"));
  // Comparing the text with its own upper-case form checks the style without fixing the wording.
  EXPECT_EQ(mine->level_label->text(), mine->level_label->text().toUpper());
  // Level pill at the top-right corner, 2 px beyond the right edge.
  QRect sq = mine->square();
  // QRect::right() and bottom() are the last pixel inside the rectangle. Comparing like with like
  // keeps the 2 px here and the 3 px below exact.
  EXPECT_EQ(mine->level_pill()->geometry().right(), sq.right() + 2);
  EXPECT_EQ(mine->level_pill()->geometry().top(), sq.top());
  // Badge centred on the bottom edge, hanging 3 px below it, at least 44 x 26.
  QRect badge = mine->health_badge()->geometry();
  EXPECT_GE(badge.width(), 44);
  EXPECT_GE(badge.height(), 26);
  EXPECT_EQ(badge.bottom(), sq.bottom() + 3);
  EXPECT_NEAR(badge.center().x(), sq.center().x(), 1);

  // The signal is emitted directly, with no frame step after it, so the label, the effect and the
  // gold float must all follow within the emit.
  Q_EMIT player->level_up(3);
  EXPECT_TRUE(mine->level_label->text().contains("3"));
  EXPECT_EQ(effects.back(), "level_up");
  EXPECT_EQ(floats().back()->color(), UITokens::GOLD);

  clock.step();
  EXPECT_FALSE(mine->heart_pill()->isVisible());
  // The heart pill is refreshed with the frame clock rather than by a signal, so each change to
  // the seat is followed by a step before the pill is checked.
  show_seat(*player, [](OwnSeatView& s) { s.economy.tally.set("heart", 2); });
  clock.step();
  EXPECT_TRUE(mine->heart_pill()->isVisible());
  EXPECT_TRUE(mine->heart_label()->text().contains("2"));
  EXPECT_TRUE(mine->heart_pill()->toolTip().contains("2"));
  // Both portraits were given the same player state, yet the hearts belong to the player's side
  // only.
  EXPECT_FALSE(theirs->heart_pill()->isVisible());
  show_seat(*player, [](OwnSeatView& s) { s.economy.tally.set("heart", 0); });
  clock.step();
  EXPECT_FALSE(mine->heart_pill()->isVisible());
}

TEST_F(HudTest, SetupTargetBorderAndPortraitCrop) {
  show_both();
  // No hero and no enemy hero: the opponent's number shows the dash.
  theirs->setup(static_cast<const HeroData*>(nullptr));
  EXPECT_EQ(theirs->health_label()->text(), QString::fromUtf8("—"));
  HeroData h = hero(first_hero_id());
  heroes_mgr->select_hero(false, h);
  theirs->setup(h);
  // setup() places the ring directly on the hero's hit points; no clock step is needed.
  EXPECT_EQ(theirs->ring()->hp_value(), h.max_health);
  EXPECT_EQ(theirs->ring()->max_hp(), h.max_health);
  EXPECT_EQ(theirs->health_label()->text(), QString::number(h.max_health));
  mine->setup(h);
  mine->set_target_highlight(true, true);
  EXPECT_TRUE(mine->target_border()->isVisible());
  EXPECT_TRUE(mine->target_friendly());
  QImage img = mine->grab().toImage();
  QRect sq = mine->square();
  // One pixel inside the top edge at the middle is where a circle fitted into the square touches
  // it, so the border's colour is found there.
  QColor edge = img.pixelColor(sq.center().x(), sq.top() + 1);
  EXPECT_GT(edge.green(), 200);  // the green friendly circle at the top
  mine->set_target_highlight(false, false);
  EXPECT_FALSE(mine->target_border()->isVisible());
  QImage tall(200, 300, QImage::Format_ARGB32);
  EXPECT_EQ(HeroUI::portrait_crop(tall).size(), QSize(200, 200));
  QImage tallish(200, 240, QImage::Format_ARGB32);
  // A picture 1.2 times as tall as wide is kept whole, while at 1.5 times it is cut to a square.
  EXPECT_EQ(HeroUI::portrait_crop(tallish).size(), QSize(200, 240));
  // The crop starts 6% (18 px) below the top.
  QImage marked(200, 300, QImage::Format_ARGB32);
  marked.fill(Qt::black);
  // Only row 18 is white, so the crop's first row is white only if it starts exactly there; one
  // row off in either direction would give black.
  for (int x = 0; x < 200; ++x) marked.setPixelColor(x, 18, Qt::white);
  EXPECT_EQ(HeroUI::portrait_crop(marked).pixelColor(5, 0), QColor(Qt::white));
  // An unknown hero id keeps the default path from the id.
  HeroData ghost;
  ghost.id = "no_such_hero";
  EXPECT_EQ(HeroUI::portrait_path_for(ghost, &heroes), "assets/images/heroes/no_such_hero.png");
  ghost.portrait_override = "story/face.png";
  // An override wins over the path built from the id and is returned unchanged.
  EXPECT_EQ(HeroUI::portrait_path_for(ghost, &heroes), "story/face.png");
}

// A portrait the editor generated lives in the user's art folder as a
// "user://" path; the match's portrait shows it as the hero draft does, and a
// path that climbs out of the content root shows the dark disc.
TEST_F(HudTest, APortraitFromTheUsersArtFolderIsShown) {
  QTemporaryDir user;
  ASSERT_TRUE(user.isValid());
  // The user folder is a setting of the whole process, so the old value is kept here and put back
  // at the end for the tests that follow.
  const std::string before = Paths::user_data();
  Paths::set_user_data(user.path().toStdString());
  ASSERT_TRUE(QDir(user.path()).mkpath("arts/heroes"));
  QImage art(120, 180, QImage::Format_ARGB32);
  // One flat colour makes the centre pixel independent of how the picture is cropped or scaled,
  // and PNG keeps the colour exact.
  art.fill(QColor(200, 30, 40));
  ASSERT_TRUE(art.save(user.path() + "/arts/heroes/made.png"));
  HeroData h = hero(first_hero_id());
  h.portrait_override = "user://arts/heroes/made.png";
  mine->setup(h);
  const QImage& shown = mine->ring()->texture();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(200, 30, 40));
  h.portrait_override = "../outside.png";
  mine->setup(h);
  // The previous setup() had loaded a picture. A refused path must clear it, not leave the old
  // face on the new portrait.
  EXPECT_TRUE(mine->ring()->texture().isNull());
  Paths::set_user_data(before);
}

TEST_F(HudTest, HitJuiceSizesFlashesKicksAndShakes) {
  struct Size {
    int amount, px;
  };
  // The size grows quickly for small amounts and slowly for large ones: 22 px at 0, 32 at 8, 40 at
  // 28. It stops at 52, so 124 and 1000 look the same.
  for (Size s : {Size{0, 22}, {1, 24}, {2, 26}, {4, 28}, {8, 32}, {12, 34}, {20, 38}, {28, 40}, {60, 46}, {124, 52},
                 {1000, 52}})
    EXPECT_EQ(HitJuice::number_px(s.amount), s.px) << s.amount;
  show_both();
  mine->setup(hero(first_hero_id()));
  HitJuice::Impact four = HitJuice::impact(mine, 4, true);
  EXPECT_TRUE(four.played);
  EXPECT_DOUBLE_EQ(four.peak, 0.4375);
  EXPECT_DOUBLE_EQ(four.kick_deg, 3.0);
  EXPECT_FALSE(four.shook);
  EXPECT_EQ(shakes, 0);
  // The kick is applied at once, before a frame passes, and then swings back to 0.
  EXPECT_DOUBLE_EQ(mine->ring()->kick_deg(), 3.0);
  clock.step(2);
  EXPECT_GT(mine->ring()->flash(), 0.0);
  clock.step(30);
  EXPECT_DOUBLE_EQ(mine->ring()->kick_deg(), 0.0);
  EXPECT_DOUBLE_EQ(mine->ring()->flash(), 0.0);
  HitJuice::Impact five = HitJuice::impact(mine, 5, true);
  // With the last argument true, 4 points do not shake the screen and 5 do.
  EXPECT_TRUE(five.shook);
  EXPECT_EQ(shakes, 1);
  // The flash peak is capped at 0.7. This call shakes the screen as well, which accounts for the
  // second shake below.
  EXPECT_DOUBLE_EQ(HitJuice::impact(mine, 30, true).peak, 0.7);
  EXPECT_EQ(shakes, 2);
  // A plain widget gets a flash rectangle over it.
  auto* card = new QWidget(host.get());
  card->setGeometry(450, 60, 100, 140);
  card->show();
  // Without the third argument even 6 points shake nothing, though 5 were enough on the portrait.
  HitJuice::Impact hit = HitJuice::impact(card, 6);
  EXPECT_TRUE(hit.played);
  EXPECT_FALSE(hit.shook);
  EXPECT_EQ(card->findChildren<QWidget*>("HitFlash").size(), 1);
  clock.step(30);
  // deleteLater() takes effect only when its event is delivered. Sending the deferred deletes by
  // hand lets the finished flash rectangle disappear before it is counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(card->findChildren<QWidget*>("HitFlash").size(), 0);
  EXPECT_TRUE(HitJuice::killing_blow(card));
  // A killing blow shakes the screen even on a plain card, where the ordinary hit did not.
  EXPECT_EQ(shakes, 3);
  // Simplified: the number still floats; no flash, kick or shake.
  display.set_vfx_quality(DisplaySettings::VFX_SIMPLIFIED, false);
  EXPECT_FALSE(HitJuice::impact(card, 9).played);
  EXPECT_FALSE(HitJuice::impact(mine, 9, true).played);
  EXPECT_FALSE(HitJuice::killing_blow(card));
  EXPECT_EQ(shakes, 3);
  size_t before = floats().size();
  HitJuice::float_number(card, "-9", Qt::red, 9);
  ASSERT_EQ(floats().size(), before + 1);
  EXPECT_EQ(floats().back()->font_px(), HitJuice::number_px(9));
  // Missing or hidden targets do nothing.
  card->hide();
  EXPECT_FALSE(HitJuice::impact(card, 9).played);
  HitJuice::float_number(card, "-1", Qt::red, 1);
  EXPECT_EQ(floats().size(), before + 1);
  EXPECT_FALSE(HitJuice::impact(nullptr, 9).played);
}

TEST_F(HudTest, ScreenshotBothPortraitsAfterAHit) {
  HeroData h = hero(first_hero_id());
  heroes_mgr->select_hero(true, h);
  heroes_mgr->select_hero(false, h);
  host->setStyleSheet("background: #1c1410;");
  show_both();
  mine->setup(h);
  theirs->setup(h);
  mine->set_faction("humans");
  show_seat(*player, [](OwnSeatView& s) { s.economy.tally.set("heart", 1); });
  player->show_hp(player->current_hp() - (12));
  Q_EMIT bus->hero_health_changed(false, h.max_health - 25);
  HitJuice::impact(theirs, 25, true);
  clock.step(4);  // mid-flash, numbers rising
  QImage img = host->grab().toImage();
  QDir().mkpath(QUORVAL_SHOTS_DIR "/widget-shots");
  img.save(QUORVAL_SHOTS_DIR "/widget-shots/portraits_after_hit.png");
  // Half a second lets the tweens, flash and kick end, so the pixels checked below come from a
  // ring at rest.
  clock.step(30);
  QImage after = host->grab().toImage();
  after.save(QUORVAL_SHOTS_DIR "/widget-shots/portraits_settled.png");
  // The player's ring is gold and shorter than full; the opponent's red.
  auto g = mine->ring()->geometry_for(QSizeF(mine->ring()->size()));
  QPoint ring_origin = mine->ring()->mapTo(host.get(), QPoint(0, 0));
  // With 40 hit points, for example, the share is 28 / 40 = 0.7 and the arc covers 252 degrees
  // from the top.
  double share = double(h.max_health - 12) / h.max_health;
  // Turns an angle on a ring into a pixel of the settled host image, with angles counted as in the
  // ring test. The geometry g is taken from the player's ring and serves both, since the two
  // portraits have the same size.
  auto at = [&](QWidget* ringw, double deg) {
    double a = deg * M_PI / 180;
    QPoint o = ringw->mapTo(host.get(), QPoint(0, 0));
    return after.pixelColor(o.x() + int(g.centre.x() + std::cos(a) * g.ring_radius),
                            o.y() + int(g.centre.y() + std::sin(a) * g.ring_radius));
  };
  (void)ring_origin;
  // The middle of the lit arc and the middle of the gap are sampled, as far as possible from the
  // ends. With a share of 0.7 these are 36 and 216 degrees.
  QColor lit = at(mine->ring(), -90 + 360 * share * 0.5);
  QColor unlit = at(mine->ring(), -90 + 360 * (share + (1 - share) / 2));
  EXPECT_GT(lit.red(), 180);
  EXPECT_GT(lit.green(), 130);
  EXPECT_LT(unlit.red(), 120);
  // 10 degrees clockwise from the top is covered even by a short arc, which matters after a loss
  // of 25. Green tells the two rings apart, since gold and red are both high in red.
  QColor foe = at(theirs->ring(), -80);
  EXPECT_GT(foe.red(), 180);
  EXPECT_LT(foe.green(), 130);
}

}  // namespace
