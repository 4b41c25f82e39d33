#include "program/wiring_first_run.h"

#include <QWidget>

#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "program/wiring_replays.h"
#include "program/wiring_user_files.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/menu/name_dialog.h"

ProgramFirstRun::ProgramFirstRun(Program& program, bool asks_name) : _program(program), _asks_name(asks_name) {
  NotificationManager& notifications = program.notifications();
  const I18nManager* i18n = program.content().i18n();
  QObject::connect(&program.server(), &ServerAPI::account_replaced, &notifications,
                   [&notifications, i18n](const QString& reason, const QString& previous) {
                     const std::string text = replaced_account_notice(reason.toStdString(), previous.toStdString(), i18n);
                     notifications.show_alert(QString::fromStdString(text), NOTICE_SEC);
                   });
  // A history file damaged while the game ran is kept aside the same way as at start.
  QObject::connect(&program.replays().history(), &LocalHistory::file_kept_aside, &notifications,
                   [&notifications, i18n](const QString& name) {
                     const std::string names = name.toStdString();
                     const std::string fallback = "Damaged files were kept aside as .bad copies: " + names + ".";
                     const std::string text = i18n ? i18n->t("ui.user_files.kept_aside", Dict{{"files", names}}, fallback) : fallback;
                     notifications.show_warning(QString::fromStdString(text), NOTICE_SEC);
                   });
}

void ProgramFirstRun::tell_kept_files() {
  if (_kept_files_told) return;
  QWidget& window = _program.window();
  // The first-run name dialog would cover the notice: it is told once the dialog closes.
  if (auto* layer = window.findChild<QWidget*>("NameLayer", Qt::FindDirectChildrenOnly)) {
    QObject::connect(layer, &QObject::destroyed, &window, [this] { tell_kept_files(); }, Qt::QueuedConnection);
    return;
  }
  if (name_prompt_coming()) return;  // ask_name tells it after the dialog
  _kept_files_told = true;
  const std::string text = kept_files_notice(_program.user_files(), _program.content().i18n());
  if (!text.empty()) _program.notifications().show_warning(QString::fromStdString(text), NOTICE_SEC);
}

void ProgramFirstRun::ask_name() {
  // Only a run with a display that signs in asks, and not a run that opened a replay at its start.
  if (!_asks_name) return;
  QWidget& window = _program.window();
  if (window.findChild<QWidget*>("NameLayer", Qt::FindDirectChildrenOnly)) return;
  _name_prompt_done = true;
  SceneManager& scenes = _program.scenes();
  if (!NameDialog::should_ask(_program.server(), _program.profile(), _program.platform())) {
    if (qobject_cast<MainMenuUI*>(scenes.current_scene())) tell_kept_files();
    return;
  }
  auto* layer = new QWidget(&window);
  layer->setObjectName("NameLayer");
  layer->setGeometry(window.rect());
  auto* dialog = new NameDialog(layer, _program.profile(), _program.server(), *_program.content().i18n());
  QObject::connect(dialog, &NameDialog::closed, layer, &QObject::deleteLater);
  // The layer follows the window; the dialog follows its layer.
  QWidget* stage = &window;
  QObject::connect(&_program.frames(), &FrameClock::ticked, layer, [stage, layer](double) {
    if (layer->size() != stage->size()) layer->setGeometry(stage->rect());
  });
  layer->show();
  layer->raise();
  QObject::connect(layer, &QObject::destroyed, &window, [this, &scenes] {
    if (qobject_cast<MainMenuUI*>(scenes.current_scene())) tell_kept_files();
  }, Qt::QueuedConnection);
}
