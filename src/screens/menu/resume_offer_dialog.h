#pragma once
// The offer to rejoin an interrupted online match, over the start window: a
// full-window overlay with "Rejoin" and "Cancel". It reports the choice by a
// signal and closes itself.
#include <QWidget>

class QPushButton;

class ResumeOfferDialog : public QWidget {
  Q_OBJECT
 public:
  explicit ResumeOfferDialog(QWidget* parent);

  QPushButton* ok_button() const { return _ok; }
  QPushButton* cancel_button() const { return _cancel; }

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
  QPushButton* _ok = nullptr;
  QPushButton* _cancel = nullptr;
};
