#pragma once
// The card catalogue: one shared read-only record per card id, in file order.
// Loaded before any worker task starts and not changed while a match runs.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/data/card_data.h"

class FactionDatabase;
class HeroDatabase;

class CardDatabase {
 public:
  static constexpr const char* DEFAULT_CARDS_PATH = "data/cards.json";
  static constexpr const char* CAMPAIGN_CARD_PREFIX = "card_story_";
  // Card ids as they appear in ability payloads, hero skills and editor names.
  static constexpr const char* CARD_ID_PATTERN = "(?:new_)?card_[A-Za-z0-9_]+";

  // Empty until a file is loaded. Card factions resolve through factions (the
  // built-in factions when null).
  explicit CardDatabase(const FactionDatabase* factions = nullptr) : _factions(factions) {}
  void set_factions(const FactionDatabase* factions) { _factions = factions; }
  const FactionDatabase* factions() const { return _factions; }

  // Refills the table from a card file; a file that cannot be used leaves the table as it was.
  void load_database_from_json(const std::string& file_path);
  // One record from a card object, its faction resolved through factions (the
  // built-in factions when null), or nullptr when it has no id; index only serves the messages.
  static CardPtr create_card_from_dictionary(const Dict& data, const FactionDatabase* factions, int index = -1);

  CardPtr get_card(const std::string& id) const;
  std::vector<CardPtr> get_all_cards() const { return _cards; }
  const std::vector<CardPtr>& all_cards() const { return _cards; }

  // A record's faction is resolved when it is made, so older spellings are all that is left to fold.
  static bool is_neutral(const CardData* card);
  static bool is_valid_unit(const CardData* card);
  static bool is_shoppable(const CardData* card);
  static bool is_consumable(const CardData* card);
  static bool is_campaign_card(const CardData* card);
  static bool is_hero_token(const CardData* card);

  // The faction's tavern units up to max_level, ordered by racial level, cost
  // and name, cut to the strongest max_count; nothing for neutral or no faction.
  std::vector<CardPtr> get_racial_cards_sorted(const std::string& faction_raw, int max_count = 8,
                                               int max_level = 6) const;
  // Every card id that can appear in play: tavern and elemental cards, the
  // cards named by the skills of heroes (none when null), and everything their abilities reach.
  std::set<std::string> in_play_ids(const HeroDatabase* heroes) const;

  // Every card id named in a text, in order of appearance.
  static std::vector<std::string> card_ids_in(const std::string& text);

 private:

  const FactionDatabase* _factions = nullptr;
  std::vector<CardPtr> _cards;
  std::map<std::string, size_t> _index;  // id -> position in _cards
};
