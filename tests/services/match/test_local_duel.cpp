// A whole local duel, headless: the lifecycle, the shop, the combat driver on
// plain boards and the duel bot, on the packaged content. A scripted player
// buys, sells, rerolls, freezes and upgrades in the buy phases and attacks
// in the fights (the first ready unit at its first legal target); the bot
// plays its own side. Time runs on the manual clock and the frame clock.
#include "../../support/game_manager_access.h"
#include "model/combat/combat_engine.h"
#include "shown_seat.h"
#include <QCoreApplication>

#include "model/match/match_fight.h"
#include "services/bots/ai_controller.h"
#include <QTemporaryDir>
#include <fstream>
#include "../../model/match/match_model_support.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "local_duel_fixture.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/data/elemental_fusion.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/match/match_model.h"
#include "model/match/rules/game_rules.h"
#include "model/match/tavern/buy_board_ops.h"
#include "model_seat_access.h"
#include "services/match/combat_bot_screen.h"
#include "services/match/combat_controller.h"
#include "services/match/local_seat.h"
#include "services/match/memory_combat_board.h"
#include "services/match/shop_controller.h"
#include "services/match/task_pool.h"

namespace {

using Zone = CombatBoard::Zone;

// What the hub announced during one match.
struct Trace {
  std::vector<int> phases;
  std::vector<bool> results;
  int cards_bought = 0;
  int gold_changes = 0;
  int enemy_hp_changes = 0;
  int rounds = 0;
  int player_hp = 0;
  int enemy_hp = 0;
  int fights = 0;
  std::string model_log;  // the SHA-256 of the match model's command log
  bool operator==(const Trace&) const = default;
};

class LocalDuelTest : public gm_test::LocalDuelFixture {
 protected:
  void SetUp() override {
    LocalDuelFixture::SetUp();
    QObject::connect(bus.get(), &EventBus::card_bought, [this](const CardData&) { ++trace.cards_bought; });
    QObject::connect(bus.get(), &EventBus::gold_changed, [this](const std::string&, int) { ++trace.gold_changes; });
    QObject::connect(bus.get(), &EventBus::hero_health_changed, [this](bool is_player, int) {
      if (!is_player) ++trace.enemy_hp_changes;
    });
    QObject::connect(bus.get(), &EventBus::phase_changed, [this](int p) {
      trace.phases.push_back(p);
      if (p == phase_value(MatchPhase::COMBAT)) ++trace.fights;
    });
    QObject::connect(player.get(), &PlayerState::game_over, [this](bool won) { trace.results.push_back(won); });
  }

  int first_offer(ShopRowKind kind) const {
    const ShopRow& row = shop->rows().row(kind);
    for (int s = 0; s < row.max_slots(); ++s) {
      const ShopOffer* o = row.offer_at(s);
      if (o && o->card && !o->hidden && ShopRules::can_afford(o->card.get(), player->gold(), player->current_hp())) return s;
    }
    return -1;
  }

  // The scripted player's buy phase; each round uses other tavern tools.
  void play_buy_phase(int round) {
    step();  // the shop's roll runs at the end of the first frame
    if (round == 0) {
      ++used.freeze;
      shop->toggle_freeze();
      shop->toggle_freeze();
    }
    // Each other tool once, at the first round it can be afforded.
    if (round >= 1 && used.reroll == 0 && player->gold() >= player->quotes().reroll) {
      if (shop->request_reroll()) ++used.reroll;
      step();
    }
    if (round >= 2 && used.upgrade == 0 && player->gold() >= player->quotes().upgrade) {
      const int tier = player->tavern_tier();
      EXPECT_EQ(gm->seat_intent("upgrade", Dict::object()), "");
      if (player->tavern_tier() > tier) ++used.upgrade;
    }
    for (int tries = 0; tries < 3; ++tries) {
      int slot = first_offer(ShopRowKind::RACIAL);
      ShopRowKind kind = ShopRowKind::RACIAL;
      if (slot < 0) {
        slot = first_offer(ShopRowKind::GENERAL);
        kind = ShopRowKind::GENERAL;
      }
      if (slot < 0 || shop->buy_card(kind, slot) != "") break;
      ++used.buy;
    }
    step(30);  // purchases land
    if (round >= 3 && used.sell == 0) {
      const BoardView view = driver->player_board();
      for (size_t s = 0; s < view.size(); ++s) {
        if (view[s].empty()) continue;
        const int gold = player->gold();
        shop->sell_card(static_cast<int>(s));
        if (player->gold() > gold) ++used.sell;
        break;
      }
      step();
    }
    gm->force_end_buy_phase();
  }

  // Plays a whole match; the trace of what the hub announced.
  Trace play_match() {
    trace = Trace{};
    used = Used{};
    gm->start_game(duel_config("easy"));
    for (int round = 0; round < 200 && gm->match_active(); ++round) {
      if (gm->current_phase() == MatchPhase::BUY) play_buy_phase(round);
      play_fight();
    }
    QCoreApplication::processEvents();
    trace.rounds = gm->match_round();
    trace.player_hp = player->current_hp();
    trace.enemy_hp = hero_manager->enemy_health();
    if (const MatchModel* model = gm->match_model()) trace.model_log = model->log_sha256();
    return trace;
  }

  static constexpr int BOT_WAIT_FRAMES = GameManager::BOT_FINISH_WAIT_FRAMES + 2;

  // The next match opens with this purse (the rules' starting gold).
  void purse(int gold) {
    std::ifstream in(Paths::content_path(GameRules::RULES_PATH));
    Dict rules = Dict::parse(in, nullptr, false);
    rules["starting_gold"] = gold;
    const std::string path = rules_dir.filePath("rules.json").toStdString();
    std::ofstream(path) << rules.dump();
    gm->rules_source().set_path(path);
  }
  QTemporaryDir rules_dir;

  struct Used {
    int buy = 0, sell = 0, reroll = 0, freeze = 0, upgrade = 0;
  };

  Trace trace;
  Used used;
};

TEST_F(LocalDuelTest, DuelRunsFromTheConfigurationToGameOver) {
  LogCapture quiet;
  const Trace t = play_match();
  // Every tavern tool was used through the shop services.
  EXPECT_GT(used.buy, 0);
  EXPECT_GT(used.sell, 0);
  EXPECT_GT(used.reroll, 0);
  EXPECT_GT(used.freeze, 0);
  EXPECT_GT(used.upgrade, 0);
  EXPECT_GE(t.cards_bought, used.buy);
  EXPECT_GT(gm->match_stats()->units_bought, 0);
  EXPECT_GT(gm->match_stats()->gold_spent, 0);
  EXPECT_EQ(gm->match_stats()->rerolls, used.reroll);
  // Each of the player's tavern actions was one command of its seat in the model.
  ASSERT_NE(gm->match_model(), nullptr);
  int player_commands = 0;
  int fight_records = 0;
  for (const Command& c : gm->match_model()->log()) {
    const bool fight = c.kind == CommandKind::FIGHT_ATTACK || c.kind == CommandKind::FIGHT_SKILL ||
                       c.kind == CommandKind::FIGHT_END_TURN || c.kind == CommandKind::FIGHT_START ||
                       c.kind == CommandKind::FIGHT_CLOCK || c.kind == CommandKind::FIGHT_TIMEOUT;
    if (fight) ++fight_records;
    else if (c.seat == 0 && c.kind != CommandKind::END_TURN) ++player_commands;
  }
  EXPECT_EQ(player_commands, used.buy + used.sell + used.reroll + 2 * used.freeze + used.upgrade);
  // The fights were the model's: started, timed and moved through its log.
  EXPECT_GT(fight_records, t.rounds);
  EXPECT_EQ(gm->match_model()->seat(0).stats.units_bought, used.buy);
  // Both seats drew from the model's one pool: what they hold is out of it.
  const MatchState& state = gm->match_model()->state();
  EXPECT_NE(state.pool, state.pool_capacity);
  std::map<std::string, int> held;
  for (const SeatState& seat : state.seats) {
    for (const std::string& id : seat.rows.racial) ++held[id];
    for (const std::string& id : seat.rows.general) ++held[id];
    for (const std::string& id : seat.board_ids()) ++held[id];
  }
  for (const auto& [id, copies] : held) {
    const auto full = state.pool_capacity.find(id);
    if (full == state.pool_capacity.end()) continue;
    EXPECT_LE((state.pool.count(id) ? state.pool.at(id) : 0) + copies, full->second) << id;
  }
  // The match ended once, by a fallen hero or the round limit.
  ASSERT_EQ(t.results.size(), 1u);
  EXPECT_FALSE(gm->match_active());
  EXPECT_TRUE(t.player_hp == 0 || t.enemy_hp == 0 || GameManagerTestAccess::round_limit_reached(*gm));
  EXPECT_EQ(t.results[0], t.enemy_hp == 0 || (t.player_hp > 0 && t.player_hp > t.enemy_hp));
  // Buy and combat phases alternated, one fight per finished round.
  ASSERT_GE(t.phases.size(), 2u);
  EXPECT_EQ(t.phases.front(), phase_value(MatchPhase::BUY));
  for (size_t i = 1; i < t.phases.size(); ++i) EXPECT_NE(t.phases[i], t.phases[i - 1]) << "at " << i;
  EXPECT_GE(t.fights, t.rounds);
  EXPECT_GT(t.rounds, 0);
  EXPECT_GT(t.gold_changes, 0);
  EXPECT_GT(t.enemy_hp_changes, 0);
  // The summary of this recorded match went out once.
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0]["won"], t.results[0]);
  EXPECT_EQ(summaries[0]["rounds"], t.rounds);
  EXPECT_EQ(summaries[0]["rerolls"], used.reroll);

  trace.phases.clear();
  Q_EMIT bus->match_ended();
  EXPECT_EQ(trace.phases, std::vector<int>{phase_value(MatchPhase::GAME_OVER)});
  EXPECT_FALSE(driver->is_combat_active());
  EXPECT_EQ(gm->ai_controller(), nullptr);
}

// The duel bot changes its seat only through the match model's commands:
// at every buy phase the enemy zone shows the seat's board, the bot's record
// holds the seat's values, and the fight the screen fought is settled into
// the seat before the next round (its survivors, the hero's hit points).
TEST_F(LocalDuelTest, TheBotPlaysItsSeatOfTheMatchModel) {
  LogCapture quiet;
  const MatchConfig config = duel_config("normal", 99);
  gm->start_game(config);
  ASSERT_NE(gm->match_model(), nullptr);
  const MatchModel& model = *gm->match_model();
  EXPECT_EQ(model.seed(), 99u);
  auto* bot = qobject_cast<AIController*>(gm->ai_controller());
  ASSERT_NE(bot, nullptr);
  ASSERT_NE(bot->seat_port(), nullptr);
  EXPECT_EQ(bot->seat_port()->seat(), GameManager::DUEL_BOT_SEAT);
  EXPECT_EQ(model.seat(1).hero.hero_id, config.enemy_hero);
  EXPECT_EQ(model.seat(1).faction, "undeads");

  int rounds_seen = 0;
  int bot_buys = 0;
  for (int round = 0; round < 6 && gm->match_active(); ++round) {
    if (gm->current_phase() != MatchPhase::BUY) {
      play_fight();
      continue;
    }
    const SeatState& seat = model.seat(1);
    // The round opened in the model; the zone and the record follow the seat.
    EXPECT_EQ(gm->match_round(), model.state().round) << "the lifecycle counts the model's rounds";
    step(2);
    clock.advance(AIController::BUY_THINK_SEC);
    step(30);  // the bot's paced turn plays out
    EXPECT_FALSE(bot->is_buying());
    const std::vector<BoardCard> zone = board.cards(Zone::ENEMY);
    ASSERT_EQ(zone.size(), seat.board.size()) << "round " << round;
    for (size_t i = 0; i < zone.size(); ++i) {
      EXPECT_EQ(zone[i].instance_key, seat.board[i].instance_key);
      EXPECT_EQ(zone[i].slot, seat.board[i].slot);
      EXPECT_EQ(dict_str(zone[i].unit, "card_id"), seat.board[i].card_id);
      EXPECT_EQ(dict_int(zone[i].unit, "health", 0), seat.board[i].health);
    }
    EXPECT_EQ(bot->gold(), seat.economy.gold);
    EXPECT_EQ(bot->tavern_tier(), seat.economy.tavern_tier);
    EXPECT_EQ(bot->max_hero_hp(), seat.hero.max_hp());
    EXPECT_EQ(hero_manager->enemy_health(), seat.hero.hp);
    bot_buys = seat.stats.units_bought;
    ++rounds_seen;
    gm->force_end_buy_phase();
    step(BOT_WAIT_FRAMES);
    play_fight();
    if (!gm->match_active()) break;
    // What the fight left of the bot's board is what the seat holds now.
    ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
    EXPECT_EQ(board.cards(Zone::ENEMY).size(), model.seat(1).board.size());
  }
  EXPECT_GE(rounds_seen, 2);
  EXPECT_GT(bot_buys, 0);
  // Every command in the log is the bot's, besides the player's seat ending
  // its turns; none was refused.
  int bot_commands = 0;
  for (const Command& c : model.log()) {
    if (c.seat == 1) ++bot_commands;
    else if (!c.by_owner()) {
      EXPECT_EQ(c.kind, CommandKind::END_TURN);
    }
  }
  EXPECT_GT(bot_commands, rounds_seen);
  Q_EMIT bus->match_ended();
  EXPECT_EQ(gm->match_model(), nullptr);
}

// The player's picks are the seat's fight commands: an accepted strike is one
// command of seat 0 in the log (after the owner's clock) and the driver shows
// the model's fight; a refused one answers the fight's own code and logs nothing.
// The lifecycle holds the duel's host and hands each actor its seat's port:
// the player's port refuses the bot seat's commands and the owner's records.
TEST_F(LocalDuelTest, ThePlayersSeatIsAPortBoundToSeatZero) {
  LogCapture quiet;
  gm->start_game(duel_config("normal", 7));
  ASSERT_NE(gm->match_model(), nullptr);
  ASSERT_NE(gm->local_seat(), nullptr);
  const MatchModel& model = *gm->match_model();
  SeatPort port = gm->local_seat()->port();
  EXPECT_EQ(port.seat(), LocalSeat::SEAT);
  EXPECT_EQ(&port.state(), &model.seat(LocalSeat::SEAT));
  const size_t logged = model.log().size();
  const std::string before = model.state().to_dict().dump();
  EXPECT_EQ(port.apply(Command::end_turn(GameManager::DUEL_BOT_SEAT)).error, MatchError::WRONG_SEAT);
  EXPECT_EQ(port.apply(Command::reroll(GameManager::DUEL_BOT_SEAT)).error, MatchError::WRONG_SEAT);
  EXPECT_EQ(model.log().size(), logged);
  EXPECT_EQ(model.state().to_dict().dump(), before);
  // The bot's seat is its own port's: it ends its turn there, not the player's.
  EXPECT_FALSE(model.seat(GameManager::DUEL_BOT_SEAT).ended_turn);
  EXPECT_TRUE(gm->ai_controller()->end_model_turn().ok());
  EXPECT_TRUE(model.seat(GameManager::DUEL_BOT_SEAT).ended_turn);
  EXPECT_FALSE(model.seat(LocalSeat::SEAT).ended_turn);
  Q_EMIT bus->match_ended();
}

TEST_F(LocalDuelTest, ThePlayersPicksAreTheSeatsFightCommands) {
  LogCapture quiet;
  purse(20);
  gm->start_game(duel_config("normal", 3));
  const MatchModel* model = gm->match_model();
  ASSERT_NE(model, nullptr);
  play_buy_phase(0);
  gm->force_end_buy_phase();
  for (int i = 0; i < 3000 && !(driver->is_combat_active() && driver->is_local_turn() && !driver->is_presenting()); ++i)
    step();
  ASSERT_TRUE(driver->is_combat_active() && driver->is_local_turn());
  ASSERT_NE(model->fight(), nullptr);
  const CombatState* state = driver->get_state();
  const int me = driver->local_side;
  const std::vector<const CombatUnit*> ready = CombatRules::ready_attackers(*state, me);
  ASSERT_FALSE(ready.empty());
  const std::vector<const CombatUnit*> theirs = state->living_units(CombatState::opponent(me));

  ASSERT_FALSE(theirs.empty());
  const size_t before = model->log().size();
  // A strike with the other side's unit is the fight's refusal, and nothing is logged.
  const std::string refused =
      driver->submit_action(CombatAction::attack(me, theirs.front()->uid, CombatAction::target_hero(CombatState::opponent(me))));
  EXPECT_FALSE(refused.empty());
  EXPECT_EQ(model->log().size(), before);
  const std::vector<TargetRef> targets = CombatRules::attack_targets(*state, ready.front());
  ASSERT_FALSE(targets.empty());
  ASSERT_EQ(driver->submit_action(CombatAction::attack(me, ready.front()->uid, targets.front())), "");
  ASSERT_GT(model->log().size(), before);
  const Command& strike = model->log().back();
  EXPECT_EQ(strike.kind, CommandKind::FIGHT_ATTACK);
  EXPECT_EQ(strike.seat, LocalSeat::SEAT);
  EXPECT_EQ(strike.index, ready.front()->uid);
  for (size_t i = before; i + 1 < model->log().size(); ++i) EXPECT_EQ(model->log()[i].kind, CommandKind::FIGHT_CLOCK);
  EXPECT_EQ(driver->get_state()->to_dict()["units"], model->fight()->state.to_dict()["units"]);
}

// The duel played on the screen, its fights included, is its model's seed and
// log: run headless from them it ends in the same state.
TEST_F(LocalDuelTest, TheDuelOnTheScreenReplaysHeadlessFromItsSeedAndLog) {
  LogCapture quiet;
  play_match();
  const MatchModel* played = gm->match_model();
  ASSERT_NE(played, nullptr);
  ASSERT_TRUE(played->game_over());
  MatchModel headless(played->setup(), played->catalogs(), FightResolver{});
  int fights = 0;
  for (size_t i = 0; i < played->log().size(); ++i) {
    const Command& record = played->log()[i];
    if (record.kind == CommandKind::FIGHT_START) ++fights;
    const Outcome out = headless.replay(record);
    ASSERT_TRUE(out.ok()) << "record " << i << " " << command_name(record.kind) << ": " << error_code(out.error);
  }
  EXPECT_GT(fights, 0);
  EXPECT_EQ(headless.state_fingerprint(), played->state_fingerprint());
  EXPECT_EQ(headless.log_sha256(), played->log_sha256());
}

// A fight that raises the enemy hero's maximum hit points (in the fight the
// model hosts) raises its seat's maximum, and the next fight starts from the
// raised maximum; an event the driver only presents changes no seat.
TEST_F(LocalDuelTest, TheEnemyHerosMaximumGainedInAFightStaysForTheNextFight) {
  LogCapture quiet;
  gm->start_game(duel_config("normal", 7));
  const MatchModel* model = gm->match_model();
  ASSERT_NE(model, nullptr);
  const int base = model->seat(1).hero.max_hp();
  play_buy_phase(0);  // the player buys, so the fight has two sides
  for (int i = 0; i < BOT_WAIT_FRAMES && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active());
  const int enemy = CombatState::opponent(driver->local_side);
  driver->_apply_event(Dict{{"type", CombatEvent::HERO_MAX_HP_CHANGED}, {"side", enemy}, {"amount", 7}, {"max_hp", base + 7}});
  ASSERT_NE(model->fight(), nullptr);
  ASSERT_FALSE(model->fight()->over());
  MatchModelTestAccess::fight_engine(*const_cast<MatchModel*>(model)).raise_hero_max_hp(enemy, 5);
  play_fight();
  ASSERT_TRUE(gm->match_active());
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_EQ(model->seat(1).hero.max_hp(), base + 5);
  EXPECT_EQ(gm->ai_controller()->max_hero_hp(), base + 5);
  gm->force_end_buy_phase();
  for (int i = 0; i < BOT_WAIT_FRAMES && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active());
  EXPECT_EQ(driver->get_state()->hero_max_hp[static_cast<size_t>(enemy)], base + 5);
}

TEST_F(LocalDuelTest, SameSeedPlaysTheSameDuelTwiceBackToBack) {
  LogCapture quiet;
  const Trace first = play_match();
  Q_EMIT bus->match_ended();
  board.clear(Zone::PLAYER);
  board.clear(Zone::ENEMY);
  const Trace second = play_match();
  EXPECT_FALSE(first.model_log.empty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(second.results.size(), 1u);
}


// A duel fought on the screen (the player's attacks are the screen's, the
// fights its own) is settled into the model round by round, and the
// settlements are in the log: a fresh model of the same setup that replays
// the log headless passes through the same states and ends with the same
// result. Two replays side by side agree after every record.
TEST_F(LocalDuelTest, ADuelFoughtOnTheScreenReplaysHeadlessFromItsSeedAndLog) {
  LogCapture quiet;
  gm->start_game(duel_config("easy", 9091));
  std::vector<std::pair<size_t, Dict>> seen;  // the played model's state after so many records
  auto note = [&] {
    if (const MatchModel* m = gm->match_model()) seen.emplace_back(m->log().size(), m->state().to_dict());
  };
  for (int round = 0; round < 200 && gm->match_active(); ++round) {
    if (gm->current_phase() == MatchPhase::BUY) {
      note();
      play_buy_phase(round);
      note();
    }
    play_fight();
  }
  ASSERT_FALSE(gm->match_active());
  const MatchModel* played = gm->match_model();
  ASSERT_NE(played, nullptr);
  ASSERT_TRUE(played->game_over()) << "the last fight closes the model's match";
  ASSERT_GT(gm->match_round(), 1);
  note();
  int settlements = 0;
  for (const Command& c : played->log()) settlements += c.kind == CommandKind::SETTLE;
  EXPECT_GE(settlements, gm->match_round()) << "every fought round is settled into the log";
  // The model's result is the screen's.
  const int winner = played->state().winner;
  if (player->current_hp() > hero_manager->enemy_health()) {
    EXPECT_EQ(winner, LocalSeat::SEAT);
  } else if (player->current_hp() < hero_manager->enemy_health()) {
    EXPECT_EQ(winner, GameManager::DUEL_BOT_SEAT);
  }
  EXPECT_EQ(played->seat(LocalSeat::SEAT).hero.hp, std::max(0, player->current_hp()));

  // The log travels as text, as a replay file would hold it.
  std::vector<Command> log;
  for (const Command& c : played->log()) {
    const std::optional<Command> back = Command::from_dict(Dict::parse(c.to_dict().dump()));
    ASSERT_TRUE(back.has_value());
    log.push_back(*back);
  }
  MatchModel first(played->setup(), played->catalogs(), FightResolver{});
  MatchModel second(played->setup(), played->catalogs(), FightResolver{});
  size_t next_seen = 0;
  while (next_seen < seen.size() && seen[next_seen].first == 0) {
    EXPECT_EQ(first.state().to_dict(), seen[next_seen].second) << "before any record";
    ++next_seen;
  }
  for (size_t i = 0; i < log.size(); ++i) {
    const Outcome a = first.replay(log[i]);
    const Outcome b = second.replay(log[i]);
    ASSERT_TRUE(a.ok()) << "record " << i << " " << command_name(log[i].kind) << ": " << error_code(a.error);
    ASSERT_EQ(a.events, b.events) << "record " << i;
    ASSERT_EQ(first.state().to_dict(), second.state().to_dict()) << "record " << i;
    for (; next_seen < seen.size() && seen[next_seen].first == i + 1; ++next_seen)
      ASSERT_EQ(first.state().to_dict(), seen[next_seen].second) << "after record " << i;
  }
  EXPECT_EQ(next_seen, seen.size());
  EXPECT_TRUE(first.game_over());
  EXPECT_EQ(first.state().winner, winner);
  EXPECT_EQ(first.log_sha256(), played->log_sha256());
}


// The player's seat is on the model like the bot's: the fight starts from
// the two seats' boards, and what it left is settled into seat 0 before the
// next round opens there (hit points, gold, the surviving units).
TEST_F(LocalDuelTest, TheFightStartsFromBothSeatsAndIsSettledIntoThePlayersSeat) {
  LogCapture quiet;
  gm->start_game(duel_config("normal", 11));
  const MatchModel* model = gm->match_model();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(gm->local_seat(), nullptr);
  for (int round = 0; round < 3 && gm->match_active(); ++round) {
    ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
    play_buy_phase(round);
    for (int i = 0; i < BOT_WAIT_FRAMES && !driver->is_combat_active(); ++i) step();
    ASSERT_TRUE(driver->is_combat_active()) << "round " << round;
    // Both sides of the opening state are the seats' units, key by key.
    for (int seat : {0, 1}) {
      const int side = seat == 0 ? driver->local_side : CombatState::opponent(driver->local_side);
      std::vector<std::string> fought, held;
      for (const CombatUnit* u : driver->get_state()->living_units(side)) fought.push_back(u->instance_key);
      for (const CombatUnit& u : model->seat(seat).board) held.push_back(u.instance_key);
      EXPECT_EQ(fought, held) << "seat " << seat << " round " << round;
    }
    play_fight();
    if (!gm->match_active()) break;
    ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
    const SeatState& seat = model->seat(0);
    EXPECT_EQ(model->state().round, round + 2);
    EXPECT_EQ(player->current_hp(), seat.hero.hp);
    EXPECT_EQ(player->gold(), seat.economy.gold);
    EXPECT_EQ(player->xp_earned(), seat.hero.xp_earned);
    const std::vector<BoardCard> zone = board.cards(Zone::PLAYER);
    ASSERT_EQ(zone.size(), seat.board.size()) << "round " << round;
    for (size_t i = 0; i < zone.size(); ++i) {
      EXPECT_EQ(zone[i].instance_key, seat.board[i].instance_key);
      EXPECT_EQ(dict_int(zone[i].unit, "health", 0), seat.board[i].health);
    }
  }
}

// The round's closing board steps are the seats': they run once, as the buy
// phase ends, and the fight on the screen begins from the boards they left.
// Two squires each give a human ally +0/+1 at the round's end: the seat holds
// the two buffs when the fight starts, and so does the fight's opening state,
// unit by unit on both sides.
TEST_F(LocalDuelTest, TheFightBeginsFromTheSeatsAsTheRoundsClosingStepsLeftThem) {
  LogCapture quiet;
  gm->start_game(duel_config("normal", 11));
  MatchModel* model = const_cast<MatchModel*>(gm->match_model());
  ASSERT_NE(model, nullptr);
  step();
  SeatState& arranged = MatchModelTestAccess::seat(*model, LocalSeat::SEAT);
  arranged.rows.general[0] = "card_hum_squire";
  arranged.rows.general[1] = "card_hum_squire";
  arranged.economy.gold = 10;
  for (int index : {0, 1})
    ASSERT_EQ(gm->seat_intent("buy", Dict{{"row", "general"}, {"index", index}, {"slot", -1}}), "");
  step(30);  // the purchases land
  const SeatState& seat = model->seat(LocalSeat::SEAT);
  auto health = [](const std::vector<CombatUnit>& board) {
    int sum = 0;
    for (const CombatUnit& u : board) sum += u.health;
    return sum;
  };
  ASSERT_EQ(seat.board.size(), 2u);
  const int bought_health = health(seat.board);
  gm->force_end_buy_phase();
  for (int i = 0; i < BOT_WAIT_FRAMES && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active());
  EXPECT_EQ(health(seat.board), bought_health + 2) << "each squire's buff ran once, on the seat";
  for (int s : {LocalSeat::SEAT, GameManager::DUEL_BOT_SEAT}) {
    const int side = s == LocalSeat::SEAT ? driver->local_side : CombatState::opponent(driver->local_side);
    const std::vector<const CombatUnit*> fought = driver->get_state()->living_units(side);
    const std::vector<CombatUnit>& held = model->seat(s).board;
    ASSERT_EQ(fought.size(), held.size()) << "seat " << s;
    for (size_t i = 0; i < held.size(); ++i) {
      EXPECT_EQ(fought[i]->instance_key, held[i].instance_key) << "seat " << s;
      EXPECT_EQ(fought[i]->attack, held[i].attack) << "seat " << s << " " << held[i].instance_key;
      EXPECT_EQ(fought[i]->health, held[i].health) << "seat " << s << " " << held[i].instance_key;
      EXPECT_EQ(fought[i]->max_health, held[i].max_health) << "seat " << s << " " << held[i].instance_key;
    }
  }
  // The screen's values are the seat's as the fight begins.
  EXPECT_EQ(player->gold(), seat.economy.gold);
  EXPECT_EQ(player->tally(), seat.economy.tally);
  // The fight was the model's, and the round is settled from it: the
  // settlement's record names no seat's values of its own; the next round
  // opens from the fight's survivors with the buffs counted once.
  play_fight();
  bool started = false;
  Dict settled;
  for (const Command& c : model->log()) {
    if (c.kind == CommandKind::FIGHT_START) started = true;
    if (c.kind == CommandKind::SETTLE) settled = c.data;
  }
  EXPECT_TRUE(started);
  ASSERT_TRUE(settled.is_object());
  EXPECT_TRUE(dict_arr(settled, "results").empty());
  if (!gm->match_active()) return;
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  const std::vector<BoardCard> zone = board.cards(Zone::PLAYER);
  ASSERT_EQ(zone.size(), seat.board.size());
  for (size_t i = 0; i < zone.size(); ++i) EXPECT_EQ(dict_int(zone[i].unit, "health", 0), seat.board[i].health);
}

// The screen's intents become the seat's commands: a drop on the board is a
// move the model reads (onto an empty slot it moves, onto a copy merges,
// asked to fuse grafts or is absorbed, onto another card swaps); a skill's
// target kinds and a mutation's id find their fields; an unknown intent is no
// command.
TEST_F(LocalDuelTest, EachIntentOfTheScreenIsTheCommandTheSeatReads) {
  LogCapture quiet;
  purse(30);  // three units in the first round
  gm->start_game(duel_config("normal", 5));
  const MatchModel* model = gm->match_model();
  ASSERT_NE(model, nullptr);
  step();
  const SeatState& seat = model->seat(0);
  // Two copies of the first racial unit, side by side, and the second one.
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 0, 0), "");
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 0, 1), "");
  EXPECT_EQ(shop->buy_card(ShopRowKind::RACIAL, 1, 2), "");
  step(30);
  ASSERT_EQ(seat.board.size(), 3u);
  ASSERT_EQ(seat.board[0].card_id, seat.board[1].card_id);
  ASSERT_NE(seat.board[0].card_id, seat.board[2].card_id);
  const CommandKind fuse = BuyBoardOps::can_graft(&seat.board[0], &seat.board[2]) ? CommandKind::GRAFT : CommandKind::ABSORB;

  struct Case {
    const char* intent;
    Dict args;
    CommandKind kind;
    CommandKind join;  // what the model reads a move as
  };
  const Case cases[] = {
      {"move", Dict{{"from", 0}, {"to", 4}}, CommandKind::MOVE, CommandKind::MOVE},
      {"move", Dict{{"from", 0}, {"to", 1}}, CommandKind::MOVE, CommandKind::MERGE},
      {"move", Dict{{"from", 0}, {"to", 2}}, CommandKind::MOVE, CommandKind::SWAP},
      {"move", Dict{{"from", 0}, {"to", 2}, {"fuse", true}}, CommandKind::MOVE, fuse},
      {"sell", Dict{{"slot", 0}}, CommandKind::SELL, CommandKind::SELL},
      {"reroll", Dict::object(), CommandKind::REROLL, CommandKind::REROLL},
      {"upgrade", Dict::object(), CommandKind::UPGRADE, CommandKind::UPGRADE},
      {"split", Dict{{"slot", 0}}, CommandKind::SPLIT, CommandKind::SPLIT},
      {"unlock_skill", Dict{{"skill_id", "x"}}, CommandKind::UNLOCK_SKILL, CommandKind::UNLOCK_SKILL},
  };
  for (const Case& c : cases) {
    const std::optional<Command> command = LocalSeat::command_for(model->seat(LocalSeat::SEAT), c.intent, c.args);
    ASSERT_TRUE(command) << c.intent;
    EXPECT_EQ(command->kind, c.kind) << c.intent;
    EXPECT_EQ(command->seat, LocalSeat::SEAT);
    if (command->kind != CommandKind::MOVE) continue;
    EXPECT_EQ(command->flag, dict_bool(c.args, "fuse", false));
    EXPECT_EQ(model->move_join(seat, command->slot, command->target, command->flag).kind, c.join)
        << c.args.dump();
  }
  EXPECT_FALSE(LocalSeat::command_for(model->seat(LocalSeat::SEAT), "dance", Dict::object()));
  // Freezing toggles what the seat holds.
  EXPECT_EQ(LocalSeat::command_for(model->seat(LocalSeat::SEAT), "freeze", Dict::object())->flag, !seat.economy.frozen);
  // A buy carries its row, offer, slot, target and the blood price.
  const Command buy = *LocalSeat::command_for(
      model->seat(LocalSeat::SEAT), "buy", Dict{{"row", "general"}, {"index", 2}, {"slot", 3}, {"target", 1}, {"blood_price", true}});
  EXPECT_EQ(buy, [] {
    Command c = Command::buy(LocalSeat::SEAT, ShopRowId::GENERAL, 2, 3, 1);
    c.flag = true;
    return c;
  }());
  // A skill's target: a unit by its slot, an empty slot, the own hero.
  const Command on_unit = *LocalSeat::command_for(model->seat(LocalSeat::SEAT), "cast_skill", Dict{{"skill_id", "s"}, {"target", Dict{{"kind", "unit"}, {"slot", 0}}}});
  EXPECT_EQ(on_unit.target, 0);
  const Command on_slot = *LocalSeat::command_for(model->seat(LocalSeat::SEAT), "cast_skill", Dict{{"skill_id", "s"}, {"target", Dict{{"kind", "slot"}, {"slot", 6}}}});
  EXPECT_EQ(on_slot.index, 6);
  EXPECT_EQ(on_slot.target, -1);
  const Command on_hero = *LocalSeat::command_for(model->seat(LocalSeat::SEAT), "cast_skill", Dict{{"skill_id", "s"}, {"target", Dict{{"kind", "hero"}}}});
  EXPECT_TRUE(on_hero.flag);
  // Without a mutation owed, a pick names no command.
  EXPECT_FALSE(LocalSeat::command_for(model->seat(LocalSeat::SEAT), "choose_mutation", Dict{{"mutation_id", "hp"}}));
}

// A card dropped on another is a move the model reads by what stands there:
// an elemental pair is a fusion into the recipe's card, two unique copies swap
// instead of stacking.
TEST(LocalSeatMoves, AnElementalPairFusesAndUniqueCopiesSwap) {
  MatchSetup setup = match_test::duel(84);
  setup.seats[0].board = {"card_7001", "card_7002", "card_hum_high_king", "card_hum_high_king"};
  MatchModel model(setup, match_test::catalogs(), match_test::scripted());
  ASSERT_EQ(model.seat(0).unit_count(), 4);
  const std::optional<Command> fuse = LocalSeat::command_for(model.seat(LocalSeat::SEAT), "move", Dict{{"from", 0}, {"to", 1}});
  ASSERT_TRUE(fuse);
  EXPECT_EQ(fuse->kind, CommandKind::MOVE);
  const MoveJoin fusion = model.move_join(model.seat(0), 0, 1, false);
  EXPECT_EQ(fusion.kind, CommandKind::FUSE);
  EXPECT_EQ(fusion.fused, ElementalFusion::result_id_for_cards("card_7001", "card_7002"));
  const std::optional<Command> swap = LocalSeat::command_for(model.seat(LocalSeat::SEAT), "move", Dict{{"from", 2}, {"to", 3}});
  ASSERT_TRUE(swap);
  EXPECT_EQ(model.move_join(model.seat(0), 2, 3, false).kind, CommandKind::SWAP);
  const std::string first = model.seat(0).unit_at(2)->instance_key;
  ASSERT_TRUE(model.apply(*swap).ok());
  EXPECT_EQ(model.seat(0).unit_at(3)->instance_key, first);
  EXPECT_EQ(model.seat(0).unit_at(3)->stack_count, 1);
  ASSERT_TRUE(model.apply(*fuse).ok());
  EXPECT_EQ(model.seat(0).unit_at(1)->card_id, fusion.fused);
}


// A skill learnt while the screen fights is the seat's command too: the seat
// and the screen hold the same unlock and points, and the fight's own values
// (gold, hit points) stay the screen's until the settlement.
TEST_F(LocalDuelTest, ASkillLearntDuringTheFightIsTheSeatsAndLeavesTheFightsValues) {
  LogCapture quiet;
  gm->start_game(duel_config("normal", 13));
  const MatchModel* model = gm->match_model();
  ASSERT_NE(model, nullptr);
  play_buy_phase(0);
  for (int i = 0; i < BOT_WAIT_FRAMES && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active());
  const Dict hero = real_heroes.get_hero(model->seat(0).hero.hero_id);
  Dict skill;
  for (const Dict& s : dict::get(dict::get(hero, "skills"), "tier_1"))
    if (skill.empty() && s.is_object() && dict_int(s, "cost", 0) <= player->skill_points()) skill = s;
  ASSERT_FALSE(skill.empty());
  show_seat(*player, [&](OwnSeatView& s) { s.economy.gold += 7; });  // what a fight's effect might have paid
  const int gold = player->gold();
  const int points = player->skill_points();
  ASSERT_TRUE(player->unlock_skill(skill));
  EXPECT_EQ(model->log().back().kind, CommandKind::UNLOCK_SKILL);
  EXPECT_EQ(player->unlocked_skills(), model->seat(0).hero.unlocked_ids);
  EXPECT_EQ(player->skill_points(), points - int(dict_int(skill, "cost", 0)));
  EXPECT_EQ(player->skill_points(), model->seat(0).hero.skill_points);
  EXPECT_EQ(player->gold(), gold) << "the fight's gold was overwritten";
  play_fight();
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_EQ(player->unlocked_skills(), model->seat(0).hero.unlocked_ids);
}


// A purchase is the seat's at once; on the screen the unit lands after its
// flight, or at once when the buy phase ends first.
TEST_F(LocalDuelTest, ABoughtUnitIsTheSeatsAtOnceAndLandsOnTheZoneAfterItsFlight) {
  LogCapture quiet;
  purse(10);
  gm->start_game(duel_config("normal", 17));
  const MatchModel* model = gm->match_model();
  ASSERT_NE(model, nullptr);
  step();
  ASSERT_EQ(shop->buy_card(ShopRowKind::RACIAL, 0), "");
  ASSERT_EQ(model->seat(0).board.size(), 1u);
  EXPECT_TRUE(board.cards(Zone::PLAYER).empty()) << "the unit is still flying";
  step(int(ShopController::BUY_FLY_SEC / FrameClock::FRAME_SECONDS) + 2);
  const std::vector<BoardCard> zone = board.cards(Zone::PLAYER);
  ASSERT_EQ(zone.size(), 1u);
  EXPECT_EQ(zone[0].instance_key, model->seat(0).board[0].instance_key);

  // Bought as the phase ends: it lands before the fight is built.
  ASSERT_EQ(shop->buy_card(ShopRowKind::RACIAL, 0), "");
  EXPECT_EQ(board.cards(Zone::PLAYER).size(), 1u);
  gm->force_end_buy_phase();
  for (int i = 0; i < BOT_WAIT_FRAMES && !driver->is_combat_active(); ++i) step();
  ASSERT_TRUE(driver->is_combat_active());
  EXPECT_EQ(driver->get_state()->living_units(driver->local_side).size(), 2u);
}

}  // namespace
