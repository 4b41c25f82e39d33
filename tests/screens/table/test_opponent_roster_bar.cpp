// The rail of participants and its results feed, fed by a scripted royale.
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

#include "model/royale/royale_standings_source.h"
#include "screens/card/touch_input.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/portrait_ring.h"
#include "screens/table/rail_feed.h"
#include "screens/table/rail_style.h"
#include "screens/theme/ui_tokens.h"

namespace {

// A standings source that answers straight from its public fields. Changing a field tells no one,
// so a test has to call refresh or emit standings_changed before the bar can show the change.
class ScriptedRoyale : public RoyaleStandingsSource {
 public:
  bool active = true;
  int round = 0;
  std::vector<Dict> rows;
  std::map<int, std::vector<Dict>> fights;
  bool is_active() const override { return active; }
  std::vector<Dict> get_standings() const override { return rows; }
  std::vector<Dict> get_fights_for_round(int r) const override {
    // A negative round means the current one. A round without an entry gives an empty list.
    const auto it = fights.find(r < 0 ? round : r);
    return it == fights.end() ? std::vector<Dict>{} : it->second;
  }
  int round_index() const override { return round; }
  std::string opponent_display_name() const override { return "Opponent"; }
};

// The match the rail stands in: a duel row and the phase, as the test sets them.
struct FakeRosterMatch : RosterMatch {
  Dict row;
  bool combat = false;
  Dict duel_row() const override { return row; }
  bool combat_phase() const override { return combat; }
};

// One object plays both roles, so a test hands it to the bar twice. It keeps the last text shown,
// and a test empties that text before a tap to see whether the tap opened anything.
struct FakeTouch : TouchLayout, TapTooltip {
  bool touch = true;
  QString shown;
  bool is_touch_ui() const override { return touch; }
  void show_tap_tooltip(const QString& text, QPoint) override { shown = text; }
};

// Only the id "player" makes a row the own one. With the default maximum of 40, a quarter is 10
// hit points, the figure the danger test turns on.
Dict row(const std::string& id, int hp, bool alive = true, int max_hp = 40) {
  return Dict{{"id", id}, {"name", id}, {"hp", hp}, {"max_hp", max_hp}, {"is_alive", alive}, {"is_self", id == "player"},
              {"tavern_tier", 2}, {"hero_level", 3}};
}

std::vector<Dict> seats(int opponents) {
  std::vector<Dict> rows{row("player", 30)};
  // Hit points run from 40 down to 11 and start over, for example 39 for ai_1, 11 for ai_29 and 40
  // for ai_30, so even 99 opponents are all above zero. Index i of the result is ai_i, as index 0
  // is the player.
  for (int i = 1; i <= opponents; ++i) rows.push_back(row("ai_" + std::to_string(i), 40 - i % 30));
  return rows;
}

// The loser is 0 for side a, 1 for side b and -1 for a draw. The hp values are those after the
// fight, the before values those ahead of it, so the damage is the loser's difference: loser 1
// with before_b 20 and hp_b 12 makes 8.
Dict fight(const std::string& a, const std::string& b, int loser, int hp_a, int hp_b, int before_a, int before_b,
           int round = 0) {
  return Dict{{"fight_id", "r" + std::to_string(round) + "_" + a + "_vs_" + b},
              {"round", round},
              {"a_id", a},
              {"b_id", b},
              {"a_name", a},
              {"b_name", b},
              {"is_ghost", false},
              {"seat_a", Dict{{"hero_hp", before_a}}},
              {"seat_b", Dict{{"hero_hp", before_b}}},
              {"result", Dict{{"loser_side", loser}, {"hero_hp_a", hp_a}, {"hero_hp_b", hp_b}}}};
}

TEST(OpponentRosterBar, CompactFromTwelveOpponentsWithTheOwnRowPinned) {
  // 11 and 12 lie on the two sides of the limit; 99 is a full field.
  for (int opponents : {11, 12, 99}) {
    QWidget screen;
    screen.resize(1280, 720);
    ScriptedRoyale royale;
    royale.rows = seats(opponents);
    // The bar is a child of the screen, which deletes it; no test here deletes a bar itself.
    auto* bar = new OpponentRosterBar(&screen);
    bar->set_royale(&royale);
    const bool compact = opponents >= 12;
    EXPECT_EQ(bar->compact(), compact) << opponents;
    // In compact mode the own row is pinned outside the list, so 12 opponents give 12 entries.
    // With 11 opponents the own row is among the entries, which makes 12 as well.
    EXPECT_EQ(bar->entries().size(), static_cast<size_t>(compact ? opponents : opponents + 1));
    EXPECT_EQ(bar->pinned() != nullptr, compact);
    if (compact) {
      EXPECT_EQ(bar->pinned()->id, "player");
    }
    EXPECT_EQ(bar->title_text().toStdString(), "ALIVE " + std::to_string(opponents + 1) + " OF " + std::to_string(opponents + 1));
    // Eliminations alone never leave compact mode: out rows stay listed.
    for (size_t i = 1; i < royale.rows.size(); ++i) royale.rows[i]["is_alive"] = i > 3;
    // Three opponents are now out. Of 12 only nine still live, fewer than the limit, and the mode
    // must hold because it goes by the listed rows and not by the living.
    bar->refresh();
    EXPECT_EQ(bar->compact(), compact);
  }
}

TEST(OpponentRosterBar, SortKeepsTheSourceOrderForEqualRowsAndPutsTheOutBelow) {
  // The living come first, by falling hit points: d with 20, then a and c with 10 each in the
  // order given. b has the most, 30, but is out and goes last.
  const std::vector<Dict> sorted =
      OpponentRosterBar::sort_rows({row("a", 10), row("b", 30, false), row("c", 10), row("d", 20)});
  std::vector<std::string> ids;
  for (const Dict& r : sorted) ids.push_back(dict_str(r, "id", ""));
  EXPECT_EQ(ids, (std::vector<std::string>{"d", "a", "c", "b"}));
}

TEST(OpponentRosterBar, PlacesOfTheFallen) {
  QWidget screen;
  ScriptedRoyale royale;
  royale.rows = {row("player", 30), row("ai_1", 20), row("ai_2", 10), row("ai_3", 0, false), row("ai_4", 5)};
  auto* bar = new OpponentRosterBar(&screen);
  bar->set_royale(&royale);
  EXPECT_EQ(bar->places().count("ai_3"), 0u);  // out before the bar saw it alive
  // Two fall between the same two refreshes, so the bar cannot tell which went first.
  royale.rows[2]["is_alive"] = false;
  royale.rows[4]["is_alive"] = false;
  bar->refresh();
  EXPECT_EQ(bar->places().at("ai_2"), 3);  // two living + 1, shared by both
  EXPECT_EQ(bar->places().at("ai_4"), 3);
  royale.rows[1]["is_alive"] = false;
  bar->refresh();
  // Only the player is left alive now, so one living + 1 makes place 2.
  EXPECT_EQ(bar->places().at("ai_1"), 2);
  EXPECT_EQ(bar->places().at("ai_2"), 3);  // a place once given stays
  EXPECT_EQ(bar->status_text(royale.rows[3]).toStdString(), "OUT");

  // A duel's defeated opponent takes place 2.
  QWidget duel_screen;
  auto* duel = new OpponentRosterBar(&duel_screen);
  FakeRosterMatch match;
  match.row = row("ai_1v1", 12);
  // The match is set while the opponent still lives, so the bar sees it alive before the refresh
  // that finds it out.
  duel->set_match(&match);
  match.row["is_alive"] = false;
  duel->refresh();
  EXPECT_EQ(duel->places().at("ai_1v1"), 2);
}

// A seat of the online royale as the royale state's standings rows give it.
Dict seat_row(int side, int hp, bool self = false, bool alive = true, int placement = 0) {
  Dict r{{"id", "seat_" + std::to_string(side)}, {"side", side}, {"name", "Seat " + std::to_string(side)},
         {"hp", hp}, {"max_hp", 40}, {"is_alive", alive}, {"is_self", self}, {"tavern_tier", 1}, {"hero_level", 1}};
  // The key is left out for a seat without a place, so a living seat's row has no placement at all
  // rather than a zero.
  if (placement > 0) r["placement"] = placement;
  return r;
}

TEST(OpponentRosterBar, TheOnlineRoyaleIsListedBeforeTheOfflineOneWithTheServersPlacesAndFights) {
  QWidget screen;
  screen.resize(1280, 800);
  ScriptedRoyale offline;
  offline.rows = {row("player", 30), row("ai_1", 20), row("ai_2", 10)};
  offline.fights[0] = {fight("player", "ai_1", 1, 30, 12, 30, 20)};
  ScriptedRoyale online;
  online.rows = {seat_row(0, 35, true), seat_row(1, 30), seat_row(2, 25), seat_row(3, 0, false, false, 4)};
  auto* bar = new OpponentRosterBar(&screen);
  // The online source is set first and the offline one second, yet the online one must be listed:
  // being active decides, not which was set last.
  bar->set_online_royale(&online);
  bar->set_royale(&offline);
  // Reads the entries anew at each call, since the list changes when the bar turns to the other
  // source.
  auto ids = [bar] {
    std::vector<std::string> out;
    for (RosterEntry* e : bar->entries()) out.push_back(e->id);
    return out;
  };
  EXPECT_EQ(bar->active_royale(), &online);
  EXPECT_EQ(ids(), (std::vector<std::string>{"seat_0", "seat_1", "seat_2", "seat_3"}));
  EXPECT_EQ(bar->title_text().toStdString(), "ALIVE 3 OF 4");
  // Out before the bar ever saw it, yet placed: the server's place.
  EXPECT_EQ(bar->places().at("seat_3"), 4);

  // The server's fight rows: seat numbers, no ids.
  const Dict won{{"fight_id", "r1-f1"}, {"round", 0},          {"seat_a_index", 1}, {"seat_b_index", 0},
                 {"a_name", "Seat 1"},  {"b_name", "Seat 0"},   {"is_ghost", false},
                 {"result", Dict{{"loser_side", 0}, {"hero_hp_a", 22}, {"hero_hp_b", 35}}}};
  online.fights[0] = {won};
  // The fight, the new hit points and the elimination are all in place before the one signal, so
  // the bar meets them together, as one update.
  online.rows[1]["hp"] = 22;
  online.rows[2]["is_alive"] = false;
  online.rows[2]["placement"] = 3;
  online.standings_changed.emit();
  // Runs the event loop, so an update the signal may have queued is done before the checks.
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->places().at("seat_2"), 3);
  EXPECT_EQ(bar->last_fight_line("seat_1").toStdString(), "Last fight: lost to Seat 0");
  const std::vector<RailFeed::Line> lines = bar->feed()->choose_lines();
  // One line for the fight and one for Seat 2, which has just gone out. Seat 3 was out from the
  // start and is not announced.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].fight.b_you);  // the own seat's fight first
  EXPECT_EQ(lines[0].fight.a_name, "Seat 1");
  EXPECT_EQ(lines[0].fight.dmg, 8);  // 30 before the fight, 22 after
  EXPECT_TRUE(lines[1].out);
  EXPECT_EQ(lines[1].name, "Seat 2");
  EXPECT_EQ(lines[1].place, 3);

  // The online royale over: the offline one is listed again.
  online.active = false;
  bar->refresh();
  EXPECT_EQ(bar->active_royale(), &offline);
  EXPECT_EQ(ids(), (std::vector<std::string>{"player", "ai_1", "ai_2"}));
  // The offline fight's loser is side 1, ai_1. The last fight is looked up in the source now
  // listed, not in the one before.
  EXPECT_EQ(bar->last_fight_line("ai_1").toStdString(), "Last fight: lost to player");
}

TEST(OpponentRosterBar, DangerColourAtAQuarterAndNeverForTheOwnRow) {
  // 10 of 40 is exactly a quarter and counts as danger, 11 does not. The own row with 1 and a row
  // that is out with 0 do not count either.
  EXPECT_TRUE(OpponentRosterBar::in_danger(row("ai_1", 10)));
  EXPECT_FALSE(OpponentRosterBar::in_danger(row("ai_1", 11)));
  EXPECT_FALSE(OpponentRosterBar::in_danger(row("player", 1)));
  EXPECT_FALSE(OpponentRosterBar::in_danger(row("ai_2", 0, false)));
  QWidget screen;
  ScriptedRoyale royale;
  royale.rows = {row("player", 5), row("ai_1", 10), row("ai_2", 11)};
  auto* bar = new OpponentRosterBar(&screen);
  bar->set_royale(&royale);
  for (RosterEntry* e : bar->entries()) {
    // The colour is looked for as text in the label's style sheet, in the form with alpha first. A
    // style that wrote the same colour in another form would fail here.
    const bool danger = e->hp->styleSheet().contains(UITokens::DANGER.name(QColor::HexArgb));
    EXPECT_EQ(danger, e->id == "ai_1") << e->id;
  }
}

TEST(OpponentRosterBar, StatusLinesInTheirOrder) {
  QWidget screen;
  ScriptedRoyale royale;
  // This row is both a copy and the next opponent, and the one that is out is also a copy. These
  // overlaps show which word wins: OUT before COPY, and COPY before NEXT.
  Dict ghost = row("ai_1", 20);
  ghost["is_ghost"] = true;
  ghost["is_focus"] = true;
  Dict focus = row("ai_2", 20);
  focus["is_focus"] = true;
  Dict out = row("ai_3", 0, false);
  out["is_ghost"] = true;
  royale.rows = {row("player", 5), ghost, focus, out, row("ai_4", 9)};
  auto* bar = new OpponentRosterBar(&screen);
  FakeRosterMatch match;
  bar->set_match(&match);
  bar->set_royale(&royale);
  EXPECT_EQ(bar->status_text(ghost).toStdString(), "COPY");
  EXPECT_EQ(bar->status_text(out).toStdString(), "OUT");
  EXPECT_EQ(bar->status_text(focus).toStdString(), "NEXT");
  EXPECT_EQ(bar->status_text(royale.rows[0]).toStdString(), "YOU");
  // With no special state the line shows the tavern tier, 2 in the helper's rows, as a Roman
  // numeral.
  EXPECT_EQ(bar->status_text(royale.rows[4]).toStdString(), "TAVERN II");
}

TEST(OpponentRosterBar, GoldEdgeBadgeAndSummary) {
  QWidget screen;
  ScriptedRoyale royale;
  Dict weak = row("ai_1", 20);
  weak["gold_edge"] = -1;
  weak["creatures"] = 3;
  royale.rows = {row("player", 5), weak, row("ai_2", 9)};
  auto* bar = new OpponentRosterBar(&screen);
  bar->set_royale(&royale);
  for (RosterEntry* e : bar->entries()) {
    if (e->id == "ai_1") {
      // isHidden tells whether the widget itself was hidden. The screen is never shown in this
      // test, so isVisible would be false for every badge and tell nothing.
      EXPECT_FALSE(e->edge->isHidden());
      EXPECT_EQ(e->edge->text().toStdString(), "-1");
      EXPECT_TRUE(e->edge->toolTip().contains("Weaker bot: 1 gold less every turn"));
      // A coin beside the figure.
      EXPECT_FALSE(e->edge_coin->isHidden());
      EXPECT_FALSE(e->edge_coin->pixmap().isNull());
    } else {
      EXPECT_TRUE(e->edge->isHidden()) << e->id;
      EXPECT_TRUE(e->edge_coin->isHidden()) << e->id;
    }
  }
  // The picture is saved only when the environment names a directory; otherwise this block does
  // nothing.
  if (!qgetenv("QUORVAL_SHOT_DIR").isEmpty()) {
    screen.resize(400, 300);
    bar->refresh();
    bar->grab().save(QString::fromUtf8(qgetenv("QUORVAL_SHOT_DIR")) + "/roster_gold_edge.png");
  }
  const QString summary = bar->summary_text(weak);
  EXPECT_TRUE(summary.contains("Creatures on the board: 3"));
  EXPECT_TRUE(summary.contains("Weaker bot: 1 gold less every turn"));
  EXPECT_TRUE(summary.endsWith("No fights yet"));
  Dict own_fight = fight("player", "ai_1", 1, 30, 14, 30, 20);
  // The line takes its names from the fight row, so the opponent appears as You although its id is
  // player.
  own_fight["a_name"] = "You";
  royale.fights[0] = {own_fight};
  EXPECT_TRUE(bar->summary_text(weak).endsWith("Last fight: lost to You"));
  // The fight is still in the script, but a source that is not active gives no fights to the
  // summary.
  royale.active = false;
  EXPECT_TRUE(bar->summary_text(weak).endsWith("No fights yet"));
}

TEST(OpponentRosterBar, RepeatedBotNamesFitAsFirstWordAndNumber) {
  QFont font;
  // Widths are measured with the running machine's font, so the limits fit whatever font is
  // installed.
  font.setPixelSize(12);
  const int wide = QFontMetrics(font).horizontalAdvance("Ashen Warden 2");
  const int small = QFontMetrics(font).horizontalAdvance("Ashen 2");
  int px = 0;
  // Two pixels more than the full name needs, so it must come back whole and at the full size of
  // 12.
  EXPECT_EQ(OpponentRosterBar::fit_name("Ashen Warden 2", "Ashen 2", wide + 2, font, 12, &px), "Ashen Warden 2");
  EXPECT_EQ(px, 12);
  QFont smallest = font;
  smallest.setPixelSize(9);
  // Four pixels less than the full name needs even at size 9, so shrinking alone cannot save it.
  // The check below makes sure that the first word with the number does fit.
  const int tight = QFontMetrics(smallest).horizontalAdvance("Ashen Warden 2") - 4;
  ASSERT_GT(tight, small);
  EXPECT_EQ(OpponentRosterBar::fit_name("Ashen Warden 2", "Ash…", tight, font, 12, &px), "Ashen 2");
  // In 3 pixels nothing fits, so the short form passed in comes back as it is.
  EXPECT_EQ(OpponentRosterBar::fit_name("Ashen Warden 2", "Ash…", 3, font, 12, &px), "Ash…");
  // An empty name stays empty and does not turn into the short form. The size pointer may be left
  // out.
  EXPECT_EQ(OpponentRosterBar::fit_name("", "x", 100, font, 12), "");
}

TEST(OpponentRosterBar, NamesThatShareTheirFirstWordAreCutInTheMiddleAndStayApart) {
  QFont font;
  font.setPixelSize(12);
  const QString ellipsis = QString::fromUtf8("…");
  // Both names begin with the same word and have no number at the end. Cut at the end, or down to
  // the first word, they could look alike; a cut in the middle keeps their different last letters.
  const QString ashen = QString::fromUtf8("Пепельный страж"), cinder = QString::fromUtf8("Пепельный монах");
  QFont smallest = font;
  smallest.setPixelSize(9);
  // Twelve pixels short of the full name at size 9, so shrinking is not enough and a cut has to be
  // made.
  const int tight = QFontMetrics(smallest).horizontalAdvance(ashen) - 12;
  int px = 0;
  const QString a = OpponentRosterBar::fit_name(ashen, RailStyle::short_name(ashen, 10), tight, font, 12, &px);
  const QString c = OpponentRosterBar::fit_name(cinder, RailStyle::short_name(cinder, 10), tight, font, 12);
  EXPECT_NE(a, c);
  EXPECT_TRUE(a.contains(ellipsis)) << a.toStdString();
  EXPECT_TRUE(a.endsWith(QString::fromUtf8("ж"))) << a.toStdString();
  // The cut is made at the smallest size, where the name is drawn: it fits
  // there and keeps more of the name than a cut at the full size would.
  EXPECT_EQ(px, 9);
  EXPECT_LE(QFontMetrics(smallest).horizontalAdvance(a), tight);
  // A cut made at size 12 for the same width would keep fewer letters, since each one takes more
  // room there.
  EXPECT_GT(a.size(), QFontMetrics(font).elidedText(ashen, Qt::ElideMiddle, tight).size());
}

TEST(OpponentRosterBar, ATapThatMovedTwelvePixelsOpensNothing) {
  QWidget screen;
  screen.resize(1280, 720);
  ScriptedRoyale royale;
  royale.rows = {row("player", 5), row("ai_1", 20)};
  auto* bar = new OpponentRosterBar(&screen);
  FakeTouch touch;
  QString& shown = touch.shown;
  bar->set_touch(&touch);
  bar->set_tap_tooltip(&touch);
  bar->set_royale(&royale);
  RosterEntry* entry = nullptr;
  for (RosterEntry* e : bar->entries())
    if (e->id == "ai_1") entry = e;
  ASSERT_NE(entry, nullptr);
  // Presses and releases on the entry with dx pixels between the two and tells whether a text was
  // shown. sendEvent delivers at once, so the result can be read without running the event loop.
  auto tap = [&](int dx) {
    shown.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), QPointF(100, 100), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(entry, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10 + dx, 10), QPointF(10 + dx, 10),
                        QPointF(100 + dx, 100), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(entry, &release);
    return !shown.isEmpty();
  };
  // Eleven pixels still count as a tap, twelve no longer do.
  EXPECT_TRUE(tap(11));
  EXPECT_FALSE(tap(12));
  // A release that ended a drag-scroll of the list opens nothing either.
  royale.rows = seats(30);
  bar->refresh();
  screen.show();
  QCoreApplication::processEvents();
  // Fetched again, because the refresh with 31 rows may have replaced the entry used above.
  entry = bar->entries().at(3);
  QScrollBar* scroll = bar->list_area()->verticalScrollBar();
  // Without at least 10 pixels of scroll the setValue further down would be cut short and the case
  // would not be the one meant.
  ASSERT_GT(scroll->maximum(), 10);
  scroll->setValue(0);
  shown.clear();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), QPointF(100, 100), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(entry, &press);
  // The list moves between press and release while the pointer stays at the same spot. By distance
  // alone this would be a tap, so the entry has to notice the scroll as well.
  scroll->setValue(10);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), QPointF(100, 100), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(entry, &release);
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_TRUE(tap(0));  // and the next tap, without a drag, opens it
  // A right click opens the summary without touch.
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(entry, &right);
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(entry->id)));
}

TEST(RailFeed, OwnFightTwoEliminationsOwnFirstThenTheHardestOtherFight) {
  QWidget screen;
  ScriptedRoyale royale;
  // Ten rows, with ai_i at index i, so the eliminations below at index 2 and 7 are ai_2 and ai_7.
  royale.rows = {row("player", 30), row("ai_1", 20), row("ai_2", 20), row("ai_3", 20), row("ai_4", 20),
                 row("ai_5", 20), row("ai_6", 20), row("ai_7", 20), row("ai_8", 20), row("ai_9", 20)};
  RailFeed feed(&screen);
  std::map<std::string, int> places;
  feed.update_royale(royale.rows, places, royale);  // primes: nobody announced
  EXPECT_TRUE(feed.choose_lines().empty());
  // The losers' damage is 8 in the own fight, then 20, 9, 18 and 5 in the others. The hardest
  // other fight is thus ai_2's with 20, just ahead of ai_7's with 18.
  royale.fights[0] = {fight("player", "ai_1", 1, 30, 12, 30, 20), fight("ai_2", "ai_3", 0, 0, 20, 20, 20),
                      fight("ai_4", "ai_5", 1, 20, 11, 20, 20), fight("ai_6", "ai_7", 1, 20, 2, 20, 20),
                      fight("ai_8", "ai_9", 0, 15, 20, 20, 20)};
  royale.rows[0]["is_alive"] = false;  // the player is out too (fatigue)
  royale.rows[2]["is_alive"] = false;
  royale.rows[7]["is_alive"] = false;
  // Three of ten are out, so seven living + 1 gives all of them place 8. The feed takes places
  // from its caller.
  places = {{"player", 8}, {"ai_2", 8}, {"ai_7", 8}};
  feed.update_royale(royale.rows, places, royale);
  const std::vector<RailFeed::Line> lines = feed.choose_lines();
  // Three went out but only two are announced: the player first, then ai_2. ai_7 gets no line,
  // which leaves four lines in all.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[0].out);
  EXPECT_TRUE(lines[0].fight.a_you);
  EXPECT_EQ(lines[0].fight.dmg, 8);
  EXPECT_TRUE(lines[1].out);
  EXPECT_TRUE(lines[1].you);
  EXPECT_TRUE(lines[2].out);
  EXPECT_FALSE(lines[2].you);
  EXPECT_EQ(lines[2].name, "ai_2");
  EXPECT_FALSE(lines[3].out);
  EXPECT_EQ(lines[3].fight.a_name, "ai_2");  // 20 damage, the most of the other fights
  EXPECT_EQ(lines[3].fight.dmg, 20);
  // The round index starts at 0 and the title counts from 1.
  EXPECT_EQ(feed.title_text().toStdString(), "ROUND 1 RESULTS");
  // Rendering again with the same content keeps the line widgets.
  const std::vector<QWidget*> built = feed.line_widgets();
  feed.render();
  EXPECT_EQ(feed.line_widgets(), built);
}

TEST(RailFeed, GhostLossesAndUnknownHitPointsShowNoDamage) {
  QWidget screen;
  ScriptedRoyale royale;
  royale.rows = {row("player", 30), row("ai_1", 20), row("ai_2", 20)};
  RailFeed feed(&screen);
  // This first call only takes in the standings; the fights come with the second.
  feed.update_royale(royale.rows, {}, royale);
  // Side b is a copy that goes from 20 to 0. By the numbers that would be 20 damage, but a copy
  // has no hit points of its own to lose, so 0 is expected.
  Dict ghost = fight("ai_1", "ai_2", 1, 20, 0, 20, 20);
  ghost["is_ghost"] = true;
  ghost["b_name"] = "Copy: ai_2";
  Dict unknown = fight("ai_3", "ai_4", 0, 5, 20, 0, 0);
  // Side a lost, but its hit points before the fight are gone, and ai_3 is not in the standings
  // either. The damage is then -1, unknown, which is not the same as 0.
  unknown.erase("seat_a");
  royale.fights[0] = {ghost, unknown};
  feed.update_royale(royale.rows, {}, royale);
  for (const RailFeed::Line& l : feed.choose_lines()) {
    if (l.fight.ghost) {
      EXPECT_EQ(l.fight.dmg, 0);
      EXPECT_EQ(l.fight.b_name, "Copy: ai_2");
    } else {
      EXPECT_EQ(l.fight.dmg, -1);
    }
  }
}

TEST(RailFeed, DuelRoundsWithoutDamageAndWithEqualDamage) {
  RailFeed feed;
  feed.update_duel("Foe");
  // true opens a fight with the hit points before it, false closes it with those after it. The
  // feed works out the result from the difference, so the calls have to come in pairs and in this
  // order.
  feed.on_duel_phase(true, 30, 30);
  feed.on_duel_phase(false, 30, 30);
  ASSERT_EQ(feed.choose_lines().size(), 1u);
  // No one lost anything, so there is no loser: -1 and the sign of a draw in the text.
  EXPECT_EQ(feed.choose_lines()[0].fight.loser, -1);
  EXPECT_TRUE(feed.choose_lines()[0].text.contains(QString::fromUtf8("⇄")));
  feed.on_duel_phase(true, 30, 30);
  feed.on_duel_phase(false, 25, 25);
  // Both sides lost 5, from 30 to 25. Equal damage still gives a loser, side 1, with 5 as the
  // damage.
  EXPECT_EQ(feed.choose_lines()[0].fight.loser, 1);
  EXPECT_EQ(feed.choose_lines()[0].fight.dmg, 5);
  // Rounds count from 0, so after two fights the feed stands at 1.
  EXPECT_EQ(feed.feed_round(), 1);
}

}  // namespace

TEST(OpponentRosterBar, TheListsScrollBarDrawsNoStepButtonsAtItsEnds) {
  QWidget screen;
  screen.resize(1280, 720);
  ScriptedRoyale royale;
  // 31 seats are more than 720 pixels can hold, so the scroll bar is really needed.
  royale.rows = seats(30);
  auto* bar = new OpponentRosterBar(&screen);
  bar->set_royale(&royale);
  screen.show();
  // Before the events have run there is no final layout, and the range and visibility checked
  // below would not be settled.
  QCoreApplication::processEvents();
  QScrollBar* scroll = bar->list_area()->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  ASSERT_TRUE(scroll->isVisible());
  // The scroll bar's own method for filling this option is protected, so the test copies the
  // fields by hand from the live widget.
  QStyleOptionSlider option;
  option.initFrom(scroll);
  option.orientation = Qt::Vertical;
  option.minimum = scroll->minimum();
  option.maximum = scroll->maximum();
  option.sliderPosition = scroll->value();
  option.sliderValue = scroll->value();
  option.pageStep = scroll->pageStep();
  option.singleStep = scroll->singleStep();
  option.rect = scroll->rect();
  // Step buttons there would show as a small square above and below the track.
  for (QStyle::SubControl part : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
    // The scroll bar is passed along too, so a style sheet set on it or above it can take part in
    // the answer.
    const QRect r = scroll->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, scroll);
    EXPECT_TRUE(r.isEmpty() || r.height() <= 0) << "a step button of " << r.width() << "x" << r.height();
  }
}

TEST(RailFeed, AGhostLineNamesWhoseBoardItCopied) {
  QWidget screen;
  ScriptedRoyale royale;
  Dict warden = row("ai_2", 20);
  warden["name"] = "Ashen Warden";
  royale.rows = {row("player", 30), row("ai_1", 20), warden, row("ai_3", 20)};
  RailFeed feed(&screen);
  feed.update_royale(royale.rows, {}, royale);
  // A draw without damage on both sides, so the lines hold nothing but the names.
  Dict of_bot = fight("ai_1", "ai_2", -1, 20, 20, 20, 20);
  of_bot["is_ghost"] = true;
  of_bot["b_name"] = "Copy: Ashen Warden";
  // Side b carries the player's own id but is only a copy, which makes this the case where going
  // by the id alone would mark the fight as the player's.
  Dict of_player = fight("ai_3", "player", -1, 20, 30, 20, 30);
  of_player["fight_id"] = "r0_ai_3_vs_ghost:player";
  of_player["is_ghost"] = true;
  of_player["b_name"] = "Copy: You";
  royale.fights[0] = {of_bot, of_player};
  feed.update_royale(royale.rows, {}, royale);
  QStringList texts;
  for (const RailFeed::Line& l : feed.choose_lines()) texts << l.text;
  ASSERT_EQ(texts.size(), 2);
  // The source's name is shortened inside the label, not the label itself.
  EXPECT_TRUE(texts.join("\n").contains("Copy: Ashen<")) << texts.join("\n").toStdString();
  EXPECT_TRUE(texts.join("\n").contains("Copy: You<")) << texts.join("\n").toStdString();
  // A copy of the player's board is no fight of the player's.
  for (const RailFeed::Line& l : feed.choose_lines()) EXPECT_FALSE(l.fight.b_you);
}

TEST(OpponentRosterBar, TheScrolledListShowsWholeEntriesAtItsTopAndTheOneAboveTheOpponent) {
  // 10 seats with the round's feed below the list, on a short screen: the list scrolls.
  for (int focus = 1; focus <= 9; ++focus) {
    QWidget screen;
    screen.resize(1280, 600);
    ScriptedRoyale royale;
    // Nine opponents are below the compact limit, so the own row scrolls with the others and there
    // are ten entries.
    royale.rows = seats(9);
    royale.rows[static_cast<size_t>(focus)]["is_focus"] = true;
    // The current round 1 has no fights yet; the ones scripted below belong to round 0.
    royale.round = 1;
    royale.fights[0] = {fight("player", "ai_1", 1, 30, 20, 30, 28), fight("ai_2", "ai_3", 0, 10, 20, 20, 20),
                        fight("ai_4", "ai_5", 0, 10, 20, 20, 20), fight("ai_6", "ai_7", 0, 10, 20, 20, 20)};
    auto* bar = new OpponentRosterBar(&screen);
    bar->set_royale(&royale);
    screen.show();
    bar->refresh();
    // Several passes, since a layout finished in one pass can queue more work for the next, and
    // the scroll position is read only once it has settled.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QScrollBar* scroll = bar->list_area()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the list does not scroll";
    const int top = scroll->value();
    // The visible part in the coordinates of the list's content, which the entries' geometry uses
    // too. That is why the scroll value is its top.
    const QRect view(0, top, bar->list_area()->viewport()->width(), bar->list_area()->viewport()->height());
    int focus_index = -1, index = 0;
    for (RosterEntry* e : bar->entries()) {
      const QRect r = e->geometry();
      // Nothing is cut at the top edge, under the title, unless the opponent
      // is among the last entries and would be cut at the bottom instead.
      if (top < scroll->maximum()) {
        // An entry is cut if it begins above the visible part and ends inside it. At the very end
        // of the scroll range the bottom edge fixes the position, so the check is left out there.
        EXPECT_FALSE(r.top() < view.top() && r.bottom() >= view.top()) << "entry " << e->id << " is cut at the top";
      }
      if (e->id == dict_str(royale.rows[static_cast<size_t>(focus)], "id", "")) focus_index = index;
      ++index;
    }
    // The index is searched because the bar sorts the rows its own way. It stays -1 if the
    // opponent is missing, and the cast below needs a valid index.
    ASSERT_GE(focus_index, 0);
    const QRect focus_r = bar->entries()[static_cast<size_t>(focus_index)]->geometry();
    EXPECT_TRUE(view.contains(focus_r)) << "the opponent is not whole in view";
    // The first entry has none above it, and at the end of the range the list cannot be placed
    // freely, so both cases are left out.
    if (focus_index > 0 && scroll->value() < scroll->maximum()) {
      const QRect above = bar->entries()[static_cast<size_t>(focus_index - 1)]->geometry();
      EXPECT_TRUE(view.contains(above)) << "the entry above the opponent is not whole";
    }
  }
}
