/*
 * Builds match commands, turns them into dictionaries for the log and back again, and gives
 * command kinds and errors their text codes. One name table serves both directions: to_dict writes
 * a kind's name from it and from_dict looks the name up again, refusing a record whose kind is not
 * there. The factories only fill in fields, and nothing here checks a seat, slot or index against
 * a match. The code holds no mutable state, so its functions can be called in any order.
 */
#include "model/match/match_command.h"

#include <array>
#include <utility>

#include "core/dict.h"
#include "model/combat/combat_rules.h"
#include "model/match/tavern/purchase_rules.h"

namespace {

// The names go into stored records, so renaming one makes older logs unreadable to from_dict. The
// array size must equal the number of rows: too small does not compile, while too large compiles
// and pads the end with BUY and a null name, which command_kind_named would then compare against.
constexpr std::array<std::pair<CommandKind, const char*>, 34> COMMAND_NAMES{{
    {CommandKind::BUY, "buy"},
    {CommandKind::SELL, "sell"},
    {CommandKind::REROLL, "reroll"},
    {CommandKind::FREEZE, "freeze"},
    {CommandKind::UPGRADE, "upgrade"},
    {CommandKind::MOVE, "move"},
    {CommandKind::SWAP, "swap"},
    {CommandKind::MERGE, "merge"},
    {CommandKind::FUSE, "fuse"},
    {CommandKind::GRAFT, "graft"},
    {CommandKind::ABSORB, "absorb"},
    {CommandKind::SPLIT, "split"},
    {CommandKind::PLAY, "play"},
    {CommandKind::CAST_SKILL, "cast_skill"},
    {CommandKind::CHOOSE_MUTATION, "choose_mutation"},
    {CommandKind::CHOOSE_HERO, "choose_hero"},
    {CommandKind::UNLOCK_SKILL, "unlock_skill"},
    {CommandKind::END_TURN, "end_turn"},
    {CommandKind::UNDO_END_TURN, "undo_end_turn"},
    {CommandKind::SETTLE, "settle"},
    {CommandKind::OPEN_ROUND, "open_round"},
    {CommandKind::CLOSE_MATCH, "close_match"},
    {CommandKind::FIGHT_ATTACK, "fight_attack"},
    {CommandKind::FIGHT_SKILL, "fight_skill"},
    {CommandKind::FIGHT_END_TURN, "fight_end_turn"},
    {CommandKind::FIGHT_START, "fight_start"},
    {CommandKind::FIGHT_CLOCK, "fight_clock"},
    {CommandKind::FIGHT_TIMEOUT, "fight_timeout"},
    {CommandKind::FIGHT_HOST_MOVE, "fight_host_move"},
    {CommandKind::FIGHT_CLOSE, "fight_close"},
    {CommandKind::RETIRE_SEAT, "retire_seat"},
    {CommandKind::STORY_ROUND_END, "story_round_end"},
    {CommandKind::STORY_TAVERN_OPEN, "story_tavern_open"},
    {CommandKind::STORY_TAVERN_CLOSE, "story_tavern_close"},
}};

// Fields a factory leaves alone keep the defaults of Command: -1 for index, slot and target, the
// racial row, a false flag and null data.
Command make(CommandKind kind, int seat) {
  Command c;
  c.kind = kind;
  c.seat = seat;
  return c;
}

}  // namespace

// The returned pointer is to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* command_name(CommandKind kind) {
  for (const auto& [k, name] : COMMAND_NAMES)
    if (k == kind) return name;
  return "";
}

// A scoped enum can hold a number that none of its enumerators has, so membership is tested
// against the table. A kind added to the enum counts as unknown until it has a row there.
bool command_kind_known(CommandKind kind) {
  for (const auto& [k, name] : COMMAND_NAMES)
    if (k == kind) return true;
  return false;
}

// The match is exact and case-sensitive: "buy" gives BUY, "Buy" gives nothing.
std::optional<CommandKind> command_kind_named(const std::string& name) {
  for (const auto& [k, n] : COMMAND_NAMES)
    if (name == n) return k;
  return std::nullopt;
}

const char* error_code(MatchError error) {
  // The codes the screen already shows for the same refusal of the shop or
  // the combat rules are reused, so a command refused by the model reads as
  // the screen's own refusal did.
  switch (error) {
    case MatchError::OK: return "";
    case MatchError::UNKNOWN_SEAT: return "unknown_seat";
    case MatchError::SEAT_ELIMINATED: return "seat_eliminated";
    case MatchError::WRONG_PHASE: return CombatRules::ERR_WRONG_PHASE;
    case MatchError::TURN_ENDED: return "turn_ended";
    case MatchError::CHOICE_PENDING: return "choice_pending";
    case MatchError::NO_OFFER: return "no_offer";
    case MatchError::NOT_ENOUGH_GOLD: return CombatRules::ERR_NOT_ENOUGH_GOLD;
    case MatchError::NOT_ENOUGH_HP: return CombatRules::ERR_NOT_ENOUGH_HP;
    case MatchError::BLOOD_PRICE_FATAL: return PurchaseRules::BLOOD_PRICE_FATAL;
    case MatchError::BOARD_FULL: return CombatRules::ERR_NO_SPACE;
    case MatchError::BOARD_LIMIT: return "one_on_board";
    case MatchError::NO_UNIT: return CombatRules::ERR_UNKNOWN_UNIT;
    case MatchError::NO_TARGET: return "no_target";
    case MatchError::BAD_TARGET: return CombatRules::ERR_INVALID_TARGET;
    case MatchError::CANNOT_JOIN: return "cannot_join";
    case MatchError::MAX_TIER: return "max_tier";
    case MatchError::UNKNOWN_SKILL: return CombatRules::ERR_INVALID_SKILL;
    case MatchError::SKILL_USED: return CombatRules::ERR_SKILL_USED;
    case MatchError::NOT_ENOUGH_POINTS: return "not_enough_points";
    case MatchError::NO_CHOICE_PENDING: return "no_choice_pending";
    case MatchError::BAD_CHOICE: return "bad_choice";
    case MatchError::UNKNOWN_HERO: return "unknown_hero";
    case MatchError::HERO_CHOSEN: return "hero_chosen";
    case MatchError::BAD_COMMAND: return "bad_command";
    case MatchError::NO_FIGHT: return "no_fight";
    case MatchError::FIGHT_RUNNING: return "fight_running";
    case MatchError::FIGHT_OVER: return CombatRules::ERR_COMBAT_OVER;
    case MatchError::NOT_YOUR_TURN: return CombatRules::ERR_NOT_YOUR_TURN;
    case MatchError::FIGHT_REFUSED: return "fight_refused";
    case MatchError::SERVER_ONLY: return "server_only";
    case MatchError::WRONG_SEAT: return "wrong_seat";
    case MatchError::OWNER_ONLY: return "owner_only";
    case MatchError::FOREIGN_FIGHT: return "foreign_fight";
  }
  // Reached only by a value outside the enumerators listed above. The switch has no default, so
  // compilers that check enum switches can warn when a new error lacks a case.
  return "bad_command";
}

Dict Command::to_dict() const {
  Dict d = Dict::object();
  d["kind"] = command_name(kind);
  d["seat"] = seat;
  // Anything but RACIAL is written as "general", so a third row kind would need its own name here
  // and in from_dict.
  d["row"] = row == ShopRowId::RACIAL ? "racial" : "general";
  d["index"] = index;
  d["slot"] = slot;
  d["target"] = target;
  d["flag"] = flag;
  d["id"] = id;
  // Only the owner's records carry data, so a seat's record reads as it always did.
  if (!data.get().is_null()) d["data"] = data.get();
  return d;
}

// The list is kept by hand: a new owner kind left out of it would pass for a seat's command.
// FIGHT_ATTACK, FIGHT_SKILL and FIGHT_END_TURN are absent because seats give those moves
// themselves.
bool Command::by_owner() const {
  return kind == CommandKind::SETTLE || kind == CommandKind::OPEN_ROUND || kind == CommandKind::CLOSE_MATCH ||
         kind == CommandKind::FIGHT_START || kind == CommandKind::FIGHT_CLOCK || kind == CommandKind::FIGHT_TIMEOUT ||
         kind == CommandKind::FIGHT_HOST_MOVE || kind == CommandKind::FIGHT_CLOSE || kind == CommandKind::RETIRE_SEAT ||
         kind == CommandKind::STORY_ROUND_END || kind == CommandKind::STORY_TAVERN_OPEN ||
         kind == CommandKind::STORY_TAVERN_CLOSE;
}

// Only a non-object or an unknown kind is refused. Other missing fields take the same defaults as
// a fresh Command, so {"kind": "sell", "slot": 3} becomes a sale from slot 3 by seat 0. Values are
// not range-checked, which leaves that to whoever applies the command.
std::optional<Command> Command::from_dict(const Dict& d) {
  if (!d.is_object()) return std::nullopt;
  const std::optional<CommandKind> kind = command_kind_named(dict_str(d, "kind", ""));
  if (!kind) return std::nullopt;
  Command c;
  c.kind = *kind;
  c.seat = dict_int(d, "seat", 0);
  // Any row text other than "general" reads as the racial row.
  c.row = dict_str(d, "row", "racial") == "general" ? ShopRowId::GENERAL : ShopRowId::RACIAL;
  c.index = dict_int(d, "index", -1);
  c.slot = dict_int(d, "slot", -1);
  c.target = dict_int(d, "target", -1);
  c.flag = dict_bool(d, "flag", false);
  c.id = dict_str(d, "id", "");
  // The key is absent when to_dict had null data, and data then stays null, so the command read
  // back equals the one written.
  if (d.contains("data")) c.data = d["data"];
  return c;
}

// The flag stays false, so a caller who wants to pay in part through the blood price sets it on
// the returned command.
Command Command::buy(int seat, ShopRowId row, int index, int slot, int target) {
  Command c = make(CommandKind::BUY, seat);
  c.row = row;
  c.index = index;
  c.slot = slot;
  c.target = target;
  return c;
}

Command Command::sell(int seat, int slot) {
  Command c = make(CommandKind::SELL, seat);
  c.slot = slot;
  return c;
}

Command Command::reroll(int seat) { return make(CommandKind::REROLL, seat); }

Command Command::freeze(int seat, bool frozen) {
  Command c = make(CommandKind::FREEZE, seat);
  c.flag = frozen;
  return c;
}

Command Command::upgrade(int seat) { return make(CommandKind::UPGRADE, seat); }

// The kind is taken as given, so this also builds the joins that have no factory of their own,
// such as MERGE or FUSE; for FUSE the id carries the result card.
Command Command::pair(CommandKind kind, int seat, int slot, int target, const std::string& id) {
  Command c = make(kind, seat);
  c.slot = slot;
  c.target = target;
  c.id = id;
  return c;
}

// For example, move(0, 2, 5, true) gives slot 2, target 5 and a true flag: the card in slot 2
// dropped onto slot 5 with a fusion asked for.
Command Command::move(int seat, int from, int to, bool fusion) {
  Command c = pair(CommandKind::MOVE, seat, from, to);
  c.flag = fusion;
  return c;
}

Command Command::split(int seat, int slot) { return pair(CommandKind::SPLIT, seat, slot, -1); }

Command Command::play(int seat, int slot, int target) { return pair(CommandKind::PLAY, seat, slot, target); }

// Sets only the skill and a unit target. A skill aimed at an empty slot, the own hero or a unit to
// copy needs index, flag or slot set on the result.
Command Command::cast(int seat, const std::string& skill_id, int target) {
  Command c = make(CommandKind::CAST_SKILL, seat);
  c.id = skill_id;
  c.target = target;
  return c;
}

Command Command::choose_mutation(int seat, int index) {
  Command c = make(CommandKind::CHOOSE_MUTATION, seat);
  c.index = index;
  return c;
}

Command Command::choose_hero(int seat, const std::string& hero_id) {
  Command c = make(CommandKind::CHOOSE_HERO, seat);
  c.id = hero_id;
  return c;
}

Command Command::unlock_skill(int seat, const std::string& skill_id) {
  Command c = make(CommandKind::UNLOCK_SKILL, seat);
  c.id = skill_id;
  return c;
}

Command Command::end_turn(int seat) { return make(CommandKind::END_TURN, seat); }
Command Command::undo_end_turn(int seat) { return make(CommandKind::UNDO_END_TURN, seat); }

// Here index holds a fighter's uid, not a shop or board position. The target travels in data, and
// the integer target field stays -1.
Command Command::fight_attack(int seat, int attacker_uid, const Dict& target) {
  Command c = make(CommandKind::FIGHT_ATTACK, seat);
  c.index = attacker_uid;
  c.data = target;
  return c;
}

Command Command::fight_skill(int seat, const std::string& skill_id, const Dict& target) {
  Command c = make(CommandKind::FIGHT_SKILL, seat);
  c.id = skill_id;
  c.data = target;
  return c;
}

Command Command::fight_end_turn(int seat) { return make(CommandKind::FIGHT_END_TURN, seat); }

// The two lists run in parallel, entry i of one naming the seat of entry i of the other. With
// seats {0, 1, 0}, seat 0 gets the first and third events in their original order; seat -1 gets
// those of fights. The loop stops at the shorter list, so an event without a recorded seat is left
// out.
std::vector<Dict> Outcome::seat_combat_events(int seat) const {
  std::vector<Dict> out;
  for (size_t i = 0; i < combat_events.size() && i < combat_event_seats.size(); ++i)
    if (combat_event_seats[i] == seat) out.push_back(combat_events[i]);
  return out;
}
