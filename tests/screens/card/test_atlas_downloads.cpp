// Living-art atlas downloads against the development server's cards_live/
// files: what is fetched, when a failure may be asked again, how many run.
#include <QBuffer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <filesystem>

#include "../../tools/devserver/event_wait.h"
#include "card_test_env.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/task_pool.h"
#include "dev_server.h"
#include "screens/card/atlas_cache.h"
#include "screens/card/atlas_downloads.h"
#include "services/app/clock.h"

namespace {

// A noisy PNG, comfortably over the 1024 bytes an atlas must have.
QByteArray atlas_png() {
  QImage img(48, 32, QImage::Format_RGB32);
  // The fixed seed gives the same bytes on each call, so a test can compare a stored file with a
  // fresh atlas_png(). Random pixels hardly compress: 48 by 32 at three bytes is about 4600 bytes.
  QRandomGenerator rng(7);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rng.generate());
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

}  // namespace

class AtlasDownloadTest : public CardEnv {
 protected:
  void SetUp() override {
    CardEnv::SetUp();
    Paths::set_user_data((user_dir / "user").string());
    ASSERT_TRUE(served.isValid());
    server.set_live_art_dir(served.path());
    // The server has to run before make() is called, because the download base is built from its
    // base_url().
    ASSERT_TRUE(server.start(0, {}));
    window.resize(400, 300);
    window.show();
    cache = std::make_unique<AtlasCache>(*art, frames, pool, false);
    downloads = make(true);
  }
  void TearDown() override {
    // The downloads were built on *cache, so they are destroyed before it.
    downloads.reset();
    cache.reset();
    CardEnv::TearDown();
  }
  // Passing false gives the switched-off downloader that the web build test uses; the base is the
  // test server's either way.
  std::unique_ptr<AtlasDownloads> make(bool enabled) {
    return std::make_unique<AtlasDownloads>(*cache, net, frames, clock, enabled,
                                            AtlasDownloads::live_url("", server.base_url()));
  }
  // Files are served under their plain names. A revision does not change which file answers.
  void serve(const QString& name, const QByteArray& bytes = atlas_png()) {
    ASSERT_TRUE(FileIO::write_atomic((served.path() + "/" + name).toStdString(), bytes.toStdString()));
  }
  QWidget* card(bool shown = true) {
    auto* r = new QWidget(&window);
    r->setGeometry(20, 20, 60, 90);
    r->setVisible(shown);
    return r;
  }
  std::filesystem::path live(const std::string& name) { return user_dir / "user/cards_live" / name; }
  int seen() { return static_cast<int>(server.request_log().size()); }

  QTemporaryDir served;
  DevServer server;
  QNetworkAccessManager net;
  // Time moves only when a test advances it, so the wait after a failure is checked without real
  // delay.
  ManualClock clock{100.0};
  QWidget window;
  FrameClock frames;
  SyncTaskPool pool;
  std::unique_ptr<AtlasCache> cache;
  std::unique_ptr<AtlasDownloads> downloads;
};

TEST(AtlasBase, TheBaseComesFromTheManifestOrTheGameServer) {
  struct Case {
    const char* manifest;
    const char* server;
    const char* base;
  };
  for (const Case& c : std::vector<Case>{
           {"https://cdn.example/game/x/y/z/manifest.json", "http://s", "https://cdn.example/game/x/cards_live/"},
           {"https://cdn.example/x/y/manifest.json", "http://s", "https://cdn.example/cards_live/"},
           {"", "http://127.0.0.1:8000", "http://127.0.0.1:8000/cards_live/"},
           {"", "https://play.example/api/", "https://play.example/api/cards_live/"},
       }) {
    EXPECT_EQ(AtlasDownloads::live_url(c.manifest, c.server), c.base) << c.manifest << " " << c.server;
  }
}

TEST_F(AtlasDownloadTest, AMissingAtlasIsFetchedStoredWholeAndAnnouncedThenLoads) {
  serve("knight.png");  // the revision is a query; the stored file carries it
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  QWidget* rect = card();
  EXPECT_FALSE(cache->start_load("assets/living/knight.png", "3", rect)) << "neither packaged nor downloaded yet";
  downloads->request("assets/living/knight.png", rect, "3");
  // A request takes its slot at once but is sent on a later frame, which is why a frame step
  // follows before the wait.
  EXPECT_EQ(downloads->running(), 1);
  frames.step();
  ASSERT_TRUE(wait_for([&] { return !arrived.isEmpty(); }));
  EXPECT_EQ(server.request_log(), QStringList{"GET /cards_live/knight.png"});
  EXPECT_EQ(arrived[0][0].toString(), "assets/living/knight.png");
  // The stored name comes from the same rule the cache uses, so knight.png with revision 3 is
  // found as knight_3.webp. The bytes are still the PNG that was served.
  const FileReadResult stored = FileIO::read(live("knight_3.webp").string());
  ASSERT_TRUE(stored.ok);
  EXPECT_EQ(QByteArray::fromStdString(stored.data), atlas_png());
  EXPECT_EQ(downloads->running(), 0);
  // The card applies its item again on the announcement: now the cache has it.
  ASSERT_TRUE(cache->start_load("assets/living/knight.png", "3", rect));
  // One frame takes in the finished decode; the second is slack.
  frames.step(2);
  ASSERT_TRUE(cache->atlas("assets/living/knight.png"));
  EXPECT_EQ(cache->atlas("assets/living/knight.png")->size(), QSize(48, 32));
}

TEST_F(AtlasDownloadTest, ShortOrFailedAnswersAreFailuresAskedAgainOnlyAfterAMinute) {
  QJsonObject faults;
  // These bodies sit on either side of the size rule: 1024 bytes fail and 1025 pass. The 503
  // answer has a body of 4000 bytes, showing that size does not rescue a bad status. None is an
  // image, so long.png also shows that a download is judged without decoding it.
  faults["GET /cards_live/short.png"] = QJsonObject{{"status", 200}, {"body", QString(1024, u'x')}};
  faults["GET /cards_live/long.png"] = QJsonObject{{"status", 200}, {"body", QString(1025, u'x')}};
  faults["GET /cards_live/gone.png"] = QJsonObject{{"status", 503}, {"body", QString(4000, u'x')}};
  ASSERT_TRUE(server.set_faults(faults));
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  for (const char* name : {"short.png", "long.png", "gone.png"})
    downloads->request(QStringLiteral("assets/living/") + name, card());
  frames.step();
  ASSERT_TRUE(wait_for([&] { return downloads->running() == 0; }));
  ASSERT_EQ(arrived.count(), 1);
  EXPECT_EQ(arrived[0][0].toString(), "assets/living/long.png") << "more than 1024 bytes is stored";
  EXPECT_FALSE(std::filesystem::exists(live("short.png"))) << "exactly 1024 bytes is a failure";
  EXPECT_FALSE(std::filesystem::exists(live("gone.png")));

  // The failure was noted at clock 100, so this asks at 159 and the next request at 161, one
  // second either side of the minute.
  clock.advance(59.0);
  downloads->request("assets/living/short.png", card());
  EXPECT_EQ(downloads->running(), 0);
  EXPECT_TRUE(downloads->queued_paths().isEmpty()) << "59 s after the failure: refused";
  clock.advance(2.0);
  downloads->request("assets/living/short.png", card());
  EXPECT_EQ(downloads->running(), 1) << "61 s after: asked again";
}

TEST_F(AtlasDownloadTest, AFourthDownloadWaitsForOneOfThreeToEnd) {
  QJsonObject faults;
  for (int i = 0; i < 4; ++i) {
    serve(QStringLiteral("a%1.png").arg(i));
    // The first three answers are held back by the server, which keeps their slots taken while a3
    // waits. a3 itself gets no fault and is answered normally.
    if (i < 3) faults[QStringLiteral("GET /cards_live/a%1.png").arg(i)] = QJsonObject{{"hold", true}};
  }
  ASSERT_TRUE(server.set_faults(faults));
  for (int i = 0; i < 4; ++i) downloads->request(QStringLiteral("assets/living/a%1.png").arg(i), card());
  EXPECT_EQ(downloads->running(), 3);
  EXPECT_EQ(downloads->queued_paths(), QStringList{"assets/living/a3.png"});
  frames.step();
  ASSERT_TRUE(wait_for([&] { return server.held_count() == 3; })) << server.held_count() << " " << seen() << " " << server.request_log().join(",").toStdString();
  EXPECT_EQ(seen(), 3);
  // The spy is made before the answers are released, so that no arrival is missed.
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  server.release_held();
  // The count can rest at three because a3, though it already has a slot, is not sent until the
  // next frame step.
  ASSERT_TRUE(wait_for([&] { return arrived.count() == 3; })) << arrived.count() << " " << downloads->running();
  frames.step();  // the fourth, started on the first completion, is sent
  ASSERT_TRUE(wait_for([&] { return arrived.count() == 4; }));
  EXPECT_EQ(server.request_log().last(), "GET /cards_live/a3.png");
}

TEST_F(AtlasDownloadTest, QueuedPathsWaitForVisibleCardsKeepTheLastRevisionAndDropFreedCards) {
  serve("knight.png");
  QWidget* hidden_a = card(false);
  QWidget* hidden_b = card(false);
  downloads->request("assets/living/knight.png", hidden_a, "1");
  // The later revision replaces the earlier one in the same entry. The cache's own queue does the
  // opposite and keeps the first.
  downloads->request("assets/living/knight.png", hidden_b, "2");
  EXPECT_EQ(downloads->queued_paths(), QStringList{"assets/living/knight.png"});
  EXPECT_EQ(downloads->revision("assets/living/knight.png"), "2");
  QWidget* freed = card(false);
  downloads->request("assets/living/orphan.png", freed);
  // Its entry stays queued for now; an entry whose cards are gone is dropped when the next
  // download is picked.
  delete freed;
  frames.step(10);
  EXPECT_EQ(downloads->running(), 0) << "nothing visible asks";
  // One visible card is enough to start the shared entry, even though hidden_a, which asked first,
  // is still hidden.
  hidden_b->show();
  frames.advance(AtlasDownloads::PUMP_SECONDS);  // the re-check
  EXPECT_EQ(downloads->running(), 1);
  EXPECT_TRUE(downloads->queued_paths().isEmpty()) << "the freed card's path was dropped at the pick";
  frames.step();
  ASSERT_TRUE(wait_for([&] { return downloads->running() == 0; }));
  EXPECT_EQ(server.request_log(), QStringList{"GET /cards_live/knight.png"}) << "one download";
  // The file is stored under the revision that was current when the download began, so revision 1
  // leaves no trace.
  EXPECT_FALSE(std::filesystem::exists(live("knight_1.webp")));
  EXPECT_TRUE(std::filesystem::exists(live("knight_2.webp")));
}

TEST_F(AtlasDownloadTest, WebBuildsAndNamesThatAreNotPlainFetchNothing) {
  serve("knight.png");
  auto web = make(false);
  web->request("assets/living/knight.png", card());
  EXPECT_TRUE(web->queued_paths().isEmpty());
  EXPECT_EQ(web->running(), 0);
  // Each pair fails the plain-name rule in its path or its revision: a parent folder, an empty
  // name, a space, or a revision that would climb out of the folder or add to the query.
  for (const auto& [path, rev] : std::vector<std::pair<QString, QString>>{
           {"assets/living/..", ""}, {"assets/living/knight.png", "../../settings"}, {"assets/x/", ""},
           {"assets/living/kn ight.png", ""}, {"assets/living/knight.png", "1?x=2"}}) {
    downloads->request(path, card(), rev);
    EXPECT_EQ(downloads->running(), 0) << path.toStdString() << " " << rev.toStdString();
  }
  // Frames are stepped so that anything wrongly accepted would have been sent. The folder check
  // then shows that not even an empty cards_live was created.
  frames.step(2);
  EXPECT_TRUE(server.request_log().isEmpty());
  EXPECT_FALSE(std::filesystem::exists(user_dir / "user/cards_live"));
}

// Atlases carry no digest: a base that is neither https nor the loopback
// downloads nothing, and an answer past the cap is cut off, never stored.
TEST_F(AtlasDownloadTest, OnlyASecureOrLoopbackBaseDownloadsAndAnOversizedAtlasIsCut) {
  // Plain http is refused for a remote host, while https is accepted. The test server's own
  // address is plain http too, and passes because it is the loopback.
  for (const auto& [base, enabled] : std::vector<std::pair<QString, bool>>{
           {"http://cdn.example.org/cards_live/", false},
           {"https://cdn.example.org/cards_live/", true},
           {AtlasDownloads::live_url("", server.base_url()), true}}) {
    AtlasDownloads d(*cache, net, frames, clock, true, base);
    EXPECT_EQ(d.enabled(), enabled) << base.toStdString();
  }
  AtlasDownloads plain(*cache, net, frames, clock, true, "http://cdn.example.org/cards_live/");
  // The request is dropped outright rather than queued, so nothing waits for a base that cannot be
  // used.
  plain.request("assets/living/knight.png", card());
  EXPECT_TRUE(plain.queued_paths().isEmpty());
  EXPECT_EQ(plain.running(), 0);

  // The body is 4096 bytes over the cap, so the answer cannot complete within it.
  serve("huge.png", QByteArray(static_cast<int>(AtlasDownloads::MAX_BODY) + 4096, 'x'));
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  downloads->request("assets/living/huge.png", card());
  frames.step();
  // Being cut off must also free the slot; otherwise running() would stay at one and this wait
  // would fail.
  ASSERT_TRUE(wait_for([&] { return downloads->running() == 0; }));
  EXPECT_TRUE(arrived.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(live("huge.png")));
}
