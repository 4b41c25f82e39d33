#include <gtest/gtest.h>

#include "bot_buy_cards.h"
#include "model/bots/match_content.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_engine.h"
#include "model/data/compiled_skill.h"
#include "model/match/rules/game_rules.h"
#include "model/match/tavern/buy_board_ops.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/bots/ai_controller.h"
#include "services/match/event_bus.h"
#include "services/match/player_state.h"

namespace {

// The match screen's enemy zone and the combat driver, as the seat sees them:
// the zone is side B of a board state, every board operation runs on a fresh
// snapshot whose bot-side events go to the seat, and the zone then follows
// the snapshot.
class FakeScreen : public BotScreen, public BotZone {
 public:
  explicit FakeScreen(std::shared_ptr<const CombatCatalog> catalog) { board.catalog = std::move(catalog); }

  AIController* bot = nullptr;
  CombatState board{CombatState::DEFAULT_SLOTS};
  int clears = 0;

  BotZone* enemy_zone() override { return this; }
  int slot_count() const override { return CombatState::DEFAULT_SLOTS; }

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
  bool place_card_quietly(const Card& card, int index) override {
    if (index < 0 || index >= slot_count() || board.unit_at(1, index)) return false;
    CombatUnit u = CombatUnit::from_card_data(card.card, "humans");
    u.attack = card.attack;
    u.health = card.health;
    u.stack_count = card.stack_count;
    u.instance_key = "w" + std::to_string(++_keys);
    return board.add_unit(std::move(u), 1, index) != nullptr;
  }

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
  CombatState snapshot_board() override {
    CombatState s = board;
    s.gold[1] = bot->gold();
    s.hero_present[1] = true;
    s.hero_hp[1] = bot->hero_hp();
    s.hero_max_hp[1] = bot->max_hero_hp();
    s.used_skills[1] = bot->used_skills();
    s.set_tally(1, bot->tally().to_dict());
    return s;
  }

 private:
  int _keys = 0;
};

// A running match in its buy phase, on the given screen (none: off screen).
struct BuyPhaseMatch : DuelBotMatch {
  int current_phase() const override { return phase_value(MatchPhase::BUY); }
  bool match_active() const override { return true; }
  BotScreen* screen() override { return on; }
  BotScreen* on = nullptr;
};

class AIControllerTest : public bot_test::EconomyCardsTest {
 protected:
  AIControllerTest() : EconomyCardsTest("seat") {}

  // Seats the bot in a buy-phase match on the screen, with the test's fight catalogue.
  void join(AIController& bot, FakeScreen* screen) {
    auto match = std::make_unique<BuyPhaseMatch>();
    match->on = screen;
    bot.set_match(match.get());
    bot.set_catalog(catalog);
    matches.push_back(std::move(match));
  }

  std::vector<std::unique_ptr<BuyPhaseMatch>> matches;  // outlive the bots they were given to
};

// A bot whose maker hands it no fight catalogue fights with one built once
// from the cards it was given, never with another match's.
TEST_F(AIControllerTest, WithoutACatalogueHandedInTheBotBuildsOneFromItsOwnCards) {
  AIController bare;
  ASSERT_TRUE(bare.fight_catalog());
  EXPECT_EQ(bare.fight_catalog()->card_count(), 0u) << "a bot given no cards knows none";
  AIController bot;
  bot.env.cards = &db;
  const auto first = bot.fight_catalog();
  EXPECT_TRUE(first->has_card("card_t_plain"));
  EXPECT_EQ(first.get(), bot.fight_catalog().get()) << "built once";
  join(bot, nullptr);
  EXPECT_EQ(bot.fight_catalog().get(), catalog.get()) << "the catalogue handed in comes first";
}

TEST_F(AIControllerTest, DifficultyIsNormalisedAndSetsTheIncomeEdge) {
  struct Case {
    const char* given;
    const char* difficulty;
    int edge;
    int edge_without_starting_income;
  };
  // The edge goes to the seat's setup; the model gives the seat its income.
  const Case cases[] = {{" HARD ", "hard", 1, 1}, {"Easy", "easy", -1, 0}, {"normal", "normal", 0, 0},
                        {"brutal", "normal", 0, 0}, {"", "normal", 0, 0}};
  for (const Case& c : cases) {
    AIController bot;
    bot.initialize_match("", "humans", c.given);
    EXPECT_EQ(bot.ai_difficulty, c.difficulty) << c.given;
    EXPECT_EQ(bot.model_seat().income_edge, c.edge) << c.given;
    bot.rules = std::make_shared<const GameRules>(GameRules::from_dict(Dict{{"starting_income", 0}}));
    bot.initialize_match("", "humans", c.given);
    EXPECT_EQ(bot.model_seat().income_edge, c.edge_without_starting_income) << c.given;
  }
}

// A bot with no seat of its own on a model (the royale's focus bot, whose
// seat the royale's model plays) takes no buy turn: its record keeps the
// values it was given and it buys nothing, on screen or off it.
TEST_F(AIControllerTest, ABotWithoutAModelSeatTakesNoBuyTurn) {
  FakeScreen screen(catalog);
  for (FakeScreen* on : {static_cast<FakeScreen*>(nullptr), &screen}) {
    AIController bot;
    screen.bot = &bot;
    join(bot, on);
    bot.auto_buy_on_phase = false;
    bot.initialize_match("", "humans", "normal");
    bot.shown.economy.gold = 9;
    int finished = 0;
    int announced = 0;
    QObject::connect(&bot, &AIController::buy_finished, [&] { ++finished; });
    QObject::connect(&bot, &AIController::enemy_action_received, [&](const std::string&, const Dict&) { ++announced; });
    bot.begin_buy_phase(false);
    bot.ensure_buy_complete();
    EXPECT_EQ(finished, 1) << (on ? "on screen" : "off screen");
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(bot.gold(), 9) << "no income and no purchase outside the model";
    EXPECT_EQ(bot.tavern_tier(), 1);
    EXPECT_TRUE(bot.board().empty());
    EXPECT_TRUE(screen.placed_cards().empty());
  }
}

// The record computes no experience of its own: level, experience, points
// and skills are the seat's view, whole.
TEST_F(AIControllerTest, TheRecordFollowsTheSeatsView) {
  AIController bot;
  bot.initialize_match("", "humans");
  OwnSeatView own;
  own.faction = "humans";
  own.economy.gold = 7;
  own.economy.tally = SeatTally::from_dict(Dict{{"blood", 2}});
  own.hero.level = 3;
  own.hero.xp = 4;
  own.hero.skill_points = 5;
  own.hero.base_max_hp = 40;
  own.hero.max_hp_bonus = 5;
  own.hero.hp = 31;
  own.hero.used_skills = {"x"};
  own.hero.skills = {CompiledSkill::compile(
      Dict{{"id", "p"}, {"type", "passive"}, {"trigger", "MODIFIER"}, {"effect", "SELL_BONUS"}, {"value", 2}})};
  bot.take_view(own);
  EXPECT_EQ(bot.gold(), 7);
  EXPECT_EQ(bot.hero_level(), 3);
  EXPECT_EQ(bot.hero_xp(), 4);
  EXPECT_EQ(bot.skill_points(), 5);
  EXPECT_EQ(bot.hero_hp(), 31);
  EXPECT_EQ(bot.max_hero_hp(), 45);
  EXPECT_EQ(bot.used_skills(), std::vector<std::string>{"x"});
  EXPECT_EQ(bot.tally().get("blood"), 2);
  EXPECT_EQ(bot.get_modifier("SELL_BONUS"), 2);
  const RoyaleSeat seat = bot.fight_seat();
  EXPECT_EQ(seat["hero_hp"], 31);
  EXPECT_EQ(seat["hero_max_hp"], 45);
  EXPECT_EQ(seat["gold"], 7);
}

// The zone draws the board of the seat's view: its units left to right with
// their stats, the zone left alone when it already shows them.
TEST_F(AIControllerTest, TheZoneDrawsTheViewsBoardAndRebuildsOnlyWhenDifferent) {
  FakeScreen screen(catalog);
  AIController bot;
  bot.env.cards = &db;
  screen.bot = &bot;
  auto unit = [](int slot, int health) {
    CombatUnit u;
    u.card_id = "card_t_plain";
    u.attack = 2;
    u.health = health;
    u.slot = slot;
    return u;
  };
  OwnSeatView own;
  for (int slot : {2, 5, 7}) own.board.push_back(unit(slot, 3 + slot));
  bot.take_view(own);
  ASSERT_EQ(bot.board_unit_count(), 3);
  ASSERT_EQ(bot.board_rows().size(), 3u);
  EXPECT_EQ(dict_int(bot.board_rows()[1], "health", 0), 8);

  bot.apply_board_to_zone(&screen);
  std::vector<int> slots, health;
  for (const BotZone::Card& c : screen.placed_cards()) {
    slots.push_back(c.slot);
    health.push_back(c.health);
  }
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(health, (std::vector<int>{5, 8, 10}));

  const int clears = screen.clears;
  bot.apply_board_to_zone(&screen);
  EXPECT_EQ(screen.clears, clears) << "rows already shown leave the zone alone";

  own.board.clear();
  for (int slot = 0; slot < 9; ++slot) own.board.push_back(unit(slot, 1));
  bot.take_view(own);
  bot.apply_board_to_zone(&screen);
  EXPECT_GT(screen.clears, clears);
  EXPECT_EQ(screen.placed_cards().size(), 8u) << "no more units than the zone's slots";
  EXPECT_EQ(bot.board_unit_count(), 9);
}

TEST_F(AIControllerTest, RoyaleBotIsNeverOnScreenAndNobodysSeatHasNoHitPoints) {
  FakeScreen screen(catalog);
  AIController bot;
  join(bot, &screen);
  EXPECT_TRUE(bot.has_board_on_screen());
  bot.participant_id = "ai_3";
  EXPECT_FALSE(bot.has_board_on_screen());
  const RoyaleSeat nobody = AIController::seat_from_bot(nullptr);
  EXPECT_EQ(dict_int(nobody, "hero_hp", -1), 0);
  EXPECT_EQ(dict_int(nobody, "hero_max_hp", -1), 1);
}

// A bot seated in a match model the test owns, as the duel's match seats it,
// on a stand-in screen; the player's seat 0 has ended its turn.
class AIControllerOnTheModel : public ::testing::Test {
 protected:
  static constexpr int kSeat = 1;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(content.load(QUORVAL_CONTENT, error)) << error;
  }

  // The bot's seat of a model from the seed, with gold for several purchases.
  void seat(AIController& bot, uint64_t seed, const std::string& difficulty,
            const Dict& rules = Dict{{"starting_gold", 10}}) {
    screen.bot = &bot;
    match.on = &screen;
    bot.set_match(&match);
    bot.set_catalog(content.catalogs().combat);
    bot.initialize_match("", "undeads", difficulty);
    MatchSetup setup;
    setup.seed = seed;
    setup.seats = {SeatSetup{"Player", "humans", ""}, bot.model_seat()};
    setup.external_fights = true;
    setup.rules = GameRules::from_dict(rules);
    host = std::make_unique<MatchHost>(setup, content.catalogs(), FightResolver{});
    model = &host->model();
    host->port(0).apply(Command::end_turn(0));
    bot.take_model_seat(*host, kSeat);
  }

  MatchContent content;
  BuyPhaseMatch match;  // in its buy phase on the stand-in screen
  ManualClock clock;
  EventBus bus;
  FakeScreen screen{nullptr};
  std::unique_ptr<MatchHost> host;
  const MatchModel* model = nullptr;
};

// The fight on screen takes the seat's passives as the model gives them (the
// match's comeback among them); a record that follows no match has only its
// view's skills.
TEST_F(AIControllerOnTheModel, TheFightsPassivesAreTheSeatsAsTheModelGivesThem) {
  AIController bot(&bus);
  seat(bot, 33, "easy", Dict{{"starting_gold", 10}, {"comeback_gold", 3}, {"comeback_min_hero_level", 1}});
  const std::vector<Dict> expected = CompiledSkill::records(model->passives(model->seat(kSeat)));
  ASSERT_FALSE(expected.empty()) << "the match's comeback at level 1";
  EXPECT_EQ(dict_str(expected.back(), "trigger", ""), "COMEBACK");
  EXPECT_EQ(bot.get_unlocked_passives(), expected);
  bot.follow_seat(std::nullopt);
  bot.take_view(host->view_for(kSeat).own);
  std::vector<Dict> own;
  for (const SkillHandle& skill : model->seat(kSeat).hero.skills)
    if (dict_str(skill->record(), "type", "") == "passive") own.push_back(skill->record());
  EXPECT_EQ(bot.get_unlocked_passives(), own);
}

// After the think delay the rules play the whole turn as commands, the zone
// shows it a purchase a frame, and the record and the zone end on the seat's
// values and board.
TEST_F(AIControllerOnTheModel, TheThinkDelayThenAPurchaseAFrameOfTheSeatsTurn) {
  FrameClock frames;
  frames.set_wall_clock(&clock);
  AIController bot(&bus, nullptr, nullptr, &frames);
  screen.board.catalog = content.catalogs().combat;
  seat(bot, 31, "normal");
  std::vector<std::string> bought;
  QObject::connect(&bot, &AIController::enemy_action_received, [&](const std::string& type, const Dict& payload) {
    if (type == "buy_card") bought.push_back(dict_str(payload, "card_id"));
  });

  bus.change_phase(MatchPhase::BUY);
  ASSERT_NE(bot.seat_port(), nullptr);
  ASSERT_EQ(bot.seat_port()->seat(), kSeat);
  const SeatState& seat = model->seat(kSeat);
  EXPECT_EQ(seat.faction, "undeads");
  EXPECT_EQ(bot.gold(), seat.economy.gold) << "the record takes the opened round's values";
  frames.step(5);
  EXPECT_TRUE(bought.empty()) << "nothing is bought during the think delay";
  EXPECT_EQ(model->log().size(), 1u) << "nor decided";
  clock.advance(AIController::BUY_THINK_SEC);
  frames.step(1);
  // The seat's whole turn is decided; the zone shows its first purchase.
  EXPECT_EQ(bot.gold(), seat.economy.gold);
  ASSERT_GE(seat.stats.units_bought, 3);
  ASSERT_EQ(bought.size(), 1u);
  EXPECT_TRUE(bot.is_buying());
  frames.step(1);
  EXPECT_EQ(bought.size(), 2u);
  bot.ensure_buy_complete();
  EXPECT_FALSE(bot.is_buying());
  EXPECT_EQ(static_cast<int>(bought.size()), seat.stats.units_bought);
  std::vector<std::string> shown, held;
  for (const CombatUnit* u : screen.board.living_units(1)) shown.push_back(u->card_id + "@" + std::to_string(u->slot));
  for (const CombatUnit& u : seat.board) held.push_back(u.card_id + "@" + std::to_string(u.slot));
  EXPECT_EQ(shown, held);
  EXPECT_EQ(bot.board().size(), seat.board.size());
  EXPECT_EQ(bot.tavern_tier(), seat.economy.tavern_tier);
  for (size_t i = 1; i < model->log().size(); ++i) EXPECT_EQ(model->log()[i].seat, kSeat);
  EXPECT_FALSE(seat.ended_turn) << "the turn ends when the fight is settled";
}

// Without a frame clock nothing would ever step a paced turn, so the bot on
// its model seat plays the turn at once: every purchase announced, the record
// and the zone on the seat's values.
TEST_F(AIControllerOnTheModel, WithoutAFrameClockTheSeatsTurnIsPlayedAtOnce) {
  AIController bot(&bus);
  screen.board.catalog = content.catalogs().combat;
  seat(bot, 32, "easy");
  int buys = 0;
  QObject::connect(&bot, &AIController::enemy_action_received, [&](const std::string& type, const Dict&) {
    buys += type == "buy_card";
  });

  bus.change_phase(MatchPhase::BUY);
  const SeatState& seat = model->seat(kSeat);
  ASSERT_GE(seat.stats.units_bought, 2);
  EXPECT_EQ(buys, seat.stats.units_bought);
  EXPECT_FALSE(bot.is_buying());
  EXPECT_EQ(bot.gold(), seat.economy.gold);
  EXPECT_EQ(bot.board().size(), seat.board.size());
  EXPECT_EQ(screen.board.living_units(1).size(), seat.board.size());
}

}  // namespace
