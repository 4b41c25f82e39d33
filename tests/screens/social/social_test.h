#pragma once
// What the social pages' tests share: the packaged content and texts, a
// development server in-process on a free port, a server client of one
// player, a manual clock and frames stepped by hand.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "../../support/fixed_names.h"
#include "../ui_content_test.h"
#include "dev_server.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"

template <class F>
bool wait_until(F cond, int ms = 8000) {
  QElapsedTimer spent;
  spent.start();
  while (!cond() && spent.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(2);
  }
  return cond();
}

using SocialNames = FixedNames;

class SocialPageTest : public UiContentTest {
 protected:
  void start(const std::string& tag, const std::string& lang = "en") {
    set_up_content(tag, lang, lang == "ru" ? "ru_RU" : "en_US");
    ASSERT_TRUE(server.start(0, {}));
    QObject::connect(&server, &DevServer::request_seen, [this](const QString& line) { seen.push_back(line); });
    frames.set_wall_clock(&manual);
    api = std::make_unique<ServerAPI>(server.base_url(), QString::fromStdString((user_dir / "account.cfg").string()),
                                      secrets, names, manual, frames);
  }
  void finish() { tear_down_content(); }
  bool sign_up(const QString& name = "Ann") {
    names.name = name;
    QString token = "<none>";
    api->ensure_account(name, false, [&](const QString& t) { token = t; });
    return wait_until([&] { return token != "<none>"; }) && !token.isEmpty();
  }
  int seen_count(const QString& prefix) const {
    int n = 0;
    for (const QString& s : seen) n += s.startsWith(prefix) ? 1 : 0;
    return n;
  }
  // Lets answers already on their way come in.
  void settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  DevServer server;
  ManualClock manual{100.0};
  FrameClock frames;
  MemorySecretStore secrets;
  SocialNames names;
  std::unique_ptr<ServerAPI> api;
  std::vector<QString> seen;
};
