#pragma once
// The game server's match messages to a seat's client: the buy state (the
// seat's view in the keys the client, its recorder and its replays read),
// the answer to an intent, the fight's start and moves, a refused action and
// the match's end. The rooms write them with to_dict; the client reads them
// with from_dict, strictly: a field of another type reads as absent.
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/match/seat_view.h"

// One seat's buy-phase state. Every scalar is optional: a field the server
// left out keeps the client's value. The rows and the board are always
// whole: an absent list reads as empty.
struct BuySnapshot {
  std::optional<int> gold, income, income_bonus, income_growth, tavern_tier, upgrade_cost;
  std::optional<bool> frozen;
  std::optional<int> free_rerolls_used, blood_price_used;
  std::optional<bool> buy_discount_used;
  std::optional<int> skill_points;
  std::optional<std::string> hero_id;
  std::vector<std::string> unlocked_skills, used_skills;
  Dict tally = Dict::object();
  std::optional<int> hero_max_hp, hero_hp, level, total_xp, xp;
  std::vector<std::string> racial_row, general_row;
  // Each a unit snapshot with its board "slot" and "instance_key".
  std::vector<Dict> board;
  Dict pending_mutation = Dict::object();     // {"options", "remaining"} or {}
  Dict pending_play_target = Dict::object();  // {"source_key"} or {}
  std::optional<bool> ended_turn;
  // Every gold the seat has paid this match, as the model counts it (its
  // statistics'); absent from a server or recording that does not send it.
  std::optional<int> gold_spent;
  // The prices and usable skills the seat's screen shows, as the model quotes them.
  std::optional<SeatQuotes> quotes;

  // The seat's view as the server sends it.
  static BuySnapshot of(const SeatView& view);
  Dict to_dict() const;
  static BuySnapshot from_dict(const Dict& d);
};

// The opponent of the round, as the buy state names it.
struct OpponentSummary {
  std::string hero_id;  // empty: no summary
  int hero_hp = 0;
  int gold_edge = 0;
  bool tavern_early = false;
  std::optional<bool> is_ghost;
  std::optional<int> side, ghost_source;
  Dict to_dict() const;
  static OpponentSummary from_dict(const Dict& d);
};

struct BuyStatePayload {
  std::optional<int> round;
  Dict state = Dict::object();  // a BuySnapshot, handed whole to the buy sync
  std::optional<OpponentSummary> opponent;
  std::optional<double> deadline_sec;
  std::optional<bool> waiting_fights;  // a royale's: the seat's buy phase is over, other fights still run
  std::vector<Dict> events;
  // The rest (a royale's "standings" and "pairs") rides along as it came.
  Dict extra = Dict::object();
  Dict to_dict() const;
  static BuyStatePayload from_dict(const Dict& p);
  BuySnapshot snapshot() const { return BuySnapshot::from_dict(state); }
};

// The answer to one buy intent (or "round_end": the events closing a buy phase).
struct BuyAnswer {
  std::string intent;
  bool ok = true;
  std::string error;
  std::vector<Dict> events;
  int client_seq = 0;
  Dict state = Dict::object();
  Dict to_dict() const;
  static BuyAnswer from_dict(const Dict& p);
};

struct FightHero {
  int side = 0;
  std::string hero_id;
  int hp = 0;
};

struct CombatStartPayload {
  std::optional<int> round;
  int side = 0;
  Dict initial_state = Dict::object();
  Dict state = Dict::object();
  std::vector<Dict> events;
  std::vector<FightHero> heroes;
  std::optional<bool> is_ghost;
  bool resumed = false;
  Dict extra = Dict::object();  // a royale's "fight_id", "match_side" and the like, as they came
  Dict to_dict() const;
  static CombatStartPayload from_dict(const Dict& p);
};

struct CombatEventsPayload {
  Dict action = Dict::object();
  Dict state = Dict::object();
  std::vector<Dict> events;
  std::optional<int> client_seq;  // only to the seat whose action it was
  Dict extra = Dict::object();     // a royale's "fight_id", a recording's "seq", as they came
  Dict to_dict() const;
  static CombatEventsPayload from_dict(const Dict& p);
};

struct ActionRejected {
  std::string error, detail;
  int client_seq = 0;
  Dict to_dict() const;
  static ActionRejected from_dict(const Dict& p);
};

struct HeroAnswer {
  std::string hero_id;
  std::string reason;  // "hero_rejected" only
  Dict to_dict(bool rejected) const;
  static HeroAnswer from_dict(const Dict& p);
};

struct MatchOverPayload {
  std::optional<std::string> room_id;
  bool you_won = false;
  std::string reason, mode;
  std::optional<int> placement;
  std::vector<Dict> rating;
  std::optional<double> elo, br_mmr;
  Dict account = Dict::object();
  std::optional<int> round;
  Dict to_dict() const;
  static MatchOverPayload from_dict(const Dict& p);
};
