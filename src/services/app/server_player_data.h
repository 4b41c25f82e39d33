#pragma once
// The game server's player data: leaderboards and seasons, the strategy
// statistics, quests, the offline-match report, the reward path, profiles
// and match pages. A board, profile or page the screens show one at a time
// drops the answer of a request a newer one of its kind overtook.
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "core/dict.h"

class ServerTransport;

class ServerPlayerData : public QObject {
  Q_OBJECT
 public:
  using BoolFn = std::function<void(bool ok)>;
  using DictFn = std::function<void(const Dict&)>;

  // account_progress: where the XP record of a counted offline match goes (the account).
  ServerPlayerData(ServerTransport& transport, std::function<void(const Dict&)> account_progress,
                   QObject* parent = nullptr);

  void get_leaderboard(const QString& mode = "1v1");
  // The last live board's request failed (its answer was then an empty list).
  bool leaderboard_failed() const { return _leaderboard_failed; }
  void get_past_seasons();
  void get_season_leaderboard(int season, const QString& mode);
  void get_season();
  // The season's text ("" without a running season), days rounded up.
  static QString season_line(const Dict& season, const std::function<std::string(const std::string&, const Dict&)>& text);
  void get_strategy_stats(DictFn done);
  void get_quests(DictFn done);
  // true when the server counted the match; its XP record is then applied.
  void send_offline_match(const Dict& summary, BoolFn done);
  void pick_path_reward(int milestone, const QString& item_id, DictFn done);
  // filters: {queue, period, version}, each "all" when absent.
  void get_my_profile(const Dict& filters = Dict::object());
  void get_player_profile(const QString& player_name, const Dict& filters = Dict::object());
  // name "" or "me": the own history; cursor: the last page's next.
  void get_matches(const QString& name_or_me, const Dict& filters = Dict::object(), const QString& cursor = {});
  static QString filters_query(const Dict& filters);

 Q_SIGNALS:
  void offline_match_counted();
  void leaderboard_received(const Dict& entries);
  void season_received(const Dict& season);
  void past_seasons_received(const Dict& seasons);
  void season_leaderboard_received(int season, const QString& mode, const Dict& entries);
  void profile_received(const Dict& data);
  void profile_failed(const QString& reason);
  void matches_received(const Dict& data);

 private:
  void profile_request(const QString& path, bool bearer);

  ServerTransport& _net;
  std::function<void(const Dict&)> _account_progress;
  int _leaderboard_seq = 0, _profile_seq = 0, _matches_seq = 0;
  bool _leaderboard_failed = false;
};
