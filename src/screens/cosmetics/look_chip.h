#pragma once
// Another player's look beside their name: the portrait disc (or the name's
// initial), a thin ring, and the frame widget over it for a known frame.
// Also the disc drawing every screen uses for a round portrait.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "screens/cosmetics/appearance.h"

class I18nManager;
class LookPictures;
class QPainter;


class LookChip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MIN_SIDE = 30;
  static constexpr int DISC_POINTS = 56;

  // pictures may be null: every chip then shows the initial.
  LookChip(const LookPictures* pictures, const I18nManager& i18n, QWidget* parent = nullptr);
  // Shown only for a look with an avatar or a frame.
  void set_look(const PlayerLook& look, const QString& player_name);
  const PlayerLook& look() const { return _look; }

  // The square part of an image region a disc shows: a tall one from 6 % of
  // its height down, a wide one centred; within 5 % of square, all of it.
  static QRectF disc_region(const QRectF& region);
  // Draws (a region of) an image as a disc; nothing for a null image, a
  // radius of 1 px or less, or an image with a zero side.
  static void draw_disc(QPainter& p, QPointF centre, double radius, const QImage& image,
                        const QRectF& region = QRectF());

  struct ChipMetrics {
    bool drawn = false;   // radius above 2 px
    bool framed = false;  // the frame id is a frame style
    QPointF centre;
    double radius = 0, ring = 0, disc = 0;
  };
  static ChipMetrics chip_metrics(QSizeF size, const QString& frame_id);
  static void draw_chip(QPainter& p, QSizeF size, const PlayerLook& look, const QString& player_name,
                        const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const LookPictures* _pictures;
  const I18nManager& _i18n;
  PlayerLook _look;
  QString _name;
  QImage _picture;
};
