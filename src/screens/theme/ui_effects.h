#pragma once
// Small motions of widgets: a popup that grows in while fading in, a page
// that slides up into place, a row whose items appear one after another, a
// pop on hover and a single pulse. With simplified effects every operation
// puts the widget straight into its resting state.
//
// A widget's drawing scale (about its pivot) is drawn by the themed buttons
// and panels; its opacity applies to any widget; its tint is kept for the
// widgets that draw one.
#include <QColor>
#include <QPointF>
#include <QWidget>

class Tween;

class UIEffects {
 public:
  UIEffects() = delete;

  static void popup_in(QWidget* node, double duration = 0.24);
  static void slide_up_in(QWidget* node, double duration = 0.28);
  static void stagger_in(QWidget* parent, double duration = 0.2, double step = 0.045);
  static void hover_pop(QWidget* node, bool hovered, double strength = 1.08);
  static void pulse(QWidget* node, double strength = 1.06, double duration = 0.2);
  static void _kill(QWidget* node);

  // The animated values, as properties of the widget.
  static double scale_of(const QWidget* w);
  static void set_scale(QWidget* w, double s);
  static double opacity_of(const QWidget* w);
  static void set_opacity(QWidget* w, double a);
  static QColor tint_of(const QWidget* w);
  static void set_tint(QWidget* w, const QColor& c);
  static QPointF pivot_of(const QWidget* w);
  static void set_pivot(QWidget* w, QPointF p);
  static void set_centre_pivot(QWidget* w, bool fallback_to_minimum);
  static Tween* running(const QWidget* w);

 private:
  static bool start(QWidget* node);  // false when missing or simplified (resting state applied by caller)
  static Tween* new_tween(QWidget* node);
  // Grows the node from from_scale to full size while it fades in (popups, staggered rows).
  static void scale_fade_in(QWidget* node, double from_scale, double duration, double fade_share, double wait);
};
