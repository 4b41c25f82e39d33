// The server's match rooms over the real socket: a whole duel against the
// server's bot, its log replayed headless, refused cheats, the search, resume,
// spectators, caps and idle rooms.
#include "room_player.h"

#include <set>

#include "core/gzip.h"
#include "model/replay/replay_player.h"

using namespace room_test;

namespace {

// With the defaults this is a casual search by "Tester" for an easy bot; the stored-match checks
// below rely on that name, that queue and "Bot (easy)".
QJsonObject bot_search(const QString& name = "Tester", bool ranked = false, const QString& token = {}) {
  return {{"mode", "online_1v1"}, {"name", name},     {"faction", "humans"}, {"ranked", ranked},
          {"token", token},       {"bots_only", true}, {"bot_difficulty", "easy"}};
}

// Plays the client's side of a whole duel to "match_over"; the payload of it.
// The first turn of the client's in the first fight is left to the server's
// clock, which times it out.
QJsonObject play_duel(RoomServer& rs, RoomPlayer& me, int* timeouts_seen = nullptr) {
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  EXPECT_EQ(me.await("hero_accepted").value("hero_id").toString().toStdString(), first_hero());
  // Set once per duel, so just one turn is sat out; later turns are answered at once.
  bool waited_out = false;
  // Each step reads one message. The bound turns a duel that never ends into a failure instead of
  // a hang.
  for (int step = 0; step < 20'000; ++step) {
    const QJsonObject m = me.next();
    const QString type = WsPeer::type_of(m);
    const QJsonObject p = m.value("payload").toObject();
    // A message without a type counts as silence. The empty object returned here, as after the
    // loop, is what callers test with isEmpty().
    if (type.isEmpty()) {
      ADD_FAILURE() << "the server went quiet";
      return {};
    }
    if (type == "match_over") return p;
    if (type == "buy_state") {
      me.state = p.value("state").toObject();
      me.play_buy_phase(p.value("round").toInt());
      continue;
    }
    // The side must be taken before the turn check further down, which compares it with
    // current_side even for this same message.
    if (type == "combat_start") me.side = p.value("side").toInt();
    // Counts a time-out of either side; callers that pass no counter skip it.
    if (type == "combat_events" && timeouts_seen && p.value("action").toObject().value("type") == "TIMEOUT")
      ++*timeouts_seen;
    const bool fight_news = type == "combat_start" || type == "combat_events";
    const QJsonObject fight = p.value("state").toObject();
    // A refused move is replaced by ending the turn, so the fight goes on instead of waiting for a
    // move the server did not take.
    if (type == "action_rejected") {
      me.action(QJsonObject{{"type", "END_TURN"}, {"side", me.side}});
      continue;
    }
    // Answers only news of a running fight in which this client is to move. Acting on the bot's
    // turn would bring a rejection, and a finished fight needs no answer.
    if (!fight_news || fight.value("is_over").toBool() || fight.value("current_side").toInt() != me.side) continue;
    if (!waited_out) {
      // The server decides the time-out: the clock passes the turn's limit.
      waited_out = true;
      // No action is sent for this turn. Moving the server's clock 120 seconds on makes the server
      // end it, and that comes back as combat_events with a TIMEOUT action.
      rs.advance(120'000);
      continue;
    }
    me.action(me.fight_move(fight));
  }
  ADD_FAILURE() << "the duel did not end";
  return {};
}

}  // namespace

// Checks one duel from several sides: what the client was told, the room's log replayed without a
// socket, and the match and replay in the profile store. The room id ties them together, and the
// winner in the log is the reference for the rest.
TEST(DevRooms, ScriptedPlayerPlaysAWholeDuelAgainstTheBotAndTheLogReplays) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", bot_search());
  const QJsonObject started = me.await("online_match_started");
  const QString room_id = started.value("room_id").toString();
  ASSERT_FALSE(room_id.isEmpty());
  EXPECT_FALSE(started.value("resume_token").toString().isEmpty());
  // The client sits in seat 0, so winner == 0 in the checks below means that this client won and 1
  // means the bot did.
  EXPECT_EQ(started.value("side").toInt(), 0);
  EXPECT_EQ(started.value("faction").toString(), "humans");

  int timeouts = 0;
  const QJsonObject over = play_duel(rs, me, &timeouts);
  ASSERT_FALSE(over.isEmpty());
  EXPECT_EQ(over.value("room_id").toString(), room_id);
  EXPECT_EQ(over.value("mode").toString(), "online_1v1");
  // At least one, from the turn play_duel leaves to the clock.
  EXPECT_GE(timeouts, 1);
  // Makes sure the script used every kind of buy-phase command. Otherwise the replay below could
  // match while, say, a freeze was never in the log.
  for (const char* intent : {"buy", "sell", "reroll", "freeze", "move", "end_turn"})
    EXPECT_GE(me.done[intent], 1) << intent;

  // The room's log replays headless to the same state and the same winner.
  const Dict log = rs.server->rooms().room_log(room_id);
  ASSERT_TRUE(log.is_object());
  // The ended room no longer counts as a room, though its log can still be read by id.
  EXPECT_EQ(rs.server->rooms().room_count(), 0);
  const DevDuelRoom::Replayed replayed = DevDuelRoom::replay(log, content().rules, content().content.catalogs());
  ASSERT_TRUE(replayed.ok) << replayed.error;
  // The fingerprint compares the whole end state in one string; the winner is checked apart from
  // it.
  EXPECT_EQ(replayed.fingerprint, log["fingerprint"].get<std::string>());
  const int winner = log["result"]["winner"].get<int>();
  EXPECT_EQ(replayed.winner, winner);
  EXPECT_EQ(over.value("you_won").toBool(), winner == 0);
  EXPECT_EQ(over.value("reason").toString().toStdString(), log["result"]["reason"].get<std::string>());

  // The finished duel is in the profile store with both seats and a replay the client plays as seat 0.
  const StoredMatch stored = stored_match(rs, room_id);
  ASSERT_TRUE(stored.details.is_object()) << "the finished duel was not stored";
  EXPECT_EQ(dict_str(stored.details, "mode"), "online_1v1");
  EXPECT_EQ(dict_str(stored.details, "queue"), "duel_casual");
  EXPECT_TRUE(dict_bool(stored.details, "has_replay"));
  const Dict players = dict_arr(stored.details, "players");
  ASSERT_EQ(players.size(), 2u);
  // Players are listed by placement, not by seat. If the bot wins, winner is 1, players[0] is "Bot
  // (easy)" and players[1] is the human, so is_bot is false there.
  EXPECT_EQ(dict_int(players[0], "placement"), 1);  // in placement order
  EXPECT_EQ(dict_str(players[0], "name"), winner == 0 ? "Tester" : "Bot (easy)");
  EXPECT_EQ(dict_bool(players[1], "is_bot"), winner == 0);
  EXPECT_FALSE(dict_str(players[0], "hero_id").empty());
  ASSERT_FALSE(stored.replay.empty());
  std::string raw;
  // The replay is stored compressed, so it is unpacked before the text search; a search of the
  // packed bytes would prove nothing. The player below takes the packed bytes as they are.
  ASSERT_TRUE(Gzip::decompress(stored.replay, raw));
  EXPECT_EQ(raw.find("resume_token"), std::string::npos);  // no secret rides along
  ReplayPlayer player;
  ASSERT_TRUE(player.load_bytes(stored.replay)) << player.last_error();
  std::set<std::string> types;
  // The set keeps just the kinds of message, without order or number. That match_over comes last
  // is checked separately.
  for (const ReplayPlayer::Message& m : player.timeline()) types.insert(m.type);
  for (const char* t : {"online_match_started", "buy_state", "combat_start", "combat_events", "match_over"})
    EXPECT_TRUE(types.count(t)) << t;
  EXPECT_EQ(player.timeline().back().type, "match_over");
  expect_replay_says_what_was_heard(stored.replay, me.peer.received);
  // The player's own history lists it.
  const DevReply page = rs.server->profiles().route({"GET", "/players/matches", "name=Tester", {}, {}});
  ASSERT_EQ(page.status, 200);
  const Dict items = dict_arr(dict_from_text(page.body.toStdString(), Dict::object()), "items");
  // The server is new in this test, so this duel is the one match the name can have.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(dict_str(items[0], "match_id"), room_id.toStdString());
  EXPECT_EQ(dict_str(items[0], "result"), winner == 0 ? "win" : "loss");
}

// Both runs use a new server with seed 11 and the same scripted client, so equal fingerprints show
// that nothing outside the seed and the commands, such as real time, shaped the result.
TEST(DevRooms, OneSeedPlaysTheSameDuelTwice) {
  std::string prints[2];
  // Taken by reference, so each run writes its fingerprint into the array.
  for (std::string& print : prints) {
    RoomServer rs({}, 11);
    RoomPlayer me(rs.server->ws_url());
    me.peer.send("find_match", bot_search());
    const QString room_id = me.await("online_match_started").value("room_id").toString();
    ASSERT_FALSE(play_duel(rs, me).isEmpty());
    print = rs.server->rooms().room_log(room_id)["fingerprint"].get<std::string>();
  }
  EXPECT_EQ(prints[0], prints[1]);
}

namespace {

// Unlike bot_search this does not ask for bots only, so two such clients can be paired. Both are
// unranked, since a ranked searcher does not meet a casual one.
QJsonObject search(const QString& name) {
  return {{"mode", "online_1v1"}, {"name", name}, {"faction", ""}, {"ranked", false}};
}

DevRoomsOptions long_bot_wait() {
  DevRoomsOptions o;
  // Ten minutes, so that no bot takes the seat opposite Alice before Bob's search arrives.
  o.bot_wait_ms = 600'000;
  return o;
}

// Two clients the search pairs, each with its hero picked.
struct PairedRoom {
  // Declared before the clients, so it is built first and destroyed last: both sockets are gone
  // before their server is.
  RoomServer rs;
  std::unique_ptr<RoomPlayer> a, b;
  QString room_id;

  PairedRoom() : rs(long_bot_wait()) {
    a = std::make_unique<RoomPlayer>(rs.server->ws_url());
    b = std::make_unique<RoomPlayer>(rs.server->ws_url());
    a->peer.send("find_match", search("Alice"));
    // Waits until Alice is queued before Bob searches. Messages on two sockets have no fixed
    // order, and the sides checked below, 0 for Alice and 1 for Bob, depend on who came first.
    EXPECT_EQ(a->await("queue_update").value("queue_size").toInt(), 1);
    b->peer.send("find_match", search("Bob"));
    const QJsonObject to_a = a->await("online_match_started"), to_b = b->await("online_match_started");
    room_id = to_a.value("room_id").toString();
    EXPECT_EQ(to_b.value("room_id").toString(), room_id);
    EXPECT_EQ(to_a.value("opponent_name").toString(), "Bob");
    EXPECT_EQ(to_b.value("opponent_name").toString(), "Alice");
    EXPECT_EQ(to_a.value("side").toInt(), 0);
    EXPECT_EQ(to_b.value("side").toInt(), 1);
    for (RoomPlayer* p : {a.get(), b.get()}) p->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  }
  // For use while the duel is running, as the pointer is not checked here.
  const DevDuelRoom& room() const { return *rs.server->rooms().room(room_id); }
};

}  // namespace

TEST(DevRooms, TwoSearchersMeetAndPlayToTheEnd) {
  PairedRoom r;
  ASSERT_TRUE(drive({r.a.get(), r.b.get()}, [&] { return !r.a->over.isEmpty() && !r.b->over.isEmpty(); }));
  // The two must differ: a duel both won or both lost fails here.
  EXPECT_NE(r.a->over.value("you_won").toBool(), r.b->over.value("you_won").toBool());
  EXPECT_EQ(r.a->over.value("room_id").toString(), r.room_id);
  const DevDuelRoom::Replayed replayed =
      DevDuelRoom::replay(r.rs.server->rooms().room_log(r.room_id), content().rules, content().content.catalogs());
  EXPECT_TRUE(replayed.ok) << replayed.error;
  // a sits in seat 0, so its win must replay as winner 0 and its loss as winner 1.
  EXPECT_EQ(replayed.winner, r.a->over.value("you_won").toBool() ? 0 : 1);
}

// Stops the duel at two quiet points, a's open buy turn in round 3 and the first move of a fight,
// and tries the cheats there. With no other play going on, a changed fingerprint or a message to
// the other client can only come from the cheat.
TEST(DevRooms, CheatsAreRefusedWithTheModelsCodesAndChangeNothing) {
  PairedRoom r;
  constexpr int HELD = 3;
  r.a->hold_round = HELD;
  // b must have ended its turn as well; until then its own commands would change the room between
  // the two fingerprints.
  ASSERT_TRUE(drive({r.a.get(), r.b.get()}, [&] {
    return r.a->round == HELD && r.b->round == HELD && r.b->state.value("ended_turn").toBool();
  }));
  const MatchModel& model = r.room().model();
  // A reference into the live room: the board and gold read through it below already include the
  // commands sent in between.
  const SeatState& mine = model.seat(0);

  // A cheat from one client: its answer carries the code, the room and the other client see nothing.
  const auto refused = [&](const QString& label, const std::function<QJsonObject()>& cheat, const std::string& code) {
    SCOPED_TRACE(label.toStdString());
    // Clears what b was sent earlier, so the drain after the cheat shows just what the cheat
    // caused.
    r.b->peer.drain();
    const std::string before = r.room().fingerprint();
    // The cheat comes as a callable because it must run after the fingerprint is taken.
    const QJsonObject answer = cheat();
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_EQ(answer.value("error").toString().toStdString(), code);
    EXPECT_EQ(r.room().fingerprint(), before);
    EXPECT_EQ(r.b->peer.drain(), QStringList{});
  };

  // Two cards on the board, bought by the test where the script left fewer.
  for (const char* row : {"racial", "general"})
    for (int i = 0; i < 7 && mine.board.size() < 2; ++i) r.a->intent("buy", {{"row", row}, {"index", i}});
  // A fusion the two cards have no recipe for, asked by the drop.
  std::optional<Command> forged;
  // Tries ordered pairs, so a onto b and b onto a both count, and keeps the first one the model
  // refuses. check only asks; it moves nothing.
  for (const CombatUnit& x : mine.board)
    for (const CombatUnit& y : mine.board)
      if (x.slot != y.slot && model.check(Command::move(0, x.slot, y.slot, true)) != MatchError::OK && !forged)
        forged = Command::move(0, x.slot, y.slot, true);
  ASSERT_TRUE(forged) << "no two cards to fuse on the board";
  refused("forged fusion", [&] { return r.a->intent("move", {{"from", forged->slot}, {"to", forged->target}, {"fuse", true}}); },
          error_code(model.check(*forged)));

  int dear = -1;
  const SeatQuotes quotes = SeatView::quotes_of(model, mine);
  // Looks for the first price strictly above the gold: with 3 gold, an offer at 3 can be bought
  // and one at 4 is too dear.
  for (size_t i = 0; i < quotes.racial.size(); ++i)
    if (quotes.racial[i] > mine.economy.gold && dear < 0) dear = static_cast<int>(i);
  if (dear < 0) {
    // Spend the gold first, so some offer is beyond it.
    while (r.a->intent("reroll").value("ok").toBool()) {}
    // Quotes are taken anew, because the rerolls changed both the offers and the gold; the copy
    // above is out of date.
    for (size_t i = 0; i < SeatView::quotes_of(model, mine).racial.size(); ++i)
      if (SeatView::quotes_of(model, mine).racial[i] > mine.economy.gold && dear < 0) dear = static_cast<int>(i);
  }
  ASSERT_GE(dear, 0);
  refused("buy beyond gold", [&] { return r.a->intent("buy", {{"row", "racial"}, {"index", dear}}); }, "not_enough_gold");
  refused("no such row", [&] { return r.a->intent("buy", {{"row", "secret"}, {"index", 0}}); }, "no_offer");

  // The fight: the seat to move cheats, and the other one acts out of turn.
  r.a->hold_fight = r.b->hold_fight = true;
  // b has already ended its turn, so this closes the buy phase. The holds are set first, or the
  // clients would play the fight on by themselves.
  r.a->intent("end_turn");
  ASSERT_TRUE(drive({r.a.get(), r.b.get()}, [&] { return r.a->my_turn() || r.b->my_turn(); }));
  // Either seat may move first, so the roles are taken from the state instead of being assumed.
  RoomPlayer* mover = r.a->my_turn() ? r.a.get() : r.b.get();
  RoomPlayer* other = mover == r.a.get() ? r.b.get() : r.a.get();
  const auto fight_refused = [&](const QString& label, RoomPlayer* who, const QJsonObject& record, int seq,
                                 const std::string& code) {
    SCOPED_TRACE(label.toStdString());
    // The watcher is whichever client did not send the action, so the helper serves both seats.
    RoomPlayer* watcher = who == mover ? other : mover;
    watcher->peer.drain();
    const std::string before = r.room().fingerprint();
    who->peer.send("combat_action", {{"action", record}, {"client_seq", seq}});
    const QJsonObject answer = who->await("action_rejected");
    EXPECT_EQ(answer.value("error").toString().toStdString(), code);
    EXPECT_EQ(r.room().fingerprint(), before);
    EXPECT_EQ(watcher->peer.drain(), QStringList{});
  };
  // One valid move serves twice: altered as a forgery, then unaltered as the real move. It stays
  // valid in between because the refusals leave the fight as it was.
  QJsonObject move = mover->fight_move(mover->fight);
  QJsonObject for_the_other = move;
  // Flips the seat: 0 becomes 1 and 1 becomes 0.
  for_the_other["side"] = 1 - mover->side;
  // Each of these three takes a new action number, so the refusal is for the action itself and not
  // for a repeated number.
  fight_refused("action for the other seat", mover, for_the_other, ++mover->seq, "wrong_seat");
  fight_refused("own time-out", mover, {{"type", "TIMEOUT"}, {"side", mover->side}}, ++mover->seq, "server_only");
  fight_refused("out of turn", other, {{"type", "END_TURN"}, {"side", other->side}}, ++other->seq, "not_your_turn");
  // The move itself is taken once; the same action number again is not.
  const int seq = ++mover->seq;
  mover->peer.send("combat_action", {{"action", move}, {"client_seq", seq}});
  EXPECT_EQ(WsPeer::type_of(mover->peer.next()), "combat_events");
  EXPECT_EQ(WsPeer::type_of(other->peer.next()), "combat_events");
  // Here the number is reused on purpose, without the increment.
  fight_refused("the same action again", mover, move, seq, "busy");

  r.a->hold_fight = r.b->hold_fight = false;
  r.a->hold_round = -1;
  // Whoever is to move now plays on.
  for (RoomPlayer* p : {r.a.get(), r.b.get()})
    if (p->my_turn()) p->action(QJsonObject{{"type", "END_TURN"}, {"side", p->side}});
  // Playing to the end shows that the refused actions left the room and both clients able to go
  // on.
  EXPECT_TRUE(drive({r.a.get(), r.b.get()}, [&] { return !r.a->over.isEmpty() && !r.b->over.isEmpty(); }));
}
