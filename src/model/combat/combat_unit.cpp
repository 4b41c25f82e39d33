/*
 * Builds fighting units from cards, keeps their tags, statuses and poison in step, and turns them
 * into snapshots and back. Tags and statuses share one keyword store: add_tag writes both, while
 * the restore steps write to the store more directly so that stored values survive unchanged.
 * Which creature of a stack holds which gained tag is packed into the text of a single status key,
 * read by squad_members and rewritten by set_squad_members. What counts as gained depends on the
 * card, so the card is attached last when a snapshot is restored.
 */
#include "model/combat/combat_unit.h"

#include <algorithm>
#include <array>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/unit_snapshot_keys.h"
#include "model/data/card_data.h"

namespace {

// One shared empty list, so get_abilities can return a reference even for a unit without a card.
const std::vector<AbilityData>& no_abilities() {
  static const std::vector<AbilityData> kNone;
  return kNone;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Clamps in 64 bits before narrowing, so an oversized stored number ends at the limit instead of
// wrapping into some other int.
int clamp_snapshot_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
}

int snapshot_int(const Dict& d, std::string_view key, int def) { return clamp_snapshot_int(dict_int64(d, key, def)); }

using unit_snapshot::Field;
using namespace unit_snapshot;  // the F_ field names
constexpr const auto& UNIT_FIELDS = unit_snapshot::KEYS;

// A snapshot's fields found in one walk over the object (its first entry of
// each key, as a search would find): a snapshot written by to_dict matches
// each key at the first comparison. Absent fields read as null.
class UnitFields {
 public:
  // Holds pointers into data rather than copies, so data must outlive this object. Anything but an
  // object leaves the fields absent, and unknown keys are skipped.
  explicit UnitFields(const Dict& data) {
    if (!data.is_object()) return;
    size_t next = 0;
    for (auto it = data.begin(); it != data.end(); ++it) {
      const std::string& key = it.key();
      size_t field = F_COUNT;
      if (next < F_COUNT && key == UNIT_FIELDS[next]) {
        field = next;
      } else {
        for (size_t i = 0; i < F_COUNT; ++i)
          if (key == UNIT_FIELDS[i]) {
            field = i;
            break;
          }
      }
      if (field == F_COUNT) continue;
      // The next key is expected to be the following field. If field 4 is followed by field 6, the
      // guess of 5 misses, the full search finds 6 and the guess moves on to 7, so a gap costs one
      // search.
      next = field + 1;
      // The first entry of a repeated key wins; later ones are ignored.
      if (!_at[field]) _at[field] = &it.value();
    }
  }
  const Dict& operator[](Field f) const {
    // Static because a reference to it is returned for absent fields.
    static const Dict kNull;
    return _at[f] ? *_at[f] : kNull;
  }
  int number(Field f, int def) const { return clamp_snapshot_int(dict::to_int((*this)[f], def)); }

 private:
  std::array<const Dict*, F_COUNT> _at{};
};

// Unpacks the text set_squad_members writes: '|' parts the creatures, ',' the tags of one
// creature. A part without tags still becomes an empty member, since a creature may hold no gained
// tag.
std::vector<std::vector<std::string>> parse_members(std::string_view body) {
  std::vector<std::vector<std::string>> members;
  for (const std::string& part : text::split(body, '|')) {
    std::vector<std::string> member;
    for (const std::string& piece : text::split(part, ','))
      if (!piece.empty()) member.push_back(piece);
    members.push_back(std::move(member));
  }
  return members;
}

// Merges surplus lists from the back into the one before, without repeating tags: [a], [b], [b,c]
// folded to 2 gives [a], [b,c]. No gained tag is lost when a stack shrinks, and at least one list
// stays even for a count of 0.
void fold_members(std::vector<std::vector<std::string>>& members, size_t count) {
  while (members.size() > count && members.size() > 1) {
    std::vector<std::string> last = std::move(members.back());
    members.pop_back();
    std::vector<std::string>& into = members.back();
    for (std::string& tag : last)
      if (!contains(into, tag)) into.push_back(std::move(tag));
  }
}

// A status value from outside: flags and whole numbers only; anything else
// (text, lists, objects, null) has no meaning as a status and is dropped.
bool read_status_value(const Dict& v, StatusValue& out) {
  if (v.is_boolean()) {
    out = StatusValue::flag(v.get<bool>());
    return true;
  }
  if (v.is_number()) {
    const int64_t n = dict::to_int(v, 0);
    // Held to the same limits as the numeric fields of a snapshot.
    out = StatusValue::number(std::clamp<int64_t>(n, -CombatUnit::SNAPSHOT_INT_LIMIT, CombatUnit::SNAPSHOT_INT_LIMIT));
    return true;
  }
  return false;
}

}  // namespace

namespace {
// Declared ahead because normalize_tag needs it before its definition further down.
bool already_normal(std::string_view key);
}  // namespace

std::string CombatUnit::normalize_tag(std::string_view tag) {
  // Keys the rules write are already trimmed and lower case.
  if (already_normal(tag)) return std::string(tag);
  std::string t = text::lower(text::trim(tag));
  // An alias: both spellings must end up as one tag, or lookups for "cleave" would miss it.
  // already_normal refuses this spelling so that it gets this far.
  if (t == "clief") return "cleave";
  return t;
}

// Treats hp as one pool shared by the whole stack and rounds up, so a partly hurt creature still
// counts. With max_hp 30 and count 3, hp 30 gives 3, hp 11 gives (33 + 29) / 30 = 2 and hp 5 gives
// 1. No hp left means 0; otherwise the result stays within 1 and count.
int CombatUnit::creatures_alive(int64_t hp, int64_t max_hp, int64_t count) {
  if (hp <= 0) return 0;
  if (count <= 1) return 1;
  const int64_t cap = std::max<int64_t>(1, max_hp);
  const int64_t alive = (hp * count + cap - 1) / cap;
  return static_cast<int>(std::clamp<int64_t>(alive, 1, count));
}

// The tags a unit has from its card alone, normalised and without repeats. gained_tags subtracts
// this list, so whatever is added here stops counting as gained.
std::vector<std::string> CombatUnit::card_tags(const CardData* data) {
  std::vector<std::string> out;
  if (!data) return out;
  for (const std::string& raw : data->tags) {
    std::string tag = normalize_tag(raw);
    if (!tag.empty() && !contains(out, tag)) out.push_back(std::move(tag));
  }
  for (const std::string& key : CardData::INNATE_STATUS_KEYS)
    if (data->has_keyword_status(key) && !contains(out, key)) out.push_back(key);
  // Runs after the innate statuses, so invisibility from either source brings the keep tag along.
  if (contains(out, "invisible") && !contains(out, INVISIBLE_KEEP)) out.push_back(INVISIBLE_KEEP);
  return out;
}

// A null card gives a default unit that carries only the faction key.
CombatUnit CombatUnit::from_card_data(const CardPtr& data, const std::string& faction_key) {
  CombatUnit unit;
  unit.card_data = data;
  unit.faction_key = faction_key;
  if (!data) return unit;
  unit.card_id = data->id;
  unit.attack = data->base_attack;
  unit.base_attack = data->base_attack;
  unit.health = data->base_health;
  unit.base_health = data->base_health;
  // The maximum is never below the starting health, even if the card states a smaller one.
  unit.max_health = std::max(data->max_health, data->base_health);
  unit.xp_bounty = data->xp_bounty;
  for (const Dict& stack : data->poison_stacks) {
    if (!stack.is_object()) continue;
    unit.poison_stacks.push_back(PoisonStack{dict_int(stack, "amount", 0), dict_int(stack, "turns_left", 0)});
  }
  // card_tags already holds the innate statuses and the kept invisibility, in
  // the order the steps add them.
  for (const std::string& tag : card_tags(data.get())) unit.add_tag(tag);
  // Overwrites the max_attacks that add_tag may have raised for inspiration, which is why the next
  // line applies that minimum of 2 again.
  unit.max_attacks = std::max(1, data->max_attacks);
  if (unit.has_tag("inspiration")) unit.max_attacks = std::max(unit.max_attacks, 2);
  // add_tag fills attacks_left for inspiration; a new unit must start with none, so this has to
  // follow the tags.
  unit.attacks_left = 0;
  unit.refresh_carapace();
  return unit;
}

namespace {

// The entries of a JSON object appended in place. Every key below is written
// once, so the per-key search of operator[] (which makes building a
// snapshot quadratic in its keys) is skipped.
using ObjectEntries = std::vector<std::pair<const std::string, Dict>>;

// Works because the JSON type keeps its object as a vector of pairs. The value must already be an
// object, as get_ref throws on another type.
ObjectEntries& entries_of(Dict& object) { return object.get_ref<Dict::object_t&>(); }

}  // namespace

UnitSnapshot CombatUnit::to_dict() const {
  Dict d = Dict::object();
  ObjectEntries& e = entries_of(d);
  // Reserved up front: growing the entries would copy every value stored so far.
  e.reserve(19);
  // Keep these keys in the order of UNIT_FIELDS: another order still restores correctly, but
  // UnitFields would then have to search for keys. A new field also needs a larger reserve above.
  e.emplace_back("uid", uid);
  e.emplace_back("side", side);
  e.emplace_back("slot", slot);
  e.emplace_back("card_id", card_id);
  e.emplace_back("faction_key", faction_key);
  e.emplace_back("attack", attack);
  e.emplace_back("health", health);
  e.emplace_back("max_health", max_health);
  e.emplace_back("base_attack", base_attack);
  e.emplace_back("base_health", base_health);
  e.emplace_back("max_attacks", max_attacks);
  e.emplace_back("attacks_left", attacks_left);
  e.emplace_back("stack_count", stack_count);
  e.emplace_back("xp_bounty", xp_bounty);
  Dict tag_list = Dict::array();
  Dict::array_t& tag_items = tag_list.get_ref<Dict::array_t&>();
  tag_items.reserve(_kw.tags().size());
  for (const std::string_view tag : _kw.tags()) tag_items.emplace_back(std::string(tag));
  e.emplace_back("tags", std::move(tag_list));
  Dict status_obj = Dict::object();
  ObjectEntries& status_items = entries_of(status_obj);
  status_items.reserve(_kw.status_count());
  // Status keys are unique in the store.
  for (const auto& [key, value] : _kw.statuses()) {
    // Flags and numbers are written as different JSON types, so read_status_value can restore a
    // flag as a flag and 1 as a number.
    if (value.boolean)
      status_items.emplace_back(key.str(), value.value != 0);
    else
      status_items.emplace_back(key.str(), value.value);
  }
  e.emplace_back("statuses", std::move(status_obj));
  Dict stacks = Dict::array();
  for (const PoisonStack& p : poison_stacks) {
    Dict s = Dict::object();
    ObjectEntries& stack = entries_of(s);
    stack.reserve(2);
    stack.emplace_back("amount", p.amount);
    stack.emplace_back("turns_left", p.turns_left);
    stacks.push_back(std::move(s));
  }
  e.emplace_back("poison_stacks", std::move(stacks));
  e.emplace_back("is_dead", is_dead);
  e.emplace_back("instance_key", instance_key);
  return d;
}

// Restores stored values without replaying the effects of add_tag, apart from poison that arrives
// without its tag. The uid is read first because the warnings name the unit by it. Without a
// catalog card_data stays unset, and gained_tags then reports every tag.
CombatUnit CombatUnit::from_dict(const UnitSnapshot& data, const CombatCatalog* catalog) {
  CombatUnit unit;
  const UnitFields field(data);
  unit.uid = field.number(F_UID, -1);
  unit.side = field.number(F_SIDE, 0);
  unit.slot = field.number(F_SLOT, -1);
  unit.card_id = dict::to_str(field[F_CARD_ID], "");
  unit.faction_key = dict::to_str(field[F_FACTION_KEY], "");
  unit.attack = field.number(F_ATTACK, 0);
  unit.health = field.number(F_HEALTH, 0);
  unit.max_health = field.number(F_MAX_HEALTH, 1);
  unit.base_attack = field.number(F_BASE_ATTACK, 0);
  unit.base_health = field.number(F_BASE_HEALTH, 1);
  unit.max_attacks = field.number(F_MAX_ATTACKS, 1);
  unit.attacks_left = field.number(F_ATTACKS_LEFT, 0);
  unit.stack_count = field.number(F_STACK_COUNT, 1);
  unit._restore_stack_cap();
  unit.xp_bounty = field.number(F_XP_BOUNTY, 0);
  unit.is_dead = dict::to_bool(field[F_IS_DEAD], false);
  unit.instance_key = dict::to_str(field[F_INSTANCE_KEY], "");

  const Dict& tag_list = field[F_TAGS];
  const Dict& status_obj = field[F_STATUSES];
  // A stored status list replaces the statuses the tags would set.
  const bool statuses_stored = status_obj.is_object();
  const Dict& stacks = field[F_POISON_STACKS];
  // Room for what is restored below: without stored statuses each tag is
  // one as well; poison adds its tag and status.
  {
    // Sizes are capped before reserving, so an oversized list cannot claim more room than will be
    // used. Four tags, no stored statuses and one poison stack reserve 4 + 4 + 2 = 10.
    const size_t tags = tag_list.is_array() ? std::min(tag_list.size(), MAX_SNAPSHOT_TAGS) : 0;
    const size_t statuses = statuses_stored ? std::min(status_obj.size(), MAX_SNAPSHOT_STATUSES) : tags;
    unit._kw.reserve(tags + statuses + (stacks.is_array() && !stacks.empty() ? 2 : 0));
  }
  if (tag_list.is_array()) {
    for (const Dict& entry : tag_list) {
      if (!(entry.is_string() || entry.is_number() || entry.is_boolean())) continue;
      // False means the tag limit is reached, so the rest of the list is not walked.
      if (!unit._restore_tag(dict::to_str(entry), statuses_stored)) break;
    }
  }

  if (statuses_stored) {
    unit._kw.clear_statuses();
    for (auto it = status_obj.begin(); it != status_obj.end(); ++it) {
      StatusValue value;
      if (!read_status_value(it.value(), value)) {
        Log::warning(text::fmt("CombatUnit: status '%s' of unit %d is neither a flag nor a number; dropped.",
                               {it.key(), std::to_string(unit.uid)}));
        // A dropped value costs only its own key; the statuses after it are still read.
        continue;
      }
      if (!unit._restore_status(it.key(), value)) break;
    }
  }

  // Must come after tags and statuses: _restore_poison looks for a restored "poisoned" tag to
  // decide how to mark the unit.
  if (stacks.is_array()) {
    for (const Dict& entry : stacks) {
      if (!entry.is_object()) continue;
      if (!unit._restore_poison(PoisonStack{snapshot_int(entry, "amount", 0), snapshot_int(entry, "turns_left", 0)}))
        break;
    }
  }

  // Attached last, so the steps above run without a card and squad lists are not rewritten against
  // its keywords.
  if (catalog) unit.card_data = catalog->get_card(unit.card_id);
  return unit;
}

void CombatUnit::_restore_stack_cap() {
  if (stack_count <= MAX_STACK_COUNT) return;
  Log::warning(text::fmt("CombatUnit: stack count %d of unit %d capped at %d.",
                         {std::to_string(stack_count), std::to_string(uid), std::to_string(MAX_STACK_COUNT)}));
  stack_count = MAX_STACK_COUNT;
}

// Returns false only when the caller should stop. It adds to the store directly instead of through
// add_tag, so restoring "inspiration" does not refill the stored attacks_left and a broken
// carapace stays broken.
bool CombatUnit::_restore_tag(std::string_view tag, bool statuses_stored) {
  if (tag.empty()) return true;
  if (_kw.tags().size() >= MAX_SNAPSHOT_TAGS) {
    // A repeat of a held tag loses nothing, so it neither warns nor ends the walk.
    if (_has_tag_exact(tag)) return true;
    Log::warning(text::fmt("CombatUnit: unit %d has more than %d tags; the rest are dropped.",
                           {std::to_string(uid), std::to_string(MAX_SNAPSHOT_TAGS)}));
    return false;
  }
  // A tag already held is passed over.
  if (_kw.add_tag(tag) && !statuses_stored) set_status(tag, true);
  return true;
}

// Appends without looking for an existing entry, so the caller must pass keys not yet in the
// store. Returns false at the limit to end the walk.
bool CombatUnit::_restore_status(std::string_view key, StatusValue value) {
  if (_kw.status_count() >= MAX_SNAPSHOT_STATUSES) {
    Log::warning(text::fmt("CombatUnit: unit %d has more than %d statuses; the rest are dropped.",
                           {std::to_string(uid), std::to_string(MAX_SNAPSHOT_STATUSES)}));
    return false;
  }
  _kw.append_status_unique(key, value);
  return true;
}

bool CombatUnit::_restore_poison(PoisonStack stack) {
  // A stack without damage is skipped, and true lets the caller go on to the next one.
  if (stack.amount <= 0) return true;
  // Turns outside 1 to 3 become 3: 0 and 7 both turn into 3, while 2 is kept.
  if (stack.turns_left <= 0 || stack.turns_left > 3) stack.turns_left = 3;
  if (poison_stacks.size() >= MAX_SNAPSHOT_POISON_STACKS) {
    Log::warning(text::fmt("CombatUnit: unit %d has more than %d poison stacks; the rest are dropped.",
                           {std::to_string(uid), std::to_string(MAX_SNAPSHOT_POISON_STACKS)}));
    return false;
  }
  poison_stacks.push_back(stack);
  // A unit that already carries the tag keeps its squad lists as stored:
  // rewriting them here, before the card is known, would count the card's
  // own keywords as gained and change the snapshot on every round trip.
  if (_has_tag_exact("poisoned"))
    set_status("poisoned", true);
  else
    add_tag("poisoned");
  return true;
}

bool CombatUnit::_status_truthy(std::string_view key) const {
  const StatusValue* v = _kw.find_status(key);
  return v && v->truthy();
}

namespace {

// A key that trimming and lower-casing leave unchanged (and no alias), so a
// lookup that missed it exactly cannot find it under its normal form either.
// Spares the allocation of normalising in the common miss.
bool already_normal(std::string_view key) {
  if (key.empty() || key == "clief") return false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  if (blank(key.front()) || blank(key.back())) return false;
  for (char c : key) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are not judged here; they send the key through the full normalisation.
    if ((u >= 'A' && u <= 'Z') || u >= 0x80) return false;
  }
  return true;
}

}  // namespace

// Tries the tag as given, then its normal form. The string is built only when normalising could
// change the tag, so a miss on a plain lower-case key allocates nothing.
bool CombatUnit::_has_tag_other(std::string_view tag) const {
  if (_has_tag_exact(tag)) return true;
  if (already_normal(tag)) return false;
  const std::string norm = normalize_tag(tag);
  return norm != tag && !norm.empty() && _has_tag_exact(norm);
}

// A tag answers for a status even when no status entry exists, while a stored status counts only
// if its value is truthy.
bool CombatUnit::_has_status_other(std::string_view name) const {
  if (_has_tag_exact(name) || _status_truthy(name)) return true;
  if (already_normal(name)) return false;
  const std::string simple = text::lower(text::trim(name));
  if (simple == name || simple.empty()) return false;
  return has_tag(simple) || _status_truthy(simple);
}

// The tags a unit holds beyond those of its card. With no card there is nothing to subtract, so
// all of them count as gained.
std::vector<std::string> CombatUnit::gained_tags() const {
  if (!card_data) return _kw.tag_list();
  const std::vector<std::string> own = card_tags(card_data.get());
  std::vector<std::string> out;
  for (const std::string_view tag : _kw.tags())
    if (!contains(own, tag)) out.emplace_back(tag);
  return out;
}

// Either the keep tag or the card itself can make invisibility the unit's own, so the card still
// answers if the keep tag is gone.
bool CombatUnit::owns_invisibility() const {
  if (has_tag(INVISIBLE_KEEP)) return true;
  return card_data && contains(card_tags(card_data.get()), "invisible");
}

const std::vector<AbilityData>& CombatUnit::get_abilities() const {
  return card_data ? card_data->abilities : no_abilities();
}

// The squad lists live in the key's text after the prefix, so the entry is found by prefix and not
// by name. The pointer leads into the store: use it before changing any status.
const StatusKey* CombatUnit::_squad_entry_key() const {
  for (const auto& entry : _kw.statuses())
    if (text::starts_with(entry.first, SQUAD_KW_PREFIX)) return &entry.first;
  return nullptr;
}

// Squad lists always cover at least one creature, even when stack_count is 0 or negative.
int CombatUnit::_member_count() const { return std::clamp(stack_count, 1, MAX_STACK_COUNT); }

// Gives one list of gained tags per creature. Without a squad entry all creatures hold all gained
// tags. With gained tags a, b, c and the entry "a|a,b", c is tracked nowhere and goes to both,
// giving [a,c] and [a,b,c].
std::vector<std::vector<std::string>> CombatUnit::squad_members() const {
  const size_t count = static_cast<size_t>(_member_count());
  const std::vector<std::string> gained = gained_tags();
  const StatusKey* key = _squad_entry_key();
  if (!key) return std::vector<std::vector<std::string>>(count, gained);

  std::vector<std::vector<std::string>> members =
      parse_members(std::string_view(*key).substr(std::string_view(SQUAD_KW_PREFIX).size()));
  std::vector<std::string> kept_anywhere;
  for (std::vector<std::string>& member : members) {
    std::vector<std::string> kept;
    for (std::string& tag : member) {
      // The entry may still name tags the unit has since lost; filtering here lets remove_tag
      // leave the entry alone.
      if (!contains(gained, tag)) continue;
      if (!contains(kept_anywhere, tag)) kept_anywhere.push_back(tag);
      kept.push_back(std::move(tag));
    }
    member = std::move(kept);
  }
  // A gained tag the entry does not track belongs to every creature.
  for (const std::string& tag : gained) {
    if (contains(kept_anywhere, tag)) continue;
    for (std::vector<std::string>& member : members) member.push_back(tag);
  }
  // Creatures beyond those listed get empty lists. This follows the step above, so they do not
  // receive untracked tags either.
  if (members.size() < count) members.resize(count);
  fold_members(members, count);
  return members;
}

// Replaces the stored squad entry, or leaves none where squad_members would give the same result
// without it.
void CombatUnit::set_squad_members(const std::vector<std::vector<std::string>>& given) {
  // The old entry goes first, since its text is its key: a new list would otherwise be added
  // beside it.
  if (const StatusKey* key = _squad_entry_key()) _kw.erase_status(key->str());
  const size_t count = static_cast<size_t>(_member_count());
  std::vector<std::vector<std::string>> members = given;
  fold_members(members, count);
  // A lone creature holds whatever the unit has gained, so no entry is needed.
  if (count <= 1) return;

  const std::vector<std::string> gained = gained_tags();
  // Plain means every list holds just the gained tags. Equal size plus membership proves that in
  // any order, as long as a list has no repeats.
  bool plain = true;
  for (const std::vector<std::string>& member : members) {
    if (member.size() != gained.size()) {
      plain = false;
      break;
    }
    for (const std::string& tag : member) {
      if (!contains(gained, tag)) {
        plain = false;
        break;
      }
    }
    if (!plain) break;
  }
  if (plain) return;

  std::vector<std::string> parts;
  parts.reserve(members.size());
  for (const std::vector<std::string>& member : members) parts.push_back(text::join(member, ","));
  // Lists [a] and [a,b] become the prefix followed by "a|a,b". The value is a mere flag; the key
  // carries the data.
  set_status(std::string(SQUAD_KW_PREFIX) + text::join(parts, "|"), true);
}

// Returns whether the tag was new, but sets the status even on a repeat, so a status cleared on
// its own comes back.
bool CombatUnit::add_tag(std::string_view raw) {
  const std::string tag = normalize_tag(raw);
  if (tag.empty()) return false;
  const bool is_new = _kw.add_tag(tag);
  set_status(tag, true);
  if (tag == "inspiration") {
    max_attacks = std::max(max_attacks, 2);
    // Attacks are topped up at once: a unit with a maximum of 1 and none left ends with 2 of 2.
    attacks_left = std::max(attacks_left, max_attacks);
  }
  // Only a new tag raises the carapace; a repeated one must not restore a carapace already broken.
  if (tag == CARAPACE_TAG && is_new) refresh_carapace();
  if (_squad_entry_key()) {
    // Read after the tag is stored. A tag that only some creatures held is widened to all of them,
    // since this call grants it to the whole stack.
    std::vector<std::vector<std::string>> members = squad_members();
    for (std::vector<std::string>& member : members)
      if (!contains(member, tag)) member.push_back(tag);
    set_squad_members(members);
  }
  return is_new;
}

// True if either the tag or its status was there, so a status held without a tag can be removed
// this way too.
bool CombatUnit::remove_tag(std::string_view raw) {
  const std::string tag = normalize_tag(raw);
  if (tag.empty()) return false;
  const bool removed_tag = _kw.remove_tag(tag);
  const bool removed_status = _kw.erase_status(tag);
  return removed_tag || removed_status;
}

// True only when this call raised the carapace; without the tag, or with it already up, nothing
// changes.
bool CombatUnit::refresh_carapace() {
  if (!has_tag(CARAPACE_TAG) || has_carapace_up()) return false;
  set_status(CARAPACE_UP, true);
  return true;
}

// Clears only the raised state. The tag stays, so refresh_carapace can raise it again later.
void CombatUnit::break_carapace() { _kw.erase_status(CARAPACE_UP); }
