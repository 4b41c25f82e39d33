#pragma once
// The plain window the program opens until the main menu exists.
#include <QWidget>

class QLabel;

class StartWindow : public QWidget {
  Q_OBJECT
 public:
  explicit StartWindow(QWidget* parent = nullptr);
  void set_status(const QString& text);

 private:
  QLabel* _title = nullptr;
  QLabel* _status = nullptr;
};
