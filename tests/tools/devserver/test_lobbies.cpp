// Private lobbies over the server's socket: every lobby message, the state
// each member gets after a change, the rejoin with the member token, and the
// lobby error codes.
#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dev_server.h"
#include "http_raw.h"
#include "ws_peer.h"

namespace {

// What lobby_joined told one member. The code names the lobby, the key finds the member in each
// lobby_state, and the token is what rejoin_lobby asks for. A rejoin answers with an empty token,
// so a test must keep the Joined of the first entry.
struct Joined {
  QString code, key, token;
};

// Gives each test its own running server and the steps that most of them begin with. create and
// join also take the messages they cause off the queues, so that a later expect or drain sees only
// what the test itself set off. The LobbyCaps tests build their own server and borrow only the
// static identity.
class LobbyTest : public ::testing::Test {
 public:  // the refusal table's set-ups use these too
  void SetUp() override { ASSERT_TRUE(server.start(0, {})); }

  // A failed greeting is recorded with EXPECT and the peer is returned all the same, since ASSERT
  // returns without a value and cannot stand in a function that returns one.
  std::unique_ptr<WsPeer> peer() {
    auto p = std::make_unique<WsPeer>(server.ws_url());
    EXPECT_TRUE(p->greeted());
    return p;
  }
  // The fields that create_lobby and join_lobby share. With the default empty token the sender
  // plays as a guest, and its member entry shows has_account as false.
  static QJsonObject identity(const QString& name, const QString& token = {}) {
    return {{"name", name}, {"faction", "humans"}, {"token", token}, {"client_version", "0.1.0"},
            {"content_version", "any"}};
  }
  // A field missing from the message becomes an empty string here, which is how the rejoin test
  // sees that no token was sent again.
  static Joined joined(WsPeer& p) {
    const QJsonObject j = p.expect("lobby_joined");
    return {j.value("code").toString(), j.value("member_key").toString(), j.value("member_token").toString()};
  }
  // The host is alone at this point, so the one lobby_state that follows lobby_joined is all there
  // is to take.
  Joined create(WsPeer& host, const QString& name = "Host", const QString& token = {}) {
    host.send("create_lobby", identity(name, token));
    const Joined j = joined(host);
    host.expect("lobby_state");
    return j;
  }
  // Joins and takes the new state off every earlier member.
  Joined join(WsPeer& p, const QString& code, const QString& role, std::initializer_list<WsPeer*> others,
              const QString& name = "Guest", const QString& token = {}) {
    QJsonObject in = identity(name, token);
    in["code"] = code;
    in["role"] = role;
    p.send("join_lobby", in);
    const Joined j = joined(p);
    p.expect("lobby_state");
    // others must name each member already in the lobby. One left out would keep this state
    // queued, and a later expect could take it for the answer to a newer change.
    for (WsPeer* o : others) o->expect("lobby_state");
    return j;
  }
  // Gives an empty object when no member has the key; the kick test uses that to show that the
  // watcher is gone from the state.
  static QJsonObject member_of(const QJsonObject& state, const QString& key) {
    for (const QJsonValue& m : state.value("members").toArray())
      if (m.toObject().value("member_key").toString() == key) return m.toObject();
    return {};
  }
  DevServer server;
};

// Takes one lobby through creation, a join, a table of changes and a leave, reading the state from
// both connections after each step. Options and the host's member entry are compared as whole
// objects, so a field added to either on the server has to be added here too.
TEST_F(LobbyTest, CreateJoinChangeAndLeaveEachSendTheStateToEveryMember) {
  auto a = peer();
  auto b = peer();
  a->send("create_lobby", identity(" \x01 Ann\n "));  // blanks and control characters go
  const Joined host = joined(*a);
  // Six characters from A to Z and 2 to 9: the digits 0 and 1 never occur in a code.
  EXPECT_TRUE(QRegularExpression("^[A-Z2-9]{6}$").match(host.code).hasMatch()) << host.code.toStdString();
  EXPECT_EQ(host.token.size(), 64);
  QJsonObject state = a->expect("lobby_state");
  EXPECT_EQ(state.value("code").toString(), host.code);
  EXPECT_EQ(state.value("host_key").toString(), host.key);
  EXPECT_FALSE(state.value("match_in_progress").toBool());
  // The default of -1 tells a missing field from a real 0, so this also proves that the field is
  // sent when no search runs.
  EXPECT_EQ(state.value("party_queue").toInt(-1), 0);
  EXPECT_EQ(state.value("options").toObject(),
            (QJsonObject{{"mode", "online_1v1"}, {"spectators_allowed", true}, {"max_spectators", 8},
                         {"spectator_delay_sec", 0}}));
  EXPECT_EQ(member_of(state, host.key),
            (QJsonObject{{"member_key", host.key}, {"name", "Ann"}, {"role", "player"}, {"faction", "humans"},
                         {"ready", false}, {"connected", true}, {"has_account", false}}));

  // The code is typed in lower case between blanks.
  QJsonObject in = identity("Bob");
  in["code"] = "  " + host.code.toLower() + " ";
  in["role"] = "player";
  // Replaces the "humans" that identity filled in. An empty faction is accepted and shows up as
  // "random" in the states below.
  in["faction"] = "";
  b->send("join_lobby", in);
  const Joined guest = joined(*b);
  EXPECT_EQ(guest.code, host.code);
  EXPECT_NE(guest.key, host.key);
  EXPECT_NE(guest.token, host.token);
  for (WsPeer* p : {a.get(), b.get()}) {
    state = p->expect("lobby_state");
    EXPECT_EQ(state.value("members").toArray().size(), 2);
    EXPECT_EQ(member_of(state, guest.key).value("faction").toString(), "random");
  }

  // The rows run in order on one lobby and build on each other. The guest is made ready first so
  // that the change to spectator can be seen clearing it, and the last row expects the 4, 3 and 30
  // set by the row before it, not its own 7, 9 and 45.
  struct Change {
    WsPeer* who;
    const char* type;
    QJsonObject payload;
    std::function<void(const QJsonObject&)> check;
  } changes[] = {
      {b.get(), "set_ready", {{"ready", true}},
       [&](const QJsonObject& s) { EXPECT_TRUE(member_of(s, guest.key).value("ready").toBool()); }},
      {b.get(), "set_faction", {{"faction", " Elves "}},
       [&](const QJsonObject& s) { EXPECT_EQ(member_of(s, guest.key).value("faction").toString(), "elves"); }},
      {b.get(), "set_role", {{"role", "spectator"}},
       [&](const QJsonObject& s) {
         EXPECT_EQ(member_of(s, guest.key).value("role").toString(), "spectator");
         EXPECT_FALSE(member_of(s, guest.key).value("ready").toBool());  // a new role starts unready
       }},
      {b.get(), "set_role", {{"role", "player"}},
       [&](const QJsonObject& s) { EXPECT_EQ(member_of(s, guest.key).value("role").toString(), "player"); }},
      {a.get(), "set_lobby_options",
       {{"mode", "online_royale"}, {"player_count", 4}, {"max_spectators", 3}, {"spectator_delay_sec", 30},
        {"spectators_allowed", false}},
       [&](const QJsonObject& s) {
         EXPECT_EQ(s.value("options").toObject(),
                   (QJsonObject{{"mode", "online_royale"}, {"spectators_allowed", false}, {"max_spectators", 3},
                                {"spectator_delay_sec", 30}, {"player_count", 4}}));
       }},
      // Values the lobby room never offers leave the options as they were.
      {a.get(), "set_lobby_options", {{"player_count", 7}, {"max_spectators", 9}, {"spectator_delay_sec", 45}},
       [&](const QJsonObject& s) {
         EXPECT_EQ(s.value("options").toObject().value("player_count").toInt(), 4);
         EXPECT_EQ(s.value("options").toObject().value("max_spectators").toInt(), 3);
         EXPECT_EQ(s.value("options").toObject().value("spectator_delay_sec").toInt(), 30);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.type);
    c.who->send(c.type, c.payload);
    // The sender gets the state as well as the other member. Reading both each round leaves the
    // queues empty for the drains after leave_lobby.
    for (WsPeer* p : {a.get(), b.get()}) c.check(p->expect("lobby_state"));
  }

  b->send("leave_lobby");
  state = a->expect("lobby_state");
  EXPECT_EQ(state.value("members").toArray().size(), 1);
  EXPECT_TRUE(b->drain().isEmpty());  // the one who left hears no more of it
  // The connection stays open after leaving, but it belongs to no lobby now, so the request is
  // answered with an error to its sender and the host hears nothing.
  b->send("set_ready", {{"ready", true}});
  EXPECT_EQ(b->expect("error").value("code").toString(), "lobby_not_found");
  EXPECT_TRUE(a->drain().isEmpty());
}

// A field of the wrong type reads as absent, as the message module reads it:
// each message then does what it does without that field.
TEST_F(LobbyTest, AMistypedFieldReadsAsAbsent) {
  auto a = peer();
  auto b = peer();
  const Joined host = create(*a);
  const Joined guest = join(*b, host.code, "player", {a.get()});
  // The options of a new lobby. A set_lobby_options whose fields are all mistyped must leave
  // exactly these, and is still answered with a state.
  const QJsonObject options{{"mode", "online_1v1"}, {"spectators_allowed", true}, {"max_spectators", 8},
                            {"spectator_delay_sec", 0}};
  // One request on the shared two-member lobby. A row with a refusal has no check, and the loop
  // moves on before it would call one.
  struct Case {
    WsPeer* who;
    const char* type;
    QJsonObject payload;
    const char* refusal;  // "": every member gets the new state
    std::function<void(const QJsonObject&)> check;
  } cases[] = {
      {b.get(), "set_ready", {{"ready", "true"}}, "",
       [&](const QJsonObject& s) { EXPECT_FALSE(member_of(s, guest.key).value("ready").toBool()); }},
      {b.get(), "set_faction", {{"faction", 5}}, "",
       [&](const QJsonObject& s) { EXPECT_EQ(member_of(s, guest.key).value("faction").toString(), "random"); }},
      {b.get(), "set_role", {{"role", true}}, "bad_role", nullptr},
      {a.get(), "set_lobby_options",
       {{"mode", 1}, {"player_count", "4"}, {"max_spectators", "3"}, {"spectator_delay_sec", true},
        {"spectators_allowed", 1}},
       "", [&](const QJsonObject& s) { EXPECT_EQ(s.value("options").toObject(), options); }},
      {a.get(), "queue_party", {{"size", "4"}}, "party_too_big", nullptr},
      // A ranked flag of another type is absent: the search is ranked, and guests cannot join one.
      {a.get(), "queue_party", {{"size", 4}, {"ranked", "no"}}, "party_needs_accounts", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    c.who->send(c.type, c.payload);
    // Tests for a first character, so "" means that the request is accepted.
    if (*c.refusal) {
      EXPECT_EQ(c.who->expect("error").value("code").toString(), c.refusal);
      continue;
    }
    for (WsPeer* p : {a.get(), b.get()}) c.check(p->expect("lobby_state"));
  }
  // A kick naming nobody only refreshes the host's view.
  a->send("kick", {{"member_key", QJsonArray{guest.key}}});
  EXPECT_EQ(a->expect("lobby_state").value("members").toArray().size(), 2);
  EXPECT_TRUE(b->drain().isEmpty());

  // A code or a token of another type names no lobby.
  auto c = peer();
  // The number has six digits like a code but is not a string. The payload is built without
  // identity so that nothing but these fields is sent.
  c->send("join_lobby", QJsonObject{{"code", 123456}, {"role", "player"}, {"name", "Cy"}});
  EXPECT_EQ(c->expect("error").value("code").toString(), "lobby_not_found");
  c->send("rejoin_lobby", QJsonObject{{"code", host.code}, {"member_token", 5}});
  EXPECT_EQ(c->expect("error").value("code").toString(), "lobby_not_found");
  // A name, faction and role of another type: the defaults (the guest's seat is free again).
  b->send("leave_lobby");
  a->expect("lobby_state");
  c->send("join_lobby", QJsonObject{{"code", host.code}, {"role", 7}, {"name", QJsonArray{"Cy"}}, {"faction", 3}});
  const Joined third = joined(*c);
  const QJsonObject state = c->expect("lobby_state");
  EXPECT_EQ(member_of(state, third.key).value("name").toString(), "Player");
  // The same mistyped role is answered in two ways: join_lobby falls back to "player", while
  // set_role has nothing to fall back to and answers bad_role, as in the table above.
  EXPECT_EQ(member_of(state, third.key).value("role").toString(), "player");
  EXPECT_EQ(member_of(state, third.key).value("faction").toString(), "random");
}

// Drops the guest twice and brings it back each time on a new connection with the same token. A
// dropped member keeps its seat and is only marked as not connected, unlike one that leaves or is
// kicked.
TEST_F(LobbyTest, ADroppedMemberRejoinsWithItsTokenAndBothGetTheNewState) {
  auto a = peer();
  auto b = peer();
  const Joined host = create(*a);
  const Joined guest = join(*b, host.code, "player", {a.get()});

  b->ws.abort();  // the connection drops without a word
  // Waiting for this state makes sure that the server has noticed the drop before a rejoin is
  // tried.
  QJsonObject state = a->expect("lobby_state");
  EXPECT_FALSE(member_of(state, guest.key).value("connected").toBool());

  // A wrong token and an unknown code are refused alike.
  auto c = peer();
  c->send("rejoin_lobby", {{"code", host.code}, {"member_token", QString(64, u'0')}});
  EXPECT_EQ(c->expect("error").value("code").toString(), "lobby_not_found");
  c->send("rejoin_lobby", {{"code", "QQQQQQ"}, {"member_token", guest.token}});
  EXPECT_EQ(c->expect("error").value("code").toString(), "lobby_not_found");

  // A new connection takes over the old seat, so the key is the same and the lobby still has two
  // members. The code is accepted in lower case here, just as it is for join_lobby.
  auto b2 = peer();
  b2->send("rejoin_lobby", {{"code", host.code.toLower()}, {"member_token", guest.token}});
  const Joined again = joined(*b2);
  EXPECT_EQ(again.key, guest.key);
  EXPECT_EQ(again.code, host.code);
  EXPECT_TRUE(again.token.isEmpty());  // the member keeps the token it holds
  for (WsPeer* p : {a.get(), b2.get()}) {
    state = p->expect("lobby_state");
    EXPECT_EQ(state.value("members").toArray().size(), 2);
    EXPECT_TRUE(member_of(state, guest.key).value("connected").toBool());
  }
  // The rejoined member acts as itself, and the token works again after another drop.
  b2->send("set_ready", {{"ready", true}});
  EXPECT_TRUE(member_of(a->expect("lobby_state"), guest.key).value("ready").toBool());
  b2->expect("lobby_state");
  b2->ws.abort();
  // Takes the state of the second drop, so that b3 asks for a seat the server already knows to be
  // empty.
  a->expect("lobby_state");
  auto b3 = peer();
  b3->send("rejoin_lobby", {{"code", host.code}, {"member_token", guest.token}});
  EXPECT_EQ(joined(*b3).key, guest.key);

  // A member token goes to its member only, and never reaches the log, which only says that one came.
  for (const QString& text : a->received) EXPECT_FALSE(text.contains(guest.token));
  // Each side is searched for the other's token only, since a member's own token does reach it in
  // lobby_joined. The guest has had two connections by now, and c, which never got in, is searched
  // as well.
  for (const QString& text : b->received + b2->received + c->received) EXPECT_FALSE(text.contains(host.token));
  // Four rejoins were sent: two refused ones from c, then one each from b2 and b3. Refused tries
  // are logged like the others.
  EXPECT_EQ(server.request_log().count("WS rejoin_lobby member_token"), 4);
  for (const QString& line : server.request_log()) {
    EXPECT_FALSE(line.contains(guest.token)) << line.toStdString();
    EXPECT_FALSE(line.contains(host.token)) << line.toStdString();
  }
}

TEST_F(LobbyTest, HostLeavingClosesTheLobbyAndAKickedMemberCannotRejoin) {
  auto a = peer();
  auto b = peer();
  auto s = peer();
  const Joined host = create(*a);
  const Joined guest = join(*b, host.code, "player", {a.get()});
  // A spectator takes no player's seat, so it gets into an online_1v1 lobby that already has two
  // players, where a third player would be told lobby_full.
  const Joined watcher = join(*s, host.code, "spectator", {a.get(), b.get()});

  a->send("kick", {{"member_key", watcher.key}});
  EXPECT_EQ(s->expect("lobby_closed").value("reason").toString(), "kicked");
  for (WsPeer* p : {a.get(), b.get()})
    EXPECT_TRUE(member_of(p->expect("lobby_state"), watcher.key).isEmpty());
  // A kick takes the seat away for good: the token that would bring back a dropped member finds
  // nothing here.
  s->send("rejoin_lobby", {{"code", host.code}, {"member_token", watcher.token}});
  EXPECT_EQ(s->expect("error").value("code").toString(), "lobby_not_found");

  // Kicking the host itself or a member who is gone changes nothing: the host's view is refreshed.
  a->send("kick", {{"member_key", host.key}});
  // Still the host and the guest. The state goes to the host alone, which is why the guest's queue
  // must be empty.
  EXPECT_EQ(a->expect("lobby_state").value("members").toArray().size(), 2);
  EXPECT_TRUE(b->drain().isEmpty());

  a->send("leave_lobby");
  EXPECT_EQ(b->expect("lobby_closed").value("reason").toString(), "host_closed");
  // The lobby is gone at once when its host leaves by request. A host that only loses its
  // connection gets a grace first, as the LobbyCaps tests show.
  EXPECT_TRUE(server.lobby_codes().isEmpty());
  b->send("rejoin_lobby", {{"code", host.code}, {"member_token", guest.token}});
  EXPECT_EQ(b->expect("error").value("code").toString(), "lobby_not_found");
  // The closed lobby's members are free to make another.
  b->send("create_lobby", identity("Bob"));
  // If b still counted as a member of the closed lobby, it would get in_lobby here instead of a
  // new code.
  EXPECT_FALSE(joined(*b).code.isEmpty());
}

// Follows a match from two ready players to the return to the lobby, and checks that what each
// side is told about the other mirrors what the other is told about it.
TEST_F(LobbyTest, ReadyPlayersStartAMatchThatEndsWhenBothLeaveIt) {
  auto a = peer();
  auto b = peer();
  const Joined host = create(*a, "Ann");
  const Joined guest = join(*b, host.code, "player", {a.get()}, "Bob");
  // Each set_ready sends a state to both members, so both queues are read in each round. Both have
  // to be ready, or the start is refused with not_ready.
  for (WsPeer* p : {a.get(), b.get()}) {
    p->send("set_ready", {{"ready", true}});
    a->expect("lobby_state");
    b->expect("lobby_state");
  }
  a->send("start_lobby_match");
  const QJsonObject mine = a->expect("online_match_started");
  const QJsonObject theirs = b->expect("online_match_started");
  EXPECT_FALSE(mine.value("room_id").toString().isEmpty());
  EXPECT_EQ(mine.value("room_id"), theirs.value("room_id"));
  // The host gets side 0 and the guest side 1, and each is given the other's name as its opponent.
  EXPECT_EQ(mine.value("side").toInt(), 0);
  EXPECT_EQ(theirs.value("side").toInt(), 1);
  EXPECT_EQ(mine.value("opponent_name").toString(), "Bob");
  EXPECT_EQ(theirs.value("opponent_name").toString(), "Ann");
  EXPECT_EQ(mine.value("faction").toString(), "humans");
  EXPECT_EQ(mine.value("mode").toString(), "online_1v1");
  EXPECT_EQ(mine.value("seats").toArray().size(), 2);
  // This state comes after online_match_started, so the start has to be read first.
  for (WsPeer* p : {a.get(), b.get()}) EXPECT_TRUE(p->expect("lobby_state").value("match_in_progress").toBool());

  a->send("leave_match");
  // The first leave sends no state to the other player. Only the second ends the match, and then
  // both get one.
  EXPECT_TRUE(b->drain().isEmpty());  // one player is still in it
  b->send("leave_match");
  for (WsPeer* p : {a.get(), b.get()}) {
    const QJsonObject state = p->expect("lobby_state");
    EXPECT_FALSE(state.value("match_in_progress").toBool());
    // The guest was ready when the match began, so false here means that a match clears the flag
    // and another one needs a new set_ready.
    EXPECT_FALSE(member_of(state, guest.key).value("ready").toBool());
  }
}

TEST_F(LobbyTest, PartySearchRunsUntilCancelled) {
  // The ranked search below needs an account for each member of the party; a guest would be
  // answered with party_needs_accounts.
  const QString token = raw(server, "POST", "/register", {{"username", "Queuer"}}).body.value("token").toString();
  auto a = peer();
  const Joined host = create(*a, "Queuer", token);
  a->send("queue_party", {{"size", 4}, {"ranked", true}});
  // The mode follows from the size asked for: 4 gives online_royale here, and 2 gives online_1v1
  // further down. queue_size is 1 because the party is just its host.
  EXPECT_EQ(a->expect("queue_update"),
            (QJsonObject{{"mode", "online_royale"}, {"queue_size", 1}, {"max_players", 4}}));
  // party_queue holds the size being searched for, not the number of members, and goes back to 0
  // on cancelling.
  EXPECT_EQ(a->expect("lobby_state").value("party_queue").toInt(), 4);
  a->send("cancel_party_queue");
  EXPECT_EQ(a->expect("lobby_state").value("party_queue").toInt(-1), 0);
  a->send("queue_party", {{"size", 2}, {"ranked", false}});
  EXPECT_EQ(a->expect("queue_update").value("mode").toString(), "online_1v1");
  EXPECT_EQ(a->expect("lobby_state").value("party_queue").toInt(), 2);
}

TEST_F(LobbyTest, IdleLobbiesAreSweptOnlyAfterTheGrace) {
  auto a = peer();
  const Joined first = create(*a);
  a->ws.abort();
  // The server learns of the abort a little later. Only when it counts no connection is the first
  // lobby sure to be without its member before b arrives.
  ASSERT_TRUE(wait_for([&] { return server.ws_connection_count() == 0; }));
  auto b = peer();
  create(*b);
  EXPECT_TRUE(server.lobby_codes().contains(first.code));  // well within the grace
  // With the grace at 0, the first lobby must be gone by the time b's next create is answered. b
  // has to leave its own lobby first, as a member of one is refused with in_lobby.
  server.set_lobby_idle_grace_ms(0);
  b->send("leave_lobby");
  create(*b);
  EXPECT_FALSE(server.lobby_codes().contains(first.code));
}

// Reconnecting buys no extra lobby: the ones a dropped host left still count,
// until they close a minute after their host went.
TEST(LobbyCaps, AnAccountAnAddressAndItsGuestsHostOnlySoManyLobbies) {
  // The server's clock reads this variable by reference, so it is declared before the server and
  // outlives it. The test moves time by adding to it, without sleeping.
  qint64 now = 0;
  DevServerOptions o;
  o.lobbies_per_account = 2;
  o.guest_lobbies_per_address = 1;
  o.lobbies_per_address = 4;
  o.host_gone_ms = 60'000;
  // Kept short so that a wait_for soon sees the effect of a moved clock without calling
  // tick_rooms.
  o.sweep_interval_ms = 2;
  o.clock = [&] { return now; };
  DevServer server(o);
  ASSERT_TRUE(server.start(0, {}));
  const auto token_of = [&](const QString& name) {
    return raw(server, "POST", "/register", {{"username", name}}).body.value("token").toString();
  };
  const QString first = token_of("First Host"), second = token_of("Second Host"), third = token_of("Third Host");
  // The answer to a create_lobby from a fresh connection, which then drops.
  const auto create_and_drop = [&](const QString& token) {
    // The peer is local to the lambda, so its connection ends on return and leaves a lobby without
    // a host. The answer is read before that.
    WsPeer p(server.ws_url());
    EXPECT_TRUE(p.greeted());
    p.send("create_lobby", LobbyTest::identity("Host", token));
    // Either lobby_joined or error may come, so the next message is taken whatever its type. The
    // result is the error's code or else the type, which lets each call be checked against one
    // string.
    const QJsonObject answer = p.next();
    return WsPeer::type_of(answer) == "error" ? answer.value("payload").toObject().value("code").toString()
                                              : WsPeer::type_of(answer);
  };
  EXPECT_EQ(create_and_drop(first), "lobby_joined");
  EXPECT_EQ(create_and_drop(first), "lobby_joined");
  EXPECT_EQ(create_and_drop(first), "too_many_lobbies");
  EXPECT_EQ(create_and_drop(second), "lobby_joined");  // another account has its own lobbies
  EXPECT_EQ(create_and_drop({}), "lobby_joined");
  EXPECT_EQ(create_and_drop({}), "too_many_lobbies");
  // The address now hosts four: a third account of it gets none.
  EXPECT_EQ(create_and_drop(third), "too_many_lobbies");
  // Seven requests made four lobbies: two of the first account, one of the second and one of a
  // guest. The three refused ones left nothing behind.
  EXPECT_EQ(server.lobby_codes().size(), 4);

  // A minute after their hosts went the lobbies close, and the caps are free again.
  now += 59'999;
  // Nothing happens here that could be waited for, so the tick is run by hand before checking that
  // no lobby has closed.
  server.tick_rooms();
  EXPECT_EQ(server.lobby_codes().size(), 4);
  // All the hosts dropped while the clock stood at 0, so it now reads exactly 60'000. The grace
  // counts as over when it is reached, not only when it is passed.
  now += 1;
  EXPECT_TRUE(wait_for([&] { return server.lobby_codes().isEmpty(); }));
  EXPECT_EQ(create_and_drop(third), "lobby_joined");
  // A full server says so with its own code.
  server.set_lobby_limit(1);
  // The second account's lobby has closed, so its own cap of two is free. The third account's
  // lobby alone fills the server's limit of one, and that gives the other code.
  EXPECT_EQ(create_and_drop(second), "lobby_limit");
}

// Lets the host drop twice with a guest present. The first time it returns after 50 of its 60
// seconds and the countdown is called off; the second time it stays away and the guest's presence
// does not keep the lobby open.
TEST(LobbyCaps, ALobbyWhoseHostLeftClosesAfterItsGraceUnlessTheHostRejoins) {
  qint64 now = 0;
  DevServerOptions o;
  o.host_gone_ms = 60'000;
  o.sweep_interval_ms = 2;
  o.clock = [&] { return now; };
  DevServer server(o);
  ASSERT_TRUE(server.start(0, {}));
  auto host = std::make_unique<WsPeer>(server.ws_url());
  ASSERT_TRUE(host->greeted());
  host->send("create_lobby", LobbyTest::identity("Host"));
  const QJsonObject joined = host->expect("lobby_joined");
  const QString code = joined.value("code").toString(), token = joined.value("member_token").toString();
  host->expect("lobby_state");
  WsPeer guest(server.ws_url());
  ASSERT_TRUE(guest.greeted());
  QJsonObject in = LobbyTest::identity("Guest");
  in["code"] = code;
  in["role"] = "player";
  guest.send("join_lobby", in);
  guest.expect("lobby_joined");
  guest.expect("lobby_state");
  host->expect("lobby_state");

  // The host drops and comes back within the grace: the lobby stays.
  host.reset();
  // Shows that the server has noted the drop while the clock still stood at 0. Moving the clock
  // earlier would start the grace at a later time.
  guest.expect("lobby_state");
  now += 50'000;
  host = std::make_unique<WsPeer>(server.ws_url());
  ASSERT_TRUE(host->greeted());
  host->send("rejoin_lobby", {{"code", code}, {"member_token", token}});
  host->expect("lobby_joined");
  guest.expect("lobby_state");
  // 100'000 ms have now passed since the first drop, well over the grace of 60'000. The lobby is
  // open only because the rejoin ended that countdown.
  now += 50'000;
  server.tick_rooms();
  EXPECT_TRUE(server.lobby_codes().contains(code));

  // It drops again and stays away: the guest, still there, is told the lobby closed.
  host.reset();
  guest.expect("lobby_state");
  // The second drop was noted at 100'000, so the grace ends at 160'000, the time now set. The
  // guest's wait below covers the moment until a sweep runs.
  now += 60'000;
  EXPECT_EQ(guest.expect("lobby_closed").value("reason").toString(), "host_closed");
  EXPECT_FALSE(server.lobby_codes().contains(code));
}

// Each refusal, with the lobby as it was before the request.
TEST_F(LobbyTest, RefusalsNameTheirLobbyErrorCode) {
  // Only the host has an account. That is what makes a ranked party of host and guest fail with
  // party_needs_accounts in the table.
  const QString token = raw(server, "POST", "/register", {{"username", "Accounted"}}).body.value("token").toString();
  // The three connections of one row: host and guest share the lobby, and other stays outside it
  // unless the set-up lets it join.
  struct World {
    std::unique_ptr<WsPeer> host, guest, other;
    Joined lobby;
  };
  using Setup = std::function<void(LobbyTest&, World&)>;
  // Like each set-up here, it reads all the messages it causes. One left over would make the drain
  // at the end of the row fail.
  const auto ready_both = [](LobbyTest&, World& w) {
    for (WsPeer* p : {w.host.get(), w.guest.get()}) {
      p->send("set_ready", {{"ready", true}});
      w.host->expect("lobby_state");
      w.guest->expect("lobby_state");
    }
  };
  const auto start = [ready_both](LobbyTest& t, World& w) {
    ready_both(t, w);
    w.host->send("start_lobby_match");
    for (WsPeer* p : {w.host.get(), w.guest.get()}) {
      p->expect("online_match_started");
      p->expect("lobby_state");
    }
  };
  // Builds a set-up from an options object. The object is captured by value because the parameter
  // is gone by the time the set-up runs.
  const auto options = [](QJsonObject o) {
    return [o](LobbyTest&, World& w) {
      w.host->send("set_lobby_options", o);
      w.host->expect("lobby_state");
      w.guest->expect("lobby_state");
    };
  };
  // The search is unranked, since the guest has no account, and for 10, so that a party of two is
  // not too big.
  const auto queue = [](LobbyTest&, World& w) {
    w.host->send("queue_party", {{"size", 10}, {"ranked", false}});
    for (WsPeer* p : {w.host.get(), w.guest.get()}) {
      p->expect("queue_update");
      p->expect("lobby_state");
    }
  };
  const auto none = [](LobbyTest&, World&) {};
  // Brings in other as a third player, so that neither online_1v1 nor a player_count of 2 has room
  // for all who are there.
  const auto three_in_royale = [options](LobbyTest& t, World& w) {
    options({{"mode", "online_royale"}, {"player_count", 3}})(t, w);
    t.join(*w.other, w.lobby.code, "player", {w.host.get(), w.guest.get()});
  };
  // The table is built before any row's connections exist, so it names the sender by role.
  // "<code>" and "<host>" stand for values that are known only once the row's lobby is made.
  enum Sender { HOST, GUEST, OTHER };
  struct Case {
    const char* code;
    Setup setup;
    Sender from;
    const char* type;
    QJsonObject payload;  // "code" is filled with the lobby's code when it is "<code>"
  } cases[] = {
      {"lobby_not_found", none, OTHER, "join_lobby", {{"code", "QQQQQQ"}, {"role", "player"}}},
      {"lobby_not_found", none, OTHER, "set_faction", {{"faction", "elves"}}},
      {"lobby_full", none, OTHER, "join_lobby", {{"code", "<code>"}, {"role", "player"}}},
      {"lobby_full", options({{"mode", "online_royale"}, {"player_count", 2}}), OTHER, "join_lobby",
       {{"code", "<code>"}, {"role", "player"}}},
      {"lobby_full", three_in_royale, HOST, "set_lobby_options", {{"mode", "online_1v1"}}},
      {"lobby_full", three_in_royale, HOST, "set_lobby_options", {{"player_count", 2}}},
      {"spectators_full", options({{"max_spectators", 0}}), OTHER, "join_lobby",
       {{"code", "<code>"}, {"role", "spectator"}}},
      {"spectators_disabled", options({{"spectators_allowed", false}}), OTHER, "join_lobby",
       {{"code", "<code>"}, {"role", "spectator"}}},
      {"spectators_disabled", options({{"spectators_allowed", false}}), GUEST, "set_role", {{"role", "spectator"}}},
      {"not_host", none, GUEST, "set_lobby_options", {{"mode", "online_royale"}}},
      {"not_host", none, GUEST, "kick", {{"member_key", "<host>"}}},
      {"not_host", ready_both, GUEST, "start_lobby_match", {}},
      {"not_host", none, GUEST, "queue_party", {{"size", 10}}},
      {"not_host", none, GUEST, "cancel_party_queue", {}},
      {"not_ready", none, HOST, "start_lobby_match", {}},
      {"bad_role", none, OTHER, "join_lobby", {{"code", "<code>"}, {"role", "referee"}}},
      {"bad_role", none, GUEST, "set_role", {{"role", "referee"}}},
      {"in_lobby", none, GUEST, "create_lobby", {}},
      {"in_lobby", none, HOST, "join_lobby", {{"code", "<code>"}, {"role", "player"}}},
      {"match_in_progress", start, OTHER, "join_lobby", {{"code", "<code>"}, {"role", "player"}}},
      {"match_in_progress", start, GUEST, "set_faction", {{"faction", "elves"}}},
      {"match_in_progress", start, HOST, "start_lobby_match", {}},
      {"lobby_limit", [](LobbyTest& t, World&) { t.server.set_lobby_limit(1); }, OTHER, "create_lobby", {}},
      {"party_needs_accounts", none, HOST, "queue_party", {{"size", 10}, {"ranked", true}}},
      {"party_too_big", none, HOST, "queue_party", {{"size", 2}, {"ranked", false}}},
      {"party_queued", queue, HOST, "queue_party", {{"size", 10}, {"ranked", false}}},
      {"party_queued", queue, OTHER, "join_lobby", {{"code", "<code>"}, {"role", "player"}}},
      {"party_queued", queue, HOST, "start_lobby_match", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " of " + c.type);
    // The lobby_limit row lowers the limit to 1. Raising it again first lets the rows after it
    // create their lobby.
    server.set_lobby_limit(1000);
    World w;
    w.host = peer();
    w.guest = peer();
    w.other = peer();
    w.lobby = create(*w.host, "Host", token);
    join(*w.guest, w.lobby.code, "player", {w.host.get()});
    c.setup(*this, w);
    // Starts from a full identity whatever the message is, then the row's fields replace or join
    // it. A row with {} therefore still sends a name, a faction and an empty token.
    QJsonObject payload = identity("Late");
    for (auto it = c.payload.begin(); it != c.payload.end(); ++it) payload[it.key()] = it.value();
    if (payload.value("code") == "<code>") payload["code"] = w.lobby.code;
    if (payload.value("member_key") == "<host>") payload["member_key"] = w.lobby.key;
    WsPeer& from = c.from == HOST ? *w.host : c.from == GUEST ? *w.guest : *w.other;
    from.send(c.type, payload);
    // A refusal goes to the sender alone and names both its code and the type of message it
    // answers.
    const QJsonObject err = from.expect("error");
    EXPECT_EQ(err.value("code").toString().toStdString(), c.code);
    EXPECT_EQ(err.value("request").toString().toStdString(), c.type);
    // No state was sent to anyone, which is how the test sees that the refused request changed
    // nothing.
    for (WsPeer* p : {w.host.get(), w.guest.get(), w.other.get()}) EXPECT_TRUE(p->drain().isEmpty());
    // The same account hosts in each row and its open lobbies count against a cap, so the lobby is
    // closed here. Waiting for the guest's lobby_closed makes sure that this is done before the
    // next row starts.
    w.host->send("leave_lobby");
    w.guest->expect("lobby_closed");
  }
}

}  // namespace
