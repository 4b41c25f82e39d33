// The feedback form: one form at a time, the payload it sends, the draft it
// keeps, and a send whose answer comes after the form was closed.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "../../support/english_texts.h"
#include "core/config_file.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/settings/feedback_dialog.h"
#include "services/app/game_version.h"
#include "services/app/server_post_sender.h"
#include "services/app/services.h"

namespace {

// Drives the feedback form with mouse and keyboard in a shown window, with a sender that stores
// each posted body and holds its answer back. A test decides with reply() when a send ends and
// how, which makes the time between sending and answering testable, even after the form is gone.
// FeedbackEnv owns what the form uses and hands it over as services; drafts go to its temporary
// folder and are read back from disk. Closing a form deletes it later, so settle() has to run
// before a test looks for the result or opens the next form.
class RecordingFeedback : public FeedbackSender {
 public:
  std::vector<Dict> posted;
  // Answers not given yet, oldest first.
  std::deque<std::function<void(bool)>> waiting;
  void post_feedback(const Dict& body, std::function<void(bool)> done) override {
    posted.push_back(body);
    waiting.push_back(std::move(done));
  }
  // Ends the oldest send. The callback is taken off the queue before it runs, so a post made from
  // inside it would join the queue cleanly. At least one send must be waiting, as front() needs an
  // element.
  void reply(bool ok) {
    auto done = std::move(waiting.front());
    waiting.pop_front();
    done(ok);
  }
};

struct NamedAccount : FeedbackAccount {
  explicit NamedAccount(const std::string& n) : name(n) {}
  // A reference, so a test can change the account name while a form is open and the next payload
  // shows it. The string has to outlive this object.
  const std::string& name;
  std::string account_name() const override { return name; }
};

// The declaration order carries lifetimes: window comes after i18n, version and sender, so it is
// destroyed before them and takes a form still open with it.
struct FeedbackEnv {
  QTemporaryDir tmp;
  std::unique_ptr<I18nManager> i18n;
  GameVersion version{"1.4.0"};
  RecordingFeedback sender;
  QWidget window;
  std::string account;
  NamedAccount account_source{account};

  FeedbackEnv() {
    i18n = packaged_english_texts(tmp);
    window.resize(1280, 720);
    // Shown because the tests ask isVisible(), which is false for children of a window that is not
    // shown.
    window.show();
  }
  // The content path is static and would otherwise carry over into the next test.
  ~FeedbackEnv() { Paths::set_content(""); }
  std::string draft_path() const { return tmp.filePath("feedback_draft.cfg").toStdString(); }
  // Hands out pointers to this object's members, so the environment must live longer than a form
  // opened with them. Each call builds a fresh set with the same values.
  FeedbackServices services() {
    FeedbackServices s;
    s.sender = &sender;
    s.i18n = i18n.get();
    s.version = &version;
    s.install_id = std::string(32, 'c');
    s.platform = "linux";
    s.channel = "site";
    s.account = &account_source;
    s.draft_path = draft_path();
    return s;
  }
  FeedbackDialog* open(const std::string& context = "menu", const QByteArray& replay = {}) {
    return FeedbackDialog::open(&window, services(), context, replay);
  }
  // Loads the file anew on each call, so a check sees what is on disk at that moment and not a
  // value kept in memory.
  ConfigFile draft() const {
    ConfigFile cfg;
    cfg.load(draft_path());
    return cfg;
  }
  // The form goes at the end of the event round, its layer one round later.
  void settle() {
    for (int i = 0; i < 2; ++i) {
      // processEvents() alone does not carry out deleteLater() when no event loop is running, so
      // the deferred deletions are sent by hand. The first round removes the form, the second its
      // layer.
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

}  // namespace

TEST(FeedbackDialog, OneFormAtATimeWithItsOwnContextAndReplay) {
  FeedbackEnv env;
  FeedbackDialog* first = env.open("result", "replay-bytes");
  ASSERT_TRUE(first);
  EXPECT_TRUE(env.window.findChild<QWidget*>("FeedbackLayer"));
  // Opening again hands back the form already there and ignores the new arguments: the context
  // stays "result" and the replay stays the first one.
  EXPECT_EQ(env.open("menu", "other"), first);
  EXPECT_EQ(first->context(), "result");
  EXPECT_TRUE(first->attach_box()->isVisible());
  EXPECT_TRUE(first->attach_box()->isChecked());
  // focusWidget() of the window names the child that holds or would get the focus, so this works
  // even if the test window is not the active one.
  EXPECT_EQ(env.window.focusWidget(), first->message_edit());
  first->message_edit()->setPlainText("hi");
  const Dict with = first->build_payload();
  // The raw bytes travel as base64, since the payload holds text.
  EXPECT_EQ(dict_str(with, "replay", ""), QByteArray("replay-bytes").toBase64().toStdString());
  first->attach_box()->setChecked(false);
  // Unticking leaves the key out altogether; an empty value would fail here.
  EXPECT_FALSE(first->build_payload().contains("replay"));
  QTest::mouseClick(first->cancel_button(), Qt::LeftButton);
  // The form has to be really gone before the next open(), which would otherwise hand back the old
  // one.
  env.settle();
  EXPECT_FALSE(env.window.findChild<QWidget*>("FeedbackLayer"));

  // Opened without a replay, so there is nothing to attach: the box is hidden and the payload has
  // no such key.
  FeedbackDialog* menu = env.open();
  EXPECT_FALSE(menu->attach_box()->isVisible());
  EXPECT_FALSE(menu->build_payload().contains("replay"));
}

TEST(FeedbackDialog, PayloadCarriesTheTrimmedMessageAndTheClient) {
  FeedbackEnv env;
  FeedbackDialog* form = env.open();
  QTest::keyClicks(form->message_edit(), "  the shop froze  ");
  form->contact_edit()->setText(" me@example.org ");
  const Dict p = form->build_payload();
  // Compared as a list, so an extra key, a missing key or another order fails. "replay" is absent
  // because this form was opened without one.
  const std::vector<std::string> keys = {"install_id", "text", "contact", "platform", "channel", "client_version",
                                         "content_version", "language", "account", "context"};
  std::vector<std::string> got;
  for (auto it = p.begin(); it != p.end(); ++it) got.push_back(it.key());
  EXPECT_EQ(got, keys);
  EXPECT_EQ(dict_str(p, "text", ""), "the shop froze");
  EXPECT_EQ(dict_str(p, "contact", ""), "me@example.org");
  EXPECT_EQ(dict_str(p, "client_version", ""), "1.4.0");
  EXPECT_EQ(dict_str(p, "content_version", ""), env.version.content_version());
  EXPECT_EQ(dict_str(p, "language", ""), "en");
  // The fallback "x" tells an empty account, which is sent, from a key that is missing.
  EXPECT_EQ(dict_str(p, "account", "x"), "");
  env.account = "ivan";
  // The name changed after the form was opened, so the payload has to ask for the account when it
  // is built.
  EXPECT_EQ(dict_str(form->build_payload(), "account", ""), "ivan");
}

TEST(FeedbackDialog, EmptyMessagesAreRefusedAndLongOnesCut) {
  FeedbackEnv env;
  FeedbackDialog* form = env.open();
  // Spaces and a line break count as empty, because the message is judged after trimming.
  form->message_edit()->setPlainText("   \n  ");
  QTest::mouseClick(form->send_button(), Qt::LeftButton);
  EXPECT_EQ(form->status_label()->text().toStdString(), "Write a message first.");
  EXPECT_TRUE(env.sender.posted.empty());
  // Longer than the limit, so the text is cut to MAX_TEXT as it is set and the field itself shows
  // what will be sent.
  form->message_edit()->setPlainText(QString(5000, 'x'));
  EXPECT_EQ(form->message_edit()->toPlainText().size(), FeedbackDialog::MAX_TEXT);
  EXPECT_TRUE(form->status_label()->text().isEmpty());  // typing clears the status
  form->contact_edit()->setText(QString(300, 'c'));
  EXPECT_EQ(form->contact_edit()->text().size(), FeedbackDialog::MAX_CONTACT);
}

TEST(FeedbackDialog, FailureKeepsTheFormAndTheDraftSuccessClearsBoth) {
  FeedbackEnv env;
  FeedbackDialog* form = env.open();
  form->message_edit()->setPlainText("  spaced  ");
  form->contact_edit()->setText("me");
  QTest::mouseClick(form->send_button(), Qt::LeftButton);
  // The sender holds its answer, so the form stays in its sending state until reply() is called.
  EXPECT_FALSE(form->send_button()->isEnabled());
  EXPECT_EQ(form->status_label()->text().toStdString(), "Sending…");
  QTest::mouseClick(form->send_button(), Qt::LeftButton);  // while sending: nothing
  // Two clicks but one post. The check is fatal because reply() below needs a waiting answer.
  ASSERT_EQ(env.sender.posted.size(), 1u);
  env.sender.reply(false);
  EXPECT_EQ(form->status_label()->text().toStdString(), "Could not send. Your message is kept; try again later.");
  EXPECT_TRUE(form->send_button()->isEnabled());
  EXPECT_EQ(env.draft().get_str("draft", "text", ""), "  spaced  ");  // as typed, untrimmed
  EXPECT_EQ(env.draft().get_str("draft", "contact", ""), "me");

  // Turns null when the form is deleted, which makes the deletion visible without touching a dead
  // pointer.
  QPointer<FeedbackDialog> guard(form);
  QTest::mouseClick(form->send_button(), Qt::LeftButton);
  env.sender.reply(true);
  env.settle();
  EXPECT_FALSE(guard);
  // Success removes the draft that the failed try above had left.
  EXPECT_FALSE(FileIO::exists(env.draft_path()));
  // The next opening starts empty.
  FeedbackDialog* next = env.open();
  EXPECT_TRUE(next->message_edit()->toPlainText().isEmpty());
}

TEST(FeedbackDialog, CancellingKeepsADraftThatTheNextOpeningRestores) {
  FeedbackEnv env;
  FeedbackDialog* form = env.open();
  form->message_edit()->setPlainText("half a thought");
  form->contact_edit()->setText("@me");
  // The key goes to the message field, where the focus normally is, so Escape has to close the
  // form from there too.
  QTest::keyClick(form->message_edit(), Qt::Key_Escape);
  env.settle();
  FeedbackDialog* again = env.open();
  EXPECT_EQ(again->message_edit()->toPlainText().toStdString(), "half a thought");
  EXPECT_EQ(again->contact_edit()->text().toStdString(), "@me");
  // A close with an empty message leaves the draft as it was.
  again->message_edit()->clear();
  again->close_form();
  env.settle();
  EXPECT_EQ(env.draft().get_str("draft", "text", ""), "half a thought");
}

// Closing during a send keeps the message; the late answer deletes the draft
// on success and keeps it on failure.
TEST(FeedbackDialog, ClosingDuringASendKeepsTheDraftUntilTheLateAnswer) {
  for (bool ok : {true, false}) {
    // A new environment for each answer, so the draft of the first round cannot be mistaken for
    // that of the second.
    FeedbackEnv env;
    FeedbackDialog* form = env.open();
    form->message_edit()->setPlainText("sent while closing");
    QTest::mouseClick(form->send_button(), Qt::LeftButton);
    form->close_form();
    // The form is deleted here while its callback still waits in the sender. What the late answer
    // does to the draft therefore cannot depend on the form.
    env.settle();
    EXPECT_EQ(env.draft().get_str("draft", "text", ""), "sent while closing") << ok;
    env.sender.reply(ok);
    // With ok true the file must be gone, with ok false it must still be there.
    EXPECT_EQ(FileIO::exists(env.draft_path()), !ok) << ok;
  }
  // A draft written over since the send is not the sent one: it stays.
  FeedbackEnv env;
  FeedbackDialog* form = env.open();
  form->message_edit()->setPlainText("first");
  QTest::mouseClick(form->send_button(), Qt::LeftButton);
  form->close_form();
  env.settle();
  FeedbackDialog* next = env.open();
  // Replaces the draft while the first send is unanswered, so the file now holds "second" and the
  // pending send carried "first".
  next->message_edit()->setPlainText("second");
  next->close_form();
  env.settle();
  // The one answer waiting belongs to the first send. It succeeded, yet it may delete the draft
  // only if that still holds the text that was sent.
  env.sender.reply(true);
  EXPECT_EQ(env.draft().get_str("draft", "text", ""), "second");
}
