/*
 * Works out where the parts of a card face go and how large they are, from the card's size, and
 * moves the child widgets to match. One unit, em, is derived from the width, and most sizes are
 * rounded, limited multiples of it. A full layout runs when the size changes or is forced, and
 * once more at the end of the frame; fitting the name and the side columns runs on every sync,
 * using the metrics the layout left behind.
 */
#include "screens/card/card_face_layout.h"

#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "screens/card/ability_icon_bar.h"
#include "screens/card/card_face_style.h"
#include "screens/card/card_ui.h"
#include "screens/card/card_zone.h"
#include "screens/card/elemental_sigils.h"
#include "screens/card/status_badge_bar.h"
#include "services/app/frame_clock.h"

namespace {

// Halves go away from zero: 4.5 becomes 5.
double round_away(double v) { return std::round(v); }

}  // namespace

bool CardFaceLayout::stale() const { return _card.size() != _key; }

void CardFaceLayout::sync(bool force) {
  if (force || _card.size() != _key) {
    lay_out();
    queue_settle();
  }
  // These run even when the size is unchanged, since the name or the bars may have changed without
  // a resize.
  fit_name();
  sync_ability_glyph_size();
  sync_status_column();
}

void CardFaceLayout::queue_settle() {
  FrameClock* clock = FrameClock::of(&_card);
  // One settling pass is pending at a time; a card outside the tree or without a frame clock gets
  // none.
  if (!_card.in_tree() || _settle_queued || !clock) return;
  _settle_queued = true;
  QPointer<CardUI> self(&_card);
  clock->call_at_frame_end(&_card, [self, this] {
    if (!self) return;  // the layout goes with its card
    _settle_queued = false;
    // Children sized by their content are placed again with their final sizes.
    lay_out();
  });
}

void CardFaceLayout::lay_out() {
  _key = _card.size();
  // A width of 8 or less is taken as not yet sized, and both sides then use the minimum card size.
  // The same test is repeated in the methods below so that their numbers agree.
  double w = _card.width() <= 8 ? CardUI::CARD_MIN_W : _card.width();
  double h = _card.width() <= 8 ? CardUI::CARD_MIN_H : _card.height();
  CardFaceMetrics& m = _m;
  m.em = w / CardUI::FACE_EM_DIVISOR;
  m.corner = std::clamp(m.em * CardUI::CORNER_EM, 5.0, 18.0);
  m.margin = std::max(3.0, round_away(m.em * 0.45));
  m.stat = std::clamp(round_away(m.em * 1.95), 15.0, 46.0);
  m.name = std::clamp(round_away(m.em * 1.12), 9.0, 24.0);
  m.chip = std::max(14.0, round_away(m.em * 1.6));
  m.tier = std::max(15.0, round_away(m.em * 1.7));
  double stat_row_h = std::ceil(m.stat * 1.22);
  double bottom_gap = std::max(0.0, round_away(m.em * 0.05));
  double name_h = std::ceil(m.name * 1.25);
  double name_bottom = bottom_gap + m.stat * 0.98;
  // Height kept free at the bottom for the stats and the name. At em 10, stat is 20, name 11 and
  // the gap 1, so the name starts 1 + 19.6 + 14 = 34.6 above the bottom edge.
  m.bottom_zone = name_bottom + name_h;
  m.emblem = round_away(m.stat * 0.8);
  m.chip_font = int(std::clamp(round_away(m.em * 0.82), 9.0, 18.0));
  m.tier_font = int(std::clamp(round_away(m.em * 0.95), 9.0, 20.0));
  m.status_badge = int(std::max(12.0, round_away(m.tier * (CardFaceStyle::is_mobile_build(&_card) ? 1.0 : 0.85))));
  m.status_gap = int(std::max(1.0, round_away(m.em * 0.3)));
  m.status_top = m.margin + m.tier + std::max(2.0, m.tier * 0.18);
  m.ability_top = m.margin + m.chip + 2;
  m.column_bottom_inset = m.bottom_zone + 2;
  m.mark_size = _card.width() == 0 ? 22 : std::clamp(w * 0.24, 18.0, 30.0);
  CardZone* zone = _card._zone_ancestor();
  // In the shop the mark may not outgrow the corner badges: with chip 16 and tier 17, a mark of 24
  // shrinks to 17.
  if (zone && zone->zone_type() == CardZone::SHOP) m.mark_size = std::min(m.mark_size, std::max({14.0, m.chip, m.tier}));

  // Cost and squad badges at the top-left.
  QFontMetricsF chip_fm(CardFaceStyle::font("cost", m.chip_font));
  double coin = std::max(9.0, round_away(m.chip * 0.62));
  // The width adds up padding, coin, gap, text and padding. At chip 16 the coin is 10, so the
  // badge is 23 plus the text. The stack badge starts at the same corner.
  _r_cost = QRectF(m.margin, m.margin, 3 + coin + 3 + chip_fm.horizontalAdvance(_card._cost_text) + 7, m.chip);
  _r_stack = QRectF(m.margin, m.margin, 6 + chip_fm.horizontalAdvance(QString("×%1").arg(_card.stack_count)) + 6, m.chip);
  _r_tier = QRectF(w - m.margin - m.tier, m.margin, m.tier, m.tier);

  // Stat row.
  QFontMetricsF stat_fm(CardFaceStyle::font("numeral", int(m.stat)));
  double atk_glyph = std::max(8.0, round_away(m.stat * 0.52));
  double hp_glyph = std::max(7.0, round_away(m.stat * 0.42));
  double mark = std::max(7.0, round_away(m.stat * 0.5));
  double marks_w = 0;
  for (const auto& k : _card.keyword_marks()) {
    // The 2 pixel gap is added only from the second mark on. "inspiration" is reserved two
    // smaller, overlapping widths: for a mark of 10 that is 2 * 9 - 3 = 15.
    marks_w += (marks_w > 0 ? 2 : 0) + (k == "inspiration" ? 2 * round_away(mark * 0.85) - round_away(mark * 0.3) : mark);
  }
  double atk_w = atk_glyph + 2 + stat_fm.horizontalAdvance(_card._shown_attack) + (marks_w > 0 ? 2 + marks_w : 0);
  double hp_w = stat_fm.horizontalAdvance(_card._shown_health) + 2 + hp_glyph;
  double row_top = h - bottom_gap - stat_row_h;
  _r_attack = QRectF(m.margin, row_top, atk_w, stat_row_h);
  _r_health = QRectF(w - m.margin - hp_w, row_top, hp_w, stat_row_h);
  _r_name = QRectF(0, h - name_bottom - name_h, w, name_h);
  _r_emblem = QRectF((w - m.emblem) / 2, row_top + (stat_row_h - m.emblem) / 2, m.emblem, m.emblem);

  if (_card._sigils) {
    // Fitted before the move, because the centring and the height above the name use the row's
    // resulting size.
    ElementalSigils::fit_row(_card._sigils, int(w));
    _card._sigils->move(int(std::lround((w - _card._sigils->width()) / 2)),
                  int(std::lround(h - m.bottom_zone - 2 - _card._sigils->height())));
  }
  if (_card._status_bar) {
    _card._status_bar->set_icon_size(m.status_badge, m.status_gap);
    // Reads the metrics set above, so it has to come after them.
    QRectF col = status_column();
    _card._status_bar->setGeometry(col.toAlignedRect());
  }
  if (_card._stack_badge) _card._stack_badge->setGeometry(_r_stack.toAlignedRect());
  place_ability_bar();
  _card.update();
}

QRectF CardFaceLayout::status_column() const {
  double w = _card.width() <= 8 ? CardUI::CARD_MIN_W : _card.width();
  double h = _card.width() <= 8 ? CardUI::CARD_MIN_H : _card.height();
  double right = w - (_m.margin + (_m.tier - _m.status_badge) / 2.0);
  double bottom = h - _m.column_bottom_inset;
  return QRectF(right - _m.status_badge, _m.status_top, _m.status_badge, std::max(0.0, bottom - _m.status_top));
}

// Shrinks the font a pixel at a time until the name fits or the minimum is reached, then shortens
// the text with an ellipsis. A name area 100 wide leaves 86 for text.
void CardFaceLayout::fit_name() {
  double avail = _r_name.width() > 1 ? _r_name.width() - 6 - 8 : _card.width() - 2 * _m.margin;
  // Set before the early return, so an empty name also replaces the old text; the font size then
  // keeps its last value.
  _shown_name = _card._name;
  if (avail < 8 || _card._name.isEmpty()) return;
  int px = int(_m.name);
  while (px > CardUI::NAME_FONT_MIN && QFontMetricsF(CardFaceStyle::font("name", px)).horizontalAdvance(_card._name) > avail) --px;
  _name_px = px;
  QFontMetricsF fm(CardFaceStyle::font("name", px));
  if (fm.horizontalAdvance(_card._name) > avail) _shown_name = fm.elidedText(_card._name, Qt::ElideRight, avail);
}

void CardFaceLayout::sync_ability_glyph_size() {
  if (!_card._ability_bar) return;
  const double w = _card.width() <= 8 ? CardUI::CARD_MIN_W : _card.width();
  _card._ability_bar->set_glyph_size(std::clamp(w * 0.15, double(AbilityIconBar::GLYPH_MIN_PX),
                                          double(AbilityIconBar::GLYPH_MAX_PX)));
  const double h = (_card.width() <= 8 ? CardUI::CARD_MIN_H : _card.height()) - _m.column_bottom_inset - _m.ability_top;
  // With no room between the badges and the bottom zone, the bar keeps its earlier height limit.
  if (h > 0) _card._ability_bar->set_available_height(h);
  place_ability_bar();
}

void CardFaceLayout::place_ability_bar() {
  if (!_card._ability_bar) return;
  const double h = (_card.width() <= 8 ? CardUI::CARD_MIN_H : _card.height()) - _m.column_bottom_inset - _m.ability_top;
  // The column width is read here, after any new glyph size has been set, which is why
  // sync_ability_glyph_size ends with this call.
  const QRect at(int(_m.margin), int(_m.ability_top), _card._ability_bar->column_width(), int(std::max(0.0, h)));
  if (_card._ability_bar->geometry() != at) _card._ability_bar->setGeometry(at);
}

void CardFaceLayout::sync_status_column() {
  if (!_card._status_bar) return;
  double h = _card.height() - _m.status_top - _m.column_bottom_inset;
  if (h <= 0) return;
  // One gap is added to the height because n badges need only n - 1 gaps. For height 50, badge 14
  // and gap 3, 53 / 17 gives 3 badges, which take 48.
  _card._status_bar->set_max_icons(int(std::floor((h + _m.status_gap) / (_m.status_badge + _m.status_gap))));
}
