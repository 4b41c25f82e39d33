#pragma once
// The face of a sheened button kept as a picture at the device's pixels: the
// sheen repaints its button on every frame of the sweep, and the face under
// the band (glow, grain, gradient, rim) would otherwise be drawn from
// scratch each time. The picture is made again when anything it was made
// from changes: the face (a skin replaces it), the theme's generation (a
// skin pass or a new interface scale), the button's size, the face's
// rectangle, the interface scale and the device's pixel grid.
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <functional>

#include "screens/theme/panel_style.h"
#include "screens/theme/pixel_placement.h"

class QWidget;

class KeptFace : public QObject {
  Q_OBJECT
 public:
  struct Key {
    PanelStylePtr face;
    uint64_t generation = 0;
    QSize size;
    QRectF rect;
    double ui_scale = 1;
    double scale = 1;
    QPointF fraction;
    QPainter::RenderHints hints;
    bool operator==(const Key& o) const {
      return face == o.face && generation == o.generation && size == o.size && rect == o.rect &&
             ui_scale == o.ui_scale && scale == o.scale && fraction == o.fraction && hints == o.hints;
    }
  };

  // Draws w's face on p from its kept picture, making the picture first
  // (paint draws the face straight on the picture's painter) when its key
  // changed. False, with nothing drawn, while p's state asks for the face
  // drawn straight: a transform that scales or turns, an opacity, another
  // composition.
  static bool draw(QWidget* w, const PanelStylePtr& face, QPainter* p, const QRectF& rect, double ui_scale,
                   uint64_t generation, const std::function<void(QPainter&)>& paint);
  // How many times w's picture was made (0 without one).
  static int made(const QWidget* w);

 private:
  using QObject::QObject;

  Key _key;
  QImage _picture;
  int _made = 0;
};
