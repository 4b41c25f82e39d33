#pragma once
// On a touch screen a long press on a small widget shows its explanation
// here: a centred panel over a dimmed screen that the next tap closes. One
// per window, kept as the window's child "TouchTooltip" and hidden between uses.
#include <QWidget>
#include <string>

class I18nManager;
class QLabel;
class QPushButton;

class TouchTooltip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MAX_WIDTH = 320;

  // Shows the text over the window that holds host; an empty text hides the
  // tooltip. The anchor is taken and not used: the panel is always centred.
  static TouchTooltip* show_text(QWidget* host, const QString& text, const I18nManager* i18n,
                                 QPoint anchor_global = {});
  static TouchTooltip* of(QWidget* host);

  QLabel* body() const { return _body; }
  QPushButton* close_button() const { return _close; }
  QWidget* panel() const { return _panel; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TouchTooltip(QWidget* root);
  void place();

  QWidget* _panel = nullptr;
  QLabel* _body = nullptr;
  QPushButton* _close = nullptr;
};
