// Aiming in the buy phase with the real match services: a hero skill from
// its slot onto a unit, a bought card's on-play prompt, a tavern consumable
// bought onto the picked ally; and the question before the own hero is hurt.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "model/combat/combat_engine.h"
#include "model/data/hero_database.h"
#include "model/match/match_model.h"
#include "model/match/tavern/shop_board_ops.h"
#include "phase_flow_test_env.h"
#include "screens/card/card_text.h"
#include "screens/table/combat_targeting.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/match_hud.h"
#include "screens/table/own_hero_confirm.h"
#include "screens/table/targeting_arrow.h"
#include "services/match/ability_engine.h"
#include "services/match/local_seat.h"

namespace {

// Plays buy-phase aiming through mouse events and shop calls against a running local duel, then
// checks that the card widgets and the seat on the match model agree. A skill press or a purchase
// that needs a target opens the targeting arrow, and releasing the mouse over a unit resolves it.
// Frames must be stepped between input and check, because results reach the screen over the
// following frames. The last two tests need only a board, not a started match, and cover the
// question asked before the own hero is hurt.
class BuyTargetingTest : public PhaseFlowEnv {
 protected:
  // A duel of the human king (his first skill buys stats for a unit in the
  // buy phase); gold: a starting purse, to shop freely.
  GameBoard* start_king_duel(int gold = 0) {
    GameBoard* b = open_board();
    // The purse rewrites the rules file the match reads its starting gold from, so it has to come
    // before start_match; 0 keeps the packaged amount.
    if (gold > 0) purse(gold);
    Dict config = duel_config();
    // Replaces the hero duel_config picked from the data, so that the skill from king_skill
    // belongs to the player's hero.
    config["player_hero"] = "hero_hum_king";
    services->start_match(config);
    step(2);
    EXPECT_EQ(match()->current_phase(), MatchPhase::BUY);
    EXPECT_NE(match()->local_seat(), nullptr);
    return b;
  }
  // This overload hides the two-argument card_at of the base class, hence the qualified call.
  CardUI* card_at(int slot) const { return PhaseFlowEnv::card_at(services->board()->player_zone, slot); }
  // Returns the first active skill of the first tier, or an empty object when the hero has none.
  Dict king_skill() const {
    const HeroEntry king = heroes.get_hero("hero_hum_king");
    for (const Dict& s : king["skills"]["tier_1"])
      if (dict_str(s, "type", "") == "active") return s;
    return Dict::object();
  }
  TargetingArrow* arrow() const { return services->targeting()->arrow(); }
  // Ends an aim: the frame between move and release lets the arrow take up the new position, and
  // the one after lets the result reach the screen.
  void release_on(QWidget* w) {
    QTest::mouseMove(w, w->rect().center());
    step();
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
    step();
  }
};

TEST_F(BuyTargetingTest, ASkillFromItsSlotIsAimedWithTheMouseAndRunsOnceOnTheBoard) {
  GameBoard* b = start_king_duel();
  // A QPointer turns null if the card widget is deleted, so later checks fail cleanly instead of
  // reading a dead card.
  QPointer<CardUI> unit = buy_unit(0);
  ASSERT_TRUE(unit);
  const Dict skill = king_skill();
  ASSERT_FALSE(skill.empty());
  ASSERT_TRUE(player()->unlock_skill(skill));
  step();
  HeroSkillSlot* slot = b->match_hud()->skill_slots()->active_slot_1;
  ASSERT_TRUE(slot->filled);
  const int attack = unit->attack, health = unit->health, gold = player()->gold();

  // Only a press: the button stays down while aiming, and the release goes to the unit instead of
  // the slot.
  QTest::mousePress(slot, Qt::LeftButton, {}, slot->rect().center());
  ASSERT_TRUE(arrow()->is_targeting);
  EXPECT_EQ(services->targeting()->mode(), CombatTargeting::Mode::SKILL);
  ASSERT_EQ(arrow()->valid_targets.size(), 1u);
  EXPECT_EQ(arrow()->valid_targets[0], unit);
  release_on(unit);
  EXPECT_FALSE(arrow()->is_targeting);
  // The skill's value is added to attack and its value2 to health; a missing entry counts as 0.
  EXPECT_EQ(unit->attack, attack + int(dict_int(skill, "value", 0)));
  EXPECT_EQ(unit->health, health + int(dict_int(skill, "value2", 0)));
  EXPECT_LE(player()->gold(), gold);
  EXPECT_FALSE(player()->skill_usable(dict_str(skill, "id")));
  // The seat cast it: its unit and its used skills are what the screen shows.
  ASSERT_EQ(seat().board.size(), 1u);
  EXPECT_EQ(seat().board[0].attack, unit->attack);
  EXPECT_EQ(seat().board[0].health, unit->health);
  EXPECT_EQ(seat().hero.used_skills, player()->used_skills_this_phase());

  // Used this buy phase: pressing the slot again opens nothing.
  QTest::mouseRelease(slot, Qt::LeftButton, {}, slot->rect().center());
  // The release just before ends the slot's first press, whose own release went to the unit, so
  // this is a fresh press.
  QTest::mousePress(slot, Qt::LeftButton, {}, slot->rect().center());
  EXPECT_FALSE(arrow()->is_targeting);
  QTest::mouseRelease(slot, Qt::LeftButton, {}, slot->rect().center());
  EXPECT_EQ(unit->attack, attack + int(dict_int(skill, "value", 0)));
}

TEST_F(BuyTargetingTest, ARefusedBuyPhaseSkillChangesNothingAndSaysWhy) {
  GameBoard* b = start_king_duel();
  QPointer<CardUI> unit = buy_unit(0);
  ASSERT_TRUE(unit);
  Dict skill = king_skill();
  ASSERT_TRUE(player()->unlock_skill(skill));
  step();
  // Calls the resolver directly, because a used skill's slot no longer opens an aim and the
  // refusal could not be reached with the mouse.
  services->targeting()->_resolve_buy_phase_skill(skill, unit);
  step();
  ASSERT_TRUE(unit);
  const int attack = unit->attack;
  // Taken after the first cast, so the log must stay at this length: a refused command is not
  // recorded.
  const size_t commands = match()->match_model()->log().size();
  warnings.clear();
  // The seat refuses a second cast of the phase: nothing changes, and the warning says why.
  services->targeting()->_resolve_buy_phase_skill(skill, unit);
  step();
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->attack, attack);
  EXPECT_EQ(match()->match_model()->log().size(), commands);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_EQ(warnings.front(), card_t(i18n.get(), "ui.combat.reject.skill_already_used", "ui.combat.reject.skill_already_used"));
  EXPECT_FALSE(player()->skill_usable(dict_str(skill, "id")));
  (void)b;
}

TEST_F(BuyTargetingTest, ACardThatBuffsAChosenAllyAsksForItBeforeItIsBought) {
  start_king_duel(80);
  // An empty string means the seat accepted the command; a refusal would return text.
  ASSERT_EQ(match()->seat_intent("upgrade", Dict::object()), "");  // the bard is of the second tier
  EXPECT_EQ(player()->tavern_tier(), 2) << "the player state shows the seat";
  ASSERT_EQ(seat().economy.tavern_tier, 2);
  // The ally goes to slot 1 to leave slot 0 free for the bard.
  QPointer<CardUI> ally = buy_unit(1);
  ASSERT_TRUE(ally);
  const int attack = ally->attack, health = ally->health;
  // Gives -1 when the rerolls run out or the card turns up in the racial row, since the purchase
  // below names the general row.
  const int offer = reroll_for("card_neu_bard");
  ASSERT_GE(offer, 0);
  // The bard asks for its ally before it is bought.
  EXPECT_EQ(services->shop()->buy_card(ShopRowKind::GENERAL, offer, 0), ShopController::TARGETING);
  ASSERT_TRUE(arrow()->is_targeting);
  EXPECT_EQ(services->targeting()->mode(), CombatTargeting::Mode::ITEM_TARGET);
  ASSERT_EQ(arrow()->valid_targets.size(), 1u);
  EXPECT_EQ(arrow()->valid_targets[0], ally);
  // This aim was opened by a call with no button held, so the pick needs its own press before the
  // release.
  QTest::mousePress(ally, Qt::LeftButton, {}, ally->rect().center());
  release_on(ally);
  step(30);
  EXPECT_FALSE(arrow()->is_targeting);
  ASSERT_TRUE(ally);
  // Either stat may grow, so the check does not depend on which one the card raises.
  EXPECT_TRUE(ally->attack > attack || ally->health > health);
  ASSERT_TRUE(card_at(0));
  EXPECT_EQ(card_at(0)->card_data->id, "card_neu_bard");
  // The answer was the purchase's play target: nothing is owed, the seat's ally is the one shown.
  EXPECT_FALSE(seat().pending);
  ASSERT_NE(seat().unit_at(1), nullptr);
  EXPECT_EQ(seat().unit_at(1)->attack, ally->attack);
}

TEST_F(BuyTargetingTest, AConsumableNeedingAnAllyIsBoughtOntoThePick) {
  GameBoard* b = start_king_duel(80);
  QPointer<CardUI> ally = buy_unit(2);
  ASSERT_TRUE(ally);
  ShopController* shop = services->shop();
  const int offer = reroll_for("card_neu_whetstone");
  ASSERT_GE(offer, 0);
  step();
  CardUI* item = b->shop_zone->get_card_in_slot(b->shop_zone->get_slots()[static_cast<size_t>(offer)]);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->card_data->id, "card_neu_whetstone");
  // Read after the rerolls, so that whatever they cost is not mistaken for the item's price.
  const int gold = player()->gold();
  const int attack = ally->attack, health = ally->health;
  // The button is held on the item as in a drag, so the release over the ally alone completes the
  // purchase.
  QTest::mousePress(item, Qt::LeftButton, {}, item->rect().center());
  EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, offer), ShopController::TARGETING);
  ASSERT_TRUE(arrow()->is_targeting);
  EXPECT_EQ(services->targeting()->mode(), CombatTargeting::Mode::ITEM_TARGET);
  ASSERT_EQ(arrow()->valid_targets.size(), 1u);
  EXPECT_EQ(arrow()->valid_targets[0], ally);
  // Opening the aim costs nothing; gold drops only once the ally is picked.
  EXPECT_EQ(player()->gold(), gold);
  release_on(ally);
  step(30);
  EXPECT_LT(player()->gold(), gold);
  EXPECT_EQ(player()->gold(), seat().economy.gold);
  ASSERT_TRUE(ally);
  EXPECT_TRUE(ally->attack > attack || ally->health > health);
  EXPECT_EQ(seat().unit_at(2)->attack, ally->attack);
  EXPECT_EQ(shop->rows().general().offer_at(offer), nullptr);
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
  EXPECT_EQ(q->geometry(), b->window()->rect());
  QWidget* panel = q->confirm_button()->parentWidget();
  // One pixel of tolerance covers the rounding of integer centres.
  EXPECT_LE(std::abs(panel->geometry().center().x() - q->rect().center().x()), 1);
  QDir().mkpath(QUORVAL_SHOTS_DIR "/duel-shots");
  EXPECT_TRUE(b->window()->grab().save(QUORVAL_SHOTS_DIR "/duel-shots/own_hero_question.png"));
  QTest::mouseClick(q->confirm_button(), Qt::LeftButton);
  EXPECT_EQ(confirmed, 1);
  // No events are turned between the two clicks, so the closed question still exists and can be
  // clicked again; it must not answer twice.
  QTest::mouseClick(q->confirm_button(), Qt::LeftButton);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(OwnHeroConfirm::open_one(b), nullptr);

  // Escape cancels; a second question replaces (cancels) an open one.
  q = ask();
  QTest::keyClick(q, Qt::Key_Escape);
  EXPECT_EQ(cancelled, 1);
  // The first call opens a question and the second cancels it to open its own, which takes the
  // count from 1 to 2 and leaves one open.
  ask();
  ask();
  EXPECT_EQ(cancelled, 2);
  EXPECT_EQ(confirmed, 1);
  // Closed questions stay children of the window until their deferred deletion runs; without this
  // the three answered ones could still be counted beside the open one.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(b->window()->findChildren<OwnHeroConfirm*>().size(), 1);
}

TEST_F(BuyTargetingTest, TheQuestionGoesWithTheMatchScreen) {
  GameBoard* b = open_board();
  int confirmed = 0, cancelled = 0;
  ASSERT_TRUE(services->targeting()->own_hero_question());
  services->targeting()->own_hero_question()->confirm_own_hero(3, [&] { ++confirmed; }, [&] { ++cancelled; });
  ASSERT_TRUE(OwnHeroConfirm::open_one(b));
  // Fetched before the board is deleted, as the board can no longer be asked for its window
  // afterwards.
  QWidget* window = b->window();
  // Deleting the screen must answer the open question with a cancel, so the waiting caller is told
  // and no damage is confirmed.
  delete b;
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(confirmed, 0);
  EXPECT_EQ(OwnHeroConfirm::open_one(window), nullptr);
}

}  // namespace
