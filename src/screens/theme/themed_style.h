#pragma once
// Draws the standard Qt controls from the root theme: each widget's control
// kind comes from its class, or from its "theme_type_variation" property when
// a screen names a variation ("PrimaryButton", "Caption" ...). Buttons, check
// boxes, switches, line edits, sliders, scroll bars, progress bars, tooltips and menus use
// the theme's faces, icons, colours and fonts.
#include <QProxyStyle>
#include <cstdint>
#include <memory>
#include <string>

class GameTheme;
class PanelStyle;

class ThemedStyle : public QProxyStyle {
  Q_OBJECT
 public:
  static constexpr const char* VARIATION_PROPERTY = "theme_type_variation";
  static constexpr const char* SWITCH_PROPERTY = "toggle_switch";
  // A face may draw this far beyond its control; the rest of a glow is clipped.
  static constexpr double MAX_RESERVED_OVERDRAW = 10.0;
  // Scroll bars are a thin track with a pill grabber, wide enough for a thumb to catch.
  static constexpr int SCROLL_BAR_EXTENT_PX = 10;
  static constexpr int SCROLL_GRABBER_MIN_PX = 24;

  explicit ThemedStyle(std::shared_ptr<const GameTheme> theme);
  const GameTheme& theme() const { return *_theme; }

  static std::string kind_of(const QWidget* w);
  static std::string base_kind_of(const QWidget* w);
  static std::string button_state(const QStyleOption* opt);
  static QMarginsF reserved(const PanelStyle& s);

  void polish(QWidget* w) override;
  using QProxyStyle::polish;
  void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override;
  QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                         const QWidget* w) const override;
  int pixelMetric(PixelMetric m, const QStyleOption* opt = nullptr, const QWidget* w = nullptr) const override;
  QRect subElementRect(SubElement se, const QStyleOption* opt, const QWidget* w) const override;
  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w) const override;
  int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override;

  // Re-reads fonts and colours of every polished widget (after a skin pass).
  void repolish_all();

  // The interface scale: fonts, face margins, radii and borders grow with it.
  void set_ui_scale(double scale);
  double ui_scale() const { return _ui_scale; }
  // Counts the skin passes and scale changes: a face kept as a picture is made again after one.
  uint64_t generation() const { return _generation; }
  // Draws a face at the interface scale: laid out in unscaled units over r.
  static void draw_scaled(const PanelStyle& s, QPainter* p, const QRectF& r, double scale);

 private:
  void draw_button(const QStyleOption* opt, QPainter* p, const QWidget* w) const;
  void draw_face(const std::string& kind, const std::string& name, QPainter* p, const QRectF& r) const;

  std::shared_ptr<const GameTheme> _theme;
  double _ui_scale = 1.0;
  uint64_t _generation = 0;
};
