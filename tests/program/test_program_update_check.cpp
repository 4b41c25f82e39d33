// The version line of the home screen checks for updates by hand, against the
// development server's update source: "checking" at once, then "latest" when
// the build is up to date, and "offline" once the source cannot be reached.
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

#include "dev_server.h"
#include "model/data/i18n_manager.h"
#include "program_fixture.h"
#include "services/app/updater.h"

namespace {

const char* BUILD = "quorval-dev-linux";

class ProgramUpdateCheck : public ProgramFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.isValid());
    const QString pack_dir = files.filePath("pack");
    QDir().mkpath(pack_dir + "/data");
    std::ofstream((pack_dir + "/data/note.txt").toStdString()) << "patched";
    const std::string keys = std::string(QUORVAL_CONTENT) + "/../tools/devserver/keys/";
    QString error;
    ASSERT_TRUE(server->set_updates({pack_dir, QString::fromStdString(keys + "dev_update_key.pem"), BUILD,
                                    QString(BUILD) + "-p1"},
                                   &error))
        << error.toStdString();
    ASSERT_TRUE(server->start(0, {}, &error)) << error.toStdString();
    // This build already runs the source's patch: a check finds nothing newer.
    const std::string info = files.filePath("self_update.json").toStdString();
    std::ofstream(info) << R"({"build_id": ")" << BUILD << R"(", "patch_id": ")" << BUILD << R"(-p1", "manifest_url": ")"
                        << server->base_url().toStdString() << R"(/update/manifest.json"})";
    std::ifstream pub(keys + "dev_update_key.pub");
    std::string key((std::istreambuf_iterator<char>(pub)), std::istreambuf_iterator<char>());
    while (!key.empty() && (key.back() == '\n' || key.back() == ' ')) key.pop_back();
    Program::Options options = online_options(server->base_url());
    options.patches = PatchLoader::Setup{info, files.filePath("patches").toStdString(), key};
    start_program(options, 102);
    step(2);
  }
  QString text(const char* key) { return QString::fromStdString(program->content().i18n()->t(key)); }

  QTemporaryDir files;
  std::unique_ptr<DevServer> server = std::make_unique<DevServer>();
};

TEST_F(ProgramUpdateCheck, APressOnTheVersionLineChecksAndSaysHowItWent) {
  ASSERT_TRUE(program->updater().enabled());
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  QLabel* line = menu->version_label();
  ASSERT_TRUE(line);

  QTest::mouseClick(line, Qt::LeftButton);
  EXPECT_TRUE(standing_toasts(*program).contains(text("ui.update.checking")));
  ASSERT_TRUE(pump_until([&] { return standing_toasts(*program).contains(text("ui.update.latest")); }))
      << standing_toasts(*program).join('|').toStdString();
  EXPECT_TRUE(server->request_log().join('\n').contains("GET /update/manifest.json"));

  // The source goes away: the next check says it cannot be reached.
  server.reset();
  for (int i = 0; i < 200; ++i) step();  // the earlier toasts run out
  QTest::mouseClick(line, Qt::LeftButton);
  EXPECT_TRUE(standing_toasts(*program).contains(text("ui.update.checking")));
  ASSERT_TRUE(pump_until([&] { return standing_toasts(*program).contains(text("ui.update.offline")); }))
      << standing_toasts(*program).join('|').toStdString();
  EXPECT_FALSE(standing_toasts(*program).contains(text("ui.update.latest")));
}

}  // namespace
