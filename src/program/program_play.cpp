// The play section of the start window: the play modes, the match set-up
// form with its online search, and the private lobbies, over the program's
// online client, account and toasts.
#include <QPointer>

#include "program/program.h"
#include "screens/lobby/lobby_links.h"
#include "screens/lobby/play_section.h"

void Program::wire_play_section(StartWindow* menu) {
  LobbyLinks links{*_lobby_link, *_play_account, _frames, _random};
  links.i18n = _content.i18n();
  links.factions = _content.factions();
  links.heroes = _content.heroes();
  links.version = &_version;
  links.scenes = &_scenes;
  links.notifications = &_notifications;
  links.assets = &_assets;
  // Live views of lobby matches open once the replay screens exist.
  auto* section = new PlaySection(links, _play_modes, nullptr, menu);
  QPointer<PlaySection> guard(section);
  QObject::connect(menu, &StartWindow::play_requested, section, [guard] {
    if (guard) guard->open();
  });
}
