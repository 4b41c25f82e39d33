/*
 * Builds a theme from a skin catalogue and a saved settings text, then checks what it resolves at
 * each stage: which skins are offered, which one is in force, what styles its pieces yield and how
 * those styles land on widgets. Each ThemeTestEnv brings its own theme and settings, so a test
 * that needs another catalogue or saved skin creates a second one beside the first. Styles come
 * back as shared pointers, and casting them to a concrete class is how the tests tell a textured
 * face from a flat one.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/theme/flat_style.h"
#include "screens/theme/style_overrides.h"
#include "screens/theme/themed_panel.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "theme_test_env.h"

namespace {
std::string fixture(const char* name) { return std::string(QUORVAL_FIXTURES) + "/theme/" + name; }
const std::string PACKAGED = std::string(QUORVAL_CONTENT) + "/data/ui_skins.json";
// The id goes between the quotes unescaped, so it must hold no quote or backslash. It need not
// exist in the catalogue: "gone" is used below to reach the fallback.
std::string saved_skin(const char* id) {
  return std::string("[display]\nui_skin=\"") + id + "\"\nui_skin_version=4\n";
}
}  // namespace

TEST(TextureSkins, SkinListOrderDefaultAndBase) {
  struct Case {
    std::string file;
    std::vector<std::string> list;
    std::string def;
    std::string base;
  };
  // A missing file and one that is not an object both leave "classic" alone in the list, serving
  // as default and base too. Once the catalogue adds a skin of its own, "auto" appears in second
  // place. An unusable default falls back to "classic" without touching the base, which is "a" in
  // that case.
  std::vector<Case> cases = {
      {fixture("missing.json"), {"classic"}, "classic", "classic"},
      {fixture("skins_not_object.json"), {"classic"}, "classic", "classic"},
      {fixture("skins_order.json"), {"classic", "auto", "b", "a"}, "auto", "classic"},
      {fixture("skins_bad_default.json"), {"classic", "auto", "a"}, "classic", "a"},
      {PACKAGED, {"classic", "auto", "stone", "faction_humans"}, "classic", "stone"},
  };
  for (const auto& c : cases) {
    ThemeTestEnv env(c.file);
    EXPECT_EQ(env.theme->skin_list(), c.list) << c.file;
    EXPECT_EQ(env.theme->default_skin(), c.def) << c.file;
    EXPECT_EQ(env.theme->base_skin(), c.base) << c.file;
  }
}

TEST(TextureSkins, SkinInForceFollowsTheMatchFactionUnderAuto) {
  ThemeTestEnv env(PACKAGED, saved_skin("auto"));
  // Stands in for the running match: the test writes id through the reference below, then calls
  // follow_match_faction to have the theme take it up.
  struct Faction : MatchFactionSource {
    std::string id;
    std::string local_faction() const override { return id; }
  } source;
  std::string& faction = source.id;
  env.theme->set_match_faction_source(&source);
  EXPECT_EQ(env.theme->current_skin(), "stone");  // outside a match: the base skin
  int changes = 0;
  // The signal carries the saved choice, which stays "auto" while the resolved skin moves from
  // stone to faction_humans. A listener has to ask current_skin for the skin really in force.
  QObject::connect(env.settings.get(), &DisplaySettings::ui_skin_changed, [&](const QString& s) {
    EXPECT_EQ(s, "auto");
    ++changes;
  });
  // Padding and capitals must not matter: " Humans " still has to find the skin faction_humans.
  faction = " Humans ";
  env.theme->follow_match_faction();
  EXPECT_EQ(env.theme->current_skin(), "faction_humans");
  EXPECT_EQ(changes, 1);
  env.theme->follow_match_faction();  // same faction: nothing
  EXPECT_EQ(changes, 1);
  faction = "Demons";  // no skin of its own: the base skin
  env.theme->follow_match_faction();
  EXPECT_EQ(env.theme->current_skin(), "stone");
  faction = "Humans";
  env.theme->follow_match_faction(true);  // the home menu always drops the faction
  EXPECT_EQ(env.theme->current_skin(), "stone");

  // A saved id that the catalogue lacks falls back to classic, not to stone, the base skin that
  // "auto" rests on.
  ThemeTestEnv unknown(PACKAGED, saved_skin("gone"));
  EXPECT_EQ(unknown.theme->current_skin(), "classic");
}

TEST(TextureSkins, PieceStylesRescaleAndTakeTheirFields) {
  ThemeTestEnv env(fixture("skins_pieces.json"), saved_skin("half"));
  // Designed at 192, packaged at 96: slices halved, scale doubled, content kept.
  auto panel = env.theme->skin_style("panel");
  ASSERT_TRUE(panel);
  // The factor is 96 / 192 = 0.5, so a slice of 12 here stands for 24 design pixels, and a draw
  // scale of 1.0 for 0.5 before doubling. Both must change together, or the borders would be drawn
  // at the wrong size.
  EXPECT_DOUBLE_EQ(panel->slices[0], 12);
  EXPECT_DOUBLE_EQ(panel->draw_scale, 1.0);
  EXPECT_EQ(panel->content_margins, QMarginsF(14, 14, 14, 14));
  EXPECT_DOUBLE_EQ(panel->center_alpha, 0.6);
  EXPECT_EQ(panel->fill, QColor::fromRgbF(200 / 255.f, 40 / 255.f, 40 / 255.f, 1.0f));
  EXPECT_DOUBLE_EQ(panel->fill_inset[0], 2);
  // Passing true asks for the more opaque window version of the same piece: its centre alpha is
  // 0.94 where the plain call gives 0.6. The glass style below keeps the 0.6 but drops the content
  // margins.
  EXPECT_DOUBLE_EQ(env.theme->skin_style("panel", "", true)->center_alpha, 0.94);
  EXPECT_DOUBLE_EQ(env.theme->skin_glass_style()->center_alpha, 0.6);
  EXPECT_EQ(env.theme->skin_glass_style()->content_margins, QMarginsF());
  // fill without fill_inset gives no fill; a malformed slice list is no piece.
  EXPECT_EQ(env.theme->skin_style("bar")->fill.alpha(), 0);
  ThemeTestEnv order(fixture("skins_order.json"), saved_skin("b"));
  EXPECT_EQ(order.theme->skin_style("panel"), nullptr);
  // Each call is a new object.
  EXPECT_NE(env.theme->skin_style("panel").get(), env.theme->skin_style("panel").get());
}

TEST(TextureSkins, AccentWithoutHoverAndFlatFallbacks) {
  ThemeTestEnv env(fixture("skins_pieces.json"), saved_skin("half"));
  auto t = env.theme->game_theme();
  auto normal = std::dynamic_pointer_cast<SkinStyleBox>(t->style("PrimaryButton", "normal"));
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->content_margins.left(), 30);  // at least the accent text inset
  EXPECT_TRUE(std::dynamic_pointer_cast<GlassButtonStyle>(t->style("PrimaryButton", "hover")));  // flat gold pill
  // No button pieces: plain buttons keep their faces and gain an outline; the
  // skin brings no focus face, so the flat ring still shows where Tab went.
  EXPECT_TRUE(std::dynamic_pointer_cast<GlassButtonStyle>(t->style("Button", "normal")));
  // The ring has to be a hollow FlatStyle with a visible border: a filled centre would cover the
  // button's face, and a clear border would hide the focus.
  auto ring = std::dynamic_pointer_cast<FlatStyle>(t->style("Button", "focus"));
  ASSERT_TRUE(ring) << "a skin took the focus ring away";
  EXPECT_FALSE(ring->draw_center);
  EXPECT_GT(ring->border_color.alpha(), 0);
  EXPECT_EQ(*t->constant("Button", "outline_size"), 3);
  EXPECT_EQ(*t->constant("GhostButton", "outline_size"), 4);
  EXPECT_EQ(*t->constant("PrimaryButton", "outline_size"), 6);
  EXPECT_EQ(t->font("PrimaryButton")->weight(), 680);
  EXPECT_EQ(*t->color("GhostButton", "font_color"), UITokens::TEXT_PRIMARY);
}

TEST(TextureSkins, PanelsAndBarsAreDressedAndGivenBack) {
  ThemeTestEnv env(fixture("skins_pieces.json"), saved_skin("half"));
  auto own = UITokens::make_flat(Qt::blue);
  {
    // The inner scope destroys the panel while the theme still has it registered, which sets up
    // the check after apply_skin that a dead panel is dropped.
    ThemedPanel panel;
    panel.set_style_override(own);
    env.theme->skin_panel(&panel);
    env.theme->skin_panel(&panel, "bar");  // registered once, first piece kept
    EXPECT_EQ(env.theme->registered_panel_count(), 1);
    auto dressed = std::dynamic_pointer_cast<SkinStyleBox>(panel.style_override());
    ASSERT_TRUE(dressed);
    EXPECT_DOUBLE_EQ(dressed->center_alpha, 0.94);  // a window panel
  }
  env.theme->apply_skin();  // the freed panel leaves the registry
  EXPECT_EQ(env.theme->registered_panel_count(), 0);

  QProgressBar bar;
  bar.setMinimumHeight(12);
  env.theme->skin_bar(&bar, QColor(200, 60, 60));
  // No height is passed, so the theme raises the bar's minimum from 12 to 18 by itself. A skin
  // without a bar piece leaves it at 12, as checked further down.
  EXPECT_EQ(bar.minimumHeight(), 18);
  auto fill = std::dynamic_pointer_cast<SkinFillBox>(StyleOverrides::get(&bar, "fill"));
  ASSERT_TRUE(fill);
  // The inset shrinks with the bar: 8 at a height of 36 becomes 8 * 18 / 36 = 4 at 18, which keeps
  // the fill inside the drawn frame.
  EXPECT_DOUBLE_EQ(fill->inset[0], 8 * 18.0 / 36.0);

  ThemeTestEnv bare(fixture("skins_pieces.json"), saved_skin("bare"));
  ThemedPanel panel2;
  panel2.set_style_override(own);
  bare.theme->skin_panel(&panel2);
  // Comparing the pointers proves that the very same style object is still set, not merely an
  // equal copy.
  EXPECT_EQ(panel2.style_override(), own);  // no piece: its own face stays
  QProgressBar bar2;
  bar2.setMinimumHeight(12);
  bare.theme->skin_bar(&bar2, Qt::red);
  EXPECT_EQ(bar2.minimumHeight(), 12);
  EXPECT_FALSE(StyleOverrides::has(&bar2, "fill"));
}

TEST(TextureSkins, SkinnedGalleryScreenshots) {
  for (const char* skin : {"stone", "faction_humans"}) {
    // Declared before the widgets, so it is destroyed after them and the theme that dressed them
    // outlives them.
    ThemeTestEnv env(PACKAGED, saved_skin(skin));
    QWidget root;
    root.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, UITokens::BG_DEEP);
    root.setPalette(pal);
    auto* outer = new QVBoxLayout(&root);
    auto* panel = new ThemedPanel(&root);
    env.theme->skin_panel(panel);
    auto* lay = new QVBoxLayout(panel);
    outer->addWidget(panel);
    auto* title = new QLabel(QString("Skin: ") + skin, panel);
    title->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
    lay->addWidget(title);
    auto* primary = new QPushButton("Play", panel);
    primary->setObjectName("Primary");
    primary->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
    lay->addWidget(primary);
    auto* plain = new QPushButton("Options", panel);
    plain->setObjectName("Plain");
    lay->addWidget(plain);
    auto* ghost = new QPushButton("Back", panel);
    ghost->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
    lay->addWidget(ghost);
    auto* bar = new QProgressBar(panel);
    bar->setValue(55);
    bar->setTextVisible(false);
    env.theme->skin_bar(bar, QColor(200, 60, 60), 18);
    lay->addWidget(bar);
    env.theme->apply_style_to(&root);
    root.resize(420, 340);
    root.show();
    QImage img = ThemeTestEnv::shoot(root, QString("theme_skin_%1.png").arg(skin));
    // The size must match exactly, since the point sampled below is in widget coordinates and is
    // used directly as an image pixel.
    ASSERT_EQ(img.size(), QSize(420, 340));
    EXPECT_TRUE(std::dynamic_pointer_cast<SkinStyleBox>(panel->style_override()));
    // The skinned face replaces the gold pill: the primary button is no longer bright gold.
    QPoint p = primary->mapTo(&root, QPoint(primary->width() / 6, primary->height() / 2));
    QColor c = img.pixelColor(p);
    EXPECT_LT(c.lightness(), 160) << skin;
    // An empty transparent pixel would also be dark enough to pass the lightness check, so the
    // alpha check makes sure something was painted there.
    EXPECT_GT(c.alpha(), 200);
  }
}
