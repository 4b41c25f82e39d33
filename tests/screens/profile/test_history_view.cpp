// Match-history rows: kinds, outcomes, colours, times, lengths and ratings as
// tables of items, and the row widget's board strip.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <memory>

#include "../ui_content_test.h"
#include "screens/profile/history_view.h"
#include "screens/theme/menu_style.h"

namespace {

// Fills a HistoryContext with the catalogues and with a fixed clock and time zone, so that the
// expected dates do not depend on the machine. The two callbacks capture the fixture and read its
// fields when called, so a test can change now or bias halfway through.
class HistoryViewTest : public UiContentTest {
 protected:
  void SetUp() override {
    // Has to run before the context is filled, since the raw pointers from i18n.get() and
    // art.get() are taken right after it.
    set_up_content("history_view", "en", "en_US");
    ctx.i18n = i18n.get();
    ctx.factions = &factions;
    ctx.heroes = &heroes;
    ctx.cards = &cards;
    ctx.art = art.get();
    // 2026-06-15 12:00 UTC; local time three hours ahead.
    ctx.now_unix = [this] { return now; };
    ctx.bias_minutes = [this] { return bias; };
  }
  void TearDown() override { tear_down_content(); }
  HistoryContext ctx;
  int64_t now = 1781524800;
  // Minutes to add to UTC to get local time; negative values lie west of Greenwich.
  int bias = 180;
};

Dict item(const char* json) { return Dict::parse(json); }

struct KindCase {
  const char* item;
  const char* kind;
};

// The offline and lobby queues decide the kind by themselves. In a duel queue, one human means a
// bot match unless vs_bot is explicitly false, and vs_bot true is enough without a human count. A
// ranked queue against a bot is "ranked_bot" only with a rating record, otherwise "casual_bot".
// Royale queues ignore vs_bot, and an empty item counts as casual.
TEST_F(HistoryViewTest, KindFollowsQueueHumansAndBots) {
  const KindCase cases[] = {
      {R"({"queue":"offline","humans":1,"vs_bot":true})", "offline"},
      {R"({"queue":"friends_lobby"})", "lobby"},
      {R"({"queue":"duel_ranked","humans":1,"rating":{"kind":"solo"}})", "ranked_bot"},
      {R"({"queue":"duel_ranked","humans":1})", "casual_bot"},
      {R"({"queue":"duel_ranked","humans":1,"vs_bot":false})", "ranked"},
      {R"({"queue":"duel_ranked"})", "ranked"},
      {R"({"queue":"duel_casual"})", "casual"},
      {R"({"queue":"duel_casual","vs_bot":true})", "casual_bot"},
      {R"({"queue":"royale_ranked","vs_bot":true})", "ranked"},
      {R"({"queue":"royale_casual","humans":2,"vs_bot":true})", "casual"},
      {R"({})", "casual"},
  };
  for (const KindCase& c : cases) EXPECT_EQ(HistoryView::kind_of(item(c.item)), c.kind) << c.item;
}

struct OutcomeCase {
  const char* item;
  const char* text;
};

// Only royale modes name the place, and having left takes priority over it. The field size is
// added when the place fits into it: 3 with 8 players gives "3 of 8", while 9 with 8 players gives
// "Place 9". A result without a known wording is shown as it came.
TEST_F(HistoryViewTest, OutcomeNamesPlaceOrResult) {
  const OutcomeCase cases[] = {
      {R"({"mode":"online_royale","placement":3,"players":8,"result":"loss"})", "3 of 8"},
      {R"({"mode":"online_royale","placement":3,"players":2,"result":"loss"})", "Place 3"},
      {R"({"mode":"online_royale","placement":3,"result":"loss"})", "Place 3"},
      {R"({"mode":"online_royale","placement":9,"players":8,"result":"loss"})", "Place 9"},
      {R"({"mode":"online_royale","placement":3,"players":8,"result":"left"})", "Left"},
      {R"({"mode":"online_1v1","placement":1,"players":8,"result":"win"})", "Victory"},
      {R"({"mode":"online_1v1","result":"surrendered"})", "surrendered"},
  };
  for (const OutcomeCase& c : cases)
    EXPECT_EQ(HistoryView::outcome_text(ctx, item(c.item)).toStdString(), c.text) << c.item;
}

TEST_F(HistoryViewTest, OutcomeColours) {
  // The neutral colour is the ink at 60 percent opacity. QColor equality includes alpha, so the
  // view must arrive at exactly the same opacity.
  QColor dim = HistoryView::INK;
  dim.setAlphaF(0.6f);
  EXPECT_EQ(HistoryView::outcome_color(item(R"({"result":"win"})")), MenuStyle::CHAMPAGNE);
  // First place in a royale is enough for the winning colour, even though the result "x" means
  // nothing.
  EXPECT_EQ(HistoryView::outcome_color(item(R"({"mode":"royale","placement":1,"result":"x"})")), MenuStyle::CHAMPAGNE);
  EXPECT_EQ(HistoryView::outcome_color(item(R"({"result":"loss"})")), HistoryView::LOSS);
  EXPECT_EQ(HistoryView::outcome_color(item(R"({"mode":"royale","placement":3,"result":"left"})")), dim);
  // Place 1 of a duel is no win by itself.
  EXPECT_EQ(HistoryView::outcome_color(item(R"({"mode":"online_1v1","placement":1})")), dim);
}

TEST_F(HistoryViewTest, TypeLineJoinsKindAndSize) {
  EXPECT_EQ(HistoryView::type_text(ctx, item(R"({"queue":"duel_ranked","mode":"online_1v1"})")).toStdString(),
            "Ranked · 1 vs 1");
  EXPECT_EQ(HistoryView::type_text(ctx, item(R"({"queue":"royale_casual","mode":"online_royale","players":8})"))
                .toStdString(),
            "Casual · Royale of 8");
  // Offline, the number of players is left out even though the item carries it.
  EXPECT_EQ(HistoryView::type_text(ctx, item(R"({"queue":"offline","mode":"online_royale","players":8})"))
                .toStdString(),
            "On this device · Royale");
}

TEST_F(HistoryViewTest, WhoLineNamesBotsOnlineAndKeepsThemOffline) {
  // The same opponent record is used in both halves and only the queue differs: online the bot's
  // name gives way to the word "Bot", offline "Grimble" stays.
  const std::string online = HistoryView::who_text(ctx, item(R"({"queue":"duel_casual","me":{"faction":"humans"},
      "opponent":{"name":"Grimble","is_bot":true}})")).toStdString();
  EXPECT_NE(online.find("vs Bot"), std::string::npos) << online;
  EXPECT_EQ(online.find("Grimble"), std::string::npos) << online;
  const std::string offline = HistoryView::who_text(ctx, item(R"({"queue":"offline","me":{"faction":"humans"},
      "opponent":{"name":"Grimble","is_bot":true}})")).toStdString();
  EXPECT_NE(offline.find("vs Grimble"), std::string::npos) << offline;
  // This separator shows that the own part and the opponent part are both present.
  EXPECT_NE(offline.find("   ·   "), std::string::npos) << offline;
  // A royale shows the own part alone; with no own part the opponent part stands alone.
  EXPECT_EQ(HistoryView::who_text(ctx, item(R"({"mode":"royale","me":{},"opponent":{"name":"Ann"}})")).toStdString(), "");
  EXPECT_EQ(HistoryView::who_text(ctx, item(R"({"opponent":{"name":"Ann"}})")).toStdString(), "vs Ann");
}

struct WhenCase {
  const char* ended_at;
  int bias;
  const char* text;
};

TEST_F(HistoryViewTest, WhenIsLocalAndShowsOtherYears) {
  // The year appears only when the local date falls in another year than now. 2025-12-31 22:30 UTC
  // plus 180 minutes is 01:30 on 1 January 2026, so no year is shown; 2026-01-01 01:00 UTC minus
  // 120 minutes is 23:00 on 31 December 2025, so it is. A missing Z and fractions of a second are
  // accepted, while unreadable text or month 13 gives an empty string.
  const WhenCase cases[] = {
      {"2026-12-25T18:05:00Z", 180, "25.12 · 21:05"},
      {"2025-12-25T18:05:00", 180, "25.12.2025 · 21:05"},
      // Across midnight the local date moves on, and so may the year.
      {"2026-03-01T22:30:00Z", 180, "02.03 · 01:30"},
      {"2025-12-31T22:30:00.125Z", 180, "01.01 · 01:30"},
      {"2026-01-01T01:00:00Z", -120, "31.12.2025 · 23:00"},
      {"yesterday", 0, ""},
      {"2026-13-01T00:00:00Z", 0, ""},
  };
  for (const WhenCase& c : cases) {
    // Takes effect through the context's callback, which reads this field on each call.
    bias = c.bias;
    Dict it{{"ended_at", c.ended_at}};
    EXPECT_EQ(HistoryView::when_text(ctx, it).toStdString(), c.text) << c.ended_at;
  }
}

TEST_F(HistoryViewTest, IsoTextRoundTrips) {
  int64_t back = 0;
  // Covers the epoch itself, the leap day 2000-02-29, the fixture's clock and the last second of
  // 2099.
  for (int64_t t : {int64_t(0), int64_t(951782400), now, int64_t(4102444799)}) {
    ASSERT_TRUE(HistoryView::parse_utc(HistoryView::iso_utc(t), &back)) << t;
    EXPECT_EQ(back, t);
  }
  EXPECT_EQ(HistoryView::iso_utc(951782400), "2000-02-29T00:00:00Z");
}

// Below 30 seconds the minutes are dropped altogether, and from 30 on at least one minute is
// shown. 611 seconds are 10 minutes 11 seconds and read as 10. Singular and plural follow the
// number, as in "1 round" and "5 rounds".
TEST_F(HistoryViewTest, LengthCountsWholeMinutesFromHalfAMinute) {
  EXPECT_EQ(HistoryView::length_text(ctx, item(R"({"rounds":5,"duration_sec":29})")).toStdString(), "5 rounds");
  EXPECT_EQ(HistoryView::length_text(ctx, item(R"({"rounds":1,"duration_sec":30})")).toStdString(),
            "1 round · 1 minute");
  EXPECT_EQ(HistoryView::length_text(ctx, item(R"({"rounds":9,"duration_sec":611})")).toStdString(),
            "9 rounds · 10 minutes");
}

struct RatingCase {
  const char* item;
  const char* delta;  // "" = no rating
  const char* caption;
};

// Figures are rounded to whole numbers, so -7.6 becomes -8 and 1200.4 becomes 1200, and a change
// of zero still carries a plus sign. Without a rating record the older mmr_delta and mmr_after
// keys are used, but only when both are present; the mode then decides between Royale and Duel.
TEST_F(HistoryViewTest, RatingColumnRoundsAndFallsBackToOldKeys) {
  const RatingCase cases[] = {
      {R"({"rating":{"kind":"duel","delta":0,"after":1000}})", "+0", "Duel · 1000"},
      {R"({"rating":{"kind":"solo","delta":-7.6,"after":1200.4}})", "-8", "Solo · 1200"},
      {R"({"mode":"online_royale","me":{"mmr_delta":12,"mmr_after":1512}})", "+12", "Royale · 1512"},
      {R"({"me":{"mmr_delta":3,"mmr_after":1003}})", "+3", "Duel · 1003"},
      {R"({"me":{"mmr_delta":3}})", "", ""},
      {R"({})", "", ""},
  };
  for (const RatingCase& c : cases) {
    // Created without a parent, so the test owns the widget and has to delete it.
    std::unique_ptr<QWidget> column(HistoryView::rating_column(ctx, item(c.item), QString()));
    auto* delta = column->findChild<QLabel*>("RatingDelta");
    if (!*c.delta) {
      EXPECT_EQ(delta, nullptr) << c.item;
      ASSERT_NE(column->findChild<QLabel*>("NoRating"), nullptr) << c.item;
      EXPECT_EQ(column->findChild<QLabel*>("NoRating")->text().toStdString(), "No rating");
      continue;
    }
    ASSERT_NE(delta, nullptr) << c.item;
    EXPECT_EQ(delta->text().toStdString(), c.delta);
    EXPECT_EQ(column->findChild<QLabel*>("RatingCaption")->text().toStdString(), c.caption);
    // Only a minus sign gives the loss colour; "+0" is coloured like a gain.
    const QColor want = c.delta[0] == '-' ? HistoryView::LOSS : MenuStyle::CHAMPAGNE;
    EXPECT_EQ(delta->palette().color(QPalette::WindowText), want) << c.item;
  }
}

TEST_F(HistoryViewTest, RowShowsSevenBoardCardsAndNarrowShowsNone) {
  Dict board = Dict::array();
  // Ten entries, of which number 2 is then replaced by plain text. Indices 0 to 6 are considered,
  // so 0, 1, 3, 4, 5 and 6 remain: six cards.
  for (int i = 0; i < 10; ++i) board.push_back(Dict{{"card_id", "c" + std::to_string(i)}, {"attack", i}, {"health", 2}});
  board[2] = "not a unit";
  Dict it{{"result", "win"}, {"ended_at", "2026-06-01T10:00:00Z"}, {"me", Dict{{"final_board", board}}}};
  std::unique_ptr<QPushButton> wide(HistoryView::make_row(ctx, it, false));
  // Seven entries are looked at; the one that is no record is skipped.
  EXPECT_EQ(wide->findChildren<QWidget*>("MiniCard").size(), 6);
  EXPECT_EQ(wide->focusPolicy(), Qt::NoFocus);
  EXPECT_GE(wide->minimumHeight(), 84);
  // 10:00 UTC is 13:00 with the bias of 180 minutes, and the year is omitted because the clock
  // stands in 2026. The item has neither queue nor mode, hence the defaults "Casual" and "1 vs 1".
  EXPECT_EQ(wide->toolTip().toStdString(), "01.06 · 13:00 · Casual · 1 vs 1 · Victory");
  // The row is a button filled with child widgets. A child that took mouse events would swallow
  // the click meant for the row.
  for (QWidget* child : wide->findChildren<QWidget*>())
    EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents)) << child->objectName().toStdString();
  std::unique_ptr<QPushButton> narrow(HistoryView::make_row(ctx, it, true));
  EXPECT_TRUE(narrow->findChildren<QWidget*>("MiniCard").isEmpty());
}

TEST_F(HistoryViewTest, NamesFromTheServerAreNeverMarkup) {
  // Puts tags into each free text the row may show: the result, the opponent's name and the rating
  // kind.
  Dict it{{"queue", "duel_casual"}, {"result", "<i>win</i>"}, {"opponent", Dict{{"name", "<b>Bo</b>"}}},
          {"rating", Dict{{"kind", "<u>x</u>"}, {"delta", 1}, {"after", 2}}}};
  std::unique_ptr<QPushButton> row(HistoryView::make_row(ctx, it, false));
  const QList<QLabel*> labels = row->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  // QLabel's default format guesses and would render such tags as rich text, so each label has to
  // be set to plain text explicitly.
  for (QLabel* label : labels) EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  EXPECT_EQ(row->findChild<QLabel*>("Outcome")->text().toStdString(), "<i>win</i>");
}

TEST_F(HistoryViewTest, DiscFallsBackToEmblemThenEmpty) {
  std::unique_ptr<QWidget> none(HistoryView::portrait(ctx, "", "", 44));
  EXPECT_EQ(none->objectName(), "HeroDiscEmpty");
  EXPECT_EQ(none->width(), 44);
  // An unknown hero ends in the same empty disc as no hero at all, since no faction is given to
  // fall back on.
  std::unique_ptr<QWidget> unknown(HistoryView::portrait(ctx, "no_such_hero", "", 44));
  EXPECT_EQ(unknown->objectName(), "HeroDiscEmpty");
}

TEST_F(HistoryViewTest, MiniCardTooltipIsNameOrId) {
  // front() on an empty list is undefined behaviour, so the catalogue has to be known to hold
  // cards first.
  ASSERT_FALSE(cards.all_cards().empty());
  const std::string some_id = cards.all_cards().front()->id;
  std::unique_ptr<QWidget> known(HistoryView::mini_card(ctx, Dict{{"card_id", some_id}, {"attack", 3}, {"health", 4}}));
  EXPECT_NE(known->toolTip().toStdString(), some_id);
  EXPECT_EQ(known->size(), QSize(34, 48));
  // Attack and health are missing as well, which must not keep the card from being built.
  std::unique_ptr<QWidget> odd(HistoryView::mini_card(ctx, Dict{{"card_id", "zz_unknown"}}));
  EXPECT_EQ(odd->toolTip().toStdString(), "zz_unknown");
}

}  // namespace
