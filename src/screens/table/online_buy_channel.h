#pragma once
// The online client's channel as the match screen uses it: the buy intents
// the screen predicts (buy, sell, reroll, freeze, upgrade, move) go through
// the online buy sync, which shows them at once and keeps them pending; every
// other message passes straight on. The match flow hands the server's buy
// states and answers back through the same object.
#include <functional>
#include <memory>

#include "screens/table/online_buy_sync.h"
#include "services/match/game_manager_links.h"
#include "services/match/online_match_channel.h"

class OnlineBuyChannel : public OnlineMatchChannel, public OnlineBuyView {
 public:
  // board: the match screen shown now (none between matches).
  OnlineBuyChannel(OnlineMatchChannel& client, OnlineBuySync::Deps deps, std::function<GameBoard*()> board);

  static bool predicted(const std::string& intent);

  int send_buy_intent(const std::string& intent, const Dict& payload) override;
  void pick_hero(const std::string& hero_id) override { _client.pick_hero(hero_id); }
  int send_combat_action(const Dict& action) override { return _client.send_combat_action(action); }
  void leave_match() override { _client.leave_match(); }
  int server_round() const override { return _client.server_round(); }

  void apply_state(const Dict& state) override { _sync->apply(_board(), state); }
  void apply_answer(const Dict& payload) override { _sync->apply_answer(_board(), payload); }
  void clear_pending() override { _sync->clear_pending(); }

  OnlineBuySync& sync() { return *_sync; }

 private:
  OnlineMatchChannel& _client;
  std::unique_ptr<OnlineBuySync> _sync;
  std::function<GameBoard*()> _board;
};
