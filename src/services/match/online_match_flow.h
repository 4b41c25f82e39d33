#pragma once
// The online match's part of the match lifecycle (GameManager): the server's
// room owns both seats, so each handler here adopts what one server message
// says (phase, heroes, buy states, fights, result) and sends only the
// player's own decisions back. The same handlers serve a replay and a
// watched match, where nothing is sent and the match never ends by game
// over. The round and the gold spent are the server's word: it counts
// neither itself. The program connects the online client's messages to these
// handlers directly (GameManager::online_match() hands this flow out); the
// match's shared state it moves through its host.
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/net/match_messages.h"

class MatchFlowHost;
struct MatchConfig;
struct OnlineBuyView;
struct OnlineMatchChannel;
struct OnlineRoyaleFalls;
struct RatingLeagues;
class RatingSink;

class OnlineMatchFlow : public QObject {
  Q_OBJECT
 public:
  explicit OnlineMatchFlow(MatchFlowHost& host) : _match(host) {}

  // ---- what it is wired to (none: not in this program)
  // The online client's messages this match sends.
  void set_channel(OnlineMatchChannel* online) { _online = online; }
  // The buy phase on the match screen, the leagues of the rating texts and where the server's rating goes.
  void set_buy_view(OnlineBuyView* view) { _buy_view = view; }
  void set_leagues(const RatingLeagues* leagues) { _leagues = leagues; }
  void set_rating_sink(RatingSink* sink) { _rating_sink = sink; }

  // ---- each server message the online client raises
  void on_online_hero_accepted(const std::string& hero_id);
  // hero_id: the refused hero the online client kept.
  void on_online_hero_rejected(const std::string& reason, const std::string& hero_id);
  void on_online_buy_state(const Dict& payload);
  void on_online_buy_update(const Dict& payload);
  void on_online_opponent_update(const Dict& payload);
  void on_online_combat_started(const Dict& payload);
  void on_online_match_over(const Dict& payload);
  // false: no match runs here to resume into; the caller starts one from the payload.
  bool on_online_match_resumed(const Dict& payload);
  void on_online_connection_lost();
  // The socket closed with no match to resume, or the resume failed.
  void on_online_connection_final(bool royale_won = false);
  void on_online_opponent_connection(const Dict& payload);
  void on_online_bot_said(const Dict& payload);
  // The online royale: the own seat knocked out ends the local match as a
  // defeat; "royale_result" hands the royale the place and ends the match
  // with its you_won while it still runs.
  void on_online_royale_eliminated(int placement);
  void on_online_royale_result(const Dict& payload);
  // The configuration that resumes an online match after a restart.
  static MatchConfig resumed_config(const Dict& payload);

  // ---- what the lifecycle asks of the online match
  // The player's pick goes to the server (unless it is the server's hero being adopted).
  void on_hero_selected(bool is_player, const std::string& hero_id);
  // The buy phase opens (after the pick, after a fight, on a buy state).
  void enter_online_buy_phase();
  // The online royale's link; null when none is wired.
  OnlineRoyaleFalls* online_royale_link() const;
  // A recorded fight on the board (either royale's) stops before the own match goes on.
  void stop_fight_watch();
  // A new match: the server has said nothing of it yet.
  void begin_match();
  // The match screen goes: a buy state not yet applied and the intents predicted go with it.
  void end_match();
  // The player's own turn: ended, taken back, or the match left while it runs.
  void send_end_turn();
  void send_undo_end_turn();
  void leave_match();
  // The fight of the round the server named has been presented here; a buy
  // state that came meanwhile opens the next buy phase.
  void fight_presented();
  bool has_pending_buy_state() const { return !_pending_buy_state.empty(); }
  // The opponent as the server's last buy state summed it up (its gold edge, an early tavern).
  const OpponentSummary& opponent() const { return _opponent; }
  // The rating changes and the account progress (experience) the last match over reported; none before.
  const std::vector<Dict>& last_rating_changes() const { return _rating_changes; }
  bool rating_settled() const { return _rating_settled; }
  const Dict& last_account_progress() const { return _account_progress; }
  // The fights of the match the server has ended: the rounds before the one
  // it names (that one too once its fight has been presented here), and
  // after its end the rounds its result counts.
  int rounds_ended() const;

 private:
  // The seat's gold spent, as the server's state counts it, goes to the statistics.
  void take_gold_spent(const Dict& state);
  void apply_online_buy_state();
  void adopt_opponent_summary(const Dict& opponent);
  void mark_online_ghost(const Dict& payload);
  void sync_heroes(const Dict& heroes, int local);
  void clean_up_for_buy();

  MatchFlowHost& _match;
  OnlineMatchChannel* _online = nullptr;
  OnlineBuyView* _buy_view = nullptr;
  const RatingLeagues* _leagues = nullptr;
  RatingSink* _rating_sink = nullptr;
  Dict _pending_buy_state;  // the last buy state not yet applied; null when none
  double _pending_buy_since = 0.0;  // when it came (its deadline counts from then)
  bool _adopting_hero = false;
  OpponentSummary _opponent;
  std::vector<Dict> _rating_changes;
  bool _rating_settled = false;
  Dict _account_progress = Dict::object();
  bool _fight_presented = false;
  // The server's result of the match, from its end until the next match.
  std::optional<MatchOverPayload> _over;
};
