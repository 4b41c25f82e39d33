// The connection's state machine: one row per transition, then the timings
// of the ping, the silence rule, the reconnect and the start-up resume.
#include <functional>
#include <limits>

#include "core/log.h"
#include "online_fixture.h"

namespace {

// arrange runs before the signals are watched and event after, so only what the event itself
// causes is compared. The expected names must be in alphabetical order, since SignalLog::fired()
// sorts them. check may be left out, as it does nothing by default.
struct Transition {
  const char* name;
  std::function<void(OnlineHarness&)> arrange;
  std::function<void(OnlineHarness&)> event;
  std::string state_after;
  std::vector<std::string> signals;  // exactly these fire during the event
  std::function<void(OnlineHarness&)> check = [](OnlineHarness&) {};
};

// Writes through a store of its own, but into the harness's folder and secrets, where the client
// looks. The client already exists by then, so it can find the record only in start_up().
void write_record(OnlineHarness& h, int64_t deadline_unix) {
  ResumeStore store(h.dir.filePath(ResumeStore::FILE_NAME), h.secrets);
  ASSERT_TRUE(store.save({"room-9", "ws://127.0.0.1:9/ws", "tok-9", deadline_unix}));
}

const std::vector<Transition>& transitions() {
  static const std::vector<Transition> rows = {
      {"idle: a request that connects waits in the outbox",
       [](OnlineHarness&) {},
       [](OnlineHarness& h) { h.client->find_match("Ann"); },
       "connecting",
       {},
       [](OnlineHarness& h) {
         // find_match() opened the socket by itself. The request is held back because the socket
         // is still connecting.
         EXPECT_EQ(h.client->outbox_size(), 1u);
         EXPECT_TRUE(h.sock().sent.empty());
       }},
      {"connecting: the socket opens, connected() comes before the outbox",
       [](OnlineHarness& h) {
         h.client->find_match("Ann");
         h.client->cancel_find_match();
         // What has gone out when connected() is heard.
         QObject::connect(h.client.get(), &OnlineClient::connected, h.client.get(),
                          [&h] { EXPECT_TRUE(h.sock().sent.empty()); });
       },
       [](OnlineHarness& h) {
         // accept() only changes the fake's state; the client notices in the next frame. The same
         // pair of calls, a change and then a frame, drives the other socket events here.
         h.sock().accept();
         h.frame();
       },
       "open",
       {"connected"},
       [](OnlineHarness& h) {
         // Both requests leave in the one frame that saw the socket open, in the order they were
         // made.
         EXPECT_EQ(h.sock().sent_types(), (std::vector<std::string>{"find_match", "cancel_find_match"}));
         EXPECT_EQ(h.client->outbox_size(), 0u);
       }},
      {"connecting: the socket closes before it opened",
       [](OnlineHarness& h) { h.client->find_match("Ann"); },
       [](OnlineHarness& h) {
         h.sock().drop();
         h.frame();
       },
       "idle",
       {"connection_error"},
       [](OnlineHarness& h) {
         // The client has let go of the socket and has no work left for coming frames: a first
         // connection that fails is not tried again.
         EXPECT_EQ(h.sockets.live(), 0);
         EXPECT_FALSE(h.client->processing());
       }},
      {"open in a match with a resume token: the socket closes",
       [](OnlineHarness& h) { h.enter_match(); },
       [](OnlineHarness& h) {
         // The frame that sees the drop only enters the reconnect, hence "idle" in the expected
         // state. The first attempt opens its socket in the frame after.
         h.sock().drop();
         h.frame();
       },
       "reconnecting idle, in match",
       {"connection_lost"},
       [](OnlineHarness& h) {
         // The record stays on disk during the reconnect, so the match could still be resumed
         // after a restart.
         EXPECT_TRUE(h.record_on_disk());
         EXPECT_TRUE(h.client->has_pending_resume());
       }},
      {"reconnecting: the attempt opens and the server resumes the match",
       [](OnlineHarness& h) {
         h.enter_match();
         h.sock().drop();
         h.frame();  // the drop
         h.frame();  // the first attempt
         h.sock().accept();
         h.frame();
       },
       [](OnlineHarness& h) {
         // The server hands out a new token with the resume. It has to replace the old one both in
         // memory and in the stored secret, or a later resume would present tok-1's successor
         // wrongly.
         h.sock().push(msg("match_resumed", Dict{{"room_id", "room-1"}, {"resume_token", "tok-2"}, {"round", 3}}));
         h.frame();
       },
       "open, in match",
       {"match_resumed", "message_received"},
       [](OnlineHarness& h) {
         EXPECT_EQ(h.client->resume_token(), "tok-2");
         EXPECT_EQ(h.client->current_round(), 3);
         EXPECT_EQ(*h.secrets.read(ResumeStore::SECRET_KEY), R"({"token":"tok-2","url":"ws://127.0.0.1:9/ws"})");
       }},
      {"reconnecting: the server refuses the resume",
       [](OnlineHarness& h) {
         h.enter_match();
         h.sock().drop();
         h.frame();
         h.frame();
         h.sock().accept();
         h.frame();
       },
       [](OnlineHarness& h) {
         // A refusal ends the membership and removes the record with its secret, but the
         // connection itself stays open for other requests.
         h.sock().push(msg("resume_failed", Dict{{"reason", "room_gone"}}));
         h.frame();
       },
       "open",
       {"message_received", "resume_failed"},
       [](OnlineHarness& h) {
         EXPECT_FALSE(h.record_on_disk());
         EXPECT_FALSE(h.secrets.read(ResumeStore::SECRET_KEY));
       }},
      {"reconnecting: the 40 s window passes",
       [](OnlineHarness& h) {
         h.enter_match();
         h.sock().drop();
         h.frame();
       },
       [](OnlineHarness& h) {
         // Every attempt is refused by the network.
         for (int i = 0; i < 2000 && h.client->is_reconnecting(); ++i) {
           // sock() keeps returning the last socket made even after the client has let go of it,
           // so released has to be checked before dropping it.
           if (h.sockets.last() && !h.sockets.last()->released) h.sock().drop();
           h.step_ms(50);
         }
       },
       "idle",
       {"resume_failed"},
       [](OnlineHarness& h) {
         EXPECT_FALSE(h.record_on_disk());
         EXPECT_FALSE(h.client->has_pending_resume());
         EXPECT_FALSE(h.client->processing());
       }},
      {"open in a lobby outside a match: the socket closes",
       [](OnlineHarness& h) { h.enter_lobby(); },
       [](OnlineHarness& h) {
         // Unlike a match, a lobby starts its new connection in the very frame that sees the drop,
         // and no signal is fired. The one message waiting is the rejoin.
         h.sock().drop();
         h.frame();
       },
       "connecting, in lobby",
       {},
       [](OnlineHarness& h) {
         EXPECT_EQ(h.client->outbox_size(), 1u);
         EXPECT_TRUE(h.client->rejoin_pending());
       }},
      {"open in a match without a resume token: the socket closes",
       [](OnlineHarness& h) { h.enter_match("room-1", ""); },
       [](OnlineHarness& h) {
         // With an empty token there is nothing to resume with, so the match is given up at once
         // and side goes from 0 back to -1.
         h.sock().drop();
         h.frame();
       },
       "idle",
       {"disconnected"},
       [](OnlineHarness& h) { EXPECT_EQ(h.client->side, -1); }},
      {"open outside match and lobby: the socket closes",
       [](OnlineHarness& h) { h.open_connection(); },
       [](OnlineHarness& h) {
         h.sock().drop();
         h.frame();
       },
       "idle",
       {"disconnected"}},
      {"any: the match ends",
       [](OnlineHarness& h) { h.enter_match(); },
       [](OnlineHarness& h) {
         h.sock().push(msg("match_over", Dict{{"room_id", "room-1"}, {"you_won", true}}));
         h.frame();
       },
       "open",
       {"match_over", "message_received"},
       [](OnlineHarness& h) { EXPECT_FALSE(h.record_on_disk()); }},
      {"program start with a valid record",
       [](OnlineHarness& h) { write_record(h, h.clock.unix_seconds() + 30); },
       [](OnlineHarness& h) { h.client->start_up(); },
       "reconnecting idle, in match",
       {"connection_lost"},
       [](OnlineHarness& h) {
         EXPECT_EQ(h.client->room_id, "room-9");
         EXPECT_TRUE(h.client->has_pending_resume());
       }},
  };
  return rows;
}

}  // namespace

TEST(OnlineTransitions, EachRowOfTheStateMachine) {
  for (const Transition& row : transitions()) {
    SCOPED_TRACE(row.name);
    OnlineHarness h;
    row.arrange(h);
    // Created only after arrange, so the signals fired while preparing the row are not counted. A
    // new harness for each row keeps sockets, clock and stored records apart.
    SignalLog log(h.client.get());
    row.event(h);
    EXPECT_EQ(h.state(), row.state_after);
    EXPECT_EQ(log.fired(), row.signals);
    row.check(h);
  }
}

TEST_F(OnlineFixture, PingGoesStraightOnTheSocketEveryFiveSeconds) {
  enter_match();
  // A request queued while open goes out at once; the ping never passes the outbox.
  const size_t first = sock().sent.size();
  // Entering the match took no time on the manual clock and ended with a ping, so the five seconds
  // are counted from here: 4 x 1000 + 999 = 4999 ms send nothing, and one more millisecond sends
  // the next.
  EXPECT_EQ(sock().sent_types().back(), "ping");
  for (int i = 0; i < 4; ++i) {
    step_ms(1000);
    sock().push(msg("pong"));
  }
  step_ms(999);
  EXPECT_EQ(sock().sent.size(), first);
  step_ms(1);
  EXPECT_EQ(sock().sent.size(), first + 1);
  EXPECT_EQ(sock().sent.back(), msg("ping"));
  EXPECT_EQ(client->outbox_size(), 0u);
}

TEST_F(OnlineFixture, FifteenSecondsOfSilenceKeepTheSocketAndOneMoreMillisecondClosesIt) {
  enter_match();
  // The limit is exclusive: exactly 15.000 s without traffic is still accepted, 15.001 s is not.
  step_ms(15'000);
  EXPECT_EQ(sock().close_calls, 0);
  EXPECT_EQ(state(), "open, in match");
  step_ms(1);
  EXPECT_EQ(sock().close_calls, 1);
  SignalLog log(client.get());
  // The fake closes at once, but the client reports the loss only in the frame after the one that
  // closed it. The log is attached in between to show that.
  frame();
  EXPECT_EQ(log.fired(), std::vector<std::string>{"connection_lost"});
}

// The silent peer is gone for good and never answers the close.
TEST_F(OnlineFixture, AnUnansweredCloseIsCutAfterTwoSeconds) {
  enter_match();
  // Keeps the socket in Closing after close(), so that only abort() can end it.
  sock().hang_on_close = true;
  step_ms(15'001);
  ASSERT_EQ(sock().close_calls, 1);
  SignalLog log(client.get());
  // Counted from the close, not from the last traffic: 2.000 s still waits, and one millisecond
  // more cuts the socket. The loss is then reported in the following frame, as after an ordinary
  // close.
  step_ms(2'000);
  EXPECT_EQ(sock().abort_calls, 0);
  step_ms(1);
  EXPECT_EQ(sock().abort_calls, 1);
  frame();
  EXPECT_EQ(log.fired(), std::vector<std::string>{"connection_lost"});
}

TEST_F(OnlineFixture, AFrameThatIsNoJsonObjectIsIgnoredButCountsAsTraffic) {
  enter_match();
  SignalLog log(client.get());
  // The three waits make 30 s, twice the silence limit, but no gap is longer than 10 s. If
  // unreadable frames did not count as traffic, the second wait would already close the socket.
  step_ms(10'000);
  sock().push_raw("not json at all");
  frame();
  step_ms(10'000);
  sock().push_raw("[1, 2, 3]");
  frame();
  step_ms(10'000);
  EXPECT_EQ(sock().close_calls, 0);
  EXPECT_TRUE(log.fired().empty());
}

TEST_F(OnlineFixture, ReconnectAttemptsAreTwoSecondsApartAndEachOpensWithResumeMatch) {
  enter_match("room-1", "tok-1");
  sock().drop();
  frame();
  std::vector<double> starts;
  // 200 steps of 100 ms cover 20 s. Attempts two seconds apart fit about ten times, so asking for
  // five leaves room for the frames spent on each.
  for (int i = 0; i < 200; ++i) {
    const int before = sockets.count();
    step_ms(100);
    if (sockets.count() > before) {
      starts.push_back(clock.now_seconds());
      // The attempt opens, its first frame is the resume, then the network drops it.
      sock().accept();
      frame();
      ASSERT_FALSE(sock().sent.empty());
      // The resume has to be the first message on each new socket, ahead of anything else, and it
      // repeats the same token as no new one has arrived.
      EXPECT_EQ(sock().sent.front(), msg("resume_match", Dict{{"room_id", "room-1"}, {"resume_token", "tok-1"}}));
      sock().drop();
    }
  }
  ASSERT_GE(starts.size(), 5u);
  // The small allowance is for rounding in the clock's floating-point sums, not for attempts that
  // come early.
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 2.0 - 1e-9);
  EXPECT_EQ(sockets.buffer_sizes.front(), 2 * 1024 * 1024);
}

// The handshake of an attempt never ends (a half-open connection): each
// attempt is given up after 5 s and the window still ends at 40 s.
TEST_F(OnlineFixture, HalfOpenAttemptsTimeOutAndTheWindowEndsAtFortySeconds) {
  enter_match();
  sock().drop();
  frame();
  // The window runs from the frame that noticed the drop. That frame moved no time, so this is the
  // same instant.
  const double lost_at = clock.now_seconds();
  SignalLog log(client.get());
  int attempts = 0;
  double failed_at = -1.0;
  QObject::connect(client.get(), &OnlineClient::resume_failed, client.get(), [&](const QString& reason) {
    EXPECT_EQ(reason, "timeout");
    failed_at = clock.now_seconds();
  });
  // 4000 steps of 16 ms make 64 s, enough to pass the 40 s window. The 0.05 s tolerance below is
  // about three such frames.
  for (int i = 0; i < 4000 && failed_at < 0; ++i) {
    const int before = sockets.count();
    step_ms(16);
    attempts += sockets.count() - before;
  }
  ASSERT_GE(failed_at, 0.0);
  EXPECT_NEAR(failed_at - lost_at, 40.0, 0.05);
  EXPECT_EQ(attempts, 8);  // 40 s of 5 s handshakes
  EXPECT_EQ(sockets.live(), 0);
  EXPECT_FALSE(client->has_pending_resume());
  EXPECT_FALSE(record_on_disk());
  EXPECT_EQ(log.count("resume_failed"), 1);
}

// The last attempt opens just before the window ends and the server never
// answers it: the resume still fails at 40 s, not when the silence rule would
// close that socket.
TEST_F(OnlineFixture, AnAttemptOpenButUnansweredEndsWithTheWindow) {
  enter_match();
  sock().drop();
  frame();
  const double lost_at = clock.now_seconds();
  double failed_at = -1.0;
  QObject::connect(client.get(), &OnlineClient::resume_failed, client.get(), [&] { failed_at = clock.now_seconds(); });
  for (int i = 0; i < 3000 && failed_at < 0; ++i) {
    FakeSocket& s = sock();
    if (!s.released && s.state() == OnlineSocket::State::Connecting) {
      // Attempts are cut off until 37.5 s have passed, and the next one is let through. It opens
      // with at most 2.5 s of the window left, while the silence rule would need another 15 s to
      // close it.
      if (clock.now_seconds() - lost_at < 37.5) s.drop();
      else s.accept();
    }
    step_ms(20);
  }
  EXPECT_NEAR(failed_at - lost_at, 40.0, 0.05);
  // Only the resume has failed. The socket that did open is kept, and the client is no longer in
  // the match.
  EXPECT_EQ(state(), "open");
  EXPECT_EQ(sock().sent_types().front(), "resume_match");
}

TEST_F(OnlineFixture, DecliningWhileTheAttemptConnectsSendsResumeThenLeave) {
  enter_match("room-1", "tok-1");
  sock().drop();
  frame();
  frame();  // the attempt starts
  // Declining clears the pending resume at once but does not drop the attempt. When it opens, the
  // resume still goes out first and the leave follows it.
  client->leave_match();
  EXPECT_FALSE(client->has_pending_resume());
  sock().accept();
  frame();
  EXPECT_EQ(sock().sent_types(), (std::vector<std::string>{"resume_match", "leave_match"}));
}

TEST_F(OnlineFixture, StartUpWindowFollowsTheRecordsDeadline) {
  struct Case {
    int ahead_sec;
    bool resumes;
    double window_sec;
  };
  // The time left in the record replaces the full 40 s: 5 s ahead gives a window of 5 s. A
  // deadline equal to the present second is already too late, and then record and secret are
  // deleted without opening a socket.
  for (const Case c : {Case{5, true, 5.0}, Case{1, true, 1.0}, Case{0, false, 0.0}, Case{-30, false, 0.0}}) {
    SCOPED_TRACE(c.ahead_sec);
    OnlineHarness h;
    write_record(h, h.clock.unix_seconds() + c.ahead_sec);
    SignalLog log(h.client.get());
    h.client->start_up();
    if (!c.resumes) {
      EXPECT_TRUE(log.fired().empty());
      EXPECT_FALSE(h.record_on_disk());
      EXPECT_FALSE(h.secrets.read(ResumeStore::SECRET_KEY));
      EXPECT_EQ(h.sockets.count(), 0);
      continue;
    }
    const double start = h.clock.now_seconds();
    double failed_at = -1.0;
    QObject::connect(h.client.get(), &OnlineClient::resume_failed, h.client.get(),
                     [&] { failed_at = h.clock.now_seconds(); });
    // No attempt is ever accepted, so the window can only run out. 1000 steps of 10 ms allow 10 s
    // for the longest case of 5 s.
    for (int i = 0; i < 1000 && failed_at < 0; ++i) h.step_ms(10);
    EXPECT_NEAR(failed_at - start, c.window_sec, 0.035);
    EXPECT_EQ(h.sockets.at(0).url, "ws://127.0.0.1:9/ws");
  }
}

TEST_F(OnlineFixture, ALobbyIsRejoinedOncePerJoin) {
  enter_lobby("ABCDEF", "member-tok");
  sock().drop();
  frame();
  sock().accept();
  frame();
  EXPECT_EQ(sock().sent, std::vector<Dict>{msg("rejoin_lobby", Dict{{"code", "ABCDEF"}, {"member_token", "member-tok"}})});
  // Dropped again before the server answered: no second rejoin.
  sock().drop();
  SignalLog log(client.get());
  // The rejoin was not answered, so this drop is reported as a plain disconnect. The client still
  // counts itself in the lobby but makes no further attempt, as the five seconds below confirm.
  frame();
  EXPECT_EQ(state(), "idle, in lobby");
  EXPECT_EQ(log.fired(), std::vector<std::string>{"disconnected"});
  const int made = sockets.count();
  step_ms(5000);
  EXPECT_EQ(sockets.count(), made);
  // A successful rejoin makes the next drop try again.
  client->connect_to_server();
  sock().accept();
  frame();
  // An empty member_token in the answer does not overwrite the one already held. Without it the
  // next drop would have nothing to rejoin with.
  sock().push(msg("lobby_joined", Dict{{"code", "ABCDEF"}, {"member_key", "m1"}, {"member_token", ""}}));
  frame();
  EXPECT_EQ(client->lobby_member_token, "member-tok");
  sock().drop();
  frame();
  EXPECT_EQ(client->outbox_size(), 1u);
  EXPECT_EQ(state(), "connecting, in lobby");
}

TEST_F(OnlineFixture, SequenceNumbersRiseAcrossIntentsAndActionsAlsoWhenDropped) {
  open_connection();
  EXPECT_EQ(client->send_buy_intent("buy", Dict{{"row", "racial"}, {"index", 0}}), 1);
  EXPECT_EQ(client->send_combat_action(Dict{{"kind", "attack"}}), 2);
  EXPECT_EQ(client->send_buy_intent("reroll"), 3);
  EXPECT_EQ(sock().sent.at(0)["payload"], (Dict{{"row", "racial"}, {"index", 0}, {"intent", "buy"}, {"client_seq", 1}}));
  EXPECT_EQ(sock().sent.at(1)["payload"], (Dict{{"action", Dict{{"kind", "attack"}}}, {"client_seq", 2}}));
  // While spectating, the intent is not sent but still uses up number 4. Five numbers are given
  // out and four messages sent, the last of them with number 5.
  ASSERT_TRUE(client->begin_spectating(Dict{{"room_id", "r"}}));
  EXPECT_EQ(client->send_buy_intent("end_turn"), 4);
  client->end_spectating();
  EXPECT_EQ(client->send_combat_action(Dict::object()), 5);
  EXPECT_EQ(sock().sent.size(), 4u);
  EXPECT_EQ(sock().sent.back()["payload"]["client_seq"], 5);
}

// A resumed room may name any action number up to the top of the int range:
// the client counts on from it without wrapping around to negative numbers.
TEST_F(OnlineFixture, ANumberResumedAtTheTopOfTheIntRangeIsNeverCountedPast) {
  open_connection();
  // The number may arrive as the largest 32-bit value, as a far larger integer or as a
  // floating-point 3e9. Each is held at the top of int, and both sends then return that same
  // number instead of one more.
  for (const Dict& named : {Dict(std::numeric_limits<int32_t>::max()), Dict(std::numeric_limits<int64_t>::max()), Dict(3e9)}) {
    SCOPED_TRACE(named.dump());
    client->dispatch_local(msg("match_resumed", Dict{{"room_id", "r"}, {"side", 0}, {"round", 2}, {"client_seq", named}}));
    EXPECT_EQ(client->send_buy_intent("reroll"), std::numeric_limits<int>::max());
    EXPECT_EQ(client->send_combat_action(Dict::object()), std::numeric_limits<int>::max());
  }
  EXPECT_EQ(sock().sent.back()["payload"]["client_seq"], std::numeric_limits<int>::max());
}

TEST_F(OnlineFixture, ConnectingWhileConnectingElsewhereOpensNoSecondSocket) {
  ASSERT_EQ(client->connect_to_server("ws://127.0.0.1:9/ws"), OnlineClient::OK);
  // The call returns OK, yet the address is not taken over: the connection already under way is
  // kept.
  EXPECT_EQ(client->connect_to_server("ws://10.0.0.1:1/ws"), OnlineClient::OK);
  EXPECT_EQ(sockets.count(), 1);
  EXPECT_EQ(sock().url, "ws://127.0.0.1:9/ws");
}

TEST_F(OnlineFixture, AConnectThatCannotStartReportsItAndQueuesNothing) {
  // The factory copies this code into the next socket it makes, whose open() then fails at once
  // with it.
  sockets.refuse_next = 31;
  SignalLog log(client.get());
  client->create_lobby("Ann");
  EXPECT_EQ(log.fired(), std::vector<std::string>{"connection_error"});
  EXPECT_EQ(log.last("connection_error").at(0).toString(), "Could not connect to ws://127.0.0.1:9/ws (error 31)");
  // The lobby request must not stay queued, or a later connection would send it unasked.
  EXPECT_EQ(client->outbox_size(), 0u);
  EXPECT_EQ(state(), "idle");
}

TEST(OnlineAddress, ResolvesFromTheArgumentOrTheBaseAddress) {
  struct Case {
    std::vector<std::string> args;
    QString setting, expected;
  };
  // The argument wins over the setting, is trimmed, and ends at a second equals sign. http becomes
  // ws and https becomes wss; an address without a path gets /ws, and one with a path keeps it. A
  // blank setting, or one naming the YOUR_VPS_IP host, falls back to the local default.
  const std::vector<Case> cases = {
      {{"--online-server= wss://game.example/socket "}, "http://x", "wss://game.example/socket"},
      {{"--verbose", "--online-server=ws://a:1/x=y"}, "", "ws://a:1/x"},
      // The server's web address (as the account service takes it) reaches its game socket.
      {{"--online-server=http://127.0.0.1:8711"}, "", "ws://127.0.0.1:8711/ws"},
      {{"--online-server=https://game.example/"}, "", "wss://game.example/ws"},
      {{"--online-server=http://127.0.0.1:8711/ws"}, "", "ws://127.0.0.1:8711/ws"},
      {{"--online-server=ws://127.0.0.1:8711"}, "", "ws://127.0.0.1:8711/ws"},
      {{}, "https://game.example/", "wss://game.example/ws"},
      {{}, "http://game.example:8080", "ws://game.example:8080/ws"},
      {{}, "  ", "ws://127.0.0.1:8000/ws"},
      {{}, "http://YOUR_VPS_IP:8000", "ws://127.0.0.1:8000/ws"},
  };
  for (const Case& c : cases) EXPECT_EQ(OnlineClient::resolve_ws_url(c.args, c.setting), c.expected) << c.setting.toStdString();
}
