// The UI Assets tab driven as a person would: its rows by category, images
// and sounds generated through the stand-in services or loaded from files
// into the user art folder, the asset table written after each change, and
// the card-face flags and feedback link of data/ui_settings.json.
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "../../services/app/journal_player.h"
#include "../../tools/devserver/event_wait.h"
#include "admin_shots.h"
#include "admin_test_env.h"
#include "core/paths.h"
#include "gen_stub.h"
#include "model/data/status_catalog.h"
#include "screens/admin/ui_asset_editor_row.h"
#include "services/app/audio_manager.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/ui_asset_manager.h"
#include "services/app/ui_settings.h"
#include "screens/admin/admin_ui_assets_tab.h"

namespace {

// Position of the tab in the panel's tab bar, counted from 0. open_assets_tab clicks the tab at
// this position, so a tab inserted before it means changing this number, and also the 6 used for
// the Game Rules tab in Screenshots.
constexpr int UI_ASSETS_TAB = 5;

class AdminUIAssetsTest : public AdminPanelTest {
 protected:
  void SetUp() override {
    AdminPanelTest::SetUp();
    ASSERT_TRUE(user.isValid());
    // The user data path is shared by the whole process, so the old value is kept before it is
    // replaced and TearDown can put it back.
    saved_user = Paths::user_data();
    Paths::set_user_data(user.path().toStdString());
    ASSERT_TRUE(stub.start());
    generator = std::make_unique<AIGenerator>(net);
    generator->api_url = stub.url(GenStub::CLOUD_IMAGES_PATH);
    generator->sd_api_url = stub.url(GenStub::LOCAL_TXT2IMG_PATH);
    generator->audio_api_url = stub.url(GenStub::AUDIO_PATH);
    // Set before start(), so players made from then on are JournalPlayers. They share one list,
    // which is how tests see what was played and how often.
    audio.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    audio.set_assets(&assets);
    audio.start();
    // A table with no files yet; a test that needs some writes its own.
    ASSERT_TRUE(FileIO::write_atomic(file(UIAssetManager::CONFIG_PATH), "{}\n"));
    // The lambda runs each time the screen is opened, not here, and takes a fresh copy of the base
    // services before adding the three this tab needs. The panel gets plain pointers; the fixture
    // keeps ownership.
    scenes.register_screen("AdminPanel", [this] {
      AdminServices s = services();
      s.generator = generator.get();
      s.ui_assets = &assets;
      s.audio = &audio;
      return new AdminPanel(s);
    });
  }
  // The base is torn down while user data still points at the temporary folder. Without the second
  // step, later tests in the same process would be left with the path of a folder that is deleted
  // with the fixture.
  void TearDown() override {
    AdminPanelTest::TearDown();
    Paths::set_user_data(saved_user);
  }
  // The asset table as the program reads it at start, then the panel on its UI Assets tab.
  AdminPanel* open_assets_tab() {
    // Reads the table before the panel exists, so a test that wants its own entries has to write
    // the file before it calls this helper.
    assets.load_config();
    AdminPanel* panel = open();
    QTabBar* bar = panel->tabs()->tabBar();
    // A real click at the middle of the tab, not a call to setCurrentIndex. The check of the index
    // afterwards catches a tab bar whose order has changed.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(UI_ASSETS_TAB).center());
    settle();
    EXPECT_EQ(panel->tabs()->currentIndex(), UI_ASSETS_TAB);
    return panel;
  }
  // Replaces the prompt by keyboard. The old text is selected and deleted first because badge rows
  // start with a prompt, and typing alone would add to it.
  static void type_prompt(UIAssetEditorRow* row, const QString& text) {
    QLineEdit* field = row->prompt_field();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }
  Dict table_on_disk() const {
    Dict d;
    // Text that does not parse gives a new empty Dict and not whatever the parser had filled in by
    // then.
    return parse_dict(read(UIAssetManager::CONFIG_PATH), d) ? d : Dict();
  }
  Dict settings_on_disk() const {
    Dict d;
    return parse_dict(read(UISettings::CONFIG_PATH), d) ? d : Dict();
  }
  QString user_file(const QString& relative) const { return user.path() + "/" + relative; }

  // Members are destroyed in reverse order, so the order here matters: the folder goes last, the
  // generator goes before the network manager it was built with, and the audio manager goes before
  // the list its players write to and the assets it was given.
  QTemporaryDir user;
  std::string saved_user;
  GenStub stub;
  QNetworkAccessManager net;
  std::unique_ptr<AIGenerator> generator;
  UIAssetManager assets;
  std::vector<std::string> played;
  AudioManager audio;
};

TEST_F(AdminUIAssetsTest, TheRowsFollowTheCategoriesWithOneRowPerBadgeAndSoundRowsForMusicAndEffects) {
  AdminPanel* panel = open_assets_tab();
  std::vector<QString> keys;
  for (UIAssetEditorRow* row : panel->ui_assets_tab()->ui_asset_rows()) keys.push_back(row->asset_key());
  // One term for each category that has asset rows; the badge term follows StatusCatalog, so a new
  // status needs no change here. A row added to another category does.
  ASSERT_EQ(keys.size(), 4 + 6 + 9 + 5 + StatusCatalog::ORDER.size() + 3 + 4 + 4 + 13 + 9);
  EXPECT_EQ(keys.front(), "bg_main_menu");
  // The first emblem comes after 4 backgrounds and 6 icons, so at index 10. The first badge
  // follows 4 + 6 + 9 + 5 rows, so at index 24.
  EXPECT_EQ(keys[10], "faction_humans");
  EXPECT_EQ(keys[24], QString::fromStdString(StatusCatalog::asset_key(StatusCatalog::ORDER.front())));
  EXPECT_EQ(keys.back(), "sfx_defeat");
  // The categories' titles, the card-face section first.
  QStringList titles;
  for (QLabel* l : panel->findChildren<QLabel*>("UIAssetCategoryTitle")) titles << l->text();
  // Eleven titles for ten groups of rows: "Card face" heads the section with the flags and has no
  // asset row of its own.
  EXPECT_EQ(titles, QStringList({"Card face", "Backgrounds", "Icons", "Faction Emblems", "League Icons",
                                 "Card Ability Icons", "Card Stat Badges", "Buttons", "Play Mode Cards", "Music (BGM)",
                                 "System SFX"}));
  UIAssetEditorRow* poison = panel->ui_assets_tab()->ui_asset_row("icon_status_poison");
  ASSERT_NE(poison, nullptr);
  // The id is shown behind the translated name, so the row can be matched to its key in any
  // interface language.
  EXPECT_EQ(poison->name_label()->text(), QString::fromStdString(StatusCatalog::display_name(i18n.get(), "poison")) + " (poison)");

  // Sound keys show the sound status instead of a preview.
  for (const char* key : {"bgm_story", "sfx_ui_hover", "sfx_error", "sfx_defeat"}) {
    UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row(key);
    ASSERT_NE(row, nullptr) << key;
    EXPECT_TRUE(row->is_audio_asset()) << key;
    EXPECT_TRUE(row->sound_status()->isVisible()) << key;
    EXPECT_FALSE(row->preview()->isVisible()) << key;
    EXPECT_EQ(row->sound_status()->text(), "No audio yet") << key;
    EXPECT_EQ(row->generate_button()->text(), "Gen Audio") << key;
    EXPECT_EQ(row->prompt_field()->placeholderText(), "AI prompt for this SFX / BGM...") << key;
  }
  UIAssetEditorRow* bg = panel->ui_assets_tab()->ui_asset_row("bg_tavern");
  EXPECT_FALSE(bg->is_audio_asset());
  EXPECT_TRUE(bg->preview()->isVisible());
  EXPECT_EQ(bg->generate_button()->text(), "Gen");
  // The load dialog asks for the row's kind of file.
  QTest::mouseClick(panel->ui_assets_tab()->ui_asset_row("sfx_error")->load_button(), Qt::LeftButton);
  // The click returns while the dialog is still open, which is what lets the test read its title
  // and filters and close it itself.
  QFileDialog* dialog = panel->ui_assets_tab()->ui_asset_row("sfx_error")->load_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Load UI Audio");
  EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.wav"));
  dialog->close();
  QTest::mouseClick(bg->load_button(), Qt::LeftButton);
  ASSERT_NE(bg->load_dialog(), nullptr);
  EXPECT_EQ(bg->load_dialog()->windowTitle(), "Load UI Asset Image");
  EXPECT_TRUE(bg->load_dialog()->nameFilters().join(' ').contains("*.webp"));
  bg->load_dialog()->close();
}

// Size and prompt prefix by key, seen in the cloud request each row sends.
TEST_F(AdminUIAssetsTest, EachKeyGeneratesAtItsSizeWithItsPromptPrefix) {
  // The back end is fixed to the cloud so that each row's request arrives at one stub path,
  // whatever the automatic choice would be.
  generator->image_backend = AIGenerator::ImageBackend::CLOUD;
  // The key is stored together with the host it belongs to, taken from the address the generator
  // will call.
  generator->api_key = {"sk-test", GenerationKey::host_of(generator->api_url)};
  AdminPanel* panel = open_assets_tab();
  struct Case {
    const char* key;
    QSize size;
    QString prefix;
  };
  const QString status_prefix =
      "Dark fantasy card game ability badge icon: one bold, simple symbol that stays readable at 16 pixels, centered, "
      "high contrast, isolated on solid black background, no text, no letters, no frame. The ability: ";
  // One case for each rule that picks a prefix or size. Near names differ: "icon_gold" gets the
  // "UI icon" prefix, "defender_shield" the "UI element" one. For "btn_freeze", 128x128 is only
  // wording inside the prompt; its target size is 512x512 like most others.
  const Case cases[] = {
      {"bg_tavern", {1024, 576}, "Dark fantasy game UI background: "},
      {"icon_status_poison", {256, 256}, status_prefix},
      {"icon_league_gold", {512, 512},
       "Dark fantasy card game ranked league icon, gold rank badge, ornate golden metal, isolated on solid black "
       "background, game icon, clear silhouette: "},
      {"defender_shield", {512, 512}, "Dark fantasy game UI element: "},
      {"faction_elves", {512, 512}, "Dark fantasy game UI element: "},
      {"ui_mode_br", {512, 512}, "Dark fantasy game UI element: "},
      {"icon_gold", {512, 512}, "Dark fantasy game UI icon: "},
      {"icon_card_attack", {512, 512},
       "Dark fantasy card game attack/sword badge icon, circular medallion, transparent background, game UI asset: "},
      {"btn_freeze", {512, 512},
       "Small square game UI button icon, 128x128, centered symbol only, no text, no letters, transparent background, "
       "fits a 40px HUD button: "},
  };
  // The stub keeps requests from the whole test, so the expected count grows with each case. An
  // exact match shows that a click sends one request and no more.
  int sent = 0;
  for (const Case& c : cases) {
    UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row(c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(row->get_target_dimensions(), c.size) << c.key;
    type_prompt(row, "a lantern");
    QTest::mouseClick(row->generate_button(), Qt::LeftButton);
    ++sent;
    // The answer comes through the event loop; waiting for the row to finish also keeps the next
    // case from overlapping with this one.
    ASSERT_TRUE(wait_for([&] { return !row->busy(); })) << c.key;
    const auto requests = stub.requests_to(GenStub::CLOUD_IMAGES_PATH);
    ASSERT_EQ(requests.size(), sent) << c.key;
    Dict body;
    ASSERT_TRUE(parse_dict(requests.back().body.toStdString(), body)) << c.key;
    // Prefix and typed text must stand next to each other, for example "Dark fantasy game UI
    // background: a lantern". The search covers the whole body, so the field that carries the
    // prompt is left open.
    EXPECT_NE(body.dump().find((c.prefix + "a lantern").toStdString()), std::string::npos) << c.key << body.dump();
  }
}

TEST_F(AdminUIAssetsTest, BadgeRowsStartWithTheEnglishNameOrTheIdAsWordsAndTheDescription) {
  // Three states are prepared before the panel is built: poison keeps its name and description,
  // cannot_attack loses its name, legion loses both.
  i18n->set_text("en", "keyword.cannot_attack.name", "");
  i18n->set_text("en", "keyword.legion.name", "");
  i18n->set_text("en", "keyword.legion.desc", "");
  const std::string poison_desc = i18n->get_text_in("en", "keyword.poison.desc");
  const std::string cannot_desc = i18n->get_text_in("en", "keyword.cannot_attack.desc");
  // With an empty description the expected prompts would end after the dash, and a row that forgot
  // the description would pass.
  ASSERT_FALSE(poison_desc.empty());
  ASSERT_FALSE(cannot_desc.empty());
  AdminPanel* panel = open_assets_tab();
  // A missing name is made from the id: "cannot_attack" becomes "Cannot Attack". The dash stays
  // even when nothing follows it, so legion gives "Legion — ".
  const std::pair<const char*, QString> cases[] = {
      {"icon_status_poison", QString::fromStdString(i18n->get_text_in("en", "keyword.poison.name") + " — " + poison_desc)},
      {"icon_status_cannot_attack", QString::fromStdString("Cannot Attack — " + cannot_desc)},
      {"icon_status_legion", "Legion — "},
  };
  for (const auto& [key, prompt] : cases) {
    UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row(key);
    ASSERT_NE(row, nullptr) << key;
    EXPECT_EQ(row->prompt_field()->text(), prompt) << key;
  }
  // Rows outside the badges start blank; icon_gold stands for them here.
  EXPECT_TRUE(panel->ui_assets_tab()->ui_asset_row("icon_gold")->prompt_field()->text().isEmpty());
}

TEST_F(AdminUIAssetsTest, ABlankPromptSendsNothingAndSaysWhy) {
  // The local back end is chosen so that no key is asked for, and the blank prompt is what stops
  // the click.
  generator->image_backend = AIGenerator::ImageBackend::LOCAL;
  AdminPanel* panel = open_assets_tab();
  UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row("bg_combat");
  type_prompt(row, "   ");
  QTest::mouseClick(row->generate_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), "UIAssetEditorRow: prompt is empty for 'bg_combat'.");
  EXPECT_FALSE(row->busy());
  // Gives a request that was wrongly queued the time to reach the stub before the list is checked.
  settle();
  EXPECT_TRUE(stub.requests().isEmpty());
}

// The automatic back end without a key: an image row goes to the local
// server and lands in the user art folder; a sound row stops at the key.
TEST_F(AdminUIAssetsTest, TheAutomaticBackendWithoutAKeyMakesImagesLocallyWhileSoundsStop) {
  // Makes sure the default is still the automatic choice, since the test sets no back end itself.
  ASSERT_EQ(generator->image_backend, AIGenerator::ImageBackend::AUTO);
  // Both keys have no row in this tab. They are written before the panel opens so that the save
  // further down has something to lose.
  ASSERT_TRUE(FileIO::write_atomic(file(UIAssetManager::CONFIG_PATH),
                                   "{\n\t\"element_fire\": \"assets/images/ui/element_fire.png\",\n"
                                   "\t\"icon_tavern_general\": \"assets/images/ui/tavern.png\"\n}\n"));
  AdminPanel* panel = open_assets_tab();
  QSignalSpy updated(&assets, &UIAssetManager::assets_updated);
  UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row("bg_tavern");
  type_prompt(row, "a smoky tavern hall");
  QTest::mouseClick(row->generate_button(), Qt::LeftButton);
  // Checked before any waiting, so the row must lock its two buttons within the click itself;
  // otherwise a second click could start another run.
  EXPECT_TRUE(row->busy());
  EXPECT_FALSE(row->generate_button()->isEnabled());
  EXPECT_FALSE(row->load_button()->isEnabled());
  // Other rows stay usable.
  EXPECT_TRUE(panel->ui_assets_tab()->ui_asset_row("bg_combat")->generate_button()->isEnabled());
  ASSERT_TRUE(wait_for([&] { return !row->busy(); })) << panel->status_text().toStdString();
  EXPECT_TRUE(row->generate_button()->isEnabled());
  EXPECT_EQ(stub.requests_to(GenStub::LOCAL_TXT2IMG_PATH).size(), 1);
  EXPECT_TRUE(stub.requests_to(GenStub::CLOUD_IMAGES_PATH).isEmpty());
  const std::string stored = "user://arts/ui/bg_tavern.png";
  EXPECT_TRUE(QImage(user_file("arts/ui/bg_tavern.png")).width() > 0);
  EXPECT_EQ(assets.asset_paths["bg_tavern"], stored);
  EXPECT_EQ(panel->status_text(), QString("Saved 'bg_tavern' as %1.").arg(QString::fromStdString(stored)));
  // One image, one signal: whoever listens reloads once for each change.
  EXPECT_EQ(updated.count(), 1);
  // The preview shows the new picture, and the table keeps the keys this tab has no rows for.
  ASSERT_FALSE(row->preview()->pixmap().isNull());
  EXPECT_GT(row->preview()->pixmap().width(), 4);
  // Read back from disk and not from memory, to show that saving one row wrote out the whole table
  // and not just the keys with rows.
  const Dict table = table_on_disk();
  EXPECT_EQ(dict_str(table, "bg_tavern", ""), stored);
  EXPECT_EQ(dict_str(table, "icon_tavern_general", ""), "assets/images/ui/tavern.png");
  EXPECT_EQ(dict_str(table, "element_fire", ""), "assets/images/ui/element_fire.png");

  // A second image never overwrites the first.
  QTest::mouseClick(row->generate_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !row->busy(); }));
  // The name is taken from the key, and when that file exists a number is added: bg_tavern.png,
  // then bg_tavern_2.png. The table points at the newer file while the older one stays.
  EXPECT_EQ(assets.asset_paths["bg_tavern"], "user://arts/ui/bg_tavern_2.png");
  EXPECT_TRUE(QFile::exists(user_file("arts/ui/bg_tavern.png")));

  UIAssetEditorRow* sound = panel->ui_assets_tab()->ui_asset_row("sfx_error");
  type_prompt(sound, "a dull clank");
  QTest::mouseClick(sound->generate_button(), Qt::LeftButton);
  // For sounds the missing key stops the click at once: the message is there without waiting, the
  // row never becomes busy and no audio request is sent.
  EXPECT_EQ(panel->status_text(), "UIAssetEditorRow: API key is empty. Set it in the Admin top bar.");
  EXPECT_FALSE(sound->busy());
  EXPECT_TRUE(stub.requests_to(GenStub::AUDIO_PATH).isEmpty());
  EXPECT_EQ(sound->sound_status()->text(), "No audio yet");
}

TEST_F(AdminUIAssetsTest, AGeneratedSoundIsStoredAsMp3PointedAtAndPlayedOnce) {
  // Pictures and sounds have a key each, bound to the host of their own address, so both are set.
  generator->api_key = {"sk-test", GenerationKey::host_of(generator->api_url)};
  generator->audio_api_key = {"audio-key", GenerationKey::host_of(generator->audio_api_url)};
  AdminPanel* panel = open_assets_tab();
  UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row("sfx_victory");
  type_prompt(row, "a short fanfare");
  QTest::mouseClick(row->generate_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !row->busy(); })) << panel->status_text().toStdString();
  ASSERT_EQ(stub.requests_to(GenStub::AUDIO_PATH).size(), 1);
  // Sounds get a prefix as well, put directly before what was typed.
  EXPECT_NE(stub.requests_to(GenStub::AUDIO_PATH).front().body.indexOf("Dark fantasy card game UI sound effect: a short fanfare"),
            -1);
  EXPECT_EQ(assets.asset_paths["sfx_victory"], "user://arts/audio_ui/sfx_victory.mp3");
  EXPECT_TRUE(QFileInfo(user_file("arts/audio_ui/sfx_victory.mp3")).size() > 0);
  EXPECT_EQ(row->sound_status()->text(), "Generated: sfx_victory.mp3");
  // Comparing the whole list means that a second playback, or any other sound made while the panel
  // was used, fails here.
  EXPECT_EQ(played, std::vector<std::string>{"sfx_victory.mp3"});
  EXPECT_EQ(dict_str(table_on_disk(), "sfx_victory", ""), "user://arts/audio_ui/sfx_victory.mp3");
}

TEST_F(AdminUIAssetsTest, AFailedGenerationLeavesTheTableAndPreviewAndSaysSoInTheStatusLine) {
  // The local back end is fixed because the failing answer is scripted for that path only.
  generator->image_backend = AIGenerator::ImageBackend::LOCAL;
  stub.script(GenStub::LOCAL_TXT2IMG_PATH, GenStub::Answer{500, {}, "{\"error\":\"out of memory\"}"});
  AdminPanel* panel = open_assets_tab();
  const Dict before = table_on_disk();
  UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row("bg_world_map");
  type_prompt(row, "a map");
  QTest::mouseClick(row->generate_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !row->busy(); }));
  EXPECT_TRUE(panel->status_text().startsWith("UIAssetEditorRow: generation failed for 'bg_world_map'."))
      << panel->status_text().toStdString();
  // The text must be longer than the fixed sentence, so some reason has to follow it; its wording
  // is left open.
  EXPECT_GT(panel->status_text().size(), QString("UIAssetEditorRow: generation failed for 'bg_world_map'.").size());
  // Neither the table in memory nor the file may point at a picture that was never made, and the
  // row must be ready for another try.
  EXPECT_EQ(assets.asset_paths["bg_world_map"], "");
  EXPECT_EQ(table_on_disk(), before);
  EXPECT_TRUE(row->generate_button()->isEnabled());
}

TEST_F(AdminUIAssetsTest, ALoadedJpegIsStoredAsPngAtItsOwnSize) {
  AdminPanel* panel = open_assets_tab();
  const QString picked = user.path() + "/picked.jpg";
  QImage jpeg(300, 200, QImage::Format_RGB32);
  jpeg.fill(Qt::darkGreen);
  ASSERT_TRUE(jpeg.save(picked, "JPG"));
  UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row("bg_combat");
  QTest::mouseClick(row->load_button(), Qt::LeftButton);
  ASSERT_NE(row->load_dialog(), nullptr);
  // Emitting the dialog's own signal stands in for a person picking the file, so the link between
  // dialog and import is covered too.
  Q_EMIT row->load_dialog()->fileSelected(picked);
  row->load_dialog()->close();
  const QString stored = user_file("arts/ui/bg_combat.png");
  QFile png(stored);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  // The content is converted and not just given a new ending: the file must begin with the PNG
  // signature.
  EXPECT_TRUE(png.read(8).startsWith("\x89PNG"));
  EXPECT_EQ(QImage(stored).size(), QSize(300, 200));
  EXPECT_EQ(assets.asset_paths["bg_combat"], "user://arts/ui/bg_combat.png");
  EXPECT_EQ(dict_str(table_on_disk(), "bg_combat", ""), "user://arts/ui/bg_combat.png");
  // The preview is scaled to a width of 128 with its proportions kept: 200 * 128 / 300 = 85.33, so
  // 85 high. The stored file keeps 300 x 200.
  EXPECT_EQ(row->preview()->pixmap().size(), QSize(128, 85));
}

TEST_F(AdminUIAssetsTest, AWavInCapitalsBecomesAWavFileThatPlaysWhileAnOlderMp3StaysOnDisk) {
  AdminPanel* panel = open_assets_tab();
  ASSERT_TRUE(QDir().mkpath(user_file("arts/audio_ui")));
  ASSERT_TRUE(FileIO::write_atomic(user_file("arts/audio_ui/sfx_error.mp3").toStdString(), "older mp3"));
  // Put straight into the table in memory, so the row starts out pointing at the older sound.
  assets.asset_paths["sfx_error"] = "user://arts/audio_ui/sfx_error.mp3";
  const QString picked = user.path() + "/DENY.WAV";
  ASSERT_TRUE(FileIO::write_atomic(picked.toStdString(), "RIFF....WAVEfmt "));
  UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row("sfx_error");
  row->import_file(picked);
  // The name comes from the asset key and not from "DENY", and the ending is written in small
  // letters. The existing sfx_error.mp3 does not force a number, because its ending differs.
  EXPECT_EQ(assets.asset_paths["sfx_error"], "user://arts/audio_ui/sfx_error.wav");
  // Sounds are copied byte for byte; this short text is no playable sound, yet it is accepted and
  // arrives unchanged.
  EXPECT_EQ(FileIO::read(user_file("arts/audio_ui/sfx_error.wav").toStdString()).data, "RIFF....WAVEfmt ");
  EXPECT_EQ(FileIO::read(user_file("arts/audio_ui/sfx_error.mp3").toStdString()).data, "older mp3");
  // "Loaded:" marks a file that was picked, where a generated one says "Generated:".
  EXPECT_EQ(row->sound_status()->text(), "Loaded: sfx_error.wav");
  EXPECT_EQ(played, std::vector<std::string>{"sfx_error.wav"});
  EXPECT_EQ(dict_str(table_on_disk(), "sfx_error", ""), "user://arts/audio_ui/sfx_error.wav");
  // Loaded again: a new name, the first file kept.
  row->import_file(picked);
  // The table already names sfx_error.wav at this point; the second load still takes the next free
  // name and leaves that file alone.
  EXPECT_EQ(assets.asset_paths["sfx_error"], "user://arts/audio_ui/sfx_error_2.wav");
  EXPECT_TRUE(QFile::exists(user_file("arts/audio_ui/sfx_error.wav")));
}

// Every refusal of a load is a status line, and the table stays as it was.
TEST_F(AdminUIAssetsTest, ALoadThatFailsSaysWhyAndChangesNothing) {
  AdminPanel* panel = open_assets_tab();
  // Has the ending of a picture but not the content, so the refusal must come from reading the
  // image and not from the file name.
  const QString not_a_picture = user.path() + "/notes.png";
  ASSERT_TRUE(FileIO::write_atomic(not_a_picture.toStdString(), "not a picture"));
  const QString empty_sound = user.path() + "/empty.ogg";
  ASSERT_TRUE(FileIO::write_atomic(empty_sound.toStdString(), ""));
  // Never created, so this case takes the "not found" branch, while the file of zero bytes above
  // takes the "empty" one.
  const QString missing = user.path() + "/missing.ogg";
  struct Case {
    const char* key;
    QString picked;
    QString status;
  };
  const Case cases[] = {
      {"icon_gold", not_a_picture, QString("UIAssetEditorRow: failed to load image from '%1'.").arg(not_a_picture)},
      {"sfx_buy_card", empty_sound, QString("UIAssetEditorRow: empty audio file '%1'.").arg(empty_sound)},
      {"sfx_buy_card", missing, QString("UIAssetEditorRow: audio file not found: '%1'.").arg(missing)},
  };
  // Taken once before the loop and compared once after it, so it covers all three refusals
  // together.
  const Dict before = table_on_disk();
  for (const Case& c : cases) {
    panel->ui_assets_tab()->ui_asset_row(c.key)->import_file(c.picked);
    EXPECT_EQ(panel->status_text(), c.status) << c.key;
    EXPECT_EQ(assets.asset_paths[c.key], "") << c.key;
  }
  EXPECT_EQ(table_on_disk(), before);
  EXPECT_TRUE(played.empty());
}

// Mend: an asset table or settings file that cannot be written is named in
// the status line; the new state holds for the run.
TEST_F(AdminUIAssetsTest, WritesThatFailAreNamedInTheStatusLine) {
  // The panel opens while both paths can still be written; the folders are put there afterwards,
  // so only saving fails and not loading.
  AdminPanel* panel = open_assets_tab();
  // A folder where each file should be: the atomic rename cannot replace it.
  std::filesystem::remove(file(UIAssetManager::CONFIG_PATH));
  std::filesystem::remove(file(UISettings::CONFIG_PATH));
  // mkpath can only make a folder here because the file of that name has just been removed.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file(UIAssetManager::CONFIG_PATH))));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file(UISettings::CONFIG_PATH))));
  const QString picked = user.path() + "/icon.png";
  QImage icon(64, 64, QImage::Format_ARGB32);
  icon.fill(Qt::yellow);
  ASSERT_TRUE(icon.save(picked));
  panel->ui_assets_tab()->ui_asset_row("icon_xp")->import_file(picked);
  EXPECT_TRUE(panel->status_text().startsWith("UIAssetEditorRow: the asset table data/ui_assets.json could not be written"))
      << panel->status_text().toStdString();
  // The picture is stored and used although the table could not be saved: memory is updated first
  // and is not rolled back.
  EXPECT_EQ(assets.asset_paths["icon_xp"], "user://arts/ui/icon_xp.png");

  auto* face = panel->findChild<QCheckBox*>("CardFaceAbilityChips");
  ASSERT_NE(face, nullptr);
  face->click();
  EXPECT_EQ(panel->status_text(),
            "UISettings: data/ui_settings.json could not be written; the change holds for this run only.");
  // The setting in memory follows the tick even though the write failed, as the message says.
  EXPECT_EQ(ui_settings.card_face_ability_chips(), face->isChecked());
  QLineEdit* link = panel->ui_assets_tab()->feedback_url_field();
  link->setFocus();
  QTest::keyClicks(link, "https://example.org/bugs");
  // The same message is already on display from the tick box. Without clearing it, the last check
  // would pass even if the link reported nothing.
  panel->findChild<QLabel*>("AdminStatus")->setText("");
  QTest::keyClick(link, Qt::Key_Return);
  EXPECT_EQ(panel->status_text(),
            "UISettings: data/ui_settings.json could not be written; the change holds for this run only.");
}

TEST_F(AdminUIAssetsTest, TheCardFaceFlagsAndFeedbackLinkAreWrittenAtOnce) {
  // Holds one flag and the link and leaves out the other two flags, so that defaults and stored
  // values can be told apart.
  ASSERT_TRUE(FileIO::write_atomic(file(UISettings::CONFIG_PATH),
                                   "{\"card_face_ability_chips\": true, \"feedback_url\": \"https://old.example/\"}"));
  AdminPanel* panel = open_assets_tab();
  auto* face = panel->findChild<QCheckBox*>("CardFaceAbilityChips");
  auto* preview = panel->findChild<QCheckBox*>("CardPreviewAbilityChips");
  auto* story = panel->findChild<QCheckBox*>("StoryVoice");
  ASSERT_TRUE(face && preview && story);
  // Shown from the file (defaults for what it lacks) without writing it.
  EXPECT_TRUE(face->isChecked());
  // The two flags the file lacks have different defaults: preview chips on, story voice off.
  EXPECT_TRUE(preview->isChecked());
  EXPECT_FALSE(story->isChecked());
  // Opening the tab must not fill the defaults into the file; that happens with the first change
  // below.
  EXPECT_FALSE(settings_on_disk().contains("story_voice"));
  EXPECT_EQ(panel->ui_assets_tab()->feedback_url_field()->text(), "https://old.example/");

  // The keyboard's space bar ticks it as a click would.
  preview->setFocus();
  QTest::keyClick(preview, Qt::Key_Space);
  EXPECT_FALSE(preview->isChecked());
  Dict written = settings_on_disk();
  // One tick writes all four settings, the untouched defaults included, and keeps the link that
  // was there.
  EXPECT_EQ(written, Dict({{"card_face_ability_chips", true},
                           {"card_preview_ability_chips", false},
                           {"feedback_url", "https://old.example/"},
                           {"story_voice", false}}));
  // The compared start is 28 characters: a brace, a line break, a tab and the first key of 23
  // letters in its quotes. It pins the indented layout, which the parsed comparison above cannot
  // see.
  EXPECT_EQ(read(UISettings::CONFIG_PATH).substr(0, 28), "{\n\t\"card_face_ability_chips\"");

  // Blanks around a link are trimmed, and http and https links are kept. Any other scheme tried
  // here is stored as an empty link, not as the link saved before it.
  const std::pair<QString, std::string> links[] = {
      {"   https://vk.com/quorval  ", "https://vk.com/quorval"},
      {"ftp://files.example/", ""},
      {"http://plain.example/report", "http://plain.example/report"},
      {"javascript:alert(1)", ""},
  };
  QLineEdit* link = panel->ui_assets_tab()->feedback_url_field();
  for (const auto& [typed, stored] : links) {
    link->setFocus();
    QTest::keyClick(link, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(link, Qt::Key_Delete);
    QTest::keyClicks(link, typed);
    QTest::keyClick(link, Qt::Key_Return);
    // The fallback "?" tells a key that is missing from one stored as "", which is what the
    // refused links expect.
    EXPECT_EQ(dict_str(settings_on_disk(), "feedback_url", "?"), stored) << typed.toStdString();
    // The field is set to what was stored, so a refused link disappears from view as well.
    EXPECT_EQ(link->text().toStdString(), stored) << typed.toStdString();
  }
  // Leaving the field saves it too.
  link->setFocus();
  // Typed without clearing first: the last case of the loop was refused and left the field empty.
  // Moving the focus to the tick box then takes the place of Return.
  QTest::keyClicks(link, "https://leave.example/");
  preview->setFocus();
  EXPECT_EQ(dict_str(settings_on_disk(), "feedback_url", ""), "https://leave.example/");
}

// Makes pictures for a person to look at and checks little itself. Each step brings a state worth
// seeing into view before the next shot is saved.
TEST_F(AdminUIAssetsTest, Screenshots) {
  AdminPanel* panel = open_assets_tab();
  const QString picked = user.path() + "/bg.png";
  QImage bg(320, 180, QImage::Format_RGB32);
  bg.fill(QColor(60, 40, 90));
  ASSERT_TRUE(bg.save(picked));
  // Gives the first row a stored picture, so the shot shows a filled preview beside empty ones.
  panel->ui_assets_tab()->ui_asset_row("bg_main_menu")->import_file(picked);
  save_admin_shots(window, "admin_ui_assets");
  // Further down: the badge rows with their starting prompts, and a sound row with a file.
  auto* scroll = panel->findChild<QScrollArea*>("UIAssetsScroll");
  ASSERT_NE(scroll, nullptr);
  // The margin of 300 pixels above and below brings neighbouring rows into the shot instead of
  // leaving the badge row at the very edge.
  scroll->ensureWidgetVisible(panel->ui_assets_tab()->ui_asset_row("icon_status_cannot_attack"), 0, 300);
  save_admin_shots(window, "admin_ui_assets_badges");
  const QString sound = user.path() + "/deny.wav";
  ASSERT_TRUE(FileIO::write_atomic(sound.toStdString(), "RIFF....WAVEfmt "));
  panel->ui_assets_tab()->ui_asset_row("sfx_error")->import_file(sound);
  scroll->ensureWidgetVisible(panel->ui_assets_tab()->ui_asset_row("sfx_error"), 0, 300);
  save_admin_shots(window, "admin_ui_assets_sounds");
  // The Game Rules tab with its apply button held off.
  panel->tabs()->setCurrentIndex(6);
  auto* rules = panel->findChild<QScrollArea*>("GameRulesScroll");
  ASSERT_NE(rules, nullptr);
  // The scroll bar's maximum depends on the finished layout; read before the page has settled, it
  // could stop short of the apply button.
  settle();
  rules->verticalScrollBar()->setValue(rules->verticalScrollBar()->maximum());
  save_admin_shots(window, "admin_game_rules_apply");
}

}  // namespace
