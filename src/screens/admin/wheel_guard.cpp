/*
 * Watches combo boxes and spin boxes through one shared event filter: a wheel event on a field
 * without focus stops there, and a copy in viewport coordinates is sent to the nearest scroll area
 * among its ancestors.
 */
#include "screens/admin/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

bool takes_wheel(const QObject* o) { return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o); }

}  // namespace

void WheelGuard::guard(QWidget* root) {
  QList<QWidget*> fields = root->findChildren<QWidget*>();
  fields.prepend(root);
  for (QWidget* w : fields) {
    if (!takes_wheel(w)) continue;
    // Focus by click or Tab, not by the wheel passing over.
    w->setFocusPolicy(Qt::StrongFocus);
    // A second call on the same tree still leaves one filter per field.
    w->removeEventFilter(this);
    w->installEventFilter(this);
  }
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || !takes_wheel(watched)) return QObject::eventFilter(watched, event);
  auto* field = static_cast<QWidget*>(watched);
  if (field->hasFocus()) return false;
  // Not for this field: the page that scrolls around it takes the wheel.
  for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area) continue;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPointF at = area->viewport()->mapFromGlobal(wheel->globalPosition());
    // Only the local position differs from the event received.
    QWheelEvent moved(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                      wheel->modifiers(), wheel->phase(), wheel->inverted());
    QCoreApplication::sendEvent(area->viewport(), &moved);
    break;
  }
  // Swallowed even when no scroll area is found, so the unfocused field keeps its value either
  // way.
  return true;
}
