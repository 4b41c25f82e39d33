#pragma once
// A button that is only its text, in its palette's button-text colour (soft
// champagne under the pointer when asked), aligned left, centred or right:
// the profile's tab titles, column headers, fold toggles and player names.
#include <QPushButton>

class TextButton : public QPushButton {
 public:
  explicit TextButton(const QString& text, QWidget* parent = nullptr, Qt::Alignment align = Qt::AlignCenter);
  void set_hover_color(const QColor& color) { _hover = color; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Alignment _align;
  QColor _hover;
};
