/*
 * Fills one GameTheme through a series of helpers, each writing the entries of a family of
 * controls under a kind and a name. The fonts are made first, since most helpers read them. Faces
 * come from the ThemeFaces and UITokens factories or are small FlatStyles built here, and close
 * states are made by cloning one face and altering the copy. The button faces also go back to the
 * caller through a map. The named variations come last, each declared over its base type before
 * its own entries are set.
 */
#include "screens/theme/root_theme.h"

#include "screens/theme/obsidian_icons.h"
#include "screens/theme/theme_faces.h"
#include "screens/theme/ui_tokens.h"

namespace {
using T = UITokens;
using F = ThemeFaces;

QColor rgba(double r, double g, double b, double a = 1.0) {
  return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
// Takes the colour by value, so a shared token passed in keeps its own alpha.
QColor alpha(QColor c, double a) {
  c.setAlphaF(float(a));
  return c;
}
// Alpha 0: stands for no fill or no border in the face calls below.
const QColor CLEAR(0, 0, 0, 0);

// With the centre off and a single border side 1 px wide, the face shows as one thin line: the
// left side for a vertical line, the top for a horizontal one.
std::shared_ptr<FlatStyle> line(const QColor& c, bool vertical) {
  auto s = std::make_shared<FlatStyle>();
  s->bg_color = CLEAR;
  s->draw_center = false;
  s->border_color = c;
  if (vertical)
    s->border_left = 1;
  else
    s->border_top = 1;
  return s;
}

// The names in one call must differ: the map keeps a single colour for a repeated name, without a
// warning.
void text_colors(GameTheme& t, const std::string& kind, const std::map<std::string, QColor>& colors) {
  for (const auto& [name, c] : colors) t.set_color(kind, name, c);
}

// The first two faces are separate objects built from the same numbers, so a change meant for both
// kinds has to be made twice.
void panels(GameTheme& t) {
  t.set_style("Panel", "panel", F::_obsidian_panel(0.88, 12, 12, 16, 18));
  t.set_style("PanelContainer", "panel", F::_obsidian_panel(0.88, 12, 12, 16, 18));
  t.set_style("HSeparator", "separator", line(rgba(1.0, 0.9, 0.75, 0.16), false));
  t.set_style("VSeparator", "separator", line(rgba(1.0, 0.9, 0.75, 0.16), true));
}

// Adds five entries to flat: the four states of the loop and "focus". An entry already there under
// one of these names is replaced, and others are left alone.
void buttons(GameTheme& t, const RootTheme::Fonts& f, std::map<std::string, PanelStylePtr>& flat) {
  for (const char* state : {"normal", "hover", "pressed", "disabled"}) {
    // The state string picks the plate and is also the theme's name for it, so a new state must be
    // known to both sides.
    auto s = F::_plate(state, T::SPACE_SM + 2, T::SPACE_MD);
    t.set_style("Button", state, s);
    flat[state] = s;
  }
  flat["focus"] = F::_focus_ring();
  t.set_style("Button", "focus", flat["focus"]);
  text_colors(t, "Button",
              {{"font_color", T::TEXT_PRIMARY},
               {"font_hover_color", T::GOLD_HOVER},
               {"font_pressed_color", T::GOLD_HOVER},
               {"font_disabled_color", T::TEXT_DISABLED},
               {"font_focus_color", T::TEXT_PRIMARY}});
  t.set_font_size("Button", "font_size", T::FONT_BUTTON);
  t.set_font("Button", "font", f.button);
}

// The shadow needs all three entries: the colour at 65 % black and an offset of 1 on each axis.
void labels(GameTheme& t, const RootTheme::Fonts& f) {
  t.set_font_size("Label", "font_size", T::FONT_BODY);
  t.set_color("Label", "font_color", T::TEXT_PRIMARY);
  t.set_color("Label", "font_shadow_color", rgba(0, 0, 0, 0.65));
  t.set_constant("Label", "shadow_offset_x", 1);
  t.set_constant("Label", "shadow_offset_y", 1);
  t.set_font("Label", "font", f.body);
}

void line_edits(GameTheme& t, const RootTheme::Fonts& f) {
  auto normal = F::_field(rgba(0.03, 0.026, 0.032, 0.8), T::BORDER_SUBTLE, 10, 10);
  t.set_style("LineEdit", "normal", normal);
  // clone() returns the base pointer type, so a cast is needed to reach the border and shadow
  // fields. It is unchecked and holds only while the face is a FlatStyle whose clone() gives a
  // FlatStyle again. Altering the clone leaves the normal face as it was.
  auto focus = std::static_pointer_cast<FlatStyle>(normal->clone());
  focus->border_color = alpha(T::GOLD_HOVER, 0.85);
  focus->shadow_color = alpha(T::GOLD, 0.16);
  focus->shadow_size = 6;
  t.set_style("LineEdit", "focus", focus);
  // Cloned from normal and not from focus, so the gold border and the shadow set above do not
  // carry over.
  auto read_only = std::static_pointer_cast<FlatStyle>(normal->clone());
  read_only->bg_color = rgba(0.05, 0.045, 0.05, 0.55);
  t.set_style("LineEdit", "read_only", read_only);
  text_colors(t, "LineEdit",
              {{"font_color", T::TEXT_PRIMARY},
               {"font_uneditable_color", T::TEXT_MUTED},
               {"font_placeholder_color", alpha(T::TEXT_MUTED, 0.75)},
               {"caret_color", T::GOLD_HOVER},
               {"selection_color", alpha(T::GOLD, 0.35)}});
  t.set_font_size("LineEdit", "font_size", 15);
  t.set_font("LineEdit", "font", f.body);
  // Disabled spin buttons look the same as resting ones, and in the next loop pressed ones look
  // the same as hovered ones. Each name still gets a face object of its own.
  for (const char* n : {"up_background", "down_background", "up_background_disabled", "down_background_disabled"})
    t.set_style("SpinBox", n, F::_field(rgba(1.0, 0.9, 0.75, 0.05), CLEAR, 6, 2));
  for (const char* n : {"up_background_hovered", "down_background_hovered", "up_background_pressed",
                        "down_background_pressed"})
    t.set_style("SpinBox", n, F::_field(rgba(1.0, 0.85, 0.5, 0.14), CLEAR, 6, 2));
  // A plain PanelStyle draws nothing, so no separator lines show between the field and its
  // buttons.
  for (const char* n : {"field_and_buttons_separator", "up_down_buttons_separator"})
    t.set_style("SpinBox", n, std::make_shared<PanelStyle>());
}

void option_buttons(GameTheme& t, const RootTheme::Fonts& f) {
  t.set_style("PopupMenu", "panel", F::_obsidian_panel(0.97, 8, 8, 12, 14));
  t.set_style("PopupMenu", "hover", F::_field(rgba(0.94, 0.78, 0.48, 0.13), rgba(0.94, 0.78, 0.48, 0.38), 8, 8));
  t.set_style("PopupMenu", "separator_hover",
              F::_field(rgba(0.94, 0.78, 0.48, 0.13), rgba(0.94, 0.78, 0.48, 0.38), 8, 8));
  t.set_style("PopupMenu", "separator", line(rgba(1.0, 0.9, 0.75, 0.14), false));
  text_colors(t, "PopupMenu",
              {{"font_color", T::TEXT_PRIMARY},
               {"font_hover_color", T::GOLD_HOVER},
               {"font_accelerator_color", T::TEXT_MUTED},
               {"font_disabled_color", T::TEXT_DISABLED}});
  t.set_font_size("PopupMenu", "font_size", 15);
  t.set_constant("PopupMenu", "v_separation", 6);
  t.set_font("PopupMenu", "font", f.body);
  // OptionButton receives only text colours, a size and a font here. Its face is not set in this
  // function.
  text_colors(t, "OptionButton",
              {{"font_color", T::TEXT_PRIMARY}, {"font_hover_color", T::GOLD_HOVER}, {"font_pressed_color", T::GOLD_HOVER}});
  t.set_font_size("OptionButton", "font_size", T::FONT_BODY);
  // Falls back to the body font when the button font is unset.
  t.set_font("OptionButton", "font", f.button ? f.button : f.body);
}

void checks(GameTheme& t, const RootTheme::Fonts& f) {
  // The six faces of both kinds are empty, focus included, so the icon and the text colour alone
  // tell the states apart.
  for (const char* kind : {"CheckBox", "CheckButton"}) {
    text_colors(t, kind,
                {{"font_color", T::TEXT_PRIMARY},
                 {"font_hover_color", T::GOLD_HOVER},
                 {"font_pressed_color", T::TEXT_PRIMARY},
                 {"font_hover_pressed_color", T::GOLD_HOVER},
                 {"font_disabled_color", T::TEXT_DISABLED}});
    for (const char* n : {"normal", "hover", "pressed", "hover_pressed", "disabled", "focus"})
      t.set_style(kind, n, std::make_shared<PanelStyle>());
    t.set_constant(kind, "h_separation", 10);
    t.set_font_size(kind, "font_size", 15);
    t.set_font(kind, "font", f.body);
  }
  // The first argument is on or off, the second picks the radio shape. The icon names must agree
  // with that pair: "radio_unchecked" goes with (false, true).
  t.set_icon("CheckBox", "checked", ObsidianIcons::check(true, false));
  t.set_icon("CheckBox", "unchecked", ObsidianIcons::check(false, false));
  t.set_icon("CheckBox", "checked_disabled", ObsidianIcons::check(true, false, "disabled"));
  t.set_icon("CheckBox", "unchecked_disabled", ObsidianIcons::check(false, false, "disabled"));
  t.set_icon("CheckBox", "radio_checked", ObsidianIcons::check(true, true));
  t.set_icon("CheckBox", "radio_unchecked", ObsidianIcons::check(false, true));
  t.set_icon("CheckBox", "radio_checked_disabled", ObsidianIcons::check(true, true, "disabled"));
  t.set_icon("CheckBox", "radio_unchecked_disabled", ObsidianIcons::check(false, true, "disabled"));
  for (bool on : {true, false})
    for (bool mirrored : {false, true}) {
      // The suffixes are joined in a fixed order, mirrored before disabled, as in
      // "checked_mirrored_disabled". The two loops set eight icons in all.
      std::string n = std::string(on ? "checked" : "unchecked") + (mirrored ? "_mirrored" : "");
      t.set_icon("CheckButton", n, ObsidianIcons::toggle(on, mirrored));
      t.set_icon("CheckButton", n + "_disabled", ObsidianIcons::toggle(on, mirrored, "disabled"));
    }
  // The margins of 2 above and below give the bar a thickness of 4, as the face has no content to
  // hold it open.
  auto track = F::_field(rgba(1.0, 0.9, 0.75, 0.14), CLEAR, 3, 0);
  track->content_margins.setTop(2);
  track->content_margins.setBottom(2);
  t.set_style("HSlider", "slider", track);
  // The vertical bar needs its thickness across, so the clone has the 2 px margins at left and
  // right and none above or below. Without the clone, the horizontal slider's face would change
  // too.
  auto vtrack = std::static_pointer_cast<FlatStyle>(track->clone());
  vtrack->set_margins(2, 0, 2, 0);
  t.set_style("VSlider", "slider", vtrack);
  for (const char* kind : {"HSlider", "VSlider"}) {
    auto fill = F::_field(alpha(T::GOLD, 0.9), CLEAR, 3, 0);
    fill->content_margins.setTop(2);
    fill->content_margins.setBottom(2);
    t.set_style(kind, "grabber_area", fill);
    // The highlight differs from the fill in colour only, so the bar keeps its shape and margins
    // when it lights up.
    auto hl = std::static_pointer_cast<FlatStyle>(fill->clone());
    hl->bg_color = T::GOLD_HOVER;
    t.set_style(kind, "grabber_area_highlight", hl);
    // The grabber images come from the icon cache, so both slider kinds share the same three
    // pictures.
    t.set_icon(kind, "grabber", ObsidianIcons::grabber());
    t.set_icon(kind, "grabber_highlight", ObsidianIcons::grabber("hover"));
    t.set_icon(kind, "grabber_disabled", ObsidianIcons::grabber("disabled"));
  }
}

void tabs(GameTheme& t, const RootTheme::Fonts& f) {
  for (const char* kind : {"TabBar", "TabContainer"}) {
    // Makes a new face at each call, so the selected tab's line can be changed without touching
    // the unselected one. The margins are alike in all four states, which keeps a tab's text in
    // place when its line grows from 1 to 2 px.
    auto base = [] {
      auto s = std::make_shared<FlatStyle>();
      s->draw_center = false;
      s->bg_color = CLEAR;
      s->set_margins(16, 9, 16, 9);
      return s;
    };
    auto unselected = base();
    unselected->border_bottom = 1;
    unselected->border_color = rgba(1.0, 0.92, 0.78, 0.18);
    auto hovered = std::static_pointer_cast<FlatStyle>(unselected->clone());
    hovered->border_color = rgba(1.0, 0.86, 0.55, 0.5);
    auto selected = base();
    selected->border_bottom = 2;
    // Alpha 1.0 makes the selected line opaque whatever alpha the token has. The other states use
    // faint lines: 0.18 at rest, 0.5 hovered and 0.07 disabled.
    selected->border_color = alpha(T::GOLD_HOVER, 1.0);
    auto disabled = std::static_pointer_cast<FlatStyle>(unselected->clone());
    disabled->border_color = rgba(1.0, 0.92, 0.78, 0.07);
    t.set_style(kind, "tab_unselected", unselected);
    t.set_style(kind, "tab_hovered", hovered);
    t.set_style(kind, "tab_selected", selected);
    t.set_style(kind, "tab_disabled", disabled);
    t.set_style(kind, "tab_focus", std::make_shared<PanelStyle>());
    auto bg = std::make_shared<FlatStyle>();
    bg->draw_center = false;
    t.set_style(kind, "tabbar_background", bg);
    text_colors(t, kind,
                {{"font_unselected_color", T::TEXT_MUTED},
                 {"font_selected_color", RootTheme::TITLE_COLOR},
                 {"font_hovered_color", T::TEXT_PRIMARY},
                 {"font_disabled_color", T::TEXT_DISABLED}});
    t.set_font_size(kind, "font_size", 15);
    t.set_constant(kind, "h_separation", 6);
    t.set_font(kind, "font", f.tab);
  }
  // Outside the loop because only the container gets a panel for its pages; a bare TabBar has
  // none.
  t.set_style("TabContainer", "panel", F::_obsidian_panel(0.7, 12, 12, 12, 0));
}

// The highlighted and pressed grabbers look the same, and so do the track with and without focus.
// A change to one look of a pair must be repeated in the other to keep them alike.
void scrolls(GameTheme& t) {
  for (const char* kind : {"VScrollBar", "HScrollBar"}) {
    t.set_style(kind, "grabber", T::make_flat(rgba(1.0, 0.88, 0.62, 0.38), CLEAR, T::RADIUS_PILL, 0, 0));
    t.set_style(kind, "grabber_highlight", T::make_flat(alpha(T::GOLD, 0.85), CLEAR, T::RADIUS_PILL, 0, 0));
    t.set_style(kind, "grabber_pressed", T::make_flat(alpha(T::GOLD, 0.85), CLEAR, T::RADIUS_PILL, 0, 0));
    t.set_style(kind, "scroll", T::make_flat(rgba(1.0, 0.92, 0.78, 0.06), CLEAR, T::RADIUS_PILL, 0, 3));
    t.set_style(kind, "scroll_focus", T::make_flat(rgba(1.0, 0.92, 0.78, 0.06), CLEAR, T::RADIUS_PILL, 0, 3));
  }
}

void lists(GameTheme& t, const RootTheme::Fonts& f) {
  for (const char* kind : {"ItemList", "Tree"}) {
    t.set_style(kind, "panel", F::_field(rgba(0.03, 0.026, 0.032, 0.7), T::BORDER_SUBTLE, 12, 8));
    t.set_style(kind, "focus", std::make_shared<PanelStyle>());
    // Selection looks the same with or without focus and hover, so moving the pointer over a
    // selected row does not alter its face.
    for (const char* n : {"selected", "selected_focus", "hovered_selected", "hovered_selected_focus"})
      t.set_style(kind, n, F::_field(rgba(0.94, 0.76, 0.42, 0.16), rgba(0.94, 0.78, 0.48, 0.4), 8, 4));
    t.set_style(kind, "hovered", F::_field(rgba(1.0, 0.9, 0.75, 0.06), CLEAR, 8, 4));
    // The cursor is a frame with a clear centre, so the row's own face shows through it. Its
    // unfocused form is empty, and the frame goes away when the list loses focus.
    t.set_style(kind, "cursor", F::_field(CLEAR, rgba(0.94, 0.78, 0.48, 0.3), 8, 4));
    t.set_style(kind, "cursor_unfocused", std::make_shared<PanelStyle>());
    text_colors(t, kind,
                {{"font_color", T::TEXT_SECONDARY},
                 {"font_hovered_color", T::TEXT_PRIMARY},
                 {"font_selected_color", T::GOLD_HOVER},
                 {"font_hovered_selected_color", T::GOLD_HOVER}});
    t.set_font_size(kind, "font_size", 15);
    t.set_font(kind, "font", f.body);
  }
  t.set_color("ItemList", "guide_color", rgba(1.0, 0.9, 0.75, 0.08));
  t.set_color("Tree", "guide_color", rgba(1.0, 0.9, 0.75, 0.1));
  t.set_color("Tree", "relationship_line_color", rgba(1.0, 0.9, 0.75, 0.14));
  t.set_color("Tree", "parent_hl_line_color", rgba(0.94, 0.78, 0.48, 0.3));
  t.set_color("Tree", "children_hl_line_color", rgba(0.94, 0.78, 0.48, 0.2));
  // Column titles exist only for Tree, so these faces are set outside the loop. The fill is
  // lighter on hover and darker when pressed, at the same 0.9 alpha.
  t.set_color("Tree", "title_button_color", T::TEXT_SECONDARY);
  t.set_style("Tree", "title_button_normal", F::_field(rgba(0.06, 0.05, 0.055, 0.9), CLEAR, 4, 4));
  t.set_style("Tree", "title_button_hover", F::_field(rgba(0.1, 0.085, 0.08, 0.9), CLEAR, 4, 4));
  t.set_style("Tree", "title_button_pressed", F::_field(rgba(0.03, 0.026, 0.03, 0.9), CLEAR, 4, 4));
}

void progress(GameTheme& t, const RootTheme::Fonts& f) {
  t.set_style("ProgressBar", "background", T::make_flat(rgba(0.03, 0.026, 0.032, 0.9), T::BORDER_SUBTLE, T::RADIUS_SM, 1, 2));
  // The fill's radius is one less than the background's, so its corners follow the inner side of
  // the rim.
  t.set_style("ProgressBar", "fill", T::make_flat(T::SUCCESS, CLEAR, T::RADIUS_SM - 1, 0, 1));
  t.set_color("ProgressBar", "font_color", T::TEXT_PRIMARY);
  t.set_font_size("ProgressBar", "font_size", T::FONT_CAPTION);
  // Tabular figures share one width, so the text does not shift sideways as the number counts up.
  t.set_font("ProgressBar", "font", f.body_tabular);
}

void tooltips(GameTheme& t, const RootTheme::Fonts& f) {
  t.set_style("TooltipPanel", "panel", F::_obsidian_panel(0.95, 12, 8, 10, 10));
  t.set_color("TooltipLabel", "font_color", T::TEXT_PRIMARY);
  t.set_font_size("TooltipLabel", "font_size", T::FONT_CAPTION + 1);
  t.set_font("TooltipLabel", "font", f.body);
}

void dialogs(GameTheme& t, const RootTheme::Fonts& f) {
  for (const char* kind : {"AcceptDialog", "ConfirmationDialog", "Window"})
    t.set_style(kind, "panel", F::_obsidian_panel(0.96, 18, 18, 16, 30));
  // The title entries are set under "Window" only; the two dialog kinds get a panel, a text colour
  // and a font of their own, but no title entries.
  t.set_color("Window", "title_color", RootTheme::CHAMPAGNE);
  t.set_font_size("Window", "title_font_size", T::FONT_TITLE + 6);
  t.set_font("Window", "title_font", f.display);
  for (const char* kind : {"AcceptDialog", "ConfirmationDialog"}) {
    t.set_color(kind, "font_color", T::TEXT_PRIMARY);
    t.set_font(kind, "font", f.body);
  }
}

// The names declared here must match the list in variations(), nine at present: four set one by
// one and five from the label table. A new variation has to be added in both places.
void apply_variations(GameTheme& t, const RootTheme::Fonts& f) {
  t.set_type_variation("GlassPanel", "PanelContainer");
  // Same panel as PanelContainer, except that the two arguments of 12 become 0.
  t.set_style("GlassPanel", "panel", F::_obsidian_panel(0.88, 0, 0, 16, 18));

  t.set_type_variation("PrimaryButton", "Button");
  for (const char* state : {"normal", "hover", "pressed", "disabled"})
    t.set_style("PrimaryButton", state, F::_gold_pill(state, T::SPACE_LG, 12));
  t.set_style("PrimaryButton", "focus", F::_focus_ring_pill());
  // The pill stays gold in these states, so the text keeps one dark ink throughout. The disabled
  // state has another pill and takes a pale, partly transparent colour instead.
  for (const char* n : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color",
                        "font_focus_color"})
    t.set_color("PrimaryButton", n, T::GOLD_INK);
  t.set_color("PrimaryButton", "font_disabled_color", rgba(0.82, 0.76, 0.64, 0.7));
  t.set_font_size("PrimaryButton", "font_size", T::FONT_BUTTON + 1);
  t.set_font("PrimaryButton", "font", f.primary);

  t.set_type_variation("GhostButton", "Button");
  t.set_style("GhostButton", "normal", F::_plate("normal", 12, 12, true));
  t.set_style("GhostButton", "hover", F::_plate("hover", 12, 12, true));
  t.set_style("GhostButton", "pressed", F::_plate("pressed", 12, 12));
  t.set_style("GhostButton", "disabled", F::_plate("disabled", 12, 12));
  t.set_style("GhostButton", "focus", F::_focus_ring());
  text_colors(t, "GhostButton",
              {{"font_color", T::TEXT_PRIMARY},
               {"font_hover_color", T::GOLD_HOVER},
               {"font_pressed_color", T::GOLD_HOVER},
               {"font_disabled_color", T::TEXT_DISABLED}});
  t.set_font_size("GhostButton", "font_size", 15);
  t.set_font("GhostButton", "font", f.button);

  t.set_type_variation("SelectedButton", "Button");
  // Normal and hover share one plate and one text colour, so a selected button does not react to
  // the pointer until it is pressed.
  t.set_style("SelectedButton", "normal", F::_selected_plate(12, 12));
  t.set_style("SelectedButton", "hover", F::_selected_plate(12, 12));
  t.set_style("SelectedButton", "pressed", F::_plate("pressed", 12, 12));
  t.set_style("SelectedButton", "disabled", F::_plate("disabled", 12, 12));
  t.set_style("SelectedButton", "focus", F::_focus_ring());
  for (const char* n : {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color",
                        "font_focus_color"})
    t.set_color("SelectedButton", n, T::GOLD_HOVER);
  t.set_color("SelectedButton", "font_disabled_color", T::TEXT_DISABLED);
  t.set_font_size("SelectedButton", "font_size", 15);
  t.set_font("SelectedButton", "font", f.button);

  // The font is held by reference, so a row is valid only while the Fonts it was built from lives.
  // That suits a table used within this call.
  struct LabelVariation {
    const char* name;
    QColor color;
    std::optional<QColor> shadow;
    int shadow_x, shadow_y, size;
    const std::optional<GameFont>& font;
  };
  // The offsets count only in rows that have a shadow colour. HeroTitle, at size 96, drops its
  // shadow 4 straight down, while DisplayTitle uses 1 on both axes.
  const LabelVariation labels[] = {
      {"DisplayTitle", RootTheme::TITLE_COLOR, rgba(0, 0, 0, 0.7), 1, 1, T::FONT_DISPLAY + 6, f.display},
      {"Caption", T::TEXT_MUTED, std::nullopt, 0, 0, T::FONT_CAPTION, f.caption},
      {"Eyebrow", T::GOLD_DIM, std::nullopt, 0, 0, T::FONT_CAPTION + 1, f.eyebrow},
      {"HeroTitle", RootTheme::TITLE_COLOR, rgba(0, 0, 0, 0.7), 0, 4, 96, f.hero},
      {"Numeral", T::TEXT_PRIMARY, std::nullopt, 0, 0, 40, f.numeral},
  };
  for (const auto& l : labels) {
    t.set_type_variation(l.name, "Label");
    t.set_color(l.name, "font_color", l.color);
    // Rows without a shadow write no shadow entry at all, rather than a clear colour or a zero
    // offset.
    if (l.shadow) {
      t.set_color(l.name, "font_shadow_color", *l.shadow);
      t.set_constant(l.name, "shadow_offset_x", l.shadow_x);
      t.set_constant(l.name, "shadow_offset_y", l.shadow_y);
    }
    t.set_font_size(l.name, "font_size", l.size);
    t.set_font(l.name, "font", l.font);
  }
}
}  // namespace

// Built at the first call and returned by reference, so callers share one list that lasts for the
// whole run.
const std::vector<std::string>& RootTheme::variations() {
  static const std::vector<std::string> names = {"GlassPanel", "PrimaryButton", "GhostButton",
                                                 "SelectedButton", "DisplayTitle", "Caption",
                                                 "Eyebrow",    "HeroTitle",     "Numeral"};
  return names;
}

// Eight of the eleven fonts come from the body factory and differ only in its arguments. Tabular
// figures are asked for in body_tabular alone.
RootTheme::Fonts RootTheme::make_fonts() {
  Fonts f;
  f.display = T::make_display_font(600);
  f.body = T::make_body_font(false);
  f.body_tabular = T::make_body_font(true);
  f.button = T::make_body_font(false, 650);
  f.primary = T::make_body_font(false, 800, 2);
  f.tab = T::make_body_font(false, 650, 1);
  f.caption = T::make_body_font(false, 600);
  f.eyebrow = T::make_body_font(false, 700, 3);
  f.hero = T::make_display_font(300);
  f.numeral = T::make_numeral_font(600);
  f.bold = T::make_body_font(false, 700);
  return f;
}

// Both parameters are outputs. Whatever f held is replaced before the helpers run, and
// flat_buttons is filled by buttons(). No two helpers write the same kind and name, so none
// overrides another's entry.
std::shared_ptr<GameTheme> RootTheme::build(Fonts& f, std::map<std::string, PanelStylePtr>& flat_buttons) {
  f = make_fonts();
  auto t = std::make_shared<GameTheme>();
  t->default_font = f.body;
  t->default_font_size = T::FONT_BODY;
  t->set_font("RichTextLabel", "bold_font", f.bold);
  t->set_color("RichTextLabel", "default_color", T::TEXT_PRIMARY);
  panels(*t);
  buttons(*t, f, flat_buttons);
  labels(*t, f);
  line_edits(*t, f);
  option_buttons(*t, f);
  checks(*t, f);
  tabs(*t, f);
  scrolls(*t);
  lists(*t, f);
  progress(*t, f);
  tooltips(*t, f);
  dialogs(*t, f);
  apply_variations(*t, f);
  return t;
}
