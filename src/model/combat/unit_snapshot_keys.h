#pragma once
// The keys of a unit's snapshot in the order CombatUnit::to_dict writes
// them, shared by its dictionary reader and the state's text reader.
#include <array>
#include <cstddef>
#include <string_view>

namespace unit_snapshot {

enum Field : int {
  F_UID, F_SIDE, F_SLOT, F_CARD_ID, F_FACTION_KEY, F_ATTACK, F_HEALTH, F_MAX_HEALTH, F_BASE_ATTACK, F_BASE_HEALTH,
  F_MAX_ATTACKS, F_ATTACKS_LEFT, F_STACK_COUNT, F_XP_BOUNTY, F_TAGS, F_STATUSES, F_POISON_STACKS, F_IS_DEAD,
  F_INSTANCE_KEY, F_COUNT
};
inline constexpr std::array<std::string_view, F_COUNT> KEYS = {
    "uid",         "side",         "slot",        "card_id",     "faction_key", "attack",        "health",
    "max_health",  "base_attack",  "base_health", "max_attacks", "attacks_left", "stack_count", "xp_bounty",
    "tags",        "statuses",     "poison_stacks", "is_dead",   "instance_key"};

}  // namespace unit_snapshot
