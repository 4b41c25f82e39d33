/*
 * Declares the button's settings and the sizes its layout is computed from. Setters store a value
 * and then resize or repaint, so callers may set them in any order; clicks and the pressed and
 * enabled states come from QAbstractButton.
 */
#pragma once
// A round tavern tool (reroll, upgrade, freeze): a plate with its symbol, an
// optional caption below, a cost badge and a key hint.
#include <QAbstractButton>
#include <QString>

class TavernTool : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int CAPTION_PX = 11;
  static constexpr int CAPTION_GAP = 4;
  // Floor for the width, which leaves a caption room beyond a small plate.
  static constexpr int MIN_WIDTH = 100;
  static constexpr int MIN_DIAMETER = 40;

  explicit TavernTool(const QString& kind, QWidget* parent = nullptr);
  QString kind() const { return _kind; }
  void set_diameter(int px);
  int diameter() const { return _diameter; }
  void set_caption_visible(bool visible);
  bool caption_visible() const { return _caption_visible; }
  void set_caption(const QString& text);
  QString caption() const { return _caption; }
  void set_badge(const QString& text);
  QString badge() const { return _badge; }
  void set_key_hint(const QString& text);
  QString key_hint() const { return _key_hint; }
  void set_lit(bool lit);
  bool lit() const { return _lit; }
  void set_frozen(bool frozen);
  bool frozen() const { return _frozen; }
  // The plate in widget coordinates, worked out from the current width, so it moves when the
  // button is resized.
  QRect plate_rect() const;

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override { return minimumSizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Must follow a change to a value minimumSizeHint reads.
  void _resize_to_hint();
  void _paint_symbol(class QPainter& p, const QRectF& plate) const;
  QString _kind;
  int _diameter = 58;
  bool _caption_visible = true;
  QString _caption;
  QString _badge;
  QString _key_hint;
  bool _lit = false;
  bool _frozen = false;
};
