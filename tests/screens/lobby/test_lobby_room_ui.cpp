// The lobby room: the start rule, what each member sees, the messages its
// controls send, and the configuration of a lobby match.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "lobby_fakes.h"
#include "screens/lobby/lobby_invite_friends_popup.h"
#include "screens/lobby/lobby_room_ui.h"
#include "services/match/match_config.h"

namespace {

// Checks the lobby room by handing it whole lobby states and reading back its widgets, the
// messages it sends and the configuration of a started match. member() and lobby() build a state,
// RoomEnv::open puts it on the fake link before the room reads it, and emit_state later replaces
// it as a server update would. The tests play the member with key "a", who is also the default
// host, so they see the host's controls unless a state names another host. Controls send messages
// only; what the room shows comes from the next state.
Dict member(const std::string& key, const std::string& role, bool ready, std::optional<bool> connected = true,
            const std::string& faction = "humans", bool account = false) {
  Dict m{{"member_key", key}, {"name", "n_" + key}, {"role", role}, {"faction", faction}, {"ready", ready},
         {"has_account", account}};
  // A missing field is a case of its own and not the same as false, so nullopt leaves the key out
  // altogether.
  if (connected) m["connected"] = *connected;
  return m;
}

// The defaults describe an idle lobby hosted by "a" with no party search. A test names a later
// argument only when that is what it is about.
Dict lobby(const std::string& mode, int seats, Dict members, const std::string& host = "a", bool in_match = false,
           int party_queue = 0) {
  return Dict{{"code", "ABCDE2"},       {"match_in_progress", in_match}, {"host_key", host},
              {"party_queue", party_queue}, {"options", Dict{{"mode", mode}, {"player_count", seats}}},
              {"members", std::move(members)}};
}

struct RoomEnv : LobbyEnv {
  LobbyRoomUI room{links()};
  // The member key is what the room compares with host_key and the member list to find its own
  // player, so it is set before any state is opened.
  RoomEnv() {
    online.in_lobby = true;
    online.code = "ABCDE2";
    online.member_key = "a";
  }
  // The state has to be on the link first, because open_from_client takes it from there and has no
  // argument for it.
  void open(const Dict& state) {
    online.state = state;
    room.open_from_client();
  }
};

// The rule needs at least one player, and each player must be ready and reported as connected; a
// missing field counts as not connected. Spectators and unknown roles neither help nor block. Too
// many players stop a duel, as three for two seats do, but not a royale, where twelve for ten is
// allowed.
TEST(LobbyRoom, TheStartRuleCountsReadyConnectedPlayers) {
  struct Case {
    const char* what;
    Dict state;
    bool allowed;
  } cases[] = {
      {"one ready player", lobby("online_1v1", 2, Dict{member("a", "player", true)}), true},
      {"three players in a duel",
       lobby("online_1v1", 2, Dict{member("a", "player", true), member("b", "player", true), member("c", "player", true)}),
       false},
      {"twelve players in a royale of ten", lobby("online_royale", 10, [] {
         Dict m = Dict::array();
         for (int i = 0; i < 12; ++i) m.push_back(member(std::to_string(i), "player", true));
         return m;
       }()),
       true},
      {"no connected field", lobby("online_1v1", 2, Dict{member("a", "player", true, std::nullopt)}), false},
      {"one not ready", lobby("online_1v1", 2, Dict{member("a", "player", true), member("b", "player", false)}), false},
      {"spectators only", lobby("online_1v1", 2, Dict{member("a", "spectator", false)}), false},
      {"other roles ignored", lobby("online_1v1", 2, Dict{member("a", "player", true), member("x", "judge", false)}), true},
      {"spectators never block",
       lobby("online_1v1", 2, Dict{member("a", "player", true), member("s", "spectator", false, false)}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(LobbyRoomUI::start_rule(c.state), c.allowed) << c.what;
}

TEST(LobbyRoom, ADuelWithOnePlayerStartsWithABot) {
  RoomEnv env;
  env.open(lobby("online_1v1", 2, Dict{member("a", "player", true)}));
  EXPECT_TRUE(env.room.start_button()->isVisible());
  EXPECT_TRUE(env.room.start_button()->isEnabled());
  EXPECT_EQ(env.room.start_button()->text().toStdString(), env.t("ui.lobby_room.start_with_bots"));
  // Two seats minus one human leaves one bot, which is also why the button offers a start with
  // bots.
  EXPECT_EQ(env.room.summary_label()->text().toStdString(),
            env.t("ui.lobby_room.summary", Dict{{"mode", env.t("ui.lobby_room.mode_1v1")}, {"humans", 1}, {"seats", 2},
                                                 {"bots", 1}, {"spectators", 0}}));
  QTest::mouseClick(env.room.start_button(), Qt::LeftButton);
  EXPECT_EQ(env.online.types(), std::vector<std::string>{"start_lobby_match"});
}

TEST(LobbyRoom, ARoyaleOfTenWithTwelvePlayersHasNoBotsAndFiveSeatsKeepTheChoice) {
  RoomEnv env;
  Dict members = Dict::array();
  // The first member is "a", so the tested player is both one of the twelve and the host.
  for (int i = 0; i < 12; ++i) members.push_back(member(i == 0 ? "a" : std::to_string(i), "player", true));
  env.open(lobby("online_royale", 10, members));
  EXPECT_TRUE(env.room.start_button()->isEnabled());
  // Twelve players more than fill ten seats. No bots are needed, so the button has its plain text
  // and the surplus must not turn into a negative number of bots.
  EXPECT_EQ(env.room.start_button()->text().toStdString(), env.t("ui.lobby_room.start"));
  EXPECT_EQ(env.room.seats_option()->currentData().toInt(), 10);
  // The picker and the summary part ways here: a state with five seats leaves the picker on its
  // earlier 10, while the summary shows the 5 from the server.
  env.online.emit_state(lobby("online_royale", 5, members));
  EXPECT_EQ(env.room.seats_option()->currentData().toInt(), 10);
  EXPECT_NE(env.room.summary_label()->text().toStdString().find("5"), std::string::npos);
  EXPECT_TRUE(env.online.sent.empty());  // a redraw never sends
}

TEST(LobbyRoom, MemberRowsShowBadgesAndOnlyTheHostSeesKicks) {
  RoomEnv env;
  env.account.account = true;
  // The three members differ on purpose: a is the ready host, b an offline spectator with an
  // account, and c has no connected field and no account.
  env.open(lobby("online_1v1", 2,
                 Dict{member("a", "player", true), member("b", "spectator", false, false, "random", true),
                      member("c", "player", false, std::nullopt, "")}));
  std::vector<QWidget*> rows = env.room.member_rows();
  ASSERT_EQ(rows.size(), 3u);
  auto text = [&](int i) { return rows[i]->findChild<QLabel*>("MemberText")->text().toStdString(); };
  EXPECT_EQ(text(0), "n_a  [" + env.t("ui.lobby_room.badge_host") + " · " + env.t("ui.lobby_room.badge_player") + " · " +
                         env.t("ui.lobby_room.badge_ready") + "]  · " + env.factions.get_display_name("humans"));
  EXPECT_EQ(text(1), "n_b  [" + env.t("ui.lobby_room.badge_spectator") + " · " + env.t("ui.lobby_room.badge_offline") +
                         "]  · " + env.t("ui.lobby.random_faction"));
  // Without a connected field the row gets no offline badge, although the start rule treats such a
  // player as not connected.
  EXPECT_EQ(text(2), "n_c  [" + env.t("ui.lobby_room.badge_player") + "]  · —");
  // The host's own row has no kick button, so hosts cannot throw themselves out.
  EXPECT_EQ(rows[0]->findChild<QPushButton*>("KickButton"), nullptr);
  ASSERT_NE(rows[1]->findChild<QPushButton*>("KickButton"), nullptr);
  // The click only sends a message; the rows stay until a new state arrives, so rows[1] can still
  // be used below.
  QTest::mouseClick(rows[1]->findChild<QPushButton*>("KickButton"), Qt::LeftButton);
  EXPECT_EQ(env.online.last("kick")->payload, (Dict{{"member_key", "b"}}));
  ASSERT_NE(rows[1]->findChild<QPushButton*>("AddFriendButton"), nullptr);
  // The friend button depends on the member having an account, which c lacks.
  EXPECT_EQ(rows[2]->findChild<QPushButton*>("AddFriendButton"), nullptr);
  QTest::mouseClick(rows[1]->findChild<QPushButton*>("AddFriendButton"), Qt::LeftButton);
  // The request carries the member's shown name, while the kick above carries the member key.
  EXPECT_EQ(env.account.calls.back(), "friend_request:n_b");
  // Another host: no host options, no kicks, no start.
  env.online.emit_state(lobby("online_1v1", 2, Dict{member("a", "player", true), member("b", "player", true)}, "b"));
  EXPECT_FALSE(env.room.host_options()->isVisible());
  EXPECT_FALSE(env.room.start_button()->isVisible());
  // The rows are fetched anew because the state update has replaced the earlier ones, and the old
  // pointers must not be used.
  for (QWidget* row : env.room.member_rows()) EXPECT_EQ(row->findChild<QPushButton*>("KickButton"), nullptr);
  env.online.emit_state(lobby("online_1v1", 2, Dict{member("a", "player", true)}, ""));
  EXPECT_FALSE(env.room.start_button()->isVisible());
}

TEST(LobbyRoom, ServerTextIsNeverRichText) {
  RoomEnv env;
  Dict m = member("b", "player", false);
  m["name"] = "<b>bold</b>";
  env.open(lobby("online_1v1", 2, Dict{member("a", "player", true), m}));
  auto* label = env.room.member_rows()[1]->findChild<QLabel*>("MemberText");
  // A QLabel guesses the format by default and would render a name with tags. With plain text the
  // tags stay visible, as the first eleven characters, the whole name, show.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text().left(11), "<b>bold</b>");
  EXPECT_EQ(env.room.status_label()->textFormat(), Qt::PlainText);
}

TEST(LobbyRoom, OwnChoicesAndHostOptionsSendTheirMessages) {
  RoomEnv env;
  env.open(lobby("online_royale", 8, Dict{member("a", "player", false, true, "evolphs")}));
  // The pickers start from the server's state, here the member's own faction and the lobby's eight
  // seats.
  EXPECT_EQ(env.room.faction_option()->currentData().toString(), "evolphs");
  EXPECT_EQ(env.room.seats_option()->currentData().toInt(), 8);
  QTest::mouseClick(env.room.ready_button(), Qt::LeftButton);
  EXPECT_EQ(env.online.last("set_ready")->payload, (Dict{{"ready", true}}));
  env.room.role_option()->setCurrentIndex(1);
  // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test emits
  // it by hand. That difference also lets the room set its pickers from a state without sending
  // anything.
  Q_EMIT env.room.role_option()->activated(1);
  EXPECT_EQ(env.online.last("set_role")->payload, (Dict{{"role", "spectator"}}));
  env.room.faction_option()->setCurrentIndex(0);
  Q_EMIT env.room.faction_option()->activated(0);
  EXPECT_EQ(env.online.last("set_faction")->payload, (Dict{{"faction", "random"}}));
  QTest::mouseClick(env.room.spectators_check(), Qt::LeftButton);
  // A change to one option sends the whole set, so the mode and the seat count go along with the
  // spectator switch.
  EXPECT_EQ(env.online.last("set_lobby_options")->payload,
            (Dict{{"spectators_allowed", false}, {"max_spectators", 8}, {"spectator_delay_sec", 0},
                  {"mode", "online_royale"}, {"player_count", 8}}));
  // Royale to duel: no seat count; back to royale: the seats choice again.
  env.room.mode_option()->setCurrentIndex(0);
  Q_EMIT env.room.mode_option()->activated(0);
  EXPECT_FALSE(env.online.last("set_lobby_options")->payload.contains("player_count"));
  EXPECT_FALSE(env.room.seats_option()->isVisible());
  env.room.mode_option()->setCurrentIndex(1);
  Q_EMIT env.room.mode_option()->activated(1);
  // The seats picker kept its 8 while it was hidden, so going back to royale sends that number
  // again.
  EXPECT_EQ(env.online.last("set_lobby_options")->payload["player_count"], 8);
  EXPECT_TRUE(env.room.seats_option()->isVisible());
}

TEST(LobbyRoom, ARunningMatchLocksTheChoices) {
  RoomEnv env;
  env.online.started = Dict{{"view", "lobby"}};
  // Replaces the key set by RoomEnv before the state is opened, so this player is both the host
  // and a spectator. That way the host's controls and the watch button can be checked together.
  env.online.member_key = "s";
  env.open(lobby("online_1v1", 2, Dict{member("a", "player", true), member("s", "spectator", false)}, "s", true));
  EXPECT_TRUE(env.room.banner()->isVisible());
  // The player is the host, so only the running match can be the reason that the options are
  // hidden and the kick buttons are missing.
  EXPECT_FALSE(env.room.host_options()->isVisible());
  EXPECT_FALSE(env.room.start_button()->isEnabled());
  EXPECT_FALSE(env.room.ready_button()->isEnabled());
  EXPECT_FALSE(env.room.role_option()->isEnabled());
  EXPECT_FALSE(env.room.faction_option()->isEnabled());
  EXPECT_TRUE(env.room.watch_button()->isVisible());
  for (QWidget* row : env.room.member_rows()) EXPECT_EQ(row->findChild<QPushButton*>("KickButton"), nullptr);
}

TEST(LobbyRoom, ALobbyMatchConfigurationHasExactlyItsKeys) {
  struct Case {
    const char* mode;
    Dict info;
    // A duel must not carry the key at all. In a royale the match's seat_count counts, 6 in the
    // second case; the third has none and ends up with 8, which is also the lobby's own
    // player_count.
    std::optional<int> max_players;
  } cases[] = {
      {"online_1v1", Dict{{"room_id", "r1"}, {"opponent_name", "Bo"}, {"faction", "undeads"}}, std::nullopt},
      {"online_royale", Dict{{"room_id", "r2"}, {"seat_count", 6}}, 6},
      {"online_royale", Dict{{"room_id", "r3"}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RoomEnv env;
    // The member's faction is "random", so a match that names no faction forces the room to settle
    // on a real one.
    env.open(lobby(c.mode, 8, Dict{member("a", "player", true, true, "random")}));
    Q_EMIT env.online.match_found(c.info);
    ASSERT_EQ(env.started.size(), 1);
    const Dict cfg = env.started.last();
    std::vector<std::string> keys;
    for (const auto& [k, v] : cfg.items()) keys.push_back(k);
    // The lists are compared as vectors, so a missing key, an extra key and a changed order all
    // fail. The optional max_players belongs at the end.
    std::vector<std::string> want{"mode",         "play_mode_id", "online_server", "is_ranked",  "is_multiplayer",
                                  "draft_in_game", "player_faction", "player_hero", "enemy_faction", "enemy_hero",
                                  "room_id",      "opponent_name", "from_lobby"};
    if (c.max_players) want.push_back("max_players");
    EXPECT_EQ(keys, want);
    EXPECT_EQ(cfg["mode"], c.mode);
    EXPECT_EQ(cfg["play_mode_id"], "mp_lobby");
    EXPECT_EQ(cfg["from_lobby"], true);
    EXPECT_EQ(cfg["is_ranked"], false);
    EXPECT_EQ(cfg["room_id"], c.info["room_id"]);
    const std::string faction = cfg["player_faction"];
    // A faction named by the match wins over the member's own choice. Otherwise the result is
    // drawn by chance, so the test asks only for a valid faction that is not "random".
    if (c.info.contains("faction")) {
      EXPECT_EQ(faction, "undeads");
    } else {
      EXPECT_TRUE(env.factions.is_valid(faction) && faction != "random") << faction;
    }
    if (c.max_players) {
      EXPECT_EQ(cfg["max_players"], *c.max_players);
    }
    // Reads the configuration back through the match's own reader, where a key or value it objects
    // to would show up as a warning.
    MatchConfig read;
    EXPECT_TRUE(MatchConfig::read(cfg, read).warnings.empty());
    EXPECT_TRUE(read.from_lobby);
    EXPECT_FALSE(env.room.isVisible());
  }
}

TEST(LobbyRoom, ASpectatorGetsNoMatchScreen) {
  RoomEnv env;
  env.open(lobby("online_1v1", 2, Dict{member("a", "spectator", false)}));
  // The same signal that starts a match for a player must leave a spectator in the visible room,
  // with no match screen opened.
  Q_EMIT env.online.match_found(Dict{{"room_id", "r"}});
  EXPECT_TRUE(env.started.isEmpty());
  EXPECT_TRUE(env.room.isVisible());
}

TEST(LobbyRoom, ClosingAndErrorsSetTheStatusLine) {
  RoomEnv env;
  QSignalSpy back(&env.room, &LobbyRoomUI::back_pressed);
  env.open(lobby("online_1v1", 2, Dict{member("a", "player", true)}));
  // Room errors use the texts of the entry form, hence the ui.lobby_entry keys.
  Q_EMIT env.online.lobby_error(Dict{{"code", "not_ready"}});
  EXPECT_EQ(env.room.status_label()->text().toStdString(), env.t("ui.lobby_entry.err.not_ready"));
  Q_EMIT env.online.server_draining();
  EXPECT_EQ(env.room.status_label()->text().toStdString(), env.t("ui.lobby.server_draining"));
  // A known reason has its own text. Closing also hides the room and emits back_pressed, once.
  Q_EMIT env.online.lobby_closed("host_closed");
  EXPECT_EQ(env.room.status_label()->text().toStdString(), env.t("ui.lobby_room.closed"));
  EXPECT_EQ(back.size(), 1);
  EXPECT_FALSE(env.room.isVisible());
  // The room is already hidden, yet a further close still updates the status line. A reason
  // without its own text falls back to the generic message with the reason as its code.
  Q_EMIT env.online.lobby_closed("expired");
  EXPECT_EQ(env.room.status_label()->text().toStdString(), env.t("ui.lobby_entry.err.generic", Dict{{"code", "expired"}}));
}

TEST(LobbyRoom, APartySearchShowsItsSizeAndBlocksTheStart) {
  RoomEnv env;
  // The last argument is a party search of 20. The only player is ready, which would allow a
  // start, so the search alone disables the button.
  env.open(lobby("online_1v1", 2, Dict{member("a", "player", true)}, "a", false, 20));
  EXPECT_EQ(env.room.status_label()->text().toStdString(), env.t("ui.lobby_room.party_queued", Dict{{"size", 20}}));
  EXPECT_FALSE(env.room.start_button()->isEnabled());
  // Three of twenty found: the count arrives by signal between states and replaces the plain size
  // text.
  Q_EMIT env.online.queue_updated(3, 20);
  EXPECT_EQ(env.room.status_label()->text().toStdString(),
            env.t("ui.lobby_room.party_queue_count", Dict{{"count", 3}, {"size", 20}}));
  // This state has party_queue 0 by default, which ends the search: the status line is emptied and
  // the start is allowed again.
  env.online.emit_state(lobby("online_1v1", 2, Dict{member("a", "player", true)}));
  EXPECT_TRUE(env.room.status_label()->text().isEmpty());
  EXPECT_TRUE(env.room.start_button()->isEnabled());
}

TEST(LobbyRoom, LeaveAndInviteGuards) {
  RoomEnv env;
  QSignalSpy back(&env.room, &LobbyRoomUI::back_pressed);
  env.open(lobby("online_1v1", 2, Dict{member("a", "player", true)}));
  // The popup is created only when an invite is really possible, so a null pointer shows that the
  // guard stopped the click. The account and the lobby are tested one at a time, each missing
  // while the other is present.
  QTest::mouseClick(env.room.invite_button(), Qt::LeftButton);
  EXPECT_EQ(env.room.invite_popup(), nullptr);  // no account
  env.account.account = true;
  env.online.in_lobby = false;
  QTest::mouseClick(env.room.invite_button(), Qt::LeftButton);
  EXPECT_EQ(env.room.invite_popup(), nullptr);  // no lobby
  env.online.in_lobby = true;
  QTest::mouseClick(env.room.invite_button(), Qt::LeftButton);
  ASSERT_NE(env.room.invite_popup(), nullptr);
  EXPECT_TRUE(env.room.invite_popup()->isVisible());
  EXPECT_EQ(env.account.calls.back(), "friends_list");
  // Leaving does not wait for an answer: the message goes out, the room hides and back_pressed
  // fires within the click.
  QTest::mouseClick(env.room.leave_button(), Qt::LeftButton);
  EXPECT_EQ(env.online.types().back(), "leave_lobby");
  EXPECT_EQ(back.size(), 1);
  EXPECT_FALSE(env.room.isVisible());
}

}  // namespace

// A short window scrolls the choices rather than squash the host's pickers.
TEST(LobbyRoom, AShortRoomKeepsEveryPickerItsFullHeight) {
  // Inside a window, as the program holds it: the window's height is all it
  // gets. Made first, so the room goes first and leaves the window as it goes.
  QWidget window;
  RoomEnv env;
  // The player has to be the host of a royale, because the mode picker belongs to the host's
  // options and the seats picker is hidden in a duel.
  env.open(lobby("online_royale", 10, Dict{member("a", "player", false)}));
  env.room.setParent(&window);
  window.resize(1150, 720);
  window.show();
  // 720 fills the window; 300 and 200 leave the room ever less height, so the choices have to
  // scroll.
  for (int height : {720, 300, 200}) {
    env.room.setGeometry(0, 0, 1150, height);
    // Lets pending layout work finish, so the heights read below belong to the new geometry.
    QCoreApplication::processEvents();
    for (QComboBox* box : {env.room.role_option(), env.room.faction_option(), env.room.mode_option(),
                           env.room.seats_option()}) {
      // Visibility is asserted first, since the height of a hidden picker would say nothing. A
      // picker scrolled out of view still counts as visible in Qt.
      ASSERT_TRUE(box->isVisible()) << box->objectName().toStdString();
      // The size hint is the height a picker asks for, so anything below it means that the layout
      // squeezed it.
      EXPECT_GE(box->height(), box->sizeHint().height()) << box->objectName().toStdString() << " at " << height;
    }
  }
}
