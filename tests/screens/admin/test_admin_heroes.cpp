// The Heroes page driven as an editor would: what a shown hero becomes, what
// Create makes, and what a save writes or refuses to write.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QScrollBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include <QLabel>
#include <QNetworkAccessManager>

#include "../../tools/devserver/event_wait.h"
#include "admin_test_env.h"
#include "core/dict.h"
#include "core/hashing.h"
#include "core/paths.h"
#include "gen_stub.h"
#include "screens/admin/hero_skill_editor_row.h"
#include "screens/admin/vfx_editor_block.h"
#include "screens/card/card_art_manager.h"
#include "services/app/gen/ai_generator.h"
#include "screens/admin/admin_heroes_tab.h"

namespace {

// Drives the Heroes page with mouse and key events over the temporary data. The tests compare the
// panel's working copy in current_heroes, the hero file and the table of the running game, which
// may differ until a save succeeds.
class AdminHeroesTest : public AdminPanelTest {
 protected:
  AdminPanel* open_heroes() {
    AdminPanel* panel = open();
    QTabBar* bar = panel->tabs()->tabBar();
    // The Heroes tab is the fifth, index 4 counted from zero; a reordering of the tabs breaks this
    // click.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
    settle();
    return panel;
  }
  // Call it before the panel opens or before Load is clicked, since the panel works on its own
  // copy of the list.
  void write_heroes(const Dict& list) { ASSERT_TRUE(FileIO::write_atomic(file("data/heroes.json"), Hashing::packaged_json(list))); }
  // Reads from disk on each call, so it shows what was really written and not what the panel
  // holds.
  Dict packaged_heroes() {
    Dict d;
    EXPECT_TRUE(parse_dict(read("data/heroes.json"), d));
    return d;
  }
  // Looks the button up by its object name, so renaming a button in the panel means changing the
  // string here too.
  static void click(AdminPanel* panel, const char* button) {
    QTest::mouseClick(panel->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // An item view takes its mouse events on the viewport, and visualItemRect is in viewport
  // coordinates, so the click has to go there and not to the list itself.
  static void click_row(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  // Backspace empties the field before the typing, so an empty text also clears it. Enter is not
  // pressed: a field that takes its value only when the edit ends needs a key from the caller.
  static void type_into(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
};

TEST_F(AdminHeroesTest, CreateMakesNineDefaultSkillsUnderTheFirstFreeId) {
  const Dict all = packaged_heroes();
  struct Case {
    const char* third_id;
    const char* created;
  };
  // With three heroes in the list the new one is number 4. In the second round the third hero
  // already has that id, so the number moves on to 5.
  for (const Case& c : {Case{nullptr, "hero_new_4"}, Case{"hero_new_4", "hero_new_5"}}) {
    Dict three = Dict::array();
    // Cutting the list to three makes the new hero's index and number independent of how many
    // heroes the packaged file has.
    for (size_t i = 0; i < 3; ++i) three.push_back(all[i]);
    if (c.third_id) three[2]["id"] = c.third_id;
    write_heroes(three);
    AdminPanel* panel = open_heroes();
    click(panel, "LoadHeroesButton");
    EXPECT_EQ(panel->status_text(), "Loaded 3 heroes from JSON.");
    click(panel, "CreateHeroButton");
    // Checked with ASSERT because the next line takes a reference to the fourth entry.
    ASSERT_EQ(panel->current_heroes.size(), 4u);
    // Refers into the panel's own list, so it is good only until that list changes or the panel
    // closes at the end of the round.
    const Dict& hero = panel->current_heroes[3];
    EXPECT_EQ(hero["id"], c.created);
    EXPECT_EQ(hero["starting_health"], 40);
    EXPECT_EQ(panel->status_text(), "Created new hero at index 3.");
    EXPECT_EQ(panel->heroes_tab()->hero_list()->currentRow(), 3);
    std::vector<std::string> ids;
    std::vector<int> costs;
    for (const char* tier : {"tier_1", "tier_2", "tier_3"}) {
      for (size_t slot = 0; slot < hero["skills"][tier].size(); ++slot) {
        const Dict& skill = hero["skills"][tier][slot];
        ids.push_back(skill["id"]);
        costs.push_back(skill["cost"]);
        // The first slot of a tier is the active skill and the others are passive.
        EXPECT_EQ(skill["type"], slot == 0 ? "active" : "passive");
      }
    }
    // Three tiers of three slots, and the cost of a skill is the number of its tier.
    EXPECT_EQ(costs, (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
    ASSERT_EQ(ids.size(), 9u);
    // A skill id is the hero id, the tier and the slot counted from zero, so the nine run from
    // hero_new_4_tier_1_0 to hero_new_4_tier_3_2 in the first round.
    EXPECT_EQ(ids.front(), std::string(c.created) + "_tier_1_0");
    EXPECT_EQ(ids.back(), std::string(c.created) + "_tier_3_2");
    EXPECT_EQ(panel->heroes_tab()->hero_skill_rows().size(), 9u);
    // Leaves the panel before the next round writes its own three heroes and opens a new one.
    scenes.open_main_menu();
    settle();
  }
}

TEST_F(AdminHeroesTest, AShownHeroIsWrittenInTheEditorsForm) {
  // Wrong for its place on purpose: it stands in slot 0 of tier 1 but is passive, costs 5 and has
  // no id.
  const Dict odd_skill{{"type", "passive"}, {"cost", 5}, {"effect", "ADD_GOLD"}, {"trigger", "TURN_START"}};
  Dict four = Dict::array();
  // Four skills, one more than a tier normally has, each with its own id but no cost.
  for (int i = 0; i < 4; ++i) four.push_back(Dict{{"id", "x" + std::to_string(i)}, {"type", "passive"}, {"effect", "ADD_GOLD"}});
  // This hero has max_health but no starting_health, a faction the checks follow through the save,
  // and no third tier at all.
  write_heroes(Dict::array({Dict{{"id", "hero_odd"},
                                 {"max_health", 55},
                                 {"faction", "humans"},
                                 {"skills", Dict{{"tier_1", Dict::array({odd_skill})}, {"tier_2", four}}}}}));
  AdminPanel* panel = open_heroes();
  click(panel, "LoadHeroesButton");
  click_row(panel->heroes_tab()->hero_list(), 0);
  // Without starting_health the field falls back to max_health.
  EXPECT_EQ(panel->heroes_tab()->hero_health_field()->value(), 55);
  // Ten rows: tier 1 is filled up from one skill to three, tier 2 keeps its four, and the absent
  // tier 3 gets three.
  EXPECT_EQ(panel->heroes_tab()->hero_skill_rows().size(), 10u);
  click(panel, "SaveHeroesButton");
  EXPECT_EQ(panel->status_text(), "Saved 1 heroes to JSON.");
  const Dict hero = packaged_heroes()[0];
  // The save adds starting_health beside max_health, which stays, and so does the faction.
  EXPECT_EQ(hero["starting_health"], 55);
  EXPECT_EQ(hero["max_health"], 55);
  EXPECT_EQ(hero["faction"], "humans");
  const Dict& tier1 = hero["skills"]["tier_1"];
  ASSERT_EQ(tier1.size(), 3u);
  // The slot decides the type and the cost: slot 0 of tier 1 becomes active at cost 1, whatever
  // the file said. The missing id is made from the hero id, tier and slot.
  EXPECT_EQ(tier1[0]["type"], "active");
  EXPECT_EQ(tier1[0]["cost"], 1);
  EXPECT_EQ(tier1[0]["id"], "hero_odd_tier_1_0");
  EXPECT_EQ(tier1[1]["id"], "hero_odd_tier_1_1");
  // A slot the file did not have is filled with a default skill, whose effect is ADD_STATS.
  EXPECT_EQ(tier1[2]["effect"], "ADD_STATS");
  const Dict& tier2 = hero["skills"]["tier_2"];
  // The surplus fourth skill is kept, not cut off, and skills that had an id keep it.
  ASSERT_EQ(tier2.size(), 4u);
  EXPECT_EQ(tier2[3]["id"], "x3");
  EXPECT_EQ(tier2[3]["type"], "passive");
  EXPECT_EQ(tier2[3]["effect"], "ADD_GOLD");
  // The cost missing from the file is filled in with the tier's number.
  EXPECT_EQ(tier2[0]["cost"], 2);
  // The running table took the written hero.
  EXPECT_EQ(heroes.get_hero("hero_odd")["starting_health"], 55);
}

TEST_F(AdminHeroesTest, EditsThroughTheFieldsAndRowsReachTheFileAndTheTexts) {
  AdminPanel* panel = open_heroes();
  // The test edits the second row, so at least two heroes are needed.
  ASSERT_GT(panel->heroes_tab()->hero_list()->count(), 1);
  click_row(panel->heroes_tab()->hero_list(), 1);
  const std::string id = panel->heroes_tab()->hero_id_field()->text().toStdString();
  type_into(panel->heroes_tab()->hero_name_field(), "Stone Warden");
  // No Enter follows the digits here or in the skill value below; the save must pick up numbers
  // that were only typed.
  panel->heroes_tab()->hero_health_field()->selectAll();
  QTest::keyClicks(panel->heroes_tab()->hero_health_field(), "77");
  // The first row is slot 0 of tier 1, the entry checked in the saved file further down.
  HeroSkillEditorRow* row = panel->heroes_tab()->hero_skill_rows()[0];
  row->value_spinbox()->selectAll();
  QTest::keyClicks(row->value_spinbox(), "9");
  row->skill_text_field()->setFocus();
  // The words go in wherever the cursor stands, so the check looks for the word alone and not for
  // a whole sentence.
  QTest::keyClicks(row->skill_text_field(), " Now.");
  click(panel, "SaveHeroesButton");
  EXPECT_EQ(panel->status_text(), QString("Saved %1 heroes to JSON.").arg(panel->current_heroes.size()));
  const Dict saved = packaged_heroes()[1];
  EXPECT_EQ(saved["id"], id);
  EXPECT_EQ(saved["starting_health"], 77);
  EXPECT_EQ(saved["skills"]["tier_1"][0]["value"], 9);
  // Names and skill texts are not read from the hero entry but from the text tables, under keys
  // built from the hero or skill id. The same save also writes the locale file.
  EXPECT_EQ(i18n->get_text_in("ru", "hero." + id + ".name"), "Stone Warden");
  const std::string skill_id = saved["skills"]["tier_1"][0]["id"];
  EXPECT_NE(i18n->get_text_in("ru", "skill." + skill_id + ".text").find("Now."), std::string::npos);
  EXPECT_NE(read("data/locale/ru.json").find("Stone Warden"), std::string::npos);
  // Saving must not move the editor to another hero.
  EXPECT_EQ(panel->heroes_tab()->hero_list()->currentRow(), 1);
}

TEST_F(AdminHeroesTest, ABadIdIsRefusedNamingTheHeroAndAFailedWriteChangesNothing) {
  AdminPanel* panel = open_heroes();
  const std::string before = read("data/heroes.json");
  // A copy of the running table, compared at the very end after the failed write.
  const std::vector<HeroEntry> table = heroes.get_all_heroes();
  const std::string second = panel->current_heroes[1]["id"];
  click_row(panel->heroes_tab()->hero_list(), 0);
  const std::string first = panel->heroes_tab()->hero_id_field()->text().toStdString();
  type_into(panel->heroes_tab()->hero_id_field(), QString::fromStdString(second));
  // Return ends the edit; the clash with the second hero is found then and the field goes back to
  // the old id.
  QTest::keyClick(panel->heroes_tab()->hero_id_field(), Qt::Key_Return);
  EXPECT_EQ(panel->heroes_tab()->hero_id_field()->text().toStdString(), first);
  EXPECT_EQ(panel->status_text().toStdString(),
            "The id '" + second + "' is already used by another hero; '" + first + "' keeps its id and texts.");
  // A repeated or empty id in the list is not written.
  for (const char* id : {"", "dup"}) {
    // In the first round hero 2 has an empty id and "dup" is used once, so the empty id alone is
    // at fault. In the second round both are "dup", and the message after the loop belongs to that
    // round.
    panel->current_heroes[2]["id"] = id;
    panel->current_heroes[3]["id"] = "dup";
    click(panel, "SaveHeroesButton");
    EXPECT_TRUE(panel->status_text().startsWith("Heroes not saved: ")) << id;
    EXPECT_EQ(read("data/heroes.json"), before);
  }
  EXPECT_EQ(panel->status_text(), "Heroes not saved: the id 'dup' is used by more than one hero.");
  // Makes the ids valid again, as "dup" is now used once, so the failure that follows can come
  // only from the write.
  panel->current_heroes[2]["id"] = "hero_fresh";
  std::filesystem::remove(file("data/heroes.json"));
  // A folder in the file's place makes the write fail.
  std::filesystem::create_directory(file("data/heroes.json"));
  click(panel, "SaveHeroesButton");
  EXPECT_EQ(panel->status_text(), QString("Failed to save heroes (editor-only for %1/).").arg(dir.path()));
  // The running game takes the heroes only after the file has been written, so the table is still
  // the one copied at the start.
  EXPECT_EQ(heroes.get_all_heroes(), table);
}

// Looking at every packaged hero and leaving changes no byte of the file
// (whose hash is the content version the server compares).
TEST_F(AdminHeroesTest, ViewingTheHeroesAndLeavingWritesNothing) {
  const std::string before = read("data/heroes.json");
  AdminPanel* panel = open_heroes();
  ASSERT_GT(panel->heroes_tab()->hero_list()->count(), 1);
  // Showing a hero can rewrite it in the working copy, as hero_odd above proves, so every row is
  // visited to see that the packaged heroes come through unaltered.
  for (int i = 0; i < panel->heroes_tab()->hero_list()->count(); ++i) click_row(panel->heroes_tab()->hero_list(), i);
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  settle();
  // Only the pointers are compared; the panel itself must not be used after leaving.
  EXPECT_NE(scenes.current_scene(), panel);
  EXPECT_EQ(read("data/heroes.json"), before);
}

TEST_F(AdminHeroesTest, LeavingWithAHeroShownSavesTheHeroesOrStaysOpenWhenItCannot) {
  AdminPanel* panel = open_heroes();
  click_row(panel->heroes_tab()->hero_list(), 0);
  // Two heroes with one id make the save refuse the list, which is what keeps the panel open.
  panel->current_heroes[1]["id"] = panel->current_heroes[2]["id"];
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  settle();
  EXPECT_EQ(scenes.current_scene(), panel);
  EXPECT_TRUE(panel->status_text().endsWith("The panel stays open so the heroes are not lost."));
  // With the ids distinct again, the same button saves and leaves. The checks want both the health
  // set through the field and the id changed directly in the working copy.
  panel->current_heroes[1]["id"] = "hero_other";
  panel->heroes_tab()->hero_health_field()->setValue(66);
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  settle();
  EXPECT_NE(scenes.current_scene(), panel);
  EXPECT_EQ(packaged_heroes()[0]["starting_health"], 66);
  EXPECT_EQ(packaged_heroes()[1]["id"], "hero_other");
}

TEST_F(AdminHeroesTest, TextsSurviveATextLanguageSwitchAndBack) {
  AdminPanel* panel = open_heroes();
  QComboBox* languages = panel->language_box();
  // Entries are found by language code, so the test does not depend on their order in the box.
  const int ru = languages->findData("ru");
  const int en = languages->findData("en");
  languages->setCurrentIndex(en);
  // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the signal
  // is sent by hand.
  Q_EMIT languages->activated(en);
  click_row(panel->heroes_tab()->hero_list(), 0);
  type_into(panel->heroes_tab()->hero_name_field(), "Sun King");
  panel->heroes_tab()->hero_skill_rows()[0]->skill_text_field()->setPlainText("Deal 3 damage.");
  languages->setCurrentIndex(ru);
  Q_EMIT languages->activated(ru);
  // The Russian name must show here; the English one must not leak into the other language.
  EXPECT_NE(panel->heroes_tab()->hero_name_field()->text(), "Sun King");
  languages->setCurrentIndex(en);
  Q_EMIT languages->activated(en);
  // The English texts were never saved to a file in this test, so they have to survive the switch
  // in memory.
  EXPECT_EQ(panel->heroes_tab()->hero_name_field()->text(), "Sun King");
  EXPECT_EQ(panel->heroes_tab()->hero_skill_rows()[0]->get_skill_text(), "Deal 3 damage.");
}

// Points both image addresses at a stub server and the user folder at a temporary one, so
// generated portraits can be followed from the click to the file.
class AdminPortraitTest : public AdminHeroesTest {
 protected:
  void SetUp() override {
    AdminHeroesTest::SetUp();
    ASSERT_TRUE(user.isValid());
    // The user folder is a setting shared by the whole process, so the old one is remembered and
    // put back in TearDown.
    saved_user = Paths::user_data();
    Paths::set_user_data(user.path().toStdString());
    ASSERT_TRUE(stub.start());
    gen.api_url = stub.url(GenStub::CLOUD_IMAGES_PATH);
    gen.sd_api_url = stub.url(GenStub::LOCAL_TXT2IMG_PATH);
    gen.sd_checkpoint = "";
    // Tests start on the local backend; the one about the missing key switches to the cloud
    // itself.
    gen.image_backend = AIGenerator::ImageBackend::LOCAL;
    generator = &gen;
  }
  void TearDown() override {
    // The base goes first, so anything written while it closes still lands in the temporary user
    // folder.
    AdminHeroesTest::TearDown();
    Paths::set_user_data(saved_user);
  }
  QTemporaryDir user;
  std::string saved_user;
  GenStub stub;
  // Must stay above gen, which is built on it: members are created in this order and destroyed in
  // reverse.
  QNetworkAccessManager net;
  AIGenerator gen{net};
};

TEST_F(AdminPortraitTest, APortraitGoesToANewUserFileAndOnlyToTheHeroItWasMadeFor) {
  AdminPanel* panel = open_heroes();
  click_row(panel->heroes_tab()->hero_list(), 0);
  const std::string first = panel->current_heroes[0]["id"];
  const std::string packaged_before = read("data/heroes.json");
  QTest::mouseClick(panel->heroes_tab()->hero_generate_button(), Qt::LeftButton);
  // The click returns while the request is still under way, and the disabled button keeps a second
  // one from starting.
  EXPECT_TRUE(panel->heroes_tab()->generating_hero_portrait());
  EXPECT_FALSE(panel->heroes_tab()->hero_generate_button()->isEnabled());
  // Another hero shown meanwhile keeps its portrait path.
  click_row(panel->heroes_tab()->hero_list(), 1);
  // Copied after the click on the row, because showing a hero may already change its entry.
  const Dict second_before = panel->current_heroes[1];
  // Waits for the stub's answer; ASSERT ends the test if the generation does not finish in time.
  ASSERT_TRUE(wait_for([&] { return !panel->heroes_tab()->generating_hero_portrait(); }));
  const std::string made = "user://arts/heroes/" + first + ".png";
  // The message names the hero the portrait was asked for, although another one is on screen by
  // now.
  EXPECT_EQ(panel->status_text().toStdString(), "Generated portrait for '" + first + "' → " + made);
  EXPECT_EQ(panel->current_heroes[1], second_before);
  // The file is written, but a hero that is not shown when the image arrives does not get the
  // path.
  EXPECT_EQ(dict_str(panel->current_heroes[0], "portrait_path", ""), "");
  EXPECT_TRUE(FileIO::exists(user.path().toStdString() + "/arts/heroes/" + first + ".png"));

  // Shown while it finishes: the hero takes it; a second one is a new file.
  click_row(panel->heroes_tab()->hero_list(), 0);
  QTest::mouseClick(panel->heroes_tab()->hero_generate_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !panel->heroes_tab()->generating_hero_portrait(); }));
  // The plain name is taken by the first image, so the second gets _2 and the earlier file stays
  // on disk.
  const std::string second_file = "user://arts/heroes/" + first + "_2.png";
  EXPECT_EQ(dict_str(panel->current_heroes[0], "portrait_path", ""), second_file);
  EXPECT_EQ(panel->heroes_tab()->hero_art_status()->text().toStdString(), "Portrait on disk: " + second_file);
  EXPECT_TRUE(FileIO::exists(user.path().toStdString() + "/arts/heroes/" + first + ".png"));
  // Nothing packaged was written.
  EXPECT_EQ(read("data/heroes.json"), packaged_before);
}

TEST_F(AdminPortraitTest, WithoutAPortraitFileTheHeroShowsTheCardArtOfItsId) {
  ArtManager card_art{true};
  // Registered again under the same name before the panel opens, so the panel is built with this
  // art store among its services.
  scenes.register_screen("AdminPanel", [this, &card_art] {
    AdminServices s = services();
    s.card_art = &card_art;
    return new AdminPanel(s);
  });
  AdminPanel* panel = open_heroes();
  click_row(panel->heroes_tab()->hero_list(), 0);
  const std::string id = panel->current_heroes[0]["id"];
  auto* preview = panel->findChild<QLabel*>("HeroPortraitPreview");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(panel->heroes_tab()->hero_art_status()->text(), "No image yet. Generate via AIGenerator or upload.");
  EXPECT_TRUE(preview->pixmap().isNull());

  // Art of the hero's id in the user folder (an upload, say) shows in its place.
  QImage red(512, 768, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Paths::user_path("arts"))));
  ASSERT_TRUE(red.save(QString::fromStdString(ArtManager::get_art_path(id))));
  // Nothing announces the new file here; going to another hero and back makes the tab look for art
  // again.
  click_row(panel->heroes_tab()->hero_list(), 1);
  click_row(panel->heroes_tab()->hero_list(), 0);
  EXPECT_EQ(panel->heroes_tab()->hero_art_status()->text().toStdString(), "Art on disk: " + ArtManager::get_art_path(id));
  ASSERT_FALSE(preview->pixmap().isNull());
  // The image is a single colour, so one pixel inside the preview is enough to recognise it.
  EXPECT_EQ(preview->pixmap().toImage().pixelColor(75, 100), QColor(Qt::red));
}

TEST_F(AdminPortraitTest, TheCloudWithoutAKeyAndAnEmptyIdSendNothing) {
  AdminPanel* panel = open_heroes();
  // Set after the panel has opened, so the choice of backend has to be read when Generate is
  // clicked.
  gen.image_backend = AIGenerator::ImageBackend::CLOUD;
  click_row(panel->heroes_tab()->hero_list(), 0);
  QTest::mouseClick(panel->heroes_tab()->hero_generate_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), "Set an API key in the top bar before generating.");
  EXPECT_FALSE(panel->heroes_tab()->generating_hero_portrait());
  // The refusal comes before any request: the stub has received nothing.
  EXPECT_TRUE(stub.requests().isEmpty());
}

// The art store announces an image for the id the Heroes tab shows: the
// tab's preview reads the file again; an image for another id leaves it.
TEST_F(AdminHeroesTest, ArtAnnouncedForTheShownHeroRefreshesItsPreview) {
  ArtManager card_art{true};
  scenes.register_screen("AdminPanel", [this, &card_art] {
    AdminServices s = services();
    s.card_art = &card_art;
    return new AdminPanel(s);
  });
  AdminPanel* panel = open_heroes();
  click_row(panel->heroes_tab()->hero_list(), 0);
  const std::string id = panel->current_heroes[0]["id"];
  ASSERT_TRUE(panel->heroes_tab()->hero_art_status()->text().startsWith("No image yet")) << panel->heroes_tab()->hero_art_status()->text().toStdString();
  const std::string portrait = std::string(AdminHeroesTab::HERO_PORTRAIT_DIR) + id + ".png";
  // QImage::save does not create folders, so the portrait's folder has to exist first.
  std::filesystem::create_directories(std::filesystem::path(file(portrait)).parent_path());
  QImage image(64, 96, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  ASSERT_TRUE(image.save(QString::fromStdString(file(portrait))));

  // The portrait is already on disk, yet the status still says there is none, because the
  // announcement is for another id.
  Q_EMIT card_art.art_generated("some_other_id", ArtTexture{});
  EXPECT_TRUE(panel->heroes_tab()->hero_art_status()->text().startsWith("No image yet"));
  // The announced texture is empty, so the status can change only because the tab looks at the
  // disk again.
  Q_EMIT card_art.art_generated(QString::fromStdString(id), ArtTexture{});
  EXPECT_EQ(panel->heroes_tab()->hero_art_status()->text().toStdString(), "Portrait on disk: " + portrait);
  // Closed before the art store goes.
  scenes.open_main_menu();
  settle();
}

// The wheel over the hero editor scrolls it; a drop-down or number field it
// passes over keeps its value until clicked into.
TEST_F(AdminHeroesTest, TheWheelScrollsPastFieldsWithoutChangingThem) {
  AdminPanel* panel = open_heroes();
  click_row(panel->heroes_tab()->hero_list(), 0);
  settle();
  auto* scroll = panel->findChild<QScrollArea*>("HeroEditorScroll");
  ASSERT_NE(scroll, nullptr);
  // The content must be taller than the view, or the scroll check further down could not succeed.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
  ASSERT_FALSE(panel->heroes_tab()->hero_skill_rows().empty());
  HeroSkillEditorRow* row = panel->heroes_tab()->hero_skill_rows().front();
  QSpinBox* health = panel->heroes_tab()->hero_health_field();
  const Dict before = panel->current_heroes[0];
  // Gives the focus to the list, so that none of the fields holds it while the wheel turns.
  panel->heroes_tab()->hero_list()->setFocus();
  std::vector<QWidget*> fields = {health, row->cooldown_box(), row->phase_box(), row->effect_box(), row->target_box(),
                                  row->value_spinbox(), row->vfx_block()->effect_box(), row->vfx_block()->position_box()};
  std::vector<QString> shown;
  for (QWidget* w : fields) {
    // Each field is either a drop-down or a number field, so one that is not a QComboBox is read
    // as a QSpinBox; comparing the shown text covers both.
    auto* box = qobject_cast<QComboBox*>(w);
    shown.push_back(box ? box->currentText() : qobject_cast<QSpinBox*>(w)->text());
    wheel_down(w);
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    auto* box = qobject_cast<QComboBox*>(fields[i]);
    EXPECT_EQ(box ? box->currentText() : qobject_cast<QSpinBox*>(fields[i])->text(), shown[i])
        << fields[i]->objectName().toStdString();
  }
  // The working copy is compared as well as the shown texts, in case a field wrote through without
  // looking different.
  EXPECT_EQ(panel->current_heroes[0], before);
  // The wheel turns that the fields let pass must have reached the scroll area.
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
  // Clicked into, the field takes the wheel.
  const int health_before = health->value();
  health->setFocus();
  wheel_down(health);
  // One wheel step lowers the number by one, and the working copy follows at once, without a save.
  EXPECT_EQ(health->value(), health_before - 1);
  EXPECT_EQ(dict_int(panel->current_heroes[0], "starting_health", 0), health_before - 1);
}

}  // namespace
