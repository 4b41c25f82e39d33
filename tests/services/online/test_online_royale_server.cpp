// An online royale of eight seats on the development server, hosted in the
// test on a hand-moved clock: one client and seven server bots to the end.
// The client's royale state follows the rounds and its worker answers the
// bot fights it is handed; the room finds every answer equal to its own run,
// and the fight log's records carry the same fingerprints. The client
// plays no turn of its own: its pick and buy phases run out.
#include <QElapsedTimer>
#include <QTimer>

#include "dev_server.h"
#include "model/bots/match_content.h"
#include "model/match/rules/game_rules.h"
#include "online_fixture.h"
#include "services/match/task_pool.h"
#include "services/online/bot_fight_worker.h"
#include "services/online/online_royale_manager.h"
#include "services/online/royale_outbox.h"
#include "services/online/web_socket_connection.h"

namespace {

struct Content {
  MatchContent content;
  GameRules rules;
};

const Content& content() {
  static std::unique_ptr<Content> c = [] {
    auto out = std::make_unique<Content>();
    std::string error;
    if (!out->content.load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    out->rules = GameRules::load_file(std::string(QUORVAL_CONTENT) + "/" + GameRules::RULES_PATH);
    return out;
  }();
  return *c;
}

class RealSockets : public OnlineSocketFactory {
 public:
  std::unique_ptr<OnlineSocket> make(int inbound_bytes) override {
    return std::make_unique<WebSocketConnection>(inbound_bytes);
  }
};

// The answers go to the server through the client and are kept.
class KeptOutbox : public RoyaleOutbox {
 public:
  explicit KeptOutbox(OnlineClient& client) : _client(client) {}
  void get_fight_log(const std::string& fight_id) override { _client.get_fight_log(fight_id); }
  void send_bot_fight_result(const Dict& payload) override {
    answers.push_back(payload);
    _client.send_bot_fight_result(payload);
  }
  std::vector<Dict> answers;

 private:
  OnlineClient& _client;
};

// A client that only follows: its buy phases and hero pick run out on the server's clock.
class FollowingMatch : public OnlineRoyaleMatch {
 public:
  bool buy_phase() const override { return true; }
  bool combat_running() const override { return false; }
  std::string configured_mode() const override { return OnlineRoyaleManager::MODE; }
  void alert(const std::string& key, const std::string&, double) override { alerts.push_back(key); }
  std::vector<std::string> alerts;
};

}  // namespace

TEST(OnlineRoyaleServer, OneClientAmongSevenServerBotsAnswersItsBotFightsAsTheRoomFoughtThem) {
  qint64 now = 1'000'000;
  DevServerOptions options;
  options.clock = [&now] { return now; };
  options.sweep_interval_ms = 60'000;  // the test ticks the rooms itself
  DevServer server(options);
  DevRoomsOptions rooms;
  rooms.seed = 11;
  server.set_room_options(rooms);
  server.set_match_content(&content().content.catalogs(), &content().rules);
  ASSERT_TRUE(server.start(0, QString()));

  OnlineHarness h;
  RealSockets sockets;
  OnlineClient client({sockets, h.clock, h.frames, h.secrets, h.account, h.version, h.dir.path(),
                       {"--online-server=" + server.ws_url().toStdString()}, {}, nullptr});
  KeptOutbox outbox(client);
  FollowingMatch match;
  ThreadTaskPool pool(4, false);
  OnlineRoyaleManager royale(h.frames, outbox, match, nullptr,
                             std::make_unique<BotFightWorker>(pool, h.frames, outbox,
                                                              [] { return content().content.catalogs().combat; },
                                                              BotFightWorker::Machine{4, false, false, true}));
  royale.attach(client);

  int messages = 0, jobs = 0, rounds = 0, finished = 0;
  std::vector<int> eliminations;
  for (auto sig : {&OnlineClient::buy_state_received, &OnlineClient::royale_round_combat,
                   &OnlineClient::royale_eliminations, &OnlineClient::fight_log_received, &OnlineClient::match_found})
    QObject::connect(&client, sig, [&messages](const Dict&) { ++messages; });
  QObject::connect(&client, &OnlineClient::bot_fight_job, [&](const Dict&) { ++messages, ++jobs; });
  // After each round every record so far is asked for, to compare with the answers.
  QObject::connect(&client, &OnlineClient::royale_round_results, [&](const Dict&) {
    ++messages, ++rounds;
    royale.request_fight_log();
  });
  QObject::connect(&royale, &OnlineRoyaleManager::match_finished, [&](const Dict&) { ++finished; });
  QObject::connect(&royale, &OnlineRoyaleManager::eliminated, [&](int place) { eliminations.push_back(place); });

  std::string room_id;
  int agreed = 0, refused = 0;
  const auto read_room = [&] {
    if (room_id.empty()) room_id = client.room_id;
    if (const DevRoyaleRoom* room = server.rooms().royale(QString::fromStdString(room_id))) {
      agreed = room->answers_agreed();
      refused = room->answers_refused();
    }
  };
  // The room closes with its last round: its counts are read as its end is told.
  QObject::connect(&client, &OnlineClient::match_over, [&](const Dict&) { read_room(); });

  client.find_match("Tester", "", "", false, OnlineRoyaleManager::MODE, "", Dict{{"size", 8}, {"bots_only", true}});
  int seen_messages = -1, quiet = 0;
  QElapsedTimer spent;
  spent.start();
  QTimer wake;
  wake.start(5);
  while (finished == 0 && spent.elapsed() < 50'000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    h.frames.step();
    read_room();
    // Nothing moves on the server without its clock: a pick, a buy phase or
    // the wait for answers runs out once the client has gone quiet.
    const bool busy = royale.worker().running() > 0 || royale.worker().queued() > 0;
    if (messages != seen_messages || busy) {
      seen_messages = messages;
      quiet = 0;
    } else if (++quiet > 40) {
      quiet = 0;
      now += 120'000;
      server.tick_rooms();
    }
  }
  ASSERT_EQ(finished, 1) << "the royale did not end; rounds " << rounds;

  const Dict& over = royale.match_over_payload();
  EXPECT_EQ(dict_str(over, "mode"), OnlineRoyaleManager::MODE);
  const int place = dict_int(over, "placement", 0);
  EXPECT_GE(place, 1);
  EXPECT_LE(place, 8);
  EXPECT_EQ(royale.placement(), place);
  EXPECT_EQ(royale.seat_count(), 8u);
  EXPECT_GE(rounds, 2);
  // Each round's results are listed under the round their records name (both counted from 0).
  int listed = 0;
  for (const auto& [id, record] : royale.fight_records()) {
    const int round = dict_int(record, "round", -1);
    bool found = false;
    for (const Dict& row : royale.get_fights_for_round(round)) found = found || dict_str(row, "fight_id") == id;
    EXPECT_TRUE(found) << id << " of round " << round;
    listed += found ? 1 : 0;
  }
  EXPECT_GT(listed, 0);
  if (place > 1) {
    EXPECT_EQ(eliminations, std::vector<int>{place});
  }

  // Every fight handed over was answered in full, and the room agreed with each.
  ASSERT_GT(jobs, 0);
  EXPECT_EQ(outbox.answers.size(), static_cast<size_t>(jobs));
  for (const Dict& a : outbox.answers) EXPECT_FALSE(a.contains("declined")) << a.dump();
  // The answers of the last round close the room with the match, so its
  // count is last seen without them.
  int last_round = 0, in_last_round = 0;
  for (const Dict& a : outbox.answers) last_round = std::max(last_round, dict_int(a, "round"));
  for (const Dict& a : outbox.answers) in_last_round += dict_int(a, "round") == last_round ? 1 : 0;
  EXPECT_GE(agreed, jobs - in_last_round);
  EXPECT_LE(agreed, jobs);
  EXPECT_EQ(refused, 0);
  // The room's own records of those fights carry the answered fingerprints.
  int compared = 0;
  for (const Dict& a : outbox.answers) {
    const auto it = royale.fight_records().find(dict_str(a, "fight_id"));
    if (it == royale.fight_records().end()) continue;
    EXPECT_EQ(dict_str(it->second, "event_fingerprint"), dict_str(a, "event_fingerprint")) << dict_str(a, "fight_id");
    ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_TRUE(match.alerts.size() <= 1u);  // at most the own elimination's
}
