// The match recorder and the local history: an offline duel played headless
// (lifecycle, shop, combat driver on plain boards, duel bot) is saved and
// read back; online messages are recorded as they arrive; the index keeps
// the newest fifty. Time runs on the manual clock and the frame clock.
#include <QCoreApplication>
#include <filesystem>

#include "../match/local_duel_fixture.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "model/combat/combat_catalog.h"
#include "model/match/match_model.h"
#include "model/replay/replay_format.h"
#include "model/replay/replay_player.h"
#include "services/match/shop_controller.h"
#include "services/replay/local_history.h"

namespace {

// The pointer is read each time watch_only is asked, so a test can switch watching on after the
// history is built; null means not watching. The text link returns its key with "T:" in front.
LocalHistoryLinks test_links(bool* watching = nullptr) {
  LocalHistoryLinks l;
  l.display_name = [] { return std::string("Ada"); };
  l.content_version = [] { return std::string("cv-test"); };
  l.balance_label = [] { return std::string("b1"); };
  l.watch_only = [watching] { return watching && *watching; };
  l.text = [](const std::string& key, const std::string&) { return "T:" + key; };
  return l;
}

Dict read_doc(const std::string& bytes) {
  const ReplayReadResult r = ReplayFormat::read(bytes, false);
  // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
  // value; a failed read still returns its document.
  EXPECT_TRUE(r.ok) << r.error;
  return r.document;
}

// The timeline's types, of one seat's entries (-1: every entry).
std::vector<std::string> types_of(const Dict& doc, int seat = -1) {
  std::vector<std::string> out;
  // An entry without a seat reads as -1, so asking for seat 0 or 1 leaves it out.
  for (const Dict& e : doc["timeline"])
    if (seat < 0 || dict_int(e, "seat", -1) == seat) out.push_back(e["type"].get<std::string>());
  return out;
}

// Adds a LocalHistory to the local duel, fed by the match objects themselves: a test plays rounds
// with play() or play_buy_phase() and then reads what the recorder saved.
class RecordedDuelTest : public gm_test::LocalDuelFixture {
 protected:
  void SetUp() override {
    LocalDuelFixture::SetUp();
    // The user data path is pointed at the temporary folder before the recorder is built, so the
    // saves land there.
    Paths::set_user_data(dir.path().toStdString());
    recorder = std::make_unique<LocalHistory>(&frames, LocalHistory::DIR, test_links());
    recorder->set_match(gm.get(), player.get(), hero_manager.get());
    recorder->set_combat_driver(driver.get());
    gm->set_history(recorder.get());
  }

  void TearDown() override {
    // gm was handed a plain pointer to the recorder, so it goes first. The recorder in turn goes
    // before the base tear-down, because it was linked to the fixture's player, hero manager and
    // driver.
    gm.reset();
    recorder.reset();
    LocalDuelFixture::TearDown();
  }

  // Buys the first visible racial offer the player can pay for, then ends the phase. With nothing
  // affordable it ends the phase without a purchase.
  void play_buy_phase() {
    step();
    const ShopRow& row = shop->rows().row(ShopRowKind::RACIAL);
    for (int s = 0; s < row.max_slots(); ++s) {
      const ShopOffer* o = row.offer_at(s);
      if (o && o->card && !o->hidden && ShopRules::can_afford(o->card.get(), player->gold(), player->current_hp())) {
        shop->buy_card(ShopRowKind::RACIAL, s);
        // One purchase per phase: the row may change under the loop once a card is bought.
        break;
      }
    }
    step(40);  // the purchase lands and the poll sees it
    gm->force_end_buy_phase();
  }

  int buy_phases_seen() const {
    // Counted from the fixture's phase list, not from the recorder, so it can check the recorder's
    // round number independently.
    return static_cast<int>(std::count(phases.begin(), phases.end(), phase_value(MatchPhase::BUY)));
  }

  MatchConfig config(bool heroes = true) {
    MatchConfig c = duel_config("easy");
    // Empty hero ids leave the choice open, which puts the hero draft ahead of the first buy
    // phase.
    if (!heroes) c.player_hero = c.enemy_hero = "";
    return c;
  }

  // Plays rounds until the match ends or max_rounds buy phases were played.
  void play(int max_rounds) {
    gm->start_game(config());
    // A match that is not in its buy phase goes straight to the fight, so max_rounds counts loop
    // turns and bounds a duel that would not end.
    for (int round = 0; round < max_rounds && gm->match_active(); ++round) {
      if (gm->current_phase() == MatchPhase::BUY) play_buy_phase();
      play_fight();
    }
    // Delivers queued Qt events, so work posted at the end of the match is done before a test
    // reads the entries.
    QCoreApplication::processEvents();
  }

  std::unique_ptr<LocalHistory> recorder;
};

TEST_F(RecordedDuelTest, RecordedDuelLoadsPlaysAndRerunsToTheSameFingerprint) {
  LogCapture quiet;
  play(200);
  ASSERT_FALSE(gm->match_active());
  const MatchModel* live = gm->match_model();
  ASSERT_NE(live, nullptr);

  const int buy_phases = buy_phases_seen();
  ASSERT_GT(buy_phases, 1);
  const std::vector<Dict> entries = recorder->entries();
  ASSERT_EQ(entries.size(), 1u);
  const Dict& entry = entries[0];
  EXPECT_EQ(dict_int(entry, "rounds"), buy_phases);
  EXPECT_EQ(dict_str(entry, "result"), results.at(0) ? "win" : "loss");
  EXPECT_EQ(dict_str(entry, "mode"), "offline_1v1");
  EXPECT_EQ(dict_str(entry, "id").rfind("local-", 0), 0u);
  ASSERT_EQ(entry["boards"].size(), 2u);
  EXPECT_EQ(entry["boards"][0]["seat"], 0);
  EXPECT_EQ(entry["boards"][1]["is_bot"], true);

  const std::string bytes = recorder->load_bytes(dict_str(entry, "id"));
  const Dict doc = read_doc(bytes);
  EXPECT_EQ(doc["match"]["end_reason"], "hero_dead");
  EXPECT_EQ(doc["match"]["content_version"], "cv-test");
  EXPECT_EQ(doc["players"][0]["hero_id"], live->seat(0).hero.hero_id);
  const std::vector<std::string> types = types_of(doc, 0);
  EXPECT_EQ(types.front(), "online_match_started");
  EXPECT_EQ(types.back(), "match_over");
  EXPECT_EQ(std::count(types.begin(), types.end(), "hero_accepted"), 1);
  EXPECT_GT(std::count(types.begin(), types.end(), "buy_update"), 0) << "the purchases were polled";
  // The opponent's seat is recorded beside it: its own start, hero, taverns and fights.
  const std::vector<std::string> other = types_of(doc, 1);
  ASSERT_FALSE(other.empty()) << "the opponent's side shows nothing";
  EXPECT_EQ(other.front(), "online_match_started");
  EXPECT_EQ(other.back(), "match_over");
  // The opponent's counts are compared with seat 0's rather than with fixed numbers, as the length
  // of the duel is not known ahead.
  EXPECT_EQ(std::count(other.begin(), other.end(), "buy_state"), std::count(types.begin(), types.end(), "buy_state"));
  EXPECT_EQ(std::count(other.begin(), other.end(), "combat_start"), std::count(types.begin(), types.end(), "combat_start"));
  for (const Dict& e : doc["timeline"]) {
    if (dict_int(e, "seat", -1) != 1) continue;
    if (e["type"] == "buy_state") {
      EXPECT_EQ(e["payload"]["state"]["hero_id"], live->seat(1).hero.hero_id);
    } else if (e["type"] == "combat_start") {
      EXPECT_EQ(e["payload"]["side"], 1);
    } else if (e["type"] == "match_over") {
      // results holds seat 0's outcome, so seat 1's must be its opposite.
      EXPECT_EQ(dict_bool(e["payload"], "you_won", true), !results.at(0));
    }
  }

  // Played back, the rounds and their keyframes are all there.
  ReplayPlayer p("cv-test");
  ASSERT_TRUE(p.load_bytes(bytes));
  ASSERT_EQ(static_cast<int>(p.rounds().size()), buy_phases);
  // Rounds are numbered from 1; an empty result would mean a round whose buy phase or fight cannot
  // be reached by seeking.
  for (int r = 1; r <= buy_phases; ++r) {
    EXPECT_FALSE(p.seek_round(r, ReplayPlayer::PHASE_BUY).empty()) << r;
    EXPECT_FALSE(p.seek_round(r, ReplayPlayer::PHASE_COMBAT).empty()) << r;
  }
  EXPECT_EQ(p.keyframes().back().phase, "over");
  ReplayPlayer opponent("cv-test");
  ASSERT_TRUE(opponent.load_bytes(bytes));
  opponent.set_seat(1);
  EXPECT_EQ(static_cast<int>(opponent.rounds().size()), buy_phases) << "the opponent's side plays every round";

  // The model's log in the file reruns to the state the match ended in.
  const Dict& log = doc["match_log"];
  EXPECT_EQ(log["fingerprint"], live->state_fingerprint());
  // The rerun starts from the same setup and catalogs but with a default resolver in place of the
  // live one, so the state has to come out of the logged commands.
  MatchModel rerun(live->setup(), live->catalogs(), FightResolver{});
  for (const Dict& c : log["commands"]) {
    const std::optional<Command> command = Command::from_dict(c);
    ASSERT_TRUE(command.has_value());
    ASSERT_TRUE(rerun.replay(*command).ok());
  }
  EXPECT_EQ(rerun.state_fingerprint(), live->state_fingerprint());
  // Beyond the final state, the log that the rerun writes itself has to hash to the value stored
  // in the file.
  EXPECT_EQ(rerun.log_sha256(), log["log_sha256"]);
}

TEST_F(RecordedDuelTest, LeftInRoundThreeIsSavedAsLeftWithoutMatchOver) {
  LogCapture quiet;
  play(2);
  ASSERT_TRUE(gm->match_active());
  play_buy_phase();  // the third buy phase
  ASSERT_EQ(buy_phases_seen(), 3);
  // The signal is sent while the match is still active, which is how leaving looks to the
  // recorder: an end with no winner.
  Q_EMIT bus->match_ended();
  const std::vector<Dict> entries = recorder->entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(dict_str(entries[0], "result"), "left");
  // Two full rounds plus a third buy phase give 3: a round counts from its buy phase, whether or
  // not its fight took place.
  EXPECT_EQ(dict_int(entries[0], "rounds"), 3);
  const Dict doc = read_doc(recorder->load_bytes(dict_str(entries[0], "id")));
  const std::vector<std::string> types = types_of(doc, 0);
  EXPECT_EQ(std::count(types.begin(), types.end(), "match_over"), 0);
  EXPECT_EQ(std::count(types.begin(), types.end(), "buy_state"), 3);
  EXPECT_EQ(doc["match"]["end_reason"], "left");
}

TEST_F(RecordedDuelTest, LeftBeforeTheFirstBuyPhaseLeavesNothing) {
  LogCapture quiet;
  gm->start_game(config(false));  // the hero draft comes first
  ASSERT_NE(gm->current_phase(), MatchPhase::BUY);
  // Confirms that a recording was running, so the empty history afterwards means it was thrown
  // away.
  EXPECT_TRUE(recorder->recording());
  Q_EMIT bus->match_ended();
  EXPECT_FALSE(recorder->recording());
  EXPECT_TRUE(recorder->entries().empty());
  EXPECT_FALSE(std::filesystem::exists(recorder->folder_path()) &&
               !std::filesystem::is_empty(recorder->folder_path()));
}

// Feeds the recorder server messages directly, without a match or a client; entries() and the
// files in a temporary user data folder show the result.
class OnlineHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Paths::set_user_data(dir.path().toStdString());
    frames.set_wall_clock(&clock);
  }

  // A whole online duel: its start, one buy phase and its end.
  void online_match(const std::string& room, bool won = true) {
    history.online_message("online_match_started",
                           {{"room_id", room}, {"side", 1}, {"opponent_name", "Eve"}, {"resume_token", "secret"},
                            {"faction", "orcs"}});
    history.online_message("buy_state", {{"round", 1}, {"state", {{"gold", 3}, {"auth", {{"token", "t"}}}}}});
    history.online_message("match_over", {{"you_won", won}, {"reason", "hero_dead"}, {"user_id", 9}});
  }

  QTemporaryDir dir;
  ManualClock clock{10.0};
  FrameClock frames;
  bool watching = false;
  // Declared last, because its initializer takes the addresses of frames and watching, and so that
  // it is destroyed before them.
  LocalHistory history{&frames, LocalHistory::DIR, test_links(&watching)};
};

TEST_F(OnlineHistoryTest, OnlineMessagesAreRecordedWithoutSecrets) {
  history.online_message("online_match_started", {{"room_id", "room:7/a"}, {"side", 0}, {"resume_token", "s"}});
  history.online_message("pong", Dict::object());
  history.online_message("welcome", Dict::object());
  history.online_message("bot_says", {{"text", "hi"}, {"deep", Dict::array({{{"access_token", "a"}}})}});
  history.online_message("buy_state", {{"round", 2}, {"state", {{"user_id", 5}}}});
  // Ends the match as match_over does: placement 2 becomes a loss, and the timeline below holds
  // this message under the type "match_over".
  history.online_message("royale_result", {{"placement", 2}, {"reason", "done"}, {"token", "x"}});
  history.online_message("match_over", {{"you_won", true}});  // the same match: already saved
  const std::vector<Dict> entries = history.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(dict_str(entries[0], "result"), "loss");
  EXPECT_EQ(dict_int(entries[0], "placement"), 2);
  EXPECT_EQ(dict_str(entries[0], "end_reason"), "done");
  // The number comes from the buy_state's round field, not from counting: one buy phase was sent,
  // with round 2.
  EXPECT_EQ(dict_int(entries[0], "rounds"), 2);
  // The id's slash and colon are underscores in the file name.
  EXPECT_TRUE(FileIO::exists(history.folder_path() + "room_7_a.qreplay"));
  const std::string bytes = history.load_bytes("room:7/a");
  const Dict doc = read_doc(bytes);
  EXPECT_EQ(types_of(doc), (std::vector<std::string>{"online_match_started", "bot_says", "buy_state", "match_over"}));
  const std::string text = doc["timeline"].dump();
  // Searching the dumped text for the quoted key finds it at any depth, such as inside "state" or
  // the array under "deep".
  for (const std::string& key : ReplayFormat::secret_keys()) EXPECT_EQ(text.find('"' + key + '"'), std::string::npos) << key;
}

TEST_F(OnlineHistoryTest, NothingIsRecordedWhileWatching) {
  watching = true;
  online_match("watched");
  EXPECT_FALSE(history.recording());
  EXPECT_TRUE(history.entries().empty());
  EXPECT_EQ(history.match_started(false), "");
}

TEST_F(OnlineHistoryTest, TheFiftyFirstSaveDropsTheOldestEntryAndItsFile) {
  // Fills the history to its limit with m0 to m49; the list runs newest first, so m50 at the front
  // pushes m0 off the back.
  for (int i = 0; i < LocalHistory::MAX_ENTRIES; ++i) online_match("m" + std::to_string(i));
  ASSERT_EQ(history.entries().size(), 50u);
  // The file is seen to exist first, so its absence later is down to the save of m50.
  ASSERT_TRUE(FileIO::exists(history.replay_path("m0")));
  online_match("m50");
  const std::vector<Dict> entries = history.entries();
  ASSERT_EQ(entries.size(), 50u);
  EXPECT_EQ(dict_str(entries.front(), "id"), "m50");
  EXPECT_EQ(dict_str(entries.back(), "id"), "m1");
  EXPECT_FALSE(FileIO::exists(history.replay_path("m0")));
  EXPECT_TRUE(FileIO::exists(history.replay_path("m1")));
}

// A damaged index is never written over: the next save keeps it whole beside
// it, goes on with the entries that still read, and says it kept a file.
TEST_F(OnlineHistoryTest, ADamagedIndexIsKeptAsideAndWhatReadsGoesOn) {
  for (const char* id : {"m1", "m2", "m3"}) online_match(id);
  const std::string index = history.folder_path() + "index.json";
  const std::string whole = FileIO::read(index).data;
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> ids;  // the index after one more match
  } cases[] = {
      {"cut by two bytes", whole.substr(0, whole.size() - 2), {"fresh", "m3", "m2", "m1"}},
      {"an object", "{\"not\": \"an array\"}", {"fresh"}},
      {"garbage", "\x01\x02 not json", {"fresh"}},
  };
  // The undamaged text lists m3, m2 and m1. Cut short it still yields all three, while the object
  // and the garbage yield none, so the new match stands alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Clears the copy set aside by the previous case, so the one read below belongs to this case.
    std::filesystem::remove(index + ".bad", ec);
    ASSERT_TRUE(FileIO::write_atomic(index, c.text));
    int told = 0;
    const QMetaObject::Connection heard = QObject::connect(&history, &LocalHistory::file_kept_aside, &history, [&told](const QString& name) {
      ++told;
      EXPECT_EQ(name.toStdString(), "history/index.json");
    });
    online_match("fresh");
    // told lives for one turn of the loop and the lambda holds a reference to it; left connected,
    // the next case would write to a dead variable.
    QObject::disconnect(heard);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(FileIO::read(index + ".bad").data, c.text);
    std::vector<std::string> ids;
    for (const Dict& e : history.entries()) ids.push_back(dict_str(e, "id"));
    EXPECT_EQ(ids, c.ids);
    // What the damaged file held and still reads stays, and its replays with it.
    for (const std::string& id : c.ids) EXPECT_TRUE(FileIO::exists(history.replay_path(id))) << id;
  }
}

TEST_F(OnlineHistoryTest, CurrentBytesDuringARecordingHoldTheTimelineSoFar) {
  history.online_message("online_match_started", {{"room_id", "r"}, {"side", 0}});
  history.online_message("buy_state", {{"round", 1}});
  const Dict doc = read_doc(history.current_bytes());
  EXPECT_EQ(doc["timeline"].size(), 2u);
  // The round count is filled in when the match is saved, so it is still 0 here although round 1
  // has been announced.
  EXPECT_EQ(doc["match"]["rounds"], 0);
  EXPECT_FALSE(doc["match"].contains("ended_at"));
}

// An online royale seat knocked out while the royale plays on, and then left:
// saved as a loss with its place, its timeline ending in the recorder's own
// "match_over"; a seat that only left is "left" with no place.
TEST_F(OnlineHistoryTest, AnOnlineRoyaleSeatKnockedOutAndLeavingIsSavedWithItsPlace) {
  bool out = false;
  // The last link gives place 7 in both runs, so the 0 saved for the seat that left shows that the
  // place is used for a knocked-out seat alone.
  history.set_royales(RoyaleHistoryLinks{nullptr, nullptr, [&out] { return out; }, [] { return 7; }});
  for (const bool knocked_out : {true, false}) {
    SCOPED_TRACE(knocked_out ? "knocked out" : "left");
    out = knocked_out;
    const std::string room = knocked_out ? "royale-out" : "royale-left";
    history.online_message("online_match_started",
                           {{"room_id", room}, {"side", 2}, {"mode", "online_royale"},
                            {"seats", Dict::array({Dict{{"side", 2}, {"name", "Ada"}}, Dict{{"side", 0}, {"name", "Bot 1"}}})}});
    history.online_message("buy_state", {{"round", 4}});
    history.abandon();
    const std::vector<Dict> entries = history.entries();
    ASSERT_FALSE(entries.empty());
    const Dict& e = entries.front();
    EXPECT_EQ(dict_str(e, "id"), room);
    EXPECT_EQ(dict_str(e, "result"), knocked_out ? "loss" : "left");
    EXPECT_EQ(dict_str(e, "end_reason"), knocked_out ? "eliminated" : "left");
    EXPECT_EQ(dict_int(e, "placement"), knocked_out ? 7 : 0);
    EXPECT_EQ(dict_int(e, "rounds"), 4);
    const Dict doc = read_doc(history.load_bytes(room));
    const Dict& last = doc["timeline"].back();
    if (knocked_out) {
      EXPECT_EQ(last["type"], "match_over");
      EXPECT_EQ(last["payload"]["reason"], "eliminated");
      EXPECT_EQ(last["payload"]["placement"], 7);
      EXPECT_EQ(last["payload"]["you_won"], false);
    } else {
      EXPECT_NE(last["type"], "match_over");
    }
  }
}

// The history's final board is the recorded match's own: asked for another
// match (a story battle the history does not record), it is none.
TEST_F(OnlineHistoryTest, TheFinalBoardIsOnlyTheRecordedMatchs) {
  history.online_message("online_match_started", {{"room_id", "duel-1"}, {"side", 0}});
  history.online_message("combat_start",
                         {{"side", 0},
                          {"initial_state", {{"units", Dict::array({Dict{{"side", 0}, {"card_id", "card_hum_militia"}, {"slot", 0}},
                                                                     Dict{{"side", 1}, {"card_id", "card_und_ghoul"}, {"slot", 0}}})}}}});
  // One unit from each side was sent and one is kept: the board holds a single side.
  ASSERT_EQ(history.final_board.size(), 1u);
  EXPECT_EQ(history.final_board_of("duel-1").size(), 1u);
  EXPECT_TRUE(history.final_board_of("local-story").empty());
  EXPECT_TRUE(history.final_board_of("").empty());
}

// The content path counts with or without its trailing slash, a "tests" folder elsewhere does not
// match, and an empty content path gives false.
TEST(LocalHistoryFolder, ToolRunsAreTheArgumentsUnderPackagedTestsOrTools) {
  EXPECT_TRUE(LocalHistory::is_tool_run({"quorval", "/pkg/content/tests/smoke.cfg"}, "/pkg/content"));
  EXPECT_TRUE(LocalHistory::is_tool_run({"/pkg/content/tools/x"}, "/pkg/content/"));
  EXPECT_FALSE(LocalHistory::is_tool_run({"quorval", "/home/me/tests/x"}, "/pkg/content"));
  EXPECT_FALSE(LocalHistory::is_tool_run({"quorval"}, ""));
}

}  // namespace
