#pragma once
// What a glass surface sees through itself: the pixels of everything painted
// behind the widget (its ancestors' own faces and the siblings below it, never
// the widget's own tree), softened by a fast blur. Painted in software so it
// works without a GPU; the picture is cached and taken again when the widget
// moves or resizes, or when something behind it repaints.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

class GlassBackdrop : public QObject {
  Q_OBJECT
 public:
  // Something behind that keeps repainting (a card bobbing, a drifting
  // picture) is taken again at most this often in frame time; the last
  // change is always taken.
  static constexpr double REGRAB_GAP_SECONDS = 0.25;

  // The surface whose backdrop this is; the backdrop lives as its child.
  explicit GlassBackdrop(QWidget* surface);

  // The blurred picture behind the surface, at the surface's size. lod picks
  // how far the picture is reduced before blurring (each step halves it);
  // spread widens the blur kernel.
  QImage blurred(double lod, double spread);
  // Forces the next blurred() to take the picture again.
  void invalidate();
  bool dirty() const { return _dirty; }
  int grab_count() const { return _grabs; }

  // The unblurred pixels behind the surface (its ancestors and lower
  // siblings), taken at `scale` of the surface's size.
  static QImage grab_behind(QWidget* surface, double scale = 1.0);
  // A three-pass box blur (close to a Gaussian) of the given radius in pixels.
  static QImage box_blur(const QImage& src, int radius);
  // Blurs a reduced picture and scales it up to `size`: a cheap wide blur.
  static QImage soften(const QImage& small, QSize size, double spread);
  // The reduction for a blur level: each step of lod halves the picture.
  static double reduction(double lod);
  // Whether a backdrop is being taken now: a layer glass does not show
  // (passing particles) leaves itself out of the picture.
  static bool grabbing();
  // Marks the next repaints of a widget as unseen through glass (only such a
  // layer changed), or seen again. Glass in front of it keeps its picture.
  static void set_unseen_repaint(QWidget* w, bool unseen);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch_backdrop();
  void behind_repainted();

  QPointer<QWidget> _surface;
  std::vector<QPointer<QWidget>> _watched;
  QImage _cache;
  double _lod = -1;
  double _spread = -1;
  bool _dirty = true;
  int _grabs = 0;
  double _grabbed_at = -1e9;  // frame time of the last grab
  QMetaObject::Connection _wait;  // a repaint behind waits for the gap to pass
};
