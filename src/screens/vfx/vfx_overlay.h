#pragma once
// The one widget per screen that paints every effect of that screen: it
// covers its host, never takes the mouse, steps its effects and floating
// texts on the frame clock, frees each effect when its time is up, and
// removes itself once nothing is left, so effects leave no widgets behind.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "screens/vfx/vfx_node.h"

class FrameClock;

class VFXOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* OBJECT_NAME = "VFXOverlay";
  static constexpr double TEXT_LIFE_SEC = 0.8;

  // A rising, fading label: numbers and short titles.
  struct FloatingText {
    QString text;
    QColor color;
    int font_px = 22;
    QPointF start;  // centre, overlay coordinates
    double rise = 60;
    double age = 0;
    int outline_px() const { return font_px > 28 ? 5 : 3; }
    QPointF centre() const;
    double opacity() const;
  };
  struct Effect {
    std::unique_ptr<VFXNode> node;
    double time_left = 0;
  };

  // The overlay of a host widget, made when asked for and missing.
  static VFXOverlay* of(QWidget* host, bool create);

  explicit VFXOverlay(QWidget* host);
  ~VFXOverlay() override;

  // Takes the effect; it is freed after life_seconds. Returns the node, still owned here.
  VFXNode* add_effect(std::unique_ptr<VFXNode> node, double life_seconds);
  void add_text(const FloatingText& text);
  // Drops every floating text at once (the screen they told of is gone).
  void clear_texts();
  const std::vector<Effect>& effects() const { return _effects; }
  const std::vector<FloatingText>& texts() const { return _texts; }
  bool idle() const { return _effects.empty() && _texts.empty(); }

  void set_clock(FrameClock* clock);
  void step(double dt);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit_host();
  std::vector<Effect> _effects;
  std::vector<FloatingText> _texts;
  QPointer<FrameClock> _clock;
  QMetaObject::Connection _tick;
  bool _retiring = false;
};
