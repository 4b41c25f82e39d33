#pragma once
// A whole-window stand for one social page opened on its own: the page in a
// centred panel (as wide and high as the given caps and shares of the
// window allow) under a back button. The home screen shows the same pages
// in its own popups and sections.
#include <QSize>
#include <QString>
#include <QWidget>

class QPushButton;

class SocialPageHost : public QWidget {
  Q_OBJECT
 public:
  // max: the panel's largest size; share: its largest share of the window (0..1).
  SocialPageHost(QWidget* page, QSize max, double width_share, double height_share, const QString& back_text,
                 QWidget* parent = nullptr);
  QWidget* page() const { return _page; }
  QWidget* panel() const { return _panel; }
  QPushButton* back_button() const { return _back; }

 Q_SIGNALS:
  void back();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void place();
  QWidget* _page;
  QWidget* _panel;
  QPushButton* _back;
  QSize _max;
  double _w, _h;
};
