// The showcase fan: seeded picks that never repeat the last fan, distinct
// factions among many living-art candidates, the tier-5 pool, its layout
// numbers, a press on a card reaching the inspection popup, and the kept
// picture of the fan looking as the fan drawn straight.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <set>

#include "core/paths.h"
#include "core/random_source.h"
#include "home_test_env.h"
#include "model/data/card_database.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_ui.h"
#include "screens/home/menu_card_fan.h"

namespace {

struct FakeLivingArt : LivingArtItems {
  std::vector<Item> items;
  std::vector<Item> enabled_items() const override { return items; }
};

struct FanTest : ::testing::Test {
  void SetUp() override {
    Paths::set_content(QUORVAL_CONTENT);
    db.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
  }
  // Shoppable cards of at least min_tier, by faction.
  std::map<std::string, std::vector<std::string>> by_faction(int min_tier) const {
    std::map<std::string, std::vector<std::string>> out;
    for (const CardPtr& c : db.all_cards())
      if (c->tier >= min_tier && CardDatabase::is_shoppable(c.get())) out[c->faction].push_back(c->id);
    return out;
  }
  int tier_of(const std::string& id) const { return db.get_card(id)->tier; }
  std::string faction_of(const std::string& id) const { return db.get_card(id)->faction; }
  CardDatabase db;
  FanHistory history;
  RandomSource random{1234};
};

TEST_F(FanTest, TheNextFanNeverRepeatsTheLastOne) {
  const auto first = MenuCardFan::pick_cards(db, history, random, nullptr, false);
  ASSERT_EQ(first.size(), 3u);
  std::set<std::string> shown;
  for (const FanPick& p : first) {
    EXPECT_GE(tier_of(p.card_id), 5);
    EXPECT_EQ(p.item_id, "");
    shown.insert(p.card_id);
  }
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(history.shown_last.size(), 3u);
  for (int run = 0; run < 5; ++run) {
    const std::vector<std::string> last = history.shown_last;
    for (const FanPick& p : MenuCardFan::pick_cards(db, history, random, nullptr, false))
      EXPECT_EQ(std::count(last.begin(), last.end(), p.card_id), 0) << p.card_id;
  }
  // The same seed gives the same fan.
  FanHistory a, b;
  random.seed(99);
  const auto x = MenuCardFan::pick_cards(db, a, random, nullptr, false);
  random.seed(99);
  const auto y = MenuCardFan::pick_cards(db, b, random, nullptr, false);
  ASSERT_EQ(x.size(), y.size());
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i].card_id, y[i].card_id);
}

TEST_F(FanTest, ManyCandidatesGiveDistinctFactionsAndFewMayRepeat) {
  const auto tier4 = by_faction(4);
  FakeLivingArt living;
  for (const auto& [faction, ids] : tier4)
    for (size_t i = 0; i < ids.size() && i < 3; ++i) living.items.push_back({"living_" + ids[i], ids[i]});
  ASSERT_GT(living.items.size(), 6u);
  std::set<std::string> factions_held;
  for (const auto& it : living.items) factions_held.insert(faction_of(it.card_id));
  for (int seed = 1; seed <= 8; ++seed) {
    random.seed(uint64_t(seed));
    FanHistory fresh;
    const auto picks = MenuCardFan::pick_cards(db, fresh, random, &living, false);
    ASSERT_EQ(picks.size(), 3u);
    std::set<std::string> factions;
    int living_picks = 0;
    for (const FanPick& p : picks)
      if (!p.item_id.empty()) {
        ++living_picks;
        EXPECT_TRUE(factions.insert(faction_of(p.card_id)).second) << "seed " << seed;
      }
    EXPECT_EQ(living_picks, std::min<int>(3, int(factions_held.size())));
  }
  // Simplified effects: no living art at all.
  FanHistory fresh;
  for (const FanPick& p : MenuCardFan::pick_cards(db, fresh, random, &living, true)) {
    EXPECT_EQ(p.item_id, "");
    EXPECT_GE(tier_of(p.card_id), 5);
  }
  // Six candidates of one faction: factions may repeat.
  FakeLivingArt six;
  for (const auto& [faction, ids] : tier4) {
    if (ids.size() < 6) continue;
    for (size_t i = 0; i < 6; ++i) six.items.push_back({"living_" + ids[i], ids[i]});
    break;
  }
  if (!six.items.empty()) {
    FanHistory h;
    const auto picks = MenuCardFan::pick_cards(db, h, random, &six, false);
    ASSERT_EQ(picks.size(), 3u);
    for (const FanPick& p : picks) EXPECT_FALSE(p.item_id.empty());
  }
}

TEST_F(FanTest, LayoutNumbersAndAPressReachesThePreview) {
  HomeTestEnv env;
  env.root.resize(1600, 900);
  auto* popup = new CardPreviewPopup(&env.root, &env.frames);
  auto* fan = new MenuCardFan(db, history, random, nullptr, popup, &env.root);
  fan->layout_fan(1.0);
  EXPECT_NEAR(fan->cards_foot(), 525.1, 0.05);
  EXPECT_EQ(fan->box_size(), QSize(660, 640));
  const QPoint o = fan->box_origin();
  fan->move(900, 100);
  env.root.show();
  ASSERT_EQ(fan->cards().size(), 3u);
  EXPECT_EQ(fan->slot(2)->geometry(), QRect(o + QPoint(185, 40), QSize(290, 420)));
  EXPECT_EQ(fan->slot(1)->geometry(), QRect(o + QPoint(434, 150), QSize(232, 336)));
  fan->set_pointer(QPointF(-1, 1));
  EXPECT_EQ(fan->slot(2)->pos(), o + QPoint(185 - 9, 40 + 9));
  fan->set_pointer(QPointF(0, 0));
  // A press where the centre card overlaps a side card opens the centre card.
  const QPointF overlap = fan->mapToGlobal(QPointF(o + QPoint(200, 300)));
  CardUI* hit = fan->card_at(overlap);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->card_data->id, fan->picks()[0].card_id);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), overlap, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent middle(QEvent::MouseButtonPress, QPointF(), overlap, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
  EXPECT_FALSE(fan->try_preview(&release, overlap));
  EXPECT_FALSE(fan->try_preview(&middle, overlap));
  EXPECT_TRUE(popup->isHidden());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(), overlap, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(fan->try_preview(&press, overlap));
  EXPECT_TRUE(popup->sticky());
  // Empty space of the box is not a card.
  const QPointF empty = fan->mapToGlobal(QPointF(o + QPoint(330, 630)));
  EXPECT_EQ(fan->card_at(empty), nullptr);
  HomeTestEnv::save_shot(fan->grab().toImage(), "fan.png");
  // The cards bob out of step; a hidden fan answers nothing.
  env.frames.advance(2.0);
  EXPECT_NE(fan->bob_of(0), fan->bob_of(2));
  fan->hide();
  EXPECT_FALSE(fan->try_preview(&press, overlap));
}

// The largest difference of a channel between two pictures of one size.
int largest_difference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      most = std::max({most, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                       std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
  }
  return most;
}

// The fan as a repaint puts it on the stretched stage (10/9, its corner
// between pixels) over an opaque backdrop, and the same fan drawn straight.
struct FanPictures {
  QImage kept, straight;
};
FanPictures fan_pictures(MenuCardFan& fan, QPointF corner) {
  const double stretch = 10.0 / 9.0;
  const QSize size(int(std::ceil((fan.width() + 2) * stretch)), int(std::ceil((fan.height() + 2) * stretch)));
  FanPictures out{QImage(size, QImage::Format_ARGB32_Premultiplied), QImage(size, QImage::Format_ARGB32_Premultiplied)};
  for (QImage* img : {&out.kept, &out.straight}) {
    img->fill(QColor(18, 22, 40));
    QPainter p(img);
    p.scale(stretch, stretch);
    p.translate(corner);
    if (img == &out.kept) fan.render(&p, QPoint(), QRegion(fan.rect()), QWidget::RenderFlags());
    else fan.paint_fan(p);
  }
  return out;
}

TEST_F(FanTest, TheKeptPictureLooksAsTheFanDrawnStraightAndFollowsTheCards) {
  HomeTestEnv env;
  auto* fan = new MenuCardFan(db, history, random, nullptr, nullptr, &env.root);
  fan->layout_fan(1.0);
  env.root.show();
  ASSERT_EQ(fan->cards().size(), 3u);
  const QPointF corner(0.37, 0.61);  // the stage's stretch puts the fan between pixels
  FanPictures first = fan_pictures(*fan, corner);
  EXPECT_EQ(fan->whole_redraws(), 1);
  // Blending the glow and the cards first, then onto the backdrop, rounds a little differently.
  EXPECT_LE(largest_difference(first.kept, first.straight), 2);
  HomeTestEnv::save_shot(first.kept, "fan_kept.png");
  // The cards bob and follow the pointer: the parts they left and entered are
  // drawn again, the rest is kept.
  const QPoint centre_before = fan->slot(2)->pos();
  fan->set_pointer(QPointF(0.6, -0.4));
  env.frames.advance(1.3);
  ASSERT_NE(fan->slot(2)->pos(), centre_before);
  FanPictures moved = fan_pictures(*fan, corner);
  EXPECT_EQ(fan->whole_redraws(), 1);
  EXPECT_LE(largest_difference(moved.kept, moved.straight), 2);
  EXPECT_GT(largest_difference(moved.kept, first.kept), 40);  // the picture did change
  // Elsewhere between pixels the picture is drawn whole for that placement.
  FanPictures shifted = fan_pictures(*fan, QPointF(0.81, 0.12));
  EXPECT_EQ(fan->whole_redraws(), 2);
  EXPECT_LE(largest_difference(shifted.kept, shifted.straight), 2);
  // A new layout draws it whole again.
  fan->layout_fan(0.9);
  FanPictures smaller = fan_pictures(*fan, corner);
  EXPECT_EQ(fan->whole_redraws(), 3);
  EXPECT_LE(largest_difference(smaller.kept, smaller.straight), 2);
}

}  // namespace
