#pragma once
// A round tavern tool (reroll, upgrade, freeze): a glass plate with a drawn
// icon, the button's text as a caption under it, a cost badge at its upper
// right and a key hint at its lower left. The plate glows when lit (an
// upgrade the player can afford) and turns icy while the tavern is frozen.
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <memory>

class GlassButtonStyle;
class QPainter;

class TavernTool : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int CAPTION_PX = 11;
  static constexpr double CAPTION_GAP = 4.0;
  static constexpr double COLUMN_W = 100.0;
  static constexpr int MIN_WIDTH = 100;
  static constexpr int MIN_DIAMETER = 40;
  static constexpr int CAPTION_LINE = 17;
  static inline const QColor ICON_NORMAL = QColor::fromRgbF(0.953f, 0.918f, 0.851f, 0.94f);
  static inline const QColor ICON_HOVER = QColor::fromRgbF(0.99f, 0.9f, 0.66f, 1.0f);
  static inline const QColor ICON_DISABLED = QColor::fromRgbF(0.6f, 0.57f, 0.52f, 0.42f);
  static inline const QColor ICON_FROST = QColor::fromRgbF(0.82f, 0.94f, 1.0f, 1.0f);
  static inline const QColor ICON_LIT = QColor::fromRgbF(0.992f, 0.914f, 0.706f, 1.0f);

  explicit TavernTool(const QString& kind = "reroll", QWidget* parent = nullptr);
  QString kind() const { return _kind; }
  void set_diameter(double value);
  int diameter() const { return int(_diameter); }
  void set_caption_visible(bool value);
  bool caption_visible() const { return _caption_visible; }
  // The caption is the button's text.
  void set_caption(const QString& text) { setText(text); }
  QString caption() const { return text(); }
  void set_badge(const QString& value);
  QString badge() const { return _badge; }
  void set_key_hint(const QString& value);
  QString key_hint() const { return _key_hint; }
  void set_lit(bool value);
  bool lit() const { return _lit; }
  void set_frozen(bool value);
  bool frozen() const { return _frozen; }

  // What a drawing uses now (tests and screenshots read these).
  QPointF plate_centre() const;
  QString plate_key() const;
  QColor icon_color() const;
  QColor caption_color() const;
  QRectF badge_rect() const;       // empty without a badge
  QRectF key_hint_rect() const;    // empty without a hint or when off
  double stroke_width() const;
  static std::shared_ptr<const GlassButtonStyle> plate_style(const QString& key);
  static std::shared_ptr<const GlassButtonStyle> badge_style();
  static int plate_styles_made();

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override { return minimumSizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void remeasure();
  void paint_icon(QPainter& p, QPointF c, double radius) const;
  bool hot() const;
  QString _kind;
  double _diameter = 56;
  bool _caption_visible = true;
  QString _badge;
  bool _lit = false;
  bool _frozen = false;
  QString _key_hint;
  bool _hover = false;
};
