#pragma once
// The match screen's settings: they stand over the in-match menu, leave the
// match the menu's own way and close the program's window. One per settings
// screen, its child.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "ui/settings/settings_menu_host.h"

class InMatchMenu;

class InMatchSettingsHost : public QObject, public SettingsMenuHost {
 public:
  InMatchSettingsHost(InMatchMenu* menu, QWidget* window, bool web, QObject* parent);
  SettingsContext context() const override;
  void leave_match() override;
  void quit() override;

 private:
  QPointer<InMatchMenu> _menu;
  QPointer<QWidget> _window;
  bool _web;
};
