// The Card Art tab driven as a person would: its generation settings and
// their mirrors, one card's art through the stand-in services into arts/,
// bulk runs with their refusals and cancel, and the art list built a few
// rows a frame.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "../../tools/devserver/event_wait.h"
#include "admin_shots.h"
#include "admin_test_env.h"
#include "core/paths.h"
#include "gen_stub.h"
#include "screens/admin/admin_card_art_entry.h"
#include "screens/admin/card_text_editor.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_services.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_generation.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_card_art_tab.h"
#include "screens/admin/admin_heroes_tab.h"

namespace {

// Position in the panel's tab bar, used both for the click and for the check that the click
// arrived.
constexpr int ART_TAB = 2;

// Joins the generator, the art settings and the art store to the panel and points them at a local
// stub, with a temporary folder as user data. Frames advance when a test steps them, so work
// spread over frames can be watched one step at a time.
class AdminArtTest : public AdminPanelTest {
 protected:
  void SetUp() override {
    // The base comes first, because root, i18n and the other services used below belong to it.
    AdminPanelTest::SetUp();
    ASSERT_TRUE(user.isValid());
    saved_user = Paths::user_data();
    // The user data path is shared by the whole process, so the old value is kept and put back in
    // TearDown.
    Paths::set_user_data(user.path().toStdString());
    ASSERT_TRUE(stub.start());
    generator = std::make_unique<AIGenerator>(net);
    art = std::make_unique<ArtGeneration>(
        ArtGeneration::Links{net, secrets, frames, card_art, i18n.get(), &cards},
        user.path() + "/art_settings.cfg", QString::fromStdString(root + "/data/art_prompts.json"));
    // Every service of the settings points at the stand-in.
    art->settings.api_url = stub.url(GenStub::CLOUD_IMAGES_PATH);
    art->settings.sd_api_url = stub.url(GenStub::LOCAL_TXT2IMG_PATH);
    // The generator has an address of its own besides the one in the settings.
    generator->api_url = art->settings.api_url;
    art->start(generator.get());
    frames.step();
    // The rows' card previews find the art store as the program's cards do.
    CardServices{nullptr, &card_art, &frames}.attach_to(&window);
    // Registers the panel under its usual name with the three art services added, so that open()
    // builds one that can generate.
    scenes.register_screen("AdminPanel", [this] {
      AdminServices s = services();
      s.art = art.get();
      s.generator = generator.get();
      s.card_art = &card_art;
      return new AdminPanel(s);
    });
  }
  void TearDown() override {
    // The base is taken down while the path still points at the temporary folder, so nothing it
    // writes can land in the real one.
    AdminPanelTest::TearDown();
    Paths::set_user_data(saved_user);
  }
  // Opens the panel and clicks the Card Art tab, then lets the list finish.
  AdminPanel* open_art_tab() {
    AdminPanel* panel = open();
    QTabBar* bar = panel->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(ART_TAB).center());
    settle();
    EXPECT_EQ(panel->tabs()->currentIndex(), ART_TAB);
    // The list grows by a few rows a frame and needs steps to finish. The limit of 100 ends the
    // wait if it stops growing, so the test fails instead of hanging.
    for (int i = 0; i < 100 && panel->card_art_tab()->art_entries().size() < panel->current_cards.size(); ++i) {
      frames.step();
      settle();
    }
    return panel;
  }
  // Chooses an image back end in the top bar with the keyboard.
  static void choose_backend(AdminPanel* panel, const char* id) {
    QComboBox* box = panel->backend_box();
    box->setFocus();
    // Searches by the stored id, not the label. Depending on where the box stands, one of the two
    // loops walks to the target and the other does nothing.
    const int target = box->findData(id);
    while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
  }
  // Works through key events, so the field passes through empty and through the partial texts
  // before it holds the final one. Handlers that act on each change see those values too.
  static void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }
  QString art_file(const std::string& id) const { return user.path() + "/arts/" + QString::fromStdString(id) + ".png"; }
  // Gives an empty text when the file cannot be opened, so a test that looks for something missing
  // must first make sure the text is not empty.
  QString settings_text() const {
    QFile f(user.path() + "/art_settings.cfg");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static Dict card(const std::string& id) {
    return Dict{{"id", id}, {"card_name", "Card " + id}, {"faction", "humans"}, {"cost", 1}, {"attack", 1},
                {"health", 1}, {"tier", 1}};
  }

  QTemporaryDir user;
  std::string saved_user;
  GenStub stub;
  QNetworkAccessManager net;
  ArtManager card_art{true};
  std::unique_ptr<AIGenerator> generator;
  // Members are destroyed in reverse order, so this and the generator go before the art store, the
  // network manager and the stub they were built with.
  std::unique_ptr<ArtGeneration> art;
};

TEST_F(AdminArtTest, LocalOnlyWithoutAKeyGeneratesOneCardIntoTheArtFolderWhileBulkRefuses) {
  AdminPanel* panel = open_art_tab();
  choose_backend(panel, "local");
  EXPECT_EQ(panel->status_text(), "Image backend: " + generator->backend_label());
  EXPECT_EQ(art->settings.image_backend, "local");
  ASSERT_FALSE(panel->current_cards.empty());
  const std::string id = panel->current_cards[0].value("id", "");
  AdminCardArtEntry* row = panel->card_art_tab()->art_entry(QString::fromStdString(id));
  ASSERT_NE(row, nullptr);
  // If the picture existed already, finding it afterwards would prove nothing.
  ASSERT_FALSE(QFile::exists(art_file(id)));

  QTest::mouseClick(row->generate_button(), Qt::LeftButton);
  // Busy while the local server works.
  EXPECT_FALSE(row->generate_button()->isEnabled());
  EXPECT_FALSE(row->upload_button()->isEnabled());
  EXPECT_TRUE(row->status().startsWith("Generating via "));
  ASSERT_TRUE(wait_for([&] { return panel->status_text().startsWith("Image ready"); })) << panel->status_text().toStdString();
  EXPECT_EQ(panel->status_text(), QString("Image ready for '%1'.").arg(QString::fromStdString(id)));
  EXPECT_TRUE(row->generate_button()->isEnabled());
  EXPECT_EQ(row->status(), "Saved " + QString::fromStdString(ArtManager::get_art_path(id)));
  // The local server's picture lands in the user art folder as it was made.
  const QImage saved(art_file(id));
  ASSERT_FALSE(saved.isNull());
  // The size is the one asked of the local server, so the picture was stored without scaling or
  // cropping.
  EXPECT_EQ(saved.size(), QSize(AIGenerator::SDXL_PORTRAIT_W, AIGenerator::SDXL_PORTRAIT_H));
  EXPECT_TRUE(card_art.has_local_art(id));
  EXPECT_EQ(stub.requests_to(GenStub::LOCAL_TXT2IMG_PATH).size(), 1);
  // Local must mean local: not even a first attempt may go to the cloud address.
  EXPECT_TRUE(stub.requests_to(GenStub::CLOUD_IMAGES_PATH).isEmpty());

  // Bulk runs always use the cloud service, which has no key.
  for (QPushButton* bulk : {panel->card_art_tab()->generate_missing_button(), panel->card_art_tab()->generate_all_button()}) {
    QTest::mouseClick(bulk, Qt::LeftButton);
    EXPECT_EQ(panel->status_text(), "Set an OpenRouter API key before bulk generation.");
  }
  EXPECT_FALSE(art->is_bulk_active());
}

TEST_F(AdminArtTest, ScreenshotOfTheCardArtTabWithOneGeneratedCard) {
  AdminPanel* panel = open_art_tab();
  choose_backend(panel, "local");
  const std::string id = panel->current_cards[0].value("id", "");
  QTest::mouseClick(panel->card_art_tab()->art_entry(QString::fromStdString(id))->generate_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return panel->status_text().startsWith("Image ready"); }));
  settle();
  save_admin_shots(window, "admin_card_art");
}

TEST_F(AdminArtTest, CloudOnlyWithoutAKeySendsNothing) {
  AdminPanel* panel = open_art_tab();
  choose_backend(panel, "cloud");
  const std::string id = panel->current_cards[0].value("id", "");
  QTest::mouseClick(panel->card_art_tab()->art_entry(QString::fromStdString(id))->generate_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), "Set an API key in the top bar before generating.");
  // Gives a request sent by mistake the time to reach the stub before its list is read.
  settle();
  EXPECT_TRUE(stub.requests().isEmpty());
  EXPECT_TRUE(panel->card_art_tab()->art_entry(QString::fromStdString(id))->generate_button()->isEnabled());
}

TEST_F(AdminArtTest, EitherKeyFieldMirrorsTheOtherAndTheKeyGoesToTheStoreOnly) {
  AdminPanel* panel = open_art_tab();
  struct Case {
    QLineEdit* typed;
    QLineEdit* mirror;
    QString key;
  } cases[] = {{panel->card_art_tab()->art_key_field(), panel->api_key_field(), "k-from-tab"},
               {panel->api_key_field(), panel->card_art_tab()->art_key_field(), "k-from-top-bar"}};
  // Both directions are tried in turn. The second pass starts with the first key still in both
  // fields, so replacing a key is covered as well.
  for (const Case& c : cases) {
    retype(c.typed, c.key);
    EXPECT_EQ(c.mirror->text(), c.key);
    EXPECT_EQ(generator->api_key.key, c.key);
    EXPECT_EQ(art->settings.openrouter_api_key.key, c.key);
    const QString stored_as = ArtSettings::secret_name("cloud", GenerationKey::host_of(art->settings.api_url));
    // The name under which the key is stored is built from the back end and the host of the
    // address, so the lookup derives it the same way.
    EXPECT_EQ(secrets.read(stored_as).value_or(""), c.key);
    // Without this check an unwritten settings file would pass the next line, since an empty text
    // contains no key.
    EXPECT_FALSE(settings_text().isEmpty());
    EXPECT_FALSE(settings_text().contains(c.key));
  }
}

TEST_F(AdminArtTest, ASettingsFileThatCannotBeWrittenIsSaidInTheStatusLine) {
  AdminPanel* panel = open_art_tab();
  // A folder in the file's place: nothing can be written there.
  ASSERT_TRUE(QDir().mkpath(user.path() + "/art_settings.cfg"));
  struct Case {
    QLineEdit* field;
    QString typed, status;
  } cases[] = {
      {panel->card_art_tab()->art_key_field(), "k-1", "The art settings could not be saved; the key holds for this run only."},
      {panel->card_art_tab()->custom_model_field(), "vendor/m", "The art settings could not be saved; the model holds for this run only."},
      {panel->card_art_tab()->sd_url_field(), "http://127.0.0.1:1/sdapi/v1/txt2img",
       "The art settings could not be saved; the local address holds for this run only."},
      {panel->card_art_tab()->sd_checkpoint_field(), "ckpt", "The art settings could not be saved; the checkpoint holds for this run only."},
  };
  // The status line is set again for each field and names the value concerned, so a message left
  // by the field before would not match.
  for (const Case& c : cases) {
    retype(c.field, c.typed);
    EXPECT_EQ(panel->status_text(), c.status);
  }
  EXPECT_EQ(generator->model, "vendor/m");  // the run goes on with the typed values
}

TEST_F(AdminArtTest, ModelAndLocalAddressFieldsKeepAUsableValue) {
  AdminPanel* panel = open_art_tab();
  // Choosing a list entry replaces the custom field's text.
  QComboBox* models = panel->card_art_tab()->model_box();
  models->setFocus();
  QTest::keyClick(models, Qt::Key_Down);
  // One step down from the first entry, so the second model of the list.
  const QString chosen = ArtSettings::openrouter_models()[1];
  EXPECT_EQ(panel->card_art_tab()->custom_model_field()->text(), chosen);
  EXPECT_EQ(generator->model, chosen);
  // Clearing the custom field keeps the last model.
  retype(panel->card_art_tab()->custom_model_field(), "vendor/custom-model");
  EXPECT_EQ(generator->model, "vendor/custom-model");
  retype(panel->card_art_tab()->custom_model_field(), "");
  // An empty model would make requests unusable, so clearing the field is ignored and the last
  // model stays in force.
  EXPECT_EQ(generator->model, "vendor/custom-model");
  EXPECT_EQ(art->settings.openrouter_model, "vendor/custom-model");
  // An emptied local address falls back to the default while the field stays empty.
  retype(panel->card_art_tab()->sd_url_field(), "");
  // The default goes into the settings and the generator but not into the field, where it would
  // get in the way of someone about to type a new address.
  EXPECT_EQ(panel->card_art_tab()->sd_url_field()->text(), "");
  EXPECT_EQ(art->settings.sd_api_url, AIGenerator::DEFAULT_SD_API_URL);
  EXPECT_EQ(generator->sd_api_url, AIGenerator::DEFAULT_SD_API_URL);
  EXPECT_TRUE(settings_text().contains(AIGenerator::DEFAULT_SD_API_URL));
  retype(panel->card_art_tab()->sd_checkpoint_field(), "");
  // Unlike the model and the address, an empty checkpoint is a valid value and is taken over.
  EXPECT_EQ(generator->sd_checkpoint, "");
}

TEST_F(AdminArtTest, BulkRunOverTheCloudWithACancelReportsItsCounts) {
  AdminPanel* panel = open_art_tab();
  panel->current_cards = {card("bulk_a"), card("bulk_b"), card("bulk_c")};
  // Replacing the cards does not touch the list, so it is rebuilt by hand. Three rows fit in the
  // first batch and need no frame.
  panel->card_art_tab()->_rebuild_art_entries();
  retype(panel->card_art_tab()->art_key_field(), "k-cloud");
  QTest::mouseClick(panel->card_art_tab()->generate_all_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), "Starting OpenRouter bulk generation for all cards...");
  ASSERT_TRUE(art->is_bulk_active());
  QTest::mouseClick(panel->card_art_tab()->generate_missing_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), "Bulk generation is already running.");
  ASSERT_TRUE(wait_for([&] {
    // The run may need frames to advance, so the wait steps them while it polls.
    frames.step();
    return panel->card_art_tab()->art_progress_label()->text().startsWith("[1/3]");
  }));
  EXPECT_FALSE(panel->card_art_tab()->art_entry("bulk_a")->generate_button()->isEnabled());
  QTest::mouseClick(panel->card_art_tab()->cancel_bulk_button(), Qt::LeftButton);
  // Cancelling does not break off the request under way; the run ends once that one is answered.
  EXPECT_EQ(panel->card_art_tab()->art_progress_label()->text(), "Cancel requested. Finishing the in-flight request...");
  EXPECT_EQ(panel->status_text(), "Bulk generation cancel requested.");
  ASSERT_TRUE(wait_for([&] {
    frames.step();
    return !art->is_bulk_active();
  }));
  settle();
  const QString finished = panel->card_art_tab()->art_progress_label()->text();
  EXPECT_TRUE(finished.startsWith("Bulk generation finished. Success: ")) << finished.toStdString();
  EXPECT_TRUE(finished.contains("  Failed: "));
  // How many cards succeed depends on when the cancel lands, so the counts are left open. The
  // cancel came during card 1 of 3, so the last card must not have been made.
  EXPECT_FALSE(QFile::exists(art_file("bulk_c")));
  // The list is built again after the run, every row usable.
  for (AdminCardArtEntry* row : panel->card_art_tab()->art_entries()) EXPECT_TRUE(row->generate_button()->isEnabled());
}

TEST_F(AdminArtTest, TheArtListIsBuiltEightRowsAFrameAndANewerRebuildAbandonsTheOlder) {
  AdminPanel* panel = open_art_tab();
  std::vector<Dict> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(card("card_" + std::to_string(i)));
  panel->current_cards = twenty;
  panel->card_art_tab()->_rebuild_art_entries();
  // Twenty rows come as 8 + 8 + 4. The first batch is there before any frame is stepped, and the
  // loading text stays until the last one.
  for (size_t expected : {8u, 16u, 20u}) {
    EXPECT_EQ(panel->card_art_tab()->art_entries().size(), expected);
    EXPECT_EQ(panel->card_art_tab()->art_progress_label()->text(), expected < 20 ? "Loading card art list…" : "Idle.");
    frames.step();
    settle();
  }
  EXPECT_EQ(panel->card_art_tab()->art_entries().size(), 20u);

  // A bulk progress message that replaces the loading text stays at the end.
  panel->card_art_tab()->_rebuild_art_entries();
  Q_EMIT art->bulk_progress(1, 3, "card_19", "Generating card_19");
  for (int i = 0; i < 3; ++i) frames.step();
  EXPECT_EQ(panel->card_art_tab()->art_entries().size(), 20u);
  // The finished list writes "Idle." over its own loading text alone, so a message from a run that
  // began meanwhile is not lost.
  EXPECT_EQ(panel->card_art_tab()->art_progress_label()->text(), "[1/3] Generating card_19");

  // A second rebuild halfway through the first: only the second list remains.
  panel->card_art_tab()->_rebuild_art_entries();
  // Stops the first list at 16 of 20, so it still has rows waiting when the next rebuild starts.
  frames.step();
  panel->current_cards = {card("only_a"), card("dup"), card("dup"), Dict{{"card_name", "No id"}}};
  panel->card_art_tab()->_rebuild_art_entries();
  // More frames than either list needs, so a rebuild that was still alive would have added its
  // last four rows by now.
  for (int i = 0; i < 5; ++i) frames.step();
  settle();
  const auto rows = panel->card_art_tab()->art_entries();
  // Repeated and missing ids still get a row each, so the list matches the records one to one.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]->name_text(), "Card only_a  [only_a]");
  // Of two equal ids the later row gets the updates.
  panel->card_art_tab()->_set_art_entry_status("dup", "news");
  panel->card_art_tab()->_set_art_entry_busy("dup", true);
  EXPECT_NE(rows[1]->status(), "news");
  EXPECT_TRUE(rows[1]->generate_button()->isEnabled());
  EXPECT_EQ(rows[2]->status(), "news");
  EXPECT_FALSE(rows[2]->generate_button()->isEnabled());
  // A record without an id: its row says so and its buttons ask nothing.
  EXPECT_EQ(rows[3]->status(), "No card id.");
  const QString before = panel->status_text();
  QTest::mouseClick(rows[3]->generate_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), before);
  EXPECT_EQ(rows[0]->status(), QString("No image yet. Generate or upload a %1 PNG.").arg(ArtManager::get_required_size_label()));
}

TEST_F(AdminArtTest, EditingTheSelectedCardSetsItsArtRowUpAgain) {
  AdminPanel* panel = open_art_tab();
  const std::string id = panel->current_cards[2].value("id", "");
  AdminCardArtEntry* row = panel->card_art_tab()->art_entry(QString::fromStdString(id));
  ASSERT_NE(row, nullptr);
  panel->cards_tab()->select_card(2);
  retype(panel->cards_tab()->text_editor()->name_field(), "Renamed Card");
  // The row found before the edit is read again here: it is set up anew in place, not replaced,
  // and so keeps its position in the list.
  EXPECT_EQ(row->name_text(), QString("Renamed Card  [%1]").arg(QString::fromStdString(id)));
}

TEST_F(AdminArtTest, AutoBackEndShowsTheFallbackBeforeTheLocalResult) {
  // The cloud refuses with a 402 while the local address is left unscripted, so the automatic
  // choice has somewhere to go.
  stub.script(GenStub::CLOUD_IMAGES_PATH, GenStub::json(402, R"({"error":{"message":"No credits."}})"));
  AdminPanel* panel = open_art_tab();
  choose_backend(panel, "auto");
  retype(panel->card_art_tab()->art_key_field(), "k-cloud");
  std::vector<QString> seen;
  std::vector<QString> card_status;
  // Slots run in the order they were connected, and the panel connected its own when it was built.
  // The texts read here are therefore those it has just set; after the wait they would be gone
  // under "Image ready".
  QObject::connect(generator.get(), &AIGenerator::generation_fallback, [&](const QString&) {
    seen.push_back(panel->status_text());
    card_status.push_back(panel->cards_tab()->card_art_status()->text());
  });
  const std::string id = panel->current_cards[0].value("id", "");
  QTest::mouseClick(panel->card_art_tab()->art_entry(QString::fromStdString(id))->generate_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return panel->status_text().startsWith("Image ready"); })) << panel->status_text().toStdString();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].startsWith("Cloud refused")) << seen[0].toStdString();
  // The Cards tab's art status says it too.
  EXPECT_EQ(card_status[0], seen[0]);
  EXPECT_TRUE(QFile::exists(art_file(id)));
}

// A hero portrait made while the cloud refuses: the Heroes tab's art status
// shows the fallback while the local server works, then the portrait.
TEST_F(AdminArtTest, AHeroPortraitShowsTheFallbackOnTheHeroesTab) {
  stub.script(GenStub::CLOUD_IMAGES_PATH, GenStub::json(402, R"({"error":{"message":"No credits."}})"));
  AdminPanel* panel = open();
  choose_backend(panel, "auto");
  retype(panel->api_key_field(), "k-cloud");
  QTabBar* bar = panel->tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
  QListWidget* heroes = panel->heroes_tab()->hero_list();
  QTest::mouseClick(heroes->viewport(), Qt::LeftButton, {}, heroes->visualItemRect(heroes->item(0)).center());
  std::vector<QString> seen;
  // Pairs the signal's message with the label at that moment, since the label is overwritten once
  // the portrait arrives.
  QObject::connect(generator.get(), &AIGenerator::generation_fallback,
                   [&](const QString& message) { seen.push_back(message + "|" + panel->heroes_tab()->hero_art_status()->text()); });
  QTest::mouseClick(panel->heroes_tab()->hero_generate_button(), Qt::LeftButton);
  // Waits for the flag instead of a status text, so a failed portrait ends the wait as well and
  // shows up in the checks below.
  ASSERT_TRUE(wait_for([&] { return !panel->heroes_tab()->generating_hero_portrait(); })) << panel->status_text().toStdString();
  ASSERT_EQ(seen.size(), 1u);
  const QString message = seen[0].section('|', 0, 0);
  EXPECT_TRUE(message.startsWith("Cloud refused")) << message.toStdString();
  // Takes everything after the first bar, which is the label's text, and expects it to be the
  // message word for word.
  EXPECT_EQ(seen[0].section('|', 1), message);
  EXPECT_TRUE(panel->heroes_tab()->hero_art_status()->text().startsWith("Portrait on disk: user://arts/heroes/"))
      << panel->heroes_tab()->hero_art_status()->text().toStdString();
}

}  // namespace
