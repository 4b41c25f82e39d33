/*
 * Builds the question as a direct child of the host's window and carries it to a single answer.
 * open_on cancels a question that is still open, then fills in the damage and callbacks, places
 * the new widget and shows it. Both buttons, Escape and a mouse press that reaches the widget end
 * in finish, where _done lets just the first answer through. After answering the widget deletes
 * itself, so a caller that keeps the returned pointer needs a guarded one.
 */
#include "screens/table/own_hero_confirm.h"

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

namespace {
constexpr const char* OBJECT_NAME = "OwnHeroConfirm";
// Above the board's overlays and the pause menu: the question is asked while paused too.
constexpr double VEIL_ALPHA = 0.5;
}  // namespace

OwnHeroConfirm* OwnHeroConfirm::open_one(QWidget* host) {
  QWidget* top = host ? host->window() : nullptr;
  if (!top) return nullptr;
  // An answered question stays a child of the window until its deferred deletion runs, so _done
  // has to be checked to skip it.
  for (auto* c : top->findChildren<OwnHeroConfirm*>(OBJECT_NAME, Qt::FindDirectChildrenOnly))
    if (!c->_done) return c;
  return nullptr;
}

OwnHeroConfirm* OwnHeroConfirm::open_on(QWidget* host, int damage, std::function<void()> on_confirm,
                                        std::function<void()> on_cancel) {
  QWidget* top = host ? host->window() : nullptr;
  if (!top) return nullptr;
  // The old question's on_cancel runs inside this call, before the new dialog exists.
  if (OwnHeroConfirm* old = open_one(host)) old->cancel();
  auto* dialog = new OwnHeroConfirm(top);
  dialog->_damage = damage;
  dialog->_on_confirm = std::move(on_confirm);
  dialog->_on_cancel = std::move(on_cancel);
  // The text has to be in place before place(), because adjustSize measures the panel with it.
  dialog->_text->setText(card_t(dialog, "ui.combat.own_hero_text", Dict{{"damage", damage}}, "Your hero will take {damage} damage."));
  dialog->place();
  dialog->show();
  dialog->raise();
  // Focus starts on the declining button, so a stray key that activates the focused button does no
  // harm to the hero.
  dialog->_cancel->setFocus();
  return dialog;
}

OwnHeroConfirm::OwnHeroConfirm(QWidget* parent) : QWidget(parent) {
  setObjectName(OBJECT_NAME);
  setFocusPolicy(Qt::StrongFocus);
  _panel = new MenuPanel(this);
  auto* col = new QVBoxLayout(_panel);
  col->setContentsMargins(UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG);
  col->setSpacing(UITokens::SPACE_MD);
  _title = MenuPanel::make_title(_panel, "OwnHeroTitle", UITokens::FONT_TITLE);
  _title->setText(card_t(this, "ui.combat.own_hero_title", "Strike your own hero?"));
  col->addWidget(_title);
  _text = new QLabel(_panel);
  _text->setObjectName("OwnHeroText");
  _text->setAlignment(Qt::AlignCenter);
  _text->setWordWrap(true);
  _text->setMinimumWidth(280);
  QPalette body = _text->palette();
  body.setColor(QPalette::WindowText, UITokens::TEXT_PRIMARY);
  _text->setPalette(body);
  QFont bf = _text->font();
  bf.setPixelSize(UITokens::FONT_BODY);
  _text->setFont(bf);
  col->addWidget(_text);
  auto* row = new QHBoxLayout;
  row->setSpacing(UITokens::SPACE_MD);
  _cancel = new QPushButton(card_t(this, "ui.common.cancel", "Cancel"), _panel);
  _cancel->setObjectName("OwnHeroCancel");
  _cancel->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _cancel->setMinimumSize(130, 44);
  connect(_cancel, &QPushButton::clicked, this, &OwnHeroConfirm::cancel);
  _ok = new QPushButton(card_t(this, "ui.combat.own_hero_ok", "Strike"), _panel);
  _ok->setObjectName("OwnHeroOk");
  _ok->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  _ok->setMinimumSize(130, 44);
  connect(_ok, &QPushButton::clicked, this, &OwnHeroConfirm::confirm);
  row->addWidget(_cancel);
  row->addWidget(_ok);
  col->addLayout(row);
  // No layout manages this widget, so the parent's resize events are watched to keep it covering
  // the window.
  if (parent) parent->installEventFilter(this);
}

// Covers the parent, then centres the panel at its content size: in an 800 by 600 window a 340 by
// 200 panel moves to 230, 200.
void OwnHeroConfirm::place() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
  _panel->adjustSize();
  _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
}

void OwnHeroConfirm::confirm() { finish(true); }
void OwnHeroConfirm::cancel() { finish(false); }

// _done is set first, so an answer that leads back here cannot answer twice. Clearing both
// callbacks releases what the unused one captured, and deleteLater keeps the object alive while
// the button's click signal is still being delivered.
void OwnHeroConfirm::finish(bool confirmed) {
  if (_done) return;
  _done = true;
  hide();
  // The answer may open or close other things on this screen; the question goes first.
  std::function<void()> answer = confirmed ? std::move(_on_confirm) : std::move(_on_cancel);
  _on_confirm = nullptr;
  _on_cancel = nullptr;
  deleteLater();
  if (answer) answer();
}

void OwnHeroConfirm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, VEIL_ALPHA));
}

void OwnHeroConfirm::keyPressEvent(QKeyEvent* event) {
  // A held key sends repeats; ignoring them keeps an Escape still down from an earlier action from
  // dismissing the question at once.
  if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
    cancel();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void OwnHeroConfirm::mousePressEvent(QMouseEvent* event) {
  event->accept();
  cancel();
}

bool OwnHeroConfirm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && !_done) place();
  return QWidget::eventFilter(watched, event);
}
