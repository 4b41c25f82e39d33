// The account tab against the development server in-process: what it shows
// with and without an account, and the text each outcome leaves.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "dev_server.h"
#include "model/data/i18n_manager.h"
#include "screens/settings/account_panel_ui.h"
#include "services/app/clock.h"
#include "services/app/features.h"
#include "services/app/frame_clock.h"
#include "services/app/platform_services.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"

namespace {

// Runs the account tab and its server client against a development server in the test's own
// process, so answers arrive through the Qt event loop while a test waits. The fixture starts the
// server first; an Account then joins a server client to its own folder, secrets and name, and a
// panel is built over that client. Tests click the panel's buttons, pump events until an awaited
// state appears, then compare the status text with the translation of an expected key. Server
// faults replace chosen answers where a test needs exact values. The failure texts and the sign-in
// offer are also checked through static functions, without a panel.
template <class F>
bool wait_for(F cond) {
  // The loop below sleeps until an event comes. Without this timer a quiet event queue would block
  // it for good, and the 10 second limit would not be looked at again.
  QTimer wake;
  wake.start(20);
  QElapsedTimer spent;
  spent.start();
  while (!cond() && spent.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Asked once more after the loop, so a timeout gives false and a condition met on the last round
  // still counts. The condition may therefore run many times and must not change what it tests.
  return cond();
}

// Supplies one fixed name that counts as chosen. The numbered variant just appends a digit, "Ann"
// giving "Ann1", so repeated calls give the same result.
class Names : public AccountNames {
 public:
  explicit Names(QString n) : name(std::move(n)) {}
  QString name;
  QString ensure_name() override { return name; }
  QString local_name() const override { return name; }
  bool name_chosen() const override { return true; }
  QString generate_numbered() override { return name + "1"; }
};

// Keeps the copied texts in order, so a test can check both what was copied and how many times,
// leaving the desktop's clipboard alone.
class RecordingClipboard : public TextClipboard {
 public:
  void put(const QString& text) override { texts << text; }
  QStringList texts;
};

// A page that has the platforms' sign-in functions and never answers.
class QuietPage : public WebBridge {
 public:
  // True for whatever name is asked, so a refusal to offer sign-in in these tests cannot come from
  // a missing page function.
  bool has_function(const QString&) const override { return true; }
  void call(const QString&, bool) override {}
  QString read_json(const QString&) const override { return {}; }
};

// Loads the packaged texts but keeps the settings file in the caller's temporary folder, so a
// language saved on the machine has no influence. English is then chosen explicitly.
std::unique_ptr<I18nManager> english(const QTemporaryDir& dir) {
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_CONTENT) + "/data/locale";
  setup.settings_path = dir.filePath("settings.cfg").toStdString();
  auto i18n = std::make_unique<I18nManager>(setup);
  i18n->switch_language("en", false);
  return i18n;
}

// One player's client side. Two of these on the same server act as two devices, since folder,
// secrets and name are separate. The member order matters: api is built from dir, secrets and
// names, so it has to stay the last one declared.
struct Account {
  Account(const DevServer& server, const QString& name, const Clock& clock, FrameClock& frames)
      : names(name), api(server.base_url(), dir.filePath("account.cfg"), secrets, names, clock, frames) {}
  bool sign_up() {
    // The marker tells "no answer yet" from an empty token. The wait ends on either kind of
    // answer, and an empty token then makes the sign-up fail at once rather than after the full
    // timeout.
    QString token = "<none>";
    api.ensure_account(names.name, false, [&](const QString& t) { token = t; });
    return wait_for([&] { return token != "<none>"; }) && !token.isEmpty();
  }
  QTemporaryDir dir;
  MemorySecretStore secrets;
  Names names;
  ServerAPI api;
};

class AccountPanelTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. The server must be up before an Account
  // is made, because the Account's constructor reads base_url().
  void SetUp() override { ASSERT_TRUE(server.start(0, {})); }
  QString t(const std::string& key, const Dict& args = Dict::object()) {
    return QString::fromStdString(i18n->t(key, args));
  }
  DevServer server;
  // Stands at 100.0 throughout, as no test here moves it.
  ManualClock clock{100.0};
  FrameClock frames;
  QTemporaryDir dir;
  // Built from dir, so it has to be declared after it.
  std::unique_ptr<I18nManager> i18n = english(dir);
  RecordingClipboard clipboard;
};

// Finds a control by its object name. A renamed control gives a null pointer, which the callers
// dereference at once, so the names in the panel and in these tests must change together.
template <class T>
T* child(QWidget& w, const char* name) {
  return w.findChild<T*>(name);
}

TEST_F(AccountPanelTest, WithoutAnAccountOnlyTheClaimWorksAndAClaimSignsIn) {
  Account ann(server, "Ann", clock, frames);
  ASSERT_TRUE(ann.sign_up());
  AccountOutcome made;
  // The outcome is copied out of the callback, and the wait below looks for a code in the copy. An
  // outcome without a code therefore shows up as a timeout.
  ann.api.create_link_code([&](const AccountOutcome& o) { made = o; });
  ASSERT_TRUE(wait_for([&] { return !made.link_code.isEmpty(); }));

  // No sign_up() here: the server does not know this client, and "Nobody" is just its local name.
  Account here(server, "Nobody", clock, frames);
  AccountPanelUI panel(here.api, nullptr, *i18n, clipboard);
  EXPECT_EQ(panel.objectName(), "AccountTab");
  EXPECT_EQ(panel.status()->text(), t("ui.settings.account_none"));
  EXPECT_TRUE(child<QLineEdit>(panel, "RenameEdit")->isReadOnly());
  EXPECT_FALSE(child<QPushButton>(panel, "RenameButton")->isEnabled());
  EXPECT_FALSE(child<QPushButton>(panel, "LinkCodeButton")->isEnabled());
  EXPECT_TRUE(child<QPushButton>(panel, "ClaimButton")->isEnabled());
  // The panel is not shown in this test, so isVisible() would be false for its children whatever
  // their state. isHidden() tells whether the label itself was hidden.
  EXPECT_TRUE(child<QLabel>(panel, "AccountStores")->isHidden());

  // The spaces imitate a sloppy paste; the claim has to succeed in spite of them.
  child<QLineEdit>(panel, "ClaimEdit")->setText(" " + made.link_code + " ");
  child<QPushButton>(panel, "ClaimButton")->click();
  ASSERT_TRUE(wait_for([&] { return here.api.has_account(); }));
  // The name must be Ann's, taken over with the account, not the local "Nobody". Nothing is
  // awaited after has_account() turns true, so the panel has to be up to date by the time the wait
  // returns.
  EXPECT_EQ(panel.status()->text(), t("ui.settings.account_signed_in", Dict{{"name", "Ann"}}));
  EXPECT_TRUE(child<QLineEdit>(panel, "ClaimEdit")->text().isEmpty());
  EXPECT_FALSE(child<QLineEdit>(panel, "RenameEdit")->isReadOnly());
  EXPECT_EQ(child<QLineEdit>(panel, "RenameEdit")->text(), "Ann");
}

TEST_F(AccountPanelTest, ALinkCodeGoesToTheClipboardWithItsMinutes) {
  // Seconds become whole minutes without dropping to zero: 90 s is 1.5 and shows as 2, 20 s is
  // 0.33 and shows as 1. An answer without expires_in shows 10.
  struct Case {
    QJsonObject answer;
    int minutes;
  } cases[] = {
      {{{"code", "ABCD2345"}, {"expires_in", 90}}, 2},
      {{{"code", "ABCD2345"}, {"expires_in", 20}}, 1},
      {{{"code", "ABCD2345"}}, 10},
  };
  Account ann(server, "Ann", clock, frames);
  ASSERT_TRUE(ann.sign_up());
  AccountPanelUI panel(ann.api, nullptr, *i18n, clipboard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    // Replaces the server's own answer for this route, which fixes the code and the lifetime the
    // panel has to turn into text.
    ASSERT_TRUE(server.set_faults({{"POST /account/link_code", QJsonObject{{"status", 200}, {"body", c.answer}}}}));
    // Emptied so that the wait sees this round's text. The text left by the round before would end
    // the wait before the new answer came.
    panel.status()->clear();
    child<QPushButton>(panel, "LinkCodeButton")->click();
    ASSERT_TRUE(wait_for([&] { return !panel.status()->text().isEmpty(); }));
    EXPECT_EQ(panel.status()->text(),
              t("ui.settings.account_link_code", Dict{{"code", "ABCD2345"}, {"minutes", c.minutes}}));
  }
  // One entry for each successful answer: a code copied twice or not at all would change the list.
  EXPECT_EQ(clipboard.texts, (QStringList{"ABCD2345", "ABCD2345", "ABCD2345"}));

  ASSERT_TRUE(server.set_faults({{"POST /account/link_code", QJsonObject{{"status", 500}, {"body", "{}"}}}}));
  panel.status()->clear();
  child<QPushButton>(panel, "LinkCodeButton")->click();
  ASSERT_TRUE(wait_for([&] { return !panel.status()->text().isEmpty(); }));
  EXPECT_EQ(panel.status()->text(), t("ui.settings.account_link_failed"));
  // Still the three from above, so the failed request left the clipboard alone.
  EXPECT_EQ(clipboard.texts.size(), 3);
}

TEST_F(AccountPanelTest, RenamingToATakenNameNamesItTrimmed) {
  Account bob(server, "Bob", clock, frames), ann(server, "Ann", clock, frames);
  // Bob signs up before Ann asks for his name, so the refusal comes from the server's own check
  // and not from a prepared fault.
  ASSERT_TRUE(bob.sign_up());
  ASSERT_TRUE(ann.sign_up());
  AccountPanelUI panel(ann.api, nullptr, *i18n, clipboard);
  child<QLineEdit>(panel, "RenameEdit")->setText("  Bob ");
  child<QPushButton>(panel, "RenameButton")->click();
  // The status starts as the signed-in text for Ann, and the first different text ends the wait. A
  // passing "please wait" text would end it too early and fail the next check.
  ASSERT_TRUE(wait_for([&] { return panel.status()->text() != t("ui.settings.account_signed_in", {{"name", "Ann"}}); }));
  EXPECT_EQ(panel.status()->text(), t("ui.settings.account_name_taken", Dict{{"name", "Bob"}}));

  // click() does nothing on a disabled button, so this second try also needs the panel to be
  // usable again after a refusal.
  child<QLineEdit>(panel, "RenameEdit")->setText("Annie");
  child<QPushButton>(panel, "RenameButton")->click();
  ASSERT_TRUE(wait_for([&] { return ann.api.account().username == "Annie"; }));
  EXPECT_EQ(panel.status()->text(), t("ui.settings.account_signed_in", Dict{{"name", "Annie"}}));
}

TEST_F(AccountPanelTest, FailureTextsFollowTheOutcomeTable) {
  // Claiming and renaming map the same outcome to different keys. With code 0 there is no HTTP
  // status and both give the unreachable text; in the other rows the status picks the key, so 409
  // means a taken name for a rename but a general error for a claim.
  struct Case {
    QString reason;
    int code;
    const char* claim;
    const char* rename;
  } cases[] = {
      {"unreachable", 0, "ui.friends.error.unreachable", "ui.friends.error.unreachable"},
      {"request_error_2", 0, "ui.friends.error.unreachable", "ui.friends.error.unreachable"},
      {"gone", 404, "ui.settings.account_code_invalid", "ui.settings.account_rename_failed"},
      {"taken", 409, "ui.settings.account_error", "ui.settings.account_name_taken"},
      {"bad", 422, "ui.settings.account_error", "ui.settings.account_name_invalid"},
      {"slow", 429, "ui.settings.account_code_rate", "ui.settings.account_code_rate"},
      {"odd", 500, "ui.settings.account_error", "ui.settings.account_rename_failed"},
  };
  for (const Case& c : cases) {
    AccountOutcome o;
    o.reason = c.reason;
    o.code = c.code;
    EXPECT_EQ(AccountPanelUI::claim_failed_message(*i18n, o), t(c.claim)) << c.code;
    // The name goes in with spaces and is expected as "Zed", so the message has to trim it like
    // the rename itself.
    EXPECT_EQ(AccountPanelUI::rename_failed_message(*i18n, o, " Zed "), t(c.rename, Dict{{"name", "Zed"}})) << c.code;
  }
  // The replacing hint needs both the flag and a name. The two calls after it drop one of them in
  // turn and fall back to the plain hint.
  EXPECT_EQ(AccountPanelUI::claim_hint_text(*i18n, true, "Ann"),
            t("ui.profile.account_claim_replace_hint", Dict{{"name", "Ann"}}));
  EXPECT_EQ(AccountPanelUI::claim_hint_text(*i18n, true, ""), t("ui.profile.account_claim_hint"));
  EXPECT_EQ(AccountPanelUI::claim_hint_text(*i18n, false, "Ann"), t("ui.profile.account_claim_hint"));
}

TEST_F(AccountPanelTest, SignInIsOfferedOnlyByAPlatformThatIsNotLinkedYet) {
  QuietPage page;
  // The offer needs a platform that supports it and is not yet among the linked ones. "yandex" is
  // offered until the list contains it, while "vk" is not offered even with nothing linked.
  struct Case {
    const char* tag;
    QStringList linked;
    bool offered;
  } cases[] = {
      {"yandex", {}, true},
      {"yandex", {"vk", "yandex"}, false},
      {"vk", {}, false},
      {nullptr, {}, false},
  };
  for (const Case& c : cases) {
    Features f;
    // Without a tag the features stay untouched, which stands for a build with no platform at all.
    if (c.tag) {
      f.set("web", true);
      f.set(c.tag, true);
    }
    PlatformServices platform(f, {}, dir.filePath("achievements.cfg"), &page, frames);
    // The fallback word keeps a null tag from being streamed into the failure message.
    EXPECT_EQ(AccountPanelUI::store_sign_in_offered(&platform, c.linked), c.offered) << (c.tag ? c.tag : "none");
  }
  EXPECT_FALSE(AccountPanelUI::store_sign_in_offered(nullptr, {}));

  Features yandex;
  yandex.set("web", true);
  yandex.set("yandex", true);
  // The same decision again, now as seen on the button of a real panel: one panel with a platform
  // and one without, over the same client.
  PlatformServices platform(yandex, {}, dir.filePath("achievements.cfg"), &page, frames);
  Account here(server, "Nobody", clock, frames);
  AccountPanelUI panel(here.api, &platform, *i18n, clipboard);
  EXPECT_FALSE(child<QPushButton>(panel, "StoreSignInButton")->isHidden());
  AccountPanelUI plain(here.api, nullptr, *i18n, clipboard);
  EXPECT_TRUE(child<QPushButton>(plain, "StoreSignInButton")->isHidden());
}

}  // namespace
