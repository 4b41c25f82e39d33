#pragma once
// A font as the theme hands it out: a base face (family plus its fallback
// families) and, for a variation, the variable-axis values, the OpenType
// features and the extra glyph spacing. to_qfont() makes the Qt font at a
// pixel size; this Qt applies weight and spacing, and keeps the tag maps as
// data for newer font engines.
#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

struct GameFont {
  QString family;         // the base face's family
  QStringList fallbacks;  // families tried for glyphs the base lacks
  bool is_variation = false;
  std::map<uint32_t, int> variations;  // OpenType tag -> axis value
  std::map<uint32_t, int> features;    // OpenType tag -> 1 for on
  int spacing_glyph = 0;               // extra pixels after each glyph
  QString source_path;                 // packaged path of the base face

  bool valid() const { return !family.isEmpty(); }
  int weight() const;  // the wght axis, 400 when not set
  QFont to_qfont(int pixel_size) const;
};
