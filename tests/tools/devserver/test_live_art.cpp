// The development server's living-art atlases: the files of --live-art DIR
// under any path that ends in /cards_live/, plain names only, faults per file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "http_raw.h"

// Starts one server without a directory and a second with it, over the same 2000-byte file, so the
// 404 of the first can only come from the missing set_live_art_dir call.
TEST(LiveArt, FilesAreServedUnderAnyCardsLivePathAndOnlyByPlainName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile f(dir.path() + "/knight.png");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(2000, 'k'));
  f.close();
  DevServer off;
  ASSERT_TRUE(off.start(0, {}));
  EXPECT_EQ(raw(off, "GET", "/cards_live/knight.png").code, 404) << "no --live-art: nothing served";

  DevServer srv;
  srv.set_live_art_dir(dir.path());
  ASSERT_TRUE(srv.start(0, {}));
  struct Case {
    const char* path;
    int code;
  };
  // The second path adds a prefix and a query and still finds the file. An encoded slash, an empty
  // name and a subdirectory each give the same 404 as a file that is missing.
  for (const Case& c : std::vector<Case>{{"/cards_live/knight.png", 200},
                                         {"/game/v2/cards_live/knight.png?v=3", 200},
                                         {"/cards_live/missing.png", 404},
                                         {"/cards_live/..%2Fsecret", 404},
                                         {"/cards_live/", 404},
                                         {"/cards_live/sub/knight.png", 404}}) {
    const Raw r = raw(srv, "GET", c.path);
    EXPECT_EQ(r.code, c.code) << c.path;
    if (c.code == 200) {
      EXPECT_EQ(r.text, QByteArray(2000, 'k')) << c.path;
    }
  }
  // The key is the method and the whole path, so a fault set for /x/cards_live/ leaves
  // /cards_live/ answering 200.
  ASSERT_TRUE(srv.set_faults(QJsonObject{{"GET /x/cards_live/knight.png", QJsonObject{{"status", 503}}}}));
  EXPECT_EQ(raw(srv, "GET", "/x/cards_live/knight.png").code, 503) << "a fault for one file";
  EXPECT_EQ(raw(srv, "GET", "/cards_live/knight.png").code, 200) << "the same file elsewhere is untouched";
}
