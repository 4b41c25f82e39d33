#pragma once
// The match model: one seeded match state (round, phase, the shared card
// pool, every seat) and the one function that changes it, apply(command).
// The player's screen, the bots, the server and the replay player all call
// apply; it validates the command against the phase and the rules, changes
// the state and answers an outcome with the model's events. A refused
// command changes nothing.
//
// The model is owned by whoever runs the match and passed down by reference;
// it reads only the catalogues it was given (shared read-only between
// matches) and draws only from its own streams, so several matches run at
// once on different threads and a match replays from its seed and log.
//
// Fights are resolved through the FightResolver the owner gives: the headless
// fight of the bots' model, or a test's own.
//
// The model is the one owner of the state and the log; its parts each do one
// thing on the state it hands them: MatchOpening (the state before the first
// phase), BuyCommands (a seat's buy-phase commands), ShopRows (the rows of
// offers and the pool), HostedFights (the round's hosted and side fights),
// RoundSettler (the round's end: results, fatigue, places, the match's end),
// StoryRound (a story battle's part), CommandCheck (check and its dry run)
// and PublicRows (the rival rows the views share).
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/match/match_command.h"
#include "core/deep_ptr.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_timers.h"
#include "model/match/fight_sides.h"
#include "model/match/hosted_fights.h"
#include "model/match/match_opening.h"
#include "model/match/round_settler.h"
#include "model/match/match_phase.h"
#include "model/match/public_rows.h"
#include "model/match/rules/game_rules.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/seat_state.h"
#include "model/match/shop_rows.h"
#include "model/match/story_battle.h"
#include "model/match/story_round.h"

class CardDatabase;
class BotTuning;
class CombatCatalog;
class CombatEngine;
class FactionDatabase;
class HeroDatabase;
class MatchFight;
class SideFight;
class CombatAction;
struct RivalSeatView;


// Read-only catalogues a match reads; loaded before the first match starts.
struct MatchCatalogs {
  const CardDatabase* cards = nullptr;
  const HeroDatabase* heroes = nullptr;
  const FactionDatabase* factions = nullptr;
  std::shared_ptr<const CombatCatalog> combat;
  // The bots' tuning tables (none: the bots value cards by their stats).
  std::shared_ptr<const BotTuning> bot_tuning;
};

struct SeatSetup {
  std::string name;
  std::string faction;  // empty: a random selectable faction
  std::string hero_id;  // empty: chosen from offers (draft) or at random
  // A bot difficulty's edge on the income (the duel bot's), kept as income bonus.
  int income_edge = 0;
  // Without a hero of its own the seat waits for its choose-hero command even
  // without a draft, and may choose any hero of the match (a hero another seat
  // holds too): the player who drafts on a screen while the bots start.
  bool picks_hero = false;
  // Units the seat starts with (a story battle's fixed board), by card id:
  // each takes the next free slot as it stands, with no entry effect; an
  // unknown id is skipped and placing stops when the board is full.
  std::vector<std::string> board = {};
};

// How a round's fatigue meets the seats.
enum class FatigueOrder {
  EVERY_SEAT,       // every living seat takes it (a royale)
  UNTIL_ONE_FALLS,  // seat by seat in seat order, stopping at the first hero it fells (the duel:
                    // fatigue that fells the player's seat spares the other)
};

struct MatchSetup {
  uint64_t seed = 0;  // 0: a random seed
  std::vector<SeatSetup> seats{SeatSetup{"Player", "", ""}, SeatSetup{"Bot", "", ""}};
  GameRules rules;
  bool hero_draft = false;  // seats choose among offers before the first buy phase
  int hero_offers = 3;
  int mutation_options = 2;
  // The owner fights the round itself and settles it (the offline royale):
  // the last turn's end runs only the closing board steps and leaves the
  // match in the combat phase until settle() and open_round().
  bool external_fights = false;
  // The durations of a hosted fight's action timer and time banks; unset: the
  // rules table's fight timers.
  std::optional<CombatTimers> fight_clock;
  // The hosted fights open from each seat's fight record (its board as card
  // rows), as a royale's side fights do, so the live fight and the side
  // fights of one match open alike; otherwise from the board units as they stand.
  bool record_fights = false;
  // A hosted fight closes after this many moves (0: never; a side fight then
  // closes at the default cap, since nobody times it out), with up to
  // closing_end_turns end turns for the side to move.
  int fight_move_cap = FightSides::DEFAULT_MOVE_CAP;
  int closing_end_turns = FightSides::DEFAULT_CLOSING_END_TURNS;
  // The round's end: how fatigue (the rules' table) meets the seats, and the
  // round limit when the rules set none (0: none; the royale's play-out stops at one).
  FatigueOrder fatigue_order = FatigueOrder::EVERY_SEAT;
  int round_limit_when_unset = 0;
  // A story battle (fixed boards, objectives, waves, an optional story tavern).
  std::optional<StorySetup> story;
};

// Both heroes of one fight; side 0 is seat a.
struct FightRequest {
  int seat_a = 0;
  int seat_b = 1;
  int64_t seed = 0;
  int round = 0;
};

struct FightReport {
  int loser_side = -1;  // 0, 1, or -1 for a draw
  int hero_hp[2] = {0, 0};
  int hero_max_hp[2] = {0, 0};
  int xp[2] = {0, 0};
  SeatTally tally[2];
  std::vector<Dict> events;
};

// What a move of one board card onto another slot means, as the model reads
// the board and the catalogue's recipes: the join it makes (MOVE for a plain
// move onto an empty slot) and, for a fusion, the recipe's result.
struct MoveJoin {
  MatchError error = MatchError::OK;
  CommandKind kind = CommandKind::MOVE;
  std::string fused;
};

class MatchModel;
// Runs one fight between two seats of the model (which it only reads).
using FightResolver = std::function<FightReport(const MatchModel& model, const FightRequest& request)>;

// What one fight did to one seat, for a match whose owner fights its rounds.
struct SeatFightResult {
  int seat = -1;
  int hero_hp = 0;
  int hero_max_hp = 0;  // 0: unchanged
  int xp = 0;
  int damage_dealt = 0;  // to the other side's hero
  int outcome = 0;       // 1 won, -1 lost, 0 a draw
  SeatTally tally;  // replaces the seat's tally when not empty
  bool replace_board = false;   // the survivors become the seat's board
  std::vector<CombatUnit> survivors;
  // What a fight's effects did to the economy (its events change the seat's
  // gold, income and upgrade cost).
  int gold = -1;          // the gold after the fight; -1: unchanged
  int income_bonus = 0;   // income the fight granted
  int upgrade_cost = -1;  // the upgrade cost after the fight; -1: unchanged

  Dict to_dict() const;
  // The survivors are rebuilt through the catalogue the match reads.
  static SeatFightResult from_dict(const Dict& d, const CombatCatalog* catalog);
};

struct RoundSettlement {
  std::vector<SeatFightResult> results;  // applied in order
  // Then the side fights the model issued for the round (MatchModel::side_fight),
  // each finished: the model reads each seat's result from the fight itself.
  // A seat whose revision moved since its fight was issued keeps its state.
  std::vector<std::shared_ptr<const SideFight>> side_fights;
  // The side fights' seats as the model read them: only a log's settlement
  // record carries them (a settlement given with them is refused). A fought
  // seat is settled once: a settlement naming it twice (among the side
  // fights, the results, or as a hosted fight's seat) is refused and changes nothing.
  std::vector<FoughtSide> fought;
  // More of the round is settled later (the player's fight before the side
  // fights): no fatigue yet, nobody leaves, the match goes on.
  bool partial = false;
  bool fatigue_blood = true;             // the fatigue paid counts into the "blood" tally
  std::vector<int> spared;               // seats at 0 hit points that leave at a later settlement
  // What the model applied, as its log record keeps it (the model works them
  // out from the match's rules; a settlement given with them is not read for them).
  int fatigue = 0;
  std::vector<int> fatigue_seats;        // empty: every living seat

  Dict to_dict() const;
  static RoundSettlement from_dict(const Dict& d, const CombatCatalog* catalog);
};

struct MatchState {
  uint64_t seed = 0;
  int round = 0;
  MatchPhase phase = MatchPhase::HERO_SELECT;
  CardPool pool;
  CardPool pool_capacity;
  std::vector<SeatState> seats;
  int winner = -1;
  // Seats whose round preparation waits for the last round's settlement (an early buy).
  std::vector<int> deferred;
  std::optional<StoryState> story;
  Dict to_dict() const;
};

class MatchModel {
 public:
  MatchModel(MatchSetup setup, MatchCatalogs catalogs, FightResolver fights);
  // Out of line: the hosted fight's type is complete only there.
  ~MatchModel();
  MatchModel(const MatchModel&);
  MatchModel(MatchModel&&) noexcept;

  const MatchState& state() const { return _state; }
  const SeatState& seat(int index) const { return _state.seats.at(static_cast<size_t>(index)); }
  int seat_count() const { return static_cast<int>(_state.seats.size()); }
  const GameRules& rules() const { return _setup.rules; }
  const MatchSetup& setup() const { return _setup; }
  const MatchCatalogs& catalogs() const { return _catalogs; }
  const std::vector<Command>& log() const { return _log; }
  // The SHA-256 of the accepted commands, one record per line.
  std::string log_sha256() const;
  uint64_t seed() const { return _state.seed; }

  // Validates, changes the state and logs the command when it was accepted.
  // The owner's records (settle, open_round, close_match) are refused here:
  // no seat may settle a round.
  Outcome apply(const Command& command);
  // One record of a log, as it was first taken: a seat's command through
  // apply, the owner's records through settle, open_round and close_match.
  // A fresh model of the same setup and catalogues that replays a whole log
  // ends in the same state.
  Outcome replay(const Command& record);
  // The error apply would answer, without changing or logging anything.
  MatchError check(const Command& command) const;
  bool game_over() const { return _state.phase == MatchPhase::GAME_OVER; }

  // ---- rounds fought by the owner (MatchSetup::external_fights)
  // Each accepted call is logged as the owner's record, so the log replays
  // the rounds the owner fought.
  // Applies fight results, then the round's fatigue, then deaths, then ends
  // the match when at most one seat stands or the round limit is reached
  // (RoundSettler gives the places). In the combat phase,
  // or in a buy phase opened early for one seat.
  Outcome settle(const RoundSettlement& settlement);
  // From the combat phase: the next buy phase for every living seat, or for
  // only_seat alone while the others wait for the settlement (an early buy).
  // In such a buy phase: prepares the seats that waited.
  Outcome open_round(int only_seat = -1);
  // Ends the match; the winner is the one living seat, if just one lives.
  Outcome close_match();
  // The owner closes a fight that will not end (its own bound on a stuck
  // fight): the closing end turns for the side to move, logged as its record.
  Outcome close_fight(int fight = 0);
  // The moves after which an owner playing a fight out closes it: the
  // match's move cap and its closing end turns, past which the fight would
  // have closed itself.
  int fight_close_after() const { return std::max(1, _setup.fight_move_cap) + std::max(0, _setup.closing_end_turns); }
  // A seat that left the match (its player gave up or went away) is out at
  // once, with the place below every seat still standing; the match ends when one stands.
  Outcome retire_seat(int seat);

  // ---- the round's end, as the match's rules decide it (one definition for every owner)
  // The fatigue every seat takes at the end of the round.
  int fatigue_of_round(int round) const { return RoundSettler::fatigue_of_round(_setup, round); }
  // The last round (0: none).
  int round_limit() const { return RoundSettler::round_limit(_setup); }
  bool round_limit_reached(int round) const { return RoundSettler::round_limit_reached(_setup, round); }
  // The round the next settlement settles (the one before an early buy phase's).
  int settling_round() const { return settled_round(); }

  // ---- the round's hosted fight (HostedFights), for a match whose owner fights its rounds
  // The owner starts it in the combat phase from the two seats as they
  // stand (seat_a on side 0); a seed below 0 is drawn from the match's fight
  // stream. The seat to move then gives its moves through apply (attack,
  // hero skill, end of turn); the owner's clock and time-outs come through
  // the two calls below. Each accepted call is logged as the owner's record.
  // Its result settles the two seats at the next settle(), computed from the
  // fight itself; the settlement's own results for them are not used.
  // The sides may name a ghost on side 1 (the seat's copy: it may be out of
  // the match, and the fight settles nothing for it) and the sides the owner
  // plays itself (their moves come through fight_host_move, never a seat's command).
  Outcome start_fight(int seat_a, int seat_b, int64_t seed = -1, FightSides sides = {});
  // The fight's state before its opening, as start_fight builds it from the two seats.
  CombatState fight_opening(int seat_a, int seat_b, int64_t seed, bool ghost_b = false) const {
    return HostedFights::opening(*this, seat(seat_a), seat(seat_b), seed, ghost_b, nullptr);
  }
  // A royale hosts one such fight for each pair a seat fights live: a seat
  // fights in one of them at most, and the owner's calls below name the
  // fight by its number in the order the fights were started (0: the first).
  // The move of a side the owner plays (a strike or an end of turn), when that side is to move.
  Outcome fight_host_move(const CombatAction& action, int fight = 0);
  // The side to move used ms milliseconds of its turn.
  Outcome fight_clock(int ms, int fight = 0);
  // The side to move loses its move (its time ran out, or it gave none the fight takes).
  Outcome fight_timeout(int fight = 0);
  // The round's first running or finished fight; null when none is hosted.
  const MatchFight* fight() const { return fight_at(0); }
  int fight_count() const { return _hosted.count(); }
  const MatchFight* fight_at(int index) const { return _hosted.at(index); }
  // The hosted fight the seat fights in (not as a ghost's copy); -1 / null for none.
  int fight_index_of(int seat) const { return _hosted.index_of(seat); }
  const MatchFight* fight_of(int seat) const { return fight_at(fight_index_of(seat)); }
  // The SHA-256 of the whole state, the hosted fight included.
  std::string state_fingerprint() const;
  // Every seat's public row, as the views list their rivals (PublicRows).
  PublicRows::Table public_rows() const { return _public_rows.of(_state, _log.size()); }

  // What a fight the owner played did to its seat, read from the seat as it stands.
  SeatFightResult fought_result(const FoughtSide& fought) const { return HostedFights::fought_result(*this, fought); }

  // ---- the round's side fights (HostedFights), for a match whose owner fights its rounds
  // A fight of two seats as they stand (seat_a on side 0; side 1 a ghost when
  // ghost_b: its seat may be out of the match and the fight settles nothing
  // for it), in a buy or combat phase whose seats are all prepared, for the
  // round under way. Null when refused (`error` says why). Nothing is logged:
  // the settlement that takes it logs what it settled.
  std::shared_ptr<SideFight> side_fight(int seat_a, int seat_b, int64_t seed, bool ghost_b = false,
                                        MatchError* error = nullptr) {
    return _hosted.side_fight(*this, seat_a, seat_b, seed, ghost_b, error);
  }
  // An earlier side fight of the round (begun or not) stands for a later one
  // of the same seats and seed whose seats still open alike (the buy phase's
  // last steps left what a fight is made of as it was): it settles the seats
  // at their revisions as the later one was issued, and the later one is
  // withdrawn. False (nothing changed) when they differ or either is not the
  // model's own for the round.
  bool carry_side_fight(SideFight& earlier, const SideFight& later) { return _hosted.carry(*this, earlier, later); }
  // ---- a story battle's records (StoryRound), each logged as the owner's record
  // After the round's settlement: notes the watched cards that fell and
  // decides the battle; undecided, the next round's wave joins the enemy.
  Outcome end_story_round();
  // Opens the story tavern: the first time from the round's buy phase with
  // the campaign gold, later from the combat phase with a new buy phase.
  Outcome open_story_tavern(int campaign_gold);
  // Closes it as the fight begins; the story state then holds the campaign gold left.
  Outcome close_story_tavern();
  const StorySetup* story() const { return _setup.story ? &*_setup.story : nullptr; }
  const StoryState* story_state() const { return _state.story ? &*_state.story : nullptr; }

  // ---- reading the rules for a seat (what the screen and the bots show and decide with)
  CardPtr card(const std::string& card_id) const;
  std::vector<SkillHandle> passives(const SeatState& seat) const;
  // A one-sided board of the seat (side 0) for reading; the seat's economy
  // and passives are filled in.
  CombatState board_state(const SeatState& seat) const;
  // What a purchase of the offer would cost and why it would be refused.
  MatchError buy_error(const SeatState& seat, ShopRowId row, int index) const;
  // What the seat's move from one slot onto another would do.
  MoveJoin move_join(const SeatState& seat, int from, int to, bool fusion_wanted) const;
  std::string resolve_faction(const std::string& raw) const { return MatchOpening::resolve_faction(_catalogs.factions, raw); }
  // The mutation options of a pending draft, as records {"id": ...}.
  std::vector<Dict> pending_mutations(const SeatState& seat) const;

 private:
  // The seat's buy-phase commands run the model's board steps and rows on the seat apply hands them.
  friend class BuyCommands;
  // The round's end settles the seats and places them.
  friend class RoundSettler;
  // A story battle's start and records change the story's seats and state.
  friend class StoryRound;
  // check()'s dry run applies the command, then puts back what it touched.
  friend class CommandCheck;
  // Tests arrange a seat as a case needs it (defined by the tests only).
  friend struct MatchModelTestAccess;

  SeatState& seat_mut(int index) { return _state.seats[static_cast<size_t>(index)]; }
  void start_match();
  Outcome open_round_now(int only_seat);
  void begin_buy_phase(Outcome& out);
  void prepare_seat_round(SeatState& seat, Outcome& out);
  void note_revisions(const Outcome& out);
  void begin_combat(Outcome& out);

  void hero_select_done(Outcome& out);
  void place_preset_board(SeatState& seat, const std::vector<std::string>& card_ids);

  // The seat's rows of a new round or a reroll (a story battle's own, or ShopRows').
  void roll_rows(SeatState& seat, bool force);

  // Board steps: a one-sided engine over the seat's board, then written back.
  std::vector<Dict> board_step(SeatState& seat, const std::function<void(CombatEngine&, int side)>& step);
  void apply_board_events(SeatState& seat, const std::vector<Dict>& events, Outcome& out);

  void log_owner(Command record);
  // The outcome, its record logged as the owner's when it was accepted.
  Outcome logged(Outcome out, Command record);
  // The round a settlement now settles: the one before an early buy phase's.
  int settled_round() const;
  Outcome settle_now(const RoundSettlement& settlement, bool from_log);
  MatchError do_end_turn(SeatState& seat, Outcome& out);
  void add_xp(SeatState& seat, int amount, Outcome& out);
  int skill_points_for_level(int level) const;

  MatchSetup _setup;
  MatchCatalogs _catalogs;
  FightResolver _fights;
  MatchState _state;
  std::vector<Command> _log;
  ShopRows _rows;
  // The round's hosted fights and the side fights issued for it.
  HostedFights _hosted;
  // A story battle's part: the player's board as the round's fight began, the tavern's priced offers.
  StoryRound _story;
  PublicRows _public_rows;
};
