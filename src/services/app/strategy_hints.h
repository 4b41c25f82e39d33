#pragma once
// Which of the bots' strategies use a card, as core or support, ordered by
// how strong each strategy is now. The strength comes from the game server's
// strategy statistics, cached in the user data folder and refreshed at most
// once an hour, with a packaged table as the fallback.
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"

class QNetworkAccessManager;

// Where the statistics come from: the server's GET /stats/strategies. The
// answer is handed on as an object; any failure gives an empty one.
class StrategyStatsSource {
 public:
  virtual ~StrategyStatsSource() = default;
  virtual void fetch(std::function<void(const Dict& answer)> done) = 0;
};

// The game server over HTTP, at one base address.
class HttpStrategyStatsSource : public QObject, public StrategyStatsSource {
  Q_OBJECT
 public:
  static constexpr int MAX_BYTES = 4 * 1024 * 1024;
  static constexpr int TIMEOUT_MSEC = 15000;
  explicit HttpStrategyStatsSource(const QUrl& base, QObject* parent = nullptr);
  void fetch(std::function<void(const Dict& answer)> done) override;

 private:
  QUrl _base;
  QNetworkAccessManager* _net = nullptr;
};

class I18nManager;

class StrategyHints : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* TIERS_PATH = "data/strategy_tiers.json";
  static constexpr const char* STRATEGIES_PATH = "data/strategies.json";
  static constexpr const char* SETTINGS_PATH = "strategy_hints.cfg";
  static constexpr const char* CACHE_PATH = "strategy_stats.json";
  static constexpr int64_t REFRESH_SEC = 3600;

  struct Row {
    std::string id;
    std::string name;
    std::string tier;
    double win_rate = -1.0;
    bool core = false;
  };

  explicit StrategyHints(QObject* parent = nullptr);

  // The statistics' source; none: sync never asks.
  void set_source(StrategyStatsSource* source) { _source = source; }
  // The texts the strategies' names are read from; none: their ids.
  void set_texts(const I18nManager* i18n) { _i18n = i18n; }
  // Seconds of the Unix clock (tests replace it).
  std::function<int64_t()> now;

  bool enabled();
  void set_enabled(bool on);
  const Dict& tiers();
  int64_t fetched_at() { tiers(); return _fetched_at; }
  // Refreshes the statistics when they are old enough; done(true) when new ones were taken.
  void sync(std::function<void(bool)> done = nullptr);
  bool syncing() const { return _syncing; }
  std::vector<Row> for_card(const std::string& card_id);
  static int tier_rank(const std::string& tier);

 private:
  void load_builds();
  int64_t unix_now() const;

  StrategyStatsSource* _source = nullptr;
  const I18nManager* _i18n = nullptr;
  bool _enabled = true;
  bool _enabled_read = false;
  Dict _tiers = Dict::object();
  bool _tiers_read = false;
  int64_t _fetched_at = 0;
  bool _syncing = false;
  std::vector<Dict> _builds;
  bool _builds_read = false;
};
