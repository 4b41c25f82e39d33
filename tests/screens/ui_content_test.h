#pragma once
// The set-up every widget test of the card and table folders shares: a fresh
// user-data folder per test, the packaged content (cards, factions, heroes)
// with its texts in one language, a manual frame clock, the art lookup and
// clean card hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "card_match_fake.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_ui.h"
#include "screens/table/drop_zone_links.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/services.h"
#include "services/app/ui_settings.h"

class UiContentTest : public ::testing::Test {
 protected:
  // tag keeps the folders of test programs that run at once apart.
  void set_up_content(const std::string& tag, const std::string& lang, const std::string& locale) {
    // A parameterised test's name holds a "/": one folder, not a parent left behind.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    user_dir = std::filesystem::temp_directory_path() / ("quorval_" + tag + "_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(user_dir);
    std::filesystem::create_directories(user_dir);
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(user_dir.string());
    I18nSetup setup = Services::packaged_i18n_setup();
    setup.settings_path = (user_dir / "settings.cfg").string();
    setup.system_locale = SystemLocale{lang, locale};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language(lang, false);
    factions.set_texts(i18n.get());
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    cards.set_factions(&factions);
    cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
    heroes.set_factions(&factions);
    heroes.load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
    content_scope.refs = {i18n.get(), &factions, &heroes, &cards, &ui_settings};
    art = std::make_unique<ArtManager>(false);
  }
  void tear_down_content() {
    std::filesystem::remove_all(user_dir);
  }

  // The card hooks and drop-zone links a test fills (mostly with card_match),
  // found by what it attaches them to.
  CardMatchHooks& hooks() { return card_hooks_scope.hooks; }
  DropZoneLinks& drop_links() { return drop_links_scope.hooks; }
  void attach_hooks(QObject* root) {
    card_hooks_scope.attach_to(root);
    drop_links_scope.attach_to(root);
  }
  // The texts and catalogues above, found from root and everything under it
  // as they are from the program's window.
  void attach_content(QObject* root) { content_scope.attach_to(root); }
  FakeCardMatch card_match;
  CardHooksScope card_hooks_scope;
  DropZoneLinksScope drop_links_scope;

  FrameClock clock;
  std::filesystem::path user_dir;
  std::unique_ptr<I18nManager> i18n;
  CardDatabase cards;
  FactionDatabase factions;
  HeroDatabase heroes;
  std::unique_ptr<ArtManager> art;
  UISettings ui_settings;
  ContentScope content_scope;
};
