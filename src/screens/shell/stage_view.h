#pragma once
// The program's window as the player sees it: the screens are laid out on a
// stage of design pixels and the window shows that stage stretched to fit.
// The interface is drawn for 1152 x 648; a window of w x h stretches it by
// min(w / 1152, h / 648) and the stage takes the window's size divided by
// that stretch, so the short side keeps the design size and the long side
// grows (a phone held upright gets a tall stage, a wide monitor a wide one).
// Everything on the stage, fonts, popups and overlays included, grows or
// shrinks with the window, and nothing laid out on the stage falls outside it.
#include <QGraphicsView>
#include <QRegion>
#include <QSize>
#include <vector>

class QGraphicsProxyWidget;
class QGraphicsScene;

class StageView : public QGraphicsView {
  Q_OBJECT
 public:
  static constexpr int DESIGN_W = 1152;
  static constexpr int DESIGN_H = 648;

  // The stage must be a widget without a parent and without a native window
  // of its own; the view shows it but never owns it.
  explicit StageView(QWidget* stage, QWidget* parent = nullptr);
  ~StageView() override;

  // The control that has the keyboard focus in the window of that widget. On
  // a stage the application's focus is the view; the stage keeps its own.
  static QWidget* focused_in(const QWidget* any);

  // The view that shows the stage that widget is on (none off a stage).
  static StageView* showing(const QWidget* w);

  // The stretch for a window of that size (1 without a size).
  static double stretch_for(QSize window);
  // The stage's size in design pixels for a window of that size.
  static QSize stage_size_for(QSize window);

  QWidget* stage() const { return _stage; }
  double stretch() const { return _stretch; }
  // A point of the window in stage coordinates and back.
  QPointF to_stage(QPointF window_point) const;
  QPointF to_window(QPointF stage_point) const;
  // Repaints these parts of a widget. On a stage they go to the window as
  // they are: the stage's own updates reach the view as the one box round
  // everything that changed in a frame, which for a few small things far
  // apart (rising embers) is most of the stage. Off a stage, a plain update.
  static void update_parts(QWidget* w, const std::vector<QRect>& parts);

  // The part of the stage the last repaint rendered, in stage coordinates:
  // the window's damage, not the whole stage.
  QRegion last_painted() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Black only beside the stage: the stage paints all of its own rectangle.
  void drawBackground(QPainter* painter, const QRectF& rect) override;
  // Tooltips are windows of their own, off the stage: they are sized here.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  void fit_tip(QWidget* tip);

  QGraphicsScene* _scene = nullptr;
  QGraphicsProxyWidget* _proxy = nullptr;
  QWidget* _stage = nullptr;
  double _stretch = 1.0;
};
