/*
 * Paints and measures the standard Qt controls from a shared theme, with Qt's Fusion style behind
 * it for whatever is not handled here. A widget is first turned into a kind name and its option
 * flags into a state name; the two together look up faces, colours and icons, and for buttons,
 * option buttons and progress bars a per-widget override is asked first. polish() puts fonts and
 * palettes on the widgets ahead of painting, while the draw methods read the theme afresh at paint
 * time. Sizing and drawing share the same sum of content margins and reserved overdraw, so a
 * change to one must be matched in the other. The interface scale and the generation counter are
 * the mutable state: a new scale reaches faces at the next paint, but fonts only when polish()
 * runs again.
 */
#include "screens/theme/themed_style.h"

#include <QFontMetricsF>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

#include "screens/theme/device_bands.h"
#include "screens/theme/game_theme.h"
#include "screens/theme/kept_face.h"
#include "screens/theme/sheen_sweep.h"
#include "screens/theme/text_shadow_effect.h"
#include "screens/theme/style_overrides.h"
#include "screens/theme/ui_effects.h"

namespace {
// The small open chevron of option buttons and spin boxes, pointing down or up.
void draw_chevron(QPainter* p, QPointF centre, bool up, double scale, const QColor& colour) {
  // The sign of dy alone flips the shape. At scale 1 a down chevron runs (-4,-2), (0,2), (4,-2)
  // about the centre; an up one runs (-4,2), (0,-2), (4,2).
  const double dx = 4.0 * scale, dy = (up ? -2.0 : 2.0) * scale;
  QPainterPath path;
  path.moveTo(centre + QPointF(-dx, -dy));
  path.lineTo(centre + QPointF(0, dy));
  path.lineTo(centre + QPointF(dx, -dy));
  p->setPen(QPen(colour, 1.6 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p->drawPath(path);
}

// A null widget, an unset property and an empty property all count as having no variation.
bool has_variation(const QWidget* w) {
  return w && !w->property(ThemedStyle::VARIATION_PROPERTY).toString().isEmpty();
}
}  // namespace

// Fusion is the base style, so elements that the overrides pass on are drawn the same way on every
// platform.
ThemedStyle::ThemedStyle(std::shared_ptr<const GameTheme> theme)
    : QProxyStyle(QStyleFactory::create("Fusion")), _theme(std::move(theme)) {}

// Works from the real class and ignores the variation, for callers that must know what the control
// is whatever it is called. A null widget counts as a plain panel, and spin boxes share the line
// edit's entry because they wear its field.
std::string ThemedStyle::base_kind_of(const QWidget* w) {
  if (!w) return "PanelContainer";
  if (qobject_cast<const QRadioButton*>(w)) return "CheckBox";
  if (qobject_cast<const QCheckBox*>(w)) return w->property(SWITCH_PROPERTY).toBool() ? "CheckButton" : "CheckBox";
  if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w)) return "Button";
  if (qobject_cast<const QComboBox*>(w)) return "OptionButton";
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) return "LineEdit";
  if (qobject_cast<const QProgressBar*>(w)) return "ProgressBar";
  if (auto* s = qobject_cast<const QSlider*>(w)) return s->orientation() == Qt::Horizontal ? "HSlider" : "VSlider";
  if (auto* s = qobject_cast<const QScrollBar*>(w))
    return s->orientation() == Qt::Horizontal ? "HScrollBar" : "VScrollBar";
  if (qobject_cast<const QTabBar*>(w)) return "TabBar";
  if (qobject_cast<const QTreeView*>(w)) return "Tree";
  if (qobject_cast<const QListView*>(w)) return "ItemList";
  // QTipLabel is private to Qt, so it can be recognised by class name but not by a cast. It
  // derives from QLabel and has to be tested before it, or tooltips would be taken for ordinary
  // labels.
  if (w->inherits("QTipLabel")) return "TooltipLabel";
  if (qobject_cast<const QLabel*>(w)) return "Label";
  return "PanelContainer";
}

// A variation replaces the class-based kind outright and is not checked against the theme here.
// Lookups made with it may therefore find nothing, which is why the callers handle a missing face
// or colour.
std::string ThemedStyle::kind_of(const QWidget* w) {
  if (has_variation(w)) return w->property(VARIATION_PROPERTY).toString().toStdString();
  return base_kind_of(w);
}

// The order is the priority: disabled wins over pressed, and pressed over hover. A checked button
// under the mouse is thus "pressed", and draw_button() looks at the mouse flag again to pick its
// caption colour.
std::string ThemedStyle::button_state(const QStyleOption* opt) {
  if (!(opt->state & State_Enabled)) return "disabled";
  if (opt->state & (State_Sunken | State_On)) return "pressed";
  if (opt->state & State_MouseOver) return "hover";
  return "normal";
}

// Caps each side separately, in unscaled units: an overdraw of 14 on the left and 6 on the right
// reserves 10 and 6. Callers multiply the result by the interface scale themselves.
QMarginsF ThemedStyle::reserved(const PanelStyle& s) {
  QMarginsF o = s.overdraw();
  auto cap = [](double v) { return std::min(v, MAX_RESERVED_OVERDRAW); };
  return QMarginsF(cap(o.left()), cap(o.top()), cap(o.right()), cap(o.bottom()));
}

// Draws nothing when the theme has no such face, and does not look at per-widget overrides;
// callers that honour those fetch the face themselves.
void ThemedStyle::draw_face(const std::string& kind, const std::string& name, QPainter* p, const QRectF& r) const {
  if (auto s = _theme->style(kind, name)) draw_scaled(*s, p, r, _ui_scale);
}

// A scale of 1 skips the transform, and zero or a negative scale is drawn as 1, which also keeps
// the division below from dividing by zero.
void ThemedStyle::draw_scaled(const PanelStyle& s, QPainter* p, const QRectF& r, double scale) {
  if (std::abs(scale - 1.0) < 1e-6 || scale <= 0) {
    s.draw(*p, r);
    return;
  }
  // The face is drawn in unscaled units, so its radii, borders, shadows and
  // texture borders all grow by the same factor as the text.
  p->save();
  // Dividing the rectangle undoes the painter's scaling, so the face still covers r. At scale 2, a
  // 200 by 80 rectangle at (20,10) is passed as 100 by 40 at (10,5) and lands where it was asked
  // for.
  p->scale(scale, scale);
  s.draw(*p, QRectF(r.topLeft() / scale, r.size() / scale));
  p->restore();
}

// Zero and negative scales become 1. The generation moves on only for a real change, so setting
// the same scale again leaves kept pictures valid. Widgets are not touched here: their fonts keep
// the old size until they are polished again.
void ThemedStyle::set_ui_scale(double scale) {
  const double next = scale > 0 ? scale : 1.0;
  if (next != _ui_scale) ++_generation;
  _ui_scale = next;
}

// Runs again for the same widget on each skin pass, so each step has to be repeatable. The font
// and palette set here are remembered in properties on the widget, and the next pass compares
// against them to tell the theme's own values from a screen's.
void ThemedStyle::polish(QWidget* w) {
  QProxyStyle::polish(w);
  if (!w) return;
  std::string kind = kind_of(w);
  // With this attribute Qt repaints the control when the mouse enters or leaves it; otherwise
  // hover faces could appear late or stay behind.
  if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QSlider*>(w) || qobject_cast<QComboBox*>(w) ||
      qobject_cast<QScrollBar*>(w) || qobject_cast<QAbstractSpinBox*>(w))
    w->setAttribute(Qt::WA_Hover, true);
  // A font or palette a screen set itself stays; only the theme's own is renewed.
  bool own_font = !w->testAttribute(Qt::WA_SetFont) || w->font() == w->property("_theme_font").value<QFont>();
  // The size defaults to 15, is scaled and rounded, and is held to at least 1, since Qt refuses a
  // pixel or point size of zero. At scale 1.25 the default gives 18.75, so 19.
  if (auto f = _theme->font(kind); f && own_font) {
    QFont qf = f->to_qfont(std::max(1, int(std::lround(_theme->font_size(kind).value_or(15) * _ui_scale))));
    w->setFont(qf);
    w->setProperty("_theme_font", qf);
  }
  // The same test as for the font: the palette may be replaced if nobody set one, or if the one in
  // place is what the last pass stored.
  bool own_palette =
      !w->testAttribute(Qt::WA_SetPalette) || w->palette() == w->property("_theme_palette").value<QPalette>();
  QPalette pal = w->palette();
  auto col = [&](const char* name, QColor def) { return _theme->color(kind, name).value_or(def); };
  // Where the theme names no colour the widget's present one is kept, and a missing disabled
  // colour falls back to the normal text colour.
  QColor text = col("font_color", pal.color(QPalette::WindowText));
  QColor disabled = col("font_disabled_color", text);
  // Labels, buttons and text fields read their text colour from different roles, so the three are
  // kept alike.
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    pal.setColor(QPalette::Active, role, text);
    pal.setColor(QPalette::Inactive, role, text);
    pal.setColor(QPalette::Disabled, role, disabled);
  }
  // Both names are tested so that a line edit or spin box carrying a variation still gets its
  // selection and placeholder colours. The base is made transparent because the field's face is
  // painted by this style, and an opaque base would cover it.
  if (kind_of(w) == "LineEdit" || base_kind_of(w) == "LineEdit") {
    pal.setColor(QPalette::Highlight, col("selection_color", pal.color(QPalette::Highlight)));
    pal.setColor(QPalette::PlaceholderText, col("font_placeholder_color", pal.color(QPalette::PlaceholderText)));
    pal.setColor(QPalette::Base, Qt::transparent);
  }
  // A drop-down's list opens in a window of its own and draws its rows in the
  // list's base and highlight: the platform's white would hide the light text.
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // Starts from the list's present palette, so roles not set below keep their values.
    QPalette list = combo->view()->palette();
    const QColor base = col("popup_base_color", QColor(22, 19, 24));
    const QColor highlight = col("popup_highlight_color", QColor(112, 80, 28));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      list.setColor(group, QPalette::Base, base);
      list.setColor(group, QPalette::Window, base);
      list.setColor(group, QPalette::Highlight, highlight);
      list.setColor(group, QPalette::Text, text);
      list.setColor(group, QPalette::WindowText, text);
      list.setColor(group, QPalette::HighlightedText, text);
    }
    combo->view()->setPalette(list);
    // The view sits inside the popup's own frame widget; without the same palette there, the
    // platform's colour could show around the rows.
    if (QWidget* frame = combo->view()->parentWidget()) frame->setPalette(list);
  }
  // The tooltip label comes with the platform's tooltip palette of its own and
  // draws in the tooltip text role: it takes the theme's light text, which
  // reads on the theme's dark tooltip panel.
  const bool tip = kind == "TooltipLabel";
  if (tip) {
    for (auto group : {QPalette::Active, QPalette::Inactive}) pal.setColor(group, QPalette::ToolTipText, text);
  }
  // A tooltip label has had a palette set on it explicitly, which would make own_palette false and
  // leave the text colour unapplied; hence the exception.
  if (own_palette || tip) {
    w->setPalette(pal);
    w->setProperty("_theme_palette", pal);
  }
  // A shadow effect already on the label is reused and merely given new values, so repeated passes
  // do not pile up effects. A widget holds one graphics effect at a time, and installing this one
  // deletes an effect of another type.
  if (qobject_cast<QLabel*>(w)) {
    auto shadow = _theme->color(kind, "font_shadow_color");
    if (shadow && shadow->alpha() > 0) {
      auto* effect = qobject_cast<TextShadowEffect*>(w->graphicsEffect());
      if (!effect) {
        effect = new TextShadowEffect(w);
        w->setGraphicsEffect(effect);
      }
      effect->set_shadow(*shadow, QPointF(_theme->constant(kind, "shadow_offset_x").value_or(0),
                                          _theme->constant(kind, "shadow_offset_y").value_or(0)));
    }
  }
}

// Widgets that were given another style are passed over, as this theme does not rule their fonts
// and colours.
void ThemedStyle::repolish_all() {
  ++_generation;  // a skin pass may have changed faces in place
  for (QWidget* w : QApplication::allWidgets())
    if (w->style() == this) polish(w);
}

// Paints from back to front: face, sheen, focus ring, icon, outline, caption. An override for the
// state comes before the theme's face; with neither, the button has no plate but still gets its
// caption, laid out with the default margins.
void ThemedStyle::draw_button(const QStyleOption* opt, QPainter* p, const QWidget* w) const {
  const auto* bo = qstyleoption_cast<const QStyleOptionButton*>(opt);
  std::string kind = kind_of(w);
  std::string state = button_state(opt);
  auto face = StyleOverrides::get(w, state);
  if (!face) face = _theme->style(kind, state);
  QRectF r = opt->rect;
  QMarginsF margins(10, 12, 10, 12);
  const bool sheen = w && w->property("_ui_sheen_on").toBool();
  if (face) {
    // Shrinks the plate so that its shadow or glow falls inside the widget, where Qt does not clip
    // it. An overdraw of 14 is capped at 10, and at scale 1.5 that takes 15 pixels from the side.
    r = r.marginsRemoved(reserved(*face) * _ui_scale);
    // Takes the painter as an argument so that the same drawing can go to the screen or into a
    // kept picture. When KeptFace::draw() returns false, the face is drawn directly.
    const auto straight = [&](QPainter& on) { draw_scaled(*face->fitted(MAX_RESERVED_OVERDRAW), &on, r, _ui_scale); };
    // A sheened button repaints on every frame of the sweep: its face is kept.
    if (!sheen || !KeptFace::draw(const_cast<QWidget*>(w), face, p, r, _ui_scale, _generation, straight)) straight(*p);
    margins = face->content_margins;
  }
  // Done after the face has had its chance to replace the margins, so the defaults and the face's
  // own are scaled alike.
  margins *= _ui_scale;
  if (sheen) {
    QPainterPath clip;
    // Half the shorter side makes a pill: a plate of 200 by 48 gets a radius of 24.
    double rad = std::min(r.width(), r.height()) / 2;
    clip.addRoundedRect(r, rad, rad);
    // In bands: the antialiased band over the whole face has several spans a row.
    DeviceBands::paint(*p, [&] { SheenSweep::paint(*p, r, clip, SheenSweep::now(w)); }, DeviceBands::EDGED_ROWS);
  }
  // Shown for keyboard focus and also for a widget that simply holds focus. The ring goes over the
  // sheen and beneath the caption.
  if ((opt->state & State_HasFocus) && ((opt->state & State_KeyboardFocusChange) || (w && w->hasFocus())))
    draw_face(kind, "focus", p, r);
  // The plate needs just the general option, but icon and caption come from the button option, so
  // without one the drawing ends here.
  if (!bo) return;
  const char* color_name = state == "disabled" ? "font_disabled_color"
                           : state == "pressed" ? ((opt->state & State_MouseOver) ? "font_hover_pressed_color"
                                                                                  : "font_pressed_color")
                           : state == "hover"   ? "font_hover_color"
                                                : "font_color";
  // A missing colour falls back first to the theme's pressed colour, then to the palette's button
  // text.
  QColor text = _theme->color(kind, color_name)
                    .value_or(_theme->color(kind, "font_pressed_color").value_or(opt->palette.buttonText().color()));
  QRectF content = r.marginsRemoved(margins);
  int outline = _theme->constant(kind, "outline_size").value_or(0);
  p->save();
  p->setFont(w ? w->font() : QApplication::font());
  // A small button leaves its face's margins too little room: the caption
  // then centres on the face rather than vanishing in an empty rectangle.
  const QSizeF need = QFontMetricsF(p->font()).size(Qt::TextSingleLine, bo->text);
  // For example, a content box of 30 by 8 centred on (50,20) with a caption of 40 by 16 becomes a
  // box of 40 by 16 at (30,12). Each side takes the larger of the two sizes, so the roomy
  // direction loses nothing.
  if (content.height() < need.height() || content.width() < need.width()) {
    const QPointF c = r.center();
    content = QRectF(c.x() - std::max(content.width(), need.width()) / 2, c.y() - std::max(content.height(), need.height()) / 2,
                     std::max(content.width(), need.width()), std::max(content.height(), need.height()));
  }
  // A button that asks for its icon ("themed_icon") has it before its caption, the pair centred together.
  if (w && w->property("themed_icon").toBool() && !bo->icon.isNull() && bo->iconSize.isValid()) {
    // With a 16 wide icon, a gap of 6 and a caption of 50, the pair is 72 wide; centred on x = 100
    // the icon starts at 64 and the caption at 86. An empty caption drops the gap, leaving the
    // icon centred alone.
    const QSizeF icon = bo->iconSize;
    const double gap = bo->text.isEmpty() ? 0.0 : 6.0;
    const double whole = icon.width() + gap + (bo->text.isEmpty() ? 0.0 : need.width());
    const double left = content.center().x() - whole / 2;
    const QRectF at(left, content.center().y() - icon.height() / 2, icon.width(), icon.height());
    bo->icon.paint(p, at.toAlignedRect(), Qt::AlignCenter, opt->state & State_Enabled ? QIcon::Normal : QIcon::Disabled);
    // The left edge has to move first: setLeft() keeps the right edge and so changes the width,
    // which the next line then sets from the new left. The minimum of 1 keeps the rectangle from
    // being empty.
    content.setLeft(at.right() + gap);
    content.setWidth(std::max(need.width(), 1.0));
  }
  // Four copies, one pixel off along the diagonals, lie under the caption and form its outline.
  // They must come first, or they would cover the text.
  if (outline > 0) {
    p->setPen(_theme->color(kind, "font_outline_color").value_or(QColor(0, 0, 0, 200)));
    for (int dx : {-1, 1})
      for (int dy : {-1, 1}) p->drawText(content.translated(dx, dy), Qt::AlignCenter, bo->text);
  }
  p->setPen(text);
  p->drawText(content, Qt::AlignCenter, bo->text);
  p->restore();
}

void ThemedStyle::drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
  switch (ce) {
    case CE_PushButton: {
      p->save();
      p->setRenderHint(QPainter::Antialiasing);
      // Juice and motion scale the whole button about its pivot.
      if (w) {
        // Moving to the pivot, scaling and moving back leaves the pivot in place. With the pivot
        // at (50,20) and a scale of 1.1, the point (100,20) lands on (105,20). The save and
        // restore around it keep the transform from later painting.
        double s = UIEffects::scale_of(w);
        if (std::abs(s - 1.0) > 1e-6) {
          QPointF pv = UIEffects::pivot_of(w);
          p->translate(pv);
          p->scale(s, s);
          p->translate(-pv);
        }
      }
      draw_button(opt, p, w);
      p->restore();
      return;
    }
    case CE_ProgressBarGroove: {
      auto bg = StyleOverrides::get(w, "background");
      if (!bg) bg = _theme->style(kind_of(w), "background");
      p->setRenderHint(QPainter::Antialiasing);
      if (bg) draw_scaled(*bg, p, opt->rect, _ui_scale);
      return;
    }
    case CE_ProgressBarContents: {
      const auto* pb = qstyleoption_cast<const QStyleOptionProgressBar*>(opt);
      // Fill and background are looked up separately. The background is needed here merely for its
      // margins, which inset the fill inside the groove; without a background the fill takes the
      // full rectangle.
      auto fill = StyleOverrides::get(w, "fill");
      if (!fill) fill = _theme->style(kind_of(w), "fill");
      auto bg = StyleOverrides::get(w, "background");
      if (!bg) bg = _theme->style(kind_of(w), "background");
      if (!pb || !fill) return;
      QRectF inner = QRectF(opt->rect).marginsRemoved(bg ? bg->content_margins * _ui_scale : QMarginsF());
      // A span of at least 1 avoids dividing by zero when minimum and maximum are equal. In a
      // range of 0 to 200, progress 50 gives 0.25, so 75 pixels of a 300 pixel inside. A bar that
      // was reset reports a progress below its minimum, which clamps to 0 and draws no fill.
      double span = std::max(1, pb->maximum - pb->minimum);
      double k = std::clamp((pb->progress - pb->minimum) / span, 0.0, 1.0);
      QRectF filled(inner.left(), inner.top(), inner.width() * k, inner.height());
      if (k > 0) draw_scaled(*fill, p, filled, _ui_scale);
      // The sheen is clipped to the filled part, so it does not run across the empty groove.
      if (k > 0 && w && w->property("_ui_sheen_on").toBool()) {
        QPainterPath clip;
        double rad = std::min(filled.width(), filled.height()) / 2;
        clip.addRoundedRect(filled, rad, rad);
        SheenSweep::paint(*p, filled, clip, SheenSweep::now(w));
      }
      return;
    }
    default:
      QProxyStyle::drawControl(ce, opt, p, w);
  }
}

void ThemedStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
  std::string kind = kind_of(w);
  switch (pe) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
      bool on = opt->state & State_On;
      bool enabled = opt->state & State_Enabled;
      std::string name;
      // The icon name is assembled from the state, with the suffixes in a fixed order: a checked,
      // disabled switch in a right-to-left layout asks for "checked_mirrored_disabled", an empty
      // radio button for "radio_unchecked".
      if (base_kind_of(w) == "CheckButton") {
        name = on ? "checked" : "unchecked";
        if (opt->direction == Qt::RightToLeft) name += "_mirrored";
      } else {
        name = std::string(pe == PE_IndicatorRadioButton ? "radio_" : "") + (on ? "checked" : "unchecked");
      }
      if (!enabled) name += "_disabled";
      // Looks under the base kind, so a check box with a variation still finds its icons. Nothing
      // is drawn if the theme has none by that name.
      if (auto icon = _theme->icon(base_kind_of(w), name)) p->drawImage(opt->rect.topLeft(), *icon);
      return;
    }
    case PE_FrameFocusRect:
      return;  // focus rings are faces of their own
    case PE_PanelLineEdit: {
      // The field of a spin box is drawn by the spin box around it.
      if (w && qobject_cast<const QAbstractSpinBox*>(w->parentWidget())) return;
      const char* name = (opt->state & State_HasFocus) ? "focus" : "normal";
      // Read-only is tested last and so wins over focus: such a field can hold focus without
      // looking editable.
      if (const auto* le = qobject_cast<const QLineEdit*>(w); le && le->isReadOnly()) name = "read_only";
      p->setRenderHint(QPainter::Antialiasing);
      draw_face("LineEdit", name, p, opt->rect);
      return;
    }
    // The face drawn for the panel already has its border; letting the base style continue would
    // add a second frame over it.
    case PE_FrameLineEdit:
      return;
    case PE_PanelTipLabel:
      p->setRenderHint(QPainter::Antialiasing);
      draw_face("TooltipPanel", "panel", p, opt->rect);
      return;
    case PE_PanelMenu:
    case PE_FrameMenu:
      p->setRenderHint(QPainter::Antialiasing);
      draw_face("PopupMenu", "panel", p, opt->rect);
      return;
    default:
      QProxyStyle::drawPrimitive(pe, opt, p, w);
  }
}

void ThemedStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                     const QWidget* w) const {
  if (cc == CC_Slider) {
    const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(opt);
    if (!so) return;
    std::string kind = so->orientation == Qt::Horizontal ? "HSlider" : "VSlider";
    // The slider's geometry comes from the base style, since subControlRect() does not handle
    // sliders itself.
    QRect groove = subControlRect(cc, so, SC_SliderGroove, w);
    QRect handle = subControlRect(cc, so, SC_SliderHandle, w);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    bool horizontal = so->orientation == Qt::Horizontal;
    // The track is 8 pixels thick and centred across the groove, however thick the groove is.
    QRectF track = horizontal ? QRectF(groove.left(), groove.center().y() - 4, groove.width(), 8)
                              : QRectF(groove.center().x() - 4, groove.top(), 8, groove.height());
    if (auto s = _theme->style(kind, "slider")) s->draw(*p, track.marginsRemoved(s->content_margins));
    bool hot = so->state & State_MouseOver;
    if (auto fill = _theme->style(kind, hot ? "grabber_area_highlight" : "grabber_area")) {
      // The filled part ends under the middle of the handle, so no gap shows beside the grabber. A
      // horizontal slider fills from the left, a vertical one from the bottom up.
      QRectF filled = horizontal ? QRectF(track.left(), track.top(), handle.center().x() - track.left(), track.height())
                                 : QRectF(track.left(), handle.center().y(), track.width(), track.bottom() - handle.center().y());
      fill->draw(*p, filled.marginsRemoved(fill->content_margins));
    }
    const char* g = !(so->state & State_Enabled) ? "grabber_disabled" : hot ? "grabber_highlight" : "grabber";
    // QRect::center() returns a whole pixel index: a handle 25 wide at 0 gives 12, though its
    // middle is 12.5. The added half pixel makes up for that.
    if (auto icon = _theme->icon(kind, g))
      p->drawImage(QPointF(handle.center().x() - icon->width() / 2.0 + 0.5, handle.center().y() - icon->height() / 2.0 + 0.5), *icon);
    p->restore();
    return;
  }
  if (cc == CC_ScrollBar) {
    // A thin track with a pill grabber, in the theme's colours; no arrow buttons.
    const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(opt);
    if (!so) return;
    const std::string kind = so->orientation == Qt::Horizontal ? "HScrollBar" : "VScrollBar";
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (auto track = _theme->style(kind, "scroll")) track->draw(*p, QRectF(subControlRect(cc, so, SC_ScrollBarGroove, w)));
    // With nothing to scroll, the track is drawn without a grabber.
    if (so->maximum > so->minimum) {
      // Pressing or hovering over the bare track changes nothing on the grabber, because it must
      // itself be the active part.
      const bool on_grabber = so->activeSubControls & SC_ScrollBarSlider;
      const char* name = on_grabber && (so->state & State_Sunken)     ? "grabber_pressed"
                         : on_grabber && (so->state & State_MouseOver) ? "grabber_highlight"
                                                                       : "grabber";
      // The inset is for painting alone: a bar 10 pixels wide shows a pill of 6, while the mouse
      // can still catch the full width.
      const QRectF grabber = QRectF(subControlRect(cc, so, SC_ScrollBarSlider, w)).adjusted(2, 2, -2, -2);
      if (auto face = _theme->style(kind, name)) face->draw(*p, grabber);
    }
    p->restore();
    return;
  }
  if (cc == CC_SpinBox) {
    // A spin box is a line edit's field with two small chevrons at its end.
    const auto* so = qstyleoption_cast<const QStyleOptionSpinBox*>(opt);
    if (!so) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    draw_face("LineEdit", (so->state & State_HasFocus) ? "focus" : "normal", p, QRectF(so->rect));
    const QColor on = _theme->color("LineEdit", "font_color").value_or(so->palette.text().color());
    // Without a theme colour for it, a chevron that cannot step takes the text colour at an alpha
    // of 90.
    const QColor off = _theme->color("LineEdit", "font_uneditable_color").value_or(QColor(on.red(), on.green(), on.blue(), 90));
    const auto chevron = [&](SubControl part, bool up, bool enabled) {
      const QRectF r = subControlRect(cc, so, part, w);
      const bool hot = (so->activeSubControls & part) && (so->state & State_MouseOver);
      QColor colour = enabled ? on : off;
      if (enabled && hot) colour = _theme->color("Button", "font_hover_color").value_or(on);
      draw_chevron(p, r.center(), up, _ui_scale, colour);
    };
    if (so->buttonSymbols != QAbstractSpinBox::NoButtons) {
      // Each chevron follows its own step flag, so at the maximum the upper one dims while the
      // lower stays lit.
      chevron(SC_SpinBoxUp, true, so->stepEnabled & QAbstractSpinBox::StepUpEnabled);
      chevron(SC_SpinBoxDown, false, so->stepEnabled & QAbstractSpinBox::StepDownEnabled);
    }
    p->restore();
    return;
  }
  if (cc == CC_ComboBox) {
    // Option buttons wear the plain button's plates, with a small chevron.
    std::string state = button_state(opt);
    if (opt->state & State_On) state = "pressed";
    // The same lookup and the same inset as in draw_button(), so option buttons and plain buttons
    // of equal size line up.
    auto face = StyleOverrides::get(w, state);
    if (!face) face = _theme->style(kind_of(w), state);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QRectF r = opt->rect;
    if (face) {
      r = r.marginsRemoved(reserved(*face) * _ui_scale);
      draw_scaled(*face->fitted(MAX_RESERVED_OVERDRAW), p, r, _ui_scale);
    }
    QColor arrow = _theme->color(kind_of(w), state == "hover" ? "font_hover_color" : "font_color")
                       .value_or(opt->palette.buttonText().color());
    draw_chevron(p, QPointF(r.right() - 16, r.center().y()), false, 1.0, arrow);
    // The option button shows where Tab went, as a plain button does.
    if ((opt->state & State_HasFocus) && ((opt->state & State_KeyboardFocusChange) || (w && w->hasFocus()))) {
      // A kind without a focus face of its own borrows the plain button's, so the ring is not lost
      // for a variation that leaves it out.
      if (_theme->style(kind_of(w), "focus")) draw_face(kind_of(w), "focus", p, r);
      else draw_face("Button", "focus", p, r);
    }
    p->restore();
    return;
  }
  QProxyStyle::drawComplexControl(cc, opt, p, w);
}

QSize ThemedStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                                    const QWidget* w) const {
  if (ct == CT_ComboBox) {
    auto face = _theme->style(kind_of(w), "normal");
    if (face) {
      // Adds back what drawing takes away: margins around the content and the reserve around the
      // plate. Text of 60 by 20, side margins of 12, upper and lower ones of 8 and a reserve of 4
      // give 120 by 44 at scale 1, including 28 for the chevron.
      QMarginsF m = (face->content_margins + reserved(*face)) * _ui_scale;
      return QSize(int(size.width() + m.left() + m.right() + 28 * _ui_scale),
                   int(size.height() + m.top() + m.bottom() + 0.99));
    }
  }
  if (ct == CT_PushButton) {
    // Measured from the normal face whatever the state, so the button does not change size when
    // pressed or hovered. Adding 0.99 before the cut to int rounds fractions up, and the caption
    // is not squeezed by a lost pixel.
    auto face = _theme->style(kind_of(w), "normal");
    if (face) {
      QMarginsF m = (face->content_margins + reserved(*face)) * _ui_scale;
      return QSize(int(size.width() + m.left() + m.right() + 0.99), int(size.height() + m.top() + m.bottom() + 0.99));
    }
  }
  return QProxyStyle::sizeFromContents(ct, opt, size, w);
}

int ThemedStyle::pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const {
  switch (m) {
    case PM_IndicatorWidth:
      // A switch is wider than a check box or radio button, but of the same height.
      return base_kind_of(w) == "CheckButton" ? 42 : 22;
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return 22;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
      // Asks by base kind, so a variation keeps the spacing of its control; 10 is used when the
      // theme sets none.
      return _theme->constant(base_kind_of(w), "h_separation").value_or(10);
    case PM_SliderThickness:
    case PM_SliderLength:
    case PM_SliderControlThickness:
      return 24;
    case PM_ScrollBarExtent:
      return SCROLL_BAR_EXTENT_PX;
    case PM_ScrollBarSliderMin:
      return SCROLL_GRABBER_MIN_PX;
    case PM_ButtonShiftVertical:
    case PM_ButtonShiftHorizontal:
      return 0;  // the pressed face's own margins sink the label
    default:
      return QProxyStyle::pixelMetric(m, opt, w);
  }
}

QRect ThemedStyle::subElementRect(SubElement se, const QStyleOption* opt, const QWidget* w) const {
  return QProxyStyle::subElementRect(se, opt, w);
}

QRect ThemedStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                  const QWidget* w) const {
  if (cc == CC_ComboBox && sc == SC_ComboBoxEditField) {
    auto face = _theme->style(kind_of(w), "normal");
    // Mirrors the margins that sizeFromContents() added, so the text area lies inside the plate.
    // The right side gives up a further 20 scaled pixels to the chevron.
    QMarginsF m = (face ? face->content_margins + reserved(*face) : QMarginsF(10, 6, 10, 6)) * _ui_scale;
    return opt->rect.adjusted(int(m.left()), int(m.top()), -int(m.right()) - int(20 * _ui_scale), -int(m.bottom()));
  }
  if (cc == CC_SpinBox) {
    if (const auto* so = qstyleoption_cast<const QStyleOptionSpinBox*>(opt)) {
      const QRect r = so->rect;
      const int arrows = so->buttonSymbols == QAbstractSpinBox::NoButtons ? 0 : int(std::lround(22 * _ui_scale));
      // QRect::right() is the last pixel inside, hence the + 1: a box 100 wide at 0 with arrows of
      // 22 gets a column from 78 to 99. Without buttons the column has no width and the text takes
      // the room.
      const QRect column(r.right() - arrows + 1, r.top(), arrows, r.height());
      switch (sc) {
        case SC_SpinBoxFrame:
          return r;
        case SC_SpinBoxUp:
          return QRect(column.left(), column.top(), column.width(), column.height() / 2);
        case SC_SpinBoxDown:
          // The lower half takes the odd pixel: a height of 31 splits into 15 and 16, leaving no
          // dead row between or below the two.
          return QRect(column.left(), column.top() + column.height() / 2, column.width(),
                       column.height() - column.height() / 2);
        case SC_SpinBoxEditField: {
          // The face's side margin; the text keeps the field's whole height, as short as it is.
          auto face = _theme->style("LineEdit", "normal");
          const int side = int(std::lround((face ? face->content_margins.left() : 10.0) * _ui_scale));
          return r.adjusted(side, 1, -arrows, -1);
        }
        default:
          break;
      }
    }
  }
  if (cc == CC_ScrollBar) {
    if (const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(opt)) {
      // The whole bar is track: the grabber's share of it is the page's share of the content.
      const bool horizontal = so->orientation == Qt::Horizontal;
      const QRect r = so->rect;
      const int length = horizontal ? r.width() : r.height();
      // Widened to 64 bits because the distance between two int limits, and the product in the
      // next line, can exceed an int.
      const qint64 range = qint64(so->maximum) - so->minimum;
      // A bar 200 long over a range of 0 to 300 with a page of 100 gives 200 * 100 / 400, a
      // grabber of 50. With no range the grabber fills the bar.
      int handle = range > 0 ? int(qint64(length) * so->pageStep / std::max<qint64>(1, range + so->pageStep)) : length;
      // The lower limit shrinks with a bar shorter than the minimum grabber, because std::clamp
      // requires its lower bound not to exceed the upper.
      handle = std::clamp(handle, std::min(length, SCROLL_GRABBER_MIN_PX), length);
      // The grabber travels over what it leaves free: with 150 pixels free, position 150 of 300
      // puts it at 75.
      const int at = range > 0 ? sliderPositionFromValue(so->minimum, so->maximum, so->sliderPosition, length - handle,
                                                         so->upsideDown)
                               : 0;
      const QRect grabber = horizontal ? QRect(r.left() + at, r.top(), handle, r.height())
                                       : QRect(r.left(), r.top() + at, r.width(), handle);
      switch (sc) {
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine:
        case SC_ScrollBarFirst:
        case SC_ScrollBarLast:
          // Empty rectangles give the arrow buttons no area to be drawn in or clicked.
          return {};
        case SC_ScrollBarGroove:
          return r;
        case SC_ScrollBarSlider:
          return grabber;
        case SC_ScrollBarSubPage:
          // The two page areas and the grabber tile the bar without overlap. In a bar of 200 with
          // the grabber at pixels 75 to 124, this one is 75 long, and the one after it starts at
          // 125 and is 75 long too.
          return horizontal ? QRect(r.left(), r.top(), grabber.left() - r.left(), r.height())
                            : QRect(r.left(), r.top(), r.width(), grabber.top() - r.top());
        case SC_ScrollBarAddPage:
          return horizontal ? QRect(grabber.right() + 1, r.top(), r.right() - grabber.right(), r.height())
                            : QRect(r.left(), grabber.bottom() + 1, r.width(), r.bottom() - grabber.bottom());
        default:
          break;
      }
    }
  }
  return QProxyStyle::subControlRect(cc, opt, sc, w);
}

int ThemedStyle::styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const {
  // Zero tells Qt that no mask is supplied. A mask would cut tooltips and menus to a hard-edged
  // shape and spoil the antialiased corners of their faces.
  if (hint == SH_ToolTip_Mask || hint == SH_Menu_Mask) return 0;
  return QProxyStyle::styleHint(hint, opt, w, ret);
}
