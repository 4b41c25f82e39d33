// Aiming in the buy phase with the real match services: a hero skill from
// its slot onto a unit, a bought card's on-play prompt, a tavern consumable
// bought onto the picked ally; and the question before the own hero is hurt.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "combat/combat_engine.h"
#include "data/hero_database.h"
#include "match/ability_engine.h"
#include "match/shop/shop_board_ops.h"
#include "phase_flow_test_env.h"
#include "ui/table/combat_targeting.h"
#include "ui/table/hero_skill_slots.h"
#include "ui/table/match_hud.h"
#include "ui/table/own_hero_confirm.h"
#include "ui/table/targeting_arrow.h"

namespace {

// Drives the match services through mouse events on the widgets and checks what reaches the units,
// the gold and the shop row. The aiming tests start a duel, land units under fixed keys, open the
// arrow by a slot press, an entry hook or a purchase, or hand a skill straight to the resolver.
// Steps run between these actions, because widgets and stats are read only after the board has
// followed the engine. The last two tests need no duel and open the own-hero question themselves.
class BuyTargetingTest : public PhaseFlowEnv {
 protected:
  // A duel of the human king (his first skill buys stats for a unit in the buy phase).
  GameBoard* start_king_duel() {
    GameBoard* b = open_board();
    Dict config = duel_config();
    config["player_hero"] = "hero_hum_king";
    services->start_match(config);
    step(2);
    EXPECT_EQ(match()->current_phase, GamePhase::BUY_PHASE);
    return b;
  }
  // A unit of the pack landed on the player's board as a purchase lands.
  CardUI* land(const std::string& card_id, int slot, const std::string& key) {
    // The operation changes the engine's side only. The card widget is looked up after a step, by
    // the key that becomes its id.
    driver()->run_board_op([&](CombatEngine& engine) {
      EXPECT_TRUE(ShopBoardOps::land_bought_unit(engine, driver()->local_side, card_id, slot, key));
    });
    step();
    for (CardUI* c : services->board()->player_zone->get_placed_cards())
      if (c->id == key) return c;
    ADD_FAILURE() << "no card " << key;
    return nullptr;
  }
  Dict king_skill() const {
    const HeroEntry king = heroes.get_hero("hero_hum_king");
    // The first active entry of the tier wins; with none, the caller gets an empty object.
    for (const Dict& s : king["skills"]["tier_1"])
      if (dict_str(s, "type", "") == "active") return s;
    return Dict::object();
  }
  TargetingArrow* arrow() const { return services->targeting()->arrow(); }
  void release_on(QWidget* w) {
    // The move and its step come before the release, so the aim can see the pointer over the
    // widget before the drop is judged.
    QTest::mouseMove(w, w->rect().center());
    step();
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
    step();
  }
};

TEST_F(BuyTargetingTest, ASkillFromItsSlotIsAimedWithTheMouseAndRunsOnceOnTheBoard) {
  GameBoard* b = start_king_duel();
  CardUI* unit = land(cards.all_cards().front()->id, 0, "p_unit");
  ASSERT_TRUE(unit);
  const Dict skill = king_skill();
  ASSERT_FALSE(skill.empty());
  ASSERT_TRUE(player()->unlock_skill(skill));
  step();
  HeroSkillSlot* slot = b->match_hud()->skill_slots()->active_slot_1;
  ASSERT_TRUE(slot->filled);
  // Taken after landing and unlocking, so later differences come from the skill alone.
  const int attack = unit->attack, health = unit->health, gold = player()->gold;

  QTest::mousePress(slot, Qt::LeftButton, {}, slot->rect().center());
  ASSERT_TRUE(arrow()->is_targeting);
  EXPECT_EQ(services->targeting()->mode(), CombatTargeting::Mode::SKILL);
  // One unit was landed, so the list must hold exactly that one.
  ASSERT_EQ(arrow()->valid_targets.size(), 1u);
  EXPECT_EQ(arrow()->valid_targets[0], unit);
  release_on(unit);
  EXPECT_FALSE(arrow()->is_targeting);
  // "value" goes to attack and "value2" to health, and a missing entry counts as 0. A unit at 2
  // attack with a "value" of 1 must end at 3.
  EXPECT_EQ(unit->attack, attack + int(dict_int(skill, "value", 0)));
  EXPECT_EQ(unit->health, health + int(dict_int(skill, "value2", 0)));
  // Not strictly less, so a skill that costs nothing passes too.
  EXPECT_LE(player()->gold, gold);
  EXPECT_FALSE(player()->can_use_skill(skill));

  // Used this buy phase: pressing the slot again opens nothing.
  QTest::mouseRelease(slot, Qt::LeftButton, {}, slot->rect().center());
  // The release before this ends the first press, which was let go over the unit and not over the
  // slot.
  QTest::mousePress(slot, Qt::LeftButton, {}, slot->rect().center());
  EXPECT_FALSE(arrow()->is_targeting);
  QTest::mouseRelease(slot, Qt::LeftButton, {}, slot->rect().center());
  // Still one bonus above the start; a second run would show as two.
  EXPECT_EQ(unit->attack, attack + int(dict_int(skill, "value", 0)));
}

TEST_F(BuyTargetingTest, ARefusedBuyPhaseSkillChangesNothingAndSaysWhy) {
  GameBoard* b = start_king_duel();
  CardUI* unit = land(cards.all_cards().front()->id, 0, "p_unit");
  ASSERT_TRUE(unit);
  Dict skill = king_skill();
  ASSERT_TRUE(player()->unlock_skill(skill));
  step();
  const int attack = unit->attack;
  // The board operation validates on its own state: a skill of the other phase is refused there.
  Dict combat_only = skill;
  // Only the copy is changed, so the unlocked skill can still be queried at the end.
  combat_only["usable_phase"] = "COMBAT_PHASE";
  // Called directly, past the slot and the arrow, so that the refusal has to come from the
  // resolving step.
  services->targeting()->_resolve_buy_phase_skill(combat_only, unit);
  EXPECT_EQ(services->targeting()->last_warning_code(), "wrong_phase");
  EXPECT_EQ(unit->attack, attack);
  // A refused attempt must not use up the skill for this phase.
  EXPECT_TRUE(player()->can_use_skill(skill));
  (void)b;
}

TEST_F(BuyTargetingTest, ABoughtCardAsksForItsAllyThroughTheBuyPhaseHooks) {
  GameBoard* b = start_king_duel();
  // The ally lands first, so it already stands on the board when the second card asks for a
  // target.
  CardUI* ally = land(cards.all_cards().front()->id, 1, "p_ally");
  ASSERT_TRUE(ally);
  const int attack = ally->attack, health = ally->health;
  CardUI* bard = land("card_neu_bard", 0, "p_bard");
  ASSERT_TRUE(bard);
  // The button is down before the hook runs, so the prompt opens during a held press and the next
  // release counts as a drop.
  QTest::mousePress(bard, Qt::LeftButton, {}, bard->rect().center());
  services->abilities()->bought_unit_entered("p_bard");
  ASSERT_TRUE(arrow()->is_targeting);
  EXPECT_EQ(services->targeting()->mode(), CombatTargeting::Mode::PLAY_TARGET);
  // Two units are on the board but one is offered: the asking card is no target of its own prompt.
  ASSERT_EQ(arrow()->valid_targets.size(), 1u);
  EXPECT_EQ(arrow()->valid_targets[0], ally);
  // Released on the empty board: asked again.
  release_on(b->player_zone->get_slots()[5]);
  step();
  ASSERT_TRUE(arrow()->is_targeting);
  EXPECT_EQ(arrow()->valid_targets[0], ally);
  // The drop on the empty slot ended the earlier hold, so a fresh press is needed before the next
  // release.
  QTest::mousePress(ally, Qt::LeftButton, {}, ally->rect().center());
  release_on(ally);
  EXPECT_FALSE(arrow()->is_targeting);
  EXPECT_TRUE(ally->attack > attack || ally->health > health);
}

TEST_F(BuyTargetingTest, AConsumableNeedingAnAllyIsBoughtOntoThePick) {
  GameBoard* b = start_king_duel();
  CardUI* ally = land(cards.all_cards().front()->id, 2, "p_ally");
  ASSERT_TRUE(ally);
  ShopController* shop = services->shop();
  // The slot is emptied first, so the item can take index 0, where the widget and the purchase
  // look for it.
  shop->rows().general().take(0);
  ASSERT_GT(shop->rows().put_offer(shop->rows().general(), 0, cards.get_card("card_neu_whetstone")), 0);
  // The row was edited behind the controller, so the signal is sent by hand to make the shop zone
  // show the new item.
  Q_EMIT shop->rows_changed();
  step();
  CardUI* item = b->shop_zone->get_card_in_slot(b->shop_zone->get_slots()[0]);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->card_data->id, "card_neu_whetstone");
  player()->gold = 10;
  const int attack = ally->attack, health = ally->health;
  QTest::mousePress(item, Qt::LeftButton, {}, item->rect().center());
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), ShopController::TARGETING);
  ASSERT_TRUE(arrow()->is_targeting);
  EXPECT_EQ(services->targeting()->mode(), CombatTargeting::Mode::ITEM_TARGET);
  ASSERT_EQ(arrow()->valid_targets.size(), 1u);
  EXPECT_EQ(arrow()->valid_targets[0], ally);
  // Aiming alone costs nothing; the gold goes down only once the ally is picked.
  EXPECT_EQ(player()->gold, 10);
  release_on(ally);
  step(30);
  EXPECT_LT(player()->gold, 10);
  EXPECT_TRUE(ally->attack > attack || ally->health > health);
  EXPECT_EQ(shop->rows().general().offer_at(0), nullptr);
}

TEST_F(BuyTargetingTest, TheOwnHeroQuestionShowsTheDamageAndAnswersOnce) {
  GameBoard* b = open_board();
  int confirmed = 0, cancelled = 0;
  auto ask = [&] {
    return OwnHeroConfirm::open_on(b, 7, [&] { ++confirmed; }, [&] { ++cancelled; });
  };
  OwnHeroConfirm* q = ask();
  ASSERT_TRUE(q);
  settle();
  EXPECT_EQ(OwnHeroConfirm::open_one(b), q);
  EXPECT_TRUE(q->text_label()->text().contains("7"));
  EXPECT_FALSE(q->title_label()->text().isEmpty());
  // The question covers the whole window, not just the board.
  EXPECT_EQ(q->geometry(), b->window()->rect());
  QWidget* panel = q->confirm_button()->parentWidget();
  // Centres are whole pixels, so rounding may put them one apart.
  EXPECT_LE(std::abs(panel->geometry().center().x() - q->rect().center().x()), 1);
  QDir().mkpath("/tmp/duel-shots");
  EXPECT_TRUE(b->window()->grab().save("/tmp/duel-shots/own_hero_question.png"));
  QTest::mouseClick(q->confirm_button(), Qt::LeftButton);
  EXPECT_EQ(confirmed, 1);
  // The answered widget lives on until its deferred delete, so a second click can still reach it
  // and must not count.
  QTest::mouseClick(q->confirm_button(), Qt::LeftButton);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(OwnHeroConfirm::open_one(b), nullptr);

  // Escape cancels; a second question replaces (cancels) an open one.
  q = ask();
  QTest::keyClick(q, Qt::Key_Escape);
  EXPECT_EQ(cancelled, 1);
  ask();
  // This one cancels the question just before it, taking the count from 1 to 2, and stays open
  // itself.
  ask();
  EXPECT_EQ(cancelled, 2);
  EXPECT_EQ(confirmed, 1);
  // Four questions were opened in all. Closed ones remain children of the window until this runs,
  // and would be counted below.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(b->window()->findChildren<OwnHeroConfirm*>().size(), 1);
}

TEST_F(BuyTargetingTest, TheQuestionGoesWithTheMatchScreen) {
  GameBoard* b = open_board();
  int confirmed = 0, cancelled = 0;
  services->targeting()->links.confirm_own_hero(3, [&] { ++confirmed; }, [&] { ++cancelled; });
  ASSERT_TRUE(OwnHeroConfirm::open_one(b));
  // Kept now, because the board cannot be asked for its window once it is deleted.
  QWidget* window = b->window();
  delete b;
  // Losing the screen counts as a refusal, so the waiting caller still gets exactly one answer.
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(confirmed, 0);
  EXPECT_EQ(OwnHeroConfirm::open_one(window), nullptr);
}

}  // namespace
