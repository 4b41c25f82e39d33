// The editor's sound and effect pickers driven with mouse and keyboard: what
// loads and plays, what a generation writes and where, and what an effect
// choice reads and writes back.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../../services/app/journal_player.h"
#include "../../tools/devserver/event_wait.h"
#include "admin_test_env.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "gen_stub.h"
#include "screens/admin/audio_editor_block.h"
#include "screens/admin/vfx_editor_block.h"
#include "screens/vfx/vfx_library.h"
#include "screens/vfx/vfx_node.h"
#include "screens/vfx/vfx_recipe.h"
#include "services/app/gen/ai_generator.h"

namespace {

// Types and clicks through AudioEditorBlock and VFXEditorBlock, then checks their getters, their
// change signals and the files on disk. SoundPickerTest points the user folder at a temporary one,
// gives the AudioManager players that record plays in lists, and lets a local stub answer
// generation requests. Its blocks share that folder and one clock, so the names of generated files
// can be foretold. EffectPickerTest needs none of this and only switches the content folder for a
// while. Signal spies are attached before the step they watch, because they count nothing that
// came earlier.
class SoundPickerTest : public AdminPanelTest {
 protected:
  void SetUp() override {
    AdminPanelTest::SetUp();
    ASSERT_TRUE(user.isValid());
    // Paths holds the user folder outside this object, so the old value is kept here and put back
    // in TearDown. Without that, later tests would go on using a temporary folder that no longer
    // exists.
    saved_user = Paths::user_data();
    Paths::set_user_data(user.path().toStdString());
    // Set before start(), so any player built from then on is a JournalPlayer. The Pool role
    // writes to sfx_plays and every other role to other_plays, which lets a test tell which bus a
    // sound took.
    audio.player_factory = [this](AudioManager::Role role) {
      return std::make_unique<JournalPlayer>(role == AudioManager::Role::Pool ? &sfx_plays : &other_plays);
    };
    audio.start();
  }
  void TearDown() override {
    Paths::set_user_data(saved_user);
    AdminPanelTest::TearDown();
  }
  std::string user_file(const std::string& relative) const { return user.path().toStdString() + "/" + relative; }
  // Makes the parent folders first. A failed ASSERT here ends only this helper, not the test that
  // called it.
  void write_user(const std::string& relative, const std::string& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(user_file(relative))).absolutePath()));
    ASSERT_TRUE(FileIO::write_atomic(user_file(relative), bytes));
  }
  // Clears the field with real key presses, so an empty text still works: the Backspace alone
  // leaves the field blank and raises its change signals.
  static void type_into(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  // The key is tied to the host of the address, so the address has to be set before host_of()
  // reads it. Both callers start the stub before they come here.
  void use_stub(AIGenerator& gen) {
    gen.audio_api_url = stub.url(GenStub::AUDIO_PATH);
    gen.audio_api_key = {"audio-key", GenerationKey::host_of(gen.audio_api_url)};
  }

  QTemporaryDir user;
  std::string saved_user;
  // Declared before audio because its players hold pointers to these lists. Members are destroyed
  // in reverse order, so the players go first.
  std::vector<std::string> sfx_plays, other_plays;
  AudioManager audio;
  GenStub stub;
  QNetworkAccessManager net;
};

TEST_F(SoundPickerTest, SetupShowsThePathQuietlyAndPlayFollowsWhetherTheSoundLoads) {
  const std::string mp3 = GenStub::silent_mp3().toStdString();
  write_user("arts/sounds/loud.MP3", mp3);
  write_user("arts/sounds/lower.mp3", mp3);
  write_user("arts/sounds/empty.mp3", "");
  struct Case {
    std::string path;
    bool plays;
  };
  // Being there is not enough to play: empty.mp3 exists but has no bytes, so its button stays off
  // just like the one for the missing none.mp3. The padded path must load as if it had no blanks
  // around it.
  const std::vector<Case> cases = {
      {"", false},
      {"  user://arts/sounds/lower.mp3  ", true},
      {user_file("arts/sounds/loud.MP3"), true},  // the extension in capitals is still MP3
      {"user://arts/sounds/empty.mp3", false},
      {"user://arts/sounds/none.mp3", false},
      {"assets/sounds/never_packaged.ogg", false},
  };
  for (const Case& c : cases) {
    AudioEditorBlock block;
    block.set_services(&audio, nullptr, &clock);
    // Attached before setup(), so a signal sent while the stored path is filled in would be
    // counted. Showing a stored value must not look like an edit.
    QSignalSpy changed(&block, &AudioEditorBlock::path_changed);
    block.setup("Hit Sound", c.path);
    EXPECT_EQ(block.caption()->text(), "Hit Sound");
    EXPECT_EQ(block.get_audio_path(), text::trim(c.path));
    EXPECT_EQ(block.play_button()->isEnabled(), c.plays) << c.path;
    EXPECT_EQ(changed.count(), 0) << c.path;
    // Without a generator there is nothing to generate with.
    EXPECT_TRUE(block.voice_button()->isHidden());
  }
}

TEST_F(SoundPickerTest, TypingAPathLoadsItAndPlayUsesTheEffectsBus) {
  write_user("arts/sounds/hit.MP3", GenStub::silent_mp3().toStdString());
  AudioEditorBlock block;
  block.set_services(&audio, nullptr, &clock);
  EXPECT_EQ(block.get_audio_path(), "") << "nothing before it is built";
  block.setup("Hit Sound", "");
  block.show();
  QSignalSpy changed(&block, &AudioEditorBlock::path_changed);
  // The blank at the end is typed on purpose: the signal must carry the path without it. Only the
  // last signal is compared, since typing may send one for each key.
  type_into(block.path_field(), "user://arts/sounds/hit.MP3 ");
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_EQ(changed.last().at(0).toString(), "user://arts/sounds/hit.MP3");
  ASSERT_TRUE(block.play_button()->isEnabled());
  QTest::mouseClick(block.play_button(), Qt::LeftButton);
  EXPECT_EQ(sfx_plays, std::vector<std::string>{"hit.MP3"});
  EXPECT_TRUE(other_plays.empty());

  changed.clear();
  type_into(block.path_field(), "");
  EXPECT_FALSE(block.play_button()->isEnabled());
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_EQ(changed.last().at(0).toString(), "");
  // Called directly, because a click on the disabled button would never reach play() and so would
  // prove nothing about it.
  block.play();
  EXPECT_EQ(sfx_plays.size(), 1u) << "nothing loaded, nothing played";
}

TEST_F(SoundPickerTest, AnEmptyPromptSendsNothing) {
  ASSERT_TRUE(stub.start());
  AIGenerator gen(net);
  use_stub(gen);
  AudioEditorBlock block;
  block.set_services(&audio, &gen, &clock);
  block.setup("Skill Sound Effect", "");
  block.show();
  QSignalSpy changed(&block, &AudioEditorBlock::path_changed);
  LogCapture log;
  // Three blanks count as an empty prompt. Each of the two buttons then logs its own warning,
  // which gives the count of 2 below.
  type_into(block.prompt_field(), "   ");
  QTest::mouseClick(block.voice_button(), Qt::LeftButton);
  QTest::mouseClick(block.sfx_button(), Qt::LeftButton);
  EXPECT_EQ(log.count(LogLevel::Warning), 2);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "AudioEditorBlock: Prompt is empty."));
  EXPECT_FALSE(block.generating());
  // Gives a request that was wrongly queued the chance to reach the stub before its list is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(stub.requests().isEmpty());
  EXPECT_EQ(changed.count(), 0);
  // A folder that was never made lists no files either, so this holds whether or not arts/sounds
  // exists.
  EXPECT_TRUE(QDir(QString::fromStdString(user_file("arts/sounds"))).entryList(QDir::Files).isEmpty());
}

TEST_F(SoundPickerTest, GeneratedSoundsGoToNewUserFilesAndOneBlockRunsOneAtATime) {
  ASSERT_TRUE(stub.start());
  AIGenerator gen(net);
  use_stub(gen);
  AudioEditorBlock first, second;
  for (AudioEditorBlock* b : {&first, &second}) {
    b->set_services(&audio, &gen, &clock);
    b->setup("Skill Sound Effect", "assets/sounds/old.mp3");
    b->show();
  }
  QSignalSpy changed(&first, &AudioEditorBlock::path_changed);
  GenStub::Answer held;
  held.headers = {{"Content-Type", "audio/mpeg"}};
  held.body = GenStub::silent_mp3();
  // A held answer waits for release_held(). It is scripted twice, once for each block, so that
  // both generations are surely under way at the same time.
  held.hold = true;
  stub.script(GenStub::AUDIO_PATH, held);
  stub.script(GenStub::AUDIO_PATH, held);

  type_into(first.prompt_field(), "A raven screams");
  QTest::mouseClick(first.voice_button(), Qt::LeftButton);
  ASSERT_TRUE(first.generating());
  // Only the voice button was pressed, yet both must be blocked: they share the block's single
  // running generation.
  for (QPushButton* b : {first.voice_button(), first.sfx_button()}) {
    EXPECT_EQ(b->text(), AudioEditorBlock::BUSY_TEXT);
    EXPECT_FALSE(b->isEnabled());
  }
  // The buttons are off, so the call is made directly. The refusal shows in the request count
  // below: 2, one from each block, where an accepted call would make it 3.
  first.generate(false);  // refused while the first runs
  // Another block in the same second takes another name.
  type_into(second.prompt_field(), "Thunder");
  QTest::mouseClick(second.voice_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return stub.held_count() == 2; }));
  EXPECT_EQ(stub.requests_to(GenStub::AUDIO_PATH).size(), 2);
  stub.release_held();
  ASSERT_TRUE(wait_for([&] { return !first.generating() && !second.generating(); }));

  // Both names come from the same clock value, 1800000000. The first block started first and gets
  // the plain name; the second finds it taken and gets _2.
  const std::string a = "user://arts/sounds/voice_1800000000.mp3";
  const std::string b = "user://arts/sounds/voice_1800000000_2.mp3";
  EXPECT_EQ(first.get_audio_path(), a);
  EXPECT_EQ(second.get_audio_path(), b);
  // The spy watches the first block only. One signal means that neither typing the prompt nor the
  // other block's result was announced as a path change here.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toString().toStdString(), a);
  EXPECT_TRUE(first.play_button()->isEnabled());
  EXPECT_EQ(first.voice_button()->text(), AudioEditorBlock::VOICE_TEXT);
  EXPECT_EQ(FileIO::read(user_file("arts/sounds/voice_1800000000.mp3")).data, GenStub::silent_mp3().toStdString());

  // A sound effect, then a failed one: the failure changes nothing and leaves no file.
  type_into(first.prompt_field(), "Glass breaks");
  QTest::mouseClick(first.sfx_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !first.generating(); }));
  // No _2 here although the clock has not moved: the sfx_ prefix makes it a different name from
  // voice_1800000000.mp3.
  EXPECT_EQ(first.get_audio_path(), "user://arts/sounds/sfx_1800000000.mp3");
  stub.script(GenStub::AUDIO_PATH, GenStub::json(500, R"({"error": {"message": "busy"}})"));
  changed.clear();
  {
    LogCapture quiet;
    QTest::mouseClick(first.sfx_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return !first.generating(); }));
  }
  EXPECT_EQ(first.get_audio_path(), "user://arts/sounds/sfx_1800000000.mp3");
  EXPECT_EQ(changed.count(), 0);
  // The name a second sound effect would have taken in the same second, by the numbering seen
  // above for voices.
  EXPECT_FALSE(FileIO::exists(user_file("arts/sounds/sfx_1800000000_2.mp3")));
  // The first generated file was never written over.
  EXPECT_EQ(FileIO::read(user_file("arts/sounds/voice_1800000000.mp3")).data, GenStub::silent_mp3().toStdString());
}

class EffectPickerTest : public AdminPanelTest {};

TEST_F(EffectPickerTest, StoredChoicesAreShownAndWrittenBack) {
  struct Case {
    Dict stored;
    const char* shown;
    const char* position;
    Dict written;
  };
  // A position is matched without regard to case and written in capitals: "caster" becomes CASTER.
  // An unknown one such as "sideways" falls back to TARGET. A path whose effect is missing is
  // marked in the list but written back unchanged, so merely opening and saving a record does not
  // lose it.
  const std::vector<Case> cases = {
      {Dict::object(), VFXEditorBlock::NONE_TEXT, "TARGET", Dict{{"path", ""}, {"position", "TARGET"}}},
      {Dict("not an object"), VFXEditorBlock::NONE_TEXT, "TARGET", Dict{{"path", ""}, {"position", "TARGET"}}},
      {Dict{{"path", " assets/vfx/library/hit_slash "}, {"position", "caster"}}, "hit_slash", "CASTER",
       Dict{{"path", "assets/vfx/library/hit_slash"}, {"position", "CASTER"}}},
      {Dict{{"path", "res://assets/vfx/library/old_flash.tscn"}, {"position", "sideways"}}, "old_flash [missing]",
       "TARGET", Dict{{"path", "res://assets/vfx/library/old_flash.tscn"}, {"position", "TARGET"}}},
      {Dict{{"path", "assets/vfx/library/necrarch_blobs"}, {"position", "Travel"}}, "necrarch_blobs", "TRAVEL",
       Dict{{"path", "assets/vfx/library/necrarch_blobs"}, {"position", "TRAVEL"}}},
  };
  for (const Case& c : cases) {
    VFXEditorBlock block;
    QSignalSpy changed(&block, &VFXEditorBlock::data_changed);
    block.setup(c.stored);
    EXPECT_EQ(block.effect_box()->currentText().toStdString(), c.shown) << c.stored.dump();
    EXPECT_EQ(block.position_box()->currentText().toStdString(), c.position) << c.stored.dump();
    EXPECT_EQ(block.get_data(), c.written) << c.stored.dump();
    // The tidying of path and position is seen through get_data() alone; setup() announces
    // nothing.
    EXPECT_EQ(changed.count(), 0);
  }
  // Not yet built: the defaults.
  VFXEditorBlock fresh;
  EXPECT_EQ(fresh.get_data(), (Dict{{"path", ""}, {"position", "TARGET"}}));
}

TEST_F(EffectPickerTest, TheListOffersEveryPackagedEffectAndEachOnePlays) {
  // The list has to come from the packaged content, so the folder is switched before
  // packaged_effects() is called and set back to the fixture's root once the box has been checked.
  Paths::set_content(QUORVAL_CONTENT);
  const std::vector<std::string> offered = VFXEditorBlock::packaged_effects();
  for (const auto& [id, layers] : VFXRecipe::table())
    EXPECT_NE(std::find(offered.begin(), offered.end(), "assets/vfx/library/" + id), offered.end()) << id;
  EXPECT_NE(std::find(offered.begin(), offered.end(), "assets/vfx/slash_arc"), offered.end()) << "an authored scene";
  for (const std::string& path : offered) EXPECT_NE(VFXLibrary::load(path), nullptr) << path;

  VFXEditorBlock block;
  block.show();
  QComboBox* effects = block.effect_box();
  // One entry more than the effects, for the "none" choice at index 0. Hence offered[0] sits at
  // index 1, with its full path as the item's data.
  ASSERT_EQ(effects->count(), static_cast<int>(offered.size()) + 1);
  EXPECT_EQ(effects->itemText(0), VFXEditorBlock::NONE_TEXT);
  EXPECT_EQ(effects->itemData(1).toString().toStdString(), offered[0]);
  Paths::set_content(root);

  // Picks by keyboard: each one is announced and read back.
  QSignalSpy changed(&block, &VFXEditorBlock::data_changed);
  effects->setFocus();
  // Down moves from "none" at index 0 to index 1, which is offered[0]. In the position box the
  // same key goes from TARGET to CASTER.
  QTest::keyClick(effects, Qt::Key_Down);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(block.get_data()["path"], offered[0]);
  block.position_box()->setFocus();
  QTest::keyClick(block.position_box(), Qt::Key_Down);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(block.get_data()["position"], "CASTER");
}

}  // namespace
