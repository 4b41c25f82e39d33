#pragma once
// The closed vocabulary of the match model: what a seat may ask for (a
// command), why it may be refused (an error code) and what the model reports
// back (events). A command is plain data, so the player's screen, a bot, the
// server and a replay all send the same records, and the command log is the
// whole input of a match besides its seed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_box.h"
#include "core/dict_fwd.h"

enum class CommandKind {
  BUY,              // row, index; slot: preferred board slot (-1 any), target: play/item target slot;
                    // flag: pay in part through the blood price
  SELL,             // slot
  REROLL,
  FREEZE,           // flag: frozen or not
  UPGRADE,
  MOVE,             // slot onto target; flag: the fusion a drop asked for (graft or absorb).
                    // The model derives what it means: onto an empty slot a move, onto a
                    // copy a merge, onto an elemental partner the recipe's fusion, else a swap.
  // The joins a move means, kept so stored logs replay; the model checks each
  // (a fusion must give the recipe's card), and a seat sends a move instead.
  SWAP,             // slot <-> target (both taken)
  MERGE,            // slot (source) into target: copies of one card
  FUSE,             // slot and target fuse into id (the recipe's result card)
  GRAFT,            // slot grafted onto target
  ABSORB,           // slot absorbed by target
  SPLIT,            // slot: a squad; one member leaves it for the first empty slot
  PLAY,             // slot: a bought unit waiting for its play target; target: the ally
  CAST_SKILL,       // id: skill id; target: a unit's board slot (-1: none); index: an empty slot;
                    // flag: the own hero; slot: the unit a copy is made of (-1: none)
  CHOOSE_MUTATION,  // index into the offered options
  CHOOSE_HERO,      // id: one of the offered heroes
  UNLOCK_SKILL,     // id: skill id of the seat's hero
  END_TURN,
  // Takes an ended turn back while the buy phase still runs (another seat still buys).
  UNDO_END_TURN,
  // The match owner's records (a match whose owner fights its rounds): never a
  // seat's command, refused by apply and logged by the owner's calls, so the
  // log alone replays the whole match.
  SETTLE,           // data: the round's settlement record
  OPEN_ROUND,       // index: the one seat opened early (-1: every living seat)
  CLOSE_MATCH,
  // The round's hosted fight (see MatchFight). A seat's moves, given by the
  // seat to move:
  FIGHT_ATTACK,     // index: the attacker's uid; data: the target (TargetRef's dictionary)
  FIGHT_SKILL,      // id: a combat-phase active of the seat's hero; data: the target
  FIGHT_END_TURN,
  // The owner's records of the hosted fight: refused from a seat ("server_only").
  FIGHT_START,      // slot: seat on side 0, target: seat on side 1; data: {"seed"[, "ghost", "host_plays"]}
  FIGHT_CLOCK,      // index: milliseconds the side to move has used
  FIGHT_TIMEOUT,    // the side to move's time ran out (or it gave no usable move)
  FIGHT_HOST_MOVE,  // the move of a side the owner plays; data: the action (CombatAction's dictionary)
  FIGHT_CLOSE,      // the owner closes a fight that will not end: the closing end turns of the side to move
  RETIRE_SEAT,      // index: a seat that left the match, out at once below every seat standing
  // The owner's records of a story battle.
  STORY_ROUND_END,
  STORY_TAVERN_OPEN,   // index: the campaign gold
  STORY_TAVERN_CLOSE,
};

// Ok, or why a command was refused. The refused command changes nothing.
enum class MatchError {
  OK,
  UNKNOWN_SEAT,
  SEAT_ELIMINATED,
  WRONG_PHASE,
  TURN_ENDED,
  CHOICE_PENDING,      // a mutation or play target must be chosen first
  NO_OFFER,
  NOT_ENOUGH_GOLD,
  NOT_ENOUGH_HP,       // the card's own blood cost is more than the hero has
  BLOOD_PRICE_FATAL,   // paying would bring the hero to 0 hit points
  BOARD_FULL,
  BOARD_LIMIT,         // a unique card or a card limit already on the board
  NO_UNIT,
  NO_TARGET,           // nothing on the board can take the bought item
  BAD_TARGET,
  CANNOT_JOIN,
  MAX_TIER,
  UNKNOWN_SKILL,
  SKILL_USED,
  NOT_ENOUGH_POINTS,
  NO_CHOICE_PENDING,
  BAD_CHOICE,
  UNKNOWN_HERO,
  HERO_CHOSEN,
  BAD_COMMAND,
  NO_FIGHT,        // no hosted fight is running
  FIGHT_RUNNING,   // the round's fight is not over yet
  FIGHT_OVER,      // the fight has ended
  NOT_YOUR_TURN,   // the seat is not the one to move
  FIGHT_REFUSED,   // the fight's rules refused the move; Outcome::detail says why
  SERVER_ONLY,     // only the match's owner may give it
  WRONG_SEAT,          // a seat's port was given another seat's command
  OWNER_ONLY,          // an owner's operation asked through a seat's port
  FOREIGN_FIGHT,       // a side fight this match did not issue for the round being settled
};

enum class ShopRowId { RACIAL, GENERAL };

struct Command {
  CommandKind kind = CommandKind::END_TURN;
  int seat = 0;
  ShopRowId row = ShopRowId::RACIAL;
  int index = -1;
  int slot = -1;
  int target = -1;
  bool flag = false;
  std::string id;
  DictBox data;  // the owner's records' payload, a fight move's target; null for the other commands

  // A record of the match owner (settle, open_round, close_match), not a seat's command.
  bool by_owner() const;
  Dict to_dict() const;
  // Nothing for a record that is not a command.
  static std::optional<Command> from_dict(const Dict& d);
  bool operator==(const Command&) const = default;

  static Command buy(int seat, ShopRowId row, int index, int slot = -1, int target = -1);
  static Command sell(int seat, int slot);
  static Command reroll(int seat);
  static Command freeze(int seat, bool frozen);
  static Command upgrade(int seat);
  static Command pair(CommandKind kind, int seat, int slot, int target, const std::string& id = "");
  // A board card dropped onto another slot; fusion: the graft or absorption the drop asked for.
  static Command move(int seat, int from, int to, bool fusion = false);
  static Command split(int seat, int slot);
  static Command play(int seat, int slot, int target);
  static Command cast(int seat, const std::string& skill_id, int target = -1);
  static Command choose_mutation(int seat, int index);
  static Command choose_hero(int seat, const std::string& hero_id);
  static Command unlock_skill(int seat, const std::string& skill_id);
  static Command end_turn(int seat);
  static Command undo_end_turn(int seat);
  static Command fight_attack(int seat, int attacker_uid, const Dict& target);
  static Command fight_skill(int seat, const std::string& skill_id, const Dict& target);
  static Command fight_end_turn(int seat);
};

// What changed; the screen redraws from the state, the events say what to animate.
enum class MatchEventKind {
  PHASE_CHANGED,     // value: the new phase
  ROUND_STARTED,     // value: the round
  GOLD_CHANGED,      // value: new gold
  HP_CHANGED,        // value: new hit points
  ECONOMY_CHANGED,   // tier, cost, income or freeze
  ROWS_CHANGED,
  BOARD_CHANGED,
  CARD_BOUGHT,       // id: card id
  CARD_SOLD,         // id: card id
  XP_CHANGED,
  LEVEL_UP,          // value: new level
  SKILL_UNLOCKED,    // id
  SKILL_USED,        // id
  MUTATION_OFFERED,
  PLAY_TARGET_WANTED,  // value: the bought unit's slot
  HERO_CHOSEN,       // id
  TURN_ENDED,
  FIGHT_RESOLVED,    // value: the other seat; the fight's events travel in the outcome
  SEAT_ELIMINATED,
  GAME_OVER,         // value: the winning seat, -1 for none
  FIGHT_STARTED,     // seat: side 0's seat, value: side 1's seat
  FIGHT_TURN,        // seat: the seat to move, value: its time limit in milliseconds
  FIGHT_TIME_UP,     // seat: the seat whose time ran out
  FIGHT_ENDED,       // value: the losing seat, -1 for a draw
  STORY_WAVE,        // seat: the enemy seat, value: the round it joins
  STORY_DECIDED,     // value: 1 won, -1 lost
  TURN_RESUMED,      // the seat took its ended turn back
};

struct MatchEvent {
  MatchEventKind kind = MatchEventKind::BOARD_CHANGED;
  int seat = -1;
  int value = 0;
  std::string id;
  bool operator==(const MatchEvent&) const = default;
};

struct Outcome {
  MatchError error = MatchError::OK;
  std::vector<MatchEvent> events;
  // The combat model's events of the board steps and fights, unchanged.
  std::vector<Dict> combat_events;
  // The seat whose board step made each of combat_events (-1: a fight's).
  std::vector<int> combat_event_seats;
  // The events of one seat's board steps (its own board is side 0 of them).
  std::vector<Dict> seat_combat_events(int seat) const;
  // A fight move the fight's rules refused: their own code ("target_protected" …).
  std::string detail;
  // The two seats of the fight each of combat_events belongs to ({-1, -1}: a board step's).
  std::vector<std::array<int, 2>> combat_event_fights;
  bool ok() const { return error == MatchError::OK; }
};

// Lower-case text codes, one per error; the screen shows "ui.combat.reject.<code>".
const char* error_code(MatchError error);
const char* command_name(CommandKind kind);
std::optional<CommandKind> command_kind_named(const std::string& name);
// Whether the kind is one of the vocabulary's (a value cast from outside may be none).
bool command_kind_known(CommandKind kind);
