// The first-run name dialog against the development server: the local test of
// a name, when it is asked, and the claim with and without an account.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "../services/app/packaged_locale.h"
#include "../tools/devserver/event_wait.h"
#include "core/dict.h"
#include "core/paths.h"
#include "dev_server.h"
#include "model/data/i18n_manager.h"
#include "screens/menu/name_dialog.h"
#include "services/app/clock.h"
#include "services/app/features.h"
#include "services/app/frame_clock.h"
#include "services/app/platform_services.h"
#include "services/app/profile_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"

namespace {

// Both functions under test are called on the class itself, so neither a dialog nor a server is
// needed. The only set-up is the packaged locale, because the refusal texts are compared word for
// word in English.
TEST(NameDialogRules, LocalTestOfANameAndRefusalTexts) {
  // The cases sit on the edges of the rule: 24 letters pass and 25 do not, an empty name fails,
  // and the Cyrillic name shows that letters are not limited to ASCII.
  struct Case {
    QString name;
    bool ok;
  } names[] = {{"Волк-42", true}, {"Ann Lee", true}, {"a.b_c", true}, {"Ann!", false},
               {"", false},        {QString(24, 'x'), true}, {QString(25, 'x'), false}};
  for (const Case& c : names) EXPECT_EQ(NameDialog::name_valid(c.name), c.ok) << c.name.toStdString();

  QTemporaryDir dir;
  const auto locale = packaged_locale(dir);
  const I18nManager& i18n = *locale;
  auto outcome = [](const char* reason, int code) {
    AccountOutcome o;
    o.reason = reason;
    o.code = code;
    return o;
  };
  // Reason and code each decide a text on their own. The row with an empty reason is told by 429
  // alone, while "unreachable" and "no_account" both carry code 0 and differ only by reason.
  struct Refusal {
    AccountOutcome out;
    QString text;
  } refusals[] = {
      {outcome("unreachable", 0), "The server cannot be reached."},
      {outcome("request_error_1", 0), "The server cannot be reached."},
      {outcome("taken", 409), "The name Ann is taken."},
      {outcome("bad", 422), "A name has up to 24 letters, digits, spaces, dots, hyphens or underscores."},
      {outcome("", 429), "Too many attempts. Try again later."},
      {outcome("no_account", 0), "The name could not be changed."},
  };
  for (const Refusal& r : refusals) EXPECT_EQ(NameDialog::rename_failed_message(i18n, r.out, "Ann"), r.text);
}

// Gives each test its own server, client and profile in a temporary folder. Members are destroyed
// in reverse order of declaration, so the client goes before the profile, clock, frames and secret
// store it was built with; keep them declared above it.
class NameDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Paths::set_content(QUORVAL_CONTENT);
    // The server has to be listening before the client is built, since the client takes its
    // address from base_url().
    ASSERT_TRUE(server.start(0, {}));
    i18n = packaged_locale(dir);
    profile = std::make_unique<ProfileManager>(dir.filePath("profile.save"));
    api = std::make_unique<ServerAPI>(server.base_url(), dir.filePath("account.cfg"), secrets, *profile, clock, frames);
    // Client and profile refer to each other. The client takes the profile in its constructor, so
    // the link back can only be set once both exist.
    profile->set_account(api.get());
    platform = std::make_unique<PlatformServices>(Features(), std::vector<std::string>{},
                                                  dir.filePath("achievements.cfg"), nullptr, frames);
  }
  NameDialog* open() { return new NameDialog(&window, *profile, *api, *i18n); }
  // Registers an account under the given name and waits for the token, which arrives in a
  // callback. A failed ASSERT here leaves only this helper; the test that called it runs on.
  void guest(const QString& name) {
    QString token;
    api->ensure_account(name, false, [&](const QString& t) { token = t; });
    ASSERT_TRUE(wait_for([&] { return !token.isEmpty(); }));
  }
  // Done, then the answer: the dialog closed (true) or its status line.
  bool done_closes(NameDialog* d, const QString& typed) {
    // The spy is connected before done() because the dialog may close during that call. A local
    // refusal starts no request, so the dialog is not busy and the wait ends at once.
    QSignalSpy closed(d, &NameDialog::closed);
    d->field()->setText(typed);
    d->done();
    wait_for([&] { return !closed.isEmpty() || !d->busy(); });
    return !closed.isEmpty();
  }

  QTemporaryDir dir;
  DevServer server;
  MemorySecretStore secrets;
  // Time stands still until a test advances it, so a held request does not run out while a test is
  // looking at the busy dialog.
  ManualClock clock{10.0};
  FrameClock frames;
  QWidget window;
  std::unique_ptr<I18nManager> i18n;
  std::unique_ptr<ProfileManager> profile;
  std::unique_ptr<ServerAPI> api;
  std::unique_ptr<PlatformServices> platform;
};

TEST_F(NameDialogTest, WhoIsAsked) {
  EXPECT_TRUE(NameDialog::should_ask(*api, *profile, *platform));
  {
    // The fake platform is taken only where debug backends are allowed. With default features the
    // same arguments would give no platform name, and the question would be asked.
    Features debug;
    debug.set_allow_debug_backends(true);
    PlatformServices fake(debug, {"--platform=fake", "--platform-fake-name=Lynx"}, dir.filePath("a.cfg"), nullptr,
                          frames);
    EXPECT_FALSE(NameDialog::should_ask(*api, *profile, fake));  // the platform names the player
  }
  profile->choose_name("Ann");
  EXPECT_FALSE(NameDialog::should_ask(*api, *profile, *platform));
  // Once there is an account its name decides: the local choice of "Ann" no longer counts, and the
  // question returns until the account is renamed.
  guest("Player_12");
  EXPECT_TRUE(NameDialog::should_ask(*api, *profile, *platform));  // a default-looking account name
  NameDialog* d = open();
  ASSERT_TRUE(done_closes(d, "Bea Two"));
  EXPECT_FALSE(NameDialog::should_ask(*api, *profile, *platform));
}

// Another offers a name of the interface's language, whichever it is.
TEST_F(NameDialogTest, AnotherOffersANameInTheInterfacesLanguage) {
  std::ifstream in(std::string(QUORVAL_CONTENT) + "/data/player_names.json");
  // Parsing with exceptions off turns a missing or broken file into a value that is not an object,
  // so the next check stops the test instead of a throw.
  const Dict lists = Dict::parse(in, nullptr, false);
  ASSERT_TRUE(lists.is_object());
  // English comes twice so that switching back from Russian is tested too. Each round opens a new
  // dialog after the switch.
  for (const std::string lang : {"en", "ru", "en"}) {
    i18n->switch_language(lang, false);
    NameDialog* d = open();
    auto* another = d->findChild<QPushButton*>("RerollButton");
    ASSERT_TRUE(another);
    for (int i = 0; i < 5; ++i) {
      another->click();
      const std::string name = d->field()->text().toStdString();
      // The first blank divides the name: "Brave Fox" would be looked up as "Brave" among the
      // adjectives and "Fox" among the nouns.
      const size_t blank = name.find(' ');
      ASSERT_NE(blank, std::string::npos) << name;
      const Dict& words = lists[lang];
      auto listed = [](const Dict& list, const std::string& word) {
        for (const Dict& w : list)
          if (w.is_string() && w.get<std::string>() == word) return true;
        return false;
      };
      EXPECT_TRUE(listed(words["adjectives"], name.substr(0, blank))) << lang << ": " << name;
      EXPECT_TRUE(listed(words["nouns"], name.substr(blank + 1))) << lang << ": " << name;
    }
    delete d;
  }
}

// A status line of two lines makes the card taller: the field and the two
// buttons keep their height, and both buttons are written in capitals.
TEST_F(NameDialogTest, AStatusLineGrowsTheCardAndLeavesTheButtonsWhole) {
  window.resize(1280, 720);
  window.show();
  NameDialog* d = open();
  d->show();
  // Heights mean something only after the layout has run, so events are processed once before the
  // card is measured and again after the status text appears.
  QCoreApplication::processEvents();
  auto* done = d->findChild<QPushButton*>("DoneButton");
  auto* later = d->findChild<QPushButton*>("LaterButton");
  ASSERT_TRUE(done && later);
  for (QPushButton* b : {done, later}) EXPECT_EQ(b->text(), b->text().toUpper()) << b->text().toStdString();
  const int card_before = d->findChild<QWidget*>("NameCard")->height();
  // "Ann!" breaks the local rule, so the message is there without waiting for the server.
  d->field()->setText("Ann!");
  d->done();
  QCoreApplication::processEvents();
  ASSERT_FALSE(d->status()->text().isEmpty());
  // A condition for the rest of the test: if the message fitted on one line, the checks below
  // would say nothing about a wrapped one.
  ASSERT_GT(d->status()->heightForWidth(d->status()->width()), d->status()->fontMetrics().height()) << "one line only";
  EXPECT_GT(d->findChild<QWidget*>("NameCard")->height(), card_before);
  for (QWidget* w : std::initializer_list<QWidget*>{done, later, d->field()})
    EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
  const QRect card = d->findChild<QWidget*>("NameCard")->geometry();
  EXPECT_TRUE(d->rect().contains(card));
  // One pixel is allowed for integer rounding. In a dialog 720 high the centre is at 359, while a
  // card 301 high placed at 210 has its centre at 360.
  EXPECT_NEAR(card.center().y(), d->rect().center().y(), 1);
}

TEST_F(NameDialogTest, WithoutAnAccountDoneRegistersExactlyThatName) {
  ASSERT_EQ(server.usernames().size(), 0);
  QString token;
  // A second client with its own account file takes the name first. Its request is the first of
  // the two registrations counted below; the dialog's is the second.
  ServerAPI other(server.base_url(), dir.filePath("other.cfg"), secrets, *profile, clock, frames);
  other.ensure_account("Taken Name", false, [&](const QString& t) { token = t; });
  ASSERT_TRUE(wait_for([&] { return !token.isEmpty(); }));

  NameDialog* d = open();
  EXPECT_EQ(d->field()->text(), profile->player_name);  // starts with the local name
  EXPECT_FALSE(done_closes(d, "Taken Name"));
  EXPECT_EQ(d->status()->text(), "The name Taken Name is taken.");
  EXPECT_EQ(server.request_log().count("POST /register"), 2);  // one attempt, no variants
  EXPECT_FALSE(done_closes(d, "Bad!"));
  EXPECT_EQ(d->status()->text(), "A name has up to 24 letters, digits, spaces, dots, hyphens or underscores.");
  EXPECT_EQ(server.request_log().count("POST /register"), 2);  // refused locally
  // The blanks around the name are dropped before it is used, so account and profile both hold the
  // bare name. The dialog stays usable after two refusals.
  EXPECT_TRUE(done_closes(d, "  Волк-42 "));
  EXPECT_EQ(api->account().username, "Волк-42");
  EXPECT_EQ(profile->player_name, "Волк-42");
  EXPECT_TRUE(profile->name_chosen());
}

TEST_F(NameDialogTest, AStartUpRegistrationThatGotThereFirstTakesTheChosenName) {
  // Only the first registration is held, which keeps the start-up request under way while the
  // dialog is answered.
  server.set_faults(QJsonObject{{"POST /register", QJsonObject{{"hold", true}, {"times", 1}}}});
  api->start_up(true);  // the silent guest, under the generated local name
  ASSERT_TRUE(wait_for([&] { return server.held_count() == 1; }));
  NameDialog* d = open();
  QSignalSpy closed(d, &NameDialog::closed);
  d->field()->setText("Eve");
  d->done();
  // Released only after done(), so the guest registers under the generated name while "Eve" is
  // already waiting. A single PATCH then renames that account, which is why the server ends with
  // one user and not two.
  server.release_held();
  ASSERT_TRUE(wait_for([&] { return closed.count() == 1; }));
  EXPECT_EQ(api->account().username, "Eve");
  EXPECT_EQ(server.usernames(), QStringList{"Eve"});
  EXPECT_EQ(server.request_log().count("PATCH /me bearer"), 1);
}

TEST_F(NameDialogTest, WithAnAccountDoneRenamesOrSendsNothing) {
  guest("Ann");
  NameDialog* d = open();
  // Counted after the guest's own requests, so any difference later comes from the dialog.
  const int before = static_cast<int>(server.request_log().size());
  EXPECT_TRUE(done_closes(d, "Ann"));  // unchanged: nothing sent
  EXPECT_EQ(server.request_log().size(), before);

  ServerAPI other(server.base_url(), dir.filePath("other.cfg"), secrets, *profile, clock, frames);
  QString token;
  other.ensure_account("Bea", false, [&](const QString& t) { token = t; });
  ASSERT_TRUE(wait_for([&] { return !token.isEmpty(); }));
  d = open();
  // The server holds "Bea", and "bea" is still refused: names that differ only in case count as
  // the same.
  EXPECT_FALSE(done_closes(d, "bea"));
  EXPECT_EQ(d->status()->text(), "The name bea is taken.");
  d->later();  // with an account Later stores nothing
  EXPECT_EQ(profile->player_name, "Ann");
  d = open();
  EXPECT_TRUE(done_closes(d, "Cleo"));
  EXPECT_EQ(api->account().username, "Cleo");
  EXPECT_EQ(server.usernames().count("Cleo"), 1);
}

TEST_F(NameDialogTest, LaterBlankFieldsUnreachableServerAndBusy) {
  // A local name longer than 24: Done refuses it, Later stores it unchanged.
  const QString long_name = "Abcdefghijklmnopqrstuvwxyz Long";
  profile->player_name = long_name;
  NameDialog* d = open();
  // Only blanks are typed, which is refused in the same way as an empty name.
  EXPECT_FALSE(done_closes(d, "   "));
  EXPECT_EQ(d->status()->text(), "A name has up to 24 letters, digits, spaces, dots, hyphens or underscores.");
  d->field()->clear();
  QSignalSpy closed(d, &NameDialog::closed);
  // Without an account Later ignores the field, cleared just above, and marks the existing local
  // name as chosen, even at 31 characters.
  d->later();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(profile->player_name, long_name);
  EXPECT_TRUE(profile->name_chosen());

  // While the claim runs, Later and a second Done do nothing.
  server.set_faults(QJsonObject{{"POST /register", QJsonObject{{"hold", true}}}});
  d = open();
  QSignalSpy closed2(d, &NameDialog::closed);
  d->field()->setText("Dora");
  d->done();
  // Waiting until the server holds the request makes sure the claim is really under way before the
  // busy state is checked.
  ASSERT_TRUE(wait_for([&] { return server.held_count() == 1; }));
  EXPECT_TRUE(d->busy());
  EXPECT_FALSE(d->ok_button()->isEnabled());
  EXPECT_EQ(d->status()->text(), "Checking the name…");
  d->done();
  d->later();
  EXPECT_EQ(closed2.count(), 0);
  // The server goes away: the name is kept locally and the dialog closes.
  clock.advance(11.0);
  // Moving the clock from 10.0 to 21.0 has no effect by itself; the client notices that its
  // request has run out when a frame is stepped.
  frames.step();
  ASSERT_TRUE(wait_for([&] { return closed2.count() == 1; }));
  EXPECT_EQ(profile->player_name, "Dora");
  EXPECT_TRUE(profile->name_chosen());
  EXPECT_FALSE(api->has_account());
  // Still one request: the second Done sent nothing, and the client did not try again after giving
  // up.
  EXPECT_EQ(server.request_log().count("POST /register"), 1);
}

}  // namespace
