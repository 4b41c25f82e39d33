#pragma once
// What the online royale sends to the game server: the fight log it asks for
// and the answers to the bot fights it was handed. The program backs it with
// the online client; tests record what goes out.
#include <string>

#include "core/dict.h"

class RoyaleOutbox {
 public:
  virtual ~RoyaleOutbox() = default;
  // {} asks for every fight; a fight id for that one.
  virtual void get_fight_log(const std::string& fight_id) = 0;
  virtual void send_bot_fight_result(const Dict& payload) = 0;
};
