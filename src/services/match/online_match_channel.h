#pragma once
// The online client as the match sees it: the buy-phase intents it sends and
// whether this client only watches. The program plays no online match on
// screen yet, so it passes none; a match without them is a local one.
#include <string>

#include "core/dict_fwd.h"

struct OnlineMatchChannel {
  virtual ~OnlineMatchChannel() = default;
  // The client sequence number of the sent intent.
  virtual int send_buy_intent(const std::string& intent, const Dict& payload) = 0;
};

// A client watching a match it does not play: it sends nothing and never
// ends the match by its own hero falling.
struct WatchMode {
  virtual ~WatchMode() = default;
  virtual bool watch_only() const = 0;
};
