/*
 * Keeps a widget's scale, pivot, tint and opacity in dynamic properties and animates them with
 * tweens. Scale and tint are stored and a repaint is requested, while opacity also drives a
 * graphics effect. Each animation first calls start(), which ends the widget's previous tween and
 * tells whether motion is wanted; if not, the resting values are set at once. The widget owns its
 * tween and remembers it in one property, so a new animation replaces the old one instead of
 * fighting over the same values.
 */
#include "screens/theme/ui_effects.h"

#include <QGraphicsOpacityEffect>

#include "screens/theme/tween.h"
#include "services/app/display_settings.h"

namespace {
constexpr const char* SCALE = "ui_scale";
constexpr const char* PIVOT = "ui_pivot";
constexpr const char* TINT = "ui_tint";
constexpr const char* OPACITY = "ui_opacity";
constexpr const char* SLOT = "ui_effects_tween";

using E = Tween::Ease;
}  // namespace

// A widget never scaled has no such property and counts as 1.0; opacity, tint and pivot have
// defaults in the same way.
double UIEffects::scale_of(const QWidget* w) {
  QVariant v = w->property(SCALE);
  return v.isValid() ? v.toDouble() : 1.0;
}

void UIEffects::set_scale(QWidget* w, double s) {
  w->setProperty(SCALE, s);
  w->update();
}

double UIEffects::opacity_of(const QWidget* w) {
  QVariant v = w->property(OPACITY);
  return v.isValid() ? v.toDouble() : 1.0;
}

void UIEffects::set_opacity(QWidget* w, double a) {
  w->setProperty(OPACITY, a);
  // One graphics effect per widget: a widget with another effect keeps it.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  if (!effect && !w->graphicsEffect() && a < 1.0) {
    effect = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(effect);
  }
  // With a foreign effect in place only the property changes, so opacity_of() still reports the
  // animated value though nothing fades on screen.
  if (!effect) return;
  // A fully opaque effect (to Qt: within a hair of 1) shows nothing, yet Qt then
  // paints its widget straight onto the screen's device, where any effect below
  // it (a label's shadow, a staggered row's fade) starts a second painter and
  // fails: drop it.
  if (a >= 1.0 || qFuzzyIsNull(a - 1.0)) w->setGraphicsEffect(nullptr);
  else effect->setOpacity(std::max(a, 0.0));
}

QColor UIEffects::tint_of(const QWidget* w) {
  QVariant v = w->property(TINT);
  return v.isValid() ? v.value<QColor>() : QColor(Qt::white);
}

void UIEffects::set_tint(QWidget* w, const QColor& c) {
  w->setProperty(TINT, c);
  w->update();
}

QPointF UIEffects::pivot_of(const QWidget* w) {
  QVariant v = w->property(PIVOT);
  return v.isValid() ? v.toPointF() : QPointF(0, 0);
}

// Unlike the scale and tint setters this asks for no repaint; the animations here set the pivot
// before they change the scale.
void UIEffects::set_pivot(QWidget* w, QPointF p) { w->setProperty(PIVOT, p); }

void UIEffects::set_centre_pivot(QWidget* w, bool fallback) {
  QSizeF half = QSizeF(w->size()) / 2.0;
  // A widget not laid out yet may have size 0 by 0; with a minimum size of 200 by 100 the pivot
  // then becomes (100, 50).
  if (fallback && half.isNull()) half = QSizeF(w->minimumSize()) / 2.0;
  set_pivot(w, QPointF(half.width(), half.height()));
}

Tween* UIEffects::running(const QWidget* w) {
  auto* t = qobject_cast<Tween*>(w->property(SLOT).value<QObject*>());
  // A finished tween stays in the property until the next _kill(), so finding one does not mean
  // that it runs.
  return t && t->running() ? t : nullptr;
}

void UIEffects::_kill(QWidget* node) {
  if (!node) return;
  if (auto* t = qobject_cast<Tween*>(node->property(SLOT).value<QObject*>())) {
    t->kill();  // values stay where the animation had reached
    // Deletion is deferred, so an animation can be replaced even from inside a callback of the
    // tween being removed.
    t->deleteLater();
  }
  node->setProperty(SLOT, QVariant());
}

// The old tween is killed even when effects are simplified; otherwise its next step would
// overwrite the resting values the caller sets after a false result.
bool UIEffects::start(QWidget* node) {
  if (!node) return false;
  _kill(node);
  return !DisplaySettings::vfx_simplified_for(node);
}

// Call only after start() or _kill(): the property holds one tween, and an earlier one still
// running would be forgotten but go on changing the widget.
Tween* UIEffects::new_tween(QWidget* node) {
  auto* t = new Tween(node);
  node->setProperty(SLOT, QVariant::fromValue<QObject*>(t));
  return t;
}

void UIEffects::popup_in(QWidget* node, double duration) {
  if (!node) return;
  if (!start(node)) {
    set_scale(node, 1.0);
    set_opacity(node, 1.0);
    return;
  }
  scale_fade_in(node, 0.94, duration, 0.75, 0.0);
}

void UIEffects::scale_fade_in(QWidget* node, double from_scale, double duration, double fade_share, double wait) {
  set_centre_pivot(node, true);
  // The starting values are set directly because a waiting track does not touch them until its
  // delay is over; the widget would otherwise show at full size and opacity until then. The
  // lambdas hold a QPointer, so they do nothing once the widget is gone.
  set_scale(node, from_scale);
  set_opacity(node, 0.0);
  QPointer<QWidget> w = node;
  new_tween(node)
      ->track([w] { return w ? scale_of(w) : 1.0; }, [w](double v) { if (w) set_scale(w, v); }, 1.0, duration,
              E::CubicOut, wait)
      ->track([w] { return w ? opacity_of(w) : 1.0; }, [w](double v) { if (w) set_opacity(w, v); }, 1.0,
              fade_share * duration, E::Linear, wait)
      ->start();
}

void UIEffects::slide_up_in(QWidget* node, double duration) {
  if (!node) return;
  if (!start(node)) {
    set_opacity(node, 1.0);
    return;
  }
  int rest = node->y();
  // Coordinates grow downwards, so a widget resting at 100 starts at 124 and rises. The fade ends
  // at 80% of the slide.
  node->move(node->x(), rest + 24);
  set_opacity(node, 0.0);
  QPointer<QWidget> w = node;
  new_tween(node)
      ->track([w] { return w ? double(w->y()) : 0.0; },
              [w](double v) { if (w) w->move(w->x(), int(std::lround(v))); }, rest, duration, E::CubicOut)
      ->track([w] { return w ? opacity_of(w) : 1.0; }, [w](double v) { if (w) set_opacity(w, v); }, 1.0,
              0.8 * duration)
      ->start();
}

void UIEffects::stagger_in(QWidget* parent, double duration, double step) {
  if (!parent) return;
  int k = 0;
  for (QObject* o : parent->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child) continue;  // only widgets count
    if (!start(child)) {
      set_scale(child, 1.0);
      set_opacity(child, 1.0);
      continue;
    }
    // Only children that animate advance k, so with a step of 0.05 the third of them waits 0.1 s
    // and no gap is left for the others.
    scale_fade_in(child, 0.97, duration, 0.8, k * step);
    ++k;
  }
}

void UIEffects::hover_pop(QWidget* node, bool hovered, double strength) {
  if (!node) return;
  if (!start(node)) {
    set_scale(node, 1.0);
    set_tint(node, Qt::white);
    return;
  }
  set_centre_pivot(node, false);
  QPointer<QWidget> w = node;
  QColor from = tint_of(node);
  // Components above 1 mean brighter than white and are kept by QColor's extended RGB format;
  // halfway from white the tint is 1.06.
  QColor to = hovered ? QColor::fromRgbF(1.12f, 1.12f, 1.12f, 1.0f) : QColor(Qt::white);
  auto tint_at = [from, to](double k) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * k),
                            float(from.greenF() + (to.greenF() - from.greenF()) * k),
                            float(from.blueF() + (to.blueF() - from.blueF()) * k), 1.0f);
  };
  // Tracks animate plain numbers, so the colour follows a progress value from 0 to 1 that the
  // getter and setter share.
  auto progress = std::make_shared<double>(0.0);
  new_tween(node)
      ->track([w] { return w ? scale_of(w) : 1.0; }, [w](double v) { if (w) set_scale(w, v); },
              hovered ? strength : 1.0, 0.16, E::CubicOut)
      ->track([progress] { return *progress; },
              [w, progress, tint_at](double v) {
                *progress = v;
                if (w) set_tint(w, tint_at(v));
              },
              1.0, 0.16)
      ->start();
}

void UIEffects::pulse(QWidget* node, double strength, double duration) {
  if (!node) return;
  if (!start(node)) {
    set_scale(node, 1.0);
    set_tint(node, Qt::white);
    return;
  }
  set_centre_pivot(node, false);
  // Jumps to full strength, then eases back. BackOut passes the target, so a pulse of 1.2 dips to
  // about 0.98 at half time before it rests at 1.
  set_scale(node, strength);
  QPointer<QWidget> w = node;
  new_tween(node)
      ->track([w] { return w ? scale_of(w) : 1.0; }, [w](double v) { if (w) set_scale(w, v); }, 1.0, duration,
              E::BackOut)
      ->start();
}
