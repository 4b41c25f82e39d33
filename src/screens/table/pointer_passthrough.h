#pragma once
// Display-only table widgets show a tooltip on hover but let every press,
// release and move go on to the widget below them.
#include <QEvent>

inline bool pass_pointer_event(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      e->ignore();
      return true;
    default:
      return false;
  }
}
