// The Cards page driven as an editor would: list clicks, typing into the
// fields, ticking boxes, the buttons; what reaches the working copy, the
// card file and the live preview.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include <QStyle>
#include <QStyleOptionComboBox>

#include "admin_shots.h"
#include "admin_test_env.h"
#include "core/dict.h"
#include "screens/admin/ability_editor_row.h"
#include "screens/admin/audio_editor_block.h"
#include "screens/admin/card_editor.h"
#include "screens/admin/card_text_editor.h"
#include "screens/admin/editor_tags.h"
#include "screens/card/card_ui.h"
#include "screens/admin/admin_cards_tab.h"

namespace {

Dict card(const std::string& id, const std::string& faction, int tier, const std::string& name) {
  return Dict{{"id", id}, {"faction", faction}, {"tier", tier}, {"cost", 3}, {"card_name", name},
              {"base_attack", 2}, {"base_health", 3}, {"tags", Dict::array()}};
}

class AdminCardsTest : public AdminPanelTest {
 protected:
  // The panel over a card file of these entries, with no texts for them.
  AdminPanel* open_with(const std::vector<Dict>& entries) {
    Dict list = Dict::array();
    for (const Dict& e : entries) list.push_back(e);
    EXPECT_TRUE(FileIO::write_atomic(file(AdminPanel::CARDS_PATH), list.dump(1, '\t') + "\n"));
    return open();
  }
  static void click_row(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  static void click(AdminPanel* panel, const char* button) {
    auto* b = panel->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void click_card(AdminPanel* panel, const std::string& id) {
    const int row = panel->cards_tab()->card_row_of(index_of(panel, id));
    ASSERT_GE(row, 0) << id;
    click_row(panel->cards_tab()->card_list(), row);
    ASSERT_EQ(panel->selected_card_index, index_of(panel, id));
  }
  // Types a number into a spin box as a user would: select all, type, Enter.
  static void type_number(QSpinBox* spin, int value) {
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Return);
  }
  // Clicks a box where its tick mark is drawn.
  static void tick(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  }
  static void type_into(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  const Dict& entry(AdminPanel* panel, const std::string& id) {
    const int index = index_of(panel, id);
    EXPECT_GE(index, 0) << id;
    return panel->current_cards[static_cast<size_t>(std::max(0, index))];
  }
  Dict written_card(const std::string& id) {
    Dict list;
    EXPECT_TRUE(parse_dict(read(AdminPanel::CARDS_PATH), list));
    for (const Dict& c : list)
      if (c.value("id", "") == id) return c;
    return Dict();
  }
  static std::vector<std::string> rows(AdminPanel* panel) {
    std::vector<std::string> out;
    for (int r = 0; r < panel->cards_tab()->card_list()->count(); ++r) out.push_back(panel->cards_tab()->card_list()->item(r)->text().toStdString());
    return out;
  }
};

// Groups follow the faction list, then the catalogue, then the rest by id;
// inside a group tier, then name in lower case, then file order.
TEST_F(AdminCardsTest, TheListGroupsCardsByFactionInOrderAndSortsByTierAndName) {
  AdminPanel* panel = open_with({
      card("z_neutral", "neutral", 1, "Zeta"),
      card("u_two", "undeads", 2, "Bone"),
      card("h_two", "Humans", 2, "alpha"),  // the older capitalised name is the humans group
      card("h_one_b", "humans", 1, "Beta"),
      card("h_one_a", "humans", 1, "alpha"),
      card("p_one", "Pirates", 1, "Corsair"),  // no such faction: a group of its own
      card("e_none", "", 1, "Nobody"),
      card("h_twin", "humans", 1, "alpha"),  // same tier and name: file order
      card("a_other", "Amazons", 3, "Archer"),
  });
  const std::vector<std::string> expected = {
      "▸ " + factions.get_display_name("humans"),
      "    alpha",
      "    alpha",
      "    Beta",
      "    alpha",
      "▸ " + factions.get_display_name("undeads"),
      "    Bone",
      "▸ " + factions.get_display_name("neutral"),
      "    Zeta",
      "▸ Amazons",
      "    Archer",
      "▸ Pirates",
      "    Corsair",
      "▸ unknown",
      "    Nobody",
  };
  EXPECT_EQ(rows(panel), expected);
  EXPECT_EQ(panel->cards_tab()->card_index_of_row(1), index_of(panel, "h_one_a"));
  EXPECT_EQ(panel->cards_tab()->card_index_of_row(2), index_of(panel, "h_twin"));
  EXPECT_EQ(panel->cards_tab()->card_index_of_row(4), index_of(panel, "h_two"));
  // A header is shown disabled, in gold, and cannot be chosen.
  QListWidgetItem* header = panel->cards_tab()->card_list()->item(0);
  EXPECT_FALSE(header->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(header->flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(header->foreground().color(), QColor::fromRgbF(0.85f, 0.75f, 0.45f));
  click_row(panel->cards_tab()->card_list(), 0);
  EXPECT_EQ(panel->selected_card_index, -1);
  EXPECT_EQ(panel->cards_tab()->card_index_of_row(0), -1);
  // The names follow the text language's table, else the interface's.
  i18n->set_text("ru", "card.z_neutral.name", "Аист");
  click(panel, "LoadCardsButton");
  EXPECT_EQ(rows(panel)[8], "    Аист");
}

TEST_F(AdminCardsTest, AChangedTierMovesItsRowOnlyAtTheNextRebuild) {
  AdminPanel* panel = open_with({card("a", "humans", 1, "Able"), card("b", "humans", 1, "Baker")});
  click_card(panel, "a");
  type_number(panel->cards_tab()->card_editor()->spin("tier"), 3);
  EXPECT_EQ(entry(panel, "a")["tier"], 3);
  EXPECT_EQ(panel->cards_tab()->card_list()->item(1)->text(), "    Able");
  click(panel, "SaveCardsButton");
  EXPECT_EQ(panel->cards_tab()->card_list()->item(1)->text(), "    Baker");
  EXPECT_EQ(panel->cards_tab()->card_list()->item(2)->text(), "    Able");
  // The save highlights the edited card's row again.
  EXPECT_EQ(panel->cards_tab()->card_list()->currentRow(), 2);
}

// Selecting another row, with the mouse, stores what was typed into the
// previous card before the next one is shown.
TEST_F(AdminCardsTest, SwitchingRowsStoresThePreviousCard) {
  AdminPanel* panel = open_with({card("a", "humans", 1, "Able"), card("b", "undeads", 2, "Baker")});
  click_card(panel, "a");
  CardEditor* editor = panel->cards_tab()->card_editor();
  editor->spin("cost")->setValue(7);
  tick(editor->tag_box("swift"));
  click_card(panel, "b");
  EXPECT_EQ(entry(panel, "a")["cost"], 7);
  EXPECT_EQ(entry(panel, "a")["tags"], Dict::array({"swift"}));
  EXPECT_EQ(editor->spin("cost")->value(), 3);
  EXPECT_EQ(editor->spin("tier")->value(), 2);
  EXPECT_FALSE(editor->tag_box("swift")->isChecked());
  EXPECT_EQ(panel->cards_tab()->card_id_field()->text(), "b");
  click(panel, "SaveCardsButton");
  EXPECT_EQ(written_card("a")["cost"], 7);
}

// What a card holds that the editor has no box for survives editing; the
// status its own APPLY_STATUS ability gives it shows as a ticked keyword and
// is written into its tags once it is stored.
// A status a card gives itself ticks its keyword box, but saving does not
// turn it into a tag beside the ability: that would change the card's fights.
TEST_F(AdminCardsTest, CarriedTagsStayInTheirOrderAndSelfStatusesOnlyTickTheirBox) {
  struct Case {
    const char* name;
    Dict ability;
    bool gains_defender;
  };
  const Case cases[] = {
      {"self target", Dict{{"effect", "APPLY_STATUS"}, {"string_value", "defender"}, {"target", "SELF"}}, true},
      {"no target", Dict{{"effect", " apply_status "}, {"string_value", "Defender"}}, true},
      {"older keys", Dict{{"effect", "APPLY_STATUS"}, {"status", "defender"}, {"target_type", "self"}}, true},
      {"empty target", Dict{{"effect", "APPLY_STATUS"}, {"string_value", "defender"}, {"target", ""}}, true},
      {"another unit", Dict{{"effect", "APPLY_STATUS"}, {"string_value", "defender"}, {"target", "ALLY_RANDOM"}}, false},
      {"another effect", Dict{{"effect", "DEAL_DAMAGE"}, {"string_value", "defender"}, {"target", "SELF"}}, false},
  };
  for (const Case& c : cases) {
    Dict archer = card("archer", "humans", 1, "Archer");
    archer["tags"] = Dict::array({"ranged", "Machine", "swift"});
    archer["abilities"] = Dict::array({c.ability});
    AdminPanel* panel = open_with({archer});
    click_card(panel, "archer");
    CardEditor* editor = panel->cards_tab()->card_editor();
    EXPECT_EQ(editor->tag_box("defender")->isChecked(), c.gains_defender) << c.name;
    EXPECT_TRUE(editor->tag_box("swift")->isChecked()) << c.name;
    // Unticking swift with the mouse drops it; the carried tags keep their order.
    tick(editor->tag_box("swift"));
    const Dict expected = Dict::array({"ranged", "machine"});
    EXPECT_EQ(entry(panel, "archer")["tags"], expected) << c.name;
    click(panel, "SaveCardsButton");
    EXPECT_EQ(written_card("archer")["tags"], expected) << c.name;
    // Ticking a box the card has no status for adds its tag at the end.
    click_card(panel, "archer");
    if (!editor->tag_box("poison")->isChecked()) tick(editor->tag_box("poison"));
    EXPECT_EQ(entry(panel, "archer")["tags"], Dict::array({"ranged", "machine", "poison"})) << c.name;
    scenes.open_main_menu();
    settle();
  }
}

// Stored values beyond a control's range are written back limited once the
// card has been shown and stored; a card only loaded keeps them.
TEST_F(AdminCardsTest, ValuesBeyondTheirRangeAreWrittenLimitedOnceTheCardIsShown) {
  Dict wild = card("wild", "humans", 9, "Wild");
  wild["cost"] = 150;
  wild["blood_cost"] = -4;
  wild["base_attack"] = 120;
  wild["base_health"] = 0;
  wild["xp_bounty"] = 5000;
  wild["copies_per_player"] = 80;
  Dict kept = wild;
  kept["id"] = "kept";
  // Past the int range (a cast of such a double is undefined): held to the field's top as well.
  Dict huge = card("huge", "humans", 1, "Huge");
  huge["tier"] = 1e10;
  huge["cost"] = 3e9;
  huge["base_attack"] = 1e19;
  huge["xp_bounty"] = 2.5e9;
  AdminPanel* panel = open_with({wild, kept, huge});
  click_card(panel, "wild");
  click_card(panel, "huge");
  click(panel, "SaveCardsButton");
  const Dict h = written_card("huge");
  EXPECT_EQ(h["tier"], 6);
  EXPECT_EQ(h["cost"], 99);
  EXPECT_EQ(h["attack"], 99);
  EXPECT_EQ(h["xp_bounty"], 999);
  const Dict w = written_card("wild");
  EXPECT_EQ(w["cost"], 99);
  EXPECT_EQ(w["tier"], 6);
  EXPECT_EQ(w["blood_cost"], 0);
  EXPECT_EQ(w["attack"], 99);
  EXPECT_EQ(w["base_attack"], 99);
  EXPECT_EQ(w["health"], 1);
  EXPECT_EQ(w["max_health"], 1);
  EXPECT_EQ(w["xp_bounty"], 999);
  EXPECT_EQ(w["copies_per_player"], 50);
  const Dict k = written_card("kept");
  EXPECT_EQ(k["cost"], 150);
  EXPECT_EQ(k["copies_per_player"], 80);
}

// A card whose faction the list does not hold shows it as unlisted and keeps
// it through edits of other fields.
TEST_F(AdminCardsTest, AnUnlistedFactionIsShownAndKeptThroughEdits) {
  AdminPanel* panel = open_with({card("pirate", " Pirates ", 1, "Corsair")});
  click_card(panel, "pirate");
  EXPECT_EQ(panel->cards_tab()->faction_option()->currentText(), " Pirates  [unlisted]");
  type_number(panel->cards_tab()->card_editor()->spin("cost"), 4);
  EXPECT_EQ(entry(panel, "pirate")["faction"], "Pirates");
  EXPECT_EQ(entry(panel, "pirate")["cost"], 4);
  click(panel, "SaveCardsButton");
  EXPECT_EQ(written_card("pirate")["faction"], "Pirates");
}

// Every field the preview follows changes the shown card at once.
TEST_F(AdminCardsTest, ThePreviewFollowsEveryField) {
  AdminPanel* panel = open_with({card("a", "humans", 1, "Able")});
  click_card(panel, "a");
  CardUI* preview = panel->cards_tab()->card_preview();
  ASSERT_TRUE(preview->card_data);
  EXPECT_TRUE(preview->preview_mode);
  EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents));
  CardEditor* editor = panel->cards_tab()->card_editor();
  struct Case {
    const char* field;
    std::function<void()> edit;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {"tier", [&] { type_number(editor->spin("tier"), 4); }, [&] { return preview->card_data->tier == 4; }},
      {"cost", [&] { type_number(editor->spin("cost"), 8); }, [&] { return preview->card_data->cost == 8; }},
      {"blood cost", [&] { type_number(editor->spin("blood_cost"), 2); }, [&] { return preview->card_data->blood_cost == 2; }},
      {"attack", [&] { type_number(editor->spin("attack"), 6); }, [&] { return preview->attack == 6; }},
      {"health", [&] { type_number(editor->spin("health"), 9); }, [&] { return preview->health == 9; }},
      {"xp", [&] { type_number(editor->spin("xp_bounty"), 33); }, [&] { return preview->card_data->xp_bounty == 33; }},
      {"copies", [&] { type_number(editor->spin("copies_per_player"), 2); },
       [&] { return preview->card_data->copies_per_player == 2; }},
      {"unique", [&] { tick(editor->flag_box("is_unique")); },
       [&] { return preview->card_data->is_unique; }},
      {"consumable", [&] { tick(editor->flag_box("is_consumable")); },
       [&] { return preview->card_data->is_consumable; }},
      {"not sold", [&] { tick(editor->flag_box("not_sold_in_tavern")); },
       [&] { return preview->card_data->not_sold_in_tavern; }},
      {"keyword", [&] { tick(editor->tag_box("poison")); },
       [&] { return preview->has_tag("poison"); }},
      {"faction", [&] {
         QComboBox* f = panel->cards_tab()->faction_option();
         f->setFocus();
         QTest::keyClick(f, Qt::Key_End);
       }, [&] { return preview->card_data->faction == panel->cards_tab()->_get_selected_faction_id() && preview->card_data->faction != "humans"; }},
      {"name", [&] { type_into(panel->cards_tab()->text_editor()->name_field(), "Brave Able"); },
       [&] { return preview->name_text() == "Brave Able"; }},
      {"id", [&] {
         type_into(panel->cards_tab()->card_id_field(), "able_two");
         QTest::keyClick(panel->cards_tab()->card_id_field(), Qt::Key_Return);
       }, [&] { return preview->card_data->id == "able_two"; }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.shown()) << c.field << " shown before the edit";
    c.edit();
    EXPECT_TRUE(c.shown()) << c.field;
  }
  // The rules text beside the override follows the keywords too.
  EXPECT_NE(panel->cards_tab()->text_editor()->generated_rules()->text(), "");
}

// "Add Ability" adds an empty row the card takes at once; a row's edit
// reaches the preview; "X" leaves the card without that ability. Extras of
// the other abilities come back unchanged.
TEST_F(AdminCardsTest, AbilityRowsAreAddedEditedAndRemovedWithTheirCard) {
  Dict bloom = card("bloom", "evolphs", 2, "Bloom");
  const Dict kept{{"trigger", "on_death"}, {"effect", "SUMMON"}, {"string_value", "a_missing_card"},
                  {"target", "SELF"}, {"condition", Dict{{"min_board", 2}}}, {"per", "ally"}};
  bloom["abilities"] = Dict::array({kept});
  AdminPanel* panel = open_with({bloom});
  click_card(panel, "bloom");
  CardEditor* editor = panel->cards_tab()->card_editor();
  ASSERT_EQ(editor->ability_rows().size(), 1u);
  QTest::mouseClick(editor->add_ability_button(), Qt::LeftButton);
  ASSERT_EQ(editor->ability_rows().size(), 2u);
  const Dict& abilities = entry(panel, "bloom")["abilities"];
  ASSERT_EQ(abilities.size(), 2u);
  EXPECT_EQ(abilities[1]["trigger"], "ON_PLAY");
  EXPECT_EQ(abilities[1]["effect"], "DEAL_DAMAGE");
  EXPECT_EQ(abilities[1]["target"], "SELF");
  EXPECT_EQ(abilities[1]["vfx"], (Dict{{"path", ""}, {"position", "TARGET"}}));
  EXPECT_EQ(abilities[0]["trigger"], "ON_DEATH");
  EXPECT_EQ(abilities[0]["condition"], (Dict{{"min_board", 2}}));
  EXPECT_EQ(abilities[0]["per"], "ally");
  EXPECT_EQ(abilities[0]["string_value"], "a_missing_card");
  // The new row's value, typed: the preview's card has it.
  type_number(editor->ability_rows()[1]->value_spinbox(), 4);
  CardUI* preview = panel->cards_tab()->card_preview();
  ASSERT_EQ(preview->card_data->abilities.size(), 2u);
  EXPECT_EQ(preview->card_data->abilities[1].effect_value, 4);
  // The first row removed with its button: gone from the card at once, and
  // after the row has left the editor.
  QTest::mouseClick(editor->ability_rows()[0]->delete_button(), Qt::LeftButton);
  EXPECT_EQ(entry(panel, "bloom")["abilities"].size(), 1u);
  settle();
  ASSERT_EQ(editor->ability_rows().size(), 1u);
  EXPECT_EQ(entry(panel, "bloom")["abilities"][0]["value"], 4);
  EXPECT_EQ(preview->card_data->abilities.size(), 1u);
  click(panel, "SaveCardsButton");
  EXPECT_EQ(written_card("bloom")["abilities"].size(), 1u);
  EXPECT_EQ(written_card("bloom")["abilities"][0]["effect"], "DEAL_DAMAGE");
}

// Rows are filled again for the next card: nothing of one card's
// abilities reaches another's.
TEST_F(AdminCardsTest, EachCardKeepsItsOwnAbilitiesAcrossSwitches) {
  Dict a = card("a", "humans", 1, "Able");
  a["abilities"] = Dict::array({Dict{{"trigger", "ON_DEATH"}, {"effect", "SUMMON"}, {"string_value", "b"}, {"per", "x"}},
                                Dict{{"trigger", "ON_PLAY"}, {"effect", "HEAL"}, {"value", 3}, {"filter", "ally"}}});
  Dict b = card("b", "humans", 1, "Baker");
  b["abilities"] = Dict::array({Dict{{"trigger", "ON_ATTACK"}, {"effect", "APPLY_STATUS"}, {"string_value", "poison"},
                                     {"target", "ENEMY_RANDOM"}}});
  Dict c = card("c", "humans", 1, "Cole");
  AdminPanel* panel = open_with({a, b, c});
  for (const char* id : {"a", "b", "c", "a", "b"}) click_card(panel, id);
  EXPECT_EQ(panel->cards_tab()->card_editor()->ability_rows().size(), 1u);
  click(panel, "SaveCardsButton");
  const Dict wa = written_card("a")["abilities"];
  ASSERT_EQ(wa.size(), 2u);
  EXPECT_EQ(wa[0]["per"], "x");
  EXPECT_FALSE(wa[0].contains("filter"));
  EXPECT_EQ(wa[1]["filter"], "ally");
  EXPECT_EQ(wa[1]["value"], 3);
  const Dict wb = written_card("b")["abilities"];
  ASSERT_EQ(wb.size(), 1u);
  EXPECT_FALSE(wb[0].contains("per"));
  EXPECT_EQ(wb[0]["string_value"], "poison");
  EXPECT_EQ(wb[0]["target"], "ENEMY_RANDOM");
  EXPECT_EQ(written_card("c")["abilities"], Dict::array());
  // A row removed with "X" and one added, other cards shown in between: the
  // rows stand in the order of the card's abilities, and only they show.
  click_card(panel, "a");
  CardEditor* editor = panel->cards_tab()->card_editor();
  QTest::mouseClick(editor->ability_rows()[0]->delete_button(), Qt::LeftButton);
  settle();
  QTest::mouseClick(editor->add_ability_button(), Qt::LeftButton);
  for (const char* id : {"c", "b", "a"}) click_card(panel, id);
  settle();
  const std::vector<AbilityEditorRow*>& rows = editor->ability_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->get_data()["effect"], "HEAL");
  EXPECT_EQ(rows[1]->get_data()["effect"], "DEAL_DAMAGE");
  EXPECT_LT(rows[0]->mapTo(editor, QPoint()).y(), rows[1]->mapTo(editor, QPoint()).y());
  int shown = 0;
  for (AbilityEditorRow* row : editor->findChildren<AbilityEditorRow*>()) shown += row->isVisible();
  EXPECT_EQ(shown, 2);
}

// Sounds and the attack effect are written with the card once it is
// stored; the preview is not refreshed for them.
TEST_F(AdminCardsTest, SoundsAndTheAttackEffectAreStoredWithTheCard) {
  Dict a = card("a", "humans", 1, "Able");
  a["sound_hit"] = "assets/sounds/hit.ogg";
  a["attack_vfx"] = Dict{{"path", "res://gone/effect.tscn"}, {"position", "caster"}};
  AdminPanel* panel = open_with({a, card("b", "humans", 1, "Baker")});
  click_card(panel, "a");
  CardEditor* editor = panel->cards_tab()->card_editor();
  ASSERT_EQ(editor->sound_pickers().size(), 3u);
  EXPECT_EQ(editor->sound_pickers()[1]->get_audio_path(), "assets/sounds/hit.ogg");
  type_into(editor->sound_pickers()[2]->path_field(), "assets/sounds/death.ogg");
  click_card(panel, "b");
  const Dict& stored = entry(panel, "a");
  EXPECT_EQ(stored["sound_drop"], "");
  EXPECT_EQ(stored["sound_hit"], "assets/sounds/hit.ogg");
  EXPECT_EQ(stored["sound_death"], "assets/sounds/death.ogg");
  EXPECT_EQ(stored["attack_vfx"], (Dict{{"path", "res://gone/effect.tscn"}, {"position", "CASTER"}}));
  // A card shown for the first time gets its sound keys and effect written.
  EXPECT_EQ(entry(panel, "b")["attack_vfx"], (Dict{{"path", ""}, {"position", "TARGET"}}));
  EXPECT_EQ(entry(panel, "b")["sound_drop"], "");
}

// The wheel scrolls the editor past a drop-down or number field; only a
// field the admin has clicked into takes it.
TEST_F(AdminCardsTest, TheWheelScrollsPastFieldsWithoutChangingThem) {
  AdminPanel* panel = open();
  panel->cards_tab()->select_card(index_of(panel, "card_evo_plague_bloom"));
  settle();
  auto* scroll = panel->findChild<QScrollArea*>("CardEditorScroll");
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
  QComboBox* faction = panel->cards_tab()->faction_option();
  QSpinBox* cost = panel->cards_tab()->card_editor()->spin("cost");
  const int faction_before = faction->currentIndex();
  const int cost_before = cost->value();
  panel->cards_tab()->card_list()->setFocus();
  wheel_down(faction);
  wheel_down(cost);
  EXPECT_EQ(faction->currentIndex(), faction_before);
  EXPECT_EQ(cost->value(), cost_before);
  EXPECT_EQ(entry(panel, "card_evo_plague_bloom")["faction"], "evolphs");
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
  // Clicked into, the field takes the wheel.
  cost->setFocus();
  wheel_down(cost);
  EXPECT_EQ(cost->value(), cost_before - 1);
  EXPECT_EQ(entry(panel, "card_evo_plague_bloom")["cost"], cost_before - 1);
}

// Without a selection the preview is empty and the art actions ask for an id.
TEST_F(AdminCardsTest, TheImageColumnAsksForACardAndAnId) {
  AdminPanel* panel = open_with({card("a", "humans", 1, "Able")});
  EXPECT_FALSE(panel->cards_tab()->card_preview()->isVisible());
  EXPECT_EQ(panel->cards_tab()->card_art_status()->text(), "Select a card to edit its image.");
  QTest::mouseClick(panel->cards_tab()->card_upload_button(), Qt::LeftButton);
  EXPECT_EQ(panel->status_text(), "Set a card id before uploading an image.");
  click_card(panel, "a");
  EXPECT_TRUE(panel->cards_tab()->card_preview()->isVisible());
  EXPECT_EQ(panel->cards_tab()->card_art_status()->text(), "No image yet. Required size: " + ArtManager::get_required_size_label());
  auto* note = panel->findChild<QLabel*>("CardArtNote");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->text().contains("{id}")) << note->text().toStdString();
}

// Create takes the first id nobody uses; Delete needs a selection and shows
// the first card afterwards.
TEST_F(AdminCardsTest, CreateTakesTheFirstFreeIdAndDeleteNeedsASelection) {
  AdminPanel* panel = open_with({card("a", "humans", 1, "Able"), card("b", "humans", 1, "Baker"),
                                 card("c", "undeads", 1, "Cole")});
  click(panel, "DeleteCardButton");
  EXPECT_EQ(panel->status_text(), "No card selected to delete.");
  click_card(panel, "a");
  panel->cards_tab()->card_editor()->spin("cost")->setValue(5);
  click(panel, "CreateCardButton");
  EXPECT_EQ(panel->status_text(), "Created new card at index 3.");
  EXPECT_EQ(entry(panel, "a")["cost"], 5);  // stored before the new card was shown
  EXPECT_EQ(panel->current_cards[3].value("id", ""), "new_card_4");
  EXPECT_EQ(panel->selected_card_index, 3);
  EXPECT_EQ(panel->cards_tab()->card_list()->currentRow(), panel->cards_tab()->card_row_of(3));
  EXPECT_EQ(panel->cards_tab()->text_editor()->name(), "New Card");
  EXPECT_EQ(i18n->get_text_in("ru", "card.new_card_4.name"), "New Card");
  const Dict& made = panel->current_cards[3];
  EXPECT_EQ(made["faction"], "humans");
  EXPECT_EQ(made["cost"], 1);
  EXPECT_EQ(made["attack"], 1);
  EXPECT_EQ(made["health"], 1);
  EXPECT_EQ(made["xp_bounty"], 10);
  EXPECT_EQ(made["copies_per_player"], 5);
  // Another card deleted: the next new card does not repeat new_card_4.
  click_card(panel, "b");
  click(panel, "DeleteCardButton");
  EXPECT_EQ(panel->status_text(), "Deleted card 'b'.");
  EXPECT_EQ(panel->selected_card_index, panel->cards_tab()->card_index_of_row(1));
  click(panel, "CreateCardButton");
  EXPECT_EQ(panel->current_cards.back().value("id", ""), "new_card_5");
  // Deleting every card leaves the list empty.
  while (panel->current_cards.size() > 1) {
    panel->cards_tab()->select_card(0);
    click(panel, "DeleteCardButton");
  }
  panel->cards_tab()->select_card(0);
  const std::string last = panel->current_cards[0].value("id", "");
  click(panel, "DeleteCardButton");
  EXPECT_EQ(panel->status_text(), QString("Deleted card '%1'. Card list is empty.").arg(QString::fromStdString(last)));
  EXPECT_EQ(panel->cards_tab()->card_list()->count(), 0);
  EXPECT_EQ(panel->cards_tab()->card_id_field()->text(), "");
}

// A list the card reader would not read whole is not written, and the
// refusal names the entry; the count shown is what was written.
TEST_F(AdminCardsTest, AnEmptyOrRepeatedIdIsNotSavedAndTheRefusalNamesTheEntry) {
  AdminPanel* panel = open_with({card("a", "humans", 1, "Able"), card("b", "humans", 1, "Baker")});
  const std::string before = read(AdminPanel::CARDS_PATH);
  panel->current_cards[1]["id"] = " a ";
  click(panel, "SaveCardsButton");
  EXPECT_EQ(panel->status_text(), "Cards not saved: the id 'a' is used by more than one card.");
  EXPECT_EQ(read(AdminPanel::CARDS_PATH), before);
  panel->current_cards[1]["id"] = "";
  click(panel, "SaveCardsButton");
  EXPECT_EQ(panel->status_text(), "Cards not saved: Card 2 of the list has an empty id.");
  EXPECT_EQ(read(AdminPanel::CARDS_PATH), before);
  panel->current_cards[1]["id"] = "b";
  click(panel, "SaveCardsButton");
  EXPECT_EQ(panel->status_text(), "Saved 2 cards to JSON.");
  Dict list;
  ASSERT_TRUE(parse_dict(read(AdminPanel::CARDS_PATH), list));
  EXPECT_EQ(list.size(), 2u);
  // The id field refuses an empty id and one in use, naming the card.
  click_card(panel, "b");
  type_into(panel->cards_tab()->card_id_field(), "a");
  QTest::keyClick(panel->cards_tab()->card_id_field(), Qt::Key_Return);
  EXPECT_EQ(panel->status_text(), "The id 'a' is already used by another card; 'b' keeps its id and texts.");
  EXPECT_EQ(panel->cards_tab()->card_id_field()->text(), "b");
  type_into(panel->cards_tab()->card_id_field(), "");
  QTest::keyClick(panel->cards_tab()->card_id_field(), Qt::Key_Return);
  EXPECT_EQ(panel->status_text(), "A card id cannot be empty; 'b' keeps its id.");
  EXPECT_EQ(entry(panel, "b")["id"], "b");
}

// The Balance table changes the working copy and tells the panel: the list
// and the editor show the change, and a later store keeps it.
TEST_F(AdminCardsTest, ABalanceChangeShowsInTheListAndTheEditor) {
  AdminPanel* panel = open_with({card("a", "humans", 1, "Able"), card("b", "humans", 2, "Baker")});
  click_card(panel, "b");
  panel->current_cards[static_cast<size_t>(index_of(panel, "b"))]["cost"] = 9;
  panel->current_cards[static_cast<size_t>(index_of(panel, "a"))]["tier"] = 5;
  panel->cards_tab()->notify_balance_cards_reverted();
  EXPECT_EQ(panel->cards_tab()->card_editor()->spin("cost")->value(), 9);
  EXPECT_EQ(panel->cards_tab()->card_list()->item(1)->text(), "    Baker");
  panel->cards_tab()->store_edited_card();
  EXPECT_EQ(entry(panel, "b")["cost"], 9);
}

// At the three window shapes the list, the buttons, the id field and the
// image column are on screen, and nothing of the editor column is out of
// reach. The shots land where QUORVAL_SHOTS points.
TEST_F(AdminCardsTest, TheCardsPageFitsEveryWindowShape) {
  AdminPanel* panel = open();
  panel->cards_tab()->select_card(index_of(panel, "card_evo_plague_bloom"));
  auto* scroll = panel->findChild<QScrollArea*>("CardEditorScroll");
  ASSERT_NE(scroll, nullptr);
  for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    window.resize(size);
    settle();
    for (const char* name : {"CardList", "LoadCardsButton", "SaveCardsButton", "CreateCardButton", "DeleteCardButton",
                             "CardIdField", "CardPreview", "CardUploadButton", "CardGenerateButton", "CardArtStatus"}) {
      auto* w = panel->findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name;
      EXPECT_TRUE(w->isVisible()) << name;
      const QRect placed(w->mapTo(&window, QPoint(0, 0)), w->size());
      EXPECT_TRUE(window.rect().contains(placed)) << name << " at " << size.width() << "x" << size.height();
    }
    // What is wider than the view scrolls sideways rather than being cut off.
    const int hidden = scroll->widget()->width() - scroll->viewport()->width();
    EXPECT_TRUE(hidden <= 0 || (scroll->horizontalScrollBar()->isVisible() && scroll->horizontalScrollBar()->maximum() >= hidden))
        << size.width();
  }
  save_admin_shots(window, "cards");
  // The same with the editor scrolled down to the abilities.
  const QString dir = qEnvironmentVariable("QUORVAL_SHOTS", QString(QUORVAL_SHOTS_DIR "/admin-shots"));
  for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(720, 1520)}) {
    window.resize(size);
    settle();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_TRUE(window.grab().save(QString("%1/cards_abilities_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
  }
}

// Whether the closed list shows its whole current entry, as the style lays out its text field.
bool shows_whole_entry(QComboBox* box) {
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.currentText = box->currentText();
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  return box->fontMetrics().horizontalAdvance(box->currentText()) <= field.width();
}

// At both desktop sizes every keyword box shows its whole label, and the
// trigger, effect and target lists of the abilities show their whole entry
// even for the longest names the catalogue has.
TEST_F(AdminCardsTest, KeywordLabelsAndAbilityListsAreNotCut) {
  AdminPanel* panel = open();
  panel->cards_tab()->select_card(index_of(panel, "card_evo_plague_bloom"));
  CardEditor* editor = panel->cards_tab()->card_editor();
  for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
    window.resize(size);
    settle();
    for (size_t i = 0; i < EDITOR_TAG_COUNT; ++i) {
      QCheckBox* box = editor->tag_box(EDITOR_TAG_KEYS[i]);
      ASSERT_NE(box, nullptr);
      EXPECT_GE(box->width(), box->sizeHint().width()) << EDITOR_TAG_KEYS[i] << " at " << size.width();
    }
    const QList<AbilityEditorRow*> rows = editor->findChildren<AbilityEditorRow*>();
    ASSERT_FALSE(rows.isEmpty());
    AbilityEditorRow* row = rows.front();
    const std::pair<QComboBox*, const char*> longest[] = {{row->trigger_box(), "ON_CLEAVE_OR_FRIENDLY_STRIKE"},
                                                          {row->effect_box(), "DOUBLE_DAMAGE_VS_DEFENDERS"},
                                                          {row->target_box(), "RANDOM_ENEMY_OR_HERO"}};
    for (const auto& [box, entry] : longest) {
      const int index = box->findText(entry);
      ASSERT_GE(index, 0) << entry;
      box->setCurrentIndex(index);
      settle();
      EXPECT_TRUE(shows_whole_entry(box)) << entry << " at " << size.width();
    }
  }
}

// The editor shows the stored values; a card without them shows the defaults.
TEST(CardEditorFields, FillsFromAnEntryAndWritesOnlyItsOwnKeys) {
  CardEditor editor;
  editor.fill(Dict{{"tier", 3}, {"cost", 4}, {"base_attack", 5}, {"base_health", 6}, {"is_unique", true},
                   {"one_on_board", true}, {"tags", Dict::array({"Cleave", "token"})}});
  EXPECT_EQ(editor.spin("tier")->value(), 3);
  EXPECT_EQ(editor.spin("attack")->value(), 5);
  EXPECT_EQ(editor.spin("health")->value(), 6);
  EXPECT_EQ(editor.spin("xp_bounty")->value(), 10);
  EXPECT_EQ(editor.spin("copies_per_player")->value(), 5);
  EXPECT_TRUE(editor.flag_box("is_unique")->isChecked());
  EXPECT_TRUE(editor.tag_box("cleave")->isChecked());
  const Dict out = editor.write_into(Dict{{"id", "x"}, {"one_on_board", true}, {"tags", Dict::array({"Cleave", "token"})}});
  EXPECT_EQ(out["id"], "x");
  EXPECT_EQ(out["one_on_board"], true);
  EXPECT_EQ(out["tags"], Dict::array({"cleave", "token"}));
  EXPECT_EQ(out["max_health"], 6);
  EXPECT_EQ(out["base_attack"], 5);
  // Every box of the keyword list exists, in its order, with its label.
  for (size_t i = 0; i < EDITOR_TAG_COUNT; ++i) {
    ASSERT_NE(editor.tag_box(EDITOR_TAG_KEYS[i]), nullptr) << EDITOR_TAG_KEYS[i];
    EXPECT_EQ(editor.tag_box(EDITOR_TAG_KEYS[i])->text(), EDITOR_TAG_LABELS[i]);
  }
  editor.clear();
  EXPECT_EQ(editor.spin("cost")->value(), 0);
  EXPECT_EQ(editor.spin("health")->value(), 1);
  EXPECT_FALSE(editor.tag_box("cleave")->isChecked());
}

}  // namespace
