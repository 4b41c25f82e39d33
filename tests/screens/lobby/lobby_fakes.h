/*
 * Gives lobby tests a complete set of services without a network. LobbyEnv loads the packaged
 * texts and catalogues, and links() bundles them with the fakes for the screen under test. What
 * the screen asks for lands in FakeLobbyLink::sent or FakePlayAccount::calls, and a match it
 * starts passes through the scene manager into StartedMatches::configs. Nothing answers by itself:
 * the test calls emit_state() or runs a waiting continuation, and moves time with pass(). The
 * links point into the LobbyEnv, so it has to outlive every screen built from them.
 */
#pragma once
// In-process stand-ins for the online client and the account: each records
// every request it is given, and the test emits the server's answers.
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../support/english_texts.h"
#include "core/dict.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/lobby/lobby_links.h"
#include "screens/shell/scene_manager.h"
#include "screens/shell/scene_services.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/services.h"
#include "services/online/lobby_link.h"
#include "services/online/play_account.h"

// One recorded request. The type is not always the method's name: set_lobby_role() is stored as
// "set_role" and kick_member() as "kick".
struct Intent {
  std::string type;
  Dict payload;
};

// The getters return these public fields as the test left them. Writing to a field emits no
// signal, so a screen that waits for a change needs emit_state().
class FakeLobbyLink : public LobbyLink {
 public:
  std::vector<Intent> sent;
  bool playback = false;
  bool in_lobby = false;
  bool spectating = false;
  bool return_after_match = false;
  std::string code, member_key;
  Dict state = Dict::object();
  Dict started = Dict::object();
  Dict buffer = Dict::array();
  // Runs inside find_match, as a connection failing during the hand-over would.
  std::function<void()> on_find;

  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const Intent& i : sent) out.push_back(i.type);
    return out;
  }
  // Searches from the newest request backwards and returns nullptr if the type was never sent. The
  // pointer leads into the vector, so the next recorded request may invalidate it.
  const Intent* last(const std::string& type) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->type == type) return &*it;
    return nullptr;
  }
  void find_match(const std::string& name, const std::string& token, const std::string& faction, bool ranked,
                  const std::string& mode, const std::string& opponent, const Dict& options) override {
    sent.push_back({"find_match", Dict{{"name", name}, {"token", token}, {"faction", faction}, {"ranked", ranked},
                                       {"mode", mode}, {"opponent", opponent}, {"options", options}}});
    // Runs after the request is recorded, so a callback that looks at sent already finds the
    // find_match in it.
    if (on_find) on_find();
  }
  void cancel_find_match() override { sent.push_back({"cancel_find_match", Dict::object()}); }
  bool is_playback() const override { return playback; }
  void create_lobby(const std::string& name, const std::string& faction, const std::string& token) override {
    sent.push_back({"create_lobby", Dict{{"name", name}, {"faction", faction}, {"token", token}}});
  }
  void join_lobby(const std::string& c, const std::string& role, const std::string& name, const std::string& faction,
                  const std::string& token) override {
    sent.push_back({"join_lobby", Dict{{"code", c}, {"role", role}, {"name", name}, {"faction", faction}, {"token", token}}});
  }
  void leave_lobby() override {
    sent.push_back({"leave_lobby", Dict::object()});
    // The one request that changes the fake's own state. The code, the member key and the last
    // lobby state stay as they were.
    in_lobby = false;
  }
  void set_lobby_role(const std::string& role) override { sent.push_back({"set_role", Dict{{"role", role}}}); }
  void set_lobby_ready(bool ready) override { sent.push_back({"set_ready", Dict{{"ready", ready}}}); }
  void set_lobby_faction(const std::string& f) override { sent.push_back({"set_faction", Dict{{"faction", f}}}); }
  // The options are the payload themselves, not wrapped under a key as in find_match().
  void set_lobby_options(const Dict& options) override { sent.push_back({"set_lobby_options", options}); }
  void kick_member(const std::string& key) override { sent.push_back({"kick", Dict{{"member_key", key}}}); }
  void start_lobby_match() override { sent.push_back({"start_lobby_match", Dict::object()}); }
  void queue_party(int size, bool ranked) override { sent.push_back({"queue_party", {{"size", size}, {"ranked", ranked}}}); }
  void cancel_party_queue() override { sent.push_back({"cancel_party_queue", Dict::object()}); }
  bool is_in_lobby() const override { return in_lobby; }
  std::string lobby_code() const override { return code; }
  std::string lobby_member_key() const override { return member_key; }
  Dict lobby_state() const override { return state; }
  bool return_to_lobby_after_match() const override { return return_after_match; }
  bool is_spectating() const override { return spectating; }
  Dict spectate_started_payload() const override { return started; }
  Dict spectate_buffer() const override { return buffer; }

  // The server's answers.
  void emit_state(const Dict& s) {
    // The state is stored before the signal goes out, so a slot that calls lobby_state() reads the
    // same value it was handed.
    state = s;
    Q_EMIT lobby_state_changed(s);
  }
};

// The account flag switches the identity as a whole: while it is false the token and user name are
// empty and display_name() gives the local name.
class FakePlayAccount : public PlayAccount {
 public:
  explicit FakePlayAccount(const Clock& clock) : PlayAccount(clock) {}
  bool account = false;
  std::string token = "tok", username = "Ann", local_name = "Local";
  std::vector<std::string> calls;
  std::vector<std::function<void(const std::string&)>> waiting;  // ensure_account continuations
  std::vector<std::string> invites_posted;

  bool has_account() const override { return account; }
  std::string my_token() const override { return account ? token : ""; }
  std::string my_username() const override { return account ? username : ""; }
  std::string display_name() override { return account ? username : local_name; }
  void ensure_account(const std::string& name, std::function<void(const std::string&)> done) override {
    calls.push_back("ensure_account:" + name);
    // The continuation is only parked, and the account flag is left alone. A test plays the answer
    // by setting account if it should succeed and then calling the stored function, which lets it
    // also check the time in between.
    waiting.push_back(std::move(done));
  }
  void fetch_player_elo() override { calls.push_back("fetch_player_elo"); }
  void friends_list() override { calls.push_back("friends_list"); }
  void friend_request(const std::string& name) override { calls.push_back("friend_request:" + name); }

 protected:
  // Being protected, it is not for tests to call. Names arrive here through the base class and are
  // read back from invites_posted.
  void post_lobby_invite(const std::string& name) override { invites_posted.push_back(name); }
};

// The packaged catalogues and English texts, a manual clock and a seeded generator.
// The screen switcher a lobby screen hands its match to, as the program has
// it, with a match flow that records every configuration it is asked to start.
struct StartedMatches : MatchStarter {
  SceneManager scenes;
  std::vector<Dict> configs;
  // Registers its own address with the scene manager, so the object must stay where it was built.
  StartedMatches() { scenes.set_match_starter(this); }
  void start_match(const Dict& config) override { configs.push_back(config); }
  int size() const { return static_cast<int>(configs.size()); }
  bool isEmpty() const { return configs.empty(); }
  // Gives a default Dict when nothing was started, since back() on an empty vector is undefined.
  // Check size() first to tell the two apart.
  Dict last() const { return configs.empty() ? Dict() : configs.back(); }
};

// Member order matters: heroes takes the address of factions and account takes the clock, so both
// must be declared after what they use.
struct LobbyEnv {
  QTemporaryDir tmp;
  std::unique_ptr<I18nManager> i18n;
  FactionDatabase factions;
  HeroDatabase heroes{&factions};
  ManualClock clock;
  FrameClock frames;
  // The fixed seed makes every run draw the same sequence.
  RandomSource random{7};
  GameVersion version;
  FakeLobbyLink online;
  FakePlayAccount account{clock};
  StartedMatches started;

  LobbyEnv() {
    // The texts come first because factions is given them before it loads, and the heroes are
    // loaded after the factions they refer to.
    i18n = packaged_english_texts(tmp);
    factions.set_texts(i18n.get());
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    heroes.load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
    frames.set_wall_clock(&clock);
  }
  // The content path is held outside this object, so destroying the members would leave it set for
  // the next test.
  ~LobbyEnv() { Paths::set_content(""); }
  // Each call returns a fresh bundle, but all bundles share this object's services, so two screens
  // built from it see the same fakes and clock.
  LobbyLinks links() {
    LobbyLinks l{online, account, frames, random};
    l.i18n = i18n.get();
    l.factions = &factions;
    l.heroes = &heroes;
    l.version = &version;
    l.scenes = &started.scenes;
    return l;
  }
  std::string t(const std::string& key, const Dict& params = Dict::object()) const { return i18n->t(key, params); }
  // Time passes by the clock, then one frame looks at it.
  void pass(double seconds) {
    clock.advance(seconds);
    // This is a single frame however long the time: pass(10) moves the clock ten seconds and steps
    // once. Stepping before the advance would show the frame the old time.
    frames.step();
  }
};
