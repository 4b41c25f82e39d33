#pragma once
// Builds the one root theme of the game: fonts, every control kind the
// screens use and the named variations (GlassPanel, PrimaryButton,
// GhostButton, SelectedButton, DisplayTitle, Caption, Eyebrow, HeroTitle,
// Numeral). Built once; only the texture skins change entries afterwards.
#include <map>
#include <optional>
#include <string>

#include "screens/theme/game_theme.h"

class RootTheme {
 public:
  static inline const QColor TITLE_COLOR = QColor::fromRgbF(0.969f, 0.933f, 0.875f, 1.0f);
  static inline const QColor CHAMPAGNE = QColor::fromRgbF(0.914f, 0.812f, 0.588f, 1.0f);

  struct Fonts {
    std::optional<GameFont> display, body, body_tabular, button, primary, tab, caption, eyebrow, hero, numeral,
        bold;
  };

  // The theme, its fonts, and the flat button faces by state that skins put back.
  static std::shared_ptr<GameTheme> build(Fonts& fonts, std::map<std::string, PanelStylePtr>& flat_buttons);
  static Fonts make_fonts();

  static const std::vector<std::string>& variations();
};
