/*
 * Builds and adjusts scroll areas with no frame and no background fill. make and dress both go
 * through clear, which reaches only the content the area holds at that moment; content set later
 * has to come through hold.
 */
#include "screens/theme/clear_scroll.h"

#include <QScrollBar>

#include "screens/theme/ui_tokens.h"

QScrollArea* ClearScroll::make(QWidget* parent, const char* name, Axis axis, bool resizable) {
  auto* scroll = new QScrollArea(parent);
  if (name) scroll->setObjectName(name);
  scroll->setWidgetResizable(resizable);
  if (axis == Axis::Down) scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (axis == Axis::Sideways) scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  clear(scroll);
  return scroll;
}

void ClearScroll::clear(QScrollArea* scroll) {
  if (!scroll) return;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  if (QWidget* content = scroll->widget()) content->setAutoFillBackground(false);
}

void ClearScroll::hold(QScrollArea* scroll, QWidget* content) {
  if (!scroll) return;
  // The fill goes off only after setWidget, which would turn it on again if the two steps were
  // swapped.
  scroll->setWidget(content);
  if (content) content->setAutoFillBackground(false);
}

void ClearScroll::dress(QScrollArea* scroll) {
  if (!scroll) return;
  clear(scroll);
  scroll->verticalScrollBar()->setStyleSheet(UITokens::THIN_SCROLL_BAR);
}
