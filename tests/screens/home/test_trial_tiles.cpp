// The tile grid: columns and tile sizes by width, numbering around the
// tutorial tile, the faces of open, won and locked tiles, art choice, and
// presses (a locked tile emits nothing).
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/paths.h"
#include "home_test_env.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/home/trial_tiles.h"
#include "services/app/services.h"

namespace {

const char* ART_CARD = "card_49021002";  // a packaged card with packaged art
const char* COVER = "assets/images/ui/bg_main_menu.png";

// Loads the packaged cards and attaches the art manager to the root before any grid exists, so
// tiles can look up card art. Each test builds its grids from these shared members.
struct GridTest : ::testing::Test {
  void SetUp() override {
    cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
    art.attach_to(&env.root);
  }
  // The grid belongs to env.root, so tests never delete it. The height of 100 is only a start
  // value: the grid publishes the height it needs as its minimum height.
  TrialTiles* grid(int width) {
    auto* g = new TrialTiles(HomeTexts{}, &cards, &env.root);
    g->resize(width, 100);
    return g;
  }
  // Starts from an explicit array and appends, so a single entry still gives a list of one and not
  // a bare object.
  static Dict entries(std::initializer_list<Dict> list) {
    Dict a = Dict::array();
    for (const Dict& d : list) a.push_back(d);
    return a;
  }
  HomeTestEnv env;
  CardDatabase cards;
  ArtManager art;
};

TEST_F(GridTest, ColumnsAndTileSizesByWidth) {
  struct Case {
    int width, columns, tile_w, tile_h;
  };
  // A column needs 250 px and a gap 16. Two columns need 516, so 515 keeps one; three need 782,
  // and at 781 two tiles share (781 - 16) / 2 = 382. At 2000 seven would fit, but the limit of 4
  // holds, and each is (2000 - 48) / 4 = 488 wide. Below 250 the single tile shrinks with the
  // grid, and the heights stay within 280 and 420.
  for (const Case& c : {Case{515, 1, 515, 420}, Case{516, 2, 250, 295}, Case{781, 2, 382, 420}, Case{782, 3, 250, 295},
                        Case{1048, 4, 250, 295}, Case{2000, 4, 488, 420}, Case{200, 1, 200, 280}}) {
    const TileGridMetrics m = TileGridMetrics::for_width(c.width, 4);
    EXPECT_EQ(m.columns, c.columns) << c.width;
    EXPECT_EQ(m.tile_width, c.tile_w) << c.width;
    EXPECT_EQ(m.tile_height, c.tile_h) << c.width;
  }
}

TEST_F(GridTest, TilesArePlacedRowByRowAndTheNeededHeightIsPublished) {
  env.root.show();
  TrialTiles* g = grid(1048);
  g->show();
  g->setup(entries({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}, {{"id", "d"}}, {{"id", "e"}}}), Dict::object());
  ASSERT_EQ(g->tile_count(), 5);
  // The second tile starts at 250 + 16 = 266. The fifth wraps to a new row at 295 + 16 = 311.
  EXPECT_EQ(g->tile(1)->geometry(), QRect(266, 0, 250, 295));
  EXPECT_EQ(g->tile(4)->geometry(), QRect(0, 311, 250, 295));
  EXPECT_EQ(g->minimumHeight(), 2 * 295 + 16);
  // A minimum width of zero lets the surrounding layout narrow the grid. A width taken from the
  // tiles would stop it from ever dropping a column.
  EXPECT_EQ(g->minimumWidth(), 0);
  // A narrower grid re-lays its tiles on resize.
  g->resize(515, 100);
  // In one column the fifth tile has four tiles and four gaps above it, so y is 4 * 436 = 1744.
  // The total height has one gap fewer than tiles.
  EXPECT_EQ(g->tile(4)->geometry(), QRect(0, 4 * (420 + 16), 515, 420));
  EXPECT_EQ(g->minimumHeight(), 5 * 420 + 4 * 16);
  g->setup(Dict::array(), Dict::object());
  EXPECT_EQ(g->tile_count(), 0);
  EXPECT_EQ(g->minimumHeight(), 0);
  // No event loop runs between setup() and this check, so tiles merely queued for deferred
  // deletion would still be found as children.
  EXPECT_TRUE(g->findChildren<TrialTile*>().isEmpty());
}

TEST_F(GridTest, NumberingSkipsTheTutorialTileWherever_ItStands) {
  struct Case {
    Dict list;
    std::vector<QString> eyebrows;
  };
  const Dict tut = {{"id", "tutorial"}, {"tutorial", true}, {"art", "card_3001"}};
  const Case cases[] = {
      {entries({tut, {{"id", "t1"}}, {{"id", "t2"}}, {{"id", "t3"}}}),
       {"UI.TRIALS.TUTORIAL", "UI.TRIALS.NUMBER", "UI.TRIALS.NUMBER", "UI.TRIALS.NUMBER"}},
      {entries({{{"id", "t1"}}, tut, {{"id", "t2"}}}), {"UI.TRIALS.NUMBER", "UI.TRIALS.TUTORIAL", "UI.TRIALS.NUMBER"}},
  };
  // With the tutorial in the middle the trials must be numbered 1 and 2, not 1 and 3: the number
  // counts trials, not positions in the list.
  for (const Case& c : cases) {
    TrialTiles* g = grid(1200);
    g->setup(c.list, Dict::object());
    std::vector<int> numbers;
    for (int i = 0; i < g->tile_count(); ++i) {
      EXPECT_EQ(g->tile(i)->face().eyebrow, c.eyebrows[size_t(i)]) << i;
      numbers.push_back(g->tile(i)->face().number);
    }
    std::vector<int> trials;
    // A number of 0 marks the tutorial tile and is left out, so what remains must run 1, 2, 3
    // without a gap.
    for (int n : numbers)
      if (n) trials.push_back(n);
    for (size_t i = 0; i < trials.size(); ++i) EXPECT_EQ(trials[i], int(i) + 1);
  }
  // With real texts the number is put in, and the tutorial's defaults use its id.
  I18nManager i18n{Services::packaged_i18n_setup()};
  i18n.switch_language("en", false);
  // This grid lives on the stack and is declared after i18n, so it is destroyed while its texts
  // still exist.
  TrialTiles g(HomeTexts{&i18n}, &cards, &env.root);
  g.setup(entries({tut, {{"id", "t1"}}}), Dict::object());
  EXPECT_TRUE(g.tile(1)->face().eyebrow.contains("1")) << g.tile(1)->face().eyebrow.toStdString();
  EXPECT_EQ(g.tile(0)->face().title.toStdString(), i18n.t("ui.menu.challenge.tutorial.title"));
}

TEST_F(GridTest, FacesOfOpenWonLockedTiles) {
  struct Case {
    Dict entry;
    bool in_done;
    QString state;
    bool won, locked;
    QColor rim;
    QString marks;
  };
  const QColor faint = QColor::fromRgbF(1.0f, 0.94f, 0.82f, 0.16f);
  const QColor gold = QColor::fromRgbF(0.906f, 0.714f, 0.361f, 0.55f);
  const QString none, one = QString::fromUtf8("◆◇◇"), three = QString::fromUtf8("◆◆◆");
  // A tile counts as won through its own flag or through its id in the done list. Stars are held
  // between 0 and 3: 5 gives three filled marks and -2 gives none. A state text replaces the
  // default one and is upper-cased, but does not decide whether the tile is won. The fifth row is
  // both locked and won: it keeps the gold rim and the won text, yet stays disabled.
  const Case cases[] = {
      {{{"id", "a"}}, false, "UI.TRIALS.PLAY", false, false, faint, none},
      {{{"id", "a"}, {"won", true}, {"stars", 1}}, false, "UI.TRIALS.WON", true, false, gold, one},
      {{{"id", "a"}, {"stars", 5}}, true, "UI.TRIALS.WON", true, false, gold, three},
      {{{"id", "a"}, {"locked", true}, {"stars", -2}}, false, "UI.TRIALS.PLAY", false, true, faint, none},
      {{{"id", "a"}, {"locked", true}, {"won", true}}, false, "UI.TRIALS.WON", true, true, gold, none},
      {{{"id", "a"}, {"state", "3 of 5 done"}}, false, "3 OF 5 DONE", false, false, faint, none},
      {{{"id", "a"}, {"state", "cleared"}, {"won", true}}, false, "CLEARED", true, false, gold, none},
  };
  for (const Case& c : cases) {
    TrialTiles* g = grid(600);
    Dict done = Dict::object();
    // The done list is keyed by entry id, and this row's entry has no won flag of its own.
    if (c.in_done) done["a"] = true;
    g->setup(entries({c.entry}), done);
    const TrialTile* t = g->tile(0);
    SCOPED_TRACE(c.entry.dump());
    EXPECT_EQ(t->face().state, c.state);
    EXPECT_EQ(t->face().won, c.won);
    EXPECT_EQ(t->isEnabled(), !c.locked);
    EXPECT_EQ(t->cursor().shape(), c.locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    EXPECT_EQ(t->rim_colour(), c.rim);
    EXPECT_EQ(t->face().marks, c.marks);
    EXPECT_DOUBLE_EQ(t->face().art_brightness(), c.locked ? 0.45 : 1.0);
    // Locking takes precedence in the art. A tile that is won and locked is dimmed to 0.45 but
    // keeps full opacity, and only a won, open tile is drawn at 0.92.
    EXPECT_DOUBLE_EQ(t->face().art_opacity(), c.won && !c.locked ? 0.92 : 1.0);
  }
}

TEST_F(GridTest, ImageDecidesOverArtEvenWhenEmpty) {
  struct Case {
    Dict entry;
    TileArt kind;
    bool has_picture;
  };
  // The presence of the image key settles the choice: an empty path or a missing file gives no
  // picture and does not fall back to the card art. Art is looked at only when there is no image
  // key, and an unknown card also ends at TileArt::None.
  const Case cases[] = {
      {{{"id", "a"}, {"image", COVER}, {"art", ART_CARD}}, TileArt::Image, true},
      {{{"id", "a"}, {"image", ""}, {"art", ART_CARD}}, TileArt::None, false},
      {{{"id", "a"}, {"image", "assets/images/ui/no_such.png"}}, TileArt::None, false},
      {{{"id", "a"}, {"image", "../../etc/passwd"}}, TileArt::None, false},
      {{{"id", "a"}, {"art", ART_CARD}}, TileArt::Card, true},
      {{{"id", "a"}, {"art", "card_no_such"}}, TileArt::None, false},
      {{{"id", "a"}}, TileArt::None, false},
  };
  for (const Case& c : cases) {
    TrialTiles* g = grid(600);
    g->setup(entries({c.entry}), Dict::object());
    SCOPED_TRACE(c.entry.dump());
    EXPECT_EQ(g->tile(0)->face().art_kind, c.kind);
    // The kind and the picture are checked separately, so a tile cannot claim Image or Card while
    // holding a null picture.
    EXPECT_EQ(!g->tile(0)->face().art.isNull(), c.has_picture);
  }
}

TEST_F(GridTest, RimLightsOnHoverAndFocusAndFocusOutWins) {
  env.root.show();
  TrialTiles* g = grid(600);
  g->setup(entries({{{"id", "a"}}, {{"id", "b"}}}), Dict::object());
  g->show();
  TrialTile* t = g->tile(0);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(t, &enter);
  EXPECT_TRUE(t->rim_lit());
  QApplication::sendEvent(t, &leave);
  EXPECT_FALSE(t->rim_lit());
  // A widget gets the keyboard focus only in the active window. Without this, setFocus() would
  // leave hasFocus() false and the assertion below would stop the test.
  QApplication::setActiveWindow(&env.root);
  t->setFocus();
  ASSERT_TRUE(t->hasFocus());
  EXPECT_TRUE(t->rim_lit());
  QApplication::sendEvent(t, &enter);
  QApplication::sendEvent(t, &leave);
  EXPECT_TRUE(t->rim_lit()) << "stays lit while focused";
  // The pointer enters again before the focus moves on, so the tile is still hovered when it loses
  // focus. That is the case where the two rules disagree, and the rim must go dark.
  QApplication::sendEvent(t, &enter);
  g->tile(1)->setFocus();
  EXPECT_FALSE(t->rim_lit()) << "losing focus returns to rest under the pointer";
  EXPECT_TRUE(g->tile(1)->rim_lit());
}

TEST_F(GridTest, PressesAndKeysEmitPickedExceptOnLockedTiles) {
  env.root.show();
  TrialTiles* g = grid(1100);
  g->setup(entries({{{"id", "open"}, {"title", "Open"}}, {{"id", "shut"}, {"locked", true}}}), Dict::object());
  g->show();
  std::vector<Dict> picked;
  QObject::connect(g, &TrialTiles::picked, [&](const Dict& e) { picked.push_back(e); });
  // The locked tile is disabled, so the click must not reach picked. It goes first, while the list
  // is still empty.
  QTest::mouseClick(g->tile(1), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_TRUE(picked.empty());
  QTest::mouseClick(g->tile(0), Qt::LeftButton, {}, QPoint(40, 40));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(dict_str(picked[0], "id"), "open");
  // The title is compared too, because the signal carries the whole entry and not just its id.
  EXPECT_EQ(dict_str(picked[0], "title"), "Open");
  g->tile(0)->setFocus();
  // A focused tile answers the space key with the same signal as a click, so the grid can be used
  // without a pointer.
  QTest::keyClick(g->tile(0), Qt::Key_Space);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(dict_str(picked[1], "id"), "open");
}

TEST_F(GridTest, LongTextsAreCutAndTheTileRendersItsParts) {
  env.root.show();
  TrialTiles* g = grid(1100);
  const std::string long_title(40, 'W');
  g->setup(entries({{{"id", "a"}, {"title", "Bridge of Ash " + long_title}, {"blurb", "Hold the bridge."},
                     {"art", ART_CARD}, {"stars", 2}},
                    {{"id", "b"}, {"title", "Locked"}, {"art", ART_CARD}, {"locked", true}}}),
           Dict::object());
  const QImage open = g->tile(0)->grab().toImage();
  const QImage locked = g->tile(1)->grab().toImage();
  // The locked tile's art is darker over the art area.
  auto art_light = [](const QImage& img) {
    double sum = 0;
    // Samples every third pixel of the upper half, keeping 10 px away from the edges so that the
    // rim does not count. Both tiles come from one grid and have the same size, so the plain sums
    // can be compared.
    for (int y = 10; y < img.height() * 0.5; y += 3)
      for (int x = 10; x < img.width() - 10; x += 3) sum += img.pixelColor(x, y).lightnessF();
    return sum;
  };
  // Locked art is drawn at 0.45 brightness. The looser limit of 0.7 leaves room for anything in
  // the area that is not dimmed.
  EXPECT_LT(art_light(locked), art_light(open) * 0.7);
  // Calls the wrapping helper directly with the width of a 250 px tile less 36 px, which is 214.
  // The run of 40 letters has no space to break at and cannot fit, so the second and last line
  // must end in an ellipsis.
  const QStringList title = wrap_lines("Bridge of Ash " + QString::fromStdString(long_title),
                                       MenuStyle::display_font(600, 24), 250 - 36, 2);
  ASSERT_EQ(title.size(), 2);
  EXPECT_TRUE(title.back().endsWith(QChar(0x2026)));
  HomeTestEnv::save_shot(open, "tile_open.png");
  HomeTestEnv::save_shot(locked, "tile_locked.png");
}

}  // namespace
