// Avatar frames: their measures, the layers each level adds (read from the
// painted pixels), and the one frame widget a host holds.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/cosmetics/avatar_frame.h"
#include "services/app/services.h"

namespace {

// Checks avatar frames by the numbers metrics_for returns, by the pixels left on a transparent
// image, and by the widget that attach puts on a host. The pixel tests take their probe points
// from metrics_for, so the table of exact measures guards the ground they stand on. Painting by
// level goes through draw_style with a palette made here, while painting by id goes through draw
// and the style table. Tests that need texts build a LocaleEnv, which sets the global content path
// for its lifetime and clears it afterwards.
struct MeasureCase {
  QSizeF size;
  bool drawn;
  double radius, band;
};

// The expected values follow the smaller side: 116 * 0.415 = 48.14 and 116 * 0.035 = 4.06, and
// 200x60 counts as 60, giving 24.9 and 2.1. At 30 and 12 the band stands at 2 and the radius
// equals half the side less 4, so 11 and 2. Below 12 on either side nothing is drawn.
TEST(AvatarFrame, RadiusAndBandFollowTheSmallerSideWithTheirMinimums) {
  const MeasureCase cases[] = {
      {{116, 116}, true, 48.14, 4.06},
      {{30, 30}, true, 11.0, 2.0},  // both minimums apply
      {{200, 60}, true, 24.9, 2.1},  // the smaller side counts
      {{12, 12}, true, 2.0, 2.0},
      {{11.9, 40}, false, 0, 0},
      {{40, 11}, false, 0, 0},
  };
  for (const auto& c : cases) {
    AvatarFrame::Metrics m = AvatarFrame::metrics_for(c.size);
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    EXPECT_EQ(m.drawn, c.drawn);
    // For an undrawn size only the flag is part of the contract, so radius, band and centre stay
    // unchecked.
    if (!c.drawn) continue;
    EXPECT_NEAR(m.radius, c.radius, 1e-9);
    EXPECT_NEAR(m.band, c.band, 1e-9);
    EXPECT_EQ(m.centre, QPointF(c.size.width() / 2, c.size.height() / 2));
  }
}

TEST(AvatarFrame, TheTableHoldsTenStylesWithLevelsUpToFour) {
  const std::map<std::string, int> levels = {
      {"league_bronze", 0}, {"league_silver", 1}, {"league_gold", 2}, {"league_diamond", 3}, {"league_master", 4},
      {"podium", 3},        {"champion", 4},      {"account_5", 1},   {"account_10", 3},     {"account_25", 4}};
  // Equal sizes together with each listed id being known mean the table holds exactly these ten
  // ids, so a new style has to be added here too.
  ASSERT_EQ(AvatarFrame::styles().size(), levels.size());
  for (const auto& [id, level] : levels) {
    ASSERT_TRUE(AvatarFrame::is_known(id)) << id;
    EXPECT_EQ(AvatarFrame::styles().at(id).level, level) << id;
    EXPECT_EQ(AvatarFrame::styles().at(id).outer.alphaF(), 1.0f) << id;
  }
  // Lookup is by the exact id: a bare prefix, a league name without its prefix and a different
  // letter case are all unknown.
  for (std::string id : {"", "league_", "gold", "League_gold", "account_50"}) EXPECT_FALSE(AvatarFrame::is_known(id));
}

// Paints a style directly, without an id, so a test can pair any level with any colours. The fill
// matters because a new QImage holds uninitialised pixels.
QImage painted(QSize size, const FrameStyle& style) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  AvatarFrame::draw_style(p, QSizeF(size), style);
  return img;
}

// Rounds down to the pixel that contains the point, so 111.6 reads column 111 and not 112.
QColor at(const QImage& img, QPointF pt) { return img.pixelColor(int(std::floor(pt.x())), int(std::floor(pt.y()))); }

// The alpha bound turns down half-covered edge pixels and faint glow, whose colour alone could
// come close to the expected one.
bool near_colour(const QColor& a, const QColor& b, double tol = 0.05) {
  return std::abs(a.redF() - b.redF()) < tol && std::abs(a.greenF() - b.greenF()) < tol &&
         std::abs(a.blueF() - b.blueF()) < tol && a.alphaF() > 0.97;
}

// One palette for every level, so only the level changes what is painted.
FrameStyle with_level(int level) {
  return {QColor::fromRgbF(0.2f, 0.4f, 0.8f), QColor::fromRgbF(0.5f, 0.1f, 0.1f), level};
}
// outer blended 0.46 toward (1, 0.94, 0.78)
const QColor LIGHT = QColor::fromRgbF(0.2f + 0.8f * 0.46f, 0.4f + 0.54f * 0.46f, 0.8f - 0.02f * 0.46f);

TEST(AvatarFrame, RivetsSitEvenlyFromTheTopFourPlusTwoPerLevel) {
  const QSize size(400, 400);
  const AvatarFrame::Metrics m = AvatarFrame::metrics_for(QSizeF(size));
  // Has to match the rivet size the painter uses, as the probe offset is a share of it. At 400 px
  // the band is 14, so r is 4.48 and the probe sits about 2 px right of and below the centre.
  const double r = std::max(1.3, m.band * 0.32);
  const int expected[] = {4, 6, 8, 10, 12};
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE(level);
    ASSERT_EQ(AvatarFrame::rivet_count(level), expected[level]);
    QImage img = painted(size, with_level(level));
    const int count = expected[level];
    // Down and right of a rivet's centre: its light face, clear of the glint.
    auto probe = [&](double deg) {
      double a = deg * M_PI / 180;
      return at(img, m.centre + QPointF(std::cos(a), std::sin(a)) * m.radius + QPointF(r * 0.45, r * 0.45));
    };
    auto clear_of_ornaments = [&](double deg) {
      // The remainder is the signed distance to the nearest multiple of 90, so 80 and 100 both
      // give 10. A value near 45 is a diagonal, where the spikes sit.
      double d90 = std::abs(std::remainder(deg, 90.0));
      if (level >= 2 && d90 < 10) return false;  // gems
      if (level >= 3 && std::abs(d90 - 45) < 10) return false;  // spikes
      return true;
    };
    // The lower half only, away from the highlight across the top.
    for (int i = 0; i < count; ++i) {
      double deg = -90 + 360.0 * i / count;
      // Brings the angle into -180 to 180, so the range check below can pick the lower half. With
      // ten rivets, number 8 is at 198 degrees, becomes -162 and is passed over.
      deg = std::remainder(deg, 360.0);
      if (deg < 0 || deg > 180 || !clear_of_ornaments(deg)) continue;
      EXPECT_TRUE(near_colour(probe(deg), LIGHT)) << "rivet at " << deg;
    }
    // The counterpart of the loop above: between rivets the light colour must be absent, or extra
    // or misplaced rivets would go unnoticed. Angles within 6 degrees of an expected rivet are
    // left out, since its face may reach the probe.
    for (double deg = 5; deg < 180; deg += 5) {
      bool by_rivet = false;
      for (int i = 0; i < count; ++i)
        by_rivet |= std::abs(std::remainder(deg - (-90 + 360.0 * i / count), 360.0)) < 6;
      if (by_rivet || !clear_of_ornaments(deg)) continue;
      EXPECT_FALSE(near_colour(probe(deg), LIGHT)) << "no rivet at " << deg;
    }
  }
}

TEST(AvatarFrame, GlowAndCrownComeOnlyWithTheirLevels) {
  const QSize size(116, 116);
  // For 116 px the radius is 48.14 and the band 4.06, which puts the glow probe at x = 111.6 and
  // the crown probe at about y = 3.9, both still inside the image.
  const AvatarFrame::Metrics m = AvatarFrame::metrics_for(QSizeF(size));
  // Right of the ring, beyond the shadow: only the glow reaches here.
  const QPointF glow_probe = m.centre + QPointF(m.radius + m.band * 1.35, 0);
  // Just under the crown's middle tip, above the glow's strong part.
  const double h = m.band * 1.35 * 1.3;
  const QPointF crown_probe = m.centre - QPointF(0.3, m.radius + h - 1.2);
  struct Case {
    std::string id;
    bool glow, crown;
  };
  const Case cases[] = {{"league_bronze", false, false}, {"league_gold", false, false}, {"league_diamond", true, false},
                        {"podium", true, false},         {"champion", true, true},     {"account_25", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    AvatarFrame::draw(p, QSizeF(size), c.id);
    p.end();
    EXPECT_EQ(at(img, glow_probe).alpha() > 0, c.glow);
    // The threshold is high because a glow may leave some alpha at this spot, while a crown covers
    // it almost fully.
    EXPECT_EQ(at(img, crown_probe).alpha() > 200, c.crown) << at(img, crown_probe).alpha();
  }
}

TEST(AvatarFrame, NothingIsDrawnForUnknownStylesOrSmallSides) {
  struct Case {
    QSize size;
    std::string id;
  };
  const Case cases[] = {{{116, 116}, ""}, {{116, 116}, "gold"}, {{11, 116}, "champion"}, {{116, 11}, "champion"}};
  for (const auto& c : cases) {
    QImage img(c.size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    AvatarFrame::draw(p, QSizeF(c.size), c.id);
    p.end();
    QImage empty(c.size, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(img, empty) << c.id << " " << c.size.width();
  }
  // The control for the cases above: one pixel more than the refused 11 px must leave a mark, so
  // the empty images are not the result of a painter that never draws.
  QImage img(QSize(12, 12), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  AvatarFrame::draw(p, QSizeF(12, 12), "champion");
  p.end();
  QImage empty(QSize(12, 12), QImage::Format_ARGB32_Premultiplied);
  empty.fill(Qt::transparent);
  EXPECT_NE(img, empty) << "12 px is drawn";
}

// The settings file lies in a temporary folder, so the tests keep clear of real user settings.
// Members are destroyed in reverse order, so the manager goes before the folder it was given.
struct LocaleEnv {
  QTemporaryDir tmp;
  std::unique_ptr<I18nManager> i18n;
  explicit LocaleEnv(const std::string& lang = "en") {
    Paths::set_content(QUORVAL_CONTENT);
    I18nSetup setup = Services::packaged_i18n_setup();
    setup.settings_path = tmp.filePath("settings.cfg").toStdString();
    setup.system_locale = SystemLocale{lang, lang};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language(lang, false);
  }
  ~LocaleEnv() { Paths::set_content(""); }
};

TEST(AvatarFrame, TooltipsNameTheLeagueOrTheFrame) {
  LocaleEnv env;
  const I18nManager& t = *env.i18n;
  EXPECT_EQ(AvatarFrame::tooltip_for("league_gold", t).toStdString(),
            t.t("ui.frame.league", Dict{{"league", t.t("ui.league.gold")}}));
  // The line above takes both sides from the same lookup; this literal also pins the wording that
  // reaches the screen.
  EXPECT_EQ(AvatarFrame::tooltip_for("league_gold", t), "Gold league frame");
  EXPECT_EQ(AvatarFrame::tooltip_for("podium", t).toStdString(), t.t("ui.frame.podium"));
  EXPECT_EQ(AvatarFrame::tooltip_for("podium", t), "Tournament podium frame");
  // Every style has a text of its own in both languages.
  for (std::string lang : {"en", "ru"})
    for (const auto& [id, style] : AvatarFrame::styles()) {
      // League frames share one sentence and differ in the league's name, so "league_gold" needs
      // "ui.league.gold" (the prefix is 7 characters), while "podium" needs "ui.frame.podium".
      std::string key = id.rfind("league_", 0) == 0 ? "ui.league." + id.substr(7) : "ui.frame." + id;
      EXPECT_TRUE(t.has_key(key, lang)) << key << " " << lang;
    }
}

TEST(AvatarFrame, AHostHoldsOneFrameThatFollowsItsSizeAndGoesForNoFrame) {
  LocaleEnv env;
  QWidget host;
  host.resize(80, 80);
  host.show();  // a hidden widget's resizes wait until it is shown
  AvatarFrame::attach(&host, "league_gold", *env.i18n);
  auto* frame = host.findChild<AvatarFrameWidget*>(AvatarFrame::NODE_NAME);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->style(), "league_gold");
  EXPECT_EQ(frame->toolTip(), "Gold league frame");
  EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(frame->geometry(), host.rect());

  // A second attach must reuse the widget and change its style; the same pointer and a count of
  // one show that frames do not pile up.
  AvatarFrame::attach(&host, "champion", *env.i18n);
  EXPECT_EQ(host.findChildren<AvatarFrameWidget*>().size(), 1);
  EXPECT_EQ(host.findChild<AvatarFrameWidget*>(AvatarFrame::NODE_NAME), frame);
  EXPECT_EQ(frame->style(), "champion");

  host.resize(116, 90);
  EXPECT_EQ(frame->geometry(), host.rect());

  // An unknown id takes the frame away within the call itself, as no events are processed before
  // the search. The old pointer is not used from here on.
  AvatarFrame::attach(&host, "not_a_frame", *env.i18n);
  EXPECT_EQ(host.findChild<QWidget*>(AvatarFrame::NODE_NAME), nullptr);
  AvatarFrame::attach(&host, "podium", *env.i18n);
  AvatarFrame::attach(&host, "", *env.i18n);
  EXPECT_EQ(host.findChild<QWidget*>(AvatarFrame::NODE_NAME), nullptr);
  AvatarFrame::attach(nullptr, "podium", *env.i18n);  // no host: nothing happens
}

}  // namespace

namespace {

// Every style paints a picture of its own at both sizes; with QUORVAL_SHOTS
// set, the sheet of all ten is saved there for a look.
TEST(AvatarFrame, EveryStylePaintsItsOwnPictureAtBothSizes) {
  const int sides[] = {116, 30};
  // Each cell is 116 px plus a gap of 8, so ten columns take 1248 px. The small row starts at y =
  // 132 and ends at 162, which leaves 8 px below it. An eleventh style would fall off the right
  // edge.
  QImage sheet(10 * 124 + 8, 124 + 38 + 8, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(24, 20, 28));
  QPainter sp(&sheet);
  int column = 0;
  for (int side : sides) {
    // Pictures are compared within one size only, so the list starts afresh for each side.
    std::vector<QImage> seen;
    column = 0;
    for (const auto& [id, style] : AvatarFrame::styles()) {
      QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      QPainter p(&img);
      AvatarFrame::draw(p, QSizeF(side, side), id);
      p.end();
      for (const QImage& other : seen) EXPECT_NE(img, other) << id << " at " << side;
      seen.push_back(img);
      QPointF origin(8 + column * 124 + (116 - side) / 2.0, side == 116 ? 8 : 8 + 124);
      sp.setPen(Qt::NoPen);
      sp.setBrush(QColor(70, 62, 80));
      AvatarFrame::Metrics m = AvatarFrame::metrics_for(QSizeF(side, side));
      // A disc inside the ring stands for the avatar; it goes on the sheet before the frame so
      // that the frame lies over it.
      sp.drawEllipse(origin + m.centre, m.radius - m.band, m.radius - m.band);
      sp.drawImage(origin, img);
      ++column;
    }
  }
  sp.end();
  QString dir = qEnvironmentVariable("QUORVAL_SHOTS");
  if (!dir.isEmpty()) sheet.save(dir + "/frames_116_30.png");
}

}  // namespace
