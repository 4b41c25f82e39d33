/*
 * Builds font descriptions and the flat panel style from packaged files and fixed values. A face
 * factory asks _with_fallback for a main face plus the faces that fill its missing glyphs, then
 * _variation sets the weight and the factory adds number features. Font files go through
 * load_font_family, whose cache lasts for the whole run and remembers failures too. The font root
 * is one shared variable, so it has to be set before the first face is made if that face is to
 * come from the other folder.
 */
#include "screens/theme/ui_tokens.h"

#include "model/data/i18n_manager.h"

#include <QFile>
#include <QFontDatabase>
#include <algorithm>
#include <map>

#include "core/paths.h"

namespace {
QString g_font_root;
// Keyed by absolute path, so the same packaged name under another font root gets an entry of its
// own. An entry holding no family means the load was tried and failed.
std::map<QString, std::optional<QString>>& loaded_fonts() {
  static std::map<QString, std::optional<QString>> cache;
  return cache;
}

QString absolute_font_path(const QString& packaged) {
  if (!g_font_root.isEmpty()) return g_font_root + "/" + packaged;
  return QString::fromStdString(Paths::content_path(packaged.toStdString()));
}

// The packaged Latin faces keep their Cyrillic glyphs in a companion file
// (variable fonts cannot be merged); it is the first fallback of its face.
QString cyrillic_companion(const QString& path) {
  // The search for the dash starts after the last slash, so a dash in a folder name is ignored:
  // "assets/fonts/Forum-Regular.ttf" becomes "assets/fonts/Forum-Cyrillic-Regular.ttf". A file
  // name without a dash gives an empty path.
  QString p = path;
  int dash = p.indexOf('-', p.lastIndexOf('/') + 1);
  if (dash < 0) return "";
  return p.left(dash) + "-Cyrillic" + p.mid(dash);
}
}  // namespace

void UITokens::set_font_root(const QString& dir) { g_font_root = dir; }

std::optional<QString> UITokens::load_font_family(const QString& packaged_path) {
  QString abs = absolute_font_path(packaged_path);
  auto& cache = loaded_fonts();
  auto it = cache.find(abs);
  if (it != cache.end()) return it->second;
  std::optional<QString> family;
  if (QFile::exists(abs)) {
    int id = QFontDatabase::addApplicationFont(abs);
    if (id >= 0) {
      QStringList fams = QFontDatabase::applicationFontFamilies(id);
      if (!fams.isEmpty()) family = fams.first();
    }
  }
  // Failures are stored as well, so a missing file is looked for on disk once and not again for
  // each new font.
  cache[abs] = family;
  return family;
}

// Every packaged CJK face, not only the language's: a face is made without
// the texts at hand, and a name in another script still draws.
QStringList UITokens::_cjk_families() {
  QStringList out;
  for (const std::string& path : I18nManager::cjk_fonts())
    if (auto family = load_font_family(QString::fromStdString(path))) out << *family;
  return out;
}

std::optional<GameFont> UITokens::_with_fallback(const char* main_path, const char* fallback_path) {
  auto main = load_font_family(main_path);
  auto fallback = load_font_family(fallback_path);
  if (!main) {
    if (!fallback) return std::nullopt;
    GameFont f;  // the shared fallback face itself, no fallback list of its own
    f.family = *fallback;
    f.source_path = fallback_path;
    return f;
  }
  GameFont f;
  f.family = *main;
  f.source_path = main_path;
  // Order matters: the companion of the same face comes before the second Latin face, and the CJK
  // faces come last.
  if (auto cyr = load_font_family(cyrillic_companion(main_path))) f.fallbacks << *cyr;
  if (fallback) f.fallbacks << *fallback;
  f.fallbacks << _cjk_families();
  return f;
}

// Keeps the family and fallbacks of the base but clears its features and glyph spacing, so callers
// must set those after this call, not before.
GameFont UITokens::_variation(const GameFont& base, int weight) {
  GameFont v = base;
  v.is_variation = true;
  v.variations = {{_WGHT, weight}};
  v.features.clear();
  v.spacing_glyph = 0;
  return v;
}

std::optional<GameFont> UITokens::make_display_font(int weight) {
  auto base = _with_fallback(PATH_CORMORANT, PATH_FORUM);
  if (!base) return std::nullopt;
  GameFont v = _variation(*base, weight);
  v.features = {{_LNUM, 1}};
  return v;
}

std::optional<GameFont> UITokens::make_display_italic_font(int weight) {
  auto base = _with_fallback(PATH_CORMORANT_ITALIC, PATH_FORUM);
  // Reached only when neither the italic nor the Forum file loads; the upright display face is
  // then tried.
  if (!base) return make_display_font(weight);
  GameFont v = _variation(*base, weight);
  v.features = {{_LNUM, 1}};
  return v;
}

std::optional<GameFont> UITokens::make_numeral_font(int weight) {
  auto f = make_display_font(weight);
  if (f && f->is_variation) f->features = {{_LNUM, 1}, {_TNUM, 1}};
  return f;
}

std::optional<GameFont> UITokens::make_body_font(bool tabular, int weight, int letter_spacing) {
  auto base = _with_fallback(PATH_MANROPE, PATH_INTER);
  if (!base) return _with_fallback(PATH_FORUM, PATH_INTER);  // plain, no variation
  // Weights outside 200 to 800 are pulled to the nearer end, so 900 is drawn at 800.
  GameFont v = _variation(*base, std::clamp(weight, 200, 800));
  if (tabular) v.features = {{_TNUM, 1}};
  if (letter_spacing != 0) v.spacing_glyph = letter_spacing;
  return v;
}

std::optional<GameFont> UITokens::make_rules_font(int weight) {
  auto main = load_font_family(PATH_ALEGREYA);
  if (!main) return make_body_font(false, weight);
  GameFont f;
  f.family = *main;
  f.source_path = PATH_ALEGREYA;
  // The Cyrillic companion is the same face, so it is not a Latin fallback.
  if (auto cyr = load_font_family(cyrillic_companion(PATH_ALEGREYA))) f.fallbacks << *cyr;
  f.fallbacks << _cjk_families();
  return _variation(f, weight);
}

std::shared_ptr<FlatStyle> UITokens::make_flat(const QColor& bg, const QColor& border, int radius, int border_w,
                                               int margin, int shadow_size, const QColor& shadow_color) {
  auto s = std::make_shared<FlatStyle>();
  s->bg_color = bg;
  s->border_color = border;
  s->set_border_width_all(border_w);
  s->corner_radius = radius;
  s->set_margin_all(margin);
  // With a size of 0 the three shadow fields keep the defaults of FlatStyle, and shadow_color is
  // ignored.
  if (shadow_size > 0) {
    s->shadow_color = shadow_color;
    s->shadow_size = shadow_size;
    s->shadow_offset = QPointF(0, 2);
  }
  return s;
}
