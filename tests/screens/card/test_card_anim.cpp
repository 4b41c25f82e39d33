// The card's melee strike, its burn-away death and its floating texts, with
// the frame clock stepped by hand.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <cmath>

#include "card_test_env.h"
#include "core/log.h"
#include "core/paths.h"
#include "screens/card/card_strike_anim.h"
#include "screens/theme/ui_effects.h"

namespace {

using Anim = CardStrikeAnim;

void flush() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(CardStrikePlan, GeometryOfTheFlight) {
  struct Case {
    const char* name;
    QPointF start;
    QSizeF card;
    QRectF target;
    QPointF direction;
    double travel;
    double tilt;
  };
  const Case cases[] = {
      // Directly below a card of the same size, centres 200 px apart.
      {"straight_up", {0, 200}, {120, 174}, {0, 0, 120, 174}, {0, -1}, 200 - 87 - 78.3 + 16, 0},
      // Purely sideways, 300 px apart between two 120-px-wide cards.
      {"sideways", {0, 0}, {120, 174}, {300, 0, 120, 174}, {1, 0}, 300 - 60 - 54 + 34, 8},
      {"sideways_left", {300, 0}, {120, 174}, {0, 0, 120, 174}, {-1, 0}, 220, -8},
      // The attacker's own rectangle: straight up, no travel.
      {"own_rect", {50, 50}, {120, 174}, {50, 50, 120, 174}, {0, -1}, 0, 0},
      // Degenerate sizes count as 120x174.
      {"degenerate", {0, 200}, {0, 0}, {0, 0, 0, 0}, {0, -1}, 200 - 87 - 78.3 + 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Anim::Plan p = Anim::plan(c.start, c.card, c.target);
    EXPECT_NEAR(p.direction.x(), c.direction.x(), 1e-9);
    EXPECT_NEAR(p.direction.y(), c.direction.y(), 1e-9);
    EXPECT_NEAR(p.travel, c.travel, 1e-9);
    EXPECT_NEAR(p.tilt, c.tilt, 1e-9);
    EXPECT_NEAR(p.impact.x(), c.start.x() + c.direction.x() * c.travel, 1e-9);
    EXPECT_NEAR(p.impact.y(), c.start.y() + c.direction.y() * c.travel, 1e-9);
    EXPECT_NEAR(p.windup.x(), c.start.x() - c.direction.x() * 28, 1e-9);
    EXPECT_NEAR(p.windup.y(), c.start.y() - c.direction.y() * 28, 1e-9);
  }
  // A diagonal lean is clamped to 10 degrees at most.
  Anim::Plan diag = Anim::plan({0, 0}, {120, 174}, {2000, 10, 120, 174});
  EXPECT_LE(diag.tilt, 10.0);
}

TEST(CardStrikePlan, NoiseIsSeamlessAndSeeded) {
  QImage a = Anim::make_noise(7), b = Anim::make_noise(7), c = Anim::make_noise(8);
  ASSERT_EQ(a.size(), QSize(128, 128));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Opposite edges meet: neighbours across the seam differ no more than inside.
  int seam = 0, inside = 0;
  for (int y = 0; y < 128; ++y) {
    seam = std::max(seam, std::abs(int(a.pixelColor(127, y).red()) - a.pixelColor(0, y).red()));
    inside = std::max(inside, std::abs(int(a.pixelColor(64, y).red()) - a.pixelColor(63, y).red()));
  }
  EXPECT_LE(seam, inside + 4);
}

class CardAnimTest : public CardEnv {
 protected:
  void SetUp() override {
    CardEnv::SetUp();
    window = std::make_unique<QWidget>();
    clock.attach_to(window.get());
    window->resize(900, 700);
    zone = new FakeZone(CardZone::PLAYER_BOARD, window.get());
    zone->setGeometry(0, 0, 900, 700);
    home = zone->add_slot(100, 400);
    other = zone->add_slot(400, 400);
    window->show();
    data = plain_card();
    card = new CardUI(home);
    card->setup(&data);
    card->setGeometry(home->rect());
    card->show();
  }
  void TearDown() override {
    window.reset();
    flush();
    CardEnv::TearDown();
  }
  // One tick of exactly sec, so stage ends fall on the tick.
  void run(double sec) {
    Q_EMIT clock.ticked(sec);
    QCoreApplication::sendPostedEvents();
  }
  QPoint global_of(QWidget* w) const { return w->mapToGlobal(QPoint(0, 0)); }

  std::unique_ptr<QWidget> window;
  FakeZone* zone = nullptr;
  QWidget* home = nullptr;
  QWidget* other = nullptr;
  CardData data;
  QPointer<CardUI> card;
};

TEST_F(CardAnimTest, StrikeWaitsForTheSquashThenFliesHomeIntoItsSlot) {
  // A target 300 px to the right: the sideways case.
  QRectF target(QPointF(global_of(other)), QSizeF(120, 174));
  const QPoint start = global_of(card);
  int landed = 0;
  card->animate_melee_attack(target, [&] { ++landed; });
  EXPECT_TRUE(card->is_in_melee_flight());
  EXPECT_EQ(card->parentWidget(), window.get());  // flies above the boards
  EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
  Anim* anim = Anim::find(card);
  ASSERT_NE(anim, nullptr);

  run(0.1);  // end of the wind-up: 28 px back, leaning away
  EXPECT_EQ(anim->stage(), Anim::Stage::STRIKE);
  EXPECT_NEAR(anim->logical_pos().x() - (start.x() - window->mapToGlobal(QPoint()).x()), -28, 0.5);
  EXPECT_NEAR(card->rotation_degrees(), -8, 0.05);

  run(0.22);  // impact: 220 px to the right, leaning in, grown
  EXPECT_NEAR(anim->logical_pos().x() - (start.x() - window->mapToGlobal(QPoint()).x()), 220, 0.5);
  EXPECT_NEAR(card->rotation_degrees(), 8, 0.05);
  EXPECT_NEAR(anim->scale_x(), 1.08, 1e-9);
  EXPECT_EQ(landed, 0);

  run(0.05);
  EXPECT_NEAR(anim->scale_x(), 1.12, 1e-6);
  EXPECT_NEAR(anim->scale_y(), 0.92, 1e-6);
  EXPECT_EQ(card->width(), int(std::lround(120 * 1.12)));
  EXPECT_EQ(landed, 0);

  run(0.07);  // 0.44 s: still recovering
  EXPECT_EQ(landed, 0);
  run(0.01);  // 0.45 s: the caller's wait ends, the return has begun
  EXPECT_EQ(landed, 1);
  EXPECT_TRUE(card->is_in_melee_flight());
  EXPECT_EQ(anim->stage(), Anim::Stage::RETURN);

  run(0.25);
  EXPECT_TRUE(card->is_in_melee_flight());
  run(0.01);
  EXPECT_FALSE(card->is_in_melee_flight());
  EXPECT_EQ(card->parentWidget(), home);
  EXPECT_EQ(card->geometry(), home->rect());
  EXPECT_EQ(card->rotation_degrees(), 0.0);
  EXPECT_FALSE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(landed, 1);
}

TEST_F(CardAnimTest, RotationEasingDoesNotDampTheStrike) {
  card->animate_melee_attack(QRectF(QPointF(global_of(other)), QSizeF(120, 174)));
  run(0.1);
  // Many frames of the card's own easing would pull it toward 0 without the strike.
  EXPECT_NEAR(card->rotation_degrees(), -8, 0.05);
}

TEST_F(CardAnimTest, SecondStrikeSnapsTheFirstBackIntoItsSlot) {
  QRectF target(QPointF(global_of(other)), QSizeF(120, 174));
  const QPoint slot_global = global_of(home);
  int first = 0, second = 0;
  card->animate_melee_attack(target, [&] { ++first; });
  run(0.5);  // returning
  ASSERT_EQ(first, 1);
  ASSERT_TRUE(card->is_in_melee_flight());
  card->animate_melee_attack(target, [&] { ++second; });
  // The new flight starts from the slot, not from mid-return.
  Anim* anim = Anim::find(card);
  EXPECT_EQ(QPoint(anim->logical_pos().toPoint()), window->mapFromGlobal(slot_global));
  EXPECT_EQ(anim->home_slot(), home);
  run(0.45);
  EXPECT_EQ(second, 1);
  run(0.3);
  EXPECT_EQ(card->parentWidget(), home);
}

TEST_F(CardAnimTest, CardsOutsideASlotAndDyingCardsDoNotStrike) {
  card->setParent(window.get());
  int landed = 0;
  card->animate_melee_attack(QRectF(0, 0, 120, 174), [&] { ++landed; });
  EXPECT_FALSE(card->is_in_melee_flight());
  flush();
  EXPECT_EQ(landed, 1);  // the wait ends at once

  CardUI* dying = new CardUI(other);
  dying->setup(&data);
  dying->play_death_animation();
  dying->animate_melee_attack(QRectF(0, 0, 120, 174), [&] { ++landed; });
  EXPECT_FALSE(dying->is_in_melee_flight());
  flush();
  EXPECT_EQ(landed, 2);
}

// A fight cut short lands every card in the air at once, at whatever stage:
// back in its slot at rest, the caller's wait over; a burning card stays put.
TEST_F(CardAnimTest, LandingAllPutsFlyingCardsBackAtRestAtOnce) {
  const QRectF target(QPointF(global_of(other)), QSizeF(120, 174));
  for (double at : {0.05, 0.2, 0.3, 0.6}) {  // wind-up, strike, squash, return
    SCOPED_TRACE(at);
    int landed = 0;
    card->animate_melee_attack(target, [&] { ++landed; });
    run(at);
    ASSERT_TRUE(card->is_in_melee_flight());
    Anim::land_all(window.get());
    EXPECT_FALSE(card->is_in_melee_flight());
    EXPECT_EQ(card->parentWidget(), home);
    EXPECT_EQ(card->geometry(), home->rect());
    EXPECT_EQ(card->rotation_degrees(), 0.0);
    EXPECT_EQ(Anim::find(card)->scale_x(), 1.0);
    EXPECT_EQ(Anim::find(card)->scale_y(), 1.0);
    EXPECT_EQ(Anim::find(card)->stage(), Anim::Stage::HOME);
    EXPECT_FALSE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    flush();
    EXPECT_EQ(landed, 1);
    run(0.5);  // nothing left to play
    EXPECT_EQ(card->geometry(), home->rect());
    EXPECT_EQ(landed, 1);
  }
  card->animate_melee_attack(target);
  run(0.2);
  card->play_death_animation();
  const QPoint where = card->pos();
  Anim::land_all(window.get());
  EXPECT_EQ(card->parentWidget(), window.get()) << "a dying card burns where it is";
  EXPECT_EQ(card->pos(), where);
}

TEST_F(CardAnimTest, CardFreedInFlightStillEndsTheWait) {
  int landed = 0;
  card->animate_melee_attack(QRectF(QPointF(global_of(other)), QSizeF(120, 174)), [&] { ++landed; });
  run(0.1);
  delete card.data();
  run(0.5);
  flush();
  EXPECT_EQ(landed, 1);
}

TEST_F(CardAnimTest, DeathBurnsOnceFadesAndFreesTheCard) {
  LogCapture log;
  card->play_death_animation();
  card->play_death_animation();  // plays once
  EXPECT_TRUE(card->is_dying());
  EXPECT_FALSE(card->ready_frame_visible());
  card->set_ready_frame(true);
  card->set_selected(true);
  EXPECT_FALSE(card->ready_frame_visible());
  EXPECT_EQ(card->tint(), CardTint{});
  EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
  Anim* anim = Anim::find(card);
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->has_burn_material());
  EXPECT_NE(card->findChild<CardBurnOverlay*>("CardBurnOverlay"), nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning), 0);

  run(0.25);
  EXPECT_NEAR(anim->burn_progress(), 0.5, 0.02);
  EXPECT_NEAR(UIEffects::opacity_of(card), 1.0 - 0.65 * 0.5, 0.02);
  run(0.24);
  flush();
  ASSERT_TRUE(card);  // 0.49 s: still burning
  run(0.01);
  EXPECT_NEAR(UIEffects::opacity_of(card), 0.35, 1e-6);  // the final alpha is not 0
  flush();
  EXPECT_FALSE(card);
}

TEST_F(CardAnimTest, DeathWithoutTheBurnRecipeWarnsAndStillFrees) {
  std::filesystem::path empty = user_dir / "no_content";
  std::filesystem::create_directories(empty);
  Paths::set_content(empty.string());
  LogCapture log;
  card->play_death_animation();
  EXPECT_TRUE(log.contains(LogLevel::Warning, "CardUI: failed to load burn shader at assets/shaders/card_burn"));
  EXPECT_EQ(card->findChild<CardBurnOverlay*>(), nullptr);
  run(0.5);
  flush();
  EXPECT_FALSE(card);
  Paths::set_content(QUORVAL_CONTENT);
}

TEST_F(CardAnimTest, CardDyingInMidFlightBurnsWhereItIs) {
  int landed = 0;
  card->animate_melee_attack(QRectF(QPointF(global_of(other)), QSizeF(120, 174)), [&] { ++landed; });
  run(0.2);
  const QPoint where = card->pos();
  card->play_death_animation();
  EXPECT_FALSE(card->is_in_melee_flight());
  run(0.2);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->parentWidget(), window.get());  // above the boards, not brought home
  EXPECT_NEAR(card->pos().x(), where.x(), 12);
  EXPECT_EQ(landed, 1);
  run(0.4);
  flush();
  EXPECT_FALSE(card);
}

TEST_F(CardAnimTest, FloatingTextStartsAtTheCardCentre) {
  struct Made {
    QWidget* host;
    QPoint centre;
    QString text;
    QColor color;
    int px;
  };
  std::vector<Made> made;
  card->show_floating_text("nothing yet");  // no maker: nothing, no crash
  CardTextMaker maker([&](QWidget* host, QPoint c, const QString& t, const QColor& col, int px) {
    made.push_back({host, c, t, col, px});
  });
  maker.attach_to(window.get());
  card->show_floating_text("+2/−1", QColor(10, 200, 30));
  card->show_floating_text("-3");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].host, window.get());
  EXPECT_EQ(made[0].centre, global_of(card) + QPoint(60, 87));
  EXPECT_EQ(made[0].text, "+2/−1");
  EXPECT_EQ(made[0].px, 22);
  EXPECT_EQ(made[1].color, QColor(255, 0, 0));
}
