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
  // faction: the player's current pick (the start window's last choice).
  ProgramLobbyJoiner(ProfileManager& profile, const std::string& faction) : _profile(profile), _faction(faction) {}
  QString display_name() const override;
  QString faction() const override { return QString::fromStdString(_faction); }

 private:
  ProfileManager& _profile;
  const std::string& _faction;
};
