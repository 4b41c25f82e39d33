#pragma once
// What the card inspection (the hover tooltip and the popup) reads of the
// program: whether the layout is a touch one, the bots' strategy hints for a
// card, and the local player's tallies in the running match. The program
// fills them; none means a desktop layout, no hints and no tallies.
#include <string>
#include <vector>

struct StrategyHintRow;

struct TouchLayout {
  virtual ~TouchLayout() = default;
  virtual bool is_touch_ui() const = 0;
};

// The local player's tally ("fallen", "blood") the popup counts a tavern
// card's per-count buffs with.
struct PlayerTally {
  virtual ~PlayerTally() = default;
  virtual int tally_value(const std::string& key) const = 0;
};

struct CardStrategyHints {
  virtual ~CardStrategyHints() = default;
  virtual bool hints_enabled() const = 0;
  virtual std::vector<StrategyHintRow> hints_for(const std::string& card_id) const = 0;
};
