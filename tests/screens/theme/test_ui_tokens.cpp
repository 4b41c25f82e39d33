/*
 * Checks the font factories and the flat box builder of UITokens, first with the packaged fonts
 * and then with folders where some or all are missing. The font root is shared by the whole
 * process, so FontRoot sets it for one test and clears it afterwards. A factory gives an empty
 * optional when no face in its fallback chain loads; otherwise the tests read weight, features,
 * spacing and source path from the font.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include "screens/theme/ui_tokens.h"

namespace {
// Clears the root at the end of its scope rather than bringing back the one before, so a second
// guard simply takes over from the first.
struct FontRoot {
  explicit FontRoot(const QString& dir) { UITokens::set_font_root(dir); }
  ~FontRoot() { UITokens::set_font_root(""); }
};
const QString CONTENT = QUORVAL_CONTENT;
}  // namespace

TEST(UITokens, OpenTypeTagsAreTheirFourLettersAsOneInteger) {
  // The letters are packed high byte first. For "wght" the bytes are 0x77, 0x67, 0x68 and 0x74,
  // and 0x77676874 is 2003265652.
  EXPECT_EQ(UITokens::_WGHT, 2003265652u);
  EXPECT_EQ(UITokens::_LNUM, 1819178349u);
  EXPECT_EQ(UITokens::_TNUM, 1953396077u);
}

TEST(UITokens, PackagedFontFilesAllLoad) {
  FontRoot root(CONTENT);
  const char* files[] = {UITokens::PATH_CORMORANT, UITokens::PATH_CORMORANT_ITALIC, UITokens::PATH_FORUM,
                         UITokens::PATH_MANROPE,   UITokens::PATH_INTER,            UITokens::PATH_ALEGREYA,
                         "assets/fonts/Cinzel-Variable.ttf", "assets/fonts/Inter-Italic-Variable.ttf"};
  for (const char* f : files) EXPECT_TRUE(UITokens::load_font_family(f).has_value()) << f;
}

TEST(UITokens, FontFactoriesSetWeightsAndFigureFeatures) {
  // Must come before the table below, because the factories run while the table is being built.
  FontRoot root(CONTENT);
  struct Case {
    const char* name;
    std::optional<GameFont> font;
    int weight;
    std::map<uint32_t, int> features;
    int spacing;
  };
  // Body weights are held between 200 and 800, so 900 becomes 800 and 100 becomes 200. The rules
  // face takes 750 as it is.
  std::vector<Case> cases = {
      {"display", UITokens::make_display_font(), 600, {{UITokens::_LNUM, 1}}, 0},
      {"italic", UITokens::make_display_italic_font(), 500, {{UITokens::_LNUM, 1}}, 0},
      {"numeral", UITokens::make_numeral_font(), 600, {{UITokens::_LNUM, 1}, {UITokens::_TNUM, 1}}, 0},
      {"body 900 clamps", UITokens::make_body_font(false, 900), 800, {}, 0},
      {"body 100 clamps", UITokens::make_body_font(false, 100), 200, {}, 0},
      {"body tabular", UITokens::make_body_font(true), 500, {{UITokens::_TNUM, 1}}, 0},
      {"body negative spacing", UITokens::make_body_font(false, 500, -1), 500, {}, -1},
      {"body spacing", UITokens::make_body_font(false, 800, 2), 800, {}, 2},
      {"rules not clamped", UITokens::make_rules_font(750), 750, {}, 0},
  };
  for (const auto& c : cases) {
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(c.font.has_value()) << c.name;
    EXPECT_TRUE(c.font->is_variation) << c.name;
    EXPECT_EQ(c.font->weight(), c.weight) << c.name;
    // The whole map is compared, so an extra feature fails as well as a missing one.
    EXPECT_EQ(c.font->features, c.features) << c.name;
    EXPECT_EQ(c.font->spacing_glyph, c.spacing) << c.name;
  }
  auto display = UITokens::make_display_font();
  EXPECT_EQ(display->source_path, UITokens::PATH_CORMORANT);
  // Forum stands behind the display face; the Cyrillic companion comes first.
  auto forum = UITokens::load_font_family(UITokens::PATH_FORUM);
  // Checks membership, not the place in the list.
  EXPECT_TRUE(display->fallbacks.contains(*forum));
  EXPECT_EQ(UITokens::make_rules_font()->source_path, UITokens::PATH_ALEGREYA);
  EXPECT_FALSE(UITokens::make_rules_font()->fallbacks.contains(*UITokens::load_font_family(UITokens::PATH_INTER)));
}

TEST(UITokens, MissingFontFilesFallBackInOrder) {
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + "/assets/fonts");
  auto copy = [&](const char* rel) { QFile::copy(CONTENT + "/" + rel, dir.path() + "/" + rel); };
  FontRoot root(dir.path());
  // Nothing packaged: every factory gives none.
  EXPECT_FALSE(UITokens::make_display_font().has_value());
  EXPECT_FALSE(UITokens::make_body_font().has_value());
  EXPECT_FALSE(UITokens::make_rules_font().has_value());

  QTemporaryDir dir2;
  // QFile::copy does not create folders, so the path has to exist first.
  QDir().mkpath(dir2.path() + "/assets/fonts");
  QFile::copy(CONTENT + "/" + UITokens::PATH_FORUM, dir2.path() + "/" + UITokens::PATH_FORUM);
  // Declared after dir2, so the root is cleared before the folder is deleted.
  FontRoot root2(dir2.path());
  (void)copy;
  // Only Forum: the display face is Forum with the same weight and figures.
  auto display = UITokens::make_display_font(300);
  ASSERT_TRUE(display.has_value());
  EXPECT_EQ(display->source_path, UITokens::PATH_FORUM);
  EXPECT_EQ(display->weight(), 300);
  EXPECT_EQ(display->features, (std::map<uint32_t, int>{{UITokens::_LNUM, 1}}));
  // The italic falls back the same way; the body face becomes plain Forum.
  EXPECT_EQ(UITokens::make_display_italic_font()->source_path, UITokens::PATH_FORUM);
  // Tabular figures, weight 700 and spacing 3 are all asked for, and none is applied once the body
  // face falls back to Forum. The display face above uses the same file but keeps its weight and
  // figures.
  auto body = UITokens::make_body_font(true, 700, 3);
  ASSERT_TRUE(body.has_value());
  EXPECT_FALSE(body->is_variation);
  EXPECT_TRUE(body->features.empty());
  EXPECT_EQ(body->spacing_glyph, 0);
  // The rules face without Alegreya is the body face, clamped.
  auto rules = UITokens::make_rules_font(900);
  ASSERT_TRUE(rules.has_value());
  // Two steps of fallback: no Alegreya leads to the body face, and with the body files missing too
  // that leads to Forum.
  EXPECT_EQ(rules->source_path, UITokens::PATH_FORUM);
}

TEST(UITokens, MakeFlatDefaultsAndShadow) {
  auto plain = UITokens::make_flat(Qt::red);
  EXPECT_EQ(plain->border_color, UITokens::BORDER_SUBTLE);
  EXPECT_EQ(plain->border_left, 1);
  EXPECT_EQ(plain->border_bottom, 1);
  EXPECT_EQ(plain->corner_radius, 12);
  EXPECT_EQ(plain->content_margins, QMarginsF(12, 12, 12, 12));
  EXPECT_EQ(plain->shadow_size, 0);

  auto shadowed = UITokens::make_flat(Qt::red, Qt::blue, 12, 1, 12, 5);
  // The sixth argument is the shadow size. With no seventh, the colour is SHADOW and the offset 2
  // px down.
  EXPECT_EQ(shadowed->shadow_size, 5);
  EXPECT_EQ(shadowed->shadow_color, UITokens::SHADOW);
  EXPECT_EQ(shadowed->shadow_offset, QPointF(0, 2));
  // A shadow colour without a size is ignored.
  auto no_size = UITokens::make_flat(Qt::red, Qt::blue, 12, 1, 12, 0, Qt::green);
  EXPECT_EQ(no_size->shadow_size, 0);
  EXPECT_NE(no_size->shadow_color, QColor(Qt::green));
}
