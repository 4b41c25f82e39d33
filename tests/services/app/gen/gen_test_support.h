#pragma once
// A generation service set over the stand-in: a temporary user-data folder,
// the stand-in on a free port, a network manager, a stepped frame clock and a
// memory key store. Waits are on events, never sleeps.
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../tools/devserver/event_wait.h"
#include "core/paths.h"
#include "gen_stub.h"
#include "services/app/frame_clock.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_generation.h"
#include "services/app/secret_store.h"

// Records what reaches the art store.
class RecordingArtStore : public CardArtStore {
 public:
  bool has_local_art(const std::string& id) const override {
    for (const auto& s : with_art)
      if (s == id) return true;
    return false;
  }
  bool store_card_art(const std::string& id, const QImage& image) override {
    stored.push_back({id, image});
    return !refuse;
  }
  std::vector<std::string> with_art;
  std::vector<std::pair<std::string, QImage>> stored;
  bool refuse = false;
};

class GenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(user.isValid());
    _saved_user = Paths::user_data();
    Paths::set_user_data(user.path().toStdString());
    ASSERT_TRUE(stub.start());
  }
  void TearDown() override { Paths::set_user_data(_saved_user); }

  // A generator whose three services all point at the stand-in.
  void point_at_stub(AIGenerator& g) {
    g.api_url = stub.url(GenStub::CLOUD_IMAGES_PATH);
    g.sd_api_url = stub.url(GenStub::LOCAL_TXT2IMG_PATH);
    g.audio_api_url = stub.url(GenStub::AUDIO_PATH);
  }
  GenerationKey key_for_stub(const QString& key) const {
    return GenerationKey{key, GenerationKey::host_of(stub.base_url())};
  }
  QString user_file(const QString& rel) const { return user.path() + "/" + rel; }

  QTemporaryDir user;
  GenStub stub;
  QNetworkAccessManager net;
  FrameClock frames;
  MemorySecretStore secrets;

 private:
  std::string _saved_user;
};
