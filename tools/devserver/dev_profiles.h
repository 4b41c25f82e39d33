#pragma once
// The development server's profile routes: a player's profile (totals, win
// rates per queue, rows per faction, hero and card, rating history, look,
// level and leaderboard place), the pages of a player's match history, one
// match in detail and its replay. Everything is computed from the matches
// the server stores (SQLite, bound parameters only), which a seed file or a
// test adds.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

#include "dev_social.h"

class DevProfiles {
 public:
  static constexpr int PAGE_SIZE = 20;
  static constexpr int MAX_MATCHES = 5000;  // the oldest go first beyond
  static constexpr qint64 PERIOD_30D_SEC = 30LL * 24 * 3600;
  static constexpr int XP_PER_LEVEL = 1000;
  static constexpr qsizetype MAX_REPLAY_BYTES = 4 * 1024 * 1024;

  // now_unix: wall-clock seconds (the period filter).
  explicit DevProfiles(std::function<qint64()> now_unix);

  bool init(const QString& connection, QString* error);
  static bool handles(const QString& method, const QString& path);
  DevReply route(const DevRoute& r);

  // Stores a finished match: {id, queue, mode, ended_at (ISO text), duration_sec,
  // rounds, end_reason, balance_label, content_version, players: [{name, is_bot,
  // seat, placement, won, faction, hero_id, final_hero_hp, hero_max_hp,
  // tavern_tier, rating, final_board, bought}], rounds_log, finale}, and its
  // gzip replay when there is one, or the room's record it is rebuilt from
  // when first asked for. False (with error) for a record without id or
  // players, or a replay over the cap.
  bool add_match(const QJsonObject& match, const QByteArray& replay, QString* error = nullptr,
                 const QByteArray& room_record = {});
  // Builds a match's replay from its room's record (empty when it does not rebuild).
  void set_replay_builder(std::function<QByteArray(const QJsonObject& match, const QByteArray& record)> builder) {
    _builder = std::move(builder);
  }
  // A seed file: {"matches": [...]}, each match may carry "replay_base64".
  bool load_matches(const QString& path, QString* error = nullptr);
  int match_count() const;
  // The ranked games the player finished since the time (Unix seconds).
  int ranked_games_since(const QString& username, qint64 since_unix);
  // What the profile of an account adds from elsewhere (the season, its
  // badges, calibration, tournament awards), written into the answer.
  void set_extras(std::function<void(const QString& account, const QString& username, QJsonObject& profile)> extras) {
    _extras = std::move(extras);
  }

 private:
  struct Filters {
    QString queue = "all", period = "all", version = "all";
  };
  static Filters filters_of(const QString& query);
  std::vector<QJsonObject> matches_of(const QString& username, const Filters& f);
  QString username_of(const QString& account);
  DevReply profile(const QString& username, const Filters& f);
  DevReply page(const QString& username, const Filters& f, const QString& before);
  DevReply details(const QString& id);
  DevReply replay(const QString& id);
  QJsonObject item_for(const QJsonObject& match, const QString& username) const;

  std::function<qint64()> _now_unix;
  std::function<void(const QString&, const QString&, QJsonObject&)> _extras;
  std::function<QByteArray(const QJsonObject&, const QByteArray&)> _builder;
  QString _connection;
};
