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
        // A paced repaint asked for its own next tick: on its own it wakes
        // nothing. Whatever else was drawn in the same repaint cannot be told
        // apart, so while other things repainted lately (a fight, a hover
        // among flipbooks) a paced one keeps the frames coming as well.
        if (!_clock->take_paced_repaint()) {
          _last_unpaced = _clock->frame_count();
          _clock->keep_awake();
        } else if (_clock->frame_count() - _last_unpaced < FrameClock::AWAKE_FRAMES) {
          _clock->keep_awake();
        }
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

namespace {
constexpr const char* COVERS_BELOW = "_covers_below";
}

void FramePacer::set_covers_below(QWidget* layer, bool covers) {
  if (layer) layer->setProperty(COVERS_BELOW, covers);
}

bool FramePacer::seen(const QWidget* w) {
  if (!w || !w->isVisible()) return false;
  if (w->window()->windowState() & Qt::WindowMinimized) return false;
  for (const QWidget* c = w; c && !c->isWindow(); c = c->parentWidget()) {
    const QWidget* parent = c->parentWidget();
    if (!parent) break;
    // The siblings after it stand above it.
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(c)) + 1; i > 0 && i < siblings.size(); ++i) {
      auto* above = qobject_cast<const QWidget*>(siblings[i]);
      if (above && !above->isWindow() && above->isVisible() && above->property(COVERS_BELOW).toBool() &&
          above->geometry().contains(c->geometry()))
        return false;
    }
  }
  return true;
}
