// The stand-in answers each route the way its client expects, plays scripted
// answers in order, holds and closes on request, and logs what it was sent.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>

#include <memory>

#include "../devserver/event_wait.h"
#include "gen_stub.h"

namespace {

// Sends real HTTP requests to a local stub server and checks its built-in and scripted answers,
// its key check, its request log and its pictures. Each test gets a fresh fixture whose SetUp
// starts the stub before a URL is asked of it. post() returns at once with a Reply that the
// network handler fills later; finished() waits for done, so the other fields mean something only
// after it. Handler and test each hold a share of the Reply, so it lives as long as either needs
// it.
struct Reply {
  bool done = false;
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body, content_type;
};

class GenStubTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(stub.start()); }

  // Returns without waiting, so a test can look at a request still under way. An empty key sends
  // no Authorization header at all.
  std::shared_ptr<Reply> post(const char* path, const QByteArray& body, const QByteArray& key = "") {
    QNetworkRequest req(QUrl(stub.url(path)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!key.isEmpty()) req.setRawHeader("Authorization", "Bearer " + key);
    auto out = std::make_shared<Reply>();
    QNetworkReply* r = net.post(req, body);
    QObject::connect(r, &QNetworkReply::finished, r, [r, out] {
      out->done = true;
      // With no HTTP answer the attribute is an invalid variant and toInt() gives 0, which the
      // closed-connection test expects.
      out->status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      out->error = r->error();
      out->body = r->readAll();
      out->content_type = r->header(QNetworkRequest::ContentTypeHeader).toByteArray();
      // The reply is the sender of the signal being handled, so it must not be deleted on the
      // spot.
      r->deleteLater();
    });
    return out;
  }
  // After a timeout the Reply still comes back with its defaults, status 0 and an empty body, so
  // the caller's checks fail without a crash.
  std::shared_ptr<Reply> finished(std::shared_ptr<Reply> r) {
    EXPECT_TRUE(wait_for([&] { return r->done; }));
    return r;
  }

  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  GenStub stub;
  QNetworkAccessManager net;
};

// A missing or undecodable value ends as a null image of size 0 by 0, so a size check also covers
// bad data.
QImage png_of_b64(const QJsonValue& v) { return QImage::fromData(QByteArray::fromBase64(v.toString().toLatin1()), "PNG"); }

TEST_F(GenStubTest, BuiltInAnswersMatchEachService) {
  auto cloud = finished(post(GenStub::CLOUD_IMAGES_PATH, R"({"model":"m","prompt":"a drake"})"));
  EXPECT_EQ(cloud->status, 200);
  EXPECT_EQ(png_of_b64(QJsonDocument::fromJson(cloud->body)["data"][0]["b64_json"]).size(), QSize(1024, 1024));

  auto local = finished(post(GenStub::LOCAL_TXT2IMG_PATH, R"({"prompt":"x","width":832,"height":1216})"));
  EXPECT_EQ(png_of_b64(QJsonDocument::fromJson(local->body)["images"][0]).size(), QSize(832, 1216));

  auto audio = finished(post(GenStub::AUDIO_PATH, R"({"model":"tts-1","input":"hi"})"));
  EXPECT_EQ(audio->content_type, "audio/mpeg");
  EXPECT_TRUE(audio->body.startsWith("ID3"));

  auto tr = finished(post(GenStub::TRANSLATE_PATH, R"({"source":"ru","target":"en","texts":{"card.a.name":"Дракон"}})"));
  EXPECT_EQ(tr->status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(tr->body)["translations"]["card.a.name"].toString(), QString("[en] Дракон"));

  auto missing = finished(post("/nowhere", "{}"));
  EXPECT_EQ(missing->status, 404);
  // The unknown route is logged too, which makes five. The check is fatal because the next lines
  // index the list.
  ASSERT_EQ(stub.requests().size(), 5);
  EXPECT_EQ(stub.requests()[0].path, "/api/v1/images");
  EXPECT_EQ(stub.requests()[1].header("Content-Type"), "application/json");
}

TEST_F(GenStubTest, BadTranslationRequestsAreRefused) {
  // In turn: no JSON at all, no target, and texts given as an array where an object belongs.
  for (const QByteArray& body : {QByteArray("not json"), QByteArray(R"({"texts":{}})"),
                                QByteArray(R"({"target":"en","texts":[1]})")}) {
    auto r = finished(post(GenStub::TRANSLATE_PATH, body));
    EXPECT_EQ(r->status, 400) << body.constData();
    EXPECT_TRUE(QJsonDocument::fromJson(r->body)["error"]["message"].isString());
  }
}

TEST_F(GenStubTest, RequiredKeyGuardsTheKeyedRoutesOnly) {
  stub.set_required_key("k1");
  EXPECT_EQ(finished(post(GenStub::CLOUD_IMAGES_PATH, "{}"))->status, 401);
  EXPECT_EQ(finished(post(GenStub::AUDIO_PATH, "{}", "wrong"))->status, 401);
  EXPECT_EQ(finished(post(GenStub::TRANSLATE_PATH, R"({"target":"en","texts":{}})", "k1"))->status, 200);
  EXPECT_EQ(finished(post(GenStub::LOCAL_TXT2IMG_PATH, R"({"width":64,"height":64})"))->status, 200);
  // Refused requests stay in the log, so index 2 is the third post, the first one with the right
  // key.
  EXPECT_EQ(stub.requests()[2].header("authorization"), "Bearer k1");
}

TEST_F(GenStubTest, ScriptedAnswersPlayInOrderThenTheBuiltInOne) {
  GenStub::Answer first = GenStub::json(500, "boom");
  first.headers.push_back({"X-Extra", "1"});
  stub.script(GenStub::CLOUD_IMAGES_PATH, first);
  stub.script(GenStub::CLOUD_IMAGES_PATH, GenStub::json(401, R"({"error":{"message":"no"}})"));
  auto a = finished(post(GenStub::CLOUD_IMAGES_PATH, "{}"));
  auto b = finished(post(GenStub::CLOUD_IMAGES_PATH, "{}"));
  auto c = finished(post(GenStub::CLOUD_IMAGES_PATH, "{}"));
  EXPECT_EQ(a->status, 500);
  EXPECT_EQ(a->body, "boom");
  EXPECT_EQ(b->status, 401);
  EXPECT_EQ(c->status, 200);
}

TEST_F(GenStubTest, HeldAnswersWaitForReleaseAndClosedOnesFail) {
  GenStub::Answer held = GenStub::json(200, R"({"images":[]})");
  held.hold = true;
  stub.script(GenStub::LOCAL_TXT2IMG_PATH, held);
  auto r = post(GenStub::LOCAL_TXT2IMG_PATH, "{}");
  // Releasing before the request has reached the stub would free nothing, and the answer would
  // then stay held.
  ASSERT_TRUE(wait_for([&] { return stub.held_count() == 1; }));
  EXPECT_FALSE(r->done);
  stub.release_held();
  EXPECT_EQ(finished(r)->body, R"({"images":[]})");

  GenStub::Answer closed;
  closed.close = true;
  // The client may send a request again when its connection closes unanswered, so the count below
  // is only a lower bound.
  closed.repeat = 5;
  stub.script(GenStub::AUDIO_PATH, closed);
  auto c = finished(post(GenStub::AUDIO_PATH, "{}"));
  EXPECT_NE(c->error, QNetworkReply::NoError);
  EXPECT_EQ(c->status, 0);
  EXPECT_GE(stub.requests_to(GenStub::AUDIO_PATH).size(), 1);
}

TEST_F(GenStubTest, PicturesFollowThePromptAndAreCalm) {
  const QImage a = QImage::fromData(GenStub::picture_png(64, 96, "one"), "PNG");
  const QImage b = QImage::fromData(GenStub::picture_png(64, 96, "two"), "PNG");
  ASSERT_EQ(a.size(), QSize(64, 96));
  EXPECT_NE(a, b);
  // No pixel is a vivid, saturated one: the local image client's noise check
  // must never refuse a stand-in picture.
  for (int y = 0; y < a.height(); y += 7)
    for (int x = 0; x < a.width(); x += 7) {
      const QColor c = a.pixelColor(x, y);
      // The gap between the strongest and weakest channel is 0 for grey and 1 for pure red. Steps
      // of 7 sample 10 columns by 14 rows, 140 pixels.
      const double hi = std::max({c.redF(), c.greenF(), c.blueF()}), lo = std::min({c.redF(), c.greenF(), c.blueF()});
      EXPECT_LE(hi - lo, 0.45);
    }
}

}  // namespace
