// Answers of the game server and user files as the client reads them: what
// the bounded reader refuses (too deep, an object of too many keys) is a bad
// answer or a damaged file, never read for seconds or into a crash.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/profile_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"

namespace {

HttpReply ok_reply(const std::string& body) {
  HttpReply r;
  r.result = HttpReply::Result::Success;
  r.code = 200;
  r.body = QByteArray::fromStdString(body);
  return r;
}

}  // namespace

TEST(OutsideTextLimits, AnswersTheBoundedReaderRefusesAreBadAnswers) {
  LogCapture quiet;
  const std::string account = R"({"token": "t", "username": "u")";
  std::string many = account;
  for (int i = 0; i < 100000; ++i) many += ",\"k" + std::to_string(i) + "\":0";
  many += "}";
  const std::string deep = account + ", \"x\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
  for (const std::string& body : {many, deep}) {
    EXPECT_FALSE(ServerAPI::outcome_of(ok_reply(body)).ok);
    EXPECT_EQ(ServerAPI::outcome_of(ok_reply(body)).reason, "bad_response");
    EXPECT_EQ(ServerTransport::answer_of(ok_reply(body)), Dict::object());
  }
  // The same account without the excess is read.
  EXPECT_TRUE(ServerAPI::outcome_of(ok_reply(account + "}")).ok);
  EXPECT_EQ(dict_str(ServerTransport::answer_of(ok_reply(account + "}")), "token"), "t");
}

// A refusal's detail is the error word; a detail that is no text (a 422's
// list of problems) is given in its text form, not as the bare status.
TEST(OutsideTextLimits, ARefusalsDetailIsItsErrorInTextForm) {
  const auto refused = [](int code, const std::string& body) {
    HttpReply r = ok_reply(body);
    r.code = code;
    return dict_str(ServerTransport::answer_of(r), "error");
  };
  EXPECT_EQ(refused(409, R"({"detail": "taken"})"), "taken");
  const std::string listed = refused(422, R"({"detail": [{"loc": ["body", "frame"], "msg": "field required"}]})");
  EXPECT_NE(listed, "http_422");
  EXPECT_NE(listed.find("field required"), std::string::npos) << listed;
  EXPECT_EQ(refused(500, R"({"detail": ""})"), "http_500");
  EXPECT_EQ(refused(502, "not json"), "http_502");
}

// A profile of 75,000 keys once held the start-up for seconds.
TEST(OutsideTextLimits, AProfileOfTooManyKeysIsNotRead) {
  LogCapture quiet;
  QTemporaryDir dir;
  const std::string path = dir.filePath("profile.save").toStdString();
  const std::string profile = R"({"player_name": "Ann", "mmr": 1500, "wins": 3)";
  std::string many = profile;
  for (int i = 0; i < 75000; ++i) many += ",\"k" + std::to_string(i) + "\":0";
  ASSERT_TRUE(FileIO::write_atomic(path, many + "}"));
  ProfileManager refused(QString::fromStdString(path));
  EXPECT_NE(refused.player_name, "Ann");
  EXPECT_EQ(refused.mmr, ProfileManager::DEFAULT_MMR);
  EXPECT_EQ(FileIO::read(path).data, many + "}");  // nothing written over it

  ASSERT_TRUE(FileIO::write_atomic(path, profile + "}"));
  ProfileManager read(QString::fromStdString(path));
  EXPECT_EQ(read.player_name, "Ann");
  EXPECT_EQ(read.mmr, 1500);
}

// The server's rating changes at the edges of what a number holds: the
// account keeps a rating the screens can round to a whole number.
TEST(OutsideTextLimits, RatingsFromTheServerAreHeldToTheGamesBounds) {
  QTemporaryDir dir;
  LogCapture quiet;
  MemorySecretStore secrets;
  ProfileManager names(dir.filePath("profile.save"));
  ManualClock clock(100.0);
  FrameClock frames;
  ServerAPI api("http://127.0.0.1:1", dir.filePath("account.cfg"), secrets, names, clock, frames);
  api.apply_rating_changes(Dict::array({Dict{{"kind", "duel"}, {"after", 3e9}}, Dict{{"kind", "solo"}, {"after", -1e308}}}));
  EXPECT_EQ(api.account().elo, 1e9);
  EXPECT_EQ(api.account().br_mmr, 1e9);
  EXPECT_EQ(api.account().solo_mmr, -1e9);
  EXPECT_EQ(api.account().solo_games, 1);
  api.apply_rating_changes(Dict::array({Dict{{"kind", "duel"}, {"after", std::numeric_limits<double>::infinity()}}}));
  EXPECT_EQ(api.account().elo, 0.0) << "a rating that is no finite number reads as an absent one";
}
