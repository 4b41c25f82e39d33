// The play-mode vocabulary and the play-mode page: engine modes, the
// predicates of each id, the catalogue's order and the cards' widths.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "lobby_fakes.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_menu_ui.h"
#include "screens/lobby/play_modes.h"
#include "screens/theme/ui_effects.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include <QEnterEvent>
#include <QLabel>
#include <QCoreApplication>

namespace {

// One row holds the expected answers for one id. The rows are filled by position, so moving or
// inserting a bool here shifts the meaning of every value in the table. royale is true for the
// offline royale only; the online ones have their own column.
struct ModeRow {
  const char* id;
  const char* engine;
  bool online, solo, royale, online_royale, llm, ranked, invite;
};

// mp_lobby is online and still has the engine mode "1v1", the same answer that ids without an
// entry get.
const ModeRow MODES[] = {
    {"sp_1v1", "1v1", false, false, false, false, false, false, false},
    {"sp_br", "battle_royale", false, false, true, false, false, false, false},
    {"sr_1v1", "online_1v1", true, true, false, false, false, true, false},
    {"sr_br", "online_royale", true, true, false, true, false, true, false},
    {"mp_llm", "online_1v1", true, false, false, false, true, true, false},
    {"mp_ranked", "online_1v1", true, false, false, false, false, true, false},
    {"mp_casual", "online_1v1", true, false, false, false, false, false, true},
    {"mp_br_ranked", "online_royale", true, false, false, true, false, true, true},
    {"mp_br_ranked_big", "online_royale", true, false, false, true, false, true, true},
    {"mp_br_casual", "online_royale", true, false, false, true, false, false, true},
    {"mp_lobby", "1v1", true, false, false, false, false, false, false},
    // Ids outside the table: online by prefix, ranked only for the solo-server prefix.
    {"mp_unknown", "1v1", true, false, false, false, false, false, false},
    {"sr_new", "1v1", true, true, false, false, false, true, false},
    {"xx_local", "1v1", false, false, false, false, false, false, false},
};

TEST(PlayModes, EveryIdHasItsEngineModeAndPredicates) {
  for (const ModeRow& m : MODES) {
    SCOPED_TRACE(m.id);
    EXPECT_EQ(play_modes::engine_mode(m.id), m.engine);
    EXPECT_EQ(play_modes::is_online(m.id), m.online);
    EXPECT_EQ(play_modes::is_solo_server(m.id), m.solo);
    EXPECT_EQ(play_modes::is_battle_royale(m.id), m.royale);
    EXPECT_EQ(play_modes::is_online_royale(m.id), m.online_royale);
    EXPECT_EQ(play_modes::is_llm(m.id), m.llm);
    EXPECT_EQ(play_modes::is_ranked(m.id), m.ranked);
    EXPECT_EQ(play_modes::has_invite_button(m.id), m.invite);
  }
}

TEST(PlayModes, TheFormShowsItsBlocksAndInviteButtonByMode) {
  LobbyEnv env;
  // One form goes through all the modes in turn, so each open_lobby() also has to hide what the
  // mode before it had shown.
  LobbySetupUI form(env.links());
  for (const ModeRow& m : MODES) {
    SCOPED_TRACE(m.id);
    form.open_lobby(m.id);
    EXPECT_EQ(form.is_online_mode(), m.online);
    EXPECT_EQ(form.is_ranked_mode(), m.ranked);
    EXPECT_EQ(form.invite_button()->isVisibleTo(&form), m.invite);
    // The table of bots belongs to the offline royale alone. Online royales don't show it,
    // although they have several seats too.
    EXPECT_EQ(form.block("RoyaleBlock")->isVisibleTo(&form), std::string(m.id) == "sp_br");
    EXPECT_EQ(form.block("AiColumn")->isVisibleTo(&form), std::string(m.id) == "sp_1v1");
    EXPECT_EQ(form.block("RulesBlock")->isVisibleTo(&form), !m.online);
    EXPECT_EQ(form.block("OnlineBlock")->isVisibleTo(&form), m.online);
    // Without an account a solo-server mode asks for the difficulty itself.
    EXPECT_EQ(form.block("DifficultyBlock")->isVisibleTo(&form), !m.online || m.solo);
    EXPECT_EQ(form.start_button()->text().toStdString(), env.t(m.online ? "ui.lobby.find" : "ui.lobby.start"));
  }
}

// The form is reused from case to case, so the picker has to be refilled each time. An empty list
// means that the mode has a fixed size and hides the picker; -1 then stands for no selection to
// check. The big ranked royale starts at 10 and leaves out 4 and 8.
TEST(PlayModes, OnlineSeatPickerFollowsTheModesPresets) {
  LobbyEnv env;
  LobbySetupUI form(env.links());
  struct Case {
    const char* id;
    std::vector<int> items;
    int selected;
  } cases[] = {{"mp_br_casual", {4, 8, 10, 20, 50, 100}, 8},
               {"sr_br", {4, 8, 10, 20, 50, 100}, 8},
               {"mp_br_ranked_big", {10, 20, 50, 100}, 20},
               {"mp_br_ranked", {}, -1},
               {"mp_casual", {}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    form.open_lobby(c.id);
    std::vector<int> items;
    for (int i = 0; i < form.online_size_option->count(); ++i) items.push_back(form.online_size_option->itemData(i).toInt());
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(form.online_size_option->isVisibleTo(&form), !c.items.empty());
    if (c.selected > 0) {
      EXPECT_EQ(form.online_size_option->currentData().toInt(), c.selected);
    }
  }
}

// Loads the game's own catalogue from the content folder. The ids and their order expected below
// therefore have to change together with that file.
struct CatalogEnv : LobbyEnv {
  PlayModeCatalog catalog;
  CatalogEnv() { catalog.load(Paths::content_path(PlayModeCatalog::FILE_PATH)); }
};

std::vector<std::string> ids(const std::vector<PlayModeEntry>& entries) {
  std::vector<std::string> out;
  for (const PlayModeEntry& e : entries) out.push_back(e.id);
  return out;
}

TEST(PlayMenu, CatalogueListsEachTabAndSectionInOrder) {
  CatalogEnv env;
  PlayMenuUI page(env.catalog, env.i18n.get(), nullptr);
  using V = std::vector<std::string>;
  EXPECT_EQ(ids(page.modes_of(true, "ranked")), (V{"sr_1v1", "sr_br", "mp_llm"}));
  EXPECT_EQ(ids(page.modes_of(true, "casual")), (V{"sp_1v1", "sp_br"}));
  EXPECT_EQ(ids(page.modes_of(false, "ranked")), (V{"mp_ranked", "mp_br_ranked", "mp_br_ranked_big"}));
  EXPECT_EQ(ids(page.modes_of(false, "casual")), (V{"mp_casual", "mp_br_casual", "mp_lobby"}));
  // An unknown section gives an empty list and no error.
  EXPECT_TRUE(page.modes_of(false, "weekend").empty());
  EXPECT_EQ(page.modes_of(true, "ranked")[2].img, "ui_mode_llm");
}

TEST(PlayMenu, ABrokenCatalogueLoadsNothingAndBadEntriesAreSkipped) {
  PlayModeCatalog catalog;
  EXPECT_FALSE(catalog.load_text("{not json"));
  // This text is valid JSON, so loading succeeds, but it holds an entry without an id, a number in
  // place of an entry and a number in place of a whole section. Only the entry with an id is left.
  EXPECT_TRUE(catalog.load_text(R"({"single": {"casual": [{"img": "x"}, 5, {"id": "sp_1v1"}], "ranked": 3}})"));
  EXPECT_EQ(ids(catalog.modes_of(true, "casual")), std::vector<std::string>{"sp_1v1"});
  EXPECT_TRUE(catalog.modes_of(true, "ranked").empty());
}

TEST(PlayMenu, TitlesFallBackToTheIdAndDescriptionsToTheirKey) {
  CatalogEnv env;
  PlayMenuUI page(env.catalog, env.i18n.get(), nullptr);
  EXPECT_EQ(page.get_mode_title("mp_lobby"), env.t("ui.play.mode.mp_lobby.title"));
  // An unknown mode shows its bare id as the title, while its description shows the full text key.
  EXPECT_EQ(page.get_mode_title("mp_nowhere"), "mp_nowhere");
  EXPECT_EQ(page.get_mode_description("mp_nowhere"), "ui.play.mode.mp_nowhere.desc");
  // Every catalogued mode has a title and a description in both tables.
  for (bool single : {true, false})
    for (const char* section : {"ranked", "casual"})
      for (const PlayModeEntry& e : page.modes_of(single, section))
        for (const char* lang : {"ru", "en"}) {
          EXPECT_TRUE(env.i18n->has_key("ui.play.mode." + e.id + ".title", lang)) << e.id << lang;
          EXPECT_TRUE(env.i18n->has_key("ui.play.mode." + e.id + ".desc", lang)) << e.id << lang;
        }
}

// The room is shared among the cards and the result is kept within the limits. Three cards in 1000
// would get 333 each and are cut to 280; in 600 they would get 200 at most and are raised to 210,
// so the row may become wider than the page. In 700 the result is 218, less than a plain third,
// 233.
TEST(PlayMenu, CardsAreFittedBetween210And280) {
  struct Case {
    int width, n, expected;
  } cases[] = {{1000, 3, 280}, {600, 3, 210}, {700, 3, 218}, {300, 1, 280}, {100, 2, 210}};
  for (const Case& c : cases) EXPECT_EQ(PlayMenuUI::fit_width(c.width, c.n), c.expected) << c.width << "/" << c.n;
}

TEST(PlayMenu, TabsKeepTheirOwnSectionAndACardClickSelectsItsMode) {
  CatalogEnv env;
  PlayMenuUI page(env.catalog, env.i18n.get(), nullptr);
  page.resize(1000, 500);
  // The layout is run by hand, so the page has its buttons and cards before the first click.
  page._ensure_layout();
  page.show();
  QSignalSpy selected(&page, &PlayMenuUI::mode_selected);
  QTest::mouseClick(page.section_button("casual"), Qt::LeftButton);
  EXPECT_EQ(page.current_section(), "casual");
  QTest::mouseClick(page.tab_button(false), Qt::LeftButton);
  // The choice of casual was made on the other tab. This one still stands on its own section, and
  // going back further down finds casual again.
  EXPECT_EQ(page.current_section(), "ranked");
  ASSERT_EQ(page.cards().size(), 3u);
  EXPECT_EQ(page.cards()[0]->mode_id(), "mp_ranked");
  // A press on the shown tab keeps it chosen.
  QTest::mouseClick(page.tab_button(false), Qt::LeftButton);
  EXPECT_TRUE(page.tab_button(false)->isChecked());
  QTest::mouseClick(page.tab_button(true), Qt::LeftButton);
  EXPECT_EQ(page.current_section(), "casual");
  ASSERT_EQ(page.cards().size(), 2u);
  // A click on the card's picture, delivered as the window system does, reaches the card.
  QWidget* picture = page.cards()[1]->findChild<QWidget*>("ModeImage");
  ASSERT_NE(picture, nullptr);
  // The next click goes through the native window, which has to be on screen before it can pass
  // mouse events on.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // The click is sent to the window and not to the card, so Qt itself finds the widget under the
  // point. A picture that kept the press for itself would make this fail, where a click sent
  // directly to the card would not.
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, picture->mapTo(&page, picture->rect().center()));
  page.cards()[0]->setFocus();
  QTest::keyClick(page.cards()[0], Qt::Key_Return);
  // Mouse and keyboard each select exactly once. The order shows which is which: the click hit the
  // second card, sp_br, and Return the first, sp_1v1.
  ASSERT_EQ(selected.size(), 2);
  EXPECT_EQ(selected[0][0].toString(), "sp_br");
  EXPECT_EQ(selected[1][0].toString(), "sp_1v1");
}

}  // namespace

namespace {

// A chosen card's picture pulses once and a hovered one grows, unless effects are simplified.
TEST(PlayMenu, APressPulsesThePictureAndHoverGrowsItUnlessEffectsAreSimplified) {
  CatalogEnv env;
  for (bool simplified : {false, true}) {
    QWidget window;
    DisplaySettings display;
    display.settings_path = "";  // never saved: set_vfx_quality(…, false)
    display.set_vfx_quality(simplified ? DisplaySettings::VFX_SIMPLIFIED : DisplaySettings::VFX_FULL, false);
    display.attach_to(&window);
    FrameClock frames;
    // The effects advance only when the test steps this clock, so the scales below don't depend on
    // how fast the machine is.
    frames.attach_to(&window);
    auto* page = new PlayMenuUI(env.catalog, env.i18n.get(), nullptr, &window);
    page->resize(1000, 500);
    page->_ensure_layout();
    ASSERT_FALSE(page->cards().empty());
    GameModeCard* card = page->cards()[0];
    QSignalSpy selected(card, &GameModeCard::mode_selected);
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_EQ(selected.size(), 1);
    // No frame has passed since the key press, so the pulse has to begin at its full size and
    // shrink from there. With simplified effects the scale stays at 1.0 and no effect is started,
    // yet the mode is selected in both rounds.
    EXPECT_DOUBLE_EQ(UIEffects::scale_of(card->image()), simplified ? 1.0 : GameModeCard::PRESS_PULSE) << simplified;
    EXPECT_EQ(UIEffects::running(card->image()) != nullptr, !simplified) << simplified;
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The enter event is sent straight to the card, so the real position of the mouse pointer
    // plays no part.
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->hovered());
    EXPECT_EQ(UIEffects::running(card->image()) != nullptr, !simplified) << "hover growth " << simplified;
    frames.step(30);  // half a second of frames
    // The pulse was still running when the hover came. The picture ends at the hover size, so the
    // growth has to replace the pulse and must not be undone by its end.
    EXPECT_DOUBLE_EQ(UIEffects::scale_of(card->image()), simplified ? 1.0 : GameModeCard::HOVER_GROWTH) << simplified;
  }
}

}  // namespace
