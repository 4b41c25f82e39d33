/*
 * The table code reaches its databases, clock, art and match phase through process-wide pointers
 * and hooks. SetUp points these at members of the running test, and TearDown takes them back
 * before the members die. The board is made by a separate call, so a test can first change the
 * phase and then pick the window size.
 */
#pragma once
// Shared set-up of the match screen tests: the packaged content, a manual
// frame clock, a temporary user-data folder, clean hooks and links, and a
// match screen in the buy phase with packaged cards in its rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <filesystem>
#include <memory>

#include "app/frame_clock.h"
#include "core/paths.h"
#include "data/card_database.h"
#include "data/content.h"
#include "data/faction_database.h"
#include "data/hero_database.h"
#include "data/i18n_manager.h"
#include "ui/card/card_art_manager.h"
#include "ui/card/card_ui.h"
#include "ui/table/card_drop_zone.h"
#include "ui/table/game_board.h"

class TableEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    user_dir = std::filesystem::temp_directory_path() /
               ("quorval_table_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(user_dir);
    std::filesystem::create_directories(user_dir);
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(user_dir.string());
    FrameClock::set_instance(&clock);
    I18nSetup setup;
    setup.settings_path = (user_dir / "settings.cfg").string();
    // A fixed locale keeps the shown texts independent of the machine's language.
    setup.system_locale = SystemLocale{"en", "en_US"};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language("en", false);
    cards.load_database_from_json();
    factions.load_from_json();
    heroes.load_database_from_json();
    Content::set_i18n(i18n.get());
    Content::set_cards(&cards);
    Content::set_factions(&factions);
    Content::set_heroes(&heroes);
    art = std::make_unique<ArtManager>(false);
    ArtManager::set_instance(art.get());
    CardUI::hooks() = CardMatchHooks{};
    CardDropZone::links() = DropZoneLinks{};
    // Cards and drop zones read the same member, so a test that changes phase moves both at once.
    CardUI::hooks().current_phase = [this] { return phase; };
    CardDropZone::links().current_phase = [this] { return phase; };
  }
  void TearDown() override {
    // The board goes first, while the hooks, content, art and clock it may use are still in place.
    board.reset();
    CardUI::hooks() = CardMatchHooks{};
    CardDropZone::links() = DropZoneLinks{};
    ArtManager::set_instance(nullptr);
    Content::clear();
    FrameClock::set_instance(nullptr);
    std::filesystem::remove_all(user_dir);
  }

  // The card has no parent yet, so the caller must give it one or delete it.
  CardUI* new_card(const std::string& id) {
    CardPtr data = cards.get_card(id);
    EXPECT_TRUE(data) << id;
    auto* c = new CardUI();
    c->setup(data);
    return c;
  }
  // The first packaged card ids of a faction, by tier.
  std::vector<std::string> ids_of(const std::string& faction, int count) {
    // Lower tiers come first, in database order within a tier: with count 3 and two matches in
    // tier 1, the third id comes from tier 2. Fewer ids come back when the faction runs out.
    // Consumables and ids that begin with card_tok_ are skipped.
    std::vector<std::string> out;
    for (int tier = 1; tier <= 6 && int(out.size()) < count; ++tier) {
      for (const CardPtr& c : cards.get_all_cards()) {
        if (int(out.size()) >= count) break;
        if (c->tier == tier && FactionDatabase::resolve_global(c->faction) == faction && !c->is_consumable && c->id.rfind("card_tok_", 0) != 0) out.push_back(c->id);
      }
    }
    return out;
  }
  void make_board(QSize size) {
    board = std::make_unique<GameBoard>();
    board->player_faction = "humans";
    board->resize(size);
    board->show();
    settle();
  }
  void settle() {
    // Handling one event can post another, such as a layout after a resize, so several passes are
    // made.
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
  }
  // The top widget must be an ancestor of w, as mapTo() requires.
  static QRect rect_in(QWidget* w, QWidget* top) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

  int phase = CardMatchHooks::BUY_PHASE;
  FrameClock clock;
  std::filesystem::path user_dir;
  std::unique_ptr<I18nManager> i18n;
  CardDatabase cards;
  FactionDatabase factions;
  HeroDatabase heroes;
  std::unique_ptr<ArtManager> art;
  std::unique_ptr<GameBoard> board;
};
