// Every inbound message: what the client holds after it and which signal it
// raises. Each row starts from a client in match "room-1" (round 3) with the
// 1v1 mode queued, unless its setup says otherwise.
#include <functional>

#include "core/log.h"
#include "online_fixture.h"

namespace {

// One row of the table: the test brings a new client into a match, runs setup, pushes message,
// runs one frame, then compares the signals and calls check. The members stand in the order a row
// is written, so a row that only needs recorded to be false must still spell out check and setup
// before it.
struct Inbound {
  const char* name;
  Dict message;
  // The fired signals are compared as a whole list, so an extra signal fails the row just as a
  // missing one does. An empty list therefore states that the message raises nothing beyond
  // message_received.
  std::vector<std::string> signals;  // besides message_received, sorted
  // The empty defaults here and for setup let the test call both without asking whether they are
  // set; calling an empty std::function would throw std::bad_function_call.
  std::function<void(OnlineClient&)> check = [](OnlineClient&) {};
  std::function<void(OnlineHarness&)> setup = [](OnlineHarness&) {};
  // False is for messages the client drops for belonging to another room, such as room_id "old"
  // while it is in "room-1". A message of an unknown type is different: it raises no signal of its
  // own, but message_received still fires.
  bool recorded = true;  // message_received fires
};

const std::vector<Inbound>& inbound_rows() {
  using C = OnlineClient;
  // Built on the first call and kept, so the returned reference stays valid for the whole run. The
  // rows are shared and const, so what a row changes has to live in the harness passed to its
  // lambdas.
  static const std::vector<Inbound> rows = {
      {"welcome with the id in the payload", msg("welcome", Dict{{"player_id", "p-7"}}), {},
       [](C& c) { EXPECT_EQ(c.player_id, "p-7"); }},
      {"welcome with the id at the top level", Dict{{"type", "welcome"}, {"player_id", "p-8"}}, {},
       [](C& c) { EXPECT_EQ(c.player_id, "p-8"); }},
      {"queue_update of the queued mode", msg("queue_update", Dict{{"queue_size", 3}}), {"queue_updated"}},
      {"queue_update of another mode", msg("queue_update", Dict{{"mode", "online_royale"}}), {}},
      {"online_match_started",
       msg("online_match_started", Dict{{"room_id", "room-2"}, {"side", 1}, {"opponent_name", "Zed"},
                                         {"faction", "humans"}, {"resume_token", "t2"}, {"mode", ""}}),
       {"match_found"},
       [](C& c) {
         EXPECT_EQ(c.room_id, "room-2");
         EXPECT_EQ(c.side, 1);
         // The client was at round 3 before the message, so 0 shows that a new match starts the
         // count again.
         EXPECT_EQ(c.current_round(), 0);
         // The message carries an empty mode, and the mode queued for the search stands in for it.
         EXPECT_EQ(c.match_mode, "online_1v1");
         // The token "t2" takes the place of "tok-1" from the match the row started in, so a later
         // resume would ask for the new match.
         EXPECT_EQ(c.resume_token(), "t2");
         EXPECT_TRUE(c.has_pending_resume());
       }},
      // Fields of the wrong type are never kept as text: no list becomes a token or an id.
      {"online_match_started with wrong-typed fields",
       msg("online_match_started", Dict{{"room_id", Dict::array({"room-2"})}, {"side", 1},
                                         {"opponent_name", Dict{{"n", "Zed"}}}, {"resume_token", Dict::array({"a"})}}),
       {"match_found"},
       [](C& c) {
         // The client held "room-1" and "tok-1" before this message, so the empty strings show
         // that a wrong-typed field clears the old value and does not leave it standing. The
         // signal still fires.
         EXPECT_EQ(c.room_id, "");
         EXPECT_EQ(c.opponent_name, "");
         EXPECT_EQ(c.resume_token(), "");
         // Without a token there is nothing to resume with, so the pending resume of the earlier
         // match must be gone as well.
         EXPECT_FALSE(c.has_pending_resume());
       }},
      {"welcome with a wrong-typed id", msg("welcome", Dict{{"player_id", Dict::array({"p-7"})}}), {},
       [](C& c) { EXPECT_EQ(c.player_id, ""); }},
      {"server_draining", msg("server_draining"), {"server_draining"}},
      {"auth_failed", msg("auth_failed"), {"connection_error"},
       [](C& c) { EXPECT_TRUE(c.is_connected_to_server()); }},
      {"pong", msg("pong"), {}},
      {"error of find_match, a version code", msg("error", Dict{{"code", "version_mismatch"}, {"request", "find_match"},
                                                                {"message", "Update the game"}}),
       {"connection_error"}},
      {"error with a version code", msg("error", Dict{{"code", "client_outdated"}}), {"version_rejected"}},
      {"error spectators_full stands in two lists", msg("error", Dict{{"code", "spectators_full"}}), {"lobby_error"}},
      {"error of a friend", msg("error", Dict{{"code", "not_friends"}}), {"friends_error"}},
      {"error of the language-model opponent", msg("error", Dict{{"code", "llm_daily_cap"}}), {"connection_error"}},
      {"error with an unknown code", msg("error", Dict{{"code", "strange"}, {"message", "odd"}}), {}},
      {"hero_accepted", msg("hero_accepted", Dict{{"hero_id", "h1"}}), {"hero_accepted"}},
      {"hero_rejected", msg("hero_rejected", Dict{{"hero_id", "h2"}, {"reason", "hero_taken"}}), {"hero_rejected"},
       [](C& c) { EXPECT_EQ(c.rejected_hero_id, "h2"); }},
      {"buy_state without round keeps the server's last", msg("buy_state", Dict{{"state", Dict::object()}}),
       {"buy_state_received"}, [](C& c) { EXPECT_EQ(c.current_round(), 3); }},
      {"buy_state with round", msg("buy_state", Dict{{"round", 7}}), {"buy_state_received"},
       [](C& c) { EXPECT_EQ(c.current_round(), 7); }},
      {"buy_update", msg("buy_update", Dict{{"ok", true}}), {"buy_update_received"}},
      {"opponent_update", msg("opponent_update", Dict{{"ready", true}}), {"opponent_updated"}},
      {"combat_start without round", msg("combat_start"), {"combat_started"},
       [](C& c) { EXPECT_EQ(c.current_round(), 3); }},
      {"combat_events", msg("combat_events"), {"combat_events"}},
      {"action_rejected", msg("action_rejected", Dict{{"error", "not_your_turn"}}), {"action_rejected"}},
      {"match_over of this room", msg("match_over", Dict{{"room_id", "room-1"}}), {"match_over"},
       [](C& c) {
         // The room matches the client's own, so the match ends and its resume goes with it;
         // otherwise the client could try to return to a finished match.
         EXPECT_FALSE(c.is_in_match());
         EXPECT_FALSE(c.has_pending_resume());
       }},
      {"match_over without a room", msg("match_over"), {"match_over"}, [](C& c) { EXPECT_FALSE(c.is_in_match()); }},
      {"match_over of another room is dropped", msg("match_over", Dict{{"room_id", "old"}}), {},
       [](C& c) {
         // A late result of an earlier room must not end the current match: the room and the
         // pending resume both survive, and message_received stays silent too.
         EXPECT_EQ(c.room_id, "room-1");
         EXPECT_TRUE(c.has_pending_resume());
       },
       [](OnlineHarness&) {}, false},
      {"match_over of another room while watching",
       msg("match_over", Dict{{"room_id", "old"}}),
       {"match_over"},
       [](C& c) {
         // The same message that is dropped during a match gets through here, since the client has
         // no match of its own for it to contradict. Spectating goes on after it.
         EXPECT_FALSE(c.is_in_match());
         EXPECT_TRUE(c.is_spectating());
       },
       [](OnlineHarness& h) {
         // Leaving comes first because a client still in "room-1" would repeat the case of the row
         // above. Signals raised here are not counted, as the log is attached after setup.
         h.client->leave_match();
         // A failed ASSERT returns from this lambda only, so the test would record the failure and
         // still push the row's message.
         ASSERT_TRUE(h.client->begin_spectating(Dict{{"room_id", "watched"}}));
       }},
      {"match_resumed", msg("match_resumed", Dict{{"side", 1}, {"round", 5}, {"mode", "online_royale"}}),
       {"match_resumed"},
       [](C& c) {
         // The message names neither a room nor a token, so "room-1" and "tok-1" are kept, while
         // side, round and mode are taken from the payload.
         EXPECT_EQ(c.room_id, "room-1");
         EXPECT_EQ(c.side, 1);
         EXPECT_EQ(c.current_round(), 5);
         EXPECT_EQ(c.match_mode, "online_royale");
         EXPECT_EQ(c.resume_token(), "tok-1");
       }},
      {"resume_failed", msg("resume_failed", Dict{{"reason", "expired"}}), {"resume_failed"},
       [](C& c) { EXPECT_FALSE(c.is_in_match()); }},
      {"opponent_connection", msg("opponent_connection", Dict{{"connected", false}}), {"opponent_connection_changed"}},
      {"match_paused", msg("match_paused"), {"match_paused"}},
      {"match_unpaused", msg("match_unpaused"), {"match_unpaused"}},
      {"pause_refused", msg("pause_refused", Dict{{"reason", "limit"}}), {"pause_refused"}},
      {"pause_vote", msg("pause_vote"), {"pause_vote"}},
      {"pause_vote_result", msg("pause_vote_result"), {"pause_vote_result"}},
      {"bot_says", msg("bot_says", Dict{{"name", "B"}, {"text", "hi"}}), {"bot_said"}},
      {"spectators_update", msg("spectators_update", Dict{{"count", 2}}), {"spectators_update"},
       [](C& c) { EXPECT_EQ(c.spectator_count, 2); }},
      {"royale_round_combat", msg("royale_round_combat"), {"royale_round_combat"}},
      {"royale_round_results", msg("royale_round_results"), {"royale_round_results"}},
      {"royale_eliminations", msg("royale_eliminations"), {"royale_eliminations"}},
      {"royale_seat_update", msg("royale_seat_update"), {"royale_seat_update"}},
      {"royale_result of this room", msg("royale_result", Dict{{"room_id", "room-1"}}), {"royale_result_decided"}},
      {"royale_result without a room: recorded, no signal", msg("royale_result"), {}},
      {"royale_result of another room is dropped", msg("royale_result", Dict{{"room_id", "old"}}), {},
       [](C& c) { EXPECT_EQ(c.room_id, "room-1"); }, [](OnlineHarness&) {}, false},
      {"fight_log", msg("fight_log"), {"fight_log_received"}},
      {"bot_fight_job", msg("bot_fight_job"), {"bot_fight_job"}},
      {"lobby_joined", msg("lobby_joined", Dict{{"code", "QWERTY"}, {"member_key", "k"}, {"member_token", "s"}}),
       {"lobby_joined"},
       [](C& c) { EXPECT_TRUE(c.is_in_lobby()); }},
      {"lobby_joined with wrong-typed fields",
       msg("lobby_joined", Dict{{"code", 12}, {"member_key", Dict::array({"k"})}, {"member_token", Dict::array({"s"})}}),
       {"lobby_joined"},
       [](C& c) {
         // The code arrives as the number 12 and must read as empty, not as the text "12". The
         // signal fires all the same.
         EXPECT_EQ(c.lobby_code, "");
         EXPECT_EQ(c.lobby_member_key, "");
         EXPECT_EQ(c.lobby_member_token, "");
       }},
      {"lobby_state", msg("lobby_state", Dict{{"code", "ZXCVBN"}, {"host_key", "k"}}), {"lobby_state_changed"},
       [](C& c) {
         EXPECT_EQ(c.lobby_code, "ZXCVBN");
         EXPECT_EQ(c.lobby_state_record().host_key, "k");
         // The message has no options at all, so 8 is the default the record falls back to.
         EXPECT_EQ(c.lobby_state_record().options.max_spectators, 8);
       }},
      {"lobby_closed", msg("lobby_closed", Dict{{"reason", "host_closed"}}), {"lobby_closed"},
       [](C& c) { EXPECT_FALSE(c.is_in_lobby()); }},
      {"lobby_invite", msg("lobby_invite", Dict{{"id", "i1"}}), {"lobby_invite_received"}},
      {"lobby_invite_declined", msg("lobby_invite_declined", Dict{{"by", "bo"}}), {"lobby_invite_declined"}},
      {"spectate_started", msg("spectate_started", Dict{{"room_id", "w"}}), {"spectate_started"},
       [](C& c) { EXPECT_EQ(c.spectate_started_payload, (Dict{{"room_id", "w"}})); }},
      {"spectate_sync", msg("spectate_sync", Dict{{"entries", Dict::array({Dict{{"t", 1}}})}}), {"spectate_sync"},
       [](C& c) { EXPECT_EQ(c.spectate_buffer.size(), 1u); }},
      {"spectate_entry", msg("spectate_entry", Dict{{"entry", Dict{{"t", 2}}}}), {"spectate_entry"},
       [](C& c) { EXPECT_EQ(c.spectate_buffer.size(), 1u); }},
      {"spectate_entry that is no object", msg("spectate_entry", Dict{{"entry", 5}}), {},
       [](C& c) { EXPECT_TRUE(c.spectate_buffer.empty()); }},
      {"spectate_ended", msg("spectate_ended"), {"spectate_ended"}},
      {"tournament_waiting", msg("tournament_waiting"), {"tournament_waiting"}},
      {"tournament_update", msg("tournament_update"), {"tournament_update"}},
      {"tournament_error", msg("tournament_error", Dict{{"code", "match_played"}}), {"tournament_error"}},
      {"a type nobody knows", msg("weather_report"), {}},
      {"a payload that is no object reads as empty", Dict{{"type", "buy_state"}, {"payload", "x"}},
       {"buy_state_received"}, [](C& c) { EXPECT_EQ(c.current_round(), 3); }},
  };
  return rows;
}

}  // namespace

TEST(OnlineInbound, EachMessageChangesTheStateAndRaisesItsSignal) {
  for (const Inbound& row : inbound_rows()) {
    // All rows share the same EXPECT lines, so without the row's name a failure would not tell
    // which message caused it.
    SCOPED_TRACE(row.name);
    // A new harness for each row keeps the room, token and spectate buffer of one message from
    // reaching the next.
    OnlineHarness h;
    h.enter_match("room-1", "tok-1");
    // Round 3 differs from both 0 and the rounds sent by the rows, so a check can tell a round
    // that was kept from one that was reset or replaced.
    h.sock().push(msg("buy_state", Dict{{"round", 3}}));
    h.frame();
    row.setup(h);
    // Attached only now, so that signals from entering the match, from the buy_state above and
    // from setup stay out of the comparison.
    SignalLog log(h.client.get());
    LogCapture quiet;
    h.sock().push(row.message);
    h.frame();
    std::vector<std::string> expected = row.signals;
    if (row.recorded) expected.push_back("message_received");
    // Needed after the append: {"version_rejected", "message_received"} becomes
    // {"message_received", "version_rejected"}, the order in which the log lists them.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(log.fired(), expected);
    row.check(*h.client);
  }
}

// The three errors are pushed together and read in a single frame, and each takes a different
// path: by its request, by its code, or to the log.
TEST_F(OnlineFixture, ErrorRoutingCarriesTextsAndLogsWhatNoRuleTakes) {
  open_connection();
  SignalLog log(client.get());
  LogCapture captured;
  sock().push(msg("error", Dict{{"code", "version_mismatch"}, {"request", "find_match"}, {"message", "Update first"}}));
  sock().push(msg("error", Dict{{"code", "llm_unavailable"}}));
  sock().push(msg("error", Dict{{"code", "strange"}, {"message", "odd thing"}}));
  frame();
  // One comes from the version_mismatch that answers find_match, the other from llm_unavailable.
  // The unknown code adds none.
  EXPECT_EQ(log.count("connection_error"), 2);
  // A version code raises version_rejected when it comes alone, as client_outdated does in the
  // table, but here the find_match request turns it into a connection error.
  EXPECT_EQ(log.count("version_rejected"), 0);
  // The warning carries the server's message text, and it is the only trace an unknown code leaves
  // besides message_received.
  EXPECT_TRUE(captured.contains(LogLevel::Warning, "OnlineClient: server error: odd thing"));
}

// The values are read inside the slots, not after the frame, because the final state would look
// right even if the client raised a signal first and stored the value afterwards.
TEST_F(OnlineFixture, ListenersAlreadySeeTheNewState) {
  enter_match();
  std::string seen_hero;
  // No message here sends -1, so if it is still there at the end, the slot did not run.
  int seen_round = -1;
  QObject::connect(client.get(), &OnlineClient::hero_rejected, client.get(),
                   [&] { seen_hero = client->rejected_hero_id; });
  QObject::connect(client.get(), &OnlineClient::buy_state_received, client.get(),
                   [&] { seen_round = client->current_round(); });
  sock().push(msg("hero_rejected", Dict{{"hero_id", "h9"}, {"reason", "hero_taken"}}));
  sock().push(msg("buy_state", Dict{{"round", 2}}));
  frame();
  EXPECT_EQ(seen_hero, "h9");
  EXPECT_EQ(seen_round, 2);
}

TEST_F(OnlineFixture, AFrameOfTwoMebibytesIsRead) {
  open_connection();
  // The limit has to reach the socket when it is made; the size checks below would mean little if
  // the socket had been given a smaller buffer.
  ASSERT_EQ(sockets.buffer_sizes.front(), OnlineClient::INBOUND_BUFFER_BYTES);
  // Each entry is 1000 filler characters plus its keys and number, a little over 1 kB, so the loop
  // stops after roughly two thousand entries.
  Dict entries = Dict::array();
  const std::string filler(1000, 'x');
  // Just under the limit: the whole frame is one message of about 2 MiB.
  const size_t entry_bytes = Dict{{"t", 1000}, {"data", filler}}.dump().size() + 1;
  while ((entries.size() + 1) * entry_bytes < 2'090'000u) entries.push_back(Dict{{"t", entries.size()}, {"data", filler}});
  // The estimate counts t as four digits, but the first 1000 entries have shorter numbers, so the
  // real text comes out slightly below the loop's bound. The envelope around the list adds only a
  // few bytes.
  const QByteArray frame_text = QByteArray::fromStdString(msg("spectate_sync", Dict{{"entries", entries}}).dump());
  // These two checks guard the test itself: a frame that came out too small would pass without
  // coming near the limit, and one above it would test a different case.
  ASSERT_GT(frame_text.size(), 2'080'000);
  ASSERT_LE(frame_text.size(), OnlineClient::INBOUND_BUFFER_BYTES);
  sock().push_raw(frame_text);
  frame();
  // Equal counts show that the frame was read whole and that the buffer keeps every entry of a
  // sync this large.
  EXPECT_EQ(client->spectate_buffer.size(), entries.size());
}
