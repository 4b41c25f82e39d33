#pragma once
// What the player state and the hero pool ask of services that sit beside or
// above them: the lifecycle's phase and online flag, the local seat's
// intents, the battle royales, the online client's watch mode and its
// intents. Each is a small interface its owner implements; the owners set
// their pointers in one shared record handed to every consumer. A pointer
// left null answers as a local duel on this machine would (lobby phase,
// offline, no royale, not watching, nothing sent).
#include <memory>
#include <optional>
#include <string>

#include "core/dict_fwd.h"
#include "model/match/match_phase.h"
#include "model/match/seat_view.h"
#include "services/match/online_match_channel.h"

// The match lifecycle's state (GameManager).
struct MatchLifecycle {
  virtual ~MatchLifecycle() = default;
  virtual MatchPhase current_phase() const = 0;
  virtual bool is_online_match() const = 0;
};

// The local duel's seat on the match model (GameManager's LocalSeat): while
// seat_on_model answers true the screen sends its tavern actions as intents,
// as it does online, and the seat carries them out as its commands.
struct LocalSeatIntents {
  virtual ~LocalSeatIntents() = default;
  virtual bool seat_on_model() const = 0;
  // "" when accepted, else the refusal code the seat showed.
  virtual std::string seat_intent(const std::string& intent, const Dict& payload) = 0;
  // The gold a sale of the seat's unit on the board slot gives, as the seat quotes it; -1 for none.
  virtual int seat_sell_price(int slot) const {
    (void)slot;
    return -1;
  }
  // The prices the seat's screen shows (reroll, upgrade, offers, sales), as the seat's rules give them now.
  virtual std::optional<SeatQuotes> seat_quotes() const { return std::nullopt; }
};

// The offline battle royale (BattleRoyaleManager on the screen): it decides
// falls and wins at its round end, not the blow that lands.
struct OfflineRoyaleFalls {
  virtual ~OfflineRoyaleFalls() = default;
  virtual bool offline_royale_active() const = 0;
  // The round's opponent fell in the live fight.
  virtual void focus_opponent_killed() = 0;
};

// The online battle royale (OnlineRoyaleManager): the server decides the
// falls while it follows a royale, and the match flow hands it the local
// player's result and stops its watch of a recorded fight.
struct OnlineRoyaleFalls {
  virtual ~OnlineRoyaleFalls() = default;
  virtual bool online_royale_active() const = 0;
  // The last buy state said the round's other fights still run.
  virtual bool waiting_for_fights() const = 0;
  // A recorded fight is being watched (or its boards still stand on the match board).
  virtual bool fight_watching() const = 0;
  virtual void stop_fight_watch() = 0;
  // "royale_result": the local player's place and the payload.
  virtual void take_result(const Dict& payload) = 0;
};

struct MatchLinks {
  MatchLifecycle* lifecycle = nullptr;                 // GameManager
  LocalSeatIntents* local_seat = nullptr;              // GameManager's local seat
  OfflineRoyaleFalls* offline_royale_falls = nullptr;  // the royale on the screen
  OnlineRoyaleFalls* online_royale_falls = nullptr;    // the online royale
  WatchMode* watch = nullptr;                          // the online client
  OnlineMatchChannel* online_channel = nullptr;        // the online client's intents

  MatchPhase phase() const { return lifecycle ? lifecycle->current_phase() : MatchPhase::GAME_OVER; }
  bool online() const { return lifecycle && lifecycle->is_online_match(); }
  bool offline_royale() const { return offline_royale_falls && offline_royale_falls->offline_royale_active(); }
  bool online_royale() const { return online_royale_falls && online_royale_falls->online_royale_active(); }
  bool watch_only() const { return watch && watch->watch_only(); }
  bool on_model() const { return !online() && local_seat && local_seat->seat_on_model(); }
  // The screen's actions go out as intents (to the server, or to the local seat on the model).
  bool sends_intents() const { return online() || on_model(); }
  // -1 when nothing could be sent (or the local seat refused it); else the
  // client sequence number (0 for the local seat).
  int send_intent(const std::string& intent, const Dict& payload) const {
    if (on_model()) return local_seat->seat_intent(intent, payload).empty() ? 0 : -1;
    return online_channel ? online_channel->send_buy_intent(intent, payload) : -1;
  }
  // The local seat's answer: "" accepted, else the refusal code; "offline" when no seat takes intents.
  std::string seat_command(const std::string& intent, const Dict& payload) const {
    return on_model() ? local_seat->seat_intent(intent, payload) : std::string("offline");
  }
  // The local seat's sell price of a board slot; -1 where no seat on the model answers.
  int sell_quote(int slot) const { return on_model() ? local_seat->seat_sell_price(slot) : -1; }
  // The local seat's prices; none where no seat on the model answers (online the server's state brings them).
  std::optional<SeatQuotes> quotes() const { return on_model() ? local_seat->seat_quotes() : std::nullopt; }
  void opponent_killed() const {
    if (offline_royale_falls) offline_royale_falls->focus_opponent_killed();
  }
  // The royale managers decide a seat's elimination; a watching client never
  // ends a match by its own hero falling.
  bool defers_player_elimination() const { return offline_royale() || online_royale() || watch_only(); }
};

using MatchLinksPtr = std::shared_ptr<MatchLinks>;
