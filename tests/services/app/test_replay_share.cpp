// Share codes and seats read from pasted text and the page's address, and
// the cache of downloaded replays kept to 50 files by modification time.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "services/app/platform_services.h"
#include "services/app/replay_share.h"

namespace {

TEST(ReplayShareText, CodesAndSeats) {
  struct Case {
    const char* text;
    const char* code;
    int seat;
  } cases[] = {
      {"https://play.example.org/?replay=AB12CD34EF&seat=2", "ab12cd34ef", 2},
      {"  ab12cd34ef  ", "ab12cd34ef", 0},
      {"https://x.org/?replay=ab12cd34efg", "", 0},         // eleven characters
      {"https://x.org/?replay=ab12cd34e", "", 0},           // nine
      {"see ab12cd34ef", "", 0},                            // not at the start, not after replay=
      {"?replay=ab12cd34ef&seat=1234", "ab12cd34ef", 123},  // at most three digits
      {"?replay=ab12cd34ef&SEAT=4", "ab12cd34ef", 0},       // the seat is read from the text as it stands
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplayShare::code_from_text(c.text).toStdString(), c.code) << c.text;
    EXPECT_EQ(ReplayShare::seat_from_text(c.text), c.seat) << c.text;
  }
  EXPECT_EQ(ReplayShare::link_with_seat("https://x.org/?replay=ab12cd34ef", 0), "https://x.org/?replay=ab12cd34ef");
  EXPECT_EQ(ReplayShare::link_with_seat("https://x.org/?replay=ab12cd34ef", 2),
            "https://x.org/?replay=ab12cd34ef&seat=2");
}

class AddressPage : public WebBridge {
 public:
  bool has_function(const QString&) const override { return false; }
  void call(const QString&, bool) override {}
  QString read_json(const QString& name) const override {
    return name == "__quorvalLocation" ? QString(R"({"search": "?replay=ab12cd34ef&seat=3"})") : QString();
  }
};

TEST(ReplayShareText, ThePageLinkIsTakenOnceAndOnlyOnTheWeb) {
  AddressPage page;
  ReplayShare web(nullptr, &page, true);  // the page's link needs no server
  EXPECT_TRUE(web.page_has_link());
  const Dict first = web.page_link();
  EXPECT_EQ(dict_str(first, "code"), "ab12cd34ef");
  EXPECT_EQ(dict_int(first, "seat"), 3);
  EXPECT_TRUE(web.page_link().empty());  // the page still holds it: used once per run
  ReplayShare desktop(nullptr, &page, false);
  EXPECT_FALSE(desktop.page_has_link());
  EXPECT_TRUE(desktop.page_link().empty());
}

TEST(ReplayCacheFiles, TheFiftyFirstPushesOutTheOldest) {
  QTemporaryDir dir;
  ReplayCache cache(dir.filePath("replays"));
  const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
  // Written in one order, aged in another: the oldest by time is m7.
  for (int i = 0; i < ReplayCache::MAX_FILES; ++i) {
    const QString path = cache.store(QString("m%1").arg(i), "bytes");
    ASSERT_FALSE(path.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(base.addSecs(i == 7 ? -100 : i), QFileDevice::FileModificationTime));
  }
  QFile keep(dir.filePath("replays/notes.txt"));  // other files are not the cache's
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  ASSERT_FALSE(cache.store("m50", "new").isEmpty());
  EXPECT_FALSE(QFile::exists(cache.path_for("m7")));
  EXPECT_TRUE(QFile::exists(cache.path_for("m0")));
  EXPECT_EQ(cache.load_cached("m50"), "new");
  EXPECT_TRUE(QFile::exists(dir.filePath("replays/notes.txt")));
  EXPECT_EQ(QDir(dir.filePath("replays")).entryList({"*.qreplay"}, QDir::Files).size(), ReplayCache::MAX_FILES);
}

TEST(ReplayCacheFiles, SlashesBecomeUnderscoresAndMissingFilesReadEmpty) {
  QTemporaryDir dir;
  ReplayCache cache(dir.filePath("replays"));
  EXPECT_EQ(cache.path_for(" a/b\\c "), dir.filePath("replays/a_b_c.qreplay"));
  EXPECT_EQ(cache.path_for(".."), dir.filePath("replays/_.qreplay"));
  EXPECT_TRUE(cache.load_cached("none").isEmpty());
}

}  // namespace
