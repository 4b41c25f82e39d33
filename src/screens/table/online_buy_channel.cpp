/*
 * Splits buy intents between a sync object it owns, for those the screen can predict, and the
 * wrapped client, for the rest.
 */
#include "screens/table/online_buy_channel.h"

#include "core/dict.h"

OnlineBuyChannel::OnlineBuyChannel(OnlineMatchChannel& client, OnlineBuySync::Deps deps,
                                   std::function<GameBoard*()> board)
    : _client(client), _board(std::move(board)) {
  // The sync sends through the wrapped client; through this object, a predicted intent would come
  // straight back to the sync.
  deps.intents = &client;
  _sync = std::make_unique<OnlineBuySync>(deps);
}

bool OnlineBuyChannel::predicted(const std::string& intent) {
  static const char* const PREDICTED[] = {"buy", "sell", "reroll", "freeze", "upgrade", "move"};
  for (const char* p : PREDICTED)
    if (intent == p) return true;
  return false;
}

int OnlineBuyChannel::send_buy_intent(const std::string& intent, const Dict& payload) {
  if (!predicted(intent)) return _client.send_buy_intent(intent, payload);
  return _sync->send(_board(), intent, payload);
}
