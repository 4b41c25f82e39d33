#pragma once
// The online client as the match sees it: the buy-phase intents and the hero
// pick it sends, and whether this client only watches. A match without them
// is a local one.
#include <string>

#include "core/dict_fwd.h"

struct OnlineMatchChannel {
  virtual ~OnlineMatchChannel() = default;
  // The client sequence number of the sent intent.
  virtual int send_buy_intent(const std::string& intent, const Dict& payload) = 0;
  virtual void pick_hero(const std::string& hero_id) { (void)hero_id; }
  // The client sequence number of the sent fight action; -1 when nothing was sent.
  virtual int send_combat_action(const Dict& action) {
    (void)action;
    return -1;
  }
  // The player gave the running match up here: the server's room ends the seat.
  virtual void leave_match() {}
  // The round the server last named for the running match (the online
  // client's current round); 0 before it names one and after the match.
  virtual int server_round() const { return 0; }
};

// A client watching a match it does not play: it sends nothing and never
// ends the match by its own hero falling.
struct WatchMode {
  virtual ~WatchMode() = default;
  virtual bool watch_only() const = 0;
};
