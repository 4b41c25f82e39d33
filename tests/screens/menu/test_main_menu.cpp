// The main menu over stand-ins of the online client and the account: the Play
// routing of the play block, the party chips, the cancel key, the friend-lobby
// wait, the background choice and the sections, each driven as a player would.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../lobby/lobby_fakes.h"
#include "core/paths.h"
#include "screens/home/menu_backdrop.h"
#include "screens/home/menu_hero.h"
#include "screens/home/menu_poster_tile.h"
#include "screens/home/menu_posters.h"
#include "screens/home/menu_section_page.h"
#include "screens/home/trial_tiles.h"
#include "screens/lobby/lobby_entry_ui.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_mode_catalog.h"
#include "screens/menu/confirm_overlay.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/menu/menu_background.h"
#include "screens/menu/menu_play_flow.h"
#include "screens/shell/notification_manager.h"
#include "services/app/platform_services.h"
#include "services/app/ui_asset_manager.h"

namespace {

// Each row hands one PlayContext to route_play and compares the whole PlayRoute, so a field that a
// row leaves out is checked as well, against its default. No menu is built here; the tests below
// click through the same routes on a mounted menu.
TEST(PlayRoute, TheTableOfPlayCases) {
  struct Case {
    const char* what;
    // Filled by position: the mode, in a lobby, players in it, whether this player hosts, a lobby
    // match running, a search running, the seats chosen. The rows drop the tail they don't need,
    // so a new field belongs at the end, or the later values of each row shift onto the wrong
    // fields.
    PlayContext c;
    // By position again: the action, whether to leave the lobby first, the queue size, ranked or
    // not. {QueueParty, false, 20, false} keeps the lobby and queues an unranked royale of 20.
    PlayRoute want;
  };
  const Case cases[] = {
      {"custom group, no lobby", {"mp_lobby"}, {PlayAction::OpenEntry}},
      {"custom group, in a lobby", {"mp_lobby", true, 1}, {PlayAction::OpenRoom}},
      {"party host, ranked royale", {"mp_br_ranked", true, 2, true}, {PlayAction::QueueParty, false, 8, true}},
      {"party host, casual royale of 20",
       {"mp_br_casual", true, 3, true, false, false, 20},
       {PlayAction::QueueParty, false, 20, false}},
      {"party host, big room without a choice", {"mp_br_ranked_big", true, 2, true}, {PlayAction::QueueParty, false, 100, true}},
      {"party guest, royale", {"mp_br_ranked", true, 2, false}, {PlayAction::WaitForHost}},
      {"party, lobby match running", {"mp_br_casual", true, 2, false, true}, {PlayAction::OpenRoom}},
      {"party, rated duel", {"mp_ranked", true, 2, true}, {PlayAction::RankedSolo}},
      {"party, casual duel", {"mp_casual", true, 2, false}, {PlayAction::OpenRoom}},
      {"party, local duel stays in the lobby", {"sp_1v1", true, 2, true}, {PlayAction::StartForm}},
      {"alone in a lobby, online search leaves it", {"mp_casual", true, 1, true}, {PlayAction::StartForm, true}},
      {"alone, lobby match running keeps it", {"mp_casual", true, 1, true, true}, {PlayAction::StartForm, false}},
      {"alone in a lobby, solo server mode leaves it", {"sr_1v1", true, 1}, {PlayAction::StartForm, true}},
      {"no lobby, local royale", {"sp_br"}, {PlayAction::StartForm}},
      {"a search runs already", {"mp_casual", false, 0, false, false, true}, {PlayAction::Nothing}},
  };
  // EXPECT instead of ASSERT lets the remaining rows run after a mismatch, and the row's text in
  // the message tells which one it was.
  for (const Case& c : cases) EXPECT_EQ(route_play(c.c), c.want) << c.what;
}

// The member order matters. The menu is a child of root but is owned by the unique_ptr, and
// members die in reverse order, so the menu goes first and takes itself off root's child list.
// Declared before root, it would be deleted by root and then again by the pointer. The same order
// keeps the toasts, catalog and assets alive for as long as the menu may use them.
struct MenuEnv : LobbyEnv {
  QWidget root;
  NotificationManager toasts{&root};
  PlayModeCatalog catalog;
  UIAssetManager assets;
  std::unique_ptr<MainMenuUI> menu;
  std::string chosen_screen;  // the section screens the menu asked for

  MenuEnv() {
    root.resize(1600, 900);
    frames.attach_to(&root);
    // The pick is remembered outside any one menu, so it is forgotten here to keep the background
    // of an earlier test from steering this one.
    MenuBackground::forget_background_pick();
  }
  // Gives a fresh set of links at each call, so a test can swap one hook, such as make_shop or
  // request_season, and build its own menu with it. The links point into this env and the section
  // hook captures it, so no menu may outlive the env.
  MainMenuLinks menu_links() {
    LobbyLinks l = links();
    l.notifications = &toasts;
    l.assets = &assets;
    MainMenuLinks m(l);
    m.play_modes = &catalog;
    m.hero.factions = &factions;
    // The block's mode file lies in the temporary folder, which keeps a mode chosen in one env
    // from turning up in another.
    m.hero.save_path = tmp.filePath("home_mode.cfg").toStdString();
    m.hero.clock = &clock;
    // Returns no screen for any name, which is how the tests get the "unavailable" note of a
    // section. The names asked for pile up in chosen_screen, each closed by ";", so a search for
    // "FriendsUI;" cannot match a longer name that merely starts the same way.
    m.section_screen = [this](const std::string& name) -> QWidget* {
      chosen_screen += name + ";";
      return nullptr;
    };
    m.trial_entries = [] { return Dict::array({Dict{{"id", "tutorial"}, {"tutorial", true}}, Dict{{"id", "t1"}, {"title", "One"}}}); };
    // The second chapter is locked and the first is not; the tile test presses both by their
    // index, so the order counts.
    m.chapter_entries = [] {
      return Dict::array({Dict{{"id", "prologue"}, {"title", "Gate"}}, Dict{{"id", "chapter_2"}, {"locked", true}}});
    };
    m.version_line = [] { return QString("Version 0.1"); };
    return m;
  }
  // Replaces whatever menu the env holds, so pointers got from an earlier mount are dead
  // afterwards. The size is set by hand because a plain child widget does not follow its parent's
  // size without a layout.
  MainMenuUI* mount() {
    menu = std::make_unique<MainMenuUI>(menu_links(), &root);
    menu->resize(root.size());
    root.show();
    frames.step(2);
    return menu.get();
  }
  std::vector<QString> toast_texts() const {
    std::vector<QString> out;
    // The list holds QPointers, which turn null when a toast is destroyed, so both the holder and
    // its label are checked before the text is read.
    for (const QPointer<ToastHolder>& t : toasts.active_toasts())
      if (t && t->label()) out.push_back(t->label()->text());
    return out;
  }
  // Compares with the key's text in the current language, so a test that switches language must
  // ask before it switches, or the toast raised earlier no longer matches.
  bool toasted(const std::string& key) const {
    for (const QString& t : toast_texts())
      if (t.toStdString() == i18n->t(key)) return true;
    return false;
  }
  // Builds a lobby around "me" and announces it. lobby_of(2, false, 1) gives the members me, p1
  // and s0 with p1 as host. With one player, me_host has to be true, since p1 is then not among
  // the members. The client's fields are filled before the signal, so a slot that reads the client
  // sees the same lobby as the signal carries.
  void lobby_of(int players, bool me_host, int spectators = 0, int party_queue = 0) {
    online.in_lobby = true;
    online.member_key = "me";
    Dict members = Dict::array();
    members.push_back(Dict{{"member_key", "me"}, {"name", "Me"}, {"role", "player"}});
    for (int i = 1; i < players; ++i)
      members.push_back(Dict{{"member_key", "p" + std::to_string(i)}, {"name", ""}});  // no role: a player
    for (int i = 0; i < spectators; ++i)
      members.push_back(Dict{{"member_key", "s" + std::to_string(i)}, {"name", "Watcher"}, {"role", "spectator"}});
    online.state = Dict{{"members", members}, {"host_key", me_host ? "me" : "p1"}, {"party_queue", party_queue}};
    Q_EMIT online.lobby_state_changed(online.state);
  }
};

// Picks a mode as the block's own controls would: first its group, then the variant, then the
// seats. The variant is set by its index in the group's list, so the group has to be right before
// it. Zero seats leaves the seat choice alone, and a mode that is not in its group's list leaves
// the variant alone.
void choose(MainMenuUI* m, const std::string& mode, int seats = 0) {
  const int group = HomeModeChoice::group_of(mode);
  m->hero()->set_mode(group, false);
  const auto& variants = HomeModeChoice::modes()[size_t(group)].variants;
  for (size_t i = 0; i < variants.size(); ++i)
    if (variants[i] == mode) m->hero()->set_variant(int(i));
  if (seats > 0) m->hero()->set_seats(mode, seats);
}

TEST(MainMenu, PlayOnAPartyQueuesTheHostsPartyAndTellsAGuestToWait) {
  struct Case {
    const char* mode;
    int seats;
    bool host;
    std::string sent;  // "" when nothing is queued
    const char* info;
  };
  // With no seats chosen the ranked royale still queues 8, as in the route table. The last two
  // rows queue nothing and only inform: the guest has to wait for the host, and the rated duel is
  // played alone.
  const Case cases[] = {
      {"mp_br_casual", 20, true, "20 false", nullptr},
      {"mp_br_ranked", 0, true, "8 true", nullptr},
      {"mp_br_ranked", 0, false, "", "ui.home.party_wait_host"},
      {"mp_ranked", 0, true, "", "ui.home.ranked_duel_solo"},
  };
  for (const Case& c : cases) {
    // A new env for each row, so that the intents and toasts of one row cannot answer for the
    // next.
    MenuEnv env;
    MainMenuUI* m = env.mount();
    env.lobby_of(2, c.host);
    choose(m, c.mode, c.seats);
    QTest::mouseClick(m->hero()->cta(), Qt::LeftButton);
    // Null when no such intent was sent, which leaves sent empty; otherwise size 20 and unranked
    // reads "20 false", the form used in the table.
    const Intent* q = env.online.last("queue_party");
    const std::string sent =
        q ? std::to_string(dict_int(q->payload, "size")) + (dict_bool(q->payload, "ranked") ? " true" : " false") : "";
    EXPECT_EQ(sent, c.sent) << c.mode;
    if (c.info) {
      EXPECT_TRUE(env.toasted(c.info)) << c.mode;
    }
    EXPECT_TRUE(m->setup_form()->isHidden()) << c.mode;
    // In none of the four rows may Play break up the party, whether it queues, waits or only
    // informs.
    EXPECT_EQ(env.online.last("leave_lobby"), nullptr) << c.mode;
  }
}

TEST(MainMenu, PartyChipsShowOnlyForTwoPlayersOrMore) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  // Four members, but only one of them plays: spectators do not count towards the party.
  env.lobby_of(1, true, 3);
  EXPECT_EQ(m->hero()->party_size(), 0) << "one player and spectators is no party";
  env.lobby_of(2, false);
  ASSERT_EQ(m->hero()->party_size(), 2);
  // A queued party shows the searching state; a state without a queue ends it.
  env.lobby_of(2, true, 0, 1);
  EXPECT_TRUE(m->hero()->searching());
  QTest::mouseClick(m->hero()->cta(), Qt::LeftButton);  // Play turned cancel
  EXPECT_NE(env.online.last("cancel_party_queue"), nullptr);
  env.lobby_of(2, true, 0, 0);
  EXPECT_FALSE(m->hero()->searching());
  // The flag is cleared before the signal, so the menu finds the client already out of the lobby
  // when it reacts.
  env.online.in_lobby = false;
  Q_EMIT env.online.lobby_closed("left");
  EXPECT_EQ(m->hero()->party_size(), 0);
}

TEST(MainMenu, PlayAloneInALobbyLeavesItBeforeTheSearch) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  env.lobby_of(1, true);
  env.account.account = true;
  choose(m, "mp_casual");
  QTest::mouseClick(m->hero()->cta(), Qt::LeftButton);
  const std::vector<std::string> types = env.online.types();
  // front() on an empty vector is undefined, so the test stops here if nothing was sent. The first
  // intent must be the leave, which puts it before any search: this is the {StartForm, true} route
  // for a player alone in a lobby.
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), "leave_lobby");
  EXPECT_TRUE(m->setup_form()->isHidden());
  EXPECT_FALSE(m->page()->is_open()) << "the search runs from the home screen";
}

TEST(MainMenu, LeavingTheMenuDuringASearchCancelsIt) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  choose(m, "mp_casual");
  QTest::mouseClick(m->hero()->cta(), Qt::LeftButton);
  for (auto& answer : env.account.waiting) answer("tok");
  ASSERT_NE(env.online.last("find_match"), nullptr);
  ASSERT_TRUE(m->setup_form()->is_searching());
  EXPECT_TRUE(m->hero()->searching()) << "the block shows the hidden form's search";
  // A chapter opened mid-search switches the screen: the menu goes, and its search with it.
  env.menu.reset();
  EXPECT_NE(env.online.last("cancel_find_match"), nullptr);
}

// The order checked is an open dialog, then the settings panel, then the page. A false from
// handle_cancel means the menu did not act on the key and leaves it to whoever is on top; true
// means it went back a step.
TEST(MainMenu, TheCancelKeyFollowsItsOrderOfPrecedence) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  // The home screen itself does nothing with it.
  EXPECT_FALSE(m->handle_cancel());
  // The friends popup only closes.
  m->show_panel("friends");
  ASSERT_TRUE(m->friends_shown());
  QTest::keyClick(m, Qt::Key_Escape);
  EXPECT_FALSE(m->friends_shown());
  EXPECT_FALSE(m->page()->is_open());
  // A dialog of the menu keeps the key for itself, even over an open page.
  m->show_panel("challenges");
  auto* dialog = new ConfirmOverlay(m, "Question", {"Title", "Text", "Yes", "No"}, 400);
  dialog->show();
  EXPECT_FALSE(m->handle_cancel());
  EXPECT_TRUE(m->page()->is_open());
  // Deleted at once and not with deleteLater, so the dialog is surely gone before the next step
  // and cannot keep the key for itself.
  delete dialog;
  // An open settings panel takes the key too.
  QWidget settings(m);
  settings.show();
  m->set_settings_menu(&settings);
  EXPECT_FALSE(m->handle_cancel());
  // Hiding is enough to hand the key back to the page; the panel stays registered with the menu.
  settings.hide();
  // Otherwise the page goes back.
  QTest::keyClick(m, Qt::Key_Escape);
  EXPECT_FALSE(m->page()->is_open());
  EXPECT_FALSE(m->home_layer()->isHidden());
  // In the match settings the set-up form goes back as its own button would, closing the section.
  m->open_match_settings();
  ASSERT_FALSE(m->setup_form()->isHidden());
  EXPECT_TRUE(m->handle_cancel());
  EXPECT_TRUE(m->setup_form()->isHidden());
  EXPECT_FALSE(m->page()->is_open());
}

TEST(MainMenu, EachSectionOpensItsPanelUnderItsTitle) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  for (const char* id : {"campaign", "challenges", "leaderboard", "tournaments", "shop"}) {
    m->show_panel(id);
    EXPECT_EQ(m->current_section(), id);
    EXPECT_TRUE(m->page()->is_open()) << id;
    EXPECT_TRUE(m->home_layer()->isHidden()) << id;
    EXPECT_EQ(m->page()->title_label()->text().toStdString(), env.t(std::string("ui.menu.nav.") + id)) << id;
    // Exactly one of the six panels may be visible after each opening. In the first pass only the
    // campaign has been opened, yet panel() must already give all six, so it cannot be used to ask
    // whether a panel was built; panel_built is for that.
    for (const QString other : {"skirmish", "campaign", "challenges", "leaderboard", "tournaments", "shop"}) {
      QWidget* panel = m->panel(other);
      ASSERT_TRUE(panel) << other.toStdString();
      EXPECT_EQ(panel->isVisible(), other == id) << id << " / " << other.toStdString();
    }
  }
  // A section whose screen the build lacks says so under its own key.
  m->show_panel("tournaments");
  auto* note = m->panel("tournaments")->findChild<QLabel*>("UnavailableNote");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text().toStdString(), env.t("ui.menu.unavailable.tournaments"));
  EXPECT_NE(env.chosen_screen.find("TournamentsUI;"), std::string::npos);
  // The friends popup's page is asked for when the popup first opens.
  EXPECT_EQ(env.chosen_screen.find("FriendsUI;"), std::string::npos);
  m->show_panel("friends");
  EXPECT_TRUE(m->friends_shown());
  EXPECT_NE(env.chosen_screen.find("FriendsUI;"), std::string::npos);
  m->show_panel("home");
  EXPECT_FALSE(m->page()->is_open());
  // The match settings are titled by the block's settings link.
  QTest::mouseClick(m->hero()->settings_link(), Qt::LeftButton);
  EXPECT_EQ(m->current_section(), "skirmish");
  EXPECT_EQ(m->page()->title_label()->text().toStdString(), env.t("ui.home.settings"));
}

TEST(MainMenu, ASectionsPanelIsBuiltAtItsFirstOpeningAndKeptWhileTheMenuLives) {
  MenuEnv env;
  int shop_made = 0;
  MainMenuLinks links = env.menu_links();
  links.make_shop = [&shop_made](QWidget* parent) {
    ++shop_made;
    return new QLabel("gallery", parent);
  };
  // Built by hand because mount() would use the env's plain links, without the counting shop.
  env.menu = std::make_unique<MainMenuUI>(links, &env.root);
  MainMenuUI* m = env.menu.get();
  m->resize(env.root.size());
  env.root.show();
  env.frames.step(2);
  // Up and shown, the menu holds none of its sections' panels: each repaint
  // of the window walks every widget it holds.
  const auto held = m->findChildren<QWidget*>().size();
  for (const QString id : {"skirmish", "campaign", "challenges", "leaderboard", "tournaments", "profile", "shop"})
    EXPECT_FALSE(m->panel_built(id)) << id.toStdString();
  EXPECT_FALSE(m->findChild<LobbySetupUI*>());
  EXPECT_FALSE(m->findChild<QWidget*>("FriendsPopup"));
  EXPECT_EQ(env.chosen_screen, "");
  EXPECT_EQ(shop_made, 0);
  EXPECT_FALSE(m->searching());
  // The first opening builds the panel, with its texts; later ones show the same one.
  m->show_panel("shop");
  EXPECT_EQ(shop_made, 1);
  QWidget* shop = m->panel("shop");
  ASSERT_TRUE(shop);
  EXPECT_TRUE(shop->isVisible());
  m->show_panel("challenges");
  EXPECT_FALSE(shop->isVisible());
  ASSERT_TRUE(m->trial_tiles());
  EXPECT_EQ(m->trial_tiles()->tile_count(), 2);
  auto* blurb = m->panel("challenges")->findChild<QLabel*>("SectionBlurb");
  ASSERT_TRUE(blurb);
  EXPECT_EQ(blurb->text().toStdString(), env.t("ui.menu.challenges_blurb"));
  m->show_panel("home");
  m->show_panel("shop");
  // The same pointer and a count still at one: coming back shows the kept panel, so whatever state
  // it holds survives the trip home.
  EXPECT_EQ(m->panel("shop"), shop);
  EXPECT_EQ(shop_made, 1);
  EXPECT_GT(m->findChildren<QWidget*>().size(), held);
  m->show_panel("home");
  // A faction picked on the block before the set-up form was built is the form's once it is.
  QComboBox* chip = m->hero()->faction_chip();
  ASSERT_TRUE(chip);
  ASSERT_GE(chip->count(), 2);
  // The last one: the form on its own starts on the first.
  const int other = chip->count() - 1;
  const std::string picked = chip->itemData(other).toString().toStdString();
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the signal
  // is sent by hand to pass for a real pick.
  chip->setCurrentIndex(other);
  Q_EMIT chip->activated(other);
  EXPECT_FALSE(m->panel_built("skirmish"));
  choose(m, "mp_casual");
  // The invite needs the set-up form, so this click path is what builds it. The faction picked on
  // the block has to reach both the create_lobby intent and the form's own selector.
  QTest::mouseClick(m->hero()->invite_button(), Qt::LeftButton);
  ASSERT_EQ(env.account.waiting.size(), 1u);
  env.account.waiting.front()("tok");
  const Intent* made = env.online.last("create_lobby");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(dict_str(made->payload, "faction"), picked);
  EXPECT_TRUE(m->panel_built("skirmish"));
  EXPECT_EQ(LobbySetupUI::_get_option_meta(m->setup_form()->player_race_option).toStdString(), picked);
}

TEST(MainMenu, TilesCarryTheirEntriesAndAPickIsSignalled) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  QTest::mouseClick(m->posters()->tiles["challenges"], Qt::LeftButton);
  ASSERT_EQ(m->current_section(), "challenges");
  ASSERT_EQ(m->trial_tiles()->tile_count(), 2);
  Dict picked;
  // Keeps the entry that the signal carries; picked stays empty if the press signals nothing, and
  // the check for its tutorial flag then fails.
  QObject::connect(m, &MainMenuUI::trial_picked, [&picked](const Dict& e) { picked = e; });
  TrialTile* tutorial = m->trial_tiles()->tile(0);
  m->trial_tiles()->resize(800, m->trial_tiles()->height());
  QTest::mouseClick(tutorial, Qt::LeftButton, {}, tutorial->rect().center());
  EXPECT_TRUE(dict_bool(picked, "tutorial"));
  m->show_panel("campaign");
  ASSERT_EQ(m->chapter_tiles()->tile_count(), 2);
  QString chapter;
  QObject::connect(m, &MainMenuUI::chapter_picked, [&chapter](const QString& id) { chapter = id; });
  m->chapter_tiles()->resize(800, m->chapter_tiles()->height());
  // The locked tile is pressed first, while chapter is still empty. After a press on the open one
  // the string would hold "prologue" and could no longer show that the lock stopped the signal.
  TrialTile* locked = m->chapter_tiles()->tile(1);
  QTest::mouseClick(locked, Qt::LeftButton, {}, locked->rect().center());
  EXPECT_TRUE(chapter.isEmpty()) << "a locked chapter cannot be pressed";
  TrialTile* first = m->chapter_tiles()->tile(0);
  QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
  EXPECT_EQ(chapter, "prologue");
}

TEST(MainMenu, TheFriendLobbyWaitEndsOnItsClockAndALateJoinSetsNothing) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  choose(m, "mp_casual");
  QTest::mouseClick(m->hero()->invite_button(), Qt::LeftButton);
  ASSERT_EQ(env.account.waiting.size(), 1u);
  env.account.waiting.front()("tok");
  ASSERT_NE(env.online.last("create_lobby"), nullptr);
  EXPECT_TRUE(m->waiting_for_friend_lobby());
  // One second short of the limit the menu still waits; the two seconds that follow put the clock
  // one second past it, and the wait ends with a toast.
  env.pass(MenuPlayFlow::FRIEND_LOBBY_WAIT_SEC - 1);
  EXPECT_TRUE(m->waiting_for_friend_lobby());
  env.pass(2);
  EXPECT_FALSE(m->waiting_for_friend_lobby());
  EXPECT_TRUE(env.toasted("ui.home.friend_lobby_failed"));
  // The server may still answer after the wait is over. The player has been told that it failed by
  // then, so the join must not be taken for the awaited one.
  env.online.in_lobby = true;
  Q_EMIT env.online.lobby_joined(Dict::object());
  EXPECT_EQ(env.online.last("set_lobby_options"), nullptr) << "a late join sets no options";
}

TEST(MainMenu, TheFriendLobbyJoinedInTimeGetsItsOptionsAndALobbyErrorEndsTheWait) {
  {
    MenuEnv env;
    MainMenuUI* m = env.mount();
    choose(m, "mp_br_casual", 20);
    QTest::mouseClick(m->hero()->invite_button(), Qt::LeftButton);
    env.account.waiting.front()("tok");
    env.online.in_lobby = true;
    // Joined while the wait runs, the lobby gets the choice made on the block: the casual royale
    // of 20 goes out as mode "online_royale" with player_count 20, and the match settings open on
    // the lobby room.
    Q_EMIT env.online.lobby_joined(Dict::object());
    const Intent* options = env.online.last("set_lobby_options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(dict_str(options->payload, "mode"), "online_royale");
    EXPECT_EQ(dict_int(options->payload, "player_count"), 20);
    EXPECT_EQ(m->current_section(), "skirmish");
    EXPECT_FALSE(m->lobby_room()->isHidden());
  }
  {
    MenuEnv env;
    MainMenuUI* m = env.mount();
    choose(m, "mp_casual");
    QTest::mouseClick(m->hero()->invite_button(), Qt::LeftButton);
    env.account.waiting.front()("tok");
    // The error ends the wait at once, without the clock. The join sent afterwards shows that
    // nothing of the wait is left behind to set options on it.
    Q_EMIT env.online.lobby_error(Dict{{"code", "full"}});
    EXPECT_FALSE(m->waiting_for_friend_lobby());
    env.online.in_lobby = true;
    Q_EMIT env.online.lobby_joined(Dict::object());
    EXPECT_EQ(env.online.last("set_lobby_options"), nullptr);
  }
}

TEST(MainMenu, AnAccountAnsweredAfterTheMenuWentChangesNothing) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  choose(m, "mp_casual");
  QTest::mouseClick(m->hero()->invite_button(), Qt::LeftButton);
  ASSERT_EQ(env.account.waiting.size(), 1u);
  // The menu dies while its account request is still pending. The stored callback then runs
  // without it, so it must notice that the menu is gone before it touches anything.
  env.menu.reset();
  env.account.waiting.front()("tok");
  EXPECT_EQ(env.online.last("create_lobby"), nullptr);
  // No account at all: a warning, no lobby.
  m = env.mount();
  choose(m, "mp_casual");
  QTest::mouseClick(m->hero()->invite_button(), Qt::LeftButton);
  // back() takes the newest request, as the one answered above may still stand in the list.
  env.account.waiting.back()("");
  EXPECT_TRUE(env.toasted("ui.friends.error.no_account"));
  EXPECT_EQ(env.online.last("create_lobby"), nullptr);
}

TEST(MainMenu, TwoBackgroundsAlternateAndNoneFallsBackToThePlainKey) {
  RandomSource random{3};
  UIAssetManager assets;
  assets.asset_paths.clear();
  MenuBackground::forget_background_pick();
  EXPECT_EQ(MenuBackground::pick_background_key(assets, random), "bg_main_menu");
  assets.asset_paths["bg_main_menu_humans"] = "assets/images/ui/bg_main_menu.png";
  assets.asset_paths["bg_main_menu_undeads"] = " ";  // blank: not a choice
  // With a single usable picture the rule against repeats has to give way: the same key comes back
  // each time.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MenuBackground::pick_background_key(assets, random), "bg_main_menu_humans");
  assets.asset_paths["bg_main_menu_undeads"] = "assets/images/ui/bg_combat.png";
  // With two pictures a pick never repeats the one before, so they strictly alternate whatever the
  // random source says. The loop compares each pick with its predecessor and names no key, as the
  // start is not fixed by the rule.
  std::string last = MenuBackground::pick_background_key(assets, random);
  for (int i = 0; i < 6; ++i) {
    const std::string next = MenuBackground::pick_background_key(assets, random);
    EXPECT_NE(next, last) << i;
    last = next;
  }
}

// A background plays the video of its picture's name when the game carries
// one: clear for 0.4 s, then faded in over 1.2 s; without one only the still
// picture shows.
TEST(MainMenu, ABackgroundsVideoFadesInOverItsStillAndAMissingOneLeavesTheStill) {
  QTemporaryDir overlay;
  ASSERT_TRUE(QDir(overlay.path()).mkpath("assets/video/menu_bg"));
  // An empty file will do, since the lookup is only expected to find the name; the undeads picture
  // has no such file and gives no path.
  QFile video(overlay.filePath("assets/video/menu_bg/bg_main_menu_humans.ogv"));
  ASSERT_TRUE(video.open(QIODevice::WriteOnly));
  video.close();
  Paths::set_content_overlay(overlay.path().toStdString());
  EXPECT_EQ(MenuBackground::background_video_path("assets/images/ui/bg_main_menu_humans.png"),
            "assets/video/menu_bg/bg_main_menu_humans.ogv");
  EXPECT_EQ(MenuBackground::background_video_path("assets/images/ui/bg_main_menu_undeads.png"), "");
  EXPECT_EQ(MenuBackground::background_video_path(""), "");
  // The opacity is (t - 0.4) / 1.2, held between 0 and 1: at 1.0 s that is 0.6 / 1.2 = 0.5, at 1.6
  // s it reaches 1.0 and at 9.0 s it stays there.
  const std::pair<double, double> fade[] = {{0.0, 0.0}, {0.4, 0.0}, {1.0, 0.5}, {1.6, 1.0}, {9.0, 1.0}};
  for (const auto& [at, opacity] : fade) EXPECT_DOUBLE_EQ(MenuBackground::video_opacity_at(at), opacity) << at;

  for (const bool with_video : {true, false}) {
    MenuEnv env;
    env.assets.asset_paths.clear();
    // One entry only, so the pick is certain: the humans picture has a video in the overlay, the
    // undeads picture has none.
    env.assets.asset_paths["bg_main_menu_" + std::string(with_video ? "humans" : "undeads")] =
        std::string("assets/images/ui/bg_main_menu_") + (with_video ? "humans" : "undeads") + ".png";
    env.menu = std::make_unique<MainMenuUI>(env.menu_links(), &env.root);
    env.root.show();
    env.frames.step(1);
    MainMenuUI* m = env.menu.get();
    EXPECT_EQ(!m->background_video().isEmpty(), with_video);
    EXPECT_FALSE(m->backdrop()->picture().isNull());
    EXPECT_EQ(m->backdrop()->video_opacity(), 0.0);
    // The clock moves only by hand and the step lets the backdrop catch up with it. One second
    // after the start the fade is half done; five more take it well past its end.
    env.clock.advance(1.0);
    env.frames.step(1);
    EXPECT_DOUBLE_EQ(m->backdrop()->video_opacity(), with_video ? 0.5 : 0.0);
    env.clock.advance(5.0);
    env.frames.step(1);
    EXPECT_DOUBLE_EQ(m->backdrop()->video_opacity(), with_video ? 1.0 : 0.0);
  }
  // The overlay was set through a static call and outlives the env, so it is reset before the
  // temporary folder goes away.
  Paths::set_content_overlay("");
}

// Each mount asks for the season once; its answer is the server's (see the program's tests).
TEST(MainMenu, EachMountAsksForTheSeasonOnce) {
  MenuEnv env;
  int asked = 0;
  for (int mount = 0; mount < 2; ++mount) {
    MainMenuLinks links = env.menu_links();
    links.request_season = [&asked] { ++asked; };
    env.menu = std::make_unique<MainMenuUI>(links, &env.root);
    env.frames.step(2);
    env.menu->show_panel("campaign");
    env.menu->close_section();
    // One after the first mount and two after the second; opening and closing a section in between
    // adds nothing.
    EXPECT_EQ(asked, mount + 1);
  }
}

TEST(MainMenu, ALanguageChangeRetextsTheMenuAtOnce) {
  MenuEnv env;
  MainMenuUI* m = env.mount();
  m->show_panel("challenges");
  const QString before = m->posters()->tiles["campaign"]->title();
  env.i18n->switch_language("ru", false);
  // Without this check the next one could pass on a text that is the same in both languages.
  EXPECT_NE(m->posters()->tiles["campaign"]->title(), before);
  EXPECT_EQ(m->posters()->tiles["campaign"]->title().toStdString(), env.i18n->t("ui.menu.nav.campaign"));
  EXPECT_EQ(m->page()->title_label()->text().toStdString(), env.i18n->t("ui.menu.nav.challenges"));
  EXPECT_EQ(m->admin_button()->text().toStdString(), env.i18n->t("ui.menu.admin"));
  env.i18n->switch_language("en", false);
}

// A page that records its hook calls.
class RecordingPage : public WebBridge {
 public:
  bool defines_hook = true;
  std::vector<std::string> calls;
  bool has_function(const QString& name) const override { return defines_hook && name == "quorvalReady"; }
  void call(const QString& name, bool) override { calls.push_back(name.toStdString()); }
  QString read_json(const QString&) const override { return {}; }
};

TEST(MainMenu, AWebBuildTellsItsPageAtEveryMountAndNothingElseDoes) {
  struct Case {
    bool web, defines;
    size_t calls;
  };
  // Only a web build on a page with the hook calls it, once for each of the two mounts. The page
  // is linked in the second row too, so the web flag alone must hold the call back there.
  for (const Case& c : {Case{true, true, 2}, Case{false, true, 0}, Case{true, false, 0}}) {
    MenuEnv env;
    RecordingPage page;
    page.defines_hook = c.defines;
    for (int mount = 0; mount < 2; ++mount) {
      MainMenuLinks links = env.menu_links();
      links.web = c.web;
      links.page = &page;
      // On the second pass the new menu is built before the assignment destroys the old one, so
      // for a moment both exist.
      env.menu = std::make_unique<MainMenuUI>(links, &env.root);
      QCoreApplication::processEvents();
      // Sections, the popup and a language change call nothing more.
      env.menu->show_panel("challenges");
      env.menu->show_friends_panel();
      env.i18n->switch_language("ru", false);
      env.i18n->switch_language("en", false);
      // Runs whatever was queued, so that a late call would be counted as well.
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(page.calls.size(), c.calls) << c.web << c.defines;
  }
}

}  // namespace
