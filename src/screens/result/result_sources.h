#pragma once
// What the results screen reads and where its buttons go. The program fills
// each; a screen given none shows the blocks without them (no statistics, no
// royale place, no play again, no problem report).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "core/dict_fwd.h"

class MatchStats;
class QWidget;

struct MatchResultSource {
  virtual ~MatchResultSource() = default;
  virtual MatchStats* stats() const = 0;
  // A copy of the running match's configuration (MatchConfig's dictionary).
  virtual Dict match_config() const = 0;
  virtual int match_round() const = 0;
  // The player's board as it stands (card records with final attack and health).
  virtual std::vector<Dict> final_board() const = 0;
  // Online only: [{before, after, ...}]; none: the rating block stays hidden.
  virtual std::vector<Dict> rating_changes() const = 0;
  // A finished story battle: {won, lines: [{kind, text, state}], fallen:
  // [display names]}; empty for any other match.
  virtual Dict story_report() const;
};

struct RoyaleResults {
  virtual ~RoyaleResults() = default;
  // (place, seats) of a battle royale; (0, 0) outside one (a duel places itself).
  virtual std::pair<int, int> royale_place(bool victory) const = 0;
  // The play-out line: the bots playing on after the player's fall, then the
  // finale; "" outside an offline royale the player has left.
  virtual std::string playout_line() const = 0;
  // After a defeat: whether fights are left to watch, and watching them (the
  // results hide; back() shows them again).
  virtual bool can_watch_remaining() const = 0;
  virtual void watch_remaining(std::function<void()> back) = 0;
};

// The account's side of a result: the experience and reward path the match
// gave (the server's answer, which may come later) and the leagues of ratings.
struct AccountResults {
  virtual ~AccountResults() = default;
  // level_before, level, into_before, need_before, into, need, gained, parts,
  // path; empty: no answer (yet).
  virtual Dict account_progress() const = 0;
  // label, icon, division, division_progress, division_next_mmr of a rating;
  // empty: no league table.
  virtual Dict league_of(int rating) const = 0;
  // An icon of the UI asset table at a size; null when the key has none.
  virtual QImage icon(const std::string& asset_key, int px) const = 0;
};

struct ResultExits {
  virtual ~ResultExits() = default;
  virtual void back_to_menu() = 0;
  virtual void start_match(const Dict& config) = 0;
};

struct ProblemReports {
  virtual ~ProblemReports() = default;
  // Opens the feedback form over `over` with the context ("result").
  virtual void open_feedback(QWidget* over, const std::string& context) = 0;
};
