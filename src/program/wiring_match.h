#pragma once
// The program's services as the match lifecycle reaches them.
#include "services/match/combat_driver_links.h"
#include "services/match/game_manager_links.h"

class DisplaySettings;

class LaunchSummary;
class ServerAPI;

// The game server's account: the match asks whether a finished offline match
// can be reported and reports it, and clears the last match's XP record when a
// new one starts; that start is also the launch summary's played match.
class ServerMatchAccount : public MatchAccount, public OfflineMatchReport {
 public:
  explicit ServerMatchAccount(ServerAPI& server) : _server(server) {}
  bool has_account() const override;
  bool send_offline_match(const Dict& summary) override;
  void clear_account_progress() override;
  void apply_server_progress(const std::vector<Dict>& rating, const Dict& account) override;
  void set_launch_summary(LaunchSummary* launch) { _launch = launch; }

 private:
  ServerAPI& _server;
  LaunchSummary* _launch = nullptr;
};

// With simplified effects a phase change never waits for the board's effects to end.
class DisplayEffectQuality : public EffectQuality {
 public:
  explicit DisplayEffectQuality(const DisplaySettings& display) : _display(display) {}
  bool vfx_simplified() const override;

 private:
  const DisplaySettings& _display;
};
