// The match lifecycle in an online match: the server's messages become phases,
// heroes, buy states, toasts, ratings and the result.
#include <gtest/gtest.h>

#include "fake_match_links.h"
#include "game_manager_fixture.h"
#include "model/data/i18n_manager.h"
#include "services/match/online_rating_texts.h"
#include "../../support/game_manager_access.h"

namespace {

using gm_test::GameManagerFixture;
using gm_test::Notice;

// Sends hand-built server messages to the game manager's online match flow and checks what
// follows: toasts, results, buy states, the phase timer and the round count. The fixture records
// toasts in notices and match ends in results, while the fakes here supply league names and record
// the buy states that reach the view. A test starts an online match first, because most messages
// act only on a running one, and clears the records it is about to compare. The royale tests add a
// linked fake royale that takes over the final result and reports waiting or watched fights.
struct FakeLeagues : RatingLeagues {
  int duel_games = 5;
  int solo_games = 2;
  // The border at 1200 lets the tests reach both names: 1240 reads as Gold, 1140 as Silver.
  std::string league_label(int rating) const override { return rating >= 1200 ? "Gold" : "Silver"; }
  // Any kind other than "solo" gets the duel count, so a test changes one of the two numbers to
  // move a kind's placement length.
  int placement_games(const std::string& kind) const override { return kind == "solo" ? solo_games : duel_games; }
};

// Keeps what the view is given, in order. Starting another match does not empty these lists, so a
// test that loops over matches looks at back() or clears them first.
struct ShownBuys : OnlineBuyView {
  std::vector<Dict> states, answers;
  int clears = 0;
  void apply_state(const Dict& state) override { states.push_back(state); }
  void apply_answer(const Dict& payload) override { answers.push_back(payload); }
  void clear_pending() override { ++clears; }
};

class OnlineMatchTest : public GameManagerFixture {
 protected:
  // The base SetUp has to run first, since the two calls after it already go through gm.
  void SetUp() override {
    GameManagerFixture::SetUp();
    gm->set_rating_leagues(&leagues);
    gm->set_online_buy_view(&buys);
  }
  // Clears notices after start_game, so toasts raised by the start itself are not mistaken for the
  // answer to a message. results is left as it is; a test that starts several matches and counts
  // their ends clears it itself.
  void start_online() {
    MatchConfig c = duel();
    c.online_server = true;
    gm->start_game(c);
    notices.clear();
  }
  // Reduces the toasts to "kind key" in the order they were raised. Their values and durations are
  // not part of the text and are checked separately.
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const Notice& n : notices) out.push_back(n.kind + " " + n.key);
    return out;
  }

  FakeLeagues leagues;
  ShownBuys buys;
};

TEST(OnlineRatingTexts, ChangesReadAsTheirKindAndMoveOrPlacement) {
  FakeLeagues leagues;
  // Two solo games with 3 still left cannot add up, so the total grows to fit: the game just
  // played plus 3 left reads as "1 of 4". With 5 duel games and 3 left it is simply 5 - 3 = 2, "2
  // of 5".
  leagues.solo_games = 2;
  struct Case {
    const char* change;
    const char* text;
  } cases[] = {
      {R"({"before":1000.4,"after":1016.2})", "duel: 1000 → 1016 (+16)"},
      {R"({"kind":"royale","before":1210,"after":1202})", "royale: 1210 → 1202 (-8)"},
      {R"({"kind":"duel","before":1000,"after":1000})", "duel: 1000 → 1000 (+0)"},
      {R"({"kind":"duel","before":1000,"after":1010,"qualifying_left":3})", "duel: Placement game 2 of 5"},
      {R"({"kind":"solo","before":1000,"after":1010,"qualifying_left":3})", "solo: Placement game 1 of 4"},
      {R"({"kind":"duel","before":1150,"after":1240,"placed":true})", "duel: Placed in Gold"},
      {R"({"kind":"duel","before":1150,"after":1140,"placed":true,"qualifying_left":2})", "duel: Placed in Silver"},
  };
  // With no text table the built-in wording is used, with the kind in lower case. A change without
  // a kind reads as a duel, ratings are shown as whole numbers (1000.4 as 1000), and "placed" wins
  // over a remaining qualifying_left.
  for (const Case& c : cases)
    EXPECT_EQ(OnlineRatingTexts::rating_change_text(nullptr, &leagues, Dict::parse(c.change)), c.text) << c.change;
}

TEST(OnlineRatingTexts, TheTextsComeFromBothPackagedLocaleTables) {
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_CONTENT) + "/data/locale";
  I18nManager i18n(setup);
  FakeLeagues leagues;
  // No kind is given here, so the "Duel" in the expected text also shows that the default kind
  // goes through the locale table.
  const Dict change{{"before", 990}, {"after", 1003}};
  // A placement text needs no ratings, so before and after can be missing.
  const Dict qualifying{{"kind", "duel"}, {"qualifying_left", 3}};
  i18n.switch_language("en", false);
  // A kind the table does not know is shown by its own id instead of an empty or missing text.
  EXPECT_EQ(OnlineRatingTexts::rating_kind_name(&i18n, "arena"), "arena");
  EXPECT_EQ(OnlineRatingTexts::rating_change_text(&i18n, &leagues, change), "Duel: 990 → 1003 (+13)");
  EXPECT_EQ(OnlineRatingTexts::rating_change_text(&i18n, &leagues, qualifying), "Duel: Placement game 2 of 5");
  i18n.switch_language("ru", false);
  // The same payloads are worded again after the switch, so a text kept from the first language
  // would fail here.
  EXPECT_EQ(OnlineRatingTexts::rating_change_text(&i18n, &leagues, change), "Дуэль: 990 → 1003 (+13)");
  EXPECT_EQ(OnlineRatingTexts::rating_change_text(&i18n, &leagues, qualifying), "Дуэль: Калибровочный матч 2 из 5");
}

// Every toast the server's messages raise, with its duration.
TEST_F(OnlineMatchTest, ServerMessagesRaiseTheirToasts) {
  struct Case {
    const char* name;
    std::function<void(GameManager&)> send;
    std::vector<std::string> shown;  // "kind key"
    // Cases that raise no toast carry 0 here; that number is never compared, because the duration
    // check is skipped when notices is empty.
    double seconds;
  } cases[] = {
      {"opponent ready", [](GameManager& g) { g.online_match().on_online_opponent_update(Dict{{"ready", true}}); },
       {"info ui.online.opponent_ready"}, 1.5},
      {"opponent not ready", [](GameManager& g) { g.online_match().on_online_opponent_update(Dict{{"ready", false}}); }, {}, 0},
      {"opponent back", [](GameManager& g) { g.online_match().on_online_opponent_connection(Dict{{"connected", true}}); },
       {"info ui.online.opponent_back"}, 2.0},
      {"opponent dropped",
       [](GameManager& g) { g.online_match().on_online_opponent_connection(Dict{{"connected", false}, {"window_sec", 30}}); },
       {"warning ui.online.opponent_dropped"}, 3.0},
      {"bot says", [](GameManager& g) { g.online_match().on_online_bot_said(Dict{{"name", "Bot"}, {"text", " hi "}}); },
       {"info ui.online.bot_says"}, 6.0},
      {"bot says nothing", [](GameManager& g) { g.online_match().on_online_bot_said(Dict{{"name", "Bot"}, {"text", "  "}}); }, {}, 0},
      {"reconnecting", [](GameManager& g) { g.online_match().on_online_connection_lost(); }, {"warning ui.online.reconnecting"}, 3.0},
      {"hero locked", [](GameManager& g) { g.online_match().on_online_hero_rejected("hero_locked", "witch"); }, {}, 0},
      {"hero taken", [](GameManager& g) { g.online_match().on_online_hero_rejected("hero_taken", "witch"); },
       {"warning ui.online.hero_taken"}, 1.2},
      {"hero refused", [](GameManager& g) { g.online_match().on_online_hero_rejected("bad_hero", "witch"); },
       {"warning ui.online.hero_rejected"}, 1.2},
      {"buy refused",
       [](GameManager& g) {
         // The code is one that has no text of its own, so the refusal ends at the generic key.
         g.online_match().on_online_buy_update(Dict{{"intent", "buy"}, {"ok", false}, {"error", "no_such_code"}});
       },
       {"warning ui.online.reject.other"}, 1.2},
  };
  // Before any match runs, the opponent's readiness is nobody's news.
  ASSERT_FALSE(gm->match_active());
  gm->online_match().on_online_opponent_update(Dict{{"ready", true}});
  EXPECT_TRUE(keys().empty());
  // A new match for each case keeps toasts and state from the case before out of the comparison.
  for (const Case& c : cases) {
    start_online();
    c.send(*gm);
    EXPECT_EQ(keys(), c.shown) << c.name;
    // The key check above does not stop the test when it fails, so this guard keeps back() from
    // being called on an empty list.
    if (!notices.empty()) {
      EXPECT_DOUBLE_EQ(notices.back().seconds, c.seconds) << c.name;
    }
  }
  start_online();
  gm->online_match().on_online_hero_rejected("hero_taken", "witch");
  // A hero refused as taken is also marked as picked, so the client's own list agrees with the
  // server's.
  EXPECT_NE(std::find(gm->picked_heroes().begin(), gm->picked_heroes().end(), "witch"), gm->picked_heroes().end());
}

// A refused intent is worded by its online text, else by the model's own
// text of its code, else by the generic text with the code.
TEST_F(OnlineMatchTest, ARefusedIntentIsWordedByItsCode) {
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_CONTENT) + "/data/locale";
  I18nManager i18n(setup);
  i18n.switch_language("en", false);
  // The choice between the online text, the model's text and the generic one depends on which keys
  // the table holds, so the packaged table has to be set here.
  gm->set_texts(&i18n);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wrong_phase", "warning ui.online.reject.wrong_phase"},
      {"not_enough_gold", "warning ui.online.reject.not_enough_gold"},
      {"no_offer", "warning ui.combat.reject.no_offer"},
      {"no_such_code", "warning ui.online.reject.other"},
  };
  for (const auto& [code, shown] : cases) {
    start_online();
    gm->online_match().on_online_buy_update(Dict{{"intent", "buy"}, {"ok", false}, {"error", code}});
    EXPECT_EQ(keys(), std::vector<std::string>{shown}) << code;
  }
  // i18n is local to this test while gm belongs to the fixture, so the pointer is taken back
  // before the table goes out of scope.
  gm->set_texts(nullptr);
}

TEST_F(OnlineMatchTest, AMatchOverShowsItsRatingAndAlertAndEndsTheMatch) {
  // The same reason reads differently by outcome: a surrender or disconnect names the opponent on
  // a win and is a plain defeat on a loss. A filled rating list goes to rating_result; an empty
  // one falls back to elo. An unknown reason raises no alert but still ends the match.
  struct Case {
    const char* payload;
    std::vector<std::string> shown;
    bool won;
  } cases[] = {
      {R"({"rating":[{"kind":"duel","before":1000,"after":1016}],"you_won":true,"reason":"hero_dead"})",
       {"info ui.online.rating_result"}, true},
      {R"({"rating":[],"elo":1016,"you_won":false,"reason":"hero_dead"})", {"info ui.online.rating"}, false},
      {R"({"you_won":true,"reason":"disconnect"})", {"alert ui.online.opponent_left"}, true},
      {R"({"you_won":true,"reason":"surrender"})", {"alert ui.online.opponent_surrendered"}, true},
      {R"({"you_won":false,"reason":"surrender"})", {"alert ui.online.defeat"}, false},
      {R"({"you_won":false,"reason":"disconnect"})", {"alert ui.online.defeat"}, false},
      {R"({"you_won":false,"reason":"round_limit"})", {"alert ui.online.round_limit"}, false},
      {R"({"you_won":true,"reason":"whatever"})", {}, true},
      {R"({"mode":"online_royale","br_mmr":1440.6,"placement":3,"you_won":false})",
       {"info ui.online.br_rating", "alert ui.royale.placement"}, false},
  };
  for (const Case& c : cases) {
    start_online();
    // start_online does not clear results, so without this the count of exactly one would include
    // the ends of earlier cases.
    results.clear();
    gm->online_match().on_online_match_over(Dict::parse(c.payload));
    EXPECT_EQ(keys(), c.shown) << c.payload;
    ASSERT_EQ(results.size(), 1u) << c.payload;
    EXPECT_EQ(results[0], c.won) << c.payload;
    EXPECT_TRUE(GameManagerTestAccess::rating_settled(*gm));
  }
  start_online();
  // No reason is given, so the rating is the only toast and its values can be checked alone. The
  // account part is stored for later display instead of raising a toast.
  gm->online_match().on_online_match_over(Dict::parse(
      R"({"rating":[{"kind":"duel","before":1000,"after":1016}],"account":{"xp_gained":40},"you_won":true})"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(dict_str(notices[0].values, "text"), "duel: 1000 → 1016 (+16)");
  EXPECT_DOUBLE_EQ(notices[0].seconds, 4.0);
  EXPECT_EQ(dict_int(GameManagerTestAccess::account_progress(*gm), "xp_gained"), 40);
  ASSERT_EQ(gm->last_rating_changes().size(), 1u);
}

TEST_F(OnlineMatchTest, BuyStatesSetTheTimerFromTheirDeadline) {
  // Sets the length used when a buy state names no deadline; the third case depends on this 45.
  use_rules(Dict{{"timers", Dict{{"buy_phase_sec", 45.0}}}});
  struct Case {
    Dict payload;
    // A deadline of 0 still gives the timer 1 second, 20.5 is taken as it is, and a missing
    // deadline uses the rules' 45.
    double seconds;
  } cases[] = {
      {Dict{{"state", Dict{{"gold", 3}}}, {"deadline_sec", 0}}, 1.0},
      {Dict{{"state", Dict{{"gold", 3}}}, {"deadline_sec", 20.5}}, 20.5},
      {Dict{{"state", Dict{{"gold", 3}}}}, 45.0},
  };
  for (const Case& c : cases) {
    start_online();
    gm->online_match().on_online_buy_state(c.payload);
    EXPECT_NEAR(gm->phase_timer()->time_left(), c.seconds, 1e-6);
    // Stops the test before back() would be called on an empty list.
    ASSERT_FALSE(buys.states.empty());
    EXPECT_EQ(dict_int(buys.states.back(), "gold"), 3);
  }
  start_online();
  gm->online_match().on_online_buy_state(Dict{{"state", Dict::object()}, {"waiting_fights", true}});
  // While other fights are still running there is no deadline to count down to, so the timer must
  // stand still instead of using the rules' length.
  EXPECT_FALSE(gm->phase_timer()->is_running());
}

// The client counts neither the rounds nor the gold spent: both are what the
// server last said, and a message without them keeps what it said before.
TEST_F(OnlineMatchTest, TheRoundsAndTheGoldSpentAreTheServersWord) {
  start_online();
  EXPECT_EQ(gm->match_round(), 0);
  // server_round plays the round the online client reports. It is set next to the payload so that
  // both sources name the same round, as they would in a real match.
  server_round = 3;
  gm->online_match().on_online_buy_state(Dict{{"round", 3}, {"state", Dict{{"gold", 5}, {"gold_spent", 4}}}});
  EXPECT_EQ(gm->match_round(), 2) << "the fights before the round the server named";
  EXPECT_EQ(gm->match_stats()->gold_spent, 4);
  gm->online_match().on_online_buy_update(Dict{{"intent", "buy"}, {"ok", true}, {"state", Dict{{"gold", 2}, {"gold_spent", 7}}}});
  EXPECT_EQ(gm->match_stats()->gold_spent, 7);
  // A sale raises the gold and spends nothing; a state without the tally keeps it.
  gm->online_match().on_online_buy_update(Dict{{"intent", "sell"}, {"ok", true}, {"state", Dict{{"gold", 3}, {"gold_spent", 7}}}});
  gm->online_match().on_online_buy_update(Dict{{"intent", "sell"}, {"ok", true}, {"state", Dict{{"gold", 4}}}});
  gm->online_match().on_online_buy_update(Dict{{"intent", "buy"}, {"ok", true}, {"state", Dict{{"gold", 1}, {"gold_spent", "9"}}}});
  EXPECT_EQ(gm->match_stats()->gold_spent, 7) << "a tally of the wrong type reads as absent";

  gm->online_match().on_online_combat_started(Dict{{"round", 3}, {"side", 0}});
  EXPECT_EQ(gm->match_round(), 2) << "the fight runs";
  // Ending the fight phase is what counts round 3 as played: the count goes from 2 to 3 here, not
  // when the fight starts.
  gm->end_combat_phase();
  EXPECT_EQ(gm->match_round(), 3) << "the named round's fight was presented";
  server_round = 4;
  gm->online_match().on_online_buy_state(Dict{{"round", 4}, {"state", Dict{{"gold", 6}}}});
  // Round 4 has begun, so 4 - 1 = 3 fights lie behind it. The fight already counted at its end
  // must not be counted a second time.
  EXPECT_EQ(gm->match_round(), 3);

  // The match's end resets the online client's round; the result's count holds.
  server_round = 0;
  gm->online_match().on_online_match_over(Dict{{"you_won", true}, {"reason", "round_limit"}, {"round", 4}});
  EXPECT_FALSE(gm->match_active());
  // The payload's round is taken as the number of rounds played, without subtracting one, because
  // no further fight follows it.
  EXPECT_EQ(gm->match_round(), 4);
  start_online();
  EXPECT_EQ(gm->match_round(), 0) << "a new match starts from what the server says of it";
}

TEST_F(OnlineMatchTest, ABuyStateDuringAFightWaitsForItsEnd) {
  start_online();
  // "side" at the top says which side the player is on, so the hero entry with side 1 belongs to
  // the enemy and sets its health to 17.
  gm->online_match().on_online_combat_started(Dict{{"side", 0}, {"heroes", Dict::array({Dict{{"side", 1}, {"hero_id", "witch"}, {"hp", 17}}})}});
  EXPECT_EQ(gm->current_phase(), MatchPhase::COMBAT);
  EXPECT_EQ(hero_manager->enemy_health(), 17);
  // Emptied so that the count of one below can only come from the next message.
  buys.states.clear();
  gm->online_match().on_online_buy_state(Dict{{"state", Dict{{"gold", 7}, {"ended_turn", false}}}});
  // No fight driver runs a fight here, so it is applied at once.
  EXPECT_EQ(gm->current_phase(), MatchPhase::BUY);
  ASSERT_EQ(buys.states.size(), 1u);
  // An applied state must not stay behind as pending, or it could be applied again later.
  EXPECT_FALSE(GameManagerTestAccess::has_pending_buy_state(*gm));
}

TEST_F(OnlineMatchTest, TheHeroSyncMovesTheOwnHeroAndAFallEndsTheDuel) {
  start_online();
  // Read from the hero instead of written as a number, so the check holds whatever health the hero
  // starts with.
  const int hp = player->current_hp();
  gm->online_match().on_online_combat_started(Dict{{"side", 0}, {"heroes", Dict::array({Dict{{"side", 0}, {"hp", hp - 5}}})}});
  EXPECT_EQ(player->current_hp(), hp - 5);
  EXPECT_TRUE(results.empty());
  // A synced health of 0 ends the match as a loss by itself, with no match-over message sent in
  // this test.
  gm->online_match().on_online_combat_started(Dict{{"side", 0}, {"heroes", Dict::array({Dict{{"side", 0}, {"hp", 0}}})}});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0]);
}

TEST_F(OnlineMatchTest, AResumeAfterTheMatchEndedStartsNothing) {
  start_online();
  gm->online_match().on_online_match_over(Dict{{"you_won", true}});
  EXPECT_FALSE(gm->match_active());
  // True tells the caller that the resume has been dealt with. After a finished match this keeps a
  // late message from starting a second one.
  EXPECT_TRUE(gm->online_match().on_online_match_resumed(Dict{{"phase", "buy"}}));
  // With no match at all the caller starts one from the payload.
  bus->match_ended();
  // False leaves the start to the caller, which can build its configuration with resumed_config
  // from the same payload.
  EXPECT_FALSE(gm->online_match().on_online_match_resumed(Dict{{"phase", "buy"}, {"faction", "undeads"}, {"hero_id", "witch"}}));
  // Sets online_server and resumed itself, since the payload carries neither, and takes the hero
  // from hero_id.
  const MatchConfig resumed = OnlineMatchFlow::resumed_config(Dict{{"faction", "undeads"}, {"hero_id", "witch"}});
  EXPECT_TRUE(resumed.online_server);
  EXPECT_TRUE(resumed.resumed);
  EXPECT_EQ(resumed.resolved_player_faction(), "undeads");
  EXPECT_EQ(resumed.player_hero, "witch");
}

TEST_F(OnlineMatchTest, APickedHeroIsSentUnlessItCameFromTheServer) {
  struct Picks : OnlineMatchChannel {
    std::vector<std::string> heroes;
    int send_buy_intent(const std::string&, const Dict&) override { return 1; }
    void pick_hero(const std::string& id) override { heroes.push_back(id); }
  } picks;
  gm->set_online_channel(&picks);
  // No hero is named in this configuration, so the selection below is the first one and its
  // sending can be observed.
  MatchConfig c;
  c.online_server = true;
  gm->start_game(c);
  auto hero = heroes.hero_data("knight");
  ASSERT_TRUE(hero);
  hero_manager->select_hero(true, *hero);
  EXPECT_EQ(picks.heroes, std::vector<std::string>{"knight"});
  // The server's own choice is applied locally but not sent back. An echo would add "witch" to the
  // recorded picks, which must still hold only "knight".
  gm->online_match().on_online_hero_accepted("witch");
  EXPECT_EQ(hero_manager->player_hero->id, "witch");
  EXPECT_EQ(picks.heroes, std::vector<std::string>{"knight"});
}

}  // namespace

namespace {

// An online royale the server runs: the lifecycle ends the local match on its
// word and hands it the local result.
class OnlineRoyaleMatchTest : public OnlineMatchTest {
 protected:
  void SetUp() override {
    OnlineMatchTest::SetUp();
    royale_links.online_royale = true;
    // Links the fake royale to the lifecycle after the base SetUp, which has to come first because
    // links is used here. The tests then steer the royale by changing the fields of royale_links.
    links->online_royale_falls = &royale_links;
  }
  // Clears results instead of notices, since the royale tests count how matches end and not which
  // toasts appear.
  void start_royale() {
    MatchConfig c;
    c.online_server = true;
    c.mode = MatchConfig::MODE_ONLINE_ROYALE;
    gm->start_game(c);
    results.clear();
  }
  FakeMatchLinks royale_links;
};

}  // namespace

TEST_F(OnlineRoyaleMatchTest, TheOwnEliminationEndsTheLocalMatchAsADefeatOnlyWhilePlaying) {
  start_royale();
  ASSERT_TRUE(gm->match_active());
  gm->online_match().on_online_royale_eliminated(5);
  // The list must hold exactly one false: the elimination counts as a loss at once, without
  // waiting for the royale's final result.
  ASSERT_EQ(results, std::vector<bool>{false});
  EXPECT_FALSE(gm->match_active());
  // The royale goes on without the player: a second word ends nothing more.
  gm->online_match().on_online_royale_eliminated(5);
  EXPECT_EQ(results.size(), 1u);

  start_royale();
  watching = true;  // a spectator's seat falling ends no match here
  gm->online_match().on_online_royale_eliminated(3);
  EXPECT_TRUE(results.empty());
  // Has to be reset before the offline case, or that case would pass because of the spectator flag
  // and not because the match is offline.
  watching = false;

  // A plain duel without online_server: an elimination message must not end a match the server
  // does not run.
  MatchConfig offline = duel();
  gm->start_game(offline);
  results.clear();
  gm->online_match().on_online_royale_eliminated(3);
  EXPECT_TRUE(results.empty());
}

TEST_F(OnlineRoyaleMatchTest, TheRoyaleResultIsHandedOverAndEndsARunningMatchWithItsOutcome) {
  struct Case {
    Dict payload;
    // False means the player is put out before the result arrives, so the match has already ended
    // by then.
    bool running;
    std::vector<bool> ended;
  } cases[] = {
      {Dict{{"room_id", "r"}, {"placement", 1}, {"you_won", true}}, true, {true}},
      {Dict{{"room_id", "r"}, {"placement", 4}, {"you_won", false}}, true, {false}},
      {Dict{{"room_id", "r"}, {"placement", 4}}, true, {false}},
      // Already out: the place is still kept, the results already stand.
      {Dict{{"room_id", "r"}, {"placement", 6}, {"you_won", false}}, false, {}},
  };
  for (const Case& c : cases) {
    start_royale();
    // royale_links lives as long as the test, so results from earlier rows have to be removed
    // before counting.
    royale_links.results_taken.clear();
    if (!c.running) gm->online_match().on_online_royale_eliminated(6);
    // Clears after the elimination, which adds a false of its own; only what the result message
    // adds is compared with ended.
    results.clear();
    gm->online_match().on_online_royale_result(c.payload);
    // A payload without you_won counts as a loss, even though its placement is still handed on.
    EXPECT_EQ(results, c.ended) << c.payload.dump();
    ASSERT_EQ(royale_links.results_taken.size(), 1u) << c.payload.dump();
    // The payload is passed to the royale whole, not just its place.
    EXPECT_EQ(royale_links.results_taken[0], c.payload);
  }
  start_royale();
  royale_links.results_taken.clear();
  watching = true;
  gm->online_match().on_online_royale_result(Dict{{"placement", 1}, {"you_won", true}});
  EXPECT_TRUE(results.empty());
  // A spectator's result is neither turned into an outcome nor handed over, even when it says
  // you_won.
  EXPECT_TRUE(royale_links.results_taken.empty());
}

TEST_F(OnlineRoyaleMatchTest, WaitingForTheServersOtherFightsReplacesTheBuyTimer) {
  start_royale();
  gm->online_match().on_online_buy_state(Dict{{"state", Dict{{"gold", 3}}}, {"waiting_fights", true}});
  ASSERT_EQ(gm->current_phase(), MatchPhase::BUY);
  EXPECT_EQ(gm->buy_wait_text(), "");  // the royale has not said so yet
  // The text follows what the linked royale reports at the moment of the call, not the flag in the
  // buy message, so changing this field is enough to make it appear.
  royale_links.waiting_fights = true;
  // No text table is set yet, so this is the built-in English wording.
  EXPECT_EQ(gm->buy_wait_text(), "Other fights…");
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_CONTENT) + "/data/locale";
  I18nManager texts(setup);
  gm->set_texts(&texts);
  texts.switch_language("en", false);
  EXPECT_EQ(gm->buy_wait_text(), "Other fights…");
  texts.switch_language("ru", false);
  EXPECT_EQ(gm->buy_wait_text(), "Идут другие бои…");
  // The royale still reports waiting fights here; without an online royale the text must go away
  // all the same.
  royale_links.online_royale = false;
  EXPECT_EQ(gm->buy_wait_text(), "");
}

TEST_F(OnlineRoyaleMatchTest, ANewBuyStateOrFightStopsAWatchedRecordedFight) {
  start_royale();
  royale_links.fight_watched = true;
  gm->online_match().on_online_buy_state(Dict{{"state", Dict{{"gold", 3}}}});
  // The buy state reaches the player only if the recorded fight makes way, so it has to be
  // stopped, and once is enough.
  EXPECT_EQ(royale_links.fight_watch_stops, 1);
  gm->online_match().on_online_buy_state(Dict{{"state", Dict{{"gold", 4}}}});
  EXPECT_EQ(royale_links.fight_watch_stops, 1);  // nothing watched any more
  // Stopping clears the flag in the fake, so it is set again to show that the start of a fight
  // stops a watched recording too; the total then goes from 1 to 2.
  royale_links.fight_watched = true;
  gm->online_match().on_online_combat_started(Dict{{"side", 0}});
  EXPECT_EQ(royale_links.fight_watch_stops, 2);
}
