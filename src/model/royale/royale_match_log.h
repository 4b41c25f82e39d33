#pragma once
// The royale's fight log: a record of every fight fought (a side fight's from
// its collected run, the live fight's from the model's fight), the round's
// pairs not yet fought, and the whole document the match saves (the last
// match's file and, for the default file, an archive copy).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/bots/royale_fight_sim.h"
#include "model/royale/royale_pairing.h"

class MatchFight;
struct SideRun;

class RoyaleMatchLog {
 public:
  // How a participant is named in the records: as itself, or as a ghost copy of it.
  using NameOf = std::function<std::string(const std::string& participant_id, bool as_ghost)>;
  explicit RoyaleMatchLog(NameOf name_of) : _name_of(std::move(name_of)) {}

  const std::vector<Dict>& records() const { return _records; }
  // The record of a collected side run, whose fight gives up its seat records and moves.
  void add_side_run(SideRun& run, int round_index);

  // ---- the live fight's record, from its start to its end
  // The pair the player fights, with the seats as planned and the opponent's name.
  void begin_focus(const RoyalePair& pair, int round_index, const RoyaleSeat& seat_a, const RoyaleSeat& seat_b,
                   const std::string& player_id, const std::string& opponent_name);
  bool focus_open() const { return _focus.is_object(); }
  // The seats the live fight began with, as the driver began it.
  void set_focus_seats(const RoyaleSeat& seat_a, const RoyaleSeat& seat_b);
  // Closes the record from the model's fight (its moves, fingerprint and
  // result; a ghost's hit points count 0) and keeps it. The fight's id.
  std::string end_focus(const MatchFight& fight, bool ghost);
  void drop_focus() { _focus = Dict(); }

  // The round's fights: those recorded, then (for the current round) the pairs still pending.
  std::vector<Dict> fights_for_round(int round, int current_round, const std::vector<RoyalePair>& pairs) const;
  Dict document(int rounds, int lobby_size, int player_place, const Dict& finale) const;

  // Writes the document to log_path under user_data; the default file also
  // gets its archive copy, named once per match at unix_now's second.
  void save(const std::string& user_data, const std::string& log_path, const std::string& text,
            const std::function<int64_t()>& unix_now);
  const std::string& archive_path() const { return _archive_path; }
  // The next save names a new archive copy.
  void forget_archive() { _archive_path.clear(); }

 private:
  NameOf _name_of;
  std::vector<Dict> _records;
  Dict _focus;
  std::string _archive_path;
};
