// The card face in paint: what CardUI holds, drawn in layers from the plate up.
#include "screens/card/card_face_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

#include "model/combat/combat_unit.h"
#include "model/data/faction_database.h"
#include "screens/card/ability_icons.h"
#include "screens/card/card_face_marks.h"
#include "screens/card/card_face_style.h"
#include "screens/card/card_status_aura.h"
#include "screens/card/card_ui.h"
#include "screens/card/card_zone.h"
#include "screens/card/living_art_layer.h"
#include "screens/theme/device_bands.h"
#include "screens/theme/pixel_placement.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/ui_asset_manager.h"

using namespace CardFaceStyle;

// The card's outline, used both as the plate and as the clip of the layers above it. The corner is
// rounded to whole pixels here as in the other drawing methods, so that their arcs coincide.
QPainterPath CardFacePainter::shape() const {
  QPainterPath shape;
  const double corner = std::round(_card._layout->metrics().corner);
  shape.addRoundedRect(QRectF(0, 0, _card.width(), _card.height()), corner, corner);
  return shape;
}

// Tells whether the face may be drawn from kept pictures. A colour tint rules that out because
// paint_over multiplies it into what lies beneath, and in a picture of its own it would reach
// neither the plate nor the art. The placement is handed out through at once one is found.
bool CardFacePainter::cacheable(const QPainter& p, PixelPlacement* at) const {
  const CardUI& ui = _card;
  const CardTint& tint = ui._marks->tint();
  if (p.opacity() < 1.0 || tint.r != 1.0 || tint.g != 1.0 || tint.b != 1.0) return false;
  // The aura moves on every frame of its own.
  if (ui._aura && ui._aura->visible()) return false;
  // Blitted pixel for pixel only: a turned face is drawn as it is.
  const std::optional<PixelPlacement> placed = PixelPlacement::of(p);
  if (!placed) return false;
  *at = *placed;
  return ui.width() > 0 && ui.height() > 0;
}

// Gathers the values that decide how the two kept layers look; paint compares them with those of
// the last build. A value newly read by paint_under or paint_over has to join the key as well, or
// the old picture stays on screen after it changes. The living picture's frame is left out on
// purpose, since it is painted between the layers.
CardFacePainter::Key CardFacePainter::key_now(const PixelPlacement& at) const {
  const CardUI& ui = _card;
  Key k;
  k.size = ui.size();
  k.scale = at.scale;
  k.fraction = at.fraction;
  k.metrics = ui._layout->metrics();
  k.rects = {ui._layout->cost(), ui._layout->tier(), ui._layout->name_band(), ui._layout->attack(), ui._layout->health(), ui._layout->emblem()};
  k.stack_count = ui.stack_count;
  // An image's cache key names its pixels and is never handed out again.
  k.art = ui._art ? ui._art->image.cacheKey() : 0;
  // A missing image and a placeholder count alike, as paint_under draws the gradient for both.
  k.art_placeholder = !ui._art || ui._art->placeholder;
  k.has_data = ui.card_data != nullptr;
  if (const CardData* d = ui.card_data.get()) {
    k.tier = d->tier;
    k.not_sold = d->not_sold_in_tavern;
    k.faction = d->faction;
  }
  k.faction_color = ui._faction_color().rgba();
  k.shine = ui._shine;
  k.tags = ui.tags;
  // The same test as in paint_over, where it chooses between whole and broken plates. Statuses
  // that are no object count as a carapace that is down.
  k.carapace_up = ui.statuses.is_object() && ui.statuses.value(CombatUnit::CARAPACE_UP, false) == true;
  k.carapace_flash = ui._marks->carapace_flash();
  k.dying = ui._dying;
  k.cost_visible = ui.cost_badge_visible();
  k.tier_visible = ui.tier_plate_visible();
  k.texts = {ui._cost_text, ui._layout->shown_name(), ui._shown_attack, ui._shown_health};
  k.name_px = ui._layout->name_px();
  k.second_mark_alpha = ui.second_mark_alpha();
  k.pulse_scale = ui._marks->pulse_scale();
  k.pulse_tint = ui._marks->pulse_tint().rgba();
  k.outer_stems = ui._outer_stems;
  k.chrome_zone_type = ui._chrome_zone_type;
  k.ready = ui._marks->ready_on();
  k.ready_color = ui._marks->ready_color().rgba();
  k.highlight = ui._marks->highlight_on();
  k.highlight_color = ui._marks->highlight_color().rgba();
  k.highlight_alpha = ui._marks->highlight_alpha();
  return k;
}

// Draws the face in one of two ways with the same order of layers. Directly, the living picture is
// painted inside paint_under; from kept pictures, it goes between the two blits, so its frames can
// change while plate, badges and text are reused.
void CardFacePainter::paint(QPainter& p) {
  PixelPlacement at;
  if (!_keep || !cacheable(p, &at)) {
    paint_under(p, true);
    paint_over(p);
    return;
  }
  Key key = key_now(at);
  // The flag is asked first, since after invalidate the old key may still be equal although its
  // pictures are gone.
  if (!_cached || !(key == _key)) {
    auto layer = [&](QImage& image, auto&& draw) {
      image = at.picture(_card.size());
      QPainter q(&image);
      // A new painter starts with default hints; copying them keeps edges and text as they would
      // look when drawn directly.
      q.setRenderHints(p.renderHints());
      at.begin(q);
      draw(q);
    };
    // Without the living picture, which would otherwise be frozen into the kept layer.
    layer(_under, [this](QPainter& q) { paint_under(q, false); });
    layer(_over, [this](QPainter& q) { paint_over(q); });
    _key = std::move(key);
    _cached = true;
    ++_layer_builds;
  }
  at.blit(p, _under);
  paint_living(p);
  at.blit(p, _over);
}

// Makes the next kept paint build both layers again even when the key is equal, as is needed when
// something outside the key has changed. It also lets go of the pictures' memory.
void CardFacePainter::invalidate() {
  _cached = false;
  _under = QImage();
  _over = QImage();
}

void CardFacePainter::paint_living(QPainter& p) const {
  const CardUI& ui = _card;
  if (!ui._living || !ui._art || ui._art->placeholder) return;
  const double corner = std::round(ui._layout->metrics().corner);
  const QRectF art = ui.art_rect();
  QPainterPath rr;
  rr.addRoundedRect(art, corner, corner);
  p.save();
  p.setClipPath(shape());
  p.setClipPath(rr, Qt::IntersectClip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QTransform to_device = p.deviceTransform();
  // The art's box in whole device pixels, grown outwards, so that bands cut from it meet on pixel
  // rows.
  const QRect pixels = to_device.mapRect(art).toAlignedRect();
  // Small art is painted in one go: when its rows times MIDDLE_ROW_SPANS stay below FILL_SPANS,
  // there is nothing to gain from cutting it up.
  if (!_band_living || pixels.height() * MIDDLE_ROW_SPANS < FILL_SPANS) {
    ui._living->paint_frame(p, art);
    p.restore();
    return;
  }
  // Takes the larger of the two scales and rounds up, so that no row crossed by an arc is counted
  // as a middle row.
  const int corner_px = int(std::ceil(corner * std::max(to_device.m11(), to_device.m22())));
  // The part being repainted (a band of the stage) takes only its own bands,
  // each a pixel wider on both sides than the art's box.
  const QRect repainted = DeviceBands::device_region(p).boundingRect();
  std::vector<QRect> parts;
  for (const QRect& band : living_bands(pixels, corner_px))
    if (band.intersects(repainted)) parts.push_back(band.adjusted(-1, 0, 1, 0));
  DeviceBands::paint_parts(p, parts, [&] { ui._living->paint_frame(p, art); });
  p.restore();
}

// Cuts the box into full-width bands from top to bottom that cover each row once. Rows at the
// rounded corners are counted as costlier, so their bands hold fewer rows. With rows 0 to 99 and
// corner_px 10, top_end is 11 and bottom_start 88: the corner zones are rows 0 to 11 and 88 to 99,
// the middle is 12 to 87.
std::vector<QRect> CardFacePainter::living_bands(const QRect& pixels, int corner_px) {
  std::vector<QRect> out;
  if (pixels.isEmpty()) return out;
  // A corner row is reckoned at 2 * (corner_px + 2) + 1 spans, 25 for a corner of 10 pixels. The
  // division keeps a band's sum below FILL_SPANS, and the minimum of one row keeps the loop moving
  // when a single row is already over it.
  const int corner_rows = std::max(1, (FILL_SPANS - 1) / (2 * (std::max(0, corner_px) + 2) + 1));
  const int middle_rows = std::max(1, (FILL_SPANS - 1) / MIDDLE_ROW_SPANS);
  // The rows the corners' arcs cross, and a row more for their edges' blur.
  const int top_end = std::min(pixels.bottom(), pixels.top() + corner_px + 1);
  // In a low box the corner zones would overlap. With 12 rows and corner_px 10, top_end is the
  // last row, 11, and bottom_start becomes 12, so the top zone takes all rows.
  const int bottom_start = std::max(top_end + 1, pixels.bottom() - corner_px - 1);
  for (int top = pixels.top(); top <= pixels.bottom();) {
    int last;
    // A band ends at its zone's border at the latest, so costly and cheap rows are never mixed in
    // one band.
    if (top <= top_end) last = std::min(top_end, top + corner_rows - 1);
    else if (top < bottom_start) last = std::min(bottom_start - 1, top + middle_rows - 1);
    else last = std::min(pixels.bottom(), top + corner_rows - 1);
    // The last row belongs to the band, hence the one added to the height.
    out.push_back(QRect(pixels.left(), top, pixels.width(), last - top + 1));
    top = last + 1;
  }
  return out;
}

// Draws what lies below the living picture: plate, squad edges and art, each over the one before.
// With with_living set, the living frame is painted into the art as well, for a face drawn without
// kept layers.
void CardFacePainter::paint_under(QPainter& p, bool with_living) const {
  const CardUI& ui = _card;
  using FaceMetrics = CardUI::FaceMetrics;
  const FaceMetrics& m = ui._layout->metrics();
  QRectF card(0, 0, ui.width(), ui.height());
  double corner = std::round(m.corner);
  const QPainterPath shape = this->shape();

  // The plate.
  p.setPen(Qt::NoPen);
  p.setBrush(rgba(0.045, 0.04, 0.05, 1));
  p.drawPath(shape);

  p.save();
  p.setClipPath(shape);

  // Squad edges, then the art.
  auto draw_art = [&](const QRectF& r, double brightness) {
    if (!ui._art || ui._art->placeholder) return;
    QSizeF src = ui._art->size();
    // The larger ratio makes the art cover the box, and the surplus is cut equally on both sides.
    // Art of 400 by 400 in a box of 100 by 200 gives f = 0.5, a cut of 200 by 400 and a source
    // that starts at x = 100.
    double f = std::max(r.width() / src.width(), r.height() / src.height());
    QSizeF cut(r.width() / f, r.height() / f);
    QRectF source((src.width() - cut.width()) / 2, (src.height() - cut.height()) / 2, cut.width(), cut.height());
    QPainterPath rr;
    rr.addRoundedRect(r, corner, corner);
    p.save();
    p.setClipPath(rr, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, ui._art->image, source);
    // Only the front art moves. The squad edges come with a brightness below 1 and get a black
    // veil instead, 0.68 opaque for a brightness of 0.32.
    if (brightness >= 1.0 && with_living && ui._living) ui._living->paint_frame(p, r);
    if (brightness < 1.0) p.fillRect(r, rgba(0, 0, 0, 1.0 - brightness));
    p.restore();
  };
  auto draw_edge = [&](double depth, double brightness) {
    // Starts at the top left corner and loses depth in height, but only depth times
    // STACK_SIDE_RATIO in width.
    QRectF r(0, 0, ui.width() - depth * CardUI::STACK_SIDE_RATIO, ui.height() - depth);
    p.setBrush(rgba(0.07, 0.065, 0.075, 1));
    p.setPen(QPen(rgba(1, 0.95, 0.85, 0.35), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
    draw_art(r.adjusted(2, 2, -2, -2), brightness);
  };
  // With three or more creatures the shallower edge moves in one step, so both strips show.
  if (ui.stack_count >= 3) {
    draw_edge(2 * CardUI::STACK_EDGE_OFFSET, 0.32);
    p.save();
    p.translate(CardUI::STACK_EDGE_OFFSET * CardUI::STACK_SIDE_RATIO, CardUI::STACK_EDGE_OFFSET);
    // The depth comes to one step. Together with the shift by the same step, this edge ends at the
    // card's right and bottom sides and leaves the deeper one visible above and to the left.
    draw_edge(CardUI::STACK_EDGE_OFFSET * 2 - CardUI::STACK_EDGE_OFFSET, 0.5);
    p.restore();
  } else if (ui.stack_count == 2) {
    draw_edge(CardUI::STACK_EDGE_OFFSET, 0.5);
  }
  QRectF art = ui.art_rect();
  if (ui._art && !ui._art->placeholder) {
    draw_art(art, 1.0);
  } else if (ui.card_data) {
    // No art: a quiet gradient in the faction's colour keeps the face readable.
    QColor fc = ui._faction_color().alpha() > 0 ? ui._faction_color() : UITokens::TEXT_MUTED;
    QLinearGradient g(art.topLeft(), art.bottomLeft());
    g.setColorAt(0, rgba(fc.redF() * 0.35, fc.greenF() * 0.35, fc.blueF() * 0.35, 1));
    g.setColorAt(1, rgba(0.05, 0.045, 0.055, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(art, corner, corner);
  }
  p.restore();
}

// Draws what lies above the living picture. The order matters: shade, shine and aura are clipped
// to the card, then come rims, carapace, badges, trigger marks and frames, and last the tint,
// which acts on everything painted before it.
void CardFacePainter::paint_over(QPainter& p) const {
  const CardUI& ui = _card;
  using FaceMetrics = CardUI::FaceMetrics;
  const FaceMetrics& m = ui._layout->metrics();
  QRectF card(0, 0, ui.width(), ui.height());
  double corner = std::round(m.corner);
  const QPainterPath shape = this->shape();
  const QRectF art = ui.art_rect();
  p.save();
  p.setClipPath(shape);
  // Bottom shade so the name and numbers read over bright art.
  if (ui.card_data) {
    // The shade reaches bottom_zone plus stat up from the lower edge, 84 pixels for 56 and 28, and
    // darkens from clear to 0.78.
    QLinearGradient shade(0, ui.height() - m.bottom_zone - m.stat, 0, ui.height());
    shade.setColorAt(0, rgba(0, 0, 0, 0));
    shade.setColorAt(1, rgba(0, 0, 0, 0.78));
    p.fillRect(QRectF(0, ui.height() - m.bottom_zone - m.stat, ui.width(), m.bottom_zone + m.stat), shade);
  }
  // Shine sweep while hovered.
  if (ui._shine > 0.0 && ui._shine < 1.0) {
    // The sweep starts and ends outside the art: for a width of 200, x runs from -80 through 100
    // at half time to 280. The outer stops are clear, so filling the whole art colours the band
    // alone.
    double x = -art.width() * 0.4 + ui._shine * art.width() * 1.8;
    QLinearGradient band(QPointF(x - 20, 0), QPointF(x + 20, 40));
    band.setColorAt(0, rgba(1, 0.85, 0.3, 0));
    band.setColorAt(0.5, rgba(1, 0.85, 0.3, 0.35));
    band.setColorAt(1, rgba(1, 0.85, 0.3, 0));
    p.fillRect(art, band);
  }
  // Status aura: poisoned green, drowned blue, from the edges in, above the art and below the finish.
  if (ui._aura) ui._aura->paint(p, card);
  p.restore();

  // Tier finish: a rim shading from a to b, with a glow on the top tier.
  int row = ui.card_data && ui.card_data->tier > 0 && !ui.card_data->not_sold_in_tavern ? std::min(ui.card_data->tier, 6) : 0;
  // Row 0 serves cards without data, without a tier or not sold in the tavern; tiers above 6 share
  // row 6.
  const CardUI::TierRim& rim = CardUI::TIER_RIMS[row];
  // Grows with the card within limits: 2.1 pixels at a width of 200, 1.2 below about 114 and 2.6
  // above about 248.
  double rim_px = std::clamp(ui.width() * 0.0105, 1.2, 2.6);
  if (rim.glow) {
    // From the widest stroke to the narrowest. The strokes overlap, so the glow is densest along
    // the rim, where all three add up.
    for (int i = 3; i >= 1; --i) {
      QColor g = rim.b;
      g.setAlphaF(0.12f * i);
      p.setPen(QPen(g, rim_px + 2.0 * i));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(card.adjusted(rim_px, rim_px, -rim_px, -rim_px), corner, corner);
    }
  }
  QLinearGradient rg(card.topLeft(), card.bottomRight());
  rg.setColorAt(0, rim.a);
  rg.setColorAt(1, rim.b);
  p.setPen(QPen(QBrush(rg), rim_px));
  p.setBrush(Qt::NoBrush);
  // Moved in by half the pen's width, so that the whole stroke lies inside the card.
  p.drawRoundedRect(card.adjusted(rim_px / 2, rim_px / 2, -rim_px / 2, -rim_px / 2), corner, corner);

  // Faction rim.
  QColor fc = ui._faction_color();
  // A colour with no alpha stands for no faction rim; the emblem further down asks the same.
  if (fc.alpha() > 0) {
    fc.setAlphaF(float(CardUI::FACTION_RIM_ALPHA));
    p.setPen(QPen(fc, CardUI::FACTION_RIM_WIDTH));
    p.drawRoundedRect(card.adjusted(1 + CardUI::FACTION_RIM_WIDTH / 2.0, 1 + CardUI::FACTION_RIM_WIDTH / 2.0, -1 - CardUI::FACTION_RIM_WIDTH / 2.0,
                                    -1 - CardUI::FACTION_RIM_WIDTH / 2.0),
                      corner - 1, corner - 1);
  }

  // Carapace: a honeycomb of faint plates; a broken one adds outline and cracks.
  if (ui.card_data && ui.has_tag(CombatUnit::CARAPACE_TAG) && !ui._dying) {
    bool intact = ui.statuses.is_object() && ui.statuses.value(CombatUnit::CARAPACE_UP, false) == true;
    // About one cell for 26 pixels of width, so 6 for a card of 160, held between 3 and 9.
    int cells = std::clamp(int(ui.width() / 26), 3, 9);
    double cw = ui.width() / cells;
    // Rows 0.866 of a cell apart, with odd rows shifted by half a cell, put neighbouring centres
    // at equal distances in all directions.
    double ch = cw * 0.866;
    p.save();
    p.setClipPath(shape);
    // The flash adds up to 0.4 to the seams: broken plates go from 0.49 at its start back to 0.09.
    QColor seam = rgba(0.62, 0.93, 0.86, (intact ? 0.3 : 0.09) + ui._marks->carapace_flash() * 0.4);
    p.setPen(QPen(seam, 1));
    p.setBrush(Qt::NoBrush);
    for (int r = 0; r * ch < ui.height() + ch; ++r) {
      // Starts one cell left of the card and ends one past it, so that shifted rows have no gaps
      // at the sides.
      for (int c = -1; c <= cells; ++c) {
        QPointF centre(c * cw + (r % 2 ? cw / 2 : 0), r * ch);
        // The larger of the two distances from the middle, 0 at the centre and 1 at an edge.
        double d = std::max(std::abs(centre.x() - ui.width() / 2) / (ui.width() / 2), std::abs(centre.y() - ui.height() / 2) / (ui.height() / 2));
        if (d < 0.45 && ui._marks->carapace_flash() == 0.0) continue;  // seams fade towards the middle
        QPolygonF hex;
        for (int k = 0; k < 6; ++k) {
          double a = M_PI / 6 + k * M_PI / 3;
          hex << centre + QPointF(cw / 1.8 * std::cos(a), cw / 1.8 * std::sin(a));
        }
        p.drawPolygon(hex);
      }
    }
    p.restore();
    QRectF inset = card.adjusted(3, 3, -3, -3);
    if (!intact && inset.width() > 4 && inset.height() > 4) {
      double rr = std::max(2.0, std::round(corner - 3));
      p.setPen(QPen(CardUI::CARAPACE_SPENT_COLOR, 1));
      p.drawRoundedRect(inset, rr, rr);
      double cw2 = std::max(1.0, std::max(2.0, std::round(m.margin * 0.32)) * 0.6);
      p.setPen(QPen(CardUI::CARAPACE_CRACK_COLOR, cw2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // Points are fractions of the inset, so the cracks keep their places at any card size. One
      // starts at the top edge, the other at the left.
      auto crack = [&](std::initializer_list<QPointF> pts) {
        QPolygonF line;
        for (const QPointF& q : pts) line << QPointF(inset.left() + q.x() * inset.width(), inset.top() + q.y() * inset.height());
        p.drawPolyline(line);
      };
      crack({{0.8, 0}, {0.76, 0.035}, {0.82, 0.07}, {0.77, 0.11}});
      crack({{0, 0.42}, {0.05, 0.45}, {0.03, 0.5}, {0.08, 0.53}});
    }
  }

  // From here on the card's data is read without further checks. A face without data ends with its
  // rims and gets no badges, frames or tint.
  if (!ui.card_data) return;

  // Cost badge.
  if (ui.cost_badge_visible()) {
    QRectF r = ui._layout->cost();
    p.setPen(QPen(rgba(0.965, 0.863, 0.612, 0.55), 1));
    p.setBrush(rgba(0.03, 0.025, 0.03, 0.78));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, r.height() / 2);
    double coin = std::max(9.0, std::round(m.chip * 0.62));
    draw_glyph(p, "coin", CardUI::GLYPH_COIN_COLOR, coin, QRectF(r.left() + 3, r.center().y() - coin / 2, coin, coin));
    QFont f = font("cost", m.chip_font);
    QFontMetricsF fm(f);
    // Half of ascent minus descent below the centre puts the text in the middle: with 12 and 4 the
    // baseline lies 4 lower, and the text reaches 8 up and 8 down.
    draw_outlined_text(p, QPointF(r.left() + 3 + coin + 3, r.center().y() + (fm.ascent() - fm.descent()) / 2), f,
                       ui._cost_text, UITokens::GOLD_HOVER, 3, 0.55, false);
  }

  // Tier plate.
  if (ui.tier_plate_visible()) {
    QRectF r = ui._layout->tier();
    p.setPen(QPen(rgba(1, 0.95, 0.85, 0.45), 1));
    p.setBrush(rgba(0.03, 0.025, 0.03, 0.78));
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont f = font("name", m.tier_font);
    QFontMetricsF fm(f);
    QString t = CardUI::tier_numeral(ui.card_data->tier);
    draw_outlined_text(p, QPointF(r.center().x() - fm.horizontalAdvance(t) / 2, r.center().y() + (fm.ascent() - fm.descent()) / 2),
                       f, t, UITokens::TEXT_PRIMARY, 2, 0.5, false);
  }

  // Name.
  if (!ui._layout->shown_name().isEmpty()) {
    QFont f = font("name", ui._layout->name_px());
    QFontMetricsF fm(f);
    double tw = fm.horizontalAdvance(ui._layout->shown_name());
    QPointF base(ui._layout->name_band().center().x() - tw / 2, ui._layout->name_band().center().y() + (fm.ascent() - fm.descent()) / 2);
    draw_outlined_text(p, base, f, ui._layout->shown_name(), rgba(0.969, 0.933, 0.867, 1), 3, 0.6, false);
  }

  // Faction emblem (packaged art "faction_<id>"), hidden while a stat badge reaches into it.
  if (UIAssetManager* assets = UIAssetManager::of(&ui)) {
    std::string key = "faction_" + FactionDatabase::resolve_in(ContentScope::of(&ui).factions, ui.card_data->faction);
    // One pixel of overlap is allowed on either side before the emblem gives way to the numbers.
    bool fits = ui._layout->attack().right() <= ui._layout->emblem().left() + 1 && ui._layout->health().left() >= ui._layout->emblem().right() - 1;
    if (fc.alpha() > 0 && fits && assets->has_asset(key)) {
      if (auto tex = assets->get_crisp_texture(key, int(std::max(8.0, m.emblem)))) p.drawImage(ui._layout->emblem(), *tex);
    }
  }

  // Attack badge: glyph, number, keyword marks.
  QFont sf = font("numeral", int(m.stat));
  QFontMetricsF sfm(sf);
  double atk_glyph = std::max(8.0, std::round(m.stat * 0.52));
  // The health number uses this baseline too, so both numbers stand on one line.
  double base_y = ui._layout->attack().center().y() + (sfm.ascent() - sfm.descent()) / 2;
  draw_glyph(p, "atk", CardUI::GLYPH_ATK_COLOR, atk_glyph,
             QRectF(ui._layout->attack().left(), ui._layout->attack().center().y() - atk_glyph / 2, atk_glyph, atk_glyph));
  // From here x is a running position: glyph, number and marks each move it on by their width and
  // a gap of 2.
  double x = ui._layout->attack().left() + atk_glyph + 2;
  draw_outlined_text(p, QPointF(x, base_y), sf, ui._shown_attack, ui.has_tag("poison") ? CardUI::POISON_ATTACK_COLOR : QColor(Qt::white), 3,
                     0.55, true);
  x += sfm.horizontalAdvance(ui._shown_attack) + 2;
  double mark = std::max(7.0, std::round(m.stat * 0.5));
  for (const auto& k : ui.keyword_marks()) {
    double cy = ui._layout->attack().center().y() - mark / 2;
    if (k == "inspiration") {
      double sw = std::round(mark * 0.85);
      draw_glyph(p, "atk", CardUI::MARK_INSPIRE_COLOR, sw, QRectF(x, cy, sw, sw));
      // The second sword overlaps the first. With a mark of 14, each is 12 wide and the second
      // starts 8 further on, so the pair takes 20.
      double x2 = x + sw - std::round(mark * 0.3);
      draw_glyph(p, "atk", CardUI::MARK_INSPIRE_COLOR, sw, QRectF(x2, cy, sw, sw), ui.second_mark_alpha());
      x = x2 + sw + 2;
    } else {
      draw_glyph(p, "drop", k == "poison" ? CardUI::MARK_POISON_COLOR : CardUI::MARK_VAMPIRE_COLOR, mark, QRectF(x, cy, mark, mark));
      x += mark + 2;
    }
  }

  // Health badge: number, glyph, regeneration plus; the pulse scales it.
  p.save();
  if (ui._marks->pulse_scale() != 1.0) {
    // Scaling works from the origin, so the badge's centre is moved there first and back
    // afterwards; otherwise the badge would slide across the card as it grows.
    p.translate(ui._layout->health().center());
    p.scale(ui._marks->pulse_scale(), ui._marks->pulse_scale());
    p.translate(-ui._layout->health().center());
  }
  double hp_glyph = std::max(7.0, std::round(m.stat * 0.42));
  QColor hp_text = ui._marks->pulse_tint() == QColor(Qt::white) ? QColor(Qt::white) : ui._marks->pulse_tint();
  draw_outlined_text(p, QPointF(ui._layout->health().left(), base_y), sf, ui._shown_health, hp_text, 3, 0.55, true);
  QRectF hg(ui._layout->health().right() - hp_glyph, ui._layout->health().center().y() - hp_glyph / 2, hp_glyph, hp_glyph);
  draw_glyph(p, "hp", CardUI::GLYPH_HP_COLOR, hp_glyph, hg);
  if (ui.has_tag("regeneration")) {
    double plus = std::max(7.0, std::round(m.stat * 0.4));
    // The plus has its lower left corner just above and right of the heart's middle, and as it is
    // drawn inside the scaled block it pulses along.
    QPointF ll = hg.center() + QPointF(hp_glyph * 0.12, -hp_glyph * 0.12);
    draw_glyph(p, "plus", CardUI::MARK_REGEN_COLOR, plus, QRectF(ll.x(), ll.y() - plus, plus, plus));
  }
  p.restore();

  // Trigger marks: centred on the top edge (inside the card in a tavern row).
  if (!ui._outer_stems.empty()) {
    double s = m.mark_size;
    // The check for an empty list above also keeps the unsigned size less one from wrapping. Three
    // marks of 20 take 64 pixels, so on a card of 160 the first starts at 48.
    double total = ui._outer_stems.size() * s + (ui._outer_stems.size() - 1) * 2;
    bool shop = ui._chrome_zone_type == CardZone::SHOP;
    // Outside the shop a quarter of each mark stands above the card's edge, which works because
    // the clip to the card's shape has been lifted by now.
    double top = shop ? m.margin : -s / 4;
    double mx = (ui.width() - total) / 2;
    for (const auto& stem : ui._outer_stems) {
      QRectF r(mx, top, s, s);
      p.setPen(QPen(outer_rim(stem), 2));
      p.setBrush(rgba(0.04, 0.035, 0.045, 0.94));
      p.drawEllipse(r.adjusted(1, 1, -1, -1));
      const QImage* icon = AbilityIcons::texture_for_stem(stem);
      double inner = std::max(2.0, s * 0.14);
      if (icon) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r.adjusted(inner, inner, -inner, -inner), *icon);
        p.restore();
      } else {
        QFont f = font("name", int(s * 0.5));
        p.setFont(f);
        p.setPen(outer_rim(stem));
        p.drawText(r, Qt::AlignCenter, stem == "when_death" ? "✝" : stem == "when_any_death" ? "☠" : stem == "when_take_damage" ? "✸" : "•");
      }
      mx += s + 2;
    }
  }

  // Frames.
  if (ui._marks->ready_on()) {
    p.setPen(QPen(ui._marks->ready_color(), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(1.5, 1.5, -1.5, -1.5), corner, corner);
  }
  // Uses the ready frame's rectangle and is drawn after it; when the pulse is at its faintest, the
  // ready frame shows through.
  if (ui._marks->highlight_on()) {
    QColor c = ui._marks->highlight_color();
    c.setAlphaF(float(ui._marks->highlight_alpha()));
    p.setPen(QPen(c, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(1.5, 1.5, -1.5, -1.5), corner, corner);
  }

  // Whole-card tint: darkening multiplies, values above 1 brighten.
  const CardTint& tint = ui._marks->tint();
  if (tint.r != 1.0 || tint.g != 1.0 || tint.b != 1.0) {
    p.save();
    p.setClipPath(shape);
    p.setOpacity(1.0);
    // Multiplying can only darken, so factors are capped at 1 here and the excess is added in a
    // second fill: a red of 1.25 multiplies by 1 and then adds 0.25.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(card, rgba(std::min(1.0, tint.r), std::min(1.0, tint.g), std::min(1.0, tint.b), 1));
    double lr = std::max(0.0, tint.r - 1), lg = std::max(0.0, tint.g - 1), lb = std::max(0.0, tint.b - 1);
    if (lr + lg + lb > 0) {
      p.setCompositionMode(QPainter::CompositionMode_Plus);
      p.fillRect(card, rgba(lr, lg, lb, 1));
    }
    p.restore();
  }
}
