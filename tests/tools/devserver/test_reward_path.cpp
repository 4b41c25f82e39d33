// The quests and the reward path: counted offline matches move the day's and
// week's quests, a milestone offers items of the shop, and a pick is checked
// against both the milestone and its offer.
#include <QJsonArray>
#include <gtest/gtest.h>

#include "http_raw.h"

namespace {

class RewardPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start(0, {}));
    server.player_data().set_shop_items({"item_a", "item_b", "item_c", "item_d", "item_e"});
    const QJsonObject reg = raw(server, "POST", "/register", {{"username", "Ann"}}).body;
    token = reg.value("token").toString();
    account = raw(server, "GET", "/me", {}, token).body.value("id").toString();
    ASSERT_FALSE(account.isEmpty());
  }
  QJsonObject board() { return raw(server, "GET", "/me/quests", {}, token).body; }
  QJsonObject looks() { return raw(server, "GET", "/me/appearance", {}, token).body; }
  Raw pick(const QJsonValue& milestone, const QString& item) {
    return raw(server, "POST", "/me/path/pick", {{"milestone", milestone}, {"item_id", item}}, token);
  }
  DevServer server;
  QString token, account;
};

}  // namespace

TEST_F(RewardPathTest, OfflineMatchesCompleteTheDailyQuestAndStepThePath) {
  QJsonObject b = board();
  ASSERT_EQ(b.value("daily").toArray().size(), 1);
  EXPECT_EQ(b.value("daily").toArray()[0].toObject().value("progress").toInt(), 0);
  EXPECT_GE(b.value("daily_resets_at").toString().size(), 19);
  EXPECT_GE(b.value("weekly_resets_at").toString().size(), 19);
  EXPECT_FALSE(b.value("path").toObject().contains("pending"));
  for (int i = 0; i < DevPlayerData::DAILY_TARGET + 1; ++i)
    raw(server, "POST", "/me/offline_match", {{"match_key", QStringLiteral("k%1").arg(i)}}, token);
  // A key counted twice moves nothing.
  raw(server, "POST", "/me/offline_match", {{"match_key", "k0"}}, token);
  b = board();
  const QJsonObject daily = b.value("daily").toArray()[0].toObject();
  EXPECT_EQ(daily.value("progress").toInt(), DevPlayerData::DAILY_TARGET);
  EXPECT_TRUE(daily.value("done").toBool());
  EXPECT_EQ(b.value("weekly").toArray()[0].toObject().value("progress").toInt(), DevPlayerData::DAILY_TARGET + 1);
  EXPECT_EQ(b.value("path").toObject().value("steps").toInt(), DevPlayerData::STEP_DAILY);
}

TEST_F(RewardPathTest, AReachedMilestoneOffersShopItemsAndAPickIsCheckedAgainstBoth) {
  server.player_data().set_path_steps(account, 23);
  QJsonObject path = board().value("path").toObject();
  EXPECT_EQ(path.value("step_per_reward").toInt(), 10);
  EXPECT_EQ(path.value("next_reward_at").toInt(), 10);
  const QJsonObject pending = path.value("pending").toObject();
  EXPECT_EQ(pending.value("milestone").toInt(), 1);
  const QJsonArray choices = pending.value("choices").toArray();
  ASSERT_EQ(choices.size(), DevPlayerData::CHOICES);
  EXPECT_EQ(choices[0].toString(), "item_a");

  struct Case {
    QJsonValue milestone;
    QString item;
    int status;
    QString detail;
  };
  const Case refused[] = {
      {2, "item_a", 409, "wrong_milestone"},
      {"x", "item_a", 409, "wrong_milestone"},
      {1, "item_e", 400, "not_offered"},  // in the shop, not in this offer
      {1, "", 400, "not_offered"},
  };
  for (const Case& c : refused) {
    const Raw r = pick(c.milestone, c.item);
    EXPECT_EQ(r.code, c.status) << c.item.toStdString();
    EXPECT_EQ(r.body.value("detail").toString(), c.detail) << c.item.toStdString();
  }
  // A refused pick grants nothing.
  EXPECT_TRUE(looks().value("items").toArray().isEmpty());
  // The milestone also comes as its digits.
  const Raw taken = pick("1", "item_b");
  ASSERT_EQ(taken.code, 200);
  path = taken.body.value("path").toObject();
  EXPECT_EQ(path.value("next_reward_at").toInt(), 20);
  // 23 steps reach the second milestone too; its offer leaves out what was taken.
  const QJsonObject second = path.value("pending").toObject();
  EXPECT_EQ(second.value("milestone").toInt(), 2);
  EXPECT_FALSE(second.value("choices").toArray().contains("item_b"));
  const QString next = second.value("choices").toArray()[0].toString();
  ASSERT_EQ(pick(2, next).code, 200);
  EXPECT_FALSE(board().value("path").toObject().contains("pending"));
  EXPECT_EQ(pick(3, "item_a").body.value("detail").toString(), "nothing_pending");
  // Each pick is the account's once, in the order taken; a repeated pick adds nothing.
  EXPECT_EQ(pick(2, next).code, 409);
  EXPECT_EQ(looks().value("items").toArray(), (QJsonArray{"item_b", next}));
}

TEST_F(RewardPathTest, ATakenItemJoinsOnlyThatAccountsCosmetics) {
  const QString other = raw(server, "POST", "/register", {{"username", "Bea"}}).body.value("token").toString();
  server.player_data().set_path_steps(account, 10);
  ASSERT_EQ(pick(1, "item_c").code, 200);
  EXPECT_EQ(looks().value("items").toArray(), QJsonArray{"item_c"});
  // Wearing a look keeps the items and the answer still carries them.
  const Raw worn = raw(server, "POST", "/me/appearance", {{"avatar", ""}, {"frame", ""}}, token);
  ASSERT_EQ(worn.code, 200);
  EXPECT_EQ(worn.body.value("items").toArray(), QJsonArray{"item_c"});
  EXPECT_TRUE(raw(server, "GET", "/me/appearance", {}, other).body.value("items").toArray().isEmpty());
}

TEST_F(RewardPathTest, QuestsAndPicksWantAnAccount) {
  EXPECT_EQ(raw(server, "GET", "/me/quests").code, 401);
  EXPECT_EQ(raw(server, "POST", "/me/path/pick", {{"milestone", 1}, {"item_id", "item_a"}}).code, 401);
}
