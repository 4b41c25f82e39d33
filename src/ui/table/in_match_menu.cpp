/*
 * Lays a dimmed sheet over the parent with a centred panel for resuming or leaving the match. The
 * buttons, Escape and toggle_menu all end in close_menu, so a pause taken by open_menu is given
 * back on each of these ways out. Whether the widget is hidden serves as the open or closed state.
 */
#include "ui/table/in_match_menu.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/card/card_text.h"
#include "ui/table/menu_panel.h"
#include "ui/theme/themed_style.h"
#include "ui/theme/ui_tokens.h"

InMatchMenu::InMatchMenu(QWidget* parent) : QWidget(parent) {
  setObjectName("SettingsMenu");
  // An explicit hide keeps the menu closed when the parent is first shown.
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
  _leave = new QPushButton(_panel);
  _leave->setObjectName("LeaveButton");
  _leave->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _leave->setMinimumSize(220, 44);
  // Closing comes first, so the pause is lifted and closed is emitted before leave_match runs.
  connect(_leave, &QPushButton::clicked, this, [this] {
    close_menu();
    if (leave_match) leave_match();
  });
  col->addWidget(_leave);
  retranslate();
  if (parent) parent->installEventFilter(this);
}

void InMatchMenu::retranslate() {
  _title->setText(card_t("ui.menu.paused", "Menu"));
  _resume->setText(card_t("ui.menu.resume", "Resume"));
  _leave->setText(card_t("ui.menu.surrender", "Surrender"));
}

void InMatchMenu::open_menu() {
  if (!isHidden()) return;
  // Checked at each opening, so leave_match may be assigned after construction; it precedes
  // adjustSize so that the panel is measured with the right buttons.
  _leave->setVisible(bool(leave_match));
  if (parentWidget()) setGeometry(parentWidget()->rect());
  _panel->adjustSize();
  _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
  show();
  raise();
  _resume->setFocus();
  if (pauses_game_when_open && set_game_paused) {
    // Remembers that this menu made the pause, so close_menu resumes only a game it stopped, even
    // if pauses_game_when_open changes meanwhile.
    _paused_game = true;
    set_game_paused(true);
  }
  Q_EMIT opened();
}

void InMatchMenu::close_menu() {
  // A second close neither resumes the game again nor repeats the signal.
  if (isHidden()) return;
  hide();
  if (_paused_game) {
    _paused_game = false;
    if (set_game_paused) set_game_paused(false);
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
  // The cancel action inside the menu closes it.
  if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
    close_menu();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Accepting the press keeps clicks beside the panel from passing on to the parent.
void InMatchMenu::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool InMatchMenu::eventFilter(QObject* watched, QEvent* event) {
  // A hidden menu needs no update, as open_menu takes the parent's size afresh.
  if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) {
    setGeometry(parentWidget()->rect());
    _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
  }
  return QWidget::eventFilter(watched, event);
}
