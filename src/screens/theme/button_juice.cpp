/*
 * Filters the application's events to catch a widget's polish, then leaves the setup to the end of
 * the frame on the window's clock. The setup marks the widget with dynamic properties, and the
 * filter reads those marks to decide which hover, focus and resize events animate or recentre it.
 * The scale animations all go through _juice, which keeps one current tween per button. The sheen
 * is decided apart from this and can be decided again for the whole group. The filter sees nothing
 * until install() has run.
 */
#include "screens/theme/button_juice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QProgressBar>
#include <QRadioButton>

#include "core/file_io.h"
#include "core/paths.h"
#include "screens/theme/sheen_sweep.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_effects.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"

namespace {
constexpr const char* PRESS_MARK = "_press_juice";
constexpr const char* SELECT_MARK = "_selection_juice";
constexpr const char* SHEEN_GROUP = "_ui_sheen";
constexpr const char* SHEEN_MATERIAL = "_ui_sheen_on";
constexpr const char* OTHER_MATERIAL = "ui_material";  // a blur or other shader a screen set
constexpr const char* TWEEN_NAME = "juice_tween";

bool is_button(QWidget* w) { return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w); }
// Check boxes and radio buttons are left out here, and so are combo boxes, which are no
// QAbstractButton; they still get the focus and selection animation.
bool gets_press_juice(QWidget* w) {
  return qobject_cast<QAbstractButton*>(w) && !qobject_cast<QCheckBox*>(w) && !qobject_cast<QRadioButton*>(w);
}
bool sheen_shader_exists() { return FileIO::exists(Paths::content_path(ButtonJuice::UI_SHEEN_SHADER)); }
}  // namespace

ButtonJuice::ButtonJuice(ThemeManager* theme, QObject* parent) : QObject(parent), _theme(theme) {}

void ButtonJuice::install() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

ButtonJuice::~ButtonJuice() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

// Caps the change of width at JUICE_MAX_PX per side. At width 400 the limit is 16 / 400 = 0.04, so
// a press target of 0.93 becomes 0.96 while a hover of 1.035 passes unchanged. A width below 1
// counts as 1, which avoids a division by zero.
double ButtonJuice::juice_scale(double target, double width) {
  double limit = 2.0 * JUICE_MAX_PX / std::max(1.0, width);
  return 1.0 + std::clamp(target - 1.0, -limit, limit);
}

bool ButtonJuice::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* w = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Polish:  // a widget's first polish is its entry into the tree
      _on_node_added(w);
      break;
    case QEvent::Enter:
      if (w->property(PRESS_MARK).toBool()) _juice(w, HOVER_SCALE, 0.12);
      break;
    case QEvent::Leave:
      if (w->property(PRESS_MARK).toBool()) _juice(w, 1.0, 0.14);
      break;
    case QEvent::Resize:
      // The centre moves with the size, so the pivot is set again or the button would scale round
      // its old middle.
      if (w->property(PRESS_MARK).toBool() || w->property(SELECT_MARK).toBool()) UIEffects::set_centre_pivot(w, false);
      break;
    case QEvent::FocusIn:
      if (w->property(SELECT_MARK).toBool()) _juice(w, HOVER_SCALE, 0.12);
      break;
    case QEvent::FocusOut:
      if (w->property(SELECT_MARK).toBool()) _juice(w, 1.0, 0.16);
      break;
    default:
      break;
  }
  // The base filter returns false, so events are only observed here and still reach their widgets.
  return QObject::eventFilter(watched, event);
}

void ButtonJuice::_on_node_added(QWidget* node) {
  if (!node) return;
  // The calls run later, when the widget may be gone, so they hold a QPointer and test it.
  QPointer<QWidget> n = node;
  // The clock of the window the node is in; outside one nothing is added.
  FrameClock* clock = FrameClock::of(node);
  if (!clock) return;
  if (is_button(node)) {
    // Deferred, so a screen may still opt out in the frame the button appeared.
    if (gets_press_juice(node)) clock->call_at_frame_end(node, [this, n] { if (n) _add_press_juice(n); });
    clock->call_at_frame_end(node, [this, n] { if (n) _add_selection_juice(n); });
  }
  // The name and the button variation are read at this moment, so a screen has to set them before
  // the widget is polished.
  if (node->objectName() == "MainMenuUI") {
    QPointer<ThemeManager> tm = _theme;
    clock->call_at_frame_end(node, [tm] { if (tm) tm->follow_match_faction(true); });
  } else if ((qobject_cast<QAbstractButton*>(node) &&
              node->property(ThemedStyle::VARIATION_PROPERTY).toString() == "PrimaryButton") ||
             qobject_cast<QProgressBar*>(node)) {
    clock->call_at_frame_end(node, [this, n] { if (n) _refresh_sheen(n); });
  }
}

void ButtonJuice::_add_press_juice(QWidget* w) {
  auto* b = qobject_cast<QAbstractButton*>(w);
  // The mark keeps a second call from connecting the signals twice. The opt-out counts by the
  // property's mere presence, so even a value of false opts the button out.
  if (!b || b->property(PRESS_MARK).toBool() || b->property(NO_JUICE).isValid()) return;
  b->setProperty(PRESS_MARK, true);
  UIEffects::set_centre_pivot(b, false);
  QPointer<QAbstractButton> p = b;
  connect(b, &QAbstractButton::pressed, b, [p] { if (p) _juice(p, PRESS_SCALE, 0.06); });
  connect(b, &QAbstractButton::released, b, [p] {
    // Released over the button, it springs back to the hover size; released elsewhere, to its
    // normal size.
    if (p) _juice(p, p->underMouse() ? HOVER_SCALE : 1.0, 0.22, true);
  });
  b->setAttribute(Qt::WA_Hover, true);
}

void ButtonJuice::_add_selection_juice(QWidget* w) {
  if (!w || !is_button(w) || w->property(SELECT_MARK).toBool() || w->property(NO_JUICE).isValid()) return;
  w->setProperty(SELECT_MARK, true);
  // The press setup has already centred the pivot of a button that carries its mark.
  if (!w->property(PRESS_MARK).toBool()) UIEffects::set_centre_pivot(w, false);
  QPointer<QWidget> p = w;
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    connect(combo, QOverload<int>::of(&QComboBox::activated), combo,
            [p] { if (p) _juice(p, HOVER_SCALE, 0.18, true); });
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    connect(b, &QAbstractButton::toggled, b, [p](bool on) { if (p) _juice(p, on ? HOVER_SCALE : 1.0, 0.18, true); });
  }
}

void ButtonJuice::_juice(QWidget* button, double target, double seconds, bool spring) {
  if (!button || !button->isVisible()) return;
  if (auto* old = button->findChild<Tween*>(TWEEN_NAME, Qt::FindDirectChildrenOnly)) {
    old->kill();
    // deleteLater leaves the old tween as a child for a while, so it loses its name now; otherwise
    // the next lookup could find it instead of the new one.
    old->setObjectName("");
    old->deleteLater();
  }
  // With simplified effects or a disabled button the scale jumps to 1.0 whatever the target, after
  // the old tween was killed so that it can't write over this value.
  if (DisplaySettings::vfx_simplified_for(button) || !button->isEnabled()) {
    UIEffects::set_scale(button, 1.0);
    return;
  }
  double s = juice_scale(target, button->width());
  QPointer<QWidget> w = button;
  auto* t = new Tween(button);
  t->setObjectName(TWEEN_NAME);
  t->track([w] { return w ? UIEffects::scale_of(w) : 1.0; }, [w](double v) { if (w) UIEffects::set_scale(w, v); },
           s, seconds, spring ? Tween::Ease::BackOut : Tween::Ease::SineOut);
  t->start();
}

bool ButtonJuice::in_sheen_group(const QWidget* w) { return w && w->property(SHEEN_GROUP).toBool(); }
bool ButtonJuice::has_sheen(const QWidget* w) { return w && w->property(SHEEN_MATERIAL).toBool(); }

void ButtonJuice::_refresh_sheen(QWidget* node) {
  if (!node) return;
  if (node->property(OTHER_MATERIAL).isValid()) return;  // a blur or other shader stays; no group
  bool wanted = !DisplaySettings::vfx_simplified_for(node);
  // Without a theme the skin counts as classic: a primary button may still shine, a progress bar
  // may not.
  std::string skin = _theme ? _theme->current_skin() : ThemeManager::SKIN_CLASSIC;
  if (qobject_cast<QAbstractButton*>(node)) {
    bool primary = node->property(ThemedStyle::VARIATION_PROPERTY).toString() == "PrimaryButton";
    bool accent = _theme && _theme->skin_style("accent_normal") != nullptr;
    // Under a skin other than the classic one, a primary button shines only if that skin defines
    // an accent_normal style.
    wanted = wanted && primary && (skin == ThemeManager::SKIN_CLASSIC || accent);
  } else {
    wanted = wanted && skin != ThemeManager::SKIN_CLASSIC && _theme && _theme->is_skinned_bar(node);
  }
  // Set even when the sheen ends up off, so that refresh_all_sheens() finds the control again and
  // can turn it on after a change of skin or settings.
  node->setProperty(SHEEN_GROUP, true);
  bool on = wanted && sheen_shader_exists();
  node->setProperty(SHEEN_MATERIAL, on);
  if (on)
    SheenSweep::follow(node);
  else
    SheenSweep::unfollow(node);
  node->update();
}

void ButtonJuice::refresh_all_sheens() {
  for (QWidget* w : QApplication::allWidgets())
    if (in_sheen_group(w)) _refresh_sheen(w);
}
