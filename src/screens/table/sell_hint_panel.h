#pragma once
// The selling price shown over a tavern row while an own card is dragged
// across it: the gold icon and the price on a dark rounded panel.
#include <QPointer>
#include <QWidget>

class CardUI;
class QLabel;

class SellHintPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int ICON_PX = 34;
  static constexpr int PRICE_FONT_PX = 25;
  static constexpr int ROW_GAP = 12;

  explicit SellHintPanel(QWidget* parent = nullptr);
  void set_price_text(const QString& text);
  QString price_text() const;
  QPointer<CardUI> shown_for;
  QLabel* icon_label() const { return _icon; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* _icon = nullptr;
  QLabel* _price = nullptr;
};
