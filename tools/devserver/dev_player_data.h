#pragma once
// The development server's player-data routes: the live and season
// leaderboards, the seasons, the strategy statistics, the quests and the
// report of an offline match (counted once per match key, with XP). Reads
// and writes go to the server's SQLite database with bound parameters.
#include <QJsonObject>
#include <QString>

#include "dev_social.h"

class DevPlayerData {
 public:
  static constexpr int BOARD_ROWS = 100;
  static constexpr int OFFLINE_MATCH_XP = 50;
  static constexpr int XP_PER_LEVEL = 1000;
  static constexpr int MAX_MATCH_KEY = 64;

  bool init(const QString& connection, QString* error);
  static bool handles(const QString& method, const QString& path);
  DevReply route(const DevRoute& r);
  // What GET /stats/strategies answers: {"builds": {id: statistics}}; an
  // object without a "builds" object answers no builds.
  void set_strategy_stats(const QJsonObject& stats);

 private:
  DevReply leaderboard(const QString& query);
  DevReply offline_match(const QString& account, const QByteArray& body);
  QString _connection;
  QJsonObject _strategy_stats{{"builds", QJsonObject{}}};
};
