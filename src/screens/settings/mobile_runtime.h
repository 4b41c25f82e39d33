#pragma once
// What a phone expects of the game: the back button walks back through what
// is open (the card inspection, a settings screen, a dialog, the match's
// pause menu) and ends with an exit confirmation; a match pauses when the
// application goes to the background and resumes when it comes back; the
// screen stays on while a match runs. Desktop builds only keep the record of
// the keep-awake requests; a phone build hands them to the device.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screens/settings/mobile_hooks.h"

class DeviceScreen;
class I18nManager;
class QWidget;

// The screens and the match as the back button and the background pause
// see them; the program fills every entry.

class MobileRuntime : public QObject {
  Q_OBJECT
 public:
  MobileRuntime(QWidget* root, const I18nManager* i18n, bool mobile_build, QObject* parent = nullptr);

  void set_back_targets(MobileBackTargets* targets) { _back = targets; }
  void set_match_pause(MobileMatchPause* pause) { _pause = pause; }
  // The device's keep-awake switch, which a phone build is handed each request.
  void set_device_screen(DeviceScreen* screen) { _screen = screen; }
  std::optional<bool> mobile_override;
  std::vector<bool> keep_on_calls;
  std::string last_back_action;

  bool is_mobile() const { return mobile_override ? *mobile_override : _mobile_build; }
  void notify_match_active(bool active);
  void set_keep_screen_on(bool enabled);
  std::string handle_back_request();
  void handle_app_paused();
  void handle_app_resumed();
  void on_match_ended();
  bool paused_for_background() const { return _paused_for_background; }
  QMessageBox* exit_dialog() const { return _exit_dialog; }

 private:
  MobileBackTargets* _back = nullptr;
  MobileMatchPause* _pause = nullptr;
  DeviceScreen* _screen = nullptr;
  void ask_exit();
  void dismiss_exit();

  QPointer<QWidget> _root;
  const I18nManager* _i18n = nullptr;
  bool _mobile_build = false;
  bool _paused_for_background = false;
  QPointer<QMessageBox> _exit_dialog;
};
