/*
 * Answers a phone's back, pause and resume events by checking the current state in a fixed order
 * and stopping at the first step that applies. A back press does one thing and leaves its name in
 * last_back_action. Pause and resume are tied by _paused_for_background, so a resume lifts the
 * pause that handle_app_paused made and no other. The targets come through setters and may be
 * unset, so their pointers are tested before use.
 */
#include "screens/settings/mobile_runtime.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "model/data/i18n_manager.h"
#include "services/app/device_screen.h"

MobileRuntime::MobileRuntime(QWidget* root, const I18nManager* i18n, bool mobile_build, QObject* parent)
    : QObject(parent), _root(root), _i18n(i18n), _mobile_build(mobile_build) {
  setObjectName("MobileRuntime");
}

void MobileRuntime::notify_match_active(bool active) {
  set_keep_screen_on(active);
  // With the match over, a pending background pause is forgotten, so a later resume does not touch
  // the pause state of whatever runs next.
  if (!active) {
    _paused_for_background = false;
    dismiss_exit();
  }
}

void MobileRuntime::set_keep_screen_on(bool enabled) {
  keep_on_calls.push_back(enabled);
  // A desktop lets its own power settings decide: it keeps only the record.
  if (is_mobile() && _screen) _screen->keep_screen_on(enabled);
}

std::string MobileRuntime::handle_back_request() {
  const auto done = [this](const char* what) {
    last_back_action = what;
    return last_back_action;
  };
  if (!is_mobile()) return done("none");
  // 1. The card inspection.
  if (_back && _back->preview_visible()) {
    _back->hide_preview();
    return done("preview");
  }
  // 2. An open settings screen.
  if (_back && _back->close_open_settings()) return done("popup");
  // 3. An open dialog: the exit confirmation is dismissed, any other hidden.
  if (_root) {
    // One dialog per press: with two visible, the first one found goes now and the second waits
    // for the next press.
    for (QDialog* d : _root->findChildren<QDialog*>()) {
      if (!d->isVisible()) continue;
      if (d == _exit_dialog) dismiss_exit();
      else d->hide();
      return done("popup");
    }
  }
  // 4. The match's pause menu, which is closed at this point.
  if (_pause && _pause->match_active() && _back && _back->open_pause_menu())
    return done("menu");
  // 5. The exit confirmation.
  ask_exit();
  return done("exit");
}

void MobileRuntime::ask_exit() {
  if (_exit_dialog && _exit_dialog->isVisible()) return;
  dismiss_exit();
  const auto t = [this](const char* key) {
    return QString::fromStdString(_i18n ? _i18n->t(key) : std::string(key));
  };
  auto* box = new QMessageBox(QMessageBox::Question, t("ui.mobile.exit_title"), t("ui.mobile.exit_text"),
                              QMessageBox::NoButton, _root);
  box->setObjectName("MobileExitDialog");
  QPushButton* quit = box->addButton(t("ui.settings.quit"), QMessageBox::AcceptRole);
  box->addButton(t("ui.lobby.cancel"), QMessageBox::RejectRole);
  connect(box, &QMessageBox::finished, this, [this, box, quit] {
    // The clicked button is read before dismiss_exit gives the box up.
    const bool confirmed = box->clickedButton() == quit;
    dismiss_exit();
    if (confirmed && _back) _back->quit();
  });
  _exit_dialog = box;
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void MobileRuntime::dismiss_exit() {
  if (!_exit_dialog) return;
  QMessageBox* box = _exit_dialog;
  // Cleared before the hide, so a nested call stops at the null check; deleteLater keeps the box
  // alive while its own finished signal is still being handled.
  _exit_dialog = nullptr;
  box->hide();
  box->deleteLater();
}

void MobileRuntime::handle_app_paused() {
  if (!is_mobile()) return;
  if (!_pause) return;
  if (_pause->online_live_match()) return;  // a live online match runs on
  if (!_pause->match_active()) return;
  if (_pause->game_paused()) return;  // already paused; the resume leaves it so
  _pause->set_game_paused(true);
  _paused_for_background = true;
}

void MobileRuntime::handle_app_resumed() {
  if (!is_mobile() || !_paused_for_background) return;
  // The flag is dropped even when the pause menu is open; the game then stays paused under that
  // menu.
  _paused_for_background = false;
  if (!_pause || _pause->pause_menu_open()) return;
  _pause->set_game_paused(false);
}

void MobileRuntime::on_match_ended() {
  // A release is sent if the last request was to stay on, so a second call adds no further record.
  if (!keep_on_calls.empty() && keep_on_calls.back()) set_keep_screen_on(false);
  _paused_for_background = false;
  dismiss_exit();
}
