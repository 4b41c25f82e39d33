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

#include "../ui_content_test.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "services/app/frame_clock.h"

class TableEnv : public UiContentTest {
 protected:
  void SetUp() override {
    set_up_content("table", "en", "en_US");
    hooks().flow = &card_match;
  }
  void TearDown() override {
    board.reset();
    tear_down_content();
  }

  CardUI* new_card(const std::string& id) {
    CardPtr data = cards.get_card(id);
    EXPECT_TRUE(data) << id;
    auto* c = new CardUI();
    art->attach_to(c);
    clock.attach_to(c);
    attach_hooks(c);
    attach_content(c);
    c->setup(data);
    return c;
  }
  // The first packaged card ids of a faction, by tier.
  std::vector<std::string> ids_of(const std::string& faction, int count) {
    std::vector<std::string> out;
    for (int tier = 1; tier <= 6 && int(out.size()) < count; ++tier) {
      for (const CardPtr& c : cards.get_all_cards()) {
        if (int(out.size()) >= count) break;
        if (c->tier == tier && FactionDatabase::resolve_in(&factions, c->faction) == faction && !c->is_consumable && c->id.rfind("card_tok_", 0) != 0) out.push_back(c->id);
      }
    }
    return out;
  }
  // The match services a new board shows; none here.
  virtual MatchScreenServices screen_services() { return {}; }
  void make_board(QSize size) {
    board = std::make_unique<GameBoard>(screen_services(),
                                        CardServices{nullptr, art.get(), &clock, nullptr, nullptr, &content_scope});
    attach_hooks(board.get());
    board->player_faction = "humans";
    board->resize(size);
    board->show();
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
  }
  static QRect rect_in(QWidget* w, QWidget* top) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

  int& phase = card_match.phase;  // the match phase the cards and zones see
  std::unique_ptr<GameBoard> board;
};
