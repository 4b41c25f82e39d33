/*
 * Draws one clickable art tile: a picture that drifts slowly, a shaded foot with title and
 * caption, an optional badge, and a hover look that lifts, zooms and brightens it. layout() sets
 * the size and scale, fits the fonts to them and starts the drift over; the hover tween and the
 * frame clock then change a handful of numbers and ask for repaints. paintEvent() gathers those
 * numbers into a Look and runs paint_tile() only when the Look differs from the one behind the
 * cached picture; otherwise it copies that picture. All text measuring happens before painting, so
 * a change of words or size has to pass through layout().
 */
#include "screens/home/menu_poster_tile.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "screens/home/home_texts.h"
#include "screens/shell/stage_view.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/pixel_placement.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/frame_clock.h"

namespace {
// Eases 0..1 to 0..1 with no speed at either end: 0.25 gives about 0.146 and 0.5 gives 0.5. Input
// outside the range is clamped.
double sine_in_out(double t) { return 0.5 - 0.5 * std::cos(M_PI * std::clamp(t, 0.0, 1.0)); }
}  // namespace

MenuPosterTile::MenuPosterTile(const QString& id, double phase, QWidget* parent)
    : QAbstractButton(parent), _id(id), _phase(phase) {
  setObjectName("Poster_" + id);
  MenuStyle::bare_button(this);
}

void MenuPosterTile::set_art(const QImage& art) {
  _art = art;
  update();
}

// New words may need other font sizes, so a tile that has an area is laid out again at its present
// size. That also sends the drift back to its starting point.
void MenuPosterTile::set_texts(const QString& title, const QString& line) {
  _title = title;
  _line = line;
  setToolTip("");
  if (width() > 0 && height() > 0) layout(size(), _k);
  update();
}

void MenuPosterTile::set_badge(const QString& text) {
  _badge = text;
  update();
}

void MenuPosterTile::set_tint(const QColor& tint) {
  _tint = tint;
  update();
}

// The resize comes before the fitting and the drift because both read the widget's own size. The
// corner radius follows k within 8..18: k = 1 gives 14, k = 2 would give 28 and stops at 18.
void MenuPosterTile::layout(QSize tile_size, double k) {
  _k = k;
  setMinimumSize(tile_size);
  resize(tile_size);
  _radius = int(std::clamp(14.0 * k, 8.0, 18.0));
  fit_fonts();
  restart_drift();
  update();
}

// Sizes the texts from the bottom up: the caption rests 0.85 of the padding above the lower edge
// and the title sits on top of it. Each font shrinks a pixel at a time until its text fits the
// inner width or reaches its floor, 10 for the title and 7 for the caption; what is still too wide
// is elided when drawn.
void MenuPosterTile::fit_fonts() {
  const int w = width(), h = height();
  const double pad = MenuStyle::px(18, _k, 10);
  const int inner = std::max(0, int(w - 2 * pad));
  _title_px = MenuStyle::fs(28, _k, 12);
  while (_title_px > 10 && QFontMetrics(MenuStyle::display_font(500, _title_px)).horizontalAdvance(_title) > inner)
    --_title_px;
  const int spacing = std::max(1, int(std::lround(10.5 * _k * 0.22)));
  _caption_px = MenuStyle::fs(10.5, _k, 9);
  const QString cap = caption();
  if (caption_shown())
    while (_caption_px > 7 && QFontMetrics(MenuStyle::body_font(700, _caption_px, spacing)).horizontalAdvance(cap) > inner)
      --_caption_px;
  // Without a caption the height is 0, so the title moves down into its place. With h = 200, pad =
  // 18 and a caption 12 high, cap_top is int(200 - 15.3 - 12) = 172.
  const int cap_h = caption_shown() ? QFontMetrics(MenuStyle::body_font(700, _caption_px, spacing)).height() : 0;
  const int cap_top = int(h - 0.85 * pad - cap_h);
  _caption_rect = QRect(int(pad), cap_top, inner, cap_h);
  const int title_h = QFontMetrics(MenuStyle::display_font(500, _title_px)).height();
  // Lets the title box reach 4 * k pixels into the caption's box, which closes the gap left by the
  // fonts' own line heights.
  const int lower = int(std::max(0.0, 4 * _k));
  _title_rect = QRect(int(pad), cap_top - title_h + lower, inner, title_h);
  _badge_px = MenuStyle::fs(11, _k, 9);
}

QString MenuPosterTile::shown_title() const {
  return elide_text(_title, MenuStyle::display_font(500, _title_px), _title_rect.width());
}

void MenuPosterTile::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  set_hot(true);
}

void MenuPosterTile::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  set_hot(false);
}

// Repeated calls with the same state return early, so they don't restart the sweep. The running
// tween is killed before a new one starts, since both would write the same lift, zoom and
// brightness.
void MenuPosterTile::set_hot(bool hot) {
  if (hot == _hot) return;
  _hot = hot;
  if (_hover) _hover->kill();
  auto* t = new Tween(this);
  t->track([this] { return _lift; }, [this](double v) { _lift = v; update(); }, hot ? -HOVER_LIFT * _k : 0.0, 0.22,
           Tween::Ease::CubicOut);
  t->track([this] { return _zoom; }, [this](double v) { _zoom = v; update(); }, hot ? HOVER_ZOOM : 1.0, 0.5,
           Tween::Ease::CubicOut);
  t->track([this] { return _bright; }, [this](double v) { _bright = v; update(); }, hot ? 1.0 : 0.0, 0.3);
  if (hot) {
    // The sweep starts over at the left; a pointer that leaves early stops it where it is.
    _sheen = 0.0;
    t->track([this] { return _sheen; }, [this](double v) { _sheen = v; update(); }, 1.0, SHEEN_SEC);
  }
  connect(t, &Tween::finished, t, &QObject::deleteLater);
  _hover = t;
  t->start();
  update();
}

void MenuPosterTile::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  restart_drift();
}

void MenuPosterTile::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  restart_drift();
}

// Drops the old clock connection first, so at most one is live, and makes a new one only for a
// visible tile with an area and a clock. Qt has already updated isVisible() when the show and hide
// events arrive, so this one method both starts and stops the drift.
void MenuPosterTile::restart_drift() {
  if (_drift_conn) disconnect(_drift_conn);
  _drift_conn = {};
  const QSizeF layer = QSizeF(size()) * ART_OVERSCAN;
  FrameClock* clock = FrameClock::of(this);
  if (!isVisible() || layer.isEmpty() || !clock) return;
  // The art layer is larger than the tile, and room is the spare width and height on each side;
  // -room centres it. The phase turns the direction of travel, so tiles with different phases move
  // differently. With phase 0 and room (10, 6) the drift starts at home + (7.2, 2.7) and ends at
  // the mirrored point, home - (7.2, 2.7).
  const QPointF room((layer.width() - width()) / 2.0, (layer.height() - height()) / 2.0);
  const QPointF home = -room;
  const double a = _phase * 2.0 * M_PI;
  const QPointF v(0.8 * room.x(), 0.5 * room.y());
  const QPointF turned(v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a));
  _drift_from = home + 0.9 * turned;
  _drift_to = home - (_drift_from - home);
  _drift_pos = _drift_from;
  _drift_time = 0;
  _drift_conn = connect(clock, &FrameClock::ticked, this, [this](double delta) { step_drift(delta); });
}

void MenuPosterTile::step_drift(double delta) {
  // Time wraps after a there-and-back trip, and leg rises from 0 to 1 and falls again: at 1.5 *
  // DRIFT_SEC it is 0.5 on the way back. The easing slows the art to a stop at both turns.
  _drift_time = std::fmod(_drift_time + delta, 2 * DRIFT_SEC);
  const double leg = _drift_time < DRIFT_SEC ? _drift_time / DRIFT_SEC : 2.0 - _drift_time / DRIFT_SEC;
  _drift_pos = _drift_from + (_drift_to - _drift_from) * sine_in_out(leg);
  // The art drifts a few pixels in many seconds: painted again each half pixel.
  const QPointF moved = _drift_pos - _painted_drift;
  if (std::abs(moved.x()) + std::abs(moved.y()) < 0.5) return;
  // A set on_drift_due takes over the timing of the repaint. _painted_drift changes only in
  // paintEvent(), so the callback is called again on every tick until the tile has been painted.
  if (on_drift_due) on_drift_due();
  else repaint_drift();
}

void MenuPosterTile::repaint_drift() {
  // Makes the next paint take the current drift even if it has moved less than half a pixel.
  _drift_asked = true;
  // Straight to the window: through the stage the tile would be merged with
  // the Play button's sheen into one box round both.
  StageView::update_parts(this, {rect()});
}

// The cache key of the picture. Whatever paint_tile() newly comes to depend on must be added here,
// or the tile would go on showing the old picture; the art is compared by its cacheKey, not by its
// pixels.
MenuPosterTile::Look MenuPosterTile::look(const PixelPlacement& at) const {
  return {size(),       at.scale,    at.fraction, _lift,       _zoom,       _bright,     _sheen,
          _drift_pos,   _art.cacheKey(), _title,  _line,       _badge,      _tint,       _hot,
          _radius,      _title_px,   _caption_px, _badge_px,   _title_rect, _caption_rect};
}

void MenuPosterTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Painted once per look on the device's pixel grid (the stage's stretch
  // puts the tile between pixels), then copied pixel for pixel. The art's
  // drift counts in half pixels, as its own repaints do: a repaint for what
  // rises behind the tile keeps the picture of a drift a hair behind.
  const std::optional<PixelPlacement> at = PixelPlacement::of(p);
  if (!at) {  // a scaled or turned painter: drawn straight
    paint_tile(p);
    return;
  }
  const Look now = look(*at);
  Look compared = now;
  const QPointF moved = now.drift - _picture_look.drift;
  // A small drift is hidden from the comparison only. If something else has changed, the tile is
  // painted with the real position, which is why now, and not compared, is stored afterwards.
  if (!_drift_asked && std::abs(moved.x()) + std::abs(moved.y()) < 0.5) compared.drift = _picture_look.drift;
  _drift_asked = false;
  if (_picture.isNull() || !(compared == _picture_look)) {
    const QSize pixels = at->pixels(size());
    if (_picture.size() != pixels) _picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Painted in bands below BAND_ROWS rows, each on a picture of its own at
    // its place: Qt's raster engine hands every fill of 96 spans or more to its
    // thread pool (a plain fill has a span a row; an antialiased edge adds
    // more), and the art moves on a few times a second.
    for (int top = 0; top < pixels.height(); top += BAND_ROWS) {
      const int rows = std::min(BAND_ROWS, pixels.height() - top);
      if (_band.size() != QSize(pixels.width(), rows))
        _band = QImage(QSize(pixels.width(), rows), QImage::Format_ARGB32_Premultiplied);
      // The band image is reused and still holds the previous rows, so it has to be cleared. The
      // inner scope ends the painter before those rows are read.
      _band.fill(Qt::transparent);
      {
        QPainter face(&_band);
        face.translate(0, -top);
        at->begin(face);
        paint_tile(face);
      }
      // Both images have the same width and format, so their rows are equally long and can be
      // copied whole.
      for (int y = 0; y < rows; ++y)
        std::memcpy(_picture.scanLine(top + y), _band.constScanLine(y), size_t(_band.bytesPerLine()));
    }
    _picture_look = now;
  }
  _painted_drift = _picture_look.drift;
  at->blit(p, _picture);
}

// Draws from back to front, in the tile's own coordinates. The lift is applied before save(), so
// it moves the shadow, text, rim and badge along with the art.
void MenuPosterTile::paint_tile(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(0, _lift);
  // The half pixel inset puts the one pixel rim on pixel centres and inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double shadow = MenuStyle::px(14, _k, 4), drop = MenuStyle::px(6, _k, 2);
  // Three faint layers, the widest first, overlap into a soft edge that is darkest near the tile.
  // A shadow of 14 reaches 7, about 4.7 and about 2.3 pixels out on each side.
  for (int i = 3; i >= 1; --i) {
    QPainterPath s;
    const double grow = shadow * i / 3.0;
    s.addRoundedRect(r.translated(0, drop).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), _radius + grow / 2,
                     _radius + grow / 2);
    p.fillPath(s, QColor(0, 0, 0, 28));
  }
  QPainterPath plate;
  plate.addRoundedRect(r, _radius, _radius);
  p.fillPath(plate, QColor::fromRgbF(0.05f, 0.043f, 0.05f, 1.0f));
  p.save();
  p.setClipPath(plate);
  if (!_art.isNull()) {
    const QSizeF layer = QSizeF(size()) * ART_OVERSCAN * _zoom;
    // Shifts the layer by half of what the zoom added, so it grows about its centre; at zoom 1 the
    // shift is 0.
    const QPointF centre_shift((layer.width() - width() * ART_OVERSCAN) / 2, (layer.height() - height() * ART_OVERSCAN) / 2);
    const QRectF box(_drift_pos - centre_shift, layer);
    // The larger scale makes the art cover the box, and the overhang is cropped evenly. A 200 x
    // 100 box with 400 x 400 art gives s = 0.5 and a 400 x 200 source starting at y = 100.
    const double s = std::max(box.width() / _art.width(), box.height() / _art.height());
    const QSizeF src(box.width() / s, box.height() / s);
    p.drawImage(box, _art, QRectF((_art.width() - src.width()) / 2, (_art.height() - src.height()) / 2, src.width(),
                                  src.height()));
    if (_bright > 0.001) {
      // Brightens towards (1.12, 1.08, 1.0): a warm additive wash.
      p.setCompositionMode(QPainter::CompositionMode_Plus);
      p.fillRect(rect(), QColor::fromRgbF(0.12f * 0.5f, 0.08f * 0.5f, 0.0f, float(_bright)));
      // The shade below needs normal blending again: added black would darken nothing.
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0.0, QColor::fromRgbF(0, 0, 0, 0));
  shade.setColorAt(0.42, QColor::fromRgbF(0, 0, 0, 0.05f));
  shade.setColorAt(0.78, QColor::fromRgbF(0, 0, 0, 0.72f));
  shade.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.92f));
  p.fillRect(rect(), shade);
  if (_sheen >= 0) {
    const double band = width() * 0.55;
    // The band starts just outside the left edge and ends just outside the right one. At width 200
    // it is 110 wide, and a sheen of 0.5 puts its left side at 45. A negative sheen draws none.
    const double x = -band + (width() + band) * sine_in_out(_sheen);
    QLinearGradient g(x, 0, x + band, 0);
    g.setColorAt(0.0, QColor::fromRgbF(1, 0.95f, 0.85f, 0));
    g.setColorAt(0.5, QColor::fromRgbF(1, 0.95f, 0.85f, 0.14f));
    g.setColorAt(1.0, QColor::fromRgbF(1, 0.95f, 0.85f, 0));
    p.fillRect(QRectF(x, 0, band, height()), g);
  }
  // Ends the clip to the plate, which would otherwise cut off the outer half of the rim drawn
  // later.
  p.restore();

  const QFont title_font = MenuStyle::display_font(500, _title_px);
  const double shadow_dy = std::max(1.0, 2 * _k);
  p.setFont(title_font);
  p.setPen(QColor(0, 0, 0, 150));
  p.drawText(_title_rect.translated(0, int(shadow_dy)), Qt::AlignLeft | Qt::AlignVCenter, shown_title());
  p.setPen(MenuStyle::TITLE);
  p.drawText(_title_rect, Qt::AlignLeft | Qt::AlignVCenter, shown_title());
  if (caption_shown()) {
    // The letter spacing must use the same formula as fit_fonts(), or the width measured there
    // would not match the text drawn here.
    p.setFont(MenuStyle::body_font(700, _caption_px, std::max(1, int(std::lround(10.5 * _k * 0.22)))));
    p.setPen(UITokens::GOLD_DIM);
    p.drawText(_caption_rect, Qt::AlignLeft | Qt::AlignVCenter,
               elide_text(caption(), p.font(), _caption_rect.width()));
  }
  p.setPen(QPen(rim_colour(), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawPath(plate);
  if (badge_shown()) {
    const QFont bf = MenuStyle::body_font(800, _badge_px);
    const QFontMetrics bm(bf);
    const double pad = MenuStyle::px(18, _k, 10);
    const QSizeF pill(bm.horizontalAdvance(_badge) + 14, bm.height() + 4);
    // The pill is placed from its right edge, so longer text grows to the left. With width 200,
    // pad 18 and text 30 wide the pill is 44 wide and starts at 145.2.
    const QRectF box(width() - 0.6 * pad - pill.width(), 0.6 * pad, pill.width(), pill.height());
    p.setPen(Qt::NoPen);
    p.setBrush(UITokens::GOLD);
    p.drawRoundedRect(box, std::min<double>(_badge_px, box.height() / 2), std::min<double>(_badge_px, box.height() / 2));
    p.setFont(bf);
    p.setPen(UITokens::GOLD_INK);
    p.drawText(box, Qt::AlignCenter, _badge);
  }
}
