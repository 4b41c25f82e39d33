#include "screens/theme/frame_pacer.h"

#include <QEvent>
#include <QWidget>

#include "services/app/frame_clock.h"

FramePacer::FramePacer(QWidget* window, FrameClock& clock) : QObject(window), _window(window), _clock(&clock) {
  if (window) window->installEventFilter(this);
  follow_state();
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && _clock) {
    switch (event->type()) {
      case QEvent::UpdateRequest:
        ++_repaints;
        _clock->keep_awake();
        break;
      case QEvent::WindowStateChange:
      case QEvent::Show:
      case QEvent::Hide:
        follow_state();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void FramePacer::follow_state() {
  if (!_window || !_clock) return;
  _clock->set_unseen(!_window->isVisible() || (_window->windowState() & Qt::WindowMinimized));
}
