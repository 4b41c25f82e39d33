// Watching a match (file playback, live spectating) keeps the client passive.
#include "core/log.h"
#include "online_fixture.h"

TEST_F(OnlineFixture, IsWatchOnlyHoldsInPlaybackAndWhileSpectatingOnly) {
  EXPECT_FALSE(client->is_watch_only());
  ASSERT_TRUE(client->begin_playback());
  EXPECT_TRUE(client->is_watch_only());
  // Playback and spectating exclude each other: the payload refused here is accepted three lines
  // later, once playback has ended.
  EXPECT_FALSE(client->begin_spectating(Dict{{"room_id", "r"}}));
  client->end_playback();
  EXPECT_FALSE(client->is_watch_only());
  ASSERT_TRUE(client->begin_spectating(Dict{{"room_id", "r"}}));
  EXPECT_TRUE(client->is_watch_only());
  LogCapture log;
  EXPECT_FALSE(client->begin_playback());
  EXPECT_TRUE(log.contains(LogLevel::Warning, "OnlineClient.begin_playback: already spectating"));
  client->end_spectating();
  EXPECT_FALSE(client->is_watch_only());
}

TEST_F(OnlineFixture, SpectatingSendsOnlyLobbyHousekeeping) {
  enter_lobby();
  ASSERT_TRUE(client->begin_spectating(Dict{{"room_id", "watched"}, {"view", "lobby"}}));
  // Entering the lobby may already have sent messages, so the count taken here marks where this
  // test's own traffic starts.
  const size_t before = sock().sent.size();
  client->set_lobby_ready(true);
  client->pick_hero("h1");
  client->send_buy_intent("reroll");
  client->send_combat_action(Dict::object());
  client->request_pause(true);
  client->get_fight_log();
  client->stop_spectating();
  client->find_match("Ann");
  std::vector<std::string> types = sock().sent_types();
  // The first "before" types are cut off, which works because sent_types() lists messages in the
  // order of sent. The cast gives the iterator the signed offset it expects.
  types.erase(types.begin(), types.begin() + static_cast<long>(before));
  // The watched room gets the keep-alive too, which is housekeeping.
  types.erase(std::remove(types.begin(), types.end(), "ping"), types.end());
  // Of the eight calls above, two leave a message; the hero pick, buy intent, combat action,
  // pause, fight log and match search are dropped without one.
  EXPECT_EQ(types, (std::vector<std::string>{"set_ready", "stop_spectating"}));
  // Every type that is let through is on the list.
  for (const std::string& t : types) EXPECT_TRUE(online::listed(online::LOBBY_SEND_TYPES, t)) << t;
}

TEST_F(OnlineFixture, PlaybackDropsEverySendAndRefusesToConnect) {
  ASSERT_TRUE(client->begin_playback());
  LogCapture log;
  EXPECT_EQ(client->connect_to_server(), OnlineClient::ERR_BUSY);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "OnlineClient.connect_to_server: blocked during replay playback"));
  client->create_lobby("Ann");
  client->join_lobby("abc", "player", "Ann");
  client->spectate_friend("bo", "t");
  client->find_match("Ann");
  client->set_lobby_ready(true);
  client->cancel_find_match();
  client->send_buy_intent("reroll");
  // Two counts are needed: no socket means nothing could go out now, and an empty outbox means
  // nothing waits to go out once playback ends.
  EXPECT_EQ(sockets.count(), 0);
  EXPECT_EQ(client->outbox_size(), 0u);
  // Recorded messages still arrive, through the same dispatch.
  SignalLog signals(client.get());
  // The resume token in this recorded start must reach neither the client's state nor the disk
  // record, which the last two checks confirm.
  client->dispatch_local(msg("online_match_started", Dict{{"room_id", "rec-1"}, {"resume_token", "never"}}));
  // The room differs from the recorded "rec-1", yet the message still comes through.
  client->dispatch_local(msg("match_over", Dict{{"room_id", "other"}}));
  EXPECT_EQ(signals.count("match_found"), 1);
  EXPECT_EQ(signals.count("match_over"), 1);  // no drop rule while watching
  EXPECT_EQ(client->resume_token(), "");
  EXPECT_FALSE(record_on_disk());
}

TEST_F(OnlineFixture, BeginPlaybackClosesAnIdleSocketSilentlyAndRefusesInALobby) {
  open_connection();
  client->cancel_find_match();
  SignalLog log(client.get());
  ASSERT_TRUE(client->begin_playback());
  EXPECT_EQ(sockets.live(), 0);
  EXPECT_EQ(sock().abort_calls, 1);
  // Comparing the whole list rather than looking for one name also rules out a disconnect signal
  // from the aborted socket.
  EXPECT_EQ(log.fired(), std::vector<std::string>{"playback_changed"});
  client->end_playback();

  // The refusal needs a client inside a lobby, so a second harness supplies one with its own
  // sockets and no playback behind it.
  OnlineHarness lobby;
  lobby.enter_lobby();
  LogCapture warnings;
  EXPECT_FALSE(lobby.client->begin_playback());
  EXPECT_TRUE(warnings.contains(LogLevel::Warning, "OnlineClient.begin_playback: socket active"));
  EXPECT_EQ(lobby.sockets.live(), 1);
  EXPECT_TRUE(lobby.client->is_connected_to_server());
}

TEST_F(OnlineFixture, BeginPlaybackRefusesALiveMatchOrAResume) {
  enter_match();
  LogCapture log;
  EXPECT_FALSE(client->begin_playback());
  EXPECT_TRUE(log.contains(LogLevel::Warning, "OnlineClient.begin_playback: live match in progress"));
  EXPECT_TRUE(client->is_in_match());
}

TEST_F(OnlineFixture, EndPlaybackClearsTheWatchedMatchAndNothingWhenNotPlaying) {
  SignalLog log(client.get());
  client->end_playback();
  EXPECT_TRUE(log.fired().empty());
  ASSERT_TRUE(client->begin_playback());
  client->dispatch_local(msg("online_match_started", Dict{{"room_id", "rec"}, {"side", 1}}));
  client->end_playback();
  EXPECT_EQ(client->room_id, "");
  EXPECT_EQ(client->side, -1);
  // Two signals, one for the begin and one for the end; the call made before any playback added
  // none.
  EXPECT_EQ(log.count("playback_changed"), 2);
  EXPECT_EQ(log.last("playback_changed").at(0).toBool(), false);
}

TEST_F(OnlineFixture, BeginSpectatingTakesTheFriendsSeatOnly) {
  struct Case {
    Dict payload;
    int side;
  };
  // The seat becomes the side for the "friend" view: seat 1 gives side 1, a missing seat gives 0,
  // and the "tournament" view gives 0 although its payload names seat 1.
  for (const Case& c : {Case{Dict{{"room_id", "r"}, {"view", "friend"}, {"seat", 1}}, 1},
                        Case{Dict{{"room_id", "r"}, {"view", "friend"}}, 0},
                        Case{Dict{{"room_id", "r"}, {"view", "tournament"}, {"seat", 1}}, 0}}) {
    OnlineHarness h;
    ASSERT_TRUE(h.client->begin_spectating(c.payload));
    EXPECT_EQ(h.client->side, c.side) << c.payload.dump();
    EXPECT_EQ(h.client->room_id, "r");
  }
}

TEST_F(OnlineFixture, LobbyClosedWhileSpectatingEndsTheViewAndEmptiesTheBuffer) {
  enter_lobby();
  ASSERT_TRUE(client->begin_spectating(Dict{{"room_id", "w"}}));
  sock().push(msg("spectate_sync", Dict{{"entries", Dict::array({Dict{{"t", 0}}})}}));
  frame();
  // A filled buffer is asserted first, or the empty check after the lobby closes would prove
  // nothing.
  ASSERT_EQ(client->spectate_buffer.size(), 1u);
  sock().push(msg("lobby_closed", Dict{{"reason", "host_closed"}}));
  frame();
  EXPECT_FALSE(client->is_spectating());
  EXPECT_TRUE(client->spectate_buffer.empty());
  EXPECT_FALSE(client->is_in_lobby());
}

TEST_F(OnlineFixture, LobbyRequestsCarryTheIdentityAndTheCodeAsTyped) {
  client->join_lobby("  abc123 ", "spectator", "Ann", "humans", "acct-token");
  // The join was requested with no connection open; it is kept and goes out once the socket opens.
  open_connection();
  ASSERT_EQ(sock().sent.size(), 1u);
  const Dict& p = sock().sent[0]["payload"];
  // The code is trimmed and put in upper case: "  abc123 " arrives as "ABC123".
  EXPECT_EQ(p["code"], "ABC123");
  EXPECT_EQ(p["role"], "spectator");
  EXPECT_EQ(p["name"], "Ann");
  EXPECT_EQ(p["faction"], "humans");
  EXPECT_EQ(p["token"], "");  // no account
  EXPECT_EQ(p["client_version"], "1.2.3");
  EXPECT_EQ(dict_str(p, "content_version").size(), 12u);
  // Leaving while not in a lobby sends nothing and still clears the rest.
  client->lobby_code = "PART";
  client->leave_lobby();
  EXPECT_EQ(sock().sent.size(), 1u);
  EXPECT_EQ(client->lobby_code, "");
}

TEST_F(OnlineFixture, FindMatchCopiesOptionsOverTheFixedKeys) {
  client->find_match("Ann", "t", "elves", true, "online_royale", "llm", Dict{{"size", 4}, {"mode", "custom"}});
  // queued_mode keeps the mode argument, while the payload takes the "mode" of the options, which
  // win over the fixed keys; the two can therefore differ.
  EXPECT_EQ(client->queued_mode, "online_royale");
  open_connection();
  const Dict& p = sock().sent.at(0)["payload"];
  EXPECT_EQ(p["mode"], "custom");
  EXPECT_EQ(p["size"], 4);
  EXPECT_EQ(p["opponent"], "llm");
  EXPECT_TRUE(p.contains("lang"));
}
