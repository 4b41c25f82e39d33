/*
 * Lays a dimmed overlay with two alternative centred panels over its parent: the menu itself and
 * the question asked before leaving. One panel is hidden when the other is shown, and closing
 * always returns to the first. Opening may pause the match and notes that in _paused_game; closing
 * resumes only on that note, so both ends have to go through open_menu and close_menu. Leaving
 * also closes first and tells the match afterwards. The match and the settings screen are plain
 * pointers set from outside, each tested for null before a call.
 */
#include "screens/table/in_match_menu.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/card/card_text.h"
#include "screens/table/menu_panel.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"

InMatchMenu::InMatchMenu(QWidget* parent) : QWidget(parent) {
  setObjectName("SettingsMenu");
  // An explicit hide: Qt shows a parent's children along with it unless they were hidden by hand.
  hide();
  _panel = new MenuPanel(this);
  auto* col = new QVBoxLayout(_panel);
  col->setContentsMargins(UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG);
  col->setSpacing(UITokens::SPACE_MD);
  _title = MenuPanel::make_title(_panel, "MenuTitle", UITokens::FONT_TITLE + 6);
  col->addWidget(_title);
  _resume = new QPushButton(_panel);
  _resume->setObjectName("ResumeButton");
  _resume->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  _resume->setMinimumSize(220, 44);
  connect(_resume, &QPushButton::clicked, this, [this] { close_menu(); });
  col->addWidget(_resume);
  _settings = new QPushButton(_panel);
  _settings->setObjectName("OpenSettingsButton");
  _settings->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _settings->setMinimumSize(220, 44);
  connect(_settings, &QPushButton::clicked, this, [this] {
    // The pointer is read at the click, so the screen may be set or exchanged after construction.
    if (_settings_screen) _settings_screen->open_settings();
  });
  col->addWidget(_settings);
  _leave = new QPushButton(_panel);
  _leave->setObjectName("LeaveButton");
  _leave->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _leave->setMinimumSize(220, 44);
  connect(_leave, &QPushButton::clicked, this, [this] {
    if (confirm_leave) ask_leave();
    else leave_now();
  });
  col->addWidget(_leave);

  _confirm = new MenuPanel(this);
  _confirm->setObjectName("LeaveConfirmPanel");
  // Hidden by hand for the same reason, as confirming() reads this flag to choose what Escape
  // does.
  _confirm->hide();
  auto* ask = new QVBoxLayout(_confirm);
  ask->setContentsMargins(UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG);
  ask->setSpacing(UITokens::SPACE_MD);
  _confirm_title = MenuPanel::make_title(_confirm, "LeaveConfirmTitle", UITokens::FONT_TITLE + 2);
  ask->addWidget(_confirm_title);
  _confirm_text = new QLabel(_confirm);
  _confirm_text->setObjectName("LeaveConfirmText");
  _confirm_text->setAlignment(Qt::AlignCenter);
  _confirm_text->setWordWrap(true);
  _confirm_text->setMinimumWidth(300);
  ask->addWidget(_confirm_text);
  auto* row = new QHBoxLayout;
  row->setSpacing(UITokens::SPACE_MD);
  _confirm_cancel = new QPushButton(_confirm);
  _confirm_cancel->setObjectName("LeaveCancelButton");
  _confirm_cancel->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _confirm_cancel->setMinimumSize(140, 44);
  connect(_confirm_cancel, &QPushButton::clicked, this, [this] { cancel_leave(); });
  row->addWidget(_confirm_cancel);
  _confirm_ok = new QPushButton(_confirm);
  _confirm_ok->setObjectName("LeaveConfirmButton");
  _confirm_ok->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  _confirm_ok->setMinimumSize(140, 44);
  connect(_confirm_ok, &QPushButton::clicked, this, [this] { leave_now(); });
  row->addWidget(_confirm_ok);
  ask->addLayout(row);
  // Needs all labels and buttons above to exist, since it writes to each without a test.
  retranslate();
  if (parent) parent->installEventFilter(this);
}

void InMatchMenu::retranslate() {
  _title->setText(card_t(this, "ui.menu.paused", "Menu"));
  _resume->setText(card_t(this, "ui.menu.resume", "Resume"));
  _leave->setText(card_t(this, "ui.menu.surrender", "Surrender"));
  _settings->setText(card_t(this, "ui.menu.settings", "Settings"));
  _confirm_title->setText(card_t(this, "ui.settings.leave_title", "Leave Match?"));
  _confirm_text->setText(card_t(this, "ui.settings.leave_text", "Surrender and return to the main menu?"));
  _confirm_ok->setText(card_t(this, "ui.settings.leave_ok", "Surrender"));
  _confirm_cancel->setText(card_t(this, "ui.common.cancel", "Cancel"));
}

// Sizes the panel to its contents first, because the offset depends on it: a 300 px panel in an
// 800 px menu lands at x = 250.
void InMatchMenu::centre(QWidget* panel) {
  panel->adjustSize();
  panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
}

void InMatchMenu::ask_leave() {
  _panel->hide();
  _confirm->show();
  centre(_confirm);
  _confirm->raise();
  // Focus starts on the refusal, so a stray Space does not surrender.
  _confirm_cancel->setFocus();
}

void InMatchMenu::cancel_leave() {
  _confirm->hide();
  _panel->show();
  _leave->setFocus();
}

// Closing first lifts the pause and emits closed() before the match is left. _match is tested
// after that, as a slot of closed() may have changed it.
void InMatchMenu::leave_now() {
  close_menu();
  if (_match) _match->leave_match();
}

void InMatchMenu::open_menu() {
  if (!isHidden()) return;
  _leave->setVisible(_match != nullptr);
  _settings->setVisible(_settings_screen != nullptr);
  // Must come before centre(), which reads this widget's own size.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  _confirm->hide();
  _panel->show();
  centre(_panel);
  show();
  raise();
  _resume->setFocus();
  if (pauses_game_when_open && _match) {
    // Remembers that this opening paused the game; close_menu() resumes by this flag even if
    // pauses_game_when_open has changed meanwhile.
    _paused_game = true;
    _match->set_game_paused(true);
  }
  Q_EMIT opened();
}

void InMatchMenu::close_menu() {
  // A second close does nothing, so closed() is emitted once for each opening.
  if (isHidden()) return;
  hide();
  _confirm->hide();
  _panel->show();
  if (_paused_game) {
    _paused_game = false;
    if (_match) _match->set_game_paused(false);
  }
  Q_EMIT closed();
}

void InMatchMenu::toggle_menu() {
  if (!isHidden()) close_menu();
  else open_menu();
}

void InMatchMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.55f));
}

void InMatchMenu::keyPressEvent(QKeyEvent* event) {
  // The cancel action inside the menu closes it; inside the question it answers no.
  if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
    // Key repeats are left out above, so holding Escape answers the question without also closing
    // the menu behind it.
    if (confirming()) cancel_leave();
    else close_menu();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Accepted, so a click on the dimmed area does not travel on to the parent.
void InMatchMenu::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool InMatchMenu::eventFilter(QObject* watched, QEvent* event) {
  // A closed menu can skip this, since open_menu() takes the parent's size afresh.
  if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) {
    setGeometry(parentWidget()->rect());
    centre(_panel);
    centre(_confirm);
  }
  return QWidget::eventFilter(watched, event);
}
