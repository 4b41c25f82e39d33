/*
 * Keeps the lobbies players gather in before a match and answers each client request with a state
 * broadcast or an error. _lobbies holds the lobbies by code, and _seats maps a connection to its
 * lobby code and member key; the two must change together. A member outlives its connection: peer
 * becomes 0 when it drops, and rejoin binds a new connection through the member token. handle
 * checks membership, host rights and locks before it calls a handler, so the handlers rely on
 * those checks. tick and room_ended bring in what clients do not ask for: expiry and the end of a
 * match.
 */
#include "dev_lobbies.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include "dev_client_reads.h"
#include "dev_secrets.h"

namespace {

constexpr int CODE_LENGTH = 6;
constexpr int MAX_NAME_CHARS = 24;
constexpr int MAX_SEATS = 100;

const QSet<QString>& lobby_types() {
  static const QSet<QString> types{"create_lobby", "join_lobby",        "rejoin_lobby", "leave_lobby",
                                   "set_role",     "set_ready",         "set_faction",  "set_lobby_options",
                                   "kick",         "start_lobby_match", "queue_party",  "cancel_party_queue",
                                   "leave_match"};
  return types;
}

// What only the host may do, what a running match locks and what a running party search locks.
const QSet<QString> HOST_ONLY{"set_lobby_options", "kick", "start_lobby_match", "queue_party", "cancel_party_queue"};
// kick is left out, so the host can remove a member during a match; kick then takes that member
// out of the match as well.
const QSet<QString> LOCKED_IN_MATCH{"set_role", "set_ready", "set_faction", "set_lobby_options", "start_lobby_match",
                                    "queue_party"};
// Readiness and faction can still change during a search, and the host can still kick.
const QSet<QString> LOCKED_IN_QUEUE{"set_role", "set_lobby_options", "start_lobby_match", "queue_party"};

// Names are shown on other players' screens: printable characters only.
QString clean_name(const QJsonObject& in) {
  QString name;
  for (QChar c : in.value("name").toString()) name += c.isPrint() ? c : u' ';
  // Cutting at 24 characters can leave a space at the end, hence the second trim. A name with
  // nothing printable in it ends up empty and becomes "Player".
  name = name.simplified().left(MAX_NAME_CHARS).trimmed();
  return name.isEmpty() ? QStringLiteral("Player") : name;
}

// A faction id as the client sends it; anything else counts as the random faction.
QString clean_faction(const QString& raw) {
  static const QRegularExpression id(QStringLiteral("^[a-z0-9_]{1,32}$"));
  const QString f = raw.trimmed().toLower();
  return id.match(f).hasMatch() ? f : QStringLiteral("random");
}

}  // namespace

bool DevLobbies::handles(const QString& type) { return lobby_types().contains(type); }

void DevLobbies::handle(quint64 peer, const QString& type, const QJsonObject& sent, const LobbyCaller& caller) {
  const QJsonObject in = dev_read_client_message(type, sent);
  // These four come before the seat lookup because the caller may have no seat yet, or, for
  // leave_lobby, because having none is no error.
  if (type == "create_lobby") return create(peer, in, caller);
  if (type == "join_lobby") return join(peer, in, caller.account);
  if (type == "rejoin_lobby") return rejoin(peer, in);
  if (type == "leave_lobby") return leave(peer);

  const auto seat = _seats.constFind(peer);
  const auto found = seat == _seats.constEnd() ? _lobbies.end() : _lobbies.find(seat->code);
  Lobby* lobby = found == _lobbies.end() ? nullptr : &*found;
  // me points into the lobby's member list, so it must not be used once a handler has added or
  // removed members.
  Member* me = lobby ? member(*lobby, seat->key) : nullptr;
  if (!me) {
    if (type != "leave_match") error(peer, type, "lobby_not_found");  // nothing to leave otherwise
    return;
  }
  if (type == "leave_match") {
    // leave_match returns true only when the last player left, so the other departures send no new
    // state.
    if (leave_match(*lobby, me->key)) broadcast_state(*lobby);
    return;
  }
  // The order decides which error is reported: someone who is not the host gets "not_host" even
  // while a match or a search is running.
  if (HOST_ONLY.contains(type) && me->key != lobby->host_key) return error(peer, type, "not_host");
  if (lobby->match_in_progress && LOCKED_IN_MATCH.contains(type)) return error(peer, type, "match_in_progress");
  if (lobby->party_queue > 0 && LOCKED_IN_QUEUE.contains(type)) return error(peer, type, "party_queued");

  if (type == "set_role") return set_role(*lobby, *me, in);
  if (type == "set_ready") {
    if (me->role != "player") return error(peer, type, "bad_role");
    me->ready = in.value("ready").toBool();
  } else if (type == "set_faction") {
    me->faction = clean_faction(in.value("faction").toString());
  } else if (type == "set_lobby_options") {
    return set_options(*lobby, in, peer);
  } else if (type == "kick") {
    return kick(*lobby, in.value("member_key").toString(), peer);
  } else if (type == "start_lobby_match") {
    return start_match(*lobby, peer);
  } else if (type == "queue_party") {
    return queue_party(*lobby, in, peer);
  } else if (type == "cancel_party_queue") {
    // party_queue holds the size searched for, and 0 means that no search is running.
    lobby->party_queue = 0;
  }
  broadcast_state(*lobby);
}

void DevLobbies::create(quint64 peer, const QJsonObject& in, const LobbyCaller& caller) {
  if (_seats.contains(peer)) return error(peer, "create_lobby", "in_lobby");
  // Expired lobbies go first, so that they count neither against the caller's caps nor against the
  // server's limit.
  sweep_idle();
  if (at_cap(caller)) return error(peer, "create_lobby", "too_many_lobbies");
  if (_lobbies.size() >= _limit) return error(peer, "create_lobby", "lobby_limit");
  QString code;
  do code = dev_server_code(CODE_LENGTH);
  while (_lobbies.contains(code));
  Lobby& lobby = _lobbies[code];
  lobby.code = code;
  lobby.host_account = caller.account;
  lobby.host_address = caller.address;
  // add_member sends "lobby_joined" with the code and token before the broadcast below sends the
  // first "lobby_state". The host key is set between the two, so that state already names the
  // host.
  lobby.host_key = add_member(lobby, peer, in, caller.account, "player");
  broadcast_state(lobby);
}

bool DevLobbies::at_cap(const LobbyCaller& caller) const {
  // A lobby whose host's connection dropped still counts until it is swept
  // away: reconnecting does not buy another.
  int hosted = 0, from_address = 0;
  for (const Lobby& l : _lobbies) {
    // Guests are counted by address and only against other guests' lobbies, account holders by
    // account. The address total below covers both kinds; a caller without an address is left out
    // of it.
    if (caller.account.isEmpty())
      hosted += l.host_account.isEmpty() && l.host_address == caller.address ? 1 : 0;
    else
      hosted += l.host_account == caller.account ? 1 : 0;
    from_address += !caller.address.isEmpty() && l.host_address == caller.address ? 1 : 0;
  }
  // The counts cover lobbies that already exist, so with a limit of 2 the second is allowed and
  // the third refused.
  return hosted >= (caller.account.isEmpty() ? _guests_per_address : _per_account) || from_address >= _per_address;
}

void DevLobbies::join(quint64 peer, const QJsonObject& in, const QString& account) {
  if (_seats.contains(peer)) return error(peer, "join_lobby", "in_lobby");
  const QString code = in.value("code").toString().trimmed().toUpper();
  auto it = _lobbies.find(code);
  if (it == _lobbies.end()) return error(peer, "join_lobby", "lobby_not_found");
  // A missing role means "player"; an unknown one is refused by role_refusal as "bad_role".
  const QString role = in.value("role").toString("player");
  const QString refusal = role_refusal(*it, role);
  if (!refusal.isEmpty()) return error(peer, "join_lobby", refusal);
  add_member(*it, peer, in, account, role);
  broadcast_state(*it);
}

void DevLobbies::rejoin(quint64 peer, const QJsonObject& in) {
  const QString code = in.value("code").toString().trimmed().toUpper();
  const QString token = in.value("member_token").toString();
  auto it = _lobbies.find(code);
  Member* found = nullptr;
  if (it != _lobbies.end() && !token.isEmpty()) {
    const QString hash = dev_server_secret_hash(token);
    for (Member& m : it->members)
      if (m.token_hash == hash) found = &m;
  }
  // An unknown code and a wrong token look the same, so a token cannot be guessed code by code.
  if (!found) return error(peer, "rejoin_lobby", "lobby_not_found");
  const auto mine = _seats.constFind(peer);
  // A connection that already has a seat may only rejoin that same seat. Otherwise its _seats
  // entry would be overwritten while the old member still named it as its peer.
  if (mine != _seats.constEnd() && !(mine->code == code && mine->key == found->key))
    return error(peer, "rejoin_lobby", "in_lobby");
  // With its entry gone, a later peer_gone for the old connection finds no seat and returns, so it
  // cannot mark the returned member as disconnected.
  if (found->peer != 0 && found->peer != peer) _seats.remove(found->peer);  // the stale connection is let go
  found->peer = peer;
  // Someone is connected again, so the idle countdown stops. The host's own countdown stops only
  // when the host is the one returning.
  it->idle.invalidate();
  if (found->key == it->host_key) it->host_gone_ms = -1;
  _seats.insert(peer, {code, found->key});
  // The member keeps the token it holds; only its hash lives here.
  _peers.send(peer, "lobby_joined", {{"code", code}, {"member_key", found->key}, {"member_token", ""}});
  broadcast_state(*it);
}

void DevLobbies::leave(quint64 peer) {
  const auto seat = _seats.constFind(peer);
  if (seat == _seats.constEnd()) return;
  // Copied because removing the entry invalidates the iterator.
  const Seat where = *seat;
  _seats.remove(peer);
  auto it = _lobbies.find(where.code);
  if (it == _lobbies.end()) return;
  // The host role is never handed on: when the host leaves, the lobby closes for all. Members
  // whose connection dropped have no _seats entry left and nobody to notify, so they are skipped.
  if (where.key == it->host_key) {
    for (const Member& m : it->members) {
      if (m.peer == 0 || m.peer == peer) continue;
      _seats.remove(m.peer);
      _peers.send(m.peer, "lobby_closed", {{"reason", "host_closed"}});
    }
    _lobbies.erase(it);
    return;
  }
  // Must run so that the member's key does not linger in in_match, which would keep the match
  // marked as running. The result is not needed, as the state is broadcast below in either case.
  leave_match(*it, where.key);
  for (qsizetype i = 0; i < it->members.size(); ++i)
    if (it->members[i].key == where.key) it->members.removeAt(i--);
  broadcast_state(*it);
}

void DevLobbies::set_role(Lobby& lobby, Member& me, const QJsonObject& in) {
  const QString role = in.value("role").toString();
  if (role != me.role) {
    // Asked only for a real change of role, so the member is not yet counted among those who hold
    // the new one.
    const QString refusal = role_refusal(lobby, role);
    if (!refusal.isEmpty()) return error(me.peer, "set_role", refusal);
    me.role = role;
    me.ready = false;
  }
  broadcast_state(lobby);
}

void DevLobbies::set_options(Lobby& lobby, const QJsonObject& in, quint64 peer) {
  // Values the lobby room does not offer are ignored: the option keeps its value.
  static const QList<int> SEATS{2, 3, 4, 6, 8, 10, 20, 50, 100};
  static const QList<int> DELAYS{0, 30, 60};
  // All changes are made on a copy, so a refusal below leaves each option as it was, even those
  // that were valid by themselves.
  Lobby next = lobby;
  const QString mode = in.value("mode").toString();
  if (mode == "online_1v1" || mode == "online_royale") next.mode = mode;
  if (SEATS.contains(in.value("player_count").toInt(-1))) next.player_count = in.value("player_count").toInt();
  if (in.value("spectators_allowed").isBool()) next.spectators_allowed = in.value("spectators_allowed").toBool();
  const int max_spectators = in.value("max_spectators").toInt(-1);
  // A lower limit, or switching spectators off, does not remove spectators already present:
  // role_refusal applies the limits to newcomers.
  if (max_spectators >= 0 && max_spectators <= 8) next.max_spectators = max_spectators;
  if (DELAYS.contains(in.value("spectator_delay_sec").toInt(-1)))
    next.spectator_delay_sec = in.value("spectator_delay_sec").toInt();
  // The new mode and player count must still have a seat for each present player, connected or
  // not.
  if (seats(next) < count_role(lobby, "player")) return error(peer, "set_lobby_options", "lobby_full");
  lobby = next;
  broadcast_state(lobby);
}

void DevLobbies::kick(Lobby& lobby, const QString& key, quint64 peer) {
  Member* target = member(lobby, key);
  if (!target || key == lobby.host_key) {
    // A member that already left, or the host itself: the host's view is simply refreshed.
    _peers.send(peer, "lobby_state", state_json(lobby));
    return;
  }
  // A member whose connection dropped can be kicked too. Its token hash goes with the entry, so
  // its token no longer brings it back.
  if (target->peer != 0) {
    _seats.remove(target->peer);
    _peers.send(target->peer, "lobby_closed", {{"reason", "kicked"}});
  }
  leave_match(lobby, key);
  for (qsizetype i = 0; i < lobby.members.size(); ++i)
    if (lobby.members[i].key == key) lobby.members.removeAt(i--);
  broadcast_state(lobby);
}

void DevLobbies::start_match(Lobby& lobby, quint64 peer) {
  // These are pointers into lobby.members, so the list must not change before the last use of
  // players below.
  QList<const Member*> players;
  for (const Member& m : lobby.members)
    if (m.role == "player") players.append(&m);
  // Spectators never hold the start; the free seats take bots.
  bool all_ready = !players.isEmpty();
  // ready survives a dropped connection, so the connection has to be checked as well.
  for (const Member* p : players) all_ready = all_ready && p->ready && p->peer != 0;
  if (!all_ready) return error(peer, "start_lobby_match", "not_ready");

  if (players.size() <= seats(lobby)) {
    QList<DevLobbyPlayer> handed;
    for (const Member* p : players) handed.append(DevLobbyPlayer{p->peer, p->name, p->faction, p->account});
    QList<quint64> watchers;
    for (const Member& m : lobby.members)
      if (m.role == "spectator" && m.peer != 0 && lobby.spectators_allowed) watchers.append(m.peer);
    const LobbyMatchHosting hosting =
        _peers.host_lobby_match(handed, watchers, lobby.spectator_delay_sec, lobby.mode, seats(lobby));
    // There are three outcomes: an error is passed to the host and the lobby stays unchanged, a
    // hosted room is recorded, and with neither the code goes on to the announcement below.
    if (!hosting.error.isEmpty()) return error(peer, "start_lobby_match", hosting.error);
    if (hosting.hosted) {
      lobby.match_in_progress = true;
      lobby.room_id = hosting.room_id;
      lobby.in_match.clear();
      // in_match lists the players still in the match by member key. Watchers are not in it, so
      // the match's end does not wait for them.
      for (const Member* p : players) lobby.in_match.append(p->key);
      broadcast_state(lobby);
      return;
    }
  }
  // A server without rooms (no content) only announces the match to its players.
  lobby.match_in_progress = true;
  lobby.room_id = QStringLiteral("r_") + dev_server_random_hex(8);
  lobby.in_match.clear();
  QJsonArray seat_list;
  // A player's side is its position among the players in member order.
  for (int side = 0; side < players.size(); ++side) {
    const Member& p = *players[side];
    lobby.in_match.append(p.key);
    seat_list.append(QJsonObject{{"side", side}, {"name", p.name}, {"is_bot", false}, {"faction", p.faction}});
  }
  for (int side = 0; side < players.size(); ++side) {
    const Member& p = *players[side];
    // With two players, 1 - side picks the other one: side 0 gets the name of players[1]. For any
    // other number the name is empty.
    const QString opponent = players.size() == 2 ? players[1 - side]->name : QString();
    _peers.send(p.peer, "online_match_started",
                {{"room_id", lobby.room_id},
                 {"side", side},
                 {"opponent_name", opponent},
                 {"faction", p.faction == "random" ? QString() : p.faction},
                 {"round", 0},
                 {"mode", lobby.mode},
                 {"seat_count", static_cast<int>(players.size())},
                 {"seats", seat_list}});
  }
  broadcast_state(lobby);
}

void DevLobbies::queue_party(Lobby& lobby, const QJsonObject& in, quint64 peer) {
  // A missing size becomes 0 and is refused below.
  const int size = qMin(in.value("size").toInt(0), MAX_SEATS);
  const int players = count_role(lobby, "player");
  // A search has to leave at least one seat to players outside the party.
  if (size < 2 || players > size - 1) return error(peer, "queue_party", "party_too_big");
  const bool ranked = in.value("ranked").toBool(true);
  // A ranked search, the default, needs an account for each player; spectators may be guests.
  for (const Member& m : lobby.members)
    if (ranked && m.role == "player" && !m.has_account) return error(peer, "queue_party", "party_needs_accounts");
  lobby.party_queue = size;
  lobby.party_ranked = ranked;
  // The search's mode follows from its size alone, not from the lobby's mode option.
  const QJsonObject update{{"mode", size > 2 ? "online_royale" : "online_1v1"},
                           {"queue_size", players},
                           {"max_players", size}};
  for (const Member& m : lobby.members)
    if (m.role == "player" && m.peer != 0) _peers.send(m.peer, "queue_update", update);
  broadcast_state(lobby);
}

// Takes one key out of the running match and returns true when that ended it. With two players,
// the first call returns false and the second clears the room and everyone's readiness, so the
// next start needs each player to ready up again. A spectator's key is not in the list and changes
// nothing.
bool DevLobbies::leave_match(Lobby& lobby, const QString& key) {
  if (!lobby.match_in_progress) return false;
  lobby.in_match.removeAll(key);
  if (!lobby.in_match.isEmpty()) return false;
  lobby.match_in_progress = false;
  lobby.room_id.clear();
  for (Member& m : lobby.members) m.ready = false;
  return true;
}

void DevLobbies::room_ended(const QString& room_id) {
  for (Lobby& lobby : _lobbies) {
    // A lobby whose players have all left the match has already cleared its room id, so the room's
    // later end passes it by.
    if (!lobby.match_in_progress || lobby.room_id != room_id) continue;
    lobby.in_match.clear();
    lobby.match_in_progress = false;
    lobby.room_id.clear();
    for (Member& m : lobby.members) m.ready = false;
    broadcast_state(lobby);
  }
}

void DevLobbies::peer_gone(quint64 peer) {
  const auto seat = _seats.constFind(peer);
  if (seat == _seats.constEnd()) return;
  const Seat where = *seat;
  _seats.remove(peer);
  auto it = _lobbies.find(where.code);
  if (it == _lobbies.end()) return;
  Member* m = member(*it, where.key);
  if (!m) return;
  // The member stays in the list, and in in_match if it was playing, so that rejoin finds it with
  // its role and faction.
  m->peer = 0;
  if (m->key == it->host_key && _clock) it->host_gone_ms = _clock();
  bool anyone = false;
  for (const Member& other : it->members) anyone = anyone || other.peer != 0;
  // The idle countdown starts when the last connection is gone; sweep_idle reads it.
  if (!anyone) it->idle.start();
  broadcast_state(*it);
}

QString DevLobbies::add_member(Lobby& lobby, quint64 peer, const QJsonObject& in, const QString& account,
                               const QString& role) {
  Member m;
  // Keys need to be unique only within one lobby, because _seats stores the code beside the key.
  do m.key = QStringLiteral("m") + dev_server_random_hex(4);
  while (member(lobby, m.key));
  m.name = clean_name(in);
  m.faction = clean_faction(in.value("faction").toString());
  m.role = role;
  m.account = account;
  m.has_account = !account.isEmpty();
  m.peer = peer;
  const QString token = dev_server_random_hex(32);
  m.token_hash = dev_server_secret_hash(token);
  lobby.members.append(m);
  lobby.idle.invalidate();
  _seats.insert(peer, {lobby.code, m.key});
  // The token itself is sent this once and not kept; rejoin compares hashes.
  _peers.send(peer, "lobby_joined", {{"code", lobby.code}, {"member_key", m.key}, {"member_token", token}});
  return m.key;
}

// Returns an empty string when the role is free to take, otherwise the error code for the client.
// During a match or a party search newcomers can still join as spectators.
QString DevLobbies::role_refusal(const Lobby& lobby, const QString& role) const {
  if (role == "player") {
    if (lobby.match_in_progress) return "match_in_progress";
    if (lobby.party_queue > 0) return "party_queued";
    if (count_role(lobby, "player") >= seats(lobby)) return "lobby_full";
    return {};
  }
  if (role == "spectator") {
    if (!lobby.spectators_allowed) return "spectators_disabled";
    if (count_role(lobby, "spectator") >= lobby.max_spectators) return "spectators_full";
    return {};
  }
  return "bad_role";
}

// Disconnected members count too, so a dropped player's seat is held for its return.
int DevLobbies::count_role(const Lobby& lobby, const QString& role) const {
  int n = 0;
  for (const Member& m : lobby.members) n += m.role == role ? 1 : 0;
  return n;
}

DevLobbies::Member* DevLobbies::member(Lobby& lobby, const QString& key) {
  for (Member& m : lobby.members)
    if (m.key == key) return &m;
  return nullptr;
}

// The same object goes to everyone in the lobby, so it carries only has_account and connected, not
// the account, the connection's number or the token hash.
QJsonObject DevLobbies::state_json(const Lobby& lobby) const {
  QJsonArray members;
  for (const Member& m : lobby.members)
    members.append(QJsonObject{{"member_key", m.key},
                               {"name", m.name},
                               {"role", m.role},
                               {"faction", m.faction},
                               {"ready", m.ready},
                               {"connected", m.peer != 0},
                               {"has_account", m.has_account}});
  QJsonObject options{{"mode", lobby.mode},
                      {"spectators_allowed", lobby.spectators_allowed},
                      {"max_spectators", lobby.max_spectators},
                      {"spectator_delay_sec", lobby.spectator_delay_sec}};
  if (lobby.mode == "online_royale") options["player_count"] = lobby.player_count;
  return {{"code", lobby.code},
          {"match_in_progress", lobby.match_in_progress},
          {"host_key", lobby.host_key},
          {"party_queue", lobby.party_queue},
          {"options", options},
          {"members", members}};
}

void DevLobbies::broadcast_state(const Lobby& lobby) {
  const QJsonObject state = state_json(lobby);
  for (const Member& m : lobby.members)
    if (m.peer != 0) _peers.send(m.peer, "lobby_state", state);
}

void DevLobbies::error(quint64 peer, const QString& request, const QString& code) {
  _peers.send(peer, "error",
              {{"code", code}, {"request", request}, {"message", QStringLiteral("lobby request refused: ") + code}});
}

void DevLobbies::tick() {
  sweep_idle();
  // A negative grace period switches the closing for an absent host off, as does having no clock.
  if (_host_grace_ms < 0 || !_clock) return;
  const qint64 now = _clock();
  QStringList closing;
  // The codes are gathered first because erasing inside this loop would invalidate its iterator. A
  // running match only delays closing: host_gone_ms is kept, so the first tick after the match
  // closes the lobby if the host is still away. With a grace of 60000 and a host gone at 1000,
  // that is from 61000 on.
  for (const Lobby& l : _lobbies)
    if (l.host_gone_ms >= 0 && now - l.host_gone_ms >= _host_grace_ms && !l.match_in_progress) closing.append(l.code);
  for (const QString& code : closing) {
    const auto it = _lobbies.find(code);
    for (const Member& m : it->members) {
      if (m.peer == 0) continue;
      _seats.remove(m.peer);
      _peers.send(m.peer, "lobby_closed", {{"reason", "host_closed"}});
    }
    _lobbies.erase(it);
  }
}

void DevLobbies::sweep_idle() {
  for (auto it = _lobbies.begin(); it != _lobbies.end();) {
    // The timer is valid only while nobody is connected, so there is no one to notify and no
    // _seats entry to remove. A running match does not hold the removal back.
    if (it->idle.isValid() && it->idle.elapsed() >= _grace_ms)
      it = _lobbies.erase(it);
    else
      ++it;
  }
}
