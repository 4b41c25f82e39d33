// Authored effect scenes: the restyling of their emitters by name, their
// shapes and flashes with sizes and times, the shape programs, and the
// packaged scenes as the effect player loads and frees them.
#include <QImage>
#include <QPainter>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "core/file_io.h"
#include "core/paths.h"
#include "screens/vfx/vfx_effect.h"
#include "screens/vfx/vfx_library.h"
#include "screens/vfx/vfx_shader.h"
#include "screens/vfx/vfx_textures.h"
#include "vfx_test_env.h"

namespace {

// Builds the smallest scene the loader accepts here. With no children it has no emitters, so the
// shape tests see shapes alone; other keys, such as shape_delay, are added by the test afterwards.
Dict scene_with(const std::string& shape, Dict children = Dict::array()) {
  return Dict{{"type", "VFXEffect"}, {"shape", shape}, {"children", children}};
}

// The angle range of -10 to 40 is lopsided so that it can be recognised later: an emitter that
// still shows it was not given a range of its own by the restyling.
Dict emitter(const std::string& name, const std::string& type = "particles") {
  return Dict{{"type", type}, {"name", name}, {"amount", 6}, {"lifetime", 0.4}, {"angle", {-10, 40}}};
}

// Counts pixels with an alpha above 8 of 255, so that the faintest edge of a soft shape does not
// count as drawn.
int lit_pixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 8) ++n;
  return n;
}

// Paints into a 100 by 100 square with a margin of 10 on each side, which puts its centre at 60,
// 60. The image starts transparent, so each lit pixel comes from the program.
QImage paint_program(const VFXShader* program, const QColor& colour, VFXShader::Params params) {
  QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  program->paint(p, QRectF(10, 10, 100, 100), colour, params);
  return img;
}

}  // namespace

// vfx, target, run, only_effect and overlay, used further down, come from VfxEnv.
class VfxEffect : public VfxEnv {};

TEST_F(VfxEffect, EmitterNamesPickTexturesBlendsCurvesAndRotations) {
  Dict children = Dict::array();
  // The order matters: the emitter at index i is compared with row i of the wants table, so a new
  // name needs its row at the same place.
  for (const char* name : {"SparkTrail", "MistCloud", "Streaks", "RisingChevrons", "IceShards", "BloodDroplets",
                           "GoldCoins", "EmberFlakes", "Glow", "Blobs"})
    children.push_back(emitter(name));
  // The wrapper is a plain node and not an emitter itself, but the one inside it is collected: ten
  // names, one nested and one of another kind make the 12 expected below.
  Dict outer = emitter("Wrapper", "node");
  outer["children"] = Dict::array({emitter("NestedSparks")});
  children.push_back(outer);
  children.push_back(emitter("OtherKindStreaks", "cpu_particles"));
  Dict scene = scene_with("NONE", children);
  // These two are the scene's own choices. "Blobs" holds no known word and falls back to ASH,
  // while "SparkTrail" takes the trail kind.
  scene["particle_kind"] = "ASH";
  scene["trail_kind"] = "STREAK";
  std::unique_ptr<VFXEffect> fx = VFXEffect::from_scene(scene);
  ASSERT_TRUE(fx);
  ASSERT_EQ(fx->emitters.size(), 12u);
  // No tree exists in this test, so it makes the call itself before looking at the styles and
  // shapes.
  fx->entered_tree();

  struct Want {
    int kind;
    bool additive;
    const SizeCurve* curve;
    bool align;
    double angle_min, angle_max, spin_min, spin_max;
  };
  // Curves are compared by address, so scale_grow_fade has to return the same object on each call;
  // an equal copy would fail.
  const SizeCurve* grow = &VFXTextures::scale_grow_fade();
  // Streaks get a narrow -8 to 8 and chevrons -12 to 12 with no spin, because these textures are
  // aligned with their flight. The droplet is aligned too but keeps the authored -10 to 40.
  const std::vector<Want> wants = {
      {VFXTextures::STREAK, true, &VFXTextures::scale_fade(), true, -8, 8, -20, 20},  // a trail, though "spark"
      {VFXTextures::SOFT_DISC, false, grow, false, -10, 40, -90, 90},                 // mist: premultiplied
      {VFXTextures::STREAK, true, grow, true, -8, 8, -20, 20},
      {VFXTextures::CHEVRON, true, grow, true, -12, 12, 0, 0},
      {VFXTextures::SHARD, true, grow, false, -10, 40, -90, 90},
      {VFXTextures::DROPLET, false, grow, true, -10, 40, -90, 90},
      {VFXTextures::COIN, true, grow, false, -10, 40, -90, 90},
      {VFXTextures::ASH, true, grow, false, -10, 40, -90, 90},
      {VFXTextures::SOFT_DISC, true, grow, false, -10, 40, -90, 90},
      {VFXTextures::ASH, true, grow, false, -10, 40, -90, 90},  // no word: the scene's particle kind
  };
  for (size_t i = 0; i < wants.size(); ++i) {
    const ParticleEmitter& e = *fx->emitters[i];
    const Want& w = wants[i];
    const std::string name = fx->emitter_name(i);
    // Also an address check: emitters of one kind share a single texture object.
    EXPECT_EQ(e.texture, &VFXTextures::texture(w.kind)) << name;
    EXPECT_EQ(e.blend, w.additive ? VFXTextures::material_add() : VFXTextures::material_premult()) << name;
    EXPECT_EQ(e.size_curve, w.curve) << name;
    EXPECT_EQ(e.align_velocity, w.align) << name;
    EXPECT_EQ(e.angle_min, w.angle_min) << name;
    EXPECT_EQ(e.angle_max, w.angle_max) << name;
    EXPECT_EQ(e.spin_min, w.spin_min) << name;
    EXPECT_EQ(e.spin_max, w.spin_max) << name;
  }
  // Deeper emitters and other kinds keep their own settings.
  for (size_t i : {size_t(10), size_t(11)}) {
    // "OtherKindStreaks" holds the same word that gave "Streaks" its texture, so only its type can
    // explain why it has none.
    EXPECT_EQ(fx->emitters[i]->texture, nullptr) << fx->emitter_name(i);
    EXPECT_EQ(fx->emitters[i]->spin_max, 0) << fx->emitter_name(i);
  }
  EXPECT_TRUE(fx->shapes().empty());
}

TEST_F(VfxEffect, ShapesHaveTheirSizesTimesAndFlashes) {
  // Returns the effect at time zero, with its shape already started, so sizes can be read before
  // any step.
  auto start = [](const std::string& shape) {
    std::unique_ptr<VFXEffect> fx = VFXEffect::from_scene(scene_with(shape));
    fx->entered_tree();
    return fx;
  };
  auto slash = start("SLASH");
  ASSERT_EQ(slash->shapes().size(), 1u);
  // 105.6 is 96 * 1.1, and the height of 79.2 is three quarters of it.
  EXPECT_NEAR(slash->shapes()[0].drawn.width(), 105.6, 1e-9);
  EXPECT_NEAR(slash->shapes()[0].drawn.height(), 79.2, 1e-9);
  EXPECT_EQ(slash->shapes()[0].params.at("sweep"), 1.15);
  EXPECT_EQ(slash->shapes()[0].params.at("progress"), 0.0);

  auto ring = start("HEAVY_RING");
  ASSERT_EQ(ring->shapes().size(), 2u);
  EXPECT_NEAR(ring->shapes()[0].drawn.width(), 105.6, 1e-9);
  EXPECT_NEAR(ring->shapes()[0].drawn.height(), 105.6, 1e-9);
  // The flash comes after the quad in the list, so index 0 is the ring and index 1 the flash.
  EXPECT_TRUE(ring->shapes()[1].flash);
  EXPECT_EQ(ring->shapes()[1].radius, 28);
  EXPECT_NEAR(ring->shapes()[1].duration, 0.18, 1e-9);

  auto cleave = start("CLEAVE");
  // The cleave is the slash width scaled by 1.45, which gives 153.12, and its line is 1.35 times
  // the 0.14 thickness, 0.189.
  EXPECT_NEAR(cleave->shapes()[0].drawn.width(), 1.45 * 96 * 1.1, 1e-9);
  EXPECT_NEAR(cleave->shapes()[0].params.at("thickness"), 1.35 * 0.14, 1e-9);

  auto crack = start("CRACK_FLASH");
  ASSERT_EQ(crack->shapes().size(), 3u);
  EXPECT_NEAR(crack->shapes()[2].rotation, 1.15, 1e-9);
  EXPECT_NEAR(crack->shapes()[1].drawn.width(), 77.0, 1e-9);

  auto impact = start("IMPACT_FLASH");
  ASSERT_EQ(impact->shapes().size(), 1u);
  EXPECT_NEAR(impact->shapes()[0].duration, 0.2025, 1e-9);
  EXPECT_NEAR(impact->shapes()[0].radius, 21.12, 1e-9);

  // A quad's progress eases out; a flash grows to 1.6 and fades linearly; both go at their end.
  slash->step(0.225);
  // 0.75 is a quadratic ease-out at its midpoint, 1 - 0.5 * 0.5, which fits a run of 0.45 s.
  EXPECT_NEAR(slash->shapes()[0].params.at("progress"), 0.75, 1e-9);
  impact->step(0.2025 / 2);
  // Halfway through, the scale is 1 + 0.6 * 0.5 = 1.3 and the alpha is 1 - 0.5.
  EXPECT_NEAR(impact->shapes()[0].flash_scale(), 1.3, 1e-9);
  EXPECT_NEAR(impact->shapes()[0].flash_alpha(), 0.5, 1e-6);
  // These steps carry both just past their end: 0.225 + 0.23 = 0.455 s for the slash, and 0.10125
  // + 0.11 = 0.21125 s for the flash of 0.2025 s.
  slash->step(0.23);
  impact->step(0.11);
  EXPECT_TRUE(slash->shapes().empty());
  EXPECT_TRUE(impact->shapes().empty());
}

// The delay is counted by step, not by a wall clock. The two steps reach 0.15 s and 0.21 s, on
// either side of the 0.2 s delay, and the pending mark clears once the shape is there.
TEST_F(VfxEffect, DelayedShapeWaitsAndNoShapeStartsNoTimer) {
  Dict delayed = scene_with("AURA_RING");
  delayed["shape_delay"] = 0.2;
  std::unique_ptr<VFXEffect> fx = VFXEffect::from_scene(delayed);
  fx->entered_tree();
  EXPECT_TRUE(fx->shape_scheduled());
  fx->step(0.15);
  EXPECT_TRUE(fx->shapes().empty());
  fx->step(0.06);
  ASSERT_EQ(fx->shapes().size(), 1u);
  EXPECT_FALSE(fx->shape_scheduled());
  EXPECT_NEAR(fx->shapes()[0].params.at("max_radius"), 0.95, 1e-9);

  // A delay without a shape must not leave anything pending, or the effect would seem to have
  // content still to come. The step of 1.5 s goes well past the 1.0 s delay to show that nothing
  // appears late.
  Dict none = scene_with("NONE");
  none["shape_delay"] = 1.0;
  std::unique_ptr<VFXEffect> quiet = VFXEffect::from_scene(none);
  quiet->entered_tree();
  EXPECT_FALSE(quiet->shape_scheduled());
  quiet->step(1.5);
  EXPECT_TRUE(quiet->shapes().empty());
  EXPECT_FALSE(quiet->has_visible_content());
}

TEST_F(VfxEffect, ShapeProgramsLoadOnceDrawTheirShapeAndVanishAtTheEnd) {
  ASSERT_TRUE(VFXTextures::slash_shader());
  // Two calls give the same pointer: the program is loaded once and shared, so callers hold it
  // without owning it.
  EXPECT_EQ(VFXTextures::slash_shader(), VFXTextures::slash_shader());
  EXPECT_EQ(VFXTextures::slash_shader()->program(), VFXShader::SLASH);
  EXPECT_EQ(VFXTextures::ring_shader()->program(), VFXShader::RING);
  EXPECT_EQ(VFXTextures::portal_shader()->program(), VFXShader::PORTAL);
  EXPECT_STREQ(VFXTextures::ring_shader()->colour_parameter(), "ring_color");
  // Missing, unsafe or foreign files give no program.
  EXPECT_EQ(VFXShader::load("assets/vfx/library/no_such_program"), nullptr);
  EXPECT_EQ(VFXShader::load("../outside/vfx_slash"), nullptr);
  EXPECT_EQ(VFXShader::load("assets/shaders/card_burn"), nullptr);

  const QColor gold = QColor::fromRgbF(1.0f, 0.8f, 0.4f, 1.0f);
  struct Case {
    const VFXShader* program;
    VFXShader::Params params;
  };
  for (const Case& c : std::vector<Case>{
           {VFXTextures::slash_shader(), {{"thickness", 0.14}, {"curvature", 0.5}, {"sweep", 1.15}}},
           {VFXTextures::ring_shader(), {{"thickness", 0.07}, {"max_radius", 0.9}}},
           {VFXTextures::portal_shader(), {{"spin_speed", 4.5}}}}) {
    // Each program gets its own two copies, so the middle and the end differ in progress alone.
    VFXShader::Params mid = c.params, end = c.params;
    mid["progress"] = 0.4;
    end["progress"] = 1.0;
    const int lit = lit_pixels(paint_program(c.program, gold, mid));
    EXPECT_GT(lit, 150) << c.program->colour_parameter();
    // 100 * 100 is the whole square that paint_program hands to the program.
    EXPECT_LT(lit, 100 * 100) << c.program->colour_parameter();  // a shape, not a filled quad
    // Nothing may be left at progress 1, otherwise the shape would vanish with a visible jump when
    // it is removed.
    EXPECT_EQ(lit_pixels(paint_program(c.program, gold, end)), 0) << c.program->colour_parameter();
  }
  // The ring grows with its progress.
  auto extent = [&](double progress) {
    // Paints the ring at one progress and measures along row 60, the middle of the square, from
    // the centre out to the leftmost lit pixel.
    const QImage img = paint_program(VFXTextures::ring_shader(), gold,
                                     {{"thickness", 0.07}, {"max_radius", 0.9}, {"progress", progress}});
    // Starts at the full width, 120, so that the first lit pixel replaces it.
    int left = img.width();
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, 60)) > 8) left = std::min(left, x);
    return 60 - left;
  };
  EXPECT_LT(extent(0.1), extent(0.6));
}

TEST_F(VfxEffect, PackagedScenesLoadAsAuthoredEffectsAndThePlayerFreesThem) {
  const std::vector<std::string> scenes = VFXLibrary::authored_scenes();
  // The seven scenes must give seven different shapes below, so each has one of its own; a further
  // scene changes this count.
  ASSERT_EQ(scenes.size(), 7u);
  std::set<int> shapes;
  for (const std::string& path : scenes) {
    std::unique_ptr<VFXNode> node = VFXLibrary::load(path);
    // Only a view into node, which frees the effect at the end of each round.
    auto* fx = dynamic_cast<VFXEffect*>(node.get());
    ASSERT_TRUE(fx) << path;
    EXPECT_FALSE(fx->emitters.empty()) << path;
    EXPECT_EQ(fx->name, VFXLibrary::scene_name(path));
    shapes.insert(fx->shape);
  }
  EXPECT_EQ(shapes.size(), 7u);  // every shape but NONE
  EXPECT_FALSE(shapes.count(VFXEffect::NONE));
  // The recipes stay recipes; program files, folders and paths outside are no scenes.
  EXPECT_TRUE(dynamic_cast<VFXRecipe*>(VFXLibrary::load("assets/vfx/library/fire_bolt").get()));
  EXPECT_EQ(VFXLibrary::load("assets/vfx/library/vfx_slash"), nullptr);
  EXPECT_EQ(VFXLibrary::load("assets/vfx/library"), nullptr);
  EXPECT_EQ(VFXLibrary::load("assets/vfx/../data/cards"), nullptr);
  EXPECT_FALSE(VFXLibrary::is_library_path("assets/vfx/Slash_Arc"));

  // Played on a target: restyled, shape drawn, freed after its longest emitter plus 0.25 s.
  vfx->play_event_path("assets/vfx/heavy_smash", "TARGET", nullptr, target);
  // The player owns this effect and frees it, so fx must not be used after the runs below; they
  // ask only_effect and overlay afresh.
  const auto* fx = dynamic_cast<const VFXEffect*>(only_effect());
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->emitters[0]->texture, &VFXTextures::texture(VFXTextures::SOFT_DISC));  // "DustCloud"
  EXPECT_EQ(fx->emitters[1]->texture, &VFXTextures::texture(VFXTextures::SHARD));      // "DebrisShards"
  EXPECT_EQ(fx->shapes().size(), 2u);
  // Either sign of life will do: a burst may have stopped emitting while its particles still fly.
  EXPECT_TRUE(fx->emitters[1]->emitting() || !fx->emitters[1]->particles().empty());
  // With 0.7 s for the longest emitter the effect is due to go at 0.95 s. This stops at 0.90 s,
  // where it must still be there, and the next run reaches 1.0 s, where it must be gone.
  run(0.7 + 0.25 - 0.05);
  EXPECT_NE(only_effect(), nullptr);
  run(0.1);
  // The overlay itself may be gone by then, which counts as no effects.
  EXPECT_EQ(overlay() ? overlay()->effects().size() : 0u, 0u);
}

// Scenes and programs nested past the limit once crashed the game as they
// were read: now they are not read at all.
TEST(VfxFiles, ScenesAndProgramsNestedPastTheLimitAreNone) {
  // This test does not use the fixture, so it sets the content folder itself and has to clear it
  // again at the end: Paths is shared by the whole program.
  Paths::set_content(QUORVAL_CONTENT);
  const std::string overlay = (std::filesystem::temp_directory_path() / ("quorval_vfx_deep_" + std::to_string(::getpid()))).string();
  // Each within its file's size limit; a type that is no text is read as
  // its JSON text, which once recursed through every level.
  const std::string scene = R"({"type": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // The brackets are balanced, so the text is well-formed JSON and only its depth can be the
  // reason to refuse it.
  const std::string program = R"({"program": )" + std::string(30000, '[') + std::string(30000, ']') + "}";
  // The writes are asserted because a file that does not exist also loads as nullptr, and the
  // checks below would then pass without testing the depth.
  ASSERT_TRUE(FileIO::write_atomic(overlay + "/assets/vfx/deep_scene", scene));
  ASSERT_TRUE(FileIO::write_atomic(overlay + "/assets/vfx/library/vfx_deep", program));
  // From here the two asset paths are looked up in the temporary folder as well.
  Paths::set_content_overlay(overlay);
  EXPECT_EQ(VFXLibrary::load("assets/vfx/deep_scene"), nullptr);
  EXPECT_EQ(VFXShader::load("assets/vfx/library/vfx_deep"), nullptr);
  // The overlay is dropped before its folder is deleted, so Paths never points at a folder that is
  // gone.
  Paths::set_content_overlay("");
  Paths::set_content("");
  std::filesystem::remove_all(overlay);
}
