/*
 * Turns a JSON array of card objects into shared records and answers lookups over them. Loading
 * reads each entry into a record, clamps its numbers, folds its tags and faction, and then enters
 * it in a list in file order and in an index from id to list position. The two must grow together,
 * since get_card follows the index into the list. Questions about tavern units are passed to
 * TavernCards. A text scan for card ids feeds the walk that works out which cards can turn up in
 * play.
 */
#include "model/data/card_database.h"

#include "core/dict.h"
#include "model/data/json_array_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/file_io.h"
#include "core/log.h"
#include "core/text.h"
#include "model/data/content_limits.h"
#include "model/data/elemental_fusion.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/tavern_cards.h"

namespace {

// Texts of the card file: strings, numbers and booleans as text; anything else gives def.
std::string text_field(const Dict& data, const char* key, const std::string& def = "") {
  const Dict& v = dict::get(data, key);
  if (!v.is_string() && !v.is_number() && !v.is_boolean()) return def;
  return dict::to_str(v);
}

// The alias is consulted only when the main key is absent, so with both "base_attack" and "attack"
// in an entry the first one decides.
const Dict& first_present(const Dict& data, const char* key, const char* alias) {
  return dict::has(data, key) ? dict::get(data, key) : dict::get(data, alias);
}

// A whole number of a card kept within bounds, with a warning when it was not:
// beyond them it would overflow the fight's sums or size its loops.
int bounded(int64_t value, int64_t lo, int64_t hi, const std::string& card_id, const std::string& what) {
  // clamp_into changes value itself, so the warning prints the number after clamping. The cast
  // below relies on this too: callers must pass bounds that fit an int.
  if (content_limits::clamp_into(value, lo, hi))
    Log::warning(text::fmt("CardDatabase: Card '%s' %s is out of range; clamped to %s.",
                           {card_id, what, std::to_string(value)}));
  return static_cast<int>(value);
}

int bounded_stat(const Dict& v, int def, const std::string& card_id, const char* key) {
  constexpr int64_t kLimit = content_limits::VALUE_LIMIT;
  return bounded(dict::to_int(v, def), -kLimit, kLimit, card_id, std::string("'") + key + "'");
}

void bound_ability_value(AbilityData& ability, const Dict& data, const std::string& card_id) {
  // The number is read again from the raw entry as 64 bits, so it can be checked before it is
  // narrowed, and then replaces the one that from_dictionary stored.
  int64_t value = dict::to_int(first_present(data, "value", "effect_value"), 0);
  const int64_t count_limit = content_limits::count_limit(text::upper(ability.effect_label));
  // Labels with a count limit of their own get that as the upper bound, and the others get the
  // general one. The lower bound is the same for both.
  const int64_t hi = count_limit > 0 ? count_limit : content_limits::VALUE_LIMIT;
  ability.effect_value = bounded(value, -content_limits::VALUE_LIMIT, hi, card_id,
                                 "ability " + ability.effect_label + " value");
}

void add_tag(std::vector<std::string>& tags, const std::string& raw) {
  // Normalising comes before the duplicate check, so two spellings of one tag are stored once, at
  // the place of the first.
  std::string tag = CardData::normalize_tag(raw);
  if (tag.empty() || std::find(tags.begin(), tags.end(), tag) != tags.end()) return;
  tags.push_back(tag);
}

bool grants_itself_status(const AbilityData& ability) {
  if (ability.get_effect_label() != "APPLY_STATUS") return false;
  std::string target = text::upper(text::trim(ability.target_type));
  // The same reading of a blank or SELF target as in CardData::has_keyword_status. If the two
  // differed, the stored tags and the status check would disagree.
  return target.empty() || target == "SELF";
}

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Length of the pattern's match starting exactly at pos, 0 when none starts there.
size_t match_at(const std::string& s, size_t pos) {
  static const std::string CARD = "card_";
  static const std::string NEW_CARD = "new_card_";
  for (const std::string* prefix : {&NEW_CARD, &CARD}) {
    if (s.compare(pos, prefix->size(), *prefix) != 0) continue;
    size_t end = pos + prefix->size();
    while (end < s.size() && is_id_char(s[end])) ++end;
    // At least one id character must follow the prefix, so "card_" alone is no match while
    // "card_7" has length 6.
    if (end > pos + prefix->size()) return end - pos;
  }
  return 0;
}

std::string dump_text(const Dict& value) {
  // Replacing bad UTF-8 keeps dumping from throwing on editor-made objects.
  return value.dump(-1, ' ', false, Dict::error_handler_t::replace);
}

}  // namespace

void CardDatabase::load_database_from_json(const std::string& file_path) {
  Dict root;
  if (!JsonArrayFile::read("CardDatabase", file_path, root)) return;

  // The old table is dropped only after the new file has been read as usable.
  _cards.clear();
  _index.clear();
  for (size_t i = 0; i < root.size(); ++i) {
    const int index = static_cast<int>(i);
    if (!root[i].is_object()) {
      Log::warning(text::fmt("CardDatabase: Skipping non-object entry at index %d.", {std::to_string(index)}));
      continue;
    }
    CardPtr card = create_card_from_dictionary(root[i], _factions, index);
    if (!card) continue;
    if (_index.count(card->id)) {
      Log::warning(text::fmt("CardDatabase: Duplicate card id '%s' at index %d; keeping first entry.",
                             {card->id, std::to_string(index)}));
      continue;
    }
    // The size before the push is the position the card is about to take. The id must also be
    // copied into the index before the pointer is moved away on the next line.
    _index.emplace(card->id, _cards.size());
    _cards.push_back(std::move(card));
  }
  Log::info(text::fmt("CardDatabase: Loaded %d cards from '%s'.", {std::to_string(_cards.size()), file_path}));
}

CardPtr CardDatabase::create_card_from_dictionary(const Dict& data, const FactionDatabase* factions, int index) {
  auto card = std::make_shared<CardData>();
  const Dict& id = dict::get(data, "id");
  // A numeric id is taken as text, so 12 becomes "12". Other types leave the id empty, and the
  // entry is refused.
  if (id.is_string() || id.is_number()) card->id = dict::to_str(id);
  if (card->id.empty()) {
    Log::warning(text::fmt("CardDatabase: Entry at index %d missing 'id'; skipping.", {std::to_string(index)}));
    return nullptr;
  }
  card->card_name = text_field(data, "card_name", card->id);

  std::string raw_faction = text_field(data, "faction", CardData::FACTION_NEUTRAL);
  std::string faction = FactionDatabase::resolve_in(factions, raw_faction);
  // A faction that does not resolve keeps its raw spelling, which the warning at the end can then
  // name.
  card->faction = faction.empty() ? raw_faction : faction;

  card->tier = std::clamp(dict_int(data, "tier", 0), 0, 6);
  card->cost = bounded_stat(dict::get(data, "cost"), 0, card->id, "cost");
  card->base_attack = bounded_stat(first_present(data, "base_attack", "attack"), 0, card->id, "base_attack");
  card->base_health = bounded_stat(first_present(data, "base_health", "health"), 1, card->id, "base_health");
  // Maximum health defaults to base health and is never below it: base 5 with max 3 gives 5, base
  // 5 with max 8 gives 8.
  card->max_health =
      std::max(bounded_stat(dict::get(data, "max_health"), card->base_health, card->id, "max_health"), card->base_health);

  const Dict& tags = dict::get(data, "tags");
  if (tags.is_array()) {
    for (const Dict& tag : tags) {
      if (tag.is_string() || tag.is_number() || tag.is_boolean()) add_tag(card->tags, dict::to_str(tag));
    }
  }

  card->xp_bounty = bounded_stat(dict::get(data, "xp_bounty"), 10, card->id, "xp_bounty");
  card->copies_per_player = bounded_stat(dict::get(data, "copies_per_player"), 5, card->id, "copies_per_player");
  card->is_unique = dict_bool(data, "is_unique", false);
  card->one_on_board = dict_bool(data, "one_on_board", false);
  card->copies_per_match = std::max(bounded_stat(dict::get(data, "copies_per_match"), 0, card->id, "copies_per_match"), 0);
  card->is_consumable = dict_bool(data, "is_consumable", false);
  card->not_sold_in_tavern = dict_bool(data, "not_sold_in_tavern", false);
  card->blood_cost = bounded_stat(dict::get(data, "blood_cost"), 0, card->id, "blood_cost");
  card->sound_drop = text::trim(text_field(data, "sound_drop"));
  card->sound_hit = text::trim(text_field(data, "sound_hit"));
  card->sound_death = text::trim(text_field(data, "sound_death"));
  card->attack_vfx = dict_obj(data, "attack_vfx");

  const Dict& abilities = dict::get(data, "abilities");
  if (abilities.is_array()) {
    for (const Dict& a : abilities) {
      if (!a.is_object()) continue;
      AbilityData ability = AbilityData::from_dictionary(a);
      // This has to follow from_dictionary, because it needs the effect label to choose the bound
      // and overwrites the stored value.
      bound_ability_value(ability, a, card->id);
      card->abilities.push_back(std::move(ability));
    }
  }
  // A card that grants itself a status carries it as a keyword from the start.
  for (const AbilityData& a : card->abilities) {
    if (grants_itself_status(a)) add_tag(card->tags, a.string_value);
  }

  // An unknown faction only causes a warning; the card is still returned and used.
  if (!card->is_faction_valid(factions)) {
    Log::warning(text::fmt("CardDatabase: Card '%s' has unknown faction '%s'.", {card->id, card->faction}));
  }
  return card;
}

CardPtr CardDatabase::get_card(const std::string& id) const {
  auto it = _index.find(id);
  return it == _index.end() ? nullptr : _cards[it->second];
}

bool CardDatabase::is_neutral(const CardData* card) {
  return card && FactionDatabase::resolve_in(nullptr, card->faction) == FactionDatabase::NEUTRAL_ID;
}

bool CardDatabase::is_valid_unit(const CardData* card) { return TavernCards::is_valid_unit(card); }

bool CardDatabase::is_shoppable(const CardData* card) { return TavernCards::is_shoppable(card); }

bool CardDatabase::is_consumable(const CardData* card) { return card && card->is_consumable; }

bool CardDatabase::is_campaign_card(const CardData* card) {
  return card && text::starts_with(card->id, CAMPAIGN_CARD_PREFIX);
}

bool CardDatabase::is_hero_token(const CardData* card) {
  return card && std::find(card->tags.begin(), card->tags.end(), "token") != card->tags.end();
}

std::vector<CardPtr> CardDatabase::get_racial_cards_sorted(const std::string& faction_raw, int max_count,
                                                           int max_level) const {
  const FactionDatabase* factions = _factions;
  // Both the requested faction and the factions of the cards go through the same resolver, so
  // different spellings of one faction meet. The lambda captures the local pointer, not this
  // object.
  return TavernCards::racial_cards(_cards, FactionDatabase::resolve_in(factions, faction_raw), max_level, max_count,
                                 [factions](const std::string& raw) { return FactionDatabase::resolve_in(factions, raw); });
}

std::vector<std::string> CardDatabase::card_ids_in(const std::string& text) {
  std::vector<std::string> ids;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t len = match_at(text, pos);
    if (len == 0) {
      ++pos;
      continue;
    }
    ids.push_back(text.substr(pos, len));
    // Jumping over the whole match keeps "new_card_ox" from being reported a second time as
    // "card_ox". Repeated ids in the text are repeated in the result.
    pos += len;
  }
  return ids;
}

std::set<std::string> CardDatabase::in_play_ids(const HeroDatabase* heroes) const {
  // A worklist walk: starting ids come first, then every id named by the abilities of a card that
  // was reached, until nothing is left.
  std::vector<std::string> work;
  for (const CardPtr& card : _cards) {
    // Campaign cards are no starting point, but they still enter the result when a hero or a
    // reached card names them.
    if (is_campaign_card(card.get())) continue;
    if (!card->not_sold_in_tavern || !ElementalFusion::elements_of(card->id).empty()) work.push_back(card->id);
  }
  if (heroes) {
    for (const HeroEntry& hero : heroes->get_all_heroes()) {
      // The whole hero entry is scanned as text, so an id counts in whichever field it stands.
      for (std::string& id : card_ids_in(dump_text(hero))) work.push_back(std::move(id));
    }
  }

  std::set<std::string> found;
  while (!work.empty()) {
    std::string id = std::move(work.back());
    work.pop_back();
    // Visiting each card once ends the walk even when two cards name each other.
    if (found.count(id)) continue;
    CardPtr card = get_card(id);
    // Text that merely looks like an id, without a record behind it, goes no further.
    if (!card) continue;
    found.insert(id);
    // Only the effects are scanned, so an id in the card's name or sounds does not bring another
    // card into play.
    Dict effects = Dict::array();
    for (const AbilityData& a : card->abilities) effects.push_back(a.to_effect_dictionary());
    for (std::string& next : card_ids_in(dump_text(effects))) work.push_back(std::move(next));
  }
  return found;
}
