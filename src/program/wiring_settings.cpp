#include "program/wiring_settings.h"

#include <functional>

#include "ui/table/in_match_menu.h"

InMatchSettingsHost::InMatchSettingsHost(InMatchMenu* menu, QWidget* window, bool web, QObject* parent)
    : QObject(parent), _menu(menu), _window(window), _web(web) {}

// The menu leaves without a question only while watching.
SettingsContext InMatchSettingsHost::context() const { return SettingsContext{false, _menu && !_menu->confirm_leave, _web}; }

void InMatchSettingsHost::leave_match() {
  if (!_menu) return;
  std::function<void()> leave = _menu->leave_match;
  _menu->close_menu();
  if (leave) leave();
}

void InMatchSettingsHost::quit() {
  if (_window) _window->close();
}
