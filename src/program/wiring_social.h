#pragma once
// What the lobby invitations show and join with: the prompt dialog over the
// program's window, toasts, the screens that hold prompts back, and the
// player's name and faction for the lobby.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "services/online/social_manager.h"

class I18nManager;
class NotificationManager;
class ProfileManager;
class SceneManager;

class ProgramInviteUi : public InviteUi {
 public:
  ProgramInviteUi(QWidget* window, SceneManager& scenes, NotificationManager& notifications, const I18nManager* i18n)
      : _window(window), _scenes(scenes), _notifications(notifications), _i18n(i18n) {}
  void ask(const QString& from, std::function<void(Answer)> answer) override;
  void toast(const QString& kind, const QString& text, double seconds) override;
  bool prompts_held() const override;

 private:
  QString text(const char* key, const std::string& name = {}) const;
  QPointer<QWidget> _window;
  SceneManager& _scenes;
  NotificationManager& _notifications;
  const I18nManager* _i18n;
};

class ProgramLobbyJoiner : public LobbyJoiner {
 public:
  // choice_path: the home screen's saved choice, whose faction a joined lobby takes.
  ProgramLobbyJoiner(ProfileManager& profile, std::string choice_path)
      : _profile(profile), _choice_path(std::move(choice_path)) {}
  QString display_name() const override;
  QString faction() const override;

 private:
  ProfileManager& _profile;
  std::string _choice_path;
};
