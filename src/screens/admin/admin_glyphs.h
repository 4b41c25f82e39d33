#pragma once
// The small pictures of the editor's generation and file buttons, painted in
// code in the theme's gold: no packaged font has the emoji they once used,
// which drew as empty boxes.
#include <QIcon>

class AdminGlyphs {
 public:
  enum class Kind { Sparkle, Microphone, Burst, Folder, Speaker };
  AdminGlyphs() = delete;
  static QIcon icon(Kind kind, int side = 18);
  // Sets the button's text and its glyph.
  static void dress(class QAbstractButton* button, Kind kind, const QString& text);
};
