// The results screen: its blocks for a duel win, a duel loss and a royale
// place, its layout rules, the roll-in and count-up on the frame clock, and
// where its buttons lead.
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPushButton>

#include "../ui_content_test.h"
#include "model/combat/combat_event.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/result/game_over_screen.h"
#include "screens/result/results_layout.h"
#include "services/match/match_stats.h"

namespace {

void save_shot(QWidget& w, const QString& name) {
  QDir().mkpath("/tmp/result-shots");
  w.grab().save("/tmp/result-shots/" + name + ".png");
}

}  // namespace

class Results : public UiContentTest {
 protected:
  void SetUp() override { set_up_content("result", "ru", "ru_RU"); }
  void TearDown() override { tear_down_content(); }

  // A match of three fights (won, won, lost) in which the militia did the damage.
  void play_fights() {
    stats.now = [this] { return now; };
    stats.begin();
    const Dict units = Dict::array({Dict{{"uid", 1}, {"card_id", "card_hum_militia"}, {"side", 0}},
                                    Dict{{"uid", 2}, {"card_id", "card_hum_archer"}, {"side", 0}},
                                    Dict{{"uid", 9}, {"card_id", "card_und_grim_herald"}, {"side", 1}}});
    auto fight = [&](int loser) {
      stats.count_combat_events(
          {Dict{{"type", CombatEvent::COMBAT_STARTED}, {"units", units}},
           Dict{{"type", CombatEvent::DAMAGE}, {"dealt", 4}, {"source_uid", 1}, {"uid", 9}},
           Dict{{"type", CombatEvent::DAMAGE}, {"dealt", 3}, {"source_uid", 2}, {"uid", 9}},
           Dict{{"type", CombatEvent::DAMAGE}, {"dealt", 5}, {"source_uid", 9}, {"uid", 1}},
           Dict{{"type", CombatEvent::UNIT_DIED}, {"side", 1}, {"killer_uid", 2}, {"uid", 9}},
           Dict{{"type", CombatEvent::HERO_DAMAGED}, {"side", 0}, {"amount", loser == 0 ? 6 : 0}},
           Dict{{"type", CombatEvent::COMBAT_ENDED}, {"loser_side", loser}}},
          0);
      if (loser == 0) stats.count_hp_change(30, 24, 30);
    };
    fight(1);
    fight(1);
    fight(0);
    stats.count_hero_damage(12);
    stats.count_gold_spent(31);
    stats.count_reroll();
    now += 7 * 60 + 20;
  }

  // What a results screen reads: the fixture's statistics, its configuration,
  // round 2, a board of two cards; a royale place and ratings when a test sets them.
  struct FakeResults : MatchResultSource, RoyaleResults {
    MatchStats* match_stats = nullptr;
    Dict config;
    std::pair<int, int> place{0, 0};
    std::vector<Dict> ratings;
    MatchStats* stats() const override { return match_stats; }
    Dict match_config() const override { return config; }
    int match_round() const override { return 2; }
    std::vector<Dict> final_board() const override {
      return std::vector<Dict>{Dict{{"card_id", "card_hum_militia"}, {"attack", 5}, {"health", 7}},
                               Dict{{"card_id", "card_hum_squire"}, {"attack", 2}, {"health", 3}}};
    }
    std::vector<Dict> rating_changes() const override { return ratings; }
    std::pair<int, int> royale_place(bool) const override { return place; }
    bool can_watch_remaining() const override { return false; }
    void watch_remaining(std::function<void()>) override {}
  };
  // The buttons' ways out, counted.
  struct RecordedExits : ResultExits {
    int menus = 0;
    std::vector<Dict> started;
    void back_to_menu() override { ++menus; }
    void start_match(const Dict& config) override { started.push_back(config); }
  };

  GameOverScreen* make_screen(QWidget& root, const Dict& config) {
    attach_content(&root);
    auto* screen = new GameOverScreen(&root, &clock);
    auto& results = *fakes.emplace_back(std::make_unique<FakeResults>());
    results.match_stats = &stats;
    results.config = config;
    screen->set_results(&results);
    screen->set_royale(&results);
    screen->set_exits(&exits);
    return screen;
  }
  // The reads of the screen made last.
  FakeResults& results() { return *fakes.back(); }

  double now = 100.0;
  MatchStats stats{nullptr};
  std::vector<std::unique_ptr<FakeResults>> fakes;
  RecordedExits exits;
  int& menus = exits.menus;
  std::vector<Dict>& started = exits.started;
};

TEST_F(Results, StatisticsCountFightsStreaksDamageAndTheBestCard) {
  play_fights();
  EXPECT_EQ(stats.fights_won, 2);
  EXPECT_EQ(stats.fights_lost, 1);
  EXPECT_EQ(stats.best_streak, 2);
  MatchStats drawn{nullptr};
  drawn.begin();
  for (int loser : {1, -1, 1}) drawn.count_combat_events({Dict{{"type", CombatEvent::COMBAT_ENDED}, {"loser_side", loser}}}, 0);
  EXPECT_EQ(drawn.fights_drawn, 1) << "no loser: a draw";
  EXPECT_EQ(drawn.best_streak, 1) << "the draw broke the streak";
  EXPECT_EQ(drawn.rounds, 3);
  EXPECT_EQ(stats.rounds, 3);
  EXPECT_EQ(stats.damage_taken, 6);
  // Damage taken is every fall of the hero's hit points, not the blows' amounts;
  // the hero pick (down to the new hero's maximum) and a heal are none.
  MatchStats hp{nullptr};
  hp.begin();
  hp.count_combat_events({Dict{{"type", CombatEvent::HERO_DAMAGED}, {"side", 0}, {"amount", 9}}}, 0);
  hp.count_hp_change(100, 30, 30);
  hp.count_hp_change(30, 26, 30);
  hp.count_hp_change(26, 28, 30);
  hp.count_hp_change(4, 0, 30);
  EXPECT_EQ(hp.damage_taken, 8);
  EXPECT_EQ(stats.by_card["card_hum_militia"].damage, 12);
  EXPECT_EQ(stats.by_card["card_hum_archer"].kills, 3);
  EXPECT_EQ(stats.by_card.count("card_und_grim_herald"), 0u) << "the enemy's damage is not the player's";
  // 9 damage + 3 kills x 10 beats 12 damage.
  EXPECT_EQ(stats.best_card(), "card_hum_archer");
  EXPECT_EQ(stats.minutes(), 7);
  stats.finish_with_board({Dict{{"card_id", "x"}}});
  stats.finish_with_board({});
  EXPECT_EQ(stats.final_board.size(), 1u) << "a second finish keeps the first board";
  stats.count_combat_events({Dict{{"type", CombatEvent::COMBAT_ENDED}, {"loser_side", 1}}}, 0);
  EXPECT_EQ(stats.fights_won, 2) << "nothing counts after the finish";
}

TEST_F(Results, DuelWinAndLossShowPlaceTitleLineBoardBestAndSummary) {
  play_fights();
  const Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}};
  for (const char* lang : {"ru", "en"}) {
    for (bool victory : {true, false}) {
      i18n->switch_language(lang, false);
      QWidget root;
      root.resize(1280, 720);
      root.show();
      GameOverScreen* screen = make_screen(root, config);
      screen->show_screen(victory);
      clock.step(120);
      EXPECT_EQ(screen->objectName(), "GameOverLayer");
      EXPECT_EQ(screen->text_of("PlaceNumeral"), victory ? "1" : "2");
      EXPECT_EQ(screen->text_of("Title"),
                (victory ? card_t(i18n.get(), "ui.result.victory", "Victory") : card_t(i18n.get(), "ui.result.defeat", "Defeat")).toUpper());
      const QString line = screen->text_of("PlaceLabel");
      EXPECT_TRUE(line.contains("3")) << line.toStdString() << ": the rounds of the statistics, not the flow's 2";
      EXPECT_TRUE(line.contains("7")) << line.toStdString();
      EXPECT_EQ(screen->board_cards().size(), 2u);
      EXPECT_TRUE(screen->block_visible("FinalBoard"));
      ASSERT_TRUE(screen->best_card());
      EXPECT_EQ(screen->best_card()->card_data->id, "card_hum_archer") << "not on the board: from the catalogue";
      EXPECT_TRUE(screen->block_visible("Summary"));
      EXPECT_FALSE(screen->block_visible("RatingBox")) << "no server, no rating";
      EXPECT_FALSE(screen->block_visible("FeedbackButton")) << "no feedback form to open";
      EXPECT_TRUE(screen->findChild<QPushButton*>("PlayAgainButton")->isVisible());
      EXPECT_DOUBLE_EQ(screen->content_opacity(), 1.0);
      for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (w->isVisible() && w->parentWidget() == screen && w->objectName() != "ResultsContent") {
          EXPECT_TRUE(screen->rect().contains(w->geometry())) << w->objectName().toStdString();
        }
      }
      save_shot(root, QString("results_%1_%2_1280x720").arg(victory ? "win" : "loss", lang));
    }
  }
}

TEST_F(Results, ARoyalePlaceComesFromItsInputAndCountsTheSeats) {
  play_fights();
  QWidget root;
  root.resize(1920, 1080);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "battle_royale"}});
  results().place = {4, 10};
  screen->show_screen(false);
  clock.step(120);
  EXPECT_EQ(screen->text_of("PlaceNumeral"), "4");
  const QString line = screen->text_of("PlaceLabel");
  EXPECT_TRUE(line.startsWith(QString::fromStdString(i18n->plural("ui.result.of_heroes", 10)))) << line.toStdString();
  save_shot(root, "results_royale_loss_1920x1080");

  // A story battle shows no numeral.
  GameOverScreen* story = make_screen(root, Dict{{"mode", "1v1"}, {"story_battle", true}});
  story->show_screen(true);
  EXPECT_FALSE(story->block_visible("PlaceNumeralBox"));
}

TEST_F(Results, TheRollInAndTheRatingCountUpRunOnTheFrameClock) {
  play_fights();
  QWidget root;
  root.resize(1280, 720);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}});
  results().ratings = {Dict{{"before", 1100.0}, {"after", 1250.0}}};
  screen->show_screen(true);
  EXPECT_DOUBLE_EQ(screen->content_opacity(), 0.0);
  EXPECT_EQ(screen->text_of("RatingValue"), "1 100");
  EXPECT_EQ(screen->text_of("RatingDelta"), "+150");
  clock.step(30);  // 0.5 s: the fade has begun, the count has not
  EXPECT_GT(screen->content_opacity(), 0.0);
  EXPECT_LT(screen->content_opacity(), 1.0);
  EXPECT_EQ(screen->text_of("RatingValue"), "1 100");
  clock.step(120);
  EXPECT_DOUBLE_EQ(screen->content_opacity(), 1.0);
  EXPECT_EQ(screen->text_of("RatingValue"), "1 250");
  EXPECT_TRUE(screen->block_visible("RatingBox"));
}

TEST_F(Results, PlayAgainIsOfferedForLocalMatchesAndStartsACopy) {
  struct Case {
    Dict config;
    bool again;
  };
  const std::vector<Case> cases = {
      {Dict::object(), false},
      {Dict{{"player_faction", "humans"}}, false},
      {Dict{{"mode", "1v1"}}, true},
      {Dict{{"mode", "battle_royale"}}, true},
      {Dict{{"mode", "1v1"}, {"online_server", true}}, false},
      {Dict{{"mode", "1v1"}, {"is_campaign_combat", true}}, false},
      {Dict{{"mode", "1v1"}, {"tutorial", true}}, false},
      {Dict{{"mode", "1v1"}, {"replay", true}}, false},
      {Dict{{"mode", "1v1"}, {"story_battle", true}}, false},
      {Dict{{"mode", "1v1"}, {"story_battle", true}, {"trial", "t1"}}, true},
      {Dict{{"mode", "1v1"}, {"tournament_id", "cup"}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(GameOverScreen::can_play_again(c.config), c.again) << c.config.dump();

  QWidget root;
  root.resize(1280, 720);
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}, {"enemy_faction", "undeads"}});
  screen->show_screen(true);
  screen->findChild<QPushButton*>("PlayAgainButton")->click();
  EXPECT_EQ(menus, 1) << "play again leaves the match first";
  EXPECT_TRUE(started.empty()) << "the new match waits for the teardown";
  QApplication::processEvents();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(dict_str(started[0], "enemy_faction"), "undeads");
  screen->findChild<QPushButton*>("BackToMainMenuButton")->click();
  EXPECT_EQ(menus, 2);
}

TEST_F(Results, LayoutScalesAndDropsTheBoardWhereItDoesNotFit) {
  struct Case {
    QSize size;
    double k;
    bool wide;
  };
  for (const Case& c : {Case{{1280, 720}, 0.8, true}, Case{{1000, 700}, 0.625, true}, Case{{700, 900}, 0.5, true},
                        Case{{560, 900}, 0.5, false}, Case{{720, 1520}, 0.5, true}, Case{{1920, 1080}, 1.2, true}}) {
    EXPECT_DOUBLE_EQ(ResultsLayout::scale_for(c.size), c.k) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(ResultsLayout::wide(c.size), c.wide) << c.size.width() << "x" << c.size.height();
  }
  EXPECT_DOUBLE_EQ(ResultsLayout::board_fit(4, 96, 10, 600), 1.0);
  EXPECT_DOUBLE_EQ(ResultsLayout::board_fit(8, 96, 10, 400), 0.5) << "never below half size";
  EXPECT_NEAR(ResultsLayout::board_fit(8, 96, 10, 700), (700.0 - 70) / (8 * 96), 1e-9);
  const ResultsLayout l(QSize(1600, 900));
  EXPECT_EQ(l.board_height_after_overflow(142, 0), 142);
  EXPECT_EQ(l.board_height_after_overflow(142, 40), 102);
  EXPECT_EQ(l.board_height_after_overflow(142, 100), 0) << "lower than 45 % of its design height: hidden";
  EXPECT_EQ(GameOverScreen::thousands(1250), "1 250");
  EXPECT_EQ(GameOverScreen::thousands(-1234567), "-1 234 567");
  EXPECT_EQ(GameOverScreen::thousands(999), "999");

  play_fights();
  QWidget root;
  root.resize(560, 900);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}});
  screen->show_screen(true);
  clock.step(120);
  EXPECT_FALSE(screen->block_visible("FinalBoard")) << "narrow: no final board";
  EXPECT_FALSE(screen->block_visible("BestCardHolder"));
  EXPECT_TRUE(screen->block_visible("Summary"));
  save_shot(root, "results_win_ru_560x900");
  root.resize(720, 1520);
  clock.step(2);
  EXPECT_TRUE(screen->block_visible("FinalBoard"));
  for (CardUI* c : screen->board_cards()) EXPECT_TRUE(screen->rect().contains(c->mapTo(screen, QPoint(c->width(), c->height()))));
  save_shot(root, "results_win_ru_720x1520");
}

TEST_F(Results, ARankedRatingThatNeverArrivesEndsItsWaitWithANotice) {
  QWidget root;
  root.resize(1280, 720);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}, {"is_ranked", true}});
  screen->show_screen(true);
  EXPECT_TRUE(screen->block_visible("RatingBox"));
  EXPECT_FALSE(screen->block_visible("RatingValue"));
  EXPECT_EQ(screen->text_of("RatingLabel"), card_t(i18n.get(), "ui.game_over.updating_rating", "Updating ranked rating..."));
  EXPECT_TRUE(screen->waiting_for_rating());
  clock.step(int(GameOverScreen::RATING_WAIT_SEC * 60) - 10);
  EXPECT_EQ(screen->text_of("RatingLabel"), card_t(i18n.get(), "ui.game_over.updating_rating", "Updating ranked rating..."));
  clock.step(20);
  EXPECT_FALSE(screen->waiting_for_rating());
  EXPECT_EQ(screen->text_of("RatingLabel"), card_t(i18n.get(), "ui.game_over.rating_timeout", "The rating could not be updated now"));

  // Not ranked: no rating block, nothing to wait for.
  GameOverScreen* casual = make_screen(root, Dict{{"mode", "1v1"}});
  casual->show_screen(true);
  EXPECT_FALSE(casual->block_visible("RatingBox"));
  EXPECT_FALSE(casual->waiting_for_rating());
}

// A card hovered when the match ends would keep its lifted copy drawn over the
// results until the pointer moved (it covered Play again).
TEST_F(Results, AHoveredCardsLiftedCopyGoesWhenTheResultsCover) {
  QWidget root;
  root.resize(1280, 720);
  clock.attach_to(&root);
  QWidget board(&root);
  board.setGeometry(0, 0, 1280, 720);
  auto* slot = new QWidget(&board);
  slot->setGeometry(400, 400, 120, 174);
  auto* card = new CardUI(slot);
  card->resize(120, 174);
  card->setup(cards.get_card("card_hum_militia"));
  root.show();
  QEnterEvent enter(QPointF(60, 80), QPointF(460, 480), QPointF(460, 480));
  QApplication::sendEvent(card, &enter);
  clock.advance(0.5);
  QWidget* lift = root.findChild<QWidget*>("CardHoverLift");
  ASSERT_TRUE(lift && lift->isVisible()) << "the hovered card is drawn lifted";
  play_fights();
  make_screen(board, Dict{{"mode", "1v1"}})->show_screen(true);
  QApplication::processEvents();
  lift = root.findChild<QWidget*>("CardHoverLift");
  EXPECT_TRUE(!lift || !lift->isVisible()) << "the lifted copy stays above the results";
}

// The phone-portrait stage is four times taller than the blocks need: they sit
// in the middle of the room between the top bar and the buttons, not at its top.
TEST_F(Results, ATallStageCentresTheBlocksOverItsHeight) {
  play_fights();
  QWidget root;
  root.resize(1152, 2432);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}});
  screen->show_screen(true);
  clock.step(120);
  ASSERT_TRUE(screen->block_visible("FinalBoard"));
  auto* menu = screen->findChild<QPushButton*>("BackToMainMenuButton");
  auto* content = screen->findChild<QWidget*>("ResultsContent");
  ASSERT_TRUE(menu && content);
  const int room_top = content->geometry().top();
  const int room_bottom = menu->geometry().top();
  QRect blocks;
  for (const char* name : {"PlaceNumeralBox", "FinalBoard", "BestCardHolder", "Summary"}) {
    auto* w = screen->findChild<QWidget*>(name);
    ASSERT_TRUE(w && w->isVisibleTo(screen)) << name;
    blocks |= QRect(w->mapTo(screen, QPoint(0, 0)), w->size());
  }
  const int above = blocks.top() - room_top, below = room_bottom - blocks.bottom();
  EXPECT_GT(above, (room_bottom - room_top) / 4) << "the blocks sit at the top of the stage";
  EXPECT_NEAR(above, below, (room_bottom - room_top) / 10) << "above " << above << " below " << below;
  save_shot(root, "results_win_ru_1152x2432");
}
