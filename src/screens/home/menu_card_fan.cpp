#include "screens/home/menu_card_fan.h"

#include <QInputEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTouchEvent>
#include <algorithm>
#include <cmath>
#include <random>

#include "core/random_source.h"
#include "model/data/card_database.h"
#include "screens/card/card_preview_content.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_ui.h"
#include "screens/shell/stage_view.h"
#include "screens/theme/device_bands.h"
#include "screens/theme/pixel_placement.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"

namespace {

double sine_in_out(double t) { return 0.5 - 0.5 * std::cos(M_PI * std::clamp(t, 0.0, 1.0)); }

template <class T>
void shuffle(std::vector<T>& v, RandomSource& random) {
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(random.range(0, int64_t(i) - 1))]);
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// A slot: placed and tilted by the fan; draws nothing itself.
class FanSlot : public QWidget {
 public:
  using QWidget::QWidget;
  double angle = 0;
};

// The transform from the fan's coordinates into a slot's, tilt included.
QTransform slot_transform(const QWidget* slot, double angle) {
  const QPointF c = QRectF(slot->geometry()).center();
  QTransform t;
  t.translate(c.x(), c.y());
  t.rotate(angle);
  t.translate(-slot->width() / 2.0, -slot->height() / 2.0);
  return t;
}

}  // namespace

std::vector<FanPick> MenuCardFan::pick_cards(const CardDatabase& db, FanHistory& history, RandomSource& random,
                                             const LivingArtItems* living, bool simplified) {
  struct Candidate {
    FanPick pick;
    std::string faction;
  };
  std::vector<Candidate> candidates;
  if (!simplified && living)
    for (const auto& item : living->enabled_items()) {
      CardPtr card = db.get_card(item.card_id);
      if (card && card->tier >= 4 && !contains(history.shown_last, card->id) && CardDatabase::is_shoppable(card.get()))
        candidates.push_back({{card->id, item.item_id}, card->faction});
    }
  shuffle(candidates, random);
  std::vector<FanPick> picks;
  std::vector<std::string> factions, taken;
  const bool distinct = candidates.size() > 6;
  for (const Candidate& c : candidates) {
    if (picks.size() == 3) break;
    if (distinct && contains(factions, c.faction)) continue;
    if (contains(taken, c.pick.card_id)) continue;
    picks.push_back(c.pick);
    factions.push_back(c.faction);
    taken.push_back(c.pick.card_id);
  }
  if (picks.size() < 3) {
    std::vector<std::string> pool;
    for (const CardPtr& card : db.all_cards())
      if (card->tier >= 5 && CardDatabase::is_shoppable(card.get()) && !contains(history.shown_last, card->id) &&
          !contains(taken, card->id))
        pool.push_back(card->id);
    shuffle(pool, random);
    for (size_t i = 0; i < pool.size() && picks.size() < 3; ++i) {
      picks.push_back({pool[i], ""});
      taken.push_back(pool[i]);
    }
  }
  history.shown_last = taken;
  return picks;
}

MenuCardFan::MenuCardFan(const CardDatabase& cards, FanHistory& history, RandomSource& random,
                         const LivingArtItems* living, CardPreviewPopup* popup, QWidget* parent)
    : QWidget(parent), _db(cards), _history(history), _random(random), _living(living), _popup(popup) {
  setObjectName("MenuCardFan");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Widgets cannot be tilted: the slots stay hidden and hold the cards, and
  // the fan paints each card's picture placed, tilted and bobbing.
  for (auto*& s : _slots) {
    s = new FanSlot(this);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    s->hide();
  }
  layout_fan(1.0);
}

void MenuCardFan::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_filled) fill();
  if (FrameClock* clock = FrameClock::of(this)) {
    if (!_tick) _tick = connect(clock, &FrameClock::ticked, this, [this](double dt) { step_bob(dt); });
    clock->hold(this);  // the cards bob while the fan shows
  }
}

void MenuCardFan::fill() {
  _filled = true;
  _picks = pick_cards(_db, _history, _random, _living, DisplaySettings::vfx_simplified_for(this));
  const int order[] = {2, 0, 1};  // first pick in the centre, then left, then right
  for (size_t i = 0; i < _picks.size() && i < 3; ++i) {
    CardPtr card = _db.get_card(_picks[i].card_id);
    if (!card) continue;
    auto* ui = new CardUI(_slots[order[i]]);
    ui->preview_mode = true;
    ui->hide_price = true;
    ui->setup(card);
    ui->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* w : ui->findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    _cards.push_back(ui);
    _card_slot.push_back(order[i]);
  }
  layout_fan(_k);
}

void MenuCardFan::layout_fan(double k) {
  _k = k;
  // The tilted side cards reach past the box: the widget keeps a margin round it.
  _margin = int(std::ceil(OVERHANG * k));
  resize(int(std::lround(BOX_W * k)) + 2 * _margin, int(std::lround(BOX_H * k)) + 2 * _margin);
  const QSize centre(int(std::lround(CENTER_W * k)), int(std::lround(CENTER_H * k)));
  const QSize side(int(std::lround(SIDE_W * k)), int(std::lround(SIDE_H * k)));
  _base[0] = QPointF(-18, 150) * k;
  _base[1] = QPointF(BOX_W - SIDE_W + 6, 150) * k;
  _base[2] = QPointF(185, 40) * k;
  static_cast<FanSlot*>(_slots[0])->angle = -SIDE_ANGLE;
  static_cast<FanSlot*>(_slots[1])->angle = SIDE_ANGLE;
  for (int i = 0; i < 3; ++i) {
    // A tilted card needs room for its corners: the slot is the card's rotated bounds.
    const QSize card = i == 2 ? centre : side;
    _slots[i]->resize(card);
  }
  _faces.assign(_cards.size(), QImage());
  for (size_t c = 0; c < _cards.size(); ++c) {
    _cards[c]->resize(_slots[_card_slot[c]]->size());
    // Drawn on clear pixels, so the rounded corners stay see-through.
    QImage face(_cards[c]->size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    _cards[c]->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
    _faces[c] = face;
  }
  _picture_whole_stale = true;
  position_offset_update();
  update();
}

void MenuCardFan::set_pointer(QPointF pointer) {
  _pointer = pointer;
  position_offset_update();
}

void MenuCardFan::position_offset_update() {
  // The slots move by whole pixels: only a card that moved is painted again,
  // over the boxes it left and entered.
  QRegion moved;
  for (int i = 0; i < 3; ++i) {
    const double depth = i == 2 ? 1.0 : 0.6;
    const QPointF at = QPointF(_margin, _margin) + _base[i] + _pointer * PARALLAX_PX * depth * _k + QPointF(0, -_bob[i]);
    QWidget* s = _slots[i];
    if (s->pos() == at.toPoint()) continue;
    const double angle = static_cast<const FanSlot*>(s)->angle;
    moved += slot_transform(s, angle).mapRect(QRectF(s->rect())).toAlignedRect().adjusted(-2, -2, 2, 2);
    s->move(at.toPoint());
    moved += slot_transform(s, angle).mapRect(QRectF(s->rect())).toAlignedRect().adjusted(-2, -2, 2, 2);
  }
  // Straight to the window, like the embers' boxes below it: through the
  // stage's own updates it would reach the window a step later and cost a
  // second repaint of the stage in the same frame.
  if (moved.isEmpty()) return;
  _picture_stale += moved;
  StageView::update_parts(this, std::vector<QRect>(moved.begin(), moved.end()));
}

void MenuCardFan::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The kept picture is the size of the fan: not held while a match is played.
  _picture = QImage();
  _picture_whole_stale = true;
  if (FrameClock* clock = FrameClock::of(this)) clock->release(this);
}

double MenuCardFan::cards_foot() const {
  return (150 + 336 + 116 * std::sin(SIDE_ANGLE * M_PI / 180.0) + 9 + 6) * _k;
}

void MenuCardFan::step_bob(double dt) {
  for (int i = 0; i < 3; ++i) {
    const double wait = i * 0.9, period = wait + 2 * BOB_LEG;
    _bob_time[i] = std::fmod(_bob_time[i] + dt, period);
    const double t = _bob_time[i] - wait;
    _bob[i] = t < 0 ? 0 : BOB_PX * sine_in_out(t < BOB_LEG ? t / BOB_LEG : 2.0 - t / BOB_LEG);
  }
  position_offset_update();
}

CardUI* MenuCardFan::card_at(QPointF screen_pos) const {
  const QPointF local = mapFromGlobal(screen_pos);
  std::vector<size_t> order;
  for (size_t c = 0; c < _cards.size(); ++c)
    if (_card_slot[c] == 2) order.insert(order.begin(), c);
    else order.push_back(c);
  for (size_t c : order) {
    CardUI* card = _cards[c];
    if (!card) continue;
    const QWidget* s = _slots[_card_slot[c]];
    bool ok = false;
    const QPointF in_slot = slot_transform(s, static_cast<const FanSlot*>(s)->angle).inverted(&ok).map(local);
    if (ok && QRectF(card->geometry()).contains(in_slot)) return card;
  }
  return nullptr;
}

bool MenuCardFan::try_preview(QInputEvent* event, QPointF screen_pos) {
  if (!isVisible() || !event || !_popup) return false;
  bool press = event->type() == QEvent::TouchBegin;
  if (event->type() == QEvent::MouseButtonPress) {
    const auto b = static_cast<QMouseEvent*>(event)->button();
    press = b == Qt::LeftButton || b == Qt::RightButton;
  }
  if (!press) return false;
  CardUI* card = card_at(screen_pos);
  if (!card || !card->card_data) return false;
  _popup->show_preview(CardPreviewContent::card_ui_to_dictionary(*card), true);
  return true;
}

void MenuCardFan::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const std::optional<PixelPlacement> at = PixelPlacement::of(p);
  if (!at) {
    paint_fan(p);
    return;
  }
  bring_picture_up_to_date(*at);
  // Pixel for pixel, only where the repaint asks.
  const QTransform to_device = p.deviceTransform();
  const QRect pixels = _picture.rect().translated(at->pixel);
  p.save();
  p.setWorldTransform(DeviceBands::pixel_world(p));
  // In bands: a moved card's box is taller than the raster engine's pool threshold.
  QRegion parts;
  for (const QRect& r : event->region()) parts += to_device.mapRect(QRectF(r)).toAlignedRect() & pixels;
  for (const QRect& part : DeviceBands::cut(parts)) p.drawImage(part.topLeft(), _picture, part.translated(-at->pixel));
  p.restore();
}

void MenuCardFan::bring_picture_up_to_date(const PixelPlacement& at) {
  const QImage fresh = at.picture(size());
  const bool whole = _picture_whole_stale || _picture.size() != fresh.size() || _picture_scale != at.scale ||
                     _picture_fraction != at.fraction;
  if (!whole && _picture_stale.isEmpty()) return;
  QRegion pixels;  // the picture's pixels drawn again
  if (whole) {
    _picture = fresh;
    _picture_scale = at.scale;
    _picture_fraction = at.fraction;
    pixels = _picture.rect();
    ++_whole_redraws;
  } else {
    const QTransform to_pixels = QTransform::fromTranslate(at.fraction.x(), at.fraction.y()).scale(at.scale, at.scale);
    for (const QRect& r : _picture_stale) pixels += to_pixels.mapRect(QRectF(r)).toAlignedRect() & _picture.rect();
  }
  _picture_whole_stale = false;
  _picture_stale = QRegion();
  QPainter q(&_picture);
  if (whole) {
    at.begin(q);
    paint_fan(q);
    return;
  }
  // Each part a moved card left or entered on its own, in bands below
  // DeviceBands::ROWS rows: a clip of two parts side by side has two spans a row.
  for (const QRect& part : DeviceBands::cut(pixels)) {
    q.save();
    q.setCompositionMode(QPainter::CompositionMode_Source);
    q.fillRect(part, Qt::transparent);
    q.setCompositionMode(QPainter::CompositionMode_SourceOver);
    q.setClipRect(part);  // set before the placement: in the picture's pixels
    at.begin(q);
    paint_fan(q);
    q.restore();
  }
}

void MenuCardFan::paint_fan(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF glow(_margin + 33 * _k, _margin + 51.2 * _k, 594 * _k, 576 * _k);
  QRadialGradient g(glow.center(), std::max(glow.width(), glow.height()) / 2);
  g.setColorAt(0.0, QColor::fromRgbF(1.0f, 0.66f, 0.3f, 0.34f));
  g.setColorAt(0.55, QColor::fromRgbF(1.0f, 0.6f, 0.25f, 0.12f));
  g.setColorAt(1.0, QColor::fromRgbF(1.0f, 0.6f, 0.25f, 0.0f));
  p.fillRect(glow, g);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int slot : {0, 1, 2})
    for (size_t c = 0; c < _cards.size(); ++c) {
      if (_card_slot[c] != slot || c >= _faces.size()) continue;
      const QWidget* s = _slots[slot];
      p.save();
      p.setTransform(slot_transform(s, static_cast<const FanSlot*>(s)->angle), true);
      p.drawImage(QRectF(0, 0, s->width(), s->height()), _faces[c]);
      p.restore();
    }
}
