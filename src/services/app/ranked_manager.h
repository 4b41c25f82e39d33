#pragma once
// Leagues and divisions: turns a rating into a league with its division band,
// holds the player's online rating as the server last reported it, and tells
// the screens when it changes. The league table, the division settings and
// the placement games come from data/rules.json, with built-in defaults.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

#include "core/dict.h"

class I18nManager;
class ProfileManager;
class ServerAPI;

// Where the account service hands every rating the server reports.
class RatingSink {
 public:
  virtual ~RatingSink() = default;
  virtual void apply_server_elo(int new_elo) = 0;
};

class RankedManager : public QObject, public RatingSink {
  Q_OBJECT
 public:
  struct League {
    std::string id;
    int min_mmr = 0;
  };
  static constexpr const char* RULES_PATH = "data/rules.json";
  static constexpr int TOP_LEAGUE_MAX = 99999;
  static const char* const ROMAN[6];  // "", "I" .. "V"
  static std::vector<League> built_in_leagues();
  // The table a "rank_tiers" value gives, or nothing when any entry is at
  // fault (the whole array is rejected).
  static bool parse_leagues(const Dict& raw, std::vector<League>& out);

  // Takes the profile's stored rating, so the profile must have loaded first.
  RankedManager(QString rules_path, ProfileManager& profile, const I18nManager& i18n, QObject* parent = nullptr);

  // The account service: its placement counts and the rating request.
  void set_server(ServerAPI* server) { _server = server; }

  void reload_rules();
  Dict get_league_data(int elo);
  std::string get_league_id(int elo) { return dict_str(get_league_data(elo), "id"); }
  static QColor get_league_color(const std::string& league_id);
  double get_elo_progress(int elo);
  static QString qualifying_label(const I18nManager& i18n, int left, int total);
  int online_qualifying_left() const;
  int solo_qualifying_left() const;
  void apply_server_elo(int new_elo) override;
  void fetch_player_elo();

  int current_elo() const { return _current_elo; }
  int start_mmr() const { return _start_mmr; }
  int online_qualifying_games() const { return _online_qualifying; }
  int solo_qualifying_games() const { return _solo_qualifying; }
  int divisions_per_league() const { return _divisions; }
  int top_division_step() const { return _top_step; }
  const std::vector<League>& leagues() const { return _leagues; }
  bool fetch_running() const { return _fetching; }

 Q_SIGNALS:
  void elo_updated(int new_elo);
  void rank_changed(const QString& old_league_id, const QString& new_league_id, int elo_change);

 private:
  static double position(int elo, int lower, int upper);
  QString _rules_path;
  ProfileManager& _profile;
  const I18nManager& _i18n;
  ServerAPI* _server = nullptr;
  std::vector<League> _leagues;
  int _start_mmr = 1000, _online_qualifying = 0, _solo_qualifying = 0;
  int _divisions = 3, _top_step = 100;
  int _current_elo = 1000;
  bool _fetching = false;
};
