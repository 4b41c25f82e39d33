#pragma once
// The question asked before two own cards that may fuse are joined: fuse, or
// just swap them. Not modal: the answer comes back through a callback and the
// dialog frees itself.
#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;

class FuseDialog : public QFrame {
  Q_OBJECT
 public:
  static constexpr int MIN_WIDTH = 420;
  // choice: CardDropZone::FUSE_YES or FUSE_NO.
  using Answer = std::function<void(int choice)>;

  FuseDialog(QWidget* parent, const QString& title, const QString& text, const QString& yes, const QString& no,
             Answer answer);
  void answer(int choice);
  QPushButton* yes_button() const { return _yes; }
  QPushButton* no_button() const { return _no; }
  QLabel* text_label() const { return _text; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Answer _answer;
  bool _answered = false;
  QLabel* _text = nullptr;
  QPushButton* _yes = nullptr;
  QPushButton* _no = nullptr;
};
