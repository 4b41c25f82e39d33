// The packaged interface art reaches the match screen: with the shipped asset
// table, the hero draft, the buy phase and the cards show the emblems, icons,
// backgrounds and badge art that they hide when a key names no file.
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "../../services/match/model_seat_access.h"
#include "model/combat/combat_unit.h"
#include "phase_flow_test_env.h"
#include "screens/card/status_icon.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/hero_hud.h"
#include "screens/table/tavern_row_header.h"
#include "services/app/ui_asset_manager.h"

namespace {

class UiArtPackTest : public PhaseFlowEnv {
 protected:
  void SetUp() override {
    PhaseFlowEnv::SetUp();
    // The shipped table, read only: nothing here saves it.
    assets.load_config();
    // Handed to the match services only: the board and its cards carry it,
    // as they read art before they are mounted in a window.
    services->set_card_services({&assets, nullptr, nullptr, nullptr, nullptr, &content_scope});
  }
  static bool shows_picture(const QLabel* label) {
    return label && !label->isHidden() && !label->pixmap().isNull();
  }

  UIAssetManager assets;
};

TEST_F(UiArtPackTest, TheDraftAndTheBuyPhaseShowThePackagedArt) {
  GameBoard* b = open_board();
  services->start_match(duel_config(true));
  step(40);
  ASSERT_EQ(match()->current_phase(), MatchPhase::HERO_SELECT);
  auto* draft = qobject_cast<HeroDraftPopup*>(b->hero_draft_popup.data());
  ASSERT_TRUE(draft && draft->isVisible());
  EXPECT_TRUE(shows_picture(draft->findChild<QLabel*>("FactionEmblem"))) << "the draft's faction emblem";

  QPushButton* choose = nullptr;
  for (QPushButton* button : draft->findChildren<QPushButton*>("select_button"))
    if (!choose && button->isVisible() && button->isEnabled()) choose = button;
  ASSERT_TRUE(choose);
  QTest::mouseClick(choose, Qt::LeftButton, {}, choose->rect().center(), 400);
  for (int i = 0; i < 600 && match()->current_phase() != MatchPhase::BUY; ++i) step();
  ASSERT_EQ(match()->current_phase(), MatchPhase::BUY);

  auto* background = b->findChild<BoardBackground*>("background_rect");
  ASSERT_TRUE(background);
  EXPECT_TRUE(background->has_picture()) << "the tavern background";
  EXPECT_TRUE(shows_picture(host->findChild<QLabel*>("GoldIcon"))) << "the gold icon";
  EXPECT_TRUE(shows_picture(host->findChild<QLabel*>("SpIcon"))) << "the skill-point icon";
  EXPECT_TRUE(shows_picture(b->player_hero_ui->faction_emblem())) << "the hero HUD's faction emblem";
  const QList<TavernRowHeader*> headers = b->findChildren<TavernRowHeader*>();
  ASSERT_EQ(headers.size(), 2);
  for (const TavernRowHeader* header : headers)
    EXPECT_TRUE(header->has_emblem()) << (header->is_general ? "general" : "faction") << " row header";
}

// The shield stands on the own card's top edge and hangs from the enemy card's
// bottom edge, two pixels into the card, drawn where the card cannot paint.
TEST_F(UiArtPackTest, ADefenderOnEitherBoardShowsItsShieldBeyondTheCard) {
  GameBoard* b = open_board();
  services->start_match(duel_config());
  step(2);
  // The boards are drawn from the seats of the match model as the fight
  // begins: the bot's turn first, then each defender joins its seat in a free slot.
  ASSERT_TRUE(match()->ai_controller());
  match()->ai_controller()->ensure_buy_complete();
  MatchModel& model = *const_cast<MatchModel*>(match()->match_model());
  for (const auto& [seat, id, key] : {std::tuple{LocalSeat::SEAT, "card_hum_militia", "own"},
                                      std::tuple{GameManager::DUEL_BOT_SEAT, "card_und_dread_knight", "enemy"}}) {
    CardPtr data = cards.get_card(id);
    ASSERT_TRUE(data) << id;
    CombatUnit unit = CombatUnit::from_card_data(data, FactionDatabase::resolve_in(&factions, data->faction));
    unit.instance_key = key;
    ASSERT_TRUE(MatchModelTestAccess::place(model, seat, std::move(unit))) << key;
  }
  match()->force_end_buy_phase();
  // Looked at as the fight opens, before a striker leaves its slot.
  for (int i = 0; i < 600 && !driver()->is_combat_active(); ++i) step();
  step(2);
  int own_boards = 0, enemy_boards = 0;
  for (const char* key : {"own", "enemy"}) {
    SCOPED_TRACE(key);
    CardUI* card = services->view()->card_by_key(key);
    ASSERT_TRUE(card && card->isVisible());
    ASSERT_TRUE(card->defender_shield_visible());
    QPointer<QWidget> mark = card->defender_shield_mark();
    ASSERT_TRUE(mark && mark->isVisible());
    const QRect face(card->mapTo(b, QPoint()), card->size());
    const QRect shield(mark->mapTo(b, QPoint()), mark->size());
    EXPECT_NEAR(shield.width(), std::max(face.width(), 60) * CardUI::DEFENDER_SHIELD_WIDTH, 1.0);
    EXPECT_NEAR(shield.height(), shield.width() / 2.0, 1.0);
    EXPECT_NEAR(shield.center().x(), face.center().x(), 1.0);
    const bool own_board = b->player_zone->slot_index_of(card) >= 0;
    ASSERT_TRUE(own_board || b->enemy_zone->slot_index_of(card) >= 0);
    ++(own_board ? own_boards : enemy_boards);
    if (own_board) {
      EXPECT_LT(shield.top(), face.top());
      EXPECT_EQ(shield.bottom() + 1, face.top() + CardUI::DEFENDER_SHIELD_OVERLAP);
    } else {
      EXPECT_GT(shield.bottom(), face.bottom());
      EXPECT_EQ(shield.top(), face.bottom() + 1 - CardUI::DEFENDER_SHIELD_OVERLAP);
    }
    card->hide();
    EXPECT_FALSE(mark->isVisible()) << "a hidden card hides its shield";
    card->show();
    EXPECT_TRUE(mark->isVisible());
  }
  EXPECT_EQ(own_boards, 1);
  EXPECT_EQ(enemy_boards, 1);
  // A repaint never adds, removes or restacks widgets while Qt walks the
  // parents' child lists; a lost mark comes back after the paint.
  struct ChildWatch : QObject {
    int changes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved || e->type() == QEvent::ZOrderChange)
        ++changes;
      return false;
    }
  } watch;
  CardUI* card = services->view()->card_by_key("own");
  delete card->defender_shield_mark();
  qApp->installEventFilter(&watch);
  (void)b->grab();
  qApp->removeEventFilter(&watch);
  EXPECT_EQ(watch.changes, 0) << "the board's paint changed the widget tree";
  step(2);
  ASSERT_TRUE(card->defender_shield_mark());
  EXPECT_TRUE(card->defender_shield_mark()->isVisible());
}

TEST_F(UiArtPackTest, EveryStatusBadgeHasItsArt) {
  StatusIcon icon;
  assets.attach_to(&icon);
  for (const std::string& badge : UIAssetManager::status_badges()) {
    icon.setup(badge, true, true, "", "");
    EXPECT_TRUE(icon.has_art()) << badge;
  }
}

}  // namespace
