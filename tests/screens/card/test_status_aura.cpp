// The status aura of a poisoned or drowned card: its glow, water band,
// particles and pulse, and what simplified effects and lite previews show.
#include <QPainter>

#include "card_test_env.h"
#include "screens/card/card_status_aura.h"

class StatusAura : public CardEnv {};

// One aura goes through all states in turn, so each call starts from what the one before left. The
// pulse count below relies on that: it is still 1 because no other state came in between.
TEST_F(StatusAura, StatesShowTheirGlowWaterAndParticles) {
  QWidget host;
  host.resize(120, 174);
  CardStatusAura aura(&host, &clock);
  EXPECT_FALSE(aura.visible());
  aura.set_state(true, false);
  EXPECT_TRUE(aura.pulsing());
  EXPECT_EQ(aura.glow_color(), CardStatusAura::POISON_COLOR);
  EXPECT_EQ(aura.particle_count(), CardStatusAura::MOTES) << "pre-warmed: the motes are there at once";
  aura.set_state(true, false);
  EXPECT_EQ(aura.pulse_starts(), 1) << "the same state twice does not restart the pulse";

  aura.set_state(false, true);
  EXPECT_EQ(aura.glow_color(), CardStatusAura::WATER_COLOR);
  EXPECT_EQ(aura.particle_count(), CardStatusAura::BUBBLES);
  aura.set_state(true, true);
  EXPECT_EQ(aura.glow_color(), CardStatusAura::POISON_COLOR) << "both: the green glow";
  // With both states on, the particles add up while the glow does not mix: the poison colour wins.
  EXPECT_EQ(aura.particle_count(), CardStatusAura::MOTES + CardStatusAura::BUBBLES);

  // The pulse moves the glow between 0.55 and 1.0 on the frame clock.
  double lo = 1.0, hi = 0.0;
  // lo and hi start at the opposite ends, so the first sample replaces them or equals them. The
  // run must be long enough to pass both a low and a high point of the pulse. The tolerance of
  // 0.02 is there because a step need not land exactly on an extreme.
  for (int i = 0; i < 120; ++i) {
    clock.step();
    lo = std::min(lo, aura.glow_opacity());
    hi = std::max(hi, aura.glow_opacity());
    EXPECT_LE(aura.particle_count(), CardStatusAura::MOTES + CardStatusAura::BUBBLES);
  }
  EXPECT_NEAR(lo, 0.55, 0.02);
  EXPECT_NEAR(hi, 1.0, 0.02);

  aura.set_state(false, false);
  EXPECT_FALSE(aura.visible());
  EXPECT_FALSE(aura.pulsing());
  EXPECT_EQ(aura.particle_count(), 0);

  aura.set_state(true, false, true);
  EXPECT_FALSE(aura.pulsing()) << "simplified effects: no pulse";
  EXPECT_DOUBLE_EQ(aura.glow_opacity(), CardStatusAura::STEADY_GLOW);
  EXPECT_EQ(aura.particle_count(), 0) << "simplified effects: no motes";
  // A single reading could match the steady value by chance, so the clock runs on for 30 steps and
  // the glow must not have moved.
  clock.step(30);
  EXPECT_DOUBLE_EQ(aura.glow_opacity(), CardStatusAura::STEADY_GLOW);
}

// Both cards have the same id and get the same snapshot. They differ in preview_lite, which is set
// before setup().
TEST_F(StatusAura, APoisonedCardGlowsGreenAndALitePreviewNever) {
  QWidget window;
  window.resize(300, 220);
  auto* card = new CardUI(&window);
  card->setup(CardEnv::card("card_hum_militia"));
  card->setGeometry(10, 10, 120, 174);
  auto* lite = new CardUI(&window);
  lite->preview_lite = true;
  lite->setup(CardEnv::card("card_hum_militia"));
  lite->setGeometry(160, 10, 120, 174);
  window.show();
  QImage before = card->grab().toImage();
  // Starting from the card's own live snapshot keeps the other fields as they are, so the tag is
  // what changes the picture.
  Dict snapshot = card->live_snapshot();
  snapshot["tags"] = Dict::array({"poisoned"});
  card->apply_combat_snapshot(snapshot);
  lite->apply_combat_snapshot(snapshot);
  clock.step(30);
  ASSERT_TRUE(card->status_aura());
  EXPECT_TRUE(card->status_aura()->poisoned());
  // A lite card may have no aura object or an invisible one; both count as showing none.
  EXPECT_TRUE(!lite->status_aura() || !lite->status_aura()->visible());
  const QImage after = card->grab().toImage();
  // The corner of the art turns greener.
  const QColor c0 = before.pixelColor(14, 40), c1 = after.pixelColor(14, 40);
  // Green minus red is compared, not green alone, so a mere change of brightness does not pass. A
  // pixel going from (100, 100) to (60, 90) in red and green counts as greener: 30 against 0.
  EXPECT_GT(c1.green() - c1.red(), c0.green() - c0.red());
  save_shot(window, "aura_poisoned");
}
