#include "screens/menu/modal_card.h"

#include <QVBoxLayout>
#include <QWidget>

#include "screens/theme/glass_panel.h"

ModalCard ModalCard::make(QWidget* overlay, const char* name, int width) {
  ModalCard c;
  c.card = new GlassPanel(overlay);
  c.card->setObjectName(name);
  c.card->setFixedWidth(width);
  // The content sits on a plain page inside the panel, whose own style
  // governs the panel's margins.
  auto* outer = new QVBoxLayout(c.card);
  outer->setContentsMargins(0, 0, 0, 0);
  c.page = new QWidget(c.card);
  outer->addWidget(c.page);
  c.box = new QVBoxLayout(c.page);
  c.box->setContentsMargins(32, 24, 32, 24);
  return c;
}

void ModalCard::center(QWidget* card, QWidget* overlay) {
  card->adjustSize();
  card->move((overlay->width() - card->width()) / 2, (overlay->height() - card->height()) / 2);
}
