// The living-art gallery driven with the mouse and the keyboard: its order
// and faction filter, the tiles built over frames, the tap that opens the
// big preview and the one that closes it, the switch and its saving, the
// look tab, and the language.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "../ui_content_test.h"
#include "core/config_file.h"
#include "core/paths.h"
#include "core/task_pool.h"
#include "screens/card/atlas_cache.h"
#include "screens/card/atlas_downloads.h"
#include "screens/card/card_cosmetics.h"
#include "screens/card/living_art_layer.h"
#include "screens/cosmetics/appearance.h"
#include "screens/cosmetics/card_shop_ui.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "screens/cosmetics/look_pictures.h"
#include "screens/shell/notification_manager.h"
#include "services/app/clock.h"
#include "services/app/display_settings.h"
#include "services/app/profile_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/match/event_bus.h"

namespace {

// Drives the real card gallery with mouse and key events over a catalogue that each test writes as
// JSON into its own content folder. SetUp prepares what does not depend on that catalogue; open
// then writes it, builds the cosmetics services in the order they refer to each other, and shows
// the gallery in a host widget. Time is under the tests' control: clock.step() runs one frame and
// time supplies the seconds that budgets and pauses are measured with. Tests look tiles up by item
// id, and TearDown takes the objects apart in reverse order.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A manual clock that can also move on by itself at every reading, so the
// tile budget runs out the way real building time would spend it.
class BuildClock : public ManualClock {
 public:
  using ManualClock::ManualClock;
  // Returns the time from before the step, so the first reading is still the start value. The base
  // method is const, hence the cast; it is sound because the clock object itself is not const.
  double now_seconds() const override {
    const double t = ManualClock::now_seconds();
    const_cast<BuildClock*>(this)->advance(per_read);
    return t;
  }
  // Seconds added per reading. At zero the clock moves only through advance, which the tests of
  // the tap pauses rely on.
  double per_read = 0.0;
};

// Builds one catalogue entry by joining raw strings. Nothing is escaped, so ids must not contain
// quotes or backslashes.
std::string item(const std::string& id, const std::string& card) {
  return R"({"id": ")" + id + R"(", "card_id": ")" + card + R"(", "params": {"glow": "#ffaa00"}})";
}

}  // namespace

// Fixture for the gallery tests. A test has to call open before it touches shop, cosmetics,
// atlases or downloads, as these are null until then.
class ShopTest : public UiContentTest {
 protected:
  void SetUp() override {
    set_up_content("shop", "en", "en_GB");
    content_dir = user_dir / "content";
    write_text(content_dir / CardCosmetics::PROCEDURAL_RECIPE, R"({"recipe": "card_living_art", "version": 1})");
    write_text(content_dir / CardCosmetics::FRAMES_RECIPE, R"({"recipe": "card_frames", "version": 1})");
    // The packaged texts and pictures beside this test's own catalogue.
    const std::filesystem::path packaged(QUORVAL_CONTENT);
    // A link can only be made in a folder that exists, so data is created before the locale link
    // goes into it.
    std::filesystem::create_directories(content_dir / "data");
    std::filesystem::create_directory_symlink(packaged / "data/locale", content_dir / "data/locale");
    std::filesystem::create_directory_symlink(packaged / "assets/images", content_dir / "assets/images");
    // Saved switches land in this folder of the test's own, where a test can read them back or
    // block the save.
    Paths::set_user_data((user_dir / "user").string());
    std::filesystem::create_directories(user_dir / "user");
    api = std::make_unique<ServerAPI>("http://127.0.0.1:9", QString::fromStdString((user_dir / "account.cfg").string()),
                                      secrets, *profile(), time, clock);
    look = std::make_unique<Appearance>(*api, bus);
    // Reads the packaged list of looks by its full path, so the look tab has frames to show
    // whatever living-art catalogue a test writes.
    catalog = std::make_unique<CosmeticsCatalog>(cards, std::string(QUORVAL_CONTENT) + "/data/cosmetics.json");
    pictures = std::make_unique<LookPictures>(cards, heroes, *art);
    clock.attach_to(&host);
    art->attach_to(&host);
  }
  void TearDown() override {
    // The gallery holds references to the cosmetics, and those to the downloads and atlases, so
    // each user goes before what it uses. The gallery must also go before host, its Qt parent,
    // which would otherwise delete it a second time.
    shop.reset();
    cosmetics.reset();
    downloads.reset();
    atlases.reset();
    Paths::set_content(QUORVAL_CONTENT);
    tear_down_content();
  }
  // Made on first use and then shared, so the server API and the look panel work on the same
  // profile object.
  ProfileManager* profile() {
    if (!profiles) profiles = std::make_unique<ProfileManager>(QString::fromStdString((user_dir / "profile.cfg").string()));
    return profiles.get();
  }
  // The gallery over this catalogue, shown in a host of that size.
  void open(const std::string& shop_json, QSize size = QSize(1000, 700)) {
    // The catalogue must be on disk and the content path must point to it before the cosmetics are
    // built over them.
    write_text(content_dir / CardCosmetics::CATALOGUE_PATH, shop_json);
    Paths::set_content(content_dir.string());
    atlases = std::make_unique<AtlasCache>(*art, clock, pool, false);
    downloads = std::make_unique<AtlasDownloads>(*atlases, net, clock, time, false, "http://127.0.0.1:9/cards_live/");
    cosmetics = std::make_unique<CardCosmetics>(*atlases, *downloads, &display, i18n.get());
    cosmetics->attach_to(&host);
    AppearancePanel::Links links{*look, *api, *profile(), bus, heroes, *catalog, pictures.get(), *i18n};
    shop = std::make_unique<CardShopUI>(
        CardShopUI::Links{*cosmetics, cards, factions, *i18n, nullptr, clock, time, links}, &host);
    // Both sizes are set before anything is shown, so the first layout already has the width the
    // test asked for.
    host.resize(size);
    shop->setGeometry(QRect(QPoint(), size));
    host.show();
    shop->show();
  }
  std::vector<QString> tile_ids() {
    std::vector<QString> out;
    // Cuts the five-character prefix off the object name, which leaves the item id, in the order
    // in which the gallery lists its tiles.
    for (QWidget* t : shop->tiles()) out.push_back(t->objectName().mid(5));
    return out;
  }
  // Works only for a tile that is already built: the result of tile() is used unchecked, so an id
  // that is still queued or filtered out must not be passed.
  CardUI* preview(const QString& id) { return shop->tile(id)->findChild<CardUI*>("TileCard"); }
  QPushButton* toggle(const QString& id) { return shop->tile(id)->findChild<QPushButton*>("TileSwitch"); }
  // A tap that starts at the card's centre and ends dx px to the right.
  void tap(QWidget* w, int dx = 0) {
    const QPoint at = w->rect().center();
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(dx, 0));
  }

  std::filesystem::path content_dir;
  QWidget host;
  BuildClock time{100.0};
  SyncTaskPool pool;
  QNetworkAccessManager net;
  DisplaySettings display;
  MemorySecretStore secrets;
  EventBus bus;
  std::unique_ptr<ProfileManager> profiles;
  std::unique_ptr<ServerAPI> api;
  std::unique_ptr<Appearance> look;
  std::unique_ptr<CosmeticsCatalog> catalog;
  std::unique_ptr<LookPictures> pictures;
  std::unique_ptr<AtlasCache> atlases;
  std::unique_ptr<AtlasDownloads> downloads;
  std::unique_ptr<CardCosmetics> cosmetics;
  std::unique_ptr<CardShopUI> shop;
};

TEST(ShopTables, ColumnsAndTheBigPreviewScale) {
  // The widths fit 248 px per column plus 12: 508 = 2 * 248 + 12 and 756 = 3 * 248 + 12. One pixel
  // less drops a column, and even a width of zero keeps one.
  const std::vector<std::pair<int, int>> columns{{508, 2}, {756, 3}, {507, 1}, {100, 1}, {0, 1}, {1004, 4}};
  for (auto [width, expected] : columns) EXPECT_EQ(CardShopUI::columns_for(width), expected) << width;
  // The scale is (height - 120) / 436, held between 0.5 and 1: 380 / 436 = 0.8716, while 180 / 436
  // = 0.41 is raised to 0.5 and 1880 / 436 is cut to 1.
  EXPECT_NEAR(CardShopUI::big_scale(500), 0.8716, 1e-4);
  EXPECT_DOUBLE_EQ(CardShopUI::big_scale(300), 0.5);
  EXPECT_DOUBLE_EQ(CardShopUI::big_scale(2000), 1.0);
}

TEST_F(ShopTest, ItemsSortByFactionTierAndNameWithNeutralLastAndUnknownCardsLeftOut) {
  // card_hum_squire (t1, "Eager Squire") sorts before card_hum_archer (t1,
  // "Longbow Archer"); "Banner Bearer" comes first by name but is tier 3.
  open(R"({"animations": [)" + item("dragon", "card_neu_dragon") + "," + item("banner", "card_hum_banner_bearer") + "," +
       item("larva", "card_evo_larva") + "," + item("ghost", "card_nowhere") + "," + item("archer", "card_hum_archer") +
       "," + item("squire", "card_hum_squire") + "," + item("lich", "card_und_lich") + "]}");
  EXPECT_EQ(shop->shop_factions(), (std::vector<std::string>{"humans", "evolphs", "undeads", "neutral"}));
  // Seven entries go in and six tiles come out, as "ghost" names a card that does not exist. The
  // input is shuffled, so keeping the file's order would fail here.
  EXPECT_EQ(tile_ids(), (std::vector<QString>{"squire", "archer", "banner", "larva", "lich", "dragon"}));
  QComboBox* box = shop->faction_box();
  // One entry for all factions plus the four that have items; the empty data value of the first is
  // the filter that means no filter.
  ASSERT_EQ(box->count(), 5);
  EXPECT_EQ(box->itemText(0), "All factions");
  EXPECT_EQ(box->itemData(0).toString(), "");
  EXPECT_EQ(box->itemData(4).toString(), "neutral");
  EXPECT_EQ(box->itemText(1), QString::fromStdString(i18n->t("faction.humans.name")));

  // Choosing a faction with the keyboard keeps only its items.
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(shop->faction_filter(), "humans");
  EXPECT_EQ(tile_ids(), (std::vector<QString>{"squire", "archer", "banner"}));
  EXPECT_EQ(box->currentIndex(), 1) << "the refilled list keeps the chosen entry";
  const QLabel* desc = shop->tile("archer")->findChild<QLabel*>("TileDescription");
  // Plain text means that markup in a description is shown as typed and not rendered.
  EXPECT_EQ(desc->textFormat(), Qt::PlainText);
  EXPECT_EQ(shop->tile("archer")->findChild<QLabel*>("TileCardName")->text(), "Longbow Archer");
}

TEST_F(ShopTest, AnEmptyCatalogueGivesAnEmptyGridAndOnlyTheAllEntry) {
  // A number where the list belongs counts as a catalogue without items.
  open("{\"animations\": 3}");
  EXPECT_TRUE(shop->tiles().empty());
  EXPECT_EQ(shop->faction_box()->count(), 1);
}

TEST_F(ShopTest, ThirtyItemsBuildTwelveAtOnceThenTheRestOverFramesAndAFilterStartsOver) {
  std::string json = R"({"animations": [)";
  const char* cards_of[] = {"card_hum_archer", "card_evo_larva", "card_und_lich"};
  for (int i = 0; i < 30; ++i) json += (i ? "," : "") + item("i" + std::to_string(i), cards_of[i % 3]);
  // Must be set before open, because the first tiles are built in there.
  time.per_read = 0.001;  // every reading of the clock costs a millisecond of building
  open(json + "]}");
  const size_t first = shop->tiles().size();
  EXPECT_GE(first, 12u);
  EXPECT_LT(first, 30u) << "past the first twelve the 6 ms budget holds";
  EXPECT_EQ(shop->queued(), 30 - int(first));
  EXPECT_TRUE(shop->filling());
  // One frame continues from the queue with a budget of its own.
  clock.step();
  const size_t after_one = shop->tiles().size();
  EXPECT_GT(after_one, first);
  EXPECT_LT(after_one, 30u) << "one frame spends about 6 ms, not the whole queue";
  // A new filter drops what was still queued and starts again with the twelve-tile allowance, so
  // all ten matches are there without another frame.
  shop->set_faction_filter("undeads");
  EXPECT_EQ(shop->tiles().size(), 10u) << "ten undead items fit in the first twelve";
  EXPECT_EQ(shop->queued(), 0);
  EXPECT_FALSE(shop->filling());
  // Item i gets card i % 3 and the undead card is at index 2, so "i5" belongs here and "i6" does
  // not.
  for (const QString& id : tile_ids()) EXPECT_EQ(id.mid(1).toInt() % 3, 2) << id.toStdString();
  shop->set_faction_filter("");
  // The bound of 20 frames makes a queue that never empties fail the checks below instead of
  // hanging the run.
  for (int i = 0; i < 20 && shop->queued(); ++i) clock.step();
  EXPECT_EQ(shop->tiles().size(), 30u);
  EXPECT_FALSE(shop->filling());
}

TEST_F(ShopTest, TheColumnsFollowThePanelWidth) {
  std::string json = R"({"animations": [)";
  for (int i = 0; i < 6; ++i) json += (i ? "," : "") + item("i" + std::to_string(i), "card_hum_archer");
  // 508 is the narrowest width for two columns, so any extra margin in the panel would show up as
  // one column. All six items share one card, yet each has its own tile.
  open(json + "]}", QSize(508, 700));
  EXPECT_EQ(shop->columns(), 2);
  shop->resize(756, 700);
  EXPECT_EQ(shop->columns(), 3);
  shop->resize(300, 700);
  EXPECT_EQ(shop->columns(), 1);
}

TEST_F(ShopTest, ATapOpensTheBigPreviewADragDoesNotAndTheOverlayClosesAfterTheEchoPause) {
  open(R"({"animations": [)" + item("archer", "card_hum_archer") + "]}", QSize(1000, 500));
  CardUI* card = preview("archer");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->living_item_override, "archer");
  // Half of the full card size of 300 x 436, the same 436 that the scale of the big preview
  // divides by.
  EXPECT_EQ(card->size(), QSize(150, 218));
  // Press and release go to the same widget, so the distance between them is what tells a drag
  // from a tap.
  tap(card, 17);
  EXPECT_FALSE(shop->big_preview()) << "17 px between press and release is a drag";
  tap(card, 10);
  ASSERT_TRUE(shop->big_preview());
  EXPECT_EQ(shop->big_preview()->objectName(), "BigPreview");
  EXPECT_EQ(shop->big_preview()->geometry(), shop->rect());
  ASSERT_TRUE(shop->big_card());
  EXPECT_EQ(shop->big_card()->size(), QSize(261, 380)) << "k = (500 - 120) / 436";
  EXPECT_EQ(shop->big_card()->living_item_override, "archer");

  // A release on the overlay inside the pause is the opening tap's echo.
  time.advance(0.2);
  tap(shop->big_preview());
  ASSERT_TRUE(shop->big_preview());
  // Now 0.35 s after opening but only 0.15 s after the ignored release. That it closes shows the
  // pause runs from the opening and is not restarted by the echo.
  time.advance(0.15);
  tap(shop->big_preview());
  EXPECT_FALSE(shop->big_preview());
  // The card under it is not opened again by a tap right after the close.
  tap(card);
  EXPECT_FALSE(shop->big_preview());
  // Waits out the pause that the close started, after which the same card opens again.
  time.advance(0.35);
  tap(card);
  ASSERT_TRUE(shop->big_preview());
  shop->hide();
  EXPECT_FALSE(shop->big_preview()) << "hiding the panel closes the big preview";
}

TEST_F(ShopTest, OnAShortPanelTheBigCardKeepsHalfItsSize) {
  open(R"({"animations": [)" + item("archer", "card_hum_archer") + "]}", QSize(1000, 300));
  // (300 - 120) / 436 is about 0.41, so the lower limit of 0.5 decides the size.
  tap(preview("archer"));
  ASSERT_TRUE(shop->big_card());
  EXPECT_EQ(shop->big_card()->size(), QSize(150, 218));
}

TEST_F(ShopTest, TheSwitchIsSavedAndShownReleasedWhenTheGalleryOpensAgain) {
  open(R"({"animations": [)" + item("archer", "card_hum_archer") + "," + item("larva", "card_evo_larva") + "]}");
  QPushButton* archer = toggle("archer");
  EXPECT_TRUE(archer->isChecked());
  EXPECT_EQ(archer->text(), "On");
  EXPECT_EQ(archer->toolTip(), QString::fromStdString(i18n->t("ui.shop.toggle_hint")));
  QTest::mouseClick(archer, Qt::LeftButton);
  EXPECT_FALSE(cosmetics->is_enabled("archer"));
  // Switched off, the item is no longer offered for its card elsewhere; the preview names its item
  // through living_item_override and so plays on.
  EXPECT_TRUE(cosmetics->animation_for_card("card_hum_archer").empty());
  EXPECT_FALSE(preview("archer")->living_art()->isHidden()) << "the tile's own preview keeps animating";
  // The keyboard works the other switch.
  toggle("larva")->setFocus();
  QTest::keyClick(toggle("larva"), Qt::Key_Space);
  EXPECT_FALSE(cosmetics->is_enabled("larva"));
  QTest::keyClick(toggle("larva"), Qt::Key_Space);
  EXPECT_TRUE(cosmetics->is_enabled("larva"));

  // Showing the panel again must bring the buttons in line with the stored state, both the one
  // that is off and the one that went off and on again.
  shop->hide();
  shop->show();
  EXPECT_FALSE(toggle("archer")->isChecked());
  EXPECT_EQ(toggle("archer")->text(), "Off");
  EXPECT_TRUE(toggle("larva")->isChecked());
  ConfigFile cfg;
  // Reads the file through a separate ConfigFile, so the check covers what reached the disk and
  // not what the cosmetics hold in memory. Only disabled ids are listed, so the larva, back on,
  // leaves no entry.
  ASSERT_EQ(cfg.load(Paths::user_path(CardCosmetics::SWITCH_FILE)), ConfigFile::LoadStatus::Ok);
  EXPECT_EQ(cfg.get("cosmetics", "disabled", Dict()), Dict::array({"archer"}));
}

TEST_F(ShopTest, AFailedSaveShowsAWarningAndKeepsTheSwitchForTheRun) {
  // A folder where the file should be: no rename can replace it.
  std::filesystem::create_directories(user_dir / "user" / CardCosmetics::SWITCH_FILE);
  // Exists before the gallery is used, so there is a place for the warning to appear.
  NotificationManager toasts(&host);
  open(R"({"animations": [)" + item("archer", "card_hum_archer") + "]}");
  QTest::mouseClick(toggle("archer"), Qt::LeftButton);
  // The choice holds in memory although it could not be written, and the button agrees with it.
  EXPECT_FALSE(cosmetics->is_enabled("archer"));
  EXPECT_EQ(toggle("archer")->text(), "Off");
  ASSERT_EQ(toasts.active_toasts().size(), 1u);
  const QLabel* text = toasts.active_toasts()[0]->label();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), QString::fromStdString(i18n->t("ui.shop.save_failed")));
}

TEST_F(ShopTest, TheLookTabHostsThePickerAndHidesTheGallery) {
  open(R"({"animations": [)" + item("archer", "card_hum_archer") + "]}");
  QPushButton* look_tab = shop->tab_button(CardShopUI::TAB_LOOK);
  EXPECT_EQ(look_tab->text(), "Look");
  EXPECT_EQ(look_tab->size(), QSize(118, 36));
  EXPECT_TRUE(shop->tab_button(CardShopUI::TAB_ANIMS)->isChecked());
  look_tab->setFocus();
  // Space presses the focused tab, so this path does without the mouse; the way back further down
  // uses a click.
  QTest::keyClick(look_tab, Qt::Key_Space);
  EXPECT_EQ(shop->current_tab(), CardShopUI::TAB_LOOK);
  EXPECT_TRUE(look_tab->isChecked());
  EXPECT_FALSE(shop->tab_button(CardShopUI::TAB_ANIMS)->isChecked());
  EXPECT_TRUE(shop->look_panel()->isVisible());
  // isVisible also depends on the parents being shown, which open sees to; in a hidden host these
  // checks would pass without proving anything.
  EXPECT_FALSE(shop->scroll_area()->isVisible());
  EXPECT_FALSE(shop->faction_box()->isVisible());
  EXPECT_FALSE(shop->look_panel()->frame_tiles().empty()) << "the picker lists the catalogue's frames";
  // The tab stays chosen when the panel is shown again.
  shop->hide();
  shop->show();
  EXPECT_TRUE(shop->look_panel()->isVisible());
  QTest::mouseClick(shop->tab_button(CardShopUI::TAB_ANIMS), Qt::LeftButton);
  EXPECT_TRUE(shop->scroll_area()->isVisible());
  EXPECT_FALSE(shop->look_panel()->isVisible());
  EXPECT_EQ(tile_ids(), (std::vector<QString>{"archer"}));
}

TEST_F(ShopTest, ALanguageChangeTranslatesThePanelAndItsTiles) {
  open(R"({"animations": [)" + item("archer_wind", "card_hum_archer") + "]}");
  EXPECT_EQ(shop->title_label()->text(), "Living art");
  EXPECT_TRUE(shop->title_label()->property("page_title").toBool());
  i18n->switch_language("ru", false);
  EXPECT_EQ(shop->title_label()->text(), QString::fromStdString(i18n->t("ui.shop.title")));
  // The comparison above would also hold if the Russian lookup gave the English text; this one
  // makes sure the title really changed.
  EXPECT_NE(shop->title_label()->text(), "Living art");
  EXPECT_EQ(shop->tab_button(CardShopUI::TAB_ANIMS)->text(), QString::fromStdString(i18n->t("ui.appearance.tab_anims")));
  // The tile's name is looked up by item id, which is why this test uses "archer_wind", an id with
  // a text of its own, and not the plain "archer".
  EXPECT_EQ(shop->tile("archer_wind")->findChild<QLabel*>("TileName")->text(),
            QString::fromStdString(i18n->t("shop.anim.archer_wind.name")));
  EXPECT_EQ(shop->faction_box()->itemText(0), QString::fromStdString(i18n->t("ui.shop.faction_all")));
}
