/*
 * Fetches strategy statistics over HTTP, keeps them in a file cache and uses them to rank the
 * strategies that use a card. tiers loads the best table on disk once, and sync replaces it when
 * the source delivers a non-empty one. for_card joins that table by strategy id with the packaged
 * strategy list, which load_builds also reads once. Every file and every answer is checked for its
 * shape before use, so bad data leaves the earlier or empty table in place.
 */
#include "services/app/strategy_hints.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

#include "core/config_file.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "services/app/net_policy.h"

namespace {

// Reads at most 8 MiB. A file that cannot be read gives a null Dict, which has_builds rejects and
// load_builds takes as no list.
Dict read_json(const std::string& path) {
  const FileReadResult file = FileIO::read(path, 8 * 1024 * 1024);
  if (!file.ok) return Dict();
  return dict_from_text(file.data);
}

bool has_builds(const Dict& d) { return d.is_object() && d.contains("builds") && d["builds"].is_object(); }

// Entries of the list that are not strings are skipped, since get<std::string> would throw on
// them.
bool holds(const Dict& list, const std::string& id) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&](const Dict& v) { return v.is_string() && v.get<std::string>() == id; });
}

}  // namespace

// ------------------------------------------------------------------ HTTP source

HttpStrategyStatsSource::HttpStrategyStatsSource(const QUrl& base, QObject* parent)
    : QObject(parent), _base(base), _net(new QNetworkAccessManager(this)) {}

void HttpStrategyStatsSource::fetch(std::function<void(const Dict& answer)> done) {
  QUrl url = _base;
  // A base path of "/api" and one of "/api/" both give "/api/stats/strategies".
  url.setPath(url.path().endsWith('/') ? url.path() + "stats/strategies" : url.path() + "/stats/strategies");
  QNetworkRequest request(url);
  request.setTransferTimeout(TIMEOUT_MSEC);
  NetPolicy::apply(request);
  QNetworkReply* reply = _net->get(request);
  NetPolicy::cap(reply, MAX_BYTES);
  // With this as the context object, Qt drops the connection when the source is destroyed, so done
  // is not called after that.
  connect(reply, &QNetworkReply::finished, this, [reply, done] {
    reply->deleteLater();
    // The answer stays an empty object on a network error, unreadable JSON or a root that is no
    // object; done is called in each of these cases.
    Dict answer = Dict::object();
    if (reply->error() == QNetworkReply::NoError) {
      const QByteArray body = reply->read(MAX_BYTES);
      Dict parsed;
      if (parse_dict(std::string_view(body.constData(), static_cast<size_t>(body.size())), parsed) && parsed.is_object())
        answer = std::move(parsed);
    }
    if (done) done(answer);
  });
}

// ------------------------------------------------------------------ hints

StrategyHints::StrategyHints(QObject* parent) : QObject(parent) {}

int64_t StrategyHints::unix_now() const { return now ? now() : QDateTime::currentSecsSinceEpoch(); }

bool StrategyHints::enabled() {
  // The file is read once. Later calls answer from memory, and set_enabled marks it as read so
  // that an older stored value cannot replace the new one.
  if (!_enabled_read) {
    _enabled_read = true;
    ConfigFile cfg;
    cfg.load(Paths::user_path(SETTINGS_PATH));
    _enabled = cfg.get_bool("hints", "enabled", true);
  }
  return _enabled;
}

void StrategyHints::set_enabled(bool on) {
  _enabled = on;
  _enabled_read = true;
  ConfigFile cfg;
  // The file is written from an empty ConfigFile, so this key is its whole content afterwards.
  cfg.set("hints", "enabled", on);
  cfg.save(Paths::user_path(SETTINGS_PATH));  // a failed write keeps the switch for this run
}

// The user's cache wins over the packaged table. With the packaged one _fetched_at stays 0, which
// makes sync treat it as long out of date.
const Dict& StrategyHints::tiers() {
  if (_tiers_read) return _tiers;
  _tiers_read = true;
  const Dict cache = read_json(Paths::user_path(CACHE_PATH));
  if (has_builds(cache)) {
    _tiers = cache["builds"];
    _fetched_at = cache.contains("fetched_at") && cache["fetched_at"].is_number_integer()
                      ? cache["fetched_at"].get<int64_t>()
                      : 0;
    return _tiers;
  }
  const Dict packaged = read_json(Paths::content_path(TIERS_PATH));
  if (has_builds(packaged)) _tiers = packaged["builds"];
  return _tiers;
}

void StrategyHints::sync(std::function<void(bool)> done) {
  // Loads the cache first, because the freshness test below needs its _fetched_at.
  tiers();
  // With a stamp of 1000 the table is fresh up to 4599 and stale from 4600; a stamp of 5000 read
  // at 4000 fails the first test.
  const int64_t now_sec = unix_now();
  // A cache stamped in the future (a clock set back, a hand-edited file) is stale.
  const bool fresh = _fetched_at <= now_sec && now_sec - _fetched_at < REFRESH_SEC;
  if (_syncing || fresh || !_source) {
    if (done) done(false);
    return;
  }
  _syncing = true;
  // The source can answer after this object is gone. The weak pointer is tested before any member
  // is touched, and done is then not called.
  QPointer<StrategyHints> self(this);
  _source->fetch([self, now_sec, done](const Dict& answer) {
    if (!self) return;
    self->_syncing = false;
    // An empty table counts as a failure. _fetched_at keeps its old value, so the next sync asks
    // again instead of waiting an hour.
    if (!has_builds(answer) || answer["builds"].empty()) {
      if (done) done(false);
      return;
    }
    self->_tiers = answer["builds"];
    self->_fetched_at = now_sec;
    Dict cache = Dict::object();
    cache["fetched_at"] = now_sec;
    cache["builds"] = self->_tiers;
    FileIO::write_atomic(Paths::user_path(CACHE_PATH), cache.dump(1, '\t'));  // a failed write is retried next hour
    if (done) done(true);
  });
}

void StrategyHints::load_builds() {
  if (_builds_read) return;
  _builds_read = true;
  const Dict d = read_json(Paths::content_path(STRATEGIES_PATH));
  // The list may be the root array itself or stand under "strategies" in a root object.
  const Dict list = d.is_array() ? d : (d.is_object() && d.contains("strategies") ? d["strategies"] : Dict::array());
  if (!list.is_array()) return;
  for (const Dict& r : list)
    if (r.is_object()) _builds.push_back(r);
}

// A lower rank is stronger: "S" gives 0, "C" gives 3, and an empty tier gives 4.
int StrategyHints::tier_rank(const std::string& tier) {
  static const char* ORDER[] = {"S", "A", "B", "C"};
  for (int i = 0; i < 4; ++i)
    if (tier == ORDER[i]) return i;
  return 4;  // no tier, and tiers outside the table, last
}

std::vector<StrategyHints::Row> StrategyHints::for_card(const std::string& card_id) {
  std::vector<Row> rows;
  if (card_id.empty()) return rows;
  load_builds();
  const Dict& stats = tiers();
  for (const Dict& b : _builds) {
    Row row;
    row.id = dict_str(b, "id", "");
    if (row.id.empty()) continue;
    // A card listed under both core and support counts as core; one in neither list drops the
    // strategy.
    if (holds(b.value("core", Dict::array()), card_id)) row.core = true;
    else if (!holds(b.value("support", Dict::array()), card_id)) continue;
    const I18nManager* i18n = _i18n;
    row.name = i18n ? i18n->t("strategy." + row.id + ".name", Dict::object(), row.id) : row.id;
    const Dict entry = stats.contains(row.id) && stats[row.id].is_object() ? stats[row.id] : Dict::object();
    row.tier = dict_str(entry, "tier", "");
    // A win rate of -1 marks a missing number and sorts below every real rate from 0 up.
    row.win_rate = entry.contains("win_rate") && entry["win_rate"].is_number() ? entry["win_rate"].get<double>() : -1.0;
    rows.push_back(row);
  }
  // Tier decides first, then core before support, then the win rate. An S support row at 0.40
  // comes before an A core row at 0.48, which comes before an A support row at 0.55; full ties
  // keep the file's order.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (tier_rank(a.tier) != tier_rank(b.tier)) return tier_rank(a.tier) < tier_rank(b.tier);
    if (a.core != b.core) return a.core;
    return a.win_rate > b.win_rate;
  });
  return rows;
}
