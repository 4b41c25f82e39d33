// The overlays of the match screen: the menu and its pause offline and
// online, the online pause banners and votes, the round banner and the
// spectator badge.
#include <QLabel>
#include <QPushButton>

#include "hud_test_env.h"
#include "match_screen_fakes.h"
#include "screens/card/card_text.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/round_banner.h"

// The online client of a match on the server: what it was asked to send.
struct FakeOnline : OnlineMatchPause {
  bool is_online_match() const override { return true; }
  bool online_royale_active() const override { return false; }
  void request_pause(bool pause) override { requests.push_back(pause); }
  void send_pause_vote(bool yes) override { votes.push_back(yes); }
  std::vector<bool> requests, votes;
};

struct FakeWatching : MatchWatching {
  bool is_watch_only() const override { return watching; }
  bool is_spectating() const override { return false; }
  bool watching = false;
};

struct FakeRoyaleRound : OfflineRoyaleRound {
  bool offline_royale_active() const override { return true; }
  int offline_royale_round_index() const override { return 4; }
  std::string offline_royale_opponent() const override { return "Bot 7"; }
};

class Overlays : public HudEnv {
 protected:
  void go_online() {
    overlays->set_online(&online);
    overlays->set_toasts(&toasts);
  }
  InMatchMenu* menu() { return overlays->settings_menu(); }
  FakeOnline online;
  RecordedFeedback toasts;
  std::vector<bool>& requests = online.requests;
  std::vector<bool>& votes = online.votes;
  QStringList& infos = toasts.infos;
  QStringList& warns = toasts.warnings;
};

TEST_F(Overlays, OfflineMenuPausesTheGame) {
  open_screen({1280, 720});
  PhaseTimer* timer = game->phase_timer();
  timer->start(30);
  QTest::mouseClick(overlays->menu_button(), Qt::LeftButton);
  EXPECT_TRUE(menu()->is_open());
  EXPECT_TRUE(timer->is_paused());
  EXPECT_TRUE(overlays->game_paused());
  manual.advance(10);
  EXPECT_NEAR(timer->time_left(), 30.0, 1e-6) << "paused time does not count";
  duel_shot(board.get(), "in_match_menu");
  // Escape inside the menu closes it and the game runs again.
  QTest::keyClick(menu()->resume_button(), Qt::Key_Escape);
  EXPECT_FALSE(menu()->is_open());
  EXPECT_FALSE(timer->is_paused());
  // Escape on the screen opens it; the menu button closes it.
  QTest::keyClick(board.get(), Qt::Key_Escape);
  EXPECT_TRUE(menu()->is_open());
  QTest::mouseClick(overlays->menu_button(), Qt::LeftButton);
  EXPECT_FALSE(menu()->is_open());
  EXPECT_FALSE(overlays->game_paused());
  EXPECT_TRUE(requests.empty());
}

TEST_F(Overlays, TheSettingsLayerIsBuiltWhenTheMenuFirstOpens) {
  open_screen({1280, 720});
  // Until then the board carries none of its widgets.
  EXPECT_FALSE(overlays->settings_built());
  EXPECT_FALSE(board->findChild<InMatchMenu*>());
  EXPECT_FALSE(board->findChild<QWidget*>("SettingsLayer"));
  EXPECT_FALSE(board->settings_menu);
  EXPECT_FALSE(overlays->menu_open());
  std::vector<std::pair<QWidget*, InMatchMenu*>> setups;
  overlays->set_layer_setup([&setups](QWidget* layer, InMatchMenu* m) { setups.push_back({layer, m}); });
  EXPECT_TRUE(setups.empty()) << "nothing is built to set up yet";
  EXPECT_FALSE(overlays->settings_built());

  // The player's first press builds the layer with the menu, sets it up once and opens it.
  QTest::mouseClick(overlays->menu_button(), Qt::LeftButton);
  ASSERT_TRUE(overlays->settings_built());
  InMatchMenu* built = board->findChild<InMatchMenu*>();
  ASSERT_TRUE(built);
  QWidget* layer = board->findChild<QWidget*>("SettingsLayer");
  ASSERT_TRUE(layer);
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(setups[0].first, layer);
  EXPECT_EQ(setups[0].second, built);
  EXPECT_EQ(board->settings_menu.data(), built);
  EXPECT_TRUE(built->is_open());
  EXPECT_TRUE(overlays->menu_open());
  EXPECT_TRUE(layer->isVisible());
  EXPECT_EQ(layer->geometry(), board->rect());
  EXPECT_TRUE(board->popups_block_shortcuts());
  EXPECT_FALSE(built->resume_button()->text().isEmpty());
  EXPECT_TRUE(overlays->game_paused());

  // Closed and opened again: the same menu, no second setup.
  QTest::mouseClick(built->resume_button(), Qt::LeftButton);
  EXPECT_FALSE(overlays->menu_open());
  EXPECT_FALSE(layer->isVisible());
  EXPECT_FALSE(overlays->game_paused());
  QTest::mouseClick(overlays->menu_button(), Qt::LeftButton);
  EXPECT_EQ(overlays->settings_menu(), built);
  EXPECT_TRUE(built->is_open());
  EXPECT_EQ(board->findChildren<InMatchMenu*>().size(), 1);
  EXPECT_EQ(setups.size(), 1u);
  // A setup given once the layer stands runs at once.
  int late = 0;
  overlays->set_layer_setup([&late](QWidget*, InMatchMenu*) { ++late; });
  EXPECT_EQ(late, 1);
}

TEST_F(Overlays, OnlineMenuAsksTheServer) {
  open_screen({1280, 720});
  go_online();
  PhaseTimer* timer = game->phase_timer();
  timer->start(40);
  overlays->_toggle_pause_menu();
  EXPECT_TRUE(menu()->is_open());
  EXPECT_FALSE(timer->is_paused()) << "the game keeps running online";
  EXPECT_EQ(requests, std::vector<bool>{true});
  EXPECT_TRUE(overlays->asked());
  // The server pauses for us while the menu is open: no banner.
  overlays->on_match_paused({{"mine", true}, {"by_name", "Me"}, {"lift_after_sec", 0}, {"max_sec", 60}});
  EXPECT_TRUE(timer->is_paused());
  EXPECT_EQ(overlays->pause_banner(), nullptr);
  overlays->_toggle_pause_menu();
  EXPECT_EQ(requests, (std::vector<bool>{true, false}));
  EXPECT_FALSE(overlays->asked());
  // Unpaused with a deadline during a running buy phase.
  overlays->on_match_unpaused({{"deadline_sec", 12}});
  EXPECT_FALSE(timer->is_paused());
  EXPECT_NEAR(timer->time_left(), 12.0, 1e-6);
  // A refusal clears the ask and shows the reason's text.
  overlays->_toggle_pause_menu();
  overlays->on_pause_refused("cooldown");
  EXPECT_FALSE(overlays->asked());
  EXPECT_EQ(warns.size(), 1);
  EXPECT_TRUE(menu()->is_open());
  // A reason without a text of its own shows the generic refusal, localised, not its key.
  for (const char* reason : {"server_said_no", "", "ui.x"}) {
    overlays->on_pause_refused(reason);
    EXPECT_EQ(warns.back(), card_t(i18n.get(), "ui.pause.refused", "The pause was refused")) << reason;
    EXPECT_FALSE(warns.back().contains("ui.")) << reason;
  }
  EXPECT_NE(warns.front(), warns.back()) << "a known reason keeps its own text";
}

TEST_F(Overlays, HeldClocksKeepTheFirstPauseFlag) {
  open_screen({1280, 720});
  go_online();
  PhaseTimer* timer = game->phase_timer();
  timer->start(30);
  timer->pause("tutorial");
  overlays->on_match_paused({{"mine", false}, {"by_name", "Rival"}});
  overlays->on_match_paused({{"mine", false}, {"by_name", "Rival"}});
  overlays->on_match_unpaused({{"deadline_sec", 12}});
  EXPECT_TRUE(timer->is_paused()) << "the tutorial's pause stays";
  EXPECT_FALSE(overlays->clocks_held());
  timer->release("tutorial");
  EXPECT_NEAR(timer->time_left(), 30.0, 1e-6) << "no restart while the timer was paused";
  // During combat the deadline is not applied either.
  enter_phase(MatchPhase::COMBAT);
  timer->start(30);
  overlays->on_match_paused({{"mine", false}, {"by_name", "Rival"}});
  overlays->on_match_unpaused({{"deadline_sec", 12}});
  EXPECT_NEAR(timer->time_left(), 30.0, 1e-6);
}

TEST_F(Overlays, OtherPlayersPauseBannerCountsDown) {
  open_screen({1280, 720});
  go_online();
  overlays->on_match_paused({{"mine", false}, {"by_name", "Rival"}, {"lift_after_sec", 5}, {"max_sec", 60}});
  QWidget* banner = overlays->pause_banner();
  ASSERT_NE(banner, nullptr);
  auto* button = banner->findChild<QPushButton*>("PauseResumeButton");
  auto* time = banner->findChild<QLabel*>("PauseTimeLabel");
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->text(), "Resume in 5");
  EXPECT_EQ(time->text(), "60 s left");
  duel_shot(board.get(), "pause_banner", QRect(340, 0, 600, 200));
  manual.advance(2.0);
  frames();
  EXPECT_EQ(button->text(), "Resume in 3");
  manual.advance(3.0);
  frames();
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), "Resume");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(requests, std::vector<bool>{false});
  overlays->on_match_unpaused({});
  EXPECT_EQ(overlays->pause_banner(), nullptr);
  EXPECT_EQ(infos.size(), 1);
}

TEST_F(Overlays, PauseVotes) {
  open_screen({1280, 720});
  go_online();
  // This client's own vote: a toast once, no banner.
  overlays->on_pause_vote({{"mine", true}, {"sec", 10}});
  overlays->on_pause_vote({{"mine", true}, {"sec", 10}});
  EXPECT_EQ(infos.size(), 1);
  EXPECT_EQ(overlays->vote_banner(), nullptr);
  overlays->on_pause_vote_result({{"passed", false}});
  EXPECT_EQ(warns.size(), 1);
  // Another's vote: the banner with counts, replaced counts, one vote sent.
  overlays->on_pause_vote({{"mine", false}, {"by_name", "Rival"}, {"sec", 10}, {"yes", 1}, {"need", 3}});
  QWidget* banner = overlays->vote_banner();
  ASSERT_NE(banner, nullptr);
  auto* count = banner->findChild<QLabel*>("PauseVoteCountLabel");
  EXPECT_EQ(count->text(), QString::fromUtf8("1/3 yes \u00b7 10 s"));
  manual.advance(4);
  overlays->on_pause_vote({{"mine", false}, {"by_name", "Rival"}, {"sec", 10}, {"yes", 2}, {"need", 3}});
  EXPECT_EQ(count->text(), QString::fromUtf8("2/3 yes \u00b7 6 s")) << "the end time stays";
  auto* yes = banner->findChild<QPushButton*>("PauseVoteYes");
  ASSERT_TRUE(yes->isVisible());
  QTest::mouseClick(yes, Qt::LeftButton);
  EXPECT_EQ(votes, std::vector<bool>{true});
  EXPECT_FALSE(yes->isEnabled());
  EXPECT_FALSE(banner->findChild<QPushButton*>("PauseVoteNo")->isEnabled());
  // The banner closes itself when its time runs out.
  manual.advance(7);
  frames();
  EXPECT_EQ(overlays->vote_banner(), nullptr);
  EXPECT_EQ(warns.size(), 1) << "a failed vote warns only the asker";
}

TEST_F(Overlays, WatchingHoldsClocksWithoutBanners) {
  open_screen({1280, 720});
  go_online();
  FakeWatching watch;
  watch.watching = true;
  overlays->set_watching(&watch);
  overlays->on_match_paused({{"mine", false}, {"by_name", "Rival"}});
  EXPECT_TRUE(overlays->clocks_held());
  EXPECT_EQ(overlays->pause_banner(), nullptr);
  overlays->on_pause_vote({{"mine", false}, {"by_name", "Rival"}, {"sec", 10}});
  EXPECT_EQ(overlays->vote_banner(), nullptr);
  // Leaving the screen releases the held clocks.
  PhaseTimer* timer = game->phase_timer();
  EXPECT_TRUE(timer->is_paused());
  board.reset();
  EXPECT_FALSE(timer->is_paused());
}

TEST_F(Overlays, RoundBannerTexts) {
  open_screen({1280, 720}, MatchPhase::HERO_SELECT);
  overlays->_refresh_round_banner();
  RoundBanner* banner = overlays->round_banner();
  EXPECT_TRUE(banner->round_label()->isHidden()) << "no round during the draft";
  EXPECT_EQ(banner->phase_label()->text(), "Hero draft");
  hero_manager->enemy_hero = HeroData{};
  hero_manager->enemy_hero->name_override = "Bone Lord \u2014 Morvek ";
  ASSERT_EQ(game->match_round(), 0) << "no model yet";
  enter_phase(MatchPhase::BUY);
  EXPECT_EQ(banner->round_label()->text(), "Round 1");
  EXPECT_EQ(banner->phase_label()->text(), "Tavern");
  EXPECT_EQ(banner->next_label()->text(), "Next: MORVEK");
  duel_shot(board.get(), "round_banner", QRect(340, 0, 600, 60));
  enter_phase(MatchPhase::COMBAT);
  EXPECT_EQ(banner->phase_label()->text(), "Combat");
  EXPECT_EQ(banner->next_label()->text(), "vs MORVEK");
  // A royale names its own opponent and round.
  FakeRoyaleRound royale;
  overlays->set_royale_round(&royale);
  overlays->_refresh_round_banner();
  EXPECT_EQ(banner->round_label()->text(), "Round 5");
  EXPECT_EQ(banner->next_label()->text(), "vs BOT 7");
  // A 600 px high screen hides it except in combat.
  board->resize(1280, 600);
  settle();
  EXPECT_TRUE(banner->isVisible());
  enter_phase(MatchPhase::BUY);
  EXPECT_FALSE(banner->isVisible());
}

TEST_F(Overlays, SpectatorBadge) {
  open_screen({1280, 720});
  FakeWatching watch;
  bool& watching = watch.watching;
  overlays->set_watching(&watch);
  overlays->on_spectators_update(0);
  EXPECT_FALSE(overlays->spectator_badge()->isVisible());
  overlays->on_spectators_update(3);
  EXPECT_TRUE(overlays->spectator_badge()->isVisible());
  EXPECT_TRUE(overlays->spectator_badge()->text().contains("3"));
  watching = true;
  overlays->on_spectators_update(3);
  EXPECT_FALSE(overlays->spectator_badge()->isVisible());
}
