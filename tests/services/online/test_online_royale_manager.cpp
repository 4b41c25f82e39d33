// The online royale as the server's messages draw it: which messages it takes
// and what each changes, the standings and fight rows for the screens, and
// watching a recorded fight with its wait for the record on the manual clock.
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "royale_test_support.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/online/bot_fight_worker.h"
#include "services/online/online_royale_manager.h"

using namespace royale_test;

namespace {

// Answers the manager's questions about the running match from plain fields, so a test changes
// phase by assignment: s.match.buy = false is enough to leave the buy phase. alert() adds one
// entry to each of two lists, so alerts[i] and texts[i] belong to the same alert, and it ignores
// the third argument.
class FakeMatch : public OnlineRoyaleMatch {
 public:
  bool buy_phase() const override { return buy; }
  bool combat_running() const override { return combat; }
  std::string configured_mode() const override { return mode; }
  void alert(const std::string& key, const std::string& text, double) override {
    alerts.push_back(key);
    texts.push_back(text);
  }
  bool buy = true, combat = false;
  std::string mode;
  std::vector<std::string> alerts, texts;
};

// Plays nothing: watch_record() files the record and side at the same index and holds the callback
// until the test calls finish(). That gap is what lets a test do something between the start of a
// fight and its end.
class FakeViewer : public OnlineFightViewer {
 public:
  void watch_record(const Dict& record, int view_side, std::function<void(Outcome)> done) override {
    watched.push_back(record);
    sides.push_back(view_side);
    _done = std::move(done);
    watching = true;
  }
  bool is_watching() const override { return watching; }
  // Stopping leaves _done in place and does not call it, so a test can still send a late finish()
  // and see what the manager does with it.
  void stop_watching() override {
    watching = false;
    ++stops;
  }
  // The presentation ends, the re-simulation having given this fingerprint.
  void finish(const std::string& fingerprint, bool played = true) {
    // The callback is moved out before it runs, so one that starts another fight can store a new
    // _done without destroying the function being executed. finish() leaves the watching flag as
    // it is; stop_watching() clears it.
    auto done = std::move(_done);
    if (done) done({played, fingerprint});
  }
  std::vector<Dict> watched;
  std::vector<int> sides;
  bool watching = false;
  int stops = 0;

 private:
  std::function<void(Outcome)> _done;
};

// One manager with its surroundings, all driven by hand. Tests hand messages straight to the
// manager's on_ methods, move time with wait() or frames.step(), and read the outcome from the
// manager, the signal counts, the outbox, the match and the viewer.
struct RoyaleSet {
  RoyaleSet()
      : manager(frames, outbox, match, nullptr,
                std::make_unique<BotFightWorker>(pool, frames, outbox, [] { return cards(); },
                                                 BotFightWorker::Machine{2, false, false, true})) {
    // Frames take their time from the manual clock, so no real time has to pass for a wait to run
    // out.
    frames.set_wall_clock(&clock);
    manager.set_viewer(&viewer);
    // Builds a slot that adds one to the named entry. The lambda keeps the bare pointer, so the
    // name has to outlive the connection, as the string literals below do.
    const auto count = [this](const char* name) { return [this, name] { ++signals[name]; }; };
    QObject::connect(&manager, &OnlineRoyaleManager::standings_changed, count("standings_changed"));
    QObject::connect(&manager, &OnlineRoyaleManager::pairs_changed, count("pairs_changed"));
    QObject::connect(&manager, &OnlineRoyaleManager::fight_watch_started, count("fight_watch_started"));
    QObject::connect(&manager, &OnlineRoyaleManager::fight_watch_ended, count("fight_watch_ended"));
    // Keeps the latest name and hit points besides the count, since some cases check whom the
    // signal named and others how often it came.
    QObject::connect(&manager, &OnlineRoyaleManager::opponent_changed, [this](const QString& name, int hp) {
      ++signals["opponent_changed"];
      opponent = {name.toStdString(), hp};
    });
    // Places are appended rather than overwritten, so a signal sent twice shows up as two entries.
    QObject::connect(&manager, &OnlineRoyaleManager::eliminated, [this](int place) { places.push_back(place); });
    QObject::connect(&manager, &OnlineRoyaleManager::match_finished, count("match_finished"));
    QObject::connect(&manager, &OnlineRoyaleManager::fight_log_ready, count("fight_log_ready"));
  }
  // Looks the name up without operator[], which a const method cannot use on a map; a signal that
  // was not emitted since the last clear reads as 0.
  int sig(const std::string& name) const {
    const auto it = signals.find(name);
    return it == signals.end() ? 0 : it->second;
  }
  // Frames until the manual clock has moved this far.
  void wait(double seconds) {
    // Adding 0.5 before the cast rounds to the nearest whole frame: a quotient of 2.6 gives 3
    // frames and 2.4 gives 2. Plain truncation could lose a frame when the division lands just
    // under a whole number.
    const int frames_needed = static_cast<int>(seconds / FrameClock::FRAME_SECONDS + 0.5);
    for (int i = 0; i < frames_needed; ++i) {
      // The clock moves first, so the step that follows already sees the new time.
      clock.advance(FrameClock::FRAME_SECONDS);
      frames.step();
    }
  }

  ManualClock clock;
  FrameClock frames;
  RecordingOutbox outbox;
  HeldTaskPool pool;
  FakeMatch match;
  FakeViewer viewer;
  // Declared after the clock, frames, outbox, pool, match and viewer because its constructor takes
  // references to several of them. Members are built in this order and destroyed in reverse, so
  // the manager goes before what it refers to.
  OnlineRoyaleManager manager;
  std::map<std::string, int> signals;
  // The -1 marks that no opponent_changed has arrived yet.
  std::pair<std::string, int> opponent{"", -1};
  std::vector<int> places;
};

// The entries of extra are written last, so they can add a key such as "alive" or replace one of
// the three basic ones.
Dict seat_rec(int side, const std::string& name, int hp, Dict extra = Dict::object()) {
  Dict s{{"side", side}, {"name", name}, {"hero_hp", hp}};
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return s;
}

// Each seat has its own hit points, so a check on 15 can mean Di alone, and a mix-up of seats
// shows in the number as well as in the name.
Dict four_seats() {
  return Dict::array({seat_rec(0, "Ann", 30), seat_rec(1, "Bob", 25), seat_rec(2, "Cy", 20), seat_rec(3, "Di", 15)});
}

// A ghost pair made here carries no ghost_source. Tests that need one give it in "your_fight" or
// "opponent" instead.
Dict pair(const std::string& id, int a, int b, bool ghost = false) {
  Dict p{{"fight_id", id}, {"seat_a", a}, {"seat_b", b}, {"is_ghost", ghost}};
  return p;
}

// A royale of four seats, the local player on seat 0, in round 2's buy phase.
void start_royale(RoyaleSet& s) {
  // Messages count rounds from 1 and the manager's round_index() from 0, so this round 2 is index
  // 1. That is why the round results below, which count from 0, say round 1 for the same round.
  s.manager.on_match_started(Dict{{"mode", "online_royale"}, {"side", 0}, {"round", 2}, {"seats", four_seats()}});
  s.manager.on_buy_state(Dict{{"round", 2},
                              {"pairs", Dict::array({pair("f1", 0, 1), pair("f2", 2, 3)})},
                              {"opponent", Dict{{"side", 1}}}});
  // Drops the counts of the setup, so a test counts what its own messages cause. The last
  // opponent, the places and the alerts are not reset.
  s.signals.clear();
}

// The pointer refers into the vector passed in. Used on a temporary it is good until the end of
// that full expression, which is enough for the row_of(...)->at(...) checks; a row kept longer
// needs a named vector, as in the sorting test.
const Dict* row_of(const std::vector<Dict>& rows, int side) {
  for (const Dict& r : rows)
    if (r["side"] == side) return &r;
  // No row for the side gives null, so a caller that dereferences the result directly relies on
  // the seat being in the standings.
  return nullptr;
}

}  // namespace

// Runs a table of cases, each in two steps: send feeds messages and check reads the result. A few
// cases also check inside send, where a state between two messages matters.
TEST(OnlineRoyaleManager, TheServersMessagesAreTakenAsTheirTableSays) {
  struct Case {
    const char* what;
    bool started;  // a royale is followed before the message
    std::function<void(RoyaleSet&)> send;
    std::function<void(RoyaleSet&)> check;
  };
  const std::vector<Case> cases = {
      {"a duel's match start is not a royale", false,
       [](RoyaleSet& s) { s.manager.on_match_started(Dict{{"mode", "online_1v1"}, {"seats", four_seats()}}); },
       [](RoyaleSet& s) {
         // The seats alone do not make it a royale: a mode that names another kind of match
         // outweighs them.
         EXPECT_FALSE(s.manager.is_active());
         EXPECT_EQ(s.manager.seat_count(), 0u);
       }},
      {"a start with no mode and no seats is ignored", false,
       [](RoyaleSet& s) { s.manager.on_match_started(Dict{{"side", 2}}); },
       [](RoyaleSet& s) { EXPECT_FALSE(s.manager.is_active()); }},
      {"a start with seats and no mode begins the royale", false,
       [](RoyaleSet& s) { s.manager.on_match_started(Dict{{"side", 2}, {"round", 1}, {"seats", four_seats()}}); },
       [](RoyaleSet& s) {
         EXPECT_TRUE(s.manager.is_active());
         EXPECT_EQ(s.manager.my_side(), 2);
         // The message's round 1 is index 0.
         EXPECT_EQ(s.manager.round_index(), 0);
         EXPECT_EQ(s.manager.seat_count(), 4u);
         EXPECT_EQ(s.sig("standings_changed"), 1);
       }},
      {"a resume takes pairs and a place, told at the frame's end", false,
       [](RoyaleSet& s) {
         s.manager.on_match_resumed(Dict{{"mode", "online_royale"},
                                         {"side", 1},
                                         {"round", 4},
                                         {"seats", four_seats()},
                                         {"pairs", Dict::array({pair("r", 2, 1)})},
                                         {"placement", 3}});
         // The place is not told from within the message call; it takes the frame step below for
         // the signal to arrive.
         EXPECT_TRUE(s.places.empty());
         s.frames.step();
       },
       [](RoyaleSet& s) {
         EXPECT_EQ(s.places, std::vector<int>{3});
         EXPECT_EQ(s.manager.round_index(), 3);
         // The own seat 1 is the second of the pair (2, 1), so the opponent must be found from
         // either end of a pair.
         EXPECT_EQ(s.manager.current_opponent_side(), 2);
         EXPECT_TRUE(s.manager.is_eliminated());
         EXPECT_EQ(s.sig("pairs_changed"), 1);
       }},
      {"a buy state while inactive is taken for a royale being set up", false,
       [](RoyaleSet& s) {
         // Two things are needed together, and the three buy states take them in turn: standings
         // without the configured mode, the mode without standings, then both. The first two leave
         // the manager inactive.
         s.manager.on_buy_state(Dict{{"round", 1}, {"standings", four_seats()}});  // not set up: ignored
         EXPECT_FALSE(s.manager.is_active());
         s.match.mode = "online_royale";
         s.manager.on_buy_state(Dict{{"round", 1}});  // nothing of a royale in it
         EXPECT_FALSE(s.manager.is_active());
         s.manager.on_buy_state(Dict{{"round", 1}, {"standings", four_seats()}});
       },
       [](RoyaleSet& s) {
         EXPECT_TRUE(s.manager.is_active());
         EXPECT_EQ(s.manager.get_standings().size(), 4u);
       }},
      {"a buy state drops earlier rounds' jobs, sets the wait and the opponent", true,
       [](RoyaleSet& s) {
         // The first job takes the worker and the next two queue, which gives the 2 checked below.
         // The waiting buy state leaves them there; the next one, no longer waiting, drops j2 and
         // keeps j3, so 1 remains.
         s.manager.on_bot_fight_job(job("j1", 1));  // runs
         s.manager.on_bot_fight_job(job("j2", 2));
         s.manager.on_bot_fight_job(job("j3", 3));
         s.manager.on_buy_state(Dict{{"round", 3}, {"waiting_fights", true}});
         EXPECT_EQ(s.manager.worker().queued(), 2u);  // not while the round waits for fights
         EXPECT_TRUE(s.manager.waiting_for_fights());
         s.manager.on_buy_state(Dict{{"round", 3}, {"opponent", Dict{{"side", 3}}}});
       },
       [](RoyaleSet& s) {
         EXPECT_EQ(s.manager.worker().queued(), 1u);
         EXPECT_FALSE(s.manager.waiting_for_fights());
         EXPECT_EQ(s.manager.round_index(), 2);
         // The buy state gives just the side; the name and hit points come from the seat the match
         // start described.
         EXPECT_EQ(s.opponent, (std::pair<std::string, int>{"Di", 15}));
         // Counted over this case's two buy states, since start_royale cleared what came before.
         EXPECT_EQ(s.sig("opponent_changed"), 2);
       }},
      {"a round's combat ends the wait and a ghost fight names its copy", true,
       [](RoyaleSet& s) {
         s.manager.on_buy_state(Dict{{"round", 2}, {"waiting_fights", true}});
         // The fight is against seat 2 (Cy, 20 hit points), but the ghost is a copy of seat 3 (Di,
         // 15). The different numbers show which of the two seats the opponent's name and hit
         // points are taken from.
         s.manager.on_round_combat(Dict{{"round", 3},
                                        {"pairs", Dict::array({pair("g", 0, 2, true)})},
                                        {"your_fight", Dict{{"fight_id", "g"}, {"seat_a", 0}, {"seat_b", 2},
                                                            {"is_ghost", true}, {"ghost_source", 3}}}});
       },
       [](RoyaleSet& s) {
         EXPECT_FALSE(s.manager.waiting_for_fights());
         EXPECT_TRUE(s.manager.focus_is_ghost());
         EXPECT_EQ(s.manager.focus_ghost_source(), 3);
         EXPECT_EQ(s.manager.get_opponent_display_name(), "Copy: Di");
         EXPECT_EQ(s.opponent.second, 15);
       }},
      {"round results store the summaries and mark the pair finished", true,
       [](RoyaleSet& s) {
         // Round 1 counts from 0 here and so means the round started as 2. The bare 7 among the
         // fights is no record and must be passed over without adding a row.
         s.manager.on_round_results(Dict{{"round", 1}, {"fights", Dict::array({Dict{{"fight_id", "f1"}}, 7})}});
       },
       [](RoyaleSet& s) {
         const std::vector<Dict> rows = s.manager.get_fights_for_round(1);
         ASSERT_EQ(rows.size(), 2u);  // the summary, then the pair not summarised
         EXPECT_EQ(rows[0]["fight_id"], "f1");
         EXPECT_FALSE(rows[0]["pending"].get<bool>());
         EXPECT_TRUE(rows[1]["pending"].get<bool>());
         // Seat 0 fought in f1, which now has a summary; seat 2 belongs to f2, which has none, so
         // its pair still counts as unfinished.
         EXPECT_TRUE(row_of(s.manager.get_standings(), 0)->at("pair_finished").get<bool>());
         EXPECT_FALSE(row_of(s.manager.get_standings(), 2)->at("pair_finished").get<bool>());
         EXPECT_EQ(s.sig("pairs_changed"), 1);
       }},
      {"an own elimination with place 0 sets nothing and tells nothing", true,
       [](RoyaleSet& s) {
         s.manager.on_eliminations(Dict{{"eliminated", Dict::array({Dict{{"side", 0}, {"placement", 0}}})}});
       },
       [](RoyaleSet& s) {
         // The place stays at -1, meaning none, yet the seat itself is marked as fallen below: the
         // two are kept apart.
         EXPECT_EQ(s.manager.placement(), -1);
         EXPECT_TRUE(s.places.empty());
         EXPECT_TRUE(s.match.alerts.empty());
         EXPECT_FALSE(row_of(s.manager.get_standings(), 0)->at("is_alive").get<bool>());
       }},
      {"two eliminations of the own seat are told twice", true,
       [](RoyaleSet& s) {
         for (int i = 0; i < 2; ++i)
           s.manager.on_eliminations(Dict{{"eliminated", Dict::array({Dict{{"side", 0}, {"placement", 4}}})}});
       },
       [](RoyaleSet& s) {
         // A repeated message is not filtered out; each one raises its own signal and its own
         // alert, while the stored place stays 4.
         EXPECT_EQ(s.places, (std::vector<int>{4, 4}));
         EXPECT_EQ(s.match.alerts, (std::vector<std::string>{"ui.royale.eliminated", "ui.royale.eliminated"}));
         EXPECT_EQ(s.match.texts[0], "Eliminated — place #4");
         EXPECT_EQ(s.manager.placement(), 4);
         EXPECT_TRUE(s.manager.is_eliminated());
       }},
      {"an elimination shows in standings copied from a message only with the next ones", true,
       [](RoyaleSet& s) {
         // Standings that came in a message are handed back as they were copied, so the
         // elimination on the next line leaves seat 3 shown as alive. The later update of a
         // different seat refreshes the rows and brings in both changes.
         s.manager.on_buy_state(Dict{{"round", 2}, {"standings", four_seats()}});
         s.manager.on_eliminations(Dict{{"eliminated", Dict::array({Dict{{"side", 3}, {"placement", 4}}})}});
         EXPECT_TRUE(row_of(s.manager.get_standings(), 3)->at("is_alive").get<bool>());
         s.manager.on_seat_update(Dict{{"side", 2}, {"hero_hp", 9}});
       },
       [](RoyaleSet& s) {
         EXPECT_FALSE(row_of(s.manager.get_standings(), 3)->at("is_alive").get<bool>());
         EXPECT_EQ(row_of(s.manager.get_standings(), 2)->at("hp"), 9);
         EXPECT_EQ(s.manager.get_living_count(), 3);
       }},
      {"a seat update creates a seat it did not hold and ignores one without a seat", true,
       [](RoyaleSet& s) {
         s.manager.on_seat_update(Dict{{"name", "Nobody"}});
         s.manager.on_seat_update(Dict{{"side", 7}, {"name", "Eve"}, {"hero_hp", 5}});
       },
       [](RoyaleSet& s) {
         // Four seats and the new one. Side numbers need not be consecutive: side 7 is simply the
         // fifth seat held.
         EXPECT_EQ(s.manager.seat_count(), 5u);
         EXPECT_EQ(row_of(s.manager.get_standings(), 7)->at("name"), "Eve");
         // One signal for two messages: the update without a side is silent.
         EXPECT_EQ(s.sig("standings_changed"), 1);
       }},
      {"a combat start takes the seat and the focus of its pair", true,
       [](RoyaleSet& s) {
         s.manager.on_combat_start(Dict{{"match_side", 2}});  // no fight id: ignored
         // The player moves from seat 0 to seat 2, and since f2 pairs seats 2 and 3 the opponent
         // becomes 3.
         s.manager.on_combat_start(Dict{{"fight_id", "f2"}, {"match_side", 2}});
       },
       [](RoyaleSet& s) {
         EXPECT_EQ(s.manager.my_side(), 2);
         EXPECT_EQ(s.manager.current_opponent_side(), 3);
       }},
      {"a fight log stores records with an id, and says so even when none", true,
       [](RoyaleSet& s) {
         s.manager.on_fight_log(Dict{{"fight", Dict::object()}});
         s.manager.on_fight_log(Dict{{"fights", Dict::array({Dict{{"fight_id", "f1"}, {"seed", "5"}}, Dict{{"seed", "6"}}})}});
       },
       [](RoyaleSet& s) {
         // Of the three entries sent, the empty one and the one with just a seed have no fight id
         // and are not stored.
         EXPECT_EQ(s.manager.fight_records().size(), 1u);
         EXPECT_EQ(s.sig("fight_log_ready"), 1);
         // Both messages raise pairs_changed, including the first, which stored nothing;
         // fight_log_ready came once.
         EXPECT_EQ(s.sig("pairs_changed"), 2);
       }},
      {"a bot fight job goes to the worker even while inactive", false,
       [](RoyaleSet& s) { s.manager.on_bot_fight_job(job("j", 1)); },
       [](RoyaleSet& s) { EXPECT_EQ(s.manager.worker().running(), 1u); }},
      {"a duel's match over changes nothing", true,
       [](RoyaleSet& s) { s.manager.on_match_over(Dict{{"mode", "online_1v1"}, {"placement", 1}}); },
       [](RoyaleSet& s) {
         // Although a royale is being followed, the mode in the message decides, and neither the
         // payload nor the placement is taken over.
         EXPECT_TRUE(s.manager.match_over_payload().empty());
         EXPECT_EQ(s.sig("match_finished"), 0);
       }},
      {"a royale's match over is taken while inactive", false,
       [](RoyaleSet& s) { s.manager.on_match_over(Dict{{"mode", "online_royale"}, {"placement", 2}}); },
       [](RoyaleSet& s) {
         // Here the mode names a royale, and that is enough without a match start before it.
         EXPECT_EQ(s.manager.match_over_payload()["placement"], 2);
         EXPECT_EQ(s.manager.placement(), 2);
         EXPECT_EQ(s.sig("match_finished"), 1);
       }},
      {"a match over without a mode is taken only while active", false,
       [](RoyaleSet& s) { s.manager.on_match_over(Dict{{"placements", Dict{{"0", 1}}}}); },
       [](RoyaleSet& s) { EXPECT_EQ(s.sig("match_finished"), 0); }},
      {"a match over's places go to the seats and clear the worker", true,
       [](RoyaleSet& s) {
         // j1 takes the worker and j2 waits in the queue, so the end of the match meets one job of
         // each kind.
         s.manager.on_bot_fight_job(job("j1", 2));
         s.manager.on_bot_fight_job(job("j2", 2));
         // Places are keyed by the side written as text. "x" is no number and "9" is no seat of
         // this match, so the checks below concern seats 0 and 1.
         s.manager.on_match_over(Dict{{"placements", Dict{{"0", 2}, {"1", 1}, {"x", 3}, {"9", 4}}}});
       },
       [](RoyaleSet& s) {
         EXPECT_EQ(s.manager.worker().queued(), 0u);
         // The own seat finished second and its row shows it as fallen, yet is_eliminated() stays
         // false: a place from the match's end is not counted as an elimination, unlike one from
         // on_eliminations or a resume.
         EXPECT_FALSE(s.manager.is_eliminated());
         EXPECT_EQ(s.sig("match_finished"), 1);
         const std::vector<Dict> rows = s.manager.get_standings();
         EXPECT_TRUE(row_of(rows, 1)->at("is_alive").get<bool>());
         EXPECT_FALSE(row_of(rows, 0)->at("is_alive").get<bool>());
         EXPECT_EQ(row_of(rows, 0)->at("placement"), 2);
         // Lets the held task end and runs a frame, so that a result would have had its chance to
         // reach the outbox.
         s.pool.finish(0);
         s.frames.step();
         EXPECT_TRUE(s.outbox.results.empty());  // begun before the end: not answered
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new set, so no state, signal count or alert carries over to the next.
    RoyaleSet s;
    if (c.started) start_royale(s);
    c.send(s);
    c.check(s);
  }
}

// Side 1 is the player and has no name, Cy is fallen with the most hit points, and Di has a
// maximum above her current value. The number 5 and the entry without a side are no seats, which
// leaves four rows.
TEST(OnlineRoyaleManager, StandingRowsMarkTheSelfTheFocusAndSortLivingByHitPoints) {
  RoyaleSet s;
  s.manager.on_match_started(Dict{{"mode", "online_royale"},
                                  {"side", 1},
                                  {"seats", Dict::array({seat_rec(0, "Ann", 12), Dict{{"side", 1}, {"hero_hp", 30}},
                                                         seat_rec(2, "Cy", 40, Dict{{"alive", false}}),
                                                         seat_rec(3, "Di", 20, Dict{{"hero_max_hp", 40}}), 5,
                                                         Dict{{"name", "no seat"}}})}});
  s.manager.on_buy_state(Dict{{"pairs", Dict::array({pair("f", 1, 3, true)})},
                              {"opponent", Dict{{"side", 3}, {"is_ghost", true}, {"ghost_source", 0}}}});
  const std::vector<Dict> rows = s.manager.get_standings();
  ASSERT_EQ(rows.size(), 4u);
  std::vector<int> order;
  for (const Dict& r : rows) order.push_back(r["side"].get<int>());
  // Sides 1, 3 and 0 live with 30, 20 and 12 hit points. Side 2 has 40 but has fallen, so being
  // alive is compared before hit points.
  EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2}));  // living by hp, then the fallen
  const Dict& self = rows[0];
  EXPECT_EQ(self["id"], "seat_1");
  EXPECT_EQ(self["name"], "Seat 1");
  EXPECT_TRUE(self["is_self"].get<bool>());
  EXPECT_FALSE(self["is_focus"].get<bool>());
  EXPECT_EQ(self["max_hp"], 30);
  EXPECT_EQ(self["tavern_tier"], 1);
  // The message says nothing about creatures, and -1 keeps that apart from an empty board's 0.
  EXPECT_EQ(self["creatures"], -1);
  EXPECT_TRUE(self["placement"].is_null());
  const Dict& source = *row_of(rows, 0);
  EXPECT_TRUE(source["is_focus"].get<bool>());
  EXPECT_TRUE(source["is_ghost"].get<bool>());
  EXPECT_EQ(source["ghost_label"], "Copy: Ann");
  EXPECT_FALSE(row_of(rows, 3)->at("is_focus").get<bool>());
  EXPECT_EQ(row_of(rows, 3)->at("max_hp"), 40);
  // The four rows without the player's own; the fallen Cy is still part of the roster.
  EXPECT_EQ(s.manager.get_opponent_roster().size(), 3u);
  EXPECT_EQ(s.manager.get_opponent_display_name(), "Copy: Ann");
  EXPECT_FALSE(s.manager.has_won());
}

TEST(OnlineRoyaleManager, FightRowsArePendingPerPairUntilSummarisedAndAFullRecordReplacesItsSummary) {
  RoyaleSet s;
  start_royale(s);
  // Replaces the two pairs of start_royale, so f2 is gone and the ghost pair g takes its place.
  s.manager.on_buy_state(Dict{{"round", 2}, {"pairs", Dict::array({pair("f1", 0, 1), pair("g", 2, 3, true)})}});
  std::vector<Dict> rows = s.manager.get_fights_for_round();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0]["pending"].get<bool>());
  EXPECT_EQ(rows[0]["a_name"], "Ann");
  EXPECT_EQ(rows[0]["b_name"], "Bob");
  EXPECT_TRUE(rows[0]["is_focus"].get<bool>());
  // No source was given for this ghost, so the label falls back to the name on seat_b while
  // ghost_source stays null.
  EXPECT_EQ(rows[1]["b_name"], "Copy: Di");
  EXPECT_TRUE(rows[1]["ghost_source"].is_null());
  EXPECT_FALSE(rows[1]["is_focus"].get<bool>());
  EXPECT_TRUE(s.manager.get_fights_for_round(0).empty());  // a past round has only summaries

  s.manager.on_round_results(Dict{{"round", 1},  // counted from 0: the buy state's round 2
                                  {"fights", Dict::array({Dict{{"fight_id", "f1"}, {"seat_a", 0}, {"seat_b", 1}},
                                                          Dict{{"fight_id", "x"}, {"seat_a_index", 9}}})}});
  // The record claims to be pending, which the check further down shows is not believed: a fight
  // with a stored record is given as finished.
  s.manager.on_fight_log(Dict{{"fight", Dict{{"fight_id", "f1"}, {"seed", "77"}, {"seat_a_index", 0},
                                             {"seat_b_index", 1}, {"pending", true}}}});
  rows = s.manager.get_fights_for_round(1);
  // The rows are f1, where the record took its summary's place, then the summary x, then the pair
  // g that has no summary.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["seed"], "77");  // the full record, one row
  EXPECT_FALSE(rows[0]["pending"].get<bool>());
  // A seat that is not held is named by its index plus one: index 9 gives "#10", and a missing
  // seat, held as -1, gives "#0".
  EXPECT_EQ(rows[1]["a_name"], "#10");
  EXPECT_EQ(rows[1]["seat_b_index"], -1);
  EXPECT_EQ(rows[1]["b_name"], "#0");
  EXPECT_TRUE(rows[2]["pending"].get<bool>());  // the ghost pair, not yet summarised
  EXPECT_EQ(s.manager.get_fights_for_round(0).size(), 0u);
}

namespace {

// A fight log message with one finished record. The default fingerprint is the one most tests pass
// to finish(), so the comparison agrees unless a test chooses another.
Dict playable(const std::string& id, const std::string& fingerprint = "fp") {
  return Dict{{"fight", Dict{{"fight_id", id}, {"seed", "12"}, {"seat_a_index", 0}, {"seat_b_index", 1},
                             {"event_fingerprint", fingerprint}, {"pending", false}}}};
}

}  // namespace

TEST(OnlineRoyaleManager, AWatchOutsideTheBuyPhaseIsRefusedUnlessThePlayerIsOut) {
  RoyaleSet s;
  start_royale(s);
  s.manager.on_fight_log(playable("f1"));
  s.match.buy = false;
  std::vector<bool> answers;
  s.manager.watch_fight("f1", 0, [&](bool ok) { answers.push_back(ok); });
  // The refusal is answered within the call, without a frame having run.
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(s.match.alerts, std::vector<std::string>{"ui.royale.watch_buy_only"});
  EXPECT_TRUE(s.viewer.watched.empty());

  // Being eliminated lifts the restriction: match.buy is still false, yet the next watch reaches
  // the viewer.
  s.manager.on_eliminations(Dict{{"eliminated", Dict::array({Dict{{"side", 0}, {"placement", 4}}})}});
  s.manager.watch_fight("f1", 1, [&](bool ok) { answers.push_back(ok); });
  ASSERT_EQ(s.viewer.watched.size(), 1u);
  EXPECT_EQ(s.viewer.sides, std::vector<int>{1});
  EXPECT_TRUE(s.manager.watching());
  // Refused with false at once, before the running fight ends. That is why the answers read false,
  // false, true, and the viewer is not given a second record.
  s.manager.watch_fight("f1", 0, [&](bool ok) { answers.push_back(ok); });  // already watching
  s.viewer.finish("fp");
  EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(s.manager.watching());
  EXPECT_EQ(s.sig("fight_watch_started"), 1);
  EXPECT_EQ(s.sig("fight_watch_ended"), 1);
  // A fight that re-simulates to its own fingerprint raises no warning.
  EXPECT_EQ(std::count(s.match.alerts.begin(), s.match.alerts.end(), "ui.royale.fight_differs"), 0);
}

TEST(OnlineRoyaleManager, AMissingRecordIsAskedForAndPolledForThreeSecondsThenNotReady) {
  RoyaleSet s;
  start_royale(s);
  std::vector<bool> answers;
  s.manager.watch_fight("f1", 0, [&](bool ok) { answers.push_back(ok); });
  EXPECT_EQ(s.outbox.log_requests, std::vector<std::string>{"f1"});
  // Together the two waits make 3.1 seconds: the first stops just short of the three-second limit
  // and the second goes just past it.
  s.wait(2.9);
  EXPECT_TRUE(answers.empty());
  s.wait(0.2);
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(s.match.alerts, std::vector<std::string>{"ui.royale.fight_not_ready"});

  // It comes late: the next watch finds it at once.
  s.manager.on_fight_log(playable("f1"));
  s.manager.watch_fight("f1", 0, [&](bool ok) { answers.push_back(ok); });
  EXPECT_EQ(s.viewer.watched.size(), 1u);
  // Still the one request from the first watch, since a record already stored is not asked for
  // again.
  EXPECT_EQ(s.outbox.log_requests.size(), 1u);
}

TEST(OnlineRoyaleManager, ARecordArrivingDuringTheWaitIsPlayedAtTheNextPoll) {
  RoyaleSet s;
  start_royale(s);
  s.manager.watch_fight("f1", 0);
  s.wait(0.5);
  s.manager.on_fight_log(playable("f1"));
  // The arrival alone does not start the fight; the waiting watch picks the record up at its next
  // poll, within the 0.05 seconds that follow.
  EXPECT_TRUE(s.viewer.watched.empty());
  s.wait(0.05);
  EXPECT_EQ(s.viewer.watched.size(), 1u);
  EXPECT_TRUE(s.match.alerts.empty());
}

TEST(OnlineRoyaleManager, ASecondWatchMakesAWaitingFirstGiveUpSilently) {
  RoyaleSet s;
  start_royale(s);
  std::vector<std::string> answers;
  s.manager.watch_fight("f1", 0, [&](bool ok) { answers.push_back(std::string("first:") + (ok ? "yes" : "no")); });
  s.wait(0.2);
  s.manager.on_fight_log(playable("f2"));
  s.manager.watch_fight("f2", 0, [&](bool ok) { answers.push_back(std::string("second:") + (ok ? "yes" : "no")); });
  // Gives the first watch's poll time to notice that it has been replaced; it then answers no
  // without an alert.
  s.wait(0.1);
  EXPECT_EQ(answers, std::vector<std::string>{"first:no"});
  ASSERT_EQ(s.viewer.watched.size(), 1u);
  EXPECT_EQ(s.viewer.watched[0]["fight_id"], "f2");
  s.viewer.finish("fp");
  // Goes past the first watch's three-second limit, so a wait left running would show here as a
  // further answer or a "not ready" alert.
  s.wait(3.5);
  EXPECT_EQ(answers, (std::vector<std::string>{"first:no", "second:yes"}));
  EXPECT_TRUE(s.match.alerts.empty());
}

TEST(OnlineRoyaleManager, AReSimulationWithAnotherFingerprintIsReportedNotPassedOff) {
  RoyaleSet s;
  start_royale(s);
  s.manager.on_fight_log(playable("f1", "recorded"));
  s.manager.watch_fight("f1", 0);
  s.viewer.finish("something else");
  // The fight has been shown by then, so the mismatch is told as an alert, and the watch still
  // ends normally.
  EXPECT_EQ(s.match.alerts, std::vector<std::string>{"ui.royale.fight_differs"});
  EXPECT_FALSE(s.manager.watching());
}

TEST(OnlineRoyaleManager, StoppingOrClearingEndsAPlayingWatchWithoutItTouchingTheStateLater) {
  RoyaleSet s;
  start_royale(s);
  s.manager.on_fight_log(playable("f1"));
  std::vector<bool> answers;
  s.manager.watch_fight("f1", 0, [&](bool ok) { answers.push_back(ok); });
  s.manager.stop_watching();
  EXPECT_EQ(s.viewer.stops, 1);
  EXPECT_FALSE(s.manager.watching());
  // Cleared after the stop, so the counts below show just what the late finish() causes.
  s.signals.clear();
  // The viewer still holds the callback, so this reports a played fight for a watch already
  // stopped. The caller must end up with exactly one answer, false.
  s.viewer.finish("fp");
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(s.sig("fight_watch_ended"), 0);
  EXPECT_EQ(s.sig("standings_changed"), 0);

  // Clearing also forgets the seats, the own side and the fights, so the watch below is refused at
  // once, although f1 was playable before.
  s.manager.clear();
  EXPECT_FALSE(s.manager.is_active());
  EXPECT_EQ(s.manager.seat_count(), 0u);
  EXPECT_EQ(s.manager.my_side(), -1);
  EXPECT_TRUE(s.manager.get_fights_for_round().empty());
  std::vector<bool> after;
  s.manager.watch_fight("f1", 0, [&](bool ok) { after.push_back(ok); });
  EXPECT_EQ(after, std::vector<bool>{false});  // nothing is followed any more
}
