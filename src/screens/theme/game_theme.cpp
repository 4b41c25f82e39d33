/*
 * Stores theme entries by control kind and name, and answers lookups by walking from a kind to its
 * bases until one has the entry. Setters write to exactly the kind they are given; the getters
 * share find, which asks base_of for the next kind. When the walk finds nothing, fonts and font
 * sizes fall back to the theme's defaults, while the other getters return null or an empty
 * optional.
 */
#include "screens/theme/game_theme.h"

void GameTheme::set_style(const std::string& k, const std::string& n, PanelStylePtr s) { _kinds[k].styles[n] = s; }
void GameTheme::set_color(const std::string& k, const std::string& n, const QColor& c) { _kinds[k].colors[n] = c; }
void GameTheme::set_constant(const std::string& k, const std::string& n, int v) { _kinds[k].constants[n] = v; }
void GameTheme::set_font(const std::string& k, const std::string& n, const std::optional<GameFont>& f) {
  if (f) _kinds[k].fonts[n] = *f;  // a missing font leaves the entry unset
}
void GameTheme::set_font_size(const std::string& k, const std::string& n, int s) { _kinds[k].font_sizes[n] = s; }
void GameTheme::set_icon(const std::string& k, const std::string& n, Texture i) { _kinds[k].icons[n] = i; }
void GameTheme::set_type_variation(const std::string& v, const std::string& base) { _variation_base[v] = base; }

std::string GameTheme::parent_kind(const std::string& kind) {
  // Links can chain: ConfirmationDialog leads to AcceptDialog and that to Window, which has no
  // parent here.
  static const std::map<std::string, std::string> parents = {
      {"OptionButton", "Button"},         {"CheckBox", "Button"},       {"CheckButton", "Button"},
      {"ConfirmationDialog", "AcceptDialog"}, {"AcceptDialog", "Window"}, {"TooltipLabel", "Label"},
  };
  auto it = parents.find(kind);
  return it == parents.end() ? "" : it->second;
}

// A registered variation goes before the built-in parents, so registering a kind such as CheckBox
// replaces its link to Button.
std::string GameTheme::base_of(const std::string& kind) const {
  auto it = _variation_base.find(kind);
  if (it != _variation_base.end()) return it->second;
  return parent_kind(kind);
}

// The member pointer picks which of the Entries maps to search. A variation of OptionButton is
// tried under its own name, then OptionButton, then Button, where the empty base ends the walk.
// The guard stops after 8 kinds, so variations that name each other in a circle cannot loop for
// ever. The result points into the map, and the getters copy from it at once.
template <typename Map>
const typename Map::mapped_type* GameTheme::find(const std::string& kind, const std::string& name,
                                                 Map Entries::*member) const {
  std::string k = kind;
  for (int guard = 0; !k.empty() && guard < 8; ++guard) {
    auto it = _kinds.find(k);
    if (it != _kinds.end()) {
      const Map& m = it->second.*member;
      auto e = m.find(name);
      if (e != m.end()) return &e->second;
    }
    k = base_of(k);
  }
  return nullptr;
}

// A null style that was stored ends the search like any other entry, so null can mean either that
// or no entry at all.
PanelStylePtr GameTheme::style(const std::string& k, const std::string& n) const {
  auto* p = find(k, n, &Entries::styles);
  return p ? *p : nullptr;
}
std::optional<QColor> GameTheme::color(const std::string& k, const std::string& n) const {
  auto* p = find(k, n, &Entries::colors);
  return p ? std::optional<QColor>(*p) : std::nullopt;
}
std::optional<int> GameTheme::constant(const std::string& k, const std::string& n) const {
  auto* p = find(k, n, &Entries::constants);
  return p ? std::optional<int>(*p) : std::nullopt;
}
// The result is empty only when the walk finds nothing and default_font is unset too.
std::optional<GameFont> GameTheme::font(const std::string& k, const std::string& n) const {
  auto* p = find(k, n, &Entries::fonts);
  if (p) return *p;
  return default_font;
}
// Unlike color and constant, this one is never empty: default_font_size, 15 unless changed, stands
// in.
std::optional<int> GameTheme::font_size(const std::string& k, const std::string& n) const {
  auto* p = find(k, n, &Entries::font_sizes);
  return p ? std::optional<int>(*p) : std::optional<int>(default_font_size);
}
GameTheme::Texture GameTheme::icon(const std::string& k, const std::string& n) const {
  auto* p = find(k, n, &Entries::icons);
  return p ? *p : nullptr;
}
