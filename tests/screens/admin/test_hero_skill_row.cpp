// What a hero skill row shows and writes back for the shapes skills come in.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <QNetworkAccessManager>
#include <QPushButton>

#include "../../tools/devserver/event_wait.h"
#include "admin_test_env.h"
#include "core/paths.h"
#include "core/text.h"
#include "gen_stub.h"
#include "screens/admin/audio_editor_block.h"
#include "screens/admin/hero_skill_editor_row.h"
#include "screens/admin/vfx_editor_block.h"
#include "services/app/gen/ai_generator.h"

namespace {

// Each test builds its own row, loads a skill Dict through setup and compares what get_data
// returns. The later tests also drive the row's widgets with real key and mouse events, so the
// path from control to written Dict is covered as well as the conversion on load.
class HeroSkillRowTest : public AdminPanelTest {
 protected:
  // Round trip without any edits: the result shows only what loading and writing back do to a
  // skill. Card options go in before setup, because the entry chosen for a card effect depends on
  // which cards exist.
  Dict written(const Dict& skill, const std::vector<Dict>& cards = {}) {
    HeroSkillEditorRow row(i18n.get(), root);
    row.set_card_options(cards);
    row.setup(skill);
    return row.get_data();
  }
  static std::vector<Dict> two_cards() { return {Dict{{"id", "card_a"}}, Dict{{"id", "card_b"}}}; }
};

TEST_F(HeroSkillRowTest, StoredSkillsAreWrittenInTheRowsForm) {
  struct Case {
    const char* name;
    Dict skill;
    // Only these keys are compared, so a row may write further keys without failing the case. A
    // key that must not be written has to be listed in absent.
    Dict expected_subset;
    std::vector<const char*> absent;
  };
  // Some cases turn on a conversion. A sp_cost of 3 with no cost is written as cost 3 while
  // sp_cost stays, and effect_value 2 likewise fills value. In the range case 3e9 does not fit a
  // 32-bit int and -1e19 does not even fit a 64-bit one, yet they come back as 1000000000 and
  // -1000000000; value2 has the tighter limit of 9999. Spaces around sound_effect are trimmed.
  const std::vector<Case> cases = {
      {"capitalised Active is active, absent words take the first entries",
       Dict{{"type", "Active"}, {"effect", "HEAL"}},
       Dict{{"type", "active"},
            {"usable_phase", "COMBAT_PHASE"},
            {"cooldown_type", "ONCE_PER_TURN"},
            {"target", "ENEMY_UNIT"},
            {"cost", 1},
            {"vfx", Dict{{"path", ""}, {"position", "TARGET"}}}},
       {"trigger"}},
      {"a status in the number field becomes the text parameter",
       Dict{{"type", "active"}, {"effect", "APPLY_STATUS"}, {"value", "poison"}},
       Dict{{"value", 0}, {"string_value", "poison"}},
       {}},
      {"passives write no target keys and drop raw_text",
       Dict{{"type", "passive"}, {"effect", "ADD_GOLD"}, {"trigger", "turn_start"}, {"target", "ANY_UNIT"},
            {"cooldown_type", "ONCE_PER_TURN"}, {"usable_phase", "BUY_PHASE"}, {"raw_text", "x"}, {"sp_cost", 3}},
       Dict{{"type", "passive"}, {"trigger", "TURN_START"}, {"cost", 3}, {"sp_cost", 3}},
       {"target", "cooldown_type", "usable_phase", "raw_text"}},
      {"no type is passive; older keys are read and kept",
       Dict{{"effect", "SELL_BONUS"}, {"effect_value", 2}, {"status", "swift"}, {"target_type", "none"}},
       Dict{{"type", "passive"}, {"value", 2}, {"string_value", "swift"}, {"effect_value", 2}, {"target_type", "none"}},
       {"target"}},
      {"words outside the vocabulary are kept",
       Dict{{"type", "active"}, {"effect", "TIME_WARP"}, {"cooldown_type", "ONCE_PER_GAME"}, {"target", "ALL_HEROES"}},
       Dict{{"effect", "TIME_WARP"}, {"cooldown_type", "ONCE_PER_GAME"}, {"target", "ALL_HEROES"},
            {"usable_phase", "COMBAT_PHASE"}},
       {}},
      {"numbers past the int range are held to the bounds the game counts in",
       Dict{{"type", "active"}, {"effect", "HEAL"}, {"cost", 3e9}, {"value", -1e19}, {"value2", 2.5e9}},
       Dict{{"cost", 1000000000}, {"value", -1000000000}, {"value2", 9999}},
       {}},
      {"other keys come back unchanged",
       Dict{{"type", "passive"}, {"effect", "ADD_STATS"}, {"combat_blood_buff", 1}, {"vfx", Dict{{"path", "p"}, {"position", "CASTER"}}},
            {"sound_effect", " s.ogg "}},
       Dict{{"combat_blood_buff", 1}, {"vfx", Dict{{"path", "p"}, {"position", "CASTER"}}}, {"sound_effect", "s.ogg"}},
       {}},
  };
  for (const Case& c : cases) {
    const Dict out = written(c.skill);
    // The fallback makes a missing key show up as a mismatch under the case's name instead of an
    // exception that ends the loop.
    for (const auto& [key, value] : c.expected_subset.items()) EXPECT_EQ(out.value(key, Dict()), value) << c.name << " " << key;
    for (const char* key : c.absent) EXPECT_FALSE(out.contains(key)) << c.name << " " << key;
  }
}

TEST_F(HeroSkillRowTest, ACardEffectNamesACardOnceAnyExists) {
  struct Case {
    const char* stored;
    std::vector<Dict> cards;
    const char* written;
    // nullptr means the box's text is not checked for that case.
    const char* shown;
  };
  // With cards present an empty value becomes the first card, card_a; with none it stays empty and
  // the box shows a placeholder. An id that matches no card is kept and marked, so opening a skill
  // does not silently point it at another card.
  for (const Case& c : {Case{"", two_cards(), "card_a", nullptr}, Case{"", {}, "", "(no cards)"},
                        Case{"card_b", two_cards(), "card_b", nullptr},
                        Case{"card_gone", two_cards(), "card_gone", "card_gone [missing]"}}) {
    HeroSkillEditorRow row(i18n.get(), root);
    row.set_card_options(c.cards);
    row.setup(Dict{{"type", "active"}, {"effect", "SUMMON"}, {"string_value", c.stored}});
    EXPECT_EQ(row.get_data()["string_value"], c.written) << c.stored;
    if (c.shown) {
      EXPECT_EQ(row.card_box()->currentText().toStdString(), c.shown);
    }
    // The row is never shown here, so isVisible would be false for both widgets. isHidden tells
    // which one the row itself has hidden.
    EXPECT_FALSE(row.card_box()->isHidden());
    EXPECT_TRUE(row.string_input()->isHidden());
  }
}

TEST_F(HeroSkillRowTest, EditsThroughTheControlsAreWrittenAndSignalled) {
  HeroSkillEditorRow row(i18n.get(), root);
  row.setup(Dict{{"id", "s1"}, {"type", "active"}, {"effect", "DEAL_DAMAGE"}, {"value", 3}});
  int changes = 0;
  // Connected after setup, so only signals from the edits below are counted.
  QObject::connect(&row, &HeroSkillEditorRow::data_changed, [&] { ++changes; });
  row.show();
  // The value field takes more than its usual bound; value2 stops at 9999.
  row.value_spinbox()->selectAll();
  // The text was selected first, so the typed digits replace the stored 3 instead of being added
  // to it.
  QTest::keyClicks(row.value_spinbox(), "12000");
  row.value2_spinbox()->selectAll();
  QTest::keyClicks(row.value2_spinbox(), "12000");
  row.effect_box()->setFocus();
  // One step down from DEAL_DAMAGE must land on AOE_DAMAGE, so this check depends on the order of
  // the effect list.
  QTest::keyClick(row.effect_box(), Qt::Key_Down);
  const Dict out = row.get_data();
  EXPECT_EQ(out["value"], 12000);
  // Only the upper bound is checked, as the number left depends on which keystrokes the spin box
  // accepts.
  EXPECT_LE(out["value2"].get<int>(), 9999);
  EXPECT_EQ(out["effect"], "AOE_DAMAGE");
  EXPECT_EQ(row.effect_box()->toolTip(), "value = урон всем врагам");
  EXPECT_GT(changes, 0);
  // The same key has the description of the row's own type.
  row.setup(Dict{{"type", "passive"}, {"effect", "SELL_BONUS"}});
  EXPECT_EQ(row.effect_box()->toolTip(), "MODIFIER: +value к продаже");
}

TEST_F(HeroSkillRowTest, TheSoundAndEffectPickersWriteTheSkillsSoundAndEffect) {
  HeroSkillEditorRow row(i18n.get(), root);
  row.setup(Dict{{"id", "s1"}, {"type", "active"}, {"effect", "HEAL"}, {"sound_effect", " user://arts/sounds/a.mp3 "},
                 {"vfx", Dict{{"path", "assets/vfx/library/gone"}, {"position", "caster"}}}});
  EXPECT_EQ(row.audio_block()->caption()->text(), "Skill Sound Effect");
  EXPECT_EQ(row.vfx_block()->effect_box()->currentText(), "gone [missing]");
  Dict out = row.get_data();
  EXPECT_EQ(out["sound_effect"], "user://arts/sounds/a.mp3");
  EXPECT_EQ(out["vfx"], (Dict{{"path", "assets/vfx/library/gone"}, {"position", "CASTER"}}));

  int changes = 0;
  QObject::connect(&row, &HeroSkillEditorRow::data_changed, [&] { ++changes; });
  row.show();
  QLineEdit* path = row.audio_block()->path_field();
  path->setFocus();
  path->selectAll();
  QTest::keyClicks(path, "assets/sounds/heal.ogg");
  // Marks the count after the sound edit, so the later check proves that the effect picker signals
  // by itself.
  const int after_typing = changes;
  EXPECT_GT(after_typing, 0);
  QComboBox* effects = row.vfx_block()->effect_box();
  effects->setFocus();
  // Home goes to the first entry wherever the missing effect was listed, and Down then selects
  // index 1. The expected path is read from that index, so no library effect is named here.
  QTest::keyClick(effects, Qt::Key_Home);
  QTest::keyClick(effects, Qt::Key_Down);
  EXPECT_GT(changes, after_typing);
  out = row.get_data();
  EXPECT_EQ(out["sound_effect"], "assets/sounds/heal.ogg");
  EXPECT_EQ(out["vfx"]["path"], effects->itemData(1).toString().toStdString());
  EXPECT_EQ(out["vfx"]["position"], "CASTER");
}

TEST_F(HeroSkillRowTest, GeneratedIconsGoToTheUserFolderUnderASafeNewFileName) {
  QTemporaryDir user;
  // Icons are written below the user data folder, so it is pointed at a temporary directory and
  // put back by the last statement.
  const std::string saved_user = Paths::user_data();
  Paths::set_user_data(user.path().toStdString());
  GenStub stub;
  ASSERT_TRUE(stub.start());
  QNetworkAccessManager net;
  AIGenerator gen(net);
  // Requests go to the local stub, so no real image service is needed.
  gen.sd_api_url = stub.url(GenStub::LOCAL_TXT2IMG_PATH);
  gen.sd_checkpoint = "";
  gen.image_backend = AIGenerator::ImageBackend::LOCAL;

  HeroSkillEditorRow row(i18n.get(), root);
  row.set_generator(&gen);
  row.setup(Dict{{"id", "../evil/x"}, {"type", "active"}, {"effect", "HEAL"}});
  row.show();
  int changes = 0;
  QObject::connect(&row, &HeroSkillEditorRow::data_changed, [&] { ++changes; });
  const std::string folder = user.path().toStdString() + "/arts/skills/";
  // Dots and slashes in the id each become an underscore: "../evil/x" gives "___evil_x". The
  // second pass finds that name taken and adds _2.
  for (const char* expected : {"___evil_x.png", "___evil_x_2.png"}) {
    QTest::mouseClick(row.icon_button(), Qt::LeftButton);
    // The reply needs the event loop, so right after the click the row is still busy and its
    // button disabled. wait_for then lets the request finish.
    EXPECT_TRUE(row.generating());
    EXPECT_FALSE(row.icon_button()->isEnabled());
    ASSERT_TRUE(wait_for([&] { return !row.generating(); }));
    EXPECT_EQ(row.icon_path(), std::string("user://arts/skills/") + expected);
    EXPECT_TRUE(FileIO::exists(folder + expected)) << expected;
  }
  // The first icon was not written over; the id keeps its characters.
  EXPECT_TRUE(FileIO::exists(folder + "___evil_x.png"));
  // Exactly one change per finished icon.
  EXPECT_EQ(changes, 2);
  const Dict out = row.get_data();
  EXPECT_EQ(out["icon_path"], "user://arts/skills/___evil_x_2.png");
  EXPECT_EQ(out["id"], "../evil/x");

  // A skill without an id takes one from the generation.
  row.setup(Dict{{"type", "passive"}, {"effect", "ADD_GOLD"}});
  QTest::mouseClick(row.icon_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !row.generating(); }));
  // The id is not predictable beyond its prefix, so the icon path is checked against the id the
  // row reports.
  const std::string id = row.get_data()["id"];
  EXPECT_TRUE(text::starts_with(id, "skill_")) << id;
  EXPECT_EQ(row.icon_path(), "user://arts/skills/" + id + ".png");
  Paths::set_user_data(saved_user);
}

}  // namespace
