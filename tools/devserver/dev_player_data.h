#pragma once
// The development server's player-data routes: the live leaderboard (the
// seasons have their own, DevSeasons), the strategy statistics, the quests and the
// report of an offline match (counted once per match key, with XP). Reads
// and writes go to the server's SQLite database with bound parameters.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "dev_social.h"

class DevPlayerData {
 public:
  static constexpr int BOARD_ROWS = 100;
  static constexpr int OFFLINE_MATCH_XP = 50;
  static constexpr int XP_PER_LEVEL = 1000;
  static constexpr int MAX_MATCH_KEY = 64;
  // The quests: counted offline matches per UTC day and week; each quest done
  // moves the reward path on, and every STEP_PER_REWARD steps offer a pick.
  static constexpr int DAILY_TARGET = 3;
  static constexpr int WEEKLY_TARGET = 10;
  static constexpr int STEP_DAILY = 1;
  static constexpr int STEP_WEEKLY = 3;
  static constexpr int STEP_PER_REWARD = 10;
  static constexpr int CHOICES = 3;

  // now_sec: the server's wall clock in Unix seconds (tests pin it).
  explicit DevPlayerData(std::function<qint64()> now_sec);

  bool init(const QString& connection, QString* error);
  static bool handles(const QString& method, const QString& path);
  DevReply route(const DevRoute& r);
  // What GET /stats/strategies answers: {"builds": {id: statistics}}; an
  // object without a "builds" object answers no builds.
  void set_strategy_stats(const QJsonObject& stats);
  // The living-art items a reward-path pick offers (the "animations" of data/shop.json).
  void set_shop_items(const QStringList& ids) { _shop_items = ids; }
  bool load_shop_items(const QString& shop_json_path, QString* error = nullptr);
  // Sets an account's collected path steps (tests and seeds).
  void set_path_steps(const QString& account, int steps);
  // The reward path as GET /me/quests shows it.
  QJsonObject path_of(const QString& account);
  // The living-art items the account took on its reward path, in the order taken.
  QStringList granted_items(const QString& account);

 private:
  DevReply leaderboard(const QString& query);
  DevReply offline_match(const QString& account, const QByteArray& body);
  DevReply quests(const QString& account);
  DevReply path_pick(const QString& account, const QByteArray& body);
  // Counts a match for the day's and week's quests; a quest done adds its steps.
  void count_for_quests(const QString& account);
  int quest_count(const QString& account, const QString& period);
  QStringList choices_for(const QString& account, int milestone);
  QPair<int, int> path_state(const QString& account);  // steps, milestones picked
  std::function<qint64()> _now_sec;
  QStringList _shop_items;
  QString _connection;
  QJsonObject _strategy_stats{{"builds", QJsonObject{}}};
};
