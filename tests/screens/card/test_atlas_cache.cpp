// The living-art atlas cache: which loads begin (on screen, newest first,
// three at a time), what stays in memory, and downloaded files that do not
// decode.
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "card_test_env.h"
#include "core/paths.h"
#include "core/task_pool.h"
#include "screens/card/atlas_cache.h"
#include "services/match/task_pool.h"

namespace {

// A failed ASSERT_TRUE returns from this helper alone, so a caller carries on without the picture
// and fails later, at its first check that needs the file.
void write_png(const std::filesystem::path& path, QSize size = QSize(16, 10)) {
  std::filesystem::create_directories(path.parent_path());
  QImage img(size, QImage::Format_RGB32);  // three channels: the cache makes four
  img.fill(Qt::darkCyan);
  ASSERT_TRUE(img.save(QString::fromStdString(path.string()), "PNG"));
}

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before a test can ask for it.
void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

QString atlas_path(int i) { return QStringLiteral("assets/living/a%1.png").arg(i); }

}  // namespace

class AtlasCacheTest : public CardEnv {
 protected:
  void SetUp() override {
    CardEnv::SetUp();
    content_dir = user_dir / "content";
    Paths::set_content(content_dir.string());
    Paths::set_user_data((user_dir / "user").string());
    window.resize(600, 400);
    // Qt reports a child of a hidden parent as not visible, so without this no card rectangle
    // could count as on screen and loads would wait in the queue.
    window.show();
    cache = std::make_unique<AtlasCache>(*art, frames, pool, false);
  }
  void TearDown() override {
    // The cache was built on *art, which comes from the base fixture, so it is destroyed before
    // CardEnv::TearDown runs.
    cache.reset();
    // The content path is set through a static call and outlives the fixture. Left alone, it would
    // point later tests at this test's folder.
    Paths::set_content(QUORVAL_CONTENT);
    CardEnv::TearDown();
  }
  // A packaged atlas and an on-screen (or hidden) card rectangle asking for it.
  QWidget* rect_for(int i, bool shown = true) {
    write_png(content_dir / atlas_path(i).toStdString());
    auto* r = new QWidget(&window);
    // Ten rectangles fill a row at 20 px steps. Index 30, the highest used, lands at x 10, y 70,
    // still well inside the 600 by 400 window.
    r->setGeometry(10 + (i % 10) * 20, 10 + (i / 10) * 20, 15, 15);
    r->setVisible(shown);
    return r;
  }
  std::filesystem::path live(const std::string& name) { return user_dir / "user/cards_live" / name; }

  std::filesystem::path content_dir;
  QWidget window;
  FrameClock frames;
  SyncTaskPool pool;
  std::unique_ptr<AtlasCache> cache;
};

TEST(AtlasNames, CacheNameKeepsThePlainNameOrMakesARevisionedWebp) {
  struct Case {
    const char* path;
    const char* rev;
    const char* name;
  };
  // An empty revision keeps the file name as it is. Otherwise the extension gives way to the
  // revision and .webp: knight.png with revision 3 becomes knight_3.webp. A name or revision that
  // is refused yields an empty string.
  for (const Case& c : std::vector<Case>{
           {"assets/living/knight.png", "", "knight.png"},
           {"assets/living/knight.png", "3", "knight_3.webp"},
           {"assets/living/knight.webp", "r-2.1", "knight_r-2.1.webp"},
           {"knight", "7", "knight_7.webp"},
           // Names that are not plain would leave the folder or mean nothing.
           {"assets/living/..", "", ""},
           {"assets/living/", "", ""},
           {"assets/living/knight.png", "../../x", ""},
           {"assets/living/knight.png", "a/b", ""},
           {"assets/living/kn ight.png", "", ""},
           {"assets/living/knight.png", "..", ""},
           {"assets/living/kn\xc3\xa9.png", "", ""},
       }) {
    EXPECT_EQ(AtlasCache::cache_name(QString::fromUtf8(c.path), QString::fromUtf8(c.rev)), c.name)
        << c.path << " " << c.rev;
  }
  // The lookups refuse in the same way, with an empty string, when a path climbs out through ".."
  // or is absolute.
  EXPECT_EQ(AtlasCache::live_file("x/../..", ""), "");
  EXPECT_EQ(AtlasCache::packaged_file("../outside.png"), "");
  EXPECT_EQ(AtlasCache::packaged_file("/etc/passwd"), "");
}

TEST_F(AtlasCacheTest, OnlyOnScreenEntriesLoadThreeAtATimeNewestFirst) {
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  std::vector<QWidget*> rects;
  for (int i = 0; i < 5; ++i) {
    // The cards start hidden so that five entries are waiting before one may begin. Shown at once,
    // the first three requests would take the slots and the newest-first order could not be seen.
    rects.push_back(rect_for(i, false));
    // True means the request was accepted; the load itself may still be waiting.
    EXPECT_TRUE(cache->start_load(atlas_path(i), "", rects.back()));
  }
  EXPECT_EQ(cache->running_loads(), 0) << "nothing on screen: nothing loads";
  EXPECT_EQ(cache->queued(), 5);
  EXPECT_TRUE(cache->polling());
  for (QWidget* r : rects) r->show();
  frames.step(AtlasCache::RECHECK_FRAMES - 1);
  EXPECT_EQ(cache->running_loads(), 0) << "waiting entries are looked at every 6 frames";
  frames.step();
  EXPECT_EQ(cache->running_loads(), 3);
  // Entries a0 to a4 wait in order of age, so the newest three, a4, a3 and a2, began. The list
  // runs from oldest to newest.
  EXPECT_EQ(cache->queued_paths(), QStringList({atlas_path(0), atlas_path(1)})) << "the three newest began";
  // One finished load per frame; each finish lets the newest waiting one begin.
  frames.step();
  ASSERT_EQ(arrived.count(), 1);
  EXPECT_EQ(cache->queued_paths(), QStringList({atlas_path(0)}));
  // One load finished and a1 took its slot, so the count is back at three with a0 alone still
  // waiting.
  EXPECT_EQ(cache->running_loads(), 3);
  frames.step(10);
  EXPECT_EQ(arrived.count(), 5);
  EXPECT_FALSE(cache->polling()) << "the poll ends with the last load";
  EXPECT_TRUE(cache->atlas(atlas_path(4)));
  EXPECT_EQ(cache->atlas(atlas_path(4))->format(), QImage::Format_RGBA8888);
}

TEST_F(AtlasCacheTest, RequestsThatFindNothingRunningOrFreedAddNothing) {
  // rect_for(0) writes a0.png, not none.png, so there is no file to load. The false result tells
  // the caller so, and no poll starts.
  EXPECT_FALSE(cache->start_load("assets/living/none.png", "", rect_for(0)));
  EXPECT_FALSE(cache->polling());

  QWidget* shown = rect_for(1);
  ASSERT_TRUE(cache->start_load(atlas_path(1), "", shown));
  ASSERT_EQ(cache->running_loads(), 1);
  EXPECT_TRUE(cache->start_load(atlas_path(1), "", rect_for(2)));
  EXPECT_EQ(cache->running_loads(), 1);
  EXPECT_EQ(cache->queued(), 0) << "a running load takes no second entry";

  QWidget* gone = rect_for(3, false);
  ASSERT_TRUE(cache->start_load(atlas_path(3), "", gone));
  delete gone;
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  // Twelve frames cover two of the six-frame re-checks, so the entry of the deleted card has had
  // its chance to begin.
  frames.step(12);
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_EQ(arrived[0][0].toString(), atlas_path(1));
  EXPECT_FALSE(cache->atlas(atlas_path(3))) << "an entry whose cards are all gone never loads";
  EXPECT_EQ(cache->queued(), 0);
}

TEST_F(AtlasCacheTest, ASecondRequestWhileQueuedKeepsOneEntryWithTheFirstRevision) {
  // The two revisions differ in whether they decode. Loading revision 1 announces an atlas;
  // loading revision 2 would announce nothing and delete knight_2.webp. The last two checks
  // therefore tell which one was used.
  write_png(live("knight_1.webp"));
  write_bytes(live("knight_2.webp"), "not an image");
  QWidget* a = new QWidget(&window);
  QWidget* b = new QWidget(&window);
  a->hide();
  b->setGeometry(0, 0, 10, 10);
  b->hide();
  ASSERT_TRUE(cache->start_load("assets/living/knight.png", "1", a));
  ASSERT_TRUE(cache->start_load("assets/living/knight.png", "2", b));
  EXPECT_EQ(cache->queued(), 1);
  // The entry has to outlive its first card, because b joined it with the second request.
  delete a;
  b->show();  // only the second rectangle is left, and it is on screen
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  frames.step(12);
  EXPECT_EQ(arrived.count(), 1) << "loaded for the second rectangle with the first revision";
  EXPECT_TRUE(std::filesystem::exists(live("knight_2.webp")));
}

TEST_F(AtlasCacheTest, ADownloadThatDoesNotDecodeIsDeletedAPackagedOneIsKept) {
  write_bytes(live("broken_5.webp"), std::string(2048, 'x'));
  write_bytes(content_dir / "assets/living/bad.png", "not a png");
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  ASSERT_TRUE(cache->start_load("assets/living/broken.png", "5", rect_for(1)));
  ASSERT_TRUE(cache->start_load("assets/living/bad.png", "", rect_for(2)));
  // Finished loads are taken one per frame, so four frames are enough for both to end.
  frames.step(4);
  EXPECT_EQ(arrived.count(), 0);
  EXPECT_FALSE(std::filesystem::exists(live("broken_5.webp")));
  EXPECT_TRUE(std::filesystem::exists(content_dir / "assets/living/bad.png"));
  // With the broken file deleted and no packaged broken.png to fall back on, the cache has nothing
  // to load. Had the file stayed, this call would accept it again and a new download would never
  // be requested.
  EXPECT_FALSE(cache->start_load("assets/living/broken.png", "5", rect_for(3))) << "gone: a download is asked next";
}

TEST_F(AtlasCacheTest, AtlasesOnScreenStayBeyondTheLimitAndOffScreenOnesLeaveOldestFirst) {
  std::vector<QWidget*> rects;
  // These copies count as holders of the atlas. An off-screen atlas that is still held leaves with
  // a release signal for its card, while an unheld one leaves silently.
  std::vector<AtlasTexture> materials;  // what the cards' materials hold
  QSignalSpy released(cache.get(), &AtlasCache::atlas_released);
  for (int i = 0; i < 30; ++i) {
    rects.push_back(rect_for(i));
    ASSERT_TRUE(cache->start_load(atlas_path(i), "", rects.back()));
    frames.step(2);
    ASSERT_TRUE(cache->atlas(atlas_path(i))) << i;
    // The user list ties an atlas to its cards, and their visibility is what keeps it past the
    // limit of 24.
    cache->add_user(atlas_path(i), rects.back());
    materials.push_back(cache->atlas(atlas_path(i)));
  }
  EXPECT_EQ(cache->use_order().size(), 30) << "all thirty are on screen";
  EXPECT_EQ(released.count(), 0);

  // Cards 0 to 9 leave the screen; card 1's atlas is no longer held by anything.
  for (int i = 0; i < 10; ++i) rects[static_cast<size_t>(i)]->hide();
  materials[1].reset();
  // This load makes 31 atlases against a limit of 24, so seven must go. The oldest off-screen ones
  // are 0 to 6; cards 7 to 9 are hidden too but stay, because the limit is met by then.
  ASSERT_TRUE(cache->start_load(atlas_path(30), "", rect_for(30)));
  frames.step(2);
  const QStringList order = cache->use_order();
  EXPECT_EQ(order.size(), 24);
  EXPECT_FALSE(order.contains(atlas_path(0)));
  EXPECT_FALSE(order.contains(atlas_path(1))) << "unheld: dropped though its user list names a card";
  EXPECT_TRUE(order.contains(atlas_path(7)));
  EXPECT_TRUE(order.contains(atlas_path(10))) << "on screen: kept";
  EXPECT_EQ(order.back(), atlas_path(30));
  ASSERT_EQ(released.count(), 6) << "held, off screen: released from cards 0 and 2 to 6";
  // The signal names the card first and the path second, so that the card can let go of its copy.
  EXPECT_EQ(released[0][0].value<QWidget*>(), rects[0]);
  EXPECT_EQ(released[0][1].toString(), atlas_path(0));
}

TEST_F(AtlasCacheTest, MobileKeepsTenAndTheQueueHoldsAtMost512) {
  AtlasCache phone(*art, frames, pool, true);
  EXPECT_EQ(phone.limit(), 10);
  // No add_user call is made and no copy is kept, so visible rectangles do not protect these
  // atlases. Twelve loads against a limit of ten push out a0 and a1, leaving a2 at the front.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(phone.start_load(atlas_path(i), "", rect_for(i)));
    frames.step(2);
  }
  EXPECT_EQ(phone.use_order().size(), 10) << "nothing holds them: the oldest leave";
  EXPECT_EQ(phone.use_order().front(), atlas_path(2));

  write_png(content_dir / "assets/living/q.png");
  QWidget hidden;  // never shown: its entries wait
  // The inclusive bound queues one entry more than QUEUE_MAX, which pushes out dl/0/q.png.
  for (int i = 0; i <= AtlasCache::QUEUE_MAX; ++i) {
    // A request needs an existing file to be accepted. Path dl/5/q.png with revision 5 looks for
    // q_5.webp. The content does not matter, since a hidden card's entry is not decoded.
    write_bytes(live(QStringLiteral("q_%1.webp").arg(i).toStdString()), "x");
    ASSERT_TRUE(cache->start_load(QStringLiteral("dl/%1/q.png").arg(i), QString::number(i), &hidden));
  }
  EXPECT_EQ(cache->queued(), AtlasCache::QUEUE_MAX);
  EXPECT_EQ(cache->queued_paths().front(), "dl/1/q.png") << "the oldest entry left";
}

TEST_F(AtlasCacheTest, InsideAScrollAreaOnlyTheVisiblePartCounts) {
  auto* area = new QScrollArea(&window);
  area->setGeometry(0, 0, 200, 200);
  auto* content = new QWidget;
  content->resize(180, 2000);
  auto* near = new QWidget(content);
  near->setGeometry(0, 150, 50, 80);  // partly inside the 200 px viewport
  auto* far = new QWidget(content);
  far->setGeometry(0, 1500, 50, 80);
  area->setWidget(content);
  area->show();
  EXPECT_TRUE(AtlasCache::on_screen(near));
  EXPECT_FALSE(AtlasCache::on_screen(far)) << "inside the window but scrolled out of the area";

  write_png(content_dir / atlas_path(1).toStdString());
  ASSERT_TRUE(cache->start_load(atlas_path(1), "", far));
  frames.step(12);
  EXPECT_EQ(cache->running_loads(), 0);
  EXPECT_EQ(cache->queued(), 1) << "waits while scrolled out";
  // The viewport now shows roughly 1450 to 1650 of the content, which covers far at 1500 to 1580
  // and leaves near, at 150 to 230, above it.
  area->verticalScrollBar()->setValue(1450);
  EXPECT_TRUE(AtlasCache::on_screen(far));
  // Up to six frames pass before the waiting entry is looked at again, and one more takes in the
  // finished load.
  frames.step(AtlasCache::RECHECK_FRAMES + 1);
  EXPECT_TRUE(cache->atlas(atlas_path(1)));
  EXPECT_FALSE(AtlasCache::on_screen(near));
}

TEST_F(AtlasCacheTest, DecodingRunsOnTheWorkerPool) {
  // Declared before the cache that uses it, so the cache is destroyed first, while its pool still
  // exists.
  ThreadTaskPool threads(4, false);
  AtlasCache threaded(*art, frames, threads, false);
  QSignalSpy arrived(art.get(), &ArtManager::card_atlas_arrived);
  ASSERT_TRUE(threaded.start_load(atlas_path(1), "", rect_for(1)));
  // The main thread only polls; it never waits on the running decode.
  for (int i = 0; i < 100000 && arrived.isEmpty(); ++i) {
    frames.step();
    QThread::yieldCurrentThread();
  }
  ASSERT_EQ(arrived.count(), 1);
  EXPECT_EQ(threaded.atlas(atlas_path(1))->size(), QSize(16, 10));
}
