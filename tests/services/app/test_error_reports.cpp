/*
 * Drives ErrorReports from log line to sent report, with a recording sender, a date the tests can
 * set and frames stepped by hand. Log entries go into a ring, errors become reports when a frame
 * runs, and a tail file and a state file on disk carry the session over to the next start. The
 * tests cover the scrubbing of names and tokens, the keys that make two errors count as one, the
 * daily cap and the one send at a time. A start that finds the session still open reports an
 * unclean exit, so the order of start, frames, pause and stop matters.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <thread>

#include "core/config_file.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "recording_sender.h"
#include "services/app/error_reports.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"

namespace {

// Owns everything the service points to, so it has to outlive the service. The two files live in a
// folder that lasts as long as the environment, which lets a second service find what the first
// one left.
struct ReportsEnv {
  QTemporaryDir tmp;
  RecordingSender sender;
  GameVersion version{"1.4.0"};
  FrameClock frames;
  QDate day{2026, 12, 31};
  std::unique_ptr<ErrorReports> reports;
  // Keeps the test's own errors off the console (a capture would not do:
  // one test logs from several threads, and a capture is for one).
  struct Quiet {
    Quiet() { Log::set_echo(false); }
    ~Quiet() { Log::set_echo(true); }
  } quiet;

  ReportsEnv() {
    Paths::set_content(QUORVAL_CONTENT);
    make();
  }
  // The service goes first, while the sender, the clock and the content path it may use are still
  // there.
  ~ReportsEnv() {
    reports.reset();
    Paths::set_content("");
  }
  // Ends the old service before it builds the new one, so two never work on the same files at
  // once. The files are kept. The new service does nothing until the test calls start().
  void make(bool enabled = true) {
    reports.reset();
    reports = std::make_unique<ErrorReports>(enabled, &sender, &version,
                                             ErrorReports::Launch{std::string(32, 'a'), "linux", "site"});
    reports->state_path = tmp.filePath("error_reports.cfg").toStdString();
    reports->tail_path = tmp.filePath("error_reports_tail.log").toStdString();
    // Reads day on every call, so a test moves the date of a running service by changing the
    // member.
    reports->today = [this] { return day; };
  }
  // Goes through the service for the path and so needs one to exist; the two path helpers below
  // work without it.
  ConfigFile state() const {
    ConfigFile cfg;
    cfg.load(reports->state_path);
    return cfg;
  }
  std::string tail() const { return FileIO::read(reports->tail_path).data; }
  std::string reports_state_path() const { return tmp.filePath("error_reports.cfg").toStdString(); }
  std::string reports_tail_path() const { return tmp.filePath("error_reports_tail.log").toStdString(); }
  // Rounds to the nearest whole number of frames and runs at least one: a time worth 2.6 frames
  // gives int(3.1) = 3, and a time of 0 still gives 1.
  void frame(double seconds = FrameClock::FRAME_SECONDS) {
    frames.step(std::max(1, int(seconds / FrameClock::FRAME_SECONDS + 0.5)));
  }
};

}  // namespace

// Reports are on by default with a display and off when headless. Headless runs can ask for them
// with "--error-reports", but only after the separator. "--no-error-reports" wins on either side
// of it, even against such a request.
TEST(ErrorReports, SwitchesFollowTheArgumentsAndTheRunKind) {
  const struct {
    std::vector<std::string> args;
    bool headless, runs;
  } cases[] = {
      {{}, false, true},
      {{"--no-error-reports"}, false, false},
      {{"--lang=en", "--", "--no-error-reports"}, false, false},
      {{}, true, false},
      {{"--error-reports"}, true, false},  // before the separator it is not a user argument
      {{"--", "--error-reports"}, true, true},
      {{"--no-error-reports", "--", "--error-reports"}, true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorReports::should_run(c.args, c.headless), c.runs) << c.args.size();
}

TEST(ErrorReports, AServiceThatIsOffDoesNothingAtAll) {
  ReportsEnv env;
  // Replaces the enabled service that the constructor made. This one must send nothing, create no
  // file and offer no logger.
  env.make(false);
  env.reports->start(&env.frames);
  Log::error("Thing: broke");
  env.reports->note("hello");
  env.reports->report("error", "direct", "");
  env.frame();
  EXPECT_TRUE(env.sender.posted.empty());
  EXPECT_FALSE(FileIO::exists(env.reports->state_path));
  EXPECT_FALSE(FileIO::exists(env.reports->tail_path));
  EXPECT_EQ(env.reports->logger(), nullptr);
}

// A name ends at a separator, a blank, a quote or a colon, so only "Ivan" goes from "Ivan Petrov".
// If one of these follows the prefix at once there is no name, and the text stays. The drive form
// accepts several separators in a row, while "/home//x" is left alone.
TEST(ErrorReports, ScrubReplacesUserNamesAndTokenRuns) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\Users\\ivan\\game", "C:\\Users\\~\\game"},
      {"d://USERS\\\\Ivan Petrov", "d://USERS\\\\~ Petrov"},
      {"/home/ольга/.local/share", "/home/~/.local/share"},
      {"/Users/bob:/tmp", "/Users/~:/tmp"},
      {"/HOME/x and /users/'q'", "/HOME/~ and /users/'q'"},
      {"token=abcdefghijklmnopqrstuvwxyz012345 end", "<…> end"},  // "token=" is part of the run
      {"k abcdefghijklmnopqrstuvwxyz01234 end", "k abcdefghijklmnopqrstuvwxyz01234 end"},  // 31 stay
      {"k abcdefghijklmnopqrstuvwxyz012345 end", "k <…> end"},                           // 32 go
      {"/home/", "/home/"},                                   // no name after the prefix
      {"/home//x /home/ y", "/home//x /home/ y"},              // nor a separator or a blank
      {"c:/users/", "c:/users/"},
      {"ab:\\USERS//x", "ab:\\USERS//~"},                  // the drive is the letter before the colon
      {"C:\\Usersx\\a", "C:\\Usersx\\a"},                  // "Users" must end at a separator
      {"/home/a/home/b", "/home/~/home/~"},
      {"x/Home/ann\"/users/bo:", "x/Home/~\"/users/~:"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorReports::scrub(c.in), c.out) << c.in;
}

// A home folder followed by 50,000 letters once took the scrubber past the
// end of its stack. The tail of a killed run is scrubbed at the next start,
// and a running game logs account.cfg's server address: both must go through.
TEST(ErrorReports, AHomeFolderOfFiftyThousandLettersIsScrubbedAtStartAndWhileRunning) {
  const std::string name(50000, 'a');
  const std::string line = "ServerAPI: the saved account belongs to '/home/" + name + "'; using 'x'.";
  // The letters would also count as a token run, but the result is "~" and not "<…>": the home
  // folder rule comes out ahead.
  EXPECT_EQ(ErrorReports::scrub(line), "ServerAPI: the saved account belongs to '/home/~'; using 'x'.");
  EXPECT_EQ(ErrorReports::scrub("C:\\Users\\" + name), "C:\\Users\\~");

  ReportsEnv env;
  // Builds by hand what a killed run leaves behind, an open session and a tail, so that start()
  // has something to report.
  ConfigFile open_session;
  open_session.set("session", "open", true);
  ASSERT_TRUE(open_session.save(env.reports_state_path()));
  ASSERT_TRUE(FileIO::write_atomic(env.reports_tail_path(), "launch\n" + line + "\n"));
  env.reports->start(&env.frames);
  ASSERT_EQ(env.sender.posted.size(), 1u);
  EXPECT_EQ(dict_str(env.sender.posted[0], "log", ""),
            "launch\nServerAPI: the saved account belongs to '/home/~'; using 'x'.\n");

  Log::warning(line);
  // Steps as far as the flush interval, after which a mere warning has to be in the tail file.
  env.frame(ErrorReports::TAIL_FLUSH_SEC);
  const std::string tail = env.tail();
  EXPECT_NE(tail.find("belongs to '/home/~'"), std::string::npos);
  EXPECT_EQ(tail.find(name), std::string::npos);
}

TEST(ErrorReports, MessageKeyMasksNumbersAndAddressesOfTheFirstLine) {
  const auto key = [](const char* m) { return ErrorReports::message_key("error", m); };
  // Numbers and addresses are both masked as "#", so the two lines become the same text and share
  // a key.
  EXPECT_EQ(key("Card 12 at 0xff00 failed"), key("Card 7 at 0xAB failed"));
  EXPECT_EQ(key("x 0xff y"), key("x 12 y"));
  // Here just the digit runs 0 and 1 are masked; X and F stay, which gives "#X#F".
  EXPECT_EQ(key("a 0X1F"), key("a #X#F"));  // only a lower-case 0x is an address
  EXPECT_NE(key("a 0X1F"), key("a #"));
  // What follows the first line does not count, so the same error from another place in the code
  // keeps its key.
  EXPECT_EQ(key("same text\n   at: a.cpp:1"), key("same text\n   at: b.cpp:99"));
  EXPECT_NE(key("one text"), key("another text"));
  EXPECT_NE(ErrorReports::message_key("error", "t"), ErrorReports::message_key("unclean_exit", "t"));
  EXPECT_EQ(key("x").size(), 16u);
}

TEST(ErrorReports, CapturedErrorsBecomeOneReportEachAndWarningsStayInTheRing) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  ASSERT_TRUE(env.reports->logger());
  Log::warning("Loader: a warning");
  env.frame();
  EXPECT_TRUE(env.sender.posted.empty());
  // The messages differ in their numbers alone, so all hundred have one key and make a single
  // report.
  for (int i = 0; i < 100; ++i) Log::error("Loader: card " + std::to_string(i) + " broke at 0x" + std::to_string(i));
  // Logging an error sends nothing by itself; the frame takes up what was captured.
  env.frame();
  ASSERT_EQ(env.sender.posted.size(), 1u);
  const Dict& p = env.sender.posted[0];
  EXPECT_EQ(dict_str(p, "kind", ""), "error");
  EXPECT_EQ(dict_str(p, "message", ""), "Loader: card 0 broke at 0x0");
  EXPECT_EQ(dict_str(p, "install_id", ""), std::string(32, 'a'));
  EXPECT_EQ(dict_str(p, "platform", ""), "linux");
  EXPECT_EQ(dict_str(p, "channel", ""), "site");
  EXPECT_EQ(dict_str(p, "client_version", ""), "1.4.0");
  EXPECT_EQ(dict_str(p, "content_version", ""), env.version.content_version());
  const std::string log = dict_str(p, "log", "");
  EXPECT_NE(log.find("launch; os="), std::string::npos);
  EXPECT_NE(log.find("WARNING: Loader: a warning\n   at: "), std::string::npos);
  // The ring holds fifty entries and ninety-nine more errors followed, so the log in the report
  // must have been copied when this first error came.
  EXPECT_NE(log.find("ERROR: Loader: card 0 broke at 0x0\n   at: "), std::string::npos);
  // The tail is written in the frame that took errors.
  EXPECT_NE(env.tail().find("card 99"), std::string::npos);
  EXPECT_EQ(env.state().get_str("errors", "day", ""), "2026-12-31");
  EXPECT_TRUE(env.state().get("errors", "sent", Dict::object()).contains(
      ErrorReports::message_key("error", "Loader: card 0 broke at 0x0")));
}

// Each entry names where it was written: the program's own lines by their
// source file, line and function, and Qt's warnings and errors, which reach
// the reports through Qt's message handler, by what Qt knows of theirs.
TEST(ErrorReports, EntriesNameTheirPlaceAndQtMessagesAreCaptured) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  // Must stand directly above the call it counts to; a line put between the two makes the number
  // wrong.
  const int line = __LINE__ + 1;
  Log::warning("Loader: placed");
  const std::vector<std::string> lines = env.reports->logger()->lines();
  ASSERT_FALSE(lines.empty());
  // (The test's long class name reads as a token to the scrubber.)
  EXPECT_EQ(lines.back(), "WARNING: Loader: placed\n   at: test_error_reports.cpp:" + std::to_string(line) +
                              " @ <\u2026>::TestBody()");

  qWarning("a Qt warning");
  // Compared as a beginning only, since Qt does not give the file and line of its messages in
  // every kind of build.
  EXPECT_EQ(env.reports->logger()->lines().back().rfind("WARNING: a Qt warning\n   at: ", 0), 0u);
  qCritical("a Qt error");
  env.frame();
  ASSERT_EQ(env.sender.posted.size(), 1u);
  EXPECT_EQ(dict_str(env.sender.posted[0], "message", ""), "a Qt error");
  EXPECT_NE(dict_str(env.sender.posted[0], "log", "").find("ERROR: a Qt error\n   at: "), std::string::npos);

  // A stopped service hears Qt no more.
  env.reports->stop();
  qCritical("after the end");
  env.frame();
  EXPECT_EQ(env.sender.posted.size(), 1u);
}

TEST(ErrorReports, RingKeepsTheLastFiftyEntriesAndTheTailFollowsWithinTwoSeconds) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  // Sixty entries, of which the last fifty stay: 10 to 59. The blanks at the end are there to be
  // trimmed.
  for (int i = 0; i < 60; ++i) Log::info("line " + std::to_string(i) + "   ");
  const auto lines = env.reports->logger()->lines();
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines.front(), "line 10");
  EXPECT_EQ(lines.back(), "line 59");
  // Plain entries do not hurry the tail. It waits for its interval, which the second step of one
  // second completes.
  env.frame(1.0);
  EXPECT_EQ(env.tail().find("line 59"), std::string::npos);  // not yet: under 2 s
  env.frame(1.0);
  EXPECT_EQ(env.tail().substr(0, 8), "line 10\n");
  // The last entry has no newline after it, so the file ends with its seven characters.
  EXPECT_EQ(env.tail().substr(env.tail().size() - 7), "line 59");
}

TEST(ErrorReports, SecretsNeverReachTheTailFile) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  Log::info("Server: token Bearer eyJhbGciOiJIUzI1NiJ9abcdefghijklmnop for /home/ivan/x");
  env.frame(2.5);
  const std::string tail = env.tail();
  EXPECT_EQ(tail.find("eyJhbGci"), std::string::npos);
  EXPECT_EQ(tail.find("ivan"), std::string::npos);
  EXPECT_NE(tail.find("/home/~/x"), std::string::npos);
}

TEST(ErrorReports, TwentyADayAndAFailedSendIsNotCounted) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  // The letters run from a to u, and u is the one over the cap of twenty. Digits would not do
  // here, since masking would give all the messages one key.
  for (int i = 0; i < 21; ++i) env.reports->report("error", "problem " + std::string(1, char('a' + i)), "");
  EXPECT_EQ(env.sender.posted.size(), 20u);
  env.reports->report("error", "problem b", "");  // sent today already
  EXPECT_EQ(env.sender.posted.size(), 20u);

  // The next day counts again.
  env.day = env.day.addDays(1);
  env.reports->report("error", "problem u", "");
  EXPECT_EQ(env.sender.posted.size(), 21u);
  ConfigFile st = env.state();
  EXPECT_EQ(st.get_str("errors", "day", ""), "2027-01-01");
  // The keys sent the day before are forgotten together with the count, so only this day's one is
  // left.
  EXPECT_EQ(st.get("errors", "sent", Dict::object()).size(), 1u);

  // A failed send is dropped and the same problem may come again.
  env.sender.answer_at_once = false;
  env.reports->report("error", "flaky", "");
  env.sender.answer_at_once = true;
  env.reports->report("error", "flaky", "");
  // 21 so far, then the failed try and the repeat. Had the failure been recorded as sent, the
  // repeat would have been dropped.
  EXPECT_EQ(env.sender.posted.size(), 23u);
}

TEST(ErrorReports, OneSendAtATimeAndWaitingReportsCountTowardsTheCap) {
  ReportsEnv env;
  // With no answer set, each post stays pending until the test calls reply().
  env.sender.answer_at_once.reset();
  env.reports->start(&env.frames);
  for (int i = 0; i < 25; ++i) env.reports->report("error", "waiting " + std::string(1, char('a' + i)), "");
  env.reports->report("error", "waiting a", "");  // the same key is already waiting
  EXPECT_EQ(env.sender.posted.size(), 1u);
  // The report on its way counts as waiting too: one posted and nineteen behind it make twenty,
  // and the other five are refused.
  EXPECT_EQ(env.reports->waiting(), 20u);
  while (env.sender.pending()) env.sender.reply(true);
  // Each reply lets the next one go, until the queue is empty.
  EXPECT_EQ(env.sender.posted.size(), 20u);
  EXPECT_FALSE(env.reports->sending());
}

TEST(ErrorReports, LongMessagesAreCutAfterScrubbingAndKeyedByTheCut) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  std::string message;
  for (int i = 0; i < 700; ++i) message += "ёж ";  // 2100 characters
  env.reports->report("error", message, "");
  ASSERT_EQ(env.sender.posted.size(), 1u);
  const std::string sent = dict_str(env.sender.posted[0], "message", "");
  // The limit counts characters, not bytes: the Cyrillic letters take two bytes each in UTF-8 but
  // one unit in a QString.
  EXPECT_EQ(QString::fromStdString(sent).size(), ErrorReports::MAX_MESSAGE);
  // The key comes from the text as sent, so two long messages that differ only after the cut count
  // as the same problem.
  EXPECT_TRUE(env.state().get("errors", "sent", Dict::object()).contains(ErrorReports::message_key("error", sent)));
}

TEST(ErrorReports, AnUncleanExitIsReportedWithItsTailAtTheNextStart) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  Log::info("working at /Users/kate/Documents");
  // No frame runs before the tail is read, so it is the note that puts itself and the line before
  // it on disk at once.
  env.reports->note("breadcrumb");
  // Killed here: what the disk holds at this moment is what a crash leaves.
  EXPECT_TRUE(env.state().get_bool("session", "open", false));
  const std::string tail = env.tail();
  const std::string state = FileIO::read(env.reports->state_path).data;
  env.reports.reset();
  // Destroying the service is an orderly end, unlike a kill, so both files are put back as they
  // were read above.
  ASSERT_TRUE(FileIO::write_atomic(env.reports_state_path(), state));
  ASSERT_TRUE(FileIO::write_atomic(env.reports_tail_path(), tail));

  env.version = GameVersion("1.5.0");
  env.make();
  env.reports->start(&env.frames);
  ASSERT_EQ(env.sender.posted.size(), 1u);
  const Dict& p = env.sender.posted[0];
  EXPECT_EQ(dict_str(p, "kind", ""), "unclean_exit");
  // Names the version of the run that died, 1.4.0, although 1.5.0 is running now, so it must have
  // been kept on disk.
  EXPECT_EQ(dict_str(p, "message", ""), "Previous session ended without a clean quit (client 1.4.0)");
  EXPECT_EQ(dict_str(p, "log", ""), tail);
  EXPECT_NE(tail.find("/Users/~/Documents"), std::string::npos);

  // A clean end closes the session: the next start reports nothing.
  env.reports->stop();
  EXPECT_FALSE(env.state().get_bool("session", "open", true));
  env.make();
  env.reports->start(&env.frames);
  EXPECT_EQ(env.sender.posted.size(), 1u);
}

TEST(ErrorReports, BackgroundAndWindowCloseNoteAndCloseTheSession) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  // A pause closes the session on disk, so a run that is ended in the background is not taken for
  // a crash at the next start. Resuming opens it again.
  env.reports->on_app_paused(2);
  EXPECT_FALSE(env.state().get_bool("session", "open", true));
  EXPECT_NE(env.tail().find("application paused; game_phase=2"), std::string::npos);
  env.reports->on_app_resumed(2);
  EXPECT_TRUE(env.state().get_bool("session", "open", false));
  env.reports->on_window_close();
  EXPECT_FALSE(env.state().get_bool("session", "open", true));
  EXPECT_NE(env.tail().find("window close requested"), std::string::npos);
}

TEST(ErrorReports, OtherThreadsLogIntoTheRing) {
  ReportsEnv env;
  env.reports->start(&env.frames);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < 200; ++i) Log::info("worker " + std::to_string(t) + " line " + std::to_string(i));
    });
  // The threads must be done before the ring is read, so the count is of a settled state.
  for (auto& w : workers) w.join();
  // 800 entries came in from four threads at once, and the ring still holds exactly its fifty.
  EXPECT_EQ(env.reports->logger()->lines().size(), 50u);
}
