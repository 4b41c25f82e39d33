// The program's own wiring of the game server's client: a first run with a
// display gets a guest account on the server it is pointed at, the next run
// reuses it.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../services/app/journal_player.h"
#include "../support/game_manager_access.h"
#include "../tools/devserver/event_wait.h"
#include "core/paths.h"
#include "dev_server.h"
#include "model/data/hero_database.h"
#include "program/program.h"
#include "screens/cosmetics/avatar_frame.h"
#include "screens/home/menu_top_bar.h"
#include "screens/menu/name_dialog.h"
#include "menu_drive.h"
#include "screens/settings/feedback_dialog.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/replay_share.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/replay/replay_controller.h"
#include "program/wiring_replays.h"
#include "core/file_io.h"
#include <QClipboard>
#include <QGuiApplication>
#include <optional>
#include "services/match/game_manager.h"
#include "services/match/player_state.h"

namespace {

class FixedProfile : public AccountNames {
 public:
  QString ensure_name() override { return "Far Away"; }
  QString local_name() const override { return "Far Away"; }
  bool name_chosen() const override { return true; }
  QString generate_numbered() override { return "Far Away 2"; }
};

// A program pointed at the server, signing in at start, with recorded sounds.
Program::Options account_options(const DevServer& server, std::vector<std::string>* played,
                                 std::vector<std::string> more_args = {}) {
  Program::Options options;
  options.threaded_bots = false;
  options.player_factory = [played](AudioManager::Role) { return std::make_unique<JournalPlayer>(played); };
  options.args = {"--online-server=" + server.base_url().toStdString()};
  options.args.insert(options.args.end(), more_args.begin(), more_args.end());
  options.sign_in_at_start = true;
  options.keyring = false;  // the owner-only file, never this machine's keyring
  return options;
}

// A user-data folder and a server of its own for each test.
class ProgramAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(user_data.isValid());
    Paths::set_content(QUORVAL_CONTENT);
    Paths::set_user_data(user_data.path().toStdString());
    ASSERT_TRUE(server.start(0, {}));
  }
  void TearDown() override {
    Paths::set_content("");
    Paths::set_user_data("");
  }
  QTemporaryDir user_data;
  DevServer server;
  std::vector<std::string> played;
};

// The feedback form names the account the program signed in with, and none before.
TEST_F(ProgramAccount, TheFeedbackFormNamesTheSignedInAccount) {
  Program::Options options = account_options(server, &played);
  options.sign_in_at_start = false;
  Program program(options);
  program.start(false);
  FeedbackServices before = program.feedback_services();
  ASSERT_TRUE(before.account);
  EXPECT_EQ(before.account->account_name(), "");
  bool ready = false;
  program.server().ensure_account("Feedback Writer", true, [&ready](const QString&) { ready = true; });
  ASSERT_TRUE(wait_for([&] { return ready && program.server().has_account(); }));
  FeedbackServices after = program.feedback_services();
  ASSERT_TRUE(after.account);
  EXPECT_EQ(after.account->account_name(), program.server().account().username.toStdString());
  EXPECT_FALSE(after.account->account_name().empty());
}

TEST_F(ProgramAccount, FirstRunRegistersAGuestAndTheNextReusesIt) {
  Program::Options options = account_options(server, &played);
  QString first_id;
  {
    Program program(options);
    program.start(false);
    ASSERT_TRUE(wait_for([&] { return program.server().has_account(); }));
    first_id = program.server().account().player_id;
    EXPECT_EQ(server.usernames(), QStringList{program.server().account().username});
    // The guest is registered under the local profile's name, which the
    // profile kept.
    EXPECT_FALSE(program.profile().player_name.isEmpty());
    EXPECT_EQ(program.server().account().username, program.profile().player_name);
  }
  {
    Program program(options);
    program.start(false);
    EXPECT_TRUE(program.server().has_account());
    // The second run asks who it is with the kept token and registers no one new
    // (the menu's friends list may ask too).
    ASSERT_TRUE(wait_for([&] { return server.request_log().contains("GET /me bearer"); }))
        << server.request_log().join(" | ").toStdString();
    EXPECT_EQ(server.request_log().count("POST /register"), 1);
    EXPECT_EQ(program.server().account().player_id, first_id);

    // The match asks the program's client: it has the account, and a new match clears its XP record.
    MatchAccount* account = GameManagerTestAccess::account(*program.match().match());
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->has_account());
    program.server().apply_account_progress(Dict{{"xp_after", 10}, {"gained", 10}});
    ASSERT_FALSE(program.server().last_account_progress().empty());
    const auto heroes = program.content().heroes()->get_all_hero_data();
    ASSERT_FALSE(heroes.empty()) << "no heroes under the content root " << Paths::content();
    program.scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                     {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id},
                                     {"enemy_hero", heroes.back().id}});
    EXPECT_TRUE(program.server().last_account_progress().empty());
  }
  EXPECT_EQ(server.account_count(), 1);
}

TEST_F(ProgramAccount, TheTokenIsOnlyInTheOwnerOnlyStoreAndTheServicesAreWired) {
  Program::Options options = account_options(server, &played);
  options.headless = false;  // a run with a display is asked for a name
  Program program(options);
  program.start(false);
  QCoreApplication::processEvents();  // the menu is mounted
  program.frames().step();            // and its first frame ends: the prompt comes
  ASSERT_TRUE(wait_for([&] { return program.server().has_account(); }));
  const QByteArray token = program.server().account().token.toUtf8();
  // A player without a chosen name is asked for one over the first screen.
  QWidget* layer = program.window().findChild<QWidget*>("NameLayer");
  ASSERT_TRUE(layer);
  auto* dialog = layer->findChild<NameDialog*>();
  ASSERT_TRUE(dialog);
  QPointer<QWidget> layer_guard(layer);
  dialog->later();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(layer_guard);  // the layer goes with its dialog
  EXPECT_FALSE(program.profile().name_chosen());  // with the guest account held, Later keeps nothing

  // Every rating the client gets reaches the league service and the profile.
  server.set_faults(QJsonObject{{"GET /me", QJsonObject{{"status", 200}, {"times", 1},
      {"body", QJsonObject{{"id", program.server().account().player_id}, {"elo", 1234}}}}}});
  bool refreshed = false;
  program.server().refresh_me([&] { refreshed = true; });
  ASSERT_TRUE(wait_for([&] { return refreshed; }));
  EXPECT_EQ(program.ranked().current_elo(), 1234);
  EXPECT_EQ(program.profile().mmr, 1234);
  // The league service's own request goes through the program's client.
  program.ranked().fetch_player_elo();
  ASSERT_TRUE(wait_for([&] { return !program.ranked().fetch_running(); }));
  EXPECT_EQ(server.request_log().count("GET /me bearer"), 2);

  // A link code made elsewhere takes this device over and marks the tutorial done.
  ASSERT_FALSE(program.tutorial().is_done());
  QTemporaryDir elsewhere;
  MemorySecretStore other_secrets;
  ManualClock clock;
  FixedProfile names;
  ServerAPI other(server.base_url(), elsewhere.filePath("account.cfg"), other_secrets, names, clock, program.frames());
  QString other_token;
  other.ensure_account("Far Away", false, [&](const QString& t) { other_token = t; });
  ASSERT_TRUE(wait_for([&] { return !other_token.isEmpty(); }));
  AccountOutcome code;
  other.create_link_code([&](const AccountOutcome& o) { code = o; });
  ASSERT_TRUE(wait_for([&] { return code.ok; }));
  std::optional<AccountOutcome> claimed;
  program.server().claim_link_code(code.link_code, [&](const AccountOutcome& o) { claimed = o; });
  ASSERT_TRUE(wait_for([&] { return claimed.has_value(); }));
  EXPECT_TRUE(claimed->ok);
  EXPECT_TRUE(program.tutorial().is_done());
  EXPECT_EQ(program.profile().display_name(), "Far Away");
  const QByteArray second_token = program.server().account().token.toUtf8();

  // Every file the game wrote: the tokens are only in the owner-only store.
  int holders = 0;
  QDirIterator it(user_data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    if (!text.contains(token) && !text.contains(second_token)) continue;
    ++holders;
    EXPECT_EQ(QFileInfo(path).fileName(), "account_tokens.json") << path.toStdString();
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                          QFileDevice::WriteOther),
              QFileDevice::Permissions());
  }
  EXPECT_EQ(holders, 1);
}

TEST_F(ProgramAccount, TheProgramsPlatformSignsInWithTheFakeIdentity) {
  Program::Options options =
      account_options(server, &played, {"--platform=fake", "--platform-fake-id=9", "--platform-fake-name=Lynx"});
  for (bool debug : {true, false}) {
    Features f;
    f.set_allow_debug_backends(debug);
    options.features = f;
    QTemporaryDir run_dir;
    Paths::set_user_data(run_dir.path().toStdString());
    Program program(options);
    EXPECT_EQ(program.platform().backend_id(), debug ? "fake" : "none");
    program.start(false);
    ASSERT_TRUE(wait_for([&] { return program.server().has_account(); }));
    if (debug) {
      EXPECT_EQ(program.server().account().username, "Lynx");
    } else {
      EXPECT_NE(program.server().account().username, "Lynx");
    }
  }
  EXPECT_EQ(server.request_log().count("POST /account/store/login"), 1);
}

}  // namespace

namespace {

// The program's look follows the account: when an account becomes ready the
// look of the one before is dropped, and the next read brings the new one's.
TEST_F(ProgramAccount, TheLookIsDroppedWhenAnAccountBecomesReady) {
  ASSERT_TRUE(server.set_look_seed(QJsonObject{{"*", QJsonObject{{"frames", QJsonArray{"podium"}}}}}));
  Program::Options options = account_options(server, &played);
  Program program(options);
  program.start(false);
  ASSERT_TRUE(wait_for([&] { return program.server().has_account(); }));
  Appearance& look = program.appearance();
  std::optional<Dict> equipped;
  look.equip("", "podium", [&](const Dict& d) { equipped = d; });
  ASSERT_TRUE(wait_for([&] { return equipped.has_value(); }));
  ASSERT_EQ(look.frame(), "podium");
  ASSERT_TRUE(look.synced_once());

  auto* menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu);
  const ProfileAvatar* avatar = menu->top_bar()->avatar();
  EXPECT_TRUE(avatar->framed) << "the top bar draws the chosen frame";
  EXPECT_TRUE(avatar->findChild<QWidget*>(AvatarFrame::NODE_NAME));

  bool refreshed = false;
  program.server().refresh_me([&] { refreshed = true; });  // announces the account ready again
  ASSERT_TRUE(wait_for([&] { return refreshed; }));
  EXPECT_FALSE(look.synced_once());
  // The home top bar reads the new account's look again and draws it.
  ASSERT_TRUE(wait_for([&] { return look.synced_once(); }));
  EXPECT_EQ(look.frame(), "podium");
  EXPECT_TRUE(avatar->framed);
}

// The look chosen in an earlier run is on the home top bar at the next start.
TEST_F(ProgramAccount, TheTopBarShowsTheChosenLookAfterARestart) {
  Program::Options options = account_options(server, &played);
  std::string hero;
  {
    Program program(options);
    program.start(false);
    ASSERT_TRUE(wait_for([&] { return program.server().has_account(); }));
    hero = program.content().heroes()->get_all_hero_data().front().id;
    ASSERT_TRUE(server.set_look_seed(QJsonObject{{"*", QJsonObject{{"frames", QJsonArray{"podium"}},
                                                                   {"avatars", QJsonArray{QString::fromStdString("hero:" + hero)}}}}}));
    std::optional<Dict> equipped;
    program.appearance().equip(QString::fromStdString("hero:" + hero), "podium", [&](const Dict& d) { equipped = d; });
    ASSERT_TRUE(wait_for([&] { return equipped.has_value(); }));
    ASSERT_EQ(program.appearance().frame(), "podium");
  }
  Program program(options);
  program.start(false);
  ASSERT_TRUE(wait_for([&] { return program.server().has_account() && program.appearance().synced_once(); }));
  for (int i = 0; i < 3; ++i) {
    program.frames().step();
    QCoreApplication::processEvents();
  }
  auto* menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu);
  const ProfileAvatar* avatar = menu->top_bar()->avatar();
  EXPECT_TRUE(avatar->framed);
  EXPECT_FALSE(avatar->portrait.isNull()) << "the chosen hero's portrait stands in the avatar";
}

}  // namespace

namespace {

// The program signed in, on its start window: the account button opens the
// panel over the window with the account's name, and the invitations of the
// standard account file are polled.
TEST_F(ProgramAccount, TheMainMenuOpensTheAccountPanelAndInvitesArePolled) {
  Program::Options options = account_options(server, &played);
  options.sign_in_at_start = false;
  Program program(options);
  program.start(false);
  bool ready = false;
  program.server().ensure_account("Panel Owner", true, [&ready](const QString&) { ready = true; });
  ASSERT_TRUE(wait_for([&] { return ready && program.server().has_account(); }));
  for (int i = 0; i < 3; ++i) {
    program.frames().step();
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(wait_for([&] { return server.request_log().contains("GET /lobby/invites bearer"); }));
  EXPECT_TRUE(program.social().polling());

  auto* menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu);
  ASSERT_TRUE(menu->account_link());
  menu->account_link()->click();
  QWidget* layer = menu->window()->findChild<QWidget*>("AccountLayer", Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(layer);
  auto* status = layer->findChild<QLabel*>("AccountStatus");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->text().contains(program.server().account().username)) << status->text().toStdString();
  // A second click raises the one panel.
  menu->account_link()->click();
  EXPECT_EQ(menu->window()->findChildren<QWidget*>("AccountLayer", Qt::FindDirectChildrenOnly).size(), 1);
  // A headless run sends no launch summary, yet keeps one installation id.
  EXPECT_FALSE(program.launch_summary().enabled());
  EXPECT_FALSE(server.request_log().contains("POST /launch"));
  EXPECT_EQ(program.launch_summary().install_id().size(), 32u);
}

}  // namespace

namespace {

// The lobby screens' account asks the program's REST client and hears the
// game server's own answers (once these were a fixed "unreachable").
TEST_F(ProgramAccount, TheLobbyAccountSendsFriendAndInviteRequestsToTheServer) {
  Program::Options options = account_options(server, &played);
  options.sign_in_at_start = false;
  Program program(options);
  program.start(false);
  bool ready = false;
  program.server().ensure_account("Lobby Host", true, [&ready](const QString&) { ready = true; });
  ASSERT_TRUE(wait_for([&] { return ready && program.server().has_account(); }));
  PlayAccount& account = program.play_account();
  ASSERT_TRUE(account.has_account());

  QSignalSpy listed(&account, &PlayAccount::friends_received);
  account.friends_list();
  ASSERT_TRUE(wait_for([&] { return listed.size() == 1; }));
  EXPECT_TRUE(server.request_log().contains("GET /friends bearer"));
  const Dict list = listed[0][0].value<Dict>();
  EXPECT_TRUE(list.contains("friends")) << list.dump();

  struct Case {
    std::string name;
    QString word;
  };
  const std::vector<Case> requests = {{"Nobody Here", "not_found"}, {account.my_username(), "self"}};
  for (const Case& c : requests) {
    QSignalSpy failed(&account, &PlayAccount::friend_action_failed);
    account.friend_request(c.name);
    ASSERT_TRUE(wait_for([&] { return failed.size() == 1; })) << c.name;
    EXPECT_EQ(failed[0][0].toString(), "request");
    EXPECT_EQ(failed[0][1].toString(), c.word) << c.name;
  }

  QSignalSpy invite_failed(&account, &PlayAccount::lobby_invite_send_failed);
  EXPECT_EQ(account.send_lobby_invite("Nobody Here", true), PlayAccount::InviteSend::Sent);
  ASSERT_TRUE(wait_for([&] { return invite_failed.size() == 1; }));
  EXPECT_EQ(invite_failed[0][0].toString(), "Nobody Here");
  EXPECT_EQ(invite_failed[0][1].toString(), "not_found");
  EXPECT_TRUE(account.was_invite_sent_recently("Nobody Here"));
}

}  // namespace

namespace {

// A finished offline duel is reported to the account's server, which counts it.
TEST_F(ProgramAccount, AFinishedOfflineDuelIsReportedToTheServer) {
  Program::Options options = account_options(server, &played);
  options.sign_in_at_start = false;
  Program program(options);
  program.start(false);
  bool ready = false;
  program.server().ensure_account("Offline Player", true, [&ready](const QString&) { ready = true; });
  ASSERT_TRUE(wait_for([&] { return ready && program.server().has_account(); }));
  QSignalSpy counted(&program.server().player_data(), &ServerPlayerData::offline_match_counted);

  const auto heroes = program.content().heroes()->get_all_hero_data();
  ASSERT_FALSE(heroes.empty()) << "no heroes under the content root " << Paths::content();
  program.scenes().start_game(Dict{{"mode", "1v1"}, {"player_faction", "humans"}, {"enemy_faction", "undeads"},
                                   {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id},
                                   {"enemy_hero", heroes.back().id}});
  ASSERT_TRUE(wait_for([&] {
    program.frames().step();
    return program.match().match()->current_phase() == MatchPhase::BUY;
  }));
  Q_EMIT program.match().player()->game_over(true);
  ASSERT_TRUE(wait_for([&] { return counted.size() == 1; }));
  EXPECT_TRUE(server.request_log().contains("POST /me/offline_match bearer")) << server.request_log().join("\n").toStdString();
}

}  // namespace

namespace {

// Another player's client, sharing a replay through the same server.
struct OtherClient {
  QTemporaryDir dir;
  MemorySecretStore secrets;
  FixedProfile names;
  ManualClock clock;
  FrameClock frames;
  ServerAPI api;
  explicit OtherClient(const DevServer& server)
      : api(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames) {}
};

// A replay shared by one player opens by its code on another's program, from
// the screen that asked, which must still be shown; an unknown code warns.
TEST_F(ProgramAccount, AReplaySharedByOnePlayerOpensByItsCodeOnAnother) {
  OtherClient other(server);
  const FileReadResult file = FileIO::read(std::string(QUORVAL_FIXTURES) + "/replays/duel_3_rounds.qreplay");
  ASSERT_TRUE(file.ok);
  QString link;
  other.api.archive().share_replay(QByteArray::fromStdString(file.data),
                         [&link](const Dict& d) { link = QString::fromStdString(dict_str(d, "url")); });
  ASSERT_TRUE(wait_for([&] { return !link.isEmpty(); }));
  const QString code = ReplayShare::code_from_text(link);
  ASSERT_EQ(code.size(), 10) << link.toStdString();

  Program::Options options = account_options(server, &played);
  options.sign_in_at_start = false;
  Program program(options);
  program.start(false);
  for (int i = 0; i < 3; ++i) {
    program.frames().step();
    QCoreApplication::processEvents();
  }
  auto* menu = qobject_cast<MainMenuUI*>(program.scenes().current_scene());
  ASSERT_TRUE(menu);
  const auto step_frames = [&program] {
    program.frames().step();
    return false;
  };

  struct Case {
    QString code;
    bool asker_shown;
    bool opens;
  };
  for (const Case& c : {Case{"zzzzzzzzzz", true, false}, Case{code, false, false}, Case{code, true, true}}) {
    menu->setVisible(c.asker_shown);
    std::optional<bool> started;
    program.replay_share().open_code(program.replays().shared_replay_host(menu), c.code, 0, 0,
                                     [&started](bool s) { started = s; });
    ASSERT_TRUE(wait_for([&] { return step_frames() || started.has_value(); })) << c.code.toStdString();
    EXPECT_EQ(*started, c.opens) << c.code.toStdString();
  }
  ReplayController* controller = program.replays().controller();
  ASSERT_TRUE(controller);
  EXPECT_TRUE(controller->running());
  EXPECT_TRUE(server.request_log().contains("GET /replays/shared/" + code));

  // The link a player offers goes to the clipboard.
  program.replay_share().offer_link(link);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
}

}  // namespace
