// Strategy hints: the packaged fallback, the cache and its hourly refresh
// against a stub of the game server on the loopback, and the order of a
// card's strategies.
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

#include "core/file_io.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "services/app/services.h"
#include "services/app/strategy_hints.h"

namespace {

// Answers every GET with one JSON body and counts the requests.
class StatsStub : public QObject {
 public:
  // Port 0 lets the system pick a free port, so url() has a real port number only after this
  // listen.
  explicit StatsStub(std::string body) : _body(std::move(body)) {
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = _server.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          const QByteArray request = s->readAll();
          if (!request.contains("\r\n\r\n")) return;
          ++requests;
          // The second word of the request line is the path: "GET /api/stats/strategies HTTP/1.1"
          // splits into the method, the path and the protocol version.
          last_path = request.split(' ').value(1).toStdString();
          const QByteArray body = QByteArray::fromStdString(_body);
          s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body);
          // disconnectFromHost closes after the pending bytes are written, so the body is not cut
          // short, and the close matches the Connection header sent above.
          s->disconnectFromHost();
        });
      }
    });
  }
  QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/api").arg(_server.serverPort())); }
  int requests = 0;
  std::string last_path;
  std::string _body;

 private:
  QTcpServer _server;
};

// Runs one sync to its end (bounded: the stub answers at once).
bool sync_now(StrategyHints& hints) {
  bool result = false, finished = false;
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  // The callback may run before sync returns, for instance when no request is needed. Calling quit
  // on a loop that is not yet running has no effect, which is why the finished flag decides below
  // whether to enter the loop at all.
  hints.sync([&](bool taken) {
    result = taken;
    finished = true;
    loop.quit();
  });
  if (!finished) {
    guard.start(5000);
    loop.exec();
  }
  EXPECT_TRUE(finished) << "the sync never ended";
  return result;
}

// Uses the same strategy id as write_cache with another tier, so the tier alone tells which source
// is being served: S from the server, C from the cache.
const char* LIVE = R"({"builds": {"humans_shield_wall": {"tier": "S", "win_rate": 0.61, "games": 40, "source": "live"}}})";

}  // namespace

class Hints : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(dir.path().toStdString());
  }
  void TearDown() override {
    Paths::set_user_data("");
    Paths::set_content("");
  }
  // Writes a whole cache file whose stamp the caller chooses, in the same seconds as the now
  // member. It has to run before the StrategyHints object that is meant to read it is built.
  void write_cache(int64_t fetched_at) {
    ASSERT_TRUE(FileIO::write_atomic(Paths::user_path(StrategyHints::CACHE_PATH),
                                     R"({"fetched_at": )" + std::to_string(fetched_at) +
                                         R"(, "builds": {"humans_shield_wall": {"tier": "C"}}})"));
  }
  QTemporaryDir dir;
  // The clock handed to the hints through their now hook. Being fixed, it makes the age of a cache
  // exact to the second, which the case of exactly an hour depends on.
  int64_t now = 1'800'000'000;
};

TEST_F(Hints, TheCacheIsAskedAgainOnlyAfterAnHourAndAFutureStampIsStale) {
  StatsStub stub(LIVE);
  HttpStrategyStatsSource source(stub.url());
  struct Case {
    const char* what;
    int64_t age;  // now - fetched_at
    bool asks;
  };
  // The stamp is now minus the age, so -86400 puts it 86400 seconds ahead of the clock. An age of
  // 3600 asks, so the limit itself counts as stale; 1800 does not.
  for (const Case& c : {Case{"30 minutes old", 1800, false}, Case{"2 hours old", 7200, true},
                        Case{"stamped in the future", -86400, true}, Case{"exactly an hour", 3600, true}}) {
    write_cache(now - c.age);
    StrategyHints hints;
    hints.now = [this] { return now; };
    hints.set_source(&source);
    // One stub serves all four cases and its counter keeps growing, so the difference is checked
    // instead of the total.
    const int before = stub.requests;
    // The callback gets true when new statistics were taken. The stub's answer is a good one, so
    // here asking and taking come to the same thing.
    EXPECT_EQ(sync_now(hints), c.asks) << c.what;
    EXPECT_EQ(stub.requests - before, c.asks ? 1 : 0) << c.what;
    if (c.asks) {
      EXPECT_EQ(stub.last_path, "/api/stats/strategies");
      EXPECT_EQ(hints.fetched_at(), now) << c.what;
      EXPECT_EQ(dict_str(hints.tiers()["humans_shield_wall"], "tier"), "S") << c.what;
    }
  }
  // The cache written by the last refresh is read by the next run and holds.
  StrategyHints next;
  // This object shares only the cache file with the ones before it. The last case refreshed at
  // now, so the cache is 10 seconds old and must hold without a request.
  next.now = [this] { return now + 10; };
  next.set_source(&source);
  EXPECT_EQ(next.fetched_at(), now);
  const int before = stub.requests;
  EXPECT_FALSE(sync_now(next));
  EXPECT_EQ(stub.requests, before);
}

TEST_F(Hints, AnEmptyAnswerKeepsTheOldStatisticsAndTheCache) {
  StatsStub stub(R"({"builds": {}})");
  HttpStrategyStatsSource source(stub.url());
  // Two hours old, so the sync does ask; the false result then comes from the empty builds in the
  // answer and not from a fresh cache.
  write_cache(now - 7200);
  const std::string cache_before = FileIO::read(Paths::user_path(StrategyHints::CACHE_PATH)).data;
  StrategyHints hints;
  hints.now = [this] { return now; };
  hints.set_source(&source);
  EXPECT_FALSE(sync_now(hints));
  EXPECT_EQ(stub.requests, 1);
  EXPECT_EQ(dict_str(hints.tiers()["humans_shield_wall"], "tier"), "C");
  EXPECT_EQ(hints.fetched_at(), now - 7200) << "the next call asks again";
  // The whole text is compared, so rewriting the stamp alone would fail as well.
  EXPECT_EQ(FileIO::read(Paths::user_path(StrategyHints::CACHE_PATH)).data, cache_before);

  // A server that is not there changes nothing either.
  HttpStrategyStatsSource nowhere(QUrl("http://127.0.0.1:1"));
  // The stamp is still two hours old after the refused answer, so this sync is due to ask again
  // and meets a connection that fails.
  hints.set_source(&nowhere);
  EXPECT_FALSE(sync_now(hints));
  EXPECT_EQ(dict_str(hints.tiers()["humans_shield_wall"], "tier"), "C");
}

TEST_F(Hints, WithoutACacheThePackagedTableServesAndTheFirstSyncAsks) {
  StrategyHints hints;
  hints.now = [this] { return now; };
  // Without a cache the stamp is 0, which is far more than an hour before the clock, so the first
  // sync finds the statistics stale.
  EXPECT_EQ(hints.fetched_at(), 0);
  const bool packaged = FileIO::exists(Paths::content_path(StrategyHints::TIERS_PATH));
  // The packaged table may be absent, so the check follows whether the file exists: rows with it,
  // none without it.
  EXPECT_EQ(hints.tiers().empty(), !packaged);
  StatsStub stub(LIVE);
  HttpStrategyStatsSource source(stub.url());
  hints.set_source(&source);
  EXPECT_TRUE(sync_now(hints));
  EXPECT_EQ(stub.requests, 1);
}

TEST_F(Hints, RowsGoByTierThenCoreThenWinRate) {
  // The stamp of 1 makes the cache very old, yet it is served: age matters to sync, which this
  // test does not call.
  ASSERT_TRUE(FileIO::write_atomic(
      Paths::user_path(StrategyHints::CACHE_PATH),
      R"({"fetched_at": 1, "builds": {"humans_shield_wall": {"tier": "B", "win_rate": 0.7}}})"));
  StrategyHints hints;
  hints.now = [this] { return now; };
  // card_hum_militia is core in humans_shield_wall; the other strategies that hold it have no tier.
  const auto rows = hints.for_card("card_hum_militia");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().id, "humans_shield_wall");
  EXPECT_EQ(rows.front().tier, "B");
  EXPECT_TRUE(rows.front().core);
  // Checking neighbours is enough to prove the whole order. The tier rank never falls from one row
  // to the next, and inside one tier and core group the win rate never rises.
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LE(StrategyHints::tier_rank(rows[i - 1].tier), StrategyHints::tier_rank(rows[i].tier));
    if (rows[i - 1].tier == rows[i].tier && rows[i - 1].core == rows[i].core) {
      EXPECT_GE(rows[i - 1].win_rate, rows[i].win_rate);
    }
    if (rows[i - 1].tier == rows[i].tier) {
      // The one pair this forbids is a row that is not core followed by a core row of the same
      // tier.
      EXPECT_TRUE(rows[i - 1].core || !rows[i].core);
    }
  }
  EXPECT_TRUE(hints.for_card("card_nobody_uses").empty());
  EXPECT_TRUE(hints.for_card("").empty());
}

TEST_F(Hints, EveryPackagedStrategyIsShownByItsNameInBothLanguages) {
  I18nSetup setup = Services::packaged_i18n_setup();
  // Keeps the language switches of this test away from a settings file outside the temporary
  // folder.
  setup.settings_path = Paths::user_path("settings.cfg");
  setup.system_locale = SystemLocale::from_name("en_US");
  I18nManager i18n(setup);
  StrategyHints hints;
  hints.set_texts(&i18n);
  // One card per packaged strategy, so every strategy gives a row.
  const Dict list = Dict::parse(FileIO::read(Paths::content_path(StrategyHints::STRATEGIES_PATH)).data)["strategies"];
  ASSERT_FALSE(list.empty());
  std::map<std::string, std::string> english;
  // English has to come first: its round fills the map the Russian round compares with. The other
  // way round, the lookup would give an empty name and the check would prove nothing.
  for (const std::string lang : {"en", "ru"}) {
    i18n.switch_language(lang, false);
    for (const Dict& strategy : list) {
      const std::string id = strategy["id"];
      // A strategy without core cards is looked up by its first support card, so it must list at
      // least one.
      const std::string card = strategy["core"].empty() ? strategy["support"][0] : strategy["core"][0];
      bool found = false;
      for (const StrategyHints::Row& row : hints.for_card(card)) {
        if (row.id != id) continue;
        found = true;
        EXPECT_FALSE(row.name.empty()) << lang << " " << id;
        EXPECT_NE(row.name, id) << lang << ": the strategy is shown by its raw id";
        EXPECT_EQ(row.name, i18n.get_text_in(lang, "strategy." + id + ".name"));
        if (lang == "en") english[id] = row.name;
        else EXPECT_NE(row.name, english[id]) << id << " has no Russian name";
      }
      EXPECT_TRUE(found) << id << " is missing from the hints of " << card;
    }
  }
}

TEST_F(Hints, TheSwitchIsOnWithoutAFileAndStaysOffOnceTurnedOff) {
  StrategyHints first;
  EXPECT_TRUE(first.enabled());
  first.set_enabled(false);
  EXPECT_FALSE(first.enabled());
  // A second object knows of the switch only through the settings file, so this proves that it was
  // written.
  StrategyHints later;
  EXPECT_FALSE(later.enabled());
  const std::string text = FileIO::read(Paths::user_path(StrategyHints::SETTINGS_PATH)).data;
  EXPECT_NE(text.find("[hints]"), std::string::npos) << text;
}

// Statistics nested past the limit, in the cache or in the server's answer,
// once took the game down as they were copied: now they are not statistics.
TEST_F(Hints, DeepStatisticsInTheCacheOrTheAnswerAreIgnored) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The brackets are balanced and the JSON is well formed, so a refusal comes from the depth and
  // not from a syntax error.
  const std::string deep_stats = R"({"builds": {"humans_shield_wall": {"tier": "A", "x": )" + deep + "}}}";
  ASSERT_TRUE(FileIO::write_atomic(Paths::user_path(StrategyHints::CACHE_PATH),
                                   R"({"fetched_at": 1, )" + deep_stats.substr(1)));
  StrategyHints hints;
  hints.now = [this] { return now; };
  // The file says 1, so a 0 shows that the stamp is dropped together with the statistics.
  EXPECT_EQ(hints.fetched_at(), 0);  // the cache is not read; the packaged table serves
  EXPECT_NE(dict_str(dict::get(hints.tiers(), "humans_shield_wall"), "tier"), "A");
  const Dict packaged = hints.tiers();

  StatsStub stub(deep_stats);
  // Makes sure that the answer fits the size limit; otherwise the refusal below could come from
  // its length and say nothing about nesting.
  ASSERT_LE(deep_stats.size(), static_cast<size_t>(HttpStrategyStatsSource::MAX_BYTES));
  HttpStrategyStatsSource source(stub.url());
  hints.set_source(&source);
  EXPECT_FALSE(sync_now(hints));
  EXPECT_EQ(stub.requests, 1);
  EXPECT_EQ(hints.tiers(), packaged);
}
