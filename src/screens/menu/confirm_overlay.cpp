/*
 * Asks one yes-or-no question over its parent and then removes itself. Both buttons and Escape end
 * in choose(), which hides the overlay, emits one of the two answer signals and schedules the
 * deletion. Callers connect to the signals and must not keep the pointer after an answer. A filter
 * on the parent's resize events keeps the overlay covering it and the card centred.
 */
#include "screens/menu/confirm_overlay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/menu/modal_card.h"
#include "screens/theme/themed_style.h"

ConfirmOverlay::ConfirmOverlay(QWidget* parent, const QString& name, const Texts& texts, int width) : QWidget(parent) {
  setObjectName(name);
  setAttribute(Qt::WA_NoSystemBackground);
  if (parent) setGeometry(parent->rect());

  // Kept in a variable because constData() points into its buffer.
  const QByteArray card_name = (name + "Card").toUtf8();
  const ModalCard modal = ModalCard::make(this, card_name.constData(), width);
  _card = modal.card;
  QWidget* page = modal.page;
  QVBoxLayout* box = modal.box;
  box->setSpacing(14);
  auto* title = new QLabel(texts.title, page);
  title->setObjectName("Title");
  // Plain text keeps markup characters in a title or text from being read as formatting.
  title->setTextFormat(Qt::PlainText);
  title->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
  title->setAlignment(Qt::AlignHCenter);
  title->setWordWrap(true);
  box->addWidget(title);
  _text = new QLabel(texts.text, page);
  _text->setObjectName("Text");
  _text->setTextFormat(Qt::PlainText);
  _text->setAlignment(Qt::AlignHCenter);
  _text->setWordWrap(true);
  box->addWidget(_text);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  _cancel = new QPushButton(texts.cancel, page);
  _cancel->setObjectName("CancelButton");
  _cancel->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _ok = new QPushButton(texts.ok, page);
  _ok->setObjectName("OkButton");
  _ok->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  row->addWidget(_cancel, 1);
  row->addWidget(_ok, 1);
  box->addLayout(row);
  connect(_ok, &QPushButton::clicked, this, [this] { choose(true); });
  connect(_cancel, &QPushButton::clicked, this, [this] { choose(false); });

  if (parent) parent->installEventFilter(this);
  ModalCard::center(_card, this);
  raise();
  // With the focus inside the overlay, an Escape that the button does not use climbs through its
  // parents to keyPressEvent().
  _ok->setFocus();
}

void ConfirmOverlay::choose(bool accept) {
  // Hidden before the signal, so a receiver already finds the question gone. The deletion is
  // deferred because this runs inside the click handler of a child button.
  hide();
  if (accept) Q_EMIT accepted();
  else Q_EMIT declined();
  deleteLater();
}

void ConfirmOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 168));
}

void ConfirmOverlay::mousePressEvent(QMouseEvent* event) {
  event->accept();  // nothing reaches the window below while the question stands
}

void ConfirmOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepting stops the key here; otherwise it would travel on to the menu below, which has its
    // own use for Escape.
    event->accept();
    choose(false);
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ConfirmOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    ModalCard::center(_card, this);
  }
  return QWidget::eventFilter(watched, event);
}
