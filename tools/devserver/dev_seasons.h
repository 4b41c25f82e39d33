#pragma once
// The seasons of the development server, kept in its database: a table of
// seasons (number, start, end), the one running now and its time left, and
// the final tables a season leaves when it ends (the duel and the solo
// rating, the first BOARD_ROWS accounts), from which the past-season
// leaderboards, the profiles' season badges and the calibration games of a
// returning player come.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

#include "dev_social.h"

class DevSeasons {
 public:
  static constexpr int BOARD_ROWS = 100;
  static constexpr qint64 DEFAULT_LENGTH_SEC = 28LL * 24 * 3600;

  // now_sec: the server's wall clock in Unix seconds (tests pin it).
  explicit DevSeasons(std::function<qint64()> now_sec) : _now_sec(std::move(now_sec)) {}

  void set_length_sec(qint64 sec) { _length_sec = qMax<qint64>(60, sec); }
  void set_calibration_games(int games) { _calibration_games = qMax(0, games); }
  // The tables; a database without a season opens the first one now.
  bool init(const QString& connection, QString* error);
  // Ends every season whose end has passed, keeping its final tables, and
  // opens the next at once (also the seasons a stopped server missed).
  void tick();
  // Ends the running season now and opens the next (the admin route).
  bool end_current(QString* error = nullptr);

  static bool handles(const QString& method, const QString& path);
  DevReply route(const DevRoute& r);

  // {"id": n, "seconds_left": s} of the running season.
  QJsonObject current();
  qint64 current_start();
  // {best_league, season, mode, place} of every final table the account stands in, newest first.
  QJsonArray badges_of(const QString& account);
  // Calibration games left this season: a player of an earlier season's
  // table plays calibration_games again, less the ranked games since the start.
  int calibration_left(const QString& account, int ranked_games_this_season);

 private:
  bool close(int season, qint64 end, QString* error);
  QJsonArray final_table(int season, const QString& mode);

  std::function<qint64()> _now_sec;
  qint64 _length_sec = DEFAULT_LENGTH_SEC;
  int _calibration_games = 10;
  QString _connection;
};
