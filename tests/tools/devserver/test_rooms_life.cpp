// A room's life around the play: ratings and experience at the end, a seat
// that drops and comes back, a lobby's duel with its spectators, and the caps
// and time-outs that keep one process hosting many rooms.
#include "http_raw.h"
#include "model/data/faction_database.h"
#include "room_player.h"

using namespace room_test;

namespace {

QJsonObject bot_search(const QString& token = {}, bool ranked = false) {
  return {{"mode", "online_1v1"}, {"name", "Tester"}, {"faction", "humans"}, {"ranked", ranked},
          {"token", token},       {"bots_only", true}, {"bot_difficulty", "easy"}};
}

void pick(RoomPlayer& p) { p.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}}); }

}  // namespace

TEST(DevRoomsLife, TheEndBringsRatingsAndExperienceTheAccountsStoreKeeps) {
  struct Case {
    const char* label;
    bool ranked;
  };
  for (const Case& c : {Case{"ranked", true}, Case{"casual", false}}) {
    SCOPED_TRACE(c.label);
    RoomServer rs;
    const QString token = raw(*rs.server, "POST", "/register", {{"username", "Ranker"}}).body.value("token").toString();
    ASSERT_FALSE(token.isEmpty());
    RoomPlayer me(rs.server->ws_url());
    me.peer.send("find_match", bot_search(token, c.ranked));
    me.await("online_match_started");
    pick(me);
    ASSERT_TRUE(drive({&me}, [&] { return !me.over.isEmpty(); }));
    const bool won = me.over.value("you_won").toBool();
    const QJsonArray rating = me.over.value("rating").toArray();
    const QJsonObject account = me.over.value("account").toObject();
    const int xp = account.value("xp_after").toInt();
    EXPECT_EQ(xp, won ? 100 : 40);
    EXPECT_EQ(account.value("gained").toInt(), xp);
    EXPECT_EQ(account.value("parts").toArray().first().toObject().value("key").toString(), won ? "win" : "match");
    const QJsonObject me_now = raw(*rs.server, "GET", "/me", {}, token).body;
    EXPECT_EQ(me_now.value("account").toObject().value("xp").toInt(), xp);
    if (!c.ranked) {
      EXPECT_TRUE(rating.isEmpty());
      EXPECT_DOUBLE_EQ(me.over.value("elo").toDouble(), 1000.0);
      continue;
    }
    ASSERT_EQ(rating.size(), 1);
    const QJsonObject change = rating.first().toObject();
    EXPECT_EQ(change.value("kind").toString(), "duel");
    EXPECT_DOUBLE_EQ(change.value("before").toDouble(), 1000.0);
    const double after = change.value("after").toDouble();
    EXPECT_TRUE(won ? after > 1000.0 : after < 1000.0) << after;
    EXPECT_DOUBLE_EQ(me.over.value("elo").toDouble(), after);
    EXPECT_DOUBLE_EQ(me_now.value("elo").toDouble(), after);
  }
}

TEST(DevRoomsLife, AGuestKeepsNothingAndIsRatedNowhere) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", bot_search({}, true));
  me.await("online_match_started");
  pick(me);
  ASSERT_TRUE(drive({&me}, [&] { return !me.over.isEmpty(); }));
  EXPECT_TRUE(me.over.value("rating").toArray().isEmpty());
  EXPECT_TRUE(me.over.value("elo").isNull());
  EXPECT_TRUE(me.over.value("account").toObject().isEmpty());
}

TEST(DevRoomsLife, ADroppedSeatResumesIntoItsOwnViewWithinTheWindow) {
  RoomServer rs;
  auto me = std::make_unique<RoomPlayer>(rs.server->ws_url());
  me->peer.send("find_match", bot_search());
  const QJsonObject started = me->await("online_match_started");
  const QString room_id = started.value("room_id").toString(), token = started.value("resume_token").toString();
  me->hold_round = 2;
  pick(*me);
  ASSERT_TRUE(drive({me.get()}, [&] { return me->round == 2; }));
  const QJsonObject held = me->state;
  me->peer.ws.close();
  me.reset();
  ASSERT_TRUE(wait_for([&] { return rs.server->ws_connection_count() == 0; }));
  rs.advance(5'000);

  RoomPlayer wrong(rs.server->ws_url());
  wrong.peer.send("resume_match", {{"room_id", room_id}, {"resume_token", "not-the-token"}});
  EXPECT_EQ(wrong.await("resume_failed").value("reason").toString(), "bad_token");

  RoomPlayer back(rs.server->ws_url());
  back.peer.send("resume_match", {{"room_id", room_id}, {"resume_token", token}});
  const QJsonObject resumed = back.await("match_resumed");
  EXPECT_EQ(resumed.value("room_id").toString(), room_id);
  EXPECT_EQ(resumed.value("phase").toString(), "buy");
  EXPECT_EQ(resumed.value("round").toInt(), 2);
  EXPECT_EQ(resumed.value("side").toInt(), 0);
  const QJsonObject view = back.await("buy_state");
  EXPECT_EQ(view.value("state").toObject(), held);
  // The seat plays on from where it stood.
  back.state = view.value("state").toObject();
  back.play_buy_phase(2);
  EXPECT_TRUE(drive({&back}, [&] { return !back.over.isEmpty(); }));
}

TEST(DevRoomsLife, ASeatGoneBeyondTheWindowLosesAndIsToldItsEndUntilTheRoomIsForgotten) {
  DevRoomsOptions options;
  options.resume_window_ms = 10'000;
  RoomServer rs(options);
  auto me = std::make_unique<RoomPlayer>(rs.server->ws_url());
  me->peer.send("find_match", bot_search());
  const QJsonObject started = me->await("online_match_started");
  me->peer.ws.close();
  me.reset();
  ASSERT_TRUE(wait_for([&] { return rs.server->ws_connection_count() == 0; }));
  rs.advance(9'000);
  EXPECT_EQ(rs.server->rooms().room_count(), 1);
  rs.advance(1'000);
  EXPECT_EQ(rs.server->rooms().room_count(), 0);
  const Dict log = rs.server->rooms().room_log(started.value("room_id").toString());
  EXPECT_EQ(log["result"]["reason"].get<std::string>(), "disconnect");
  EXPECT_EQ(log["result"]["winner"].get<int>(), 1);

  // Back within the finished room's keeping: the match's end, as lost; a wrong token learns nothing.
  RoomPlayer back(rs.server->ws_url());
  back.peer.send("resume_match", started);
  const QJsonObject over = back.await("match_over");
  EXPECT_EQ(over.value("room_id").toString(), started.value("room_id").toString());
  EXPECT_FALSE(over.value("you_won").toBool());
  EXPECT_EQ(over.value("reason").toString(), "disconnect");
  RoomPlayer stranger(rs.server->ws_url());
  stranger.peer.send("resume_match", {{"room_id", started.value("room_id")}, {"resume_token", "not-the-token"}});
  EXPECT_EQ(stranger.await("resume_failed").value("reason").toString(), "bad_token");

  // Past it, the room is unknown.
  rs.advance(options.ended_kept_ms);
  RoomPlayer late(rs.server->ws_url());
  late.peer.send("resume_match", started);
  EXPECT_EQ(late.await("resume_failed").value("reason").toString(), "unknown_room");
}

namespace {

// A lobby of a host with an account, a guest and a spectator, its duel started.
struct LobbyDuel {
  RoomServer rs;
  RoomPlayer host{rs.server->ws_url()}, guest{rs.server->ws_url()}, watcher{rs.server->ws_url()};
  QString room_id;
  QJsonObject feed;  // the spectator's "spectate_started"

  explicit LobbyDuel(int delay_sec = 0) {
    const auto identity = [](const QString& name) {
      return QJsonObject{{"name", name}, {"faction", "humans"}, {"client_version", "0.1.0"}, {"content_version", "any"}};
    };
    QJsonObject with_account = identity("Ann");
    with_account["token"] = raw(*rs.server, "POST", "/register", {{"username", "Ann"}}).body.value("token").toString();
    host.peer.send("create_lobby", with_account);
    const QString code = host.await("lobby_joined").value("code").toString();
    if (delay_sec > 0) host.peer.send("set_lobby_options", {{"spectator_delay_sec", delay_sec}});
    for (auto [p, role, name] : {std::tuple{&guest, "player", "Bob"}, std::tuple{&watcher, "spectator", "Cid"}}) {
      QJsonObject in = identity(name);
      in["code"] = code;
      in["role"] = role;
      p->peer.send("join_lobby", in);
      p->await("lobby_joined");
    }
    for (RoomPlayer* p : {&host, &guest}) p->peer.send("set_ready", {{"ready", true}});
    host.peer.drain();
    guest.peer.drain();
    host.peer.send("start_lobby_match");
    room_id = host.await("online_match_started").value("room_id").toString();
    guest.await("online_match_started");
    feed = watcher.await("spectate_started");
    watcher.await("spectate_sync");
  }
  // The types of the feed's entries up to its end.
  QStringList watched() {
    QStringList seen;
    for (QJsonObject m = watcher.next(); !m.isEmpty(); m = watcher.next()) {
      if (WsPeer::type_of(m) == "spectate_ended") return seen << "spectate_ended";
      if (WsPeer::type_of(m) == "spectate_entry")
        seen << m.value("payload").toObject().value("entry").toObject().value("type").toString();
    }
    return seen;
  }
  void play_out() {
    for (RoomPlayer* p : {&host, &guest}) pick(*p);
    EXPECT_TRUE(drive({&host, &guest}, [&] { return !host.over.isEmpty() && !guest.over.isEmpty(); }));
  }
};

}  // namespace

TEST(DevRoomsLife, ALobbyDuelIsARoomItsSpectatorsWatchButCannotPlay) {
  LobbyDuel lobby;
  RoomServer& rs = lobby.rs;
  RoomPlayer &host = lobby.host, &guest = lobby.guest, &watcher = lobby.watcher;
  const QString room_id = lobby.room_id;
  EXPECT_EQ(rs.server->rooms().room_ids(), QStringList{room_id});
  EXPECT_EQ(host.await("spectators_update").value("count").toInt(), 1);
  EXPECT_EQ(lobby.feed.value("room_id").toString(), room_id);
  EXPECT_EQ(lobby.feed.value("players").toArray().size(), 2);
  EXPECT_EQ(lobby.feed.value("delay_sec").toInt(), 0);

  watcher.peer.send("combat_action", {{"action", QJsonObject{{"type", "END_TURN"}}}, {"client_seq", 1}});
  EXPECT_EQ(watcher.await("action_rejected").value("error").toString(), "watch_only");
  watcher.peer.send("buy_intent", {{"intent", "reroll"}, {"client_seq", 2}});
  EXPECT_EQ(watcher.await("buy_update").value("error").toString(), "watch_only");

  lobby.play_out();
  // A lobby duel is casual: the host's account gains experience, no rating; the guest keeps nothing.
  EXPECT_TRUE(host.over.value("rating").toArray().isEmpty());
  EXPECT_GE(host.over.value("account").toObject().value("xp_after").toInt(), 40);
  EXPECT_TRUE(guest.over.value("account").toObject().isEmpty());
  // The watcher saw the first seat's messages, the end among them, then the feed's end.
  QStringList seen = lobby.watched();
  ASSERT_EQ(seen.takeLast(), "spectate_ended");
  EXPECT_TRUE(seen.contains("buy_state"));
  EXPECT_TRUE(seen.contains("combat_start"));
  EXPECT_EQ(seen.last(), "match_over");
  // The lobby is free again once its room ended.
  host.backlog.clear();
  host.peer.drain();
  host.peer.send("set_ready", {{"ready", true}});
  const QJsonObject after = host.peer.next();
  ASSERT_EQ(WsPeer::type_of(after), "lobby_state");
  EXPECT_FALSE(after.value("payload").toObject().value("match_in_progress").toBool());
}

TEST(DevRoomsLife, ALobbysSpectatorsSeeItsDuelAsLateAsItsDelay) {
  LobbyDuel lobby(30);
  EXPECT_EQ(lobby.feed.value("delay_sec").toInt(), 30);
  lobby.play_out();
  // The whole duel is over on the players' side, and nothing of it reached the watcher yet.
  // (The watcher is a lobby member too: the lobby's own states still reach it.)
  EXPECT_FALSE(lobby.watcher.peer.drain().contains("spectate_entry"));
  lobby.rs.advance(29'999);
  EXPECT_FALSE(lobby.watcher.peer.drain().contains("spectate_entry"));
  lobby.rs.advance(1);
  const QStringList seen = lobby.watched();
  ASSERT_GE(seen.size(), 3);
  EXPECT_EQ(seen.first(), "hero_accepted");
  EXPECT_TRUE(seen.contains("buy_state"));
  EXPECT_EQ(seen[seen.size() - 2], "match_over");
  EXPECT_EQ(seen.last(), "spectate_ended");
}

TEST(DevRoomsLife, CapsTurnSearchersAwayAndIdleRoomsAreClosed) {
  DevRoomsOptions options;
  options.max_rooms = 1;
  options.max_queue = 1;
  options.bot_wait_ms = 600'000;
  options.idle_room_ms = 30'000;
  options.resume_window_ms = 600'000;
  RoomServer rs(options);
  auto owner = std::make_unique<RoomPlayer>(rs.server->ws_url());
  RoomPlayer& a = *owner;
  RoomPlayer b(rs.server->ws_url()), c(rs.server->ws_url());
  a.peer.send("find_match", bot_search());
  a.await("online_match_started");
  b.peer.send("find_match", bot_search());
  EXPECT_EQ(b.await("error").value("code").toString(), "server_busy");
  QJsonObject wait = bot_search();
  wait["bots_only"] = false;
  b.peer.send("find_match", wait);
  b.await("queue_update");
  c.peer.send("find_match", wait);
  // The one waiting seat is b's; c meets it, but no room is free for them.
  EXPECT_EQ(c.await("error").value("code").toString(), "server_busy");
  EXPECT_EQ(b.await("error").value("code").toString(), "server_busy");
  EXPECT_EQ(rs.server->rooms().queue_size(), 0);
  b.peer.send("find_match", wait);
  b.await("queue_update");
  // A ranked searcher cannot meet b, and the queue holds one.
  QJsonObject ranked = wait;
  ranked["ranked"] = true;
  c.peer.send("find_match", ranked);
  EXPECT_EQ(c.await("error").value("code").toString(), "queue_full");
  EXPECT_EQ(rs.server->rooms().queue_size(), 1);
  b.peer.send("cancel_find_match");
  b.peer.drain();
  EXPECT_EQ(rs.server->rooms().queue_size(), 0);

  // The room whose only client went away is closed once it idled long enough.
  a.peer.ws.close();
  owner.reset();
  ASSERT_TRUE(wait_for([&] { return rs.server->ws_connection_count() == 2; }));
  rs.advance(29'000);
  EXPECT_EQ(rs.server->rooms().room_count(), 1);
  rs.advance(1'000);
  EXPECT_EQ(rs.server->rooms().room_count(), 0);
}

TEST(DevRoomsLife, RoomsPlayedSideBySideEndAsTheSameRoomsPlayedOneAfterTheOther) {
  // Room n of a seeded server plays the same seed however the rooms interleave.
  const auto play = [](bool side_by_side) {
    RoomServer rs({}, 21);
    RoomPlayer a(rs.server->ws_url()), b(rs.server->ws_url());
    QStringList ids;
    for (RoomPlayer* p : {&a, &b}) {
      p->peer.send("find_match", bot_search());
      ids << p->await("online_match_started").value("room_id").toString();
      pick(*p);
      if (!side_by_side) {
        EXPECT_TRUE(drive({p}, [&] { return !p->over.isEmpty(); }));
      }
    }
    EXPECT_TRUE(drive({&a, &b}, [&] { return !a.over.isEmpty() && !b.over.isEmpty(); }));
    std::vector<std::string> prints;
    for (const QString& id : ids) prints.push_back(rs.server->rooms().room_log(id)["fingerprint"].get<std::string>());
    return prints;
  };
  const std::vector<std::string> alone = play(false), together = play(true);
  EXPECT_EQ(alone, together);
  EXPECT_NE(alone[0], alone[1]);
}

TEST(DevRoomsLife, TheSearchedFactionIsResolvedThroughTheCatalogue) {
  struct Case {
    const char* asked;
    const char* given;  // "" : any faction of the catalogue
  };
  for (const Case& c : {Case{"humans", "humans"}, Case{"Humans", "humans"}, Case{"no_such_faction", ""},
                        Case{"random", ""}}) {
    SCOPED_TRACE(c.asked);
    RoomServer rs;
    RoomPlayer me(rs.server->ws_url());
    QJsonObject search = bot_search();
    search["faction"] = c.asked;
    me.peer.send("find_match", search);
    const std::string given = me.await("online_match_started").value("faction").toString().toStdString();
    if (*c.given) {
      EXPECT_EQ(given, c.given);
    }
    EXPECT_TRUE(content().content.factions()->is_valid(given)) << given;
    EXPECT_NE(given, c.asked == std::string("random") ? "random" : "no_such_faction");
  }
}

// Against the server's bot the round moves on as the player ends its turn:
// there is nothing left to take back, and the room says so.
TEST(DevRoomsLife, AnEndedTurnAgainstTheBotCannotBeTakenBack) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", bot_search());
  me.await("online_match_started");
  me.peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  me.state = me.await("buy_state").value("state").toObject();
  ASSERT_TRUE(me.intent("end_turn").value("ok").toBool());
  const QJsonObject undo = me.intent("undo_end_turn");
  EXPECT_FALSE(undo.value("ok").toBool());
  // The fight, or (an empty board fights at once) the next round's turn not yet ended.
  const QString error = undo.value("error").toString();
  EXPECT_TRUE(error == "wrong_phase" || error == "bad_command") << error.toStdString();
}

// A pause stops the duel room's clocks: the buy phase outlasts its length
// while paused and goes on with the time it had left; the seat pauses again
// only after a wait, and a pause nobody lifts lifts itself.
TEST(DevRoomsLife, APauseStopsTheRoomsClocksUntilItIsLifted) {
  RoomServer rs;
  RoomPlayer me(rs.server->ws_url());
  me.peer.send("find_match", bot_search());
  const QString room_id = me.await("online_match_started").value("room_id").toString();
  pick(me);
  const double length = me.await("buy_state").value("deadline_sec").toDouble();
  ASSERT_GT(length, 20.0);
  const DevDuelRoom* room = rs.server->rooms().room(room_id);
  ASSERT_NE(room, nullptr);
  rs.advance(2'000);
  me.peer.send("pause_request", {{"pause", true}});
  const QJsonObject paused = me.await("match_paused");
  EXPECT_TRUE(paused.value("mine").toBool());
  EXPECT_EQ(paused.value("by_name").toString(), "Tester");
  EXPECT_DOUBLE_EQ(paused.value("lift_after_sec").toDouble(), 0.0);
  EXPECT_DOUBLE_EQ(paused.value("max_sec").toDouble(), DevDuelRoom::PAUSE_MAX_MS / 1000.0);
  // Longer than the whole buy phase, within the pause's limit: the turn stays open.
  rs.advance(static_cast<qint64>(length * 1000));
  EXPECT_EQ(room->model().state().round, 1);
  EXPECT_EQ(room->model().state().phase, MatchPhase::BUY);
  EXPECT_FALSE(room->model().seat(0).ended_turn);
  me.peer.send("pause_request", {{"pause", false}});
  EXPECT_NEAR(me.await("match_unpaused").value("deadline_sec").toDouble(), length - 2.0, 0.01);
  // Asked again at once: too soon.
  me.peer.send("pause_request", {{"pause", true}});
  EXPECT_EQ(me.await("pause_refused").value("reason").toString(), "cooldown");
  rs.advance(DevDuelRoom::PAUSE_COOLDOWN_MS);
  me.peer.send("pause_request", {{"pause", true}});
  me.await("match_paused");
  rs.advance(DevDuelRoom::PAUSE_MAX_MS);
  const double left = me.await("match_unpaused").value("deadline_sec").toDouble();
  EXPECT_NEAR(left, length - 2.0 - DevDuelRoom::PAUSE_COOLDOWN_MS / 1000.0, 0.01);
  EXPECT_FALSE(room->model().seat(0).ended_turn);
  EXPECT_EQ(room->model().state().round, 1);
  // The clock runs again: the rest of the phase ends the turn (and the round may go on to the next).
  rs.advance(static_cast<qint64>(left * 1000) + 1'000);
  EXPECT_TRUE(room->model().seat(0).ended_turn || room->model().state().round > 1);
}

