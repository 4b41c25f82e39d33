#pragma once
// The packaged content for the server's rooms, a server that hosts them on a
// hand-moved clock, and a scripted client that plays a whole duel over the
// real socket: it picks a hero, buys, sells, rerolls, freezes, moves, ends
// its turns and fights with the bot policy's moves.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "core/gzip.h"
#include "dev_server.h"
#include "model/bots/ai_policy.h"
#include "model/bots/match_content.h"
#include "model/combat/combat_state.h"
#include "model/combat/det_rng.h"
#include "model/data/hero_database.h"
#include "model/match/rules/game_rules.h"
#include "model/replay/replay_format.h"
#include "ws_peer.h"

namespace room_test {

struct Content {
  MatchContent content;
  GameRules rules;
};

inline const Content& content() {
  static std::unique_ptr<Content> c = [] {
    auto out = std::make_unique<Content>();
    std::string error;
    if (!out->content.load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    out->rules = GameRules::load_file(std::string(QUORVAL_CONTENT) + "/" + GameRules::RULES_PATH);
    return out;
  }();
  return *c;
}

inline std::string first_hero() { return content().content.heroes()->get_all_hero_data().front().id; }

// A server whose rooms play the packaged content on the test's clock.
struct RoomServer {
  qint64 now = 1'000'000;
  std::unique_ptr<DevServer> server;

  // database: a file the server keeps its store in ("" for one in memory), so a test may restart it.
  explicit RoomServer(DevRoomsOptions rooms = {}, uint64_t seed = 7, int workers = 0, QString database = {})
      : _rooms(rooms), _seed(seed), _workers(workers), _database(std::move(database)) {
    start();
  }
  // A new server on the same store, the clock going on where it was.
  void start() {
    server.reset();
    DevServerOptions options;
    options.workers = _workers;
    options.clock = [this] { return now; };
    options.sweep_interval_ms = 60'000;  // the test ticks the rooms itself
    server = std::make_unique<DevServer>(options);
    DevRoomsOptions rooms = _rooms;
    rooms.seed = _seed;
    server->set_room_options(rooms);
    server->set_match_content(&content().content.catalogs(), &content().rules);
    EXPECT_TRUE(server->start(0, _database));
  }
  void advance(qint64 ms) {
    now += ms;
    server->tick_rooms();
  }

 private:
  DevRoomsOptions _rooms;
  uint64_t _seed;
  int _workers;
  QString _database;
};

inline Dict as_dict(const QJsonObject& o) {
  return dict_from_text(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), Dict::object());
}

// One client of a room, with the messages it has not looked at yet.
class RoomPlayer {
 public:
  explicit RoomPlayer(const QString& url) : peer(url) { EXPECT_TRUE(peer.greeted()); }

  // The next message (what an answer's wait put aside comes first); empty when none came.
  QJsonObject next() {
    if (!backlog.empty()) {
      QJsonObject m = backlog.front();
      backlog.pop_front();
      return m;
    }
    return peer.next();
  }
  // Waits for a message of the type; what comes before it is kept for next().
  QJsonObject await(const QString& type) {
    for (int i = 0; i < 10'000; ++i) {
      const QJsonObject m = peer.next();
      if (m.isEmpty()) break;
      if (WsPeer::type_of(m) == type) {
        const QJsonObject p = m.value("payload").toObject();
        // As the game's client: numbers go on above what the room took, whatever this socket sent.
        if (type == "match_resumed") seq = std::max(seq, p.value("client_seq").toInt());
        return p;
      }
      backlog.push_back(m);
    }
    ADD_FAILURE() << "no " << type.toStdString();
    return {};
  }
  // A buy intent and the server's answer to it.
  QJsonObject intent(const QString& name, QJsonObject args = {}) {
    args["intent"] = name;
    args["client_seq"] = ++seq;
    peer.send("buy_intent", args);
    // A server gone silent answers nothing: the caller resumes on a new socket.
    if (++sent, mute_after >= 0 && sent > mute_after) return {};
    for (int i = 0; i < 10'000; ++i) {
      // A socket the server dropped answers nothing: the caller resumes.
      wait_for([&] { return !peer.inbox.isEmpty() || peer.ws.state() == QAbstractSocket::UnconnectedState; });
      if (peer.inbox.isEmpty() && peer.ws.state() == QAbstractSocket::UnconnectedState) return {};
      const QJsonObject m = peer.next();
      if (m.isEmpty()) break;
      const QJsonObject p = m.value("payload").toObject();
      if (WsPeer::type_of(m) == "buy_update" && p.value("client_seq").toInt() == seq && p.value("intent") == name) {
        state = p.value("state").toObject();
        if (p.value("ok").toBool()) ++done[name.toStdString()];
        return p;
      }
      backlog.push_back(m);
    }
    ADD_FAILURE() << "no answer to " << name.toStdString();
    return {};
  }
  void action(const QJsonObject& record) {
    peer.send("combat_action", {{"action", record}, {"client_seq", ++seq}});
    ++sent;
  }
  // The server stopped answering this socket (its messages past mute_after go unread).
  bool muted() const { return mute_after >= 0 && sent > mute_after; }

  // The scripted turn: reroll, freeze, buy, move, sell as the round asks, then end it.
  void play_buy_phase(int round) {
    if (round % 2 == 1) intent("reroll");
    if (round == 2) intent("freeze");
    for (int bought = 0; bought < 2; ++bought) {
      bool any = false;
      const QJsonArray row = state.value("racial_row").toArray();
      for (int i = 0; i < row.size() && !any; ++i)
        if (!row[i].toString().isEmpty()) any = intent("buy", {{"row", "racial"}, {"index", i}}).value("ok").toBool();
      if (!any) break;
    }
    const QJsonArray board = state.value("board").toArray();
    if (board.size() >= 2)
      intent("move", {{"from", board[0].toObject().value("slot")}, {"to", board[1].toObject().value("slot")}});
    if (round == 3 && !board.isEmpty()) intent("sell", {{"slot", board.last().toObject().value("slot")}});
    intent("end_turn");
  }

  // The move the bot policy would make on the fight as the server sent it; END_TURN when none.
  QJsonObject fight_move(const QJsonObject& fight_state) {
    const CombatState fight = CombatState::from_dict(as_dict(fight_state), content().content.catalogs().combat);
    DetRng rng(static_cast<int64_t>(seq) + 1);
    const std::optional<CombatAction> a = AIPolicy::choose_combat_action(fight, side, "easy", rng, {}, 1);
    const Dict record = a ? a->to_dict() : CombatAction::end_turn(side).to_dict();
    return QJsonDocument::fromJson(QByteArray::fromStdString(record.dump())).object();
  }

  // Takes one message off the socket (or the backlog) if one is there, and
  // plays on: a buy phase by the script (unless its round is held), a fight
  // turn of its own with the bot policy's move. The message, or empty.
  QJsonObject play_one() {
    QJsonObject m;
    if (!backlog.empty()) {
      m = backlog.front();
      backlog.pop_front();
    } else if (!peer.inbox.isEmpty()) {
      m = QJsonDocument::fromJson(peer.inbox.takeFirst().toUtf8()).object();
    } else {
      return {};
    }
    const QString type = WsPeer::type_of(m);
    const QJsonObject p = m.value("payload").toObject();
    last_type = type;
    if (type == "match_over") over = p;
    if (type == "buy_state") {
      state = p.value("state").toObject();
      round = p.value("round").toInt();
      if (round != hold_round) play_buy_phase(round);
      return m;
    }
    if (type == "combat_start") side = p.value("side").toInt();
    if (type == "combat_start" || type == "combat_events") fight = p.value("state").toObject();
    if (type == "action_rejected") {
      action(QJsonObject{{"type", "END_TURN"}, {"side", side}});
      return m;
    }
    if ((type == "combat_start" || type == "combat_events") && my_turn() && !hold_fight) action(fight_move(fight));
    return m;
  }
  bool my_turn() const {
    return !fight.isEmpty() && !fight.value("is_over").toBool() && fight.value("current_side").toInt() == side;
  }

  WsPeer peer;
  std::deque<QJsonObject> backlog;
  QJsonObject over;   // the match-over payload once it came
  QJsonObject fight;  // the fight as last sent
  QString last_type;
  int round = 0;
  int hold_round = -1;     // a buy phase the test plays itself
  bool hold_fight = false;  // fight turns the test plays itself
  QJsonObject state;  // the last buy snapshot
  std::map<std::string, int> done;  // intents the server carried out, by name
  int seq = 0;
  int side = 0;
  int sent = 0;         // messages sent on this socket
  int mute_after = -1;  // the server answers only this many of them (-1: all)
};

// Plays every player on until done() holds (false when it never does).
template <class Done>
bool drive(std::initializer_list<RoomPlayer*> players, Done done) {
  QElapsedTimer spent;
  spent.start();
  while (!done() && spent.elapsed() < 20'000) {
    bool any = false;
    for (RoomPlayer* p : players) any = !p->play_one().isEmpty() || any;
    if (!any) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return done();
}

// What the server's profile routes answer for a finished room: the match
// in detail and its replay's bytes (empty when it has none).
struct StoredMatch {
  Dict details;
  std::string replay;
};
// The room kept what it was told, not what it said: the timeline rebuilt from
// that is, word for word, what the one client of the match (seat 0) was sent,
// less its secrets.
inline void expect_replay_says_what_was_heard(const std::string& replay_gz, const QStringList& received) {
  std::string json;
  ASSERT_TRUE(Gzip::decompress(replay_gz, json));
  std::vector<std::string> heard, kept;
  const auto canonical = [](const Dict& d) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(d.dump())).toJson(QJsonDocument::Compact).toStdString();
  };
  for (const QString& frame : received) {
    const Dict m = dict_from_text(frame.toStdString(), Dict::object());
    if (ReplayFormat::is_recorded(dict_str(m, "type", "")))
      heard.push_back(dict_str(m, "type", "") + " " + canonical(ReplayFormat::sanitize(m["payload"])));
  }
  for (const Dict& e : dict_arr(dict_from_text(json, Dict::object()), "timeline")) {
    EXPECT_EQ(dict_int(e, "seat"), 0);
    kept.push_back(dict_str(e, "type", "") + " " + canonical(e["payload"]));
  }
  EXPECT_GT(heard.size(), 20u);
  EXPECT_EQ(kept, heard);
}

inline StoredMatch stored_match(RoomServer& rs, const QString& room_id) {
  StoredMatch out;
  const DevReply d = rs.server->profiles().route({"GET", "/matches/" + room_id, {}, {}, {}});
  if (d.status != 200) return out;
  out.details = dict_from_text(d.body.toStdString(), Dict::object());
  const DevReply r = rs.server->profiles().route({"GET", "/matches/" + room_id + "/replay", {}, "any-account", {}});
  if (r.status == 200) out.replay = r.body.toStdString();
  return out;
}

}  // namespace room_test
