// What a card ability row shows and writes back for the shapes abilities come
// in, and how it answers edits made with mouse and keyboard.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "admin_test_env.h"
#include "model/data/ability_catalog.h"
#include "screens/admin/ability_editor_row.h"
#include "screens/admin/audio_editor_block.h"
#include "screens/admin/vfx_editor_block.h"

namespace {

// The tests share a pattern: build a row on the fixture's i18n, hand it the card list, fill it
// with setup, then read the controls or get_data. Rows are made afresh inside the case loops, so
// no case inherits an entry kept from the one before.
class AbilityRowTest : public AdminPanelTest {
 protected:
  // Three records for two usable cards. The one with a blank id must not reach the picker, and
  // card_b has no card_name, so a missing name is covered too.
  static std::vector<Dict> two_cards() {
    return {Dict{{"id", "card_a"}, {"card_name", "Alpha"}}, Dict{{"id", " "}}, Dict{{"id", "card_b"}}};
  }
  // The vfx record a row writes when the ability stored none. It has to be spelled out because the
  // results are compared as whole records.
  static Dict no_effect() { return Dict{{"path", ""}, {"position", "TARGET"}}; }
};

TEST_F(AbilityRowTest, StoredAbilitiesAreWrittenInTheRowsForm) {
  struct Case {
    const char* name;
    Dict stored;
    Dict written;  // exactly
  };
  // Besides filling in defaults, the row trims and changes case: " heal " becomes HEAL, while "
  // swift " is trimmed but stays in lower case as a string_value. When value holds a name such as
  // "defender", the name moves to string_value and the number falls to 0.
  const std::vector<Case> cases = {
      {"an empty ability takes the first entries", Dict::object(),
       Dict{{"trigger", "ON_PLAY"}, {"effect", "DEAL_DAMAGE"}, {"value", 0}, {"string_value", ""}, {"target", "SELF"},
            {"vfx", no_effect()}}},
      {"lower-case words select their entries", Dict{{"trigger", "on_death"}, {"effect", " heal "}, {"target", "all_allies"}},
       Dict{{"trigger", "ON_DEATH"}, {"effect", "HEAL"}, {"value", 0}, {"string_value", ""}, {"target", "ALL_ALLIES"},
            {"vfx", no_effect()}}},
      {"an unknown effect is kept in upper case", Dict{{"effect", "time_warp"}, {"value", 2}},
       Dict{{"trigger", "ON_PLAY"}, {"effect", "TIME_WARP"}, {"value", 2}, {"string_value", ""}, {"target", "SELF"},
            {"vfx", no_effect()}}},
      {"older keys move to value, string_value and target",
       Dict{{"effect_value", 3}, {"status", " swift "}, {"target_type", "enemy_unit"}},
       Dict{{"trigger", "ON_PLAY"}, {"effect", "DEAL_DAMAGE"}, {"value", 3}, {"string_value", "swift"},
            {"target", "ENEMY_UNIT"}, {"vfx", no_effect()}}},
      {"a status name in value becomes the string", Dict{{"effect", "APPLY_STATUS"}, {"value", "defender"}},
       Dict{{"trigger", "ON_PLAY"}, {"effect", "APPLY_STATUS"}, {"value", 0}, {"string_value", "defender"},
            {"target", "SELF"}, {"vfx", no_effect()}}},
      {"a value beyond 9999 is kept", Dict{{"effect", "ADD_GOLD"}, {"value", 10000}},
       Dict{{"trigger", "ON_PLAY"}, {"effect", "ADD_GOLD"}, {"value", 10000}, {"string_value", ""}, {"target", "SELF"},
            {"vfx", no_effect()}}},
      {"a summon of a card not in the list keeps its id",
       Dict{{"effect", "SUMMON"}, {"string_value", "card_gone"}, {"value", 1}},
       Dict{{"trigger", "ON_PLAY"}, {"effect", "SUMMON"}, {"value", 1}, {"string_value", "card_gone"},
            {"target", "SELF"}, {"vfx", no_effect()}}},
      {"extras come back unchanged, an effect choice too",
       Dict{{"trigger", "ON_ATTACK"}, {"condition", Dict{{"min_allies", 2}}}, {"filter", "MACHINE"},
            {"recipient_filter", Dict::array({"a", "b"})}, {"per", "ally"},
            {"vfx", Dict{{"path", "assets/vfx/library/hit_slash"}, {"position", "travel"}}}},
       Dict{{"condition", Dict{{"min_allies", 2}}}, {"filter", "MACHINE"}, {"recipient_filter", Dict::array({"a", "b"})},
            {"per", "ally"}, {"trigger", "ON_ATTACK"}, {"effect", "DEAL_DAMAGE"}, {"value", 0}, {"string_value", ""},
            {"target", "SELF"}, {"vfx", Dict{{"path", "assets/vfx/library/hit_slash"}, {"position", "TRAVEL"}}}}},
  };
  for (const Case& c : cases) {
    AbilityEditorRow row(i18n.get());
    // The list goes in before setup, so a stored card_gone is met by a picker that already lacks
    // it and must be kept all the same.
    row.set_card_options(two_cards());
    row.setup(c.stored);
    // Read with no edit in between, so a difference between stored and written comes from filling
    // the row.
    const Dict out = row.get_data();
    EXPECT_EQ(out, c.written) << c.name << "\n" << out.dump();
    // Tests the absence of the old names by itself, so a mistaken expected record that still
    // carried one would not let it through.
    for (const char* old_key : {"effect_value", "status", "target_type"}) EXPECT_FALSE(out.contains(old_key)) << c.name;
  }
}

TEST_F(AbilityRowTest, TheArgumentControlFollowsTheEffect) {
  struct Case {
    Dict stored;
    // One of the three flags is true per case: the number, the status text and the card picker
    // take turns in the same role.
    bool value, status, card;
    const char* shown;  // the argument control's text, if any
  };
  const std::vector<Case> cases = {
      {Dict{{"effect", "DEAL_DAMAGE"}, {"value", 4}}, true, false, false, nullptr},
      {Dict{{"effect", "APPLY_STATUS"}, {"value", "defender"}}, false, true, false, "defender"},
      {Dict{{"effect", "COMBAT_LOSE_STATUS"}, {"string_value", "poison"}}, false, true, false, "poison"},
      {Dict{{"effect", "SUMMON"}, {"string_value", "card_gone"}}, false, false, true, "card_gone [missing]"},
      {Dict{{"effect", "SPAWN_TOKEN"}, {"string_value", "card_a"}}, false, false, true, nullptr},
      {Dict{{"effect", "TRANSFORM"}}, false, false, true, AbilityEditorRow::NO_CARD_TEXT},
  };
  for (const Case& c : cases) {
    AbilityEditorRow row(i18n.get());
    row.set_card_options(two_cards());
    row.setup(c.stored);
    // The row is not shown in this loop, so isVisible would be false for all three controls.
    // isHidden gives the control's own state, whatever its parent's is.
    EXPECT_EQ(!row.value_spinbox()->isHidden(), c.value) << c.stored.dump();
    EXPECT_EQ(!row.status_input()->isHidden(), c.status) << c.stored.dump();
    EXPECT_EQ(!row.card_box()->isHidden(), c.card) << c.stored.dump();
    if (c.shown && c.status) {
      EXPECT_EQ(row.status_input()->text().toStdString(), c.shown);
    }
    if (c.shown && c.card) {
      // An id outside the list gets its own entry marked [missing] instead of falling back to
      // another card, and a TRANSFORM without a string_value rests on the placeholder entry.
      EXPECT_EQ(row.card_box()->currentText().toStdString(), c.shown);
    }
  }
  // The card picker: "(random / none)", then each card with an id, named in the interface language.
  AbilityEditorRow row(i18n.get());
  row.set_card_options(two_cards());
  row.setup(Dict{{"effect", "SPAWN_TOKEN"}, {"string_value", "card_a"}});
  QComboBox* cards = row.card_box();
  // The placeholder plus card_a and card_b; the record with the blank id adds nothing.
  ASSERT_EQ(cards->count(), 3);
  EXPECT_EQ(cards->itemText(0), AbilityEditorRow::NO_CARD_TEXT);
  // The expected name goes through i18n as well, so the check does not depend on which translation
  // is loaded.
  EXPECT_EQ(cards->itemText(1).toStdString(), i18n->t("card.card_a.name", Dict::object(), "Alpha") + " [card_a]");
  EXPECT_EQ(cards->currentIndex(), 1);
  // New options after setup keep the chosen card.
  row.set_card_options({Dict{{"id", "card_z"}}, Dict{{"id", "card_a"}}});
  // The choice has to follow the id, not the position: card_a was entry 1, but in the new list
  // entry 1 is card_z and card_a comes after it.
  EXPECT_EQ(row.get_data()["string_value"], "card_a");
}

TEST_F(AbilityRowTest, EditsAreSignalledAndWritten) {
  AbilityEditorRow row(i18n.get());
  row.set_card_options(two_cards());
  row.setup(Dict{{"effect", "DEAL_DAMAGE"}, {"value", 5}});
  row.show();
  // Connected after setup, so the change that filling raises is not counted among the edits.
  QSignalSpy changed(&row, &AbilityEditorRow::data_changed);

  // DEAL_DAMAGE -> SUMMON by keyboard: the card picker replaces the value, which is still written.
  const int summon = row.effect_box()->findText("SUMMON");
  // findText gives -1 for a missing entry. A result above 0 also means there is at least one step
  // down from the first entry, DEAL_DAMAGE.
  ASSERT_GT(summon, 0);
  row.effect_box()->setFocus();
  while (row.effect_box()->currentIndex() < summon) QTest::keyClick(row.effect_box(), Qt::Key_Down);
  // Down passes through the entries between the two effects, so the number of signals depends on
  // the catalog's order and just a minimum is checked.
  EXPECT_GE(changed.count(), 1);
  EXPECT_TRUE(row.value_spinbox()->isHidden());
  EXPECT_FALSE(row.card_box()->isHidden());
  row.card_box()->setFocus();
  // The ability had no string_value, so the picker starts on the placeholder and one step down
  // reaches card_a.
  QTest::keyClick(row.card_box(), Qt::Key_Down);
  Dict out = row.get_data();
  EXPECT_EQ(out["effect"], "SUMMON");
  EXPECT_EQ(out["value"], 5);
  EXPECT_EQ(out["string_value"], "card_a");

  // Back to a number effect: the value field takes more than ±9999.
  row.setup(Dict{{"effect", "ADD_GOLD"}});
  // setup has just raised its own change, which must not pass for the typing below.
  changed.clear();
  row.value_spinbox()->setFocus();
  row.value_spinbox()->selectAll();
  QTest::keyClicks(row.value_spinbox(), "12000");
  // Typing may signal once per digit, hence a minimum here; the single steps in the boxes below
  // are counted exactly.
  EXPECT_GE(changed.count(), 1);
  changed.clear();
  row.target_box()->setFocus();
  QTest::keyClick(row.target_box(), Qt::Key_Down);
  EXPECT_EQ(changed.count(), 1);
  row.vfx_block()->position_box()->setFocus();
  QTest::keyClick(row.vfx_block()->position_box(), Qt::Key_Down);
  // The spy is not cleared after the target edit, so 2 means one signal from the target and one
  // from the effect block passed on by the row.
  EXPECT_EQ(changed.count(), 2);
  out = row.get_data();
  EXPECT_EQ(out["value"], 12000);
  EXPECT_EQ(out["target"], AbilityCatalog::TARGETS[1]);
  EXPECT_EQ(out["vfx"]["position"], "CASTER");
}

TEST_F(AbilityRowTest, SetupSignalsOnceAndXRemovesTheRowAfterSignalling) {
  QWidget editor;
  // On the heap because the row is destroyed while its parent still lives; a row on the stack
  // would be destroyed a second time at the end of the test.
  auto* row = new AbilityEditorRow(i18n.get(), &editor);
  row->delete_button();  // built
  QSignalSpy changed(row, &AbilityEditorRow::data_changed);
  row->setup(Dict{{"trigger", "ON_DEATH"}, {"effect", "SUMMON"}});
  EXPECT_EQ(changed.count(), 1) << "filling raises one change, at its end";
  editor.show();
  changed.clear();
  QSignalSpy leaving(row, &AbilityEditorRow::delete_requested);
  // Turns null when the row is destroyed, so its end can be seen without touching freed memory.
  QPointer<AbilityEditorRow> alive(row);
  QTest::mouseClick(row->delete_button(), Qt::LeftButton);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(leaving.count(), 1);
  // Destruction has to wait for the event loop: whoever handles the two signals may still read the
  // row, and it goes in the settle that follows.
  ASSERT_TRUE(alive) << "still there while the editor refreshes";
  settle();
  EXPECT_FALSE(alive);
}

TEST_F(AbilityRowTest, ARowFitsTheCardEditorsColumn) {
  // The card editor's column at the smallest window: about 560 px.
  QWidget column;
  auto* lay = new QVBoxLayout(&column);
  auto* row = new AbilityEditorRow(i18n.get(), &column);
  lay->addWidget(row);
  auto* sound = new AudioEditorBlock(&column);
  lay->addWidget(sound);
  column.resize(560, 200);
  row->set_card_options(two_cards());
  row->setup(Dict{{"effect", "SUMMON"}, {"string_value", "card_gone"}, {"target", "random_enemy"}});
  sound->setup("Hit Sound", "assets/sounds/hit.mp3");
  column.show();
  settle();
  // Wrapping, not widening: the column keeps its width and every control lies inside it.
  EXPECT_EQ(column.width(), 560);
  // The height is read after the layout has settled, since wrapped controls may need more than the
  // 200 pixels asked for.
  const QRect inside(0, 0, 560, column.height());
  for (QWidget* w : std::initializer_list<QWidget*>{row->trigger_box(), row->effect_box(), row->card_box(),
                                                    row->target_box(), row->delete_button(), row->vfx_block(),
                                                    sound->play_button()}) {
    // The controls may sit in nested widgets, so their corners are converted to the column's
    // coordinates before the comparison.
    const QRect r(w->mapTo(&column, QPoint(0, 0)), w->size());
    EXPECT_TRUE(inside.contains(r)) << w->objectName().toStdString();
  }
  // The picture is taken when the variable names a folder; the checks above do not depend on it.
  const QByteArray dir = qgetenv("QUORVAL_SHOT_DIR");
  if (!dir.isEmpty()) column.grab().save(QString::fromUtf8(dir) + "/ability_row_560.png");
}

}  // namespace
