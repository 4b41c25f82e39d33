#pragma once
// Frost over an offer of a frozen tavern row. It fades in, checks each frame
// whether the tavern thawed or its card left the row, and then fades out once
// and frees itself.
#include <QPointer>
#include <QWidget>
#include <functional>

class CardDropZone;
class CardUI;

class FrostOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr double FADE_SEC = 0.35;

  // is_frozen: whether the tavern is still frozen (PlayerState.is_shop_frozen).
  FrostOverlay(CardUI* card, CardDropZone* row, std::function<bool()> is_frozen);
  double alpha() const { return _alpha; }
  bool thawing() const { return _thawing; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _tick(double delta);
  void _thaw();
  QPointer<CardUI> _card;
  QPointer<CardDropZone> _row;
  std::function<bool()> _is_frozen;
  double _alpha = 0.0;
  bool _thawing = false;
  QMetaObject::Connection _conn;
};
