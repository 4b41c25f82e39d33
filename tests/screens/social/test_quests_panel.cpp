// The quests card and the reward-path dialog against the development
// server: reset and quest texts, the path's count, the class-wide cache on
// the manual clock (its account, its 90 s, an offline match counted), and
// the pick: one at a time, failures keeping the dialog open.
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include "screens/card/card_ui.h"
#include "screens/social/path_reward_dialog.h"
#include "screens/social/quests_panel.h"
#include "social_test.h"

namespace {

class QuestsPanelTest : public SocialPageTest {
 protected:
  void SetUp() override {
    start("quests_panel");
    QuestsPanel::drop_cache();
    server.player_data().set_shop_items({"archer_wind", "paladin_radiance", "ghost_item"});
    root = std::make_unique<QWidget>();
    root->resize(1280, 720);
  }
  void TearDown() override {
    root.reset();
    QuestsPanel::drop_cache();
    finish();
  }
  PathRewardDialog::Items items() {
    PathRewardDialog::Items out;
    out.cards = &cards;
    out.item = [](const QString& id) {
      LivingArtItem it;
      const std::pair<const char*, const char*> table[] = {
          {"archer_wind", "card_hum_archer"}, {"paladin_radiance", "card_hum_paladin"}, {"ghost_item", "card_nobody_has"}};
      for (const auto& [item, card_id] : table)
        if (id == item) {
          it.id = id;
          it.card_id = card_id;
        }
      return it;
    };
    out.display_name = [](const QString& id) { return "Art " + id; };
    return out;
  }
  QuestsPanel* card(ServerAPI& with, QWidget* parent = nullptr) {
    return new QuestsPanel(QuestsPanel::Links{with, *i18n, manual, items()}, parent ? parent : root.get());
  }
  void count_offline_matches(ServerAPI& with, int n) {
    for (int i = 0; i < n; ++i) {
      bool done = false;
      with.player_data().send_offline_match(Dict{{"match_key", "m" + std::to_string(i)}}, [&](bool) { done = true; });
      ASSERT_TRUE(wait_until([&] { return done; }));
    }
  }
  std::unique_ptr<QWidget> root;
};

std::string iso_at(int64_t unix) {
  return QDateTime::fromSecsSinceEpoch(unix, Qt::UTC).toString("yyyy-MM-ddTHH:mm:ssZ").toStdString();
}

}  // namespace

TEST_F(QuestsPanelTest, ResetTexts) {
  const int64_t now = 1'800'000'000;
  const std::pair<std::string, const char*> cases[] = {
      {iso_at(now + 25 * 3600), "Resets in 2 days"}, {iso_at(now + 3600), "Resets in 1 hour"},
      {iso_at(now + 59), "Resets in 1 minute"},      {iso_at(now), "Resets in 1 minute"},
      {iso_at(now - 500), "Resets in 1 minute"},     {"2027-01-01T10", ""},
  };
  for (const auto& [iso, text] : cases)
    EXPECT_EQ(QuestsPanel::reset_text(*i18n, QString::fromStdString(iso), now).toStdString(), text) << iso;
}

TEST_F(QuestsPanelTest, QuestTexts) {
  const std::pair<Dict, const char*> cases[] = {
      {Dict{{"metric", "play_matches"}, {"target", 0}}, "Play a match"},  // target 0 counts as 1: the "_one" text
      {Dict{{"metric", "play_matches"}, {"target", 3}}, "Play 3 matches"},
      {Dict{{"metric", "play_matches"}, {"params", Dict{{"n", 5}}}, {"target", 2}}, "Play 5 matches"},
      {Dict{{"metric", "win_matches"}, {"target", 1}}, "Win 1 match"},  // no "_one" text: the plural form for 1
      {Dict{{"metric", "board_units"}, {"target", 2}}, "Field 6 creatures in 2 matches"},
      {Dict{{"metric", "reach_tier"}, {"target", 4}}, "Reach tier 4 in 4 matches"},
  };
  for (const auto& [quest, text] : cases) EXPECT_EQ(QuestsPanel::quest_text(*i18n, quest).toStdString(), text) << quest.dump();
  const Dict faction{{"metric", "win_with_faction"}, {"params", Dict{{"n", 2}, {"faction", "humans"}}}};
  EXPECT_EQ(QuestsPanel::quest_text(*i18n, faction).toStdString(),
            "Win 2 matches as " + i18n->t("faction.humans.name"));
}

TEST_F(QuestsPanelTest, ThePathCountsStepsIntoTheMilestoneAndAPendingOneFillsTheBar) {
  ASSERT_TRUE(sign_up());
  QuestsPanel* c = card(*api);
  c->show_data(Dict{{"daily", Dict::array({Dict{{"metric", "play_matches"}, {"target", 2}, {"progress", 7}}})},
                    {"path", Dict{{"step_per_reward", 10}, {"steps", 23}, {"next_reward_at", 30}}}});
  EXPECT_EQ(c->path_count_text().toStdString(), "3 of 10");
  EXPECT_DOUBLE_EQ(c->path_ratio(), 0.3);
  EXPECT_EQ(c->pick_button(), nullptr);
  EXPECT_EQ(c->quest_lines(), QStringList{"Play 2 matches | 2 / 2"});  // progress above the target shows as the target
  EXPECT_TRUE(c->footer_text().isEmpty());
  c->show_data(Dict{{"path", Dict{{"step_per_reward", 10}, {"steps", 23}, {"next_reward_at", 30},
                                  {"pending", Dict{{"milestone", 3}, {"choices", Dict::array()}}}}}});
  EXPECT_DOUBLE_EQ(c->path_ratio(), 1.0);
  ASSERT_NE(c->pick_button(), nullptr);
  // Without room the card hides, data or not.
  root->show();
  EXPECT_TRUE(c->isVisible());
  c->set_room(false);
  EXPECT_FALSE(c->isVisible());
}

TEST_F(QuestsPanelTest, TheCacheServesEveryCardForNinetySecondsAndACountedMatchRefetches) {
  ASSERT_TRUE(sign_up());
  QuestsPanel* first = card(*api);
  ASSERT_TRUE(wait_until([&] { return !first->loading() && !first->board().empty(); }));
  EXPECT_EQ(seen_count("GET /me/quests"), 1);
  EXPECT_FALSE(first->footer_text().isEmpty());
  delete first;

  // The home screen rebuilt within 90 s: drawn from the cache, nothing asked.
  manual.advance(89.0);
  QuestsPanel* second = card(*api);
  EXPECT_FALSE(second->board().empty());
  settle();
  EXPECT_EQ(seen_count("GET /me/quests"), 1);
  manual.advance(1.0);
  second->refresh();
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /me/quests") == 2; }));
  ASSERT_TRUE(wait_until([&] { return !second->loading(); }));

  // A counted offline match drops the fresh cache and asks again.
  count_offline_matches(*api, 1);
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /me/quests") == 3; }));
  ASSERT_TRUE(wait_until([&] { return !second->loading(); }));
  EXPECT_TRUE(second->quest_lines().first().endsWith("1 / 3")) << second->quest_lines().first().toStdString();
}

// A card that comes on screen with a fresh cached board (the home screen's
// case) shows each quest once: showing it refreshes while it builds.
TEST_F(QuestsPanelTest, ACardShownFromTheCacheShowsEachQuestOnce) {
  ASSERT_TRUE(sign_up());
  QuestsPanel* first = card(*api);
  ASSERT_TRUE(wait_until([&] { return !first->loading() && !first->board().empty(); }));
  delete first;
  root->show();
  QuestsPanel* shown = card(*api);
  shown->set_room(true);
  shown->layout(1.0);
  settle();
  ASSERT_TRUE(shown->isVisible());
  const int quests = static_cast<int>(dict_arr(shown->board(), "daily").size());
  ASSERT_GT(quests, 0);
  EXPECT_EQ(shown->findChildren<QWidget*>("QuestRow").size(), quests);
  EXPECT_EQ(shown->findChildren<QWidget*>("RewardPath").size(), 1);
}

// A forced refresh while the first load is out asks again once that answer
// is in: the answer on its way was read before the path grew a reward.
TEST_F(QuestsPanelTest, AForcedRefreshDuringALoadAsksAgainAfterIt) {
  ASSERT_TRUE(sign_up());
  QuestsPanel* c = card(*api);
  ASSERT_TRUE(c->loading());
  server.player_data().set_path_steps(api->account().player_id, 10);
  c->refresh(true);
  ASSERT_TRUE(wait_until([&] { return seen_count("GET /me/quests") == 2 && !c->loading(); }));
  EXPECT_NE(c->pick_button(), nullptr);
  settle();
  EXPECT_EQ(seen_count("GET /me/quests"), 2);  // asked again once, not on every answer
}

TEST_F(QuestsPanelTest, AnotherAccountNeverSeesTheCachedBoard) {
  ASSERT_TRUE(sign_up("Ann"));
  count_offline_matches(*api, 3);
  QuestsPanel* ann = card(*api);
  ASSERT_TRUE(wait_until([&] { return !ann->loading() && !ann->board().empty(); }));
  EXPECT_TRUE(ann->quest_lines().first().endsWith("Done"));

  ServerAPI bob(server.base_url(), QString::fromStdString((user_dir / "bob.cfg").string()), secrets, names, manual, frames);
  QString token = "<none>";
  bob.ensure_account("Bob", false, [&](const QString& t) { token = t; });
  ASSERT_TRUE(wait_until([&] { return token != "<none>"; }));
  QuestsPanel* bobs = card(bob);
  EXPECT_TRUE(bobs->board().empty());  // Ann's fresh board is not shown, not even for a moment
  ASSERT_TRUE(wait_until([&] { return !bobs->loading() && !bobs->board().empty(); }));
  EXPECT_TRUE(bobs->quest_lines().first().endsWith("0 / 3"));
}

TEST_F(QuestsPanelTest, APickIsSentOnceAFailureKeepsTheDialogAndATakenPickUpdatesTheCard) {
  ASSERT_TRUE(sign_up());
  server.player_data().set_path_steps(api->account().player_id, 12);
  root->show();
  QuestsPanel* c = card(*api);
  ASSERT_TRUE(wait_until([&] { return !c->loading() && c->pick_button(); }));
  QTest::mouseClick(c->pick_button(), Qt::LeftButton);
  PathRewardDialog* d = c->dialog();
  ASSERT_NE(d, nullptr);
  // The item whose card is unknown is left out; previews show the offered art.
  ASSERT_EQ(d->choice_ids(), (std::vector<QString>{"archer_wind", "paladin_radiance"}));
  EXPECT_EQ(d->preview(0)->living_item_override, "archer_wind");
  EXPECT_TRUE(d->preview(0)->preview_mode);

  ASSERT_TRUE(server.set_faults({{"POST /me/path/pick", QJsonObject{{"status", 500}, {"times", 1}}}}));
  QTest::mouseClick(d->choice_button(0), Qt::LeftButton);
  EXPECT_TRUE(d->busy());
  QTest::mouseClick(d->choice_button(1), Qt::LeftButton);  // ignored while the first is sent
  ASSERT_TRUE(wait_until([&] { return !d->busy(); }));
  EXPECT_EQ(seen_count("POST /me/path/pick"), 1);
  EXPECT_EQ(d->status_text().toStdString(), "The reward could not be taken. Try again.");
  EXPECT_TRUE(d->isVisible());

  QPointer<PathRewardDialog> alive(d);
  QTest::mouseClick(d->choice_button(1), Qt::LeftButton);
  ASSERT_TRUE(wait_until([&] { return alive.isNull(); }));
  EXPECT_EQ(seen_count("POST /me/path/pick"), 2);
  EXPECT_EQ(c->pick_button(), nullptr);
  EXPECT_EQ(c->path_count_text().toStdString(), "2 of 10");
  EXPECT_FALSE(QuestsPanel::cached_board()["path"].contains("pending"));
  EXPECT_EQ(root->findChild<QWidget*>("QuestsOverlay"), nullptr);
}

TEST_F(QuestsPanelTest, AMilestoneWithoutKnownCardsShowsAnEmptyRowAndEscapeCloses) {
  ASSERT_TRUE(sign_up());
  root->show();
  PathRewardDialog::Links links{*api, *i18n, items()};
  auto* d = new PathRewardDialog(links, Dict{{"milestone", 1}, {"choices", Dict::array({"ghost_item", 4})}}, root.get());
  d->show();
  EXPECT_TRUE(d->choice_ids().empty());
  QPointer<PathRewardDialog> alive(d);
  QTest::keyClick(d, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

// The pick's overlay covers the window at each size it takes, and it goes
// with the card: leaving the screen that held the card leaves no dialog over the next.
TEST_F(QuestsPanelTest, TheOverlayFollowsTheWindowAndGoesWithItsCard) {
  ASSERT_TRUE(sign_up());
  server.player_data().set_path_steps(api->account().player_id, 10);
  root->show();
  auto* screen = new QWidget(root.get());
  QuestsPanel* c = card(*api, screen);
  ASSERT_TRUE(wait_until([&] { return !c->loading() && c->pick_button(); }));
  c->open_reward();
  QPointer<PathRewardDialog> d(c->dialog());
  ASSERT_TRUE(d);
  QWidget* layer = root->findChild<QWidget*>("QuestsOverlay");
  ASSERT_TRUE(layer);
  root->resize(720, 1520);
  QCoreApplication::processEvents();
  EXPECT_EQ(layer->geometry(), root->rect());
  EXPECT_EQ(d->geometry(), layer->rect());

  delete screen;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.isNull());
  EXPECT_EQ(root->findChild<QWidget*>("QuestsOverlay"), nullptr);
}
