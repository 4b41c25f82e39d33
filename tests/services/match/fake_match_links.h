#pragma once
// Stand-ins for the services the match links ask (the lifecycle, the
// royales, the online client and the local seat): their answers are fields,
// the intents sent and the falls heard are recorded.
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "model/match/match_command.h"
#include "services/match/local_seat.h"
#include "services/match/match_links.h"

struct FakeMatchLinks : MatchLifecycle, OfflineRoyaleFalls, OnlineRoyaleFalls, WatchMode, OnlineMatchChannel {
  int phase = phase_value(MatchPhase::GAME_OVER);
  bool online = false;
  bool offline_royale = false;
  bool online_royale = false;
  bool watching = false;
  bool waiting_fights = false;
  bool fight_watched = false;
  int fight_watch_stops = 0;
  std::vector<Dict> results_taken;
  std::vector<std::pair<std::string, Dict>> sent;  // intent, payload
  int opponents_killed = 0;

  MatchPhase current_phase() const override { return static_cast<MatchPhase>(phase); }
  bool is_online_match() const override { return online; }
  bool offline_royale_active() const override { return offline_royale; }
  void focus_opponent_killed() override { ++opponents_killed; }
  bool online_royale_active() const override { return online_royale; }
  bool waiting_for_fights() const override { return waiting_fights; }
  bool fight_watching() const override { return fight_watched; }
  void stop_fight_watch() override {
    ++fight_watch_stops;
    fight_watched = false;
  }
  void take_result(const Dict& payload) override { results_taken.push_back(payload); }
  bool watch_only() const override { return watching; }
  int send_buy_intent(const std::string& intent, const Dict& payload) override {
    sent.push_back({intent, payload});
    return static_cast<int>(sent.size());
  }
  std::vector<Dict> combat_sent;  // fight actions
  int send_combat_action(const Dict& action) override {
    combat_sent.push_back(action);
    return static_cast<int>(combat_sent.size());
  }

  std::vector<std::string> sent_intents() const {
    std::vector<std::string> names;
    for (const auto& [intent, payload] : sent) names.push_back(intent);
    return names;
  }
  // Every link but the local seat's answers from here.
  void fill(MatchLinks& links) {
    links.lifecycle = this;
    links.offline_royale_falls = this;
    links.online_royale_falls = this;
    links.watch = this;
    links.online_channel = this;
  }
};

// The local seat's intents carried out by a seat the test made.
struct FakeSeatIntents : LocalSeatIntents {
  LocalSeat* seat = nullptr;
  bool on_model = true;
  bool seat_on_model() const override { return on_model && seat; }
  std::string seat_intent(const std::string& intent, const Dict& payload) override {
    return seat ? seat->intent(intent, payload) : std::string(error_code(MatchError::UNKNOWN_SEAT));
  }
};
