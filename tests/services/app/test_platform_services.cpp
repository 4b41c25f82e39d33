// Backend choice, the fake identity and the web page sign-in on a scripted page.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include "core/log.h"
#include "scripted_page.h"
#include "services/app/features.h"
#include "services/app/frame_clock.h"
#include "services/app/platform_services.h"

namespace {

// Builds PlatformServices from feature tags, command-line arguments, a scripted page and a frame
// clock, and checks which backend runs and what it answers. Tags and arguments first give a chosen
// id; that id then becomes the running backend, or "none" where it cannot run. Ticket and sign-in
// requests answer by callback, either during the call or after polls of the page that advance as
// the test steps the frames. The page and the clock belong to the test and are declared before the
// services that use them.
Features features(bool debug, std::vector<std::string> tags = {}) {
  Features f;
  f.set_allow_debug_backends(debug);
  for (const auto& t : tags) f.set(t, true);
  return f;
}

TEST(PlatformServices, BackendChoiceFollowsTheDebugFlagTagsAndArguments) {
  // Without the debug flag, --platform=fake is ignored. With it, an empty --platform= is passed
  // over and "VK " is trimmed and lowered to "vk". Of the two tags yandex and google_play,
  // google_play wins although it is listed second.
  struct Case {
    bool debug;
    std::vector<std::string> tags, args;
    // The choice is the id asked for and the backend is what runs: the tag steam gives the choice
    // "steam" but the backend "none".
    QString want_choice, want_backend;
  } cases[] = {
      {false, {}, {"--platform=fake"}, "none", "none"},
      {true, {}, {"--platform=fake"}, "fake", "fake"},
      {true, {}, {"--platform=", "--platform=VK "}, "vk", "vk"},
      {true, {}, {}, "none", "none"},
      {false, {"steam"}, {}, "steam", "none"},
      {false, {"yandex", "google_play"}, {}, "google_play", "none"},
      {false, {"yandex"}, {}, "yandex", "yandex"},
      {true, {}, {"--platform=nosuch"}, "nosuch", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_choice.toStdString());
    LogCapture log;
    FrameClock frames;
    ScriptedPage page;
    QTemporaryDir dir;
    const Features f = features(c.debug, c.tags);
    EXPECT_EQ(PlatformServices::choose_id(f, c.args), c.want_choice);
    PlatformServices p(f, c.args, dir.filePath("achievements.cfg"), &page, frames);
    EXPECT_EQ(p.backend_id(), c.want_backend);
  }
}

TEST(PlatformServices, AWebBuildWithoutThePageFunctionRunsOnNone) {
  LogCapture log;
  FrameClock frames;
  ScriptedPage page;
  // The page object stays but offers no functions, which is enough to turn the yandex tag into the
  // backend "none".
  page.functions.clear();
  QTemporaryDir dir;
  PlatformServices p(features(false, {"yandex"}), {}, dir.filePath("a.cfg"), &page, frames);
  EXPECT_EQ(p.backend_id(), "none");
  EXPECT_FALSE(p.has_identity());
  // No frame is stepped in this test, so got proves that the callback ran inside the call.
  bool got = false;
  p.request_auth_ticket([&](const AuthTicket& t) {
    got = true;
    EXPECT_EQ(t.error, "no_identity");
  });
  EXPECT_TRUE(got);
}

TEST(PlatformServices, FakeIdentityFromTheArguments) {
  FrameClock frames;
  QTemporaryDir dir;
  struct Case {
    std::vector<std::string> args;
    // The ticket reads provider, id, name. In the second case the name "a=b" is cut at its second
    // equals sign to "a", the id " 7 " is trimmed to "7", and the later empty id does not replace
    // it.
    QString ticket;
  } cases[] = {
      {{"--platform=fake"}, "fake:fake_player:fake_player"},
      {{"--platform=fake", "--platform-fake-name=a=b", "--platform-fake-id= 7 ", "--platform-fake-id="}, "fake:7:a"},
  };
  for (const Case& c : cases) {
    // The fake backend gets by without a page, hence the null pointer.
    PlatformServices p(features(true), c.args, dir.filePath("a.cfg"), nullptr, frames);
    AuthTicket got;
    p.request_auth_ticket([&](const AuthTicket& t) { got = t; });
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.provider, "fake");
    EXPECT_EQ(got.ticket, c.ticket);
    AuthTicket sign;
    // The fake backend gives tickets but has no interactive sign-in, so this call is refused at
    // once.
    p.request_sign_in([&](const AuthTicket& t) { sign = t; });
    EXPECT_EQ(sign.error, "unsupported");
  }
}

TEST(PlatformServices, WebSignInOnAScriptedPage) {
  struct Case {
    const char* what;
    QString backend;
    bool interactive;
    QStringList answers;
    bool ok;
    // An "ok" state without a signature is a failure: the page's own error text is used if there
    // is one, otherwise the word "error".
    QString error, name;
    int frames_needed;  // 0: answered at once
  } cases[] = {
      {"guest", "yandex", false, {R"({"state":"guest"})"}, false, "not_signed_in", "", 0},
      {"ok without signature", "yandex", false, {R"({"state":"ok","error":"no sig"})"}, false, "no sig", "", 0},
      {"ok without signature or text", "vk", false, {R"({"state":"ok"})"}, false, "error", "", 0},
      {"signed in after polls", "yandex", false,
       {"", "not json", R"({"state":"pending"})", R"({"state":"ok","signature":"S","name":"  Abcdefghijklmnopqrstuvwxyz1234 "})"},
       true, "", "Abcdefghijklmnopqrstuvwx", 60},
      {"quiet pending times out", "yandex", false, {R"({"state":"pending"})"}, false, "timeout", "", 16 * 60},
      {"interactive pending times out", "yandex", true, {R"({"state":"pending"})"}, false, "timeout", "", 181 * 60},
      {"vk sign-in is the quiet one", "vk", true, {R"({"state":"pending"})"}, false, "timeout", "", 16 * 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameClock frames;
    ScriptedPage page;
    for (const QString& a : c.answers) page.answers.push_back(a);
    QTemporaryDir dir;
    PlatformServices p(features(false, {c.backend.toStdString()}), {}, dir.filePath("a.cfg"), &page, frames);
    ASSERT_EQ(p.backend_id(), c.backend);
    EXPECT_TRUE(p.has_identity());
    // Empty means not answered yet, which a default AuthTicket could not tell from a failed one.
    std::optional<AuthTicket> got;
    auto done = [&](const AuthTicket& t) { got = t; };
    if (c.interactive) {
      p.request_sign_in(done);
    } else {
      p.request_auth_ticket(done);
    }
    if (c.frames_needed > 0) {
      EXPECT_FALSE(got.has_value());
      // Just short of the limit still waits (the last frames of the span).
      frames.step(c.frames_needed - 70);
      // For a quiet request 16 * 60 - 70 = 890 frames have passed here, and 960 after the next
      // step, so the timeout must fall in between. For the interactive one the two marks are 10790
      // and 10860.
      if (c.error == "timeout") {
        EXPECT_FALSE(got.has_value());
      }
      frames.step(70);
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->ok, c.ok);
    EXPECT_EQ(got->error, c.error);
    EXPECT_EQ(got->provider, c.backend);
    if (c.ok) {
      EXPECT_EQ(got->ticket, "S");
      // The page's name is trimmed and cut to 24 characters, so it ends at "x".
      EXPECT_EQ(got->name, c.name);
      EXPECT_EQ(p.player_name(), c.name);
    }
    if (c.error == "timeout") {
      // A quiet request makes 150 waits and so 152 reads; the interactive yandex one makes 1800
      // waits and 1802 reads. An interactive request on vk keeps the quiet limit.
      const int waits = (c.interactive && c.backend == "yandex") ? 1800 : 150;
      EXPECT_EQ(page.reads, waits + 1 + 1);  // the first read, one per wait, the ticket's own read
    }
    // The page function is called once however many polls follow. Its flag is true just for the
    // interactive yandex case; vk passes false even when sign-in was requested.
    ASSERT_EQ(page.calls.size(), 1u);
    EXPECT_EQ(page.calls[0].second, c.interactive && c.backend == "yandex");
  }
}

TEST(PlatformServices, AchievementsUnlockOnce) {
  FrameClock frames;
  QTemporaryDir dir;
  // The first round runs on "none" and the second on the fake backend. Each has its own file, so
  // an unlock of "x" stored by one round cannot spoil the first unlock of the other.
  for (bool debug : {false, true}) {
    PlatformServices p(features(debug), debug ? std::vector<std::string>{"--platform=fake"} : std::vector<std::string>{},
                       dir.filePath(debug ? "fake.cfg" : "achievements.cfg"), nullptr, frames);
    QStringList seen;
    QObject::connect(&p, &PlatformServices::achievement_unlocked, [&](const QString& id) { seen << id; });
    // Ids are trimmed before the check, so " x " and "x" are the same achievement and the second
    // call returns false. A blank id is refused too.
    EXPECT_TRUE(p.unlock_achievement(" x "));
    EXPECT_FALSE(p.unlock_achievement("x"));
    EXPECT_FALSE(p.unlock_achievement("  "));
    EXPECT_TRUE(p.is_achievement_unlocked("x"));
    // The signal carries the trimmed id, and neither refused call emitted it.
    EXPECT_EQ(seen, QStringList{"x"});
  }
}

}  // namespace
