#pragma once
// The root theme as a table: for each control kind and each named variation
// its faces by state, colours, whole-number constants, fonts, font sizes and
// icons. An entry a variation lacks comes from its base kind, one a kind lacks
// from its parent kind (an option button takes the plain button's faces).
#include <QColor>
#include <QImage>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "screens/theme/game_font.h"
#include "screens/theme/panel_style.h"

class GameTheme {
 public:
  using Texture = std::shared_ptr<const QImage>;

  void set_style(const std::string& kind, const std::string& name, PanelStylePtr style);
  void set_color(const std::string& kind, const std::string& name, const QColor& color);
  void set_constant(const std::string& kind, const std::string& name, int value);
  void set_font(const std::string& kind, const std::string& name, const std::optional<GameFont>& font);
  void set_font_size(const std::string& kind, const std::string& name, int size);
  void set_icon(const std::string& kind, const std::string& name, Texture icon);
  void set_type_variation(const std::string& variation, const std::string& base_kind);

  PanelStylePtr style(const std::string& kind, const std::string& name) const;
  std::optional<QColor> color(const std::string& kind, const std::string& name) const;
  std::optional<int> constant(const std::string& kind, const std::string& name) const;
  std::optional<GameFont> font(const std::string& kind, const std::string& name = "font") const;
  std::optional<int> font_size(const std::string& kind, const std::string& name = "font_size") const;
  Texture icon(const std::string& kind, const std::string& name) const;

  std::string base_of(const std::string& kind) const;  // "" for a kind without base
  static std::string parent_kind(const std::string& kind);

  std::optional<GameFont> default_font;
  int default_font_size = 15;

 private:
  struct Entries {
    std::map<std::string, PanelStylePtr> styles;
    std::map<std::string, QColor> colors;
    std::map<std::string, int> constants;
    std::map<std::string, GameFont> fonts;
    std::map<std::string, int> font_sizes;
    std::map<std::string, Texture> icons;
  };
  template <typename Map>
  const typename Map::mapped_type* find(const std::string& kind, const std::string& name,
                                        Map Entries::*member) const;

  std::map<std::string, Entries> _kinds;
  std::map<std::string, std::string> _variation_base;
};
