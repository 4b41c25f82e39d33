// The offline battle royale in the program: the start window starts it with
// a seat count, every round the player's live fight is fought on the match
// screen against the round's opponent while the other pairs fight headless,
// the live fight's record replays what was fought, the player's hit points
// follow the seat, and a side fight of the round is watched from the fights
// panel and the board comes back as it was.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "../services/match/model_seat_access.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_state.h"
#include "model/data/i18n_manager.h"
#include "model/match/match_model.h"
#include "model/royale/offline_royale.h"
#include "model/royale/royale_names.h"
#include "program/program.h"
#include "services/match/event_bus.h"
#include "model/data/faction_database.h"
#include "screens/shell/scene_manager.h"
#include "services/replay/replay_controller.h"
#include "screens/replay/replay_controls_ui.h"
#include "screens/profile/profile_ui.h"
#include "services/app/profile_history.h"
#include "model/replay/replay_format.h"
#include "program/wiring_replays.h"
#include "program_fixture.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/round_banner.h"
#include "screens/table/royale_fight_viewer.h"
#include "screens/table/royale_fights_panel.h"
#include "screens/table/royale_on_screen.h"
#include "screens/table/tavern_tool.h"
#include "services/app/clock.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/local_seat.h"
#include "services/match/match_stats.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"
#include "model/data/compiled_skill.h"

namespace {

// Photographs for a person to look at, when QUORVAL_SHOT_DIR names a folder.
void save_shot(QWidget& window, const std::string& name) {
  const QByteArray dir = qgetenv("QUORVAL_SHOT_DIR");
  if (dir.isEmpty()) return;
  window.grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
}

class ProgramRoyale : public ProgramFixture {
 protected:
  ProgramRoyale() : ProgramFixture(0.0) {}
  void SetUp() override {
    Program::Options options;
    options.threaded_bots = false;
    start_program(options, 777);
    CombatController* driver = program->match().driver();
    QObject::connect(driver, &CombatController::combat_opened,
                     [this](const std::vector<Dict>& events) { live = events; });
    QObject::connect(driver, &CombatController::action_applied, [this](const Dict&, const std::vector<Dict>& events) {
      live.insert(live.end(), events.begin(), events.end());
    });
  }
  GameManager& gm() { return *program->match().match(); }
  void save_shot(const std::string& name) { ::save_shot(program->window(), name); }
  OfflineRoyale* royale() { return program->royale().royale(); }
  // The player's hero at one hit point, so the live fight's first wound is its fall.
  void wounded_to_one() {
    ASSERT_TRUE(royale());
    MatchModelTestAccess::seat(const_cast<MatchModel&>(royale()->model()), OfflineRoyale::PLAYER_SEAT).hero.hp = 1;
  }
  GameBoard* board() { return qobject_cast<GameBoard*>(program->scenes().current_scene()); }

  // A match seed replays the royale's draws (0: the start window's random one).
  GameBoard* start_from_window(int seats, int match_seed = 0) {
    MainMenuUI* start = main_menu(*program);
    EXPECT_TRUE(start);
    if (!start) return nullptr;
    choose_play(start, "sp_br");
    start->hero()->set_seats("sp_br", seats);
    if (match_seed != 0) {
      program->scenes().start_game(Dict{{"mode", "battle_royale"},
                                        {"player_faction", start->hero()->choice().faction_id()},
                                        {"ai_difficulty", "normal"},
                                        {"player_count", seats},
                                        {"match_seed", match_seed}});
    } else {
      press_play(start);
    }
    step(10);
    GameBoard* b = board();
    EXPECT_TRUE(b);
    // A royale given no hero drafts one on the board; the set-up form draws
    // the player's own. The bots' heroes come from the model.
    auto* draft = b ? qobject_cast<HeroDraftPopup*>(b->hero_draft_popup.data()) : nullptr;
    if (draft && draft->isVisible()) draft->pick_random();
    for (int f = 0; f < 600 && gm().current_phase() != MatchPhase::BUY; ++f) step();
    return b;
  }
  // The player ends the turn; the live fight is played with the first legal
  // actions, to the next buy phase or the end of the match.
  // at_fight: called once as the live fight is under way.
  void play_round(const std::string& fight_shot = "", std::function<void()> at_fight = nullptr) {
    const int round = royale()->round_index();
    bool shot = fight_shot.empty();
    int fight_frames = 0;
    QWidget* end_turn = board()->findChild<QWidget*>("EndTurnButton");
    ASSERT_TRUE(end_turn);
    QTest::mouseClick(end_turn, Qt::LeftButton);
    CombatController* driver = program->match().driver();
    for (int f = 0; f < 60 * 240; ++f) {
      if (!gm().match_active()) return;
      if (gm().current_phase() == MatchPhase::BUY && royale()->round_index() > round &&
          !royale()->awaiting_round_end())
        return;
      if (at_fight && driver->is_combat_active()) {
        at_fight();
        at_fight = nullptr;
      }
      // A moment into the fight, once its first blows are shown.
      if (!shot && driver->is_combat_active() && ++fight_frames > 20) {
        save_shot(fight_shot);
        shot = true;
      }
      if (driver->is_combat_active() && driver->is_local_turn() && driver->action_timer_running() &&
          !driver->is_presenting())
        if (auto action = CombatPolicy::first_legal_action(*driver->get_state())) driver->submit_action(*action);
      step();
    }
    FAIL() << "round " << round << " never ended";
  }

  std::vector<Dict> live;
};

}  // namespace

TEST_F(ProgramRoyale, TenSeatsFromThePlayBlockPlayRoundsWhoseLiveFightsReplayFromTheirRecords) {
  GameBoard* b = start_from_window(10);
  ASSERT_TRUE(b);
  ASSERT_TRUE(royale());
  EXPECT_EQ(royale()->lobby_size(), 10);
  EXPECT_FALSE(royale()->model().state().pool.empty());
  ASSERT_EQ(gm().current_phase(), MatchPhase::BUY);
  // The rail lists every seat; the enemy zone holds the opponent of the round.
  EXPECT_EQ(b->roster()->findChildren<QWidget*>("RosterEntry").size() >= 1, true);
  EXPECT_EQ(royale()->get_standings().size(), 10u);

  int focus_checked = 0;
  for (int r = 0; r < 2 && gm().match_active(); ++r) {
    SCOPED_TRACE(r);
    const size_t log_before = royale()->fight_log().size();
    live.clear();
    play_round();
    if (!royale()) break;
    // The round's focus record: its fingerprint is the live fight's own.
    const std::vector<Dict>& log = royale()->fight_log();
    for (size_t i = log_before; i < log.size(); ++i) {
      if (!dict_bool(log[i], "is_focus", false)) continue;
      EXPECT_EQ(dict_str(log[i], "event_fingerprint"), RoyaleFightSim::fingerprint_events(live));
      ++focus_checked;
    }
    // The screen's player stands at the seat's hit points (fatigue included).
    if (gm().match_active()) {
      EXPECT_EQ(program->match().player()->current_hp(), royale()->model().seat(OfflineRoyale::PLAYER_SEAT).hero.hp);
    }
  }
  EXPECT_GE(focus_checked, 2);
}

// The round banner of a royale names the royale's round and the seat the
// player meets next, as the royale has drawn them.
TEST_F(ProgramRoyale, TheRoundBannerNamesTheRoyalesRoundAndTheOpponentOfTheRound) {
  GameBoard* b = start_from_window(6);
  ASSERT_TRUE(b && royale());
  auto banner_shows = [&](const std::string& where) {
    auto* banner = b->findChild<RoundBanner*>("RoundBanner");
    ASSERT_TRUE(banner) << where;
    const QString next = banner->next_label()->text();
    const QString opponent = QString::fromStdString(royale()->opponent_display_name()).toUpper();
    EXPECT_TRUE(next.contains(opponent)) << where << ": " << next.toStdString() << " names not " << opponent.toStdString();
    EXPECT_TRUE(banner->round_label()->text().contains(QString::number(royale()->round_index() + 1)))
        << where << ": " << banner->round_label()->text().toStdString();
  };
  banner_shows("the first buy phase");
  play_round();
  if (gm().match_active() && gm().current_phase() == MatchPhase::BUY) banner_shows("the second buy phase");
}

// In Russian the banner names the opponent as the rail does: the bot's
// translated name, never the English one.
TEST_F(ProgramRoyale, InRussianTheRoundBannerNamesTheOpponentAsTheRailDoes) {
  I18nManager* i18n = program->content().i18n();
  ASSERT_TRUE(i18n);
  i18n->switch_language("ru", false);
  step(2);
  GameBoard* b = start_from_window(10);
  ASSERT_TRUE(b && royale());
  auto* banner = b->findChild<RoundBanner*>("RoundBanner");
  ASSERT_TRUE(banner);
  const std::string raw = royale()->opponent_display_name();
  const QString translated = QString::fromStdString(RoyaleNames::localized(raw, i18n));
  ASSERT_NE(translated.toStdString(), raw) << "the bot's name has no Russian text to compare with";
  EXPECT_TRUE(banner->next_label()->text().contains(translated.toUpper())) << banner->next_label()->text().toStdString();
  bool on_rail = false;
  for (RosterEntry* entry : b->roster()->findChildren<RosterEntry*>())
    on_rail |= entry->id == royale()->current_opponent_id() && entry->full_name == translated;
  EXPECT_TRUE(on_rail) << "the rail names the opponent otherwise";
  // A name is cut only where its row has no room for it at the smallest size tried.
  step(5);
  for (RosterEntry* entry : b->roster()->findChildren<RosterEntry*>()) {
    if (!entry->isVisible() || entry->name->text() == entry->full_name) continue;
    QFont smallest = entry->name->font();
    smallest.setPixelSize((entry->compact ? 11 : 12) - 3);
    EXPECT_GT(QFontMetrics(smallest).horizontalAdvance(entry->full_name), entry->name->width())
        << entry->full_name.toStdString() << " shown as " << entry->name->text().toStdString();
  }
  if (const QString shots = qEnvironmentVariable("QUORVAL_SHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    program->shown_window().grab().save(shots + "/royale_roster_ru.png");
  }
}

TEST_F(ProgramRoyale, ASideFightIsWatchedFromTheFightsPanelAndTheBoardComesBack) {
  GameBoard* b = start_from_window(6);
  ASSERT_TRUE(b);
  ASSERT_EQ(gm().current_phase(), MatchPhase::BUY);
  play_round();
  ASSERT_TRUE(gm().match_active());
  ASSERT_EQ(gm().current_phase(), MatchPhase::BUY);
  step(90);  // the opponent's think delay: its turn is over
  const std::vector<Dict> player_before = RoyaleFightViewer::capture_zone(b->player_zone);
  const std::vector<Dict> enemy_before = RoyaleFightViewer::capture_zone(b->enemy_zone);
  const int enemy_hp = program->match().heroes()->enemy_health();

  RoyaleFightsPanel* panel = program->royale().fights_panel();
  ASSERT_TRUE(panel);
  // The rail has grown by the first round's results; the button stays below it.
  auto* rail = b->findChild<QWidget*>("OpponentRosterBar");
  ASSERT_TRUE(rail && rail->isVisible());
  EXPECT_GT(panel->opener()->y(), rail->mapTo(b, QPoint(0, rail->height())).y() - 1)
      << "the button lies over the rail's rows";
  QTest::mouseClick(panel->opener(), Qt::LeftButton);
  ASSERT_TRUE(panel->isVisible());
  // Last round's fights: a side fight (not the player's) from side A.
  QTest::mouseClick(panel->findChild<QPushButton*>("PrevRound"), Qt::LeftButton);
  QPushButton* watch = nullptr;
  for (QWidget* row : panel->findChildren<QWidget*>("FightRow")) {
    auto* a = row->findChild<QPushButton*>("WatchA");
    if (a && a->isEnabled() && !watch) watch = a;
  }
  ASSERT_TRUE(watch);
  QTest::mouseClick(watch, Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  ASSERT_TRUE(program->royale().watching());
  EXPECT_TRUE(gm().phase_timer()->is_paused());
  step(120);
  // Back to the game: the panel's button stops the viewing.
  QTest::mouseClick(panel->opener(), Qt::LeftButton);
  QTest::mouseClick(panel->findChild<QPushButton*>("BackToGame"), Qt::LeftButton);
  EXPECT_FALSE(program->royale().watching());
  EXPECT_FALSE(gm().phase_timer()->is_paused());
  EXPECT_EQ(RoyaleFightViewer::capture_zone(b->player_zone), player_before);
  EXPECT_EQ(RoyaleFightViewer::capture_zone(b->enemy_zone), enemy_before);
  EXPECT_EQ(program->match().heroes()->enemy_health(), enemy_hp);

  // A fight the log does not hold is refused with a toast on the window.
  const QString not_ready = card_t(b, "ui.royale.fight_not_ready", "Fight not recorded yet");
  EXPECT_FALSE(program->royale().viewer()->watch_fight("no_such_fight", 0));
  bool warned = false;
  for (const QPointer<ToastHolder>& toast : program->notifications().active_toasts())
    if (toast && toast->label()->text() == not_ready) warned = true;
  EXPECT_TRUE(warned) << "no toast for " << not_ready.toStdString();
}

// The player's fall is decided at the round end: the results show the
// royale's place, and the bots' play-out ends with its finale on them.
TEST_F(ProgramRoyale, ThePlayersFallShowsTheRoyalePlaceAndThePlayOutsFinale) {
  program->window().resize(1280, 720);
  GameBoard* b = start_from_window(4);
  ASSERT_TRUE(b);
  ASSERT_EQ(gm().current_phase(), MatchPhase::BUY);
  // The hero goes into the live fight at one hit point and falls there; the
  // royale decides at its round end.
  wounded_to_one();
  play_round("", [&] {
    EXPECT_TRUE(gm().match_active()) << "the hero fell in the fight but the royale decides at its round end";
  });
  EXPECT_FALSE(gm().match_active());
  ASSERT_TRUE(royale());
  EXPECT_EQ(royale()->player_place(), 4);
  for (int f = 0; f < 60 * 60 && royale()->playout_running(); ++f) step();
  step(30);
  QLabel* numeral = b->findChild<QLabel*>("PlaceNumeral");
  ASSERT_TRUE(numeral);
  EXPECT_EQ(numeral->text(), "4");
  QLabel* finale = b->findChild<QLabel*>("Epilogue");
  ASSERT_TRUE(finale && finale->isVisible());
  EXPECT_TRUE(finale->text().contains(QString::fromStdString(dict_str(royale()->finale().to_dict(), "winner"))));
  // The finale stands under the results' title and match line, over none of their texts.
  auto window_rect = [this](const QWidget* w) { return QRect(w->mapTo(&program->window(), QPoint(0, 0)), w->size()); };
  for (const char* name : {"Title", "PlaceLabel", "PlaceNumeralBox"}) {
    QWidget* other = b->findChild<QWidget*>(name);
    ASSERT_TRUE(other) << name;
    EXPECT_FALSE(window_rect(finale).intersects(window_rect(other))) << "the finale lies over " << name;
    EXPECT_GE(window_rect(finale).top(), window_rect(other).bottom()) << name;
  }
  for (QLabel* l : b->findChildren<QLabel*>("RoyaleFinale")) EXPECT_FALSE(l->isVisible()) << "a second finale on the board";
  // The last fight's banners (its phase, who strikes first) leave with the match: none lies over the results.
  for (ToastHolder* toast : program->window().findChildren<ToastHolder*>())
    EXPECT_FALSE(toast->isVisible()) << "a toast over the results: " << toast->label()->text().toStdString();

  // The remaining fights are watched from the results and the results come back.
  QWidget* results = b->findChild<QWidget*>("GameOverLayer");
  ASSERT_TRUE(results);
  auto* watch_remaining = results->findChild<QPushButton*>("WatchRemainingButton");
  ASSERT_TRUE(watch_remaining && watch_remaining->isVisible());
  EXPECT_GE(watch_remaining->width(), watch_remaining->sizeHint().width()) << "the button clips its text";
  save_shot("royale_results_1280x720");
  QTest::mouseClick(watch_remaining, Qt::LeftButton);
  EXPECT_FALSE(results->isVisible());
  RoyaleFightsPanel* panel = program->royale().fights_panel();
  ASSERT_TRUE(panel && panel->isVisible());
  QPushButton* side_a = nullptr;
  for (QWidget* row : panel->findChildren<QWidget*>("FightRow"))
    if (auto* a = row->findChild<QPushButton*>("WatchA"); a && a->isEnabled() && !side_a) side_a = a;
  ASSERT_TRUE(side_a);
  QTest::mouseClick(side_a, Qt::LeftButton);
  EXPECT_TRUE(program->royale().watching());
  step(30);
  QWidget* toolbar = b->findChild<QWidget*>("RoyaleWatchToolbar");
  ASSERT_TRUE(toolbar && toolbar->isVisible());
  // The toolbar covers none of the round banner's texts.
  auto* banner = b->findChild<RoundBanner*>("RoundBanner");
  ASSERT_TRUE(banner);
  for (QLabel* l : {banner->round_label(), banner->phase_label(), banner->next_label()}) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    EXPECT_FALSE(window_rect(toolbar).intersects(window_rect(l))) << "the toolbar lies over " << l->text().toStdString();
  }
  save_shot("royale_watch_remaining_1280x720");
  QTest::mouseClick(toolbar->findChild<QPushButton*>("BackToResults"), Qt::LeftButton);
  EXPECT_FALSE(program->royale().watching());
  EXPECT_TRUE(results->isVisible());
  EXPECT_FALSE(toolbar->isVisible());
}

// The results' statistics are the fights the player fought on the screen,
// as the royale recorded them, and every fall of the player's hit points,
// the round-end fatigue included.
TEST_F(ProgramRoyale, TheMatchStatisticsCountEveryFightThePlayerFoughtOnTheScreen) {
  GameBoard* b = start_from_window(6);
  ASSERT_TRUE(b);
  MatchStats* stats = gm().match_stats();
  ASSERT_TRUE(stats);
  ASSERT_EQ(stats->damage_taken, 0);
  int hp_lost = 0;
  QObject::connect(program->match().player(), &PlayerState::hp_changed,
                   [&hp_lost](int old_val, int new_val, int) { hp_lost += std::max(0, old_val - new_val); });
  std::vector<Dict> all_live;
  for (int r = 0; r < 5 && gm().match_active(); ++r) {
    SCOPED_TRACE(r);
    live.clear();
    play_round();
    all_live.insert(all_live.end(), live.begin(), live.end());
  }
  ASSERT_TRUE(royale());
  int won = 0, lost = 0, drawn = 0, streak = 0, best = 0, fights = 0;
  for (const Dict& record : royale()->fight_log()) {
    if (!dict_bool(record, "has_human", false)) continue;
    ++fights;
    const int loser = dict_int(record["result"], "loser_side", -1);  // the player is side a
    if (loser < 0) {
      ++drawn;
      streak = 0;
    } else if (loser == 0) {
      ++lost;
      streak = 0;
    } else {
      ++won;
      best = std::max(best, ++streak);
    }
  }
  ASSERT_GE(fights, 3);
  EXPECT_EQ(stats->rounds, fights);
  EXPECT_EQ(stats->fights_won, won);
  EXPECT_EQ(stats->fights_lost, lost);
  EXPECT_EQ(stats->fights_drawn, drawn);
  EXPECT_EQ(stats->best_streak, best);
  int dealt = 0;
  const int own = program->match().driver()->local_side;
  for (const Dict& e : all_live)
    if (dict_str(e, "type") == CombatEvent::HERO_DAMAGED && dict_int(e, "side", own) != own)
      dealt += std::max(0, dict_int(e, "amount", 0));
  EXPECT_EQ(stats->damage_dealt, dealt);
  EXPECT_GT(hp_lost, 0);
  EXPECT_EQ(stats->damage_taken, hp_lost);
}


// The player plays seat 0 of the royale's model as in a duel: the draft's
// pick is the seat's choose-hero command, every tavern action on the screen
// is a command of seat 0 drawing from the royale's one pool (the lifecycle's
// pool is untouched), and after each the screen shows the seat; the round's
// fight is settled into the seat and the next buy phase shows it again.
TEST_F(ProgramRoyale, EveryPlayerActionIsACommandOfSeatZeroAndTheScreenShowsTheSeat) {
  program->window().resize(1280, 720);
  // The program's own link that hands the round's opening to the screen; it is called each round.
  ASSERT_EQ(gm().royale(), &program->royale());
  // Forwards every call to the program's royale and counts the openings
  // taken; it hands the match back to the program's royale when it goes.
  struct CountingRoyale : RoyaleRounds {
    CountingRoyale(GameManager& gm, RoyaleRounds& wired) : gm(gm), wired(wired) { gm.set_royale(this); }
    ~CountingRoyale() override { gm.set_royale(&wired); }
    bool active() const override { return wired.active(); }
    void setup_match(const MatchConfig& config) override { wired.setup_match(config); }
    void prepare_combat() override { wired.prepare_combat(); }
    void on_buy_phase_started() override { wired.on_buy_phase_started(); }
    bool handle_combat_ended() override { return wired.handle_combat_ended(); }
    bool awaiting_round_end() const override { return wired.awaiting_round_end(); }
    void complete_bot_buys() override { wired.complete_bot_buys(); }
    void clear(bool keep_playout) override { wired.clear(keep_playout); }
    std::pair<int, int> fights_status() const override { return wired.fights_status(); }
    std::optional<SeatPort> player_port() override { return wired.player_port(); }
    std::vector<Dict> take_opening_events() override {
      ++taken;
      return wired.take_opening_events();
    }
    std::vector<Dict> take_closing_events() override { return wired.take_closing_events(); }
    bool watching() const override { return wired.watching(); }
    void stop_watching() override { wired.stop_watching(); }
    GameManager& gm;
    RoyaleRounds& wired;
    int taken = 0;
  } counting(gm(), program->royale());
  const int& openings_shown = counting.taken;
  GameBoard* b = start_from_window(4);
  ASSERT_TRUE(b);
  ASSERT_TRUE(royale());
  ASSERT_NE(gm().local_seat(), nullptr);
  const MatchModel& m = royale()->model();
  auto seat = [&]() -> const SeatState& { return m.seat(OfflineRoyale::PLAYER_SEAT); };
  auto last_seat_command = [&]() -> std::optional<Command> {
    for (auto it = m.log().rbegin(); it != m.log().rend(); ++it)
      if (it->seat == OfflineRoyale::PLAYER_SEAT) return *it;
    return std::nullopt;
  };
  auto shows_seat = [&](const std::string& where) {
    const SeatState& s = seat();
    const PlayerState& p = *program->match().player();
    EXPECT_EQ(p.gold(), s.economy.gold) << where;
    EXPECT_EQ(p.tavern_tier(), s.economy.tavern_tier) << where;
    EXPECT_EQ(p.is_shop_frozen(), s.economy.frozen) << where;
    EXPECT_EQ(p.current_hp(), s.hero.hp) << where;
    const ShopController* shop = program->match().shop();
    for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL}) {
      const std::vector<std::string>& ids = kind == ShopRowKind::RACIAL ? s.rows.racial : s.rows.general;
      const ShopRow& row = shop->rows().row(kind);
      for (int i = 0; i < row.max_slots(); ++i) {
        const ShopOffer* o = row.offer_at(i);
        EXPECT_EQ(o && o->card ? o->card->id : "", i < int(ids.size()) ? ids[size_t(i)] : "") << where << ": slot " << i;
      }
    }
    const std::vector<CardUI*> cards = b->player_zone->get_placed_cards();
    ASSERT_EQ(cards.size(), s.board.size()) << where;
    for (const CombatUnit& u : s.board) {
      CardUI* c = b->player_zone->get_card_in_slot(b->player_zone->get_slots()[size_t(u.slot)]);
      ASSERT_TRUE(c) << where << ": nothing in slot " << u.slot;
      EXPECT_EQ(c->card_data->id, u.card_id) << where;
      EXPECT_EQ(c->attack, u.attack) << where;
      EXPECT_EQ(c->health, u.health) << where;
    }
  };
  auto expect_command = [&](CommandKind kind, const std::string& where) {
    const std::optional<Command> last = last_seat_command();
    ASSERT_TRUE(last) << where;
    EXPECT_EQ(last->kind, kind) << where << ": " << command_name(last->kind);
    shows_seat(where);
  };

  // The hero on the screen is the seat's: drafted there as the seat's command,
  // or drawn by the set-up form and given with the match.
  ASSERT_TRUE(program->match().heroes()->player_hero);
  bool chose = false;
  for (const Command& c : m.log())
    if (c.seat == OfflineRoyale::PLAYER_SEAT && c.kind == CommandKind::CHOOSE_HERO) chose = true;
  EXPECT_TRUE(chose || !gm().match_config().player_hero.empty());
  EXPECT_EQ(seat().hero.hero_id, program->match().heroes()->player_hero->id);
  shows_seat("the round opened");
  // What the seat holds came out of the royale's one pool: no copy is more than it had.
  auto drawn_from_the_models_pool = [&](const std::string& where) {
    std::map<std::string, int> held;
    for (const std::string& id : seat().rows.racial) ++held[id];
    for (const std::string& id : seat().rows.general) ++held[id];
    for (const std::string& id : seat().board_ids()) ++held[id];
    const CardPool& pool = m.state().pool;
    for (const auto& [id, copies] : held) {
      const auto full = m.state().pool_capacity.find(id);
      if (full == m.state().pool_capacity.end()) continue;
      EXPECT_LE((pool.count(id) ? pool.at(id) : 0) + copies, full->second) << where << ": " << id;
    }
  };
  drawn_from_the_models_pool("the round opened");

  // A unit bought from the tavern, then sold.
  ShopController* shop = program->match().shop();
  std::pair<ShopRowKind, int> offer{ShopRowKind::GENERAL, -1};
  for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL})
    for (int i = 0; i < shop->rows().row(kind).max_slots() && offer.second < 0; ++i)
      if (const ShopOffer* o = shop->rows().row(kind).offer_at(i);
          o && o->card && !o->card->is_consumable && o->card->cost <= seat().economy.gold)
        offer = {kind, i};
  ASSERT_GE(offer.second, 0) << "nothing affordable on offer";
  EXPECT_EQ(shop->buy_card(offer.first, offer.second), "");
  step(30);
  expect_command(CommandKind::BUY, "bought");
  ASSERT_EQ(seat().board.size(), 1u);
  shop->sell_card(seat().board.front().slot);
  step(5);
  expect_command(CommandKind::SELL, "sold");
  EXPECT_TRUE(seat().board.empty());

  // The tavern's tools on the screen.
  QTest::mouseClick(b->freeze_button(), Qt::LeftButton);
  step();
  expect_command(CommandKind::FREEZE, "frozen");
  EXPECT_TRUE(seat().economy.frozen);
  QTest::mouseClick(b->freeze_button(), Qt::LeftButton);
  step();
  expect_command(CommandKind::FREEZE, "thawed");
  if (seat().economy.gold >= 1) {
    QTest::mouseClick(b->reroll_button(), Qt::LeftButton);
    step();
    expect_command(CommandKind::REROLL, "rerolled");
  }
  drawn_from_the_models_pool("after the tavern's tools");

  // The round's end is the seat's end of turn; the fight is settled into the seat.
  auto put_off_skill_offer = [&] {
    if (!b->skill_pick_popup || !b->skill_pick_popup->isVisible()) return;
    if (auto* later = b->skill_pick_popup->findChild<QPushButton*>("LaterButton")) later->click();
    step(10);
  };
  for (int r = 0; r < 2 && gm().match_active(); ++r) {
    SCOPED_TRACE(r);
    put_off_skill_offer();
    // A unit bought to fight with, when the purse allows.
    for (ShopRowKind kind : {ShopRowKind::RACIAL, ShopRowKind::GENERAL})
      for (int i = 0; i < shop->rows().row(kind).max_slots() && seat().board.empty(); ++i)
        if (const ShopOffer* o = shop->rows().row(kind).offer_at(i);
            o && o->card && !o->card->is_consumable && o->card->cost <= seat().economy.gold) {
          EXPECT_EQ(shop->buy_card(kind, i), "");
          step(30);
          expect_command(CommandKind::BUY, "bought to fight with");
        }
    drawn_from_the_models_pool("bought to fight with");
    if (r == 1) save_shot("royale_1280x720_buy");
    const size_t log_before = m.log().size();
    const int round = royale()->round_index();
    play_round(r == 1 ? "royale_1280x720_fight" : "");
    if (!gm().match_active()) return;
    bool ended = false;
    for (size_t i = log_before; i < m.log().size(); ++i)
      if (m.log()[i].seat == OfflineRoyale::PLAYER_SEAT && m.log()[i].kind == CommandKind::END_TURN) ended = true;
    EXPECT_TRUE(ended);
    EXPECT_GT(royale()->round_index(), round);
    step(40);  // a purchase's landing and the round's opening shown
    EXPECT_EQ(openings_shown, r + 2);
    shows_seat("the next round opened");
  }
}

// The live fight's enemy is the opponent's seat with its hero skills, as the
// royale plans the fight and fights the seat's side fights: its passives
// (the comeback among them) are the model's, in the fight and in its record.
TEST_F(ProgramRoyale, TheLiveFightsEnemyFightsWithTheSeatsHeroSkills) {
  GameBoard* b = start_from_window(4, 8);
  ASSERT_TRUE(b && royale());
  CombatController* driver = program->match().driver();
  auto ids = [](const auto& skills) {
    std::vector<std::string> out;
    for (const Dict& s : skills) out.push_back(dict_str(s, "id"));
    return out;
  };
  int with_skills = 0;
  for (int r = 0; r < 3 && gm().match_active(); ++r) {
    SCOPED_TRACE(r);
    if (b->skill_pick_popup && b->skill_pick_popup->isVisible())
      if (auto* later = b->skill_pick_popup->findChild<QPushButton*>("LaterButton")) later->click();
    step(5);
    QTest::mouseClick(b->findChild<QWidget*>("EndTurnButton"), Qt::LeftButton);
    for (int f = 0; f < 600 && !driver->is_combat_active(); ++f) step();
    ASSERT_TRUE(driver->is_combat_active());
    const FocusFight& focus = royale()->focus_fight();
    const int seat = royale()->seat_of(focus.opponent_id);
    ASSERT_GE(seat, 1);
    const std::vector<std::string> held = ids(CompiledSkill::records(royale()->model().passives(royale()->model().seat(seat))));
    if (!held.empty()) ++with_skills;
    EXPECT_EQ(ids(driver->get_state()->hero_passives(1 - driver->local_side)), held);
    EXPECT_EQ(ids(dict::get(focus.seat_b, "passives")), held) << "the fight's record";
    const int round = royale()->round_index();
    for (int f = 0; f < 60 * 240 && gm().match_active(); ++f) {
      if (gm().current_phase() == MatchPhase::BUY && royale()->round_index() > round && !royale()->awaiting_round_end())
        break;
      if (driver->is_combat_active() && driver->is_local_turn() && driver->action_timer_running() &&
          !driver->is_presenting())
        if (auto action = CombatPolicy::first_legal_action(*driver->get_state())) driver->submit_action(*action);
      step();
    }
  }
  EXPECT_GT(with_skills, 0) << "no opponent held a passive skill: the check above compared nothing";
}

// The live fight begins from the two seats as the round's closing board
// steps left them: unit by unit (card, attack, health, slot) on both sides,
// round after round, and the screen runs no closing step of its own.
TEST_F(ProgramRoyale, TheLiveFightBeginsFromBothSeatsAsTheRoundsClosingLeftThem) {
  GameBoard* b = start_from_window(4, 7);
  ASSERT_TRUE(b && royale());
  CombatController* driver = program->match().driver();
  std::vector<Dict> opened;
  QObject::connect(driver, &CombatController::combat_opened, driver, [&opened](const std::vector<Dict>& events) {
    for (const Dict& e : events)
      if (opened.empty() && dict_str(e, "type") == "combat_started") opened = dict::get(e, "units").get<std::vector<Dict>>();
  });
  auto side_of = [&](int side) {
    std::vector<std::tuple<int, std::string, int, int>> out;
    for (const Dict& u : opened)
      if (dict_int(u, "side", -1) == side)
        out.emplace_back(dict_int(u, "slot", -1), dict_str(u, "card_id"), dict_int(u, "attack", 0), dict_int(u, "health", 0));
    std::sort(out.begin(), out.end());
    return out;
  };
  auto seat_of = [&](int index) {
    std::vector<std::tuple<int, std::string, int, int>> out;
    for (const CombatUnit& u : royale()->model().seat(index).board) out.emplace_back(u.slot, u.card_id, u.attack, u.health);
    return out;
  };
  int units = 0;
  for (int r = 0; r < 3 && gm().match_active(); ++r) {
    SCOPED_TRACE(r);
    if (b->skill_pick_popup && b->skill_pick_popup->isVisible())
      if (auto* later = b->skill_pick_popup->findChild<QPushButton*>("LaterButton")) later->click();
    step(5);
    // The player's seat buys what it can afford of its faction's row.
    for (int i = 0; i < 3; ++i) gm().seat_intent("buy", Dict{{"row", "racial"}, {"index", i}, {"slot", -1}});
    step(30);
    opened.clear();
    play_round("", [&] {
      ASSERT_FALSE(opened.empty());
      const int foe = royale()->seat_of(royale()->focus_fight().opponent_id);
      ASSERT_GE(foe, 1);
      EXPECT_EQ(side_of(driver->local_side), seat_of(OfflineRoyale::PLAYER_SEAT));
      if (!royale()->focus_fight().is_ghost) {
        EXPECT_EQ(side_of(1 - driver->local_side), seat_of(foe));
      }
      units += static_cast<int>(opened.size());
      save_shot("royale_fight_start_round_" + std::to_string(r + 1));
    });
    if (!royale()) break;
  }
  EXPECT_GT(units, 0) << "no fight had units: the check above compared nothing";
}

// Every seat of the royale plays by the rules file the player state reads, as
// the duel's seats do: an edited starting purse reaches the player's seat.
TEST_F(ProgramRoyale, TheSeatsPlayByTheRulesFileThePlayerReads) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("rules.json").toStdString();
  ASSERT_TRUE(FileIO::write_atomic(path, R"({"starting_gold": 7, "starting_income": 5})"));
  program->match().match()->rules_source().set_path(path);
  GameBoard* b = start_from_window(3);
  ASSERT_TRUE(b);
  ASSERT_TRUE(royale());
  EXPECT_EQ(royale()->model().setup().rules.starting_gold(), 7);
  const SeatState& me = royale()->model().seat(OfflineRoyale::PLAYER_SEAT);
  EXPECT_GE(me.economy.gold, 7);
  EXPECT_EQ(program->match().player()->gold(), me.economy.gold);
}

// The fatigue a royale round costs is the seat's settlement: after the round
// the screen's hero stands at the seat's hit points with the seat's blood
// tally, the fatigue paid among it.
TEST_F(ProgramRoyale, TheRoundsFatigueIsTheSeatsAndTheScreenShowsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("rules.json").toStdString();
  ASSERT_TRUE(FileIO::write_atomic(path, R"({"fatigue_from_round": 1, "fatigue_step": 4})"));
  program->match().match()->rules_source().set_path(path);
  GameBoard* b = start_from_window(4, 4242);
  ASSERT_TRUE(b);
  ASSERT_TRUE(royale());
  PlayerState* player = program->match().player();
  const int blood_before = player->tally_value("blood");
  play_round();
  ASSERT_TRUE(gm().match_active());
  const SeatState& me = royale()->model().seat(OfflineRoyale::PLAYER_SEAT);
  EXPECT_GT(me.economy.tally.get("blood"), blood_before) << "the fatigue was not counted as blood";
  EXPECT_EQ(player->current_hp(), me.hero.hp);
  EXPECT_EQ(player->get_max_hp(), me.hero.max_hp());
  EXPECT_EQ(player->tally_value("blood"), me.economy.tally.get("blood"));
}

// The round's opponent falling in the live fight (the blow the driver deals
// when the fight hits its hero) reaches the program's royale: its standings
// show the opponent out at once, and the duel's rule (the enemy's fall wins
// the match) is not applied, as the royale decides at its round's end.
TEST_F(ProgramRoyale, TheOpponentFallingInTheLiveFightReachesTheRoyale) {
  program->window().resize(1280, 720);
  ASSERT_TRUE(start_from_window(4));
  ASSERT_TRUE(royale());
  std::vector<bool> results;
  QObject::connect(program->match().player(), &PlayerState::game_over, [&](bool won) { results.push_back(won); });
  QWidget* end_turn = board()->findChild<QWidget*>("EndTurnButton");
  ASSERT_TRUE(end_turn);
  QTest::mouseClick(end_turn, Qt::LeftButton);
  CombatController* driver = program->match().driver();
  for (int f = 0; f < 600 && !driver->is_combat_active(); ++f) step();
  ASSERT_TRUE(driver->is_combat_active());
  ASSERT_TRUE(royale()->focus_fight().valid);
  ASSERT_FALSE(royale()->focus_fight().is_ghost) << "four seats pair the player with a bot";
  const std::string opponent = royale()->focus_fight().opponent_id;
  auto row_of = [&](const std::string& id) {
    for (const Dict& row : royale()->get_standings())
      if (dict_str(row, "id", "") == id) return row;
    return Dict::object();
  };
  ASSERT_TRUE(dict_bool(row_of(opponent), "is_alive", false));
  const int hp_on_model = royale()->model().seat(royale()->seat_of(opponent)).hero.hp;
  ASSERT_GT(hp_on_model, 0);

  HeroManager* heroes = program->match().heroes();
  heroes->apply_damage(false, heroes->enemy_health());
  EXPECT_EQ(heroes->enemy_health(), 0);
  const Dict fallen = row_of(opponent);
  EXPECT_EQ(dict_int(fallen, "hp", -1), 0);
  EXPECT_FALSE(dict_bool(fallen, "is_alive", true));
  EXPECT_EQ(dict_str(royale()->get_standings().back(), "id", ""), opponent) << "a fallen row stands last";
  EXPECT_EQ(royale()->model().seat(royale()->seat_of(opponent)).hero.hp, hp_on_model)
      << "the seat changes only by the fight's settlement";
  step(3);
  save_shot("royale_opponent_fell");
  EXPECT_TRUE(gm().match_active());
  EXPECT_TRUE(results.empty()) << "the opponent's fall ended the royale as it ends a duel";
}

namespace {

// The texts of the toasts on the window now.
std::vector<std::string> toast_texts(Program& program) {
  std::vector<std::string> out;
  for (const QPointer<ToastHolder>& toast : program.notifications().active_toasts())
    if (toast) out.push_back(toast->label()->text().toStdString());
  return out;
}

bool has_text(const std::vector<std::string>& texts, const std::string& wanted) {
  return std::find(texts.begin(), texts.end(), wanted) != texts.end();
}

}  // namespace

// Each new round is announced with its opponent; while the player's opponent
// is a ghost copy a banner over the board says whose.
TEST_F(ProgramRoyale, EachNewRoundIsAnnouncedAndAGhostOpponentHasItsBanner) {
  program->window().resize(1280, 720);
  GameBoard* b = start_from_window(3, 51);
  ASSERT_TRUE(b && royale());
  const I18nManager* i18n = program->content().i18n();
  int announced = 0, ghosts = 0;
  for (int r = 0; r < 6 && gm().match_active() && (announced < 2 || ghosts < 1); ++r) {
    SCOPED_TRACE(r);
    auto* banner = b->findChild<QLabel*>(RoyaleOnScreen::GHOST_BANNER_NAME);
    if (royale()->focus_is_ghost()) {
      ++ghosts;
      ASSERT_TRUE(banner && banner->isVisible());
      EXPECT_EQ(banner->text().toStdString(), RoyaleNames::localized(royale()->opponent_display_name(), i18n));
      auto* round = b->findChild<QWidget*>("RoundBanner");
      ASSERT_TRUE(round);
      const QRect round_rect(round->mapTo(b, QPoint(0, 0)), round->size());
      EXPECT_FALSE(banner->geometry().intersects(round_rect)) << "the ghost banner covers the round banner";
      EXPECT_LE(banner->geometry().top(), round_rect.bottom() + 12);
      if (ghosts == 1) save_shot("royale_ghost_banner");
    } else {
      EXPECT_TRUE(!banner || !banner->isVisible()) << "a banner without a ghost";
    }
    play_round();
    if (!gm().match_active() || !royale()->is_active()) break;
    const std::string expected =
        i18n->t("ui.royale.round_vs", Dict{{"round", royale()->round_index() + 1},
                                           {"name", RoyaleNames::localized(royale()->opponent_display_name(), i18n)}});
    EXPECT_TRUE(has_text(toast_texts(*program), expected)) << expected;
    ++announced;
  }
  EXPECT_GE(announced, 2);
  EXPECT_GE(ghosts, 1) << "seed 51 leaves the player over in one of its first rounds";
}

// A royale that reaches its round limit says so as it ends.
TEST_F(ProgramRoyale, TheRoundLimitIsAnnouncedAsTheRoyaleEnds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("rules.json").toStdString();
  ASSERT_TRUE(FileIO::write_atomic(path, R"({"max_match_rounds": 1})"));
  program->match().match()->rules_source().set_path(path);
  ASSERT_TRUE(start_from_window(4));
  // The round is fought with the first legal actions; the toasts of every frame are kept.
  std::vector<std::string> seen;
  QWidget* end_turn = board()->findChild<QWidget*>("EndTurnButton");
  ASSERT_TRUE(end_turn);
  QTest::mouseClick(end_turn, Qt::LeftButton);
  CombatController* driver = program->match().driver();
  for (int f = 0; f < 60 * 240 && gm().match_active(); ++f) {
    for (const std::string& t : toast_texts(*program)) seen.push_back(t);
    if (driver->is_combat_active() && driver->is_local_turn() && driver->action_timer_running() &&
        !driver->is_presenting())
      if (auto action = CombatPolicy::first_legal_action(*driver->get_state())) driver->submit_action(*action);
    step();
  }
  EXPECT_FALSE(gm().match_active());
  ASSERT_TRUE(royale());
  EXPECT_GT(royale()->player_place(), 0);
  const std::string alert = program->content().i18n()->t("ui.online.round_limit");
  // The results cover the alert's layer: they say it themselves.
  step(3);
  QLabel* line = board()->findChild<QLabel*>("Epilogue");
  ASSERT_TRUE(line && line->isVisible());
  EXPECT_EQ(line->text().toStdString(), alert);
  step(90);
  save_shot("royale_round_limit_results");
}

// In Russian the fights panel names the player's side and joins the two
// sides in Russian: no English "You" or " vs ".
TEST_F(ProgramRoyale, InRussianTheFightsPanelNamesThePlayersFightInRussian) {
  program->window().resize(1280, 720);
  I18nManager* i18n = program->content().i18n();
  i18n->switch_language("ru", false);
  step(2);
  GameBoard* b = start_from_window(6);
  ASSERT_TRUE(b && royale());
  program->royale().open_fights_panel();
  RoyaleFightsPanel* panel = program->royale().fights_panel();
  ASSERT_TRUE(panel && panel->isVisible());
  step(2);
  int own = 0;
  for (QLabel* names : panel->findChildren<QLabel*>("FightNames")) {
    const std::string text = names->text().toStdString();
    EXPECT_EQ(text.find(" vs "), std::string::npos) << text;
    EXPECT_EQ(text.find("You"), std::string::npos) << text;
    if (text.rfind(i18n->t("ui.royale.you"), 0) == 0) ++own;
  }
  EXPECT_EQ(own, 1) << "the player's own fight";
  save_shot("royale_fights_panel_ru");
}

// After the player's fall the results count the bots still playing on.
TEST_F(ProgramRoyale, TheResultsShowTheBotsPlayingOnAfterThePlayersFall) {
  program->window().resize(1280, 720);
  GameBoard* b = start_from_window(10, 9);
  ASSERT_TRUE(b);
  wounded_to_one();
  play_round();
  ASSERT_TRUE(royale());
  ASSERT_TRUE(royale()->playout_running());
  step(2);
  QLabel* line = b->findChild<QLabel*>("Epilogue");
  ASSERT_TRUE(line);
  const I18nManager* i18n = program->content().i18n();
  int checked = 0;
  for (int f = 0; f < 60 * 60 && royale()->playout_running(); ++f) {
    const std::string expected = i18n->t("ui.royale.playout", Dict{{"count", royale()->living_count()}});
    if (line->isVisible() && line->text().toStdString() == expected) ++checked;
    if (line->isVisible() && line->text().toStdString() == expected) save_shot("royale_results_playout_1280x720");
    step();
  }
  EXPECT_GT(checked, 0) << "no play-out line while the bots played on";
  step(3);
  // Then the finale in one line: the winner, the round the royale ended in, the other places.
  const Dict finale = royale()->finale().to_dict();
  std::string others;
  for (const Dict& row : dict_arr(finale, "top"))
    if (dict_int(row, "place", 0) > 1)
      others += (others.empty() ? "" : " \u00b7 ") + std::to_string(dict_int(row, "place", 0)) + ". " + dict_str(row, "name");
  EXPECT_EQ(line->text().toStdString(),
            i18n->t("ui.royale.finale", Dict{{"name", dict_str(finale, "winner")}, {"round", dict_int(finale, "rounds")},
                                             {"others", others}}));
}

// An offline royale the player falls out of is saved as it was played: its
// place and seats, its rounds, the hero, the last round's opponent; the
// play-out's finale joins the history entry, its match card and its replay.
TEST_F(ProgramRoyale, TheHistoryKeepsTheRoyalesPlaceSeatsRoundsHeroOpponentAndFinale) {
  program->window().resize(1280, 720);
  GameBoard* b = start_from_window(10, 9);
  ASSERT_TRUE(b);
  play_round();
  ASSERT_TRUE(gm().match_active());
  const std::string opponent = program->royale().opponent_name();
  ASSERT_FALSE(opponent.empty());
  const std::string hero = royale()->model().seat(OfflineRoyale::PLAYER_SEAT).hero.hero_id;
  wounded_to_one();
  play_round();
  ASSERT_FALSE(gm().match_active());
  for (int f = 0; f < 60 * 60 && royale()->playout_running(); ++f) step();
  step(3);
  const Dict finale = royale()->finale().to_dict();
  ASSERT_FALSE(dict_str(finale, "winner").empty());

  LocalHistory& history = program->replays().history();
  const std::vector<Dict> entries = history.entries();
  ASSERT_EQ(entries.size(), 1u);
  const Dict& entry = entries.front();
  EXPECT_EQ(dict_str(entry, "mode"), "offline_royale");
  EXPECT_EQ(dict_int(entry, "placement"), royale()->model().seat(OfflineRoyale::PLAYER_SEAT).placement);
  EXPECT_EQ(dict_int(entry, "placement"), royale()->player_place());
  EXPECT_EQ(dict_int(entry, "players"), 10);
  EXPECT_EQ(dict_int(entry, "rounds"), 2);
  EXPECT_EQ(dict_str(entry, "hero_id"), hero);
  EXPECT_EQ(dict_str(entry, "result"), "loss");
  const Dict boards = dict_arr(entry, "boards");
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(dict_str(boards[1], "name"), opponent) << "the other board is the last round's opponent";
  EXPECT_EQ(dict_obj(entry, "finale"), finale);
  EXPECT_EQ(dict_obj(ProfileHistory::device_card(entry), "finale"), finale) << "the match card has no finale";
  const ReplayReadResult replay = ReplayFormat::read(history.load_bytes(dict_str(entry, "id")), false);
  ASSERT_TRUE(replay.ok) << replay.error;
  EXPECT_EQ(replay.document["match"]["finale"], finale) << "the replay has no finale";
  EXPECT_EQ(replay.document["match"]["rounds"], 2);

  // The history row on the profile and the replay's line of players, in both
  // languages at the desktop and the phone size: factions by their names,
  // never an empty "()".
  Q_EMIT program->match().bus()->match_ended();
  step(5);
  const std::string path = history.replay_path(dict_str(entry, "id"));
  for (const char* lang : {"en", "ru"}) {
    program->content().i18n()->switch_language(lang, false);
    const std::string faction = program->content().factions()->get_display_name(dict_str(entry, "faction"));
    for (QSize size : {QSize(1280, 720), QSize(720, 1520)}) {
      const std::string tag = std::string(lang) + "_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
      SCOPED_TRACE(tag);
      program->window().resize(size);
      auto* profile = qobject_cast<ProfileUI*>(program->scenes().open_profile());
      ASSERT_TRUE(profile);
      step(3);
      profile->tab_button(ProfileUI::DEVICE_TAB)->click();
      step(5);
      save_shot("royale_history_row_" + tag);
      ASSERT_TRUE(program->replays().play_file(path));
      step(10);
      ReplayControlsUI* controls = program->replays().controls();
      ASSERT_TRUE(controls);
      const std::string line = controls->meta_text_shown().toStdString();
      EXPECT_EQ(line.find("()"), std::string::npos) << line;
      EXPECT_NE(line.find("(" + faction + ")"), std::string::npos) << line;
      save_shot("royale_replay_header_" + tag);
      program->replays().controller()->exit_playback();
      step(5);
    }
  }
}
