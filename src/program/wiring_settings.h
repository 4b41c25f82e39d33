#pragma once
// The match screen's settings: they stand over the in-match menu (its
// Settings button opens them), leave the match the menu's own way and close
// the program's window. One per settings screen, its child.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "screens/settings/feedback_dialog.h"
#include "screens/settings/settings_menu.h"
#include "screens/settings/settings_menu_host.h"
#include "screens/table/in_match_menu.h"

class Program;
class ServerAPI;

class InMatchSettingsHost : public QObject, public SettingsMenuHost, public MenuSettings {
 public:
  // What the screen does in a campaign battle: whether one runs, its
  // surrender (the battle ends as lost) and leaving it unfought.
  struct CampaignBattle {
    std::function<bool()> running;
    std::function<void()> surrender;
    std::function<void()> leave;
  };
  InMatchSettingsHost(InMatchMenu* menu, QWidget* window, bool web, SettingsMenu* settings,
                      CampaignBattle campaign = {});
  ~InMatchSettingsHost() override;
  SettingsContext context() const override;
  void leave_match() override;
  void leave_battle() override;
  void quit() override;
  // The menu's own panel steps aside while the screen stands over it; the
  // menu shows it again when it closes.
  void open_settings() override;

 private:
  QPointer<InMatchMenu> _menu;
  QPointer<QWidget> _window;
  bool _web;
  QPointer<SettingsMenu> _settings;
  CampaignBattle _campaign;
};

// The version line every settings screen shows: the program's.
class ProgramVersionLine : public VersionLine {
 public:
  explicit ProgramVersionLine(Program& program) : _program(program) {}
  std::string version_line() const override;

 private:
  Program& _program;
};

// The feedback form's account: the game server's signed-in name.
class ProgramFeedbackAccount : public FeedbackAccount {
 public:
  explicit ProgramFeedbackAccount(ServerAPI& server) : _server(server) {}
  std::string account_name() const override;

 private:
  ServerAPI& _server;
};
