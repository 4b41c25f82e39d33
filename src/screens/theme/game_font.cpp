/*
 * Turns the theme's font description into a QFont, with the base family first and the fallbacks
 * after it in order.
 */
#include "screens/theme/game_font.h"

#include <algorithm>

#include "screens/theme/ui_tokens.h"

int GameFont::weight() const {
  auto it = variations.find(UITokens::_WGHT);
  return it == variations.end() ? 400 : it->second;
}

QFont GameFont::to_qfont(int pixel_size) const {
  QFont f;
  QStringList fams;
  fams << family << fallbacks;
  f.setFamilies(fams);
  // Qt accepts only pixel sizes above zero, hence the floor of 1.
  f.setPixelSize(std::max(1, pixel_size));
  // The weight is set only for a variation that names the axis; otherwise the QFont keeps its own
  // default.
  if (is_variation && variations.count(UITokens::_WGHT)) {
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight(), 1, 1000)));
  }
  if (spacing_glyph != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing_glyph);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}
