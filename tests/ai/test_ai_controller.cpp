/*
 * Drives the bot controller through its turns and checks its record against what the screen, an
 * off-screen bot or a match model ends with. FakeScreen plays both the screen and its enemy zone:
 * a purchase runs on a copy of the board, the events go to the bot, and the copy becomes the new
 * board. The links decide how a bot plays: without a screen link it buys off screen, and a
 * seat_model link gives the turn to a MatchModel. Paced turns also need a frame clock, whose time
 * the tests move by hand.
 */
#include <gtest/gtest.h>

#include "ai/ai_controller.h"
#include "ai/model/match_content.h"
#include "ai/model/offscreen_buy_model.h"
#include "app/clock.h"
#include "app/frame_clock.h"
#include "bot_buy_cards.h"
#include "combat/buy_board_ops.h"
#include "combat/combat_catalog.h"
#include "combat/combat_effects.h"
#include "combat/combat_engine.h"
#include "data/content.h"
#include "match/event_bus.h"
#include "match/rules/game_rules.h"

namespace {

// The match screen's enemy zone and the combat driver, as the seat sees them:
// the zone is side B of a board state, every board operation runs on a fresh
// snapshot whose bot-side events go to the seat, and the zone then follows
// the snapshot.
class FakeScreen : public BotScreen, public BotZone {
 public:
  explicit FakeScreen(std::shared_ptr<const CombatCatalog> catalog) { board.catalog = std::move(catalog); }

  // Not owned. It has to be set before snapshot_board or run_board_op is called, as both read
  // through it.
  AIController* bot = nullptr;
  CombatState board{CombatState::DEFAULT_SLOTS};
  // Counts clear_cards calls, which lets a test tell a rebuilt zone from one left alone.
  int clears = 0;

  BotZone* enemy_zone() override { return this; }
  int slot_count() const override { return CombatState::DEFAULT_SLOTS; }

  // Lists side 1 from the lowest slot up and skips empty slots and dead units, so the result can
  // have gaps in its slot values.
  std::vector<Card> placed_cards() const override {
    std::vector<Card> out;
    for (int s = 0; s < slot_count(); ++s) {
      const CombatUnit* u = board.unit_at(1, s);
      if (!u || u->is_dead) continue;
      Card c;
      c.instance_id = u->instance_key;
      c.slot = s;
      c.card = u->card_data;
      c.attack = u->attack;
      c.health = u->health;
      c.stack_count = u->stack_count;
      c.tags = u->tag_list();
      out.push_back(c);
    }
    return out;
  }
  void clear_cards() override {
    ++clears;
    for (CombatUnit* u : board.unit_list()) board.remove_from_board(u);
  }
  // Puts the unit on the board without an engine, so no entry effect runs and no event reaches the
  // bot. An index outside the row or a taken slot is refused with false.
  bool place_card_quietly(const Card& card, int index) override {
    if (index < 0 || index >= slot_count() || board.unit_at(1, index)) return false;
    CombatUnit u = CombatUnit::from_card_data(card.card, "humans");
    // The card's current values replace those the unit got from its card data, so a grown or
    // merged unit comes back as it was.
    u.attack = card.attack;
    u.health = card.health;
    u.stack_count = card.stack_count;
    u.instance_key = "w" + std::to_string(++_keys);
    return board.add_unit(std::move(u), 1, index) != nullptr;
  }

  // Unlike the quiet placement this goes through run_board_op, which is how gold or discounts from
  // the unit's entry get to the bot. A full row gives an empty key and runs nothing.
  std::string add_bought_card(const CardPtr& card) override {
    if (board.first_empty_slot(1) < 0) return "";
    const std::string key = "w" + std::to_string(++_keys);
    run_board_op([&](CombatEngine& engine) {
      CombatUnit unit = BuyBoardOps::new_unit(engine, card->id);
      // The key is set before the unit is placed, so the unit on the board carries the key that is
      // returned.
      unit.instance_key = key;
      // The hero's passives run only for a unit that found a place, since they need its uid and
      // slot.
      if (CombatUnit* placed = BuyBoardOps::place(engine, std::move(unit), 1))
        CombatEffects::run_hero_passives(engine, 1, "MACHINE_BOUGHT", Dict{{"uid", placed->uid}, {"slot", placed->slot}});
    });
    return key;
  }
  // All moving units are lifted before one is put down. Two cards can then trade slots; moved one
  // at a time, the first would meet a slot that is still taken.
  void move_cards(const std::vector<std::pair<std::string, int>>& moves) override {
    std::vector<std::pair<CombatUnit, int>> lifted;
    for (const auto& [key, slot] : moves)
      for (CombatUnit* u : board.living_units(1))
        if (u->instance_key == key) {
          board.remove_from_board(u);
          lifted.emplace_back(*u, slot);
        }
    for (auto& [u, slot] : lifted) board.add_unit(u, 1, slot);
  }

  int local_side() const override { return 0; }
  std::vector<UnitSnapshot> enemy_units() override {
    std::vector<UnitSnapshot> out;
    for (const CombatUnit* u : board.living_units(1)) out.push_back(u->to_dict());
    return out;
  }
  void show_enemy_units(const std::vector<UnitSnapshot>& units) override {
    for (CombatUnit* u : board.unit_list()) board.remove_from_board(u);
    for (const UnitSnapshot& unit : units) board.add_unit(CombatUnit::from_dict(unit, board.catalog.get()), 1, dict_int(unit, "slot", -1));
  }
  // Gold, hit points, used skills and tally belong to the bot, so they are written into the copy
  // on each call and replace what the board kept from an earlier operation.
  CombatState snapshot_board() override {
    CombatState s = board;
    s.gold[1] = bot->gold;
    s.hero_present[1] = true;
    s.hero_hp[1] = bot->live_hero_hp();
    s.hero_max_hp[1] = bot->max_hero_hp;
    s.used_skills[1] = bot->used_skills;
    s.set_tally(1, bot->tally);
    return s;
  }
  // The engine works on the copy. Its events have to reach the bot as well as the copy reaching
  // the board: without them the next snapshot would bring back the gold from before the operation.
  std::vector<Dict> run_board_op(const std::function<void(CombatEngine&)>& op) override {
    CombatState s = snapshot_board();
    CombatEngine engine(s);
    op(engine);
    std::vector<Dict> events = engine.take_events();
    bot->apply_board_op_events(events, 1);
    board = s;
    return events;
  }

 private:
  int _keys = 0;
};

class AIControllerTest : public bot_test::EconomyCardsTest {
 protected:
  AIControllerTest() : EconomyCardsTest("seat") {}

  // A null screen leaves the screen link unset, which makes the bot play off screen. The pool and
  // catalog are the fixture's, and the phase and match links answer as in a running buy phase.
  AIControllerLinks links_for(FakeScreen* screen) {
    AIControllerLinks links;
    if (screen) links.screen = [screen] { return screen; };
    links.shared_pool = &pool;
    links.catalog = [this] { return catalog; };
    links.current_phase = [] { return phase_value(GamePhase::BUY_PHASE); };
    links.match_active = [] { return true; };
    return links;
  }
};

TEST_F(AIControllerTest, DifficultyIsNormalisedAndSetsTheIncomeEdge) {
  struct Case {
    const char* given;
    const char* difficulty;
    int income;
    int income_without_starting_income;
  };
  // Starting income is 5: hard adds 1 and easy takes 1 off. With a starting income of 0, easy
  // stops at 0 instead of -1. Case and surrounding spaces are ignored, and an unknown or empty
  // name counts as normal.
  const Case cases[] = {{" HARD ", "hard", 6, 1}, {"Easy", "easy", 4, 0}, {"normal", "normal", 5, 0},
                        {"brutal", "normal", 5, 0}, {"", "normal", 5, 0}};
  for (const Case& c : cases) {
    AIController bot;
    bot.initialize_match("", "humans", c.given);
    EXPECT_EQ(bot.ai_difficulty, c.difficulty) << c.given;
    EXPECT_EQ(bot.income, c.income) << c.given;
    bot.rules.starting_income = 0;
    bot.initialize_match("", "humans", c.given);
    EXPECT_EQ(bot.income, c.income_without_starting_income) << c.given;
  }
}

TEST_F(AIControllerTest, RoundPreparationGrantsIncomeAndLowersTheUpgradeCost) {
  AIController bot;
  bot.set_links(links_for(nullptr));
  bot.participant_id = "ai_1";
  // With buying switched off the granted gold stays unspent and can be compared.
  bot.auto_buy_on_phase = false;
  bot.initialize_match("", "humans", "normal");
  bot.begin_buy_phase(false);
  EXPECT_EQ(bot.gold, 5);
  EXPECT_EQ(bot.current_upgrade_cost, 4);
  // Emptying the purse makes the 6 below the second round's income alone. That round raises the
  // income from 5 to 6 and lowers the upgrade cost from 4 to 3.
  bot.gold = 0;
  bot.reset_buy_round();
  bot.begin_buy_phase(false);
  EXPECT_EQ(bot.income, 6);
  EXPECT_EQ(bot.gold, 6);
  EXPECT_EQ(bot.current_upgrade_cost, 3);
}

TEST_F(AIControllerTest, ExperienceBeyondTheTopLevelOnlyAccumulates) {
  AIController bot;
  // Indexed by level: 6 points lead to level 2 and 16 to level 3, which is also the cap set below.
  bot.rules.hero_xp_thresholds = {0, 0, 6, 16};
  bot.rules.max_hero_level = 3;
  bot.initialize_match("", "humans");
  const int points = bot.skill_points;
  bot.add_xp(6);
  EXPECT_EQ(bot.hero_level, 2);
  bot.add_xp(500);
  EXPECT_EQ(bot.hero_level, 3);
  // One point for each of the two levels gained; the surplus from the 500 buys no more.
  EXPECT_EQ(bot.skill_points, points + 2);
  EXPECT_GT(bot.hero_xp, 400);
}

TEST_F(AIControllerTest, CaptureClosesGapsAndApplyRebuildsOnlyWhenDifferent) {
  FakeScreen screen(catalog);
  AIController bot;
  screen.bot = &bot;
  CardPtr plain = db.get_card("card_t_plain");
  auto shown = [&](int health) {
    BotZone::Card c;
    c.card = plain;
    c.attack = 2;
    c.health = health;
    return c;
  };
  // The gaps are deliberate: cards at 2, 5 and 7 have to come back at 0, 1 and 2 once captured and
  // applied.
  for (int slot : {2, 5, 7}) ASSERT_TRUE(screen.place_card_quietly(shown(3), slot));
  ASSERT_TRUE(screen.place_card_quietly(shown(0), 3));  // health 0: left out
  bot.capture_board_from_zone(&screen);
  ASSERT_EQ(bot.unit_board.size(), 3u);

  // Emptying the zone first means the cards read back below can come only from the bot's captured
  // rows.
  screen.clear_cards();
  bot.apply_board_to_zone(&screen);
  std::vector<int> slots;
  for (const BotZone::Card& c : screen.placed_cards()) slots.push_back(c.slot);
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2}));

  // Taken after the rebuild, so a further clear can only come from the second apply.
  const int clears = screen.clears;
  bot.apply_board_to_zone(&screen);
  EXPECT_EQ(screen.clears, clears) << "rows already shown leave the zone alone";

  // Nine rows meet a zone of eight slots: eight cards are shown, while the bot's own count stays
  // at 9.
  bot.unit_board.assign(9, BoardRow{{"card_id", "card_t_plain"}});
  bot.apply_board_to_zone(&screen);
  EXPECT_EQ(screen.placed_cards().size(), 8u);
  EXPECT_EQ(bot._board_unit_count, 9);
}

TEST_F(AIControllerTest, RoyaleBotIsNeverOnScreenAndNobodysSeatHasNoHitPoints) {
  FakeScreen screen(catalog);
  AIController bot;
  bot.set_links(links_for(&screen));
  EXPECT_TRUE(bot.has_board_on_screen());
  // The screen link is still there; the participant id alone takes the bot off the screen.
  bot.participant_id = "ai_3";
  EXPECT_FALSE(bot.has_board_on_screen());
  const RoyaleSeat nobody = AIController::seat_from_bot(nullptr);
  // The default of -1 tells a missing key from a stored 0. A seat without a bot has 0 hit points
  // out of a maximum of 1.
  EXPECT_EQ(dict_int(nobody, "hero_hp", -1), 0);
  EXPECT_EQ(dict_int(nobody, "hero_max_hp", -1), 1);
}

// The duel bot on screen and a royale bot off screen, given the same cards,
// gold and generator, end the round with the same economy: the discount of
// the bought card and the gold of another reach both the same way.
TEST_F(AIControllerTest, BothBuyTurnsGiveTheSameEconomyForTheSameCards) {
  FakeScreen screen(catalog);
  AIController duel;
  screen.bot = &duel;
  AIController royale;
  duel.set_links(links_for(&screen));
  royale.set_links(links_for(nullptr));
  royale.participant_id = "ai_1";
  for (AIController* bot : {&duel, &royale}) {
    bot->auto_buy_on_phase = false;
    bot->initialize_match("", "humans", "normal");
    // Seeding after initialize_match starts both generators from the same state for the round.
    bot->rng.set_seed(5);
    bot->gold = 4;  // 9 with the round's income: three cards
  }
  ASSERT_TRUE(duel.has_board_on_screen());
  ASSERT_FALSE(royale.has_board_on_screen());

  for (AIController* bot : {&duel, &royale}) {
    bot->begin_buy_phase(false);
    // Finishes whatever is left of the turn, so both records are complete when they are compared.
    bot->ensure_buy_complete();
  }
  EXPECT_EQ(duel.gold, royale.gold);
  EXPECT_EQ(duel.income, royale.income);
  EXPECT_EQ(duel.current_upgrade_cost, royale.current_upgrade_cost);
  EXPECT_EQ(duel.tavern_tier, royale.tavern_tier);
  // Stops the test on a mismatch, because the loop below uses one index for both boards.
  ASSERT_EQ(duel.unit_board.size(), royale.unit_board.size());
  for (size_t i = 0; i < duel.unit_board.size(); ++i)
    EXPECT_EQ(dict_str(duel.unit_board[i], "card_id", ""), dict_str(royale.unit_board[i], "card_id", ""));
  bool discounted = false;
  for (const BoardRow& row : royale.unit_board) discounted |= dict_str(row, "card_id", "") == "card_t_discount";
  ASSERT_TRUE(discounted) << "the fixture expects the discount card to be bought";
  // The round left the tier-1 upgrade at 4; the discount either lowered it or
  // paid for an upgrade with the leftover gold.
  EXPECT_TRUE(royale.tavern_tier > 1 || royale.current_upgrade_cost < 4) << "the discount reached the royale bot";
}

TEST_F(AIControllerTest, BroadcastTurnWaitsTheThinkDelayThenBuysOnePerFrame) {
  ManualClock clock;
  FrameClock frames;
  // The frame clock now reads its time from the manual clock, so stepping frames alone lets no
  // time pass.
  frames.set_wall_clock(&clock);
  EventBus bus;
  FakeScreen screen(catalog);
  AIController bot(&bus, nullptr, nullptr, &frames);
  screen.bot = &bot;
  bot.set_links(links_for(&screen));
  bot.initialize_match("", "humans", "easy");
  bot.rng.set_seed(5);  // the seat's own generator starts from the machine's entropy
  bot.gold = 4;
  std::vector<int64_t> buy_frames;
  QObject::connect(&bot, &AIController::enemy_action_received, [&](const std::string& type, const Dict&) {
    if (type == "buy_card") buy_frames.push_back(frames.frame_count());
  });

  bus.change_phase(GamePhase::BUY_PHASE);
  // Five frames go by with no time passing, which shows that the delay is measured in time and not
  // in frames.
  frames.step(5);
  EXPECT_TRUE(buy_frames.empty()) << "nothing is bought during the think delay";
  // Makes the delay run out, and the next frame brings the first purchase. The second follows a
  // frame later with no further wait.
  clock.advance(AIController::BUY_THINK_SEC);
  frames.step(1);
  ASSERT_EQ(buy_frames.size(), 1u);
  EXPECT_TRUE(bot.is_buying());
  frames.step(1);
  EXPECT_EQ(buy_frames.size(), 2u);
  // Plays the remaining purchase at once, without another frame, and ends the turn.
  bot.ensure_buy_complete();
  EXPECT_FALSE(bot.is_buying());
  EXPECT_EQ(buy_frames.size(), 3u);
  EXPECT_EQ(bot.unit_board.size(), 3u) << "the finished turn captured the zone";

}

// Without a frame clock nothing would ever step a paced turn, so the bot plays
// it at once instead of waiting forever.
TEST_F(AIControllerTest, BroadcastTurnWithoutAFrameClockBuysAtOnce) {
  ManualClock clock;
  EventBus bus;
  FakeScreen screen(catalog);
  AIController bot(&bus);
  screen.bot = &bot;
  bot.set_links(links_for(&screen));
  bot.initialize_match("", "humans", "easy");
  bot.rng.set_seed(5);
  bot.gold = 4;
  int buys = 0;
  QObject::connect(&bot, &AIController::enemy_action_received, [&](const std::string& type, const Dict&) {
    // The comparison adds 1 for a purchase and 0 for other actions.
    buys += type == "buy_card";
  });

  // The turn runs inside this call, so all three purchases are done when it returns.
  bus.change_phase(GamePhase::BUY_PHASE);
  EXPECT_EQ(buys, 3);
  EXPECT_FALSE(bot.is_buying());
  EXPECT_EQ(bot.unit_board.size(), 3u);

}

// The bot on a seat of the match model: after the think delay the rules
// play the whole turn as commands, the zone shows it a purchase a frame, and
// the record and the zone end on the seat's values and board.
TEST(AIControllerOnTheModel, TheThinkDelayThenAPurchaseAFrameOfTheSeatsTurn) {
  MatchContent content;
  std::string error;
  ASSERT_TRUE(content.load(QUORVAL_CONTENT, error)) << error;
  ManualClock clock;
  FrameClock frames;
  frames.set_wall_clock(&clock);
  EventBus bus;
  FakeScreen screen(content.catalogs().combat);
  AIController bot(&bus, nullptr, nullptr, &frames);
  screen.bot = &bot;
  std::unique_ptr<MatchModel> model;
  AIControllerLinks links;
  links.screen = [&screen] { return &screen; };
  links.catalog = [&content] { return content.catalogs().combat; };
  links.current_phase = [] { return phase_value(GamePhase::BUY_PHASE); };
  links.match_active = [] { return true; };
  int opened = 0;
  // The bot asks for its model through this link. The test keeps ownership in model and hands out
  // a bare pointer, and opened shows that one phase change asks just once.
  links.seat_model = [&](const SeatSetup& seat, std::shared_ptr<const CombatCatalog>) {
    ++opened;
    MatchSetup setup;
    setup.seed = 31;
    // The order matters: the bot's seat comes second, where MODEL_SEAT looks it up.
    setup.seats = {SeatSetup{"Player", "humans", ""}, seat};
    setup.external_fights = true;
    setup.rules = GameRules::from_dict(Dict{{"starting_gold", 10}});  // gold for several purchases
    model = std::make_unique<MatchModel>(setup, content.catalogs(), FightResolver{});
    // Ends the other player's turn and leaves one command in the log. That is why the log has size
    // 1 before the bot has decided anything.
    model->apply(Command::end_turn(0));
    return model.get();
  };
  links.next_model_round = [](const SeatFightResult&) {};
  bot.set_links(std::move(links));
  bot.initialize_match("", "undeads", "normal");
  std::vector<std::string> bought;
  QObject::connect(&bot, &AIController::enemy_action_received, [&](const std::string& type, const Dict& payload) {
    if (type == "buy_card") bought.push_back(dict_str(payload, "card_id"));
  });

  bus.change_phase(GamePhase::BUY_PHASE);
  ASSERT_EQ(opened, 1);
  ASSERT_EQ(bot.model(), model.get());
  // A reference into the model, so the later checks read the seat as it stands after the turn.
  const SeatState& seat = model->seat(AIController::MODEL_SEAT);
  EXPECT_EQ(seat.faction, "undeads");
  EXPECT_EQ(bot.gold, seat.economy.gold) << "the record takes the opened round's values";
  frames.step(5);
  EXPECT_TRUE(bought.empty()) << "nothing is bought during the think delay";
  // The single entry is the other player's end of turn.
  EXPECT_EQ(model->log().size(), 1u) << "nor decided";
  clock.advance(AIController::BUY_THINK_SEC);
  frames.step(1);
  // The seat's whole turn is decided; the zone shows its first purchase.
  EXPECT_EQ(bot.gold, seat.economy.gold);
  // Three or more purchases are needed so that the zone still has some to show after the first
  // frame.
  ASSERT_GE(seat.stats.units_bought, 3);
  ASSERT_EQ(bought.size(), 1u);
  EXPECT_TRUE(bot.is_buying());
  frames.step(1);
  EXPECT_EQ(bought.size(), 2u);
  bot.ensure_buy_complete();
  EXPECT_FALSE(bot.is_buying());
  // The purchases shown frame by frame and those finished at once must add up to what the seat
  // bought, with none lost or repeated.
  EXPECT_EQ(static_cast<int>(bought.size()), seat.stats.units_bought);
  std::vector<std::string> shown, held;
  // Joining card and slot, as in "x@2", compares the cards, their places and their order in one
  // step.
  for (const CombatUnit* u : screen.board.living_units(1)) shown.push_back(u->card_id + "@" + std::to_string(u->slot));
  for (const CombatUnit& u : seat.board) held.push_back(u.card_id + "@" + std::to_string(u.slot));
  EXPECT_EQ(shown, held);
  EXPECT_EQ(bot.unit_board.size(), seat.board.size());
  EXPECT_EQ(bot.tavern_tier, seat.economy.tavern_tier);
  // Starts at 1 to pass over the other player's end of turn; the commands after it must all be the
  // bot's.
  for (size_t i = 1; i < model->log().size(); ++i) EXPECT_EQ(model->log()[i].seat, AIController::MODEL_SEAT);
  EXPECT_FALSE(seat.ended_turn) << "the turn ends when the fight is settled";

}

}  // namespace
