#pragma once
// Private lobbies of the development server: members, roles, readiness,
// options, the party search and the start of a lobby match. Connections are
// plain peer numbers; everything the lobbies say goes out through LobbyPeers.
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// A player a lobby hands over to a match room.
struct DevLobbyPlayer {
  quint64 peer = 0;
  QString name, faction, account;
};

// What became of a lobby's match: a room hosts it, the room could not open
// (error, a lobby code), or the server hosts no rooms and only announces it.
struct LobbyMatchHosting {
  bool hosted = false;
  QString room_id;
  QString error;
};

class LobbyPeers {
 public:
  virtual ~LobbyPeers() = default;
  virtual void send(quint64 peer, const QString& type, const QJsonObject& payload) = 0;
  // A whole envelope already written as compact JSON text.
  virtual void send_text(quint64 peer, const QString& frame) = 0;
  // The same as UTF-8 bytes, as the rooms write it (a socket's owner sends it without converting it twice).
  virtual void send_utf8(quint64 peer, const std::string& frame) { send_text(peer, QString::fromStdString(frame)); }
  // Opens the room of a lobby's match (a royale of seat_count seats fills the
  // rest with server bots); the room tells its players and its spectators,
  // who see it delay_sec late.
  virtual LobbyMatchHosting host_lobby_match(const QList<DevLobbyPlayer>& players, const QList<quint64>& spectators,
                                             int delay_sec, const QString& mode, int seat_count) {
    (void)players, (void)spectators, (void)delay_sec, (void)mode, (void)seat_count;
    return {};
  }
};

// Who sent a lobby message: the account its token names ("" for a guest) and
// the address of its connection.
struct LobbyCaller {
  QString account;
  QString address;
};

class DevLobbies {
 public:
  explicit DevLobbies(LobbyPeers& peers) : _peers(peers) {}

  // The message types handle() takes.
  static bool handles(const QString& type);
  // The caller's account comes from a token the server checked.
  void handle(quint64 peer, const QString& type, const QJsonObject& payload, const LobbyCaller& caller = {});
  // The room of a lobby's match ended: the lobby is free for the next one.
  void room_ended(const QString& room_id);
  // The peer's connection closed: its member stays, disconnected, until it rejoins or leaves.
  void peer_gone(quint64 peer);

  // Lobbies the server keeps at most ("lobby_limit" beyond: the server is full).
  void set_limit(int lobbies) { _limit = lobbies; }
  // Lobbies one account hosts at once, lobbies guests of one address host at
  // once, and lobbies one address hosts at once whoever hosts them (a
  // connection hosts one at a time): "too_many_lobbies" beyond, so one
  // address cannot fill the server.
  void set_caps(int per_account, int guests_per_address, int per_address = 1 << 30) {
    _per_account = per_account;
    _guests_per_address = guests_per_address;
    _per_address = per_address;
  }
  // How long a lobby without any connected member is kept before a new lobby sweeps it away.
  void set_idle_grace_ms(qint64 ms) { _grace_ms = ms; }
  // How long a lobby whose host's connection went waits for the host to
  // rejoin before it closes ("lobby_closed", reason "host_closed"), on the
  // given clock (milliseconds).
  void set_host_grace(qint64 ms, std::function<qint64()> clock) {
    _host_grace_ms = ms;
    _clock = std::move(clock);
  }
  // Closes the lobbies whose time is up (the server's sweep calls it).
  void tick();
  QStringList codes() const { return _lobbies.keys(); }
  // The lobby the peer's connection is a member of, "" when none.
  QString code_of_peer(quint64 peer) const { return _seats.value(peer).code; }

 private:
  struct Member {
    QString key, name, role, faction, token_hash;
    QString account;  // the account its token named, "" for a guest
    bool ready = false, has_account = false;
    quint64 peer = 0;  // 0 = disconnected
  };
  struct Lobby {
    QString code, host_key, room_id;
    QString host_account, host_address;  // who made it, for the caps
    QString mode = "online_1v1";
    int player_count = 10, max_spectators = 8, spectator_delay_sec = 0;
    bool spectators_allowed = true, match_in_progress = false, party_ranked = true;
    int party_queue = 0;
    QList<Member> members;  // in joining order, which gives the match sides
    QStringList in_match;   // players of the running match who have not left it
    QElapsedTimer idle;     // runs while no member is connected
    qint64 host_gone_ms = -1;  // when the host's connection went, on the host-grace clock; -1 while connected
  };
  struct Seat {
    QString code, key;
  };

  void create(quint64 peer, const QJsonObject& in, const LobbyCaller& caller);
  // Whether the caller already hosts as many lobbies as it may.
  bool at_cap(const LobbyCaller& caller) const;
  void join(quint64 peer, const QJsonObject& in, const QString& account);
  void rejoin(quint64 peer, const QJsonObject& in);
  void leave(quint64 peer);
  void set_role(Lobby& lobby, Member& me, const QJsonObject& in);
  void set_options(Lobby& lobby, const QJsonObject& in, quint64 peer);
  void kick(Lobby& lobby, const QString& key, quint64 peer);
  void start_match(Lobby& lobby, quint64 peer);
  void queue_party(Lobby& lobby, const QJsonObject& in, quint64 peer);
  // True when the last player left and the match is over.
  bool leave_match(Lobby& lobby, const QString& key);

  // Adds the member, answers "lobby_joined" with its token, and gives its key.
  QString add_member(Lobby& lobby, quint64 peer, const QJsonObject& in, const QString& account, const QString& role);
  // The refusal a member of this role meets on entering the lobby, "" when none.
  QString role_refusal(const Lobby& lobby, const QString& role) const;
  int seats(const Lobby& lobby) const { return lobby.mode == "online_royale" ? lobby.player_count : 2; }
  int count_role(const Lobby& lobby, const QString& role) const;
  Member* member(Lobby& lobby, const QString& key);
  void broadcast_state(const Lobby& lobby);
  QJsonObject state_json(const Lobby& lobby) const;
  void error(quint64 peer, const QString& request, const QString& code);
  void sweep_idle();

  LobbyPeers& _peers;
  QHash<QString, Lobby> _lobbies;  // by code
  QHash<quint64, Seat> _seats;     // peer -> its lobby and member
  int _limit = 1000;
  int _per_account = 3, _guests_per_address = 10;
  int _per_address = 1 << 30;
  qint64 _grace_ms = 10 * 60 * 1000;
  qint64 _host_grace_ms = -1;  // negative: a lobby waits for its host as for any member
  std::function<qint64()> _clock;
};
