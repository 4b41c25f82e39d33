#pragma once
// The online match as the program plays it: the online client is the match's
// channel and watch mode, every server message of a match goes to the match
// flow or the combat driver, and Play on the main menu looks for
// a duel that the match screen then plays.
#include <memory>
#include <string>

#include "screens/table/match_overlays.h"
#include "services/match/online_match_channel.h"
#include "services/match/online_rating_texts.h"

class GameManager;
class OnlineClient;
class OnlineRoyaleManager;
class RankedManager;

class OnlineClientChannel : public OnlineMatchChannel, public WatchMode {
 public:
  explicit OnlineClientChannel(OnlineClient& client) : _client(client) {}
  int send_buy_intent(const std::string& intent, const Dict& payload) override;
  void pick_hero(const std::string& hero_id) override;
  int send_combat_action(const Dict& action) override;
  void leave_match() override;
  int server_round() const override;
  bool watch_only() const override;

 private:
  OnlineClient& _client;
};

// The match screen's pause asked of the server.
class OnlineMatchPauses : public OnlineMatchPause {
 public:
  OnlineMatchPauses(OnlineClient& client, const GameManager& match, const OnlineRoyaleManager& royale)
      : _client(client), _match(match), _royale(royale) {}
  bool is_online_match() const override;
  bool online_royale_active() const override;
  void request_pause(bool pause) override;
  void send_pause_vote(bool yes) override;
  int online_royale_round_index() const override;
  std::string online_royale_opponent() const override;

 private:
  OnlineClient& _client;
  const GameManager& _match;
  const OnlineRoyaleManager& _royale;
};

// The league table of the rating texts.
class RankedLeagues : public RatingLeagues {
 public:
  explicit RankedLeagues(RankedManager& ranked) : _ranked(ranked) {}
  std::string league_label(int rating) const override;
  int placement_games(const std::string& kind) const override;

 private:
  RankedManager& _ranked;
};
