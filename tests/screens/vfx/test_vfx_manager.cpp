// The effect player: placing, flying and freeing effects, the outside-input
// guard, the screen shake and the feedback to hub events.
#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>

#include "core/log.h"
#include "screens/card/card_ui.h"
#include "vfx_test_env.h"

namespace {
// Turns a bare effect id into the library path that play_vfx() takes. play_event_effect() takes
// the bare id instead, so its calls below do without this helper.
std::string lib(const char* id) { return VFXDefaults::library_path(id); }

// A node that answers total_life as told, or carries one emitter.
class ProbeNode : public VFXNode {
 public:
  // Left unset, total_life() answers nullopt, and life_of() has to work from the emitters or its
  // own default.
  std::optional<double> life;
  std::optional<double> total_life() const override { return life; }
};
}  // namespace

using VfxPlayer = VfxEnv;

TEST_F(VfxPlayer, SpawnTypesPlaceTheEffect) {
  struct Case {
    const char* type;
    bool with_caster, with_target;
    QPointF expect;  // host coordinates; (-1, -1) for no effect
  };
  // The first two points are the centres of the caster and target widgets in host coordinates, and
  // (640, 360) is the middle of the 1280 x 720 host.
  const QPointF at_caster(200, 500), at_target(900, 200), centre(640, 360), none(-1, -1);
  // Types are matched after trimming and without regard to case. A known type whose own end is
  // missing shows nothing: TARGET with only a caster does not fall back to the caster. An unknown
  // word does fall back, first to the target, then to the caster. An empty type with no ends shows
  // nothing.
  const std::vector<Case> cases = {
      {"TARGET", true, true, at_target},  {" target ", false, true, at_target}, {"TARGET", true, false, none},
      {"CASTER", true, true, at_caster},  {"caster", false, true, none},         {"CENTER", false, false, centre},
      {"somewhere", true, true, at_target}, {"somewhere", true, false, at_caster}, {"", false, false, none},
  };
  for (const Case& c : cases) {
    vfx->play_vfx(lib("heal_glow"), c.type, c.with_caster ? caster : nullptr, c.with_target ? target : nullptr);
    const VFXNode* node = only_effect();
    if (c.expect == none) {
      // With no effect placed there may be no overlay at all, so null and an empty overlay both
      // pass.
      EXPECT_EQ(overlay() ? overlay()->effects().size() : 0u, 0u) << c.type;
    } else {
      ASSERT_NE(node, nullptr) << c.type;
      EXPECT_EQ(node->position, c.expect) << c.type;
      EXPECT_EQ(node->z_index, VFXManager::VFX_Z_INDEX);
      EXPECT_FALSE(node->flying());
    }
    // heal_glow lives 0.8 s and is kept 0.25 s longer, so 2.5 s clears it. Without this wait, a
    // leftover effect would upset the next case's count.
    run(2.5);  // every effect gone before the next case
  }
}

TEST_F(VfxPlayer, HiddenOrZeroTargetsCountAsMissing) {
  target->hide();
  vfx->play_vfx(lib("heal_glow"), "TARGET", caster, target);
  EXPECT_EQ(overlay(), nullptr);
  // Shown again so that only the position, not the visibility, can be the reason for the second
  // refusal.
  target->show();
  // A target whose centre lies exactly at the global origin has no position.
  const QPoint origin = host->mapToGlobal(QPoint(0, 0));
  // Moves the 100 x 140 target so that its centre falls on global (0, 0): the offset undoes the
  // host's own global origin and then half the size. For a host at global (30, 40) the corner goes
  // to (-80, -110).
  target->setGeometry(-origin.x() - 50, -origin.y() - 70, 100, 140);
  // Checks the setup first, since the window system decides where the host is. Without it the next
  // expectation could fail for an unrelated reason.
  ASSERT_EQ(target->mapToGlobal(QPoint(50, 70)), QPoint(0, 0));
  vfx->play_vfx(lib("heal_glow"), "TARGET", caster, target);
  EXPECT_EQ(overlay(), nullptr);
}

TEST_F(VfxPlayer, TravelFliesArrivesOrArrivesAtOnce) {
  vfx->play_vfx(lib("spell_bolt"), "TRAVEL", caster, target);
  auto* bolt = dynamic_cast<const VFXRecipe*>(only_effect());
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->position, centre_of(caster));
  ASSERT_TRUE(bolt->travel_heading.has_value());
  // Here (900, 200) - (200, 500) = (700, -300), with length about 761.6, so the unit heading has x
  // of about 0.919.
  const QPointF dir = centre_of(target) - centre_of(caster);
  EXPECT_NEAR(bolt->travel_heading->x(), dir.x() / std::hypot(dir.x(), dir.y()), 1e-9);
  EXPECT_EQ(bolt->held_arrival_layers(), 3u);
  // About half of the 0.28 s flight: the bolt must be strictly between the ends with its impact
  // layers still held.
  run(0.15);
  EXPECT_GT(bolt->position.x(), centre_of(caster).x());
  EXPECT_LT(bolt->position.x(), centre_of(target).x());
  EXPECT_EQ(bolt->held_arrival_layers(), 3u);
  // 0.30 s in all, just past the 0.28 s flight. The effect outlives its flight, so the pointer is
  // still valid for the arrival checks.
  run(0.15);
  EXPECT_EQ(bolt->position, centre_of(target));
  EXPECT_EQ(bolt->held_arrival_layers(), 0u);  // arrived
  // Frees the bolt, so the pointer dangles from here on. Each later part fetches its own with
  // only_effect().
  run(2.0);

  // Only a target: shown there without a flight, arriving at once; no heading.
  vfx->play_vfx(lib("spell_bolt"), "TRAVEL", nullptr, target);
  bolt = dynamic_cast<const VFXRecipe*>(only_effect());
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->position, centre_of(target));
  EXPECT_FALSE(bolt->flying());
  EXPECT_FALSE(bolt->travel_heading.has_value());
  EXPECT_EQ(bolt->held_arrival_layers(), 0u);
  run(2.0);

  // Both ends at one point: the same.
  vfx->play_vfx(lib("spell_bolt"), "TRAVEL", target, target);
  // The difference of the ends is (0, 0), which has no direction to normalise, so the heading must
  // stay empty rather than hold a division by zero.
  bolt = dynamic_cast<const VFXRecipe*>(only_effect());
  ASSERT_NE(bolt, nullptr);
  EXPECT_FALSE(bolt->travel_heading.has_value());
  EXPECT_EQ(bolt->held_arrival_layers(), 0u);
  run(2.0);

  // Reversed: from the target to the caster.
  vfx->play_vfx(lib("spell_bolt"), "travel", caster, target, true);
  bolt = dynamic_cast<const VFXRecipe*>(only_effect());
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->position, centre_of(target));
  // Covers the whole 0.28 s flight, so the reversed bolt has landed exactly on the caster.
  run(0.3);
  EXPECT_EQ(bolt->position, centre_of(caster));

  // No end has a position: nothing.
  run(2.0);
  vfx->play_vfx(lib("spell_bolt"), "TRAVEL", nullptr, nullptr);
  EXPECT_EQ(overlay(), nullptr);
}

TEST_F(VfxPlayer, GatheringFlightBendsThroughTheCentreAndEndsAtTheTarget) {
  vfx->play_vfx(lib("fire_bolt"), "GATHER_TRAVEL", caster, target);
  const VFXNode* node = only_effect();
  ASSERT_NE(node, nullptr);
  run(VFXManager::GATHER_CENTER_SEC);
  const QPointF g = node->position;
  // The gathering point is picked within 120 px across and 64 px down of the host's centre (640,
  // 360); the extra half pixel allows for rounding.
  EXPECT_LE(std::abs(g.x() - 640), 120.5);
  EXPECT_LE(std::abs(g.y() - 360), 64.5);
  run(0.2);
  EXPECT_TRUE(node->flying());
  // The three runs add up to 0.62 s, just over the 0.6 s that a gathering flight takes; after the
  // second run, at 0.42 s, it was still on its way.
  run(0.2);
  EXPECT_FALSE(node->flying());
  EXPECT_EQ(node->position, centre_of(target));
  // total life 0.7 + 0.25 + the 0.32 s longer flight
  EXPECT_NEAR(overlay()->effects().front().time_left, 0.7 + 0.25 + 0.32 - 0.62, 0.02);

  // u and v stand for random fractions from 0 up to but not including 1, hence 0.999 as the top
  // sample. Passing them in makes the point repeatable.
  for (double u : {0.0, 0.5, 0.999})
    for (double v : {0.0, 0.999}) {
      for (QRectF screen : {QRectF(0, 0, 1280, 720), QRectF(0, 0, 200, 150), QRectF(0, 0, 60, 80)}) {
        const QPointF p = VFXManager::gathering_point(screen, u, v);
        EXPECT_GE(p.x(), 48);
        EXPECT_GE(p.y(), 48);
        // The 48 px margin on both sides needs at least 96 px. On the 60 px wide screen both
        // bounds cannot hold, so only the lower one is required; at 200 px, x must lie between 48
        // and 152.
        EXPECT_TRUE(screen.width() < 96 || p.x() <= screen.right() - 48) << p.x();
        EXPECT_TRUE(screen.height() < 96 || p.y() <= screen.bottom() - 48) << p.y();
      }
    }
  // At one half the curve weighs its points 1/4, 1/2, 1/4: x = 0 + 5 + 5 = 10 and y = 0 + 5 + 0 =
  // 5. It bends towards the middle point without reaching it.
  EXPECT_EQ(VFXManager::quadratic_arc_point({0, 0}, {10, 10}, {20, 0}, 0.5), QPointF(10, 5));
  // Progress beyond 1 is clamped, so a frame that overshoots the end of a flight still lands
  // exactly on the target.
  EXPECT_EQ(VFXManager::quadratic_arc_point({0, 0}, {10, 10}, {20, 0}, 7), QPointF(20, 0));
  EXPECT_DOUBLE_EQ(VFXManager::travel_duration(" gather_travel "), 0.6);
  // A type without a gathering flight gets the plain duration, even one that does not fly.
  EXPECT_DOUBLE_EQ(VFXManager::travel_duration("TARGET"), 0.28);
}

TEST_F(VfxPlayer, LifetimesAndFreeing) {
  ProbeNode timed;
  timed.life = 0.75;
  // The node's own life plus a 0.25 s margin: 0.75 + 0.25.
  EXPECT_NEAR(VFXManager::life_of(timed, "TARGET"), 1.0, 1e-9);
  // A gathering flight adds the time by which it exceeds the plain one: 0.6 - 0.28 = 0.32, so 0.75
  // + 0.25 + 0.32 = 1.32.
  EXPECT_NEAR(VFXManager::life_of(timed, "GATHER_TRAVEL"), 1.32, 1e-9);
  ProbeNode zero;
  zero.life = 0.0;
  // Zero is a real answer, not a missing one: 0 + 0.25 is raised to the 0.3 s minimum instead of
  // falling back to the 2 s default.
  EXPECT_NEAR(VFXManager::life_of(zero, "TARGET"), 0.3, 1e-9);
  ProbeNode short_burst;
  short_burst.emitters.push_back(std::make_unique<ParticleEmitter>());
  short_burst.emitters[0]->lifetime = 0.1;
  // This node gives no life of its own, so the result comes from its emitter's 0.1 s lifetime.
  EXPECT_NEAR(VFXManager::life_of(short_burst, "TARGET"), 0.48, 1e-9);
  ProbeNode empty;
  // Neither a life nor an emitter to go by, so the default applies.
  EXPECT_NEAR(VFXManager::life_of(empty, "TARGET"), 2.0, 1e-9);

  // hit_heavy answers 0.75: freed 1.0 s after it was placed.
  vfx->play_vfx(lib("hit_heavy"), "TARGET", nullptr, target);
  // Stops just short of the 1.0 s life; the next run of 0.04 s crosses it. Together they pin down
  // the moment of freeing to a few frames.
  run(0.98);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay()->effects().size(), 1u);
  run(0.04);
  EXPECT_EQ(overlay(), nullptr);  // and the overlay left with it

  // A bolt that does not travel shows its head only, yet lives for its arrival layers too.
  vfx->play_vfx(lib("fire_bolt"), "TARGET", nullptr, target);
  auto* bolt = dynamic_cast<const VFXRecipe*>(only_effect());
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->held_arrival_layers(), 4u);
  EXPECT_NEAR(overlay()->effects().front().time_left, 0.95, 1e-9);
  // 0.05 s before the effect is freed its arrival layers are still held: without a flight of type
  // TRAVEL or GATHER_TRAVEL, nothing makes it arrive.
  run(0.9);
  EXPECT_EQ(bolt->held_arrival_layers(), 4u);
}

TEST_F(VfxPlayer, SimplifiedEffectsThinOnlyTheLaunchBursts) {
  // The expected counts fit 0.4 of the original, rounded, but at least 1, so that no burst
  // vanishes: 12 gives 4.8 and so 5, while 1 gives 0.4 and is lifted to 1.
  EXPECT_EQ(VFXManager::simplified_amount(1), 1);
  EXPECT_EQ(VFXManager::simplified_amount(3), 1);
  EXPECT_EQ(VFXManager::simplified_amount(5), 2);
  EXPECT_EQ(VFXManager::simplified_amount(12), 5);
  // Set before the effect is played, because the emitters are thinned when it is placed.
  set_simplified(true);
  vfx->play_vfx(lib("hit_slash"), "TARGET", nullptr, target);
  const VFXNode* slash = only_effect();
  ASSERT_NE(slash, nullptr);
  EXPECT_EQ(slash->emitters[0]->amount, 5);   // 12
  EXPECT_EQ(slash->emitters[1]->amount, 1);   // 3
  run(1.0);
  vfx->play_vfx(lib("projectile_arrow"), "TRAVEL", caster, target);
  const VFXNode* arrow = only_effect();
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->emitters[0]->amount, 6);  // 16
  // Past the 0.28 s flight, so the arrival has added a second emitter. It was created after the
  // thinning and keeps its 10 particles.
  run(0.3);
  ASSERT_EQ(arrow->emitters.size(), 2u);
  EXPECT_EQ(arrow->emitters[1]->amount, 10);  // the arrival burst keeps its count
}

TEST_F(VfxPlayer, UnloadableAndOutsideEffectsAreRefused) {
  LogCapture log;
  vfx->play_vfx("", "TARGET", nullptr, target);
  vfx->play_vfx("assets/vfx/library/no_such_effect", "TARGET", nullptr, target);
  vfx->play_vfx("/tmp/evil.tscn", "TARGET", nullptr, target);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "VFXManager: failed to load VFX scene 'assets/vfx/library/no_such_effect'."));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "VFXManager: failed to load VFX scene '/tmp/evil.tscn'."));
  // Three calls but two warnings.
  EXPECT_EQ(log.count(LogLevel::Warning), 2);  // the empty path is no request at all
  EXPECT_EQ(overlay(), nullptr);

  log.clear();
  // An event effect must be a plain lower-case id. Parent steps, capitals, spaces, slashes, line
  // breaks and, unlike in play_vfx(), the empty string are each refused with one warning.
  for (const char* bad : {"../hit_slash", "Hit_Slash", "hit slash", "", "hit_slash\n", "a/b"})
    vfx->play_event_effect(bad, "TARGET", nullptr, target);
  EXPECT_EQ(log.count(LogLevel::Warning), 6);
  // Event paths must be the library folder, a slash and one valid id. The samples break this with
  // another root, a parent step, a subfolder, a missing slash and a missing id.
  for (const char* bad : {"/etc/passwd", "assets/vfx/library/../../x", "assets/vfx/library/a/b",
                          "assets/vfx/libraryhit_slash", "assets/vfx/library/"})
    vfx->play_event_path(bad, "TARGET", nullptr, target);
  // The log was not cleared in between, so this is 6 refused ids plus 5 refused paths.
  EXPECT_EQ(log.count(LogLevel::Warning), 11);
  EXPECT_EQ(overlay(), nullptr);

  vfx->play_event_effect("hit_slash", "TARGET", nullptr, target);
  // Spaces around a path are trimmed before the check, so this one is accepted.
  vfx->play_event_path(" assets/vfx/library/frost ", "TARGET", nullptr, target);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay()->effects().size(), 2u);
  EXPECT_EQ(log.count(LogLevel::Warning), 11);
}

TEST_F(VfxPlayer, OptionalLogLineNamesTheEnds) {
  LogCapture log;
  ::setenv(VFXManager::LOG_ENV, "1", 1);
  vfx->play_vfx(lib("heal_glow"), "TARGET", caster, target);
  ::unsetenv(VFXManager::LOG_ENV);
  // Played with the variable removed, this must add no line, which shows that the setting is read
  // for each effect and not remembered.
  vfx->play_vfx(lib("heal_glow"), "TARGET", nullptr, target);
  const auto lines = log.texts(LogLevel::Info);
  ASSERT_EQ(lines.size(), 1u);
  // The log uses global coordinates, unlike the positions of the effects. A TARGET effect does not
  // move, so both ends print the target's centre although the first one is named after the caster.
  const QPointF t = QPointF(target->mapToGlobal(QPoint(50, 70)));
  const std::string at = "(" + std::to_string(int(t.x())) + ", " + std::to_string(int(t.y())) + ")";
  EXPECT_EQ(lines[0], "VFX heal_glow TARGET from " + at + " (Caster) to " + at + " (Target)");
}

TEST_F(VfxPlayer, ShakeMovesTheScreenAndReturns) {
  screen = spot("GameBoard", 640, 360);
  const QPoint origin = screen->pos();
  vfx->shake_screen();
  EXPECT_TRUE(vfx->shaking());
  int moved = 0;
  // Twelve frames of 1/60 s cover 0.2 s of the shake. Each offset stays within 6 px on both axes.
  for (int frame = 0; frame < 12; ++frame) {
    run(FrameClock::FRAME_SECONDS);
    const QPoint d = screen->pos() - origin;
    EXPECT_LE(std::abs(d.x()), 6);
    EXPECT_LE(std::abs(d.y()), 6);
    // Single frames may happen to have no offset, so only the total is tested.
    moved += d != QPoint(0, 0);
  }
  EXPECT_GT(moved, 0);
  run(0.05);
  EXPECT_FALSE(vfx->shaking());
  EXPECT_EQ(screen->pos(), origin);

  // Shakes in a row keep the first origin, so the screen is never left displaced.
  vfx->shake_screen();
  run(0.05);
  vfx->shake_screen();
  run(0.03);
  vfx->shake_screen();
  run(0.3);
  EXPECT_EQ(screen->pos(), origin);

  set_simplified(true);
  vfx->shake_screen();
  EXPECT_FALSE(vfx->shaking());
  screen = nullptr;
  // Full effects are back on, so the missing screen is the only thing left to stop the shake.
  set_simplified(false);
  vfx->shake_screen();
  EXPECT_FALSE(vfx->shaking());
}

TEST_F(VfxPlayer, AttackLungesAndShowsTheDamage) {
  screen = host.get();
  vfx->start();
  Q_EMIT bus.card_ui_ready("a1", caster);
  Q_EMIT bus.card_ui_ready("t1", target);
  Q_EMIT bus.card_ui_ready("", target);
  Q_EMIT bus.card_ui_ready("x", nullptr);
  // Four announcements, two entries: an empty id and a null widget are both ignored.
  EXPECT_EQ(vfx->registry_size(), 2u);
  const QPoint home = caster->pos();
  // Unit vector from attacker to target, (700, -300) / 761.6, about (0.919, -0.394). The 30 px
  // lunge should therefore reach about (27.6, -11.8).
  const QPointF dir = (centre_of(target) - centre_of(caster)) / std::hypot(700.0, 300.0);

  Q_EMIT bus.card_attacked("a1", "t1", 5);
  run(0.15);
  // Taken near the far end of the lunge. The 1.5 px tolerance below covers whole-pixel widget
  // positions and frame timing.
  const QPoint out = caster->pos() - home;
  EXPECT_NEAR(out.x(), 30 * dir.x(), 1.5);
  EXPECT_NEAR(out.y(), 30 * dir.y(), 1.5);
  ASSERT_NE(overlay(), nullptr);
  ASSERT_EQ(overlay()->texts().size(), 1u);
  const auto& number = overlay()->texts().front();
  EXPECT_EQ(number.text, "-5");
  EXPECT_EQ(number.color, QColor::fromRgbF(1, 0, 0));
  EXPECT_EQ(number.start, centre_of(target));
  EXPECT_GE(number.rise, 50);
  EXPECT_LE(number.rise, 80);
  EXPECT_TRUE(vfx->shaking());
  // A second attack during the lunge leaves from the rest point, not from the lunge.
  Q_EMIT bus.card_attacked("a1", "t1", 2);
  run(0.6);
  EXPECT_EQ(caster->pos(), home);
  EXPECT_EQ(vfx->pending_count(), 0u);
  // Lets the damage numbers expire, so that a null overlay below really means nothing new was
  // shown.
  run(1.0);

  // Heroes and unknown or removed cards show nothing.
  Q_EMIT bus.card_attacked("hero_player", "hero_enemy", 4);
  Q_EMIT bus.card_ui_removed("t1");
  Q_EMIT bus.card_attacked("a1", "t1", 4);
  run(0.3);
  // The attacker a1 is still registered, yet without a registered target it neither lunges nor
  // shows a number.
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(caster->pos(), home);
}

TEST_F(VfxPlayer, DeathStartsTheCardsDeathOnce) {
  vfx->start();
  auto* card = new CardUI(host.get());
  card->show();
  Q_EMIT bus.card_ui_ready("u1", card);
  Q_EMIT bus.entity_died("u1");
  EXPECT_TRUE(card->is_dying());
  // A dying card lets mouse events through, so it cannot be clicked or dragged while it fades.
  EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(vfx->registered_card("u1"), nullptr);

  // The death unregisters the card: a second death of the same id finds nothing.
  auto* other = new CardUI(host.get());
  other->show();
  Q_EMIT bus.card_ui_ready("u2", other);
  Q_EMIT bus.entity_died("u2");
  EXPECT_TRUE(other->is_dying());
  EXPECT_EQ(vfx->registered_card("u2"), nullptr);
  Q_EMIT bus.entity_died("u2");
  Q_EMIT bus.entity_died("nobody");
  // A widget freed while registered is skipped.
  auto* gone = new QWidget(host.get());
  Q_EMIT bus.card_ui_ready("u3", gone);
  // The registry still has an entry for u3 here. It must notice that the widget is gone, because
  // entity_died would otherwise use a dangling pointer.
  delete gone;
  Q_EMIT bus.entity_died("u3");
  EXPECT_EQ(vfx->registered_card("u3"), nullptr);
}

TEST_F(VfxPlayer, GoldChangesAtTheCounter) {
  screen = host.get();
  auto* counter = new QLabel("12", host.get());
  counter->setGeometry(1100, 20, 60, 30);
  counter->show();
  view.gold_widget = counter;
  // A reference, so that later assignments change the hold time the view reports to the player.
  double& hold = view.hold;
  // Must be set before start(), which takes the first baseline from it; the first change to 8 then
  // shows +3.
  start_gold = 5;
  vfx->start();
  EXPECT_EQ(vfx->last_known_gold(), 5);
  // Just above the number, which the counter draws at its left edge.
  const int digits = counter->fontMetrics().horizontalAdvance(counter->text());
  // The counter is 60 px wide but its text is narrower, so x is the middle of the digits, not of
  // the widget. Vertically the centre is 20 + 15 = 35, and 26 px above it is 9.
  const QPointF above(counter->x() + counter->contentsRect().left() + digits / 2, centre_of(counter).y() - 26);

  Q_EMIT bus.gold_changed("player", 8);
  ASSERT_NE(overlay(), nullptr);
  ASSERT_EQ(overlay()->texts().size(), 1u);
  EXPECT_EQ(overlay()->texts()[0].text, "+3");
  EXPECT_EQ(overlay()->texts()[0].color, VFXManager::GOLD_GAIN_COLOR);
  EXPECT_EQ(overlay()->texts()[0].start, above);
  ASSERT_EQ(overlay()->effects().size(), 1u);
  EXPECT_EQ(overlay()->effects()[0].node->name, "gold_coins");
  EXPECT_EQ(overlay()->effects()[0].node->position, centre_of(counter));
  run(2.0);

  Q_EMIT bus.gold_changed("player", 6);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay()->texts()[0].text, "-2");
  EXPECT_EQ(overlay()->texts()[0].color, VFXManager::GOLD_LOSS_COLOR);
  // Coins belong to a gain only; a loss shows just the number.
  EXPECT_TRUE(overlay()->effects().empty());
  run(2.0);

  // Outside a match: nothing shown, but the baseline moves.
  match_active = false;
  Q_EMIT bus.gold_changed("player", 20);
  EXPECT_EQ(overlay(), nullptr);
  match_active = true;
  // Measured from the 20 seen outside the match, this is +1. Had the baseline stayed at 6 it would
  // show +15.
  Q_EMIT bus.gold_changed("player", 21);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay()->texts()[0].text, "+1");
  run(2.0);

  // While the counter holds its display, the number waits.
  hold = 0.28;
  Q_EMIT bus.gold_changed("player", 25);
  EXPECT_EQ(overlay(), nullptr);
  // Still 0.03 s short of the 0.28 s hold; the next 0.05 s passes it.
  run(0.25);
  EXPECT_EQ(overlay(), nullptr);
  run(0.05);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay()->texts()[0].text, "+4");
  run(2.0);
  // A counter hidden during the wait shows nothing.
  Q_EMIT bus.gold_changed("player", 27);
  counter->hide();
  // Longer than the hold, so the waiting call has run and found the counter hidden. It is also no
  // longer pending.
  run(0.4);
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(vfx->pending_count(), 0u);
  // An anchor not laid out yet (narrow) shows nothing.
  counter->show();
  counter->setGeometry(1100, 20, 3, 30);
  // Without a hold the number would appear at once, so the null overlay can only come from the 3
  // px width and not from a wait.
  hold = 0;
  Q_EMIT bus.gold_changed("player", 30);
  EXPECT_EQ(overlay(), nullptr);
}

TEST_F(VfxPlayer, LandingOnlyOnTheOwnBoardInTheBuyPhase) {
  vfx->start();
  auto* own = new TestZone(CardZone::PLAYER_BOARD, host.get());
  auto* enemy = new TestZone(CardZone::ENEMY_BOARD, host.get());
  auto* shop = new TestZone(CardZone::SHOP, host.get());
  own->setGeometry(100, 400, 600, 200);
  enemy->setGeometry(100, 150, 600, 200);
  shop->setGeometry(700, 400, 500, 200);
  // Puts the card in a slot inside the zone, so the zone is the card's grandparent and must be
  // found by walking up, not by asking the direct parent.
  auto card_in = [](QWidget* zone) {
    auto* slot = new QWidget(zone);
    slot->setGeometry(10, 10, 130, 180);
    auto* c = new CardUI(slot);
    c->show();
    zone->show();
    return c;
  };
  CardUI* mine = card_in(own);
  CardUI* theirs = card_in(enemy);
  CardUI* offered = card_in(shop);
  auto landed = [&] {
    // The landing is handled in a deferred call; without delivering it first, every count would be
    // 0.
    flush();
    int n = 0;
    if (overlay())
      for (const auto& e : overlay()->effects()) n += e.node->name == "card_land";
    return n;
  };
  Q_EMIT bus.combat_unit_spawned(theirs);
  Q_EMIT bus.combat_unit_spawned(offered);
  // Covers both signals before it: neither the enemy board nor the shop gives a landing.
  EXPECT_EQ(landed(), 0);
  Q_EMIT bus.combat_unit_spawned(mine);
  EXPECT_EQ(landed(), 1);
  EXPECT_EQ(only_effect()->position, centre_of(mine));
  run(1.0);
  phase = phase_value(MatchPhase::COMBAT);
  Q_EMIT bus.combat_unit_spawned(mine);
  EXPECT_EQ(landed(), 0);
  phase = phase_value(MatchPhase::BUY);
  // A card freed before the deferred call is skipped.
  Q_EMIT bus.combat_unit_spawned(mine);
  // Deleted while its landing is still queued, so the deferred call must check that the card
  // exists before using it.
  delete mine;
  EXPECT_EQ(landed(), 0);
}

TEST_F(VfxPlayer, TierUpGlowsAtTheTierCounter) {
  vfx->start();
  Q_EMIT bus.tavern_upgraded(3);
  EXPECT_EQ(overlay(), nullptr);
  auto* tier = spot("TierDial", 80, 80);
  view.tavern_widget = tier;
  // Two separate refusals: first no tier widget at all, now one that is set but hidden.
  tier->hide();
  Q_EMIT bus.tavern_upgraded(3);
  EXPECT_EQ(overlay(), nullptr);
  tier->show();
  Q_EMIT bus.tavern_upgraded(4);
  ASSERT_NE(only_effect(), nullptr);
  EXPECT_EQ(only_effect()->name, "level_up");
  EXPECT_EQ(only_effect()->position, centre_of(tier));
  // back() on an empty vector is undefined, so the test has to stop here if no sound was heard.
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), "fx/impactBell_heavy_001.ogg");  // through the audio link
}

TEST_F(VfxPlayer, LongRunLeavesNothingBehind) {
  screen = host.get();
  vfx->start();
  // Delivers what start() and the setup left queued, so that the counts below begin from a settled
  // state.
  flush();
  auto count_objects = [this] { return host->findChildren<QObject*>().size(); };
  const auto before = count_objects();
  // Objects parented to the application do not show up under the host and need their own count.
  const auto app_before = QCoreApplication::instance()->findChildren<QObject*>().size();
  Q_EMIT bus.card_ui_ready("a", caster);
  Q_EMIT bus.card_ui_ready("b", target);
  const auto& ids = VFXDefaults::catalogue();
  // The different steps mix types, reversed flights, attacks and shakes. Time moves only in every
  // fourth round, 50 x 0.1 s in all, so effects pile up and overlap.
  for (int round = 0; round < 200; ++round) {
    const auto& e = ids[size_t(round) % ids.size()];
    const char* types[] = {"TARGET", "TRAVEL", "GATHER_TRAVEL", "CENTER", "CASTER"};
    vfx->play_vfx(lib(e.id), types[round % 5], caster, target, round % 7 == 0);
    // Damage runs from 1 to 9 and is never 0.
    if (round % 3 == 0) Q_EMIT bus.card_attacked("a", "b", round % 9 + 1);
    if (round % 11 == 0) vfx->shake_screen();
    if (round % 4 == 0) run(0.1);
  }
  // Makes sure effects are still live before the final wait; otherwise the clean-up checks would
  // prove nothing.
  ASSERT_NE(overlay(), nullptr);
  run(3.0);
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(count_objects(), before);
  EXPECT_EQ(QCoreApplication::instance()->findChildren<QObject*>().size(), app_before);
  EXPECT_EQ(vfx->pending_count(), 0u);
  EXPECT_FALSE(vfx->shaking());
  // The host is the shaken screen here, so overlapping shakes must also have put it back where it
  // started.
  EXPECT_EQ(host->pos(), QPoint(0, 0));
}
