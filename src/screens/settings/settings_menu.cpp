/*
 * Builds the settings panel and keeps its controls in step with the audio, display, hint and
 * language services. A control moved by the player calls its service through a signal handler; a
 * value coming from a service is written with the control's signals blocked, so it does not travel
 * back. Opening reads the host's context and the services' values, sizes the panel and may pause
 * the match; _paused_game remembers that pause so that leaving lifts it. Surrender and leaving a
 * battle share one confirmation panel, and _asking_leave_battle tells which of the two is being
 * asked.
 */
#include "screens/settings/settings_menu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "model/data/i18n_manager.h"
#include "screens/shell/language_picker.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_effects.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/app/strategy_hints.h"
#include "screens/theme/clear_scroll.h"

namespace {

// The three arrays are read with one index, so their order must match. The bus name is also the
// key under which the slider is found and its level is read and set.
const char* const BUS_NAMES[] = {"Master", "Music", "SFX"};
const char* const BUS_KEYS[] = {"ui.settings.volume_master", "ui.settings.volume_music", "ui.settings.volume_sfx"};
const char* const BUS_OBJECTS[] = {"MasterSlider", "MusicSlider", "SfxSlider"};

// A panel that keeps presses on itself, so the game under it never gets them.
class ConfirmPanel : public ThemedPanel {
 public:
  explicit ConfirmPanel(QWidget* parent) : ThemedPanel(parent) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

void vary(QWidget* w, const char* variation) { w->setProperty(ThemedStyle::VARIATION_PROPERTY, variation); }

// A section's title: the display face in gold, a little under the panel title.
void section_title(QLabel* l) {
  QFont f = l->font();
  // Without the display face the label's own font is kept and given the same size in pixels.
  if (auto face = UITokens::make_display_font(600)) f = face->to_qfont(UITokens::FONT_TITLE - 2);
  else f.setPixelSize(UITokens::FONT_TITLE - 2);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, UITokens::GOLD);
  l->setPalette(pal);
}

// Looks the entry up by its stored value, not by its visible text, so the result does not depend
// on the language. Signals are blocked while the index changes; otherwise currentIndexChanged
// would hand the value back to the service it came from.
void select_value(QComboBox* list, const std::string& value) {
  const int i = list->findData(QString::fromStdString(value));
  if (i < 0) return;  // a value no entry carries leaves the list as it was
  QSignalBlocker block(list);
  list->setCurrentIndex(i);
}

}  // namespace

SettingsMenu::SettingsMenu(QWidget* parent, SettingsMenuServices services)
    : ThemedPanel(parent), _s(std::move(services)) {
  setObjectName("SettingsScreen");
  hide();
  // The layout first: the panel's style sets its margins when it comes.
  auto* col = new QVBoxLayout(this);
  col->setSpacing(UITokens::SPACE_MD);
  GlassPanel::apply_to(this, true);
  set_style_override(UITokens::make_flat(UITokens::GLASS_TINT_STRONG, UITokens::GOLD_RIM, UITokens::RADIUS_LG, 1,
                                         UITokens::SPACE_LG, UITokens::SHADOW_SIZE, UITokens::SHADOW));
  if (_s.theme) _s.theme->skin_panel(this);

  _title = bind_label(this, "SettingsTitle", "ui.settings.title");
  _title->setAlignment(Qt::AlignCenter);
  vary(_title, "DisplayTitle");
  col->addWidget(_title);
  // Kept out of _localized, because its text comes from the version service and not from a
  // translation key; set_version_line fills it.
  _version = new QLabel(this);
  _version->setObjectName("VersionLine");
  _version->setAlignment(Qt::AlignCenter);
  _version->setWordWrap(true);
  vary(_version, "Caption");
  col->addWidget(_version);

  _body = ClearScroll::make(this, "SettingsBody");
  // The scroll area takes no keyboard focus itself, which leaves it to the controls inside.
  _body->setFocusPolicy(Qt::NoFocus);
  _sections = new QWidget;
  _sections->setObjectName("SettingsSections");
  _sections->setAutoFillBackground(false);
  auto* sections = new QVBoxLayout(_sections);
  sections->setContentsMargins(0, 0, SCROLLBAR_ROOM, 0);
  sections->setSpacing(UITokens::SPACE_SM);
  // The area becomes the page's owner here, which is why the page was made without a parent. This
  // call also switches the page's background fill back on, so the flag must be cleared again
  // afterwards.
  _body->setWidget(_sections);
  // The scroll area paints its page; the panel's glass shows through instead.
  _sections->setAutoFillBackground(false);
  _body->viewport()->setAutoFillBackground(false);
  _body->setAutoFillBackground(false);
  // A thin gold bar in the 14 px kept free for it, on the panel's dark glass.
  _body->verticalScrollBar()->setStyleSheet(UITokens::THIN_SCROLL_BAR);
  col->addWidget(_body, 1);

  QLabel* audio = bind_label(_sections, "AudioTitle", "ui.settings.audio");
  section_title(audio);
  sections->addWidget(audio);
  for (int i = 0; i < 3; ++i) add_level_row(BUS_NAMES[i], BUS_KEYS[i])->setObjectName(BUS_OBJECTS[i]);

  QLabel* display = bind_label(_sections, "DisplaySectionTitle", "ui.settings.display");
  section_title(display);
  sections->addSpacing(UITokens::SPACE_SM);
  sections->addWidget(display);

  // No signal of the picker is connected here: a change of language reaches the menu through
  // language_changed, which runs retranslate.
  _language = new LanguagePicker(_sections, _s.i18n);
  _language->setObjectName("LanguagePicker");
  add_choice_row("LanguageRow", "ui.settings.language", _language);

  _fullscreen = new QCheckBox(_sections);
  _fullscreen->setObjectName("FullscreenToggle");
  add_choice_row("FullscreenRow", "ui.settings.fullscreen", _fullscreen);
  // toggled also fires when code changes the box, so the places that load a value into it block
  // its signals first.
  connect(_fullscreen, &QCheckBox::toggled, this, [this](bool on) {
    if (_s.display) _s.display->set_fullscreen(on);
  });

  _scale = make_list("UiScaleList", UI_SCALE_KEYS, DisplaySettings::UI_SCALE_VALUES);
  add_choice_row("UiScaleRow", "ui.settings.ui_scale", _scale);
  // The row number is the index into UI_SCALE_VALUES, so the list must keep the order of that
  // array. The range test also drops the -1 a combo box reports when nothing is selected.
  connect(_scale, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (_s.display && i >= 0 && i < int(DisplaySettings::UI_SCALE_VALUES.size()))
      _s.display->set_ui_scale(DisplaySettings::UI_SCALE_VALUES[i]);
  });
  _vfx = make_list("VfxList", VFX_KEYS, DisplaySettings::VFX_QUALITY_VALUES);
  add_choice_row("VfxRow", "ui.settings.vfx", _vfx);
  connect(_vfx, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (_s.display && i >= 0 && i < int(DisplaySettings::VFX_QUALITY_VALUES.size()))
      _s.display->set_vfx_quality(DisplaySettings::VFX_QUALITY_VALUES[i]);
  });
  _touch = make_list("TouchList", TOUCH_KEYS, DisplaySettings::TOUCH_CONTROL_VALUES);
  add_choice_row("TouchRow", "ui.settings.touch_controls", _touch);
  // This list takes its value from the entry's stored data instead of the array, so here it is the
  // data that must hold the setting's name.
  connect(_touch, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (_s.display && i >= 0) _s.display->set_touch_controls(_touch->itemData(i).toString().toStdString());
  });

  _hints = new QCheckBox(_sections);
  _hints->setObjectName("StrategyHintsToggle");
  add_choice_row("StrategyHintsRow", "ui.settings.strategy_hints", _hints);
  connect(_hints, &QCheckBox::toggled, this, [this](bool on) {
    if (_s.hints) _s.hints->set_enabled(on);
  });
  sections->addStretch(1);

  _actions = new QWidget(this);
  _actions->setObjectName("SettingsActions");
  _action_grid = new QGridLayout(_actions);
  _action_grid->setContentsMargins(0, 0, 0, 0);
  _action_grid->setSpacing(UITokens::SPACE_SM);
  // The buttons start without text; their keys go into _localized and retranslate writes the
  // words. apply_context later replaces the texts of the resume and surrender buttons to suit the
  // context.
  const auto action = [this](const char* name, const char* variation, const std::string& key) {
    auto* b = new QPushButton(_actions);
    b->setObjectName(name);
    vary(b, variation);
    b->setMinimumSize(ACTION_WIDTH, CONTROL_HEIGHT);
    _localized.emplace_back(b, key);
    return b;
  };
  _resume = action("ResumeButton", "PrimaryButton", "ui.settings.resume");
  _surrender = action("SurrenderButton", "GhostButton", "ui.settings.surrender");
  _quit = action("QuitButton", "GhostButton", "ui.settings.quit");
  _leave_battle = action("LeaveBattleButton", "GhostButton", "ui.campaign.leave_battle");
  // The flag comes first because set_confirm_texts chooses the wording by it, and the texts come
  // before ask_surrender because that measures the panel around them.
  connect(_leave_battle, &QPushButton::clicked, this, [this] {
    _asking_leave_battle = true;
    set_confirm_texts();
    ask_surrender();
  });
  connect(_resume, &QPushButton::clicked, this, [this] { close_menu(); });
  // Clears a flag that an earlier leave-battle question may have left set; otherwise the confirm
  // button would call leave_battle. on_surrender then decides whether a question is needed at all.
  connect(_surrender, &QPushButton::clicked, this, [this] {
    _asking_leave_battle = false;
    set_confirm_texts();
    on_surrender();
  });
  // Lifts the menu's own pause before handing over to the host. The flag is cleared even without a
  // pause target, so no later close tries to resume.
  connect(_quit, &QPushButton::clicked, this, [this] {
    if (_paused_game && _pause) _pause->set_game_paused(false);
    _paused_game = false;
    if (_host) _host->quit();
  });
  col->addWidget(_actions);

  // Must come before retranslate and apply_context, since both end up writing to the
  // confirmation's labels and buttons.
  build_confirm();

  if (_s.display) {
    // From here on the service drives the controls: a setting changed elsewhere shows up while the
    // menu exists, without calling the setter again.
    connect(_s.display, &DisplaySettings::fullscreen_changed, this, [this](bool on) {
      QSignalBlocker block(_fullscreen);
      _fullscreen->setChecked(on);
    });
    connect(_s.display, &DisplaySettings::ui_scale_changed, this,
            [this] { select_value(_scale, _s.display->ui_scale_setting()); });
    connect(_s.display, &DisplaySettings::vfx_quality_changed, this,
            [this](const QString& q) { select_value(_vfx, q.toStdString()); });
    connect(_s.display, &DisplaySettings::touch_controls_changed, this,
            [this](const QString& m) { select_value(_touch, m.toStdString()); });
  }
  if (_s.i18n) {
    QPointer<SettingsMenu> self(this);
    // The slot holds a guarded pointer, so a call after the menu is gone does nothing. The
    // returned id is kept for the destructor to disconnect with.
    _language_slot = _s.i18n->language_changed.connect([self](const std::string&) {
      if (self) self->retranslate();
    });
  }
  // The panel is placed inside its parent by hand, so it has to hear of the parent's resizes;
  // eventFilter answers them with fit.
  if (parent) parent->installEventFilter(this);
  retranslate();
  apply_context();
}

SettingsMenu::~SettingsMenu() {
  if (_s.i18n && _language_slot) _s.i18n->language_changed.disconnect(_language_slot);
}

// With no language service the fallback is shown, or the key itself when there is none:
// "ui.common.close" with "Close" gives "Close", while "ui.settings.title" alone gives
// "ui.settings.title".
std::string SettingsMenu::t(const std::string& key, const std::string& fallback) const {
  if (!_s.i18n) return fallback.empty() ? key : fallback;
  return _s.i18n->t(key, Dict::object(), fallback);
}

// Creates the label empty and records it with its key; the text appears when retranslate goes
// through _localized.
QLabel* SettingsMenu::bind_label(QWidget* parent, const char* name, const std::string& key) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  _localized.emplace_back(l, key);
  return l;
}

QWidget* SettingsMenu::add_choice_row(const char* name, const std::string& key, QWidget* control) {
  auto* row = new QWidget(_sections);
  row->setObjectName(name);
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(UITokens::SPACE_MD);
  QLabel* label = bind_label(row, "Label", key);
  label->setWordWrap(true);
  label->setBuddy(control);
  lay->addWidget(label, 1);
  // The controls are created under _sections; moving them into the row makes them part of it
  // before its layout places them.
  control->setParent(row);
  // Lists and the picker take a fixed column at the right; a toggle keeps
  // its own width there, so its box sits at the row's end.
  if (qobject_cast<QAbstractButton*>(control)) control->setMinimumHeight(CONTROL_HEIGHT);
  else {
    control->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    control->setMaximumWidth(CONTROL_WIDTH);
  }
  lay->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
  _sections->layout()->addWidget(row);
  return row;
}

QSlider* SettingsMenu::add_level_row(const std::string& bus, const std::string& key) {
  auto* row = new QWidget(_sections);
  row->setObjectName(QString::fromStdString(bus) + "Row");
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(UITokens::SPACE_MD);
  QLabel* label = bind_label(row, "Label", key);
  // At least 150 px; a longer name is cut off rather than squeezing the slider.
  label->setMinimumWidth(LEVEL_LABEL_WIDTH);
  // Equal minimum widths and a shared upper limit hold the label column to a narrow range, so the
  // sliders get the rest of the row.
  label->setMaximumWidth(LEVEL_LABEL_WIDTH + 60);
  lay->addWidget(label);
  auto* slider = new QSlider(Qt::Horizontal, row);
  slider->setRange(0, 100);
  slider->setSingleStep(1);
  slider->setPageStep(10);
  slider->setMinimumHeight(CONTROL_HEIGHT);
  label->setBuddy(slider);
  lay->addWidget(slider, 1);
  // The bus name is captured by value, because the handler lives on long after the reference
  // passed in has ended.
  connect(slider, &QSlider::valueChanged, this, [this, bus](int v) { on_level_moved(bus, v); });
  _levels.emplace_back(bus, slider);
  _sections->layout()->addWidget(row);
  return slider;
}

// Entries first show their raw keys and carry the setting's value as data; relabel_lists puts the
// translated words in. If the two arrays differ in length, the shorter one decides how many
// entries there are.
QComboBox* SettingsMenu::make_list(const char* name, const std::vector<std::string>& keys,
                                   const std::vector<std::string>& values) {
  auto* list = new QComboBox(_sections);
  list->setObjectName(name);
  for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
    list->addItem(QString::fromStdString(keys[i]), QString::fromStdString(values[i]));
  return list;
}

// Gives null for a bus that has no row.
QSlider* SettingsMenu::slider(const std::string& bus) const {
  for (const auto& [name, s] : _levels)
    if (name == bus) return s;
  return nullptr;
}

void SettingsMenu::build_confirm() {
  // The confirmation is a child of the menu's parent, so it can be centred over the whole host and
  // is not cut off at the menu's edges. Hiding the menu therefore does not hide it, and
  // hide_for_action has to do both. Without a parent it lives in the menu itself.
  auto* host = parentWidget() ? parentWidget() : this;
  auto* panel = new ConfirmPanel(host);
  panel->setObjectName("SurrenderDialog");
  panel->set_style_override(UITokens::make_flat(UITokens::SURFACE_SOLID, UITokens::BORDER_STRONG, UITokens::RADIUS_MD,
                                                1, UITokens::SPACE_LG, UITokens::SHADOW_SIZE, UITokens::SHADOW));
  panel->hide();
  auto* ask = new QVBoxLayout(panel);
  ask->setSpacing(UITokens::SPACE_MD);
  _confirm_title = new QLabel(panel);
  _confirm_title->setObjectName("SurrenderTitle");
  _confirm_title->setAlignment(Qt::AlignCenter);
  vary(_confirm_title, "DisplayTitle");
  ask->addWidget(_confirm_title);
  _confirm_text = new QLabel(panel);
  _confirm_text->setObjectName("SurrenderText");
  _confirm_text->setAlignment(Qt::AlignCenter);
  _confirm_text->setWordWrap(true);
  _confirm_text->setMinimumWidth(280);
  ask->addWidget(_confirm_text);
  auto* row = new QHBoxLayout;
  row->setSpacing(UITokens::SPACE_MD);
  _confirm_cancel = new QPushButton(panel);
  _confirm_cancel->setObjectName("SurrenderCancelButton");
  vary(_confirm_cancel, "GhostButton");
  _confirm_cancel->setMinimumSize(ACTION_WIDTH, CONTROL_HEIGHT);
  row->addWidget(_confirm_cancel);
  _confirm_ok = new QPushButton(panel);
  _confirm_ok->setObjectName("SurrenderConfirmButton");
  vary(_confirm_ok, "PrimaryButton");
  _confirm_ok->setMinimumSize(ACTION_WIDTH, CONTROL_HEIGHT);
  row->addWidget(_confirm_ok);
  ask->addLayout(row);
  connect(_confirm_cancel, &QPushButton::clicked, this, [this] { cancel_surrender(); });
  // The menu is hidden and its pause lifted before the host is told to leave, so the host does not
  // start from a match this menu still holds paused. closed() is not emitted on this path.
  connect(_confirm_ok, &QPushButton::clicked, this, [this] {
    _confirm->hide();
    hide_for_action();
    if (!_host) return;
    if (_asking_leave_battle) _host->leave_battle();
    else _host->leave_match();
  });
  // A key its buttons do not use travels up to this panel and then to its parent, which is usually
  // the menu's parent and not the menu. The filter catches Escape on that way.
  panel->installEventFilter(this);
  _confirm = panel;
}

void SettingsMenu::retranslate() {
  // Labels and buttons share no setText in a common base class, hence the two casts.
  for (auto& [w, key] : _localized) {
    const QString text = QString::fromStdString(t(key));
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
  }
  relabel_lists();
  _hints->setToolTip(QString::fromStdString(t("ui.settings.strategy_hints_hint")));
  // The two toggles have no text of their own, as their words stand in the row's label, so the
  // names for assistive tools are set by hand.
  _hints->setAccessibleName(QString::fromStdString(t("ui.settings.strategy_hints")));
  _fullscreen->setAccessibleName(QString::fromStdString(t("ui.settings.fullscreen")));
  // Must follow the loop above, which has just put the plain key texts back on the resume and
  // surrender buttons.
  apply_context();
  if (is_open()) {
    set_version_line();
    QPointer<SettingsMenu> self(this);
    // apply_context has already fitted an open menu, but before the version line was renewed. This
    // second fit runs once control is back in the event loop, and asks again whether the menu is
    // open, as it may have been closed by then.
    QTimer::singleShot(0, this, [self] {
      if (self && self->is_open()) self->fit();
    });
  }
}

void SettingsMenu::relabel_lists() {
  const auto relabel = [this](QComboBox* list, const std::vector<std::string>& keys) {
    for (int i = 0; i < list->count() && i < int(keys.size()); ++i)
      list->setItemText(i, QString::fromStdString(t(keys[i])));
  };
  relabel(_scale, UI_SCALE_KEYS);
  relabel(_vfx, VFX_KEYS);
  relabel(_touch, TOUCH_KEYS);
}

void SettingsMenu::set_confirm_texts() {
  // The main menu outweighs the battle flag: with both set, the ordinary surrender text is used.
  const bool campaign = _context.campaign_battle && !_context.in_main_menu;
  if (_asking_leave_battle) {
    _confirm_title->setText(QString::fromStdString(t("ui.campaign.leave_battle", "Leave battle")));
    _confirm_text->setText(QString::fromStdString(
        t("ui.campaign.leave_battle_text", "Leave the battle? The story goes back to before it.")));
    _confirm_ok->setText(QString::fromStdString(t("ui.campaign.leave_battle_ok", "Leave")));
  } else {
    _confirm_title->setText(QString::fromStdString(t("ui.settings.leave_title", "Leave Match?")));
    _confirm_text->setText(QString::fromStdString(
        campaign ? t("ui.campaign.surrender_text", "Surrender? The battle counts as lost.")
                 : t("ui.settings.leave_text", "Surrender and return to the main menu?")));
    _confirm_ok->setText(QString::fromStdString(t("ui.settings.leave_ok", "Surrender")));
  }
  _confirm_cancel->setText(QString::fromStdString(t("ui.common.cancel", "Cancel")));
}

void SettingsMenu::apply_context() {
  // The context is a copy taken at this moment. It is read again at each opening and change of
  // language; without a host the default context applies.
  _context = _host ? _host->context() : SettingsContext{};
  const bool campaign = _context.campaign_battle && !_context.in_main_menu;
  _surrender->setVisible(!_context.in_main_menu);
  // Watching is tested before the campaign, so a watched campaign battle offers to leave the
  // replay and not to surrender.
  _surrender->setText(QString::fromStdString(
      t(_context.watch_only ? "ui.settings.leave_replay"
                            : campaign ? "ui.campaign.surrender_battle" : "ui.settings.surrender")));
  _leave_battle->setVisible(campaign);
  set_confirm_texts();
  _quit->setVisible(!_context.in_main_menu && !_context.web);
  // With no match running there is nothing to resume: the button only closes the screen.
  _resume->setText(QString::fromStdString(
      _context.in_main_menu ? t("ui.common.close", "Close") : t("ui.settings.resume", "Resume")));
  if (is_open()) fit();
}

void SettingsMenu::sync_controls() {
  // Turns decibels into a slider position by 10^(dB/20): 0 dB gives 100, -20 dB gives 10, -6 dB
  // gives about 0.501 and so 50. A level above 0 dB is held at 100 and a muted bus shows 0. A bus
  // that does not exist shows 100.
  for (auto& [bus, slider] : _levels) {
    double level = 1.0;
    if (_s.buses && _s.buses->has_bus(bus))
      level = _s.buses->is_muted(bus) ? 0.0 : std::clamp(std::pow(10.0, _s.buses->volume_db(bus) / 20.0), 0.0, 1.0);
    // Without the block, loading the value would run on_level_moved and store the rounded level as
    // if the player had chosen it.
    QSignalBlocker block(slider);
    slider->setValue(static_cast<int>(std::lround(level * 100.0)));
  }
  if (_s.display) {
    {
      QSignalBlocker block(_fullscreen);
      _fullscreen->setChecked(_s.display->is_fullscreen());
    }
    select_value(_scale, _s.display->ui_scale_setting());
    select_value(_vfx, _s.display->vfx_quality());
    select_value(_touch, _s.display->touch_controls());
  }
  if (_s.hints) {
    QSignalBlocker block(_hints);
    _hints->setChecked(_s.hints->enabled());
  }
}

void SettingsMenu::set_version_line() {
  _version->setText(_s.version ? QString::fromStdString(_s.version->version_line()) : QString());
  // An empty line is hidden so that it takes no height when fit measures the fixed part.
  _version->setVisible(!_version->text().isEmpty());
}

void SettingsMenu::on_level_moved(const std::string& bus, int value) {
  // The bus is checked here, but the level itself goes through the display settings, as a
  // fraction: slider 35 becomes 0.35.
  if (!_s.buses || !_s.buses->has_bus(bus)) {
    Log::warning("SettingsMenu: Audio bus '" + bus + "' not found.");
    return;
  }
  if (_s.display) _s.display->set_bus_volume(bus, value / 100.0);
}

void SettingsMenu::open_menu() {
  // Everything that can change the panel's size or contents is brought up to date before it is
  // shown and fitted: which buttons appear, the control values, the version line. A confirmation
  // left from before is put away.
  apply_context();
  sync_controls();
  _language->refresh();
  set_version_line();
  _confirm->hide();
  show();
  raise();
  fit();
  _resume->setFocus(Qt::OtherFocusReason);
  // The pop-in runs on the frame clock; a paused match holds it, and the
  // screen must then show at once rather than wait at no opacity.
  FrameClock* frames = FrameClock::of(this);
  if (frames && frames->running()) {
    // The pop-in waits for the event loop and then checks that the menu still exists and is still
    // open.
    QPointer<SettingsMenu> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->is_open()) UIEffects::popup_in(self);
    });
  }
  // The flag makes a second open_menu on an open menu harmless to the pause, and it tells the
  // closing paths that there is a pause to lift.
  if (pauses_game_when_open && _pause && !_paused_game) {
    _paused_game = true;
    _pause->set_game_paused(true);
  }
}

// The part common to closing, confirming a surrender and leaving a replay. It emits no signal, so
// closed() stands for a plain close.
void SettingsMenu::hide_for_action() {
  hide();
  _confirm->hide();
  if (_paused_game && _pause) _pause->set_game_paused(false);
  _paused_game = false;
}

void SettingsMenu::close_menu() {
  hide_for_action();
  Q_EMIT closed();
}

void SettingsMenu::toggle_menu() {
  if (is_open()) close_menu();
  else open_menu();
}

void SettingsMenu::on_surrender() {
  // Nothing is lost by leaving a replay, so it goes straight to the host without a question.
  if (_context.watch_only) {
    hide_for_action();
    if (_host) _host->leave_match();
    return;
  }
  ask_surrender();
}

void SettingsMenu::ask_surrender() {
  QWidget* host = _confirm->parentWidget();
  // The size must be settled before centring, since the texts differ in length. In a 1280 by 720
  // host a panel of 400 by 200 lands at 440, 260.
  _confirm->adjustSize();
  _confirm->move((host->width() - _confirm->width()) / 2, (host->height() - _confirm->height()) / 2);
  _confirm->show();
  _confirm->raise();
  // Focus starts on cancel, so a stray press of the space bar withdraws the question and does not
  // confirm it.
  _confirm_cancel->setFocus(Qt::OtherFocusReason);
}

void SettingsMenu::cancel_surrender() {
  // The menu stays open and its pause stays in force; only the question goes away.
  _confirm->hide();
  _surrender->setFocus(Qt::OtherFocusReason);
}

void SettingsMenu::layout_actions() {
  // Shown buttons are picked by isHidden, which reads the button's own flag, so this also works
  // while the menu itself is not visible. Emptying the grid deletes its layout items; the buttons
  // stay, owned by _actions.
  std::vector<QPushButton*> shown;
  for (QPushButton* b : {_resume, _surrender, _leave_battle, _quit})
    if (!b->isHidden()) shown.push_back(b);
  while (_action_grid->count() > 0) delete _action_grid->takeAt(0);
  const QMargins m = layout()->contentsMargins();
  const int inner = width() - m.left() - m.right();
  const int gap = _action_grid->spacing();
  // As many to a row as fit side by side at their own widths.
  int per_row = 0, used = 0;
  for (QPushButton* b : shown) {
    b->setMinimumWidth(ACTION_WIDTH);
    b->setMinimumWidth(std::max(ACTION_WIDTH, b->sizeHint().width()));  // its text is never cut
    // The gap counts from the second button on. With 400 px inside, a gap of 10 and three buttons
    // of 150, the use is 150, then 310, then 470, which is too much: two go in the first row and
    // the third starts the next.
    const int need = b->minimumWidth() + (per_row ? gap : 0);
    if (per_row && used + need > inner) break;
    used += need;
    ++per_row;
  }
  // At least one per row, even if the first button is wider than the panel or none is shown; the
  // divisions below need it above zero.
  per_row = std::max(1, per_row);
  // Columns beyond the row are set back to 0, or a stretch from an earlier, wider arrangement
  // would keep taking room.
  for (int c = 0; c < 3; ++c) _action_grid->setColumnStretch(c, c < per_row ? 1 : 0);
  for (size_t i = 0; i < shown.size(); ++i)
    _action_grid->addWidget(shown[i], int(i) / per_row, int(i) % per_row);
  // The panel's layout keeps the row's old size until told.
  _actions->updateGeometry();
}

void SettingsMenu::fit() {
  QWidget* host = parentWidget();
  if (!host) return;
  const QRect usable = host->rect();
  const int w = std::max(0, std::min(PANEL_WIDTH, usable.width() - 2 * SCREEN_MARGIN));
  // Lifts old size limits so that the resize takes effect; layout_actions reads the new width
  // right after it.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(w, height());
  layout_actions();
  const QMargins m = layout()->contentsMargins();
  const int inner = w - m.left() - m.right();
  // The fixed part (title, version line, actions, gaps, margins) measured by
  // the layout itself with the body held at no height.
  _body->setFixedHeight(0);
  layout()->invalidate();
  const int fixed =
      layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : layout()->totalSizeHint().height();
  _body->setMinimumHeight(0);
  _body->setMaximumHeight(QWIDGETSIZE_MAX);
  QLayout* body_layout = _sections->layout();
  const int body = body_layout->hasHeightForWidth() ? body_layout->heightForWidth(inner)
                                                    : body_layout->sizeHint().height();
  const int room = usable.height() - 2 * SCREEN_MARGIN;
  // Say fixed is 200, the body wants 700 and MIN_BODY is 120. With 500 of room the body gets 300.
  // With 280 it is first held at 120, but 320 would not fit, so it drops to 80 and the panel is
  // 280 high.
  int body_min = std::clamp(body, 0, std::max(MIN_BODY, room - fixed));
  // Lower still, the actions stay on the screen and the body scrolls in what is left.
  if (fixed + body_min > room) body_min = std::max(0, room - fixed);
  _body->setMinimumHeight(body_min);
  const int h = std::min(fixed + body_min, room);
  setGeometry(usable.center().x() - w / 2, usable.center().y() - h / 2, w, h);
  layout()->activate();  // the rows and actions take their places now, not at the next event
  // Asking again re-measures and re-centres an open confirmation for the new host size; it also
  // puts the focus back on cancel.
  if (_confirm->isVisible()) ask_surrender();
}

void SettingsMenu::keyPressEvent(QKeyEvent* event) {
  // Escape goes one step back at a time: first the question, then the menu.
  if (event->key() == Qt::Key_Escape && is_open()) {
    if (_confirm->isVisible()) cancel_surrender();
    else close_menu();
    event->accept();
    return;
  }
  ThemedPanel::keyPressEvent(event);
}

bool SettingsMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && is_open()) fit();
  if (watched == _confirm && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      cancel_surrender();
      // Returning true ends the key here, so the same Escape does not go on to the host behind the
      // panel.
      return true;
    }
  }
  return ThemedPanel::eventFilter(watched, event);
}

// An accepted press is not passed on to the parent widget, so a click on the bare panel stays with
// the menu.
void SettingsMenu::mousePressEvent(QMouseEvent* event) { event->accept(); }
