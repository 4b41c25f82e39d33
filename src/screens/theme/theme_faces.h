/*
 * Hands out the flat recipes that give the theme its look when no texture skin covers a piece. It
 * holds shared sizes, gradient stops and colours next to static factories, so no object of it
 * exists and no state passes between calls. ThemeManager draws on it for the toast capsule and for
 * the focus ring used when the theme has none recorded.
 */
#pragma once
// The face recipes of the root theme: obsidian plates, the molten-gold pill,
// obsidian panels, the toast capsule, dark fields and focus rings. Every call
// makes a new style object.
#include <QColor>
#include <string>
#include <vector>

#include "screens/theme/flat_style.h"
#include "screens/theme/glass_button_style.h"
#include "screens/theme/ui_tokens.h"

class ThemeFaces {
 public:
  ThemeFaces() = delete;

  static constexpr int GLASS_RADIUS = 12;
  static constexpr int GLASS_PANEL_RADIUS = 16;
  static constexpr double PILL = 999.0;
  static inline const std::vector<double> OBSIDIAN_STOPS = {0.0, 0.5, 1.0};
  // Stops pair with MOLTEN_FACE by index, five offsets for five colours, rising from 0 to 1.
  // Adding a stop here needs a colour there, and the other way round.
  static inline const std::vector<double> MOLTEN_STOPS = {0.0, 0.22, 0.46, 0.8, 1.0};
  // Runs from the lightest gold to the darkest: each channel falls from one entry to the next, for
  // example red from 0.992 to 0.655.
  static inline const std::vector<QColor> MOLTEN_FACE = {
      QColor::fromRgbF(0.992f, 0.914f, 0.706f), QColor::fromRgbF(0.953f, 0.816f, 0.541f),
      QColor::fromRgbF(0.906f, 0.714f, 0.361f), QColor::fromRgbF(0.753f, 0.525f, 0.184f),
      QColor::fromRgbF(0.655f, 0.435f, 0.122f)};

  // The optional parts of a face. Rim, highlight and glow default to alpha 0, so a caller sets
  // just the ones it wants to be seen.
  struct FaceOptions {
    double radius = GLASS_RADIUS;
    QColor rim_top = QColor(0, 0, 0, 0);
    QColor highlight = QColor(0, 0, 0, 0);
    QColor glow = QColor(0, 0, 0, 0);
    double glow_size = 0.0;
    double glow_offset = 0.0;
    bool pressed = false;  // the label sinks by 2 pixels
  };

  static std::shared_ptr<GlassButtonStyle> _face(const std::vector<QColor>& colors, const std::vector<double>& offsets,
                                                 const QColor& line, double pad_h, double pad_v,
                                                 const FaceOptions& opts);
  static std::shared_ptr<GlassButtonStyle> _plate(const std::string& state, double pad_h, double pad_v,
                                                  bool ghost = false);
  static std::shared_ptr<GlassButtonStyle> _selected_plate(double pad_h, double pad_v);
  static std::shared_ptr<GlassButtonStyle> _gold_pill(const std::string& state, double pad_h, double pad_v);
  static std::shared_ptr<GlassButtonStyle> _obsidian_panel(double alpha, double pad_h, double pad_v,
                                                           double radius = 16, double depth = 18.0);
  static std::shared_ptr<GlassButtonStyle> make_capsule(double pad_h = 22.0, double pad_v = 10.0,
                                                        double alpha = 0.9);
  static std::shared_ptr<FlatStyle> _field(const QColor& fill = QColor::fromRgbF(0.03f, 0.026f, 0.032f, 0.78f),
                                           const QColor& rim = UITokens::BORDER_SUBTLE, int radius = 10,
                                           int margin = UITokens::SPACE_SM);
  static std::shared_ptr<FlatStyle> _focus_ring();
  static std::shared_ptr<FlatStyle> _focus_ring_pill();

  static std::vector<QColor> _lit(const std::vector<QColor>& colors, double amount);
  static std::vector<QColor> _dark(const std::vector<QColor>& colors, double amount);
  static std::vector<QColor> _alpha_of(const std::vector<QColor>& colors, double k);
};
