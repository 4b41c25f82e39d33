#pragma once
// What the match lifecycle asks of the services around it: the match screen,
// the combat driver, the offline battle royale, story battles, the online
// glue, the local history, the server client, mobile behaviour and toasts.
// Those services sit beside or above the lifecycle and arrive later, so each
// is a small interface its owner implements and hands over; a missing one
// answers as a local duel on a machine without that service would. A match
// therefore runs with no screen, no server and no history at all.
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/match/seat_port.h"
#include "services/match/online_match_channel.h"

class BotScreen;
struct HostedFight;
class MatchHost;
class DuelBot;
class EventBus;
class CombatEngine;
struct MatchConfig;
struct ObjectiveLine;

// The registered match screen (GameBoard). Its QObject is the screen's
// identity: waits check that the same screen is still registered.
class MatchScreen {
 public:
  virtual ~MatchScreen() = default;
  virtual QObject* screen_object() = 0;
  // The card widgets placed on the player's and on the enemy board, in slot order.
  virtual std::vector<QObject*> player_cards() = 0;
  virtual std::vector<QObject*> enemy_cards() = 0;
  // Every placed card with health <= 0 on both boards plays its death animation.
  virtual void play_fallen_deaths() {}
  virtual void set_input_blocked(bool blocked) { (void)blocked; }
  // A new tutorial coach on this screen.
  virtual void attach_tutorial_coach() {}
  // The enemy board's cards leave (a remote fight is over).
  virtual void clear_enemy_board() {}
  // The hero draft closes (the server chose), or opens again (the pick was taken).
  virtual void close_hero_draft() {}
  virtual void reopen_hero_draft() {}
  // A story battle's objectives; an empty list hides them.
  virtual void show_story_objectives(const std::vector<ObjectiveLine>& lines) { (void)lines; }
};

// The online buy phase on the match screen (OnlineBuySync): it adopts the
// server's buy states and answers and keeps the predicted intents.
struct OnlineBuyView {
  virtual ~OnlineBuyView() = default;
  virtual void apply_state(const Dict& state) = 0;
  virtual void apply_answer(const Dict& payload) = 0;
  virtual void clear_pending() = 0;
};

// What the lifecycle asks of the combat driver (CombatController).
struct FightDriver {
  using Cards = std::vector<QObject*>;

  virtual ~FightDriver() = default;
  virtual void start_combat(const Cards& player_cards, const Cards& enemy_cards) = 0;
  virtual void abort_combat() = 0;
  virtual double phase_fx_hold_sec() = 0;
  virtual void release_clock_holds() = 0;
  virtual int local_side() = 0;
};

// How a duel bot is made (the bots' layer) and the screen it plays on.
struct DuelBotFactory {
  virtual ~DuelBotFactory() = default;
  virtual DuelBot* make_duel_bot(EventBus* bus, QObject* parent) = 0;
  virtual BotScreen* bot_screen() = 0;
};

// The offline battle royale's rounds (BattleRoyaleManager on the screen).
struct RoyaleRounds {
  virtual ~RoyaleRounds() = default;
  virtual bool active() const = 0;
  virtual void setup_match(const MatchConfig& config) = 0;
  virtual void prepare_combat() = 0;
  virtual void on_buy_phase_started() = 0;
  // true: the royale finishes the round itself and calls on_royale_round_ready.
  virtual bool handle_combat_ended() = 0;
  virtual bool awaiting_round_end() const = 0;
  virtual void complete_bot_buys() = 0;
  virtual void clear(bool keep_playout) = 0;
  virtual std::pair<int, int> fights_status() const = 0;  // done, total
  // The port of the royale's seat 0, which the player plays; none outside a royale.
  virtual std::optional<SeatPort> player_port() = 0;
  // The royale's whole match, for the owner's own services (the local history); none outside one.
  virtual const MatchModel* match() const { return nullptr; }
  // What the openings of the player's rounds did on its board since the last call.
  virtual std::vector<Dict> take_opening_events() = 0;
  // What the closing of the player's buy phase did on its board since the last call.
  virtual std::vector<Dict> take_closing_events() = 0;
  // The player watching another pair's fight.
  virtual bool watching() const = 0;
  virtual void stop_watching() = 0;
  // The live fight while the royale's match model holds it; none otherwise.
  virtual HostedFight* live_fight() { return nullptr; }
};

// The local history of offline matches (LocalHistory).
struct MatchHistoryLog {
  virtual ~MatchHistoryLog() = default;
  // Begins recording an offline match; the new entry's id, "" when nothing is recorded.
  virtual std::string match_started(bool royale) = 0;
  virtual void buy_started() = 0;
  virtual void game_over(bool won) = 0;
  virtual void abandon() = 0;
  virtual std::vector<Dict> entries() = 0;  // newest first
  virtual int final_board_units() = 0;
};

// The player's account on the server (ServerAPI).
struct MatchAccount {
  virtual ~MatchAccount() = default;
  virtual bool has_account() const = 0;
  // A new match starts: the last match's XP record is cleared.
  virtual void clear_account_progress() = 0;
  // An online match is over: the rating changes and the account progress
  // (experience) the server reports.
  virtual void apply_server_progress(const std::vector<Dict>& rating, const Dict& account) {
    (void)rating;
    (void)account;
  }
};

// The summary of a finished offline match, sent to the server.
struct OfflineMatchReport {
  virtual ~OfflineMatchReport() = default;
  virtual bool send_offline_match(const Dict& summary) = 0;
};

// The campaign a story battle's tavern draws its gold from and whose effects
// answer the fall of a watched card (CampaignState).
struct StoryCampaign {
  virtual ~StoryCampaign() = default;
  virtual int campaign_gold() const = 0;
  virtual void set_campaign_gold(int gold) = 0;
  virtual void apply_effects(const Dict& effects) = 0;
  virtual void save_progress() = 0;
  // The skills a campaign hero wears (active, passive, item), in slot order.
  virtual std::vector<Dict> equipped_skills(const std::string& hero) const = 0;
};

// Toasts on the match screen.
struct MatchNotices {
  virtual ~MatchNotices() = default;
  // kind "alert" or "info"; the text is a locale key with its fallback and values.
  virtual void notify(const std::string& kind, const std::string& key, const std::string& fallback,
                      const Dict& values, double seconds) = 0;
};
