// The bestiary: its two lists grouped and sorted from the catalogues, the
// filter chips, the detail of a card and of a hero, the art size per window
// height and a language change keeping the selection.
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include "screens/social/bestiary_ui.h"
#include "social_test.h"

namespace {

class BestiaryUITest : public UiContentTest {
 protected:
  void SetUp() override { set_up_content("bestiary_ui", "en", "en_US"); }
  void TearDown() override {
    page.reset();
    tear_down_content();
  }
  void load_fixture(const char* card_file) {
    small_cards.set_factions(&factions);
    small_cards.load_database_from_json(std::string(QUORVAL_FIXTURES) + "/bestiary/" + card_file);
    small_heroes.set_factions(&factions);
    small_heroes.load_database_from_json(std::string(QUORVAL_FIXTURES) + "/bestiary/heroes.json");
  }
  BestiaryUI& make(const CardDatabase& c, const HeroDatabase& h) {
    page = std::make_unique<BestiaryUI>(BestiaryUI::Links{*i18n, c, factions, h, art.get()});
    page->resize(1280, 720);
    return *page;
  }
  // The page of a card fixture shown in a window, as the program holds it.
  BestiaryUI& shown_in_window(const char* card_file) {
    load_fixture(card_file);
    BestiaryUI& p = make(small_cards, small_heroes);
    p.setParent(&window);
    window.show();
    p.show();
    return p;
  }
  static QStringList ids(const std::vector<BestiaryUI::Group>& groups) {
    QStringList out;
    for (const auto& g : groups) {
      QStringList e;
      for (const auto& entry : g.entries) e << QString::fromStdString(entry.id);
      out << QString::fromStdString(g.id) + ": " + e.join(",");
    }
    return out;
  }
  CardDatabase small_cards;
  HeroDatabase small_heroes;
  // Before the page: the page goes first and leaves the window as it goes.
  QWidget window;
  std::unique_ptr<BestiaryUI> page;
};

}  // namespace

TEST_F(BestiaryUITest, ArtFollowsTheWindowHeight) {
  const std::pair<int, QSize> cases[] = {{500, {187, 280}}, {1000, {280, 420}}, {400, {160, 240}}, {640, {280, 420}}};
  for (const auto& [h, size] : cases) EXPECT_EQ(BestiaryUI::art_size(h), size) << h;
  BestiaryUI& p = shown_in_window("one_faction.json");
  for (const auto& [h, size] : cases) {
    window.resize(1280, h);
    p.resize(1280, h);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.shown_art_size(), size) << h;
  }
}

TEST_F(BestiaryUITest, ListsGroupByFactionInCatalogueOrderThenLeftoversAlphabetically) {
  load_fixture("cards.json");
  // Campaign cards, tokens and cards no play reaches stay out; the same
  // name in another case falls back to the id.
  const QStringList creatures = ids(BestiaryUI::creature_groups(small_cards, factions, small_heroes, i18n.get()));
  const std::vector<std::string> catalogue = factions.get_ids();
  const auto pos = [&](const char* id) { return std::find(catalogue.begin(), catalogue.end(), id) - catalogue.begin(); };
  ASSERT_LT(pos("humans"), static_cast<long>(catalogue.size()));
  QStringList expected{"humans: card_a,card_b,card_c"};
  QStringList tail{"pirates: card_p", "zealots: card_z"};
  if (pos("neutral") < static_cast<long>(catalogue.size())) {
    // "neutral" stands where the catalogue has it.
    if (pos("neutral") < pos("humans")) expected.prepend("neutral: card_n");
    else expected.append("neutral: card_n");
  } else {
    tail = QStringList{"neutral: card_n", "pirates: card_p", "zealots: card_z"};
  }
  EXPECT_EQ(creatures, expected + tail);
  // A hero without a faction is a neutral one.
  const QStringList hero_list = ids(BestiaryUI::hero_groups(small_heroes, factions, i18n.get()));
  EXPECT_TRUE(hero_list.contains("neutral: hero_lone")) << hero_list.join(" | ").toStdString();
  // Every hero with an id is listed, the story's own ones too.
  EXPECT_TRUE(hero_list.contains("humans: hero_chosen,hero_king")) << hero_list.join(" | ").toStdString();
}

TEST_F(BestiaryUITest, ChipsFilterOneTabAndATabOfOneGroupHasNeitherChipsNorHeaders) {
  load_fixture("one_faction.json");
  BestiaryUI& p = make(small_cards, small_heroes);
  p.show();
  ASSERT_TRUE(p.populated());
  EXPECT_FALSE(p.chips_shown(false));
  EXPECT_TRUE(p.chips_shown(true));
  EXPECT_EQ(p.visible_sections(true).size(), 2);
  p.set_faction_filter(true, "humans");
  EXPECT_EQ(p.visible_sections(true), QStringList{"humans"});
  EXPECT_EQ(p.visible_sections(false), QStringList{"humans"});
  p.set_faction_filter(true, "");
  EXPECT_EQ(p.visible_sections(true).size(), 2);
  // The thumbnails' pictures come in deferred slices.
  EXPECT_GT(p.thumbs_waiting(), 0);
  ASSERT_TRUE(wait_until([&] { return p.thumbs_waiting() == 0; }));
  // The first valid unit of the catalogue is selected at first.
  EXPECT_EQ(p.selected_id(), "card_one");
  EXPECT_FALSE(p.selected_is_hero());
}

TEST_F(BestiaryUITest, CardAndHeroDetails) {
  load_fixture("cards.json");
  BestiaryUI& p = make(small_cards, small_heroes);
  p.show();
  p.select("card_c", false);
  EXPECT_EQ(p.name_text(), "Alpha");
  EXPECT_EQ(p.stats_text().toStdString(),
            i18n->t("ui.bestiary.card_stats", Dict{{"tier", 2}, {"cost", 2}, {"atk", 2}, {"hp", 2},
                                                   {"faction", factions.get_display_name("humans")}}));
  EXPECT_EQ(p.abilities_html().toStdString(), "No abilities");

  // Only the tier the hero has, with its kind.
  p.select("hero_lone", true);
  EXPECT_EQ(p.name_text().toStdString(), HeroDatabase::hero_name(i18n.get(), "hero_lone"));
  EXPECT_EQ(p.stats_text().toStdString(), "Hero · 30 HP");
  EXPECT_TRUE(p.abilities_html().startsWith("Tier 2\n")) << p.abilities_html().toStdString();
  EXPECT_FALSE(p.abilities_html().contains("Tier 1"));
  EXPECT_TRUE(p.abilities_html().contains("(Active)"));
  p.select("hero_king", true);
  EXPECT_EQ(p.stats_text().toStdString(), "Hero · 35 HP");
  EXPECT_EQ(p.abilities_html().toStdString(), "No skills.");
  p.select("hero_nobody", true);  // no record: nothing changes
  EXPECT_EQ(p.selected_id(), "hero_king");

  // A language change keeps the hero and shows it in the new language.
  i18n->switch_language("ru", false);
  EXPECT_EQ(p.selected_id(), "hero_king");
  EXPECT_EQ(p.stats_text().toStdString(), "Герой · 35 здоровья");
  EXPECT_EQ(p.tabs()->tabText(1).toStdString(), i18n->t("ui.profile.tab.heroes"));
}

TEST_F(BestiaryUITest, BackHidesThePageAndSaysSo) {
  BestiaryUI& p = make(cards, heroes);
  p.show();
  QSignalSpy closed(&p, &BestiaryUI::closed);
  QTest::mouseClick(p.back_button(), Qt::LeftButton);
  EXPECT_EQ(closed.size(), 1);
  EXPECT_FALSE(p.isVisible());
}

// A page too narrow for the list, the art and the text side by side puts
// the detail under the list, and the two never overlap.
TEST_F(BestiaryUITest, ANarrowPageStacksTheDetailUnderTheList) {
  BestiaryUI& p = shown_in_window("one_faction.json");
  const struct {
    QSize size;
    bool stacked;
  } cases[] = {{{1920, 1080}, false}, {{1280, 720}, false}, {{720, 1520}, true}, {{1052, 1000}, false}, {{1051, 1000}, true}};
  for (const auto& c : cases) {
    window.resize(c.size);
    p.resize(c.size);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.stacked(), c.stacked) << c.size.width();
    const QWidget* list = p.findChild<QWidget*>("BestiaryList");
    const QWidget* detail = p.findChild<QWidget*>("BestiaryDetail");
    ASSERT_TRUE(list && detail);
    EXPECT_FALSE(list->geometry().intersects(detail->geometry())) << c.size.width();
    EXPECT_LE(detail->geometry().right(), p.width()) << c.size.width();
  }
}
