#pragma once
// The development server's tournaments: a field that registers, checks in
// and plays a single-elimination bracket of duels (series of best_of games),
// on the server's clock, which tests move by hand. Each phase ends at its
// time: registration at the check-in's opening, the check-in at the start,
// when the checked-in players are drawn into the bracket (or the tournament
// is cancelled below two). A bracket match opens when both its players are
// known; both declare ready over the socket and a room hosts the game; a
// player not ready in time loses by walkover. Every game's first-seat
// timeline becomes a replay, and a running game may be watched live.
// Everything lives in memory under caps; nothing reaches SQL.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <vector>

#include "core/dict.h"
#include "dev_lobbies.h"
#include "dev_social.h"

// What the tournaments need of the rest of the server.
class DevTournamentPeers {
 public:
  virtual ~DevTournamentPeers() = default;
  virtual QString username_of(const QString& account) = 0;
  virtual void send(quint64 peer, const QString& type, const QJsonObject& payload) = 0;
  // Sends a socket message to every connection of the account.
  virtual void push(const QString& account, const QString& type, const QJsonObject& payload) = 0;
  // Opens a room for one game; its tag goes into the players' start message. "" when none opened.
  virtual QString host_tournament_game(const QList<DevLobbyPlayer>& players, int delay_sec, const Dict& tag) = 0;
  // Adds a spectator to a running room with the view's keys; false when it cannot.
  virtual bool watch_tournament_game(quint64 peer, const QString& room_id, const Dict& view) = 0;
  virtual QString content_version() const = 0;
};

class DevTournaments {
 public:
  static constexpr int MAX_TOURNAMENTS = 200;
  static constexpr int MAX_FIELD = 256;  // players of one tournament, whatever its seed says
  static constexpr int MAX_BEST_OF = 9;
  static constexpr int DEFAULT_READY_SEC = 120;
  static constexpr int MAX_TEXT_CHARS = 2000;
  static constexpr int MAX_PICK_CHARS = 64;
  static constexpr qsizetype MAX_REPLAY_BYTES = 4 * 1024 * 1024;
  static constexpr int MAX_KEPT_GAMES = 5000;  // game replays kept in the database; the oldest go first beyond

  // unix_ms: the server's clock in Unix milliseconds (moved by tests).
  DevTournaments(DevTournamentPeers& peers, std::function<qint64()> unix_ms);

  // One tournament: {"id", "number", "name", "prize", "description",
  // "translations", "max_players", "checkin_minutes", "best_of",
  // "spectator_delay_sec", "ready_sec", and either "starts_in_sec" (from now)
  // or "starts_at" (ISO UTC)}. The check-in opens checkin_minutes before the
  // start. False with the reason for a record without a plain id, a taken id
  // or no start.
  bool add(const QJsonObject& seed, QString* error = nullptr);
  // A seed file: {"tournaments": [ ... ]}.
  bool load(const QString& path, QString* error = nullptr);
  // The table that keeps every tournament as it stands (created, registered,
  // its bracket and results), read back here: a restart goes on with them.
  // A game that was running when the server stopped is played again.
  bool init(const QString& connection, QString* error = nullptr);
  // Writes the tournaments that changed since they were last written.
  void persist();
  // What the account won in finished tournaments: {"badges": [{badge,
  // number, tournament}], "glory", "frame"}; one badge a tournament, number
  // counting the badges of that kind so far.
  QJsonObject awards_of(const QString& account) const;

  static bool handles(const QString& method, const QString& path);
  DevReply route(const DevRoute& r);
  static bool handles_ws(const QString& type);
  void handle_ws(quint64 peer, const QString& type, const QJsonObject& payload, const QString& account);
  // A room hosting one of the games ended: the series goes on or is decided.
  // record: the game room's record its replay is rebuilt from (the match as DevMatchRecord::match made it).
  void game_ended(const Dict& tag, int winner_seat, const QString& room_id, const QByteArray& record,
                  const QJsonObject& match = {});
  // Builds a game's replay from its room's record (empty when it does not rebuild).
  void set_replay_builder(std::function<QByteArray(const QJsonObject& match, const QByteArray& record)> builder) {
    _builder = std::move(builder);
  }
  // Phases and ready deadlines that are due.
  void tick();

  // For tests: the record as an account sees it ("" = anyone).
  QJsonObject record(const QString& id, const QString& account = {});
  int replay_count() const;

 private:
  struct Player {
    QString account, name, faction = QStringLiteral("random"), hero = QStringLiteral("random");
    bool checked_in = false, eliminated = false;
  };
  struct Match {
    QString id;
    int round = 1;
    QString a, b;  // accounts; "" = an empty seat (or not known yet)
    bool a_known = false, b_known = false;
    QString status = QStringLiteral("waiting");
    bool ready_a = false, ready_b = false;
    quint64 peer_a = 0, peer_b = 0;
    int wins_a = 0, wins_b = 0, games = 0;
    QString winner;  // an account
    QString reason;
    QString room_id;
    qint64 ready_deadline_ms = 0;
    std::vector<int> replays;  // game numbers with a kept replay
  };
  struct Tournament {
    QString id, name, prize, description, phase = QStringLiteral("registration");
    QJsonObject translations;
    int number = 0, max_players = 0, checkin_minutes = 10, best_of = 1, delay_sec = 0, ready_sec = DEFAULT_READY_SEC;
    qint64 starts_ms = 0, checkin_ms = 0;
    QList<Player> players;                // in registration order
    std::vector<std::vector<Match>> bracket;  // rounds of matches
    QString winner;                       // an account
  };

  Tournament* find(const QString& id);
  Player* player(Tournament& t, const QString& account);
  QString name_of(const QString& account);
  DevReply list();
  DevReply mine(const QString& account);
  DevReply action(Tournament& t, const QString& action, const QString& account, const QJsonObject& in);
  DevReply replay(Tournament& t, const QString& match_id, const QString& query);
  QJsonObject record_of(const Tournament& t, const QString& account);
  QJsonObject match_json(const Tournament& t, const Match& m);
  QJsonObject my_match(const Tournament& t, const Match& m, const QString& account);
  void advance(Tournament& t, qint64 now);
  void draw(Tournament& t);
  void settle(Tournament& t);
  void open_if_ready(Tournament& t, Match& m, qint64 now);
  void decide(Tournament& t, Match& m, const QString& winner, const QString& reason);
  void ready(quint64 peer, const QJsonObject& in, const QString& account);
  void spectate(quint64 peer, const QJsonObject& in);
  void error_to(quint64 peer, const QString& code, const QString& match_id = {});
  void tell_all(const Tournament& t);
  Match* match_of(Tournament& t, const QString& match_id);
  Match* open_match_of(Tournament& t, const QString& account);
  // A game's record, in the database under "<tournament>/<match>/<game>".
  void keep_replay(const QString& key, const QByteArray& record, const QJsonObject& match);
  QString iso(qint64 ms) const;
  static QJsonObject state_of(const Tournament& t);
  static Tournament from_state(const QJsonObject& o);

  DevTournamentPeers& _peers;
  std::function<qint64()> _unix_ms;
  std::map<QString, Tournament> _tournaments;  // by id
  QStringList _order;                          // ids in the order they came
  std::function<QByteArray(const QJsonObject&, const QByteArray&)> _builder;
  QString _connection;              // empty: nothing is kept
  QHash<QString, QByteArray> _saved;  // each tournament as it was last written
};
