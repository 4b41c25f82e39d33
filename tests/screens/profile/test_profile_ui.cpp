// The profile screen against the development server on a free port: the
// states of the shell, the width thresholds, the history with the device's
// games and its paging, the match card, the replay actions, the overview and
// the tables. Mouse presses go through QTest; playback, the clipboard and the
// file dialog are recording fakes.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>

#include "../../support/fixed_names.h"
#include "../ui_content_test.h"
#include "core/gzip.h"
#include "dev_server.h"
#include "model/replay/replay_format.h"
#include "screens/profile/profile_hero.h"
#include "screens/profile/profile_match_card.h"
#include "screens/profile/profile_replays.h"
#include "screens/profile/profile_stats_pages.h"
#include "screens/profile/profile_ui.h"
#include "services/app/clock.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/replay_share.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/replay/local_history.h"

namespace {

// Polls cond while pumping the event loop, so replies and timers of this process can arrive
// between checks. The last line evaluates cond once more, so a condition that turns true at the
// deadline still counts, and a timeout comes back as false. A condition that holds from the start
// is still evaluated twice, once by the loop and once by the return, so it must have no side
// effects.
template <class F>
bool wait_for(F cond, int ms = 8000) {
  QElapsedTimer spent;
  spent.start();
  while (!cond() && spent.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return cond();
}

using Names = FixedNames;

// Both launch calls report success, so the screen takes its normal path after a launch. The
// vectors keep arrival order and are never cleared here, so tests compare sizes as running totals.
// The profile argument of launch_file and the seat argument of open_code are not recorded, so a
// test can't check them through this fake.
struct RecordingReplays : ProfileReplayHost {
  // Read anew on each live_match() call, so a test can flip it between two presses on the same
  // screen.
  bool live = false;
  struct Launch {
    QByteArray bytes;
    int seat;
    QString profile;
  };
  std::vector<Launch> launches;
  std::vector<QString> files, codes;
  bool live_match() const override { return live; }
  bool launch_bytes(const QByteArray& b, int seat, const QString& p) override {
    launches.push_back({b, seat, p});
    return true;
  }
  bool launch_file(const QString& path, const QString&) override {
    files.push_back(path);
    return true;
  }
  void open_code(const QString& code, int) override { codes.push_back(code); }
};

// The one string serves both directions: a test sets held to play the user's copied text, and
// reads it to see what the screen put there.
struct FakeClipboard : ProfileClipboard {
  QString held;
  void put(const QString& t) override { held = t; }
  QString text() const override { return held; }
};

// Calls done before choose returns, so a test can check the outcome right after the click without
// waiting. The answer has to be set before the press; left alone it is an empty path.
struct FakeFiles : ReplayFileChooser {
  QString answer;
  QString filter;
  void choose(QWidget*, const QString&, const QString& f, std::function<void(const QString&)> done) override {
    filter = f;
    done(answer);
  }
};

// One place number fills both seat and placement, so seats in these matches start at 1. The board
// is the same for each player: one stack of three units at 2/3, which the match card test later
// reads back as the caption "2/3 ×3".
QJsonObject seat(const QString& name, int place, bool bot = false) {
  return QJsonObject{{"name", name},
                     {"is_bot", bot},
                     {"seat", place},
                     {"placement", place},
                     {"faction", "humans"},
                     {"final_board", QJsonArray{QJsonObject{{"card_id", "card_hum_militia"}, {"attack", 2}, {"health", 3},
                                                            {"stack_count", 3}}}}};
}

// UTC with whole seconds. The LL suffix makes the product 64-bit before addSecs takes it.
QString iso_hours_ago(int h) {
  return QDateTime::currentDateTimeUtc().addSecs(-3600LL * h).toString(Qt::ISODate);
}

// The number n sets both the id and the age: n = 0 gives "m000" ended 1 hour ago, n = 1 gives
// "m001" ended 3 hours ago, n = 24 gives 49 hours. The ages are odd hours, which leaves the even
// ones free for device games that must sort between two server matches. The padded id is what
// tests use to name a match again, such as "m001" in the replay test.
QJsonObject duel(int n, const QString& me = "Ann") {
  return QJsonObject{{"id", QStringLiteral("m%1").arg(n, 3, 10, QLatin1Char('0'))},
                     {"queue", "duel_ranked"},
                     {"mode", "online_1v1"},
                     {"ended_at", iso_hours_ago(2 * n + 1)},
                     {"rounds", 5},
                     {"players", QJsonArray{seat(me, 1), seat("Bob", 2)}}};
}

// Wires a real ServerAPI to a DevServer inside the test process and hands the screen fakes only at
// its edges. Tests drive it in two ways: through requests the server answers, which need sign_up()
// and wait_for(), or by emitting the api's own signals, which feed the screen data without an
// account or a round trip.
class ProfileUITest : public UiContentTest {
 protected:
  // The order matters. The content set-up comes before the first use of user_dir and i18n, and the
  // server starts before base_url() is read, since its port is chosen at the start. The request
  // listener is connected before the api exists, so seen holds the requests from the first one on.
  void SetUp() override {
    set_up_content("profile_ui", "en", "en_US");
    ASSERT_TRUE(server.start(0, {}));
    QObject::connect(&server, &DevServer::request_seen, [this](const QString& line) { seen.push_back(line); });
    api = std::make_unique<ServerAPI>(server.base_url(), QString::fromStdString((user_dir / "account.cfg").string()),
                                      secrets, names, manual, clock);
    player = std::make_unique<ProfileManager>(QString::fromStdString((user_dir / "profile.save").string()));
    ranks = std::make_unique<RankedManager>(QString(QUORVAL_CONTENT) + "/data/rules.json", *player, *i18n);
    history = std::make_unique<LocalHistory>(&clock, "history/", LocalHistoryLinks{});
    cache = std::make_unique<ReplayCache>(QString::fromStdString((user_dir / "replays").string()));
    share = std::make_unique<ReplayShare>(api.get(), nullptr, false);
  }
  // The screen goes first because it was given pointers and references to the content (factions,
  // heroes, cards, art, texts) that the next call takes down.
  void TearDown() override {
    screen.reset();
    tear_down_content();
  }
  // Builds the screen over the fixture's objects without showing it; a test calls show() itself. A
  // second call destroys the earlier screen, so an older reference must not be used after it. The
  // row clock is the real one, because the match times come from iso_hours_ago(), which also
  // counts back from the real time.
  ProfileUI& make_screen(QSize size = {1280, 800}) {
    HistoryContext rows;
    rows.i18n = i18n.get();
    rows.factions = &factions;
    rows.heroes = &heroes;
    rows.cards = &cards;
    rows.art = art.get();
    rows.now_unix = [] { return QDateTime::currentSecsSinceEpoch(); };
    rows.bias_minutes = [] { return 0; };
    ProfileUI::Links links{*api, *i18n, *ranks, rows};
    links.local_history = history.get();
    links.cache = cache.get();
    links.share = share.get();
    links.replays = &replays;
    links.clipboard = &clipboard;
    links.files = &files;
    // Looks the name up on each call, so a change to names.name would reach a screen that is
    // already built.
    links.display_name = [this] { return names.name; };
    links.royale_log_dir = (user_dir / "royale_logs").string();
    screen = std::make_unique<ProfileUI>(std::move(links));
    screen->resize(size);
    return *screen;
  }
  bool sign_up() {
    QString token = "<none>";
    api->ensure_account(names.name, false, [&](const QString& t) { token = t; });
    return wait_for([&] { return token != "<none>"; }) && !token.isEmpty();
  }
  // Counts by prefix, so a path followed by query parameters still matches. It looks at requests
  // the server has already seen; one still on its way is not counted, which is why some tests wait
  // a little before they expect no change.
  int seen_count(const QString& prefix) const {
    int n = 0;
    for (const QString& s : seen) n += s.startsWith(prefix) ? 1 : 0;
    return n;
  }
  // Replaces the whole index, so a second call drops the entries of the first. The LocalHistory
  // from SetUp exists by then, so tests write the entries before they open the screen. The
  // temporary stream closes at the end of its statement, which puts the file on disk before the
  // caller goes on.
  void write_device_entries(const std::vector<Dict>& entries) {
    std::filesystem::create_directories(user_dir / "history");
    Dict index = Dict::array();
    for (const Dict& e : entries) index.push_back(e);
    std::ofstream(user_dir / "history" / "index.json") << index.dump();
  }
  // The shown one of that name (a rebuilt card or list lets its old parts go later).
  template <class T>
  T* shown(const char* name) const {
    QCoreApplication::processEvents();  // parts added to a shown layout appear on the next pass
    // isVisibleTo() looks at the hidden flags up to the screen, so it doesn't depend on the window
    // itself being shown. Parts of a card that was replaced may still be children, and taking the
    // first child by name could return one of those. With no match the result is null, which
    // callers have to check before use.
    for (T* w : screen->findChildren<T*>(name))
      if (w->isVisibleTo(screen.get())) return w;
    return nullptr;
  }
  // Searches inside the scrolled widget and leaves out hidden rows, for the same reason as
  // shown(). The pointers are good for immediate use: a rebuilt list makes new rows, so tests call
  // this again instead of keeping the result.
  std::vector<QPushButton*> history_rows() const {
    QCoreApplication::processEvents();
    std::vector<QPushButton*> out;
    for (QPushButton* b : screen->history_scroll()->widget()->findChildren<QPushButton*>("HistoryRow"))
      if (b->isVisibleTo(screen.get())) out.push_back(b);
    return out;
  }

  // Members are destroyed in reverse order, so keep users below what they use: share holds a
  // pointer to api, ranks was built on player, and screen points at most of the objects above it.
  // Moving screen up would let it outlive them whenever TearDown has not released it.
  DevServer server;
  std::vector<QString> seen;
  MemorySecretStore secrets;
  Names names;
  // Stands still at 100 in this fixture, as no test here moves it.
  ManualClock manual{100.0};
  std::unique_ptr<ServerAPI> api;
  std::unique_ptr<ProfileManager> player;
  std::unique_ptr<RankedManager> ranks;
  std::unique_ptr<LocalHistory> history;
  std::unique_ptr<ReplayCache> cache;
  std::unique_ptr<ReplayShare> share;
  RecordingReplays replays;
  FakeClipboard clipboard;
  FakeFiles files;
  std::unique_ptr<ProfileUI> screen;
};

TEST_F(ProfileUITest, WithoutAnAccountNothingIsAskedUntilOneIsCreated) {
  ProfileUI& ui = make_screen();
  ui.open_me();
  EXPECT_EQ(ui.status_text().toStdString(), i18n->t("ui.profile.no_account"));
  EXPECT_FALSE(ui.create_account_button()->isHidden());
  // The check follows open_me() directly; the meaningful part is the status text and the button,
  // which have to be right without a trip through the event loop.
  EXPECT_EQ(seen_count("GET /me/profile"), 0);
  ui.show();
  // One press has to do two things in turn, create the account and then load the profile; the wait
  // covers both.
  QTest::mouseClick(ui.create_account_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !ui.profile().empty(); }));
  EXPECT_EQ(dict_str(ui.profile(), "username"), "Ann");
  EXPECT_TRUE(ui.status_text().isEmpty());
  EXPECT_TRUE(ui.create_account_button()->isHidden());
  EXPECT_FALSE(ui.hero()->isHidden());
}

TEST_F(ProfileUITest, AnotherPlayersProfileHasNoAccountOrDeviceTab) {
  // The duel seats Ann and Bob, so the server has a player named Bob to answer for when his
  // profile is opened below.
  ASSERT_TRUE(server.profiles().add_match(duel(1), {}));
  ASSERT_TRUE(sign_up());
  ProfileUI& ui = make_screen();
  ui.show();
  ui.open_me();
  // Starts on a tab that another player's view does not have. Opening Bob must therefore move to
  // the overview, or the screen would stay on a page whose button is hidden.
  ui.set_current_tab(ProfileUI::DEVICE_TAB);
  // The spaces around the name are trimmed before it is kept, hence the plain "Bob" expected next.
  ui.open_player_name("  Bob ");
  EXPECT_EQ(ui.viewing_name().toStdString(), "Bob");
  EXPECT_EQ(ui.current_tab(), ProfileUI::OVERVIEW);
  EXPECT_TRUE(ui.tab_button(ProfileUI::ACCOUNT_TAB)->isHidden());
  EXPECT_TRUE(ui.tab_button(ProfileUI::DEVICE_TAB)->isHidden());
  ASSERT_TRUE(wait_for([&] { return dict_str(ui.profile(), "username") == "Bob"; }));
  EXPECT_GE(seen_count("GET /players/profile"), 1);
  // The own name typed in is still another player's view.
  ui.open_player_name("Ann", true);
  EXPECT_TRUE(ui.tab_button(ProfileUI::DEVICE_TAB)->isHidden());
  EXPECT_TRUE(ui.return_to_leaderboard());
  // A name of blanks trims to nothing and so opens the own profile, which brings the device tab
  // back. The second argument is kept in that case too.
  ui.open_player_name("   ", true);
  EXPECT_TRUE(ui.viewing_name().isEmpty());
  EXPECT_TRUE(ui.return_to_leaderboard());
  EXPECT_FALSE(ui.tab_button(ProfileUI::DEVICE_TAB)->isHidden());
}

// The four flags are the expected state in positive terms. The hero and the filter box report what
// is hidden, so the checks below negate all but compact.
struct FitCase {
  QSize size;
  int tab;
  bool compact, tiles, header, filters;
};

TEST_F(ProfileUITest, HeaderAndFiltersFollowTheThresholds) {
  ProfileUI& ui = make_screen();
  ui.show();
  // Feeds the profile through the api's signal, so the header has something to show without an
  // account.
  Q_EMIT api->player_data().profile_received(Dict{{"username", "Ann"}, {"mmr", 1000}});
  // The cases change one thing at a time against 1100x800. A width of 1039 or a height of 439
  // makes the header compact, and a width of 759 also takes the tiles away. A height of 599 hides
  // header and filters on the history tab, where the rows need the room, but not on the overview.
  // The device tab drops the filters at full size, since they belong to server data.
  const FitCase cases[] = {
      {{1100, 800}, ProfileUI::OVERVIEW, false, true, true, true},
      {{1039, 800}, ProfileUI::OVERVIEW, true, true, true, true},
      {{1100, 439}, ProfileUI::OVERVIEW, true, true, true, true},
      {{759, 800}, ProfileUI::OVERVIEW, true, false, true, true},
      {{1100, 599}, ProfileUI::HISTORY, false, true, false, false},
      {{1100, 599}, ProfileUI::OVERVIEW, false, true, true, true},
      {{1100, 800}, ProfileUI::FACTIONS, false, true, true, true},
      {{1100, 800}, ProfileUI::DEVICE_TAB, false, true, true, false},
  };
  for (const FitCase& c : cases) {
    ui.resize(c.size);
    ui.set_current_tab(c.tab);
    QCoreApplication::processEvents();
    // Names the case in a failure message; the checks share one loop and would otherwise look
    // alike.
    const std::string at = std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()) + " tab " +
                           std::to_string(c.tab);
    EXPECT_EQ(ui.hero()->compact(), c.compact) << at;
    EXPECT_EQ(ui.hero()->tiles_hidden(), !c.tiles) << at;
    EXPECT_EQ(ui.hero()->isHidden(), !c.header) << at;
    EXPECT_EQ(ui.filter_box(0)->isHidden(), !c.filters) << at;
  }
}

TEST_F(ProfileUITest, FilterChangeReloadsWithTheNewValue) {
  ASSERT_TRUE(sign_up());
  ProfileUI& ui = make_screen();
  ui.show();
  ui.open_me();
  ASSERT_TRUE(wait_for([&] { return !ui.profile().empty(); }));
  QComboBox* queue = ui.filter_box(0);
  queue->setCurrentIndex(1);
  // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
  // user, so the test sends it by hand.
  Q_EMIT queue->activated(1);
  EXPECT_EQ(dict_str(ui.filters(), "queue"), "ranked");
  EXPECT_TRUE(ui.profile().empty());  // dropped until the answer
  ASSERT_TRUE(wait_for([&] { return !ui.profile().empty(); }));
}

TEST_F(ProfileUITest, OwnHistoryMixesDeviceGamesAndPagesNearTheEnd) {
  // 25 matches with ages from 1 to 49 hours: more than one page of the server, so the first page
  // leaves a cursor behind.
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(server.profiles().add_match(duel(i), {}));
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  // One device game between the newest server matches, one older than all, one online (not listed).
  write_device_entries({Dict{{"id", "local-1-1"}, {"offline", true}, {"ended_at", now - 2 * 3600}, {"mode", "offline_royale"},
                             {"placement", 3}, {"players", 8}},
                        Dict{{"id", "local-2-2"}, {"offline", true}, {"ended_at", now - 400 * 3600}},
                        Dict{{"id", "m-online"}, {"offline", false}, {"ended_at", now}}});
  ASSERT_TRUE(sign_up());
  ProfileUI& ui = make_screen(QSize(1280, 700));
  ui.show();
  ui.open_me();
  ASSERT_TRUE(wait_for([&] { return !ui.profile().empty(); }));
  ui.set_current_tab(ProfileUI::HISTORY);
  // 20 matches of the first server page plus the two offline device games. The online entry of the
  // device index is left out, as the server's list is the source for online matches.
  ASSERT_TRUE(wait_for([&] { return ui.history_list().rows().size() == 22; }));
  const auto& rows = ui.history_list().rows();
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].time, rows[i].time) << i;
  EXPECT_TRUE(dict::has(rows[1].item, "local"));  // 1 h, then the device game at 2 h
  // The entry was written as "offline_royale"; in the merged list its item carries the online mode
  // name, so rows can treat both kinds alike.
  EXPECT_EQ(dict_str(rows[1].item, "mode"), "online_royale");
  // At 400 hours this game is older than the server's last match at 49 hours, so it stays at the
  // end before and after the second page.
  EXPECT_TRUE(dict::has(rows.back().item, "local"));
  // Scrolling to the end asks once for the next page.
  const int asked = seen_count("GET /me/matches");
  QCoreApplication::processEvents();
  QScrollBar* bar = ui.history_scroll()->verticalScrollBar();
  // The range of the bar is zero until the rows are laid out, and setValue() would then move
  // nothing and trigger no paging.
  ASSERT_TRUE(wait_for([&] { return bar->maximum() > 0; }));
  bar->setValue(bar->maximum());
  // A second move near the end while the first request is still out. It must not ask again, or the
  // page would be added twice.
  bar->setValue(bar->maximum() - 1);
  // The remaining 5 of the 25 matches join the 22 rows. The cursor is then empty, which marks the
  // last page and stops further requests.
  ASSERT_TRUE(wait_for([&] { return ui.history_list().rows().size() == 27; }));
  EXPECT_EQ(seen_count("GET /me/matches"), asked + 1);
  EXPECT_TRUE(ui.history_list().cursor().empty());
  bar->setValue(0);
  bar->setValue(bar->maximum());
  // Gives a wrong extra request time to reach the server; without the wait the count could pass
  // too early.
  QTest::qWait(100);
  EXPECT_EQ(seen_count("GET /me/matches"), asked + 1);
}

TEST_F(ProfileUITest, ServerDownLeavesTheDeviceGamesAndRetry) {
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  write_device_entries({Dict{{"id", "local-1-1"}, {"offline", true}, {"ended_at", now - 60}}});
  ASSERT_TRUE(sign_up());
  // The fault covers the match list alone, so the profile still loads and the error comes from the
  // history.
  ASSERT_TRUE(server.set_faults({{"GET /me/matches", QJsonObject{{"status", 500}}}}));
  ProfileUI& ui = make_screen();
  ui.show();
  ui.open_me();
  ASSERT_TRUE(wait_for([&] { return !ui.profile().empty(); }));
  ui.set_current_tab(ProfileUI::HISTORY);
  ASSERT_TRUE(wait_for([&] { return !ui.retry_button()->isHidden(); }));
  EXPECT_EQ(ui.status_text().toStdString(), i18n->t("ui.profile.network_error"));
  // A failed page must not empty the list: the device game comes from disk and stays, together
  // with the retry button.
  ASSERT_EQ(ui.history_list().rows().size(), 1u);
  EXPECT_EQ(history_rows().size(), 1u);
  // A page arriving while another tab shows is dropped; coming back asks again.
  ASSERT_TRUE(server.set_faults({}));
  ui.set_current_tab(ProfileUI::OVERVIEW);
  QTest::mouseClick(ui.retry_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !ui.profile().empty(); }));
  // The retry happened on the overview, so the list has to be empty here. Old rows left in it
  // would look like a finished load when the history tab is opened again.
  EXPECT_TRUE(ui.history_list().empty());
}

TEST_F(ProfileUITest, CardOfARoyaleFoldsAllButTheFirstEightAndTheOwnPlate) {
  QJsonArray players;
  // Place 4 is a bot without a name, place 7 a bot with one, and place 10 is the own player,
  // outside the first eight on purpose.
  for (int p = 1; p <= 12; ++p) {
    const QString name = p == 10 ? "Ann" : p == 4 ? "" : QStringLiteral("P%1").arg(p);
    players.append(seat(name, p, p == 4 || p == 7));
  }
  ASSERT_TRUE(server.profiles().add_match(QJsonObject{{"id", "r1"}, {"queue", "royale_ranked"}, {"mode", "online_royale"},
                                                      {"ended_at", iso_hours_ago(1)}, {"rounds", 12}, {"duration_sec", 95},
                                                      {"players", players}},
                                          {}));
  ASSERT_TRUE(sign_up());
  ProfileUI& ui = make_screen();
  ui.show();
  ui.open_me();
  ASSERT_TRUE(wait_for([&] { return !ui.profile().empty(); }));
  ui.set_current_tab(ProfileUI::HISTORY);
  ASSERT_TRUE(wait_for([&] { return history_rows().size() == 1; }));
  // Lets the new row get its final geometry; the click goes to the centre of the widget, so a row
  // without its place yet could miss it.
  QTest::qWait(20);
  QTest::mouseClick(history_rows()[0], Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return ui.card_open(); }));
  EXPECT_TRUE(ui.tab_bar()->isHidden());
  EXPECT_TRUE(ui.hero()->isHidden());
  QWidget* body = ui.card()->findChild<QScrollArea*>("MatchCardScroll")->widget();
  QWidget* folded = body->findChild<QWidget*>("FoldedPlayers");
  ASSERT_NE(folded, nullptr);
  // Places 1 to 8 stay open and the own plate at 10 joins them, which makes 9; places 9, 11 and 12
  // are folded. The search is limited to direct children because the folded container lies inside
  // the body, and a deep search there would count all 12 plates.
  EXPECT_EQ(folded->findChildren<QWidget*>("PlayerPlate", Qt::FindDirectChildrenOnly).size(), 3);
  EXPECT_EQ(body->findChildren<QWidget*>("PlayerPlate", Qt::FindDirectChildrenOnly).size(), 9);
  auto* fold = body->findChild<QPushButton*>("FoldButton");
  ASSERT_NE(fold, nullptr);
  EXPECT_EQ(fold->text().toStdString(), "▸ " + i18n->t("ui.profile.match.more_players") + " (3)");
  EXPECT_TRUE(folded->isHidden());
  // Also needed for the name presses below: names in a closed fold can't be clicked.
  QTest::mouseClick(fold, Qt::LeftButton);
  EXPECT_FALSE(folded->isHidden());
  // The arrow and the blank after it are one UTF-16 unit each, so left(2) takes exactly the
  // marker.
  EXPECT_EQ(fold->text().left(2).toStdString(), "▾ ");
  // 95 s is two minutes; the stacked unit shows its count.
  bool two_minutes = false;
  // The label is found by its text, since the facts share one object name. 95 / 60 is about 1.58,
  // shown as 2.
  for (QLabel* v : body->findChildren<QLabel*>("FactValue")) two_minutes |= v->text().toStdString() == i18n->plural("ui.result.minutes", 2);
  EXPECT_TRUE(two_minutes);
  EXPECT_EQ(body->findChild<QLabel*>("ThumbCaption")->text().toStdString(), "2/3 ×3");
  // A human's name opens that profile; the own and the bots' names do nothing.
  std::vector<QString> opened;
  QObject::connect(&ui, &ProfileUI::open_player, [&](const QString& n) { opened.push_back(n); });
  // A player scrolls each name into sight before pressing it.
  auto* scroll = ui.card()->findChild<QScrollArea*>("MatchCardScroll");
  for (QPushButton* name : body->findChildren<QPushButton*>("PlayerName")) {
    scroll->ensureWidgetVisible(name);
    QCoreApplication::processEvents();
    QTest::mouseClick(name, Qt::LeftButton);
  }
  ASSERT_EQ(opened.size(), 9u);  // 12 less the own name, the nameless bot and the named bot
  EXPECT_EQ(std::count(opened.begin(), opened.end(), QString("Ann")), 0);
  EXPECT_EQ(std::count(opened.begin(), opened.end(), QString("P7")), 0);
  // Back: to the history tab, then out.
  int backs = 0;
  QObject::connect(&ui, &ProfileUI::back_requested, [&] { ++backs; });
  // Escape closes the card first and must not leave the screen in the same step, hence the check
  // that back_requested has not been sent. The next press of the back button, with no card open,
  // does send it.
  QTest::keyClick(&ui, Qt::Key_Escape);
  EXPECT_FALSE(ui.card_open());
  EXPECT_EQ(ui.current_tab(), ProfileUI::HISTORY);
  EXPECT_EQ(backs, 0);
  QTest::mouseClick(ui.back_button(), Qt::LeftButton);
  EXPECT_EQ(backs, 1);
}

TEST_F(ProfileUITest, CardPlayersInPlacementWithTheOwnPlateOpen) {
  Dict players = Dict::array();
  // Given out of order, so the result shows sorting by placement and not the order of arrival.
  for (int p : {3, 0, 1, 2}) players.push_back(Dict{{"name", "p" + std::to_string(p)}, {"placement", p}});
  const auto order = ProfileMatchCard::card_players(players, "p3");
  ASSERT_EQ(order.open.size(), 4u);
  EXPECT_EQ(dict_str(order.open[0], "name"), "p0");  // no placement stands first
  EXPECT_EQ(dict_str(order.open[3], "name"), "p3");
  Dict twelve = Dict::array();
  for (int p = 1; p <= 12; ++p) twelve.push_back(Dict{{"name", "p" + std::to_string(p)}, {"placement", p}});
  // p3 is already among the first eight, so 12 - 8 = 4 are folded. p10 is not, so its plate is
  // added to the eight and 9 stay open.
  EXPECT_EQ(ProfileMatchCard::card_players(twelve, "p3").folded.size(), 4u);
  EXPECT_EQ(ProfileMatchCard::card_players(twelve, "p10").open.size(), 9u);
}

TEST(ProfileReplaySeat, AHostedReplayOpensOnTheSeatItsPlayerPlayed) {
  // Two entries are called Bob, the bot standing first, so a search that stops at the first equal
  // name would give seat 0 instead of 2.
  Dict doc{{"format", ReplayFormat::FORMAT_ID},
           {"version", ReplayFormat::VERSION},
           {"match", Dict{{"id", "r_1"}}},
           {"players", Dict::array({Dict{{"seat", 0}, {"name", "Bob"}, {"is_bot", true}},
                                    Dict{{"seat", 1}, {"name", "Ann"}, {"is_bot", false}},
                                    Dict{{"seat", 2}, {"name", "Bob"}, {"is_bot", false}}})},
           {"timeline", Dict::array()}};
  const QByteArray bytes = QByteArray::fromStdString(ReplayFormat::write(doc));
  const struct {
    QByteArray bytes;
    std::string name;
    int seat;
  } cases[] = {
      {bytes, "Ann", 1},
      {bytes, "ann", 1},       // names compare as the server's do
      {bytes, "Bob", 2},       // a bot of the same name is not the player
      {bytes, "Zed", 5},       // nobody of that name: the caller's seat
      {bytes, "", 5},          // no profile loaded
      {"not gzip", "Ann", 5},  // a broken file is the player's to report
  };
  // The fallback 5 is not a seat in the document, so a result of 5 can come from nothing but the
  // caller's value.
  for (const auto& c : cases) EXPECT_EQ(ProfileReplays::seat_in_replay(c.bytes, c.name, 5), c.seat) << c.name;
}

TEST_F(ProfileUITest, WatchPlaysACachedReplayAtOnceAndCachesADownload) {
  std::string packed;
  // The content is no playable replay. That is enough, because the recording host takes the bytes
  // without reading them and the test compares them one to one.
  ASSERT_TRUE(Gzip::compress("{\"replay\":true}", packed));
  QJsonObject match = duel(1);
  ASSERT_TRUE(server.profiles().add_match(match, QByteArray::fromStdString(packed)));
  ASSERT_TRUE(sign_up());
  ProfileUI& ui = make_screen();
  ui.show();
  ui.open_me();
  ASSERT_TRUE(wait_for([&] { return !ui.profile().empty(); }));
  // Opens the card directly, without the way through the history list. The id has to be the one
  // duel(1) made, as the download below asks the server for that match.
  Q_EMIT api->archive().match_details_received(Dict{{"id", "m001"}, {"has_replay", true}, {"players", Dict::array()}});
  ASSERT_TRUE(ui.card_open());
  auto* watch = shown<QPushButton>("WatchReplay");
  ASSERT_NE(watch, nullptr);
  // A live match: a warning and no request.
  replays.live = true;
  QTest::mouseClick(watch, Qt::LeftButton);
  // Time for a wrong request to show up before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(seen_count("GET /matches/m001/replay"), 0);
  EXPECT_TRUE(replays.launches.empty());
  replays.live = false;
  QTest::mouseClick(watch, Qt::LeftButton);
  EXPECT_EQ(ui.status_text().toStdString(), i18n->t("ui.replay.downloading"));
  ASSERT_TRUE(wait_for([&] { return replays.launches.size() == 1; }));
  EXPECT_EQ(replays.launches[0].bytes.toStdString(), packed);
  // The download is stored under the match id, unchanged. The next press depends on this copy.
  EXPECT_EQ(cache->load_cached("m001").toStdString(), packed);
  // Now from the cache: played at once, nothing downloaded.
  const int downloads = seen_count("GET /matches/m001/replay");
  QTest::mouseClick(watch, Qt::LeftButton);
  // Checked straight after the press with no wait: a replay from the cache has to start within the
  // click itself.
  EXPECT_EQ(replays.launches.size(), 2u);
  EXPECT_EQ(seen_count("GET /matches/m001/replay"), downloads);
}

TEST_F(ProfileUITest, ShareThenWatchOfOneDownloadDoesBothAndASupersededShareIsFreed) {
  ProfileUI& ui = make_screen();
  ui.show();
  Q_EMIT api->archive().match_details_received(Dict{{"id", "a"}, {"has_replay", true}});
  auto* share_a = shown<QPushButton>("ShareReplay");
  QTest::mouseClick(share_a, Qt::LeftButton);  // no account: the download fails at once
  // A failed share must give the button back, with the reason as its caption, or the player could
  // not try again.
  EXPECT_TRUE(share_a->isEnabled());
  EXPECT_EQ(share_a->text().toStdString(), i18n->t("ui.profile.share_replay_failed"));
  // A failure code without a text of its own shows the generic one.
  Q_EMIT api->archive().replay_failed("zzz", "http_418");
  EXPECT_EQ(ui.status_text().toStdString(), i18n->t("ui.replay.error.download"));

  ASSERT_TRUE(sign_up());
  // Sent again to get a fresh card after the failure. The button is looked up anew, because the
  // earlier pointer may belong to the card that was replaced.
  Q_EMIT api->archive().match_details_received(Dict{{"id", "a"}, {"has_replay", true}});
  share_a = shown<QPushButton>("ShareReplay");
  QTest::mouseClick(share_a, Qt::LeftButton);
  EXPECT_FALSE(share_a->isEnabled());
  EXPECT_EQ(ui.share_pending_match().toStdString(), "a");
  // Watching another match supersedes that download: the share is let go.
  Q_EMIT api->archive().match_details_received(Dict{{"id", "b"}, {"has_replay", true}});
  QTest::mouseClick(shown<QPushButton>("WatchReplay"), Qt::LeftButton);
  // The screen follows one download at a time. When the pending replay moves from "a" to "b", a
  // share still waiting for "a" would never be finished, so it has to be dropped.
  EXPECT_TRUE(ui.share_pending_match().isEmpty());
  EXPECT_EQ(ui.pending_replay().toStdString(), "b");

  // Share and Watch of the same match while it downloads: shared, then played.
  std::string packed;
  ASSERT_TRUE(Gzip::compress("{}", packed));
  Q_EMIT api->archive().match_details_received(Dict{{"id", "c"}, {"has_replay", true}});
  // Kept to check the button after the share is done. The Watch press that follows is for the same
  // match, so the pending share must survive it.
  auto* share_c = shown<QPushButton>("ShareReplay");
  QTest::mouseClick(share_c, Qt::LeftButton);
  QTest::mouseClick(shown<QPushButton>("WatchReplay"), Qt::LeftButton);
  // The answer is sent by hand, so the server needs no match "c". This one signal has to serve
  // both the share and the watch.
  Q_EMIT api->archive().replay_downloaded("c", QByteArray::fromStdString(packed));
  ASSERT_EQ(replays.launches.size(), 1u);
  // Playing is done within the signal, but sharing needs a further trip to the server for its
  // code, so the clipboard fills later.
  ASSERT_TRUE(wait_for([&] { return !clipboard.held.isEmpty(); }));
  EXPECT_NE(ReplayShare::code_from_text(clipboard.held), "");
  auto* link = shown<QWidget>("ShareLinkRow");
  EXPECT_FALSE(link->isHidden());
  EXPECT_TRUE(share_c->isEnabled());
}

TEST_F(ProfileUITest, DeviceRoyaleIsSentWithItsFightLog) {
  // The start time is part of the id, and it is what links the game to its fight log. The game
  // ends at start + 3000, which is 1000 seconds ago.
  const int64_t start = QDateTime::currentSecsSinceEpoch() - 4000;
  const std::string id = "local-" + std::to_string(start) + "-7";
  write_device_entries({Dict{{"id", id}, {"offline", true}, {"mode", "offline_royale"}, {"ended_at", start + 3000},
                             {"placement", 4}, {"players", 8}, {"boards", Dict::array({Dict{{"seat", 0}, {"name", "Ann"}}})}}});
  std::string packed;
  ASSERT_TRUE(Gzip::compress("{\"replay\":1}", packed));
  std::ofstream(history->replay_path(id), std::ios::binary) << packed;
  std::filesystem::create_directories(user_dir / "royale_logs");
  // The log is named five seconds later than the start in the id, so the match between the two has
  // to allow a small difference; a lookup by the exact number would find nothing.
  std::ofstream(user_dir / "royale_logs" / (std::to_string(start + 5) + ".json")) << "{\"log\":1}";
  ProfileUI& ui = make_screen();
  ui.show();
  ui.set_current_tab(ProfileUI::DEVICE_TAB);
  QCoreApplication::processEvents();
  int rows = 0;
  // Counts the rows visible on the screen, as replaced ones may still be among the children.
  for (QWidget* row : ui.findChildren<QWidget*>("DeviceRow")) rows += row->isVisibleTo(&ui) ? 1 : 0;
  ASSERT_EQ(rows, 1);
  // The device tab's Watch plays the file at its seat.
  QTest::mouseClick(shown<QPushButton>("DeviceWatch"), Qt::LeftButton);
  ASSERT_EQ(replays.launches.size(), 1u);
  EXPECT_EQ(replays.launches[0].bytes.toStdString(), packed);
  Q_EMIT api->player_data().matches_received(Dict::object());  // a stray page off the history tab changes nothing
  ui.set_current_tab(ProfileUI::HISTORY);
  // No account is signed up in this test, so an empty last page is handed in. It lets the history
  // show its list, with the device game as the one row.
  Q_EMIT api->player_data().matches_received(Dict{{"items", Dict::array()}, {"next", nullptr}});
  ASSERT_EQ(history_rows().size(), 1u);
  QTest::mouseClick(history_rows()[0], Qt::LeftButton);
  ASSERT_TRUE(ui.card_open());
  auto* send = shown<QPushButton>("SendReplay");
  ASSERT_NE(send, nullptr);
  QTest::mouseClick(send, Qt::LeftButton);
  // Waits for the final caption, which stands for the whole sending; afterwards the button stays
  // disabled, so the same game is not sent twice.
  ASSERT_TRUE(wait_for([&] { return send->text().toStdString() == i18n->t("ui.profile.send_replay_done"); }));
  EXPECT_FALSE(send->isEnabled());
  ASSERT_EQ(server.social().sent_replays("replay").size(), 1);
  EXPECT_EQ(server.social().sent_replays("replay")[0].toStdString(), packed);
  ASSERT_EQ(server.social().sent_replays("royale_log").size(), 1);
  std::string log;
  // The log lies on disk as plain text but arrives compressed, unlike the replay, whose file is
  // already compressed and is sent byte for byte.
  ASSERT_TRUE(Gzip::decompress(server.social().sent_replays("royale_log")[0].toStdString(), log));
  EXPECT_EQ(log, "{\"log\":1}");
}

TEST_F(ProfileUITest, OpenersUseTheFileChooserAndTheClipboard) {
  ProfileUI& ui = make_screen();
  ui.show();
  ui.set_current_tab(ProfileUI::HISTORY);
  files.answer = "/some/match.qreplay";
  QTest::mouseClick(ui.findChild<QPushButton*>("OpenReplayFile"), Qt::LeftButton);
  ASSERT_EQ(replays.files.size(), 1u);
  // The pattern comes first and the description after the semicolon; the chooser gets this string
  // as it stands.
  EXPECT_EQ(files.filter.toStdString(), "*.qreplay ; Quorval Replay");
  // Text without a code gives a hint and opens nothing.
  clipboard.held = "no code here";
  QTest::mouseClick(ui.findChild<QPushButton*>("OpenReplayLink"), Qt::LeftButton);
  EXPECT_EQ(ui.status_text().toStdString(), i18n->t("ui.replay.open_link_hint"));
  EXPECT_TRUE(replays.codes.empty());
  // The code is taken out of the address and the rest is ignored for this check; the fake does not
  // record the seat.
  clipboard.held = "http://x/?replay=abcde12345&seat=2";
  QTest::mouseClick(ui.findChild<QPushButton*>("OpenReplayLink"), Qt::LeftButton);
  ASSERT_EQ(replays.codes.size(), 1u);
  EXPECT_EQ(replays.codes[0].toStdString(), "abcde12345");
}

TEST_F(ProfileUITest, OverviewEmptyStreakAndOnePoint) {
  ProfileUI& ui = make_screen();
  ui.show();
  Q_EMIT api->player_data().profile_received(Dict{{"username", "Ann"}, {"totals", Dict{{"games", 0}, {"vs_bot_games", 0}}}});
  // No games at all, bots included: one notice takes the place of the tiles.
  EXPECT_NE(ui.findChild<QLabel*>("OverviewEmpty"), nullptr);
  EXPECT_TRUE(ui.tab_page(ProfileUI::OVERVIEW)->findChildren<QWidget*>("StatTile").isEmpty());
  // Three games against bots are enough to show the tiles, although the other count is still 0.
  // The data is thin on purpose: no factions, no overall win rate and a single rating point, which
  // must still give a chart.
  Q_EMIT api->player_data().profile_received(Dict{{"username", "Ann"},
                                    {"totals", Dict{{"games", 0}, {"vs_bot_games", 3}, {"current_streak", 5}}},
                                    {"by_queue", Dict{{"ranked", Dict{{"winrate", 57.24}}}}},
                                    {"factions", Dict::array()},
                                    {"mmr_history", Dict::array({Dict{{"mmr_after", 1200}}})}});
  QCoreApplication::processEvents();
  QStringList values;
  for (QWidget* tile : ui.tab_page(ProfileUI::OVERVIEW)->findChildren<QWidget*>("StatTile"))
    values << tile->findChild<QLabel*>("StatValue")->property("full_text").toString();
  ASSERT_EQ(values.size(), 9);
  // 57.24 is cut to one decimal. The rates missing from the data appear as "0.0%" and a winning
  // streak carries its plus sign.
  EXPECT_TRUE(values.contains("57.2%")) << values.join("|").toStdString();
  EXPECT_TRUE(values.contains("0.0%"));
  EXPECT_TRUE(values.contains("+5"));
  EXPECT_TRUE(values.contains("—"));  // no favourite faction
  EXPECT_NE(ui.findChild<QWidget*>("RatingChart"), nullptr);
}

TEST_F(ProfileUITest, TablesSortByGamesFirstAndMuteSmallSamples) {
  ProfileUI& ui = make_screen();
  ui.show();
  Q_EMIT api->player_data().profile_received(Dict{
      {"username", "Ann"},
      {"totals", Dict{{"games", 20}}},
      {"factions", Dict::array({Dict{{"id", "undeads"}, {"games", 4}, {"winrate", 66.6}, {"avg_placement", 2}},
                                Dict{{"id", "humans"}, {"games", 10}, {"winrate", 50}, {"avg_placement", 3.25}},
                                Dict{{"id", "evolphs"}, {"games", 5}, {"winrate", 80}, {"avg_placement", 1}}})}});
  ui.set_current_tab(ProfileUI::FACTIONS);
  // Collects the rows from top to bottom by tooltip: a normal row has its name there, a muted one
  // the note about the small sample, which is how the tests find the undead row. The pattern takes
  // in both TableRow and TableRowSparse. Hidden rows are not filtered out, so this relies on the
  // table page holding just the current ones.
  auto names = [&] {
    QStringList out;
    for (QWidget* row : ui.table_page()->findChildren<QWidget*>(QRegularExpression("^TableRow")))
      out << row->findChild<QLabel*>("TableName")->toolTip();
    return out;
  };
  // Looks the button up on each use, because sorting or changing the tab may rebuild the table.
  // Null means that the table shown has no such column.
  auto header = [&](const char* key) {
    return ui.table_page()->findChild<QPushButton*>(QString("SortButton_") + key);
  };
  EXPECT_TRUE(header("games")->text().endsWith(" ▼"));
  QStringList order = names();
  ASSERT_EQ(order.size(), 3);
  EXPECT_EQ(order[2].toStdString(), i18n->t("ui.profile.low_sample"));  // 4 games: muted, last
  // The limit lies between 4 and 5 games: the row with 5 is not muted.
  EXPECT_EQ(ui.table_page()->findChildren<QWidget*>("TableRowSparse").size(), 1);
  // A press on the column already in use turns the direction; a press on another column starts it
  // descending, as the win rate shows next.
  QTest::mouseClick(header("games"), Qt::LeftButton);
  EXPECT_TRUE(header("games")->text().endsWith(" ▲"));
  EXPECT_EQ(names()[0].toStdString(), i18n->t("ui.profile.low_sample"));
  QTest::mouseClick(header("winrate"), Qt::LeftButton);
  EXPECT_EQ(ui.sort_key(), "winrate");
  EXPECT_FALSE(ui.sort_ascending());
  // Sorting by name sorts by id: descending first.
  QTest::mouseClick(header("id"), Qt::LeftButton);
  // undeads, humans, evolphs; the undead row is the muted one.
  const QStringList by_id = names();
  EXPECT_EQ(by_id[0].toStdString(), i18n->t("ui.profile.low_sample"));
  EXPECT_EQ(by_id[1], ui.localize_id("faction", "humans"));
  QTest::mouseClick(header("id"), Qt::LeftButton);
  EXPECT_EQ(names()[0], ui.localize_id("faction", "evolphs"));
  // Each column has its own format: win rates as whole per cent, so 66.6 gives 67, average places
  // with one decimal even for a whole number, and counts without decimals.
  EXPECT_EQ(ProfileStatsPages::table_cell_text("winrate", 66.6).toStdString(), "67 %");
  EXPECT_EQ(ProfileStatsPages::table_cell_text("avg_placement", 2).toStdString(), "2.0");
  EXPECT_EQ(ProfileStatsPages::table_cell_text("games", 12.4).toStdString(), "12");
  // The key stays for the card table, where every faction row counts 0.
  QTest::mouseClick(header("games"), Qt::LeftButton);
  ui.set_current_tab(ProfileUI::CARDS);
  EXPECT_NE(header("times_bought"), nullptr);
  QTest::mouseClick(header("times_bought"), Qt::LeftButton);
  ui.set_current_tab(ProfileUI::FACTIONS);
  EXPECT_EQ(ui.sort_key(), "times_bought");
  // The faction table has no such column, so none of its headers may claim the sorting with an
  // arrow.
  EXPECT_FALSE(header("games")->text().contains("▲") || header("games")->text().contains("▼"));
  // An id without a text is shown as it is, and an empty one as a dash, so a table cell is never
  // blank.
  EXPECT_EQ(ui.localize_id("card", "zz_none").toStdString(), "zz_none");
  EXPECT_EQ(ui.localize_id("card", "").toStdString(), "—");
}

}  // namespace

namespace {

TEST_F(ProfileUITest, ALanguageChangeSetsEveryTextAgain) {
  ProfileUI& ui = make_screen();
  ui.show();
  Q_EMIT api->player_data().profile_received(Dict{{"username", "Ann"}, {"totals", Dict{{"games", 0}}}});
  // The screen is already built and filled, so the texts below have to be set again in place. The
  // expected values are read after the switch and so come from the new language.
  i18n->switch_language("ru", false);
  // The tab captions are upper case, and the change has to go through QString, which handles
  // letters outside ASCII.
  EXPECT_EQ(ui.tab_button(ProfileUI::HISTORY)->text(), QString::fromStdString(i18n->t("ui.profile.tab.history")).toUpper());
  EXPECT_EQ(ui.retry_button()->text().toStdString(), i18n->t("ui.profile.retry"));
  EXPECT_EQ(ui.filter_box(1)->itemText(1).toStdString(), i18n->t("ui.profile.filter.period.30d"));
  QCoreApplication::processEvents();
  // Taken through shown(), since the overview may be rebuilt by the change and the old label may
  // still exist for a while.
  QLabel* empty = shown<QLabel>("OverviewEmpty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text().toStdString(), i18n->t("ui.profile.empty"));
  // Guards the comparison before it: if the text were missing and came back empty, an empty label
  // would pass.
  EXPECT_NE(i18n->t("ui.profile.empty"), "");
}

}  // namespace
