#include "ui/menu/start_window.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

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
  layout->addStretch(2);
  _title = new QLabel("QUORVAL", this);
  _title->setObjectName("Title");
  QFont title_font = font();
  title_font.setPointSize(48);
  title_font.setBold(true);
  title_font.setLetterSpacing(QFont::PercentageSpacing, 120);
  _title->setFont(title_font);
  _title->setAlignment(Qt::AlignCenter);
  layout->addWidget(_title);
  _status = new QLabel(this);
  _status->setObjectName("Status");
  QFont status_font = font();
  status_font.setPointSize(14);
  _status->setFont(status_font);
  _status->setAlignment(Qt::AlignCenter);
  layout->addWidget(_status);
  layout->addStretch(3);
}

void StartWindow::set_status(const QString& text) { _status->setText(text); }
