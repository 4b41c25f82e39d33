// The editor gate in the program's own wiring: the start window offers the
// admin panel only in an editor run, and the panel opened there edits the
// content root in use and hands back to the menu.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "gen_stub.h"
#include "model/data/i18n_manager.h"
#include "services/app/features.h"
#ifdef QUORVAL_EDITOR
#include "screens/admin/ability_editor_row.h"
#include "screens/admin/admin_card_art_entry.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_card_art_tab.h"
#include "screens/admin/admin_ui_assets_tab.h"
#include "screens/admin/admin_rules_tab.h"
#include "screens/admin/translation_run.h"
#include "screens/admin/balance_table_tab.h"
#include "screens/admin/card_editor.h"
#include "screens/admin/ui_asset_editor_row.h"
#include "screens/card/card_art_manager.h"
#endif
#include "../services/app/journal_player.h"
#include "../tools/devserver/event_wait.h"
#include "core/file_io.h"
#include "model/combat/combat_timers.h"
#include "model/data/card_database.h"
#include "model/match/match_model.h"
#include "model/data/hero_database.h"
#include "program_fixture.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/match/game_manager.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"

namespace fs = std::filesystem;

namespace {

class ProgramAdmin : public ProgramFixture {
 protected:
  // A content root of its own: the packaged data copied, the assets shared.
  void use_content_copy() {
    ASSERT_TRUE(content_copy.isValid());
    const fs::path root(content_copy.path().toStdString());
    fs::copy(fs::path(QUORVAL_CONTENT) / "data", root / "data", fs::copy_options::recursive);
    fs::create_directory_symlink(fs::path(QUORVAL_CONTENT) / "assets", root / "assets");
    content_root = root.string();
  }
  void start_with_editor(bool editor) {
    Program::Options options;
    options.threaded_bots = false;
    options.keyring = false;
    options.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    Features features = Features::of_build();
    features.set("editor", editor);
    options.features = features;
    start_program(options, 7);
  }
  QWidget* scene() { return program->scenes().current_scene(); }
#ifdef QUORVAL_EDITOR
  // An editor run over a content copy with the panel open.
  AdminPanel* open_editor_panel() {
    use_content_copy();
    start_with_editor(true);
    program->scenes().open_admin_panel();
    step(2);
    return qobject_cast<AdminPanel*>(scene());
  }
#endif
  QString scene_name() { return scene() ? scene()->objectName() : QString(); }

  QTemporaryDir content_copy;
  std::vector<std::string> played;
};

}  // namespace

#ifndef QUORVAL_EDITOR
// A build without the panel: even the editor tag opens nothing.
TEST_F(ProgramAdmin, ABuildWithoutTheEditorHasNoAdminButtonEvenWithTheTag) {
  start_with_editor(true);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  {
    auto* admin = scene()->findChild<QPushButton*>("AdminPanelButton");
    EXPECT_FALSE(admin && admin->isVisibleTo(scene()));
  }
  program->scenes().open_admin_panel();
  step(2);
  EXPECT_EQ(scene_name(), "MainMenuUI");
}
#endif

TEST_F(ProgramAdmin, WithoutTheEditorTagThereIsNoAdminButtonAndThePanelStaysShut) {
  start_with_editor(false);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  {
    auto* admin = scene()->findChild<QPushButton*>("AdminPanelButton");
    EXPECT_FALSE(admin && admin->isVisibleTo(scene()));
  }
  QWidget* menu = scene();
  program->scenes().open_admin_panel();
  step(2);
  EXPECT_EQ(scene(), menu);
  EXPECT_EQ(scene_name(), "MainMenuUI");
}

#ifdef QUORVAL_EDITOR
TEST_F(ProgramAdmin, AnEditorRunOpensThePanelFromTheButtonAndBackLeavesAnUnchangedCardFileAlone) {
  use_content_copy();
  start_with_editor(true);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  auto* button = scene()->findChild<QPushButton*>("AdminPanelButton");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisibleTo(scene()));
  const std::string cards = content_root + "/data/cards.json";
  const FileReadResult before = FileIO::read(cards);
  const auto written_at = fs::last_write_time(cards);
  QTest::mouseClick(button, Qt::LeftButton);
  step(2);
  ASSERT_EQ(scene_name(), "AdminPanel");
  auto* status = scene()->findChild<QLabel*>("AdminStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().startsWith("Loaded ")) << status->text().toStdString();
  auto* back = scene()->findChild<QPushButton*>("BackButton");
  ASSERT_NE(back, nullptr);
  QTest::mouseClick(back, Qt::LeftButton);
  step(2);
  EXPECT_EQ(scene_name(), "MainMenuUI");
  EXPECT_EQ(FileIO::read(cards).data, before.data);
  EXPECT_EQ(fs::last_write_time(cards), written_at);
}

// The panel at the three window sizes players use, saved where QUORVAL_SHOTS
// points (else the temporary folder): every control of the top bars lies
// inside the window and the tabs keep their room.
TEST_F(ProgramAdmin, ThePanelFitsTheWindowAtEverySize) {
  use_content_copy();
  start_with_editor(true);
  program->scenes().open_admin_panel();
  step(30);
  ASSERT_EQ(scene_name(), "AdminPanel");
  auto* list = scene()->findChild<QListWidget*>("CardList");
  ASSERT_NE(list, nullptr);
  list->setCurrentRow(1);
  const QString dir = qEnvironmentVariable("QUORVAL_SHOTS", QString(QUORVAL_SHOTS_DIR "/program-shots"));
  QDir().mkpath(dir);
  for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    program->window().resize(size);
    step(3);
    const QRect window_rect = program->window().rect();
    for (const char* name : {"BackButton", "TranslateButton", "ApiKeyField", "ImageBackendBox", "TextLanguageBox",
                             "TranslationKeyField", "AdminStatus",
                             "SaveCardsButton", "CardLoreField"}) {
      auto* w = scene()->findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name;
      const QRect placed(w->mapTo(&program->window(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(window_rect.contains(placed)) << name << " at " << size.width() << "x" << size.height();
    }
    // The top bars' labels and fields never cover each other.
    const char* bar[] = {"AdminTitle", "TranslateButton", "BackButton", "ApiKeyLabel", "ApiKeyField",
                         "ImageBackendLabel", "ImageBackendBox", "TranslationKeyLabel", "TranslationKeyField",
                         "TextLanguageLabel", "TextLanguageBox"};
    for (size_t i = 0; i < std::size(bar); ++i) {
      for (size_t j = i + 1; j < std::size(bar); ++j) {
        auto* a = scene()->findChild<QWidget*>(bar[i]);
        auto* b = scene()->findChild<QWidget*>(bar[j]);
        ASSERT_TRUE(a && b) << bar[i] << " " << bar[j];
        const QRect ra(a->mapTo(&program->window(), QPoint(0, 0)), a->size());
        const QRect rb(b->mapTo(&program->window(), QPoint(0, 0)), b->size());
        EXPECT_FALSE(ra.intersects(rb)) << bar[i] << " and " << bar[j] << " at " << size.width();
      }
    }
    auto* tabs = scene()->findChild<QWidget*>("AdminTabs");
    EXPECT_GT(tabs->height(), size.height() / 2) << size.width();
    const QString path = QString("%1/admin_panel_%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
    EXPECT_TRUE(program->window().grab().save(path)) << path.toStdString();
  }
}

// The top bar's key and back end are the generation service's and the
// stored settings' at once; the key lands in the protected store only.
TEST_F(ProgramAdmin, TheTopBarKeyAndBackendReachTheGenerationServiceAndTheSettings) {
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  QLineEdit* key = panel->api_key_field();
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);
  key->setFocus();
  QTest::keyClicks(key, "sk-or-v1-abc");
  AIGenerator& generator = program->generator();
  EXPECT_EQ(generator.api_key.key, "sk-or-v1-abc");
  EXPECT_EQ(generator.api_key.host, GenerationKey::host_of(program->art_generation().settings.api_url));
  const std::string cfg = user_data.path().toStdString() + "/art_settings.cfg";
  EXPECT_EQ(FileIO::read(cfg).data.find("sk-or-v1-abc"), std::string::npos);
  EXPECT_EQ(program->secrets().read(ArtSettings::secret_name("cloud", generator.api_key.host)), QString("sk-or-v1-abc"));

  QComboBox* backend = panel->backend_box();
  EXPECT_EQ(backend->currentData().toString(), "auto");
  backend->setFocus();
  QTest::keyClick(backend, Qt::Key_End);
  EXPECT_EQ(generator.image_backend_to_string(), "local");
  EXPECT_EQ(panel->status_text(), "Image backend: " + generator.backend_label());
  EXPECT_NE(FileIO::read(cfg).data.find("local"), std::string::npos);
  // A panel opened later shows what was stored.
  program->scenes().open_main_menu();
  step(2);
  program->scenes().open_admin_panel();
  step(2);
  panel = qobject_cast<AdminPanel*>(scene());
  EXPECT_EQ(panel->backend_box()->currentData().toString(), "local");
  EXPECT_EQ(panel->api_key_field()->text(), "sk-or-v1-abc");
}

// An image picked for an id is fitted into the user's art folder; no id, or a
// file that is no picture, writes nothing.
TEST_F(ProgramAdmin, AnUploadedImageBecomesTheUsersArtOfItsId) {
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  const QString picture = user_data.path() + "/picked.png";
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::darkRed);
  ASSERT_TRUE(image.save(picture));
  const QString arts = user_data.path() + "/arts";

  panel->_open_upload_dialog("  ");
  ASSERT_NE(panel->upload_dialog(), nullptr);
  EXPECT_TRUE(panel->upload_dialog()->isVisible());
  EXPECT_EQ(panel->upload_dialog()->windowTitle(), "Upload Image");
  Q_EMIT panel->upload_dialog()->fileSelected(picture);
  EXPECT_EQ(panel->status_text(), "Upload cancelled: no id.");
  EXPECT_TRUE(QDir(arts).entryList(QDir::Files).isEmpty());

  const QString not_a_picture = user_data.path() + "/notes.png";
  ASSERT_TRUE(FileIO::write_atomic(not_a_picture.toStdString(), "not a picture"));
  panel->_open_upload_dialog("card_hum_archer");
  Q_EMIT panel->upload_dialog()->fileSelected(not_a_picture);
  EXPECT_EQ(panel->status_text(), "Failed to import image for 'card_hum_archer'.");
  EXPECT_FALSE(QFileInfo::exists(arts + "/card_hum_archer.png"));

  panel->_open_upload_dialog("card_hum_archer");
  Q_EMIT panel->upload_dialog()->fileSelected(picture);
  EXPECT_EQ(panel->status_text(), "Imported " + ArtManager::get_required_size_label() + " image for 'card_hum_archer'.");
  const QImage stored(arts + "/card_hum_archer.png");
  EXPECT_EQ(stored.size(), QSize(ArtManager::ART_WIDTH, ArtManager::ART_HEIGHT));
  // The packaged art stays as it was.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(content_root) + "/data/arts"));
  panel->upload_dialog()->close();
}

// As a new user would with the stand-in as the local image server: the Card
// Art tab's row generates its card's art into the user's art folder, and the
// program's art store tells the row.
TEST_F(ProgramAdmin, TheCardArtTabGeneratesACardsArtOnTheLocalServerIntoTheArtFolder) {
  GenStub stub;
  ASSERT_TRUE(stub.start());
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  QTabBar* bar = panel->tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
  for (int i = 0; i < 40 && panel->card_art_tab()->art_entries().size() < panel->current_cards.size(); ++i) step(1);
  ASSERT_EQ(panel->card_art_tab()->art_entries().size(), panel->current_cards.size());
  QComboBox* backend = panel->backend_box();
  backend->setFocus();
  QTest::keyClick(backend, Qt::Key_End);
  QLineEdit* url = panel->card_art_tab()->sd_url_field();
  url->setFocus();
  QTest::keyClick(url, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(url, stub.url(GenStub::LOCAL_TXT2IMG_PATH));
  const std::string id = panel->current_cards[1].value("id", "");
  AdminCardArtEntry* row = panel->card_art_tab()->art_entry(QString::fromStdString(id));
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row->generate_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return panel->status_text().startsWith("Image ready"); })) << panel->status_text().toStdString();
  const QImage stored(user_data.path() + "/arts/" + QString::fromStdString(id) + ".png");
  EXPECT_EQ(stored.size(), QSize(AIGenerator::SDXL_PORTRAIT_W, AIGenerator::SDXL_PORTRAIT_H));
  EXPECT_TRUE(program->card_art().has_local_art(id));
  EXPECT_EQ(row->status(), "Saved " + QString::fromStdString(ArtManager::get_art_path(id)));
  EXPECT_EQ(stub.requests_to(GenStub::LOCAL_TXT2IMG_PATH).size(), 1);
}

// A saved rules file reaches the program's own leagues service at once.
TEST_F(ProgramAdmin, SavedGameRulesReachTheProgramsLeagues) {
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  QSpinBox* start = panel->rules_tab()->rules_spin("RatingStartMmrSpin");
  ASSERT_NE(start, nullptr);
  const int wanted = program->ranked().start_mmr() + 7;
  start->setValue(wanted);
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  EXPECT_TRUE(panel->status_text().startsWith("Saved game rules to data/rules.json.")) << panel->status_text().toStdString();
  EXPECT_EQ(program->ranked().start_mmr(), wanted);
}

// As a new user would: a card's cost and a new ability edited in the Cards
// tab with the mouse and keyboard and saved are what the tavern offers in
// the next duel.
TEST_F(ProgramAdmin, ACardEditedAndSavedInTheCardsTabIsOfferedSoInTheNextDuel) {
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  const std::string id = "card_hum_militia";
  int index = -1;
  for (size_t i = 0; i < panel->current_cards.size(); ++i)
    if (panel->current_cards[i].value("id", "") == id) index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  QListWidget* list = panel->cards_tab()->card_list();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(panel->cards_tab()->card_row_of(index))).center());
  ASSERT_EQ(panel->selected_card_index, index);
  auto* cost = panel->findChild<QSpinBox*>("CardCostSpin");
  ASSERT_NE(cost, nullptr);
  cost->setFocus();
  cost->selectAll();
  QTest::keyClicks(cost, "1");
  QTest::keyClick(cost, Qt::Key_Return);
  // A new ability: on play, 2 damage.
  auto* add = panel->findChild<QPushButton*>("AddAbilityButton");
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  const std::vector<AbilityEditorRow*>& rows = panel->cards_tab()->card_editor()->ability_rows();
  ASSERT_FALSE(rows.empty());
  QSpinBox* value = rows.back()->value_spinbox();
  value->setFocus();
  value->selectAll();
  QTest::keyClicks(value, "2");
  QTest::keyClick(value, Qt::Key_Return);
  QTest::mouseClick(panel->cards_tab()->save_cards_button(), Qt::LeftButton);
  ASSERT_EQ(panel->status_text(), QString("Saved %1 cards to JSON.").arg(panel->current_cards.size()));
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  step(2);
  ASSERT_EQ(scene_name(), "MainMenuUI");

  const auto heroes = program->content().heroes()->get_all_hero_data();
  Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"}, {"ai_difficulty", "easy"},
                 {"player_hero", heroes.front().id}, {"enemy_hero", heroes.back().id}};
  program->scenes().start_game(config);
  step(180);
  auto* board = qobject_cast<GameBoard*>(scene());
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->racial_zone && board->shop_zone);
  // The tavern's offers as the player sees them: rerolled until the card shows.
  CardUI* offered = nullptr;
  for (int tries = 0; tries < 30 && !offered; ++tries) {
    for (CardDropZone* row : {board->racial_zone, board->shop_zone})
      for (CardUI* c : row->get_placed_cards())
        if (c->card_data && c->card_data->id == id) offered = c;
    if (!offered && !program->match().shop()->request_reroll()) break;
    step(10);
  }
  ASSERT_NE(offered, nullptr) << id << " never offered";
  EXPECT_EQ(offered->card_data->cost, 1);
  ASSERT_FALSE(offered->card_data->abilities.empty());
  const AbilityData& added = offered->card_data->abilities.back();
  EXPECT_EQ(added.trigger_label, "ON_PLAY");
  EXPECT_EQ(added.effect_label, "DEAL_DAMAGE");
  EXPECT_EQ(added.effect_value, 2);
}

// The packaged card file is the editor's own form: every card shown in the
// editor and saved gives the same bytes back.
TEST_F(ProgramAdmin, ShowingEveryCardAndSavingLeavesThePackagedCardFileAsItIs) {
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  const std::string path = content_root + "/data/cards.json";
  const FileReadResult before = FileIO::read(path);
  ASSERT_TRUE(before.ok);
  for (size_t i = 0; i < panel->current_cards.size(); ++i) panel->cards_tab()->select_card(static_cast<int>(i));
  QTest::mouseClick(panel->cards_tab()->save_cards_button(), Qt::LeftButton);
  ASSERT_EQ(panel->status_text(), QString("Saved %1 cards to JSON.").arg(panel->current_cards.size()));
  const FileReadResult after = FileIO::read(path);
  ASSERT_TRUE(after.ok);
  EXPECT_TRUE(after.data == before.data);
}

// A save after one changed field rewrites that field's line of the packaged
// card file and no other.
TEST_F(ProgramAdmin, SavingOneChangedCostRewritesOnlyThatLineOfTheCardFile) {
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  const std::string path = content_root + "/data/cards.json";
  const FileReadResult before = FileIO::read(path);
  ASSERT_TRUE(before.ok);
  int index = -1;
  for (size_t i = 0; i < panel->current_cards.size(); ++i)
    if (panel->current_cards[i].value("id", "") == "card_hum_militia") index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  QListWidget* list = panel->cards_tab()->card_list();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(panel->cards_tab()->card_row_of(index))).center());
  auto* cost = panel->findChild<QSpinBox*>("CardCostSpin");
  ASSERT_NE(cost, nullptr);
  const int old_cost = cost->value();
  cost->setFocus();
  cost->selectAll();
  QTest::keyClicks(cost, QString::number(old_cost + 1));
  QTest::keyClick(cost, Qt::Key_Return);
  QTest::mouseClick(panel->cards_tab()->save_cards_button(), Qt::LeftButton);
  ASSERT_EQ(panel->status_text(), QString("Saved %1 cards to JSON.").arg(panel->current_cards.size()));
  const FileReadResult after = FileIO::read(path);
  ASSERT_TRUE(after.ok);
  const QStringList old_lines = QString::fromStdString(before.data).split('\n');
  const QStringList new_lines = QString::fromStdString(after.data).split('\n');
  ASSERT_EQ(old_lines.size(), new_lines.size());
  QStringList changed;
  for (int i = 0; i < old_lines.size(); ++i)
    if (old_lines[i] != new_lines[i]) changed << old_lines[i].trimmed() + " -> " + new_lines[i].trimmed();
  EXPECT_EQ(changed, QStringList{QString("\"cost\": %1, -> \"cost\": %2,").arg(old_cost).arg(old_cost + 1)});
}

// As a new user would: the starting gold typed on the Game Rules tab and saved
// raises the purse of the next duel's first buy phase by as much.
TEST_F(ProgramAdmin, StartingGoldSavedOnTheGameRulesTabRaisesTheNextDuelsPurse) {
  use_content_copy();
  start_with_editor(true);
  const auto heroes = program->content().heroes()->get_all_hero_data();
  const Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"}, {"ai_difficulty", "easy"},
                       {"player_hero", heroes.front().id}, {"enemy_hero", heroes.back().id}};
  auto first_purse = [&] {
    program->scenes().start_game(config);
    step(180);
    EXPECT_NE(qobject_cast<GameBoard*>(scene()), nullptr);
    return program->match().player()->gold();
  };
  const int before = first_purse();

  program->scenes().open_admin_panel();
  step(2);
  auto* panel = qobject_cast<AdminPanel*>(scene());
  ASSERT_NE(panel, nullptr);
  QSpinBox* gold = panel->rules_tab()->rules_spin("StartingGoldSpin");
  ASSERT_NE(gold, nullptr);
  const int wanted = gold->value() + 6;
  gold->setFocus();
  gold->selectAll();
  QTest::keyClicks(gold, QString::number(wanted));
  QTest::keyClick(gold, Qt::Key_Return);
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  ASSERT_TRUE(panel->status_text().startsWith("Saved game rules to data/rules.json.")) << panel->status_text().toStdString();
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  step(2);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  EXPECT_EQ(first_purse(), before + 6);
}

// The fight timers saved on the Game Rules tab are the rules of the next
// duel's match, through the program's own wiring; the match before keeps its own.
TEST_F(ProgramAdmin, FightTimersSavedOnTheGameRulesTabAreTheNextDuelsRules) {
  use_content_copy();
  start_with_editor(true);
  const auto heroes = program->content().heroes()->get_all_hero_data();
  const Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"}, {"ai_difficulty", "easy"},
                       {"player_hero", heroes.front().id}, {"enemy_hero", heroes.back().id}};
  auto start_duel = [&] {
    program->scenes().start_game(config);
    step(180);
    EXPECT_NE(qobject_cast<GameBoard*>(scene()), nullptr);
    const MatchModel* model = program->match().match()->match_model();
    EXPECT_NE(model, nullptr);
    return model ? CombatTimers::from_rules(model->rules()) : CombatTimers{};
  };
  const CombatTimers before = start_duel();
  EXPECT_EQ(before, CombatTimers{});

  program->scenes().open_admin_panel();
  step(2);
  auto* panel = qobject_cast<AdminPanel*>(scene());
  ASSERT_NE(panel, nullptr);
  QSpinBox* strike = panel->rules_tab()->rules_spin("StrikeTurnSecSpin");
  QSpinBox* bonus = panel->rules_tab()->rules_spin("FirstStrikeBonusSpin");
  ASSERT_NE(strike, nullptr);
  ASSERT_NE(bonus, nullptr);
  strike->setValue(17);
  bonus->setValue(3);
  QTest::mouseClick(panel->rules_tab()->save_rules_button(), Qt::LeftButton);
  ASSERT_TRUE(panel->status_text().startsWith("Saved game rules to data/rules.json.")) << panel->status_text().toStdString();
  // At once, for the matches the program starts next.
  EXPECT_EQ(program->match().match()->rules_source().fight_timers(), (CombatTimers{17.0, 3.0}));
  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  step(2);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  EXPECT_EQ(start_duel(), (CombatTimers{17.0, 3.0}));
}

// The pack's balance report against the program's own content version: fresh
// while the cards are those it was made from, and a save from the Balance
// tab gives the running game a new content version.
TEST_F(ProgramAdmin, TheBalanceTabReadsThePacksReportAndItsSaveChangesTheContentVersion) {
  use_content_copy();
  fs::create_directory(fs::path(content_root) / "docs");
  fs::copy_file(fs::path(QUORVAL_CONTENT) / BalanceTableTab::REPORT_PATH, fs::path(content_root) / BalanceTableTab::REPORT_PATH);
  start_with_editor(true);
  program->scenes().open_admin_panel();
  step(2);
  auto* panel = qobject_cast<AdminPanel*>(scene());
  ASSERT_NE(panel, nullptr);
  QTabBar* bar = panel->tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  // The panel's entry motion runs its course first.
  step(30);
  BalanceTableTab* tab = panel->balance_tab();
  EXPECT_TRUE(tab->isVisible());
  EXPECT_TRUE(tab->report_line()->text().startsWith("report: 2026-01-01, 500 matches, balance ")) << tab->report_line()->text().toStdString();
  EXPECT_FALSE(tab->report_line()->text().endsWith("(stale)"));
  // The tab on the program's own stage and skin, its filters and buttons inside the window.
  const QString dir = qEnvironmentVariable("QUORVAL_SHOTS", QString(QUORVAL_SHOTS_DIR "/program-shots"));
  QDir().mkpath(dir);
  for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    program->window().resize(size);
    step(3);
    for (const char* name : {"BalanceFactionBox", "BalanceSearch", "BalanceUnsavedCount", "BalanceSave", "BalanceRevert",
                             "BalanceReportLine", "BalanceTable"}) {
      auto* w = tab->findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name;
      const QRect placed(w->mapTo(&program->window(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(program->window().rect().contains(placed)) << name << " at " << size.width();
    }
    const QString path = QString("%1/program_balance_%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
    EXPECT_TRUE(program->window().grab().save(path)) << path.toStdString();
  }
  const std::string before = program->version().content_version();
  QTreeWidgetItem* first = tab->table()->topLevelItem(0);
  ASSERT_NE(first, nullptr);
  first->setData(BalanceTableTab::COST, Qt::EditRole, first->data(BalanceTableTab::COST, Qt::EditRole).toInt() + 1);
  EXPECT_EQ(tab->counter_label()->text(), "1 unsaved change");
  QTest::mouseClick(tab->save_button(), Qt::LeftButton);
  step(2);
  EXPECT_EQ(tab->counter_label()->text(), "0 unsaved changes");
  EXPECT_NE(program->version().content_version(), before);
}

// As a new user would with the stand-in as the local image server: the
// faction emblem made on the UI Assets tab is the one the menu's faction
// picker shows next, not the picture the asset service had cached before.
TEST_F(ProgramAdmin, AUIImageGeneratedOnTheUIAssetsTabShowsInTheMenuAtOnce) {
  GenStub stub;
  ASSERT_TRUE(stub.start());
  use_content_copy();
  start_with_editor(true);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  auto shown_emblem = [&] {
    auto* box = scene()->findChild<QComboBox*>("FactionChip");
    const int humans = box ? box->findData("humans") : -1;
    return humans >= 0 ? box->itemIcon(humans).pixmap(box->iconSize()).toImage() : QImage();
  };
  const QImage before = shown_emblem();
  ASSERT_FALSE(before.isNull());

  program->scenes().open_admin_panel();
  step(2);
  auto* panel = qobject_cast<AdminPanel*>(scene());
  ASSERT_NE(panel, nullptr);
  QComboBox* backend = panel->backend_box();
  backend->setFocus();
  QTest::keyClick(backend, Qt::Key_End);
  QLineEdit* url = panel->card_art_tab()->sd_url_field();
  url->setFocus();
  QTest::keyClick(url, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(url, stub.url(GenStub::LOCAL_TXT2IMG_PATH));
  QTabBar* bar = panel->tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(5).center());
  step(1);
  UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row("faction_humans");
  ASSERT_NE(row, nullptr);
  row->prompt_field()->setFocus();
  QTest::keyClicks(row->prompt_field(), "a lion on a shield");
  QTest::mouseClick(row->generate_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !row->busy(); })) << panel->status_text().toStdString();
  EXPECT_EQ(stub.requests_to(GenStub::LOCAL_TXT2IMG_PATH).size(), 1);
  const QImage stored(user_data.path() + "/arts/ui/faction_humans.png");
  ASSERT_FALSE(stored.isNull());
  EXPECT_EQ(program->assets().asset_paths["faction_humans"], "user://arts/ui/faction_humans.png");
  Dict table;
  ASSERT_TRUE(parse_dict(FileIO::read(content_root + "/data/ui_assets.json").data, table));
  EXPECT_EQ(dict_str(table, "faction_humans", ""), "user://arts/ui/faction_humans.png");

  QTest::mouseClick(panel->back_button(), Qt::LeftButton);
  step(2);
  ASSERT_EQ(scene_name(), "MainMenuUI");
  const QImage after = shown_emblem();
  ASSERT_FALSE(after.isNull());
  EXPECT_NE(after, before);
  EXPECT_EQ(program->assets().get_texture("faction_humans")->size(), stored.size());
}

// A sound loaded on the UI Assets tab plays once through the program's own
// player and is the one the program's asset table gives for its key.
TEST_F(ProgramAdmin, ASoundLoadedOnTheUIAssetsTabPlaysThroughTheProgramsAudio) {
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  const QString picked = user_data.path() + "/deny.wav";
  ASSERT_TRUE(FileIO::write_atomic(picked.toStdString(), "RIFF....WAVEfmt "));
  UIAssetEditorRow* row = panel->ui_assets_tab()->ui_asset_row("sfx_error");
  ASSERT_NE(row, nullptr);
  played.clear();
  row->import_file(picked);
  EXPECT_EQ(played, std::vector<std::string>{"sfx_error.wav"});
  EXPECT_EQ(program->assets().asset_paths["sfx_error"], "user://arts/audio_ui/sfx_error.wav");
  EXPECT_EQ(panel->status_text(), "Saved 'sfx_error' as user://arts/audio_ui/sfx_error.wav.");
}

// Opening the editor ends a running match (one screen at a time): no player
// state is left to push rules into, so the apply button stays off and says
// that the next match reads the saved rules.
TEST_F(ProgramAdmin, OpeningTheEditorEndsARunningMatchSoApplyNowStaysOff) {
  use_content_copy();
  start_with_editor(true);
  const auto heroes = program->content().heroes()->get_all_hero_data();
  program->scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                    {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id},
                                    {"enemy_hero", heroes.back().id}});
  step(30);
  QPointer<GameBoard> board = qobject_cast<GameBoard*>(scene());
  ASSERT_FALSE(board.isNull());
  program->scenes().open_admin_panel();
  step(2);
  EXPECT_TRUE(board.isNull());
  auto* panel = qobject_cast<AdminPanel*>(scene());
  ASSERT_NE(panel, nullptr);
  QPushButton* apply = panel->rules_tab()->apply_rules_button();
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->text(), "Apply to PlayerState Now");
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_EQ(apply->toolTip(), AdminRulesTab::APPLY_RULES_TOOLTIP);
}


#endif  // QUORVAL_EDITOR

#if defined(QUORVAL_EDITOR) && defined(QUORVAL_TRANSLATE_TOOL)
// As a new user would: the stand-in service named in art_settings.cfg, its
// key typed into the panel, Translate missing, and the filled text shown.
TEST_F(ProgramAdmin, TranslateMissingRunsTheToolOfTheUsersSettingsAgainstTheStandIn) {
  GenStub stub;
  ASSERT_TRUE(stub.start());
  stub.set_required_key("user-typed-key");
  use_content_copy();
  ASSERT_TRUE(FileIO::write_atomic(user_data.path().toStdString() + "/art_settings.cfg",
                                   "[translation]\napi_url=\"" + stub.url(GenStub::TRANSLATE_PATH).toStdString() +
                                       "\"\ncommand=\"" QUORVAL_TRANSLATE_TOOL "\"\n"));
  start_with_editor(true);
  I18nManager& i18n = *program->content().i18n();
  i18n.set_text("ru", "card.card_hum_archer.lore", "Новая строка истории.");
  i18n.set_text("en", "card.card_hum_archer.lore", "");
  ASSERT_TRUE(i18n.save_language("ru") && i18n.save_language("en"));
  program->scenes().open_admin_panel();
  step(2);
  auto* panel = qobject_cast<AdminPanel*>(scene());
  ASSERT_NE(panel, nullptr);
  auto* key = panel->findChild<QLineEdit*>("TranslationKeyField");
  key->setFocus();
  QTest::keyClicks(key, "user-typed-key");
  QTest::keyClick(key, Qt::Key_Return);
  QSignalSpy done(panel->translation_run(), &TranslationRun::finished);
  QTest::mouseClick(panel->translate_button(), Qt::LeftButton);
  ASSERT_TRUE(done.wait(30000));
  EXPECT_EQ(done.takeFirst().at(0).toInt(), 0) << panel->status_text().toStdString();
  EXPECT_EQ(i18n.get_text_in("en", "card.card_hum_archer.lore"), "[en] Новая строка истории.");
  EXPECT_TRUE(panel->status_text().startsWith("quorval-translate exited with 0. quorval-translate: filled 1 missing"));
  // The key is in the protected store, not in the settings file.
  EXPECT_EQ(FileIO::read(user_data.path().toStdString() + "/art_settings.cfg").data.find("user-typed-key"),
            std::string::npos);
}
#endif

#ifdef QUORVAL_EDITOR
// The UI Assets tab's display options are the program's: the face-chip box
// switches them, and a card in the program's window grows its chip column.
TEST_F(ProgramAdmin, TheFaceChipBoxSwitchesTheProgramsDisplayOptionsForItsCards) {
  AdminPanel* panel = open_editor_panel();
  ASSERT_NE(panel, nullptr);
  panel->tabs()->setCurrentIndex(5);
  step(2);
  auto* face = panel->findChild<QCheckBox*>("CardFaceAbilityChips");
  ASSERT_NE(face, nullptr);
  auto* card = new CardUI(&program->window());
  card->resize(120, 174);
  card->setup(program->content().cards()->get_card("card_evo_plague_bloom"));
  card->show();
  step();
  const bool before = program->ui_settings().card_face_ability_chips();
  EXPECT_EQ(face->isChecked(), before);
  EXPECT_EQ(card->ability_bar() != nullptr, before);
  face->setChecked(!before);
  EXPECT_EQ(program->ui_settings().card_face_ability_chips(), !before);
  EXPECT_EQ(card->ability_bar() != nullptr, !before) << "the card did not follow the program's display options";
  delete card;
}
#endif
