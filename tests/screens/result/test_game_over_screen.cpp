// The results screen: its blocks for a duel win, a duel loss and a royale
// place, its layout rules, the roll-in and count-up on the frame clock, and
// where its buttons lead.
#include <QApplication>
#include <tuple>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>

#include "../ui_content_test.h"
#include "model/combat/combat_event.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/result/account_progress_view.h"
#include "screens/result/game_over_screen.h"
#include "screens/result/results_layout.h"
#include "services/match/match_stats.h"

namespace {

// Writes a picture of the widget for people to look at. The results of mkpath and save are
// ignored, so a failed write fails no test. QUORVAL_SHOTS_DIR has to be a string literal, because
// it is joined to the next literal at compile time.
void save_shot(QWidget& w, const QString& name) {
  QDir().mkpath(QUORVAL_SHOTS_DIR "/result-shots");
  w.grab().save(QUORVAL_SHOTS_DIR "/result-shots/" + name + ".png");
}

}  // namespace

// Holds what a results screen reads and reports to: one MatchStats, one FakeResults per screen and
// the recorded exits. A test usually calls play_fights, builds a root widget, calls make_screen,
// adjusts results(), then calls show_screen and steps the clock. The screens keep pointers into
// this fixture; since each root is a local of its test, they are gone before the fixture's
// members.
class Results : public UiContentTest {
 protected:
  // The tests start in Russian; those that check both languages switch before they build the
  // screen, so its texts are made in that language.
  void SetUp() override { set_up_content("result", "ru", "ru_RU"); }
  void TearDown() override { tear_down_content(); }

  // A match of three fights (won, won, lost) in which the militia did the damage.
  void play_fights() {
    // The statistics get their time from this function. It is set before begin() so that the start
    // is taken from the same clock, and it captures this so that a later change of now is seen.
    stats.now = [this] { return now; };
    stats.begin();
    // The uids tie the later events to cards: 1 and 2 fight for side 0, the player, and 9 for the
    // enemy.
    const Dict units = Dict::array({Dict{{"uid", 1}, {"card_id", "card_hum_militia"}, {"side", 0}},
                                    Dict{{"uid", 2}, {"card_id", "card_hum_archer"}, {"side", 0}},
                                    Dict{{"uid", 9}, {"card_id", "card_und_grim_herald"}, {"side", 1}}});
    // One fight: the militia deals 4, the archer deals 3 and makes the kill, and the enemy deals
    // 5, which must not be credited. Over three fights that gives the militia 12 damage, and the
    // archer 9 damage with 3 kills.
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
      // Damage taken is counted from this fall, 30 to 24, and not from the amount of 6 in the
      // event above; counting both would give 12.
      if (loser == 0) stats.count_hp_change(30, 24, 30);
    };
    // The loser is a side number: 1 is the enemy, so two wins come first and then a loss. This
    // order makes the best streak 2.
    fight(1);
    fight(1);
    fight(0);
    stats.count_hero_damage(12);
    stats.count_gold_spent(31);
    stats.count_reroll();
    // 440 seconds after begin(). The minutes are whole ones, so the tests expect 7 and not 7.33.
    now += 7 * 60 + 20;
  }

  // What a results screen reads: the fixture's statistics, its configuration,
  // round 2, a board of two cards; a royale place and ratings when a test sets them.
  struct FakeResults : MatchResultSource, RoyaleResults, AccountResults {
    Dict progress = Dict::object();
    // Empty unless a test fills it, so the screen has no account data when it opens and the
    // progress row stays hidden.
    Dict account_progress() const override { return progress; }
    // Leagues of 200 points with two divisions of 100 each: "Silver II" below 1200, "Silver I" below 1300.
    Dict league_of(int rating) const override {
      // A negative rating has no league and gives an empty dictionary.
      if (rating < 0) return Dict::object();
      // For 1234 the remainder by 200 is 34, so it is division 2, "Silver II", with a floor of
      // 1200, a progress of 0.34 and the next step at 1300. For 1150 the remainder is 150, so it
      // is "Bronze I", half way from 1100 to 1200, where Silver II begins.
      const int division = rating % 200 < 100 ? 2 : 1;
      const std::string name = rating < 1200 ? "Bronze" : "Silver";
      const int floor = rating - rating % 100;
      return Dict{{"label", name + (division == 2 ? " II" : " I")},
                  {"icon", "icon_league_" + name},
                  {"division", division},
                  {"division_progress", (rating - floor) / 100.0},
                  {"division_next_mmr", floor + 100}};
    }
    // A plain square of the asked size, so the layout gets a real image without any icon file.
    QImage icon(const std::string&, int px) const override {
      QImage img(px, px, QImage::Format_ARGB32);
      img.fill(Qt::yellow);
      return img;
    }
    // Points at the fixture's statistics and does not own them; make_screen sets it.
    MatchStats* match_stats = nullptr;
    Dict config;
    std::pair<int, int> place{0, 0};
    // Empty means that no rating change has come. A test fills it before show_screen, or hands the
    // changes to the screen later.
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
    std::string playout_line() const override { return playout; }
    std::string playout;
    // There is nothing left to watch in these tests, so watch_remaining never has to call its
    // callback.
    bool can_watch_remaining() const override { return false; }
    void watch_remaining(std::function<void()>) override {}
    Dict report = Dict::object();
    Dict story_report() const override { return report; }
  };
  // The buttons' ways out, counted.
  struct RecordedExits : ResultExits {
    // Counts each return to the menu, including the one that playing again makes before it starts
    // a match.
    int menus = 0;
    std::vector<Dict> started;
    void back_to_menu() override { ++menus; }
    void start_match(const Dict& config) override { started.push_back(config); }
  };

  // Wires all the sources and exits before the caller runs show_screen. The screen is a child of
  // root and is deleted with it, so the pointer must not be used after root is gone.
  GameOverScreen* make_screen(QWidget& root, const Dict& config) {
    attach_content(&root);
    auto* screen = new GameOverScreen(&root, &clock);
    // Each screen gets its own fake. The vector holds pointers, so a fake keeps its address when a
    // second screen in the same test makes the vector grow.
    auto& results = *fakes.emplace_back(std::make_unique<FakeResults>());
    results.match_stats = &stats;
    results.config = config;
    screen->set_results(&results);
    screen->set_royale(&results);
    screen->set_account(&results);
    screen->set_exits(&exits);
    return screen;
  }
  // The reads of the screen made last.
  FakeResults& results() { return *fakes.back(); }

  // Seconds. The start value does not matter, only the difference since begin().
  double now = 100.0;
  MatchStats stats{nullptr};
  // The last entry belongs to the screen made last, and results() returns that one. Values for a
  // screen therefore have to be set before the next make_screen.
  std::vector<std::unique_ptr<FakeResults>> fakes;
  RecordedExits exits;
  // Short names for the two records in exits. They are declared after it, so exits already exists
  // when they are bound.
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
  // A win, a draw and a win: two wins in all, but the draw resets the run, so the best streak is 1
  // while the rounds count 3.
  for (int loser : {1, -1, 1}) drawn.count_combat_events({Dict{{"type", CombatEvent::COMBAT_ENDED}, {"loser_side", loser}}}, 0);
  EXPECT_EQ(drawn.fights_drawn, 1) << "no loser: a draw";
  EXPECT_EQ(drawn.best_streak, 1) << "the draw broke the streak";
  EXPECT_EQ(drawn.rounds, 3);
  EXPECT_EQ(stats.rounds, 3);
  EXPECT_EQ(stats.damage_taken, 6);
  // Damage taken is every fall of the hero's hit points, not the blows'
  // amounts, a fall onto the maximum too; a heal is none.
  MatchStats hp{nullptr};
  hp.begin();
  // An event with 9 damage and no fall of the hit points; it must leave damage_taken alone.
  hp.count_combat_events({Dict{{"type", CombatEvent::HERO_DAMAGED}, {"side", 0}, {"amount", 9}}}, 0);
  // The falls are 5 (35 to 30), 4 (30 to 26) and 4 (4 to 0), together 13. The step from 26 to 28
  // is a heal and adds nothing.
  hp.count_hp_change(35, 30, 30);
  hp.count_hp_change(30, 26, 30);
  hp.count_hp_change(26, 28, 30);
  hp.count_hp_change(4, 0, 30);
  EXPECT_EQ(hp.damage_taken, 13);
  // Three fights with 4 damage each. The archer's kills come from the same three fights, one in
  // each.
  EXPECT_EQ(stats.by_card["card_hum_militia"].damage, 12);
  EXPECT_EQ(stats.by_card["card_hum_archer"].kills, 3);
  EXPECT_EQ(stats.by_card.count("card_und_grim_herald"), 0u) << "the enemy's damage is not the player's";
  // 9 damage + 3 kills x 10 beats 12 damage.
  EXPECT_EQ(stats.best_card(), "card_hum_archer");
  EXPECT_EQ(stats.minutes(), 7);
  // The first finish closes the statistics. The second, with an empty board, must neither replace
  // the stored card nor clear it.
  stats.finish_with_board({Dict{{"card_id", "x"}}});
  stats.finish_with_board({});
  EXPECT_EQ(stats.final_board.size(), 1u) << "a second finish keeps the first board";
  stats.count_combat_events({Dict{{"type", CombatEvent::COMBAT_ENDED}, {"loser_side", 1}}}, 0);
  EXPECT_EQ(stats.fights_won, 2) << "nothing counts after the finish";
}

// The statistics of one match, case by case: fights won, lost and drawn
// with the best streak, damage to the enemy hero, and damage and kill credit
// by own card, as the fight events of the local side (side 0) tell them.
TEST(MatchStatsTable, FightsStreaksDamageAndKillCreditFromTheEvents) {
  using Events = std::vector<Dict>;
  // A fight's first event, which tells which uid is which card on which side.
  const auto opening = [](Dict units) { return Dict{{"type", CombatEvent::COMBAT_STARTED}, {"units", std::move(units)}}; };
  const auto ended = [](int loser) { return Dict{{"type", CombatEvent::COMBAT_ENDED}, {"loser_side", loser}}; };
  // The second unit carries its card under "id" instead of "card_id"; both keys have to work.
  const Dict own_and_enemy = Dict::array({Dict{{"uid", 1}, {"card_id", "card_a"}, {"side", 0}},
                                          Dict{{"uid", 2}, {"id", "card_b"}, {"side", 0}},
                                          Dict{{"uid", 7}, {"card_id", "card_e"}, {"side", 1}}});
  // One row is one match from begin() on: the lists of events it is fed and the totals they must
  // leave behind.
  struct Case {
    const char* what;
    // Each inner list is handed over in a call of its own, as a match would report fight after
    // fight.
    std::vector<Events> lists;
    // What the statistics read as the own hero's hit points. The last row has 0 here, and its
    // damage and its win must then leave no trace.
    int own_hp;
    // The last number, dealt, is damage to the enemy hero only. In the hero row 8 + 5 = 13 count;
    // the 4 without a side and the 6 on side 0 do not.
    int won, lost, drawn, streak, dealt;
    // In the order of first credit, which also settles a tie: card_a reaches 2 + 1 kill x 10 = 12,
    // level with card_b's 12 damage, and card_b wins because it was credited first.
    std::vector<std::tuple<std::string, int, int>> credit;  // card, damage, kills
    std::string best;
  } cases[] = {
      {"wins, a loss, wins", {{ended(1)}, {ended(1)}, {ended(0)}, {ended(1)}, {ended(1)}, {ended(1)}}, 30,
       5, 1, 0, 3, 0, {}, ""},
      {"a draw breaks the streak", {{ended(1)}, {ended(-1)}, {ended(1)}}, 30, 2, 0, 1, 1, 0, {}, ""},
      {"no loser field is a draw", {{Dict{{"type", CombatEvent::COMBAT_ENDED}}}}, 30, 0, 0, 1, 0, 0, {}, ""},
      {"units learned from \"card_id\" and from \"id\"",
       {{opening(own_and_enemy), Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 1}, {"dealt", 3}},
         Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 2}, {"amount", 4}},
         Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 7}, {"dealt", 9}}}},
       30, 0, 0, 0, 0, 0, {{"card_a", 3, 0}, {"card_b", 4, 0}}, "card_b"},
      {"an empty card id teaches nothing",
       {{opening(own_and_enemy),
         Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 1}, {"dealt", 2}, {"unit", Dict{{"uid", 1}, {"card_id", ""}, {"side", 0}}}}}},
       30, 0, 0, 0, 0, 0, {{"card_a", 2, 0}}, "card_a"},
      {"an entry's own unit is known to it",
       {{Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 5}, {"dealt", 6}, {"unit", Dict{{"uid", 5}, {"card_id", "card_c"}, {"side", 0}}}}}},
       30, 0, 0, 0, 0, 0, {{"card_c", 6, 0}}, "card_c"},
      {"kills of enemies only, a missing side is the own",
       {{opening(own_and_enemy), Dict{{"type", CombatEvent::UNIT_DIED}, {"killer_uid", 1}, {"side", 1}},
         Dict{{"type", CombatEvent::UNIT_DIED}, {"killer_uid", 1}, {"side", 0}},
         Dict{{"type", CombatEvent::UNIT_DIED}, {"killer_uid", 2}},
         Dict{{"type", CombatEvent::UNIT_DIED}, {"killer_uid", 7}, {"side", 0}}}},
       30, 0, 0, 0, 0, 0, {{"card_a", 0, 1}}, "card_a"},
      {"hero damage to the enemy, credited to its source",
       {{opening(own_and_enemy), Dict{{"type", CombatEvent::HERO_DAMAGED}, {"side", 1}, {"amount", 8}, {"source_uid", 2}},
         Dict{{"event", CombatEvent::HERO_DAMAGED}, {"side", 1}, {"amount", 5}},
         Dict{{"type", CombatEvent::HERO_DAMAGED}, {"amount", 4}, {"source_uid", 7}},
         Dict{{"type", CombatEvent::HERO_DAMAGED}, {"side", 0}, {"amount", 6}}}},
       30, 0, 0, 0, 0, 13, {{"card_b", 8, 0}}, "card_b"},
      {"entries that are no dictionaries are passed over",
       {{Dict(3), Dict("combat_ended"), ended(1)}}, 30, 1, 0, 0, 1, 0, {}, ""},
      {"a tie goes to the card credited first",
       {{opening(own_and_enemy), Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 2}, {"dealt", 12}},
         Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 1}, {"dealt", 2}},
         Dict{{"type", CombatEvent::UNIT_DIED}, {"killer_uid", 1}, {"side", 1}}}},
       30, 0, 0, 0, 0, 0, {{"card_b", 12, 0}, {"card_a", 2, 1}}, "card_b"},
      {"uids of an earlier fight credit nothing after the next opening",
       {{opening(own_and_enemy)}, {opening(Dict::array()), Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 1}, {"dealt", 5}}}},
       30, 0, 0, 0, 0, 0, {}, ""},
      {"after the own hero fell nothing counts",
       {{opening(own_and_enemy), Dict{{"type", CombatEvent::DAMAGE}, {"source_uid", 1}, {"dealt", 5}},
         Dict{{"type", CombatEvent::HERO_DAMAGED}, {"side", 1}, {"amount", 5}}, ended(1)}},
       0, 0, 0, 0, 0, 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row, so that no streak or learned uid leaks into the next case.
    MatchStats stats{nullptr};
    const int hp = c.own_hp;
    stats.own_hero_hp = [hp] { return hp; };
    stats.begin();
    for (const Events& list : c.lists) stats.count_combat_events(list, 0);
    EXPECT_EQ(stats.fights_won, c.won);
    EXPECT_EQ(stats.fights_lost, c.lost);
    EXPECT_EQ(stats.fights_drawn, c.drawn);
    // Won, lost and drawn fights each count as exactly one round.
    EXPECT_EQ(stats.rounds, c.won + c.lost + c.drawn);
    EXPECT_EQ(stats.best_streak, c.streak);
    EXPECT_EQ(stats.damage_dealt, c.dealt);
    // Compared before the loop below, because indexing by_card with a card it lacks would add that
    // card and change the size.
    EXPECT_EQ(stats.by_card.size(), c.credit.size());
    // Also bounded by the recorded order, so a missing card fails the size check above without
    // reading past the end here.
    for (size_t i = 0; i < c.credit.size() && i < stats.card_order.size(); ++i) {
      const auto& [card, damage, kills] = c.credit[i];
      EXPECT_EQ(stats.card_order[i], card) << "rows keep the order of their first credit";
      EXPECT_EQ(stats.by_card[card].damage, damage) << card;
      EXPECT_EQ(stats.by_card[card].kills, kills) << card;
    }
    EXPECT_EQ(stats.best_card(), c.best);
  }
}

TEST_F(Results, DuelWinAndLossShowPlaceTitleLineBoardBestAndSummary) {
  play_fights();
  const Dict config = {{"mode", "1v1"}, {"player_faction", "humans"}};
  for (const char* lang : {"ru", "en"}) {
    // Each pass builds its own root and screen, so the four combinations share only the statistics
    // and the loaded content.
    for (bool victory : {true, false}) {
      i18n->switch_language(lang, false);
      QWidget root;
      root.resize(1280, 720);
      root.show();
      GameOverScreen* screen = make_screen(root, config);
      screen->show_screen(victory);
      // The clock runs at 60 frames a second, so 120 frames are two seconds, enough for the
      // roll-in to end at full opacity.
      clock.step(120);
      EXPECT_EQ(screen->objectName(), "GameOverLayer");
      // A duel has two places, so the numeral follows from the victory flag alone.
      EXPECT_EQ(screen->text_of("PlaceNumeral"), victory ? "1" : "2");
      EXPECT_EQ(screen->text_of("Title"),
                (victory ? card_t(i18n.get(), "ui.result.victory", "Victory") : card_t(i18n.get(), "ui.result.defeat", "Defeat")).toUpper());
      const QString line = screen->text_of("PlaceLabel");
      // The statistics hold 3 rounds while the fake's match_round() says 2, so a 3 in the line
      // proves which of the two was used. The 7 below is the minutes.
      EXPECT_TRUE(line.contains("3")) << line.toStdString() << ": the rounds of the statistics, not the flow's 2";
      EXPECT_TRUE(line.contains("7")) << line.toStdString();
      EXPECT_EQ(screen->board_cards().size(), 2u);
      EXPECT_TRUE(screen->block_visible("FinalBoard"));
      ASSERT_TRUE(screen->best_card());
      // The archer wins with 9 + 3 x 10 = 39 against the militia's 12. The final board holds only
      // the militia and the squire, so its card cannot be taken from there.
      EXPECT_EQ(screen->best_card()->card_data->id, "card_hum_archer") << "not on the board: from the catalogue";
      EXPECT_TRUE(screen->block_visible("Summary"));
      EXPECT_FALSE(screen->block_visible("RatingBox")) << "no server, no rating";
      EXPECT_FALSE(screen->block_visible("FeedbackButton")) << "no feedback form to open";
      EXPECT_TRUE(screen->findChild<QPushButton*>("PlayAgainButton")->isVisible());
      EXPECT_DOUBLE_EQ(screen->content_opacity(), 1.0);
      // Only direct children are checked, since their geometry is in the screen's own coordinates
      // and can be compared with its rect. ResultsContent, the holder of the blocks, is left out.
      for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (w->isVisible() && w->parentWidget() == screen && w->objectName() != "ResultsContent") {
          EXPECT_TRUE(screen->rect().contains(w->geometry())) << w->objectName().toStdString();
        }
      }
      save_shot(root, QString("results_%1_%2_1280x720").arg(victory ? "win" : "loss", lang));
    }
  }
}

TEST_F(Results, AStoryBattleListsItsObjectivesMarkedByStateAndItsFallen) {
  const Dict report = {
      {"won", false},
      {"lines", Dict::array({Dict{{"kind", "goal"}, {"text", "Defeat all enemies"}, {"state", "done"}},
                             Dict{{"kind", "protect"}, {"text", "Guardian <must> survive"}, {"state", "failed"}},
                             Dict{{"kind", "goal"}, {"text", "Hold"}, {"state", "pending"}},
                             Dict{{"kind", "round"}, {"text", "Round 3/4"}, {"state", "info"}}})},
      {"fallen", Dict::array({"Guardian", "Squire"})}};
  // A static function, so the markup can be checked without a screen. The second argument is the
  // finished fallen line; the names are not joined in here.
  const QString html = GameOverScreen::story_report_html(report, "Fallen: Guardian, Squire");
  const QStringList rows = html.split("<br>");
  // Four report lines and the fallen line; the rows below are read by index, so a wrong count has
  // to stop the test.
  ASSERT_EQ(rows.size(), 5);
  EXPECT_TRUE(rows[0].contains("#73e680") && rows[0].contains("✓ Defeat all enemies")) << rows[0].toStdString();
  // The text goes into rich text, so its angle brackets must arrive escaped; otherwise "<must>"
  // would be taken for a tag and vanish.
  EXPECT_TRUE(rows[1].contains("#ff7366") && rows[1].contains("✗ Guardian &lt;must&gt; survive")) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].contains("#e8dcc0") && rows[2].contains("• Hold"));
  // The brackets on both sides show that the text fills its element, with no mark in front.
  EXPECT_TRUE(rows[3].contains("#b0a890") && rows[3].contains(">Round 3/4<")) << "an info line has no mark";
  EXPECT_TRUE(rows[4].contains("#ff9a80") && rows[4].contains("Fallen: Guardian, Squire"));
  // Nobody fell: no fallen line; nothing at all: no block.
  Dict none_fell = report;
  none_fell["fallen"] = Dict::array();
  // The fallen line "x" is still passed in, but the empty list of names suppresses it.
  EXPECT_EQ(GameOverScreen::story_report_html(none_fell, "x").split("<br>").size(), 4);
  EXPECT_EQ(GameOverScreen::story_report_html(Dict::object(), "x"), "");

  for (const char* lang : {"ru", "en"}) {
    i18n->switch_language(lang, false);
    QWidget root;
    root.resize(1280, 720);
    root.show();
    GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}, {"story_battle", true}, {"is_campaign_combat", true}});
    // Set after make_screen, which creates the fake, and before show_screen, which has the block
    // built from it.
    results().report = report;
    screen->show_screen(false);
    clock.step(120);
    ASSERT_TRUE(screen->block_visible("StoryReport"));
    const QString shown = screen->text_of("StoryReport");
    // Here the screen itself joins the names with a comma and puts them into the translated line.
    EXPECT_TRUE(shown.contains(card_t(i18n.get(), "ui.story_battle.fallen", Dict{{"names", "Guardian, Squire"}}, "")))
        << shown.toStdString();
    EXPECT_GE(screen->findChild<QLabel*>("StoryReport")->width(), GameOverScreen::STORY_REPORT_MIN_WIDTH);
    // A campaign battle leads back into the story, so the menu button carries that text instead of
    // its usual one.
    EXPECT_EQ(screen->findChild<QPushButton*>("BackToMainMenuButton")->text(),
              card_t(i18n.get(), "ui.campaign.continue_story", "").toUpper());
    save_shot(root, QString("results_story_%1_1280x720").arg(lang));
  }
  // Another match shows no story block.
  QWidget root;
  root.resize(1280, 720);
  root.show();
  GameOverScreen* duel = make_screen(root, Dict{{"mode", "1v1"}});
  duel->show_screen(true);
  // This screen's fake still has its empty report, so the block must stay hidden.
  EXPECT_FALSE(duel->block_visible("StoryReport"));
}

TEST_F(Results, ARoyalePlaceComesFromItsInputAndCountsTheSeats) {
  play_fights();
  QWidget root;
  root.resize(1920, 1080);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "battle_royale"}});
  // Fourth of ten. The place comes from this pair, not from the victory flag as in a duel.
  results().place = {4, 10};
  screen->show_screen(false);
  clock.step(120);
  EXPECT_EQ(screen->text_of("PlaceNumeral"), "4");
  const QString line = screen->text_of("PlaceLabel");
  // The number of seats goes through the plural rules of the language, which pick the word form
  // for 10.
  EXPECT_TRUE(line.startsWith(QString::fromStdString(i18n->plural("ui.result.of_heroes", 10)))) << line.toStdString();
  save_shot(root, "results_royale_loss_1920x1080");

  // A story battle shows no numeral.
  GameOverScreen* story = make_screen(root, Dict{{"mode", "1v1"}, {"story_battle", true}});
  // Even a won story battle has no place to show, although the mode is "1v1" as in a duel.
  story->show_screen(true);
  EXPECT_FALSE(story->block_visible("PlaceNumeralBox"));
}

TEST_F(Results, TheRollInAndTheRatingCountUpRunOnTheFrameClock) {
  play_fights();
  QWidget root;
  root.resize(1280, 720);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}});
  // Given before the screen is shown, so the rating block is there from the first frame.
  results().ratings = {Dict{{"before", 1100.0}, {"after", 1250.0}}};
  screen->show_screen(true);
  // Nothing has moved yet: the content is fully transparent and the value stands at the old
  // rating. The difference, 1250 - 1100, does not count up and is shown at once.
  EXPECT_DOUBLE_EQ(screen->content_opacity(), 0.0);
  EXPECT_EQ(screen->text_of("RatingValue"), "1 100");
  EXPECT_EQ(screen->text_of("RatingDelta"), "+150");
  clock.step(30);  // 0.5 s: the fade has begun, the count has not
  EXPECT_GT(screen->content_opacity(), 0.0);
  EXPECT_LT(screen->content_opacity(), 1.0);
  EXPECT_EQ(screen->text_of("RatingValue"), "1 100");
  // 2.5 seconds in total, after which both the fade and the count have reached their ends.
  clock.step(120);
  EXPECT_DOUBLE_EQ(screen->content_opacity(), 1.0);
  EXPECT_EQ(screen->text_of("RatingValue"), "1 250");
  EXPECT_TRUE(screen->block_visible("RatingBox"));
}

TEST_F(Results, PlayAgainIsOfferedForLocalMatchesAndStartsACopy) {
  // A config and whether the button is offered for it. A mode is needed, so the first two rows
  // fail. Server, campaign, tutorial, replay, story and tournament matches are refused, but a
  // story battle with a trial is allowed again.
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
  // Starts the way out first and leaves the new match for the event loop, so the old match can be
  // torn down before the next begins.
  screen->findChild<QPushButton*>("PlayAgainButton")->click();
  EXPECT_EQ(menus, 1) << "play again leaves the match first";
  EXPECT_TRUE(started.empty()) << "the new match waits for the teardown";
  // Delivers the postponed start. Exactly one match must come of it, with the enemy faction of the
  // old config.
  QApplication::processEvents();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(dict_str(started[0], "enemy_faction"), "undeads");
  // The plain way out goes to the menu as well, which makes it the second time.
  screen->findChild<QPushButton*>("BackToMainMenuButton")->click();
  EXPECT_EQ(menus, 2);
}

TEST_F(Results, LayoutScalesAndDropsTheBoardWhereItDoesNotFit) {
  // A stage size, the scale expected for it and whether it counts as wide.
  struct Case {
    QSize size;
    double k;
    bool wide;
  };
  // The scale is the smaller of width / 1600 and height / 900, but at least 0.5. For 1000x700 that
  // is 1000 / 1600 = 0.625; for 700x900 it would be 0.4375 and is raised to 0.5. At that same
  // scale a width of 700 is still wide and 560 is not.
  for (const Case& c : {Case{{1280, 720}, 0.8, true}, Case{{1000, 700}, 0.625, true}, Case{{700, 900}, 0.5, true},
                        Case{{560, 900}, 0.5, false}, Case{{720, 1520}, 0.5, true}, Case{{1920, 1080}, 1.2, true}}) {
    EXPECT_DOUBLE_EQ(ResultsLayout::scale_for(c.size), c.k) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(ResultsLayout::wide(c.size), c.wide) << c.size.width() << "x" << c.size.height();
  }
  // Four cards of 96 with three gaps of 10 need 414, which fits into 600, and a board is not
  // enlarged.
  EXPECT_DOUBLE_EQ(ResultsLayout::board_fit(4, 96, 10, 600), 1.0);
  // Eight cards take 768 and their seven gaps 70. (400 - 70) / 768 is about 0.43, which is raised
  // to 0.5; with 700 the result is about 0.82 and stands.
  EXPECT_DOUBLE_EQ(ResultsLayout::board_fit(8, 96, 10, 400), 0.5) << "never below half size";
  EXPECT_NEAR(ResultsLayout::board_fit(8, 96, 10, 700), (700.0 - 70) / (8 * 96), 1e-9);
  const ResultsLayout l(QSize(1600, 900));
  // The board gives up the height that overflows: 142 - 40 = 102. With 100 only 42 would be left,
  // under 45 % of 142, about 64, so it is dropped altogether.
  EXPECT_EQ(l.board_height_after_overflow(142, 0), 142);
  EXPECT_EQ(l.board_height_after_overflow(142, 40), 102);
  EXPECT_EQ(l.board_height_after_overflow(142, 100), 0) << "lower than 45 % of its design height: hidden";
  EXPECT_EQ(GameOverScreen::thousands(1250), "1 250");
  // The groups of three are counted from the right, and the sign stays in front of the first
  // group.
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
  // The same screen is made larger instead of building a new one, so the hidden board has to come
  // back by itself within two frames.
  root.resize(720, 1520);
  clock.step(2);
  EXPECT_TRUE(screen->block_visible("FinalBoard"));
  // The lower right corner of each card is mapped into the screen's coordinates, because the cards
  // lie deeper in the widget tree.
  for (CardUI* c : screen->board_cards()) EXPECT_TRUE(screen->rect().contains(c->mapTo(screen, QPoint(c->width(), c->height()))));
  save_shot(root, "results_win_ru_720x1520");
}

TEST_F(Results, ARankedRatingThatNeverArrivesEndsItsWaitWithANotice) {
  QWidget root;
  root.resize(1280, 720);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}, {"is_ranked", true}});
  // The match is ranked but the fake has no rating changes, so the screen opens waiting, with a
  // label and no value.
  screen->show_screen(true);
  EXPECT_TRUE(screen->block_visible("RatingBox"));
  EXPECT_FALSE(screen->block_visible("RatingValue"));
  EXPECT_EQ(screen->text_of("RatingLabel"), card_t(i18n.get(), "ui.game_over.updating_rating", "Updating ranked rating..."));
  EXPECT_TRUE(screen->waiting_for_rating());
  // Ten frames before the wait runs out the label must still be the waiting one. The 20 frames
  // after that pass the limit by ten.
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
  // Only the clock is attached here; make_screen attaches the content to the board later, when the
  // results are opened.
  clock.attach_to(&root);
  QWidget board(&root);
  board.setGeometry(0, 0, 1280, 720);
  auto* slot = new QWidget(&board);
  slot->setGeometry(400, 400, 120, 174);
  auto* card = new CardUI(slot);
  card->resize(120, 174);
  card->setup(cards.get_card("card_hum_militia"));
  root.show();
  // The same point three times: (60, 80) in the card, and with the slot's offset of (400, 400) it
  // is (460, 480) in the window and on the screen.
  QEnterEvent enter(QPointF(60, 80), QPointF(460, 480), QPointF(460, 480));
  // sendEvent delivers the event before it returns, so no real mouse is needed. The half second
  // that follows gives the hover time to lift the card.
  QApplication::sendEvent(card, &enter);
  clock.advance(0.5);
  QWidget* lift = root.findChild<QWidget*>("CardHoverLift");
  ASSERT_TRUE(lift && lift->isVisible()) << "the hovered card is drawn lifted";
  play_fights();
  // The results are a child of the board, while the lifted copy is looked up from root, so
  // covering the board does not by itself cover the copy.
  make_screen(board, Dict{{"mode", "1v1"}})->show_screen(true);
  QApplication::processEvents();
  // Looked up again, since the first pointer may belong to a widget that has been deleted. Either
  // gone or hidden is accepted.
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
  // The room runs from the top of the content holder down to the top edge of the menu button, both
  // in the screen's coordinates.
  const int room_top = content->geometry().top();
  const int room_bottom = menu->geometry().top();
  // Starts as a null rectangle, which a union ignores, so the result encloses exactly the four
  // blocks.
  QRect blocks;
  for (const char* name : {"PlaceNumeralBox", "FinalBoard", "BestCardHolder", "Summary"}) {
    auto* w = screen->findChild<QWidget*>(name);
    ASSERT_TRUE(w && w->isVisibleTo(screen)) << name;
    blocks |= QRect(w->mapTo(screen, QPoint(0, 0)), w->size());
  }
  const int above = blocks.top() - room_top, below = room_bottom - blocks.bottom();
  // The blocks are far shorter than this stage, so when centred they leave over a quarter of the
  // room above them.
  EXPECT_GT(above, (room_bottom - room_top) / 4) << "the blocks sit at the top of the stage";
  // The spaces above and below may differ by a tenth of the room, which leaves play for rounding
  // and for the space between the blocks.
  EXPECT_NEAR(above, below, (room_bottom - room_top) / 10) << "above " << above << " below " << below;
  save_shot(root, "results_win_ru_1152x2432");
}

// The reward path's span, as the edge cases of the screen put it.
TEST(ResultsAccount, PathSpanCrossesFillsAndCounts) {
  // The step size and both step counts go in; the rest is the expected span. The position is the
  // remainder: 18 to 21 by 10 goes from 8 to 1, gains 3 and crosses the mark at 20. Landing
  // exactly on 20 shows a full bar, 10 of 10, if a reward came with it, and an empty one
  // otherwise.
  struct Case {
    int per, before, after;
    bool reward;
    int into_before, into, gained;
    double from, to;
    bool crossed, full;
  } cases[] = {
      {10, 18, 21, true, 8, 1, 3, 0.8, 0.1, true, false},
      {10, 15, 20, true, 5, 10, 5, 0.5, 1.0, true, true},
      {10, 15, 20, false, 5, 0, 5, 0.5, 0.0, true, false},
      {10, 3, 7, false, 3, 7, 4, 0.3, 0.7, false, false},
      {0, 2, 2, false, 0, 0, 0, 0.0, 0.0, false, false},  // a step of 0 counts as 1
      {10, 30, 5, false, 5, 5, 0, 0.5, 0.5, false, false},  // "before" never above "after"
  };
  for (const Case& c : cases) {
    // In the last row "before" is 30 and "after" 5; the earlier value is cut to 5, so the gain is
    // 0 and not -25.
    const auto s = AccountProgressView::path_span(
        Dict{{"step_per_reward", c.per}, {"steps_before", c.before}, {"steps", c.after}, {"reward", c.reward}});
    SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
    EXPECT_EQ(s.into_before, c.into_before);
    EXPECT_EQ(s.into, c.into);
    EXPECT_EQ(s.gained, c.gained);
    EXPECT_NEAR(s.from, c.from, 1e-9);
    EXPECT_NEAR(s.to, c.to, 1e-9);
    EXPECT_EQ(s.crossed, c.crossed);
    EXPECT_EQ(s.full, c.full);
  }
  // A level that needs nothing counts as full, which also avoids a division by zero.
  EXPECT_DOUBLE_EQ(AccountProgressView::account_ratio(5, 0), 1.0);
  EXPECT_DOUBLE_EQ(AccountProgressView::account_ratio(30, 120), 0.25);
  // The 7 between the two quests is no dictionary and is skipped without leaving an empty mark.
  EXPECT_EQ(AccountProgressView::path_quests_line(Dict::array({Dict{{"text", "Win 3"}}, 7, Dict{{"text", "Buy 10"}}})),
            QString::fromUtf8("✓ Win 3 · ✓ Buy 10"));
}

TEST_F(Results, TheAccountsExperienceAndRewardPathFillInAndALevelUpShows) {
  play_fights();
  QWidget root;
  root.resize(1600, 900);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}});
  screen->show_screen(true);
  clock.step(120);
  EXPECT_FALSE(screen->block_visible("ProgressRow")) << "no answer, no row";
  // The answer comes while the results are up.
  const Dict progress{{"level_before", 4},
                      {"level", 5},
                      {"into_before", 80},
                      {"need_before", 100},
                      {"into", 30},
                      {"need", 120},
                      {"gained", 50},
                      {"parts", Dict::array({Dict{{"key", "match"}, {"xp", 20}}, Dict{{"key", "win"}, {"xp", 30}},
                                             Dict{{"key", "none"}, {"xp", 0}}})},
                      {"path", Dict{{"step_per_reward", 10}, {"steps_before", 18}, {"steps", 21}, {"reward", true}}}};
  // The answer may come after the screen was opened; the row then appears at its old values and
  // fills from there.
  screen->on_account_progress(progress);
  EXPECT_TRUE(screen->block_visible("ProgressRow"));
  EXPECT_TRUE(screen->block_visible("XpBox"));
  EXPECT_TRUE(screen->block_visible("PathBox"));
  auto* xp = screen->findChild<ResultsBar*>("XpBar");
  auto* path = screen->findChild<ResultsBar*>("PathBar");
  ASSERT_TRUE(xp && path);
  // 80 of 100 at level 4, the state before the match. The level-up notice stays away until the bar
  // has got there.
  EXPECT_NEAR(xp->value(), 0.8, 1e-9);
  EXPECT_EQ(screen->text_of("XpLevel"), card_t(i18n.get(), "ui.result.xp_level", Dict{{"level", 4}}, ""));
  // The win stands before the match although the data lists them the other way round, and the part
  // with 0 experience is left out.
  EXPECT_EQ(screen->text_of("XpParts"), card_t(i18n.get(), "ui.result.xp_part.win", "") + " +30" + QString::fromUtf8(" · ") +
                                            card_t(i18n.get(), "ui.result.xp_part.match", "") + " +20");
  EXPECT_FALSE(screen->block_visible("XpLevelUp"));
  // The path starts at the remainder of 18 by 10.
  EXPECT_EQ(screen->text_of("PathCount"), card_t(i18n.get(), "ui.path.steps", Dict{{"n", 8}, {"of", 10}}, ""));
  // Four seconds, enough for both bars. The experience passes into level 5 and ends at 30 / 120 =
  // 0.25; the path crosses 20 and ends at 1 of 10.
  clock.step(60 * 4);
  EXPECT_EQ(screen->text_of("XpLevel"), card_t(i18n.get(), "ui.result.xp_level", Dict{{"level", 5}}, ""));
  EXPECT_TRUE(screen->block_visible("XpLevelUp"));
  EXPECT_NEAR(xp->value(), 0.25, 1e-9);
  EXPECT_TRUE(screen->block_visible("PathReward"));
  EXPECT_NEAR(path->value(), 0.1, 1e-9);
  EXPECT_EQ(screen->text_of("PathCount"), card_t(i18n.get(), "ui.path.steps", Dict{{"n", 1}, {"of", 10}}, ""));
  save_shot(root, "results_account_1600x900");
  // Hidden results take no late answer.
  screen->hide();
  // The screen was hidden just before, so this answer must not put a level 9 on it.
  screen->on_account_progress(Dict{{"level_before", 9}});
  EXPECT_EQ(screen->text_of("XpLevel"), card_t(i18n.get(), "ui.result.xp_level", Dict{{"level", 5}}, ""));
}

TEST_F(Results, TheLeagueRowFollowsTheRatingChangeAndALateRatingNamesTheLeague) {
  play_fights();
  QWidget root;
  root.resize(1600, 900);
  root.show();
  GameOverScreen* screen = make_screen(root, Dict{{"mode", "1v1"}, {"is_ranked", true}});
  screen->show_screen(true);
  EXPECT_FALSE(screen->block_visible("LeagueRow"));
  EXPECT_TRUE(screen->waiting_for_rating());
  // A new rating before any change: the league and the number.
  screen->on_elo_updated(1234);
  // Any new rating ends the wait, even without a change to show.
  EXPECT_FALSE(screen->waiting_for_rating());
  EXPECT_EQ(screen->text_of("RatingLabel"), QString::fromUtf8("Silver II — 1234 ELO"));
  // The changes come: the league row of the new rating, its bar filling on the clock.
  screen->on_rating_changes({Dict{{"before", 1150.0}, {"after", 1234.0}}});
  EXPECT_TRUE(screen->block_visible("LeagueRow"));
  EXPECT_EQ(screen->text_of("LeagueText"), QString::fromUtf8("Silver II → I · 34 %"));
  auto* bar = screen->findChild<ResultsBar*>("LeagueBar");
  ASSERT_TRUE(bar);
  EXPECT_DOUBLE_EQ(bar->value(), 0.0) << "a new league starts its bar empty";
  clock.step(120);
  EXPECT_NEAR(bar->value(), 0.34, 1e-9);
  EXPECT_EQ(screen->text_of("RatingValue"), "1 234");
  // After the changes a new rating changes nothing.
  screen->on_elo_updated(1500);
  EXPECT_NE(screen->text_of("RatingLabel"), QString::fromUtf8("Silver I — 1500 ELO"));
  // The second division of a league names the next league.
  EXPECT_EQ(screen->division_line(results().league_of(1150)), QString::fromUtf8("Bronze I → Silver II · 50 %"));
}

// At 1280x720 a royale's results keep their statistics clear of the buttons.
TEST_F(Results, TheButtonsCoverNoStatisticAtTheSmallDesktopSize) {
  play_fights();
  for (QSize size : {QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080)}) {
    QWidget root;
    root.resize(size);
    root.show();
    GameOverScreen* screen = make_screen(root, Dict{{"mode", "battle_royale"}});
    // Both values are set before the screen opens. The line about the bots adds a further row of
    // text, which makes the room above the buttons tighter.
    results().place = {6, 10};
    results().playout = "The bots play on: 4 left";
    screen->show_screen(false);
    clock.step(120);
    SCOPED_TRACE(size.width());
    EXPECT_EQ(screen->text_of("Epilogue").toStdString(), "The bots play on: 4 left");
    // The widgets sit at different depths, so each rectangle is moved into the screen's
    // coordinates before two of them are compared.
    auto rect_of = [screen](const QWidget* w) { return QRect(w->mapTo(screen, QPoint(0, 0)), w->size()); };
    std::vector<QWidget*> blocks;
    // Hidden or empty labels are left out, because an overlap with them covers nothing a player
    // could read.
    for (QLabel* l : screen->findChildren<QLabel*>())
      if (l->isVisible() && !l->text().isEmpty()) blocks.push_back(l);
    for (CardUI* c : screen->findChildren<CardUI*>())
      if (c->isVisible()) blocks.push_back(c);
    for (const char* name : {"BackToMainMenuButton", "PlayAgainButton", "WatchRemainingButton"}) {
      auto* b = screen->findChild<QPushButton*>(name);
      // A button that does not exist or is not offered cannot cover anything. The one for watching
      // on is not offered here, since the fake answers can_watch_remaining() with false.
      if (!b || !b->isVisible()) continue;
      for (QWidget* w : blocks)
        EXPECT_FALSE(rect_of(b).intersects(rect_of(w))) << name << " covers " << w->objectName().toStdString();
    }
    save_shot(root, QString("results_royale_%1x%2").arg(size.width()).arg(size.height()));
  }
}
