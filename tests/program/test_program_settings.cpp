// The program's own wiring of the settings screen: the in-match menu's
// Settings opens it over the paused duel with the program's services, its
// changes reach the running game, and its actions leave the way the menu does.
#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "../services/app/http_test_server.h"
#include "../services/app/journal_player.h"
#include "../tools/devserver/event_wait.h"
#include "core/file_io.h"
#include "screens/home/menu_section_page.h"
#include "screens/settings/feedback_dialog.h"
#include "screens/settings/mobile_runtime.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include "screens/card/card_ui.h"
#include "screens/theme/touch_tooltip.h"
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QScreen>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QVariantAnimation>
#include "core/config_file.h"
#include "core/paths.h"
#include "services/app/features.h"
#include "core/random_source.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "program_fixture.h"
#include "screens/settings/settings_menu.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_overlays.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/clock.h"
#include "services/app/game_version.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "model/match/match_phase.h"

namespace {

// Screenshots go where QUORVAL_SHOTS points, else to the temporary folder.
QString shot_dir() {
  QString dir = qEnvironmentVariable("QUORVAL_SHOTS", QString(QUORVAL_SHOTS_DIR "/program-shots"));
  QDir().mkpath(dir);
  return dir;
}

class ProgramSettings : public ProgramFixture {
 protected:
  void SetUp() override {
    Program::Options options;
    options.threaded_bots = false;
    options.lang = "en";
    options.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    start_program(options, 4242);
  }
  GameBoard* start_duel() {
    const auto heroes = program->content().heroes()->get_all_hero_data();
    Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                   {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id}, {"enemy_hero", heroes.back().id}};
    program->scenes().start_game(config);
    auto* board = qobject_cast<GameBoard*>(program->scenes().current_scene());
    EXPECT_TRUE(board);
    step(180);
    return board;
  }
  // Opens the pause menu and, from it, the settings screen.
  SettingsMenu* open_settings(GameBoard* board) {
    board->overlays->menu_button()->click();
    step();
    InMatchMenu* menu = board->overlays->settings_menu();
    EXPECT_TRUE(menu->is_open());
    EXPECT_TRUE(menu->settings_button()->isVisibleTo(menu));
    QTest::mouseClick(menu->settings_button(), Qt::LeftButton);
    step();
    auto* settings = board->findChild<SettingsMenu*>("SettingsScreen");
    EXPECT_TRUE(settings && settings->is_open());
    return settings;
  }

  std::vector<std::string> played;
};

}  // namespace

TEST_F(ProgramSettings, InMatchMenuOpensSettingsThatChangeTheRunningGame) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->overlays);
  // The menu and the settings screen over it come with the menu's first opening.
  EXPECT_FALSE(board->overlays->settings_built());
  EXPECT_FALSE(board->findChild<SettingsMenu*>("SettingsScreen"));
  SettingsMenu* settings = open_settings(board);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(board->overlays->game_paused());
  EXPECT_TRUE(settings->surrender_button()->isVisible());
  EXPECT_TRUE(settings->quit_button()->isVisible());
  // The version line is the program's own.
  EXPECT_EQ(settings->version_label()->text().toStdString(), program->version_line());
  EXPECT_NE(program->version_line().find(program->version().content_version()), std::string::npos);
  // The packaged rules carry a balance label, so the line names one rather than "—".
  ASSERT_FALSE(program->version().balance_label().empty());
  EXPECT_NE(program->version_line().find(program->version().balance_label()), std::string::npos);

  // The program's display settings and buses, saved in the program's settings.cfg.
  settings->vfx_list()->setFocus();
  QTest::keyClick(settings->vfx_list(), Qt::Key_Down);
  EXPECT_TRUE(program->display().is_vfx_simplified());
  ConfigFile cfg;
  cfg.load(Paths::user_path("settings.cfg"));
  EXPECT_EQ(cfg.get_str("display", "vfx_quality"), "simplified");
  settings->slider("Music")->setFocus();
  QTest::keyClick(settings->slider("Music"), Qt::Key_PageDown);
  EXPECT_NEAR(std::pow(10.0, program->buses().volume_db("Music") / 20.0), 0.9, 1e-3);

  // Resume there resumes the duel.
  QTest::mouseClick(settings->resume_button(), Qt::LeftButton);
  step();
  EXPECT_FALSE(settings->is_open());
  EXPECT_FALSE(board->overlays->settings_menu()->is_open());
  EXPECT_FALSE(board->overlays->game_paused());

  // The menu button closes both.
  settings = open_settings(board);
  board->overlays->menu_button()->click();
  step();
  EXPECT_FALSE(settings->is_open());
  EXPECT_FALSE(board->overlays->game_paused());
}

TEST_F(ProgramSettings, SurrenderFromSettingsEndsTheDuelAndQuitClosesTheWindow) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  SettingsMenu* settings = open_settings(board);
  ASSERT_TRUE(settings);
  QTest::mouseClick(settings->surrender_button(), Qt::LeftButton);
  ASSERT_TRUE(settings->confirm_panel()->isVisible());
  QPointer<GameBoard> gone(board);
  QTest::mouseClick(settings->confirm_button(), Qt::LeftButton);
  step(5);
  EXPECT_TRUE(main_menu(*program));
  EXPECT_FALSE(program->match().match()->match_active());

  board = start_duel();
  ASSERT_TRUE(board);
  EXPECT_TRUE(program->window().isVisible());
  settings = open_settings(board);
  ASSERT_TRUE(settings);
  QTest::mouseClick(settings->quit_button(), Qt::LeftButton);
  EXPECT_FALSE(program->window().isVisible());
}

TEST_F(ProgramSettings, ScreenshotsInBothLanguagesAtThreeSizes) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  for (const char* lang : {"en", "ru"}) {
    program->content().i18n()->switch_language(lang, false);
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
      program->window().resize(size);
      step(2);
      SettingsMenu* settings = open_settings(board);
      ASSERT_TRUE(settings);
      step(2);
      // Every row's text fits: no label is wider than its row allows.
      for (QLabel* label : settings->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap()) continue;
        EXPECT_LE(label->sizeHint().width(), label->width() + 1)
            << lang << " " << size.width() << "x" << size.height() << " " << label->text().toStdString();
      }
      for (QPushButton* b : {settings->resume_button(), settings->surrender_button(), settings->quit_button()})
        EXPECT_LE(b->sizeHint().width(), b->width()) << lang << " " << b->text().toStdString();
      EXPECT_TRUE(program->window().rect().contains(
          QRect(settings->mapTo(&program->window(), QPoint()), settings->size())));
      program->window().grab().save(
          QString("%1/settings_match_%2_%3x%4.png").arg(shot_dir(), lang).arg(size.width()).arg(size.height()));
      QTest::mouseClick(settings->resume_button(), Qt::LeftButton);
      step();
    }
  }
}

// The main menu's settings offer only resume; its feedback form posts to the
// game server's /feedback on the loopback.
TEST(ProgramMainMenu, SettingsAndFeedbackFromTheMainMenu) {
  QTemporaryDir user_data;
  Paths::set_content(QUORVAL_CONTENT);
  Paths::set_user_data(user_data.path().toStdString());
  ManualClock time{1000.0};
  HttpTestServer http;
  http.route("/feedback", {200, "{}", false});
  std::vector<std::string> played;
  Program::Options options;
  options.wall_clock = &time;
  options.threaded_bots = false;
  options.lang = "en";
  options.args = {"--online-server=" + http.base_url().toStdString()};
  options.player_factory = [&played](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
  {
    Program program(options);
    program.start(false);
    const auto step = [&](int n) {
      for (int i = 0; i < n; ++i) {
        time.advance(FrameClock::FRAME_SECONDS);
        program.frames().step();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
    };
    step(5);
    auto* menu = main_menu(program);
    ASSERT_TRUE(menu);
    QTest::mouseClick(nav_button(menu, "settings"), Qt::LeftButton);
    auto* settings = menu->findChild<SettingsMenu*>("SettingsScreen");
    ASSERT_TRUE(settings && settings->is_open());
    EXPECT_FALSE(settings->surrender_button()->isVisible());
    EXPECT_FALSE(settings->quit_button()->isVisible());
    for (const char* lang : {"en", "ru"}) {
      program.content().i18n()->switch_language(lang, false);
      for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
        program.window().resize(size);
        step(2);
        program.window().grab().save(
            QString("%1/settings_menu_%2_%3x%4.png").arg(shot_dir(), lang).arg(size.width()).arg(size.height()));
      }
    }
    program.content().i18n()->switch_language("en", false);
    program.window().resize(1280, 720);
    step(2);
    QTest::mouseClick(settings->resume_button(), Qt::LeftButton);
    EXPECT_FALSE(settings->is_open());

    FeedbackDialog* form = nullptr;
    for (const char* lang : {"ru", "en"}) {
      program.content().i18n()->switch_language(lang, false);
      step(1);
      if (form) {
        form->close_form();  // the draft keeps the message for the next opening
        step(2);
      }
      QTest::mouseClick(nav_button(menu, "feedback"), Qt::LeftButton);
      form = program.window().findChild<FeedbackDialog*>("FeedbackDialog");
      ASSERT_TRUE(form);
      form->fade()->setCurrentTime(FeedbackDialog::FADE_MS);
      if (form->message_edit()->toPlainText().isEmpty()) {
        form->message_edit()->setPlainText("The tavern row overlaps the board on my phone.");
        form->contact_edit()->setText("player@example.org");
      }
      for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
        program.window().resize(size);
        step(2);
        // The form follows the window it stands over.
        const QRect card(form->card()->mapTo(&program.window(), QPoint()), form->card()->size());
        EXPECT_TRUE(program.window().rect().contains(card)) << lang << " " << size.width() << "x" << size.height();
        program.window().grab().save(
            QString("%1/feedback_%2_%3x%4.png").arg(shot_dir(), lang).arg(size.width()).arg(size.height()));
      }
    }
    QTest::mouseClick(form->send_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] {
      for (const auto& r : http.requests())
        if (r.path == "/feedback") return true;
      return false;
    }));
    for (const auto& r : http.requests()) {
      if (r.path != "/feedback") continue;
      EXPECT_EQ(r.method, "POST");
      EXPECT_EQ(r.content_type, "application/json");
      EXPECT_TRUE(r.authorization.isEmpty());
      const Dict body = Dict::parse(r.body.toStdString());
      EXPECT_EQ(dict_str(body, "text", ""), "The tavern row overlaps the board on my phone.");
      EXPECT_EQ(dict_str(body, "context", ""), "menu");
      EXPECT_EQ(dict_str(body, "install_id", "").size(), 32u);
    }
    ASSERT_TRUE(wait_for([&] { return !program.window().findChild<FeedbackDialog*>("FeedbackDialog"); }));
    EXPECT_FALSE(FileIO::exists(Paths::user_path("feedback_draft.cfg")));
  }
  Paths::set_user_data("");
  Paths::set_content("");
}

// The program's touch wiring: the card hooks follow the display settings, and
// a status badge's long press reaches the tap tooltip over the window.
TEST_F(ProgramSettings, TouchLayoutAndTapTooltipFollowTheProgramsSettings) {
  EXPECT_FALSE(program->match().card_hooks().touch_ui());
  program->display().handheld_override = true;
  EXPECT_TRUE(program->match().card_hooks().touch_ui());
  EXPECT_FALSE(program->match().card_hooks().tap_actions());
  program->display().set_touch_controls("tap");
  EXPECT_TRUE(program->match().card_hooks().tap_actions());
  // Cards outside a match screen read the same touch hooks on the window.
  EXPECT_TRUE(CardMatchHooks::of(&program->window()).touch_ui());
  EXPECT_TRUE(CardMatchHooks::of(&program->window()).tap_actions());

  const CardMatchHooks& window_hooks = CardMatchHooks::of(&program->window());
  ASSERT_EQ(window_hooks.tap_tooltip, program->match().card_hooks().tap_tooltip);
  window_hooks.show_tap_tooltip("Poison: loses 1 health at the start of each turn.", QPoint());
  auto* tip = TouchTooltip::of(&program->window());
  ASSERT_TRUE(tip && tip->isVisible());
  EXPECT_EQ(tip->body()->text().toStdString(), "Poison: loses 1 health at the start of each turn.");
  for (const char* lang : {"en", "ru"}) {
    program->content().i18n()->switch_language(lang, false);
    window_hooks.show_tap_tooltip(
        lang == std::string("en") ? "Poison: loses 1 health at the start of each turn."
                                  : "Яд: теряет 1 здоровье в начале каждого хода.",
        QPoint());
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
      program->window().resize(size);
      step(2);
      program->window().grab().save(
          QString("%1/tap_tooltip_%2_%3x%4.png").arg(shot_dir(), lang).arg(size.width()).arg(size.height()));
    }
  }
  QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(tip->isVisible());
  program->display().handheld_override.reset();
}

// The program's drag scroller: a left-button drag scrolls the settings body
// on a desktop layout, and a card drag never scrolls.
TEST_F(ProgramSettings, DraggingScrollsTheSettingsBody) {
  program->window().resize(1280, 420);
  step(2);
  auto* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  QTest::mouseClick(nav_button(menu, "settings"), Qt::LeftButton);
  auto* settings = menu->findChild<SettingsMenu*>("SettingsScreen");
  ASSERT_TRUE(settings && settings->is_open());
  QScrollBar* bar = settings->body()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the body must scroll at this height";
  QWidget& w = program->window();
  const QPoint start = settings->body()->mapTo(&w, settings->body()->rect().center() - QPoint(150, 0));
  QWindow* win = w.windowHandle();
  auto drag_up = [&] {
    QTest::mousePress(win, Qt::LeftButton, {}, start);
    for (int dy : {6, 12, 30, 60}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(0, dy)), QPointF(w.mapToGlobal(start - QPoint(0, dy))),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(win, &move);
    }
    QTest::mouseRelease(win, Qt::LeftButton, {}, start - QPoint(0, 60));
  };
  drag_up();
  EXPECT_GT(bar->value(), 0);
  EXPECT_TRUE(settings->is_open());

  // While a card of the window is dragged, the same drag scrolls nothing.
  bar->setValue(0);
  auto* card = new CardUI(&w);
  card->is_dragging = true;
  drag_up();
  EXPECT_EQ(bar->value(), 0) << "a card drag scrolled the settings";
  delete card;
}

// A phone's back button walks back through the duel: it opens the pause menu,
// closes it, and outside a match asks before quitting; a second press
// dismisses the question. Going to the background pauses an offline duel.
TEST_F(ProgramSettings, BackButtonAndBackgroundPauseOnAPhone) {
  MobileRuntime& mobile = program->mobile();
  EXPECT_EQ(mobile.handle_back_request(), "none");  // a desktop build
  // A desktop build keeps the record of the keep-awake requests and leaves the screen to its own settings.
  mobile.notify_match_active(true);
  EXPECT_TRUE(mobile.keep_on_calls.back());
  EXPECT_FALSE(program->device_screen().kept_on());
  mobile.notify_match_active(false);
  mobile.mobile_override = true;
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  EXPECT_FALSE(mobile.keep_on_calls.empty());
  EXPECT_TRUE(mobile.keep_on_calls.back());
  // On a phone the request reaches the device.
  EXPECT_TRUE(program->device_screen().kept_on());
  if (board->skill_pick_popup && board->skill_pick_popup->isVisible())
    if (auto* later = board->skill_pick_popup->findChild<QPushButton*>("LaterButton")) later->click();
  step(5);
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
  QApplication::sendEvent(&program->window(), &back);
  EXPECT_EQ(mobile.last_back_action, "menu");
  EXPECT_TRUE(board->overlays->settings_menu()->is_open());
  EXPECT_TRUE(board->overlays->game_paused());
  EXPECT_EQ(mobile.handle_back_request(), "popup");
  EXPECT_FALSE(board->overlays->settings_menu()->is_open());
  EXPECT_FALSE(board->overlays->game_paused());

  // The settings screen open over the menu: one press closes both.
  board->overlays->menu_button()->click();
  QTest::mouseClick(board->overlays->settings_menu()->settings_button(), Qt::LeftButton);
  EXPECT_EQ(mobile.handle_back_request(), "popup");
  EXPECT_FALSE(board->overlays->settings_menu()->is_open());

  // The background pause; a resume unpauses unless the pause menu is open.
  program->frames().start();
  mobile.handle_app_paused();
  EXPECT_TRUE(mobile.paused_for_background());
  EXPECT_FALSE(program->frames().running());
  mobile.handle_app_resumed();
  EXPECT_TRUE(program->frames().running());
  program->frames().stop();

  // The match over, the last press asks before quitting; a second dismisses it.
  Q_EMIT program->match().bus()->match_ended();
  step(5);
  EXPECT_FALSE(mobile.keep_on_calls.back());
  EXPECT_FALSE(program->device_screen().kept_on());
  EXPECT_EQ(mobile.handle_back_request(), "exit");
  ASSERT_TRUE(mobile.exit_dialog());
  EXPECT_EQ(mobile.exit_dialog()->objectName(), "MobileExitDialog");
  EXPECT_TRUE(mobile.exit_dialog()->isVisible());
  EXPECT_EQ(mobile.handle_back_request(), "popup");
  step(2);
  EXPECT_FALSE(mobile.exit_dialog());
}

// The match screen's own long presses reach the tap tooltip too.
TEST_F(ProgramSettings, SkillSlotsAndRosterShowTheTapTooltip) {
  GameBoard* board = start_duel();
  ASSERT_TRUE(board && board->match_hud() && board->match_hud()->skill_slots() && board->roster());
  HeroSkillSlots* slots = board->match_hud()->skill_slots();
  ASSERT_TRUE(slots->tap_tooltip());
  slots->tap_tooltip()->show_tap_tooltip("Fireball: 3 damage to a unit.", QPoint());
  TouchTooltip* tip = TouchTooltip::of(&program->window());
  ASSERT_TRUE(tip && tip->isVisible());
  EXPECT_EQ(tip->body()->text(), "Fireball: 3 damage to a unit.");
  // On a handheld a tap on the duel's opponent in the roster shows its summary there.
  OpponentRosterBar* roster = board->roster();
  ASSERT_EQ(roster->tap_tooltip(), slots->tap_tooltip());
  ASSERT_EQ(roster->entries().size(), 1u) << "no duel row from the match";
  RosterEntry* foe = roster->entries().front();
  program->display().handheld_override = true;
  const QPointF at = QPointF(foe->rect().center());
  QMouseEvent press(QEvent::MouseButtonPress, at, at, foe->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(foe, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, foe->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(foe, &release);
  ASSERT_FALSE(roster->last_summary().isEmpty());
  EXPECT_EQ(tip->body()->text(), roster->last_summary());
  program->window().grab().save(shot_dir() + "/roster_tap_summary.png");
  program->display().handheld_override.reset();
  ASSERT_TRUE(slots->touch());
  EXPECT_FALSE(slots->tap_actions());
  program->display().handheld_override = true;
  program->display().set_touch_controls("tap");
  EXPECT_TRUE(slots->tap_actions());
  program->display().handheld_override.reset();
}

namespace {

// The texts of both packaged tables: every English text whose Russian one differs.
std::map<QString, QString> english_texts_that_change(const std::string& content_root) {
  auto table = [&](const char* lang) {
    std::ifstream in(content_root + "/data/locale/" + lang + ".json");
    return Dict::parse(in, nullptr, false);
  };
  const Dict en = table("en");
  const Dict ru = table("ru");
  std::map<QString, QString> out;
  for (auto it = en.begin(); it != en.end(); ++it) {
    if (!it->is_string() || !ru.contains(it.key()) || !ru[it.key()].is_string()) continue;
    const QString from = QString::fromStdString(it->get<std::string>()).trimmed();
    const QString to = QString::fromStdString(ru[it.key()].get<std::string>()).trimmed();
    if (from.size() > 2 && from != to) out[from] = to;
  }
  return out;
}

// The shown texts under a root (labels, buttons, list items) still in English.
std::vector<std::string> english_left(QWidget* root, const std::map<QString, QString>& english) {
  std::vector<std::string> left;
  auto check = [&](QWidget* w, const QString& text) {
    if (english.count(text.trimmed())) left.push_back(w->objectName().toStdString() + ": " + text.toStdString());
  };
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) check(l, l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b, b->text());
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) check(c, c->itemText(i));
  }
  return left;
}

}  // namespace

// A language chosen on any mounted screen reaches every text shown at once:
// the main menu with its settings screen and feedback form, then the
// match screen with its menu and settings screen.
TEST_F(ProgramSettings, EveryMountedScreenFollowsALanguageChangeAtOnce) {
  const std::map<QString, QString> english = english_texts_that_change(content_root);
  ASSERT_GT(english.size(), 100u);
  I18nManager* i18n = program->content().i18n();
  auto* start = main_menu(*program);
  ASSERT_TRUE(start);
  auto expect_language = [&](QWidget* root, const std::string& lang, const std::string& where) {
    const std::vector<std::string> left = english_left(root, english);
    if (lang == "ru") {
      std::string all;
      for (const std::string& l : left) all += "\n  " + l;
      EXPECT_TRUE(left.empty()) << where << ": English texts left:" << all;
    } else {
      EXPECT_FALSE(left.empty()) << where << ": no English text found in English";
    }
  };
  expect_language(&program->window(), "en", "main menu");
  QTest::mouseClick(nav_button(start, "settings"), Qt::LeftButton);
  step(3);
  auto* settings = start->findChild<SettingsMenu*>("SettingsScreen");
  ASSERT_TRUE(settings && settings->is_open());
  i18n->switch_language("ru", false);
  step(3);
  expect_language(&program->window(), "ru", "main menu with its settings");
  program->window().grab().save(shot_dir() + "/main_menu_settings_ru.png");
  settings->close_menu();
  step(3);
  program->window().grab().save(shot_dir() + "/main_menu_ru.png");
  i18n->switch_language("en", false);
  step(3);
  expect_language(&program->window(), "en", "main menu back in English");

  QTest::mouseClick(nav_button(start, "feedback"), Qt::LeftButton);
  step(3);
  auto* feedback = program->window().findChild<FeedbackDialog*>();
  ASSERT_TRUE(feedback && feedback->isVisible());
  i18n->switch_language("ru", false);
  step(3);
  expect_language(&program->window(), "ru", "main menu with the feedback form");
  feedback->close();
  step(3);
  i18n->switch_language("en", false);
  step(3);

  // The shop's gallery and look picker, then the match settings, each open in the menu's section page.
  QTest::mouseClick(nav_button(start, "shop"), Qt::LeftButton);
  step(3);
  MenuSectionPage* shop = start->page();
  ASSERT_TRUE(shop && shop->isVisible());
  expect_language(shop, "en", "the shop section");
  i18n->switch_language("ru", false);
  step(3);
  expect_language(&program->window(), "ru", "main menu with the shop section");
  program->window().grab().save(shot_dir() + "/shop_section_ru.png");
  start->close_section();
  step(3);
  i18n->switch_language("en", false);
  step(3);
  QTest::mouseClick(start->hero()->settings_link(), Qt::LeftButton);
  step(3);
  QWidget* play = start->panel("skirmish");
  ASSERT_TRUE(play && play->isVisible());
  expect_language(play, "en", "the play section");
  i18n->switch_language("ru", false);
  step(3);
  expect_language(&program->window(), "ru", "main menu with the play section");
  program->window().grab().save(shot_dir() + "/play_section_ru.png");
  start->close_section();
  step(3);
  i18n->switch_language("en", false);
  step(3);

  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  SettingsMenu* in_match = open_settings(board);
  ASSERT_TRUE(in_match);
  expect_language(board, "en", "match screen");
  i18n->switch_language("ru", false);
  step(3);
  expect_language(board, "ru", "match screen with its settings");
  program->window().grab().save(shot_dir() + "/match_settings_ru.png");
}

// Over the main menu the settings screen has no match to resume: its one
// action closes it; a handheld gets the touch size on every button. It is
// built at its first opening and opens again as it was.
TEST_F(ProgramSettings, TheMainMenusSettingsCloseAndKeepTheTouchSize) {
  program->display().handheld_override = true;
  auto* start = main_menu(*program);
  ASSERT_TRUE(start);
  EXPECT_FALSE(start->findChild<SettingsMenu*>("SettingsScreen")) << "nothing asked for the settings yet";
  QTest::mouseClick(nav_button(start, "settings"), Qt::LeftButton);
  step(3);
  auto* settings = start->findChild<SettingsMenu*>("SettingsScreen");
  ASSERT_TRUE(settings && settings->is_open());
  const I18nManager* i18n = program->content().i18n();
  EXPECT_EQ(settings->resume_button()->text().toStdString(), i18n->t("ui.common.close"));
  EXPECT_NE(settings->resume_button()->text().toStdString(), i18n->t("ui.settings.resume"));
  EXPECT_FALSE(settings->surrender_button()->isVisible());
  EXPECT_FALSE(settings->quit_button()->isVisible());
  // The version line is the program's own, with its content version.
  const std::string line = settings->version_label()->text().toStdString();
  EXPECT_EQ(line, program->version_line());
  EXPECT_NE(line.find(program->version().content_version()), std::string::npos) << line;
  for (QAbstractButton* b : settings->findChildren<QAbstractButton*>()) {
    EXPECT_GE(b->minimumWidth(), 40) << b->objectName().toStdString();
    EXPECT_GE(b->minimumHeight(), 40) << b->objectName().toStdString();
  }
  program->window().grab().save(shot_dir() + "/main_menu_settings_en.png");
  QTest::mouseClick(settings->resume_button(), Qt::LeftButton);
  step();
  EXPECT_FALSE(settings->is_open());
  QTest::mouseClick(nav_button(start, "settings"), Qt::LeftButton);
  step();
  EXPECT_EQ(start->findChildren<SettingsMenu*>("SettingsScreen"), QList<SettingsMenu*>{settings});
  EXPECT_TRUE(settings->is_open());
  QTest::mouseClick(settings->resume_button(), Qt::LeftButton);
  step();

  // In a match the same button resumes, and the menu's and screen's buttons keep the touch size too.
  GameBoard* board = start_duel();
  ASSERT_TRUE(board);
  SettingsMenu* in_match = open_settings(board);
  ASSERT_TRUE(in_match);
  EXPECT_EQ(in_match->resume_button()->text().toStdString(), i18n->t("ui.settings.resume"));
  for (QWidget* root : {static_cast<QWidget*>(in_match), board->overlays->settings_menu()->panel()})
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
      EXPECT_GE(b->minimumHeight(), 40) << b->objectName().toStdString();
  program->display().handheld_override.reset();
}

// The display settings know the screen the window opens on, so a screen under
// 4.5 inches tall (a phone) gets the handheld interface scale.
TEST_F(ProgramSettings, TheDisplaySettingsReadTheScreenTheWindowOpensOn) {
  const DisplaySettings::Platform& p = program->display().platform;
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(p.headless);
  EXPECT_EQ(p.mobile_build, Features::of_build().has("mobile"));
  EXPECT_EQ(p.screen_height_px, int(std::lround(screen->geometry().height() * screen->devicePixelRatio())));
  EXPECT_GT(p.screen_height_px, 0);
  EXPECT_DOUBLE_EQ(p.screen_dpi, screen->physicalDotsPerInchY());
  EXPECT_GT(p.screen_dpi, 0.0);
  const bool small = p.screen_height_px / p.screen_dpi < DisplaySettings::HANDHELD_HEIGHT_INCHES;
  EXPECT_EQ(program->display().is_handheld_for_ui_scale(), small || p.mobile_build);
}
