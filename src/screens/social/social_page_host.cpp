/*
 * Keeps one page in a centred panel that is laid out again on every resize, and reports the wish
 * to leave through the back signal, from the button or Escape; closing is left to whoever listens.
 */
#include "screens/social/social_page_host.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/theme/ui_tokens.h"

SocialPageHost::SocialPageHost(QWidget* page, QSize max, double width_share, double height_share,
                               const QString& back_text, QWidget* parent)
    : QWidget(parent), _page(page), _max(max), _w(width_share), _h(height_share) {
  setObjectName("SocialPageHost");
  _back = new QPushButton(back_text, this);
  _back->setObjectName("SocialPageBack");
  _back->setFixedSize(120, 40);
  _back->move(24, 20);
  connect(_back, &QPushButton::clicked, this, [this] { Q_EMIT back(); });
  _panel = new QWidget(this);
  _panel->setObjectName("SocialPagePanel");
  _panel->setAttribute(Qt::WA_StyledBackground);
  _panel->setStyleSheet("#SocialPagePanel { background: rgba(20,18,24,235); border: 1px solid rgba(240,200,122,70);"
                        " border-radius: 14px; }");
  auto* col = new QVBoxLayout(_panel);
  col->setContentsMargins(0, 0, 0, 0);
  // The panel owns the page from here on, so the page is deleted with the host.
  page->setParent(_panel);
  col->addWidget(page);
  place();
}

void SocialPageHost::place() {
  const int w = std::max(200, std::min(_max.width(), static_cast<int>(width() * _w)));
  const int h = std::max(200, std::min(_max.height(), static_cast<int>(height() * _h)));
  // The top is at least 70 down, to clear the back button, which ends at 60. In a window 600 high,
  // a panel of 540 would start at 30; it starts at 70 and is cut to 520, ending at 590.
  _panel->setGeometry((width() - w) / 2, std::max(70, (height() - h) / 2), w, std::min(h, height() - 80));
}

void SocialPageHost::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  place();
}

void SocialPageHost::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), UITokens::BG_DEEP);
}

void SocialPageHost::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Q_EMIT back();
    return;
  }
  QWidget::keyPressEvent(e);
}
