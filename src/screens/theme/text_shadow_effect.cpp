/*
 * Draws a label's silhouette in the shadow colour and then the label on top. Both pictures are
 * kept between draws and rebuilt when content_key, the world transform or the device's pixel ratio
 * differs from the last build. An empty key never matches, which is how set_shadow and labels that
 * can't be described force a rebuild.
 */
#include "screens/theme/text_shadow_effect.h"

#include <QDataStream>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

TextShadowEffect::TextShadowEffect(QObject* parent) : QGraphicsEffect(parent) {}

void TextShadowEffect::set_shadow(const QColor& color, QPointF offset) {
  if (color == _color && offset == _offset) return;
  _color = color;
  _offset = offset;
  _shadow = QImage();
  _key.clear();
  updateBoundingRect();
  update();
}

// Without the shifted copy in the bounds, the shadow would be cut off at the label's edge.
QRectF TextShadowEffect::boundingRectFor(const QRectF& rect) const { return rect.united(rect.translated(_offset)); }

QByteArray TextShadowEffect::content_key() const {
  auto* label = qobject_cast<const QLabel*>(parent());
  // A subclass may paint what no property tells; a movie moves by itself.
  if (!label || label->metaObject() != &QLabel::staticMetaObject || label->movie()) return {};
  QByteArray key;
  QDataStream out(&key, QIODevice::WriteOnly);
  // Anything that changes a plain label's look has to be part of this key, or draw would go on
  // showing the old picture.
  out << label->text() << label->font().toString() << label->palette().cacheKey() << label->size()
      << int(label->alignment()) << label->wordWrap() << label->pixmap().cacheKey() << label->isEnabled()
      << label->margin() << label->indent() << int(label->textFormat()) << label->selectedText()
      << label->contentsMargins().left() << label->contentsMargins().top() << label->contentsMargins().right()
      << label->contentsMargins().bottom();
  return key;
}

void TextShadowEffect::draw(QPainter* painter) {
  if (_offset.isNull() || _color.alpha() == 0) {
    drawSource(painter);
    return;
  }
  const QTransform transform = painter->worldTransform();
  const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const QByteArray key = content_key();
  const bool kept =
      !key.isEmpty() && key == _key && transform == _transform && ratio == _ratio && !_source.isNull();
  if (!kept) {
    QPoint at;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull()) return;
    _source = source;
    _at = at;
    _transform = transform;
    _ratio = ratio;
    _key = key;
    _shadow = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    _shadow.fill(Qt::transparent);
    QPainter s(&_shadow);
    s.drawPixmap(0, 0, source);
    // SourceIn keeps the drawn pixels' alpha and replaces their colour, which turns the picture
    // into a silhouette.
    s.setCompositionMode(QPainter::CompositionMode_SourceIn);
    s.fillRect(_shadow.rect(), _color);
    ++_made;
  }
  // The picture was taken in device coordinates, so the transform is reset to place it and put
  // back afterwards. The offset is therefore in device units and does not scale with the painter.
  painter->setWorldTransform(QTransform());
  painter->drawImage(QPointF(_at) + _offset, _shadow);
  painter->drawPixmap(_at, _source);
  painter->setWorldTransform(transform);
}
