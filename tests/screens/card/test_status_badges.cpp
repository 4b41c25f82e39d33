// The status catalogue's presentation tables and highlighting, the badge
// gathering, the squad bar and the elemental sigils.
#include "card_test_env.h"
#include "model/data/elemental_fusion.h"
#include "model/data/status_catalog.h"
#include "screens/card/elemental_sigils.h"
#include "screens/card/squad_bar.h"
#include "screens/card/status_badge_bar.h"
#include "screens/card/status_icon.h"

using StatusBadges = CardEnv;

TEST_F(StatusBadges, CatalogueOrderColoursAndAssetKeys) {
  EXPECT_EQ(StatusCatalog::ORDER.size(), 25u);
  EXPECT_EQ(StatusCatalog::order_of("defender"), 0);
  EXPECT_EQ(StatusCatalog::order_of("drowned"), 24);
  // A key outside the catalogue gets the size of ORDER, one past the last index 24, so it sorts
  // behind the known ones. Two unknown keys share that place.
  EXPECT_EQ(StatusCatalog::order_of("fused_copies"), 25);
  EXPECT_EQ(StatusCatalog::order_of("frost_bite"), 25);
  EXPECT_EQ(StatusCatalog::color_of("defender"), "#f2b833");
  EXPECT_EQ(StatusCatalog::color_of("fusion_keywords"), "#ff87c7");
  EXPECT_EQ(StatusCatalog::color_of("nope"), "#a6adbf");
  EXPECT_EQ(StatusCatalog::asset_key("swift"), "icon_status_swift");
}

TEST_F(StatusBadges, HighlightingWrapsInflectedNamesOnceAndLeavesTagsAlone) {
  i18n->switch_language("en", false);
  struct Case {
    const char* in;
    const char* out;
  };
  // Each row pins one matching rule. An ending may follow the name and is wrapped with it, the
  // capitalised and the lower-case form match, and full capitals do not. A letter before the name
  // blocks the match, while a bracket does not.
  const Case cases[] = {
      {"Gives Defenders +1", "Gives [b][color=#f2b833]Defenders[/color][/b] +1"},
      {"defender", "[b][color=#f2b833]defender[/color][/b]"},
      {"DEFENDER", "DEFENDER"},
      {"Superdefender", "Superdefender"},
      {"(Defender)", "([b][color=#f2b833]Defender[/color][/b])"},
      {"Poisoned foes", "[b][color=#73e64d]Poisoned[/color][/b] foes"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string once = StatusCatalog::highlight_keywords(i18n.get(), c.in);
    EXPECT_EQ(once, c.out) << c.in;
    // Text may pass through the highlighter twice, so a name already inside tags must not be
    // wrapped again.
    EXPECT_EQ(StatusCatalog::highlight_keywords(i18n.get(), once), once) << "twice is once: " << c.in;
  }
  EXPECT_EQ(StatusCatalog::mentioned_keywords(i18n.get(), "Defender, then Defender again"), (std::vector<std::string>{"defender"}));
  i18n->switch_language("ru", false);
  // The first word is an inflected form and must be wrapped whole. The second is the poison name,
  // whose colour in the English cases above is #73e64d, so the absence of that colour shows it was
  // left plain.
  std::string ru = StatusCatalog::highlight_keywords(i18n.get(), "Даёт Невидимостью и Яд");
  EXPECT_NE(ru.find("[color=#b3ccff]Невидимостью[/color]"), std::string::npos) << ru;
  EXPECT_EQ(ru.find("[color=#73e64d]"), std::string::npos) << "a two-letter name gets no rule";
}

TEST_F(StatusBadges, CollectGathersSortsAndMarksGrantedEntries) {
  // Packs an entry into one string so that a whole list compares at once: the key, "+" if granted,
  // "!" if inactive, then "=" and the count if there is one. So "aura+=2" is a granted, active
  // aura with count 2.
  auto keys = [](const std::vector<StatusBadgeEntry>& es) {
    std::vector<std::string> out;
    for (const auto& e : es) out.push_back(e.key + (e.granted ? "+" : "") + (e.active ? "" : "!") + (e.count.isEmpty() ? "" : "=" + e.count.toStdString()));
    return out;
  };
  // The tag lifesteal comes out under the key vampirism. It is marked as granted because the
  // second tag list names just defender. A carapace_up flag without the carapace tag adds no
  // badge.
  EXPECT_EQ(keys(StatusBadgeBar::collect(i18n.get(), {"defender", "lifesteal"}, Dict{{"carapace_up", true}}, {"defender"}, {})),
            (std::vector<std::string>{"defender", "vampirism+"}));
  // The two aura values, true and 1, fold into one badge with count 2. A single one, in the next
  // check, shows the badge without a number.
  EXPECT_EQ(keys(StatusBadgeBar::collect(i18n.get(), {}, Dict{{"aura_attack", true}, {"aura_health", 1}}, {}, {})),
            (std::vector<std::string>{"aura+=2"}));
  EXPECT_EQ(keys(StatusBadgeBar::collect(i18n.get(), {}, Dict{{"aura_attack", true}}, {}, {})), (std::vector<std::string>{"aura+"}));
  // A broken carapace keeps its badge but turns inactive, and the tooltip says so. The language is
  // not switched in this test, so the expected Russian word depends on the one the fixture
  // provides.
  auto carapace = StatusBadgeBar::collect(i18n.get(), {"carapace"}, Dict{{"carapace_up", false}}, {"carapace"}, {});
  ASSERT_EQ(carapace.size(), 1u);
  EXPECT_FALSE(carapace[0].active);
  EXPECT_TRUE(StatusBadgeBar::tooltip_for(i18n.get(), carapace[0]).contains("(разбит)"));
  // Two poison entries become one badge with one count. The flag alone is not enough: with an
  // empty entry list, as checked below, no badge appears.
  auto poison = StatusBadgeBar::collect(i18n.get(), {}, Dict{{"poisoned", true}},  {},
                                        {Dict{{"amount", 2}, {"turns_left", 3}}, Dict{{"amount", 1}, {"turns_left", 1}}});
  EXPECT_EQ(keys(poison), (std::vector<std::string>{"poisoned+=3"}));
  EXPECT_TRUE(poison[0].detail.contains("3")) << poison[0].detail.toStdString();
  EXPECT_TRUE(StatusBadgeBar::collect(i18n.get(), {}, Dict{{"poisoned", true}}, {}, {}).empty());
  // A streak of zero is still shown with its number; zero does not count as a missing value here.
  EXPECT_EQ(keys(StatusBadgeBar::collect(i18n.get(), {"streak"}, Dict{{"streak", 0}}, {}, {})), (std::vector<std::string>{"streak=0"}));
  // Helper keys in the state are not statuses of their own, so they must not turn into badges.
  EXPECT_TRUE(StatusBadgeBar::collect(i18n.get(), {}, Dict{{"carapace_up", true}, {"squad_kw:defender|x", true}}, {}, {}).empty());
}

TEST_F(StatusBadges, BarShowsBloodCostFirstAndFoldsTheRestIntoALabel) {
  StatusBadgeBar bar;
  bar.set_icon_size(19, 4);
  std::vector<std::string> seven = {"defender", "ranged", "swift", "madness", "cleave", "pierce", "healer"};
  bar.refresh(seven, Dict::object(), {}, {});
  // The label takes a place of its own: five icons and the label fill six places, and 7 - 5 leaves
  // "+2".
  EXPECT_EQ(bar.icons().size(), 5u);
  ASSERT_TRUE(bar.more_label());
  EXPECT_EQ(bar.more_label()->text(), "+2");
  bar.refresh({"defender", "ranged", "swift"}, Dict::object(), {}, {});
  // The new limit takes effect without another refresh(). With one place and three statuses the
  // label takes that place, so no icon is left and it reads "+3".
  bar.set_max_icons(1);
  EXPECT_TRUE(bar.icons().empty());
  ASSERT_TRUE(bar.more_label());
  EXPECT_EQ(bar.more_label()->text(), "+3");
  bar.set_max_icons(6);
  // The last argument is the blood cost. It becomes an icon ahead of the statuses, with the cost
  // as its count.
  bar.refresh({"defender"}, Dict::object(), {"defender"}, {}, 2);
  ASSERT_EQ(bar.icons().size(), 2u);
  EXPECT_EQ(bar.icons()[0]->key(), "blood_cost");
  EXPECT_EQ(bar.icons()[0]->count(), "2");
  // Icons are stacked downwards, so the second starts one icon size and one gap below the top: 19
  // + 4 = 23.
  EXPECT_EQ(bar.icons()[1]->geometry().top(), 19 + 4);
  bar.refresh({}, Dict::object(), {}, {});
  EXPECT_TRUE(bar.isHidden());
}

TEST_F(StatusBadges, SquadBarSharesHealthAndEmptiesTheLastCreatureFirst) {
  SquadBar bar;
  bar.setup(0, 0, 0);
  EXPECT_TRUE(bar.isHidden());
  bar.setup(1, 5, 5, true);
  EXPECT_TRUE(bar.isHidden()) << "one creature at full health";
  // The same single creature is shown once it is hurt, filled to 3 / 5 = 0.6.
  bar.setup(1, 3, 5, true);
  EXPECT_FALSE(bar.isHidden());
  EXPECT_NEAR(bar.creature_fill(0), 0.6, 1e-9);
  // A total of 4 health shared by two creatures is 2 each. With 3 left, the first takes 2 and is
  // full, and the second gets the remaining 1, so it is half full.
  bar.setup(2, 3, 4);
  EXPECT_DOUBLE_EQ(bar.creature_fill(0), 1.0);
  EXPECT_DOUBLE_EQ(bar.creature_fill(1), 0.5);
  // Thirteen segments with gaps of 1 need 12 pixels for the gaps alone, more than the width of 10.
  // The segment width must then stop at 1 and not fall to zero or below.
  bar.resize(10, 12);
  bar.setup(13, 13, 13);
  EXPECT_EQ(bar.gap(), 1);
  EXPECT_DOUBLE_EQ(bar.segment_width(), 1.0);
}

TEST_F(StatusBadges, SigilRowsFitTheCardWidth) {
  // make_row() hands over a row without a parent to own it, so each one is held in a unique_ptr.
  std::unique_ptr<SigilRow> plain(ElementalSigils::make_row("card_7001"));
  ElementalSigils::fit_row(plain.get(), 120);
  EXPECT_EQ(plain->chip_side, 12);
  std::unique_ptr<SigilRow> detailed(ElementalSigils::make_row("card_7001", true));
  EXPECT_EQ(detailed->chip_side, 28);
  // A card without elements still yields a row, just an empty one, so callers need no null check
  // for it.
  std::unique_ptr<SigilRow> none(ElementalSigils::make_row("card_hum_militia"));
  EXPECT_TRUE(none->elements.empty());
  EXPECT_EQ(ElementalSigils::names_text("card_hum_militia", i18n.get()), "");
  // An unknown element falls back to white and a question mark.
  EXPECT_EQ(ElementalSigils::color_of("plasma"), QColor(Qt::white));
  EXPECT_EQ(ElementalSigils::glyph_of("plasma"), "?");
  std::string all = ElementalFusion::COSMOS_ID;
  std::unique_ptr<SigilRow> eight(ElementalSigils::make_row(all));
  // The width check applies to a row of eight chips: at a width of 40 each gets 40 / 8 = 5 pixels.
  if (eight->elements.size() == 8) {
    ElementalSigils::fit_row(eight.get(), 40);
    EXPECT_EQ(eight->chip_side, 5);
  }
}
