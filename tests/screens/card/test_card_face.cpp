// The card face: metrics at every size, name fitting, zone chrome, and
// screenshots of the packaged cards at the board and inspection sizes.
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include "card_test_env.h"
#include "screens/card/card_glyphs.h"
#include "screens/card/elemental_sigils.h"
#include "screens/card/status_badge_bar.h"
#include "screens/card/status_icon.h"
#include "screens/theme/ui_tokens.h"

using CardFace = CardEnv;

// Compares a card's computed metrics with a table. The outer rows pin the clamps: 8.32 / 120 makes
// the corner about 0.0693 of the width, so width 52 would give 3.6 but holds at 5, and width 400
// would give 27.7 but stops at 18. Margin, chip, tier and badge still grow between 250 and 400.
TEST_F(CardFace, MetricsFollowTheEmAndStayWithinTheirClamps) {
  struct Row {
    int width;
    double corner, margin, stat, name, chip, tier, bottom_zone, emblem;
    int badge;
  };
  const Row rows[] = {
      {52, 5, 3, 15, 9, 14, 15, 26.7, 12, 13},
      {80, 5.547, 4, 17, 10, 14, 15, 29.66, 14, 13},
      {120, 8.32, 6, 25, 14, 20, 22, 43.5, 20, 19},
      {180, 12.48, 9, 37, 22, 31, 33, 65.26, 30, 28},
      {250, 17.33, 12, 46, 24, 43, 45, 76.08, 37, 38},
      {400, 18, 19, 46, 24, 68, 73, 77.08, 37, 62},
  };
  for (const Row& r : rows) {
    CardUI w;
    // Qt bounds resize() by the minimum size, so the minimum is dropped first; otherwise a narrow
    // row such as 52 could be measured at a larger width.
    w.setMinimumSize(0, 0);
    // The cast truncates: 250 * 1.45 = 362.5 becomes 362, the height the large screenshots use.
    w.resize(r.width, int(r.width * 1.45));
    const auto& m = w.metrics();
    SCOPED_TRACE(r.width);
    EXPECT_NEAR(m.corner, r.corner, 0.01);
    EXPECT_EQ(m.margin, r.margin);
    EXPECT_EQ(m.stat, r.stat);
    EXPECT_EQ(m.name, r.name);
    EXPECT_EQ(m.chip, r.chip);
    EXPECT_EQ(m.tier, r.tier);
    EXPECT_NEAR(m.bottom_zone, r.bottom_zone, 0.01);
    EXPECT_EQ(m.emblem, r.emblem);
    EXPECT_EQ(m.status_badge, r.badge);
  }
  CardUI zero;
  zero.setMinimumSize(0, 0);
  zero.resize(0, 0);
  // 25 is the stat value of the 120 row. Taking the zero width literally would instead land on the
  // small-card value, 15.
  EXPECT_EQ(zero.metrics().stat, 25) << "an unsized card is laid out as 120 px wide";
}

TEST_F(CardFace, GlyphsRasteriseAtRoundedSizesAndAreShared) {
  EXPECT_EQ(CardGlyphs::raster_size(3), 8);
  EXPECT_EQ(CardGlyphs::raster_size(13), 28);
  // Sizes 13 and 14 must share one 28 px raster, so the pointers are compared, not just the
  // widths. A cache keyed by the requested size would fail here.
  auto a = CardGlyphs::glyph_texture("atk", CardUI::GLYPH_ATK_COLOR, 13);
  auto b = CardGlyphs::glyph_texture("atk", CardUI::GLYPH_ATK_COLOR, 14);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width(), 28);
  EXPECT_EQ(a.get(), b.get());
  // An unknown glyph name yields a null texture, so callers have to test the result before using
  // it.
  EXPECT_EQ(CardGlyphs::glyph_texture("nonsense", Qt::white, 10), nullptr);
}

TEST_F(CardFace, LongRussianNamesShrinkThenElideInsideTheBand) {
  for (int width : {52, 80, 120, 250}) {
    CardUI w;
    attach_content(&w);
    w.setMinimumSize(0, 0);
    w.resize(width, int(width * 1.45));
    w.setup(card("card_neu_twinblade"));  // "Дуэлянт с двумя клинками"
    SCOPED_TRACE(width);
    EXPECT_EQ(w.name_text(), QString::fromUtf8("Дуэлянт с двумя клинками"));
    EXPECT_GE(w.name_font_px(), CardUI::NAME_FONT_MIN);
    EXPECT_LE(w.name_font_px(), w.metrics().name);
    // Measures with a font built at the size the card settled on, so the check covers shrinking
    // and eliding together.
    QFontMetricsF fm(UITokens::make_display_font(600)->to_qfont(w.name_font_px()));
    // The text may use the band less 14 px. The half pixel allowed below absorbs fractional
    // advances.
    double avail = w.name_band_rect().width() - 6 - 8;
    EXPECT_LE(fm.horizontalAdvance(w.shown_name()), avail + 0.5);
    // Up to 80 px the name must end in an ellipsis, and from 250 px it must be whole. At 120
    // either result passes as long as it fits.
    if (width <= 80) {
      EXPECT_TRUE(w.shown_name().endsWith(QChar(0x2026))) << w.shown_name().toStdString();
    }
    if (width >= 250) {
      EXPECT_EQ(w.shown_name(), w.name_text());
    }
  }
}

TEST_F(CardFace, BadgesSitAtTheirCornersAndTheStatusColumnUnderTheTierPlate) {
  // No resize here: the expected numbers rest on the default 120 x 174 card, whose margin is 6,
  // chip 20 and tier plate 22.
  CardUI w;
  w.setup(card("card_hum_knight_commander"));
  EXPECT_EQ(w.cost_badge_rect().topLeft(), QPointF(6, 6));
  EXPECT_EQ(w.cost_badge_rect().height(), 20);
  EXPECT_EQ(w.tier_plate_rect(), QRectF(120 - 6 - 22, 6, 22, 22));
  EXPECT_EQ(w.attack_badge_rect().left(), 6);
  EXPECT_EQ(w.health_badge_rect().right(), 114);
  EXPECT_NEAR(w.attack_badge_rect().bottom(), 174 - 1, 0.01);
  EXPECT_NEAR(w.name_band_rect().bottom(), 174 - 25.5, 0.01);
  // The plate ends at 6 + 22 = 28, so the column starts 3.96 px below it and shares its centre
  // line.
  QRectF col = w.status_column_rect();
  EXPECT_NEAR(col.center().x(), w.tier_plate_rect().center().x(), 0.01);
  EXPECT_NEAR(col.top(), 31.96, 0.01);
  ASSERT_TRUE(w.status_bar());
  EXPECT_FALSE(w.status_bar()->icons().empty()) << "the defender badge";
}

TEST_F(CardFace, ZoneChromeHidesTheCostOnBoardsAndKeepsItInFlight) {
  FakeZone shop(CardZone::SHOP), board(CardZone::PLAYER_BOARD);
  // Ownership follows the parent: the slot owns the card, then flight, then the board slot. The
  // card must not be deleted by hand.
  auto* w = new CardUI(shop.add_slot(0, 0));
  w->setup(card("card_hum_militia"));
  // Runs the event loop after each change of parent, so that anything queued by the move is
  // handled before the chrome is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->cost_badge_visible());
  QWidget flight;
  w->setParent(&flight);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->cost_badge_visible()) << "a card in flight keeps its tavern chrome";
  w->setParent(board.add_slot(0, 0));
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->cost_badge_visible());
  w->stack_count = 3;
  w->sync_combat_labels();
  EXPECT_TRUE(w->stack_badge_visible());
  EXPECT_NEAR(w->art_rect().left(), 3, 0.01);
  EXPECT_NEAR(w->art_rect().top(), 12, 0.01);
  CardUI loose;
  loose.setup(card("card_hum_militia"));
  loose.stack_count = 2;
  loose.sync_combat_labels();
  EXPECT_FALSE(loose.cost_badge_visible()) << "a squad that never stood in a zone hides its cost";
}

TEST_F(CardFace, TierPlateAndFinishFollowTheTavernTier) {
  // Declared before the widget, so it outlives the card that is given its address.
  CardData c = plain_card();
  c.tier = 7;
  CardUI w;
  w.setup(&c);
  EXPECT_TRUE(w.tier_plate_visible());
  EXPECT_EQ(CardUI::tier_numeral(7), "7");
  EXPECT_EQ(CardUI::tier_numeral(4), "IV");
  // The same card is set up a second time after its data changes, so setup() must also clear what
  // the first call showed.
  c.not_sold_in_tavern = true;
  w.setup(&c);
  EXPECT_FALSE(w.tier_plate_visible());
}

TEST_F(CardFace, KeywordAndTriggerMarks) {
  CardData c = plain_card();
  // The tags are given in a different order from the expected marks, so a card that merely echoed
  // its tag order would fail.
  c.tags = {"inspiration", "vampirism", "poison"};
  CardUI w;
  w.setup(&c);
  EXPECT_EQ(w.keyword_marks(), (std::vector<std::string>{"poison", "vampirism", "inspiration"}));
  CardUI dig;
  dig.setup(card("card_und_grave_digger"));
  EXPECT_EQ(dig.outer_mark_stems(), (std::vector<std::string>{"when_death"}));
  EXPECT_TRUE(dig.has_outer_marks());
}

namespace {

// Paints a row of cards onto one image.
QImage sheet(const std::vector<CardUI*>& cards, int w, int h, int gap = 10) {
  // QImage::save() does not create missing directories, so the path has to exist before a caller
  // saves the sheet.
  QDir().mkpath(QUORVAL_SHOTS_DIR "/card-shots");  // the sheets are saved there
  // One gap precedes each card and one closes the row: six cards of 80 px give 6 * 90 + 10 = 550
  // px. The cards are only borrowed and must stay alive during the call.
  QImage img(int(cards.size()) * (w + gap) + gap, h + 2 * gap, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(24, 22, 26));
  QPainter p(&img);
  for (size_t i = 0; i < cards.size(); ++i) {
    // DrawChildren without DrawWindowBackground leaves the sheet's fill visible wherever the card
    // paints nothing. The empty region means the whole widget.
    cards[i]->render(&p, QPoint(gap + int(i) * (w + gap), gap), QRegion(), QWidget::DrawChildren);
  }
  return img;
}

}  // namespace

TEST_F(CardFace, ScreenshotsOfEveryFactionAndTierAtBoardAndInspectionSizes) {
  std::map<std::string, std::vector<CardPtr>> by_faction;
  for (const CardPtr& c : cards.all_cards()) {
    auto& list = by_faction[c->faction];
    bool have_tier = false;
    // The first card found for a tier represents it, so a faction contributes at most six cards.
    for (const auto& o : list) have_tier = have_tier || o->tier == c->tier;
    if (!have_tier && c->tier >= 1 && c->tier <= 6) list.push_back(c);
  }
  ASSERT_GE(by_faction.size(), 5u);
  for (auto& [faction, list] : by_faction) {
    std::sort(list.begin(), list.end(), [](const CardPtr& a, const CardPtr& b) { return a->tier < b->tier; });
    for (auto [w, h, label] : {std::tuple{80, 116, "small"}, std::tuple{250, 362, "large"}}) {
      // owned keeps the widgets alive until the sheet is rendered, while row holds plain pointers
      // in the same order for sheet().
      std::vector<std::unique_ptr<CardUI>> owned;
      std::vector<CardUI*> row;
      for (const CardPtr& c : list) {
        auto card_w = std::make_unique<CardUI>();
        card_w->setMinimumSize(0, 0);
        card_w->resize(w, h);
        card_w->setup(c);
        // The name always fits its band.
        QFontMetricsF fm(UITokens::make_display_font(600)->to_qfont(card_w->name_font_px()));
        EXPECT_LE(fm.horizontalAdvance(card_w->shown_name()), card_w->name_band_rect().width() - 14 + 0.5)
            << c->id << " at " << w;
        EXPECT_LE(card_w->attack_badge_rect().right(), card_w->health_badge_rect().left()) << c->id << " at " << w;
        // The raw pointer is taken before the move below, which leaves card_w null.
        row.push_back(card_w.get());
        owned.push_back(std::move(card_w));
      }
      QImage img = sheet(row, w, h);
      EXPECT_TRUE(img.save(QString(QUORVAL_SHOTS_DIR "/card-shots/faction_%1_%2.png").arg(QString::fromStdString(faction), label)));
      // The plate is drawn: the card's centre is not the background.
      EXPECT_NE(img.pixelColor(10 + w / 2, 10 + h / 2), QColor(24, 22, 26)) << faction;
    }
  }
}

TEST_F(CardFace, ScreenshotOfSquadsStatusesAndCombatMarkings) {
  FakeZone board(CardZone::PLAYER_BOARD);
  board.resize(1000, 400);
  std::vector<CardUI*> row;
  // Each slot starts at 130 times the number of cards already added, leaving 10 px between 120 px
  // cards. The slot owns the widget.
  auto add = [&](const std::string& id) {
    auto* w = new CardUI(board.add_slot(int(row.size()) * 130, 0, 120, 174));
    w->setup(card(id));
    row.push_back(w);
    return w;
  };
  CardUI* squad = add("card_hum_militia");
  squad->stack_count = 3;
  squad->sync_combat_labels();
  CardUI* poisoned = add("card_evo_shellback");
  // Fills the status column past its capacity. The tags list defender last, yet its badge is
  // expected first, so the column order does not come from the tags.
  poisoned->apply_combat_snapshot(
      Dict{{"health", 2},
           {"tags", Dict::array({"carapace", "poisoned", "defender"})},
           {"statuses", Dict{{"carapace_up", false}, {"streak", 2}, {"aura_attack", true}, {"aura_health", true}}},
           {"poison_stacks", Dict::array({Dict{{"amount", 2}, {"turns_left", 3}}})}});
  CardUI* twin = add("card_neu_twinblade");
  // The target highlight here and the ready frame below have no assertion; they are checked only
  // by looking at the saved image.
  twin->set_target_highlight(true, CardUI::DEFENDER);
  CardUI* bat = add("card_und_blood_bat");
  bat->set_ready_frame(true, true);
  CardUI* elem = add("card_7004");
  CardUI* cult = add("card_und_cultist");
  QCoreApplication::processEvents();
  QImage img = sheet(row, 120, 174);
  EXPECT_TRUE(img.save(QUORVAL_SHOTS_DIR "/card-shots/board_states.png"));
  EXPECT_FALSE(squad->cost_badge_visible());
  EXPECT_TRUE(squad->stack_badge_visible());
  ASSERT_TRUE(elem->sigil_row());
  EXPECT_EQ(elem->sigil_row()->chip_side, 12);
  // The sigils stand just above the name band, centred.
  EXPECT_NEAR(elem->sigil_row()->geometry().bottom() + 1, 174 - elem->metrics().bottom_zone - 2, 1.0);
  // Status badges: blood cost first on the cultist; badges inside the column.
  ASSERT_FALSE(cult->status_bar()->icons().empty());
  EXPECT_EQ(cult->status_bar()->icons().front()->key(), "blood_cost");
  QRect col = poisoned->status_bar()->geometry();
  EXPECT_LE(col.top() + poisoned->status_bar()->content_height(), 174 - int(poisoned->metrics().column_bottom_inset) + 1);
  std::vector<std::string> keys;
  for (auto* icon : poisoned->status_bar()->icons()) keys.push_back(icon->key());
  // Five entries, room for four: three badges and "+2".
  EXPECT_EQ(poisoned->status_bar()->max_icons(), 4);
  EXPECT_EQ(keys, (std::vector<std::string>{"defender", "carapace", "poisoned"}));
  ASSERT_TRUE(poisoned->status_bar()->more_label());
  // The label takes one of the four places, so three badges remain and the count is 5 - 3 = 2.
  EXPECT_EQ(poisoned->status_bar()->more_label()->text(), "+2");
}
