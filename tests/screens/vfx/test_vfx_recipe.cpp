// The code-built effects: their layers, lives, arrival and sounds.
#include <gtest/gtest.h>

#include <memory>

#include "core/text.h"
#include "screens/vfx/vfx_defaults.h"
#include "screens/vfx/vfx_match_view.h"
#include "screens/vfx/vfx_recipe.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"

namespace {

class RecipeEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    frames.set_wall_clock(&time);
    out->frames = &frames;
    out->sounds = &heard_sounds;
  }
  // A recipe whose sounds this test hears.
  std::unique_ptr<VFXRecipe> heard(const std::string& id) {
    auto r = std::make_unique<VFXRecipe>(id);
    r->sound_sink = out;
    return r;
  }
  // Steps a node as the overlay would, in frames of 1/60 s.
  static void run(VFXNode& node, double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += FrameClock::FRAME_SECONDS) node.step(FrameClock::FRAME_SECONDS);
  }
  ManualClock time{50.0};
  FrameClock frames;  // only its wall clock: the recipes' sound gap
  struct Heard : EffectSounds {
    std::vector<std::string> keys;
    void play_effect_sound(const std::string& key) override { keys.push_back(key); }
  } heard_sounds;
  std::vector<std::string>& sounds = heard_sounds.keys;
  std::shared_ptr<RecipeSounds> out = std::make_shared<RecipeSounds>();
};

}  // namespace

TEST_F(RecipeEnv, TotalLifeOfEachRecipe) {
  const std::vector<std::pair<std::string, double>> lives = {
      {"hit_slash", 0.35},      {"hit_heavy", 0.75},    {"projectile_arrow", 0.6}, {"death_burst", 0.85},
      {"radiant_bolt", 0.92},   {"fire_bolt", 0.7},     {"frost_bolt", 0.88},      {"lightning_bolt", 0.68},
      {"prismatic_bolt", 0.78}, {"summon_portal", 0.75}, {"heal_glow", 0.8},       {"nature_bolt", 0.95},
      {"poison_bolt", 0.9},     {"shadow_bolt", 0.9},   {"drown_splash", 0.85},    {"necrarch_blobs", 0.8},
      {"no_such_recipe", 0.3},
  };
  for (const auto& [id, life] : lives) {
    VFXRecipe r(id);
    ASSERT_TRUE(r.total_life().has_value());
    EXPECT_NEAR(*r.total_life(), life, 1e-9) << id;
  }
  VFXRecipe empty("");
  EXPECT_FALSE(empty.built());
  EXPECT_DOUBLE_EQ(*empty.total_life(), 0.0);
  EXPECT_TRUE(empty.sprites.empty() && empty.emitters.empty());
  // No layer outlives the limit and no burst releases more than 26 particles.
  for (const auto& [id, layers] : VFXRecipe::table())
    for (const RecipeLayer& l : layers) {
      EXPECT_LE(l.kind == RecipeLayer::BURST ? l.lifetime : l.duration, VFXRecipe::MAX_LIFE) << id;
      EXPECT_LE(l.amount, 26) << id;
    }
}

TEST_F(RecipeEnv, BuildsOnceWithArrivalLayersHeldBack) {
  VFXRecipe bolt("fire_bolt");
  EXPECT_EQ(bolt.sprites.size(), 3u);   // head, glow, core
  EXPECT_EQ(bolt.emitters.size(), 1u);  // the trail
  EXPECT_EQ(bolt.held_arrival_layers(), 4u);
  EXPECT_FALSE(bolt.emitters[0]->local_coords);  // trail particles stay behind
  EXPECT_FALSE(bolt.sprites[0]->started());      // sprites wait for the tree
  bolt.set_recipe("hit_slash");
  EXPECT_EQ(bolt.recipe(), "fire_bolt");

  bolt.entered_tree();
  EXPECT_TRUE(bolt.sprites[0]->started());
  bolt.arrive();
  EXPECT_EQ(bolt.held_arrival_layers(), 0u);
  EXPECT_EQ(bolt.sprites.size(), 5u);
  EXPECT_EQ(bolt.emitters.size(), 3u);
  EXPECT_TRUE(bolt.emitters[1]->emitting());  // arrival bursts start at once
  bolt.arrive();                              // a second arrival creates nothing
  EXPECT_EQ(bolt.sprites.size(), 5u);
  EXPECT_EQ(bolt.emitters.size(), 3u);

  VFXRecipe slash("hit_slash");
  ASSERT_FALSE(slash.sprites.empty());
  bool is_slash = false;
  for (const char* n : {"slash_01", "slash_02", "slash_03", "slash_04"})
    is_slash |= slash.sprites[0]->texture == &VFXRecipe::texture(n);
  EXPECT_TRUE(is_slash);
}

TEST_F(RecipeEnv, HeldHeadKeepsFullColourThenFades) {
  VFXRecipe bolt("spell_bolt");
  bolt.entered_tree();
  VFXSprite* head = bolt.sprites[0].get();
  EXPECT_DOUBLE_EQ(head->opacity(), 1.0);  // fade-in 0: at once
  run(bolt, 0.25);
  EXPECT_DOUBLE_EQ(head->opacity(), 1.0);
  EXPECT_NEAR(head->rotation(), 540 * 0.25, 540 * FrameClock::FRAME_SECONDS);
  run(bolt, 0.0334);
  EXPECT_LT(bolt.sprites.empty() ? 0.0 : bolt.sprites[0]->opacity(), 1.0);
  run(bolt, 0.05);
  EXPECT_TRUE(bolt.sprites.empty());  // the held sprites are gone at 0.3 s
}

TEST_F(RecipeEnv, DelayedSpriteStaysHiddenAtItsStartSize) {
  VFXRecipe portal("summon_portal");
  portal.entered_tree();
  VFXSprite* star = portal.sprites[2].get();
  ASSERT_DOUBLE_EQ(star->delay, 0.3);
  run(portal, 0.25);
  EXPECT_DOUBLE_EQ(star->opacity(), 0.0);
  EXPECT_DOUBLE_EQ(star->width_px(), 20.0);
  run(portal, 0.1);
  EXPECT_GT(star->opacity(), 0.0);
  EXPECT_GT(star->width_px(), 20.0);
}

TEST_F(RecipeEnv, BurstReleasesEvenlyOrAtOnce) {
  VFXRecipe heavy("hit_heavy");
  ParticleEmitter& sparks = *heavy.emitters[1];
  sparks.start();
  heavy.step(FrameClock::FRAME_SECONDS);
  EXPECT_GT(sparks.released(), 1);
  EXPECT_LT(sparks.released(), 18);
  run(heavy, 0.04);  // explosive: all within the first 8 % of 0.5 s
  EXPECT_EQ(sparks.released(), 18);
  EXPECT_FALSE(sparks.emitting());
  EXPECT_TRUE(sparks.alive());

  VFXRecipe bolt("fire_bolt");
  ParticleEmitter& trail = *bolt.emitters[0];
  trail.start();
  bolt.position = QPointF(100, 100);
  bolt.step(FrameClock::FRAME_SECONDS);
  const int first = trail.released();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 5);  // a stream over 0.32 s
  bolt.position = QPointF(300, 100);
  run(bolt, 0.1);
  ASSERT_FALSE(trail.particles().empty());
  // The first particles stay where they were released while the head moves on.
  EXPECT_LT(trail.particles().front().pos.x(), 150);
  EXPECT_TRUE(trail.particles().front().left_behind);
  run(bolt, 0.3);
  EXPECT_EQ(trail.released(), 26);
  run(bolt, 0.4);
  EXPECT_FALSE(trail.alive());
}

TEST_F(RecipeEnv, SoundsWithTheirGap) {
  auto level = heard("level_up");
  level->entered_tree();
  auto level2 = heard("level_up");
  level2->entered_tree();  // same file within 90 ms: silent
  EXPECT_EQ(sounds, std::vector<std::string>({"fx/impactBell_heavy_001.ogg"}));
  time.advance(0.091);
  auto level3 = heard("level_up");
  level3->entered_tree();
  EXPECT_EQ(sounds.size(), 2u);

  sounds.clear();
  auto arrow = heard("projectile_arrow");
  arrow->entered_tree();
  arrow->arrive();
  arrow->arrive();  // within the gap of the first arrival
  EXPECT_EQ(sounds, std::vector<std::string>({"fx/arrow.wav", "fx/impactWood_light_001.ogg"}));
  time.advance(0.2);
  arrow->arrive();
  EXPECT_EQ(sounds.size(), 3u);

  sounds.clear();
  for (const char* silent : {"hit_slash", "death_burst", "spell_aura", "stealth_veil", "necrarch_blobs", "what"}) {
    auto r = heard(silent);
    r->entered_tree();
    r->arrive();
  }
  EXPECT_TRUE(sounds.empty());

  // Two heavy hits within 90 ms: the second sounds only when it picked the other file.
  for (int round = 0; round < 20; ++round) {
    sounds.clear();
    out->last_ms.clear();
    auto a = heard("hit_heavy"), b = heard("hit_heavy");
    a->entered_tree();
    b->entered_tree();
    ASSERT_GE(sounds.size(), 1u);
    if (sounds.size() == 2) {
      EXPECT_NE(sounds[0], sounds[1]);
    }
  }

  // A recipe of no effect player, or of another one, keeps its own gap.
  sounds.clear();
  VFXRecipe unheard("level_up");
  unheard.entered_tree();
  EXPECT_TRUE(sounds.empty());
  Heard other_heard;
  std::vector<std::string>& other_sounds = other_heard.keys;
  auto other = std::make_shared<RecipeSounds>();
  other->sounds = &other_heard;
  auto mine = heard("level_up"), theirs = std::make_unique<VFXRecipe>("level_up");
  theirs->sound_sink = other;
  time.advance(0.2);
  mine->entered_tree();
  theirs->entered_tree();
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_EQ(other_sounds.size(), 1u) << "one player's gap silences only its own sounds";
}

TEST_F(RecipeEnv, EveryFamilyOfTheCatalogueHasItsShape) {
  // Every effect id has its own recipe; only the extra recipe is outside the catalogue.
  ASSERT_EQ(VFXRecipe::table().size(), VFXDefaults::catalogue().size() + 1);
  for (const VFXDefaults::Entry& e : VFXDefaults::catalogue()) {
    const std::string id = e.id;
    ASSERT_TRUE(VFXRecipe::table().count(id)) << id;
    VFXRecipe r(id);
    r.entered_tree();
    // Something shows at launch in every family.
    EXPECT_FALSE(r.sprites.empty() && r.emitters.empty()) << id;
    const bool travels = std::string(e.position) == "TRAVEL";
    const bool bolt = text::ends_with(id, "_bolt") || id == "projectile_arrow";
    if (bolt) {
      // Bolts: a head that flies, a trail left behind, an impact held for the arrival.
      EXPECT_TRUE(travels) << id;
      EXPECT_GT(r.held_arrival_layers(), 0u) << id;
      bool trail = false;
      for (const auto& em : r.emitters) trail = trail || !em->local_coords;
      EXPECT_TRUE(trail) << id;
    }
    // An effect that never travels never arrives: it holds nothing back.
    if (!travels) {
      EXPECT_EQ(r.held_arrival_layers(), 0u) << id;
    }
  }
}
