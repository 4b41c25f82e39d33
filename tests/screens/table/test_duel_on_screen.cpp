// A whole local duel played on the offscreen match screen with scripted
// mouse input against the bot: the hero draft, buying by clicks on the
// tavern offers, ending turns with the end-turn button and attacking by
// dragging the arrow from a ready unit onto a target, to game over.
// Screenshots of the draft, a buy phase, a strike in flight and the game
// over go to /tmp/duel-shots/duel_*.png.
#include <QAbstractButton>
#include <QDir>
#include <QPushButton>

#include "model/combat/combat_rules.h"
#include "model/data/i18n_manager.h"
#include "phase_flow_test_env.h"
#include "screens/table/combat_targeting.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/hero_hud.h"
#include "screens/table/targeting_arrow.h"

namespace {

class DuelOnScreenTest : public PhaseFlowEnv {
 protected:
  void shot(const QString& name) {
    QDir().mkpath(QUORVAL_SHOTS_DIR "/duel-shots");
    host->setUpdatesEnabled(true);
    const QPixmap picture = host->grab();
    host->setUpdatesEnabled(false);
    ASSERT_TRUE(picture.save(QUORVAL_SHOTS_DIR "/duel-shots/" + name + ".png")) << name.toStdString();
    shots << name;
  }
  // A press, a move and a release a little later, as a hand would do it.
  void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center(), 400);
    step();
  }
  void step_until(const std::function<bool()>& done, int max_frames) {
    for (int i = 0; i < max_frames && !done(); ++i) step();
  }

  // Clicks affordable offers of the faction row, then of the general row.
  void buy_by_clicks(GameBoard* b, int wanted) {
    int bought = 0;
    for (CardDropZone* row : {b->racial_zone, b->shop_zone}) {
      for (int guard = 0; guard < 8 && bought < wanted; ++guard) {
        CardUI* pick = nullptr;
        for (CardUI* c : row->get_placed_cards())
          if (c->card_data && c->card_data->cost <= player()->gold() && !c->card_data->is_consumable) pick = c;
        if (!pick || !b->player_zone->has_empty_slot()) break;
        const int before = player()->gold();
        click(pick);
        step(30);  // the bought card flies to its slot
        if (player()->gold() < before) ++bought;
        else break;
      }
    }
    buys += bought;
  }

  // The local side's turn: drag the arrow from a ready unit to an enemy; no ready unit ends the turn.
  bool act_on_local_turn(GameBoard* b) {
    const CombatState* state = driver()->get_state();
    const int me = driver()->local_side;
    for (const CombatUnit* u : CombatRules::ready_attackers(*state, me)) {
      CardUI* attacker = services->view()->card_by_key(u->instance_key);
      if (!attacker || !attacker->isVisible()) continue;
      QWidget* target = nullptr;
      for (QWidget* w : services->targeting()->controls_for(CombatRules::attack_targets(*state, u)))
        if (w != b->player_hero_ui && w->isVisible()) target = target ? target : w;
      if (!target) continue;
      const int applied = driver()->applied_count();
      QTest::mousePress(attacker, Qt::LeftButton, {}, attacker->rect().center(), 400);
      step();
      const QPoint at = target->mapTo(host.get(), target->rect().center());
      QTest::mouseMove(host.get(), at);
      step();
      QTest::mouseMove(host.get(), at + QPoint(1, 1));
      step();
      QTest::mouseRelease(host.get(), Qt::LeftButton, {}, at + QPoint(1, 1), 50);
      step();
      ++attack_drags;
      if (!driver()->is_presenting() && driver()->applied_count() == applied) return false;
      ++attacks;
      if (!shots.contains("duel_strike") && fights >= 3) {
        // Caught in flight (the striker rides on the board, off its slot) with a damage number up.
        QPointer<CardUI> striker(attacker);
        for (int i = 0; i < 90 && !shots.contains("duel_strike"); ++i) {
          if (striker && striker->parentWidget() == b && floating_texts() > 0) {
            strike_numbers = floating_texts();
            shot("duel_strike");
          }
          step();
        }
      }
      return true;
    }
    QAbstractButton* end = flow()->end_turn_button();
    if (end && end->isEnabled()) {
      click(end);
      ++turns_ended;
      return true;
    }
    return false;
  }

  int floating_texts() const {
    int n = 0;
    for (QWidget* w : host->findChildren<QWidget*>("FloatingText")) n += w->isVisible() ? 1 : 0;
    return n;
  }

  QStringList shots;
  int fights = 0;
  int strike_numbers = 0;
  int buys = 0;
  int attacks = 0;
  int attack_drags = 0;
  int turns_ended = 0;
};

TEST_F(DuelOnScreenTest, AWholeDuelIsPlayedWithTheMouseToGameOver) {
  GameBoard* b = open_board();
  // Nothing is painted between the screenshots: the duel runs at the pace of its rules, not of painting.
  host->setUpdatesEnabled(false);
  std::vector<int> phases;
  QObject::connect(services->bus(), &EventBus::phase_changed, [&](int p) { phases.push_back(p); });
  std::vector<bool> results;
  QObject::connect(player(), &PlayerState::game_over, [&](bool won) { results.push_back(won); });
  int local_attacks_applied = 0;
  QObject::connect(driver(), &CombatController::action_applied, [&](const Dict& action, const std::vector<Dict>&) {
    if (dict_str(action, "type", "") == CombatAction::type_name(CombatAction::Type::ATTACK) && dict_int(action, "side", -1) == driver()->local_side)
      ++local_attacks_applied;
  });

  // The hero draft: pick the first hero with its button.
  services->start_match(duel_config(true));
  step(40);
  ASSERT_EQ(match()->current_phase(), MatchPhase::HERO_SELECT);
  auto* draft = qobject_cast<HeroDraftPopup*>(b->hero_draft_popup.data());
  ASSERT_TRUE(draft && draft->isVisible());
  shot("duel_draft");
  QPushButton* choose = nullptr;
  for (QPushButton* button : draft->findChildren<QPushButton*>("select_button"))
    if (!choose && button->isVisible() && button->isEnabled()) choose = button;
  ASSERT_TRUE(choose);
  click(choose);
  step_until([&] { return match()->current_phase() == MatchPhase::BUY; }, 600);
  ASSERT_EQ(match()->current_phase(), MatchPhase::BUY);
  ASSERT_TRUE(services->heroes()->player_hero);
  ASSERT_TRUE(services->heroes()->enemy_hero);
  EXPECT_EQ(b->player_hero_ui->hero_id(), services->heroes()->player_hero->id);
  int buy_phases = 0;
  for (int round = 0; round < 150 && match()->match_active(); ++round) {
    if (match()->current_phase() == MatchPhase::BUY) {
      ++buy_phases;
      step(3);
      // The skill offer may open first; "Later" puts it off.
      if (b->skill_pick_popup && b->skill_pick_popup->isVisible())
        if (auto* later = b->skill_pick_popup->findChild<QAbstractButton*>("LaterButton")) click(later);
      buy_by_clicks(b, 3);
      if (buy_phases == 2) shot("duel_buy_phase");
      ASSERT_TRUE(flow()->end_turn_button()->isEnabled());
      click(flow()->end_turn_button());
      step_until([&] { return match()->current_phase() != MatchPhase::BUY || !match()->match_active(); }, 200);
    }
    if (match()->current_phase() == MatchPhase::COMBAT) {
      ++fights;
      // The buy phase's "Resume" does not stay on the button through the fight.
      step();
      EXPECT_NE(flow()->end_turn_button()->text(), QString::fromStdString(i18n->t("ui.board.resume_buy")));
      int idle = 0;
      for (int guard = 0; guard < 20000 && match()->match_active() && match()->current_phase() == MatchPhase::COMBAT;
           ++guard) {
        const bool my_move = driver()->is_combat_active() && driver()->is_local_turn() && !driver()->is_presenting();
        if (my_move && !act_on_local_turn(b) && ++idle > 3) {
          driver()->end_local_turn();  // a stuck turn would hang the script; never seen when input works
          ADD_FAILURE() << "the local turn could not be played with the mouse";
        }
        step();
      }
    }
  }

  ASSERT_EQ(results.size(), 1u) << "the duel did not end in " << buy_phases << " buy phases";
  step_until([&] { return b->findChild<QWidget*>("GameOverLayer") != nullptr; }, 60 * 8);
  QWidget* over = b->findChild<QWidget*>("GameOverLayer");
  ASSERT_TRUE(over);
  EXPECT_TRUE(over->isVisible());
  EXPECT_TRUE(flow()->input_blocked());
  shot("duel_game_over");

  EXPECT_GE(buy_phases, 2);
  EXPECT_GE(fights, 2);
  EXPECT_GT(buys, 0);
  EXPECT_GT(attacks, 0);
  EXPECT_EQ(local_attacks_applied, attacks);
  EXPECT_NE(std::find(phases.begin(), phases.end(), phase_value(MatchPhase::HERO_SELECT)), phases.end());
  EXPECT_TRUE(shots.contains("duel_strike")) << "no strike was caught in flight with its damage number";
  EXPECT_GT(strike_numbers, 0) << "no damage number showed when the blow landed";
}

}  // namespace
