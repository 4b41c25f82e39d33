// The own look against the development server, in-process on a free port:
// answers are adopted unchanged and announced once each; a read never
// overlaps another; without an account nothing is sent.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "../../tools/devserver/event_wait.h"
#include "dev_server.h"
#include "screens/cosmetics/appearance.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/match/event_bus.h"

namespace {

// A constant name gives the account a known identity, which the seed test for a named account at
// the end relies on.
class FixedNames : public AccountNames {
 public:
  QString ensure_name() override { return "Bold Fox"; }
  QString local_name() const override { return "Bold Fox"; }
  bool name_chosen() const override { return true; }
  QString generate_numbered() override { return "Calm Owl 1"; }
};

// Joins a real client to a real server in one process. The helpers turn the callback calls into
// plain ones that return once the answer is in; tests that care about timing call the look
// directly instead.
class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.start(0, {}));
    // The entry "*" is the default seed, used for an account that has no entry of its own.
    ASSERT_TRUE(server.set_look_seed(QJsonObject{
        {"*", QJsonObject{{"avatars", QJsonArray{"hero:warden", "card:wolf"}},
                          {"frames", QJsonArray{"league_gold", "champion"}}}}}));
    // The server picks its port when it starts, so its address can be read no earlier than here.
    api = std::make_unique<ServerAPI>(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames);
    look = std::make_unique<Appearance>(*api, bus);
  }
  // Has to run before any test that expects traffic, since the look sends nothing without an
  // account.
  void sign_in() {
    bool done = false;
    api->ensure_account("Bold Fox", true, [&](const QString&) { done = true; });
    ASSERT_TRUE(wait_for([&] { return done; }));
    ASSERT_TRUE(api->has_account());
  }
  bool sync_now() {
    // The optional keeps "no answer yet" apart from an answer of false, so a failed sync ends the
    // wait as well.
    std::optional<bool> got;
    look->sync([&](bool ok) { got = ok; });
    EXPECT_TRUE(wait_for([&] { return got.has_value(); }));
    return got.value_or(false);
  }
  Dict equip_now(const QString& avatar, const QString& frame) {
    std::optional<Dict> got;
    look->equip(avatar, frame, [&](const Dict& d) { got = d; });
    EXPECT_TRUE(wait_for([&] { return got.has_value(); }));
    return got.value_or(Dict::object());
  }
  // Matches the path alone, so it counts reads and changes together.
  int look_requests() const {
    return static_cast<int>(server.request_log().filter("/me/appearance").size());
  }

  // Members are destroyed in reverse order: the look goes first, then the API it uses, and after
  // them the bus, clocks, names and secrets they were built with. Keep the two pointers last.
  QTemporaryDir dir;
  DevServer server;
  MemorySecretStore secrets;
  FixedNames names;
  ManualClock clock{100.0};
  FrameClock frames;
  EventBus bus;
  std::unique_ptr<ServerAPI> api;
  std::unique_ptr<Appearance> look;
};

TEST_F(LookTest, AnswersAreAdoptedUnchangedAndAnnouncedOnceEach) {
  sign_in();
  // The spy is created after signing in, so the counts below start with the first sync.
  QSignalSpy changed(&bus, &EventBus::appearance_changed);
  EXPECT_TRUE(sync_now());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(look->synced_once());
  EXPECT_EQ(look->avatar(), "");
  // The lists are the server's, in its order: nothing added for heroes that exist.
  EXPECT_EQ(look->unlocked_avatars(), (QStringList{"hero:warden", "card:wolf"}));
  EXPECT_EQ(look->unlocked_frames(), (QStringList{"league_gold", "champion"}));

  Dict answer = equip_now("card:wolf", "champion");
  EXPECT_EQ(dict_str(answer, "frame"), "champion");
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(look->avatar(), "card:wolf");
  EXPECT_EQ(look->frame(), "champion");

  // A selection not unlocked comes back replaced by the server; the client adopts it as it is.
  Dict replaced = equip_now("hero:nobody", "league_master");
  // The fallback "?" tells a missing key from an empty value: the answer must carry both fields,
  // and they must be empty.
  EXPECT_EQ(dict_str(replaced, "avatar", "?"), "");
  EXPECT_EQ(dict_str(replaced, "frame", "?"), "");
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(look->avatar(), "");
  EXPECT_EQ(look->frame(), "");
  // A refused selection changes what is worn, not what is unlocked.
  EXPECT_EQ(look->unlocked_frames(), (QStringList{"league_gold", "champion"}));

  // The count stays at 3 although the look is emptied, so whoever shows the look cannot rely on
  // the signal to learn of a reset.
  look->reset();
  EXPECT_EQ(changed.count(), 3) << "reset announces nothing";
  EXPECT_FALSE(look->synced_once());
  EXPECT_EQ(look->avatar(), "");
  EXPECT_EQ(look->frame(), "");
  EXPECT_TRUE(look->unlocked_avatars().isEmpty());
  EXPECT_TRUE(look->unlocked_frames().isEmpty());
}

TEST_F(LookTest, ASecondSyncDuringAReadGivesFalseAtOnce) {
  sign_in();
  QSignalSpy changed(&bus, &EventBus::appearance_changed);
  std::optional<bool> first, second;
  look->sync([&](bool ok) { first = ok; });
  // No events are processed between the two calls, so the first read is surely still open when the
  // second one comes.
  look->sync([&](bool ok) { second = ok; });
  ASSERT_TRUE(second.has_value()) << "the second call does not wait";
  EXPECT_FALSE(*second);
  // The refusal of the second call must neither end the first one nor answer in its place.
  EXPECT_FALSE(first.has_value());
  ASSERT_TRUE(wait_for([&] { return first.has_value(); }));
  EXPECT_TRUE(*first);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(server.request_log().filter("GET /me/appearance").size(), 1);
  // The end of the first read must clear the busy mark; otherwise each later sync would be refused
  // too.
  EXPECT_TRUE(sync_now()) << "a read after the first ended runs";
}

TEST_F(LookTest, WithoutAnAccountNothingIsSent) {
  QSignalSpy changed(&bus, &EventBus::appearance_changed);
  std::optional<bool> synced;
  // There is no waiting in this test: both callbacks must have run by the time the calls return,
  // which the two has_value() checks prove.
  look->sync([&](bool ok) { synced = ok; });
  ASSERT_TRUE(synced.has_value());
  EXPECT_FALSE(*synced);
  std::optional<Dict> equipped;
  look->equip("hero:warden", "league_gold", [&](const Dict& d) { equipped = d; });
  ASSERT_TRUE(equipped.has_value());
  EXPECT_EQ(*equipped, (Dict{{"error", "no_account"}}));
  EXPECT_EQ(look_requests(), 0);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(look->synced_once());
}

TEST_F(LookTest, ServerErrorsLeaveTheLookAsItWas) {
  sign_in();
  // Puts a known look in place before the faults are set, so that "unchanged" can be told from
  // "empty". The spy comes after it and does not count this change.
  equip_now("hero:warden", "league_gold");
  QSignalSpy changed(&bus, &EventBus::appearance_changed);
  // The two faults take different ways: the failed read ends as false, and the refused change
  // hands the server's detail on as the error code.
  ASSERT_TRUE(server.set_faults(QJsonObject{{"GET /me/appearance", QJsonObject{{"status", 503}}},
                                            {"POST /me/appearance",
                                             QJsonObject{{"status", 409}, {"body", QJsonObject{{"detail", "locked"}}}}}}));
  EXPECT_FALSE(sync_now());
  EXPECT_EQ(equip_now("card:wolf", "champion"), (Dict{{"error", "locked"}}));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(look->avatar(), "hero:warden");
  EXPECT_EQ(look->frame(), "league_gold");
}

TEST(LookAnswers, RepliesReadAsALookOrAnErrorCode) {
  using R = HttpReply::Result;
  // The rows go from no answer to a good one. Code 0 means offline, even when the transfer reports
  // success. For an error status the detail text wins, and if it is empty or unreadable the status
  // makes the code, as in "http_500". A 200 whose body is not a JSON object gives an empty Dict,
  // not an error.
  struct Case {
    R result;
    int code;
    QByteArray body;
    Dict want;
  } cases[] = {
      {R::CantConnect, 0, "", Dict{{"error", "offline"}}},
      {R::Timeout, 0, "", Dict{{"error", "offline"}}},
      {R::Success, 0, "", Dict{{"error", "offline"}}},
      {R::Success, 409, R"({"detail":"locked"})", Dict{{"error", "locked"}}},
      {R::Success, 500, "oops", Dict{{"error", "http_500"}}},
      {R::Success, 404, R"({"detail":""})", Dict{{"error", "http_404"}}},
      {R::Success, 200, R"({"avatar":"hero:a","frame":"x"})", Dict{{"avatar", "hero:a"}, {"frame", "x"}}},
      {R::Success, 200, "[1,2]", Dict::object()},
      {R::Success, 200, "not json", Dict::object()},
  };
  for (const Case& c : cases) {
    HttpReply r;
    r.result = c.result;
    r.code = c.code;
    r.body = c.body;
    EXPECT_EQ(ServerTransport::answer_of(r), c.want) << c.code << " " << c.body.toStdString();
  }
}

TEST(LookIds, HeroAndCardOfTheirPrefixOnly) {
  // The prefix must match exactly, including its case. A bare id belongs to neither kind, and a
  // prefix with nothing after it gives an empty name.
  struct Case {
    QString id, hero, card;
  } cases[] = {{"hero:warden", "warden", ""}, {"card:wolf", "", "wolf"}, {"", "", ""},
               {"warden", "", ""},           {"Hero:warden", "", ""}, {"card:", "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(Appearance::hero_of(c.id), c.hero) << c.id.toStdString();
    EXPECT_EQ(Appearance::card_of(c.id), c.card) << c.id.toStdString();
  }
}

}  // namespace

namespace {

TEST_F(LookTest, TheSeedOfANamedAccountWinsOverTheDefaultAndBadSeedsAreRefused) {
  QString error;
  // Three malformed seeds are refused: an array in place of the account's object, a number in a
  // list of ids, and a plain string in place of a list. The error text is optional, as the next
  // two calls leave it out.
  EXPECT_FALSE(server.set_look_seed(QJsonObject{{"*", QJsonArray{"hero:a"}}}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(server.set_look_seed(QJsonObject{{"*", QJsonObject{{"frames", QJsonArray{3}}}}}));
  EXPECT_FALSE(server.set_look_seed(QJsonObject{{"*", QJsonObject{{"avatars", "hero:a"}}}}));
  // The key is in lower case while the account signs in as "Bold Fox", so names are matched
  // without regard to case.
  ASSERT_TRUE(server.set_look_seed(QJsonObject{{"*", QJsonObject{{"frames", QJsonArray{"podium"}}}},
                                               {"bold fox", QJsonObject{{"frames", QJsonArray{"champion"}}}}}));
  sign_in();
  ASSERT_TRUE(sync_now());
  // The account's own entry replaces the default as a whole and is not merged with it: podium is
  // missing. The avatars from the seed in SetUp() are gone too, since the new seed took its place.
  EXPECT_EQ(look->unlocked_frames(), QStringList{"champion"});
  EXPECT_TRUE(look->unlocked_avatars().isEmpty());
}

}  // namespace
