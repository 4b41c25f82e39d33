#pragma once
// The question asked before the player hurts their own hero: a centred panel
// over a dimmed screen with the damage and two buttons. It does not stop the
// match (the action timer runs on), so its answer comes back through the
// callbacks; whoever acts on it checks that the turn is still theirs.
// Escape or a press on the dimmed screen cancels.
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class OwnHeroConfirm : public QWidget {
  Q_OBJECT
 public:
  // Opens over host's window area; an open one on the same host is closed (cancelled) first.
  static OwnHeroConfirm* open_on(QWidget* host, int damage, std::function<void()> on_confirm,
                                 std::function<void()> on_cancel);
  // The open question on host's window, or none.
  static OwnHeroConfirm* open_one(QWidget* host);

  explicit OwnHeroConfirm(QWidget* parent);

  void confirm();
  void cancel();
  int damage() const { return _damage; }
  QLabel* title_label() const { return _title; }
  QLabel* text_label() const { return _text; }
  QPushButton* confirm_button() const { return _ok; }
  QPushButton* cancel_button() const { return _cancel; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finish(bool confirmed);
  void place();

  QWidget* _panel = nullptr;
  QLabel* _title = nullptr;
  QLabel* _text = nullptr;
  QPushButton* _ok = nullptr;
  QPushButton* _cancel = nullptr;
  int _damage = 0;
  bool _done = false;
  std::function<void()> _on_confirm;
  std::function<void()> _on_cancel;
};
