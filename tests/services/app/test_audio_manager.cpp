/*
 * Drives AudioManager with fake players and a hand-stepped frame clock, so that which player got
 * which file, and when, can be checked without sound output. The fixture's factory sorts the
 * players it makes by role and keeps raw pointers to them; pool players also write to one shared
 * journal, which gives the order across the whole pool. Tests put small WAV files in a temporary
 * content folder, call the manager, then read the players' lists. The last test uses the real Qt
 * players and the packaged content instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <set>

#include "core/log.h"
#include "core/paths.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/audio_manager.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"

// A stand-in for a push button: the hooks need only the pressed() signal.
class FakeButton : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 Q_SIGNALS:
  void pressed();
};

namespace {

// Records what it was asked to play; "playing" lasts until stop() or finish().
class FakePlayer : public AudioPlayer {
 public:
  // Without a journal the player still fills its own played list; the fixture gives a journal to
  // pool players only.
  explicit FakePlayer(std::vector<std::string>* journal = nullptr) : _journal(journal) {}
  void play(const std::shared_ptr<AudioStream>& s) override {
    _stream = s;
    // A null stream leaves the player idle but is still recorded, as an empty name, so a needless
    // call would show up in the counts.
    playing = s != nullptr;
    played.push_back(s ? s->path.toStdString() : "");
    if (_journal) _journal->push_back(QFileInfo(s ? s->path : QString()).fileName().toStdString());
  }
  // Keeps the stream, so stream() goes on naming the last track after a stop; only is_playing()
  // tells whether it still sounds.
  void stop() override { playing = false; }
  bool is_playing() const override { return playing; }
  std::shared_ptr<AudioStream> stream() const override { return _stream; }
  void set_volume_db(double db) override { db_ = db; }
  double volume_db() const override { return db_; }
  void set_bus_gain(double g) override { gain = g; }
  void finish() { playing = false; }

  bool playing = false;
  double db_ = 0.0;
  // Starts below any real linear gain, so a test that reads 1.0 knows the manager has set it.
  double gain = -1.0;
  // Holds full paths, while the journal holds bare file names.
  std::vector<std::string> played;

 private:
  std::vector<std::string>* _journal;
  std::shared_ptr<AudioStream> _stream;
};

std::string file_name(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The content root is process-wide: relative sound paths in these tests resolve inside the
    // temporary folder until TearDown puts the packaged content back.
    Paths::set_content(dir.path().toStdString());
    assets.config_path_override = dir.filePath("ui_assets.json").toStdString();
    // Set before start(), so that the manager builds fakes and not real players. By the time a
    // test body runs, it has asked for eight pool players, one for music and one for the
    // interface.
    audio.player_factory = [this](AudioManager::Role role) {
      auto p = std::make_unique<FakePlayer>(role == AudioManager::Role::Pool ? &journal : nullptr);
      (role == AudioManager::Role::Music ? music : role == AudioManager::Role::Interface ? ui : pool)
          .push_back(p.get());
      // Ownership goes to the manager; the pointers kept in the vectors are only for looking.
      return p;
    };
    // FakeButton is a bare QObject, so the manager has to recognise it by its class name.
    audio.is_button = [](const QObject* o) { return o->inherits("FakeButton"); };
    audio.set_assets(&assets);
    audio.set_buses(&buses);
    audio.set_frame_clock(&clock);
    audio.start();
  }
  void TearDown() override { Paths::set_content(QUORVAL_CONTENT); }

  // A tiny valid WAV at a content-relative path; returns its absolute path.
  std::string wav(const std::string& rel) {
    QString abs = dir.filePath(QString::fromStdString(rel));
    QDir().mkpath(QFileInfo(abs).path());
    // 200 zero bytes are 100 silent 16-bit samples, about 4.5 ms at 22050 Hz.
    QByteArray pcm(200, '\0');
    QByteArray out("RIFF");
    // WAV numbers are little-endian, so they are converted explicitly and not copied in the host's
    // byte order.
    auto u32 = [&](quint32 v) {
      char b[4];
      qToLittleEndian(v, b);
      out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
      char b[2];
      qToLittleEndian(v, b);
      out.append(b, 2);
    };
    // The RIFF size counts everything after this field: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus 200 samples bytes gives 236.
    u32(36 + pcm.size());
    out += "WAVEfmt ";
    // A 16-byte format chunk follows: PCM, one channel, the sample rate, the byte rate (22050
    // samples of 2 bytes make 44100), 2 bytes per frame, 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    out += "data";
    u32(pcm.size());
    out += pcm;
    QFile f(abs);
    // EXPECT and not ASSERT: a fatal assertion returns void, which a function with a result can't
    // do.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(out);
    // The file closes, and so flushes, as f goes out of scope; the caller finds all the bytes on
    // disk.
    return abs.toStdString();
  }
  // Fills in path and format but leaves data empty, which is enough for fakes that look only at
  // the path.
  std::shared_ptr<AudioStream> stream_of(const std::string& rel) {
    auto s = std::make_shared<AudioStream>();
    s->path = QString::fromStdString(wav(rel));
    s->format = "wav";
    return s;
  }
  FakePlayer* m() { return music.front(); }
  // Counts requests, not sounds still playing; it equals the journal's length, since each pool
  // player writes to both.
  int pool_plays() {
    int n = 0;
    for (auto* p : pool) n += int(p->played.size());
    return n;
  }
  // Every file the pool played, in the order asked.
  const std::vector<std::string>& pool_files() const { return journal; }

  // dir, assets, buses and clock are declared before audio, so they are destroyed after the
  // manager that was given their addresses.
  QTemporaryDir dir;
  UIAssetManager assets;
  AudioBusLayout buses;
  FrameClock clock;
  AudioManager audio;
  std::vector<FakePlayer*> music, ui, pool;
  std::vector<std::string> journal;
};

TEST_F(AudioManagerTest, PoolTakesTheFirstIdlePlayerAndTheNinthSoundCutsTheFirst) {
  ASSERT_EQ(pool.size(), 8u);
  ASSERT_EQ(music.size(), 1u);
  ASSERT_EQ(ui.size(), 1u);
  // No sound finishes here, so s0 to s7 fill players 0 to 7 and s8 finds none idle.
  for (int i = 0; i < 9; ++i) audio.play_sfx(stream_of("s" + std::to_string(i) + ".wav"));
  for (int i = 1; i < 8; ++i) {
    ASSERT_EQ(pool[i]->played.size(), 1u) << i;
    EXPECT_EQ(file_name(pool[i]->played[0]), "s" + std::to_string(i) + ".wav");
  }
  ASSERT_EQ(pool[0]->played.size(), 2u);
  EXPECT_EQ(file_name(pool[0]->played[1]), "s8.wav");  // cut the first sound

  // Only player 5 is idle now, so the next sound must land there and not cut another one.
  pool[5]->finish();
  audio.play_sfx(stream_of("late.wav"));
  EXPECT_EQ(file_name(pool[5]->played.back()), "late.wav");
  // The explicit type picks the stream overload. A null stream reaches no player, so the total
  // stays at 9 + 1 = 10.
  audio.play_sfx(std::shared_ptr<AudioStream>());
  EXPECT_EQ(pool_plays(), 10);
  EXPECT_TRUE(ui[0]->played.empty());  // interface sounds have their own player
}

TEST_F(AudioManagerTest, MusicSwitchesWithAFadeOutAndNeverRestartsThePlayingTrack) {
  auto a = stream_of("a.wav"), b = stream_of("b.wav");
  // Nothing is playing yet, so the first track starts at once, with no fade.
  audio.play_music(a);
  ASSERT_EQ(m()->played.size(), 1u);
  EXPECT_DOUBLE_EQ(m()->volume_db(), AudioManager::MUSIC_VOLUME_DB);
  EXPECT_FALSE(audio.is_fading());

  // The asset lookup hands out a fresh record each call: same file, same music.
  auto a_again = std::make_shared<AudioStream>(*a);
  audio.play_music(a_again);
  EXPECT_EQ(m()->played.size(), 1u);
  EXPECT_FALSE(audio.is_fading());

  audio.play_music(b);
  EXPECT_TRUE(audio.is_fading());
  clock.step(30);  // half of the 1 s fade: halfway to -80 dB, linear in dB
  EXPECT_NEAR(m()->volume_db(), -40.0, 1e-6);
  // The old track sounds until the fade has run out; only then is the stream swapped.
  EXPECT_TRUE(m()->is_playing());
  EXPECT_EQ(file_name(m()->stream()->path.toStdString()), "a.wav");
  clock.step(30);
  EXPECT_FALSE(audio.is_fading());
  EXPECT_EQ(file_name(m()->stream()->path.toStdString()), "b.wav");
  EXPECT_DOUBLE_EQ(m()->volume_db(), 0.0);  // no fade-in
  EXPECT_EQ(m()->played.size(), 2u);

  // The same track after it stopped starts again at full volume without a fade.
  m()->finish();
  // An odd volume left on the idle player shows that the restart sets the level again and doesn't
  // inherit it.
  m()->set_volume_db(-12.0);
  audio.play_music(b);
  EXPECT_FALSE(audio.is_fading());
  EXPECT_EQ(m()->played.size(), 3u);
  EXPECT_DOUBLE_EQ(m()->volume_db(), 0.0);

  // A null track is ignored: it neither starts anything nor counts as a request to play.
  audio.play_music(nullptr);
  EXPECT_EQ(m()->played.size(), 3u);
}

TEST_F(AudioManagerTest, ANewRequestDuringAFadeGoesOnFromWhereTheFadeStands) {
  auto old = stream_of("old.wav"), a = stream_of("a.wav"), b = stream_of("b.wav");
  audio.play_music(old);
  audio.play_music(a);
  clock.step(30);
  ASSERT_NEAR(m()->volume_db(), -40.0, 1e-6);

  // The playing track asked for again changes nothing: the fade runs on.
  audio.play_music(old);
  clock.step(6);
  // 36 of the fade's 60 frames have passed: -80 * 0.6 = -48 dB. A restarted fade would give
  // another figure.
  EXPECT_NEAR(m()->volume_db(), -48.0, 1e-6);

  // b asked for: from -48 dB down to -80 over the new 2 s, then b, never a.
  audio.play_music(b, 2.0);
  clock.step(60);
  // One of the two seconds covers half of the 32 dB left: -48 - 16 = -64.
  EXPECT_NEAR(m()->volume_db(), -64.0, 1e-6);
  clock.step(60);
  EXPECT_FALSE(audio.is_fading());
  // Two plays in all, old and b: the later request replaced the waiting a, which never reached the
  // player.
  ASSERT_EQ(m()->played.size(), 2u);
  EXPECT_EQ(file_name(m()->played[1]), "b.wav");

  // A zero duration still fades, over 0.01 s: the next frame.
  audio.play_music(a, 0.0);
  EXPECT_TRUE(audio.is_fading());
  EXPECT_EQ(file_name(m()->stream()->path.toStdString()), "b.wav");
  // One frame lasts 1/60 s, about 0.017 s, which is longer than the 0.01 s fade, so a single step
  // completes it.
  clock.step(1);
  EXPECT_EQ(file_name(m()->stream()->path.toStdString()), "a.wav");
  EXPECT_FALSE(audio.is_fading());
}

TEST_F(AudioManagerTest, ShortNamesResolveInTheSoundFolderAndOnlySuccessesAreCached) {
  // The helper writes WAV bytes under an .ogg name; that will do, as the fakes never decode.
  std::string exact = wav("assets/audio/sfx/fx/knifeSlice.ogg");
  audio.play_sfx("fx/knifeSlice.ogg");
  ASSERT_EQ(pool_plays(), 1);
  EXPECT_EQ(pool[0]->played[0], exact);

  // A catalogue name whose packaged form is the WAV of the same stem.
  std::string packaged = wav("assets/audio/sfx/fx/drawKnife1.wav");
  audio.play_sfx("fx/drawKnife1.ogg");
  // Player 1, because the first sound was never finished and still holds player 0.
  EXPECT_EQ(pool[1]->played.at(0), packaged);

  // Kept for the run: the file going away changes nothing.
  QFile::remove(QString::fromStdString(packaged));
  // Makes player 1 the first idle one again, so the second play lands in the same list.
  pool[1]->finish();
  audio.play_sfx("fx/drawKnife1.ogg");
  EXPECT_EQ(pool[1]->played.at(1), packaged);

  LogCapture log;
  audio.play_sfx("fx/missing.wav");
  audio.play_sfx("fx/missing.wav");
  EXPECT_EQ(log.count(LogLevel::Warning), 2);  // failures are tried (and told) again
  EXPECT_TRUE(log.contains(LogLevel::Warning,
                           "AudioManager: Audio file not found or failed to load: 'assets/audio/sfx/fx/missing.wav'."));
  // Late arrival of the file is found on the next request.
  std::string late = wav("assets/audio/sfx/fx/missing.wav");
  audio.play_sfx("fx/missing.wav");
  EXPECT_EQ(pool_files().back(), "missing.wav");

  // Blank text, a number and an array must all leave the play count as it was; the same name
  // wrapped as a text Dict plays below.
  int before = pool_plays();
  audio.play_sfx("   ");
  audio.play_sfx(Dict(5));
  audio.play_sfx(Dict::array({"hit.wav"}));
  EXPECT_EQ(pool_plays(), before);
  EXPECT_EQ(log.count(LogLevel::Warning), 2);  // blanks and non-texts are not reported
  audio.play_sfx(Dict("fx/missing.wav"));
  EXPECT_EQ(pool_plays(), before + 1);
}

TEST_F(AudioManagerTest, LoadingAPathByItsKind) {
  LogCapture log;
  QDir().mkpath(dir.filePath("snd"));
  QFile empty(dir.filePath("snd/empty.mp3"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  QFile mp3(dir.filePath("snd/tune.mp3"));
  ASSERT_TRUE(mp3.open(QIODevice::WriteOnly));
  mp3.write("ID3 bytes");
  mp3.close();
  std::string abs_wav = wav("elsewhere/abs.wav");
  QTemporaryDir user;
  // The user data folder is process-wide too, so the old value is kept and put back at the end for
  // the tests that follow.
  const std::string saved_user_data = Paths::user_data();
  Paths::set_user_data(user.path().toStdString());
  QFile u(user.filePath("mine.ogg"));
  ASSERT_TRUE(u.open(QIODevice::WriteOnly));
  u.write("OggS");
  u.close();

  EXPECT_EQ(audio.load_stream_from_path("snd/empty.mp3"), nullptr);  // no bytes, no stream
  auto tune = audio.load_stream_from_path("  snd/tune.mp3 ");
  ASSERT_TRUE(tune);
  EXPECT_EQ(tune->data, QByteArray("ID3 bytes"));
  // Compares addresses, not contents: equal pointers prove that the second call returned the same
  // record and did not read the file anew.
  EXPECT_EQ(audio.load_stream_from_path("snd/tune.mp3").get(), tune.get());  // cached under the trimmed path
  auto own = audio.load_stream_from_path(abs_wav);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->format, "wav");
  auto from_user = audio.load_stream_from_path("user://mine.ogg");
  ASSERT_TRUE(from_user);
  EXPECT_EQ(from_user->format, "ogg");
  EXPECT_EQ(audio.load_stream_from_path("snd/none.wav"), nullptr);
  EXPECT_EQ(audio.load_stream_from_path("../outside.wav"), nullptr);
  EXPECT_EQ(audio.load_stream_from_path(""), nullptr);
  EXPECT_TRUE(log.lines().empty());  // loading a path says nothing
  Paths::set_user_data(saved_user_data);
}

TEST_F(AudioManagerTest, CardSoundsFallBackToStockSounds) {
  wav("assets/audio/sfx/coins.wav");
  wav("assets/audio/sfx/death.wav");
  wav("assets/audio/sfx/hit.wav");
  wav("assets/audio/sfx/fx/knifeSlice.wav");
  wav("assets/audio/sfx/fx/knifeSlice2.wav");
  wav("assets/audio/sfx/fx/impactPunch_medium_001.wav");
  std::string own_hit = wav("cards/own_hit.wav");
  auto plain = std::make_shared<CardData>();
  auto broken = std::make_shared<CardData>();
  broken->sound_hit = "cards/gone.wav";
  broken->sound_death = "cards/gone.wav";
  auto voiced = std::make_shared<CardData>();
  voiced->sound_hit = own_hit;

  LogCapture log;
  std::set<std::string> hits;
  // The hit sound varies between calls, so one play proves little. Over 120 rounds, if the picks
  // are even, missing one of four files has a chance of about 4 in 10^15. Odd rounds use the plain
  // card, even ones the card whose own file is gone.
  for (int i = 0; i < 120; ++i) {
    audio.play_card_sound(i % 2 ? plain : broken, "hit");
    hits.insert(pool_files().back());
    for (auto* p : pool) p->finish();
  }
  // Comparing whole sets checks both ways: each stock hit sound turned up, and nothing else did.
  EXPECT_EQ(hits, (std::set<std::string>{"hit.wav", "knifeSlice.wav", "knifeSlice2.wav",
                                         "impactPunch_medium_001.wav"}));
  EXPECT_TRUE(log.lines().empty());  // a card's missing own file is silent

  // Each row names a card, a sound key and the file that must be last in the journal.
  struct Case {
    CardPtr card;
    const char* key;
    const char* expected;  // "" = nothing plays
  };
  const Case cases[] = {
      {voiced, "hit", "own_hit.wav"}, {plain, "drop", "coins.wav"}, {plain, "death", "death.wav"},
      {broken, "death", "death.wav"}, {plain, "cast", ""},          {nullptr, "hit", ""},
  };
  for (const auto& c : cases) {
    // The journal's last entry could be left over from the previous row, so the change in the
    // count decides whether this row played anything.
    int before = pool_plays();
    audio.play_card_sound(c.card, c.key);
    for (auto* p : pool) p->finish();
    if (std::string(c.expected).empty()) {
      EXPECT_EQ(pool_plays(), before) << c.key;
    } else {
      ASSERT_EQ(pool_plays(), before + 1) << c.key;
      EXPECT_EQ(pool_files().back(), c.expected) << c.key;
    }
  }
}

TEST_F(AudioManagerTest, BuySoundTriesTheCardThenTheAssetThenCoins) {
  wav("assets/audio/sfx/coins.wav");
  std::string own = wav("cards/own_buy.wav");
  auto voiced = std::make_shared<CardData>();
  // The spaces around the path show that a card's sound path is trimmed before loading.
  voiced->sound_drop = " " + own + " ";
  auto broken = std::make_shared<CardData>();
  broken->sound_drop = "cards/gone.wav";

  audio.play_buy_sound(voiced);
  EXPECT_EQ(pool_files().back(), "own_buy.wav");
  audio.play_buy_sound(broken);
  EXPECT_EQ(pool_files().back(), "coins.wav");  // no asset sound set
  // With the file present and its key registered, the asset sound now comes before coins for the
  // same broken card.
  wav("assets/audio/ui/sfx_buy_card.wav");
  assets.asset_paths["sfx_buy_card"] = "assets/audio/ui/sfx_buy_card.wav";
  audio.play_buy_sound(broken);
  EXPECT_EQ(pool_files().back(), "sfx_buy_card.wav");
  audio.play_buy_sound();
  EXPECT_EQ(pool_files().back(), "sfx_buy_card.wav");
  // Selling goes from the card's own file straight to coins.
  audio.play_card_sound(broken, "drop");
  EXPECT_EQ(pool_files().back(), "coins.wav");
}

TEST_F(AudioManagerTest, ButtonsHoverAndClickOnTheInterfacePlayerWithOnePairOfHooks) {
  wav("assets/audio/ui/hover.wav");
  wav("assets/audio/ui/click.wav");
  assets.asset_paths["sfx_ui_hover"] = "assets/audio/ui/hover.wav";
  QObject root, other_root;
  auto* early = new FakeButton(&root);  // there before the walk
  auto* plain = new QObject(&root);
  audio.hook_tree(&root);
  // This property is the mark of a hooked button; the plain object beside it must stay without
  // one.
  EXPECT_TRUE(early->property(AudioManager::UI_HOOK_META).toBool());
  EXPECT_FALSE(plain->property(AudioManager::UI_HOOK_META).isValid());

  // Hover is driven by the Enter event, sent by hand here as these objects are not widgets.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(early, &enter);
  ASSERT_EQ(ui[0]->played.size(), 1u);
  EXPECT_EQ(file_name(ui[0]->played[0]), "hover.wav");
  Q_EMIT early->pressed();  // no click sound set: nothing
  EXPECT_EQ(ui[0]->played.size(), 1u);
  assets.asset_paths["sfx_ui_click"] = "assets/audio/ui/click.wav";  // looked up on every event
  Q_EMIT early->pressed();
  ASSERT_EQ(ui[0]->played.size(), 2u);
  EXPECT_EQ(file_name(ui[0]->played[1]), "click.wav");

  // A button added later is hooked as it arrives; moved away and back it
  // keeps its one pair of hooks.
  auto* late = new FakeButton;
  // setParent() sends ChildAdded to the parent at once. A parent passed to the constructor would
  // send it while the object is still a bare QObject, and the check by class name would say no.
  late->setParent(&root);
  EXPECT_TRUE(late->property(AudioManager::UI_HOOK_META).toBool());
  late->setParent(&other_root);
  late->setParent(&root);
  // False means that the button already has its hooks and nothing was added.
  EXPECT_FALSE(audio.hook_button(late));
  audio.hook_tree(&root);
  size_t before = ui[0]->played.size();
  Q_EMIT late->pressed();
  QCoreApplication::sendEvent(late, &enter);
  // One click and one hover. A second pair of hooks would have made it four.
  EXPECT_EQ(ui[0]->played.size(), before + 2);
  EXPECT_EQ(pool_plays(), 0);  // never a pool player

  // Entering something that is not a hooked button plays nothing.
  QCoreApplication::sendEvent(plain, &enter);
  EXPECT_EQ(ui[0]->played.size(), before + 2);
}

TEST_F(AudioManagerTest, StartWalksTheSceneRootOnceAsADeferredCall) {
  QObject root;
  auto* button = new FakeButton(&root);
  AudioManager other;
  other.player_factory = [](AudioManager::Role) { return std::make_unique<FakePlayer>(); };
  other.is_button = audio.is_button;
  other.set_assets(&assets);
  other.start(&root);
  // start() has only queued the walk, so buttons present at that moment are not hooked until the
  // event loop delivers the call.
  EXPECT_FALSE(button->property(AudioManager::UI_HOOK_META).isValid());  // not yet
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(button->property(AudioManager::UI_HOOK_META).toBool());
}

TEST_F(AudioManagerTest, SoundsNamedFromOutsidePlayOnlyFromThePackagedAudioFolder) {
  std::string inside = wav("assets/audio/sfx/fx/chime.wav");
  // This file does exist, so its refusal below comes from where it lies and not from a failed
  // load.
  std::string foreign = wav("assets/data/chime.wav");
  wav("assets/audio/sfx/coins.wav");
  QTemporaryDir outside;
  QFile secret(outside.filePath("secret.wav"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("RIFF");
  secret.close();
  // The link lies inside the audio folder but its target does not, so a check of the path text
  // alone would let it through.
  ASSERT_TRUE(QFile::link(secret.fileName(), dir.filePath("assets/audio/sfx/link.wav")));

  LogCapture log;
  audio.play_event_path("assets/audio/sfx/fx/chime.wav");
  audio.play_event_path("res://assets/audio/sfx/fx/chime.ogg");
  EXPECT_EQ(pool_files(), (std::vector<std::string>{"chime.wav", "chime.wav"}));
  EXPECT_TRUE(log.lines().empty());

  const char* refused[] = {"assets/data/chime.wav", "../assets/audio/sfx/fx/chime.wav",
                           "assets/audio/../data/chime.wav", "assets/audio/sfx/link.wav", "user://x.wav",
                           "/etc/passwd"};
  for (const char* path : refused) {
    log.clear();
    int before = pool_plays();
    audio.play_event_path(path);
    EXPECT_EQ(pool_plays(), before) << path;
    EXPECT_TRUE(log.contains(LogLevel::Warning, std::string("AudioManager: Ignored sound '") + path +
                                                    "' from outside the packaged audio folder."))
        << path;
  }
  // Refused, the fallback (ours) still plays; a packaged file that is simply missing is silent.
  audio.play_event_path(foreign, "coins.wav");
  EXPECT_EQ(pool_files().back(), "coins.wav");
  log.clear();
  audio.play_event_path("assets/audio/sfx/fx/none.wav");
  EXPECT_TRUE(log.lines().empty());

  // Asset keys: plain keys only, and the file they name must be packaged audio.
  assets.asset_paths["sfx_victory"] = "assets/audio/sfx/fx/chime.wav";
  // The key is plain but its registered file lies outside the audio folder, so this entry passes
  // the key check and is stopped at the path check.
  assets.asset_paths["sfx_defeat"] = foreign;
  int before = pool_plays();
  audio.play_event_asset("sfx_victory");
  EXPECT_EQ(pool_plays(), before + 1);
  // Capitals, dots, slashes, spaces and an empty key each make a key not plain.
  for (const char* key : {"SFX_VICTORY", "../sfx_victory", "sfx/victory", "", "sfx victory"}) {
    log.clear();
    audio.play_event_asset(key);
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             std::string("AudioManager: Ignored sound key '") + key + "': not a plain key."))
        << key;
  }
  log.clear();
  audio.play_event_asset("sfx_defeat");
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
  audio.play_event_asset("sfx_unknown_key");  // a plain key without a sound: silent
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
  // Of all the keys tried, only sfx_victory reached a player.
  EXPECT_EQ(pool_plays(), before + 1);
}

TEST_F(AudioManagerTest, PlayersFollowTheirBuses) {
  EXPECT_DOUBLE_EQ(m()->gain, 1.0);
  buses.set_volume_db("Music", -20.0);
  // Decibels become a linear factor: 10^(-20/20) = 0.1. The pool follows another bus and stays at
  // 1.0.
  EXPECT_NEAR(m()->gain, 0.1, 1e-9);
  EXPECT_DOUBLE_EQ(pool[3]->gain, 1.0);
  buses.set_volume_db("SFX", -6.0);
  // The pool and the interface player both follow SFX: 10^(-6/20) is about 0.5.
  EXPECT_NEAR(pool[3]->gain, std::pow(10.0, -6.0 / 20.0), 1e-9);
  EXPECT_NEAR(ui[0]->gain, std::pow(10.0, -6.0 / 20.0), 1e-9);
  // Muting Master brings each player to zero, whatever its own bus is set to.
  buses.set_muted("Master", true);
  EXPECT_DOUBLE_EQ(m()->gain, 0.0);
  EXPECT_DOUBLE_EQ(pool[0]->gain, 0.0);
  EXPECT_DOUBLE_EQ(ui[0]->gain, 0.0);
}

// The real Qt players on a machine without an audio device: playback fails
// quietly and the service goes on.
TEST(AudioManagerQt, RunsSilentlyWithoutAnAudioDevice) {
  // Set again here because this test has no fixture: it needs the packaged sounds, not a temporary
  // folder.
  Paths::set_content(QUORVAL_CONTENT);
  UIAssetManager assets;
  assets.load_config();
  AudioBusLayout buses;
  FrameClock clock;
  AudioManager audio;
  audio.set_assets(&assets);
  audio.set_buses(&buses);
  audio.set_frame_clock(&clock);
  audio.start();
  LogCapture log;
  // Ten sounds for eight pool players, so cutting off a busy player is exercised on the real ones
  // too.
  for (int i = 0; i < 10; ++i) audio.play_sfx("hit.wav");
  audio.play_card_sound(std::make_shared<CardData>(), "death");
  audio.play_buy_sound();
  audio.play_music(assets.get_audio("bgm_tavern"));
  audio.play_music(assets.get_audio("bgm_combat"), 0.0);
  // Two frames, about 0.033 s, outlast the 0.01 s that a zero fade takes, so any fade started
  // above is over.
  clock.step(2);
  QCoreApplication::processEvents();
  ASSERT_TRUE(audio.music_player()->stream());
  EXPECT_TRUE(audio.music_player()->stream()->path.endsWith(".wav"));
  EXPECT_EQ(log.count(LogLevel::Warning), 0);
  EXPECT_EQ(log.count(LogLevel::Error), 0);
}

}  // namespace

#include "test_audio_manager.moc"
