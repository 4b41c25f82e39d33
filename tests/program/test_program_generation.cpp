// The program's own wiring of the generation services: the art settings of
// the user-data folder reach the generation service after the first frame,
// and art generated for a card lands in the user art folder, never over the
// packaged picture, and reaches the card art store.
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "../tools/devserver/event_wait.h"
#include "core/dict.h"
#include "gen_stub.h"
#include "program_fixture.h"
#include "services/app/features.h"

namespace {

// Art requests go to a stub HTTP server, and the tests follow the results into the program's
// settings, files, signals and secrets. SetUp starts the stub but not the program, because a test
// that needs art_settings.cfg has to write it before start_program. The stub is also needed first
// for its URL, which goes into that file or straight into the settings of the running program. The
// last two tests give an editor run and a player's run the same file and compare what becomes of
// the key in it.
class ProgramGeneration : public ProgramFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(stub.start()); }
  // The QFile closes as it goes out of scope, so the text is on disk when the program starts.
  void write_settings(const QByteArray& text) {
    QFile f(user_data.path() + "/art_settings.cfg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // The editor feature is set outright over the build's own features, so a test gets the same run
  // whichever kind of build it is compiled in.
  Program::Options options(bool editor) {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    Features f = Features::of_build();
    f.set("editor", editor);
    o.features = f;
    return o;
  }
  // A file that can't be opened reads as empty bytes.
  static QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  GenStub stub;
};

TEST_F(ProgramGeneration, TheArtSettingsReachTheGeneratorAndLocalArtLandsInArts) {
  // The file says "sd", and the checks below expect the same backend as "local" in the settings
  // and as LOCAL in the generator.
  write_settings(QString("[generation]\nimage_backend=\"sd\"\nsd_api_url=\"%1\"\nsd_checkpoint=\"\"\n")
                     .arg(stub.url(GenStub::LOCAL_TXT2IMG_PATH))
                     .toUtf8());
  start_program(options(true), 1);
  AIGenerator& gen = program->generator();
  EXPECT_EQ(program->art_generation().generator(), &gen);
  EXPECT_EQ(gen.image_backend, AIGenerator::ImageBackend::LOCAL);
  EXPECT_EQ(program->art_generation().settings.image_backend, QString("local"));
  EXPECT_EQ(gen.sd_api_url, stub.url(GenStub::LOCAL_TXT2IMG_PATH));

  const std::string id = "card_hum_militia";
  const QString packaged = QString::fromStdString(ArtManager::get_packaged_art_path(id));
  const QByteArray packaged_before = file_bytes(packaged);
  // A spy counts from its creation on, so the count of 1 below covers both the generating and the
  // reload.
  QSignalSpy art(&program->card_art(), &ArtManager::art_generated);
  std::optional<QImage> result;
  bool done = false;
  gen.generate_image(program->art_generation().build_generation_prompt("Village Militia", "humans", "", "",
                                                                       QString::fromStdString(id)),
                     QString::fromStdString(ArtManager::get_art_path(id)), [&](std::optional<QImage> img) {
                       // The flag is set apart from the result: a failed generation, which gives
                       // no image, ends the wait at once and fails on the result instead of
                       // running out the time.
                       done = true;
                       result = img;
                     }, AIGenerator::SDXL_PORTRAIT_W, AIGenerator::SDXL_PORTRAIT_H);
  ASSERT_TRUE(wait_for([&] { return done; }));
  ASSERT_TRUE(result);
  const QString user_art = user_data.path() + "/arts/" + QString::fromStdString(id) + ".png";
  EXPECT_EQ(QImage(user_art).size(), QSize(832, 1216));
  // What the card art tab does with a generated file: it wins from now on.
  program->card_art().note_local_art(id);
  ASSERT_TRUE(program->card_art().reload_art_from_disk(id));
  EXPECT_EQ(art.count(), 1);
  EXPECT_EQ(file_bytes(packaged), packaged_before);
}

TEST_F(ProgramGeneration, BulkArtGoesThroughTheCardArtStore) {
  start_program(options(true), 1);
  ArtGeneration& gen = program->art_generation();
  gen.settings.api_url = stub.url(GenStub::CLOUD_IMAGES_PATH);
  // The key is held together with the host it belongs to, so it has to name the stub's host here.
  gen.settings.openrouter_api_key = GenerationKey{"k", GenerationKey::host_of(stub.base_url())};
  QSignalSpy art(&program->card_art(), &ArtManager::art_generated);
  QSignalSpy finished(&gen, &ArtGeneration::bulk_finished);
  Dict cards = Dict::array();
  cards.push_back(Dict{{"id", "card_hum_archer"}, {"faction", "humans"}});
  cards.push_back(Dict{{"id", "card_hum_squire"}, {"faction", "humans"}});
  gen.start_bulk_generation(cards, true);
  ASSERT_TRUE(wait_for([&] {
    // The program is stepped at each poll, so its frames go on while the two cards are made.
    step();
    return finished.count() == 1;
  }));
  EXPECT_EQ(finished[0][0].toInt(), 2);
  ASSERT_EQ(art.count(), 2);
  EXPECT_EQ(QImage(user_data.path() + "/arts/card_hum_squire.png").size(), QSize(512, 768));
  EXPECT_TRUE(program->card_art().has_local_art("card_hum_archer"));
  // The prompt was written from the program's own tables: the English name.
  const std::string prompt = [&] {
    Dict body;
    // The archer was queued first, so request 0 is expected to be the archer's.
    parse_dict(stub.requests()[0].body.toStdString(), body);
    return dict_str(body, "prompt");
  }();
  EXPECT_NE(prompt.find("Card id: card_hum_archer."), std::string::npos);
}

TEST_F(ProgramGeneration, APlayersRunReadsNoKeys) {
  write_settings("[openrouter]\napi_key=\"sk-old\"\n");
  start_program(options(false), 1);
  EXPECT_TRUE(program->art_generation().settings.openrouter_api_key.key.isEmpty());
  EXPECT_TRUE(file_bytes(user_data.path() + "/art_settings.cfg").contains("sk-old"));  // left for the editor to move
}

TEST_F(ProgramGeneration, TheEditorMovesAnOldKeyOutOfTheFile) {
  write_settings("[openrouter]\napi_key=\"sk-old\"\n");
  start_program(options(true), 1);
  EXPECT_EQ(program->art_generation().settings.openrouter_api_key.key, QString("sk-old"));
  EXPECT_FALSE(file_bytes(user_data.path() + "/art_settings.cfg").contains("sk-old"));
  // The secret's name is built from the backend and the host, so the key is looked up under the
  // service it was written for.
  EXPECT_EQ(program->secrets().read(ArtSettings::secret_name("cloud", "openrouter.ai")), QString("sk-old"));
}

}  // namespace
