/*
 * Turns the updater's signals into questions, toasts and a progress panel over one menu. The
 * patch, full-update and ready handlers go through raise_dialog() to present(), which shows the
 * question or parks it in _waiting; the destruction of an overlay then brings up the next one
 * through show_next(). The "answered" property on an overlay marks a question that is settled but
 * not yet deleted. The signals are connected before mount_steps() runs at the frame's end, and
 * without a frame clock those steps do not run.
 */
#include "screens/menu/menu_updates.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "model/data/i18n_manager.h"
#include "screens/menu/confirm_overlay.h"
#include "screens/shell/notification_manager.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/patch_loader.h"
#include "services/app/updater.h"

namespace {

constexpr double MIB = 1048576.0;

QString one_decimal(double value) { return QString::number(value, 'f', 1); }

}  // namespace

// The floor keeps a tiny patch from reading as "0.0": 10240 bytes are about 0.01 MiB and give
// "0.1", while 5242880 bytes give "5.0".
QString MenuUpdates::mib(qint64 bytes) { return one_decimal(std::max(0.1, double(bytes) / MIB)); }

// A total of zero or less counts as unknown and gives "?" and 0 percent, which also avoids a
// division by zero. With 3145728 of 12582912 bytes the values are "3.0", "12.0" and 25.
QString MenuUpdates::progress_text(const I18nManager* i18n, qint64 received, qint64 total) {
  const QString done = one_decimal(double(std::max<qint64>(0, received)) / MIB);
  const QString whole = total > 0 ? one_decimal(double(total) / MIB) : QStringLiteral("?");
  const long long percent = total > 0 ? std::llround(100.0 * double(received) / double(total)) : 0;
  const Dict values{{"done", done.toStdString()}, {"total", whole.toStdString()}, {"percent", percent}};
  const std::string fallback = "Downloading {done} of {total} MiB ({percent}%)";
  return QString::fromStdString(i18n ? i18n->t("ui.update.progress", values, fallback)
                                     : I18nManager::format(fallback, values));
}

// Only web links pass, in either letter case; an empty string, a file path or another scheme is
// refused before it can reach open_link.
bool MenuUpdates::offerable_link(const QString& url) {
  return url.startsWith("https://", Qt::CaseInsensitive) || url.startsWith("http://", Qt::CaseInsensitive);
}

MenuUpdates::MenuUpdates(QWidget* menu, MenuUpdateServices services) : QObject(menu), _menu(menu), _s(std::move(services)) {
  if (Updater* u = _s.updater) {
    connect(u, &Updater::patch_available, this, &MenuUpdates::on_patch_available);
    connect(u, &Updater::full_update_available, this, &MenuUpdates::on_full_update);
    connect(u, &Updater::patch_ready, this, &MenuUpdates::on_patch_ready);
    connect(u, &Updater::download_progress, this, &MenuUpdates::on_progress);
    connect(u, &Updater::update_failed, this, &MenuUpdates::on_failed);
  }
  // A press on the version line checks by hand.
  if (QLabel* line = menu->findChild<QLabel*>("VersionLine")) {
    line->installEventFilter(this);
    // The hand cursor appears only where a press does something: check_by_hand() returns at once
    // without an enabled updater.
    if (_s.updater && _s.updater->enabled()) line->setCursor(Qt::PointingHandCursor);
  }
  // After the menu's own first frame, so questions it raises at its mount come first.
  if (_s.frames) _s.frames->call_at_frame_end(this, [this] { mount_steps(); });
}

QString MenuUpdates::t(const std::string& key, const std::string& fallback) const {
  return QString::fromStdString(_s.i18n ? _s.i18n->t(key, Dict::object(), fallback) : fallback);
}

// Raises what is already pending before asking for news, so a known update does not wait for the
// server's answer.
void MenuUpdates::mount_steps() {
  Updater* u = _s.updater;
  if (!u || _s.headless || !u->enabled()) return;
  // An update an earlier check found and that still waits.
  if (u->pending() == "full") on_full_update(QString::fromStdString(u->pending_full_url()));
  else if (u->pending() == "patch") on_patch_available(u->pending_patch_size());
  // Asked even when a pending question was just raised: a second find of the same kind is dropped
  // by raise_dialog() while the first is unanswered.
  u->ask_soon();
}

// Answered overlays are passed over because they can outlive their answer for a moment; counting
// them would block a new question of the same name.
ConfirmOverlay* MenuUpdates::dialog(const QString& name) const {
  for (ConfirmOverlay* d : _menu->findChildren<ConfirmOverlay*>(name, Qt::FindDirectChildrenOnly))
    if (!d->property("answered").toBool()) return d;
  return nullptr;
}

// Looks at overlays of any name, the menu's own included. Hidden ones do not count, or the waiting
// questions would hold each other back for good.
bool MenuUpdates::question_open() const {
  for (ConfirmOverlay* d : _menu->findChildren<ConfirmOverlay*>(QString(), Qt::FindDirectChildrenOnly))
    if (d->isVisible() && !d->property("answered").toBool()) return true;
  return false;
}

void MenuUpdates::raise_dialog(const QString& name, const char* title, const QString& text, const char* ok,
                               std::function<void()> action) {
  if (dialog(name)) return;  // one of each name, open or waiting
  auto* d = new ConfirmOverlay(_menu, name, {t(title, ""), text, t(ok, "OK"), t("ui.update.later", "Later")},
                               DIALOG_WIDTH);
  // Hidden before present(), so that question_open() does not take this question for one already
  // showing.
  d->hide();
  // Marked as answered before the action runs, so an action that leads to a question of the same
  // name is not stopped by this one.
  connect(d, &ConfirmOverlay::accepted, this, [d, action] {
    d->setProperty("answered", true);
    if (action) action();
  });
  connect(d, &ConfirmOverlay::declined, this, [d] { d->setProperty("answered", true); });
  present(d);
}

// Shows the question at once when nothing else is open, otherwise queues it. If a patch question
// and then a ready question arrive behind a third one, the ready question comes up first.
void MenuUpdates::present(ConfirmOverlay* d) {
  // Once answered (either button, Escape) a question closes itself, and the
  // next waiting one shows.
  connect(d, &QObject::destroyed, this, [this] { show_next(); }, Qt::QueuedConnection);
  if (question_open()) {
    _waiting.insert(_waiting.begin(), d);  // the newest waiting question goes first
    // A question the menu raised itself (the resume offer) lets ours come up once it has gone.
    for (ConfirmOverlay* open : _menu->findChildren<ConfirmOverlay*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Skips the new question itself, hidden ones and those already hooked; the property keeps a
      // long-open overlay from gaining another connection with each question that queues behind
      // it.
      if (open == d || !open->isVisible() || open->property("updates_wait_on").toBool()) continue;
      open->setProperty("updates_wait_on", true);
      // Queued, so show_next() runs from the event loop once the overlay's destructor has
      // finished, not in the middle of it.
      connect(open, &QObject::destroyed, this, [this] { show_next(); }, Qt::QueuedConnection);
    }
    return;
  }
  d->show();
  d->raise();
}

// Can be called more than once for a single closed overlay, since both connections in present()
// may apply to it. The first call shows a question and the next finds it open and returns.
void MenuUpdates::show_next() {
  if (question_open()) return;
  while (!_waiting.empty()) {
    QPointer<ConfirmOverlay> next = _waiting.front();
    // Taken out before it is judged, so a deleted or answered entry is discarded and the loop
    // moves on to the next.
    _waiting.erase(_waiting.begin());
    if (!next || next->property("answered").toBool()) continue;
    next->show();
    next->raise();
    return;
  }
}

void MenuUpdates::on_patch_available(qint64 size) {
  const Dict values{{"size", mib(size).toStdString()}};
  const std::string fallback = "An update of {size} MiB is ready to download.";
  const QString text = QString::fromStdString(_s.i18n ? _s.i18n->t("ui.update.patch_text", values, fallback)
                                                      : I18nManager::format(fallback, values));
  // Nothing is downloaded until the player accepts. The toast is remembered so that
  // on_patch_ready() can remove it if it is still up.
  raise_dialog("UpdatePatchDialog", "ui.update.patch_title", text, "ui.update.patch_ok", [this] {
    if (_s.toasts) _downloading = _s.toasts->show_info(t("ui.update.downloading", "Downloading the update…"), 2.0);
    if (_s.updater) _s.updater->download_patch();
  });
}

void MenuUpdates::on_full_update(const QString& url) {
  if (!offerable_link(url)) return;
  raise_dialog("UpdateFullDialog", "ui.update.full_title", t("ui.update.full_text", ""), "ui.update.full_ok",
               [this, url] {
                 if (_s.open_link) _s.open_link(url);
               });
}

// Reached from the updater's signal and from the reminder in on_app_active(), so the panel and the
// toast may both be absent here.
void MenuUpdates::on_patch_ready() {
  drop_panel();
  // The download is over: its toast would stand over the question's title.
  if (_downloading) _downloading->deleteLater();
  // Only the wording depends on the platform; accepting calls restart() either way.
  const std::string suffix = _s.desktop ? "" : "_mobile";
  raise_dialog("UpdateReadyDialog", "ui.update.ready_title", t("ui.update.ready_text" + suffix, ""),
               _s.desktop ? "ui.update.ready_ok" : "ui.update.ready_ok_mobile", [this] {
                 if (_s.updater) _s.updater->restart(_s.restart_args);
               });
}

void MenuUpdates::on_progress(qint64 received, qint64 total) {
  if (!_panel) {
    auto* panel = new QWidget(_menu);
    panel->setObjectName("UpdateProgress");
    // Clicks go through the panel to whatever lies under it in the menu.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setFixedWidth(PANEL_WIDTH);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    _panel_text = new QLabel(panel);
    _panel_text->setObjectName("Text");
    _panel_text->setStyleSheet("font-size: 14px;");
    _panel_bar = new QProgressBar(panel);
    _panel_bar->setObjectName("Bar");
    _panel_bar->setFixedHeight(12);
    _panel_bar->setTextVisible(false);
    _panel_bar->setStyleSheet("QProgressBar { background: rgba(255,255,255,30); border: none; border-radius: 6px; }"
                              "QProgressBar::chunk { background: #e7b65c; border-radius: 6px; }");
    box->addWidget(_panel_text);
    box->addWidget(_panel_bar);
    _panel = panel;
    panel->show();
  }
  // The bar takes ints, hence the cap. The lower bound of 1 matters because Qt draws a range of 0
  // to 0 as an endless busy bar. The range is set first, as the next line clamps to its maximum.
  _panel_bar->setRange(0, int(std::min<qint64>(std::max<qint64>(1, total), INT32_MAX)));
  _panel_bar->setValue(int(std::clamp<qint64>(received, 0, _panel_bar->maximum())));
  _panel_text->setText(progress_text(_s.i18n, received, total));
  _panel->adjustSize();
  // Placed anew on each progress signal, after adjustSize() has settled the height. In a 1280 by
  // 720 menu a panel 40 high lands at 1280 - 300 - 16 = 964 and 720 - 40 - 16 = 664.
  _panel->move(_menu->width() - PANEL_WIDTH - PANEL_MARGIN, _menu->height() - _panel->height() - PANEL_MARGIN);
  _panel->raise();
}

// Clearing _panel at once makes the next on_progress() build a new panel, though the old one lives
// until the event loop deletes it. _panel_text and _panel_bar are not cleared, so use them only
// while _panel is set.
void MenuUpdates::drop_panel() {
  if (_panel) _panel->deleteLater();
  _panel = nullptr;
}

// The reason is not shown; the player gets the same general warning for every failure.
void MenuUpdates::on_failed(const QString&) {
  drop_panel();
  if (_s.toasts) _s.toasts->show_warning(t("ui.update.failed", "The update failed."), 3.0);
}

void MenuUpdates::on_app_active() {
  Updater* u = _s.updater;
  PatchLoader* p = _s.patches;
  if (!u || !p || !u->enabled()) return;
  const std::string installed = p->installed_patch_id();
  if (installed.empty() || installed == p->loaded_patch_id()) return;  // nothing waits for a restart
  const double now = FrameClock::wall_of(_s.frames).now_seconds();
  // The starting value of -600 lets the first reminder through even at time 0. After one at 1000
  // seconds, a return at 1500 stays silent and one at 1600 asks again.
  if (now - _last_reminder < READY_REASK_SEC) return;
  _last_reminder = now;
  on_patch_ready();
}

bool MenuUpdates::eventFilter(QObject* watched, QEvent* event) {
  // The press is consumed here, as a label has no click signal of its own; other buttons and
  // events take the normal path.
  if (event->type() == QEvent::MouseButtonPress && watched->objectName() == "VersionLine" &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    check_by_hand();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void MenuUpdates::check_by_hand() {
  Updater* u = _s.updater;
  if (!u || !u->enabled()) return;
  if (_s.toasts) _s.toasts->show_info(t("ui.update.checking", "Checking for updates…"), 1.5);
  // The answer may arrive after the menu and this object are gone, so the callback goes through a
  // guarded pointer.
  QPointer<MenuUpdates> self(this);
  // A found update raises its own question through the updater's signals.
  u->check([self](const std::string& found) {
    if (!self || !self->_s.toasts) return;
    if (found == "none") self->_s.toasts->show_info(self->t("ui.update.latest", "You have the latest version."), 2.5);
    else if (found == "offline")
      self->_s.toasts->show_warning(self->t("ui.update.offline", "The update server cannot be reached."), 3.0);
  });
}
