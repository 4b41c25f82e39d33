// Error reports reach a real HTTP server on the loopback through the server
// API: a POST to /error with a JSON body and no account token; only status
// 200 counts a report as sent.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "../../tools/devserver/event_wait.h"
#include "core/config_file.h"
#include "core/log.h"
#include "core/paths.h"
#include "http_test_server.h"
#include "services/app/clock.h"
#include "services/app/error_reports.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/profile_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/server_post_sender.h"

// Two different messages are handed over back to back, then a third is refused by the server and
// sent again. The state file is read after each phase, because what counts as sent shows there and
// not in the number of requests.
TEST(ErrorReportsServer, ReportsArePostedToTheErrorEndpointOneAtATime) {
  QTemporaryDir dir;
  Paths::set_content(QUORVAL_CONTENT);
  LogCapture quiet;
  HttpTestServer http;
  http.route("/error", {200, "{}", false});
  MemorySecretStore secrets;
  ProfileManager names(dir.filePath("profile.save"));
  ManualClock clock(100.0);
  FrameClock frames;
  // Locals are destroyed in reverse order, so the reports go before the sender and version they
  // point to, and the server outlives its clients.
  ServerAPI api(http.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames);
  ServerPostSender sender(api);
  GameVersion version("2.0.0");
  ErrorReports reports(true, &sender, &version, {std::string(32, 'b'), "linux", "site"});
  reports.state_path = dir.filePath("error_reports.cfg").toStdString();
  reports.tail_path = dir.filePath("tail.log").toStdString();
  reports.start(&frames);

  reports.report("error", "Loader: first", "a log");
  reports.report("error", "Loader: second", "");
  // The request count alone is not enough: the server can hold the second request before the
  // client has handled its answer. Waiting for sending() to end as well keeps the state file from
  // being read too early.
  ASSERT_TRUE(wait_for([&] { return http.requests().size() == 2 && !reports.sending(); }));
  const HttpTestServer::Request& r = http.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/error");
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_TRUE(r.authorization.isEmpty());
  const QJsonObject body = QJsonDocument::fromJson(r.body).object();
  EXPECT_EQ(body["message"].toString(), "Loader: first");
  EXPECT_EQ(body["log"].toString(), "a log");
  EXPECT_EQ(body["client_version"].toString(), "2.0.0");
  EXPECT_EQ(body["install_id"].toString().toStdString(), std::string(32, 'b'));
  ConfigFile state;
  state.load(reports.state_path);
  EXPECT_EQ(state.get("errors", "sent", Dict::object()).size(), 2u);

  // A server that answers otherwise counts nothing: the problem may come again.
  http.route("/error", {500, "{}", false});
  reports.report("error", "Loader: third", "");
  ASSERT_TRUE(wait_for([&] { return http.requests().size() == 3 && !reports.sending(); }));
  // The same text once more must reach the server as request 4; had the 500 been counted, the
  // count would stay at 3.
  reports.report("error", "Loader: third", "");
  ASSERT_TRUE(wait_for([&] { return http.requests().size() == 4 && !reports.sending(); }));
  state.load(reports.state_path);
  // Four requests, two of them answered with 200, leave two entries.
  EXPECT_EQ(state.get("errors", "sent", Dict::object()).size(), 2u);
  reports.stop();
  Paths::set_content("");
}
