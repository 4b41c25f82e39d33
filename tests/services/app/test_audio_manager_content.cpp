// The packaged sounds: everything the catalogues ask for is there, loads, and
// stays small.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "core/log.h"
#include "core/paths.h"
#include "services/app/audio_manager.h"
#include "services/app/ui_asset_manager.h"

namespace {

// Stands in for real playback: each stream handed over leaves its path in a journal and nothing
// sounds. It reports no stream and never claims to be playing.
class CountingPlayer : public AudioPlayer {
 public:
  explicit CountingPlayer(std::vector<std::string>* journal) : _journal(journal) {}
  void play(const std::shared_ptr<AudioStream>& s) override {
    // A null stream leaves no entry, so a journal that grew by one proves that a real stream
    // reached a player.
    if (s) _journal->push_back(s->path.toStdString());
  }
  void stop() override {}
  bool is_playing() const override { return false; }
  std::shared_ptr<AudioStream> stream() const override { return nullptr; }
  void set_volume_db(double) override {}
  double volume_db() const override { return 0.0; }
  void set_bus_gain(double) override {}

 private:
  // Not owned. The players the fixture hands out write to one shared vector.
  std::vector<std::string>* _journal;
};

struct WavFacts {
  bool ok = false;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  double seconds = 0.0;
  bool loops = false;
};

// Reads the chunks of a PCM WAV file.
WavFacts read_wav(const QString& path) {
  // On an early return some fields may already be filled, so callers have to look at ok before
  // they use the rest.
  WavFacts w;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return w;
  QByteArray all = f.readAll();
  // The twelve-byte header is "RIFF", a four-byte size and "WAVE"; the size is not checked here.
  if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE") return w;
  int pos = 12;
  quint32 data_bytes = 0;
  bool fmt = false;
  // A chunk header takes eight bytes, so a shorter remainder at the end of the file is ignored.
  while (pos + 8 <= all.size()) {
    QByteArray id = all.mid(pos, 4);
    quint32 size = qFromLittleEndian<quint32>(all.constData() + pos + 4);
    const char* body = all.constData() + pos + 8;
    // A chunk that claims to run past the end of the file fails the whole read. The sum is done in
    // 64 bits so that a size near 4 GiB cannot wrap round and pass.
    if (pos + 8 + qint64(size) > all.size()) return w;
    // Format tag 1 is plain PCM. Any other tag leaves fmt false, and the file then ends up not ok.
    if (id == "fmt " && size >= 16) {
      fmt = qFromLittleEndian<quint16>(body) == 1;
      w.channels = qFromLittleEndian<quint16>(body + 2);
      w.rate = int(qFromLittleEndian<quint32>(body + 4));
      w.bits = qFromLittleEndian<quint16>(body + 14);
    } else if (id == "data") {
      data_bytes = size;
    } else if (id == "smpl" && size >= 36) {
      // The loop count sits 28 bytes into the sampler chunk, whose fixed part is 36 bytes long;
      // one loop or more marks the file as looping.
      w.loops = qFromLittleEndian<quint32>(body + 28) > 0;
    }
    // Chunks are padded to an even length, but the size leaves the pad byte out: a body of 5 bytes
    // moves pos on by 8 + 5 + 1 = 14.
    pos += 8 + int(size) + int(size & 1);
  }
  w.ok = fmt && data_bytes > 0 && w.rate > 0 && w.bits > 0;
  // Bytes divided by bytes per second: 44100 bytes of 16-bit mono at 22050 Hz give 44100 / (22050
  // * 1 * 2) = 1.0 second.
  if (w.ok) w.seconds = double(data_bytes) / (w.rate * w.channels * (w.bits / 8));
  return w;
}

class PackagedAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Paths::set_content(QUORVAL_CONTENT);
    assets.load_config();
    // Whatever the role, the player writes to the same journal, so a test can count plays without
    // knowing which player took the sound.
    audio.player_factory = [this](AudioManager::Role) { return std::make_unique<CountingPlayer>(&journal); };
    audio.set_assets(&assets);
    audio.start();
  }
  UIAssetManager assets;
  AudioManager audio;
  std::vector<std::string> journal;
};

TEST_F(PackagedAudioTest, EverySoundTheCataloguesNameLoads) {
  // Stock sounds, the strike fallbacks, and the launch and arrival files of
  // the effect recipes.
  std::vector<std::string> names = {"coins.wav", "death.wav", "hit.wav", "ui_deny.wav"};
  for (const auto& n : AudioManager::HIT_FALLBACKS) names.push_back(n);
  for (const char* n :
       {"impactPunch_heavy_000.ogg", "impactPunch_heavy_002.ogg", "drawKnife1.ogg", "drawKnife2.ogg", "arrow.wav",
        "impactWood_light_001.ogg", "magic.wav", "impactSoft_heavy_001.ogg", "shadow.wav", "fire.wav", "whoosh.wav",
        "splash.wav", "bubbles.wav", "impactGlass_light_002.ogg", "impactGlass_heavy_001.ogg",
        "impactBell_heavy_001.ogg", "rise.wav", "chime.wav", "handleCoins.ogg", "handleCoins2.ogg",
        "impactMetal_light_001.ogg", "summon.wav", "cloth1.ogg", "bookPlace1.ogg", "impactMetal_medium_002.ogg",
        "bookFlip1.ogg", "bookFlip2.ogg", "impactSoft_medium_002.ogg", "gulp.wav"})
    names.push_back(std::string("fx/") + n);

  LogCapture log;
  for (const auto& n : names) {
    size_t before = journal.size();
    audio.play_sfx(n);
    // Stops the test here, because journal.back() on the next line needs an entry. The names that
    // end in .ogg must also lead to a stream whose file reads as PCM WAV.
    ASSERT_EQ(journal.size(), before + 1) << n;
    EXPECT_TRUE(read_wav(QString::fromStdString(journal.back())).ok) << n;
  }
  EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST_F(PackagedAudioTest, InterfaceSoundsAndMusicAreSetAndPackaged) {
  for (const char* key : {"sfx_phase_buy", "sfx_phase_combat", "sfx_ui_hover", "sfx_ui_click", "sfx_buy_card",
                          "sfx_upgrade_tavern", "sfx_error", "sfx_victory", "sfx_defeat", "bgm_main_menu",
                          "bgm_tavern", "bgm_combat", "bgm_story"}) {
    auto s = assets.get_audio(key);
    // The stream is dereferenced on the next line, so a missing one has to end the test.
    ASSERT_TRUE(s) << key;
    WavFacts w = read_wav(s->path);
    EXPECT_TRUE(w.ok) << key;
    // Music loops because its file says so; single sounds do not.
    EXPECT_EQ(w.loops, std::string(key).rfind("bgm_", 0) == 0) << key;
    size_t before = journal.size();
    audio.play_event_asset(key);  // inside the packaged audio folder
    EXPECT_EQ(journal.size(), before + 1) << key;
  }
}

TEST_F(PackagedAudioTest, PackagedAudioStaysSmall) {
  QString root = QString::fromStdString(Paths::content_path(AudioManager::PACKAGED_AUDIO_DIR));
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  qint64 total = 0;
  int files = 0;
  while (it.hasNext()) {
    QString path = it.next();
    QFileInfo info(path);
    total += info.size();
    ++files;
    ASSERT_EQ(info.suffix(), "wav") << path.toStdString();
    WavFacts w = read_wav(path);
    ASSERT_TRUE(w.ok) << path.toStdString();
    EXPECT_EQ(w.channels, 1) << path.toStdString();
    EXPECT_EQ(w.rate, 22050) << path.toStdString();
    // Looping files may last 30 seconds, the others 3.
    EXPECT_LE(w.seconds, w.loops ? 30.0 : 3.0) << path.toStdString();
  }
  // A missing or empty folder gives the iterator nothing to visit, and every other check would
  // then pass.
  EXPECT_GT(files, 0);
  EXPECT_LT(total, 10LL * 1024 * 1024);
}

}  // namespace
