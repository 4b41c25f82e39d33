// The tournaments page and its bracket against the development server on a
// free port, each player with its own server client and online client, on a
// manual clock: the text rules, the list and the detail, the countdown and the
// poll while on screen, entry with an account made on the way, the ready flow
// into the match start, taps on the bracket, live watching and game replays.
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "../../support/fixed_names.h"
#include "core/paths.h"
#include "core/random_source.h"
#include "dev_server.h"
#include "model/bots/match_content.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/match/rules/game_rules.h"
#include "model/replay/replay_format.h"
#include "screens/tournament/tournament_bracket.h"
#include "screens/tournament/tournaments_ui.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/services.h"
#include "services/online/account_gate.h"
#include "services/online/online_client.h"
#include "services/online/web_socket_connection.h"

namespace {

using Names = FixedNames;

// Stores what the page hands over and starts nothing, so a test can compare the exact arguments.
// The two calls with a result return true, as if playback or the live view had begun.
struct RecordingLaunch : TournamentLaunch {
  std::vector<Dict> games;
  std::vector<std::pair<std::string, std::string>> replays;  // bytes, tournament id
  std::vector<Dict> live;
  void start_game(const Dict& config) override { games.push_back(config); }
  bool play_tournament_replay(const std::string& bytes, const std::string& id) override {
    replays.emplace_back(bytes, id);
    return true;
  }
  bool watch_tournament_live(const Dict& payload, const Dict&) override {
    live.push_back(payload);
    return true;
  }
};

// Kept together because the server is given the addresses of both the catalogs and the rules, so
// both have to outlive it.
struct Content {
  MatchContent content;
  GameRules rules;
};

// Loaded once per process and shared by the tests, since the static outlives each fixture and its
// server. EXPECT is used because ASSERT needs a function that returns void; a failed load is
// reported in the first test that gets here.
const Content& match_content() {
  static std::unique_ptr<Content> c = [] {
    auto out = std::make_unique<Content>();
    std::string error;
    EXPECT_TRUE(out->content.load(QUORVAL_CONTENT, error)) << error;
    out->rules = GameRules::load_file(std::string(QUORVAL_CONTENT) + "/" + GameRules::RULES_PATH);
    return out;
  }();
  return *c;
}

// Two times run side by side. server_ms is the server's clock and manual is the clients'; each
// moves when a test moves it. Real time matters just in wait_for, which gives the sockets a chance
// to deliver. The players share the server, the databases and the frame clock, but have their own
// account, storage and page.
class TournamentsUITest : public ::testing::Test {
 protected:
  // The order of the members is part of the design. They are built from the top down, and api
  // takes dir, secrets and names, gate takes api, and online takes sockets, secrets, gate and
  // version. Moving a member up or down could pass on a reference to something not yet built. The
  // server must already be running, as its addresses are read here.
  struct Player {
    Player(TournamentsUITest& t, const QString& name)
        : names(name),
          api(t.server->base_url(), dir.filePath("account.cfg"), secrets, names, t.manual, t.frames),
          gate(api),
          online({sockets, t.manual, t.frames, secrets, gate, version, dir.path(), {"--online-server=" + t.server->ws_url().toStdString()}, {}, nullptr}) {
      // The links point into this Player and into the fixture, so a Player must stay where it was
      // built. The fixture holds players by unique_ptr, so its growing vector does not move them.
      TournamentsUI::Links links{api, online, *t.i18n, t.frames, random};
      links.launch = &launch;
      links.factions = &t.factions;
      links.heroes = &t.heroes;
      // Captures the name by value, because the constructor's parameter may be gone when the page
      // asks for it.
      links.display_name = [name] { return name; };
      page = std::make_unique<TournamentsUI>(std::move(links));
      page->resize(1280, 900);
    }
    bool sign_up() {
      // A marker that tells "no answer yet" from an empty token, which means the sign-up failed.
      // The wait ends when the marker is replaced; after that an empty token still makes the
      // result false.
      QString token = "<none>";
      api.ensure_account(names.name, false, [&](const QString& t) { token = t; });
      return TournamentsUITest::wait_for([&] { return token != "<none>"; }) && !token.isEmpty();
    }
    QTemporaryDir dir;
    MemorySecretStore secrets;
    Names names;
    ServerAPI api;
    ServerAccountGate gate;
    WebSocketFactory sockets;
    GameVersion version{"1.0.0"};
    OnlineClient online;
    // A fixed seed makes the random choices repeat from run to run.
    RandomSource random{7};
    RecordingLaunch launch;
    // Declared last so that it is destroyed first, while the clients and the launch object it is
    // linked to still exist.
    std::unique_ptr<TournamentsUI> page;
  };

  void SetUp() override {
    Paths::set_content(QUORVAL_CONTENT);
    I18nSetup setup = Services::packaged_i18n_setup();
    setup.settings_path = user.filePath("settings.cfg").toStdString();
    // A fixed locale and a settings file in a temporary folder keep the language of the machine
    // out of the results.
    setup.system_locale = SystemLocale{"en", "en_US"};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language("en", false);
    factions.set_texts(i18n.get());
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    heroes.set_factions(&factions);
    heroes.load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
    // The page's wall time comes from the manual clock, so the frames that wait_for steps through
    // do not use up a countdown or the ten seconds of a live view.
    frames.set_wall_clock(&manual);
    // wait_for is static, because Player uses it as well, so it reaches the frame clock through
    // this static pointer.
    stepping = &frames;
    DevServerOptions options;
    // The server reads the time from the fixture, so the phases of a tournament change when
    // server_advance moves it.
    options.clock = [this] { return server_ms; };
    options.sweep_interval_ms = 60'000;
    server = std::make_unique<DevServer>(options);
    server->set_match_content(&match_content().content.catalogs(), &match_content().rules);
    // Port 0 lets the system choose a free port, so tests running in parallel do not collide.
    ASSERT_TRUE(server->start(0, QString()));
  }
  // The players go first, while the server, the texts and the clocks they refer to are alive. The
  // static pointer is then cleared because it would outlive this fixture's frame clock.
  void TearDown() override {
    players.clear();
    stepping = nullptr;
  }

  // Waits on the sockets, stepping the frame clock (the online client sends on its frames).
  template <class F>
  static bool wait_for(F cond, int ms = 8000) {
    // Measures real time, 8 seconds by default; the manual clock stands still meanwhile. The
    // condition runs many times, so it must tolerate being repeated.
    QElapsedTimer spent;
    spent.start();
    while (!cond() && spent.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      if (stepping) stepping->step();
      QTest::qWait(2);
    }
    // Asked once more after the loop, so a condition that came true in the last pass still counts.
    return cond();
  }
  static inline FrameClock* stepping = nullptr;
  Player& player(const QString& name, bool sign_up = true) {
    // The reference returned below stays valid when more players are added, because the vector
    // stores pointers.
    players.push_back(std::make_unique<Player>(*this, name));
    if (sign_up) {
      EXPECT_TRUE(players.back()->sign_up());
    }
    return *players.back();
  }
  // starts_in is in seconds and counts from the server's present time; a negative value lies in
  // the past. A failed ASSERT in here leaves this helper but not the test that called it.
  void add(const QString& id, int starts_in, QJsonObject extra = {}) {
    QJsonObject seed{{"id", id}, {"number", 4}, {"name", "Spring Cup"}, {"starts_in_sec", starts_in}, {"checkin_minutes", 10}};
    // Runs after the defaults are set, so a key in extra replaces the default of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it) seed[it.key()] = it.value();
    QString error;
    ASSERT_TRUE(server->tournaments().add(seed, &error)) << error.toStdString();
  }
  // The server's clock, and the page's frame with the manual clock.
  void server_advance(qint64 ms) {
    // Moves the server alone. A page learns of the new phase from its next answer, which is why
    // the tests follow this call with page_advance(5.0), enough to make a poll due.
    server_ms += ms;
    server->tick_rooms();
  }
  void page_advance(double seconds) {
    // The clock moves first, so the frame that follows already sees the new time. The frame clock
    // is shared, so this moves the pages of all players.
    manual.advance(seconds);
    frames.step();
  }
  int log_count(const QString& line) const { return static_cast<int>(server->request_log().count(line)); }
  std::string t(const std::string& key, const Dict& values = Dict::object()) const { return i18n->t(key, values); }

  QTemporaryDir user;
  std::unique_ptr<I18nManager> i18n;
  FactionDatabase factions;
  HeroDatabase heroes;
  ManualClock manual{100.0};
  FrameClock frames;
  qint64 server_ms = 5'000'000;
  std::unique_ptr<DevServer> server;
  std::vector<std::unique_ptr<Player>> players;
};

// ---------------------------------------------------------------- the text rules

TEST_F(TournamentsUITest, CountdownTextsAndTimeReadingFollowTheirTables) {
  struct Left {
    int64_t sec;
    std::string text;
  };
  // The form changes at one hour and at one day: 3599 gives 59:59, 3600 gives 1:00:00, and 86400
  // switches to days. The longest case is 2 days, 3 hours, 5 minutes and 9 seconds; it reads 2
  // days and 3:05, with the seconds dropped. A time already past shows as 0:00.
  for (const Left& c : {Left{0, "0:00"}, Left{59, "0:59"}, Left{3599, "59:59"}, Left{3600, "1:00:00"},
                        Left{86399, "23:59:59"}, Left{86400, t("ui.tournament.days_left", Dict{{"days", 1}, {"hm", "0:00"}})},
                        Left{2 * 86400 + 3 * 3600 + 5 * 60 + 9, t("ui.tournament.days_left", Dict{{"days", 2}, {"hm", "3:05"}})},
                        Left{-5, "0:00"}})
    EXPECT_EQ(TournamentsUI::left_text(c.sec, *i18n).toStdString(), c.text) << c.sec;

  struct Iso {
    const char* text;
    double unix;
  };
  // Spaces around the text and fractions of a second make no difference, and the clock digits are
  // taken as they stand, so the first three cases give the same number. Empty, unreadable and
  // out-of-range texts give 0.
  for (const Iso& c : {Iso{"2030-01-02T03:04:05Z", 1893553445}, Iso{" 2030-01-02T03:04:05.250Z ", 1893553445},
                       Iso{"2030-01-02T03:04:05+02:00", 1893553445}, Iso{"", 0}, Iso{"soon", 0}, Iso{"2030-13-40T99:00:00", 0}})
    EXPECT_EQ(TournamentsUI::iso_to_unix(c.text), c.unix) << c.text;
  EXPECT_EQ(TournamentsUI::local_time("2030-01-02T03:04:05Z", 0).toStdString(), "02.01 03:04");
  // The second argument is an offset in minutes: 23:30 plus 90 minutes is 01:00 on the next day.
  EXPECT_EQ(TournamentsUI::local_time("2030-01-02T23:30:00Z", 90).toStdString(), "03.01 01:00");
  EXPECT_EQ(TournamentsUI::local_time("", 60).toStdString(), "—");

  // Rounds count from 1 here, so round 3 of 3 is the final. TournamentBracket::column_key counts
  // its columns from 0.
  EXPECT_EQ(TournamentsUI::round_name(3, 3, *i18n).toStdString(), t("ui.tournament.final"));
  EXPECT_EQ(TournamentsUI::round_name(2, 3, *i18n).toStdString(), t("ui.tournament.semifinal"));
  EXPECT_EQ(TournamentsUI::round_name(1, 3, *i18n).toStdString(), t("ui.tournament.round", Dict{{"n", 1}}));
  EXPECT_EQ(TournamentsUI::error_text("full", *i18n).toStdString(), t("ui.tournament.err.full"));
  // A code without a text of its own is put into the generic message instead of being lost.
  EXPECT_EQ(TournamentsUI::error_text("Odd server words", *i18n).toStdString(),
            t("ui.tournament.err.generic", Dict{{"code", "Odd server words"}}));
}

TEST_F(TournamentsUITest, ThePickKeyChangesPerTournamentMatchAndGame) {
  // The parts are the tournament, the match and a number that is 0 without a match and 1 after one
  // win to nil. The key therefore changes between the games of a series as well as between
  // matches.
  EXPECT_EQ(TournamentsUI::pick_sync_key("t1", Dict::object()).toStdString(), "t1||0");
  const Dict game2{{"match", Dict{{"id", "r1m1"}, {"my_wins", 1}, {"opponent_wins", 0}}}};
  EXPECT_EQ(TournamentsUI::pick_sync_key("t1", game2).toStdString(), "t1|r1m1|1");
}

TEST_F(TournamentsUITest, BracketGapsRoundCaptionsAndMatchLinesFollowTheirRules) {
  // Each gap is twice the one before plus 10: 8, 26, 62, 134. The boxes thus spread further apart
  // from round to round.
  EXPECT_EQ(std::vector<int>({TournamentBracket::round_gap(0), TournamentBracket::round_gap(1), TournamentBracket::round_gap(2),
                              TournamentBracket::round_gap(3)}),
            std::vector<int>({8, 26, 62, 134}));
  Dict values = Dict::object();
  // Columns count from 0, so column 3 of 4 is the last. The names of the final and semifinal take
  // no number, so the values may be null; for column 1 the round number 2 is written into them.
  EXPECT_EQ(TournamentBracket::column_key(3, 4, nullptr), "ui.tournament.final");
  EXPECT_EQ(TournamentBracket::column_key(2, 4, nullptr), "ui.tournament.semifinal");
  EXPECT_EQ(TournamentBracket::column_key(1, 4, &values), "ui.tournament.round");
  EXPECT_EQ(dict_int(values, "n"), 2);

  struct Line {
    Dict match;
    std::string a, b;
  };
  const std::string bye = t("ui.tournament.bye");
  // A null opponent in a finished match is a bye, while an empty one in a waiting match is still
  // to be decided. Win counts need a series: they appear once the match is open or somebody has a
  // win, and then on both sides, so one win for Bob also gives Ann a 0. A best of 1 shows just the
  // ready mark.
  for (const Line& c : {
           Line{Dict{{"a", "Ann"}, {"b", nullptr}, {"status", "done"}, {"best_of", 1}}, "Ann", bye},
           Line{Dict{{"a", "Ann"}, {"b", ""}, {"status", "waiting"}}, "Ann", "…"},
           Line{Dict{{"a", "Ann"}, {"b", "Bob"}, {"status", "waiting"}, {"best_of", 3}}, "Ann", "Bob"},
           Line{Dict{{"a", "Ann"}, {"b", "Bob"}, {"status", "waiting"}, {"best_of", 3}, {"wins_b", 1}}, "Ann  0", "Bob  1"},
           Line{Dict{{"a", "Ann"}, {"b", "Bob"}, {"status", "open"}, {"best_of", 3}, {"ready_a", true}}, "Ann  0 ✓", "Bob  0"},
           Line{Dict{{"a", "Ann"}, {"b", "Bob"}, {"status", "open"}, {"best_of", 1}, {"ready_b", true}}, "Ann", "Bob ✓"},
       }) {
    EXPECT_EQ(TournamentBracket::side_line(c.match, true, *i18n).toStdString(), c.a) << c.match.dump();
    EXPECT_EQ(TournamentBracket::side_line(c.match, false, *i18n).toStdString(), c.b) << c.match.dump();
  }
  const Dict playing{{"status", "playing"}};
  EXPECT_EQ(TournamentBracket::watch_line(playing, 0, *i18n).toStdString(), t("ui.tournament.watch_live_now"));
  EXPECT_EQ(TournamentBracket::watch_line(playing, 30, *i18n).toStdString(), t("ui.tournament.watch_live", Dict{{"sec", 30}}));
  const Dict walkover{{"status", "done"}, {"reason", "walkover"}, {"replay", true}};
  // The replay flag is set in this record, yet a walkover offers nothing to watch; the note line
  // gives the reason instead.
  EXPECT_EQ(TournamentBracket::watch_line(walkover, 0, *i18n).toStdString(), "");
  EXPECT_EQ(TournamentBracket::note_line(walkover, *i18n).toStdString(), t("ui.tournament.walkover"));
  EXPECT_EQ(TournamentBracket::watch_line(Dict{{"status", "done"}, {"replay", true}}, 0, *i18n).toStdString(),
            t("ui.tournament.watch_replay"));
  EXPECT_EQ(TournamentBracket::watch_line(Dict{{"status", "done"}, {"replay", false}}, 0, *i18n).toStdString(), "");
}

// ---------------------------------------------------------------- taps

TEST_F(TournamentsUITest, TapsWithinTheSlopWatchAndWalkoversAndLongDragsDoNot) {
  TournamentBracket bracket(*i18n);
  bracket.resize(900, 500);
  // The bracket is a list of rounds, and this one has a single round of four: a live match, a
  // walkover, a series with two recordings and a series with one.
  const Dict record{{"spectator_delay_sec", 0},
                    {"bracket", Dict::array({Dict::array({
                                    Dict{{"id", "r1m1"}, {"a", "Ann"}, {"b", "Bob"}, {"status", "playing"}},
                                    Dict{{"id", "r1m2"}, {"a", "Cid"}, {"b", nullptr}, {"status", "done"}, {"reason", "walkover"},
                                         {"replay", true}, {"winner", "Cid"}},
                                    Dict{{"id", "r1m3"}, {"a", "Dan"}, {"b", "Eve"}, {"status", "done"}, {"best_of", 3},
                                         {"replay", true}, {"replays", Dict::array({1, 3})}, {"winner", "Eve"}},
                                    Dict{{"id", "r1m4"}, {"a", "Fay"}, {"b", "Gus"}, {"status", "done"}, {"best_of", 3},
                                         {"replay", true}, {"replays", Dict::array({2})}, {"winner", "Fay"}},
                                })})}};
  bracket.render(record, "Ann");
  bracket.show();
  std::vector<std::string> watched;
  std::vector<std::pair<QString, int>> games;
  QObject::connect(&bracket, &TournamentBracket::watch_requested, [&](const Dict& m) { watched.push_back(dict_str(m, "id")); });
  QObject::connect(&bracket, &TournamentBracket::game_requested, [&](const QString& id, int g) { games.emplace_back(id, g); });

  QWidget* live = bracket.box("r1m1");
  ASSERT_TRUE(live);
  EXPECT_EQ(live->toolTip().toStdString(), t("ui.tournament.watch_live_now"));
  EXPECT_EQ(live->cursor().shape(), Qt::PointingHandCursor);
  const QPoint at(40, 20);
  QTest::mousePress(live, Qt::LeftButton, {}, at);
  QTest::mouseRelease(live, Qt::LeftButton, {}, at + QPoint(10, 10));  // 14 px: still a tap
  EXPECT_EQ(watched, std::vector<std::string>({"r1m1"}));
  QTest::mousePress(live, Qt::LeftButton, {}, at);
  // 17 px is a drag, while the 14.1 px above was a tap. The slop here is wider than that of
  // TouchHelpers::is_tap, which already refuses 12 px.
  QTest::mouseRelease(live, Qt::LeftButton, {}, at + QPoint(17, 0));
  EXPECT_EQ(watched.size(), 1u) << "a drag watches nothing";

  QWidget* walk = bracket.box("r1m2");
  ASSERT_TRUE(walk);
  // The walkover carries a replay flag too, but its box is no tap target, has no watch line, and
  // the click below adds nothing to the list.
  EXPECT_FALSE(walk->property("tap_target").toBool());
  EXPECT_FALSE(walk->findChild<QLabel*>("WatchLine"));
  QTest::mouseClick(walk, Qt::LeftButton, {}, at);
  EXPECT_EQ(watched.size(), 1u);

  // Two recorded games: a button each; one recorded game: none.
  QWidget* series = bracket.box("r1m3");
  // The buttons are named after the game number, not the position in the list. The recordings here
  // are of games 1 and 3, so the second button is Game3 and passes on the number 3.
  ASSERT_TRUE(series->findChild<QPushButton*>("Game3"));
  QTest::mouseClick(series->findChild<QPushButton*>("Game3"), Qt::LeftButton);
  EXPECT_EQ(games, (std::vector<std::pair<QString, int>>{{"r1m3", 3}}));
  EXPECT_FALSE(bracket.box("r1m4")->findChild<QWidget*>("GameButtons"));
  EXPECT_TRUE(bracket.box("r1m3")->findChild<QLabel*>("BestOf"));
  EXPECT_FALSE(bracket.box("r1m1")->findChild<QLabel*>("BestOf"));

  // Before the draw only the participants show.
  bracket.render(Dict{{"participants", Dict::array({Dict{{"username", "Ann"}, {"checked_in", true}},
                                                    Dict{{"username", "Bob"}}})}},
                 "Ann");
  EXPECT_EQ(bracket.participants_label()->text().toStdString(), t("ui.tournament.participants") + "\n✓ Ann\n• Bob");
  // Rendering again drops the old boxes, so the box pointers taken earlier in this test must not
  // be used from here on.
  EXPECT_FALSE(bracket.box("r1m1"));
}

// ---------------------------------------------------------------- the page

TEST_F(TournamentsUITest, TheListAutoOpensTheFirstLiveTournamentAndTheCountdownTicksOnlyOnScreen) {
  add("done", -100);  // cancelled at once: nobody came
  // The start is 70 minutes away and check-in opens 10 minutes before it, which leaves exactly one
  // hour of registration.
  add("t1", 3600 + 600);
  Player& ann = player("Ann");
  TournamentsUI& page = *ann.page;
  page.show();
  // The detail stays empty until the server has answered, so the tests use it as the sign that a
  // tournament is loaded.
  ASSERT_TRUE(wait_for([&] { return !page.detail().empty(); }));
  EXPECT_EQ(page.current_id(), "t1");
  EXPECT_EQ(page.list()->count(), 2);
  EXPECT_EQ(page.title_text().toStdString(), t("ui.tournament.number", Dict{{"n", 4}}) + " — Spring Cup");
  EXPECT_EQ(page.phase_text().toStdString(), t("ui.tournament.phase.registration", Dict{{"left", "1:00:00"}}));
  page_advance(1.0);
  // The page counts down by itself between answers; one second on the manual clock is enough,
  // without a new request.
  EXPECT_EQ(page.phase_text().toStdString(), t("ui.tournament.phase.registration", Dict{{"left", "59:59"}}));
  EXPECT_TRUE(page.register_button()->isVisible());
  EXPECT_FALSE(page.checkin_button()->isVisible());
  EXPECT_FALSE(page.unregister_button()->isVisible());

  // The poll: every 5 s while shown, never while hidden.
  const int before = log_count("GET /tournaments/t1 bearer");
  page_advance(4.0);
  EXPECT_EQ(log_count("GET /tournaments/t1 bearer"), before);
  page_advance(1.0);
  ASSERT_TRUE(wait_for([&] { return log_count("GET /tournaments/t1 bearer") == before + 1; }));
  page.hide();
  const QString shown = page.phase_text();
  // Twenty seconds in four frames, long enough for several polls if the page were on screen.
  // Pending events are run afterwards so that a request sent by mistake would reach the log.
  for (int i = 0; i < 4; ++i) page_advance(5.0);
  QCoreApplication::processEvents();
  EXPECT_EQ(log_count("GET /tournaments/t1 bearer"), before + 1);
  EXPECT_EQ(page.phase_text(), shown) << "no tick off screen";

  // Back lists again and does not auto-open until shown anew.
  page.show();
  page.back_button()->click();
  ASSERT_TRUE(wait_for([&] { return page.list()->count() == 2; }));
  QCoreApplication::processEvents();
  // The list still holds a live tournament, so an empty id shows that going back did not open it
  // again.
  EXPECT_TRUE(page.current_id().isEmpty());

  // The keyboard opens an entry too: down to the second line, then Return.
  page.list()->setFocus();
  page.list()->setCurrentRow(0);
  QTest::keyClick(page.list(), Qt::Key_Down);
  QTest::keyClick(page.list(), Qt::Key_Return);
  // Compared through the id stored with the entry, so the test does not depend on which tournament
  // is listed second.
  EXPECT_EQ(page.current_id(), page.list()->item(1)->data(Qt::UserRole).toString());
}

TEST_F(TournamentsUITest, AFailedListEmptiesItAndSaysTheServerIsUnreachableWhateverTheReason) {
  add("t1", 900);
  Player& ann = player("Ann");
  ann.page->show();
  ASSERT_TRUE(wait_for([&] { return !ann.page->detail().empty(); }));
  ann.page->go_back();
  ASSERT_TRUE(wait_for([&] { return ann.page->list()->count() == 1; }));
  EXPECT_EQ(ann.page->status_text().toStdString(), "");
  // The server does answer here, with a status of 503 and a reason of its own. The page shows its
  // unreachable text and not that reason, and the entry listed before is removed.
  ASSERT_TRUE(server->set_faults({{"GET /tournaments", QJsonObject{{"status", 503}, {"body", QJsonObject{{"detail", "maintenance"}}}}}}));
  ann.page->refresh_button()->click();
  ASSERT_TRUE(wait_for([&] { return ann.page->list()->count() == 0; }));
  EXPECT_EQ(ann.page->status_text().toStdString(), t("ui.tournament.err.unreachable"));
}

TEST_F(TournamentsUITest, ATournamentErrorPushClearsTheWaitAndShowsItsCodesText) {
  add("t1", 900);
  Player& ann = player("Ann");
  ann.page->show();
  ASSERT_TRUE(wait_for([&] { return !ann.page->detail().empty(); }));
  // The signals are emitted straight from the client object, so the page's reaction is tested
  // without a message from the server.
  Q_EMIT ann.online.tournament_waiting(Dict{{"tournament_id", "t1"}});
  EXPECT_TRUE(ann.page->waiting_opponent());
  Q_EMIT ann.online.tournament_waiting(Dict{{"tournament_id", "other"}});
  // The code has a text of its own and the wait ends. The code in the next push has none and goes
  // into the generic message.
  Q_EMIT ann.online.tournament_error(Dict{{"code", "server_busy"}, {"match_id", "r1m1"}});
  EXPECT_FALSE(ann.page->waiting_opponent());
  EXPECT_EQ(ann.page->error_line().toStdString(), t("ui.tournament.err.server_busy"));
  Q_EMIT ann.online.tournament_error(Dict{{"code", "no_such_words"}});
  EXPECT_EQ(ann.page->error_line().toStdString(), t("ui.tournament.err.generic", Dict{{"code", "no_such_words"}}));
}

TEST_F(TournamentsUITest, ARecordWithoutServerTimeShowsADashAndNoCountdown) {
  add("t1", 3600 + 600);
  Player& ann = player("Ann");
  ann.page->show();
  ASSERT_TRUE(wait_for([&] { return !ann.page->detail().empty(); }));
  // The server's answer as a detail render sees it, without its clock.
  Dict record = ann.page->detail();
  record.erase("server_time");
  ann.page->open_tournament("t1");
  ASSERT_TRUE(wait_for([&] { return !ann.page->detail().empty(); }));
  // Set after the page has loaded a normal answer, so the next poll replaces a running countdown
  // with a record that cannot give one.
  ASSERT_TRUE(server->set_faults({{"GET /tournaments/t1",
                                   QJsonObject{{"status", 200}, {"body", QJsonDocument::fromJson(QByteArray::fromStdString(record.dump())).object()}}}}));
  page_advance(5.0);
  // An empty deadline key means that nothing is being counted down. The phase is still known, so
  // its text stays, with a dash for the time.
  ASSERT_TRUE(wait_for([&] { return ann.page->deadline_key().isEmpty(); }));
  EXPECT_EQ(ann.page->phase_text().toStdString(), t("ui.tournament.phase.registration", Dict{{"left", "—"}}));
}

TEST_F(TournamentsUITest, RegisteringWithoutAnAccountMakesOneAndCheckInFollowsTheServerPhase) {
  add("t1", 900);
  Player& ann = player("Ann", false);
  TournamentsUI& page = *ann.page;
  page.show();
  ASSERT_TRUE(wait_for([&] { return !page.detail().empty(); }));
  EXPECT_EQ(page.own_text().toStdString(), t("ui.tournament.need_account"));
  EXPECT_TRUE(page.register_button()->isVisible()) << "visible without an account";
  // Takes the elves if the list has them and the first entry otherwise, then reads back what was
  // really chosen for the later comparison.
  page.faction_picker()->setCurrentIndex(page.faction_picker()->findData("elves") >= 0 ? page.faction_picker()->findData("elves") : 0);
  const QString faction = page.faction_picker()->currentData().toString();
  QTest::mouseClick(page.register_button(), Qt::LeftButton);
  // One click leads to two steps, making the account and then registering. Waiting for both
  // conditions avoids reading the page between them.
  ASSERT_TRUE(wait_for([&] { return !page.busy() && dict_bool(dict::get(page.detail(), "me"), "registered"); }));
  EXPECT_TRUE(ann.api.has_account());
  EXPECT_EQ(QString::fromStdString(dict_str(dict::get(page.detail(), "me"), "faction")), faction);
  EXPECT_EQ(page.own_text().toStdString(), t("ui.tournament.you_registered", Dict{{"min", 10}}));
  EXPECT_TRUE(page.unregister_button()->isVisible());

  // Check-in opens 600 seconds before the start at 900, that is at 300, so 301 seconds is just
  // inside it. The page hears of it through the poll that follows.
  server_advance(301'000);
  page_advance(5.0);
  ASSERT_TRUE(wait_for([&] { return page.checkin_button()->isVisible(); }));
  EXPECT_TRUE(page.pick_row()->isVisible());
  EXPECT_GE(page.hero_picker()->findData("hero_hum_engineer"), 0);
  EXPECT_EQ(page.hero_picker()->findData("hero_elected"), -1) << "the campaign's own heroes are not offered";
  // A language change keeps both picks.
  page.hero_picker()->setCurrentIndex(2);
  const QString hero = page.hero_picker()->currentData().toString();
  // The picks are compared by their stored ids, because the visible names change with the
  // language.
  i18n->switch_language("ru", false);
  EXPECT_EQ(page.faction_picker()->currentData().toString(), faction);
  EXPECT_EQ(page.hero_picker()->currentData().toString(), hero);
  EXPECT_EQ(page.checkin_button()->text().toStdString(), i18n->t("ui.tournament.checkin"));
  i18n->switch_language("en", false);
  // The 5 s polls keep the player's own changes.
  page_advance(5.0);
  ASSERT_TRUE(wait_for([&] { return log_count("GET /tournaments/t1 bearer") >= 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(page.hero_picker()->currentData().toString(), hero);

  QTest::mouseClick(page.checkin_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return dict_bool(dict::get(page.detail(), "me"), "checked_in"); }));
  EXPECT_EQ(page.own_text().toStdString(), t("ui.tournament.you_checked_in"));
  // The server's answer decides what is offered: once it reports the check-in, the button goes.
  EXPECT_FALSE(page.checkin_button()->isVisible());

  // A refusal shows its own text and keeps the detail.
  QTest::mouseClick(page.unregister_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !dict_bool(dict::get(page.detail(), "me"), "registered"); }));
  // Together with the earlier 301 seconds this makes 901, one second past the start.
  server_advance(600'000);  // started without two players: cancelled
  page_advance(5.0);
  ASSERT_TRUE(wait_for([&] { return page.phase_text().toStdString() == t("ui.tournament.phase.cancelled"); }));
}

// Bob and Cid register, check in and report ready, the match starts, and Eve watches it live and
// later as a replay. Each stage needs the one before it, so the waits use ASSERT and end the test
// at the first stage that fails.
TEST_F(TournamentsUITest, ReadyPlayersStartTheirMatchWithTheTournamentConfigAndAThirdWatchesThenReplays) {
  add("t1", 900);
  Player& bob = player("Bob");
  Player& cid = player("Cid");
  Player& eve = player("Eve");
  for (Player* p : {&bob, &cid}) {
    p->page->show();
    ASSERT_TRUE(wait_for([&] { return !p->page->detail().empty(); }));
    QTest::mouseClick(p->page->register_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return dict_bool(dict::get(p->page->detail(), "me"), "registered"); }));
  }
  server_advance(301'000);
  for (Player* p : {&bob, &cid}) {
    // Lets time pass for both pages, since they share the clock, and makes the next poll due.
    page_advance(5.0);
    ASSERT_TRUE(wait_for([&] { return p->page->checkin_button()->isVisible(); }));
    QTest::mouseClick(p->page->checkin_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return dict_bool(dict::get(p->page->detail(), "me"), "checked_in"); }));
  }
  // The start time passes with two players checked in, so the match is drawn and the ready button
  // appears; with fewer than two the tournament would be cancelled.
  server_advance(600'000);
  for (Player* p : {&bob, &cid}) {
    page_advance(5.0);
    ASSERT_TRUE(wait_for([&] { return p->page->ready_button()->isVisible(); }));
  }
  // The round is named among the rounds; the time left counts down from the answer.
  const QString own_line = QString::fromStdString(
      t("ui.tournament.your_match", Dict{{"round", t("ui.tournament.final")}, {"opponent", "Cid"}, {"left", "@"}}));
  // The time left varies, so "@" stands in its place in the expected text and just the part before
  // it is compared.
  EXPECT_TRUE(bob.page->own_text().startsWith(own_line.left(own_line.indexOf(u'@')))) << bob.page->own_text().toStdString();
  cid.page->faction_picker()->setCurrentIndex(0);  // random: resolved at the start when the server names none

  // A match start that is no tournament's, or one during playback, starts nothing.
  Q_EMIT bob.online.match_found(Dict{{"room_id", "r_x"}, {"opponent_name", "Zed"}});
  EXPECT_TRUE(bob.launch.games.empty());
  ASSERT_TRUE(bob.online.begin_playback());
  // This start does name the tournament, so playback is what keeps it from launching a game.
  Q_EMIT bob.online.match_found(Dict{{"room_id", "r_x"}, {"tournament", Dict{{"id", "t1"}}}});
  EXPECT_TRUE(bob.launch.games.empty()) << "a replay file's recorded start";
  // Has to end before the players report ready, or the real start would be ignored in the same
  // way.
  bob.online.end_playback();

  QTest::mouseClick(bob.page->ready_button(), Qt::LeftButton);
  // The page waits from the click on, before the server has answered. The button and the faction
  // picker are locked so that the choice cannot change in the meantime.
  EXPECT_TRUE(bob.page->waiting_opponent());
  EXPECT_FALSE(bob.page->ready_button()->isEnabled());
  EXPECT_EQ(bob.page->ready_button()->text().toStdString(), t("ui.tournament.ready_wait"));
  EXPECT_FALSE(bob.page->faction_picker()->isEnabled());
  QTest::mouseClick(cid.page->ready_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !bob.launch.games.empty() && !cid.launch.games.empty(); }));
  const Dict& config = bob.launch.games.front();
  // The faction and the room come from the server or a random draw, so they are copied from the
  // actual values and checked separately below. Heroes and the enemy's faction stay empty in this
  // configuration, which has draft_in_game set.
  const Dict expected{{"mode", "online_1v1"},     {"play_mode_id", "mp_tournament"},
                      {"online_server", true},    {"is_ranked", false},
                      {"is_multiplayer", true},   {"draft_in_game", true},
                      {"player_faction", dict_str(config, "player_faction")},
                      {"player_hero", ""},        {"enemy_faction", ""},
                      {"enemy_hero", ""},         {"room_id", bob.online.room_id},
                      {"opponent_name", "Cid"},   {"tournament_id", "t1"}};
  EXPECT_EQ(config, expected);
  EXPECT_FALSE(bob.online.room_id.empty());
  EXPECT_TRUE(factions.is_valid(dict_str(config, "player_faction")));
  // Cid left the picker on its random entry, so a real faction must have taken its place by the
  // time the game starts.
  EXPECT_NE(dict_str(cid.launch.games.front(), "player_faction"), "random");
  EXPECT_FALSE(bob.page->waiting_opponent());

  // A third player sees the match played and opens its live view.
  eve.page->show();
  ASSERT_TRUE(wait_for([&] { return !eve.page->detail().empty(); }));
  QWidget* box = eve.page->bracket()->box("r1m1");
  ASSERT_TRUE(box);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 20));
  // Set by the tap itself and cleared when the live payload has been handed to the launch object.
  EXPECT_TRUE(eve.page->opening_watch());
  EXPECT_EQ(eve.page->error_line().toStdString(), t("ui.tournament.watch_opening"));
  ASSERT_TRUE(wait_for([&] {
    frames.step();
    return !eve.launch.live.empty();
  }));
  EXPECT_EQ(dict_str(eve.launch.live.front(), "view"), "tournament");
  EXPECT_EQ(dict_str(dict::get(eve.launch.live.front(), "tournament"), "id"), "t1");
  EXPECT_FALSE(eve.page->opening_watch());

  // The match ends; its recording plays from the bracket.
  cid.online.leave_match();
  // Reads the server's own record, so this wait does not depend on a page having polled. Cid left
  // the match, so Bob is the winner.
  ASSERT_TRUE(wait_for([&] {
    return !server->tournaments().record("t1").value("winner").isNull();
  }));
  eve.online.stop_spectating();
  eve.online.end_spectating();
  page_advance(5.0);
  ASSERT_TRUE(wait_for([&] {
    // The box is looked up on each pass because a new render replaces it, and it may have no watch
    // line yet; a pointer kept from before could be stale.
    QWidget* b = eve.page->bracket()->box("r1m1");
    return b && b->findChild<QLabel*>("WatchLine") &&
           b->findChild<QLabel*>("WatchLine")->text().toStdString() == t("ui.tournament.watch_replay");
  }));
  QTest::mouseClick(eve.page->bracket()->box("r1m1"), Qt::LeftButton, {}, QPoint(30, 20));
  ASSERT_TRUE(wait_for([&] { return !eve.launch.replays.empty(); }));
  EXPECT_EQ(eve.launch.replays.front().second, "t1");
  // The bytes that reached the launch object must be a complete recording that the replay reader
  // accepts.
  EXPECT_TRUE(ReplayFormat::read(eve.launch.replays.front().first, false).ok);
  // Opens the tournament again so that the page loads the finished record, which names Bob as
  // champion.
  bob.page->open_tournament("t1");
  ASSERT_TRUE(wait_for([&] { return !bob.page->detail().empty(); }));
  EXPECT_EQ(bob.page->own_text().toStdString(), t("ui.tournament.champion", Dict{{"n", 4}}));
  EXPECT_EQ(bob.page->phase_text().toStdString(), t("ui.tournament.phase.finished", Dict{{"winner", "Bob"}}));
}

TEST_F(TournamentsUITest, ALiveViewWithoutAStartFailsAfterTenSecondsAndASecondTapWaits) {
  add("t1", 900);
  Player& eve = player("Eve");
  // An empty list of answers makes the server take the request and stay silent, so the time limit
  // is what ends the attempt.
  ASSERT_TRUE(server->set_ws_script({{"answers", QJsonObject{{"spectate_tournament", QJsonArray{}}}}}));
  eve.page->show();
  ASSERT_TRUE(wait_for([&] { return !eve.page->detail().empty(); }));
  const Dict playing{{"id", "r1m1"}, {"status", "playing"}};
  eve.page->watch_pair(playing);
  ASSERT_TRUE(eve.page->opening_watch());
  // Waits until the first request is in the log, so the count at the end can show whether a second
  // one followed.
  ASSERT_TRUE(wait_for([&] { return log_count("WS spectate_tournament") == 1; }));
  eve.page->watch_pair(playing);
  // The waits above did not move the manual clock, so the ten seconds start at the first
  // watch_pair. At 9.9 the page is still opening; 0.1 more reaches the limit.
  page_advance(9.9);
  EXPECT_TRUE(eve.page->opening_watch());
  page_advance(0.1);
  EXPECT_FALSE(eve.page->opening_watch());
  EXPECT_EQ(eve.page->error_line().toStdString(), t("ui.tournament.err.unreachable"));
  QCoreApplication::processEvents();
  EXPECT_EQ(log_count("WS spectate_tournament"), 1) << "the second tap sent nothing";
}

TEST_F(TournamentsUITest, AReplayThatArrivesAfterAnotherTournamentOpenedStartsNothing) {
  add("t1", 900);
  add("t2", 900);
  Player& eve = player("Eve");
  eve.page->show();
  ASSERT_TRUE(wait_for([&] { return !eve.page->detail().empty(); }));
  // The server keeps this answer back until release_held, which guarantees that it arrives after
  // the other tournament has been opened.
  ASSERT_TRUE(server->set_faults({{"GET /tournaments/t1/matches/r1m1/replay", QJsonObject{{"hold", true}}}}));
  eve.page->fetch_replay("r1m1", 2);
  ASSERT_TRUE(eve.page->busy());
  EXPECT_EQ(eve.page->error_line().toStdString(), t("ui.tournament.replay_loading"));
  eve.page->open_tournament("t2");
  // One held request shows that the fetch has reached the server, so there is something to
  // release.
  ASSERT_TRUE(wait_for([&] { return server->held_count() == 1; }));
  server->release_held();
  // The late answer still ends the busy state, although its recording is dropped because t1 is no
  // longer open; otherwise the page would stay locked.
  ASSERT_TRUE(wait_for([&] { return !eve.page->busy(); }));
  EXPECT_TRUE(eve.launch.replays.empty());
  // A missing recording, asked for the open tournament, says so.
  eve.page->fetch_replay("r1m1", 0);
  ASSERT_TRUE(wait_for([&] { return !eve.page->busy(); }));
  // This request was made for t2, which is still open, so its failure is shown to the player.
  EXPECT_EQ(eve.page->error_line().toStdString(), t("ui.tournament.err.replay_missing"));
}

}  // namespace
