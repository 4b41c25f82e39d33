/*
 * Builds, for each test, a throwaway data tree and the objects an admin panel needs, then opens
 * the panel through the scene manager. SetUp() copies the data, loads the catalogues from the copy
 * and registers the screens. open() asks for the panel, whose builder calls services() at that
 * moment, and then steps the frame clock. TearDown() goes back to the menu while everything the
 * panel points to still exists.
 */
#pragma once
// An admin panel over a temporary copy of the packaged data: its own locale
// service, catalogues, content version, memory key store and clocks, mounted
// through a screen switcher whose main menu is a plain label.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <filesystem>
#include <memory>

#include "../shell/fake_scene_services.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_panel.h"
#include "screens/shell/scene_manager.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/secret_store.h"
#include "services/app/ui_settings.h"

class AdminPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.path().toStdString();
    // Tests read and write this copy through file() and read(), so edits to root never reach the
    // source data. The recursive option brings in subfolders such as data/locale.
    std::filesystem::copy(std::filesystem::path(QUORVAL_CONTENT) / "data", std::filesystem::path(root) / "data",
                          std::filesystem::copy_options::recursive);
    Paths::set_content(root);
    I18nSetup setup;
    setup.locale_dir = root + "/data/locale";
    setup.settings_path = root + "/settings.cfg";
    setup.system_locale = SystemLocale::from_name("ru_RU");
    i18n = std::make_unique<I18nManager>(setup);
    factions.set_texts(i18n.get());
    factions.load_from_json(root + "/data/factions.json");
    heroes.set_factions(&factions);
    heroes.load_database_from_json(root + "/data/heroes.json");
    cards.set_factions(&factions);
    cards.load_database_from_json(root + "/data/cards.json");
    content_scope.refs = ContentRefs{i18n.get(), &factions, &heroes, &cards, &ui_settings};
    content_scope.attach_to(&window);  // as the program attaches its catalogues to its window
    window.resize(1280, 720);
    frames.attach_to(&window);
    scenes.set_root(&window);
    scenes.register_screen("MainMenuUI", [] { return new QLabel("menu"); });
    scenes.set_admin_gate(&admin_gate);
    // The builder calls services() when it runs, not here, so a test can still set generator,
    // translation or fight_timers after SetUp(), provided it does so before open().
    scenes.register_screen("AdminPanel", [this] { return new AdminPanel(services()); });
  }
  void TearDown() override {
    // Switching screens and then settling lets a panel left to deleteLater() go while the
    // catalogues and the content root are still in place.
    scenes.open_main_menu();
    settle();
    Paths::set_content("");
  }
  AdminServices services() {
    AdminServices s;
    s.scenes = &scenes;
    s.i18n = i18n.get();
    s.cards = &cards;
    s.factions = &factions;
    s.heroes = &heroes;
    s.version = &version;
    s.secrets = &secrets;
    s.ui_settings = &ui_settings;
    s.clock = &clock;
    s.frames = &frames;
    s.generator = generator;
    s.content_root = root;
    s.translation = translation;
    s.fight_timers = fight_timers;
    return s;
  }
  AdminPanel* open() {
    window.show();
    scenes.open_admin_panel();
    settle();
    // The entry motion runs on the frames.
    for (int i = 0; i < 30; ++i) {
      frames.step();
      settle();
    }
    // The cast gives null when the current scene is not an AdminPanel, so check the result before
    // using it.
    return qobject_cast<AdminPanel*>(scenes.current_scene());
  }
  static void settle() {
    QApplication::processEvents();
    // No event loop is running in a test, so processEvents() alone leaves deleteLater() objects
    // pending; this call destroys them now.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // One notch of the wheel down over the middle of w.
  static void wheel_down(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // Qt counts wheel angles in eighths of a degree: 120 is 15 degrees, one notch, and the minus
    // sign means down.
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(w, &event);
  }
  std::string file(const std::string& relative) const { return root + "/" + relative; }
  std::string read(const std::string& relative) const { return FileIO::read(file(relative)).data; }
  int index_of(AdminPanel* panel, const std::string& id) const {
    for (size_t i = 0; i < panel->current_cards.size(); ++i)
      if (panel->current_cards[i].value("id", "") == id) return static_cast<int>(i);
    // The index refers to the panel's current_cards, not the card database; -1 means the id is not
    // in that list.
    return -1;
  }

  // Members are destroyed in reverse order, so scenes goes first and the folder is removed last.
  QTemporaryDir dir;
  std::string root;
  std::unique_ptr<I18nManager> i18n;
  FactionDatabase factions;
  HeroDatabase heroes;
  CardDatabase cards;
  GameVersion version{"1.0.0"};
  MemorySecretStore secrets;
  ManualClock clock{100.0};
  FrameClock frames;
  TranslationSettings translation;
  AIGenerator* generator = nullptr;
  FightTimerSettings* fight_timers = nullptr;
  QWidget window;
  UISettings ui_settings;
  ContentScope content_scope;
  FixedAdminGate admin_gate{true};
  SceneManager scenes;
};
