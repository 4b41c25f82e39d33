#pragma once
// What the card inspection (the hover tooltip and the popup) reads of the
// program: whether the layout is a touch one, and the bots' strategy hints
// for a card. The program fills both; none means a desktop layout and no hints.
#include <string>
#include <vector>

struct StrategyHintRow;

struct TouchLayout {
  virtual ~TouchLayout() = default;
  virtual bool is_touch_ui() const = 0;
};

struct CardStrategyHints {
  virtual ~CardStrategyHints() = default;
  virtual bool hints_enabled() const = 0;
  virtual std::vector<StrategyHintRow> hints_for(const std::string& card_id) const = 0;
};
