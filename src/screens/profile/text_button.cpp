/*
 * Draws a push button as bare text: sizeHint() measures the label, and paintEvent() replaces the
 * style's painting, eliding whatever does not fit the width.
 */
#include "screens/profile/text_button.h"

#include <QPainter>

TextButton::TextButton(const QString& text, QWidget* parent, Qt::Alignment align)
    : QPushButton(text, parent), _align(align) {
  setFlat(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

QSize TextButton::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 4, fm.height() + 8};
}

void TextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Until set_hover_color() is called _hover is an invalid colour, and the palette's is kept.
  const bool hot = _hover.isValid() && (underMouse() || isDown()) && isEnabled();
  p.setPen(hot ? _hover : palette().color(QPalette::ButtonText));
  p.setFont(font());
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
  p.drawText(rect(), static_cast<int>(_align | Qt::AlignVCenter), shown);
}
