/*
 * Passes the match's account and effects questions on to the server API and the display settings,
 * and keeps no results of its own.
 */
#include "program/wiring_match.h"

#include "core/dict.h"
#include "services/app/launch_summary.h"

#include "services/app/display_settings.h"
#include "services/app/server_api.h"

bool ServerMatchAccount::has_account() const { return _server.has_account(); }

void ServerMatchAccount::clear_account_progress() {
  _server.clear_account_progress();
  if (_launch) _launch->note_match_played();
}

bool ServerMatchAccount::send_offline_match(const Dict& summary) {
  // Without an account nothing is sent and the answer is false; true says only that the summary
  // was handed over.
  if (!_server.has_account()) return false;
  // The server counts a match key once and answers with the account's new experience.
  _server.player_data().send_offline_match(summary, nullptr);
  return true;
}

void ServerMatchAccount::apply_server_progress(const std::vector<Dict>& rating, const Dict& account) {
  _server.apply_rating_changes(Dict(rating));
  _server.apply_account_progress(account);
}

bool DisplayEffectQuality::vfx_simplified() const { return _display.is_vfx_simplified(); }
