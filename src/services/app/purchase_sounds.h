#pragma once
// The sounds of the tavern's purchases and sales, as the shop and the local
// seat ask for them; the audio service plays them.
#include <string>

#include "model/data/card_data.h"

struct PurchaseSounds {
  virtual ~PurchaseSounds() = default;
  // The card's own drop sound, else the stock purchase sound.
  virtual void play_buy_sound(const CardPtr& card) = 0;
  virtual void play_card_sound(const CardPtr& card, const std::string& sound_key) = 0;
};
