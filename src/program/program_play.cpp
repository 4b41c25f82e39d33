// The play section of the start window: the play modes, the match set-up
// form with its online search, and the private lobbies, over the program's
// online client, account and toasts.
#include <QPointer>

#include "program/program.h"
#include "program/wiring_replays.h"
#include "services/online/online_client.h"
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
  // The lobby room's spectators watch its match in the replays' live view.
  auto* section = new PlaySection(links, _play_modes, _replays.get(), menu);
  QPointer<PlaySection> guard(section);
  QObject::connect(menu, &StartWindow::play_requested, section, [guard] {
    if (guard) guard->open();
  });
  // Back from a lobby's match (played or watched): the lobby room again.
  if (_online->return_to_lobby_after_match && _online->is_in_lobby()) {
    _online->return_to_lobby_after_match = false;
    _frames.call_at_frame_end(section, [guard] {
      if (guard) guard->open();
    });
  }
}
