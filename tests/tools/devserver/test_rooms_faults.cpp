// The server drops or silences a client's socket after each of its messages
// of a scripted duel in turn: the client resumes every time, is sent the
// server's own view of its seat, and the duel still plays to its end.
#include "http_raw.h"
#include "room_player.h"
#include "model/net/match_messages.h"

#include "model/match/match_fight.h"

using namespace room_test;

namespace {

// The server's own record as the client reads it (keys in the client's order).
QJsonObject as_json(const Dict& d) { return QJsonDocument::fromJson(QByteArray::fromStdString(d.dump())).object(); }

struct DropRun {
  bool over = false;
  int resumes = 0;
  int messages = 0;  // the client's messages in a duel without a drop
};

enum class Fault { CLOSE, SILENCE };

// Plays one duel against the bot whose first socket the server closes, or
// stops answering, once the client's message `after` is answered (0: never).
DropRun play_with_drop(int after, Fault fault = Fault::CLOSE) {
  RoomServer rs;
  if (after > 0) {
    QString error;
    const QJsonObject entry = fault == Fault::CLOSE ? QJsonObject{{"close_after", after}, {"times", 1}}
                                                    : QJsonObject{{"silence", true}, {"after", after}, {"times", 1}};
    EXPECT_TRUE(rs.server->set_faults({{"GET /ws", QJsonArray{entry}}}, &error));
  }
  DropRun run;
  // A ranked duel of an account: its rating and history are the room's own end too.
  const QString token = raw(*rs.server, "POST", "/register", {{"username", "Dropper"}}).body.value("token").toString();
  EXPECT_FALSE(token.isEmpty());
  auto me = std::make_unique<RoomPlayer>(rs.server->ws_url());
  me->peer.send("find_match", {{"mode", "online_1v1"}, {"name", "Tester"}, {"faction", "humans"}, {"bots_only", true},
                               {"bot_difficulty", "easy"}, {"ranked", true}, {"token", token}});
  const QJsonObject started = me->await("online_match_started");
  const QString room_id = started.value("room_id").toString();
  const QJsonObject resume{{"room_id", room_id}, {"resume_token", started.value("resume_token")}};
  me->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
  me->sent = 2;
  if (fault == Fault::SILENCE && after > 0) me->mute_after = after;
  // Dropped (or silent) once everything the server sent before was played. A
  // silent socket stays open: the client leaves it, as its silence rule does.
  const auto seen = [&] {
    const bool gone = me->peer.ws.state() == QAbstractSocket::UnconnectedState || me->muted();
    return !me->over.isEmpty() || (gone && me->peer.inbox.isEmpty() && me->backlog.empty());
  };
  while (drive({me.get()}, seen) && me->over.isEmpty()) {
    // Back on a new socket, carrying on the client's own counter.
    auto back = std::make_unique<RoomPlayer>(rs.server->ws_url());
    back->seq = me->seq + 1;
    back->side = me->side;
    me = std::move(back);
    me->peer.send("resume_match", resume);
    const QJsonObject resumed = me->await("match_resumed");
    ++run.resumes;
    const DevDuelRoom* room = rs.server->rooms().room(room_id);
    if (!room) {
      ADD_FAILURE() << "the room went away";
      return run;
    }
    const QString phase = resumed.value("phase").toString();
    if (phase == "pick") me->peer.send("pick_hero", {{"hero_id", QString::fromStdString(first_hero())}});
    if (phase == "buy") {
      // What the client now holds is the server's view of its seat.
      const QJsonObject view = me->await("buy_state");
      EXPECT_EQ(view.value("state").toObject(), as_json(BuySnapshot::of(SeatView::of(room->model(), 0)).to_dict()));
      // Its prices and usable skills are the model's quotes, as the screen shows them.
      EXPECT_EQ(view.value("state").toObject().value("quotes").toObject(),
                as_json(SeatView::of(room->model(), 0).quotes.to_dict()));
      me->backlog.push_front(QJsonObject{{"type", "buy_state"}, {"payload", view}});
    }
    if (phase == "combat") {
      const QJsonObject fight = me->await("combat_start");
      EXPECT_TRUE(fight.value("resumed").toBool());
      EXPECT_EQ(fight.value("state").toObject(), as_json(room->model().fight()->state.to_dict()));
      me->backlog.push_front(QJsonObject{{"type", "combat_start"}, {"payload", fight}});
    }
    if (run.resumes > 3) break;
  }
  run.over = !me->over.isEmpty();
  // Besides its intents and moves, the search and the pick.
  if (run.resumes == 0) run.messages = me->seq + 2;
  EXPECT_EQ(me->over.value("room_id").toString(), room_id);
  const Dict log = rs.server->rooms().room_log(room_id);
  const DevDuelRoom::Replayed replayed = DevDuelRoom::replay(log, content().rules, content().content.catalogs());
  EXPECT_TRUE(replayed.ok) << replayed.error;
  // The client's end is the server's: who won, the rating the account now
  // has, and one match in its history.
  if (run.over) {
    EXPECT_EQ(me->over.value("you_won").toBool(), dict_int(log["result"], "winner", -1) == 0);
    const QJsonObject account = raw(*rs.server, "GET", "/me", {}, token).body;
    const QJsonArray rating = me->over.value("rating").toArray();
    EXPECT_EQ(rating.size(), 1);
    if (!rating.isEmpty()) {
      EXPECT_DOUBLE_EQ(rating.first().toObject().value("after").toDouble(), account.value("elo").toDouble());
    }
    EXPECT_DOUBLE_EQ(me->over.value("elo").toDouble(), account.value("elo").toDouble());
    EXPECT_EQ(rs.server->profiles().match_count(), 1);
  }
  return run;
}

}  // namespace

TEST(DevRoomsFaults, ASilenceAfterAnyMessageOfTheDuelIsResumedIntoTheServersView) {
  const DropRun clean = play_with_drop(0);
  ASSERT_TRUE(clean.over);
  for (int n = 1; n < clean.messages; ++n) {
    SCOPED_TRACE("silent after message " + std::to_string(n));
    const DropRun run = play_with_drop(n, Fault::SILENCE);
    EXPECT_TRUE(run.over);
    EXPECT_EQ(run.resumes, 1);
  }
}

TEST(DevRoomsFaults, ADropAfterAnyMessageOfTheDuelIsResumedIntoTheServersView) {
  const DropRun clean = play_with_drop(0);
  ASSERT_TRUE(clean.over);
  EXPECT_EQ(clean.resumes, 0);
  RecordProperty("client_messages", clean.messages);
  const int count = clean.messages > 0 ? clean.messages : 1;
  for (int n = 1; n <= count; ++n) {
    SCOPED_TRACE("dropped after message " + std::to_string(n));
    const DropRun run = play_with_drop(n);
    EXPECT_TRUE(run.over);
    // The last message's answer ends the match before the drop.
    EXPECT_EQ(run.resumes, n < count ? 1 : 0);
  }
}
