#include "screens/menu/resume_offer_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "screens/menu/modal_card.h"
#include "screens/theme/themed_style.h"
#include "services/app/content_scope.h"

namespace {

QString text(const QObject* from, const char* key, const char* fallback) {
  const I18nManager* i18n = ContentScope::of(from).i18n;
  return QString::fromStdString(i18n ? i18n->t(key, Dict::object(), fallback) : fallback);
}

}  // namespace

ResumeOfferDialog::ResumeOfferDialog(QWidget* parent) : QWidget(parent) {
  setObjectName("ResumeOfferDialog");
  setAttribute(Qt::WA_NoSystemBackground);
  if (parent) setGeometry(parent->rect());

  const ModalCard modal = ModalCard::make(this, "ResumeOfferCard", 440);
  _card = modal.card;
  QWidget* page = modal.page;
  QVBoxLayout* box = modal.box;
  box->setSpacing(14);
  auto* title = new QLabel(text(this, "ui.online.resume_title", "Match interrupted"), page);
  title->setObjectName("Title");
  title->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
  title->setAlignment(Qt::AlignHCenter);
  title->setWordWrap(true);
  box->addWidget(title);
  auto* body = new QLabel(text(this, "ui.online.resume_text", "Your online match was interrupted. Rejoin it?"), page);
  body->setObjectName("Text");
  body->setAlignment(Qt::AlignHCenter);
  body->setWordWrap(true);
  box->addWidget(body);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  _cancel = new QPushButton(text(this, "ui.lobby.cancel", "Cancel"), page);
  _cancel->setObjectName("ResumeCancelButton");
  _cancel->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _ok = new QPushButton(text(this, "ui.online.resume_ok", "Rejoin"), page);
  _ok->setObjectName("ResumeOkButton");
  _ok->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  row->addWidget(_cancel, 1);
  row->addWidget(_ok, 1);
  box->addLayout(row);
  connect(_ok, &QPushButton::clicked, this, [this] { choose(true); });
  connect(_cancel, &QPushButton::clicked, this, [this] { choose(false); });

  if (parent) parent->installEventFilter(this);
  ModalCard::center(_card, this);
  raise();
  _ok->setFocus();
}

void ResumeOfferDialog::choose(bool accept) {
  hide();
  if (accept) Q_EMIT accepted();
  else Q_EMIT declined();
  deleteLater();
}

void ResumeOfferDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 168));
}

void ResumeOfferDialog::mousePressEvent(QMouseEvent* event) {
  event->accept();  // nothing reaches the window below while the question stands
}

void ResumeOfferDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    choose(false);
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ResumeOfferDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    ModalCard::center(_card, this);
  }
  return QWidget::eventFilter(watched, event);
}
