#pragma once
// The theme service: builds the root theme once at start and installs it as
// the application's style, reads the texture skins of data/ui_skins.json,
// resolves the skin in force (also "auto", which follows the match faction)
// and dresses buttons, registered panels and progress bars with skin pieces,
// putting the flat faces back when the skin returns to "classic".
#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/theme/game_theme.h"
#include "screens/theme/glass_button_style.h"
#include "screens/theme/root_theme.h"
#include "screens/theme/skin_style_box.h"
#include "screens/theme/themed_style.h"
#include "services/app/display_settings.h"

class ThemedPanel;
class QProgressBar;
class QWidget;

// The local player's faction while a match runs, "" otherwise: the "auto" skin wears it.
struct MatchFactionSource {
  virtual ~MatchFactionSource() = default;
  virtual std::string local_faction() const = 0;
};

class ThemeManager : public QObject, public DefaultSkinSource {
  Q_OBJECT
 public:
  static constexpr const char* SKINS_PATH = "data/ui_skins.json";
  static constexpr const char* FACTION_SKIN_PREFIX = "faction_";
  static constexpr double WINDOW_CENTER_ALPHA = 0.94;
  static inline const std::vector<std::string> SKIN_VARIATIONS = {"GhostButton", "PrimaryButton"};
  static constexpr int ACCENT_TEXT_INSET = 30;
  static constexpr const char* SKIN_CLASSIC = "classic";
  static constexpr const char* SKIN_AUTO = "auto";
  static inline const std::vector<std::pair<std::string, std::string>> SKIN_BUTTON_STATES = {
      {"normal", "button_normal"}, {"hover", "button_hover"}, {"pressed", "button_pressed"},
      {"disabled", "button_normal"}};

  explicit ThemeManager(QObject* parent = nullptr);
  ~ThemeManager() override;

  // Makes this the theme found from root and everything under it (the
  // program's window; a screen built before it is mounted).
  void attach_to(QObject* root);
  // The theme attached nearest to the object; null outside any such tree.
  static ThemeManager* of(const QObject* object);

  // Which settings the skin follows; and where the skins file is (tests).
  void set_display_settings(DisplaySettings* settings);
  std::string skins_path;  // default: packaged data/ui_skins.json
  // Where the match's faction is read (none: the menu's skin all along).
  void set_match_faction_source(const MatchFactionSource* source) { _faction_source = source; }

  // Start-up: read the skins, build the root theme, set it on the application.
  void start(bool install_app_style = true);
  void build_theme();
  std::shared_ptr<GameTheme> game_theme() const { return _theme; }
  ThemedStyle* style() const { return _style; }
  // Gives a widget tree the themed style without making it the application's,
  // and makes this the theme found from it.
  void apply_style_to(QWidget* root);
  const RootTheme::Fonts& fonts() const { return _fonts; }
  // The interface scale in force (the display settings' applied factor):
  // every themed font, face and panel margin is drawn that much larger.
  double ui_scale() const { return _ui_scale; }
  void set_ui_scale(double scale);
  // The scale of the theme the object is under, 1 without one.
  static double ui_scale_for(const QObject* object);

  static std::shared_ptr<GlassButtonStyle> make_capsule(double pad_h = 22.0, double pad_v = 10.0, double alpha = 0.9);

  // Skins.
  void load_skins();
  const std::vector<std::string>& skin_list() const { return _skin_order; }
  std::string default_skin() override;
  std::string current_skin() const;
  std::string base_skin() const { return _base_skin; }
  std::shared_ptr<SkinStyleBox> skin_style(const std::string& piece, const std::string& skin = "",
                                           bool window = false) const;
  void skin_panel(ThemedPanel* control, const std::string& piece = "panel");
  std::shared_ptr<SkinStyleBox> skin_glass_style() const;
  void apply_skin();
  struct BarStyles {
    PanelStylePtr background;
    PanelStylePtr fill;
  };
  std::optional<BarStyles> bar_styles(double height, const QColor& color) const;
  void skin_bar(QProgressBar* bar, const QColor& color, double height = 0.0);
  // Runs on every phase change (in_menu false) and when the home menu appears.
  void follow_match_faction(bool in_menu = false);
  const std::string& match_faction() const { return _match_faction; }
  int registered_panel_count() const { return int(_skinned_panels.size()); }
  bool is_skinned_bar(const QWidget* w) const;
  // The juice and sheen of every button (made by start(); tests may make their own).
  class ButtonJuice* juice() const { return _juice; }
  void set_juice(class ButtonJuice* juice) { _juice = juice; }

  static std::shared_ptr<const QImage> skin_texture(const std::string& packaged_path);

 private:
  void capture_flat_variations();
  void apply_skin_variations();
  void apply_skin_buttons();
  void apply_panel_skin(ThemedPanel* panel, const std::string& piece);
  void apply_bar_skin(QProgressBar* bar);
  Dict piece_record(const std::string& piece, const std::string& skin) const;

  DisplaySettings* settings() const;

  std::shared_ptr<GameTheme> _theme;
  QPointer<ThemedStyle> _style;
  RootTheme::Fonts _fonts;
  std::map<std::string, PanelStylePtr> _flat_buttons;
  struct FlatVariation {
    std::map<std::string, PanelStylePtr> styles;
    std::map<std::string, QColor> colors;
    std::optional<GameFont> font;
  };
  std::map<std::string, FlatVariation> _flat_variations;
  // The variation's own focus ring, else the flat one.
  static PanelStylePtr focus_ring_for(const FlatVariation& flat);
  PanelStylePtr _flat_glass;
  bool _flat_captured = false;

  Dict _skins = Dict::object();
  std::vector<std::string> _skin_order = {SKIN_CLASSIC};
  std::string _default_skin = SKIN_CLASSIC;
  std::string _base_skin = SKIN_CLASSIC;
  bool _skins_read = false;
  std::string _match_faction;
  const MatchFactionSource* _faction_source = nullptr;

  struct PanelEntry {
    QPointer<ThemedPanel> panel;
    std::string piece;
    PanelStylePtr own_style;
    bool had_material = false;
  };
  std::vector<PanelEntry> _skinned_panels;
  struct BarEntry {
    PanelStylePtr own_background, own_fill;
    QColor color;
    double height = 0;
    int own_min_height = 0;
  };
  std::map<QProgressBar*, BarEntry> _bars;
  std::optional<GameFont> _font_button_bold;
  QPointer<DisplaySettings> _settings;
  class ButtonJuice* _juice = nullptr;
  double _ui_scale = 1.0;
};
