/*
 * Builds a dark window with a centred title above a status line that starts empty and is replaced
 * through set_status. The labels are children of the window, which frees them.
 */
#include "ui/menu/start_window.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/theme/themed_style.h"

StartWindow::StartWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("StartWindow");
  setWindowTitle("Quorval");
  resize(1280, 720);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(18, 16, 26));
  pal.setColor(QPalette::WindowText, QColor(232, 214, 170));
  setPalette(pal);

  auto* layout = new QVBoxLayout(this);
  // The stretches of 2 and 3 share the spare height, placing the labels above the middle: 500
  // spare pixels become 200 above and 300 below.
  layout->addStretch(2);
  _title = new QLabel("Quorval", this);
  _title->setObjectName("Title");
  // The theme draws these in its title and caption faces.
  _title->setProperty(ThemedStyle::VARIATION_PROPERTY, "HeroTitle");
  _title->setAlignment(Qt::AlignCenter);
  layout->addWidget(_title);
  _status = new QLabel(this);
  _status->setObjectName("Status");
  _status->setAlignment(Qt::AlignCenter);
  layout->addWidget(_status);
  layout->addStretch(3);
}

void StartWindow::set_status(const QString& text) { _status->setText(text); }
