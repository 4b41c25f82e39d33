#pragma once
// One round status badge: a dark disc with a ring, the badge's art or a
// drawn glyph, a red slash when the status is not in force and a counter.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

class LongPress;

class StatusIcon : public QWidget {
  Q_OBJECT
 public:
  explicit StatusIcon(QWidget* parent = nullptr);
  void setup(const std::string& key, bool granted, bool active, const QString& count, const QString& tooltip);

  const std::string& key() const { return _key; }
  bool granted() const { return _granted; }
  bool active() const { return _active; }
  const QString& count() const { return _count; }
  const QString& tooltip_text() const { return _tooltip; }
  bool has_art() const { return bool(_art); }
  // Art made round: alpha times clamp((R - d) / 1.5, 0, 1); cached per source.
  static std::shared_ptr<const QImage> round_art(const std::shared_ptr<const QImage>& source);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void load_art();
  void draw_glyph(class QPainter& p, QPointF c, double rho, const QColor& colour) const;
  std::string _key;
  bool _granted = false;
  bool _active = true;
  QString _count;
  QString _tooltip;
  std::shared_ptr<const QImage> _art;
  bool _subscribed = false;
  LongPress* _long_press = nullptr;
};
