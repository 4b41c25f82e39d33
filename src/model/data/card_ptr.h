#pragma once
// A card record by name only, for headers that pass cards around without
// reading them (the card's header brings the full dictionary header).
#include <memory>

class CardData;
using CardPtr = std::shared_ptr<const CardData>;
