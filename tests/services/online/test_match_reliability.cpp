// An online duel through a scripted server in this process that drops the
// socket after each of its messages in turn: the client resumes, the server
// answers with the seat's current view, and the client always ends in the
// server's state (gold, hit points, rows, board, fights seen and result).
#include <QCoreApplication>

#include "core/log.h"
#include "model/combat/combat_state.h"
#include "model/data/hero_database.h"
#include "online_fixture.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/online_match_flow.h"
#include "services/match/hero_manager.h"
#include "services/match/match_links.h"
#include "services/match/memory_combat_board.h"
#include "services/match/player_state.h"

namespace {

// The match screen's buy phase without widgets: it adopts each state the
// server sends, as the screen does, and keeps the rows and board it drew.
struct AdoptedBuys : OnlineBuyView {
  PlayerState* player = nullptr;
  Dict racial = Dict::array(), general = Dict::array(), board = Dict::array();
  void apply_state(const Dict& state) override {
    player->apply_server_state(state);
    racial = dict::get(state, "racial_row").is_array() ? state["racial_row"] : Dict::array();
    general = dict::get(state, "general_row").is_array() ? state["general_row"] : Dict::array();
    board = dict::get(state, "board").is_array() ? state["board"] : Dict::array();
  }
  void apply_answer(const Dict& payload) override { apply_state(dict::get(payload, "state")); }
  void clear_pending() override {}
};

struct ClientChannel : OnlineMatchChannel, WatchMode {
  OnlineClient* client = nullptr;
  int send_buy_intent(const std::string& intent, const Dict& payload) override {
    return client->send_buy_intent(intent, payload);
  }
  int send_combat_action(const Dict& action) override { return client->send_combat_action(action); }
  bool watch_only() const override { return client->is_watch_only(); }
  int server_round() const override { return client->current_round(); }
};

Dict unit(const std::string& key, const std::string& card, int slot, int attack, int health) {
  return Dict{{"instance_key", key}, {"card_id", card}, {"slot", slot}, {"attack", attack}, {"health", health}};
}

// One scripted duel: what the server sends, and after each message the
// phase its room is in and the view that message leaves the seat with.
struct ScriptedDuel {
  struct Step {
    Dict message;     // {type, payload}
    std::string phase;  // "buy", "combat" or "over" once it was sent
  };
  std::vector<Step> steps;
  int round = 1;

  ScriptedDuel() {
    const Dict empty_fight = CombatState().to_dict();
    Dict fight_state = empty_fight;
    const Dict first{{"gold", 3},
                     {"hero_hp", 30},
                     {"racial_row", Dict::array({"card_a", "card_b"})},
                     {"general_row", Dict::array({"card_c"})},
                     {"board", Dict::array()}};
    const Dict bought{{"gold", 0},
                      {"hero_hp", 30},
                      {"racial_row", Dict::array({"", "card_b"})},
                      {"general_row", Dict::array({"card_c"})},
                      {"board", Dict::array({unit("k1", "card_a", 0, 2, 3)})}};
    const Dict second{{"gold", 4},
                      {"hero_hp", 26},
                      {"racial_row", Dict::array({"card_d", "card_e"})},
                      {"general_row", Dict::array({"card_f"})},
                      {"board", Dict::array({unit("k1", "card_a", 0, 3, 3)})}};
    steps = {
        {msg("buy_state", Dict{{"round", 1}, {"state", first}, {"deadline_sec", 30}}), "buy"},
        {msg("buy_update", Dict{{"intent", "buy"}, {"ok", true}, {"client_seq", 1}, {"state", bought}}), "buy"},
        {msg("combat_start", Dict{{"round", 1},
                                  {"side", 0},
                                  {"initial_state", empty_fight},
                                  {"state", fight_state},
                                  {"events", Dict::array()},
                                  {"heroes", Dict::array({Dict{{"side", 0}, {"hp", 30}},
                                                          Dict{{"side", 1}, {"hero_id", "witch"}, {"hp", 30}}})}}),
         "combat"},
        {msg("combat_events", Dict{{"action", Dict{{"type", "END_TURN"}, {"side", 1}}},
                                   {"events", Dict::array({Dict{{"type", "hero_damaged"}, {"side", 0}, {"amount", 4}},
                                                           Dict{{"type", "combat_ended"}, {"reason", "done"}}})},
                                   {"state", fight_state}}),
         "buy"},
        {msg("buy_state", Dict{{"round", 2}, {"state", second}, {"deadline_sec", 30}}), "buy"},
        {msg("match_over", Dict{{"you_won", true}, {"reason", "disconnect"}, {"mode", "online_1v1"}, {"round", 1}}),
         "over"},
    };
    last_buy = second;
    fight = fight_state;
  }
  // The view of the seat once step i was sent: the messages a resume answers with.
  std::vector<Dict> view_after(size_t i) const {
    const std::string phase = steps[i].phase;
    std::vector<Dict> out{msg("match_resumed", Dict{{"room_id", "room-1"},
                                                    {"resume_token", "tok-" + std::to_string(i)},
                                                    {"phase", phase},
                                                    {"round", i >= 3 ? 2 : 1},
                                                    {"side", 0}})};
    if (phase == "over") {
      out.push_back(steps[i].message);
    } else if (phase == "combat") {
      Dict start = steps[i].message;
      start["payload"]["resumed"] = true;
      out.push_back(start);
    } else {
      // The seat's buy state as it stands: the last one sent or answered.
      Dict state = i >= 3 ? last_buy : dict::get(dict::get(steps[i].message, "payload"), "state");
      if (i == 3) state = last_buy;
      out.push_back(msg("buy_state", Dict{{"round", i >= 3 ? 2 : 1}, {"state", state}, {"deadline_sec", 30}}));
    }
    return out;
  }
  Dict last_buy, fight;
};

// How the connection fails at a message: dropped right after it arrived,
// dropped before it (it is lost), or gone silent before it.
enum class Fault { DROP_AFTER, LOST, SILENCED };

class MatchReliabilityTest : public ::testing::TestWithParam<std::tuple<int, Fault>> {
 protected:
  void SetUp() override {
    h.frames.set_wall_clock(&h.clock);
    {
      LogCapture quiet;
      const std::vector<Dict> list{Dict{{"id", "knight"}, {"faction", "humans"}, {"max_health", 30}},
                                   Dict{{"id", "witch"}, {"faction", "undeads"}, {"max_health", 30}}};
      heroes.save_heroes_array(list, (h.dir.path() + "/heroes.json").toStdString());
    }
    player = std::make_unique<PlayerState>(&bus);
    hero_manager = std::make_unique<HeroManager>(&bus, player.get());
    player->set_hero_manager(hero_manager.get());
    links = std::make_shared<MatchLinks>();
    gm = std::make_unique<GameManager>(&bus, player.get(), hero_manager.get(), &h.frames);
    driver = std::make_unique<CombatController>(&bus, player.get(), hero_manager.get(), &h.frames);
    gm->set_hero_database(&heroes);
    gm->fill_match_links(links);
    player->set_links(links);
    hero_manager->set_links(links);
    driver->set_links(links);
    driver->set_board(&board);
    gm->wire_combat_driver(driver.get());
    channel.client = h.client.get();
    links->online_channel = &channel;
    links->watch = &channel;
    gm->set_online_channel(&channel);
    gm->set_watch_mode(&channel);
    buys.player = player.get();
    gm->set_online_buy_view(&buys);
    OnlineClient& c = *h.client;
    OnlineMatchFlow* flow = &gm->online_match();
    QObject::connect(&c, &OnlineClient::buy_state_received, flow, &OnlineMatchFlow::on_online_buy_state);
    QObject::connect(&c, &OnlineClient::buy_update_received, flow, &OnlineMatchFlow::on_online_buy_update);
    QObject::connect(&c, &OnlineClient::combat_started, flow, &OnlineMatchFlow::on_online_combat_started);
    QObject::connect(&c, &OnlineClient::match_over, flow, &OnlineMatchFlow::on_online_match_over);
    QObject::connect(&c, &OnlineClient::match_resumed, flow, &OnlineMatchFlow::on_online_match_resumed);
    QObject::connect(&c, &OnlineClient::combat_events, driver.get(), &CombatController::on_remote_events);
    QObject::connect(&c, &OnlineClient::action_rejected, driver.get(), &CombatController::on_remote_rejected);
    QObject::connect(player.get(), &PlayerState::game_over, [this](bool won) { results.push_back(won); });
  }
  void TearDown() override {
    gm.reset();
    driver.reset();
  }

  // Lets the client take what the server pushed.
  void deliver() {
    for (int i = 0; i < 3; ++i) h.frame();
  }

  // Plays the script with the fault at message at.
  void play(size_t at, Fault fault) {
    h.enter_match("room-1", "tok-start");
    MatchConfig config;
    config.online_server = true;
    gm->start_game(config);
    for (size_t i = 0; i < script.steps.size(); ++i) {
      if (i != at || fault == Fault::DROP_AFTER) {
        h.sock().push(script.steps[i].message);
        deliver();
      }
      // The fights ended as the server counts them, before its result says so.
      if (i + 2 == script.steps.size()) rounds_before_the_end = gm->match_round();
      if (i != at) continue;
      // After the match is over there is nothing to resume.
      if (fault == Fault::DROP_AFTER && script.steps[i].phase == "over") {
        h.sock().drop();
        h.frame();
        EXPECT_FALSE(h.client->is_reconnecting());
        continue;
      }
      if (fault == Fault::SILENCED) {
        h.step_ms(OnlineClient::SILENCE_TIMEOUT_MS + 100);
        h.frame();
      } else {
        h.sock().drop();
        h.frame();
      }
      ASSERT_TRUE(h.client->is_reconnecting()) << "at message " << i;
      // The retry opens a new socket that carries the resume first.
      for (int tries = 0; tries < 5 && (h.sock().released || h.sock().state() != OnlineSocket::State::Connecting);
           ++tries)
        h.step_ms(OnlineClient::RECONNECT_RETRY_MS);
      h.sock().accept();
      h.frame();
      ASSERT_FALSE(h.sock().sent.empty());
      EXPECT_EQ(dict_str(h.sock().sent.front(), "type"), "resume_match");
      for (const Dict& m : script.view_after(i)) h.sock().push(m);
      deliver();
      if (i + 2 == script.steps.size()) rounds_before_the_end = gm->match_round();
    }
  }

  OnlineHarness h;
  EventBus bus;
  HeroDatabase heroes;
  std::unique_ptr<PlayerState> player;
  std::unique_ptr<HeroManager> hero_manager;
  MatchLinksPtr links;
  std::unique_ptr<GameManager> gm;
  std::unique_ptr<CombatController> driver;
  MemoryCombatBoard board;
  ClientChannel channel;
  AdoptedBuys buys;
  ScriptedDuel script;
  std::vector<bool> results;
  int rounds_before_the_end = -1;
};

TEST_P(MatchReliabilityTest, ADropAfterAnyMessageEndsInTheServersState) {
  play(static_cast<size_t>(std::get<0>(GetParam())), std::get<1>(GetParam()));
  EXPECT_EQ(player->gold(), 4);
  EXPECT_EQ(player->current_hp(), 26);
  EXPECT_EQ(buys.racial, Dict::array({"card_d", "card_e"}));
  EXPECT_EQ(buys.general, Dict::array({"card_f"}));
  ASSERT_EQ(buys.board.size(), 1u);
  EXPECT_EQ(dict_int(buys.board[0], "attack"), 3);
  EXPECT_EQ(rounds_before_the_end, 1) << "the one fight ends once, in the round before the last buy state's";
  EXPECT_EQ(gm->match_round(), 1) << "the result's count of the rounds";
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_FALSE(gm->match_active());
  EXPECT_FALSE(driver->is_combat_active());
}

// Each fault at each of the script's six messages.
INSTANTIATE_TEST_SUITE_P(EachMessage, MatchReliabilityTest,
                         ::testing::Combine(::testing::Range(0, 6),
                                            ::testing::Values(Fault::DROP_AFTER, Fault::LOST, Fault::SILENCED)));

}  // namespace
