#pragma once
// The experience a fight's kills earn: the one definition the headless fight,
// the match model's hosted fight and the screen's driver all count with. A
// unit that dies (or a squad's lost creatures) pays its bounty to the other
// side, whoever dealt the blow; nothing is paid once the fight's end step has
// begun.
#include <array>
#include <cstdint>

#include "core/dict_fwd.h"

class KillBounty {
 public:
  struct Credit {
    int side = -1;  // the side paid; -1: the event pays nothing
    int64_t xp = 0;
  };
  // What one event pays, given whether the end step has begun.
  static Credit credit(const Dict& event, bool in_end_step);
  // Whether the event begins the fight's end step.
  static bool begins_end_step(const Dict& event);

  // Running totals of one fight: take each of its events in order.
  Credit take(const Dict& event);
  std::array<int64_t, 2> xp{0, 0};
  bool in_end_step = false;
};
