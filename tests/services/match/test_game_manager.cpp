// The match lifecycle: start, draft decision, buy and combat phases on the
// manual clock, fatigue and the round limit, End Turn and the effect hold.
#include "../../support/game_manager_access.h"
#include "shown_seat.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "model/data/i18n_manager.h"

#include "core/paths.h"
#include "game_manager_fixture.h"
#include "model/match/match_model.h"
#include "model/match/rules/shop_rules.h"
#include "model_seat_access.h"
#include "services/bots/ai_controller.h"
#include "services/match/shop_controller.h"

namespace {

using gm_test::GameManagerFixture;

// The event bus reports a phase as an int and the fixture records ints, so the phases are kept
// here in that form to compare with the recorded lists.
constexpr int BUY = phase_value(MatchPhase::BUY);
constexpr int COMBAT = phase_value(MatchPhase::COMBAT);
constexpr int DRAFT = phase_value(MatchPhase::HERO_SELECT);

// TEST_F takes the suite's name from this class; the shared fixture gives it the manager, clocks
// and recorders without the tests bearing the fixture's own name.
class GameManagerTest : public GameManagerFixture {};

// The rounds settled into the duel's model, and the last settlement's record.
int settlements(const MatchModel& model) {
  int n = 0;
  for (const Command& c : model.log()) n += c.kind == CommandKind::SETTLE ? 1 : 0;
  return n;
}
Dict last_settlement(const MatchModel& model) {
  // The log grows at its end, so the walk goes backwards and the first settlement met is the
  // latest.
  for (auto it = model.log().rbegin(); it != model.log().rend(); ++it)
    if (it->kind == CommandKind::SETTLE) return it->data;
  // With no settlement the record is an empty object. A caller reading "fatigue" with the fallback
  // -1 can then tell a missing settlement from one with a fatigue of 0.
  return Dict::object();
}

TEST_F(GameManagerTest, StartSetsUpTheDuelAndOpensTheBuyPhase) {
  gm->start_game(duel());
  EXPECT_TRUE(gm->match_active());
  EXPECT_EQ(gm->match_round(), 1) << "the model's first round is open";
  EXPECT_EQ(gm->current_mode(), GameManager::GameMode::SINGLEPLAYER);
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  // The whole list is compared, not just its last entry: the buy phase was announced once and no
  // draft phase came before it, because both heroes were configured.
  EXPECT_EQ(phases, std::vector<int>{BUY});
  EXPECT_EQ(gm->picked_heroes(), (std::vector<std::string>{"knight", "witch"}));
  ASSERT_TRUE(hero_manager->player_hero && hero_manager->enemy_hero);
  EXPECT_EQ(hero_manager->player_hero->id, "knight");
  EXPECT_EQ(hero_manager->enemy_health(), 30);
  EXPECT_EQ(player->current_hp(), 50);
  // The duel bot is the lifecycle's own child under its name.
  ASSERT_NE(gm->ai_controller(), nullptr);
  EXPECT_EQ(gm->ai_controller()->parent(), gm.get());
  EXPECT_EQ(gm->ai_controller()->objectName(), "AIController");
  // The duel's model holds two seats' worth of every shoppable neutral card.
  ASSERT_NE(gm->match_model(), nullptr);
  EXPECT_EQ(gm->match_model()->state().pool_capacity, ShopRules::initial_pool(cards.all_cards(), 2));
  EXPECT_FALSE(gm->match_model()->state().pool_capacity.empty());
  EXPECT_EQ(clock_releases, 1);
  EXPECT_FALSE(history.recording.empty());
  EXPECT_EQ(history.buy_starts, 1);
  // The manual clock has not moved since the phase opened, so the full countdown is still there.
  EXPECT_DOUBLE_EQ(gm->phase_timer()->time_left(), 30.0);
}

// The duel's model belongs to the match: it opens with the first buy phase
// even with no match screen, the bot is seated in it and buys only through
// its seat's commands, and each round is settled into both seats. Without a
// bot the second seat is nobody's and only ends its turns.
// Which matches play on the duel's model: every local duel, a story battle
// from its start with its fixed boards (its fight waits for a screen), never
// an online match or a replay (an online match played back).
// Online the server's buy state brings the economy: opening a round changes
// nothing in the player state here, however often it opens.
TEST_F(GameManagerTest, OnlineTheRoundOpensWithNoLocalEconomy) {
  MatchConfig config = duel();
  config.online_server = true;
  config.mode = MatchConfig::MODE_ONLINE_DUEL;
  gm->start_game(config);
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  ASSERT_EQ(gm->match_model(), nullptr);
  // The values are read after the first opening and compared again after a second one. The check
  // against the starting gold covers the first opening, which must not have paid an income either.
  const int gold = player->gold(), income = player->income(), cost = player->current_upgrade_cost();
  EXPECT_EQ(gold, player->rules().starting_gold());
  // The phase is opened a second time by hand. A local economy would show here as more gold, a
  // changed income or a cheaper upgrade.
  gm->start_buy_phase();
  EXPECT_EQ(player->gold(), gold);
  EXPECT_EQ(player->income(), income);
  EXPECT_EQ(player->current_upgrade_cost(), cost);
  EXPECT_EQ(player->buy_phases_started(), 0);
  Q_EMIT bus->match_ended();
}

TEST_F(GameManagerTest, EveryLocalDuelIsOnTheModelAndNoOnlineMatchOrReplayIs) {
  // One row for each kind of match. on_model is the expected answer to whether the manager holds a
  // duel model; the replay row also sets online, as it plays back an online match.
  struct Case {
    const char* name;
    bool story, online, replay, on_model;
  } cases[] = {{"duel", false, false, false, true},
               {"story battle", true, false, false, true},
               {"online duel", false, true, false, false},
               {"replay", false, true, true, false}};
  for (const Case& c : cases) {
    MatchConfig config = duel();
    config.story_battle = c.story;
    config.online_server = c.online;
    config.replay = c.replay;
    if (c.online) config.mode = MatchConfig::MODE_ONLINE_DUEL;
    // The boards are put in every row's configuration, but only the story battle may use them. The
    // unknown id in the middle is left out and the order of the rest is kept: three ids give the
    // two cards human_1 and neutral_2.
    config.player_board = {"human_1", "no_such_card", "neutral_2"};
    config.enemy_board = {"neutral_1"};
    gm->start_game(config);
    const MatchModel* model = gm->match_model();
    EXPECT_EQ(model != nullptr, c.on_model) << c.name;
    if (model && c.story) {
      EXPECT_EQ(model->seat(0).board_ids(), (std::vector<std::string>{"human_1", "neutral_2"}));
      EXPECT_EQ(model->seat(1).board_ids(), std::vector<std::string>{"neutral_1"});
      EXPECT_EQ(model->seat(0).hero.hero_id, "knight");
      EXPECT_EQ(model->seat(1).hero.hero_id, "witch");
      // Anything the start left on the event loop runs now. Without this a fight that was merely
      // queued would go unnoticed by the phase check below.
      QCoreApplication::processEvents();
      EXPECT_NE(gm->current_phase(), MatchPhase::COMBAT) << "a fight began without a screen";
    } else if (model) {
      EXPECT_TRUE(model->seat(0).board.empty()) << "a duel's boards are bought";
    }
    // The same manager plays every row, so each match is ended before the next one starts.
    Q_EMIT bus->match_ended();
  }
}

// A story battle's rounds on a screen with no fight of its own (the boards
// stand as they are): each fight settled into the seats, then the first rule
// that applies decides it from them, or the next fight begins.
TEST_F(GameManagerTest, AStoryBattleIsDecidedFromItsSeatsByTheFirstRuleThatApplies) {
  // rounds is the battle's limit and fights the number expected before it is decided. The same two
  // cards swap sides to turn the outcome: neutral_1 outlasts human_1 on living health, so it wins
  // a one-round battle as mine and loses it as theirs. With rounds 3, a goal of one round survived
  // wins after 1 fight, while a named card that keeps standing takes all 3 fights and loses.
  struct Case {
    const char* name;
    std::vector<std::string> mine, theirs;
    StoryObjectives goals;
    int rounds, fights;
    bool won;
  } cases[] = {
      {"more living health at the last round", {"neutral_1"}, {"human_1"}, {}, 1, 1, true},
      {"both standing before the last round", {"neutral_1"}, {"human_1"}, {}, 2, 2, true},
      {"less living health", {"human_1"}, {"neutral_1"}, {}, 1, 1, false},
      {"enemy standing at the round limit", {"neutral_1"}, {"human_1"}, StoryObjectives{"all", 0, {}, {}}, 1, 1, false},
      {"rounds survived", {"human_1"}, {"neutral_1"}, StoryObjectives{"all", 1, {}, {}}, 3, 1, true},
      {"the named card is not there", {"human_1"}, {"neutral_1"}, StoryObjectives{"neutral_4", 0, {}, {}}, 3, 1, true},
      {"the named card stands", {"neutral_1"}, {"human_1"}, StoryObjectives{"human_1", 0, {}, {}}, 3, 3, false},
      {"no units of the player's", {}, {"human_1"}, StoryObjectives{"all", 2, {}, {}}, 3, 1, false},
  };
  for (const Case& c : cases) {
    // The screen lives for one row. It is taken from the manager at the end of the loop body,
    // before it is destroyed.
    gm_test::FakeScreen screen;
    gm->register_game_board(&screen);
    std::vector<bool> results;
    // The lambda writes into this row's own vector, so the connection is kept and cut at the end
    // of the row; a later row's result must not reach a vector that is gone.
    QMetaObject::Connection over =
        QObject::connect(player.get(), &PlayerState::game_over, [&results](bool won) { results.push_back(won); });
    MatchConfig config = duel();
    config.story_battle = true;
    config.player_board = c.mine;
    config.enemy_board = c.theirs;
    config.objectives = c.goals;
    config.story_rounds = c.rounds;
    // The fixture's counter runs on through all the rows, so the row's fights are counted as a
    // difference from here.
    const int before = combats;
    gm->start_game(config);
    QCoreApplication::processEvents();
    // The loop ends as soon as a result arrives. Six turns are more than the three fights the
    // longest row needs, so a battle that is never decided fails the checks below instead of
    // hanging the test.
    for (int round = 0; round < 6 && results.empty(); ++round) {
      ASSERT_EQ(gm->current_phase(), MatchPhase::COMBAT) << c.name;
      gm->end_combat_phase();
      // The next fight is begun from the event loop, so it has to be run before the phase is
      // checked again at the top of the loop.
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(combats - before, c.fights) << c.name;
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_EQ(results[0], c.won) << c.name;
    ASSERT_TRUE(gm->match_model()) << c.name;
    EXPECT_TRUE(gm->match_model()->game_over()) << c.name;
    int settled = 0;
    for (const Command& cmd : gm->match_model()->log()) settled += cmd.kind == CommandKind::SETTLE ? 1 : 0;
    // Each fight leaves one settlement in the log, the deciding one included: the end of the
    // battle neither skips it nor settles it twice.
    EXPECT_EQ(settled, c.fights) << c.name;
    QObject::disconnect(over);
    Q_EMIT bus->match_ended();
    gm->register_game_board(nullptr);
  }
}

// The campaign a story battle reads and changes, recorded.
struct FakeCampaign : StoryCampaign {
  // The starting purse of the tavern test: 10 here and 4 from the battle make the 14 the seat
  // opens with.
  int gold = 10;
  std::vector<Dict> effects;
  int saves = 0;
  int campaign_gold() const override { return gold; }
  void set_campaign_gold(int g) override { gold = g; }
  void apply_effects(const Dict& e) override { effects.push_back(e); }
  void save_progress() override { ++saves; }
  // What each campaign hero wears, by hero id. A test fills it before the battle starts.
  std::map<std::string, std::vector<Dict>> worn;
  std::vector<Dict> equipped_skills(const std::string& hero) const override {
    // The method is const, so it looks the hero up without adding an entry; a hero with nothing
    // recorded wears nothing.
    auto it = worn.find(hero);
    return it == worn.end() ? std::vector<Dict>{} : it->second;
  }
};

// The type of every skill the seat's hero holds, by id.
std::map<std::string, std::string> skill_types(const SeatState& seat) {
  // A map makes the comparison independent of the order in which the skills were added. Two skills
  // with the same id would show as one entry.
  std::map<std::string, std::string> out;
  for (const SkillHandle& s : seat.hero.skills) out[dict_str(s->record(), "id")] = dict_str(s->record(), "type");
  return out;
}

// Who plays a story battle's sides and with what: a story character names the
// hero and gives its portrait; a campaign hero fights with what it wears (each
// worn skill where its type puts it), the story's skills as actives and no
// comeback passive; a trial gets the story's skills alone; a campaign battle
// without a campaign hero changes no skills and keeps the comeback.
TEST_F(GameManagerTest, AStoryBattlesSidesTakeTheirCharactersLoadoutAndComebackFromTheBattle) {
  // The comeback is switched on by the rules before any match opens, with no hero level needed.
  // The cases can then tell a comeback taken away by the battle from one that was not there at
  // all.
  use_rules(Dict{{"comeback_gold", 3}, {"comeback_min_hero_level", 0}});
  QTemporaryDir texts;
  ASSERT_TRUE(texts.isValid());
  {
    // The inner block closes the file, which writes its buffered text to disk, before the text
    // manager below reads the directory.
    QFile f(texts.filePath("en.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"_meta": {"language": "en", "name": "English"}, "story.char.kyle": "Kyle the Elected"})");
  }
  I18nSetup text_setup;
  text_setup.locale_dir = texts.path().toStdString();
  I18nManager i18n(text_setup);
  i18n.switch_language("en", false);
  gm->set_texts(&i18n);
  FakeCampaign campaign;
  // One worn skill of each type, to show that a worn skill keeps its own type on the way into the
  // seat.
  campaign.worn["kyle"] = {Dict{{"id", "camp_kyle_guard"}, {"type", "passive"}, {"effect", "MODIFIER"}},
                           Dict{{"id", "camp_kyle_rally"}, {"type", "active"}, {"effect", "BUFF_ALL"}}};
  gm->set_story_campaign(&campaign);
  // The gift is recorded as a passive on purpose: the cases expect it as an active, so the battle
  // must change the type and not copy it.
  const Dict gift{{"id", "story_gift"}, {"type", "passive"}, {"cost", 4}, {"effect", "BUFF_ALL"}};
  // skills is the exact set the seat's hero may hold, id to type. The campaign hero has its two
  // worn skills and the gift, the trial has the gift alone, and the last row has none although the
  // configuration offers the gift there too.
  struct Case {
    const char* name;
    std::string campaign_hero, trial;
    std::map<std::string, std::string> skills;
    bool comeback;
  } cases[] = {
      {"campaign hero", "kyle", "", {{"camp_kyle_guard", "passive"}, {"camp_kyle_rally", "active"}, {"story_gift", "active"}}, false},
      {"trial", "", "trial_x", {{"story_gift", "active"}}, true},
      {"campaign battle without a campaign hero", "", "", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gm_test::FakeScreen screen;
    gm->register_game_board(&screen);
    MatchConfig config = duel();
    config.story_battle = true;
    // Either a campaign battle or a trial: the flag is set in the rows that name no trial.
    config.is_campaign_combat = c.trial.empty();
    config.campaign_hero = c.campaign_hero;
    config.trial = c.trial;
    config.player_board = {"neutral_1"};
    config.enemy_board = {"human_1"};
    config.story_skills = {gift};
    config.player_character = "kyle";
    // The blanks around the path are part of the test; the hero's portrait is expected without
    // them.
    config.player_portrait = "  assets/images/cards/card_story_kyle.png ";
    // This id has no entry in the text file written above, so the name falls back to the id
    // itself. The player's "kyle" does have one, under the key "story.char.kyle".
    config.enemy_character = "no_text_for_me";
    gm->start_game(config);
    ASSERT_TRUE(hero_manager->player_hero && hero_manager->enemy_hero);
    EXPECT_EQ(hero_manager->player_hero->id, "knight");
    EXPECT_EQ(hero_manager->player_hero->hero_name(&i18n), "Kyle the Elected");
    EXPECT_EQ(hero_manager->player_hero->portrait_override, "assets/images/cards/card_story_kyle.png");
    EXPECT_EQ(hero_manager->enemy_hero->hero_name(&i18n), "no_text_for_me") << "a character without a text is named by its id";
    EXPECT_EQ(hero_manager->enemy_hero->portrait_override, "");
    const MatchModel* model = gm->match_model();
    ASSERT_NE(model, nullptr);
    // The loadout is read from the model's seat, since that is what the fight uses; the hero
    // manager above holds what the screen shows.
    const SeatState& seat = model->seat(LocalSeat::SEAT);
    EXPECT_EQ(skill_types(seat), c.skills);
    bool comeback = false;
    // The comeback is recognised by its trigger among the seat's passives, not by an id. The next
    // checks hold the model and the player state to the same answer.
    for (const SkillHandle& p : model->passives(seat))
      comeback = comeback || dict_str(p->record(), "trigger") == "COMEBACK";
    EXPECT_EQ(comeback, c.comeback);
    EXPECT_EQ(player->comeback_off(), !c.comeback) << "the screen's passives follow the model's";
    if (!c.campaign_hero.empty() || !c.trial.empty()) {
      EXPECT_EQ(seat.hero.skill_points, 0);
    }
    Q_EMIT bus->match_ended();
    gm->register_game_board(nullptr);
  }
  // An ordinary duel keeps the catalogue's hero as it is.
  gm->start_game(duel());
  ASSERT_TRUE(hero_manager->player_hero);
  EXPECT_TRUE(hero_manager->player_hero->name_override.empty());
  EXPECT_TRUE(hero_manager->player_hero->portrait_override.empty());
  Q_EMIT bus->match_ended();
  // The campaign and the texts are locals of this test, so the manager must let go of both before
  // they are destroyed.
  gm->set_story_campaign(nullptr);
  gm->set_texts(nullptr);
}

// A campaign hero's battle with a story tavern: it opens with the campaign's
// gold and the battle's, has no countdown, takes what was spent from the
// campaign as the fight begins, reopens between fights with the round's gold,
// and a watched card that fell applies its effects to the campaign.
TEST_F(GameManagerTest, AStoryTavernSpendsTheCampaignsGoldAndAFallenCardReachesTheCampaign) {
  FakeCampaign campaign;
  gm->set_story_campaign(&campaign);
  gm_test::FakeScreen screen;
  gm->register_game_board(&screen);
  MatchConfig config = duel();
  config.story_battle = true;
  config.is_campaign_combat = true;
  config.campaign_hero = "kyle";
  // One offer carries its own price of 9 and the other leaves the price open. The seat's racial
  // row shows them in this order, so index 0 is the card for 9.
  config.story_tavern = {StoryTavernOffer{"neutral_2", 9}, StoryTavernOffer{"human_1", std::nullopt}};
  config.battle_gold = 4;
  config.round_gold = 2;
  config.story_rounds = 2;
  config.player_board = {"neutral_1"};
  config.enemy_board = {"human_1"};
  // The goal asks for all the enemies to fall and no rounds to survive. A fight that leaves both
  // sides standing therefore decides nothing in round 1 and loses the battle in round 2, the last.
  config.objectives = StoryObjectives{"all", 0, {}, {}};
  // Effects are keyed by the id of the card that falls. What reaches the campaign is the inner
  // record, without the card's id around it.
  config.fallen_effects = Dict{{"neutral_1", Dict{{"set", Dict{{"lost_scout", true}}}}}};
  gm->start_game(config);
  QCoreApplication::processEvents();
  ASSERT_TRUE(gm->is_story_tavern());
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_FALSE(gm->phase_timer()->is_running()) << "a story tavern has no countdown";
  // The campaign's 10 and the battle's 4 are one purse in the seat: 14. The buy for 9 below leaves
  // 5.
  EXPECT_EQ(gm->local_seat()->seat().economy.gold, 14);
  EXPECT_EQ(gm->local_seat()->seat().rows.racial_count(), 2);
  EXPECT_EQ(gm->local_seat()->seat().rows.racial[0], "neutral_2");
  EXPECT_EQ(gm->local_seat()->seat().rows.racial[1], "human_1");
  EXPECT_EQ(gm->seat_intent("buy", Dict{{"row", "racial"}, {"index", 0}}), "");
  EXPECT_EQ(gm->local_seat()->seat().economy.gold, 5);
  // There is no countdown to run out here, so the test begins the fight itself.
  GameManagerTestAccess::start_combat_phase(*gm);
  QCoreApplication::processEvents();
  ASSERT_EQ(gm->current_phase(), MatchPhase::COMBAT);
  // The campaign is brought in line when the fight begins, not at the purchase. It then holds 14 -
  // 9 = 5, the same gold as the seat.
  EXPECT_EQ(campaign.gold, 5) << "the 9 spent leave the campaign's 10";
  EXPECT_GE(campaign.saves, 1);
  // The fight leaves both boards standing: the tavern opens again.
  gm->end_combat_phase();
  QCoreApplication::processEvents();
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  // The round's 2 are added to the 5 left over; the battle's 4 are paid once, at the start.
  EXPECT_EQ(gm->local_seat()->seat().economy.gold, 5 + 2);
  EXPECT_EQ(gm->match_round(), 2);
  // The last round: the player's scout falls and the enemy stands, a loss.
  GameManagerTestAccess::start_combat_phase(*gm);
  QCoreApplication::processEvents();
  ASSERT_EQ(gm->current_phase(), MatchPhase::COMBAT);
  // The fake screen fights nothing, so the fall is written straight into the seat. The manager
  // hands its model out as const, hence the cast. The end of the combat reads the 0 health and
  // takes the card for fallen.
  MatchModelTestAccess::seat(*const_cast<MatchModel*>(gm->match_model()), 0).board.front().health = 0;
  gm->end_combat_phase();
  QCoreApplication::processEvents();
  ASSERT_EQ(results, std::vector<bool>{false});
  ASSERT_EQ(campaign.effects.size(), 1u);
  EXPECT_EQ(campaign.effects[0], (Dict{{"set", Dict{{"lost_scout", true}}}}));
  ASSERT_TRUE(gm->story_report().has_value());
  EXPECT_FALSE(gm->story_report()->won);
  EXPECT_EQ(gm->story_report()->fallen, std::vector<std::string>{"neutral_1"});
  // Once the battle is over each objective must be decided one way or the other.
  for (const ObjectiveLine& line : gm->story_report()->lines) EXPECT_NE(line.state, "pending") << line.text;
  Q_EMIT bus->match_ended();
  gm->register_game_board(nullptr);
  gm->set_story_campaign(nullptr);
}

TEST_F(GameManagerTest, TheDuelsModelIsTheMatchsAndTheBotPlaysItsSeatWithoutAScreen) {
  use_rules(Dict{{"starting_gold", 9}});
  gm->start_game(duel());
  const MatchModel* model = gm->match_model();
  ASSERT_NE(model, nullptr);
  auto* bot = qobject_cast<AIController*>(gm->ai_controller());
  ASSERT_NE(bot, nullptr);
  ASSERT_NE(bot->seat_port(), nullptr);
  EXPECT_EQ(bot->seat_port()->seat(), GameManager::DUEL_BOT_SEAT);
  EXPECT_EQ(model->seat(0).hero.hero_id, "knight");
  EXPECT_EQ(model->seat(1).hero.hero_id, "witch");
  EXPECT_EQ(model->seat(1).faction, "undeads");

  gm->force_end_buy_phase();
  // The bot may still be buying when the turn ends, and the fight waits for it. The loop steps the
  // frames one by one up to the wait limit and one more, and stops as soon as the phase changes.
  for (int i = 0; i <= GameManager::BOT_FINISH_WAIT_FRAMES && gm->current_phase() == MatchPhase::BUY; ++i)
    frames.step();
  ASSERT_EQ(gm->current_phase(), MatchPhase::COMBAT);
  const SeatState& seat = model->seat(GameManager::DUEL_BOT_SEAT);
  ASSERT_GE(seat.stats.units_bought, 1) << "the bot bought nothing";
  // The bot's commands, then the buy phase's end: the player's turn, then the bot's.
  const std::vector<Command>& log = model->log();
  ASSERT_GE(log.size(), 2u);
  // The last two entries are the two ends of turn, checked below, and everything before them must
  // be the bot's. The bound is written as i + 2 < size so that the unsigned size is not subtracted
  // from.
  for (size_t i = 0; i + 2 < log.size(); ++i) EXPECT_EQ(log[i].seat, GameManager::DUEL_BOT_SEAT) << command_name(log[i].kind);
  EXPECT_EQ(log[log.size() - 2].kind, CommandKind::END_TURN);
  EXPECT_EQ(log[log.size() - 2].seat, LocalSeat::SEAT);
  EXPECT_EQ(log.back().kind, CommandKind::END_TURN);
  EXPECT_EQ(log.back().seat, GameManager::DUEL_BOT_SEAT);
  // The bot keeps its own record of gold and board; it must agree with the seat its commands
  // changed.
  EXPECT_EQ(bot->gold(), seat.economy.gold);
  EXPECT_EQ(bot->board().size(), seat.board.size());
  // A copy of the ids, because the seat itself goes on into the next round and is compared with
  // this list there.
  const std::vector<std::string> bought = seat.board_ids();

  gm->end_combat_phase();
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_EQ(model->state().round, 2);
  EXPECT_EQ(model->state().phase, MatchPhase::BUY);
  EXPECT_EQ(model->seat(1).board_ids(), bought) << "no fight on a screen: the seat keeps its board";
  EXPECT_EQ(bot->gold(), model->seat(1).economy.gold) << "the record takes the next round's values";
  Q_EMIT bus->match_ended();
  EXPECT_EQ(gm->match_model(), nullptr);

  // Without the bots' service the duel still has its model, but the second seat has no controller.
  // No frames are stepped this time: nobody is waited for, and the round must still close.
  gm->set_duel_bots(nullptr);
  gm->start_game(duel());
  ASSERT_NE(gm->match_model(), nullptr);
  EXPECT_EQ(gm->ai_controller(), nullptr);
  gm->force_end_buy_phase();
  gm->end_combat_phase();
  EXPECT_EQ(gm->match_model()->state().round, 2) << "the seat of nobody held the round";
  EXPECT_EQ(gm->match_model()->seat(1).stats.units_bought, 0);
}

TEST_F(GameManagerTest, DraftDecisionFollowsTheConfiguration) {
  struct Case {
    const char* name;
    std::string player_hero, enemy_hero, mode;
    // An unset value leaves the decision to the heroes and the mode; true or false overrides both.
    // For example, a knight with no enemy hero drafts in "1v1" but goes straight to buying in
    // "battle_royale", while false skips the draft even with no heroes at all.
    std::optional<bool> draft_in_game;
    int expected_phase;
  };
  const std::vector<Case> cases = {
      {"no player hero", "", "witch", "1v1", std::nullopt, DRAFT},
      {"both heroes", "knight", "witch", "1v1", std::nullopt, BUY},
      {"duel without enemy hero", "knight", "", "1v1", std::nullopt, DRAFT},
      {"royale without enemy hero", "knight", "", "battle_royale", std::nullopt, BUY},
      {"draft forced off", "", "", "1v1", false, BUY},
      {"draft forced on", "knight", "witch", "1v1", true, DRAFT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatchConfig config = duel(c.player_hero, c.enemy_hero);
    config.mode = c.mode;
    config.draft_in_game = c.draft_in_game;
    // The fixture's list would still hold the previous row's phases, and its last entry could pass
    // for this row's.
    phases.clear();
    gm->start_game(config);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), c.expected_phase);
    EXPECT_EQ(phase_value(gm->current_phase()), c.expected_phase);
    Q_EMIT bus->match_ended();
  }
}

TEST_F(GameManagerTest, HeroDraftPicksLeadToTheBuyPhase) {
  gm->start_game(duel("", ""));
  ASSERT_EQ(gm->current_phase(), MatchPhase::HERO_SELECT);
  EXPECT_TRUE(gm->picked_heroes().empty());
  EXPECT_FALSE(gm->phase_timer()->is_running());
  // What the draft popup does: record both picks (twice and blank are ignored), then the buy phase.
  gm->record_picked_hero(" knight ");
  gm->record_picked_hero("knight");
  gm->record_picked_hero("  ");
  // Recording a pick and seating the hero are two calls: the first fills the list of picks, the
  // second gives the side its hero. The buy phase follows after both sides have both.
  hero_manager->select_hero(true, hero("knight"));
  gm->record_picked_hero("witch");
  hero_manager->select_hero(false, hero("witch"));
  gm->start_buy_phase();
  EXPECT_EQ(gm->picked_heroes(), (std::vector<std::string>{"knight", "witch"}));
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_TRUE(gm->phase_timer()->is_running());
}

TEST_F(GameManagerTest, EmptyHeroFileIsLoggedAndTheDraftPoolIsEmpty) {
  QTemporaryDir empty_content;
  // The content directory is shared by the whole program. It points to an empty directory just for
  // the start of this match and is set back right after, so that later tests find the real
  // content.
  Paths::set_content(empty_content.path().toStdString());
  HeroDatabase none;
  gm->set_hero_database(&none);
  // The capture must exist before the match starts, since the error is logged while the draft pool
  // is being built.
  LogCapture log;
  gm->start_game(duel("", ""));
  Paths::set_content(QUORVAL_CONTENT);
  EXPECT_TRUE(log.contains(LogLevel::Error, GameManager::EMPTY_HEROES_ERROR));
  EXPECT_EQ(hero_manager->pool_size(), 0u);
  EXPECT_EQ(gm->current_phase(), MatchPhase::HERO_SELECT);
}

TEST_F(GameManagerTest, BuyPhaseIsAnnouncedBeforeTheRoundIncome) {
  std::vector<int> gold_at_announcement;
  // The lambda runs inside the announcement itself, so it sees the gold as it was at that moment:
  // 0. The 5 gold is there by the time start_game returns, which fixes the order of the two.
  QObject::connect(bus.get(), &EventBus::phase_changed, [&](int p) {
    if (p == BUY) gold_at_announcement.push_back(player->gold());
  });
  gm->start_game(duel());
  ASSERT_EQ(gold_at_announcement.size(), 1u);
  EXPECT_EQ(gold_at_announcement[0], 0);
  EXPECT_EQ(player->gold(), 5);
}

TEST_F(GameManagerTest, TimerExpiryStartsTheFightOnTheManualClock) {
  gm->start_game(duel());
  // 29.5 of the 30 seconds pass, then 0.6 more make 30.1. Moving the clock does nothing by itself;
  // the timer notices the time at the next frame step, so the two calls go together.
  clock.advance(29.5);
  frames.step();
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  LogCapture log;
  clock.advance(0.6);
  frames.step();
  EXPECT_EQ(gm->current_phase(), MatchPhase::COMBAT);
  EXPECT_EQ(combats, 1);
  EXPECT_TRUE(log.contains(LogLevel::Warning, GameManager::NO_BOARD_WARNING));
  EXPECT_FALSE(gm->phase_timer()->is_running());
  // Expiry does not count as the player's End Turn.
  EXPECT_FALSE(gm->has_local_player_ended_turn());
}

TEST_F(GameManagerTest, PausedTimerDoesNotCountTheHeldTime) {
  gm->start_game(duel());
  clock.advance(10.0);
  // 10 seconds are used up before the pause, leaving 20. The 100 held seconds would be far more
  // than enough to end the phase if they counted.
  gm->phase_timer()->pause("tutorial");
  clock.advance(100.0);
  frames.step();
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_DOUBLE_EQ(gm->phase_timer()->time_left(), 20.0);
  // The hold is released under the name it was taken with. After it exactly the remaining 20
  // seconds are played.
  gm->phase_timer()->release("tutorial");
  clock.advance(20.0);
  frames.step();
  EXPECT_EQ(gm->current_phase(), MatchPhase::COMBAT);
}

TEST_F(GameManagerTest, EndTurnStartsOneFightWithTheBoardsCards) {
  gm_test::FakeScreen screen;
  QObject a, b, c;
  // Two cards against one, so that swapped sides would show: the fight must report the pair 2 and
  // 1.
  screen.players = {&a, &b};
  screen.enemies = {&c};
  gm->register_game_board(&screen);
  gm->start_game(duel());
  gm->force_end_buy_phase();
  // The second End Turn comes when the fight has already begun and must not begin another.
  gm->force_end_buy_phase();
  EXPECT_EQ(combats, 1);
  ASSERT_EQ(combat_sizes.size(), 1u);
  EXPECT_EQ(combat_sizes[0], (std::pair<int, int>{2, 1}));
  EXPECT_EQ(gm->current_phase(), MatchPhase::COMBAT);
  EXPECT_GE(screen.death_calls, 1);
  EXPECT_TRUE(gm->has_local_player_ended_turn());
}

TEST_F(GameManagerTest, EffectHoldDelaysTheFightAndSwallowsASecondStart) {
  gm_test::FakeScreen screen;
  gm->register_game_board(&screen);
  // The buy phase ends once in the seats: one end of turn each.
  auto turns_ended = [this] {
    // An end of turn is counted in both seats together, so one finished buy phase gives 2. Without
    // a model the count is 0.
    int ended = 0;
    if (const MatchModel* model = gm->match_model())
      for (const Command& c : model->log()) ended += c.kind == CommandKind::END_TURN;
    return ended;
  };
  // Effects still playing hold the fight back for half a second. It is set before the match so
  // that the first fight already meets it.
  fx_hold = 0.5;
  gm->start_game(duel());
  expire_buy_timer();  // the timer starts the combat: the hold begins
  EXPECT_TRUE(GameManagerTestAccess::is_combat_starting(*gm));
  EXPECT_TRUE(screen.blocked);
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  gm->force_end_buy_phase();  // a late End Turn during the hold
  EXPECT_EQ(turns_ended(), 2);
  // 0.3 seconds are short of the 0.5 and the fight still waits; the next 0.3 make 0.6 and it
  // starts. The screen stays blocked for the same stretch.
  clock.advance(0.3);
  frames.step();
  EXPECT_EQ(combats, 0);
  clock.advance(0.3);
  frames.step();
  EXPECT_EQ(combats, 1);
  EXPECT_FALSE(screen.blocked);
  EXPECT_FALSE(GameManagerTestAccess::is_combat_starting(*gm));
  EXPECT_EQ(gm->current_phase(), MatchPhase::COMBAT);
}

TEST_F(GameManagerTest, EffectHoldGivesUpWhenTheScreenChanged) {
  // The screen is on the heap so that the test can destroy it in the middle of the hold, as a real
  // screen may go.
  auto first = std::make_unique<gm_test::FakeScreen>();
  gm->register_game_board(first.get());
  fx_hold = 0.5;
  gm->start_game(duel());
  gm->force_end_buy_phase();
  first.reset();  // the screen went away during the hold
  gm->register_game_board(nullptr);
  // One second is twice the hold. The fight is missing because its screen is gone, not because the
  // time has yet to pass.
  clock.advance(1.0);
  frames.step(2);
  EXPECT_EQ(combats, 0);
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
}

TEST_F(GameManagerTest, FatigueFromTheTwentiethFight) {
  struct Case {
    int finished_round;
    int fatigue;
  };
  // Fatigue starts with fight 20 at 3 and grows by 3 a round: 19 gives 0, 20 gives 3, 21 gives 6.
  // The first row is the last round without it.
  for (const Case c : {Case{19, 0}, Case{20, 3}, Case{21, 6}}) {
    SCOPED_TRACE(c.finished_round);
    gm->start_game(duel());
    reach_round(c.finished_round);
    // All the starting values are read after the earlier rounds are behind, so the differences
    // below belong to this one round.
    const int player_hp = player->current_hp();
    const int enemy_hp = hero_manager->enemy_health();
    const int blood = player->tally_value("blood");
    const int enemy_blood = gm->ai_controller()->tally().get("blood");
    const int settled_before = settlements(*gm->match_model());
    notices.clear();
    gm->end_combat_phase();
    EXPECT_EQ(gm->match_round(), c.finished_round + 1) << "the next round opened";
    EXPECT_EQ(player->current_hp(), player_hp - c.fatigue);
    EXPECT_EQ(hero_manager->enemy_health(), enemy_hp - c.fatigue);
    // Hit points lost to fatigue are also counted in the "blood" tally, on both sides.
    EXPECT_EQ(player->tally_value("blood"), blood + c.fatigue);
    EXPECT_EQ(gm->ai_controller()->tally().get("blood"), enemy_blood + c.fatigue);
    EXPECT_EQ(noticed("ui.match.fatigue"), c.fatigue > 0);
    EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
    EXPECT_TRUE(results.empty());
    // The fatigue is the round's settlement on the model: the seats hold
    // what the screen shows, and the log's settlement carries it.
    const MatchModel* model = gm->match_model();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->seat(LocalSeat::SEAT).hero.hp, player->current_hp());
    EXPECT_EQ(model->seat(GameManager::DUEL_BOT_SEAT).hero.hp, hero_manager->enemy_health());
    EXPECT_EQ(model->seat(LocalSeat::SEAT).economy.tally.get("blood"), blood + c.fatigue);
    EXPECT_EQ(model->seat(GameManager::DUEL_BOT_SEAT).economy.tally.get("blood"), enemy_blood + c.fatigue);
    EXPECT_EQ(settlements(*model), settled_before + 1) << "one settlement for the round";
    // The settlement states its fatigue even when it is 0, as in round 19; the fallback of -1
    // would show a record without the field.
    EXPECT_EQ(dict_int(last_settlement(*model), "fatigue", -1), c.fatigue);
    Q_EMIT bus->match_ended();
  }
}

TEST_F(GameManagerTest, RoundLimitDecidesByHitPointsWithATieLost) {
  struct Case {
    int player_hp, enemy_hp;
    bool won;
  };
  // Fatigue is moved to round 50, out of reach of a match of 3 rounds. It would otherwise be able
  // to change the hit points that the limit compares.
  use_rules(Dict{{"max_match_rounds", 3}, {"fatigue_from_round", 50}});
  // 20 against 20 is the tie and counts as a loss; one point more, 21 against 20, wins.
  for (const Case c : {Case{20, 20, false}, Case{21, 20, true}, Case{5, 20, false}}) {
    SCOPED_TRACE(c.player_hp);
    LogCapture quiet;
    gm->start_game(duel());
    reach_round(3);
    // The hit points are set in the player's view, in the hero manager and in the model's seats.
    // The screen's side and the model must agree before the round is closed, because the
    // settlement works from the seats.
    show_seat(*player, [&](OwnSeatView& s) { s.hero.hp = c.player_hp; });
    hero_manager->move_enemy_health(c.enemy_hp);
    // The model's seats stand at these hit points: its settlement decides the limit.
    ASSERT_TRUE(gm->match_model());
    MatchModel& arranged = const_cast<MatchModel&>(*gm->match_model());
    MatchModelTestAccess::seat(arranged, LocalSeat::SEAT).hero.hp = c.player_hp;
    MatchModelTestAccess::seat(arranged, GameManager::DUEL_BOT_SEAT).hero.hp = c.enemy_hp;
    // What the earlier rounds recorded is dropped, so the list must hold this decision and nothing
    // else.
    results.clear();
    gm->end_combat_phase();
    EXPECT_EQ(results, std::vector<bool>{c.won});
    EXPECT_FALSE(gm->match_active());
    EXPECT_TRUE(GameManagerTestAccess::round_limit_reached(*gm));
    EXPECT_TRUE(gm->match_model()->game_over());
    EXPECT_EQ(gm->match_model()->seat(LocalSeat::SEAT).placement, c.won ? 1 : 2);
    EXPECT_TRUE(noticed("ui.online.round_limit"));
    // Game over leaves the phase where it was until the match ends.
    EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
    EXPECT_FALSE(gm->phase_timer()->is_running());
    Q_EMIT bus->match_ended();
  }
}

// The match plays by the rules it opened with: a rules file changed later
// moves neither its round limit nor its fatigue.
TEST_F(GameManagerTest, TheRoundLimitAndFatigueAreTheMatchsOwnRules) {
  use_rules(Dict{{"max_match_rounds", 3}, {"fatigue_from_round", 50}});
  LogCapture quiet;
  gm->start_game(duel());
  ASSERT_NE(gm->match_model(), nullptr);
  // These rules would turn both checks around: no round limit at all, and a fatigue with a step of
  // 9 from the first round. They come after the start, so the running match must not take them up.
  use_rules(Dict{{"max_match_rounds", 0}, {"fatigue_from_round", 1}, {"fatigue_step", 9}});
  reach_round(3);
  results.clear();
  gm->end_combat_phase();
  EXPECT_TRUE(GameManagerTestAccess::round_limit_reached(*gm));
  EXPECT_EQ(results.size(), 1u) << "the limit of 3 rounds ended the match";
  EXPECT_FALSE(noticed("ui.match.fatigue")) << "no fatigue before round 50";
  Q_EMIT bus->match_ended();
}

TEST_F(GameManagerTest, NoRoundLimitWhenItIsZero) {
  // Fatigue is put off to round 500 as well, or it would end the match long before round 130 and
  // the missing limit would not be tested.
  use_rules(Dict{{"max_match_rounds", 0}, {"fatigue_from_round", 500}});
  LogCapture quiet;
  gm->start_game(duel());
  reach_round(130);
  gm->end_combat_phase();
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(GameManagerTestAccess::round_limit_reached(*gm));
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
}

TEST_F(GameManagerTest, LethalFatigueEndsTheMatchOnceAndFirstForThePlayer) {
  // The limit is set to 20, the round in which fatigue begins, so both could end the match at
  // once. The fatal fatigue must come first, which is why no round-limit notice is expected.
  use_rules(Dict{{"max_match_rounds", 20}});
  struct Case {
    const char* name;
    int player_hp, enemy_hp;
    bool won;
    int enemy_hp_after;
  };
  // With a fatigue of 3 both sides at 2 would fall. The player is dealt with first, the match ends
  // there and the enemy keeps its 2. In the second row the player survives with 40, and the
  // enemy's 2 stop at 0 rather than going below.
  const std::vector<Case> cases = {
      {"player falls first, enemy untouched", 2, 2, false, 2},
      {"only the enemy falls", 40, 2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture quiet;
    gm->start_game(duel());
    reach_round(20);
    show_seat(*player, [&](OwnSeatView& s) { s.hero.hp = c.player_hp; });
    hero_manager->move_enemy_health(c.enemy_hp);
    // No fight is fought here: the seats stand at these hit points as the round closes.
    ASSERT_TRUE(gm->match_model());
    MatchModel& arranged = const_cast<MatchModel&>(*gm->match_model());
    MatchModelTestAccess::seat(arranged, LocalSeat::SEAT).hero.hp = c.player_hp;
    MatchModelTestAccess::seat(arranged, GameManager::DUEL_BOT_SEAT).hero.hp = c.enemy_hp;
    const int settled_before = settlements(arranged);
    results.clear();
    notices.clear();
    gm->end_combat_phase();
    EXPECT_EQ(results, std::vector<bool>{c.won});
    EXPECT_EQ(hero_manager->enemy_health(), c.enemy_hp_after);
    EXPECT_FALSE(noticed("ui.online.round_limit"));
    EXPECT_FALSE(gm->match_active());
    const MatchModel* model = gm->match_model();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->seat(LocalSeat::SEAT).alive, c.won);
    EXPECT_EQ(model->seat(LocalSeat::SEAT).hero.hp, player->current_hp());
    EXPECT_EQ(model->seat(GameManager::DUEL_BOT_SEAT).hero.hp, c.enemy_hp_after);
    EXPECT_TRUE(model->game_over());
    // The end of the match must not close the round again: one settlement is added, even though
    // the same round both settles and decides.
    EXPECT_EQ(settlements(*model), settled_before + 1) << "the game over settles the round no second time";
    Q_EMIT bus->match_ended();
  }
}

TEST_F(GameManagerTest, OfflineRoyaleWaitsForItsRoundBeforeTheFight) {
  royale = true;
  royale_awaiting = true;
  // The enemy hero is left blank, which in a royale does not lead to a draft, so the match opens
  // in the buy phase.
  MatchConfig config = duel("knight", "");
  config.mode = "battle_royale";
  gm->start_game(config);
  EXPECT_EQ(royale_setups, 1);
  EXPECT_EQ(gm->ai_controller(), nullptr);
  EXPECT_EQ(gm->match_model(), nullptr) << "the royale's model is the royale's";
  // An early buy phase while the other fights run has no countdown.
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_FALSE(gm->phase_timer()->is_running());
  EXPECT_EQ(gm->buy_wait_text(), "Fights 1/3");
  // End Turn is accepted while the other fights still run, but it brings a notice instead of a
  // fight, and the player may take it back.
  gm->force_end_buy_phase();
  EXPECT_TRUE(noticed("ui.royale.wait_fights"));
  EXPECT_EQ(combats, 0);
  EXPECT_TRUE(gm->can_resume_buy_turn());
  gm->player_resume_buy_turn();
  EXPECT_FALSE(gm->has_local_player_ended_turn());
  // The turn is ended again, so that the royale's report finds a player who has finished. The
  // report then starts the fight with no clock or frame step in between.
  gm->force_end_buy_phase();
  // The royale reports the round ready: the combat starts at once.
  royale_awaiting = false;
  gm->on_royale_round_ready();
  EXPECT_EQ(combats, 1);
  EXPECT_GE(royale_buys, 1);
  EXPECT_GE(royale_prepares, 1);
  EXPECT_EQ(gm->buy_wait_text(), "");
  // After the fight the royale answers false: an early buy phase follows.
  royale_finishes_round = false;
  royale_awaiting = true;
  // The royale's round is still open after this fight, so the next buy phase is again an early one
  // and has no countdown.
  gm->end_combat_phase();
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_FALSE(gm->phase_timer()->is_running());
}

TEST_F(GameManagerTest, OnlineMatchSendsEndTurnAndWaitsForTheServer) {
  MatchConfig config = duel();
  config.online_server = true;
  config.mode = "online_1v1";
  gm->start_game(config);
  EXPECT_EQ(gm->current_mode(), GameManager::GameMode::MULTIPLAYER);
  EXPECT_EQ(gm->ai_controller(), nullptr);
  EXPECT_TRUE(history.recording.empty());
  gm->force_end_buy_phase();
  // End Turn goes out as an intent and changes no phase here: the fight is the server's to start.
  // Taking the turn back is sent as an intent in the same way.
  EXPECT_EQ(intents, std::vector<std::string>{"end_turn"});
  EXPECT_TRUE(noticed("ui.online.waiting_opponent"));
  EXPECT_EQ(combats, 0);
  EXPECT_TRUE(gm->can_resume_buy_turn());
  gm->player_resume_buy_turn();
  EXPECT_EQ(intents.back(), "undo_end_turn");
}

}  // namespace

TEST_F(GameManagerTest, TheMatchSeedDecidesTheHeroShuffleThePoolDrawsAndTheBot) {
  ShopController shop(bus.get(), player.get(), &frames);
  shop.set_card_database(&cards);
  gm->wire_shop(&shop);
  // Writes down what the seed should decide, as one string: the seed, the hero pool in its order,
  // one number from the bot's generator and the local seat's two rows. The number is drawn at the
  // same point of every run, so drawing it does not disturb the comparison.
  auto run = [&](int64_t seed) {
    MatchConfig c = duel();
    c.match_seed = seed;
    gm->start_game(c);
    std::string trace = std::to_string(gm->match_seed());
    for (const HeroData& h : hero_manager->pool()) trace += " " + h.id;
    trace += " bot " + std::to_string(gm->ai_controller()->rng.next_u32());
    // The seat's rows are drawn from the match's own streams.
    const MatchModel* model = gm->match_model();
    if (!model) return trace + " no model";
    for (const std::vector<std::string>* row : {&model->seat(0).rows.racial, &model->seat(0).rows.general})
      for (const std::string& id : *row) trace += " " + (id.empty() ? std::string("-") : id);
    return trace;
  };
  // The same seed must repeat the whole string and another seed must change it. The last check
  // finds "4242 " at position 0; the blank belongs to it, so that a longer number beginning with
  // the same digits does not pass.
  const std::string first = run(4242);
  EXPECT_EQ(run(4242), first);
  EXPECT_NE(run(4343), first);
  EXPECT_EQ(first.rfind("4242 ", 0), 0u);
}
