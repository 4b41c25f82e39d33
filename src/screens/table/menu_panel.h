#pragma once
// The card of the screen's centred panels (menu, questions): a dark rounded
// panel with a gold rim that keeps presses from reaching the veil under it.
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "screens/theme/ui_tokens.h"

class MenuPanel : public QWidget {
 public:
  explicit MenuPanel(QWidget* parent) : QWidget(parent) { setObjectName("MenuPanel"); }

  // The panel's gold display-face title.
  static QLabel* make_title(QWidget* parent, const QString& object_name, int px) {
    auto* title = new QLabel(parent);
    title->setObjectName(object_name);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    if (auto face = UITokens::make_display_font(600)) f = face->to_qfont(px);
    else f.setPixelSize(px);
    title->setFont(f);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, UITokens::GOLD);
    title->setPalette(pal);
    return title;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(UITokens::BORDER_STRONG, 1));
    p.setBrush(UITokens::SURFACE_SOLID);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), UITokens::RADIUS_MD, UITokens::RADIUS_MD);
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};
