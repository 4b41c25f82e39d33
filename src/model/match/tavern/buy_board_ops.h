#pragma once
// Every rule-bearing change to a board between fights: round hooks, placing
// a card, merging copies, absorbing and grafting allies, squads joining and
// splitting, elemental fusion, selling, consumables, play targets and the
// mutation drafts a card brings. Each operation runs on an engine whose state
// has not started and reports what happened through the engine's events, so
// the player's board and the bots' scratch boards follow the same rules.
#include <array>
#include <string>
#include <vector>

#include "model/combat/combat_unit.h"
#include "model/data/card_ptr.h"

class AbilityData;
class CombatEngine;

class BuyBoardOps {
 public:
  static constexpr std::array<const char*, 3> START_TRIGGERS = {"ON_STORE_START", "ON_BUY_PHASE_START", "ON_BUY_START"};
  static constexpr std::array<const char*, 3> END_TRIGGERS = {"ON_BUY_PHASE_END", "ON_PHASE_END", "ON_STORE_END"};
  static constexpr std::array<const char*, 2> FUSE_EFFECTS = {"FUSE_COPIES", "FUSE_ALLIES"};
  // The temporary unit that acts for a consumable card; never placed.
  static constexpr int ITEM_SOURCE_UID = -2;
  static constexpr int DEFAULT_MUTATION_DRAFTS = 3;

  // Unit statuses written here.
  static constexpr const char* FUSED_COPIES = "fused_copies";
  static constexpr const char* FUSION_SHARED = "fusion_shared";
  static constexpr const char* FUSION_DISTINCT = "fusion_distinct";
  static constexpr const char* FUSION_KEYWORDS = "fusion_keywords";

  // The part of a unit that goes into a fusion for `pairs` creatures.
  struct FusionPart {
    int attack_bonus = 0;
    int health_bonus = 0;
    int max_bonus = 0;
    int attack = 0;
    int health = 0;
    int max_health = 0;
    std::vector<std::vector<std::string>> members;
  };

  // ---------------------------------------------------------------- rounds
  static void start_of_round(CombatEngine& engine, int side);
  static void end_of_round(CombatEngine& engine, int side);

  // ---------------------------------------------------------------- placing
  // A fresh unit of a catalogue card with its resolved faction; not placed.
  // An id the catalogue lacks gives a bare unit that is not alive.
  static CombatUnit new_unit(const CombatEngine& engine, const std::string& card_id);
  // The placed unit, or nullptr (nothing happened) when the side is full or
  // the unit is not alive. slot -1: the first free slot.
  static CombatUnit* place(CombatEngine& engine, CombatUnit unit, int side, int slot = -1);
  static void enter(CombatEngine& engine, CombatUnit* unit);

  // ---------------------------------------------------------------- joining
  // The callers check that both are of the same card and it is not unique.
  static void merge(CombatEngine& engine, CombatUnit* source, CombatUnit* target);
  static void add_copies(CombatUnit* target, int count);
  static void add_copies(CombatUnit* target, int count, const std::vector<std::vector<std::string>>& members);
  static bool absorb(CombatEngine& engine, CombatUnit* source, CombatUnit* target);
  static bool can_graft(const CombatUnit* source, const CombatUnit* target);
  static bool graft(CombatEngine& engine, CombatUnit* source, CombatUnit* target);
  // The caller checks that the target is of the same card; answers the target.
  static CombatUnit* join_squad(CombatEngine& engine, const std::string& card_id, CombatUnit* target);
  // The new unit, or nullptr when nothing could split off.
  static CombatUnit* split(CombatEngine& engine, CombatUnit* unit);

  // ---------------------------------------------------------------- fusing, selling
  static FusionPart fusion_part(const CombatUnit& unit, int pairs);
  // The fused unit; nullptr (and the board unchanged) when the result card is
  // not in the catalogue or the two units cannot fuse.
  static CombatUnit* fuse(CombatEngine& engine, CombatUnit* a, CombatUnit* b, const std::string& result_id, int slot);
  static void sell(CombatEngine& engine, CombatUnit* unit, int price);

  // ---------------------------------------------------------------- consumables and play targets
  static void consume(CombatEngine& engine, int side, const CardPtr& card, const CombatUnit* chosen = nullptr);
  static std::vector<CombatUnit*> consumable_targets(CombatEngine& engine, int side, const CardPtr& card);
  static std::vector<CombatUnit*> play_targets(CombatEngine& engine, const CombatUnit* source);
  static bool consume_for_bot(CombatEngine& engine, int side, const CardPtr& card,
                              const CombatUnit* preferred = nullptr);
  static bool needs_play_target(const CardData* card);
  static bool consumable_needs_slot(const CardData* card);
  static void resolve_chosen_play(CombatEngine& engine, CombatUnit* source, CombatUnit* chosen);
  static int mutation_drafts(const CardData* card);

  // The filter of the card's first ON_PLAY ability aimed at a chosen ally; "" when none.
  static std::string play_target_rule(const CardData* card);

 private:
  // The first PASSIVE ability of the unit's card whose effect is one of `effects`.
  static const AbilityData* _first_passive(const CombatUnit* unit, std::initializer_list<const char*> effects);
  static bool _targets_chosen_ally(const AbilityData& ability);
  static CombatUnit _item_source(const CombatEngine& engine, int side, const CardPtr& card);
  static void _emit_updated(CombatEngine& engine, const CombatUnit& unit, const std::string& reason);
  static void _execute(CombatEngine& engine, CombatUnit* source, const char* trigger, const AbilityData& ability);
  static void _add_status_int(CombatUnit* unit, const char* key, int64_t amount);
  static void _remove_tag_with_shell(CombatUnit* unit, const std::string& tag);
  static void _consume_fed_source(CombatEngine& engine, CombatUnit* source, CombatUnit* target, const char* reason,
                                  const Dict& extra);
};
