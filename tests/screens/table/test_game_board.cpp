// The match screen at the sizes the game runs at: geometry checks that fail
// when zones leave the window, overlap or get the wrong slots, and
// screenshots of the buy phase with packaged cards in every zone.
#include "board_fakes.h"
#include "screens/table/hero_hud.h"
#include "screens/table/tavern_row_header.h"
#include "screens/table/tavern_tool.h"
#include "table_test_env.h"

namespace {

// Not the match links' MatchScreen: a fixture of that name would replace its constructor.
class MatchScreenLayout : public TableEnv {
 protected:
  // Each zone gets cards so that a wrong slot size or an overlap shows up in every row. Cards are
  // placed through the quiet call at explicit slot indexes, and settle() comes last so that
  // geometry is measured only after the layout has taken the cards in.
  void fill() {
    auto racial = ids_of("humans", 7);
    auto general = ids_of("undeads", 3);
    auto more = ids_of("elementals", 3);
    // The general row mixes two factions: the second list is appended to the first, so with three
    // ids from each the cards take slots 0 to 5.
    general.insert(general.end(), more.begin(), more.end());
    auto own = ids_of("evolphs", 5);
    for (size_t i = 0; i < racial.size(); ++i) board->racial_zone->place_card_quietly(new_card(racial[i]), int(i));
    for (size_t i = 0; i < general.size(); ++i) board->shop_zone->place_card_quietly(new_card(general[i]), int(i));
    // The player's cards start one slot in: index 0 goes to slot 1 and index 4 to slot 5, so slot
    // 0 stays empty and the row is checked with a gap at its start.
    for (size_t i = 0; i < own.size(); ++i) board->player_zone->place_card_quietly(new_card(own[i]), int(i) + 1);
    auto foes = ids_of("undeads", 6);
    for (size_t i = 0; i < foes.size(); ++i) board->enemy_zone->place_card_quietly(new_card(foes[i]), int(i));
    board->player_hero_ui->setup(heroes.get_hero("hero_hum_king"));
    // A card counts as hidden until it is shown, so all four zones are walked, including the enemy
    // zone that the buy phase itself hides.
    for (CardDropZone* z : {board->racial_zone, board->shop_zone, board->player_zone, board->enemy_zone})
      for (CardUI* c : z->get_placed_cards()) c->show();
    settle();
  }
  // Works for both phases because hidden zones are skipped. The ASSERT leaves only this helper,
  // not the calling test, so a caller goes on after an invalid fit; the trace label tells which
  // size failed.
  void check_geometry(const char* label) {
    SCOPED_TRACE(label);
    QRect window(QPoint(0, 0), board->size());
    const BoardLayout::Fit& f = board->last_fit();
    ASSERT_TRUE(f.valid);
    // Collects the rectangles of the zones already visited. Each new zone is compared with those
    // before it, so every visible pair is tested once and no zone is compared with itself.
    std::vector<std::pair<QRect, std::string>> shown;
    for (CardDropZone* z : {board->racial_zone, board->shop_zone, board->enemy_zone, board->player_zone}) {
      if (!z->isVisibleTo(board.get())) continue;
      QRect r = rect_in(z, board.get());
      EXPECT_TRUE(window.contains(r)) << z->objectName().toStdString();
      // The two tavern rows are held to the buy slot, while the player and enemy rows follow
      // board_slot(), whose size depends on the phase.
      QSize want = (z == board->racial_zone || z == board->shop_zone) ? f.buy_slot : f.board_slot();
      for (DropSlot* s : z->get_slots()) EXPECT_EQ(s->size(), want) << z->objectName().toStdString();
      for (CardUI* c : z->get_placed_cards()) EXPECT_EQ(c->size(), want) << "cards fill their slots";
      for (auto& [other, name] : shown) EXPECT_FALSE(r.intersects(other)) << z->objectName().toStdString() << " x " << name;
      shown.push_back({r, z->objectName().toStdString()});
    }
    QRect hud = rect_in(board->hud_bar(), board.get());
    for (auto& [r, name] : shown) EXPECT_LE(r.bottom(), hud.top()) << name << " under the HUD";
    // The tavern tools are hidden in combat, so their overlap and minimum top are checked only
    // while they are on show.
    if (board->tavern_controls()->isVisibleTo(board.get())) {
      QRect tools = rect_in(board->tavern_controls(), board.get());
      for (auto& [r, name] : shown) EXPECT_FALSE(tools.intersects(r)) << "tools over " << name;
      EXPECT_GE(tools.top(), BoardLayout::TAVERN_CONTROLS_TOP_MIN);
    }
  }
  // Saves what the board paints now, so call settle() first. With the default size, which is
  // invalid in Qt, the picture keeps the board's own pixels.
  void shot(const QString& name, QSize scaled = {}) {
    QDir().mkpath(QUORVAL_SHOTS_DIR "/match-shots");
    QImage img = board->grab().toImage();
    // The phone picture goes from 1152 x 2432 to 720 x 1520, a factor of 0.625 both ways, so
    // keeping the aspect ratio loses nothing.
    if (scaled.isValid()) img = img.scaled(scaled, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    ASSERT_TRUE(img.save(QUORVAL_SHOTS_DIR "/match-shots/" + name + ".png"));
    // Not one flat colour: the zones and cards were painted.
    QColor a = img.pixelColor(img.width() / 2, img.height() / 6);
    // The two samples lie in the middle column, one a sixth of the way down and one 2 px from the
    // bottom edge. At 1920 x 1080 they are at y = 180 and y = 1078.
    QColor b = img.pixelColor(img.width() / 2, img.height() - 2);
    EXPECT_NE(a, b);
  }
};

TEST_F(MatchScreenLayout, BuyPhaseLaysOutAtEverySize) {
  struct Size {
    QSize size;
    const char* name;
    QSize shot_size;
  } sizes[] = {
      {{1920, 1080}, "buy_1920x1080", {}},
      {{1280, 720}, "buy_1280x720", {}},
      // A 720 x 1520 phone: the window's content stretch for the 1152 x 648
      // design size gives the screen 1152 x 2432 design pixels.
      {{1152, 2432}, "buy_phone_720x1520", {720, 1520}},
  };
  make_board(sizes[0].size);
  fill();
  // One board is resized through all the sizes with its cards in place, so this also covers
  // relayout of a filled board and not just the first layout.
  for (const Size& s : sizes) {
    board->resize(s.size);
    settle();
    check_geometry(s.name);
    shot(s.name, s.shot_size);
  }
  // Comes straight from the tall phone size. The slot must equal one calculated afresh for 1280 x
  // 720, so nothing of the previous size may linger in the fit.
  board->resize(1280, 720);
  settle();
  EXPECT_EQ(board->last_fit().buy_slot, BoardLayout::fit(1280, 720, board->hud_height(), false).buy_slot);
  EXPECT_EQ(board->player_zone->get_slots()[0]->size(), board->last_fit().buy_slot);
}

TEST_F(MatchScreenLayout, TooNarrowForEightSlotsKeepsTheFloorAndTheToolsBesideTheRow) {
  // 720 px wide without the content stretch: eight 52 px slots overflow the budget.
  make_board({720, 1520});
  fill();
  // At the floor size the slots stop shrinking: eight of 52 px and seven gaps of 6 px already take
  // 8 * 52 + 7 * 6 = 458 px.
  EXPECT_EQ(board->shop_zone->get_slots()[0]->size(), QSize(52, 75));
  EXPECT_EQ(board->shop_zone->separation(), 6);
  QRect tools = rect_in(board->tavern_controls(), board.get());
  QRect general = rect_in(board->shop_zone, board.get());
  // QRect::right() is the last pixel inside the rectangle, so right() + 1 is the first one beyond
  // the row and the 2 is the real gap.
  EXPECT_GE(tools.left(), general.right() + 1 + 2) << "never closer than 2 px to the row";
  EXPECT_FALSE(tools.intersects(general));
}

TEST_F(MatchScreenLayout, CombatShowsTheEnemyRowAndCentresTheRows) {
  make_board({1280, 720});
  fill();
  // The fixture's phase value is changed together with the layout call, here and on the way back,
  // so that the two agree when the board lays itself out.
  phase = phase_value(MatchPhase::COMBAT);
  board->apply_phase_layout(phase);
  settle();
  EXPECT_FALSE(board->racial_zone->isVisibleTo(board.get()));
  EXPECT_FALSE(board->shop_zone->isVisibleTo(board.get()));
  EXPECT_FALSE(board->tavern_controls()->isVisibleTo(board.get()));
  EXPECT_TRUE(board->enemy_zone->isVisibleTo(board.get()));
  EXPECT_TRUE(board->enemy_hero_ui->isVisibleTo(board.get()));
  EXPECT_EQ(board->last_fit().combat_slot, QSize(112, 162)) << "with the 76 px HUD";
  check_geometry("combat 1280x720");
  QRect enemy = rect_in(board->enemy_zone, board.get());
  QRect player = rect_in(board->player_zone, board.get());
  EXPECT_EQ(rect_in(board->enemy_hero_ui->parentWidget(), board.get()).top(), BoardLayout::COMBAT_TOP_MARGIN)
      << "in combat the enemy row tops the board area";
  EXPECT_GT(player.top(), enemy.bottom() + 100) << "the battlefield between the boards";
  shot("combat_1280x720");
  // Returning to the buy phase must undo the combat layout: the enemy row disappears again and the
  // tavern row goes back to the left, at x = 244.
  phase = phase_value(MatchPhase::BUY);
  board->apply_phase_layout(phase);
  settle();
  EXPECT_FALSE(board->enemy_zone->isVisibleTo(board.get()));
  EXPECT_EQ(rect_in(board->racial_zone, board.get()).left(), 208 + 24 + 12) << "buy rows align left";
}

TEST_F(MatchScreenLayout, CompactScreensAndToolsFollowTheHeight) {
  make_board({1024, 600});
  // The HUD height is set by hand because the slot sizes below depend on the height left above it;
  // another HUD height would give other numbers.
  board->set_hud_height(99);
  settle();
  EXPECT_TRUE(board->last_fit().compact);
  EXPECT_EQ(board->shop_zone->get_slots()[0]->size(), QSize(77, 111));
  EXPECT_EQ(board->reroll_button()->diameter(), 52);
  EXPECT_FALSE(board->reroll_button()->caption_visible());
  EXPECT_TRUE(board->reroll_button()->caption().isEmpty());
  board->resize(1280, 720);
  // Size and HUD height both change before one settle(), so the checks see only the final state.
  // Leaving compact mode must bring back the larger button and its caption.
  board->set_hud_height(106);
  settle();
  EXPECT_EQ(board->shop_zone->get_slots()[0]->size(), QSize(109, 158));
  EXPECT_EQ(board->reroll_button()->diameter(), 58);
  EXPECT_TRUE(board->reroll_button()->caption_visible());
  EXPECT_FALSE(board->reroll_button()->caption().isEmpty());
  EXPECT_TRUE(board->reroll_button()->toolTip().endsWith("  [R]"));
  QRect tools = rect_in(board->tavern_controls(), board.get());
  QRect general = rect_in(board->shop_zone, board.get());
  EXPECT_EQ(tools.left(), general.right() + 1 + 8);
}

TEST_F(MatchScreenLayout, MembersForTheCoachAndPhaseStates) {
  make_board({1280, 720});
  for (const char* name : {"racial_zone", "shop_zone", "player_zone", "player_hero_ui", "_tavern_controls"})
    EXPECT_TRUE(board->member(name)) << name;
  // The lookup treats a hidden widget like an absent one, so a caller can point only at something
  // the player can see.
  EXPECT_FALSE(board->member("enemy_zone")) << "hidden outside combat";
  EXPECT_FALSE(board->member("skill_tree_ui")) << "missing";
  EXPECT_EQ(board->findChild<QWidget*>("RacialRowHeader")->width(), BoardLayout::TAVERN_HEADER_W);
  EXPECT_TRUE(board->reroll_button()->isEnabled());
  // A reference, so the assignments below change the fake match that the board reads through the
  // hooks.
  bool& watching = card_match.watching;
  watching = true;
  hooks().online_table = &card_match;
  board->apply_phase_layout(phase_value(MatchPhase::BUY));
  EXPECT_FALSE(board->reroll_button()->isEnabled());
  EXPECT_FALSE(board->upgrade_button()->isEnabled());
  FakeStoryTavern tavern;
  tavern.story = true;
  // Watching is switched off before the story tavern is set, so the row and tools that vanish next
  // do so because of the story alone.
  watching = false;
  board->set_story_tavern(&tavern);
  board->apply_phase_layout(phase_value(MatchPhase::BUY));
  settle();
  EXPECT_FALSE(board->shop_zone->isVisibleTo(board.get()));
  EXPECT_FALSE(board->tavern_controls()->isVisibleTo(board.get()));
  auto* header = board->findChild<TavernRowHeader*>("RacialRowHeader");
  EXPECT_FALSE(header->visible_content());
  // The edges of the numeral range: 0 stays a digit, and 12 is expected to give "X", not "XII".
  EXPECT_EQ(GameBoard::roman(0), "0");
  EXPECT_EQ(GameBoard::roman(4), "IV");
  EXPECT_EQ(GameBoard::roman(12), "X");
}

}  // namespace
