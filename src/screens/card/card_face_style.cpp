/*
 * Turns requested kinds and fractions into the fonts, colours and glyph drawing used for a card's
 * face. Fonts go through a lookup that fills static slots on first use, so a later request at
 * another pixel size reuses the same font. Text is passed straight on to OutlinedText, while
 * glyphs come as shared images from CardGlyphs and are scaled into the caller's square.
 */
#include "screens/card/card_face_style.h"

#include <QPainter>
#include <optional>

#include "screens/card/card_glyphs.h"
#include "screens/card/outlined_text.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/ui_settings.h"

namespace CardFaceStyle {

QColor rgba(double r, double g, double b, double a) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

namespace {

// Each slot stays empty until its kind is first asked for. A numeral font that cannot be made
// falls back to the display font, then to the default one; storing that default also fills the
// slot, so a failed attempt is not repeated.
const GameFont& face_font(const QString& kind) {
  static std::optional<GameFont> numeral, name, cost;
  static GameFont plain;
  if (kind == "numeral") {
    if (!numeral) {
      numeral = UITokens::make_numeral_font(600);
      if (!numeral) numeral = UITokens::make_display_font(600);
      if (!numeral) numeral = plain;
    }
    return *numeral;
  }
  if (kind == "name") {
    if (!name) {
      name = UITokens::make_display_font(600);
      if (!name) name = plain;
    }
    return *name;
  }
  if (!cost) {
    cost = UITokens::make_body_font(true, 800);
    if (!cost) cost = plain;
  }
  return *cost;
}

}  // namespace

QFont font(const QString& kind, int px) {
  const GameFont& f = face_font(kind);
  if (f.valid()) return f.to_qfont(px);
  QFont q;
  q.setPixelSize(px);
  q.setBold(true);
  return q;
}

QColor outer_rim(const std::string& stem) {
  if (stem == "when_death") return rgba(0.72, 0.45, 0.95, 1);
  if (stem == "when_take_damage") return rgba(1.0, 0.55, 0.2, 1);
  if (stem == "when_any_death") return rgba(0.6, 0.6, 0.85, 1);
  return UITokens::GOLD;
}

void draw_outlined_text(QPainter& p, const QPointF& baseline, const QFont& f, const QString& text, const QColor& fill,
                        double outline, double outline_alpha, bool shadow) {
  OutlinedText::draw(p, baseline, f, text, fill, outline, outline_alpha, shadow);
}

// The alpha multiplies the painter's opacity: 0.5 under a painter at 0.8 draws at 0.4. Save and
// restore keep opacity and render hint from leaking into later drawing.
void draw_glyph(QPainter& p, const QString& kind, const QColor& c, double px, const QRectF& square, double alpha) {
  CardGlyphs::Glyph g = CardGlyphs::glyph_texture(kind, c, px);
  if (!g) return;
  p.save();
  p.setOpacity(p.opacity() * alpha);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(square, *g);
  p.restore();
}

bool is_mobile_build(const QObject* from) {
  const UISettings* settings = ContentScope::of(from).ui_settings;
  return settings && settings->feature_tags.count("mobile") > 0;
}

}  // namespace CardFaceStyle
