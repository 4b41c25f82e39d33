// The start window's local duel: the choices become the match configuration
// handed to the screen switcher's one start call, which mounts the match screen.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "../shell/fake_scene_services.h"
#include "../theme/theme_test_env.h"
#include "core/dict.h"
#include "core/paths.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/menu/start_window.h"
#include "screens/shell/scene_manager.h"
#include "services/app/content_scope.h"
#include "services/app/services.h"

namespace {

// Loads the faction catalogue from the content directory and attaches it to a plain parent widget,
// so that a StartWindow built under that widget can offer the factions. Members are destroyed in
// reverse order: the window goes first, then the scope attached to it, then the catalogue it
// points to.
class StartWindowDuel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first, because the next line resolves the catalogue's path through Paths.
    Paths::set_content(QUORVAL_CONTENT);
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    content.refs.factions = &factions;
    content.attach_to(&window);
  }

  FactionDatabase factions;
  // The program's window carries the catalogues its screens read.
  ContentScope content;
  QWidget window;
};

// The start window as the program registers it, with a recorded match start.
struct ProgramStartScreens {
  // The body runs after all members exist, so handing out addresses of members declared further
  // down is fine. The board factory makes a new widget per call, which lets the match screen be
  // mounted more than once in one test.
  explicit ProgramStartScreens(FactionDatabase* factions) {
    content.refs.factions = factions;
    content.attach_to(&root);
    root.resize(800, 450);
    scenes.set_root(&root);
    scenes.set_match_starter(&starts);
    scenes.register_screen("GameBoard", [] {
      auto* board = new QWidget;
      board->setObjectName("GameBoard");
      return board;
    });
    StartWindow::register_as_main_menu(scenes, remembered);
  }
  // Null when nothing is mounted or when the mounted screen is not a StartWindow, for example once
  // a start has brought up the board; callers assert on it before use.
  StartWindow* current() const { return qobject_cast<StartWindow*>(scenes.current_scene()); }

  ContentScope content;
  QWidget root;
  // Lives outside any single window, which is how the choices of one start window can reach the
  // next one. Declared before the switcher, so it also outlives it.
  StartChoices remembered;
  SceneManager scenes;
  RecordedMatchStarts starts;
  // An alias for the vector inside starts, so it shows each newly recorded start. It has to stay
  // below starts, since members are initialised in declaration order.
  std::vector<Dict>& started = starts.started;
};

// Relative luminance by the WCAG formula: each sRGB channel, from 0 to 1, is made linear and then
// weighted. The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter, as the lighter colour always goes on top. Equal
// colours give 1, and black against white gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(StartWindowDuel, OffersTheSelectableFactionsAndThreeDifficulties) {
  StartWindow w(nullptr, &window);
  QStringList ids;
  for (int i = 0; i < w.faction_box()->count(); ++i) ids << w.faction_box()->itemData(i).toString();
  QStringList expected;
  // The expected ids come from the catalogue itself, so the comparison below also fixes their
  // order, while new factions need no change here.
  for (const Dict& f : factions.get_selectable_factions()) expected << QString::fromStdString(dict_str(f, "id", ""));
  EXPECT_EQ(ids, expected);
  EXPECT_FALSE(ids.contains("neutral"));
  ASSERT_EQ(w.difficulty_box()->count(), 3);
  EXPECT_EQ(w.difficulty_box()->currentData().toString(), "normal");
}

TEST_F(StartWindowDuel, StartStartsTheDuelThroughTheScreenSwitcher) {
  QWidget root;
  content.attach_to(&root);
  root.resize(800, 450);
  SceneManager scenes;
  scenes.set_root(&root);
  RecordedMatchStarts starts;
  const std::vector<Dict>& started = starts.started;
  scenes.set_match_starter(&starts);
  auto* board = new QWidget;
  board->setObjectName("GameBoard");
  // Returns the one board made above instead of a new widget, so the last check can compare
  // pointers. Such a factory serves a single mount only.
  scenes.register_screen("GameBoard", [board] { return board; });
  auto* w = new StartWindow(&scenes);
  scenes.set_start_screen(w);
  // findData gives -1 for an unknown id and setCurrentIndex(-1) clears the box, so a missing
  // faction would surface in the configuration checks below.
  w->faction_box()->setCurrentIndex(w->faction_box()->findData("undeads"));
  w->difficulty_box()->setCurrentIndex(w->difficulty_box()->findData("hard"));
  QTest::mouseClick(w->start_button(), Qt::LeftButton);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(dict_str(started[0], "player_faction", ""), "undeads");
  EXPECT_EQ(dict_str(started[0], "ai_difficulty", ""), "hard");
  // Which opponent is picked is left open; it only has to be named and differ from the player's
  // faction.
  const std::string enemy = dict_str(started[0], "enemy_faction", "");
  EXPECT_FALSE(enemy.empty());
  EXPECT_NE(enemy, "undeads");
  EXPECT_FALSE(started[0].contains("player_hero"));  // the duel opens with the hero draft
  EXPECT_EQ(scenes.current_scene(), board);
}

TEST_F(StartWindowDuel, TheNextStartWindowOffersTheChoicesOfTheLastDuel) {
  ProgramStartScreens program(&factions);
  program.scenes.open_main_menu();
  StartWindow* first = program.current();
  ASSERT_NE(first, nullptr);
  // The first window has nothing remembered and stands on the first faction, so the choices found
  // later must come from this duel.
  EXPECT_EQ(first->faction_box()->currentIndex(), 0);
  first->faction_box()->setCurrentIndex(first->faction_box()->findData("undeads"));
  first->difficulty_box()->setCurrentIndex(first->difficulty_box()->findData("hard"));
  QTest::mouseClick(first->start_button(), Qt::LeftButton);
  ASSERT_EQ(program.started.size(), 1u);
  ASSERT_NE(program.scenes.current_scene(), nullptr);
  EXPECT_EQ(program.scenes.current_scene()->objectName(), "GameBoard");

  // Ending the match brings the start window back, so the current screen has to be fetched again;
  // the board was mounted in between.
  program.scenes.on_match_ended();
  StartWindow* next = program.current();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->faction_box()->currentData().toString(), "undeads");
  EXPECT_EQ(next->difficulty_box()->currentData().toString(), "hard");
  // No loading summary or other status under the button.
  auto* status = next->findChild<QLabel*>("Status");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().isEmpty());
}

// The switcher makes the start window before it mounts it: its words come
// from the texts of the window it fills (none are installed process-wide).
TEST_F(StartWindowDuel, TheSwitchersStartWindowIsWordedInTheTextsOfItsWindow) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  I18nSetup setup = Services::packaged_i18n_setup();
  // Keeps the language settings file inside the temporary directory, away from real user settings.
  setup.settings_path = (dir.path() + "/texts.cfg").toStdString();
  setup.system_locale = SystemLocale{"ru", "ru_RU"};
  I18nManager texts(setup);
  texts.switch_language("ru", false);
  // Guards the final check: if the Russian text were missing and equalled the English one, a
  // window worded in English would pass unnoticed.
  ASSERT_NE(texts.t("ui.menu.play_duel"), "Play a duel");
  ProgramStartScreens program(&factions);
  // Must be set before open_main_menu, which creates the window and with it the button text
  // compared below.
  program.content.refs.i18n = &texts;
  program.scenes.open_main_menu();
  StartWindow* w = program.current();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->start_button()->text().toStdString(), texts.t("ui.menu.play_duel"));
}

TEST_F(StartWindowDuel, RememberedFactionsResolveThroughTheCatalogue) {
  StartWindow w(nullptr, &window);
  // The capitalised "Humans" has to end up as the catalogue id "humans".
  w.set_choices({"Humans", "easy"});
  EXPECT_EQ(w.faction_box()->currentData().toString(), "humans");
  EXPECT_EQ(w.difficulty_box()->currentData().toString(), "easy");
  w.set_choices({"undeads", ""});
  EXPECT_EQ(w.faction_box()->currentData().toString(), "undeads");
  EXPECT_EQ(w.difficulty_box()->currentData().toString(), "easy");  // kept
  // Neither value is known, so both boxes keep what the earlier calls left: undeads and easy.
  w.set_choices({"no_such_faction", "impossible"});
  EXPECT_EQ(w.faction_box()->currentData().toString(), "undeads");
  EXPECT_EQ(w.difficulty_box()->currentData().toString(), "easy");
}

TEST_F(StartWindowDuel, ReturnOrEnterStartsTheDuelWhicheverControlHasFocus) {
  struct Case {
    const char* focus;
    Qt::Key key;
  };
  // An empty name stands for the window itself. Key_Return is the main key and Key_Enter the one
  // on the keypad, and Qt reports them as different keys.
  const std::vector<Case> cases = {
      {"FactionBox", Qt::Key_Return}, {"DifficultyBox", Qt::Key_Enter}, {"StartDuelButton", Qt::Key_Return}, {"", Qt::Key_Return}};
  for (const Case& c : cases) {
    // Each case gets its own set of screens, because a start replaces the window and the recorded
    // count must begin at zero.
    ProgramStartScreens program(&factions);
    program.scenes.open_main_menu();
    StartWindow* w = program.current();
    ASSERT_NE(w, nullptr);
    QWidget* target = *c.focus ? w->findChild<QWidget*>(c.focus) : w;
    ASSERT_NE(target, nullptr) << c.focus;
    QTest::keyClick(target, c.key);
    EXPECT_EQ(program.started.size(), 1u) << c.focus;
  }
}

// Checks the palettes only, meaning the colours the boxes and their lists are told to use; the
// next test measures pixels as really drawn.
TEST_F(StartWindowDuel, ChoiceBoxesAndTheirListsAreReadable) {
  StartWindow w;
  for (QComboBox* box : {w.faction_box(), w.difficulty_box()}) {
    const QPalette field = box->palette();
    EXPECT_GE(contrast(field.color(QPalette::ButtonText), field.color(QPalette::Button)), 4.5) << box->objectName().toStdString();
    EXPECT_GE(contrast(field.color(QPalette::Text), field.color(QPalette::Base)), 4.5) << box->objectName().toStdString();
    const QPalette list = box->view()->palette();
    EXPECT_GE(contrast(list.color(QPalette::Text), list.color(QPalette::Base)), 4.5) << box->objectName().toStdString();
    EXPECT_GE(contrast(list.color(QPalette::HighlightedText), list.color(QPalette::Highlight)), 4.5)
        << box->objectName().toStdString();
  }
}

// The open list as the program's theme draws it: its lightest and darkest
// pixels (the text and the list's ground) stand well apart.
TEST_F(StartWindowDuel, OpenListUnderTheProgramThemeIsReadable) {
  ThemeTestEnv env;
  StartWindow w;
  w.resize(800, 450);
  w.faction_box()->view();  // the list's window exists before the theme is applied, as in the program
  env.theme->apply_style_to(&w);
  w.show();
  w.faction_box()->showPopup();
  QWidget* list = w.faction_box()->view()->viewport();
  ASSERT_TRUE(list->isVisible());
  const QImage img = ThemeTestEnv::shoot(*list, "start_window_list.png");
  ASSERT_FALSE(img.isNull());
  // In the last row (not the current one, so not highlighted) the ground is
  // the colour at the row's right end; the text, the pixel that differs most.
  QAbstractItemView* view = w.faction_box()->view();
  // visualRect is in viewport coordinates, the same as the grabbed image. Clipping to the image
  // leaves an empty rectangle if the last row is scrolled out of sight, and the assertion then
  // stops the test before any pixel is read.
  const QRect row = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0)) & img.rect();
  ASSERT_FALSE(row.isEmpty());
  const QColor ground = img.pixelColor(row.right() - 1, row.center().y());
  // 1.0 is the contrast of a colour with itself, the lowest value possible, so a row without
  // visible text stays there and fails.
  double best = 1.0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x) best = std::max(best, contrast(img.pixelColor(x, y), ground));
  EXPECT_GE(best, 4.5) << "ground " << ground.name().toStdString();
  w.faction_box()->hidePopup();
}

}  // namespace

// The royale button starts an offline battle royale of the chosen seats
// (2 to 100, the player included) and the next window offers them again.
TEST_F(StartWindowDuel, TheRoyaleStartsWithItsSeatCountAndTheNextWindowKeepsIt) {
  ProgramStartScreens program(&factions);
  program.scenes.open_main_menu();
  StartWindow* w = program.current();
  ASSERT_NE(w, nullptr);
  QSpinBox* seats = w->seats_box();
  ASSERT_NE(seats, nullptr);
  EXPECT_EQ(seats->value(), StartWindow::DEFAULT_SEATS);
  // Values outside the range are moved to the nearest limit and not refused: 1 becomes 2 and 250
  // becomes 100. The 37 set afterwards lies inside and is kept as it is.
  seats->setValue(1);
  EXPECT_EQ(seats->value(), 2);
  seats->setValue(250);
  EXPECT_EQ(seats->value(), 100);
  seats->setValue(37);
  w->faction_box()->setCurrentIndex(w->faction_box()->findData("undeads"));
  QTest::mouseClick(w->royale_button(), Qt::LeftButton);
  ASSERT_EQ(program.started.size(), 1u);
  // Refers to an element of the recorded vector, so it is good only until another start is
  // recorded.
  const Dict& config = program.started.front();
  EXPECT_EQ(dict_str(config, "mode"), "battle_royale");
  EXPECT_EQ(dict_int(config, "player_count", 0), 37);
  EXPECT_EQ(dict_str(config, "player_faction"), "undeads");
  EXPECT_EQ(program.scenes.current_scene()->objectName(), "GameBoard");

  program.scenes.on_match_ended();
  StartWindow* next = program.current();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->seats_box()->value(), 37);
}
