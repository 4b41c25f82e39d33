#pragma once
// The match rooms of the development server: the duel and royale search ("find_match",
// "queue_update", "cancel_find_match"), the rooms it opens (two waiting
// clients, or one and a server bot after the bot wait), lobby matches, the
// seats' messages inside a room, resuming a dropped seat, the spectators of a
// lobby match, and the end of a match with its ratings and experience.
//
// Rooms share nothing but the accounts store (DevRatings) and the read-only
// catalogues; each is a DevDuelRoom with its own seeded model. Time is the
// server's clock, passed in, so tests move it by hand.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "dev_lobbies.h"
#include "dev_match_record.h"
#include "dev_duel_room.h"
#include "dev_royale_room.h"

// The ratings and experience the accounts store keeps.
class DevRatings {
 public:
  struct Account {
    bool found = false;
    QString name;
    double elo = 1000.0;
    int qualifying_left = 0;
    int xp = 0;
  };
  virtual ~DevRatings() = default;
  virtual Account rating_of(const QString& account) = 0;
  virtual void store_rating(const QString& account, double elo, int qualifying_left, int xp) = 0;
};

struct DevRoomsOptions {
  qint64 bot_wait_ms = 20'000;       // a lone searcher meets a server bot after this long
  int max_rooms = 2000;              // rooms running at once; a search beyond waits ("server_busy" to a lobby)
  int max_queue = 1000;              // searchers waiting at once
  qint64 resume_window_ms = 40'000;  // a dropped seat may come back this long, then forfeits
  qint64 idle_room_ms = 120'000;     // a room with no client connected this long is closed
  qint64 ended_kept_ms = 300'000;    // a finished room answers a resume with its end this long
  int logs_kept = 200;               // the logs of finished rooms kept, newest last
  uint64_t seed = 0;                 // 0: rooms draw their seeds; else room n plays a seed derived from it
  DevRoomTimes times;
};

class DevRooms {
 public:
  DevRooms(LobbyPeers& peers, DevRatings& ratings) : _peers(peers), _ratings(ratings) {}

  // Without content no room opens ("no_content").
  void set_content(const MatchCatalogs* catalogs, const GameRules* rules) {
    _catalogs = catalogs;
    _rules = rules;
  }
  bool has_content() const { return _catalogs && _rules; }
  void set_options(const DevRoomsOptions& options) { _options = options; }
  // Told the id of every room that ends (a lobby's match is over then).
  void set_on_finished(std::function<void(const QString& room_id)> on_finished) { _on_finished = std::move(on_finished); }
  // Told the id of every room as it opens, before its players hear of it.
  void set_on_opened(std::function<void(const QString& room_id)> on_opened) { _on_opened = std::move(on_opened); }
  // Told every finished match and its recording, for the profile store.
  void set_on_recorded(std::function<void(QJsonObject match, const DevMatchRecord& record)> on_recorded) {
    _on_recorded = std::move(on_recorded);
  }
  const DevRoomsOptions& options() const { return _options; }

  static bool handles(const QString& type);
  void handle(quint64 peer, const QString& type, const QJsonObject& payload, const QString& account, qint64 now_ms);
  void peer_gone(quint64 peer, qint64 now_ms);
  // Time-outs of the search, the rooms and the dropped seats.
  void tick(qint64 now_ms);

  // A lobby's duel as a room: the players are told "online_match_started", the
  // spectators get the feed. The room id, or "" when no room could open.
  // A royale mode fills the seats up to seat_count with server bots.
  QString start_lobby_match(const QList<DevLobbyPlayer>& players, const QList<quint64>& spectators, qint64 now_ms,
                            int delay_sec = 0, const QString& mode = QStringLiteral("online_1v1"), int seat_count = 2);
  // A duel that belongs to something bigger (a tournament's bracket game): the
  // tag's keys go into "online_match_started" and every spectator's
  // "spectate_started". The room id, or "" when none opened.
  QString start_tagged_match(const QList<DevLobbyPlayer>& players, qint64 now_ms, int delay_sec, const Dict& tag);
  // A spectator joining a running room: "spectate_started" with the view's
  // keys, then what the room's delay lets it see so far. False: no such room.
  bool watch(quint64 peer, const QString& room_id, const Dict& view, qint64 now_ms);
  // How a room ended, told just before it goes.
  struct Ended {
    QString id;
    DevRoomResult result;
    Dict tag;       // what start_tagged_match was given; null otherwise
    QByteArray record;  // the game's record (DevMatchRecord::to_bytes), empty when it has none
    QJsonObject match;  // the stored match (DevMatchRecord::match)
  };
  void set_on_ended(std::function<void(const Ended&)> on_ended) { _on_ended = std::move(on_ended); }

  // A player's running match for the friends list: {"queue": "ranked" |
  // "casual" | "lobby", "can_watch": bool}, or {} when the player is in none.
  QJsonObject presence_of(const QString& account) const;
  // Each seated account of a room with its presence (as presence_of gives it).
  QList<QPair<QString, QJsonObject>> room_presence(const QString& room_id) const;
  // Told the id of a room whose presence changed (it opened, or its watchers came or went).
  void set_on_presence(std::function<void(const QString& room_id)> on_presence) { _on_presence = std::move(on_presence); }
  // A friend's duel watched from its own seat: "spectate_started" (view
  // "friend") and one "spectate_sync" with the seat's entries since its last
  // buy state, then the seat's feed. "" when taken, else the refusal code.
  static constexpr int MAX_FRIEND_WATCHERS = 8;
  QString watch_account(quint64 peer, const QString& account);
  // Whether the peer waits in the search or holds a seat.
  bool searching(quint64 peer) const { return in_queue(peer); }
  bool seated(quint64 peer) const { return _seat_of.contains(peer); }

  int room_count() const { return static_cast<int>(_rooms.size()); }
  int queue_size() const { return static_cast<int>(_queue.size()); }
  QStringList room_ids() const;
  // A running or finished room's log (null when the server has none).
  Dict room_log(const QString& room_id) const;
  const DevDuelRoom* room(const QString& room_id) const;
  const DevRoyaleRoom* royale(const QString& room_id) const;

 private:
  struct Waiting {
    quint64 peer = 0;
    QString account, name, faction;
    bool ranked = false;
    qint64 since_ms = 0;
    int royale_size = 0;  // a royale search's seats; 0 for a duel
    bool bots_only = false;
  };
  struct Seat {
    quint64 peer = 0;  // 0: a bot, or a client that dropped
    QString account, token_hash;
    qint64 dropped_ms = -1;
    bool player = false;  // a client's seat (bots' are not recorded)
    Dict told_over;  // the match_over its client was sent (one who left a royale still running); null: none yet
  };
  // A finished room's ends, for its clients' resumes: each seat's token and match_over.
  struct EndedRoom {
    qint64 finished_ms = 0;
    std::vector<std::pair<QString, Dict>> seats;
  };
  struct Room {
    QString id;
    bool ranked = false;
    std::unique_ptr<DevRecordedRoom> duel;
    std::vector<Seat> seats;
    QList<quint64> spectators;
    QHash<quint64, int> watch_seat;  // the seat a friend watches; lobby watchers see seat 0
    bool lobby = false;
    qint64 spectator_delay_ms = 0;
    qint64 started_ms = 0, idle_since_ms = -1;
    DevMatchRecord record;
    Dict tag;                          // a tagged room's: see start_tagged_match
  };

  void find_match(quint64 peer, const QJsonObject& in, const QString& account, qint64 now_ms);
  void cancel(quint64 peer);
  bool in_queue(quint64 peer) const;
  // royale_size > 0: a royale of that many seats, the ones beyond the players server bots.
  void open_room(const QList<Waiting>& players, bool ranked, const QString& difficulty, qint64 now_ms,
                 const QList<quint64>& spectators = {}, int delay_sec = 0, int royale_size = 0,
                 const Dict& tag = Dict());
  void find_royale(const Waiting& me, qint64 now_ms);
  // The seat's match_over (its rating settled once, when first asked).
  Dict over_payload(Room& room, int seat);
  // A resume of a room gone: its end when the room finished a while ago, else "resume_failed".
  void resume_ended(quint64 peer, const QString& room_id, const QString& token);
  // The royale searchers of one size who waited long enough (or fill it) get their room.
  void open_royales(qint64 now_ms, bool announce = false);
  // A frame for spectators, sent once the room's delay has passed.
  void to_spectators(const Room& room, const QString& frame);
  void to_spectators(const QList<quint64>& peers, qint64 delay_ms, const QString& frame);
  // Drops a watcher from the room it watches.
  void unwatch(quint64 peer);
  bool friend_watchable(const Room& room) const;
  // The seats as "spectate_started" lists them.
  static QJsonArray seat_list(const Room& room);
  void flush_feeds(qint64 now_ms);
  void resume(quint64 peer, const QJsonObject& in, qint64 now_ms);
  void leave(quint64 peer);
  void refuse(quint64 peer, const QString& request, const QString& code);
  // record: the rooms' owner speaks (a room's own words are said again by its record).
  void send_seat(Room& room, int seat, const std::string& type, const Dict& payload, bool record = true);
  // The same with the payload written as text already (the room's own words: never recorded).
  void send_seat_text(Room& room, int seat, const std::string& type, std::string_view payload);
  bool heard(const Room& room, int seat) const;
  void finish(Room& room);
  QJsonObject rating_answer(Room& room, int seat, bool won);
  uint64_t next_seed();

  LobbyPeers& _peers;
  DevRatings& _ratings;
  const MatchCatalogs* _catalogs = nullptr;
  const GameRules* _rules = nullptr;
  DevRoomsOptions _options;
  std::function<void(const QString&)> _on_finished, _on_opened, _on_presence;
  std::function<void(QJsonObject, const DevMatchRecord&)> _on_recorded;
  std::function<void(const Ended&)> _on_ended;
  std::deque<Waiting> _queue;
  std::map<QString, std::unique_ptr<Room>> _rooms;  // by id, in id order
  QHash<quint64, QPair<QString, int>> _seat_of;     // peer -> room and seat
  QHash<quint64, QString> _watching;                // spectator peer -> room
  // Finished rooms, newest last: the record their log is rebuilt from (the log itself when the record overflowed).
  struct Finished {
    QString id;
    DevMatchRecord record;
    Dict log;
  };
  std::deque<Finished> _finished;
  std::map<QString, EndedRoom> _ended;                  // finished rooms still answering resumes
  struct Delayed {
    qint64 due_ms = 0;
    QList<quint64> peers;
    QString frame;
  };
  std::deque<Delayed> _feed;  // spectator frames waiting for their delay, in the order they are due
  std::string _frame;    // the frame send_seat writes, its room kept from message to message
  std::string _payload;  // the payload text send_seat writes, likewise
  uint64_t _rooms_opened = 0;
  qint64 _now_ms = 0;
};
