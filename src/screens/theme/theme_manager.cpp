/*
 * Keeps one shared theme object in step with the skin in force by overwriting its style, colour,
 * font and constant slots. Skin records pass from the skins file through piece_record and
 * skin_style, which turns a record into a drawable box or returns null; null makes the caller put
 * a flat face there instead. The flat faces are therefore captured once, before the first skin is
 * applied, and panels and bars have their own styles recorded when they register. A skin change
 * from the display settings runs apply_skin, which rewrites the theme first, then the registered
 * panels, and repolishes last. Interface scale takes a separate path through set_ui_scale and
 * leaves the skin alone.
 */
#include "screens/theme/theme_manager.h"

#include <QApplication>
#include <QWidget>
#include <QFile>
#include <QProgressBar>
#include <cmath>

#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"
#include "screens/theme/button_juice.h"
#include "screens/theme/style_overrides.h"
#include "screens/theme/theme_faces.h"
#include "screens/theme/themed_panel.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/display_settings.h"
#include "services/app/service_scope.h"

namespace {
// attach_to stores the manager under this key and of() searches for it, so both have to use the
// same name.
constexpr const char* THEME_PROPERTY = "quorval_theme";

QColor rgba(double r, double g, double b, double a = 1.0) {
  return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// Four numbers, or none (a piece with a malformed list counts as absent).
std::optional<std::array<double, 4>> four(const Dict& v) {
  if (!v.is_array() || v.size() != 4) return std::nullopt;
  std::array<double, 4> out{};
  for (size_t i = 0; i < 4; ++i) {
    if (!v[i].is_number()) return std::nullopt;
    out[i] = v[i].get<double>();
  }
  return out;
}

std::optional<std::array<double, 2>> two(const Dict& v) {
  // The size test stands before the element tests, so v[0] and v[1] are read only from a list that
  // has them.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return std::nullopt;
  return std::array<double, 2>{v[0].get<double>(), v[1].get<double>()};
}

// Capture and skinning both walk this list: a state left out here would be neither saved from the
// flat theme nor dressed by a skin.
const char* const STATES[] = {"normal", "hover", "pressed", "disabled", "focus"};
}  // namespace

ThemeManager::ThemeManager(QObject* parent) : QObject(parent) {}

ThemeManager::~ThemeManager() {
  // The settings were given this object as their skin source, so the link is cut before it dies.
  // _settings is a QPointer and reads null if the settings went first.
  if (_settings) _settings->set_default_skin_source(nullptr);
}

void ThemeManager::attach_to(QObject* root) { ServiceScope::attach(root, THEME_PROPERTY, this); }

ThemeManager* ThemeManager::of(const QObject* object) {
  return ServiceScope::find_as<ThemeManager>(object, THEME_PROPERTY);
}

void ThemeManager::set_display_settings(DisplaySettings* s) {
  if (_settings) {
    // Drops every connection from the old settings to this manager, or a settings object no longer
    // followed could still change the skin and scale.
    disconnect(_settings, nullptr, this, nullptr);
    _settings->set_default_skin_source(nullptr);
  }
  _settings = s;
  if (s) {
    s->set_default_skin_source(this);
    connect(s, &DisplaySettings::ui_skin_changed, this, [this] { apply_skin(); });
    connect(s, &DisplaySettings::ui_scale_changed, this, [this](double k) { set_ui_scale(k); });
    // The signal reports later changes only, so the scale already in force is taken over here.
    set_ui_scale(s->effective_ui_scale());
  }
}

double ThemeManager::ui_scale_for(const QObject* object) {
  ThemeManager* tm = of(object);
  return tm ? tm->ui_scale() : 1.0;
}

void ThemeManager::set_ui_scale(double scale) {
  // Zero or a negative scale counts as 1, because painting divides widget sizes by this factor.
  if (scale <= 0) scale = 1.0;
  bool changed = std::abs(scale - _ui_scale) > 1e-6;
  _ui_scale = scale;
  // Before build_theme there is no style to tell; the stored value is handed to the style when it
  // is made.
  if (!_style) return;
  bool style_changed = std::abs(_style->ui_scale() - scale) > 1e-6;
  _style->set_ui_scale(scale);
  if (!changed && !style_changed) return;
  // Fonts come again from the theme at the new size; faces and margins are
  // read at paint and layout time, so a relayout and repaint finish the change.
  _style->repolish_all();
  // Goes through the widgets of the whole application, not just those under this theme. Panel
  // margins have the scale multiplied in, so they are computed again before the relayout.
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* panel = qobject_cast<ThemedPanel*>(w)) panel->refresh_layout_margins();
    w->updateGeometry();
    w->update();
  }
}

DisplaySettings* ThemeManager::settings() const { return _settings; }

std::shared_ptr<GlassButtonStyle> ThemeManager::make_capsule(double pad_h, double pad_v, double alpha) {
  return ThemeFaces::make_capsule(pad_h, pad_v, alpha);
}

void ThemeManager::start(bool install_app_style) {
  // The skins come first because build_theme already dresses the buttons with the current skin.
  load_skins();
  build_theme();
  // Without a widget application the style is not installed and stays a child of this manager.
  if (install_app_style && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    _style->setParent(nullptr);  // the application owns its style from here on
    QApplication::setStyle(_style);
    if (!_juice) {
      _juice = new ButtonJuice(this, this);
      _juice->install();
    }
  }
}

bool ThemeManager::is_skinned_bar(const QWidget* w) const {
  // Walks the map because its key type is QProgressBar* and w is a plain QWidget*. Only addresses
  // are compared; w is not dereferenced.
  for (const auto& [bar, entry] : _bars)
    if (bar == w) return true;
  return false;
}

void ThemeManager::apply_style_to(QWidget* root) {
  if (!root || !_style) return;
  attach_to(root);  // the tree wearing this theme's style finds this theme
  // QWidget::setStyle neither reaches child widgets nor takes ownership. Each descendant is set in
  // turn below, and a widget added later needs a style of its own.
  root->setStyle(_style);
  for (QWidget* w : root->findChildren<QWidget*>()) w->setStyle(_style);
  // Polish now, so fonts and colours a screen sets afterwards win over the theme's.
  root->ensurePolished();
  for (QWidget* w : root->findChildren<QWidget*>()) w->ensurePolished();
}

void ThemeManager::build_theme() {
  if (_theme) return;  // built once
  _theme = RootTheme::build(_fonts, _flat_buttons);
  _style = new ThemedStyle(_theme);
  _style->setParent(this);
  _style->set_ui_scale(_ui_scale);
  // Must run before the two apply calls: they write skin faces into the same theme slots this
  // reads, and the flat look could not be restored afterwards.
  capture_flat_variations();
  apply_skin_variations();
  apply_skin_buttons();
}

void ThemeManager::capture_flat_variations() {
  for (const auto& v : SKIN_VARIATIONS) {
    FlatVariation f;
    for (const char* s : STATES) f.styles[s] = _theme->style(v, s);
    // Only colours the theme really defines are kept, so going back to the classic skin writes no
    // made-up defaults.
    for (const char* c : {"font_color", "font_hover_color", "font_pressed_color"})
      if (auto col = _theme->color(v, c)) f.colors[c] = *col;
    f.font = _theme->font(v);
    _flat_variations[v] = f;
  }
  _flat_glass = _theme->style("GlassPanel", "panel");
  // apply_skin_variations does nothing until this is set, which stops it from overwriting flat
  // faces that have not been saved.
  _flat_captured = true;
}

// ---- skins file ----

void ThemeManager::load_skins() {
  // Set ahead of the early return below, so a missing or broken file is not read again at each
  // default_skin call.
  _skins_read = true;
  _skins = Dict::object();
  _skin_order = {SKIN_CLASSIC};
  std::string path = skins_path.empty() ? Paths::content_path(SKINS_PATH) : skins_path;
  FileReadResult file = FileIO::read(path);
  Dict root;
  if (!file.ok || !parse_dict(file.data, root) || !root.is_object()) return;
  Dict skins = dict_obj(root, "skins");
  // Ids are lower-case and never the two built-in looks.
  for (auto it = skins.begin(); it != skins.end(); ++it)
    if (it.key() != SKIN_CLASSIC && it.key() != SKIN_AUTO && it.value().is_object()) _skins[it.key()] = it.value();
  // Listed ids come first, unknown ones and repeats are dropped, and the loop after this adds the
  // skins the list forgot. With skins a, b and c and the order b, a, b, x the result is classic,
  // b, a, c.
  for (const auto& id : dict_str_list(root, "order"))
    if (_skins.contains(id) && std::find(_skin_order.begin(), _skin_order.end(), id) == _skin_order.end())
      _skin_order.push_back(id);
  for (auto it = _skins.begin(); it != _skins.end(); ++it)
    if (std::find(_skin_order.begin(), _skin_order.end(), it.key()) == _skin_order.end())
      _skin_order.push_back(it.key());
  // "auto" goes in second place, right after "classic", which is always the first entry here, so
  // begin() + 1 is valid.
  _skin_order.insert(_skin_order.begin() + 1, SKIN_AUTO);
  std::string def = dict_str(root, "default", SKIN_CLASSIC);
  // Checked against the finished order list, so "classic" and "auto" are accepted as defaults too.
  // This has to follow the insertion above.
  _default_skin = std::find(_skin_order.begin(), _skin_order.end(), def) != _skin_order.end() ? def : SKIN_CLASSIC;
  std::string base = dict_str(root, "base", SKIN_CLASSIC);
  // The base must be a skin from the file, otherwise it is "classic". "auto" is not a key of
  // _skins, so resolving "auto" can never lead back to itself.
  _base_skin = _skins.contains(base) ? base : SKIN_CLASSIC;
}

std::string ThemeManager::default_skin() {
  // Lets the settings ask for the default before start() has read the file.
  if (!_skins_read) load_skins();
  return _default_skin;
}

// Resolves the chosen skin to one that can be looked up and never returns "auto". With "auto"
// chosen and a match faction "north", it gives "faction_north" if the file has that skin, else the
// base skin. A chosen id the file does not know becomes "classic".
std::string ThemeManager::current_skin() const {
  std::string s = _settings ? _settings->ui_skin() : _default_skin;
  if (s == SKIN_AUTO) {
    std::string faction_skin = FACTION_SKIN_PREFIX + _match_faction;
    if (!_match_faction.empty() && _skins.contains(faction_skin)) return faction_skin;
    return _base_skin;
  }
  return _skins.contains(s) ? s : SKIN_CLASSIC;
}

void ThemeManager::follow_match_faction(bool in_menu) {
  std::string f;
  // Trimmed and lowered because the value is joined to the prefix and looked up as an exact key.
  // In the menu it stays empty, which sends "auto" back to the base skin.
  if (!in_menu && _faction_source) f = text::lower(text::trim(_faction_source->local_faction()));
  if (f == _match_faction) return;
  _match_faction = f;
  // A new faction changes the look only under "auto". The news goes through the settings, so that
  // listeners other than this manager can hear it as well.
  if (_settings && _settings->ui_skin() == SKIN_AUTO) _settings->announce_skin_change(SKIN_AUTO);
}

std::shared_ptr<const QImage> ThemeManager::skin_texture(const std::string& packaged_path) {
  // One cache for all managers, kept for the life of the process and keyed by the trimmed path. An
  // image replaced on disk under the same path is not read again once it has loaded.
  static std::map<std::string, std::shared_ptr<const QImage>> cache;
  std::string p = text::trim(packaged_path);
  if (p.empty()) return nullptr;
  auto it = cache.find(p);
  if (it != cache.end()) return it->second;
  std::string abs = (!p.empty() && p[0] == '/') ? p : Paths::content_path(p);
  QImage img(QString::fromStdString(abs));
  std::shared_ptr<const QImage> tex = img.isNull() ? nullptr : std::make_shared<const QImage>(img);
  if (tex) cache[p] = tex;  // a missing image may be added later (admin panel)
  return tex;
}

// Gives an empty Dict when the skin, the piece or its record is absent or of the wrong kind;
// callers test it with is_object(). "classic" has no entry in _skins, so it always ends here
// without a record.
Dict ThemeManager::piece_record(const std::string& piece, const std::string& skin) const {
  if (!_skins.contains(skin)) return Dict();
  Dict pieces = dict_obj(_skins[skin], "pieces");
  return pieces.contains(piece) && pieces[piece].is_object() ? pieces[piece] : Dict();
}

// Builds the box for one piece, taking the current skin when none is named. Null means "use the
// flat face" and results from a missing record, a missing image, or slices or content that are
// present but malformed. Left-out slices or content count as zeros.
std::shared_ptr<SkinStyleBox> ThemeManager::skin_style(const std::string& piece, const std::string& skin_in,
                                                       bool window) const {
  std::string skin = skin_in.empty() ? current_skin() : skin_in;
  Dict rec = piece_record(piece, skin);
  if (!rec.is_object()) return nullptr;
  auto tex = skin_texture(dict_str(rec, "path"));
  if (!tex) return nullptr;
  std::array<double, 4> slices{0, 0, 0, 0}, content{0, 0, 0, 0};
  if (rec.contains("slices")) {
    auto s = four(rec["slices"]);
    if (!s) return nullptr;
    slices = *s;
  }
  if (rec.contains("content")) {
    auto c = four(rec["content"]);
    if (!c) return nullptr;
    content = *c;
  }
  double scale = dict_double(rec, "draw_scale", 0.5);
  double k = 1.0;
  std::array<double, 2> size{0, 0};
  if (rec.contains("size"))
    if (auto sz = two(rec["size"])) size = *sz;
  bool size_usable = size[0] > 0;
  if (size_usable) {
    // Slices are given in units of the declared size, while the texture may be larger. With a
    // declared width of 128 and an image 256 wide, k is 2: a slice of 20 becomes 40 and a scale of
    // 0.5 becomes 0.25, so the border still draws 10 wide. Only the width is compared.
    k = tex->width() / size[0];
    if (std::abs(k - 1.0) > 0.00001) {
      for (double& v : slices) v *= k;
      scale /= k;
    }
  }
  double centre = dict_double(rec, "center_alpha", 1.0);
  // Windows get a denser middle. A centre of 0.8 is raised to 0.94, while an explicit
  // window_center_alpha is taken as written, even if it is lower.
  if (window)
    centre = rec.contains("window_center_alpha") ? dict_double(rec, "window_center_alpha", centre)
                                                 : std::max(centre, WINDOW_CENTER_ALPHA);
  auto style = SkinStyleBox::make(tex, slices, content, scale, centre);
  if (dict_bool(rec, "fit_height", false)) style->fit_height = true;
  Dict fill = rec.contains("fill") ? rec["fill"] : Dict();
  auto inset = rec.contains("fill_inset") ? four(rec["fill_inset"]) : std::nullopt;
  // The fill needs both three numeric channels and a valid inset; with either missing the box is
  // still returned, just without this fill. Channels come as 0 to 255 and are divided down to 0 to
  // 1.
  if (fill.is_array() && fill.size() >= 3 && fill[0].is_number() && fill[1].is_number() && fill[2].is_number() &&
      inset) {
    style->fill = QColor::fromRgbF(float(fill[0].get<double>() / 255.0), float(fill[1].get<double>() / 255.0),
                                   float(fill[2].get<double>() / 255.0), 1.0f);
    double ik = size_usable ? k : 1.0;
    style->fill_inset = {(*inset)[0] * ik, (*inset)[1] * ik, (*inset)[2] * ik, (*inset)[3] * ik};
  }
  return style;
}

std::shared_ptr<SkinStyleBox> ThemeManager::skin_glass_style() const {
  auto s = skin_style("panel");
  if (s) s->set_margin_all(0);
  return s;
}

// ---- dressing ----

void ThemeManager::skin_panel(ThemedPanel* control, const std::string& piece) {
  if (!control) return;
  bool known = false;
  for (const auto& e : _skinned_panels)
    if (e.panel == control) known = true;
  // Records the panel's own style before any skin touches it, since that is what gets put back
  // later. Only the first registration is stored; a repeated call dresses the panel again with the
  // piece recorded then.
  if (!known) _skinned_panels.push_back({control, piece, control->style_override(), control->material() != nullptr});
  for (const auto& e : _skinned_panels)
    if (e.panel == control) apply_panel_skin(control, e.piece);
}

void ThemeManager::apply_panel_skin(ThemedPanel* panel, const std::string& piece) {
  for (auto& e : _skinned_panels) {
    if (e.panel != panel) continue;
    // Only the piece called "panel" takes the denser window centre.
    auto style = skin_style(piece, "", piece == "panel");
    if (style) {
      panel->set_style_override(style);
      // The panel paints its material after its style, so a material left in place would cover the
      // skin.
      panel->set_material(nullptr);
    } else {
      if (e.own_style)
        panel->set_style_override(e.own_style);
      else
        panel->remove_style_override();
      // The material it had is its own to restore (glass panels re-make theirs).
    }
    return;
  }
}

void ThemeManager::apply_skin_variations() {
  if (!_theme || !_flat_captured) return;
  bool skinned = current_skin() != SKIN_CLASSIC;
  // A skin counts as having accent art if its normal accent piece can be built. That one test
  // picks the piece set, font and hover colours of the primary button.
  bool accent = skinned && skin_style("accent_normal") != nullptr;
  const QColor tint_ghost = rgba(0.82, 0.82, 0.82, 1.0), tint_disabled = rgba(0.55, 0.55, 0.55, 0.8);
  for (const auto& v : SKIN_VARIATIONS) {
    bool primary = v == "PrimaryButton";
    struct Piece {
      std::string name;
      std::optional<QColor> tint;
    };
    std::map<std::string, Piece> pieces;
    // Ghost buttons and disabled states reuse button_normal and are told apart by tint. A primary
    // button in a skin without accent art rests on the hover piece, so it still differs from a
    // ghost button.
    if (!primary)
      pieces = {{"normal", {"button_normal", tint_ghost}}, {"hover", {"button_hover", {}}},
                {"pressed", {"button_pressed", {}}}, {"disabled", {"button_normal", tint_disabled}}};
    else if (accent)
      pieces = {{"normal", {"accent_normal", {}}}, {"hover", {"accent_hover", {}}},
                {"pressed", {"accent_pressed", {}}}, {"disabled", {"button_normal", tint_disabled}}};
    else
      pieces = {{"normal", {"button_hover", {}}}, {"hover", {"button_hover", {}}},
                {"pressed", {"button_pressed", {}}}, {"disabled", {"button_normal", tint_disabled}}};
    const FlatVariation& flat = _flat_variations[v];
    for (const char* state : STATES) {
      auto put_flat = [&] {
        if (flat.styles.count(state) && flat.styles.at(state)) _theme->set_style(v, state, flat.styles.at(state));
      };
      if (!skinned) {
        put_flat();
        continue;
      }
      if (std::string(state) == "focus") {
        // Skins bring no focus face: the flat ring shows where Tab went.
        _theme->set_style(v, state, focus_ring_for(flat));
        continue;
      }
      // Focus was dealt with above, so state is one of the four keys set up for this variation.
      // operator[] would quietly add an empty Piece for any other.
      const Piece& pc = pieces[state];
      auto style = skin_style(pc.name);
      // A skin may lack single pieces: only the state concerned falls back to its flat face.
      if (!style) {
        put_flat();
        continue;
      }
      if (text::starts_with(pc.name, "accent_")) {
        // Raises the side margins to at least 30 and keeps wider ones: 12 becomes 30, 36 stays 36.
        style->content_margins.setLeft(std::max<double>(ACCENT_TEXT_INSET, style->content_margins.left()));
        style->content_margins.setRight(std::max<double>(ACCENT_TEXT_INSET, style->content_margins.right()));
      }
      if (pc.tint) style->tint = *pc.tint;
      _theme->set_style(v, state, style);
    }
    // Zero takes the outline away again for the classic look. The accent branch below raises it to
    // 6, so this line has to come first.
    _theme->set_constant(v, "outline_size", skinned ? 4 : 0);
    _theme->set_color(v, "font_outline_color", rgba(0, 0, 0, 0.85));
    if (primary) {
      if (!skinned) {
        _theme->set_font(v, "font", flat.font);
      } else if (!accent) {
        _theme->set_font(v, "font", _fonts.display);
      } else {
        // Made on first use and kept, so later skin changes reuse the same font.
        if (!_font_button_bold) _font_button_bold = UITokens::make_body_font(false, 680);
        _theme->set_font(v, "font", _font_button_bold);
        _theme->set_constant(v, "outline_size", 6);
      }
    }
    if (skinned) {
      _theme->set_color(v, "font_color", UITokens::TEXT_PRIMARY);
      _theme->set_color(v, "font_hover_color", UITokens::GOLD_HOVER);
      _theme->set_color(v, "font_pressed_color", UITokens::TEXT_PRIMARY);
      _theme->set_color(v, "font_hover_pressed_color", UITokens::GOLD_HOVER);
    } else {
      for (const auto& [name, c] : flat.colors) _theme->set_color(v, name, c);
    }
    // Comes after the general skin colours because it replaces two of them, the hover ones, for
    // accent faces.
    if (primary && accent) {
      _theme->set_color(v, "font_hover_color", rgba(1.0, 0.98, 0.92, 1.0));
      _theme->set_color(v, "font_hover_pressed_color", rgba(1.0, 0.98, 0.92, 1.0));
    }
  }
  auto glass = skinned ? skin_glass_style() : nullptr;
  _theme->set_style("GlassPanel", "panel", glass ? PanelStylePtr(glass) : _flat_glass);
}

void ThemeManager::apply_skin_buttons() {
  if (!_theme) return;
  bool skinned = current_skin() != SKIN_CLASSIC;
  _theme->set_color("Button", "font_pressed_color", UITokens::GOLD_HOVER);
  _theme->set_color("Button", "font_hover_pressed_color", UITokens::GOLD_HOVER);
  _theme->set_constant("Button", "outline_size", skinned ? 3 : 0);
  _theme->set_color("Button", "font_outline_color", rgba(0, 0, 0, 0.8));
  for (const auto& [state, piece] : SKIN_BUTTON_STATES) {
    auto style = skinned ? skin_style(piece) : nullptr;
    if (style) {
      // The disabled state uses the same piece as the normal one, so the tint is what sets them
      // apart.
      if (state == "disabled") style->tint = rgba(0.55, 0.55, 0.55, 0.8);
      _theme->set_style("Button", state, style);
    } else {
      _theme->set_style("Button", state, _flat_buttons[state]);
    }
  }
  // SKIN_BUTTON_STATES has no focus entry, so the ring is set here under each skin. The count test
  // keeps operator[] from adding an empty entry.
  _theme->set_style("Button", "focus", _flat_buttons.count("focus") && _flat_buttons["focus"] ? _flat_buttons["focus"]
                                                                                            : ThemeFaces::_focus_ring());
}

PanelStylePtr ThemeManager::focus_ring_for(const FlatVariation& flat) {
  auto it = flat.styles.find("focus");
  if (it != flat.styles.end() && it->second) return it->second;
  return ThemeFaces::_focus_ring();
}

void ThemeManager::apply_skin() {
  apply_skin_variations();
  apply_skin_buttons();
  // Panels are held by QPointer, so destroyed ones read null and are dropped. The shortened list
  // is stored before dressing because apply_panel_skin looks each panel up in it, while the loop
  // itself runs over the separate copy.
  std::vector<PanelEntry> alive;
  for (auto& e : _skinned_panels)
    if (e.panel) alive.push_back(e);
  _skinned_panels = alive;
  for (auto& e : alive) apply_panel_skin(e.panel, e.piece);
  if (_juice) _juice->refresh_all_sheens();
  if (_style) _style->repolish_all();
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    for (QWidget* w : app->allWidgets()) w->update();
}

std::optional<ThemeManager::BarStyles> ThemeManager::bar_styles(double height, const QColor& color) const {
  std::string skin = current_skin();
  Dict rec = piece_record("gauge", skin);
  auto frame = skin_style("gauge");
  auto slot = rec.is_object() && rec.contains("slot") ? four(rec["slot"]) : std::nullopt;
  auto size = rec.is_object() && rec.contains("size") ? two(rec["size"]) : std::nullopt;
  // Frame, slot and a positive declared height are all needed; without one of them the bar keeps
  // its own look. The height test also protects the division below.
  if (!frame || !slot || !size || (*size)[1] <= 0) return std::nullopt;
  // Scales the slot to the drawn bar: with a declared height of 40 and a bar of 20, k is 0.5 and a
  // slot inset of 8 becomes 4.
  double k = height / (*size)[1];
  frame->set_margin_all(0);
  BarStyles out;
  out.background = frame;
  out.fill = SkinFillBox::make(color, {(*slot)[0] * k, (*slot)[1] * k, (*slot)[2] * k, (*slot)[3] * k});
  return out;
}

void ThemeManager::skin_bar(QProgressBar* bar, const QColor& color, double height) {
  if (!bar) return;
  if (!_bars.count(bar)) {
    // The bar's own styles and minimum height are saved once, before the first dressing changes
    // them. Colour and height also stay as given in that first call.
    _bars[bar] = {StyleOverrides::get(bar, "background"), StyleOverrides::get(bar, "fill"), color, height,
                  bar->minimumHeight()};
    // The map is keyed by raw pointer, so the entry has to go with the bar. At this point the
    // address serves only as a key.
    connect(bar, &QObject::destroyed, this, [this, bar] { _bars.erase(bar); });
    if (_settings)
      connect(_settings, &DisplaySettings::ui_skin_changed, bar, [this, bar] { apply_bar_skin(bar); });
  }
  apply_bar_skin(bar);
}

void ThemeManager::apply_bar_skin(QProgressBar* bar) {
  auto it = _bars.find(bar);
  if (it == _bars.end()) return;
  const BarEntry& e = it->second;
  // Without a requested height the bar uses its own minimum, but no less than 18: a minimum of 0
  // gives 18, one of 24 gives 24.
  double h = e.height > 0 ? e.height : std::max(18, e.own_min_height);
  auto styles = bar_styles(h, e.color);
  if (!styles) {
    bar->setMinimumHeight(e.own_min_height);
    if (e.own_background) StyleOverrides::set(bar, "background", e.own_background);
    else StyleOverrides::clear(bar, "background");
    if (e.own_fill) StyleOverrides::set(bar, "fill", e.own_fill);
    else StyleOverrides::clear(bar, "fill");
    return;
  }
  bar->setMinimumHeight(int(h));
  StyleOverrides::set(bar, "background", styles->background);
  StyleOverrides::set(bar, "fill", styles->fill);
}
