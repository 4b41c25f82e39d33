// The server's royale rooms over the real socket: a scripted client among
// server bots to the end, the bot fights it is handed, a forged answer, the
// fight log, the seats settled from the model's own fights, the search of
// several clients, resume, leaving, and the log replayed headless.
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "model/bots/fight_run.h"
#include "http_raw.h"
#include "room_player.h"

using namespace room_test;

namespace {

QJsonObject royale_search(int size, bool bots_only = true, const QString& name = "Tester") {
  return {{"mode", "online_royale"}, {"name", name}, {"faction", ""}, {"size", size}, {"bots_only", bots_only}};
}

QJsonObject to_json(const Dict& d) { return QJsonDocument::fromJson(QByteArray::fromStdString(d.dump())).object(); }

// The client's side of a bot fight: the same headless run the worker makes.
QJsonObject fight_answer(const QJsonObject& job, bool forge) {
  const Dict j = as_dict(job);
  FightRun run(j["seat_a"], j["seat_b"], RoyaleFightSim::seed_of(j["seed"]), content().content.catalogs().combat);
  run.advance(-1);
  const FightResult r = run.result();
  Dict actions = Dict::array();
  for (const CombatActionRecord& a : r.actions) actions.push_back(a);
  if (forge) actions = Dict::array();  // a client claiming a fight it did not fight
  Dict out{{"fight_id", j["fight_id"]}, {"round", j["round"]}, {"actions", actions},
           {"event_fingerprint", forge ? std::string("forged") : r.event_fingerprint}};
  return to_json(out);
}

struct RoyaleRun {
  QJsonObject started, over;
  int jobs = 0, round_results = 0, eliminations = 0, waiting_states = 0, clock_pushes = 0;
  QJsonObject last_results;
  int fights = 0;  // the client's own live fights begun
};

// The client's own fight: the bot policy's move whenever it is its turn.
void fight_on(RoomPlayer& me, const QString& type, const QJsonObject& p) {
  if (type == "combat_start") me.side = p.value("side").toInt();
  if (type == "combat_start" || type == "combat_events") me.fight = p.value("state").toObject();
  if ((type == "combat_start" || type == "combat_events") && me.my_turn()) me.action(me.fight_move(me.fight));
  // A move the room refused is followed by the turn's end.
  const QString error = p.value("error").toString();
  if (type == "action_rejected" && error != "not_your_turn" && error != "no_fight" && me.my_turn())
    me.action(QJsonObject{{"type", "END_TURN"}, {"side", me.side}});
}

// Plays the client's royale to "match_over": the script's buy phases, its own
// fights, and an answer to every bot fight it is handed (forged when asked).
RoyaleRun play_royale(RoomServer& rs, RoomPlayer& me, bool forge = false, bool decline = false) {
  RoyaleRun out;
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  me.await("hero_accepted");
  int quiet = 0;
  for (int step = 0; step < 50'000; ++step) {
    const QJsonObject m = me.next();
    const QString type = WsPeer::type_of(m);
    const QJsonObject p = m.value("payload").toObject();
    if (type.isEmpty()) {
      // Nothing moves without the clock: the buy phase or the wait for answers times out.
      if (++quiet > 5) break;
      ++out.clock_pushes;
      rs.advance(120'000);
      continue;
    }
    quiet = 0;
    if (type == "match_over") {
      out.over = p;
      return out;
    }
    if (type == "combat_start") ++out.fights;
    fight_on(me, type, p);
    if (type == "bot_fight_job") {
      ++out.jobs;
      if (decline) me.peer.send("bot_fight_result", {{"fight_id", p.value("fight_id")}, {"round", p.value("round")}, {"declined", true}});
      else me.peer.send("bot_fight_result", fight_answer(p, forge));
    }
    if (type == "royale_round_results") {
      ++out.round_results;
      out.last_results = p;
    }
    if (type == "royale_eliminations") ++out.eliminations;
    if (type == "buy_state" && p.value("waiting_fights").toBool()) ++out.waiting_states;
    if (type == "buy_state" && !p.value("waiting_fights").toBool()) {
      me.state = p.value("state").toObject();
      const bool alive = p.value("state").toObject().value("hero_hp").toInt() > 0;
      if (alive) me.play_buy_phase(p.value("round").toInt());
    }
  }
  ADD_FAILURE() << "the royale did not end";
  return out;
}

// The owner's settlement records of the room's log, in order.
std::vector<Dict> settlements_of(const DevRoyaleRoom& room) {
  std::vector<Dict> out;
  for (const Dict& c : dict_arr(room.log_record(), "log"))
    if (dict_str(c, "kind") == "settle") out.push_back(c["data"]);
  return out;
}

// The seats the round's live fights settle (the clients' pairs, a ghost's copy not among them), up to the first settlement.
std::set<int> live_seats(const DevRoyaleRoom& room) {
  std::set<int> out;
  for (const Dict& c : dict_arr(room.log_record(), "log")) {
    if (dict_str(c, "kind") == "settle") break;
    if (dict_str(c, "kind") != "fight_start") continue;
    out.insert(dict_int(c, "slot"));
    if (!dict_bool(c["data"], "ghost")) out.insert(dict_int(c, "target"));
  }
  return out;
}

// Fights the client's own fight until a message of the type comes; its payload.
QJsonObject await_fighting(RoomPlayer& me, const QString& type) {
  for (int quiet = 0; quiet < 3;) {
    const QJsonObject m = me.next();
    if (m.isEmpty()) {
      ++quiet;
      continue;
    }
    const QJsonObject p = m.value("payload").toObject();
    if (WsPeer::type_of(m) == type) return p;
    fight_on(me, WsPeer::type_of(m), p);
  }
  ADD_FAILURE() << "no " << type.toStdString();
  return {};
}


// Ann and Bob search a four-seat royale and meet in one room, filled with bots
// after the options' wait (1 s); what each was told as the match started.
std::pair<QJsonObject, QJsonObject> two_clients_meet(RoomServer& rs, RoomPlayer& a, RoomPlayer& b) {
  a.peer.send("find_match", royale_search(4, false, "Ann"));
  a.await("queue_update");
  b.peer.send("find_match", royale_search(4, false, "Bob"));
  b.await("queue_update");
  rs.advance(1'000);
  QJsonObject sa = a.await("online_match_started");
  return {sa, b.await("online_match_started")};
}

}  // namespace

TEST(DevRoyaleRooms, ScriptedClientAmongSevenBotsPlaysToTheEndAndTheLogReplays) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", royale_search(8));
  const QJsonObject started = me.await("online_match_started");
  const QString room_id = started.value("room_id").toString();
  ASSERT_FALSE(room_id.isEmpty());
  EXPECT_EQ(started.value("mode").toString(), "online_royale");
  EXPECT_EQ(started.value("seat_count").toInt(), 8);
  const QJsonArray seats = started.value("seats").toArray();
  ASSERT_EQ(seats.size(), 8);
  EXPECT_FALSE(seats[0].toObject().value("is_bot").toBool());
  for (int s = 1; s < 8; ++s) EXPECT_TRUE(seats[s].toObject().value("is_bot").toBool()) << s;

  const RoyaleRun run = play_royale(rs, me);
  ASSERT_FALSE(run.over.isEmpty());
  EXPECT_EQ(run.over.value("mode").toString(), "online_royale");
  EXPECT_EQ(run.over.value("room_id").toString(), room_id);
  const int place = run.over.value("placement").toInt();
  EXPECT_GE(place, 1);
  EXPECT_LE(place, 8);
  EXPECT_EQ(run.over.value("you_won").toBool(), place == 1);
  EXPECT_GT(run.jobs, 0);
  EXPECT_GT(run.waiting_states, 0);
  // The client fought its own pair every round it stood, move by move.
  EXPECT_GE(run.fights, 2);
  // One results message per round fought.
  EXPECT_EQ(run.over.value("round").toInt(), run.round_results);
  EXPECT_GE(run.round_results, 2);
  EXPECT_GE(run.eliminations, 1);

  // Every seat has a place of its own, 1 to 8.
  const QJsonObject places = run.over.value("placements").toObject();
  ASSERT_EQ(places.size(), 8);
  std::set<int> seen;
  for (const QString& k : places.keys()) seen.insert(places.value(k).toInt());
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(places.value("0").toInt(), place);
  // The final standings keep the winner standing and every other seat out.
  const QJsonArray final_standings = run.over.value("standings").toArray();
  ASSERT_EQ(final_standings.size(), 8);
  for (const QJsonValue& v : final_standings) {
    const QJsonObject seat = v.toObject();
    EXPECT_EQ(seat.value("alive").toBool(), seat.value("placement").toInt() == 1) << seat.value("side").toInt();
  }

  const Dict log = rs.server->rooms().room_log(room_id);
  ASSERT_TRUE(log.is_object());
  EXPECT_EQ(log["answers"]["agreed"].get<int>(), run.jobs);
  EXPECT_EQ(log["answers"]["refused"].get<int>(), 0);
  const DevDuelRoom::Replayed replayed = DevDuelRoom::replay(log, content().rules, content().content.catalogs());
  ASSERT_TRUE(replayed.ok) << replayed.error;
  EXPECT_EQ(replayed.fingerprint, log["fingerprint"].get<std::string>());

  // The profile store has the royale with every seat in place order and the client's replay.
  const StoredMatch stored = stored_match(rs, room_id);
  ASSERT_TRUE(stored.details.is_object());
  EXPECT_EQ(dict_str(stored.details, "queue"), "royale_casual");
  const Dict players = dict_arr(stored.details, "players");
  ASSERT_EQ(players.size(), 8u);
  for (size_t i = 0; i < players.size(); ++i) EXPECT_EQ(dict_int(players[i], "placement"), static_cast<int>(i) + 1);
  for (const Dict& p : players) {
    if (dict_bool(p, "is_bot")) continue;
    EXPECT_EQ(dict_int(p, "placement"), place);
  }
  ASSERT_FALSE(stored.replay.empty());
  expect_replay_says_what_was_heard(stored.replay, me.peer.received);
}

TEST(DevRoyaleRooms, AForgedBotFightAnswerIsCaughtAndNotUsed) {
  std::string prints[2];
  int refused[2] = {0, 0}, jobs[2] = {0, 0};
  for (int forge = 0; forge < 2; ++forge) {
    RoomServer rs({}, 21);
    RoomPlayer me(rs.server->ws_url());
    me.peer.send("find_match", royale_search(6));
    const QString room_id = me.await("online_match_started").value("room_id").toString();
    const RoyaleRun run = play_royale(rs, me, forge == 1);
    ASSERT_FALSE(run.over.isEmpty());
    const Dict log = rs.server->rooms().room_log(room_id);
    prints[forge] = log["fingerprint"].get<std::string>();
    refused[forge] = log["answers"]["refused"].get<int>();
    jobs[forge] = run.jobs;
  }
  EXPECT_EQ(refused[0], 0);
  EXPECT_GT(jobs[1], 0);
  EXPECT_EQ(refused[1], jobs[1]);
  // The room's own runs decided both matches: the same seed gives the same match.
  EXPECT_EQ(prints[0], prints[1]);
}

TEST(DevRoyaleRooms, SizesOutsideTwoToAHundredAreRefused) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  for (int size : {1, 0, 101, -3}) {
    me.peer.send("find_match", royale_search(size));
    const QJsonObject e = me.await("error");
    EXPECT_EQ(e.value("code").toString(), "bad_size") << size;
  }
  EXPECT_EQ(rs.server->rooms().room_count(), 0);
  me.peer.send("find_match", royale_search(2));
  EXPECT_EQ(me.await("online_match_started").value("seat_count").toInt(), 2);
}

TEST(DevRoyaleRooms, TheFightLogHoldsEachFinishedFightAndItReplays) {
  DevRoomsOptions options;
  options.times.bot_jobs_per_client = 0;  // the room fights every pair
  RoomServer rs(options);
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", royale_search(5));
  me.await("online_match_started");
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  me.await("hero_accepted");
  const QJsonObject buy = me.await("buy_state");
  const QJsonArray pairs = buy.value("pairs").toArray();
  ASSERT_EQ(pairs.size(), 3);  // five seats: two pairs and a ghost
  int ghosts = 0;
  for (const QJsonValue& p : pairs) ghosts += p.toObject().value("is_ghost").toBool() ? 1 : 0;
  EXPECT_EQ(ghosts, 1);
  EXPECT_FALSE(buy.value("waiting_fights").toBool());
  EXPECT_EQ(buy.value("standings").toArray().size(), 5);

  me.intent("end_turn");
  const QJsonObject combat = me.await("royale_round_combat");
  EXPECT_EQ(combat.value("round").toInt(), 1);
  EXPECT_FALSE(combat.value("your_fight").toObject().value("fight_id").toString().isEmpty());
  const QJsonObject results = me.await("royale_round_results");
  EXPECT_EQ(results.value("round").toInt(), 0);
  const QJsonArray fights = results.value("fights").toArray();
  ASSERT_EQ(fights.size(), 3);

  const QString id = fights[0].toObject().value("fight_id").toString();
  me.peer.send("get_fight_log", {{"fight_id", id}});
  const Dict record = as_dict(me.await("fight_log").value("fight").toObject());
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record["fight_id"].get<std::string>(), id.toStdString());
  EXPECT_FALSE(record["pending"].get<bool>());
  const FightResult again = RoyaleFightSim::resimulate(record, content().content.catalogs().combat);
  EXPECT_EQ(again.event_fingerprint, record["event_fingerprint"].get<std::string>());

  me.peer.send("get_fight_log", {{"fight_id", "no_such_fight"}});
  EXPECT_TRUE(me.await("fight_log").value("fight").toObject().isEmpty());
  me.peer.send("get_fight_log", QJsonObject{});
  const QJsonArray all = me.await("fight_log").value("fights").toArray();
  EXPECT_EQ(all.size(), 3);
  // The bots bought before the fight: some fight had units and moves.
  int moves = 0;
  for (const QJsonValue& f : all) moves += f.toObject().value("actions").toArray().size();
  EXPECT_GT(moves, 0);
}

TEST(DevRoyaleRooms, SearchersOfOneSizeShareARoomFilledWithBotsAfterTheWait) {
  DevRoomsOptions options;
  options.bot_wait_ms = 20'000;
  RoomServer rs(options);
  RoomPlayer a(rs.server->ws_url()), b(rs.server->ws_url()), other(rs.server->ws_url());
  a.peer.send("find_match", royale_search(4, false, "Ann"));
  EXPECT_EQ(a.await("queue_update").value("max_players").toInt(), 4);
  other.peer.send("find_match", royale_search(6, false, "Olga"));
  other.await("queue_update");
  b.peer.send("find_match", royale_search(4, false, "Bob"));
  const QJsonObject queued = b.await("queue_update");
  EXPECT_EQ(queued.value("mode").toString(), "online_royale");
  EXPECT_EQ(queued.value("queue_size").toInt(), 2);
  EXPECT_EQ(rs.server->rooms().room_count(), 0);

  rs.advance(20'000);
  const QJsonObject sa = a.await("online_match_started"), sb = b.await("online_match_started");
  EXPECT_EQ(sa.value("room_id"), sb.value("room_id"));
  EXPECT_NE(sa.value("side").toInt(), sb.value("side").toInt());
  int bots = 0;
  for (const QJsonValue& s : sa.value("seats").toArray()) bots += s.toObject().value("is_bot").toBool() ? 1 : 0;
  EXPECT_EQ(bots, 2);
  // The other size's searcher got its room too, with five bots.
  const QJsonObject so = other.await("online_match_started");
  EXPECT_EQ(so.value("seat_count").toInt(), 6);
  EXPECT_EQ(rs.server->rooms().room_count(), 2);
  EXPECT_EQ(rs.server->rooms().queue_size(), 0);

  // One client's finished turn shows on the other's roster; the round waits for the second.
  for (RoomPlayer* p : {&a, &b}) p->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  for (RoomPlayer* p : {&a, &b}) p->await("buy_state");
  a.intent("end_turn");
  const QJsonObject update = b.await("royale_seat_update");
  EXPECT_EQ(update.value("side").toInt(), sa.value("side").toInt());
  EXPECT_EQ(update.value("name").toString(), "Ann");
  EXPECT_EQ(rs.server->rooms().royale(sa.value("room_id").toString())->phase_name(), "buy");
  b.intent("end_turn");
  EXPECT_EQ(a.await("royale_round_combat").value("round").toInt(), 1);
}

TEST(DevRoyaleRooms, ADroppedClientResumesWithSeatsPairsAndItsBuyState) {
  RoomServer rs;
  QString room_id, token;
  {
    RoomPlayer me(rs.server->ws_url());
    me.peer.send("find_match", royale_search(4));
    const QJsonObject started = me.await("online_match_started");
    room_id = started.value("room_id").toString();
    token = started.value("resume_token").toString();
    me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
    me.await("buy_state");
  }
  RoomPlayer back(rs.server->ws_url());
  back.peer.send("resume_match", {{"room_id", room_id}, {"resume_token", "wrong"}});
  EXPECT_EQ(back.await("resume_failed").value("reason").toString(), "bad_token");
  back.peer.send("resume_match", {{"room_id", room_id}, {"resume_token", token}});
  const QJsonObject resumed = back.await("match_resumed");
  EXPECT_EQ(resumed.value("mode").toString(), "online_royale");
  EXPECT_EQ(resumed.value("phase").toString(), "buy");
  EXPECT_EQ(resumed.value("seats").toArray().size(), 4);
  EXPECT_EQ(resumed.value("pairs").toArray().size(), 2);
  EXPECT_TRUE(resumed.value("placement").isNull());
  const QJsonObject buy = back.await("buy_state");
  EXPECT_EQ(buy.value("round").toInt(), 1);
  EXPECT_EQ(buy.value("pairs").toArray().size(), 2);
}

// A seat whose tavern is ahead of the standard schedule is said to upgrade
// early, in every seat record and in the opponent summary of its rival.
TEST(DevRoyaleRooms, ATavernAheadOfTheScheduleIsSentAsEarly) {
  DevRoomsOptions options;
  options.times.bot_jobs_per_client = 0;
  RoomServer rs(options);
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", royale_search(4));
  const QJsonObject started = me.await("online_match_started");
  const int my_side = started.value("side").toInt();
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  const QJsonObject first = me.await("buy_state");
  me.state = first.value("state").toObject();
  for (const QJsonValue& v : first.value("standings").toArray()) {
    EXPECT_FALSE(v.toObject().value("tavern_early").toBool()) << "round 1 opens with every tavern at tier 1";
  }
  // Upgrading in the first round is ahead of the schedule (tier 2 from round 4).
  ASSERT_GE(me.state.value("gold").toInt(), me.state.value("upgrade_cost").toInt()) << "no gold for the upgrade";
  ASSERT_TRUE(me.intent("upgrade").value("ok").toBool());
  me.intent("end_turn");
  QJsonObject second;
  for (int step = 0; step < 5'000 && second.isEmpty(); ++step) {
    QElapsedTimer looked;
    looked.start();
    while (me.backlog.empty() && me.peer.inbox.isEmpty() && looked.elapsed() < 200)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (me.backlog.empty() && me.peer.inbox.isEmpty()) {
      rs.advance(120'000);
      continue;
    }
    const QJsonObject m = me.next();
    const QString type = WsPeer::type_of(m);
    const QJsonObject p = m.value("payload").toObject();
    fight_on(me, type, p);
    if (type == "buy_state" && p.value("round").toInt() == 2) second = p;
    ASSERT_NE(type, "match_over");
  }
  ASSERT_FALSE(second.isEmpty()) << "round 2 never opened";
  const DevRoyaleRoom* room = rs.server->rooms().royale(started.value("room_id").toString());
  ASSERT_NE(room, nullptr);
  int early = 0;
  for (const QJsonValue& v : second.value("standings").toArray()) {
    const QJsonObject seat = v.toObject();
    const int tier = room->model().seat(seat.value("side").toInt()).economy.tavern_tier;
    EXPECT_EQ(seat.value("tavern_early").toBool(), tier >= 2) << "seat " << seat.value("side").toInt();
    if (seat.value("side").toInt() == my_side) {
      EXPECT_TRUE(seat.value("tavern_early").toBool());
    }
    early += seat.value("tavern_early").toBool() ? 1 : 0;
  }
  EXPECT_GE(early, 1);
  // The opponent summary says the same of the rival.
  const QJsonObject opponent = second.value("opponent").toObject();
  ASSERT_TRUE(opponent.contains("side"));
  for (const QJsonValue& v : second.value("standings").toArray())
    if (v.toObject().value("side") == opponent.value("side")) {
      EXPECT_EQ(opponent.value("tavern_early").toBool(), v.toObject().value("tavern_early").toBool());
    }
}

// A royale's clocks do not stop for one seat: its pause is refused.
TEST(DevRoyaleRooms, APauseIsRefused) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", royale_search(4));
  me.await("online_match_started");
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  me.await("buy_state");
  me.peer.send("pause_request", {{"pause", true}});
  EXPECT_EQ(me.await("pause_refused").value("reason").toString(), "royale");
}

TEST(DevRoyaleRooms, TheLastClientLeavingEndsTheRoyaleWithEverySeatPlaced) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", royale_search(5));
  const QString room_id = me.await("online_match_started").value("room_id").toString();
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  me.await("buy_state");
  me.peer.send("leave_match");
  ASSERT_TRUE(wait_for([&] { return rs.server->rooms().room_count() == 0; }));
  const Dict log = rs.server->rooms().room_log(room_id);
  ASSERT_TRUE(log.is_object());
  EXPECT_EQ(log["result"]["reason"].get<std::string>(), "surrender");
  // The leaver is last of the five; the bots are ranked as they stand.
  EXPECT_EQ(log["placements"]["0"].get<int>(), 5);
  EXPECT_EQ(log["placements"].size(), 5u);
}

TEST(DevRoyaleRooms, ALobbysRoyaleOpensARoomWithItsPlayersAndServerBots) {
  RoomServer rs;
  RoomPlayer host(rs.server->ws_url()), guest(rs.server->ws_url());
  const auto identity = [](const QString& name) {
    return QJsonObject{{"name", name}, {"faction", "humans"}, {"client_version", "0.1.0"}, {"content_version", "any"}};
  };
  host.peer.send("create_lobby", identity("Ann"));
  const QString code = host.await("lobby_joined").value("code").toString();
  host.peer.send("set_lobby_options", {{"mode", "online_royale"}, {"player_count", 4}});
  QJsonObject in = identity("Bob");
  in["code"] = code;
  in["role"] = "player";
  guest.peer.send("join_lobby", in);
  guest.await("lobby_joined");
  for (RoomPlayer* p : {&host, &guest}) p->peer.send("set_ready", {{"ready", true}});
  host.peer.drain();
  guest.peer.drain();
  host.peer.send("start_lobby_match");
  const QJsonObject a = host.await("online_match_started"), b = guest.await("online_match_started");
  EXPECT_EQ(a.value("room_id"), b.value("room_id"));
  EXPECT_EQ(a.value("mode").toString(), "online_royale");
  EXPECT_EQ(a.value("seat_count").toInt(), 4);
  ASSERT_NE(rs.server->rooms().royale(a.value("room_id").toString()), nullptr);
  EXPECT_EQ(rs.server->rooms().royale(a.value("room_id").toString())->seat_count(), 4);
  int bots = 0;
  for (const QJsonValue& s : b.value("seats").toArray()) bots += s.toObject().value("is_bot").toBool() ? 1 : 0;
  EXPECT_EQ(bots, 2);
}

TEST(DevRoyaleRooms, AClientThatDoesNotComeBackForfeitsAfterTheResumeWindow) {
  DevRoomsOptions options;
  options.resume_window_ms = 40'000;
  RoomServer rs(options);
  QString room_id;
  {
    RoomPlayer me(rs.server->ws_url());
    me.peer.send("find_match", royale_search(3));
    room_id = me.await("online_match_started").value("room_id").toString();
  }
  // The server has seen the socket go.
  ASSERT_TRUE(wait_for([&] { return rs.server->ws_connection_count() == 0; }));
  ASSERT_NE(rs.server->rooms().royale(room_id), nullptr);
  rs.advance(39'000);
  EXPECT_EQ(rs.server->rooms().room_count(), 1);
  rs.advance(2'000);
  ASSERT_EQ(rs.server->rooms().room_count(), 0);
  const Dict log = rs.server->rooms().room_log(room_id);
  EXPECT_EQ(log["result"]["reason"].get<std::string>(), "disconnect");
  EXPECT_EQ(log["placements"]["0"].get<int>(), 3);
  const DevDuelRoom::Replayed replayed = DevDuelRoom::replay(log, content().rules, content().content.catalogs());
  ASSERT_TRUE(replayed.ok) << replayed.error;
  EXPECT_EQ(replayed.fingerprint, log["fingerprint"].get<std::string>());
}

TEST(DevRoyaleRooms, DeclinedBotFightsAreTheRoomsOwnWithoutWaitingForTheClock) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", royale_search(8));
  const QString room_id = me.await("online_match_started").value("room_id").toString();
  const RoyaleRun run = play_royale(rs, me, false, true);
  ASSERT_FALSE(run.over.isEmpty());
  EXPECT_GT(run.jobs, 0);
  EXPECT_EQ(run.clock_pushes, 0);
  const Dict log = rs.server->rooms().room_log(room_id);
  EXPECT_EQ(log["answers"]["agreed"].get<int>(), 0);
  EXPECT_EQ(log["answers"]["refused"].get<int>(), 0);
}

TEST(DevRoyaleRooms, AFightOneClientDeclinesGoesToAnother) {
  DevRoomsOptions options;
  options.bot_wait_ms = 1'000;
  RoomServer rs(options);
  RoomPlayer a(rs.server->ws_url()), b(rs.server->ws_url());
  a.peer.send("find_match", royale_search(6, false, "Ann"));
  a.await("queue_update");
  b.peer.send("find_match", royale_search(6, false, "Bob"));
  b.await("queue_update");
  rs.advance(1'000);
  const int side_a = a.await("online_match_started").value("side").toInt();
  const int side_b = b.await("online_match_started").value("side").toInt();
  // The first client by seat is handed the round's first bot fight.
  RoomPlayer& first = side_a < side_b ? a : b;
  RoomPlayer& second = side_a < side_b ? b : a;
  for (RoomPlayer* p : {&a, &b}) p->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  for (RoomPlayer* p : {&a, &b}) p->await("buy_state");
  a.intent("end_turn");
  b.intent("end_turn");
  const QJsonObject job = first.await("bot_fight_job");
  const QString id = job.value("fight_id").toString();
  first.peer.send("bot_fight_result", {{"fight_id", id}, {"round", job.value("round")}, {"declined", true}});
  bool handed_on = false;
  for (int i = 0; i < 4 && !handed_on; ++i) {
    const QJsonObject j = second.await("bot_fight_job");
    if (j.isEmpty()) break;
    second.peer.send("bot_fight_result", fight_answer(j, false));
    handed_on = j.value("fight_id").toString() == id;
  }
  EXPECT_TRUE(handed_on);
  const QJsonObject results = first.await("royale_round_results");
  EXPECT_EQ(results.value("fights").toArray().size(), 3);
}

TEST(DevRoyaleRooms, TheServersClockPicksTheHeroAndEndsTheTurnOfAClientThatWaits) {
  DevRoomsOptions options;
  options.times.bot_jobs_per_client = 0;
  RoomServer rs(options);
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", royale_search(4));
  const QString room_id = me.await("online_match_started").value("room_id").toString();
  rs.advance(29'000);
  EXPECT_EQ(rs.server->rooms().royale(room_id)->phase_name(), "pick");
  rs.advance(1'000);
  EXPECT_FALSE(me.await("hero_accepted").value("hero_id").toString().isEmpty());
  const QJsonObject buy = me.await("buy_state");
  ASSERT_GT(buy.value("deadline_sec").toDouble(), 1.0);
  rs.advance(static_cast<qint64>(buy.value("deadline_sec").toDouble() * 1000) - 1);
  EXPECT_EQ(rs.server->rooms().royale(room_id)->phase_name(), "buy");
  rs.advance(1);
  const QJsonObject ended = me.await("buy_update");
  EXPECT_EQ(ended.value("intent").toString(), "end_turn");
  EXPECT_TRUE(ended.value("state").toObject().value("ended_turn").toBool());
  EXPECT_EQ(me.await("royale_round_results").value("round").toInt(), 0);
  EXPECT_EQ(me.await("buy_state").value("round").toInt(), 2);
}

TEST(DevRoyaleRooms, AClientLeavingWhileTheOtherWaitsLetsTheRoundBeFought) {
  DevRoomsOptions options;
  options.bot_wait_ms = 1'000;
  options.times.bot_jobs_per_client = 0;
  RoomServer rs(options);
  RoomPlayer a(rs.server->ws_url()), b(rs.server->ws_url());
  const QJsonObject started = two_clients_meet(rs, a, b).first;
  const QString room_id = started.value("room_id").toString();
  for (RoomPlayer* p : {&a, &b}) p->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  for (RoomPlayer* p : {&a, &b}) p->await("buy_state");
  b.intent("end_turn");
  a.peer.send("leave_match");
  ASSERT_TRUE(wait_for([&] { return rs.server->rooms().royale(room_id)->place_of(started.value("side").toInt()) == 4; }));
  rs.advance(1);
  EXPECT_EQ(b.await("royale_round_combat").value("round").toInt(), 1);
  const QJsonObject results = b.await("royale_round_results");
  // The leaver was out before the fights were issued: its pair has no fight this round.
  EXPECT_EQ(results.value("fights").toArray().size(), 1);
  // The round's eliminations name the leaver, at the place it was given as it left.
  const QJsonArray out = b.await("royale_eliminations").value("eliminated").toArray();
  bool leaver = false;
  for (const QJsonValue& e : out)
    leaver = leaver || (e.toObject().value("side") == started.value("side") && e.toObject().value("placement").toInt() == 4);
  EXPECT_TRUE(leaver);
}

TEST(DevRoyaleRooms, EachSeatIsSettledFromTheModelsOwnFight) {
  DevRoomsOptions options;
  options.times.bot_jobs_per_client = 0;
  RoomServer rs(options, 11);
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", royale_search(5));
  const QString room_id = me.await("online_match_started").value("room_id").toString();
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  me.state = me.await("buy_state").value("state").toObject();
  me.play_buy_phase(1);
  await_fighting(me, "royale_round_results");
  const int mine = 0;  // the one client; the bots buy their next round at once
  me.peer.send("get_fight_log", QJsonObject{});
  const QJsonArray fights = me.await("fight_log").value("fights").toArray();
  ASSERT_EQ(fights.size(), 3);

  const DevRoyaleRoom* room = rs.server->rooms().royale(room_id);
  ASSERT_NE(room, nullptr);
  const std::vector<Dict> settled = settlements_of(*room);
  ASSERT_EQ(settled.size(), 1u);
  const Dict& round = settled.front();
  // The room names no result of its own: the model read every seat off its fight.
  EXPECT_TRUE(dict_arr(round, "results").empty());
  const Dict fought = dict_arr(round, "fought");
  std::map<int, Dict> by_seat;
  for (const Dict& f : fought) EXPECT_TRUE(by_seat.emplace(dict_int(f, "seat"), f).second) << f.dump();
  // Two pairs and a ghost: every seat fights once, the ghost's copy settles
  // nothing; the client's pair is the model's live fight, settled from it.
  const std::set<int> live = live_seats(*room);
  EXPECT_TRUE(live.count(mine));
  EXPECT_EQ(by_seat.size() + live.size(), 5u);
  for (int s : live) EXPECT_FALSE(by_seat.count(s)) << s;
  const int fatigue = dict_int(round, "fatigue");
  for (const auto& [seat, f] : by_seat) {
    const SeatState& st = room->model().seat(seat);
    EXPECT_EQ(st.hero.hp, std::max(0, std::max(0, dict_int(f, "hero_hp")) - fatigue)) << seat;
  }
  EXPECT_GT(me.done["buy"], 0);

  // The fight log's results are the same fights' ends; the live fight's is the client's hit points.
  for (const QJsonValue& v : fights) {
    const Dict record = as_dict(v.toObject());
    const int a = dict_int(record, "seat_a_index"), b = dict_int(record, "seat_b_index");
    if (a == mine) {
      EXPECT_EQ(room->model().seat(mine).hero.hp, std::max(0, std::max(0, dict_int(record["result"], "hero_hp_a")) - fatigue));
      continue;
    }
    if (live.count(a)) continue;
    ASSERT_TRUE(by_seat.count(a)) << a;
    EXPECT_EQ(dict_int(by_seat[a], "side"), 0);
    EXPECT_EQ(dict_int(record["result"], "hero_hp_a"), dict_int(by_seat[a], "hero_hp"));
    EXPECT_EQ(dict_int(record["result"], "loser_side"), dict_int(by_seat[a], "loser_side"));
    if (dict_bool(record, "is_ghost")) continue;
    ASSERT_TRUE(by_seat.count(b)) << b;
    EXPECT_EQ(dict_int(by_seat[b], "side"), 1);
    EXPECT_EQ(dict_int(record["result"], "hero_hp_b"), dict_int(by_seat[b], "hero_hp"));
  }
  // A client's run of a record's seats meets the room's fight.
  const Dict first = as_dict(fights[0].toObject());
  FightRun run(first["seat_a"], first["seat_b"], RoyaleFightSim::seed_of(first["seed"]), content().content.catalogs().combat);
  run.advance(-1);
  EXPECT_EQ(run.outcome().event_fingerprint, dict_str(first, "event_fingerprint"));
}

TEST(DevRoyaleRooms, ASeatThatLeavesIsOutAtOnceByTheModelsOwnRecord) {
  DevRoomsOptions options;
  options.bot_wait_ms = 1'000;
  options.times.bot_jobs_per_client = 0;
  RoomServer rs(options);
  RoomPlayer a(rs.server->ws_url()), b(rs.server->ws_url());
  const auto [started, b_started] = two_clients_meet(rs, a, b);
  const QString room_id = started.value("room_id").toString();
  const int leaver = started.value("side").toInt();
  for (RoomPlayer* p : {&a, &b}) p->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  a.await("buy_state");
  b.state = b.await("buy_state").value("state").toObject();
  b.play_buy_phase(1);
  a.peer.send("leave_match");
  ASSERT_TRUE(wait_for([&] { return rs.server->rooms().royale(room_id)->place_of(leaver) == 4; }));
  const DevRoyaleRoom* room = rs.server->rooms().royale(room_id);
  ASSERT_NE(room, nullptr);
  // The model let the seat go as it left, below the three still standing, and logged it as the owner's record.
  EXPECT_FALSE(room->model().seat(leaver).alive);
  EXPECT_EQ(room->model().seat(leaver).placement, 4);
  int retired = 0;
  for (const Command& c : room->model().log())
    if (c.kind == CommandKind::RETIRE_SEAT) {
      ++retired;
      EXPECT_EQ(c.index, leaver);
      EXPECT_EQ(c.seat, -1);
    }
  EXPECT_EQ(retired, 1);
  // The one who left is told its end at once.
  const QJsonObject left_over = a.await("match_over");
  EXPECT_EQ(left_over.value("placement").toInt(), 4);
  EXPECT_FALSE(left_over.value("you_won").toBool());
  rs.advance(1);
  await_fighting(b, "royale_round_results");
  // The round's fights left it out; the log replays headless to the room's state.
  for (const Dict& settled : settlements_of(*room))
    for (const Dict& f : dict_arr(settled, "fought")) EXPECT_NE(dict_int(f, "seat"), leaver);
  const DevDuelRoom::Replayed replayed = DevDuelRoom::replay(room->log_record(), content().rules, content().content.catalogs());
  ASSERT_TRUE(replayed.ok) << replayed.error;
  EXPECT_EQ(replayed.fingerprint, room->fingerprint());
}

// Two clients of a royale: an ended turn is taken back while the other still
// buys, and ended again; a resent intent (the same number) is answered with
// the seat as it stands and taken once; a client that restarts after a drop
// counts on from what the room took, so its first move in its fight is taken.
TEST(DevRoyaleRooms, TurnsAreTakenBackResendsTakenOnceAndARestartedClientFightsOn) {
  DevRoomsOptions options;
  options.bot_wait_ms = 1'000;
  options.times.bot_jobs_per_client = 0;
  RoomServer rs(options);
  auto a = std::make_unique<RoomPlayer>(rs.server->ws_url());
  RoomPlayer b(rs.server->ws_url());
  const auto [started, b_started] = two_clients_meet(rs, *a, b);
  const QString room_id = started.value("room_id").toString();
  const int seat_a = started.value("side").toInt();
  for (RoomPlayer* p : {a.get(), &b}) p->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  a->state = a->await("buy_state").value("state").toObject();
  b.state = b.await("buy_state").value("state").toObject();
  const DevRoyaleRoom* room = rs.server->rooms().royale(room_id);
  ASSERT_NE(room, nullptr);

  // A freeze sent twice with one number freezes once.
  const QJsonObject frozen = a->intent("freeze");
  ASSERT_TRUE(frozen.value("ok").toBool());
  EXPECT_TRUE(room->model().seat(seat_a).economy.frozen);
  --a->seq;  // the same number again, as a resend after a drop
  const QJsonObject again = a->intent("freeze");
  EXPECT_TRUE(again.value("ok").toBool());
  EXPECT_TRUE(room->model().seat(seat_a).economy.frozen) << "a resent freeze unfroze the shop";
  EXPECT_TRUE(again.value("state").toObject().value("frozen").toBool());

  // End Turn taken back while the other client still buys, then ended again.
  ASSERT_TRUE(a->intent("end_turn").value("ok").toBool());
  EXPECT_TRUE(room->model().seat(seat_a).ended_turn);
  const QJsonObject undone = a->intent("undo_end_turn");
  EXPECT_TRUE(undone.value("ok").toBool()) << undone.value("error").toString().toStdString();
  EXPECT_FALSE(undone.value("state").toObject().value("ended_turn").toBool());
  EXPECT_FALSE(room->model().seat(seat_a).ended_turn);
  EXPECT_EQ(room->model().state().phase, MatchPhase::BUY);
  ASSERT_TRUE(a->intent("end_turn").value("ok").toBool());

  // A drops and comes back as a restarted program, counting from nothing.
  const QString token = started.value("resume_token").toString();
  const int taken = a->seq;
  a->peer.ws.close();
  a.reset();
  ASSERT_TRUE(wait_for([&] { return rs.server->ws_connection_count() == 1; }));
  RoomPlayer back(rs.server->ws_url());
  back.peer.send("resume_match", {{"room_id", room_id}, {"resume_token", token}});
  const QJsonObject resumed = back.await("match_resumed");
  EXPECT_EQ(resumed.value("client_seq").toInt(), taken);
  EXPECT_EQ(back.seq, taken);

  // B ends its turn: the fights begin, and the restarted client's first move in its own is taken.
  ASSERT_TRUE(b.intent("end_turn").value("ok").toBool());
  const QJsonObject start = await_fighting(back, "combat_start");
  ASSERT_FALSE(start.isEmpty());
  back.side = start.value("side").toInt();
  back.fight = start.value("state").toObject();
  bool moved = false;
  for (int i = 0; i < 200 && !moved; ++i) {
    if (back.my_turn()) {
      back.action(QJsonObject{{"type", "END_TURN"}, {"side", back.side}});
      for (int k = 0; k < 50; ++k) {
        const QJsonObject m = back.next();
        const QString type = WsPeer::type_of(m);
        if (type == "action_rejected") FAIL() << m.value("payload").toObject().value("error").toString().toStdString();
        if (type == "combat_events" && m.value("payload").toObject().contains("client_seq")) {
          moved = true;
          break;
        }
        if (type.isEmpty()) break;
      }
      break;
    }
    const QJsonObject m = back.next();
    if (m.isEmpty()) break;
    if (WsPeer::type_of(m) == "combat_events") back.fight = m.value("payload").toObject().value("state").toObject();
  }
  // A fight the bots' side ended before the client's turn takes no move: nothing to refuse then.
  if (!moved) {
    EXPECT_TRUE(back.fight.value("is_over").toBool());
  }
}

namespace {

enum class Fault { CLOSE, SILENCE };

struct RoyaleDrop {
  QJsonObject over;
  int resumes = 0;
  int messages = 0;  // the client's messages in a royale without a fault
  int seat = -1;
  Dict log;
  QString token;
  QJsonObject account;  // the account as the server holds it once the match was over
  int history = 0;      // matches the server's history holds
};

// An 8-seat royale of one client and seven bots whose first socket the
// server closes, or stops answering, once the client's message `after` is
// answered (0: never). The client resumes on a new socket, counting on from
// what the room says it took, and plays on to the match's end.
RoyaleDrop play_royale_with_fault(int after, Fault fault) {
  DevRoomsOptions options;
  options.times.bot_jobs_per_client = 0;  // every message the client sends is its own play
  RoomServer rs(options, 29);
  if (after > 0) {
    QString error;
    const QJsonObject entry = fault == Fault::CLOSE ? QJsonObject{{"close_after", after}, {"times", 1}}
                                                    : QJsonObject{{"silence", true}, {"after", after}, {"times", 1}};
    EXPECT_TRUE(rs.server->set_faults({{"GET /ws", QJsonArray{entry}}}, &error));
  }
  RoyaleDrop run;
  // A royale of an account (the server keeps no royale rating): its rating,
  // experience and history are the room's own end too.
  run.token = raw(*rs.server, "POST", "/register", {{"username", "Dropper"}}).body.value("token").toString();
  EXPECT_FALSE(run.token.isEmpty());
  auto me = std::make_unique<RoomPlayer>(rs.server->ws_url());
  QJsonObject search = royale_search(8);
  search["token"] = run.token;
  me->peer.send("find_match", search);
  const QJsonObject started = me->await("online_match_started");
  const QString room_id = started.value("room_id").toString();
  run.seat = started.value("side").toInt();
  const QJsonObject resume{{"room_id", room_id}, {"resume_token", started.value("resume_token")}};
  me->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  me->sent = 2;
  if (fault == Fault::SILENCE && after > 0) me->mute_after = after;
  int quiet = 0;
  for (int step = 0; step < 50'000 && run.over.isEmpty(); ++step) {
    const bool gone = me->peer.ws.state() == QAbstractSocket::UnconnectedState || me->muted();
    if (gone && me->peer.inbox.isEmpty() && me->backlog.empty()) {
      if (run.resumes > 2) break;
      auto back = std::make_unique<RoomPlayer>(rs.server->ws_url());
      back->side = me->side;
      me = std::move(back);
      me->peer.send("resume_match", resume);
      ++run.resumes;
      continue;
    }
    // A short look for what the server sent: with nothing there, the clock moves on.
    QElapsedTimer looked;
    looked.start();
    while (me->backlog.empty() && me->peer.inbox.isEmpty() && looked.elapsed() < 200)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const QJsonObject m = me->backlog.empty() && me->peer.inbox.isEmpty() ? QJsonObject() : me->next();
    const QString type = WsPeer::type_of(m);
    const QJsonObject p = m.value("payload").toObject();
    if (type.isEmpty()) {
      // Nothing moves without the clock: the buy phase or a fight's turn times out.
      if (++quiet > 5) break;
      rs.advance(120'000);
      continue;
    }
    quiet = 0;
    if (type == "match_resumed") me->seq = std::max(me->seq, p.value("client_seq").toInt());
    if (type == "match_over") run.over = p;
    fight_on(*me, type, p);
    if (type == "buy_state" && !p.value("waiting_fights").toBool()) {
      me->state = p.value("state").toObject();
      if (me->state.value("hero_hp").toInt() > 0 && !me->state.value("ended_turn").toBool())
        me->play_buy_phase(p.value("round").toInt());
    }
  }
  if (run.resumes == 0) run.messages = me->sent;
  run.log = rs.server->rooms().room_log(room_id);
  run.account = raw(*rs.server, "GET", "/me", {}, run.token).body;
  run.history = rs.server->profiles().match_count();
  const DevDuelRoom::Replayed replayed = DevDuelRoom::replay(run.log, content().rules, content().content.catalogs());
  EXPECT_TRUE(replayed.ok) << replayed.error;
  if (replayed.ok) {
    EXPECT_EQ(replayed.fingerprint, dict_str(run.log, "fingerprint"));
  }
  return run;
}

// The client ends on the server's own end: its place, the win, every seat's place.
void expect_servers_end(const RoyaleDrop& run) {
  ASSERT_FALSE(run.over.isEmpty());
  const Dict& places = run.log["placements"];
  ASSERT_TRUE(places.is_object());
  const int place = dict_int(places, std::to_string(run.seat), -1);
  EXPECT_EQ(run.over.value("placement").toInt(), place);
  EXPECT_EQ(run.over.value("you_won").toBool(), place == 1);
  EXPECT_EQ(as_dict(run.over.value("placements").toObject()), places);
  // Its rating and experience are the ones the account now has, and the match is in its history once.
  EXPECT_DOUBLE_EQ(run.over.value("elo").toDouble(), run.account.value("elo").toDouble());
  EXPECT_EQ(run.over.value("account").toObject().value("xp_after").toInt(),
            run.account.value("account").toObject().value("xp").toInt());
  EXPECT_GT(run.over.value("account").toObject().value("xp_after").toInt(), 0);
  EXPECT_EQ(run.history, 1);
}

}  // namespace

TEST(DevRoyaleRoomsFaults, ADropAfterAnyMessageOfTheRoyaleEndsOnTheServersPlaces) {
  const RoyaleDrop clean = play_royale_with_fault(0, Fault::CLOSE);
  expect_servers_end(clean);
  ASSERT_GT(clean.messages, 10);
  RecordProperty("client_messages", clean.messages);
  int resumed = 0;
  for (int n = 1; n <= clean.messages; ++n) {
    SCOPED_TRACE("dropped after message " + std::to_string(n));
    const RoyaleDrop run = play_royale_with_fault(n, Fault::CLOSE);
    expect_servers_end(run);
    EXPECT_LE(run.resumes, 1);
    resumed += run.resumes;
  }
  // A drop after the last message may meet the room finished: its end comes on the resume all the same.
  EXPECT_GE(resumed, clean.messages - 1);
}

TEST(DevRoyaleRoomsFaults, ASilenceAfterAnyMessageOfTheRoyaleEndsOnTheServersPlaces) {
  const RoyaleDrop clean = play_royale_with_fault(0, Fault::SILENCE);
  expect_servers_end(clean);
  int resumed = 0;
  for (int n = 1; n < clean.messages; ++n) {
    SCOPED_TRACE("silent after message " + std::to_string(n));
    const RoyaleDrop run = play_royale_with_fault(n, Fault::SILENCE);
    expect_servers_end(run);
    resumed += run.resumes;
  }
  EXPECT_GE(resumed, clean.messages - 1);
}
