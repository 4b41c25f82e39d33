// The generation service against the stand-in: which back end is asked, what
// is sent (and which key goes where), how answers become picture and sound
// bytes, and what each failure reports.
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

#include "core/log.h"
#include "gen_test_support.h"

namespace {

QByteArray encoded(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, format);
  return out;
}

// One muted colour is enough for a valid picture. The colour matters: the magenta fill in the
// local test is refused as decoder noise, this one is not.
QImage calm(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(80, 90, 100));
  return img;
}

// Wraps one entry the way the cloud service answers: an object whose data array has a single
// member.
QByteArray data_answer(const QJsonObject& entry) {
  return QJsonDocument(QJsonObject{{"data", QJsonArray{entry}}}).toJson(QJsonDocument::Compact);
}

// done tells a request that is still running from one that ended without a picture, which an empty
// image alone could not do.
struct ImageResult {
  bool done = false;
  std::optional<QImage> image;
};

// The generator and its spies are members, so each test starts with default settings and empty
// signal lists. Members are built in the order written: the spies need a finished gen, and gen
// needs the network manager of the base class.
class GeneratorTest : public GenFixture {
 protected:
  void SetUp() override {
    GenFixture::SetUp();
    point_at_stub(gen);
    gen.sd_checkpoint = "";
  }
  std::shared_ptr<ImageResult> image(const QString& prompt, const QString& path, int w = 512, int h = 768) {
    // The result is shared with the callback, so it stays alive for a callback that comes after
    // the wait has given up.
    auto r = std::make_shared<ImageResult>();
    gen.generate_image(prompt, path, [r](std::optional<QImage> img) {
      r->done = true;
      r->image = img;
    }, w, h);
    // Runs the event loop until the callback has come; the request cannot progress without it. On
    // failure the test goes on, with image left empty.
    EXPECT_TRUE(wait_for([&] { return r->done; }));
    return r;
  }
  // Gives the sound, or nothing if the generator reported a failure. The path is relative to the
  // user folder, as it is for pictures.
  std::optional<GeneratedAudio> audio(const QString& prompt, bool voice, const QString& path) {
    bool done = false;
    std::optional<GeneratedAudio> out;
    gen.generate_audio(prompt, voice, path, [&](std::optional<GeneratedAudio> a) {
      done = true;
      out = a;
    });
    EXPECT_TRUE(wait_for([&] { return done; }));
    return out;
  }
  QStringList failures() const {
    QStringList out;
    // The first argument of generation_failed is the message. Messages come in the order they were
    // emitted, so comparing the whole list also checks their number.
    for (const auto& args : failed) out << args.at(0).toString();
    return out;
  }

  LogCapture log;
  AIGenerator gen{net};
  QSignalSpy failed{&gen, &AIGenerator::generation_failed};
  QSignalSpy fallback{&gen, &AIGenerator::generation_fallback};
  QSignalSpy generated{&gen, &AIGenerator::image_generated};
};

TEST_F(GeneratorTest, AutoWithoutKeyGoesLocalWithoutFallback) {
  // No key is set and the back end stays at its default, so the choice falls to the generator.
  auto r = image("Subject (EN): fire drake. ", "arts/card_fire_drake.png", 832, 1216);
  ASSERT_TRUE(r->image);
  EXPECT_EQ(r->image->size(), QSize(832, 1216));
  EXPECT_TRUE(stub.requests_to(GenStub::CLOUD_IMAGES_PATH).isEmpty());
  // Must stop the test on failure, because the next line reads the first request by index.
  ASSERT_EQ(stub.requests_to(GenStub::LOCAL_TXT2IMG_PATH).size(), 1);
  EXPECT_TRUE(stub.requests()[0].header("authorization").isEmpty());
  // A missing key leads straight to the local server. The fallback signal belongs to a cloud
  // attempt that went wrong, and none was made here.
  EXPECT_EQ(fallback.count(), 0);
  EXPECT_EQ(failed.count(), 0);
  ASSERT_EQ(generated.count(), 1);
  // The saved file is read back, since the size passed to the callback says nothing about what
  // reached the disk.
  EXPECT_EQ(QImage(user_file("arts/card_fire_drake.png")).size(), QSize(832, 1216));
}

TEST_F(GeneratorTest, AutoRefusalFallsBackWithTheReasonCutTo120) {
  // The blanks around the key are deliberate: the header checked below must carry it trimmed.
  gen.api_key = key_for_stub(" k-image ");
  const QString message(200, u'x');
  stub.script(GenStub::CLOUD_IMAGES_PATH,
              GenStub::json(401, QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}}}}).toJson()));
  auto r = image("a prompt", "arts/a.png");
  ASSERT_TRUE(r->image);
  // With a second back end to turn to, the refusal is soft: it appears as a warning in the log and
  // as a fallback signal, not as a failure.
  EXPECT_EQ(failed.count(), 0);
  ASSERT_EQ(fallback.count(), 1);
  // The cut applies to the reason with its prefix. "HTTP 401: " takes 10 of the 120 characters, so
  // 110 of the 200 letters remain.
  EXPECT_EQ(fallback[0][0].toString(),
            QString::fromUtf8("Cloud refused — generating via local SD... (%1)").arg(("HTTP 401: " + message).left(120)));
  ASSERT_EQ(stub.requests().size(), 2);
  EXPECT_EQ(stub.requests()[0].header("authorization"), "Bearer k-image");
  EXPECT_EQ(stub.requests()[1].path, GenStub::LOCAL_TXT2IMG_PATH);
  // The cloud key must not travel on to the local server.
  EXPECT_TRUE(stub.requests()[1].header("authorization").isEmpty());
  EXPECT_TRUE(log.contains(LogLevel::Warning, "AIGenerator (soft): HTTP 401: xxx"));
}

TEST_F(GeneratorTest, CloudWithoutKeyFailsAndSendsNothing) {
  // Choosing the cloud explicitly rules out the local server, so the missing key ends the request
  // instead of redirecting it.
  gen.image_backend = AIGenerator::ImageBackend::CLOUD;
  auto r = image("a prompt", "arts/a.png");
  EXPECT_FALSE(r->image);
  EXPECT_EQ(failures(), QStringList{AIGenerator::API_KEY_EMPTY});
  EXPECT_TRUE(stub.requests().isEmpty());
  EXPECT_TRUE(log.contains(LogLevel::Error, std::string("AIGenerator: ") + AIGenerator::API_KEY_EMPTY));
}

TEST_F(GeneratorTest, AKeyGoesOnlyToItsOwnHost) {
  gen.image_backend = AIGenerator::ImageBackend::CLOUD;
  gen.api_key = GenerationKey{"k-image", "openrouter.ai"};
  auto r = image("a prompt", "arts/a.png");
  EXPECT_FALSE(r->image);
  EXPECT_TRUE(stub.requests().isEmpty());
  ASSERT_EQ(failed.count(), 1);
  EXPECT_FALSE(failures()[0].contains("k-image"));
}

TEST_F(GeneratorTest, CloudRequestCarriesTheDocumentedBody) {
  gen.image_backend = AIGenerator::ImageBackend::CLOUD;
  gen.api_key = key_for_stub("k");
  gen.model = "meta/muse-image";
  auto r = image("  bloody demons ", "arts/a.png");
  ASSERT_TRUE(r->image);
  EXPECT_EQ(r->image->size(), QSize(1024, 1024));  // stored at the size it came
  ASSERT_EQ(stub.requests().size(), 1);
  const GenStub::Request& q = stub.requests()[0];
  EXPECT_EQ(q.header("x-title"), "Quorval");
  EXPECT_TRUE(q.header("http-referer").startsWith("https://"));
  EXPECT_EQ(q.header("content-type"), "application/json");
  Dict body;
  ASSERT_TRUE(parse_dict(q.body.toStdString(), body));
  // Joining the keys in the order they are stored checks in one comparison that none is missing,
  // none is extra and their order holds.
  std::string keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys += it.key() + " ";
  EXPECT_EQ(keys, "model prompt n size response_format output_format ");
  // The prompt is trimmed and put between a fixed prefix and suffix. Its wording is softened too:
  // "bloody demons" goes out as "crimson horned ember creatures".
  EXPECT_EQ(body["prompt"], std::string(AIGenerator::PROMPT_PREFIX) + "crimson horned ember creatures" +
                                ArtPromptWording::SOFT_SUFFIX);
  // The size in the request is 1024x1024 although image() passed 512 x 768, so the target size
  // does not shape this cloud request.
  EXPECT_EQ(body["size"], "1024x1024");
  EXPECT_EQ(QImage(user_file("arts/a.png")).size(), QSize(1024, 1024));
}

struct AnswerCase {
  const char* name;
  std::function<QByteArray(GenStub&)> body;
  bool downloads;
};

TEST_F(GeneratorTest, ImageBytesFromEachAnswerShape) {
  gen.image_backend = AIGenerator::ImageBackend::CLOUD;
  gen.api_key = key_for_stub("k");
  const QString png = QString::fromLatin1(encoded(calm(40, 60), "PNG").toBase64());
  const QString jpeg = QString::fromLatin1(encoded(calm(40, 60), "JPEG").toBase64());
  const AnswerCase cases[] = {
      {"b64_json over url",
       [&](GenStub& s) { return data_answer({{"b64_json", png}, {"url", s.url("/nowhere")}}); }, false},
      {"data URI in b64", [&](GenStub&) { return data_answer({{"b64", "data:image/png;base64," + png}}); }, false},
      {"empty data, images list",
       [&](GenStub&) {
         // An empty data array must not end the search; the images list beside it is tried as
         // well.
         return QJsonDocument(QJsonObject{{"data", QJsonArray{}}, {"images", QJsonArray{png}}}).toJson();
       },
       false},
      {"jpeg saved as png", [&](GenStub&) { return data_answer({{"b64_json", jpeg}}); }, false},
      {"address string",
       [&](GenStub& s) {
         // Here the array holds a bare string instead of an object, and an address in it has to be
         // downloaded.
         return QJsonDocument(QJsonObject{{"data", QJsonArray{s.url("/files/a.png")}}}).toJson();
       },
       true},
      {"image_url when url is blank",
       [&](GenStub& s) { return data_answer({{"url", " "}, {"image_url", s.url("/files/a.png")}}); }, true},
  };
  int n = 0;
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    stub.script(GenStub::CLOUD_IMAGES_PATH, GenStub::json(200, c.body(stub)));
    if (c.downloads) {
      GenStub::Answer file;
      file.body = encoded(calm(40, 60), "PNG");
      stub.script("/files/a.png", file);
    }
    const int before = stub.requests().size();
    // Each case writes to its own file, so a file left by an earlier case cannot make a later one
    // pass.
    const QString path = QString("out/%1.png").arg(n++);
    auto r = image("p", path);
    ASSERT_TRUE(r->image);
    EXPECT_EQ(r->image->size(), QSize(40, 60));
    // If the file is missing this yields empty bytes, which fail the signature check below.
    const QByteArray saved = [&] {
      QFile f(user_file(path));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // All cases must end as PNG on disk. For the JPEG answer this shows that the picture was
    // encoded again and not just copied under the new name.
    EXPECT_TRUE(saved.startsWith("\x89PNG"));
    // The count shows which source was taken. In the first case the answer also has an address,
    // and a second request would mean that it was fetched despite the embedded picture.
    ASSERT_EQ(stub.requests().size(), before + (c.downloads ? 2 : 1));
    if (c.downloads) {
      EXPECT_EQ(stub.requests().last().method, "GET");
      EXPECT_TRUE(stub.requests().last().header("authorization").isEmpty());  // no key to a download
    }
  }
  EXPECT_EQ(failed.count(), 0);
}

TEST_F(GeneratorTest, AFailedDownloadIsHardEvenInAutoAndTheFallbackFollows) {
  gen.api_key = key_for_stub("k");
  // The cloud itself answers with 200; it is the address inside the answer that leads nowhere and
  // gives 404.
  stub.script(GenStub::CLOUD_IMAGES_PATH, GenStub::json(200, data_answer({{"url", stub.url("/files/gone.png")}})));
  auto r = image("p", "arts/b.png");
  ASSERT_TRUE(r->image);  // from the local server
  // Unlike a refusal by the cloud, this is reported as a failure even though a picture arrives in
  // the end. Listeners therefore get both signals for one request.
  EXPECT_EQ(failures(), QStringList{"Image download HTTP 404."});
  ASSERT_EQ(fallback.count(), 1);
  EXPECT_TRUE(fallback[0][0].toString().endsWith("(Image download HTTP 404.)"));
}

struct ErrorCase {
  const char* name;
  GenStub::Answer answer;
  // The full expected text, compared exactly.
  QString message;
};

TEST_F(GeneratorTest, CloudFailureMessages) {
  // The cloud is fixed as back end, so that no local picture can hide the failure.
  gen.image_backend = AIGenerator::ImageBackend::CLOUD;
  gen.api_key = key_for_stub("k");
  // Longer than the 240 characters that a message quotes from a body which is not JSON.
  const QByteArray long_body(300, 'z');
  GenStub::Answer closed;
  closed.close = true;
  // The closing is repeated, so that a request sent again by the network layer meets a closed
  // connection too.
  closed.repeat = 5;
  const ErrorCase cases[] = {
      {"long non-JSON body", GenStub::json(500, long_body), "HTTP 500: " + QString(240, u'z')},
      {"blank body", GenStub::json(500, ""), "HTTP 500 from image API."},
      {"error object", GenStub::json(402, R"({"error":{"message":"Pay up","code":402}})"), "HTTP 402: Pay up"},
      {"error without message", GenStub::json(400, R"({"error":{"code":1}})"), R"(HTTP 400: {"code":1})"},
      {"error in a 200", GenStub::json(200, R"({"error":"refused"})"), "refused"},
      {"no image list", GenStub::json(200, R"({"data":[]})"), "Could not extract image bytes from API response."},
      {"not a picture", GenStub::json(200, data_answer({{"b64_json", "aGVsbG8="}})), "Failed to decode image buffer."},
      {"connection closed", closed, "HTTP request failed (result 2)."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The spy collects over the whole test, so it is emptied before each case; the comparison
    // below then demands exactly one message.
    failed.clear();
    stub.script(GenStub::CLOUD_IMAGES_PATH, c.answer);
    auto r = image("p", "arts/c.png");
    EXPECT_FALSE(r->image);
    EXPECT_EQ(failures(), QStringList{c.message});
  }
  // Checked once after all cases, as they share the path: none of the failures may leave a file
  // behind.
  EXPECT_FALSE(QFile::exists(user_file("arts/c.png")));
  // A blank save path fails before anything is sent.
  failed.clear();
  const int before = stub.requests().size();
  EXPECT_FALSE(image("p", " ")->image);
  EXPECT_EQ(failures(), QStringList{"Save path is empty."});
  // The request count is compared with the one from before, since the cases above have already
  // filled the list.
  EXPECT_EQ(stub.requests().size(), before);
}

TEST_F(GeneratorTest, LocalAnswersAreCheckedResizedAndNoiseRefused) {
  gen.image_backend = AIGenerator::ImageBackend::LOCAL;
  // A skill icon without a size: generated at 832 x 1216, stored at 512 x 768.
  auto r = image("icon", "icons/a.png");
  ASSERT_TRUE(r->image);
  // Generation size and stored size differ, so the picture is scaled down after it has arrived.
  EXPECT_EQ(r->image->size(), QSize(512, 768));
  Dict body;
  ASSERT_TRUE(parse_dict(stub.requests().last().body.toStdString(), body));
  EXPECT_EQ(body["width"], 832);
  EXPECT_EQ(body["height"], 1216);

  // A square target of 256: asked at 1024, stored at 256, with the square phrase.
  r = image("icon", "icons/b.png", 256, 256);
  ASSERT_TRUE(r->image);
  EXPECT_EQ(r->image->size(), QSize(256, 256));
  ASSERT_TRUE(parse_dict(stub.requests().last().body.toStdString(), body));
  EXPECT_EQ(body["width"], 1024);
  // A square target adds its own phrase to the prompt, so the wording depends on the shape asked
  // for.
  EXPECT_NE(dict_str(body, "prompt").find("clear silhouette, grim dark fantasy"), std::string::npos);

  QImage noise(64, 64, QImage::Format_RGB32);
  // A picture filled with pure magenta is what the generator takes for a failed decode and
  // refuses, although the PNG itself is valid.
  noise.fill(qRgb(255, 0, 255));
  const ErrorCase cases[] = {
      {"noise", GenStub::json(200, QJsonDocument(QJsonObject{{"images", QJsonArray{QString::fromLatin1(encoded(noise, "PNG").toBase64())}}}).toJson()),
       "Local SD returned VAE noise (all-NaN decode). Restart the local web UI with its option --no-half-vae and "
       "generate again."},
      {"non-JSON", GenStub::json(200, "<html>"), "Local SD returned non-JSON body."},
      {"no images", GenStub::json(200, R"({"images":[]})"), "Local SD response missing images[0]."},
      {"empty image", GenStub::json(200, R"({"images":[""]})"), "Local SD returned an empty Base64 image string."},
      {"bad base64", GenStub::json(200, R"({"images":["***"]})"), "Failed to decode Base64 image from local SD."},
      {"JPEG", GenStub::json(200, QJsonDocument(QJsonObject{{"images", QJsonArray{QString::fromLatin1(encoded(calm(64, 64), "JPEG").toBase64())}}}).toJson()),
       "Failed to decode PNG buffer from local SD (error not a PNG image)."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    failed.clear();
    stub.script(GenStub::LOCAL_TXT2IMG_PATH, c.answer);
    EXPECT_FALSE(image("icon", "icons/c.png")->image);
    // Also shows that the local back end does not turn to the cloud: each case ends with its
    // single message.
    EXPECT_EQ(failures(), QStringList{c.message});
  }
  failed.clear();
  // A prompt of blanks counts as empty and is refused with a message of its own.
  EXPECT_FALSE(image("   ", "icons/c.png")->image);
  EXPECT_EQ(failures(), QStringList{"Image prompt is empty."});
  EXPECT_FALSE(QFile::exists(user_file("icons/c.png")));
}

TEST_F(GeneratorTest, AnUnreachableLocalServerNamesItsAddress) {
  gen.image_backend = AIGenerator::ImageBackend::LOCAL;
  GenStub::Answer closed;
  closed.close = true;
  closed.repeat = 5;
  stub.script(GenStub::LOCAL_TXT2IMG_PATH, closed);
  EXPECT_FALSE(image("icon", "icons/a.png")->image);
  ASSERT_EQ(failed.count(), 1);
  // Only the start is compared, so the test does not depend on the number the network layer
  // reports.
  EXPECT_TRUE(failures()[0].startsWith("Local SD HTTP request failed (result "));
  EXPECT_TRUE(failures()[0].contains(gen.sd_api_url));
  failed.clear();
  // Text that is no usable address fails while the request is being started, which has a different
  // message from a connection that breaks.
  gen.sd_api_url = "nonsense";
  EXPECT_FALSE(image("icon", "icons/a.png")->image);
  // value(0) gives an empty string if nothing was reported, so the check fails in an orderly way
  // where an index would run out of range.
  EXPECT_TRUE(failures().value(0).startsWith("Failed to start local SD request (error "));
}

TEST_F(GeneratorTest, TheTimeOutSettingEndsAStalledRequest) {
  gen.image_backend = AIGenerator::ImageBackend::LOCAL;
  // Shortened so the test ends quickly; the answer below is held back and would not end the wait.
  gen.timeouts.local = 0.1;
  GenStub::Answer held = GenStub::json(200, "{}");
  held.hold = true;
  stub.script(GenStub::LOCAL_TXT2IMG_PATH, held);
  EXPECT_FALSE(image("icon", "icons/a.png")->image);  // ended by the time-out, not by an answer
  EXPECT_EQ(stub.held_count(), 1);
  ASSERT_EQ(failed.count(), 1);
  EXPECT_TRUE(failures()[0].startsWith("Local SD HTTP request failed (result ")) << failures()[0].toStdString();
}

// ---- audio ----

TEST_F(GeneratorTest, AudioChecksComeInOrderBeforeAnythingIsSent) {
  // The default address counts as not configured. In this first call both the key and the address
  // are lacking, and the key is the one reported.
  gen.audio_api_url = AIGenerator::DEFAULT_AUDIO_API_URL;
  EXPECT_FALSE(audio("roar", false, "assets/sounds/sfx_1.mp3"));
  gen.audio_api_key = key_for_stub("k-audio");
  EXPECT_FALSE(audio("roar", false, "assets/sounds/sfx_1.mp3"));
  // Each step mends what the previous call was refused for, so the next check comes into view:
  // address, then path, then prompt.
  point_at_stub(gen);
  EXPECT_FALSE(audio("roar", false, " "));
  EXPECT_FALSE(audio(" ", false, "assets/sounds/sfx_1.mp3"));
  EXPECT_EQ(failures(), (QStringList{AIGenerator::API_KEY_EMPTY,
                                     "audio_api_url is not configured. Set AIGenerator.audio_api_url to your TTS/SFX "
                                     "endpoint.",
                                     "Audio save path is empty.", "Audio prompt is empty."}));
  EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(GeneratorTest, AudioCarriesTheAudioKeyAndIsSavedByteForByte) {
  // Both keys are set with different values, so the header shows which of them an audio request
  // uses.
  gen.api_key = key_for_stub("k-image");
  gen.audio_api_key = key_for_stub("k-audio");
  GenStub::Answer raw;
  raw.headers = {{"Content-Type", "audio/mpeg"}};
  // These bytes are no MP3 data, so the kind expected below cannot come from looking at them, and
  // saving must pass them through unchanged.
  raw.body = "not really audio";
  stub.script(GenStub::AUDIO_PATH, raw);
  auto a = audio(" a dragon roars ", true, "assets/sounds/voice_1.mp3");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, GeneratedAudio::Kind::Mp3);
  EXPECT_EQ(a->bytes, "not really audio");
  QFile f(user_file("assets/sounds/voice_1.mp3"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "not really audio");
  ASSERT_EQ(stub.requests().size(), 1);
  const GenStub::Request& q = stub.requests()[0];
  EXPECT_EQ(q.header("authorization"), "Bearer k-audio");
  EXPECT_EQ(q.header("accept"), "audio/mpeg, application/json, application/octet-stream");
  Dict body;
  ASSERT_TRUE(parse_dict(q.body.toStdString(), body));
  // The whole body is compared as text, order of members included. The prompt is trimmed and
  // appears twice, with a lead-in under "prompt" and bare under "input".
  EXPECT_EQ(body.dump(), R"({"model":"tts-1","prompt":"Dark fantasy card game voiceover: a dragon roars","input":"a dragon roars","voice":"alloy","response_format":"mp3","format":"mp3","mode":"tts"})");
}

struct AudioCase {
  const char* name;
  // Receives the encoded sound as an argument, so the table entries need not capture it.
  std::function<QByteArray(GenStub&, const QString& b64)> body;
  int requests;  // the audio request and any download
};

TEST_F(GeneratorTest, AudioBytesFromEachAnswerShape) {
  gen.audio_api_key = key_for_stub("k-audio");
  const QByteArray mp3 = GenStub::silent_mp3();
  const QString b64 = QString::fromLatin1(mp3.toBase64());
  GenStub::Answer file;
  file.body = mp3;
  const AudioCase cases[] = {
      {"signature without a type", [](GenStub&, const QString&) { return GenStub::silent_mp3(); }, 1},
      {"data url", [](GenStub& s, const QString&) { return data_answer({{"url", s.url("/files/a.mp3")}}); }, 2},
      {"empty b64 then flat audio",
       [](GenStub&, const QString& b) {
         // An empty b64_json does not count as sound; the search goes on to the flat audio member,
         // whose data prefix has to be removed before decoding.
         return QJsonDocument(QJsonObject{{"data", QJsonArray{QJsonObject{{"b64_json", ""}}}}, {"audio", "data:audio/mpeg;base64," + b}}).toJson();
       },
       1},
      {"flat http audio goes to the address keys",
       [](GenStub& s, const QString&) {
         // The audio member can hold encoded sound or an address. An address must not be decoded
         // as Base64 but downloaded, which makes the second request.
         return QJsonDocument(QJsonObject{{"audio", s.url("/files/a.mp3")}, {"download_url", s.url("/files/a.mp3")}}).toJson();
       },
       2},
      {"data string", [](GenStub&, const QString& b) { return QJsonDocument(QJsonObject{{"data", QJsonArray{b}}}).toJson(); }, 1},
  };
  int n = 0;
  for (const AudioCase& c : cases) {
    SCOPED_TRACE(c.name);
    stub.script(GenStub::AUDIO_PATH, GenStub::json(200, c.body(stub, b64)));
    // The file is offered in all cases; the request count below shows whether it was fetched.
    stub.script("/files/a.mp3", file);
    const int before = stub.requests().size();
    auto a = audio("roar", false, QString("sfx/%1.mp3").arg(n++));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bytes, mp3);
    EXPECT_EQ(stub.requests().size(), before + c.requests);
    if (c.requests == 2) {
      // As with pictures, the key goes to the service and not along with the download.
      EXPECT_TRUE(stub.requests().last().header("authorization").isEmpty());
    }
  }
  EXPECT_EQ(failed.count(), 0);
}

TEST_F(GeneratorTest, AudioFailuresAndStreamKinds) {
  gen.audio_api_key = key_for_stub("k-audio");
  // An error member is reported, then the extraction failure: two reports.
  stub.script(GenStub::AUDIO_PATH, GenStub::json(200, R"({"error":{"message":"quota"}})"));
  EXPECT_FALSE(audio("roar", false, "sfx/a.mp3"));
  EXPECT_EQ(failures(), (QStringList{"quota", "Could not extract audio bytes from API response."}));
  failed.clear();
  stub.script(GenStub::AUDIO_PATH, GenStub::json(503, ""));
  EXPECT_FALSE(audio("roar", false, "sfx/a.mp3"));
  // Audio and picture requests share this text, so it says "image API" here as well.
  EXPECT_EQ(failures(), QStringList{"HTTP 503 from image API."});
  failed.clear();

  GenStub::Answer raw;
  raw.headers = {{"Content-Type", "application/octet-stream"}};
  // Starts with the Ogg signature, while the content type says nothing about the format.
  raw.body = "OggS....";
  stub.script(GenStub::AUDIO_PATH, raw);
  // The ending is in capitals on purpose: it must not keep the stream from being accepted as Ogg.
  auto ogg = audio("roar", false, "sfx/a.OGG");
  ASSERT_TRUE(ogg);
  EXPECT_EQ(ogg->kind, GeneratedAudio::Kind::Ogg);

  stub.script(GenStub::AUDIO_PATH, raw);
  // The same Ogg bytes under a .wav name cannot be loaded as WAV, so the call fails after the file
  // has been written.
  EXPECT_FALSE(audio("roar", false, "sfx/b.wav"));
  EXPECT_EQ(failures(), QStringList{"WAV runtime load failed for 'sfx/b.wav'."});
  EXPECT_TRUE(QFile::exists(user_file("sfx/b.wav")));  // the written file stays
}

}  // namespace
