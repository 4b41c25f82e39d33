#pragma once
// What a hosted room leaves behind for the replays, the late watchers and the
// profile routes. A room is deterministic: given its setup (mode, id, seed,
// seats, times) and what it was told, in order (each seat's messages, the
// clock's ticks, connections coming and going, forfeits), a fresh room says
// again every word it said. So the record keeps those inputs, a few bytes a
// message, and not the messages: the timeline a replay or a late watcher
// needs is rebuilt from them when asked. The messages the rooms' owner sends
// a seat itself ("online_match_started", "match_over") are kept as they went.
//
// At the end the stored match keeps each seat's place, hero, tavern tier and
// final board. Bots' seats are not recorded.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "dev_hosted_room.h"

class GameRules;
struct MatchCatalogs;

class DevMatchRecord {
 public:
  // Past this many bytes of inputs the room keeps no replay (a cut log would replay a different match).
  static constexpr size_t MAX_LOG_BYTES = size_t{2} << 20;

  struct Setup {
    std::string mode;  // "online_1v1" or "online_royale"
    std::string room_id;
    uint64_t seed = 0;
    std::vector<DevRoomSeat> seats;
    DevRoomTimes times;
    int64_t started_ms = 0;  // the server clock when the room opened
  };
  enum class Kind : uint8_t {
    BEGIN = 1, PICK_HERO, BUY_INTENT, COMBAT_ACTION, MODE_MESSAGE, CONNECTED, FORFEIT, TICK, RESEND_VIEW, SENT
  };
  // One message a player's seat was sent: the entry {t_ms, seat, type, payload} as text.
  struct Entry {
    int seat = 0;
    int64_t t_ms = 0;
    std::string type;
    std::string json;
  };

  DevMatchRecord() = default;
  explicit DevMatchRecord(Setup setup) : _setup(std::move(setup)) {}
  const Setup& setup() const { return _setup; }

  // An input the room was given at t_ms (room time); now_ms: the clock the room was handed.
  void input(Kind kind, int64_t t_ms, int seat, int64_t now_ms, const std::string& text);
  // A recorded message the rooms' owner sent a seat itself (secrets are left out).
  void sent(int seat, int64_t t_ms, const std::string& type, const Dict& payload);
  bool overflowed() const { return _overflowed; }
  size_t log_bytes() const { return _log.size(); }

  // A fresh room from the setup, speaking through send.
  static std::unique_ptr<DevHostedRoom> make_room(const Setup& setup, const GameRules& rules,
                                                  const MatchCatalogs& catalogs, DevHostedRoom::Send send);
  // Every player seat's recorded messages, oldest first, rebuilt by a fresh
  // room fed the inputs; nothing (and the error) when the log cannot be read.
  std::optional<std::vector<Entry>> timeline(const GameRules& rules, const MatchCatalogs& catalogs,
                                             std::string* error = nullptr) const;
  // A seat's entries as objects, for a watcher who comes late; since_buy_state:
  // from the seat's last "buy_state" on, which shows the whole seat again.
  std::vector<Dict> entries(const GameRules& rules, const MatchCatalogs& catalogs, int seat,
                            bool since_buy_state = false) const;
  // A fresh room fed every input so far (null when the log cannot be read): where the room itself stands.
  std::unique_ptr<DevHostedRoom> replayed(const GameRules& rules, const MatchCatalogs& catalogs) const;

  // The record as bytes for the database (gzip), and back; nothing when they are no record.
  QByteArray to_bytes() const;
  static std::optional<DevMatchRecord> from_bytes(const QByteArray& bytes);

  // The match as the profile store keeps it: {id, queue, mode, duration_sec,
  // rounds, end_reason, players: [{name, is_bot, seat, placement, won,
  // faction, hero_id, final_hero_hp, hero_max_hp, tavern_tier, final_board,
  // rating}]}. names: the shown name of each seat (an account's user name);
  // ratings: each seat's rating change, null for none. The caller adds the
  // wall-clock and content keys.
  static QJsonObject match(const QString& id, const DevHostedRoom& room, const QString& queue,
                           const std::vector<QString>& names, const std::vector<QJsonObject>& ratings,
                           double duration_sec);
  // The gzip replay of a finished match (as match() made it, with ended_at)
  // from its timeline; empty when nothing was recorded.
  static QByteArray replay(const QJsonObject& match, const std::vector<Entry>& timeline);
  // The same from a stored record: empty when it does not rebuild.
  static QByteArray replay(const QJsonObject& match, const QByteArray& record, const GameRules& rules,
                           const MatchCatalogs& catalogs);

 private:
  std::unique_ptr<DevHostedRoom> run(const GameRules& rules, const MatchCatalogs& catalogs, std::vector<Entry>* entries,
                                     std::string* error) const;
  Setup _setup;
  std::string _log;  // the inputs, packed (see input())
  int64_t _last_t = 0;
  bool _overflowed = false;
};

// A room that writes down everything it is told into its record before it
// passes it on; everything else it answers from the room inside.
class DevRecordedRoom : public DevHostedRoom {
 public:
  // clock: the room time (ms since it opened) an input is given at.
  DevRecordedRoom(std::unique_ptr<DevHostedRoom> inner, DevMatchRecord& record, std::function<int64_t()> clock)
      : _inner(std::move(inner)), _record(record), _clock(std::move(clock)) {}
  DevHostedRoom& inner() { return *_inner; }
  const DevHostedRoom& inner() const { return *_inner; }

  std::string mode() const override { return _inner->mode(); }
  void set_send_text(SendText send) override { _inner->set_send_text(std::move(send)); }
  void begin(int64_t now_ms) override;
  void pick_hero(int seat, const Dict& payload, int64_t now_ms) override;
  void buy_intent(int seat, const Dict& payload, int64_t now_ms) override;
  void combat_action(int seat, const Dict& payload, int64_t now_ms) override;
  bool mode_message(int seat, const std::string& type, const Dict& payload, int64_t now_ms) override;
  void set_connected(int seat, bool connected) override;
  void forfeit(int seat, const std::string& reason) override;
  void tick(int64_t now_ms) override;
  void resend_view(int seat, int64_t now_ms) override;
  int last_client_seq(int seat) const override { return _inner->last_client_seq(seat); }
  Dict start_extras(int seat) const override { return _inner->start_extras(seat); }
  Dict resume_extras(int seat) const override { return _inner->resume_extras(seat); }
  Dict over_extras(int seat) const override { return _inner->over_extras(seat); }
  bool won(int seat) const override { return _inner->won(seat); }
  int placement(int seat) const override { return _inner->placement(seat); }
  std::string opponent_name(int seat) const override { return _inner->opponent_name(seat); }
  std::string phase_name() const override { return _inner->phase_name(); }
  int round() const override { return _inner->round(); }
  const DevRoomResult& result() const override { return _inner->result(); }
  int seat_count() const override { return _inner->seat_count(); }
  const DevRoomSeat& seat(int index) const override { return _inner->seat(index); }
  const std::string& faction_of(int seat) const override { return _inner->faction_of(seat); }
  std::string hero_of(int seat) const override { return _inner->hero_of(seat); }
  Dict log_record() const override { return _inner->log_record(); }
  std::string fingerprint() const override { return _inner->fingerprint(); }
  const MatchModel& model() const override { return _inner->model(); }

 private:
  void note(DevMatchRecord::Kind kind, int seat, int64_t now_ms, const std::string& text = {});
  std::unique_ptr<DevHostedRoom> _inner;
  DevMatchRecord& _record;
  std::function<int64_t()> _clock;
};
