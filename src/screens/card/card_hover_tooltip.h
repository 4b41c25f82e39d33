#pragma once
// The small tooltip beside a hovered card: its name, first keywords with
// their meaning, first rules lines and strategy hints, and a hint that the
// inspection popup tells more. The program makes one for the whole run as the
// root's child "CardHoverTooltip"; it never takes the pointer.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "screens/card/card_inspection_sources.h"
#include "screens/card/card_preview_content.h"

class CardUI;
class QVBoxLayout;

class CardHoverTooltip : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* NODE_NAME = "CardHoverTooltip";
  static constexpr int LAYER_INDEX = 145;
  static constexpr int PANEL_WIDTH = 350;
  static constexpr int TEXT_WIDTH = 306;
  static constexpr int MAX_KEYWORDS = 4;
  static constexpr int MAX_ABILITIES = 3;
  static constexpr int MAX_STRATEGIES = 3;
  static constexpr int EDGE = 8;
  static constexpr int GAP = 12;

  explicit CardHoverTooltip(QWidget* root);

  // No tooltips on a touch layout; none given: a desktop one.
  void set_touch_layout(const TouchLayout* touch) { _touch = touch; }
  // The strategy lines of a card; none given: no such lines.
  void set_strategy_hints(const CardStrategyHints* hints) { _hints = hints; }

  void show_card(CardUI* card);
  void hide_tooltip();
  CardUI* card() const { return _card; }

  // Where a panel of this size stands beside a card (both in root coordinates).
  static QRect place(const QRect& card, const QSize& panel, const QSize& screen);

  // What the tooltip shows now, as plain text lines (tests).
  const std::vector<std::string>& shown_lines() const { return _plain; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TouchLayout* _touch = nullptr;
  const CardStrategyHints* _hints = nullptr;
  void add_line(const QString& html, int px, const QColor& colour, const std::string& plain,
                const std::string& badge = "");
  void place_now();

  QPointer<QWidget> _root;
  QPointer<CardUI> _card;
  QWidget* _column = nullptr;
  QVBoxLayout* _layout = nullptr;
  std::vector<std::string> _plain;
  int _generation = 0;
};
