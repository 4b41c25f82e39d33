#pragma once
// What a hosted room leaves behind for the profile routes: every message its
// players' seats were sent, in order (the replay a client downloads and plays
// as the seat that played it), and at the end the stored match with each
// seat's place, hero, tavern tier and final board. Bots' seats are not
// recorded. The timeline is held as compact text under a cap: a room past it
// still stores its match, only without a replay.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "core/dict.h"

class DevHostedRoom;

class DevMatchRecord {
 public:
  static constexpr size_t MAX_TIMELINE_BYTES = size_t{8} << 20;

  // One message a player's seat was sent (secrets are left out).
  void add(int seat, int64_t t_ms, const std::string& type, const Dict& payload);
  bool overflowed() const { return _overflowed; }
  // A seat's entries {t_ms, seat, type, payload}, oldest first, for a watcher
  // who comes late; since_buy_state: from the seat's last "buy_state" on,
  // which shows the whole seat again.
  std::vector<Dict> entries(int seat, bool since_buy_state = false) const;

  // The match as the profile store keeps it: {id, queue, mode, duration_sec,
  // rounds, end_reason, players: [{name, is_bot, seat, placement, won,
  // faction, hero_id, final_hero_hp, hero_max_hp, tavern_tier, final_board,
  // rating}]}. names: the shown name of each seat (an account's user name);
  // ratings: each seat's rating change, null for none. The caller adds the
  // wall-clock and content keys.
  static QJsonObject match(const QString& id, const DevHostedRoom& room, const QString& queue,
                           const std::vector<QString>& names, const std::vector<QJsonObject>& ratings,
                           double duration_sec);
  // The gzip replay of a finished match (as match() made it, with ended_at);
  // empty when the timeline overflowed or nothing was recorded.
  QByteArray replay(const QJsonObject& match) const;

 private:
  struct Entry {
    int seat = 0;
    bool buy_state = false;
    std::string json;
  };
  std::vector<Entry> _entries;
  size_t _bytes = 0;
  bool _overflowed = false;
};
