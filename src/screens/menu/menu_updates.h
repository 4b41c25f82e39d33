#pragma once
// The updates as a menu shows them: the patch, full-update and ready
// questions (one of each name at a time, queued behind any question already
// over the menu, the newest first), the download's progress panel in the
// bottom right corner, the warning of a failed update, the pending update
// raised again at each mount, the reminder of a downloaded patch that waits
// for a restart, a check at every mount and one by hand on the version line. It belongs to one menu and
// goes with it; the updater's state outlives it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class Clock;
class ConfirmOverlay;
class FrameClock;
class I18nManager;
class NotificationManager;
class PatchLoader;
class QLabel;
class QProgressBar;
class QWidget;
class Updater;

struct MenuUpdateServices {
  Updater* updater = nullptr;
  PatchLoader* patches = nullptr;
  const I18nManager* i18n = nullptr;
  NotificationManager* toasts = nullptr;
  FrameClock* frames = nullptr;  // its wall clock times the reminder
  bool headless = false;
  bool desktop = true;  // other builds quit rather than restart
  QStringList restart_args;
  // Opens a full update's link (the program: the system's link opener).
  std::function<void(const QString& url)> open_link;
};

class MenuUpdates : public QObject {
  Q_OBJECT
 public:
  static constexpr int DIALOG_WIDTH = 460;
  static constexpr double READY_REASK_SEC = 600.0;
  static constexpr int PANEL_WIDTH = 300;
  static constexpr int PANEL_MARGIN = 16;

  // Lives as long as the menu; the mount's steps run at the end of the frame.
  MenuUpdates(QWidget* menu, MenuUpdateServices services);

  // "%.1f" MiB, never below "0.1".
  static QString mib(qint64 bytes);
  // The progress line's values: done and total in MiB ("?" without a total) and the percent.
  static QString progress_text(const I18nManager* i18n, qint64 received, qint64 total);
  // Whether a full update's link may be offered at all.
  static bool offerable_link(const QString& url);

  // The question of that name over the menu (open or waiting), none when there is none.
  ConfirmOverlay* dialog(const QString& name) const;
  QWidget* progress_panel() const { return _panel; }
  // The application came back to the foreground.
  void on_app_active();
  // A check the player asked for on the version line: its toasts say how it went.
  void check_by_hand();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_patch_available(qint64 size);
  void on_full_update(const QString& url);
  void on_patch_ready();
  void on_progress(qint64 received, qint64 total);
  void on_failed(const QString& reason);
  void mount_steps();
  void raise_dialog(const QString& name, const char* title, const QString& text, const char* ok,
                    std::function<void()> action);
  void present(ConfirmOverlay* dialog);
  void show_next();
  bool question_open() const;
  void drop_panel();
  QString t(const std::string& key, const std::string& fallback) const;

  QWidget* _menu;
  MenuUpdateServices _s;
  std::vector<QPointer<ConfirmOverlay>> _waiting;
  QPointer<QWidget> _panel;
  QLabel* _panel_text = nullptr;
  QProgressBar* _panel_bar = nullptr;
  QPointer<QWidget> _downloading;  // the toast of a download under way
  double _last_reminder = -READY_REASK_SEC;
};
