#pragma once
// The markers of the world map: round pictures that keep their size on
// screen at every zoom, and the faces they are made with.
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <string>

// One marker of the map: a round picture, optionally with a name plate under
// it, a pulse glow behind it and a tint; it keeps its size at every zoom.
class MapMarker : public QAbstractButton {
  Q_OBJECT
 public:
  // halo: the room round the face the pulse glow takes.
  MapMarker(const QImage& face, int size, QWidget* parent, int halo = 18);
  int face_size() const { return _size; }
  void set_plate(const QString& text, bool open);
  void set_tint(const QColor& tint) { _tint = tint; update(); }
  void set_glow(double opacity);  // <= 0: no glow
  double glow() const { return _glow; }
  void set_fade(double opacity);
  double fade() const { return _fade; }
  bool hovered() const { return _hover; }
  // Where the face's centre lies inside the marker.
  QPoint face_centre() const;
  QSize sizeHint() const override;

  // Faces: the drawn stand-in pin; a picture's medallion (the stand-in when
  // the path is empty, unsafe or unreadable); a card art's medallion (the
  // stand-in when the art has no pixels).
  static QImage default_face();
  static QImage picture_face(const std::string& path);
  static QImage card_face(const QImage& art, const std::string& card_id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QImage _face;
  int _size;
  int _halo;
  QString _plate;
  bool _plate_open = true;
  QColor _tint;
  double _glow = 0.0;
  double _fade = 1.0;
  bool _hover = false;
};
