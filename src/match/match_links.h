#pragma once
// What the player state and the hero pool ask of services that sit beside or
// above them: the lifecycle's phase and online flag, the battle royales, the
// online client's watch mode and its intents. Whoever owns those services
// fills the functions once and hands one shared record to both; any function
// left empty answers as a local duel on this machine would (lobby phase,
// offline, no royale, not watching, nothing sent).
#include <functional>
#include <memory>
#include <string>

#include "core/dict_fwd.h"
#include "match/game_phase.h"

struct MatchLinks {
  std::function<int()> current_phase;           // GameManager.current_phase
  std::function<bool()> is_online_match;        // GameManager.is_online_match()
  std::function<bool()> offline_royale_active;  // BattleRoyaleManager.is_active()
  std::function<bool()> online_royale_active;   // OnlineRoyaleManager.is_active()
  std::function<bool()> is_watch_only;          // OnlineClient.is_watch_only()
  // OnlineClient.send_buy_intent(intent, payload) -> the client sequence number.
  std::function<int(const std::string& intent, const Dict& payload)> send_buy_intent;
  // BattleRoyaleManager.on_focus_opponent_killed(): the round's opponent fell.
  std::function<void()> focus_opponent_killed;
  // The local duel's seat on the match model (GameManager's LocalSeat): while
  // seat_on_model answers true the screen sends its tavern actions as intents,
  // as it does online, and the seat carries them out as its commands;
  // seat_intent answers "" when accepted, else the refusal code it showed.
  std::function<bool()> seat_on_model;
  std::function<std::string(const std::string& intent, const Dict& payload)> seat_intent;

  int phase() const { return current_phase ? current_phase() : phase_value(GamePhase::LOBBY); }
  bool online() const { return is_online_match && is_online_match(); }
  bool offline_royale() const { return offline_royale_active && offline_royale_active(); }
  bool online_royale() const { return online_royale_active && online_royale_active(); }
  bool watch_only() const { return is_watch_only && is_watch_only(); }
  bool on_model() const { return !online() && seat_on_model && seat_on_model() && seat_intent; }
  // The screen's actions go out as intents (to the server, or to the local seat on the model).
  bool sends_intents() const { return online() || on_model(); }
  // -1 when nothing could be sent (or the local seat refused it).
  int send_intent(const std::string& intent, const Dict& payload) const {
    if (on_model()) return seat_intent(intent, payload).empty() ? 0 : -1;
    return send_buy_intent ? send_buy_intent(intent, payload) : -1;
  }
  // The local seat's answer: "" accepted, else the refusal code; "offline" when no seat takes intents.
  std::string seat_command(const std::string& intent, const Dict& payload) const {
    return on_model() ? seat_intent(intent, payload) : std::string("offline");
  }
  void opponent_killed() const {
    if (focus_opponent_killed) focus_opponent_killed();
  }
  // The royale managers decide a seat's elimination; a watching client never
  // ends a match by its own hero falling.
  bool defers_player_elimination() const { return offline_royale() || online_royale() || watch_only(); }
};

using MatchLinksPtr = std::shared_ptr<MatchLinks>;
