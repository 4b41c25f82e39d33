/*
 * Joins the settings screen to the in-match menu it stands over. The host registers itself with
 * the menu on construction and withdraws on destruction; menu, window and settings are held
 * weakly, so an action whose target is gone does nothing.
 */
#include "program/wiring_settings.h"

#include "program/program.h"
#include "services/app/server_api.h"

InMatchSettingsHost::InMatchSettingsHost(InMatchMenu* menu, QWidget* window, bool web, SettingsMenu* settings,
                                         CampaignBattle campaign)
    : QObject(settings), _menu(menu), _window(window), _web(web), _settings(settings), _campaign(std::move(campaign)) {
  if (menu) menu->set_settings(this);
}

InMatchSettingsHost::~InMatchSettingsHost() {
  // Withdraws only while the menu still points here; clearing it regardless would cut off another
  // host registered since.
  if (_menu && _menu->settings() == this) _menu->set_settings(nullptr);
}

// The menu leaves without a question only while watching.
SettingsContext InMatchSettingsHost::context() const {
  const bool campaign = _campaign.running && _campaign.running();
  return SettingsContext{false, _menu && !_menu->confirm_leave, _web, campaign};
}

void InMatchSettingsHost::leave_match() {
  if (!_menu) return;
  // A campaign battle given up ends as lost, through the match's own end and its results.
  if (_campaign.running && _campaign.running() && _campaign.surrender) {
    _menu->close_menu();
    _campaign.surrender();
    return;
  }
  // The match is fetched before the menu closes, so leaving does not depend on what the menu still
  // holds afterwards.
  PauseAndLeave* match = _menu->match();
  _menu->close_menu();
  if (match) match->leave_match();
}

void InMatchSettingsHost::leave_battle() {
  // Without a leave callback the menu stays open.
  if (!_menu || !_campaign.leave) return;
  _menu->close_menu();
  _campaign.leave();
}

void InMatchSettingsHost::open_settings() {
  if (!_settings || !_menu) return;
  _menu->panel()->hide();
  _settings->open_menu();
}

std::string ProgramVersionLine::version_line() const { return _program.version_line(); }

void InMatchSettingsHost::quit() {
  if (_window) _window->close();
}

std::string ProgramFeedbackAccount::account_name() const {
  return _server.has_account() ? _server.account().username.toStdString() : std::string();
}
