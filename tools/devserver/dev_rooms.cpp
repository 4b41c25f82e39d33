/*
 * Matches searching peers into rooms, passes their messages to the match each room hosts, and
 * carries that match through to its ratings, its record and its log. Client messages enter through
 * handle() and time enters through tick(); what the hosted match says comes back through
 * send_seat(), which serves both the seat and its watchers. Three maps must agree: the open rooms
 * by id, the room and seat a peer holds, and the room a peer watches. A step that may decide a
 * match is followed by a look at result().over and then finish(), which destroys the room, so no
 * Room reference may be used after it. Times in records and feeds come from _now_ms, so entry
 * points set it before a room acts.
 */
#include "dev_rooms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "dev_secrets.h"
#include "model/data/faction_database.h"
#include "model/net/client_messages.h"
#include "model/net/match_messages.h"
#include "model/net/online_messages.h"
#include "model/net/wire_names.h"

namespace {

// Both limits count UTF-16 units, because QString::left cuts by those.
constexpr int MAX_NAME_CHARS = 24;
constexpr int MAX_FACTION_CHARS = 32;
constexpr int XP_PER_MATCH = 40;
constexpr int XP_PER_WIN = 60;
constexpr int XP_PER_LEVEL = 1000;  // as the account answer counts levels

// Types that the branches of handle() do not name, such as pause_request, end up in the hosted
// room's mode_message(), which may decline them.
const QStringList ROOM_TYPES{wire::FIND_MATCH,    wire::CANCEL_FIND_MATCH, wire::PICK_HERO,
                             wire::BUY_INTENT,    wire::COMBAT_ACTION,     wire::RESUME_MATCH,
                             wire::LEAVE_MATCH,   wire::GET_FIGHT_LOG,     wire::BOT_FIGHT_RESULT,
                             wire::STOP_SPECTATING, wire::PAUSE_REQUEST,   wire::PAUSE_VOTE};

QString q(const std::string& s) { return QString::fromStdString(s); }

// Crosses between the two JSON libraries by writing compact text and parsing it again, so nested
// objects and arrays come along without a converter of their own.
Dict to_dict(const QJsonObject& o) {
  return dict_from_text(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), Dict::object());
}

// Unprintable characters become spaces before simplified() folds runs of them, so "  A\tB " gives
// "A B". The second trim is needed because the cut can fall just after a space inside the name.
QString clean_name(const QString& raw) {
  QString name;
  for (QChar c : raw) name += c.isPrint() ? c : u' ';
  name = name.simplified().left(MAX_NAME_CHARS).trimmed();
  return name.isEmpty() ? QStringLiteral("Player") : name;
}

// The model resolves the faction through its catalogue; "random" and junk become the random faction.
QString clean_faction(const QString& raw) {
  // An empty result stands for a random faction from here on; " Random " and "random" both give
  // it. Unknown names pass through and are cleared in open_room(), which has the catalogue at
  // hand.
  const QString f = raw.trimmed().left(MAX_FACTION_CHARS);
  return f.compare(QStringLiteral("random"), Qt::CaseInsensitive) == 0 ? QString() : f;
}

// Spreads neighbouring inputs over the whole 64-bit range, so that rooms opened one after another
// get unrelated seeds from a counter. The unsigned arithmetic is meant to wrap.
uint64_t splitmix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Levels start at 1 and each takes the same XP: 2350 gives level 3, 350 into it, 1000 needed.
QJsonObject level_of(int xp) {
  return QJsonObject{{"level", 1 + xp / XP_PER_LEVEL}, {"into", xp % XP_PER_LEVEL}, {"need", XP_PER_LEVEL}};
}

}  // namespace

bool DevRooms::handles(const QString& type) { return ROOM_TYPES.contains(type); }

// The ids are copied out, so the list stays usable when rooms open or close afterwards.
QStringList DevRooms::room_ids() const {
  QStringList out;
  for (const auto& [id, room] : _rooms) out.append(id);
  return out;
}

// Looks past the recording wrapper at the hosted match. Null means an unknown id or a room of
// another kind, and the pointer dies with the room in finish().
const DevDuelRoom* DevRooms::room(const QString& room_id) const {
  const auto it = _rooms.find(room_id);
  return it == _rooms.end() ? nullptr : dynamic_cast<const DevDuelRoom*>(&it->second->duel->inner());
}

const DevRoyaleRoom* DevRooms::royale(const QString& room_id) const {
  const auto it = _rooms.find(room_id);
  return it == _rooms.end() ? nullptr : dynamic_cast<const DevRoyaleRoom*>(&it->second->duel->inner());
}

// An open room is asked directly. A finished one is rebuilt by replaying its record, unless a
// whole log was stored with it. An id that is unknown, or already pushed out of the finished list,
// gives a null Dict.
Dict DevRooms::room_log(const QString& room_id) const {
  if (const auto it = _rooms.find(room_id); it != _rooms.end()) return it->second->duel->log_record();
  for (const Finished& f : _finished) {
    if (f.id != room_id) continue;
    // Without rules and catalogues no replay is possible, so the stored log is returned as it is,
    // which may be null.
    if (!f.log.is_null() || !_rules || !_catalogs) return f.log;
    const std::unique_ptr<DevHostedRoom> again = f.record.replayed(*_rules, *_catalogs);
    return again ? again->log_record() : Dict();
  }
  return Dict();
}

// With a fixed seed option the n-th room opened gets the same seed on every run, which makes a
// session repeatable: option 5 gives the first room splitmix(6) with its lowest bit set. Option 0
// draws from the system generator instead.
uint64_t DevRooms::next_seed() {
  const uint64_t n = ++_rooms_opened;
  if (_options.seed == 0) return QRandomGenerator::system()->generate64() | 1;
  return splitmix(_options.seed + n) | 1;  // never 0, which would draw a random seed
}

// The refused request's type is echoed so the client can tell which of its messages failed.
void DevRooms::refuse(quint64 peer, const QString& request, const QString& code) {
  _peers.send(peer, "error", {{"code", code}, {"request", request}, {"message", QStringLiteral("refused: %1").arg(code)}});
}

// Requests that need no seat are dealt with first, then watchers are turned away, and what remains
// must come from a peer seated in an open room. The clock is set before anything else because the
// recorder and the spectator feeds read it.
void DevRooms::handle(quint64 peer, const QString& type, const QJsonObject& in, const QString& account, qint64 now_ms) {
  _now_ms = now_ms;
  if (type == "find_match") return find_match(peer, in, account, now_ms);
  if (type == "cancel_find_match") return cancel(peer);
  if (type == "resume_match") return resume(peer, in, now_ms);
  if (type == "leave_match") return leave(peer);
  if (type == "stop_spectating") return unwatch(peer);
  if (_watching.contains(peer)) {
    // A spectator only watches.
    if (type == wire::COMBAT_ACTION) _peers.send(peer, wire::ACTION_REJECTED, {{"error", "watch_only"}});
    else if (type == wire::BUY_INTENT)
      _peers.send(peer, wire::BUY_UPDATE, {{"intent", q(BuyIntent::from_dict(to_dict(in)).intent)}, {"ok", false}, {"error", "watch_only"}});
    // Any other type from a watcher, a hero pick for instance, is dropped without an answer.
    return;
  }
  // A peer with no seat and a seat whose room is gone both arrive at the end iterator and get the
  // same refusal.
  const auto seat = _seat_of.constFind(peer);
  const auto it = seat == _seat_of.constEnd() ? _rooms.end() : _rooms.find(seat->first);
  if (it == _rooms.end()) return refuse(peer, type, "not_in_match");
  Room& room = *it->second;
  // Each payload as the message records read it: a field of another type is absent.
  const Dict payload = ClientMessages::read(type.toStdString(), to_dict(in)).value_or(Dict::object());
  if (type == wire::PICK_HERO) room.duel->pick_hero(seat->second, payload, now_ms);
  else if (type == wire::BUY_INTENT) room.duel->buy_intent(seat->second, payload, now_ms);
  else if (type == wire::COMBAT_ACTION) room.duel->combat_action(seat->second, payload, now_ms);
  else if (!room.duel->mode_message(seat->second, type.toStdString(), payload, now_ms)) return refuse(peer, type, "mode_unavailable");
  // Any of the calls above can decide the match. The room is gone after finish(), so this has to
  // stay the last use of it.
  if (room.duel->result().over) finish(room);
}

// ---- the search

bool DevRooms::in_queue(quint64 peer) const {
  return std::any_of(_queue.begin(), _queue.end(), [peer](const Waiting& w) { return w.peer == peer; });
}

// Either opens a room at once or leaves the peer in the queue. An empty mode counts as the 1v1.
// The refusals before cancel() leave an earlier search waiting, while those after it come when
// that search has already been dropped.
void DevRooms::find_match(quint64 peer, const QJsonObject& in, const QString& account, qint64 now_ms) {
  if (!_catalogs || !_rules) return refuse(peer, "find_match", "no_content");
  if (_seat_of.contains(peer)) return refuse(peer, "find_match", "in_match");
  const FindMatch search = FindMatch::from_dict(to_dict(in));
  const QString mode = q(search.mode);
  if (mode != "online_1v1" && mode != "online_royale" && !mode.isEmpty())
    return refuse(peer, "find_match", "mode_unavailable");
  cancel(peer);  // a second search replaces the first
  Waiting me{peer, account, clean_name(q(search.name)), clean_faction(q(search.faction)), search.ranked, now_ms};
  if (mode == "online_royale") {
    // A search without a size asks for eight seats; one outside the royale's own limits is
    // refused, not clamped.
    const int size = search.size().value_or(8);
    if (size < DevRoyaleRoom::MIN_SEATS || size > DevRoyaleRoom::MAX_SEATS) return refuse(peer, "find_match", "bad_size");
    me.royale_size = size;
    me.ranked = false;  // royales keep no rating here
    me.bots_only = search.bots_only().value_or(false);
    return find_royale(me, now_ms);
  }
  // A search for bots skips the queue and keeps its ranked flag. A missing or unknown difficulty
  // becomes "normal".
  if (search.bots_only().value_or(false)) {
    const QString difficulty = q(search.bot_difficulty().value_or("normal"));
    return open_room({me}, me.ranked, QStringList{"easy", "normal", "hard"}.contains(difficulty) ? difficulty : "normal",
                     now_ms);
  }
  // New searches are appended, so the walk from the front pairs the newcomer with the longest
  // waiting match. Both must want the same ranked setting, and royale searchers in the shared
  // queue are passed over.
  for (auto w = _queue.begin(); w != _queue.end(); ++w) {
    // The same account never meets itself.
    if (w->royale_size > 0 || w->ranked != me.ranked || (!account.isEmpty() && w->account == account)) continue;
    // Copied because erase() destroys the element. The earlier searcher is listed first and so
    // takes seat 0.
    const Waiting other = *w;
    _queue.erase(w);
    return open_room({other, me}, me.ranked, {}, now_ms);
  }
  // Duel and royale searchers share this limit, since they wait in one queue.
  if (static_cast<int>(_queue.size()) >= _options.max_queue) return refuse(peer, "find_match", "queue_full");
  _queue.push_back(me);
  _peers.send(peer, "queue_update", {{"mode", "online_1v1"}, {"queue_size", 1}, {"max_players", 2}});
  // With no wait configured, the tick turns the search just queued into a bot match now and not at
  // the next regular tick.
  if (_options.bot_wait_ms <= 0) tick(now_ms);
}

// A bots-only search opens its room straight away with every other seat a bot. Otherwise the
// searcher joins the queue and open_royales() decides whether that completes a set; if not, the
// waiting royale searchers are told the new count.
void DevRooms::find_royale(const Waiting& me, qint64 now_ms) {
  if (me.bots_only) return open_room({me}, false, "normal", now_ms, {}, 0, me.royale_size);
  if (static_cast<int>(_queue.size()) >= _options.max_queue) return refuse(me.peer, "find_match", "queue_full");
  _queue.push_back(me);
  open_royales(now_ms, true);
}

// Each wanted size forms its own group, in queue order. With size 8 and three waiting, the room
// opens once the first of them has waited bot_wait_ms, and five bots fill it. With ten waiting,
// the first eight start now and two stay queued. The groups are copies, so cancel() can change the
// queue while they are walked.
void DevRooms::open_royales(qint64 now_ms, bool announce) {
  std::map<int, QList<Waiting>> by_size;
  for (const Waiting& w : _queue)
    if (w.royale_size > 0) by_size[w.royale_size].append(w);
  for (const auto& [size, waiting] : by_size) {
    // The oldest searcher decides the bot wait; a full set of players starts at once.
    const bool full = waiting.size() >= size;
    if (!full && now_ms - waiting.front().since_ms < _options.bot_wait_ms) {
      // Told when the queue grows, not on every tick.
      for (const Waiting& w : waiting)
        if (announce)
          _peers.send(w.peer, "queue_update",
                      {{"mode", "online_royale"}, {"queue_size", static_cast<int>(waiting.size())}, {"max_players", size}});
      continue;
    }
    const QList<Waiting> players = waiting.mid(0, size);
    for (const Waiting& w : players) cancel(w.peer);
    open_room(players, false, "normal", now_ms, {}, 0, size);
  }
}

// Does nothing for a peer that is not queued, so other paths call it without asking first. It
// sends no answer.
void DevRooms::cancel(quint64 peer) {
  _queue.erase(std::remove_if(_queue.begin(), _queue.end(), [peer](const Waiting& w) { return w.peer == peer; }),
               _queue.end());
}

// Builds the seats, record and hosted match, files the room under its id, tells players and
// watchers, and starts the match last. Nothing is returned: a caller that needs to know whether a
// room came of it compares room_count() before and after.
void DevRooms::open_room(const QList<Waiting>& players, bool ranked, const QString& difficulty, qint64 now_ms,
                         const QList<quint64>& spectators, int delay_sec, int royale_size, const Dict& tag) {
  // Searchers were taken out of the queue before this call, so a refusal here means they have to
  // search again.
  if (static_cast<int>(_rooms.size()) >= _options.max_rooms) {
    for (const Waiting& p : players) refuse(p.peer, "find_match", "server_busy");
    return;
  }
  auto room = std::make_unique<Room>();
  room->ranked = ranked;
  room->started_ms = now_ms;
  room->spectators = spectators;
  // Seconds are held to 0 to 600 before conversion, so a request for 700 gives 600000 ms.
  room->spectator_delay_ms = static_cast<qint64>(std::clamp(delay_sec, 0, 600)) * 1000;
  room->tag = tag;
  // Drawn again for as long as an open room already has the id.
  do room->id = QStringLiteral("r_") + dev_server_random_hex(8);
  while (_rooms.count(room->id) > 0);
  // This list and room->seats are filled in step, so one index means the same seat in both. A bot
  // therefore gets an entry in each, though it has no peer, account or token.
  std::vector<DevRoomSeat> seats;
  for (const Waiting& p : players) {
    // A faction the catalogue does not know plays a random one.
    std::string faction = p.faction.toStdString();
    // With no faction catalogue loaded the name goes through unchecked.
    if (_catalogs->factions && !_catalogs->factions->is_valid(faction)) faction.clear();
    seats.push_back(DevRoomSeat{p.name.toStdString(), faction, false, "normal"});
    room->seats.push_back(Seat{p.peer, p.account, QString(), -1, true, Dict()});
  }
  const QString d = difficulty.isEmpty() ? QStringLiteral("normal") : difficulty;
  if (royale_size > 0) {
    // Three players in a royale of eight are joined by "Bot 1" to "Bot 5".
    for (int n = 1; static_cast<int>(seats.size()) < royale_size; ++n) {
      seats.push_back(DevRoomSeat{QStringLiteral("Bot %1").arg(n).toStdString(), "", true, d.toStdString()});
      room->seats.push_back(Seat{});
    }
  } else if (players.size() == 1) {
    seats.push_back(DevRoomSeat{QStringLiteral("Bot (%1)").arg(d).toStdString(), "", true, d.toStdString()});
    room->seats.push_back(Seat{});
  }
  // The callbacks outlive this function, so they hold the Room's plain address. Moving the
  // unique_ptr into the map does not move the Room, and the address holds until finish() erases
  // it.
  Room* raw = room.get();
  const QString id = room->id;
  // What the room says is not kept: the record keeps what it is told, which says it all again.
  auto send = [this, raw](int seat, const std::string& type, const Dict& payload) {
    send_seat(*raw, seat, type, payload, false);
  };
  // The record and the live match are made from this same setup, seed included, which is what lets
  // a replay come out like the match. The seed is drawn after the capacity check, so a refused
  // opening does not use up a number in the sequence.
  DevMatchRecord::Setup setup{royale_size > 0 ? "online_royale" : "online_1v1", id.toStdString(), next_seed(),
                              std::move(seats), _options.times, now_ms};
  room->record = DevMatchRecord(setup);
  // The recorder's clock counts milliseconds from the room's start, the same base as t_ms in the
  // spectator entries.
  room->duel = std::make_unique<DevRecordedRoom>(DevMatchRecord::make_room(setup, *_rules, *_catalogs, send),
                                                 room->record, [this, raw] { return _now_ms - raw->started_ms; });
  const QString mode = QString::fromStdString(raw->duel->mode());
  _rooms.emplace(id, std::move(room));
  if (_on_opened) _on_opened(id);
  for (int s = 0; s < raw->duel->seat_count(); ++s) {
    Seat& seat = raw->seats[static_cast<size_t>(s)];
    // Peer 0 marks a seat without a connection, here a bot, which needs neither a token nor a
    // message.
    if (seat.peer == 0) continue;
    _seat_of.insert(seat.peer, {id, s});
    const QString token = dev_server_random_hex(16);
    seat.token_hash = dev_server_secret_hash(token);  // only the hash is kept
    Dict started{{"room_id", id.toStdString()},
                 {"resume_token", token.toStdString()},
                 {"side", s},
                 {"opponent_name", raw->duel->opponent_name(s)},
                 {"faction", raw->duel->faction_of(s)},
                 {"round", 0},
                 {"mode", mode.toStdString()}};
    // update() overwrites keys that are already there, so the mode's own values win over the ones
    // above, and the tag merged further down wins over both.
    started.update(raw->duel->start_extras(s));
    raw->record.sent(s, 0, "online_match_started", started);
    if (raw->tag.is_object()) started.update(raw->tag);
    _peers.send_text(seat.peer, QString::fromStdString(ServerMessage::envelope(wire::ONLINE_MATCH_STARTED, started)));
  }
  // These watchers are present before the first move, so they get an empty sync, and what follows
  // reaches them entry by entry through send_seat().
  if (!raw->spectators.isEmpty()) {
    const QJsonArray list = seat_list(*raw);
    for (quint64 w : raw->spectators) {
      _watching.insert(w, id);
      _peers.send(w, "spectate_started",
                  {{"room_id", id}, {"view", "lobby"}, {"delay_sec", static_cast<int>(raw->spectator_delay_ms / 1000)},
                   {"match", QJsonObject{{"id", id}, {"mode", mode}}}, {"players", list}});
      _peers.send(w, "spectate_sync", {{"entries", QJsonArray{}}});
    }
    for (const Seat& seat : raw->seats)
      if (seat.peer != 0) _peers.send(seat.peer, "spectators_update", {{"count", static_cast<int>(raw->spectators.size())}});
  }
  if (_on_presence) _on_presence(id);
  // Comes after the announcements so that whatever the match sends on starting arrives behind
  // online_match_started and spectate_started.
  raw->duel->begin(now_ms);
  if (raw->duel->result().over) finish(*raw);
}

// Gives the new room's id, or an empty string when no room was opened or it is already over. Lobby
// matches are unranked, and a player still searching is taken out of the queue.
QString DevRooms::start_lobby_match(const QList<DevLobbyPlayer>& players, const QList<quint64>& spectators,
                                    qint64 now_ms, int delay_sec, const QString& mode, int seat_count) {
  const bool royale = mode == "online_royale";
  // A royale's seat count is clamped to its limits, unlike in a search, where a bad size is
  // refused. More players than seats still opens nothing.
  const int seats_wanted = royale ? std::clamp(seat_count, DevRoyaleRoom::MIN_SEATS, DevRoyaleRoom::MAX_SEATS) : 2;
  // A seat left free takes a bot (open_room fills a duel's second seat and a royale's rest).
  if (!_catalogs || !_rules || players.isEmpty() || players.size() > seats_wanted ||
      static_cast<int>(_rooms.size()) >= _options.max_rooms)
    return {};
  QList<Waiting> seats;
  for (const DevLobbyPlayer& p : players) {
    cancel(p.peer);
    seats.append(Waiting{p.peer, p.account, clean_name(p.name), clean_faction(p.faction), false, now_ms});
  }
  // An unchanged count covers two cases: open_room() refused, or the match ended within it and
  // finish() has already removed the room.
  const int before = room_count();
  open_room(seats, false, {}, now_ms, spectators, delay_sec, royale ? seats_wanted : 0);
  if (room_count() == before) return {};
  const auto seat = _seat_of.constFind(players.front().peer);
  if (seat != _seat_of.constEnd()) _rooms[seat->first]->lobby = true;
  return seat == _seat_of.constEnd() ? QString() : seat->first;
}

// Opens an unranked duel for exactly two players and hands the tag to them, and later to the
// _on_ended callback. An empty string means no match was started.
QString DevRooms::start_tagged_match(const QList<DevLobbyPlayer>& players, qint64 now_ms, int delay_sec,
                                     const Dict& tag) {
  // Taking the larger value keeps the clock from stepping back, since a caller's time may be
  // behind that of the last message or tick.
  _now_ms = std::max(_now_ms, now_ms);
  if (!_catalogs || !_rules || players.size() != 2 || static_cast<int>(_rooms.size()) >= _options.max_rooms) return {};
  QList<Waiting> seats;
  for (const DevLobbyPlayer& p : players) {
    cancel(p.peer);
    // A seat already in a room (a stale connection) cannot take a second one.
    if (_seat_of.contains(p.peer) || _watching.contains(p.peer)) return {};
    seats.append(Waiting{p.peer, p.account, clean_name(p.name), clean_faction(p.faction), false, now_ms});
  }
  const int before = room_count();
  // A tag that is not an object becomes an empty one and not null, so the room still counts as
  // tagged and finish() packs its replay.
  open_room(seats, false, {}, now_ms, {}, delay_sec, 0, tag.is_object() ? tag : Dict::object());
  if (room_count() == before) return {};
  const auto seat = _seat_of.constFind(players.front().peer);
  return seat == _seat_of.constEnd() ? QString() : seat->first;
}

// Adds a watcher to a running room, with the first seat's view and the room's delay applied to the
// past as well. False means the room is unknown or the peer holds a seat somewhere.
bool DevRooms::watch(quint64 peer, const QString& room_id, const Dict& view, qint64 now_ms) {
  _now_ms = std::max(_now_ms, now_ms);
  const auto it = _rooms.find(room_id);
  if (it == _rooms.end() || _seat_of.contains(peer)) return false;
  Room& room = *it->second;
  // A peer watches one room at a time, so an earlier watch ends here.
  unwatch(peer);
  const QJsonArray list = seat_list(room);
  const int delay_sec = static_cast<int>(room.spectator_delay_ms / 1000);
  // The seat list is wrapped in an object for the conversion and taken out again, because
  // to_dict() accepts an object and not an array. Keys of the caller's view replace these
  // defaults.
  Dict started{{"room_id", room_id.toStdString()},
               {"view", "lobby"},
               {"delay_sec", delay_sec},
               {"match", Dict{{"id", room_id.toStdString()}, {"mode", room.duel->mode()}}},
               {"players", to_dict(QJsonObject{{"list", list}})["list"]}};
  if (view.is_object()) started.update(view);
  _peers.send_text(peer, QString::fromStdString(Dict{{"type", "spectate_started"}, {"payload", started}}.dump()));
  // What the delay already lets through comes at once; the rest when due.
  Dict now_entries = Dict::array();
  // On the room's own time scale. Started at 10000 with a delay of 30000, at time 60000 the limit
  // is 20000: an entry at 20000 is in the sync, and one at 25000 is queued for 10000 + 25000 +
  // 30000 = 65000.
  const qint64 seen_until = _now_ms - room.started_ms - room.spectator_delay_ms;
  for (const Dict& e : room.record.entries(*_rules, *_catalogs, 0)) {
    const qint64 t = e.value("t_ms", qint64{0});
    if (t <= seen_until) {
      now_entries.push_back(e);
      continue;
    }
    const Dict frame{{"type", "spectate_entry"}, {"payload", Dict{{"entry", e}}}};
    _feed.push_back(Delayed{room.started_ms + t + room.spectator_delay_ms, {peer}, QString::fromStdString(frame.dump())});
  }
  _peers.send_text(peer, QString::fromStdString(
                             Dict{{"type", "spectate_sync"}, {"payload", Dict{{"entries", now_entries}}}}.dump()));
  // Joined after the backlog has been split up, so a past entry arrives either in the sync or from
  // the feed, and live ones follow through send_seat().
  room.spectators.append(peer);
  _watching.insert(peer, room_id);
  return true;
}

// ---- inside a room

void DevRooms::send_seat(Room& room, int seat, const std::string& type, const Dict& payload, bool record) {
  // One message may go three ways: into the record, to the seat's connection and to those watching
  // the seat. The record comes first, so a player who is disconnected at the moment still has the
  // message in it.
  const Seat& to = room.seats[static_cast<size_t>(seat)];
  // Kept for the replay and for a friend who comes to watch late, unless the room's own record says it again.
  if (record && to.player) room.record.sent(seat, _now_ms - room.started_ms, type, payload);
  // Lobby watchers see the first seat's view, a friend the seat it watches.
  bool watched = false;
  // A lobby watcher has no entry in watch_seat, so the default 0 gives it the first seat.
  for (quint64 w : room.spectators) watched = watched || room.watch_seat.value(w, 0) == seat;
  // Leaves before any text is made, which spares the work for bots that nobody watches.
  if (to.peer == 0 && !watched) return;
  // The payload is written as text once, into a buffer kept from message to
  // message (the fight's messages carry whole combat states); the envelope is
  // written around it: building it as a Dict would copy the payload first.
  _frame.clear();
  _frame += "{\"type\":";
  _frame += Dict(type).dump();
  _frame += ",\"payload\":";
  // Marks where the payload text begins, so the spectator entry can reuse it without writing the
  // payload again.
  const size_t from = _frame.size();
  // Appends straight to the frame, unindented and with non-ASCII text left as UTF-8. The strict
  // handler throws on invalid UTF-8 and does not replace it.
  nlohmann::detail::serializer<Dict>(nlohmann::detail::output_adapter<char>(_frame), ' ',
                                     nlohmann::detail::error_handler_t::strict)
      .dump(payload, false, false, 0);
  _frame += '}';
  // The extra 1 leaves out the envelope's closing brace. For type "x" and payload {} the frame is
  // 25 characters and the payload starts at 22, so the view holds 25 - 22 - 1 = 2. It points into
  // _frame and is valid until that buffer changes.
  const std::string_view body(_frame.data() + from, _frame.size() - from - 1);
  if (to.peer != 0) _peers.send_utf8(to.peer, _frame);
  if (!watched) return;
  QList<quint64> watchers;
  for (quint64 w : room.spectators)
    if (room.watch_seat.value(w, 0) == seat) watchers.append(w);
  const std::string entry = "{\"t_ms\":" + std::to_string(_now_ms - room.started_ms) + ",\"seat\":" + std::to_string(seat) +
                            ",\"type\":" + Dict(type).dump() + ",\"payload\":" + std::string(body) + "}";
  to_spectators(watchers, room.spectator_delay_ms,
                QString::fromStdString("{\"type\":\"spectate_entry\",\"payload\":{\"entry\":" + entry + "}}"));
}

QJsonArray DevRooms::seat_list(const Room& room) {
  QJsonArray list;
  for (int s = 0; s < room.duel->seat_count(); ++s)
    list.append(QJsonObject{{"seat", s},
                            {"name", QString::fromStdString(room.duel->seat(s).name)},
                            {"is_bot", room.duel->seat(s).bot},
                            {"faction", QString::fromStdString(room.duel->faction_of(s))},
                            {"hero_id", QString::fromStdString(room.duel->hero_of(s))}});
  return list;
}

// Both presence_of() and watch_account() ask this, so what a friend is offered and what is then
// allowed follow one rule.
bool DevRooms::friend_watchable(const Room& room) const {
  // A lobby's match is watched by its code; a royale has no friend view.
  return !room.lobby && room.duel && room.duel->seat_count() == 2;
}

QJsonObject DevRooms::presence_of(const QString& account) const {
  // Bots and guests have seats with an empty account, which an empty argument would otherwise
  // match.
  if (account.isEmpty()) return {};
  for (const auto& [id, room] : _rooms) {
    for (const Seat& seat : room->seats) {
      if (seat.account != account) continue;
      const QString queue = room->lobby ? "lobby" : room->ranked ? "ranked" : "casual";
      const bool watchable = friend_watchable(*room) && room->spectators.size() < MAX_FRIEND_WATCHERS;
      // Also turns false when the room has as many spectators as friends may bring it to; the same
      // limit refuses them in watch_account().
      return {{"queue", queue}, {"can_watch", watchable}};
    }
  }
  return {};
}

QList<QPair<QString, QJsonObject>> DevRooms::room_presence(const QString& room_id) const {
  QList<QPair<QString, QJsonObject>> out;
  const auto it = _rooms.find(room_id);
  if (it == _rooms.end()) return out;
  for (const Seat& seat : it->second->seats)
    if (!seat.account.isEmpty()) out.append({seat.account, presence_of(seat.account)});
  return out;
}

// Returns an error code, or an empty string once the peer is watching. The watcher gets the view
// of the seat the account holds, in contrast to watch(), which shows the first seat.
QString DevRooms::watch_account(quint64 peer, const QString& account) {
  if (_seat_of.contains(peer)) return "in_match";
  if (in_queue(peer)) return "queued_elsewhere";
  for (auto& [id, room] : _rooms) {
    int found = -1;
    // The comparison skips an empty account, so a search for one ends in friend_not_in_match and
    // not on a bot's seat.
    for (size_t s = 0; s < room->seats.size(); ++s)
      if (!account.isEmpty() && room->seats[s].account == account) found = static_cast<int>(s);
    if (found < 0) continue;
    if (room->lobby) return "use_lobby_code";
    if (!friend_watchable(*room)) return "friend_watch_unsupported";
    if (room->spectators.size() >= MAX_FRIEND_WATCHERS) return "spectators_full";
    unwatch(peer);
    room->spectators.append(peer);
    // This entry is what makes send_seat() route the found seat's messages here; without it the
    // watcher would get seat 0.
    room->watch_seat.insert(peer, found);
    _watching.insert(peer, id);
    const QJsonArray list = seat_list(*room);
    const QString mode = QString::fromStdString(room->duel->mode());
    _peers.send(peer, "spectate_started",
                {{"room_id", id}, {"view", "friend"}, {"seat", found}, {"delay_sec", 0},
                 {"match", QJsonObject{{"id", id}, {"mode", mode}}}, {"players", list}});
    // The friend's seat since its last buy state, which shows the whole seat again.
    Dict entries = Dict::array();
    for (Dict& e : room->record.entries(*_rules, *_catalogs, found, true)) entries.push_back(std::move(e));
    _peers.send_text(peer, QString::fromStdString(
                               Dict{{"type", "spectate_sync"}, {"payload", Dict{{"entries", entries}}}}.dump()));
    for (const Seat& seat : room->seats)
      if (seat.peer != 0) _peers.send(seat.peer, "spectators_update", {{"count", static_cast<int>(room->spectators.size())}});
    if (_on_presence) _on_presence(id);
    return {};
  }
  return "friend_not_in_match";
}

// take() removes the entry and yields a default id when there is none. That id finds no room, so a
// peer that watches nothing passes through without effect.
void DevRooms::unwatch(quint64 peer) {
  const QString id = _watching.take(peer);
  const auto it = _rooms.find(id);
  if (it == _rooms.end()) return;
  it->second->spectators.removeAll(peer);
  it->second->watch_seat.remove(peer);
  if (_on_presence) _on_presence(id);
}

void DevRooms::to_spectators(const Room& room, const QString& frame) {
  to_spectators(room.spectators, room.spectator_delay_ms, frame);
}

void DevRooms::to_spectators(const QList<quint64>& peers, qint64 delay_ms, const QString& frame) {
  // Without a delay the frame skips the queue and does not wait for the next tick.
  if (delay_ms <= 0) {
    for (quint64 w : peers) _peers.send_text(w, frame);
    return;
  }
  // Every room's delay is fixed, and the clock only rises, so the queue stays in due order per room.
  _feed.push_back(Delayed{_now_ms + delay_ms, peers, frame});
}

void DevRooms::flush_feeds(qint64 now_ms) {
  // Frames of rooms with different delays interleave: each is sent when due, in the order queued.
  for (auto it = _feed.begin(); it != _feed.end();) {
    // The scan goes on past a frame that is not due: behind one delayed by 60 seconds may stand a
    // later one delayed by 5, which is due first.
    if (it->due_ms > now_ms) {
      ++it;
      continue;
    }
    for (quint64 w : it->peers) _peers.send_text(w, it->frame);
    it = _feed.erase(it);
  }
}

// Gives a seat back to whoever shows its token, even while an older connection still holds it. The
// client first gets match_resumed, then its current view, so it knows its room and side before the
// state arrives.
void DevRooms::resume(quint64 peer, const QJsonObject& in, qint64 now_ms) {
  const ResumeMatch ask = ResumeMatch::from_dict(to_dict(in));
  const QString room_id = q(ask.room_id);
  const auto it = _rooms.find(room_id);
  if (it == _rooms.end()) return resume_ended(peer, room_id, q(ask.resume_token));
  Room& room = *it->second;
  const QString hash = dev_server_secret_hash(q(ask.resume_token));
  int found = -1;
  for (size_t s = 0; s < room.seats.size(); ++s)
    if (!room.seats[s].token_hash.isEmpty() && room.seats[s].token_hash == hash) found = static_cast<int>(s);
  if (found < 0) return _peers.send(peer, "resume_failed", {{"reason", "bad_token"}});
  Seat& seat = room.seats[static_cast<size_t>(found)];
  if (seat.peer != 0 && seat.peer != peer) _seat_of.remove(seat.peer);  // the old connection is replaced
  seat.peer = peer;
  // Going back to -1 stops the seat's disconnect clock, and the next line stops the room's idle
  // clock. Left running, either would let tick() forfeit a match that is being played again.
  seat.dropped_ms = -1;
  room.idle_since_ms = -1;
  _seat_of.insert(peer, {room.id, found});
  room.duel->set_connected(found, true);
  Dict resumed{{"room_id", room.id.toStdString()},
               {"side", found},
               {"round", room.duel->round()},
               {"mode", room.duel->mode()},
               {"phase", room.duel->phase_name()},
               {"faction", room.duel->faction_of(found)},
               {"hero_id", room.duel->hero_of(found)},
               {"opponent_name", room.duel->opponent_name(found)},
               {"client_seq", room.duel->last_client_seq(found)}};
  resumed.update(room.duel->resume_extras(found));
  _peers.send_text(peer, QString::fromStdString(ServerMessage::envelope(wire::MATCH_RESUMED, resumed)));
  room.duel->resend_view(found, now_ms);
  // Only a room of two seats has a single opponent to notify, and 1 - found is that seat.
  if (room.seats.size() != 2) return;
  const quint64 other_peer = room.seats[static_cast<size_t>(1 - found)].peer;
  if (other_peer != 0) _peers.send(other_peer, "opponent_connection", {{"connected", true}, {"window_sec", 0}});
}

// Answers a resume for a room that finish() has closed. The stored results are dropped after
// ended_kept_ms, and from then on the room is reported as unknown.
void DevRooms::resume_ended(quint64 peer, const QString& room_id, const QString& token) {
  const auto it = _ended.find(room_id);
  if (it == _ended.end()) return _peers.send(peer, "resume_failed", {{"reason", "unknown_room"}});
  const QString hash = dev_server_secret_hash(token);
  for (const auto& [token_hash, over] : it->second.seats)
    if (token_hash == hash) {
      // The match ended while the client was away: its end is what it is told.
      _peers.send_text(peer, QString::fromStdString(ServerMessage::envelope(wire::MATCH_OVER, over)));
      return;
    }
  _peers.send(peer, "resume_failed", {{"reason", "bad_token"}});
}

// Covers the three things a peer can be doing: searching, watching or playing. Leaving a seat is a
// surrender, unlike a lost connection, which peer_gone() treats as a pause.
void DevRooms::leave(quint64 peer) {
  cancel(peer);
  if (_watching.contains(peer)) return unwatch(peer);
  const auto seat = _seat_of.constFind(peer);
  if (seat == _seat_of.constEnd()) return;
  const auto it = _rooms.find(seat->first);
  // The index is copied out because removing the entry on the next line invalidates the iterator.
  const int index = seat->second;
  _seat_of.remove(peer);
  if (it == _rooms.end()) return;
  Room& room = *it->second;
  room.duel->forfeit(index, "surrender");
  // The player who leaves is told its end: with every seat's when the match ends with it, else its own now.
  if (room.duel->result().over) return finish(room);
  Seat& mine = room.seats[static_cast<size_t>(index)];
  // A seat can have its final place while the match runs on, as in a royale. Its result is worked
  // out now and stored, and finish() reuses the stored one so that rating and XP are not added
  // twice.
  if (room.duel->placement(index) > 0 && mine.told_over.is_null()) {
    mine.told_over = over_payload(room, index);
    send_seat(room, index, "match_over", mine.told_over);
  }
  // Cleared after the send above, which needs the peer to deliver the result.
  mine.peer = 0;
}

// The seat is kept for its player. Two clocks may start: the seat's own, which forfeits that seat
// after the resume window, and the room's, which runs while no seat is connected.
void DevRooms::peer_gone(quint64 peer, qint64 now_ms) {
  cancel(peer);
  unwatch(peer);
  const auto seat = _seat_of.constFind(peer);
  if (seat == _seat_of.constEnd()) return;
  const auto it = _rooms.find(seat->first);
  const int index = seat->second;
  _seat_of.remove(peer);
  if (it == _rooms.end()) return;
  Room& room = *it->second;
  Seat& s = room.seats[static_cast<size_t>(index)];
  s.peer = 0;
  s.dropped_ms = now_ms;
  room.duel->set_connected(index, false);
  const quint64 other = room.seats.size() == 2 ? room.seats[static_cast<size_t>(1 - index)].peer : 0;
  if (other != 0)
    _peers.send(other, "opponent_connection",
                {{"connected", false}, {"window_sec", static_cast<int>(_options.resume_window_ms / 1000)}});
  bool anyone = false;
  for (const Seat& x : room.seats) anyone = anyone || x.peer != 0;
  if (!anyone) room.idle_since_ms = now_ms;
}

// Works through what falls due with time: old results, delayed frames, searchers who get a bot,
// then each room. The regular calls matter, because no message arrives to trigger a disconnect or
// idle forfeit.
void DevRooms::tick(qint64 now_ms) {
  _now_ms = now_ms;
  std::erase_if(_ended, [&](const auto& e) { return now_ms - e.second.finished_ms >= _options.ended_kept_ms; });
  flush_feeds(now_ms);
  // A searcher who waited long enough meets a server bot.
  for (auto w = _queue.begin(); w != _queue.end();) {
    if (w->royale_size > 0 || now_ms - w->since_ms < _options.bot_wait_ms) {
      ++w;
      continue;
    }
    // Copied and removed first because open_room() does not touch the queue; an entry left in
    // place would open another room on the next tick.
    const Waiting waited = *w;
    w = _queue.erase(w);
    open_room({waited}, waited.ranked, "normal", now_ms);
  }
  open_royales(now_ms);
  // Finished rooms are collected and closed after the loop, since finish() erases from the map
  // being walked.
  QStringList done;
  for (auto& [id, room] : _rooms) {
    room->duel->tick(now_ms);
    // The loop stops once the match is decided, so when both players of a duel are past the
    // window, the first seat's forfeit settles it and the second is not applied.
    for (size_t s = 0; s < room->seats.size() && !room->duel->result().over; ++s) {
      const Seat& seat = room->seats[s];
      if (seat.dropped_ms >= 0 && now_ms - seat.dropped_ms >= _options.resume_window_ms)
        room->duel->forfeit(static_cast<int>(s), "disconnect");
    }
    // Seat -1 names no player: the room ends because it has stood empty for too long.
    if (!room->duel->result().over && room->idle_since_ms >= 0 && now_ms - room->idle_since_ms >= _options.idle_room_ms)
      room->duel->forfeit(-1, "disconnect");
    if (room->duel->result().over) done.append(id);
  }
  for (const QString& id : done) {
    // Looked up again because finish() runs callbacks, which may have changed the rooms meanwhile.
    const auto it = _rooms.find(id);
    if (it != _rooms.end()) finish(*it->second);
  }
}

// ---- the end

QJsonObject DevRooms::rating_answer(Room& room, int seat, bool won) {
  // Not a plain query: it stores the new rating and XP, so a second call for the same seat would
  // count the match twice. Guests and unknown accounts get the blank answer and nothing is stored.
  const Seat& me = room.seats[static_cast<size_t>(seat)];
  QJsonObject out{{"rating", QJsonArray{}}, {"elo", QJsonValue::Null}, {"br_mmr", QJsonValue::Null},
                  {"account", QJsonObject{}}};
  if (me.account.isEmpty()) return out;  // a guest without an account keeps nothing
  const DevRatings::Account mine = _ratings.rating_of(me.account);
  if (!mine.found) return out;
  double elo = mine.elo;
  int qualifying = mine.qualifying_left;
  QJsonArray rating;
  if (room.ranked) {
    // The other seat is 1 - seat, which holds because ranked rooms are duels; royales are opened
    // unranked.
    const Seat& other = room.seats[static_cast<size_t>(1 - seat)];
    double theirs = _rules->rating_start_mmr();  // a server bot plays at the starting rating
    if (!other.account.isEmpty())
      if (const DevRatings::Account a = _ratings.rating_of(other.account); a.found) theirs = a.elo;
    // The usual Elo expectation: equal ratings give 0.5, and an opponent 400 points higher gives
    // 1/11, about 0.09.
    const double expected = 1.0 / (1.0 + std::pow(10.0, (theirs - elo) / 400.0));
    const int k = qualifying > 0 ? _rules->rating_calibration_k() : _rules->rating_k();
    // Rounded to one decimal. With a k of 20, a win at 1500 against 1500 gives 1510, and against
    // 1900 it gives 1518.2.
    const double after = std::round((elo + k * ((won ? 1.0 : 0.0) - expected)) * 10.0) / 10.0;
    const int left = std::max(0, qualifying - 1);
    // "placed" is true just for the match that uses up the last qualifying game, when the count
    // goes from 1 to 0.
    rating.append(QJsonObject{{"kind", "duel"}, {"before", elo}, {"after", after}, {"qualifying_left", left},
                              {"placed", qualifying > 0 && left == 0}});
    elo = after;
    qualifying = left;
  }
  // A win earns 40 + 60 = 100 and a loss 40, in casual matches too; there the rating is stored
  // back unchanged.
  const int gained = XP_PER_MATCH + (won ? XP_PER_WIN : 0);
  const int xp_after = mine.xp + gained;
  _ratings.store_rating(me.account, elo, qualifying, xp_after);
  QJsonArray parts{QJsonObject{{"key", "match"}, {"xp", XP_PER_MATCH}}};
  if (won) parts.prepend(QJsonObject{{"key", "win"}, {"xp", XP_PER_WIN}});  // largest first
  const QJsonObject before = level_of(mine.xp), now = level_of(xp_after);
  QJsonObject account{{"xp_after", xp_after}, {"gained", gained},
                      {"level_before", before.value("level")}, {"into_before", before.value("into")},
                      {"need_before", before.value("need")}, {"parts", parts}};
  // Adds level, into and need after the match beside the "_before" values. From 2950 XP a win
  // leads to 3050: level 3 with 950 into it becomes level 4 with 50.
  for (auto it = now.begin(); it != now.end(); ++it) account.insert(it.key(), it.value());
  out["rating"] = rating;
  // The duel rating the account holds after the match.
  out["elo"] = elo;
  out["account"] = account;
  return out;
}

// Building this payload also books the rating and XP through rating_answer(), so the callers build
// it once for a seat and keep it in told_over.
Dict DevRooms::over_payload(Room& room, int s) {
  const DevRoomResult& r = room.duel->result();
  const bool won = room.duel->won(s);
  MatchOverPayload p = MatchOverPayload::from_dict(to_dict(rating_answer(room, s, won)));
  p.room_id = room.id.toStdString();
  p.you_won = won;
  p.reason = r.reason;
  p.mode = room.duel->mode();
  // Clears any placement from the parsed answer. The mode's extras are merged last, so a mode with
  // places can supply its own.
  p.placement.reset();
  p.round = r.rounds;
  Dict over = p.to_dict();
  over.update(room.duel->over_extras(s));
  return over;
}

// Closes a decided room: tell the seats, keep their results for late returners, release the peers,
// hand out the record, then erase the room. The order counts, because the callbacks still read the
// room and the record is moved away near the end.
void DevRooms::finish(Room& room) {
  if (!room.duel->result().over) return;
  const DevRoomResult& r = room.duel->result();
  std::vector<QString> names;
  // Seats without a rating change keep an empty object, so the index goes on matching the seat
  // number.
  std::vector<QJsonObject> ratings(static_cast<size_t>(room.duel->seat_count()));
  for (int s = 0; s < room.duel->seat_count(); ++s) {
    const Seat& seat = room.seats[static_cast<size_t>(s)];
    const DevRatings::Account account = seat.account.isEmpty() ? DevRatings::Account{} : _ratings.rating_of(seat.account);
    names.push_back(account.found && !account.name.isEmpty() ? account.name
                                                             : QString::fromStdString(room.duel->seat(s).name));
  }
  EndedRoom ended;
  ended.finished_ms = _now_ms;
  for (int s = 0; s < room.duel->seat_count(); ++s) {
    if (room.duel->seat(s).bot) continue;
    Seat& seat = room.seats[static_cast<size_t>(s)];
    // A client told its end already (it left a royale still running) is not rated twice.
    const bool told = !seat.told_over.is_null();
    Dict over = told ? seat.told_over : over_payload(room, s);
    if (!told) {
      // The list is empty after a casual match or for a guest, so there is no change to note.
      // Otherwise its first entry gets a delta, for example 1510 - 1500 = 10.
      if (const Dict& change = over["rating"]; change.is_array() && !change.empty() && change[0].is_object()) {
        QJsonObject c = QJsonDocument::fromJson(QByteArray::fromStdString(change[0].dump())).object();
        c["delta"] = c.value("after").toDouble() - c.value("before").toDouble();
        ratings[static_cast<size_t>(s)] = c;
      }
      send_seat(room, s, "match_over", over);
      seat.told_over = over;
    }
    // A client that comes back to the finished room is told its end again.
    if (!seat.token_hash.isEmpty()) ended.seats.emplace_back(seat.token_hash, over);
  }
  _ended[room.id] = std::move(ended);
  // The watchers are free to go elsewhere at once, yet the closing frame still reaches them: it
  // goes through the room's delay behind the last entries, and a queued frame carries its own list
  // of peers.
  for (quint64 w : room.spectators) _watching.remove(w);
  to_spectators(room, QString::fromStdString(Dict{{"type", "spectate_ended"}, {"payload", Dict{{"room_id", room.id.toStdString()}}}}.dump()));
  for (const Seat& seat : room.seats)
    if (seat.peer != 0) _seat_of.remove(seat.peer);
  // Copied because the room's own string is destroyed by the erase below, while the id is still
  // needed for the last callback.
  const QString id = room.id;
  // Gives labels such as "duel_ranked" or "royale_casual".
  const QString queue = QString::fromLatin1(room.duel->mode() == "online_royale" ? "royale_" : "duel_") +
                        (room.ranked ? "ranked" : "casual");
  const QJsonObject match =
      DevMatchRecord::match(id, *room.duel, queue, names, ratings, (_now_ms - room.started_ms) / 1000.0);
  if (_on_recorded) _on_recorded(match, room.record);
  if (_on_ended) {
    // Only a tagged room's owner reads the replay: the others are spared packing it twice.
    Ended e{id, r, room.tag, room.tag.is_object() ? room.record.to_bytes() : QByteArray(), match};
    _on_ended(e);
  }
  // The log is asked for rarely: the record, a few bytes a message, rebuilds it then.
  Dict whole_log = room.record.overflowed() ? room.duel->log_record() : Dict();
  // The record is moved out here, so the callbacks that read it have to come before. The oldest
  // logs then make way, but at least one is kept even if the option says 0.
  _finished.push_back(Finished{id, std::move(room.record), std::move(whole_log)});
  while (static_cast<int>(_finished.size()) > std::max(1, _options.logs_kept)) _finished.pop_front();
  _rooms.erase(id);  // `room` dies here
  // Called once the room is out of the map and its log filed, so the listener no longer finds the
  // id among the open rooms but can fetch it with room_log().
  if (_on_finished) _on_finished(id);
}
