#pragma once
// The keywords the card editor and the Balance table offer as tick boxes, in
// the order they are shown, with their labels. Other tags a card carries
// ("ranged", "cannot_attack", "machine" …) have no box and pass through
// editing unchanged.
#include <cstddef>

inline constexpr const char* EDITOR_TAG_KEYS[] = {
    "defender", "regeneration", "vampirism", "madness", "inspiration", "long_distance", "invisible",
    "cleave",   "poison",       "healer",    "carapace", "swift",      "legacy",        "pierce"};

inline constexpr const char* EDITOR_TAG_LABELS[] = {"Defender",
                                                    "Regeneration",
                                                    "Vampirism",
                                                    "Madness",
                                                    "Inspiration (2 attacks)",
                                                    "Long Distance",
                                                    "Invisible",
                                                    "Cleave",
                                                    "Poison",
                                                    "Healer (friendly heal)",
                                                    "Carapace",
                                                    "Swift (turn stays after its strike)",
                                                    "Legacy (gains pass to a neighbour on death)",
                                                    "Pierce (strikes go through Carapace)"};

inline constexpr size_t EDITOR_TAG_COUNT = sizeof(EDITOR_TAG_KEYS) / sizeof(EDITOR_TAG_KEYS[0]);
static_assert(sizeof(EDITOR_TAG_LABELS) / sizeof(EDITOR_TAG_LABELS[0]) == EDITOR_TAG_COUNT,
              "every editor keyword has its label");
