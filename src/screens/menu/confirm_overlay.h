#pragma once
// A question over a menu: a full-window overlay with a glass card holding a
// title, a text and two buttons. It takes every pointer event while it
// stands, reports the answer by a signal (Escape is the cancel) and closes
// itself.
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class ConfirmOverlay : public QWidget {
  Q_OBJECT
 public:
  struct Texts {
    QString title, text, ok, cancel;
  };
  ConfirmOverlay(QWidget* parent, const QString& name, const Texts& texts, int width);

  QPushButton* ok_button() const { return _ok; }
  QPushButton* cancel_button() const { return _cancel; }
  QLabel* text_label() const { return _text; }

 Q_SIGNALS:
  void accepted();
  void declined();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(bool accept);

  QWidget* _card = nullptr;
  QLabel* _text = nullptr;
  QPushButton* _ok = nullptr;
  QPushButton* _cancel = nullptr;
};
