// The particle images drawn in code, the size curves and the emitter restyling.
#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "screens/vfx/particle_emitter.h"
#include "screens/vfx/vfx_recipe.h"
#include "screens/vfx/vfx_textures.h"

namespace {
// Pins down the look of the code-drawn particle images by sampling single pixels, and checks the
// size curves, the sharing of cached objects and the defaults an emitter receives. Expected alphas
// are fractions of 255, which this helper produces from a pixel. Sharing is tested by comparing
// addresses, likeness by comparing image contents; the two must not be mixed up when a check is
// changed. The last test walks the recipe table, so a recipe that names a new image also needs a
// drawn shape.
double alpha_at(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) / 255.0; }
}  // namespace

TEST(VfxTextures, SoftDiscStreakAndDropletPixels) {
  const QImage& disc = VFXTextures::texture(VFXTextures::SOFT_DISC);
  ASSERT_EQ(disc.size(), QSize(64, 64));
  EXPECT_EQ(qAlpha(disc.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(disc.pixel(63, 63)), 0);
  // With an even width the centre falls between pixels 31 and 32, so four pixels are equally near
  // to it and share one value. The tolerance of 0.005 is a little more than one alpha step, 1/255
  // or about 0.004.
  for (auto [x, y] : {std::pair{31, 31}, {32, 31}, {31, 32}, {32, 32}}) EXPECT_NEAR(alpha_at(disc, x, y), 0.946, 0.005);
  // About halfway from the centre to the edge the alpha is already down to a fifth, so the falloff
  // is steeper than a straight line.
  EXPECT_NEAR(alpha_at(disc, 16, 31), 0.20, 0.005);
  EXPECT_EQ(qRed(disc.pixel(32, 32)), qAlpha(disc.pixel(32, 32)));  // white, premultiplied

  const QImage& streak = VFXTextures::texture(VFXTextures::STREAK);
  ASSERT_EQ(streak.size(), QSize(16, 64));
  for (int x = 0; x < 16; ++x) EXPECT_EQ(qAlpha(streak.pixel(x, 0)), 0) << x;
  // Columns 7 and 8 are the two middle ones of 16 and must match, which keeps the streak
  // symmetric.
  EXPECT_NEAR(alpha_at(streak, 7, 63), 0.871, 0.005);
  EXPECT_NEAR(alpha_at(streak, 8, 63), 0.871, 0.005);
  int brightest = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 16; ++x) brightest = std::max(brightest, qAlpha(streak.pixel(x, y)));
  // No pixel may be brighter than the middle of the last row, so the bright head is at the bottom
  // and the tail fades upwards to the empty row 0.
  EXPECT_EQ(brightest, qAlpha(streak.pixel(7, 63)));

  const QImage& drop = VFXTextures::texture(VFXTextures::DROPLET);
  ASSERT_EQ(drop.size(), QSize(24, 40));
  int best_row = -1, best = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 24; ++x) {
      if (y <= 8) {
        EXPECT_EQ(qAlpha(drop.pixel(x, y)), 0) << x << "," << y;
      }
      // The strict comparison keeps the first row that reaches the highest alpha, so a later row
      // with an equal value does not move best_row.
      if (qAlpha(drop.pixel(x, y)) > best) best = qAlpha(drop.pixel(x, y)), best_row = y;
    }
  EXPECT_EQ(best_row, 21);
  // The tolerance admits peak alphas from 227 to 237.
  EXPECT_NEAR(best / 255.0, 0.91, 0.02);
}

TEST(VfxTextures, ShardIsPracticallySolidAndCoinIsGrey) {
  const QImage& shard = VFXTextures::texture(VFXTextures::SHARD);
  int drawn = 0, partial = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const int a = qAlpha(shard.pixel(x, y));
      if (a > 0) ++drawn;
      if (a > 0 && a < 255) ++partial;
    }
  // Exact counts: 493 of the drawn pixels are fully opaque and 4 are partly so. Any change to the
  // outline or to the smoothing of its edges is likely to alter them.
  EXPECT_EQ(drawn, 497);
  EXPECT_EQ(partial, 4);

  const QImage& coin = VFXTextures::texture(VFXTextures::COIN);
  // pixelColor() returns the colour with the alpha divided out, while pixel() gives the stored
  // premultiplied value. The grey is therefore judged apart from the transparency.
  const QColor middle = coin.pixelColor(16, 16);
  EXPECT_GT(middle.alphaF(), 0.85);
  EXPECT_LT(middle.redF(), 0.99);  // grey body; the highlight sits at the upper left
  EXPECT_GT(coin.pixelColor(13, 13).redF(), coin.pixelColor(20, 20).redF());
  EXPECT_EQ(qAlpha(coin.pixel(16, 1)), 0);  // the ellipse is flat

  const QImage& chevron = VFXTextures::texture(VFXTextures::CHEVRON);
  EXPECT_GT(qAlpha(chevron.pixel(16, 15)), 100);  // apex just above the centre
  EXPECT_EQ(qAlpha(chevron.pixel(16, 28)), 0);
  EXPECT_GT(qAlpha(VFXTextures::texture(VFXTextures::ASH).pixel(24, 24)), 200);
}

TEST(VfxTextures, EverythingIsMadeOnceAndShared) {
  // Relies on the kinds being consecutive integers from SOFT_DISC to ASH. Emitters keep pointers
  // to these images, so a repeated call has to return the same object.
  for (int kind = VFXTextures::SOFT_DISC; kind <= VFXTextures::ASH; ++kind)
    EXPECT_EQ(&VFXTextures::texture(kind), &VFXTextures::texture(kind)) << kind;
  // A kind without a shape of its own gets the picture of the soft disc, and the result is shared
  // like the others.
  const QImage& odd = VFXTextures::texture(42);
  EXPECT_EQ(&odd, &VFXTextures::texture(42));
  EXPECT_EQ(odd, VFXTextures::texture(VFXTextures::SOFT_DISC));
  EXPECT_EQ(&VFXTextures::scale_grow_fade(), &VFXTextures::scale_grow_fade());
  EXPECT_EQ(&VFXTextures::scale_fade(), &VFXTextures::scale_fade());
  EXPECT_EQ(VFXTextures::material_add(), QPainter::CompositionMode_Plus);
  const QColor red = QColor::fromRgbF(1, 0, 0);
  const QImage& tint = VFXTextures::tinted(odd, red);
  // The same source image and colour must give the same object again, not a second tinted copy.
  EXPECT_EQ(&tint, &VFXTextures::tinted(odd, red));
  EXPECT_EQ(qGreen(tint.pixel(32, 32)), 0);
  // Full red in premultiplied form equals the alpha, so tinting must leave the alpha of the source
  // as it was.
  EXPECT_EQ(qRed(tint.pixel(32, 32)), qAlpha(odd.pixel(32, 32)));
}

TEST(VfxTextures, CurvesAndSmoothstep) {
  const SizeCurve& grow = VFXTextures::scale_grow_fade();
  // Positions before the first point and after the last take the value at that end: 0.25 for -1,
  // and 0.0 for 2 below.
  EXPECT_DOUBLE_EQ(grow.sample(-1), 0.25);
  EXPECT_DOUBLE_EQ(grow.sample(0.18), 1.0);
  EXPECT_DOUBLE_EQ(grow.sample(0.55), 0.7);
  EXPECT_DOUBLE_EQ(grow.sample(2), 0.0);
  // 0.09 lies midway between the points at 0 and 0.18, so the result is 0.25 + 0.5 x 0.75 = 0.625.
  EXPECT_NEAR(grow.sample(0.09), 0.625, 1e-9);  // halfway between two points: halfway in value
  EXPECT_NEAR(VFXTextures::scale_fade().sample(0.2), 0.875, 1e-9);
  EXPECT_DOUBLE_EQ(VFXTextures::smoothstep(0, 1, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(VFXTextures::smoothstep(0, 1, -3), 0.0);
  EXPECT_DOUBLE_EQ(VFXTextures::smoothstep(2, 2, 3), 1.0);  // an empty edge range does not divide by zero
}

TEST(VfxTextures, PolishParticlesRestylesAnEmitter) {
  VFXTextures::polish_particles(nullptr);  // nothing to restyle
  ParticleEmitter ranged;
  ranged.angle_min = -10;
  ranged.angle_max = 40;
  ranged.spin_min = 5;
  ranged.spin_max = 6;
  // The false selects premultiplied blending instead of additive, and the final true turns on
  // alignment with the velocity.
  VFXTextures::polish_particles(&ranged, VFXTextures::SHARD, false, &VFXTextures::scale_fade(), true);
  EXPECT_EQ(ranged.texture, &VFXTextures::texture(VFXTextures::SHARD));
  EXPECT_EQ(ranged.blend, VFXTextures::material_premult());
  EXPECT_EQ(ranged.size_curve, &VFXTextures::scale_fade());
  EXPECT_TRUE(ranged.align_velocity);
  // An emitter that has a real angle range keeps it, whereas its spin range of 5 to 6 is replaced
  // by -90 to 90.
  EXPECT_EQ(ranged.angle_min, -10);
  EXPECT_EQ(ranged.angle_max, 40);
  EXPECT_EQ(ranged.spin_min, -90);
  EXPECT_EQ(ranged.spin_max, 90);

  ParticleEmitter plain;
  plain.angle_min = 30;
  // Equal limits mean that no range was chosen, so the defaults -25 to 25 replace them. The
  // alignment set next is there to show that the default call switches it off.
  plain.angle_max = 30;
  plain.align_velocity = true;
  VFXTextures::polish_particles(&plain);
  EXPECT_EQ(plain.size_curve, &VFXTextures::scale_grow_fade());
  EXPECT_EQ(plain.blend, VFXTextures::material_add());
  EXPECT_FALSE(plain.align_velocity);
  EXPECT_EQ(plain.angle_min, -25);
  EXPECT_EQ(plain.angle_max, 25);
}

TEST(VfxTextures, EveryImageTheRecipesNameHasADrawnShape) {
  std::set<std::string> names;
  // slash_0N in the table stands for numbered images and is not a name to look up. It is replaced
  // by slash_01 here, and the four numbered names are added below; the set drops duplicates.
  for (const auto& [id, layers] : VFXRecipe::table())
    for (const RecipeLayer& l : layers) names.insert(l.tex == "slash_0N" ? "slash_01" : l.tex);
  for (const char* s : {"slash_01", "slash_02", "slash_03", "slash_04"}) names.insert(s);
  const QImage& disc = VFXTextures::texture(VFXTextures::SOFT_DISC);
  for (const std::string& name : names) {
    const QImage& img = VFXRecipe::texture(name);
    EXPECT_FALSE(img.isNull()) << name;
    EXPECT_EQ(&img, &VFXRecipe::texture(name)) << name;
    // An unknown name yields the disc, so a picture equal to the disc would mean that the name has
    // no shape.
    EXPECT_NE(img, disc) << name;  // no packaged images: each family is drawn
  }
  // The two lookups treat an unknown name differently: stand_in() returns null, while the recipe
  // lookup falls back to the disc.
  EXPECT_EQ(VFXTextures::stand_in("nothing_like_it"), nullptr);
  EXPECT_EQ(VFXRecipe::texture("nothing_like_it"), disc);
  EXPECT_EQ(VFXRecipe::texture("../../etc/passwd"), disc);
}
