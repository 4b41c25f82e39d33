// An online duel as the program plays it: the start window's "Play online"
// against the development server (in this process, on the test's clock),
// whose room fills the other seat with its bot at once. What the screen
// sends reaches the room and what the room answers is what the screen shows.
#include <QJsonObject>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>

#include "../services/app/journal_player.h"
#include "core/dict.h"
#include "dev_server.h"
#include "model/bots/match_content.h"
#include "model/combat/combat_rules.h"
#include "model/match/rules/game_rules.h"
#include "program_fixture.h"
#include "screens/menu/start_window.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/phase_flow_services.h"
#include "screens/card/card_ui.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"
#include "services/online/online_client.h"

namespace {

struct RoomContent {
  MatchContent content;
  GameRules rules;
};

const RoomContent& room_content() {
  static std::unique_ptr<RoomContent> c = [] {
    auto out = std::make_unique<RoomContent>();
    std::string error;
    if (!out->content.load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    out->rules = GameRules::load_file(std::string(QUORVAL_CONTENT) + "/" + GameRules::RULES_PATH);
    return out;
  }();
  return *c;
}

class ProgramOnlineDuel : public ProgramFixture {
 protected:
  void SetUp() override {
    DevServerOptions options;
    options.clock = [this] { return qint64(time.now_seconds() * 1000.0); };
    options.sweep_interval_ms = 60'000;  // the frames tick the rooms
    server = std::make_unique<DevServer>(options);
    DevRoomsOptions rooms;
    rooms.bot_wait_ms = 0;
    rooms.seed = 11;
    server->set_room_options(rooms);
    server->set_match_content(&room_content().content.catalogs(), &room_content().rules);
    ASSERT_TRUE(server->start(0, QString()));

    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.player_factory = [this](AudioManager::Role role) {
      return std::make_unique<JournalPlayer>(role == AudioManager::Role::Pool ? &pool_played : &other_played);
    };
    o.args = {"--online-server=" + server->ws_url().toStdString()};
    start_program(o, 77);
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    server.reset();
  }
  // A frame of the program and a look at the rooms' time-outs.
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      step();
      server->tick_rooms();
    }
  }
  bool frames_until(const std::function<bool()>& done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  GameManager& gm() { return *program->match().match(); }
  OnlineClient& online() { return program->online(); }
  GameBoard* board() { return qobject_cast<GameBoard*>(program->scenes().current_scene()); }
  const DevRoom* room() { return server->rooms().room(online().room_id.c_str()); }

  // "Play online" on the start window, then a random hero on the draft: the
  // room's first buy state opens the tavern.
  bool start_online_duel() {
    auto* menu = qobject_cast<StartWindow*>(program->scenes().current_scene());
    if (!menu) return false;
    menu->online_button()->click();
    if (!frames_until([&] { return board() && board()->hero_draft_popup && board()->hero_draft_popup->isVisible(); }))
      return false;
    auto* draft = qobject_cast<HeroDraftPopup*>(board()->hero_draft_popup.data());
    if (!draft) return false;
    draft->random_button()->click();
    return frames_until([&] { return gm().current_phase == MatchPhase::BUY && program->match().player()->gold > 0; });
  }
  // The first offer of the tavern rows the player can pay for now.
  std::pair<ShopRowKind, int> affordable_offer() {
    ShopController* shop = program->match().shop();
    const PlayerState& p = *program->match().player();
    for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL}) {
      const ShopRow& row = shop->rows().row(kind);
      for (int i = 0; i < row.max_slots(); ++i) {
        const ShopOffer* o = row.offer_at(i);
        if (o && o->card && !o->card->is_consumable && o->card->cost <= p.gold) return {kind, i};
      }
    }
    return {ShopRowKind::RACIAL, -1};
  }

  std::unique_ptr<DevServer> server;
  std::vector<std::string> pool_played, other_played;
};

}  // namespace

TEST_F(ProgramOnlineDuel, ABuyOnTheScreenPlacesTheRoomsUnitAndSpendsItsGold) {
  ASSERT_TRUE(start_online_duel());
  const int gold = program->match().player()->gold;
  const auto [kind, slot] = affordable_offer();
  ASSERT_GE(slot, 0);
  EXPECT_EQ(program->match().shop()->buy_card(kind, slot), "");
  ASSERT_TRUE(frames_until([&] { return program->match().player()->gold < gold; }, 120))
      << "the purchase never reached the room";
  frame(60);
  EXPECT_EQ(board()->player_zone->get_placed_cards().size(), 1u);
}
