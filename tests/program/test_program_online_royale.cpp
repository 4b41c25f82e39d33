// The program's own wiring of the online royale: the server's royale start
// reaches the royale state and the match's fall rules, a bot fight it hands
// over is computed and its answer goes out through the online client, and
// the royale's result is kept.
#include "../services/app/journal_player.h"
#include "program_fixture.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/match/game_manager.h"
#include "services/match/match_links.h"
#include "services/online/bot_fight_worker.h"
#include "services/online/online_client.h"
#include "services/online/online_royale_manager.h"

namespace {

class ProgramRoyaleOnline : public ProgramFixture {
 protected:
  Program::Options options() {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    o.args = {"--online-server=ws://127.0.0.1:1/ws"};
    return o;
  }
  static Dict message(const std::string& type, const Dict& payload) { return Dict{{"type", type}, {"payload", payload}}; }
  std::vector<std::string> played;
};

}  // namespace

TEST_F(ProgramRoyaleOnline, TheServersRoyaleIsFollowedAndItsBotFightsAreAnsweredThroughTheClient) {
  start_program(options(), 11);
  OnlineClient& online = program->online();
  OnlineRoyaleManager& royale = program->online_royale();
  EXPECT_FALSE(program->match().match_links().online_royale());

  const Dict seats = Dict::array({Dict{{"side", 0}, {"name", "Me"}, {"hero_hp", 40}},
                                  Dict{{"side", 1}, {"name", "Bot A"}, {"hero_hp", 40}, {"is_bot", true}},
                                  Dict{{"side", 2}, {"name", "Bot B"}, {"hero_hp", 40}, {"is_bot", true}}});
  online.dispatch_local(message("online_match_started", Dict{{"room_id", "room-r"},
                                                             {"resume_token", "tok-r"},
                                                             {"side", 0},
                                                             {"mode", "online_royale"},
                                                             {"round", 1},
                                                             {"seats", seats}}));
  step(3);
  ASSERT_TRUE(royale.is_active());
  EXPECT_EQ(royale.seat_count(), 3u);
  EXPECT_EQ(royale.my_side(), 0);
  // The server decides the falls, and the match set up is the royale.
  EXPECT_TRUE(program->match().match_links().online_royale());
  EXPECT_TRUE(program->match().match_links().defers_player_elimination());
  EXPECT_EQ(program->match().match()->match_config.mode, OnlineRoyaleManager::MODE);
  EXPECT_TRUE(royale.is_active());  // the royale's own match start leaves it be

  const size_t before = online.outbox_size();
  online.dispatch_local(message("bot_fight_job", Dict{{"fight_id", "r1-f2"},
                                                      {"round", 1},
                                                      {"seat_a", Dict{{"hero_hp", 40}, {"units", Dict::array()}}},
                                                      {"seat_b", Dict{{"hero_hp", 40}, {"units", Dict::array()}}},
                                                      {"seed", "99"}}));
  step(2);
  EXPECT_EQ(royale.worker().running(), 0u);
  EXPECT_EQ(online.outbox_size(), before + 1);  // the answer waits for the socket

  Q_EMIT online.royale_result_decided(Dict{{"room_id", "room-r"}, {"placement", 2}, {"you_won", false}});
  EXPECT_EQ(royale.placement(), 2);
  EXPECT_EQ(royale.match_over_payload()["placement"], 2);
  EXPECT_FALSE(royale.has_won());
}
