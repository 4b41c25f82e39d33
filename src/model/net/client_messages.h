#pragma once
// The client's messages to the game server: the payloads the rooms act on as
// typed records, and one reader of every client message the server takes.
// Each record's to_dict is what the client sends; from_dict is what the
// server reads, strictly: a field of another type reads as absent.
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/match/match_command.h"
#include "model/match/seat_state.h"

struct OwnSeatView;

struct PickHero {
  std::string hero_id;
  Dict to_dict() const;
  static PickHero from_dict(const Dict& p);
};

struct ResumeMatch {
  std::string room_id, resume_token;
  Dict to_dict() const;
  static ResumeMatch from_dict(const Dict& p);
};

// A match search. Options (a royale's size, a bots-only match and its bots'
// difficulty, and any other key) are copied over the fixed keys.
struct FindMatch {
  std::string mode = "online_1v1";
  std::string name, token;
  bool ranked = false;
  std::string faction, client_version, content_version;
  std::optional<std::string> opponent, lang;  // a named opponent and the interface language
  Dict options = Dict::object();
  Dict to_dict() const;
  static FindMatch from_dict(const Dict& p);
  // The typed options the rooms read.
  std::optional<int> size() const;
  std::optional<bool> bots_only() const;
  std::optional<std::string> bot_difficulty() const;
};

// A hero skill's aim in the buy phase: {"kind": "hero"}, {"kind": "unit",
// "slot"}, {"kind": "slot", "slot"} or {} (no aim).
struct SkillAim {
  std::string kind;
  std::optional<int> slot;
  Dict to_dict() const;
  static SkillAim from_dict(const Dict& d);
};

// One buy-phase intent with its own arguments; the ones it does not take stay absent.
struct BuyIntent {
  std::string intent;
  int client_seq = 0;
  std::optional<std::string> row;  // "racial" or "general"
  std::optional<int> index;        // the offer in the row
  std::optional<int> slot;         // a board slot (buy: where the card joins; sell, split, the play target)
  std::optional<int> target;       // buy: the ally a bought consumable aims at
  std::optional<bool> blood_price;
  std::optional<int> from, to;
  std::optional<bool> fuse;
  std::optional<std::string> mutation_id, skill_id;
  std::optional<SkillAim> aim;     // cast_skill's "target"
  std::optional<int> source;       // cast_skill: the board slot of the unit a copy is made of

  // The arguments, then "intent" and "client_seq".
  Dict to_dict() const;
  static BuyIntent from_dict(const Dict& p);
  // The intent and its arguments as the client's callers name them (the
  // sequence number comes from the client's counter).
  static BuyIntent of(const std::string& intent, const Dict& args, int client_seq);

  // The seat's command the intent names, read against the seat's own record
  // (the freeze toggles the row's state, a mutation is picked by its id among
  // the options, the play target's source is the unit the choice waits on).
  // Nothing, and the refusal code in error, when it names none. The server
  // applies it; the client checks what it sends by it.
  struct Read {
    std::optional<Command> command;
    std::string error;
  };
  Read command(int seat, const SeatState& st) const;
  Read command(int seat, const OwnSeatView& own) const;

 private:
  Read command(int seat, bool frozen, const std::optional<PendingChoice>& pending,
               const std::vector<CombatUnit>& board) const;
};

// One fight action of the local player: the action record as the combat
// model writes it, and the client's sequence number.
struct CombatActionMessage {
  Dict action = Dict::object();
  int client_seq = 0;
  Dict to_dict() const;
  static CombatActionMessage from_dict(const Dict& p);

  // The seat's fight command the action names when the seat plays `side`
  // (-1: the seat is in no fight): an attack, a hero skill or the end of the
  // turn. A time-out is the server's own; a side that is not the seat's is
  // refused. Nothing, and the refusal code in error, otherwise.
  BuyIntent::Read command(int seat, int side) const;
};

// Every message the client sends, read the way the server reads it: the
// fields of the message's payload that it carries, each of its own type (a
// field of another type is left out), in the order the client writes them.
// Nothing for a type that is no client message.
class ClientMessages {
 public:
  static const std::vector<std::string>& types();
  static std::optional<Dict> read(const std::string& type, const Dict& payload);
};
