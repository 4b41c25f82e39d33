#pragma once
// Drives the program's main menu as a player would: the play block's mode
// and faction, its Play button, and the home controls by navigation id.
#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <string>

#include "program/program.h"
#include "screens/home/home_mode_choice.h"
#include "screens/home/menu_hero.h"
#include "screens/home/menu_poster_tile.h"
#include "screens/home/menu_posters.h"
#include "screens/home/menu_top_bar.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/shell/notification_manager.h"

inline MainMenuUI* main_menu(Program& program) { return qobject_cast<MainMenuUI*>(program.scenes().current_scene()); }

// Puts the play block on that play mode (and faction, when given).
inline void choose_play(MainMenuUI* menu, const std::string& mode, const std::string& faction = "") {
  const int group = HomeModeChoice::group_of(mode);
  if (group < 0) return;
  menu->hero()->set_mode(group, false);
  const std::vector<std::string>& variants = HomeModeChoice::modes()[size_t(group)].variants;
  for (size_t i = 0; i < variants.size(); ++i)
    if (variants[i] == mode) menu->hero()->set_variant(int(i));
  if (!faction.empty()) menu->hero()->set_faction(faction);
}

inline void press_play(MainMenuUI* menu) { QTest::mouseClick(menu->hero()->cta(), Qt::LeftButton); }

// The top-bar button or poster that carries that navigation id.
inline QAbstractButton* nav_button(MainMenuUI* menu, const QString& id) {
  if (auto it = menu->top_bar()->buttons.find(id); it != menu->top_bar()->buttons.end()) return it->second;
  if (auto it = menu->posters()->tiles.find(id); it != menu->posters()->tiles.end())
    return it->second;
  return nullptr;
}

// The texts of the toasts standing now.
inline QStringList standing_toasts(Program& program) {
  QStringList out;
  for (const QPointer<ToastHolder>& t : program.notifications().active_toasts())
    if (t && t->label()) out << t->label()->text();
  return out;
}
