// The update check and the patch download, on a scripted update source; the
// network fetcher itself against a loopback server, a stalled download included.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <fstream>

#include "../../tools/devserver/event_wait.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "http_test_server.h"
#include "patch_signing.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/patch_loader.h"
#include "services/app/update_fetcher.h"
#include "services/app/updater.h"

namespace fs = std::filesystem;

namespace {

// The update source as a script: each request is recorded and waits for the
// test's answer.
class FakeFetcher : public UpdateFetcher {
 public:
  // A manifest request has an empty file and a null progress; a download fills both.
  struct Call {
    QString url;
    QString file;
    Done done;
    Progress progress;
  };
  // Requests still waiting for an answer, oldest first. Answering removes them from here, while
  // urls keeps what was asked over the whole test.
  std::deque<Call> calls;
  std::vector<QString> urls;

  void get(const QString& url, double, Done done) override {
    urls.push_back(url);
    calls.push_back({url, "", std::move(done), nullptr});
  }
  void download(const QString& url, const QString& file, Progress progress, Done done) override {
    urls.push_back(url);
    calls.push_back({url, file, std::move(done), std::move(progress)});
  }
  // Answers the oldest request. Status 0 plays a source that could not be reached, with started
  // and ok both false; a 503 is still a completed exchange with ok true.
  void answer(int status, const std::string& body) {
    // The call is taken off the queue before its callback runs, because the callback may ask again
    // and push a new call.
    Call c = std::move(calls.front());
    calls.pop_front();
    UpdateFetcher::Result r;
    r.started = status != 0;
    r.ok = status != 0;
    r.status = status;
    r.body = QByteArray::fromStdString(body);
    c.done(r);
  }
  // The download's bytes land in its file, then the answer.
  void deliver(int status, const std::string& bytes) {
    Call c = std::move(calls.front());
    calls.pop_front();
    if (c.progress) c.progress(0, static_cast<qint64>(bytes.size()));
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before done() lets the updater verify them. It creates no folders: the download's folder
    // must already exist.
    std::ofstream(c.file.toStdString(), std::ios::binary) << bytes;
    UpdateFetcher::Result r;
    r.started = true;
    r.ok = status != 0;
    r.status = status;
    r.received = static_cast<qint64>(bytes.size());
    c.done(r);
  }
};

// The build that the test game claims to be. A manifest whose base names it can offer a patch;
// another base means a full update.
const char* const BUILD = "quorval-b41-linux";

// An updater with its surroundings under test control: time moves in pass(), and answers come from
// the fetcher. The updater is built on references to the members above it, so they have to outlive
// it.
struct UpdaterEnv {
  QTemporaryDir tmp;
  fs::path root{tmp.path().toStdString()};
  TestSigner signer;
  ManualClock clock{500.0, 1'712'345'678.0};  // the wall time the manifest link carries
  FrameClock frames;
  FakeFetcher fetcher;
  std::unique_ptr<PatchLoader> patches;
  std::unique_ptr<Updater> updater;
  LogCapture quiet;

  explicit UpdaterEnv(const std::string& manifest_url = "https://updates.example/m.json",
                      const std::string& patch_id = "", bool headless = false) {
    // This has to be written before make(), which builds the PatchLoader on that file.
    std::ofstream(root / "self_update.json") << Dict{{"build_id", BUILD}, {"patch_id", patch_id},
                                                     {"manifest_url", manifest_url}}.dump();
    make(headless);
  }
  void make(bool headless = false) {
    // The old updater was built on *patches, so it goes before the next statement replaces that
    // object.
    updater.reset();
    patches = std::make_unique<PatchLoader>(
        PatchLoader::Setup{(root / "self_update.json").string(), (root / "patches").string(), signer.public_key()});
    updater = std::make_unique<Updater>(*patches, fetcher, clock, frames, headless);
  }
  ~UpdaterEnv() {
    updater.reset();
    patches.reset();
    // The content overlay is process-wide; left set, a patch installed by one test would show
    // through in the next.
    Paths::set_content_overlay("");
  }
  // Plays time as whole frames, at least one: 0.3 s gives int(18.5) = 18 frames. The clock moves
  // before the step, so whatever runs in a frame sees that frame's time.
  void pass(double seconds) {
    const int n = std::max(1, int(seconds * 60.0 + 0.5));
    for (int i = 0; i < n; ++i) {
      clock.advance(FrameClock::FRAME_SECONDS);
      frames.step();
    }
  }
  std::string manifest(const std::string& base_build, const Dict& patch = Dict(),
                       const std::string& base_url = "https://updates.example/full") const {
    Dict m = {{"base", {{"build_id", base_build}, {"url", base_url}}}};
    // With the default null entry the key is left out altogether, which stands for a source that
    // has no patch.
    if (!patch.is_null()) m["patch"] = patch;
    return m.dump();
  }
};

}  // namespace

TEST(Updater, DecideAndPatchNumbers) {
  const Dict same = {{"base", {{"build_id", BUILD}}}, {"patch", {{"id", "quorval-b41-linux-p3"}}}};
  EXPECT_EQ(Updater::decide(same, BUILD, "quorval-b41-linux-p3"), "none");
  EXPECT_EQ(Updater::decide(same, BUILD, "quorval-b41-linux-p4"), "patch");  // any difference, a lower one too
  // The base is compared first: with another build the patch id plays no part.
  EXPECT_EQ(Updater::decide(same, "quorval-b40-linux", "x"), "full");
  // A manifest without a base cannot match this build, so it counts as a full update.
  EXPECT_EQ(Updater::decide(Dict{{"patch", {{"id", "p"}}}}, BUILD, ""), "full");
  // No patch on offer is "none" even though patch "p" is in use; nothing asks for its removal.
  EXPECT_EQ(Updater::decide(Dict{{"base", {{"build_id", BUILD}}}}, BUILD, "p"), "none");
  // The number is the digits right after the first "-p", and text behind them is ignored. In
  // "a-pz-p5" the first "-p" is followed by a letter, so the result is 0 and the later "-p5" is
  // not tried.
  const struct {
    const char* id;
    int n;
  } ids[] = {{"quorval-b41-linux-p12", 12}, {"quorval-b41-linux", 0}, {"x-p3-hotfix", 3}, {"x-p", 0}, {"", 0},
             {"a-pz-p5", 0}};
  for (const auto& c : ids) EXPECT_EQ(Updater::patch_number(c.id), c.n) << c.id;
  // Neither the "--" separator nor the argument after it is carried over to the restarted game.
  EXPECT_EQ(Updater::restart_args({"--lang=en", "--", "--error-reports"}), QStringList{"--lang=en"});
}

TEST(Updater, OffWithoutAnHttpsManifestOrOnAHeadlessRun) {
  // Plain http is the development server's on this machine only.
  for (const char* url : {"http://127.0.0.1:8000/update/manifest.json", "http://localhost:9/m.json"}) {
    UpdaterEnv env(url);
    EXPECT_TRUE(env.updater->enabled()) << url;
  }
  // The near misses matter here: an https link with no host, a host name that merely begins like a
  // loopback address, and a private network address that is not this machine.
  for (const char* url : {"", "http://updates.example/m.json", "ftp://x/m.json", "https://",
                          "http://127.0.0.2.example/m.json", "http://10.0.0.1/m.json"}) {
    UpdaterEnv env(url);
    EXPECT_FALSE(env.updater->enabled()) << url;
    env.updater->start();
    env.pass(5.0);
    std::string found;
    // A switched-off updater still answers a check, at once and without a request, so the caller
    // is not left waiting.
    env.updater->check([&](const std::string& f) { found = f; });
    EXPECT_EQ(found, "off") << url;
    EXPECT_TRUE(env.fetcher.urls.empty()) << url;
  }
  // The manifest link is a valid one, so the headless flag alone must keep the updater quiet.
  UpdaterEnv headless("https://updates.example/m.json", "", true);
  headless.updater->start();
  headless.pass(5.0);
  EXPECT_TRUE(headless.fetcher.urls.empty());
}

TEST(Updater, ChecksAtFourSecondsAfterResumeAndEveryTenMinutesWithAGap) {
  UpdaterEnv env;
  env.updater->start();
  env.pass(3.9);
  EXPECT_TRUE(env.fetcher.calls.empty());
  env.pass(0.2);
  ASSERT_EQ(env.fetcher.calls.size(), 1u);
  // The wall clock began at 1712345678 and the check came 4 s in, hence 1712345682. The changing
  // value makes each such link differ from an earlier one.
  EXPECT_TRUE(env.fetcher.calls.front().url.startsWith("https://updates.example/m.json?t=1712345682"));
  env.fetcher.answer(200, env.manifest(BUILD));
  EXPECT_EQ(env.updater->pending(), "");
  // A resume 2.5 s later falls inside the 60 s gap: skipped.
  env.updater->on_app_resumed();
  // Longer than the 2.5 s after a resume, so a check that was not skipped would have shown up by
  // now.
  env.pass(3.0);
  EXPECT_TRUE(env.fetcher.calls.empty());
  // The player's own check ignores the gap.
  std::string found;
  env.updater->check([&](const std::string& f) { found = f; });
  ASSERT_EQ(env.fetcher.calls.size(), 1u);
  env.fetcher.answer(200, env.manifest(BUILD));
  EXPECT_EQ(found, "none");
  env.pass(600.0);
  // The answer above emptied the queue, so this one call is new.
  EXPECT_EQ(env.fetcher.calls.size(), 1u);  // the ten-minute tick
}

TEST(Updater, AnUnreachableSourceIsRetriedFourTimesThenLeft) {
  UpdaterEnv env;
  env.updater->start();
  env.pass(4.1);
  ASSERT_EQ(env.fetcher.calls.size(), 1u);
  env.fetcher.answer(0, "");
  // Brackets each delay: nothing 0.2 s before it is due, one request 0.1 s after. The wait runs
  // from the last failed answer, and a 503 counts as a failure just like no connection.
  for (double delay : Updater::RETRY_SEC) {
    env.pass(delay - 0.2);
    EXPECT_TRUE(env.fetcher.calls.empty()) << delay;
    env.pass(0.3);
    ASSERT_EQ(env.fetcher.calls.size(), 1u) << delay;
    env.fetcher.answer(503, "");
  }
  // With the retries used up nothing more is asked; the wait is shorter than the ten-minute
  // period.
  env.pass(200.0);
  EXPECT_TRUE(env.fetcher.calls.empty());
  // A body that is not an object counts as unreachable, and a new wave starts the count again.
  env.updater->ask_soon(0.0);
  // A delay of zero asks within the call itself, without waiting for a frame.
  ASSERT_EQ(env.fetcher.calls.size(), 1u);
  env.fetcher.answer(200, "[1, 2]");
  // The earlier wave had spent its retries, so a request after 5.1 s shows that the count began
  // anew.
  env.pass(5.1);
  EXPECT_EQ(env.fetcher.calls.size(), 1u);
}

TEST(Updater, FullUpdateLinkIsOfferedOnlyOverHttpsOnTheSourcesHost) {
  // The host is compared without regard to case, and an accepted link is passed on as written. A
  // refused one becomes empty, but the signal still comes, so the player learns of the update
  // without getting a link.
  const struct {
    const char* link;
    const char* offered;
  } cases[] = {{"https://UPDATES.example/full", "https://UPDATES.example/full"},
               {"http://updates.example/full", ""},
               {"https://elsewhere.example/full", ""},
               {"javascript:alert(1)", ""}};
  for (const auto& c : cases) {
    UpdaterEnv env;
    QSignalSpy full(env.updater.get(), &Updater::full_update_available);
    std::string found;
    env.updater->check([&](const std::string& f) { found = f; });
    // The patch entry belongs to the newer build and must not turn the result into "patch".
    env.fetcher.answer(200, env.manifest("quorval-b42-linux", Dict{{"id", "quorval-b42-linux-p1"}}, c.link));
    EXPECT_EQ(found, "full") << c.link;
    ASSERT_EQ(full.count(), 1) << c.link;
    EXPECT_EQ(full.at(0).at(0).toString().toStdString(), c.offered) << c.link;
  }
}

TEST(Updater, APatchIsDownloadedVerifiedAndInstalled) {
  UpdaterEnv env;
  const std::string pack = PatchLoader::make_pack({{"data/rules.json", "{}"}});
  // The pack's address has a folder in it; the local file takes just the last part, patch-1.pck.
  const Dict entry = env.signer.entry("quorval-b41-linux-p1", pack, "packs/patch-1.pck");
  QSignalSpy available(env.updater.get(), &Updater::patch_available);
  QSignalSpy progress(env.updater.get(), &Updater::download_progress);
  QSignalSpy ready(env.updater.get(), &Updater::patch_ready);
  std::string found;
  env.updater->check([&](const std::string& f) { found = f; });
  env.fetcher.answer(200, env.manifest(BUILD, entry));
  EXPECT_EQ(found, "patch");
  EXPECT_EQ(env.updater->pending(), "patch");
  ASSERT_EQ(available.count(), 1);
  EXPECT_EQ(available.at(0).at(0).toLongLong(), static_cast<qint64>(pack.size()));

  env.updater->download_patch();
  ASSERT_EQ(env.fetcher.calls.size(), 1u);
  // The bytes go to a ".part" name first, so an unfinished download does not stand under the
  // pack's own name.
  EXPECT_EQ(env.fetcher.calls.front().file.toStdString(), (env.root / "patches/patch-1.pck.part").string());
  EXPECT_EQ(progress.count(), 1);  // at once
  env.pass(0.3);
  EXPECT_EQ(progress.count(), 2);  // then every 0.25 s
  env.fetcher.deliver(200, pack);
  EXPECT_EQ(ready.count(), 1);
  // Finishing must report the whole size, even though the last timed report came before any bytes
  // had landed.
  EXPECT_EQ(progress.last().at(0).toLongLong(), static_cast<qint64>(pack.size()));
  EXPECT_EQ(env.updater->pending(), "");
  EXPECT_EQ(env.patches->installed_patch_id(), "quorval-b41-linux-p1");
  EXPECT_TRUE(fs::exists(env.root / "patches/patch-1.pck"));
  EXPECT_FALSE(env.updater->busy());
}

TEST(Updater, FailedOrUnverifiedDownloadsLeaveTheOldPack) {
  UpdaterEnv env;
  const std::string pack = PatchLoader::make_pack({{"data/rules.json", "{}"}});
  Dict entry = env.signer.entry("quorval-b41-linux-p1", pack);
  QSignalSpy failed(env.updater.get(), &Updater::update_failed);
  // Makes the updater hold the given entry as its current offer. The queue must be empty
  // beforehand, since the answer goes to the oldest request.
  const auto offer = [&](const Dict& e) {
    env.updater->check();
    env.fetcher.answer(200, env.manifest(BUILD, e));
  };
  offer(entry);
  env.updater->download_patch();
  // The error page's bytes do land in the ".part" file, so the updater has to delete it after the
  // failure.
  env.fetcher.deliver(404, "not found");
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed.last().at(0).toString(), "download");
  EXPECT_FALSE(fs::exists(env.root / "patches/patch.pck.part"));

  // The offer outlives a failed download: a second try needs no new check.
  env.updater->download_patch();
  env.fetcher.deliver(200, pack + "x");  // the digest differs
  EXPECT_EQ(failed.last().at(0).toString(), "checksum");
  EXPECT_TRUE(env.patches->installed_patch_id().empty());

  // A pack address that is not https is never fetched.
  Dict plain = env.signer.entry("quorval-b41-linux-p1", pack, "patch.pck", "http://updates.example/patch.pck");
  offer(plain);
  // Counted after offer(), whose own manifest request is in the list too.
  const size_t asked = env.fetcher.urls.size();
  env.updater->download_patch();
  EXPECT_EQ(env.fetcher.urls.size(), asked);
  // The failure before this one was "checksum", so "download" can only come from the refused
  // address.
  EXPECT_EQ(failed.last().at(0).toString(), "download");
  EXPECT_FALSE(env.updater->busy());
}

TEST(Updater, AnOutdatedInstalledPackIsDroppedAtStart) {
  // The build itself carries patch 5, while the pack installed below is patch 3.
  UpdaterEnv env("https://updates.example/m.json", "quorval-b41-linux-p5");
  const std::string pack = PatchLoader::make_pack({{"data/rules.json", "{}"}});
  fs::create_directories(env.root / "patches");
  std::ofstream(env.root / "patches/patch.pck.part", std::ios::binary) << pack;
  // An empty string means the install succeeded; otherwise the text names the fault.
  ASSERT_EQ(env.patches->install_downloaded((env.root / "patches/patch.pck.part").string(),
                                            env.signer.entry("quorval-b41-linux-p3", pack)),
            "");
  EXPECT_EQ(env.updater->current_patch_id(), "quorval-b41-linux-p5");  // the built-in one is newer
  // Start removes both the record of the older pack and its file, so it cannot cover the newer
  // built-in content.
  env.updater->start();
  EXPECT_TRUE(env.patches->installed_patch_id().empty());
  EXPECT_FALSE(fs::exists(env.root / "patches/patch.pck"));
}

// The network fetcher on a loopback server: a manifest comes back, and a
// download whose server goes quiet fails once 30 s pass without a byte.
TEST(UpdateFetcher, GetsAndGivesUpOnAStalledDownload) {
  QTemporaryDir tmp;
  HttpTestServer http;
  http.route("/m.json", {200, R"({"base": {}})", false});
  http.route("/patch.pck", {200, "0123456789", true});
  ManualClock clock(10.0);
  FrameClock frames;
  // The network is real but the time is not: the idle limit is measured on the manual clock, so
  // the test need not sit through it.
  NetworkUpdateFetcher fetcher(clock, frames);

  UpdateFetcher::Result got;
  bool done = false;
  fetcher.get(http.base_url() + "/m.json?t=1", 10.0, [&](const UpdateFetcher::Result& r) {
    got = r;
    done = true;
  });
  ASSERT_TRUE(wait_for([&] { return done; }));
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, R"({"base": {}})");

  done = false;
  const QString file = tmp.filePath("patch.pck.part");
  fetcher.download(http.base_url() + "/patch.pck", file, nullptr, [&](const UpdateFetcher::Result& r) {
    got = r;
    done = true;
  });
  // Waits until the server has seen the second request; moving the clock earlier could test a
  // download that had not reached it.
  ASSERT_TRUE(wait_for([&] { return http.requests().size() == 2; }));
  // A frame with no time passed must not end the download.
  frames.step();
  EXPECT_FALSE(done);
  // The jump alone does nothing; the frame step after it notices the limit and calls done before
  // returning.
  clock.advance(NetworkUpdateFetcher::IDLE_LIMIT_SEC + 0.1);
  frames.step();
  ASSERT_TRUE(done);
  EXPECT_FALSE(got.ok);
}

// A manifest nested past the limit once crashed the game as it was kept; one
// of a hundred thousand keys took seconds. Both are answers that say nothing.
TEST(Updater, AManifestTheBoundedReaderRefusesIsNoAnswer) {
  UpdaterEnv env;
  // Balanced brackets: the text is well-formed JSON, and its depth is the sole reason to refuse
  // it.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The outer brace stays open here so that the loop can append its keys; it is closed after the
  // loop.
  std::string many = R"({"base": {"build_id": "other"})";
  for (int i = 0; i < 100000; ++i) many += ",\"k" + std::to_string(i) + "\":0";
  many += "}";
  // Both bodies name another base build, so a reader that accepted them would report "full". The
  // "offline" below therefore proves the refusal.
  for (const std::string& body : {R"({"base": {"build_id": "other"}, "x": )" + deep + "}", many}) {
    std::string found;
    env.updater->check([&](const std::string& f) { found = f; });
    // No frame is stepped in this test, so a retry after the refused answer cannot add a second
    // request.
    ASSERT_EQ(env.fetcher.calls.size(), 1u);
    env.fetcher.answer(200, body);
    EXPECT_EQ(found, "offline");
    EXPECT_EQ(env.updater->pending(), "");
  }
  // The same source with a manifest it can read is heard again.
  std::string found;
  env.updater->check([&](const std::string& f) { found = f; });
  env.fetcher.answer(200, env.manifest("other"));
  EXPECT_EQ(found, "full");
}
