#pragma once
// Keeps the mouse wheel from changing a drop-down or number field that the
// admin is only scrolling past: such a field takes the wheel only while it
// has the keyboard focus; otherwise the scroll area around it takes it.
#include <QObject>

class QWidget;

class WheelGuard : public QObject {
  Q_OBJECT
 public:
  explicit WheelGuard(QObject* parent = nullptr) : QObject(parent) {}
  // Guards every drop-down and number field under root (root included).
  void guard(QWidget* root);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
