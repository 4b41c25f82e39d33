/*
 * Builds a small framed question with a title, a wrapped text and two buttons, and reports the
 * pick through a callback. Both buttons and the Escape key end in answer(), which takes the first
 * choice it gets, hides the frame, queues its deletion and then runs the callback. The frame
 * paints its own rounded panel behind these children.
 */
#include "screens/table/fuse_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/table/card_drop_zone.h"
#include "screens/theme/ui_tokens.h"

FuseDialog::FuseDialog(QWidget* parent, const QString& title, const QString& text, const QString& yes,
                       const QString& no, Answer answer)
    : QFrame(parent), _answer(std::move(answer)) {
  setObjectName("FuseDialog");
  setMinimumWidth(MIN_WIDTH);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 20);
  col->setSpacing(UITokens::SPACE_MD);
  auto* head = new QLabel(title, this);
  head->setObjectName("FuseTitle");
  QFont hf = head->font();
  hf.setPixelSize(UITokens::FONT_TITLE);
  hf.setBold(true);
  head->setFont(hf);
  _text = new QLabel(text, this);
  _text->setObjectName("FuseText");
  _text->setWordWrap(true);
  for (QLabel* l : {head, _text}) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, l == head ? UITokens::GOLD_HOVER : UITokens::TEXT_PRIMARY);
    l->setPalette(pal);
    col->addWidget(l);
  }
  auto* buttons = new QHBoxLayout();
  _no = new QPushButton(no, this);
  _no->setObjectName("FuseSwapButton");
  _yes = new QPushButton(yes, this);
  _yes->setObjectName("FuseYesButton");
  buttons->addStretch(1);
  buttons->addWidget(_no);
  buttons->addWidget(_yes);
  col->addLayout(buttons);
  connect(_yes, &QPushButton::clicked, this, [this] { this->answer(CardDropZone::FUSE_YES); });
  connect(_no, &QPushButton::clicked, this, [this] { this->answer(CardDropZone::FUSE_NO); });
  setFocusPolicy(Qt::StrongFocus);
}

void FuseDialog::answer(int choice) {
  // A second click or an Escape after the first answer stops here, so the callback runs at most
  // once.
  if (_answered) return;
  _answered = true;
  hide();
  // Moved into a local so the callback stays alive even if running it leads to this dialog being
  // deleted. No member is touched after the call.
  Answer a = std::move(_answer);
  deleteLater();
  if (a) a(choice);
}

void FuseDialog::keyPressEvent(QKeyEvent* event) {
  // Closing the dialog counts as "do not fuse".
  if (event->key() == Qt::Key_Escape) {
    answer(CardDropZone::FUSE_NO);
    return;
  }
  QFrame::keyPressEvent(event);
}

void FuseDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // Inset by 1 px because the outline is centred on the path: half of its 1.5 px falls outside and
  // would be clipped at the widget's edge.
  shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), UITokens::RADIUS_LG, UITokens::RADIUS_LG);
  p.fillPath(shape, UITokens::SURFACE_SOLID);
  p.setPen(QPen(UITokens::BORDER_STRONG, 1.5));
  p.drawPath(shape);
}
