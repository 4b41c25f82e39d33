#pragma once
// Avatar frames: a two-colour metal ring around a round portrait, drawn from
// vector shapes, richer with each level (fine work, rivets, gems, spikes, a
// crown). The frame ids of a player's look are the style ids of STYLES.
#include <QColor>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <map>
#include <string>

class I18nManager;
class QPainter;

struct FrameStyle {
  QColor outer;  // the metal
  QColor inner;  // the enamel
  int level = 0;  // 0-4, the richness of the ornament
};

class AvatarFrame {
 public:
  static constexpr const char* NODE_NAME = "AvatarFrame";
  static constexpr double MIN_SIDE = 12.0;
  static const std::map<std::string, FrameStyle>& styles();
  static bool is_known(const std::string& style_id);

  // Puts the frame widget of a known style over the target (reused when one
  // is there), or removes the one there for "" and unknown ids.
  static void attach(QWidget* target, const std::string& frame_style, const I18nManager& i18n);
  static QString tooltip_for(const std::string& frame_style, const I18nManager& i18n);

  struct Metrics {
    bool drawn = false;  // false below MIN_SIDE on either side
    QPointF centre;
    double radius = 0, band = 0;
  };
  static Metrics metrics_for(QSizeF size);
  static int rivet_count(int level) { return 4 + 2 * level; }
  // Draws a style's frame over a rectangle of this size at the origin.
  static void draw(QPainter& p, QSizeF size, const std::string& style_id);
  static void draw_style(QPainter& p, QSizeF size, const FrameStyle& style);
};

// The widget attach() puts over a host: it fills the host and lets pointer
// input through to it.
class AvatarFrameWidget : public QWidget {
  Q_OBJECT
 public:
  explicit AvatarFrameWidget(QWidget* host);
  const std::string& style() const { return _style; }
  void set_style(const std::string& style_id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string _style;
};
