#pragma once
// Inert online client and account for the lobby screens' benchmarks: every
// request is dropped, the lobby state is what the benchmark sets.
#include <memory>
#include <string>

#include "core/dict.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "screens/lobby/lobby_links.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/online/lobby_link.h"
#include "services/online/play_account.h"

namespace bench {

// Actions leave no trace here: after leave_lobby, is_in_lobby still answers true. To show a
// change, the benchmark must write state or key itself.
class QuietLobbyLink : public LobbyLink {
 public:
  Dict state = Dict::object();
  std::string key;
  void find_match(const std::string&, const std::string&, const std::string&, bool, const std::string&,
                  const std::string&, const Dict&) override {}
  void cancel_find_match() override {}
  bool is_playback() const override { return false; }
  void create_lobby(const std::string&, const std::string&, const std::string&) override {}
  void join_lobby(const std::string&, const std::string&, const std::string&, const std::string&,
                  const std::string&) override {}
  void leave_lobby() override {}
  void set_lobby_role(const std::string&) override {}
  void set_lobby_ready(bool) override {}
  void set_lobby_faction(const std::string&) override {}
  void set_lobby_options(const Dict&) override {}
  void kick_member(const std::string&) override {}
  void start_lobby_match() override {}
  void queue_party(int, bool) override {}
  void cancel_party_queue() override {}
  bool is_in_lobby() const override { return true; }
  std::string lobby_code() const override { return "ABCDE2"; }
  std::string lobby_member_key() const override { return key; }
  // Returned by value, so each call copies the whole Dict. A caller keeps its copy when the
  // benchmark changes state later.
  Dict lobby_state() const override { return state; }
  bool return_to_lobby_after_match() const override { return false; }
  bool is_spectating() const override { return false; }
  Dict spectate_started_payload() const override { return Dict::object(); }
  Dict spectate_buffer() const override { return Dict::array(); }
};

class QuietAccount : public PlayAccount {
 public:
  using PlayAccount::PlayAccount;
  bool has_account() const override { return true; }
  std::string my_token() const override { return "t"; }
  std::string my_username() const override { return "me"; }
  std::string display_name() override { return "me"; }
  // Calls done before returning, with the same token as my_token. The callback must not be empty,
  // since calling an empty std::function throws.
  void ensure_account(const std::string&, std::function<void(const std::string&)> done) override { done("t"); }
  void fetch_player_elo() override {}
  void friends_list() override {}
  void friend_request(const std::string&) override {}

 protected:
  void post_lobby_invite(const std::string&) override {}
};

// Member order matters: heroes takes the address of factions and account takes clock, so both must
// come after what they use.
struct LobbyBenchEnv {
  FactionDatabase factions;
  HeroDatabase heroes{&factions};
  ManualClock clock;
  FrameClock frames;
  RandomSource random{3};
  QuietLobbyLink online;
  QuietAccount account{clock};
  LobbyBenchEnv() {
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    heroes.load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
    // Ties the frame clock to the manual clock instead of leaving its wall clock at the default.
    frames.set_wall_clock(&clock);
  }
  // The bundle points into this object, so it must not be used after the environment is gone. Each
  // call makes a new bundle over the same members.
  LobbyLinks links() {
    LobbyLinks l{online, account, frames, random};
    l.factions = &factions;
    l.heroes = &heroes;
    return l;
  }
};

}  // namespace bench
