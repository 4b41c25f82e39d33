// The art store's generation side: the art settings file and its keys, the
// cover fit, one card's cloud request and bulk runs with their cancel.
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/config_file.h"
#include "core/log.h"
#include "gen_test_support.h"
#include "services/app/ui_asset_manager.h"

namespace {

// WriteOnly truncates, so a second call on the same path replaces the whole file. The file closes
// when f goes out of scope, so its text is on disk before the caller loads it. A failed ASSERT
// leaves only this helper: the test is marked failed but runs on.
void write_file(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// A file that can't be opened reads as empty, so the caller can't tell it from one that holds
// nothing.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ArtGenerationTest : public GenFixture {
 protected:
  // Builds a fresh object and fresh spies, so signal counts start from zero. The spies attach
  // before any call under test, which lets them catch signals emitted inside that call. A second
  // call destroys the first object, so a reference kept from before dangles; tests that call twice
  // go on through art.
  ArtGeneration& make() {
    art = std::make_unique<ArtGeneration>(ArtGeneration::Links{net, secrets, frames, store, nullptr, nullptr},
                                          user_file("art_settings.cfg"), user_file("art_prompts.json"));
    failed = std::make_unique<QSignalSpy>(art.get(), &ArtGeneration::generation_failed);
    progress = std::make_unique<QSignalSpy>(art.get(), &ArtGeneration::bulk_progress);
    finished = std::make_unique<QSignalSpy>(art.get(), &ArtGeneration::bulk_finished);
    return *art;
  }
  // A store whose cloud address and key are the stand-in's.
  ArtGeneration& make_keyed() {
    ArtGeneration& a = make();
    // Written straight into the live settings with no load, so neither the settings file nor the
    // secret store has a part in these runs.
    a.settings.api_url = stub.url(GenStub::CLOUD_IMAGES_PATH);
    a.settings.openrouter_api_key = key_for_stub("k-cloud");
    return a;
  }
  // Steps frames until cond holds, letting the sockets run in between.
  bool frames_until(const std::function<bool()>& cond) {
    return wait_for([&] {
      // The step comes before cond is read, so work put off to the frame's end has already run
      // when the condition is tested.
      frames.step();
      return cond();
    });
  }
  // The display name is built from the id, so card_b is called "Name card_b" and its progress text
  // can be checked word for word.
  static Dict cards(std::initializer_list<const char*> ids) {
    Dict out = Dict::array();
    for (const char* id : ids) out.push_back(Dict{{"id", id}, {"card_name", std::string("Name ") + id}, {"faction", "humans"}});
    return out;
  }

  // Declaration order matters here: members die in reverse, so the spies go before art, and art
  // goes before the store it was handed and before the log capture.
  LogCapture log;
  RecordingArtStore store;
  std::unique_ptr<ArtGeneration> art;
  std::unique_ptr<QSignalSpy> failed, progress, finished;
};

// ---- settings ----

TEST_F(ArtGenerationTest, SettingsReadBlanksAsDefaultsAndNormaliseTheBackEnd) {
  // One file mixes the cases: blank model and address turn into defaults, a blank checkpoint stays
  // blank because that is a valid choice, 45 is taken as it stands and -3 falls back to 180.
  write_file(user_file("art_settings.cfg"),
             "[openrouter]\nmodel=\"\"\n[generation]\nimage_backend=\"sd\"\nsd_api_url=\"\"\nsd_checkpoint=\"\"\n"
             "[timeouts]\nlocal=45\ncloud=-3\n");
  ArtGeneration& a = make();
  a.load_settings();
  EXPECT_EQ(a.settings.openrouter_model, QString(ArtSettings::DEFAULT_OPENROUTER_MODEL));
  EXPECT_EQ(a.settings.sd_api_url, QString(AIGenerator::DEFAULT_SD_API_URL));
  EXPECT_EQ(a.settings.sd_checkpoint, QString());
  EXPECT_EQ(a.settings.timeouts.local, 45);
  EXPECT_EQ(a.settings.timeouts.cloud, 180);  // out of range: the default

  AIGenerator gen(net);
  // start() only queues the hand-over. The back-end name is normalised and the generator filled in
  // when the frame is stepped, so reading the generator before that would show its old values.
  a.start(&gen);
  EXPECT_EQ(a.settings.image_backend, QString("sd"));  // not before the frame's end
  frames.step();
  EXPECT_EQ(a.settings.image_backend, QString("local"));
  EXPECT_EQ(gen.image_backend, AIGenerator::ImageBackend::LOCAL);
  EXPECT_EQ(gen.sd_checkpoint, QString());
  EXPECT_EQ(gen.sd_api_url, QString(AIGenerator::DEFAULT_SD_API_URL));
  EXPECT_EQ(gen.timeouts.local, 45);
  // Saving after the hand-over writes the normalised name, so the older spelling "sd" is gone from
  // the file from then on.
  ASSERT_TRUE(a.save_settings());
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(user_file("art_settings.cfg").toStdString()), ConfigFile::LoadStatus::Ok);
  EXPECT_EQ(cfg.get_str("generation", "image_backend"), "local");
}

TEST_F(ArtGenerationTest, SdSettingsReachTheGeneratorAndComeBack) {
  ArtGeneration& a = make();
  AIGenerator gen(net);
  a.start(&gen);
  frames.step();
  a.settings.sd_api_url = "  ";
  a.settings.sd_checkpoint = " my_model ";
  // The generator gets an address the settings don't know, which shows the direction of the copy:
  // a blank setting takes the generator's address back, while a filled one, here the checkpoint,
  // is trimmed and lands on both sides.
  gen.sd_api_url = stub.url(GenStub::LOCAL_TXT2IMG_PATH);
  a.apply_sd_settings_to_generator();
  EXPECT_EQ(gen.sd_api_url, stub.url(GenStub::LOCAL_TXT2IMG_PATH));  // a blank address changes nothing
  EXPECT_EQ(a.settings.sd_api_url, gen.sd_api_url);
  EXPECT_EQ(gen.sd_checkpoint, QString("my_model"));
  EXPECT_EQ(a.settings.sd_checkpoint, QString("my_model"));
}

TEST_F(ArtGenerationTest, KeysLiveInTheStoreBoundToTheirHostAndNeverInAFile) {
  // An older file with both keys in clear.
  write_file(user_file("art_settings.cfg"),
             "; keep this comment\n[openrouter]\napi_key=\"sk-legacy-cloud\"\napi_url=\"https://images.example/api/v1/images\"\n"
             "[audio]\napi_key=\"sk-legacy-audio\"\napi_url=\"http://127.0.0.1:9/api/v1/audio\"\n");
  ArtGeneration& a = make();
  a.load_settings();
  EXPECT_EQ(a.settings.openrouter_api_key.key, QString("sk-legacy-cloud"));
  EXPECT_EQ(a.settings.openrouter_api_key.host, QString("images.example"));
  EXPECT_EQ(a.settings.audio_api_key.host, QString("127.0.0.1:9"));
  EXPECT_EQ(secrets.read(ArtSettings::secret_name("cloud", "images.example")), QString("sk-legacy-cloud"));
  EXPECT_EQ(secrets.read(ArtSettings::secret_name("audio", "127.0.0.1:9")), QString("sk-legacy-audio"));
  // The user's own comment line outlives the load, so a change to the file at this point must not
  // rebuild it from parsed values alone.
  EXPECT_TRUE(read_file(user_file("art_settings.cfg")).contains("; keep this comment"));

  // Only the key changes and its host stays, so the save lands under the same secret name and
  // replaces the older key there.
  a.settings.openrouter_api_key.key = "sk-new-cloud";
  a.settings.openrouter_model = "meta/muse-image";
  ASSERT_TRUE(a.save_settings());
  EXPECT_EQ(secrets.read(ArtSettings::secret_name("cloud", "images.example")), QString("sk-new-cloud"));

  // Every file written under user data is free of every key.
  int files = 0;
  // Hidden files and subfolders are walked too, so a temporary or backup copy left by a save would
  // be found as well.
  for (QDirIterator it(user.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QByteArray text = read_file(it.next());
    ++files;
    for (const char* key : {"sk-legacy-cloud", "sk-legacy-audio", "sk-new-cloud"})
      EXPECT_FALSE(text.contains(key)) << it.filePath().toStdString() << " holds " << key;
  }
  // Without this the loop above would also pass on an empty folder, having checked nothing.
  EXPECT_GE(files, 1);

  // A fresh load finds the key in the store for the file's host only.
  ArtSettings again;
  again.load(user_file("art_settings.cfg"), &secrets);
  EXPECT_EQ(again.openrouter_api_key.key, QString("sk-new-cloud"));
  EXPECT_EQ(again.openrouter_model, QString("meta/muse-image"));
  // The file now names another host. The stored key is still there under images.example, but the
  // lookup goes by host, so it isn't offered to elsewhere.example.
  write_file(user_file("art_settings.cfg"), "[openrouter]\napi_url=\"https://elsewhere.example/api/v1/images\"\n");
  ArtSettings moved;
  moved.load(user_file("art_settings.cfg"), &secrets);
  EXPECT_EQ(moved.openrouter_api_key.key, QString());
}

// Reads work as in the memory store but each write reports failure, like a system key store that
// is locked or absent.
class RefusingStore : public MemorySecretStore {
 public:
  bool write(const QString&, const QString&) override { return false; }
};

TEST_F(ArtGenerationTest, ALegacyKeyTheStoreRefusesStaysWhereItIs) {
  write_file(user_file("art_settings.cfg"), "[openrouter]\napi_key=\"sk-legacy\"\n");
  RefusingStore refusing;
  ArtSettings s;
  // False here reports the failed hand-over to the store, not a failed read: the settings are
  // filled in all the same.
  EXPECT_FALSE(s.load(user_file("art_settings.cfg"), &refusing));
  EXPECT_EQ(s.openrouter_api_key.key, QString("sk-legacy"));  // usable for this run
  // The file still holds the only lasting copy, so a key may be taken out of it only after the
  // store has accepted it.
  EXPECT_TRUE(read_file(user_file("art_settings.cfg")).contains("sk-legacy"));  // not lost
}

TEST_F(ArtGenerationTest, AnUnwritableSettingsFileIsLogged) {
  // A folder in the file's place makes the open fail even for a user whom permission bits wouldn't
  // stop.
  ASSERT_TRUE(QDir(user.path()).mkpath("art_settings.cfg"));  // a folder where the file should be
  ArtGeneration& a = make();
  EXPECT_FALSE(a.save_settings());
  EXPECT_EQ(log.count(LogLevel::Error), 1);
  // The match ends before the error number, which can differ between platforms.
  EXPECT_NE(log.texts(LogLevel::Error).at(0).find("ArtManager: Failed to save art settings (error "), std::string::npos);
}

// ---- cover fit ----

struct FitCase {
  // The size of the picture as it comes in; scaled is its size after cover scaling and before the
  // crop to 512 x 768.
  QSize source;
  QSize scaled;
};

TEST(CoverFit, ScalesToCoverAndKeepsTheCentre) {
  // The factor is the larger of 512/width and 768/height. For 1024 x 1024 that is max(0.5, 0.75) =
  // 0.75, giving 768 x 768 with 128 columns cut from each side. 600 x 900 already has the right
  // shape and loses nothing, while 2000 x 500 grows by 1.536 to 3072 x 768 and loses 1280 columns
  // per side.
  const FitCase cases[] = {{{1024, 1024}, {768, 768}}, {{600, 900}, {512, 768}}, {{100, 100}, {768, 768}},
                           {{2000, 500}, {3072, 768}}};
  for (const FitCase& c : cases) {
    // Columns coloured by position tell which part of the source survived.
    QImage src(c.source, QImage::Format_ARGB32);
    // Red climbs from 0 in the first column to 255 in the last. The divisor is width - 1, so a
    // case needs a source at least two pixels wide.
    for (int x = 0; x < src.width(); ++x)
      for (int y = 0; y < src.height(); ++y) src.setPixel(x, y, qRgb(x * 255 / (src.width() - 1), 0, 0));
    const QImage fitted = ArtGeneration::fit_image_to_art_size(src);
    ASSERT_EQ(fitted.size(), QSize(512, 768)) << c.source.width();
    // The expected picture goes through the same filter, so a mismatch points to the scaled size
    // or the crop offset and not to resampling.
    const QImage scaled = UIAssetManager::lanczos(src, c.scaled.width(), c.scaled.height());
    const int x0 = (c.scaled.width() - 512) / 2, y0 = (c.scaled.height() - 768) / 2;
    // The first, a middle and the last column: a crop shifted to one side shows at these points.
    for (int x : {0, 255, 511}) EXPECT_EQ(fitted.pixel(x, 384), scaled.pixel(x0 + x, y0 + 384)) << c.source.width();
  }
  EXPECT_TRUE(ArtGeneration::fit_image_to_art_size(QImage()).isNull());
}

TEST_F(ArtGenerationTest, ImportReadsAnyPictureAndRefusesTheRest) {
  ArtGeneration& a = make();
  QImage jpeg(300, 450, QImage::Format_RGB32);
  jpeg.fill(qRgb(10, 120, 30));
  ASSERT_TRUE(jpeg.save(user_file("in.jpg"), "JPEG"));
  write_file(user_file("broken.png"), "not a picture");
  // Blank ids and paths are turned away before the file is opened. Only a picture that fails to
  // load is logged, and the store is reached only once decoding has worked.
  EXPECT_FALSE(a.import_from_path("", user_file("in.jpg")));
  EXPECT_FALSE(a.import_from_path("card_a", " "));
  EXPECT_EQ(log.count(LogLevel::Error), 0);  // blank ids and paths say nothing
  EXPECT_FALSE(a.import_from_path("card_a", user_file("broken.png")));
  EXPECT_TRUE(log.contains(LogLevel::Error, "ArtManager: Could not load image from '" +
                                                user_file("broken.png").toStdString() + "'."));
  EXPECT_TRUE(store.stored.empty());
  EXPECT_TRUE(a.import_from_path("card_a", user_file("in.jpg")));
  ASSERT_EQ(store.stored.size(), 1u);
  EXPECT_EQ(store.stored[0].second.size(), QSize(300, 450));  // the store fits it
}

// ---- one card ----

TEST_F(ArtGenerationTest, OneCardsRequestAndItsRefusals) {
  ArtGeneration& a = make();
  // Both refusals emit their signal inside the call, so the spy is read without waiting. The id is
  // checked before the key: this call lacks both and reports the id.
  EXPECT_FALSE(a.generate_via_openrouter(" ", "n", "humans"));
  EXPECT_FALSE(a.generate_via_openrouter("card_a", "n", "humans"));
  ASSERT_EQ(failed->count(), 2);
  EXPECT_EQ((*failed)[0][1].toString(), QString("Missing card id."));
  EXPECT_EQ((*failed)[1][1].toString(), QString("OpenRouter API key is not set."));

  // This replaces the object and the spies, so a from above is no longer valid.
  make_keyed();
  ASSERT_TRUE(art->generate_via_openrouter("card_a", "Fire Drake", "humans", "lore", "rules"));
  // Refused because card_a is still pending. The single request counted below shows that the
  // refused call sent nothing.
  EXPECT_FALSE(art->generate_via_openrouter("card_a", "Fire Drake", "humans"));  // still in flight
  ASSERT_TRUE(wait_for([&] { return !store.stored.empty(); }));
  EXPECT_EQ(store.stored[0].first, "card_a");
  ASSERT_EQ(stub.requests().size(), 1);
  const GenStub::Request& q = stub.requests()[0];
  EXPECT_EQ(q.header("authorization"), "Bearer k-cloud");
  Dict body;
  ASSERT_TRUE(parse_dict(q.body.toStdString(), body));
  // Keys are joined in the order they were sent, each followed by a space, so a new, missing or
  // moved field fails the comparison.
  std::string keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys += it.key() + " ";
  EXPECT_EQ(keys, "model prompt aspect_ratio output_format n ");
  EXPECT_EQ(body["aspect_ratio"], "2:3");
  // Both prompts leave out the soft-wording argument, so the model in the settings decides the
  // wording in each and the texts must be equal.
  EXPECT_EQ(dict_str(body, "prompt"), art->build_generation_prompt("Fire Drake", "humans", "lore", "rules", "card_a").toStdString());
  EXPECT_FALSE(art->is_pending("card_a"));
}

TEST_F(ArtGenerationTest, AnswersWithoutInlineDataFailTheCard) {
  make_keyed();
  // These bodies come with status 200, so each failure has to be found in the body itself. The
  // last one does carry inline data, but not of a picture.
  const std::pair<QByteArray, const char*> cases[] = {
      {R"({"data":[{"url":"http://127.0.0.1:1/x.png"}]})", "OpenRouter image entry had no b64_json."},
      {R"({"data":[]})", "OpenRouter response had no image data."},
      {R"({"data":["abc"]})", "OpenRouter image entry was not an object."},
      {R"({"error":{"message":"Moderation"}})", "Moderation"},
      {"[1]", "OpenRouter returned a non-JSON body."},
      {R"({"data":[{"b64_json":"aGVsbG8="}]})", "Could not decode OpenRouter image bytes."},
  };
  for (const auto& [body, message] : cases) {
    // Each round scripts a new answer and clears the spy, so entry 0 belongs to this round.
    // Reusing card_a works only because a failure also ends its pending state; otherwise the next
    // call would be refused.
    stub.script(GenStub::CLOUD_IMAGES_PATH, GenStub::json(200, body));
    failed->clear();
    ASSERT_TRUE(art->generate_via_openrouter("card_a", "n", "humans"));
    ASSERT_TRUE(wait_for([&] { return failed->count() == 1; }));
    EXPECT_EQ((*failed)[0][0].toString(), QString("card_a"));
    EXPECT_EQ((*failed)[0][1].toString(), QString(message));
  }
  // With an empty body there is no message to quote, so the text falls back to the status alone;
  // the 401 in the bulk test has one and reads "HTTP 401: no".
  stub.script(GenStub::CLOUD_IMAGES_PATH, GenStub::json(500, ""));
  failed->clear();
  ASSERT_TRUE(art->generate_via_openrouter("card_a", "n", "humans"));
  ASSERT_TRUE(wait_for([&] { return failed->count() == 1; }));
  EXPECT_EQ((*failed)[0][1].toString(), QString("HTTP 500 from OpenRouter."));
  EXPECT_TRUE(store.stored.empty());
  EXPECT_EQ(stub.requests_to("/x.png").size(), 0);  // the address was never followed
}

// ---- bulk ----

TEST_F(ArtGenerationTest, BulkRunsOneCardAtATimeInListOrder) {
  make_keyed();
  std::vector<int> requests_at_progress;
  // The slot runs inside the emit and notes how many requests the stub has seen by then. The
  // values 0, 1, 2 show that a card is announced only after the one before it was sent, and before
  // its own request.
  QObject::connect(art.get(), &ArtGeneration::bulk_progress, [&] { requests_at_progress.push_back(stub.requests().size()); });
  Dict list = cards({"card_a", "card_b", "card_c"});
  // A blank id is dropped before the total is taken: progress says 3, not 4, and it isn't counted
  // as a failure.
  list.push_back(Dict{{"id", "  "}});
  art->start_bulk_generation(list, true);
  EXPECT_TRUE(art->is_bulk_active());
  ASSERT_TRUE(frames_until([&] { return finished->count() == 1; }));
  ASSERT_EQ(progress->count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*progress)[i][0].toInt(), i + 1);
    EXPECT_EQ((*progress)[i][1].toInt(), 3);
    EXPECT_EQ(requests_at_progress[i], i);  // each progress before its request
  }
  EXPECT_EQ((*progress)[1][2].toString(), QString("card_b"));
  EXPECT_EQ((*progress)[1][3].toString(), QString("Generating Name card_b..."));
  EXPECT_EQ((*finished)[0][0].toInt(), 3);
  EXPECT_EQ((*finished)[0][1].toInt(), 0);
  EXPECT_FALSE(art->is_bulk_active());
  ASSERT_EQ(store.stored.size(), 3u);
  EXPECT_EQ(store.stored[2].first, "card_c");
}

TEST_F(ArtGenerationTest, BulkSkipsCardsWithArtAndCountsFailures) {
  make_keyed();
  store.with_art = {"card_a", "card_b"};
  // With false, cards that have art are left out. Nothing remains here, so the run ends inside
  // this call: finished fires at once with 0 and 0, and no frame has to be stepped.
  art->start_bulk_generation(cards({"card_a", "card_b"}), false);
  EXPECT_EQ(progress->count(), 0);
  ASSERT_EQ(finished->count(), 1);
  EXPECT_EQ((*finished)[0][0].toInt(), 0);
  EXPECT_EQ((*finished)[0][1].toInt(), 0);

  stub.script(GenStub::CLOUD_IMAGES_PATH, GenStub::json(401, R"({"error":{"message":"no"}})"));
  // With true, card_a is drawn again although it has art. The scripted 401 is used up by the first
  // request and the second gets a picture, so the run ends with 1 done and 1 failed: one failure
  // doesn't stop it.
  art->start_bulk_generation(cards({"card_a", "card_c"}), true);
  ASSERT_TRUE(frames_until([&] { return finished->count() == 2; }));
  EXPECT_EQ((*finished)[1][0].toInt(), 1);
  EXPECT_EQ((*finished)[1][1].toInt(), 1);
  EXPECT_EQ((*failed)[0][1].toString(), QString("HTTP 401: no"));

  // No key: nothing starts.
  art->settings.openrouter_api_key.key.clear();
  art->start_bulk_generation(cards({"card_a"}), true);
  EXPECT_FALSE(art->is_bulk_active());
  // The refusal concerns the run and not a card, so the id is empty.
  EXPECT_EQ((*failed).last()[0].toString(), QString());
  EXPECT_EQ((*failed).last()[1].toString(), QString("OpenRouter API key is not set."));
}

TEST_F(ArtGenerationTest, CancelWhileARequestIsInFlightStillCountsIt) {
  make_keyed();
  GenStub::Answer held = GenStub::json(200, R"({"data":[{"b64_json":")" +
                                                 GenStub::picture_png(64, 96, "x").toBase64() + "\"}]}");
  // The stub keeps this answer back until release_held(), which gives the test a sure moment to
  // cancel with a request under way.
  held.hold = true;
  stub.script(GenStub::CLOUD_IMAGES_PATH, held);
  art->start_bulk_generation(cards({"card_a", "card_b", "card_c"}), true);
  ASSERT_TRUE(wait_for([&] { return stub.held_count() == 1; }));
  // Cancelling stops further cards but doesn't drop the request in flight. The run stays active
  // until that answer has come in, which is why the next start is ignored.
  art->cancel_bulk_generation();
  art->start_bulk_generation(cards({"card_x"}), true);  // ignored while active
  EXPECT_TRUE(art->is_bulk_active());
  stub.release_held();
  ASSERT_TRUE(frames_until([&] { return finished->count() == 1; }));
  // card_b and card_c were never announced or requested. The finished picture counts as done and
  // the cards left over don't count as failures.
  EXPECT_EQ(progress->count(), 1);
  EXPECT_EQ((*finished)[0][0].toInt(), 1);
  EXPECT_EQ((*finished)[0][1].toInt(), 0);
  EXPECT_EQ(stub.requests().size(), 1);
  EXPECT_FALSE(art->is_bulk_active());
}

}  // namespace
