// The update questions over a menu: one of each name, waiting behind a
// question already shown and coming up once it is answered; the pack's size
// and the progress line; links that may be offered; a failed update warns
// and drops the progress panel.
#include "screens/menu/menu_updates.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/log.h"
#include "screens/menu/confirm_overlay.h"
#include "screens/menu/resume_offer_dialog.h"
#include "screens/shell/notification_manager.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/patch_loader.h"
#include "services/app/update_fetcher.h"
#include "services/app/updater.h"

namespace {

// Answers each request at once, inside the call, with a default Result, so no test here reaches
// the network. The tests emit the updater's signals themselves.
struct NoFetcher : UpdateFetcher {
  void get(const QString&, double, Done done) override { done(Result{}); }
  void download(const QString&, const QString&, Progress, Done done) override { done(Result{}); }
};

// Members are built in the order they are declared, and the updater takes references to the
// patches, fetcher, clock and frames, so it has to come after them. The MenuUpdates object gets
// the menu at construction and is not deleted here.
struct Env {
  QTemporaryDir tmp;
  LogCapture quiet;
  ManualClock clock;
  FrameClock frames;
  NoFetcher fetcher;
  PatchLoader patches{PatchLoader::Setup{tmp.filePath("none.json").toStdString(), tmp.filePath("p").toStdString(), ""}};
  Updater updater{patches, fetcher, clock, frames, false};
  QWidget menu;
  NotificationManager toasts{&menu};
  std::vector<QString> opened;
  MenuUpdates* updates = nullptr;
  Env() {
    menu.resize(1280, 720);
    menu.show();
    MenuUpdateServices s;
    s.updater = &updater;
    s.patches = &patches;
    s.toasts = &toasts;
    s.frames = &frames;
    s.open_link = [this](const QString& url) { opened.push_back(url); };
    updates = new MenuUpdates(&menu, s);
    frames.step();
  }
  void settle() {
    QCoreApplication::sendPostedEvents();
    // Outside a running event loop Qt does not deliver deferred deletions by itself, so they are
    // asked for by type. Without this an answered dialog would still be found by its name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

}  // namespace

TEST(MenuUpdates, SizesAndProgressLinesAndLinks) {
  struct {
    qint64 bytes;
    const char* text;
  } sizes[] = {{10000, "0.1"}, {0, "0.1"}, {1048576, "1.0"}, {5 * 1048576 + 600000, "5.6"}};
  for (const auto& c : sizes) EXPECT_EQ(MenuUpdates::mib(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(MenuUpdates::progress_text(nullptr, 524288, 0), "Downloading 0.5 of ? MiB (0%)");
  EXPECT_EQ(MenuUpdates::progress_text(nullptr, 524288, 1048576), "Downloading 0.5 of 1.0 MiB (50%)");
  for (const char* ok : {"https://x.example/dl", "HTTP://x.example/dl"}) EXPECT_TRUE(MenuUpdates::offerable_link(ok));
  // Only http and https links may be offered, in upper or lower case; file paths and other schemes
  // may not.
  for (const char* no : {"", "/home/me/game.tar", "file:///tmp/x", "ftp://x/y"}) EXPECT_FALSE(MenuUpdates::offerable_link(no));
}

TEST(MenuUpdates, OneQuestionOfEachNameAndTheResumeOfferFirst) {
  Env env;
  // Shown before the first signal, so the update question finds another one already up and has to
  // wait.
  auto* resume = new ResumeOfferDialog(&env.menu);
  resume->show();
  Q_EMIT env.updater.patch_available(10000);
  Q_EMIT env.updater.patch_available(20000);
  env.settle();
  ASSERT_TRUE(env.updates->dialog("UpdatePatchDialog"));
  EXPECT_EQ(env.menu.findChildren<ConfirmOverlay*>("UpdatePatchDialog").size(), 1u);
  EXPECT_FALSE(env.updates->dialog("UpdatePatchDialog")->isVisible()) << "waits behind the resume offer";
  EXPECT_TRUE(env.updates->dialog("UpdatePatchDialog")->text_label()->text().contains("0.1"));

  QTest::mouseClick(resume->cancel_button(), Qt::LeftButton);
  env.settle();
  // Looked up again by name instead of kept from before, so the test does not rely on the same
  // dialog having lived on.
  ConfirmOverlay* patch = env.updates->dialog("UpdatePatchDialog");
  ASSERT_TRUE(patch);
  EXPECT_TRUE(patch->isVisible()) << "shown once the resume offer is answered";

  // A full update meanwhile waits, and a file path raises nothing.
  Q_EMIT env.updater.full_update_available("/tmp/quorval.tar");
  EXPECT_FALSE(env.updates->dialog("UpdateFullDialog"));
  Q_EMIT env.updater.full_update_available("https://dl.example/quorval");
  // The question exists as soon as the signal comes but stays hidden while the patch question is
  // open; answering that one brings it up.
  ASSERT_TRUE(env.updates->dialog("UpdateFullDialog"));
  EXPECT_FALSE(env.updates->dialog("UpdateFullDialog")->isVisible());
  QTest::keyClick(patch, Qt::Key_Escape);  // Later
  env.settle();
  ConfirmOverlay* full = env.updates->dialog("UpdateFullDialog");
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->isVisible());
  QTest::mouseClick(full->ok_button(), Qt::LeftButton);
  env.settle();
  EXPECT_EQ(env.opened, std::vector<QString>{"https://dl.example/quorval"});
  EXPECT_FALSE(env.updates->dialog("UpdateFullDialog"));
}

TEST(MenuUpdates, ProgressShowsInThePanelAndAFailureWarnsAndDropsIt) {
  Env env;
  Q_EMIT env.updater.download_progress(524288, -1);
  QWidget* panel = env.updates->progress_panel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->objectName(), "UpdateProgress");
  EXPECT_EQ(panel->findChild<QLabel*>("Text")->text(), "Downloading 0.5 of ? MiB (0%)");
  // Without a total the bar gets a maximum of 1. Once the total is known it counts in bytes, so
  // 262144 of 1048576 stands at a quarter.
  EXPECT_EQ(panel->findChild<QProgressBar*>("Bar")->maximum(), 1);
  // QRect::right() is left + width - 1, hence the extra 1: the panel ends PANEL_MARGIN pixels
  // short of the menu's right edge.
  EXPECT_EQ(panel->geometry().right(), env.menu.width() - MenuUpdates::PANEL_MARGIN - 1);
  Q_EMIT env.updater.download_progress(262144, 1048576);
  EXPECT_EQ(env.updates->progress_panel(), panel) << "one panel";
  EXPECT_EQ(panel->findChild<QProgressBar*>("Bar")->value(), 262144);

  QSignalSpy warned(&env.toasts, &NotificationManager::action_error);
  Q_EMIT env.updater.update_failed("checksum");
  EXPECT_FALSE(env.updates->progress_panel());
  ASSERT_EQ(warned.size(), 1);
  EXPECT_EQ(warned[0][0].toString(), "The update failed.");

  // A finished download drops the panel and asks for the restart.
  Q_EMIT env.updater.download_progress(1, 2);
  Q_EMIT env.updater.patch_ready();
  EXPECT_FALSE(env.updates->progress_panel());
  ASSERT_TRUE(env.updates->dialog("UpdateReadyDialog"));
  EXPECT_TRUE(env.updates->dialog("UpdateReadyDialog")->isVisible());
}

// A downloaded pack that waits for a restart: coming back to the foreground
// asks again at most once every 600 s per menu, never while the question is
// up, and a new menu may ask at its first return.
TEST(MenuUpdates, TheRestartReminderComesBackAtMostEvery600Seconds) {
  QTemporaryDir tmp;
  LogCapture quiet;
  ManualClock clock;
  FrameClock frames;
  // Puts the frames on the manual clock, so the test can let 600 s pass at once.
  frames.set_wall_clock(&clock);
  NoFetcher fetcher;
  const QString info = tmp.filePath("self_update.json");
  {
    QFile f(info);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Dict{{"build_id", "b1"}, {"patch_id", ""}, {"manifest_url", "https://updates.example/m.json"}}.dump().c_str());
  }
  PatchLoader patches{PatchLoader::Setup{info.toStdString(), tmp.filePath("p").toStdString(), ""}};
  Updater updater{patches, fetcher, clock, frames, false};
  ASSERT_TRUE(updater.enabled());
  QWidget menu;
  menu.resize(1280, 720);
  menu.show();
  NotificationManager toasts{&menu};
  MenuUpdateServices s;
  s.updater = &updater;
  s.patches = &patches;
  s.toasts = &toasts;
  s.frames = &frames;
  auto* updates = new MenuUpdates(&menu, s);
  const auto settle = [] {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  // An ASSERT inside a lambda leaves only the lambda, and works only because it returns nothing.
  // The dialog is gone only after settle() has run the deferred deletion.
  const auto answer_later = [&] {
    ConfirmOverlay* ready = updates->dialog("UpdateReadyDialog");
    ASSERT_TRUE(ready);
    QTest::mouseClick(ready->cancel_button(), Qt::LeftButton);
    settle();
    ASSERT_FALSE(updates->dialog("UpdateReadyDialog"));
  };

  updates->on_app_active();
  EXPECT_FALSE(updates->dialog("UpdateReadyDialog")) << "nothing installed";
  patches.installed = Dict{{"id", "p2"}};
  updates->on_app_active();
  answer_later();  // the first return may ask at once

  clock.advance(599.0);
  updates->on_app_active();
  EXPECT_FALSE(updates->dialog("UpdateReadyDialog")) << "asked 599 s ago";
  // 599 + 1 makes exactly 600 s since the last question, and that is already enough to ask again.
  clock.advance(1.0);
  updates->on_app_active();
  ASSERT_TRUE(updates->dialog("UpdateReadyDialog"));
  // Another full interval passes with the question still open, so the time alone would allow a
  // second one; the open one prevents it.
  clock.advance(600.0);
  updates->on_app_active();
  EXPECT_EQ(menu.findChildren<ConfirmOverlay*>("UpdateReadyDialog").size(), 1u) << "one question at a time";
  answer_later();

  // A new menu keeps its own time: its first return asks.
  QWidget next;
  next.resize(1280, 720);
  next.show();
  auto* again = new MenuUpdates(&next, s);
  clock.advance(10.0);
  again->on_app_active();
  EXPECT_TRUE(again->dialog("UpdateReadyDialog"));

  // The pack now running is the one installed: nothing waits for a restart.
  patches.installed = Dict::object();
  // 700 s is more than the interval, so the question stays away because nothing is installed and
  // not because it is too soon.
  clock.advance(700.0);
  updates->on_app_active();
  EXPECT_FALSE(updates->dialog("UpdateReadyDialog"));
}
