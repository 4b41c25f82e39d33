// The tournaments page: its links to the program's services, made once, the
// page registered with the switcher, and the way back to it.
#include <QDateTime>

#include "core/paths.h"
#include "program/program.h"
#include "program/wiring_tournaments.h"
#include "screens/shell/scene_manager.h"
#include "screens/tournament/tournaments_ui.h"
#include "services/app/profile_manager.h"
#include "services/app/server_api.h"
#include "services/online/online_client.h"

// Without texts, server or online client nothing is registered and _tournaments stays null, which
// open_tournaments answers with a null page. The factory runs when the switcher builds the page,
// so it reads the program's services at that moment and not at wiring time.
void Program::wire_tournaments() {
  I18nManager* i18n = _content.i18n();
  if (!i18n || !_server || !_online) return;
  _tournaments = std::make_unique<ProgramTournaments>(_scenes, _replays.get());
  _scenes.register_screen("TournamentsUI", [this, i18n] {
    ProfileManager* profile = _profile.get();
    TournamentsUI::Links links{*_server, *_online, *i18n, _frames, _random};
    links.launch = _tournaments.get();
    links.factions = _content.factions();
    links.heroes = _content.heroes();
    links.display_name = [profile] { return profile ? profile->display_name() : QString(); };
    // Qt gives the offset in seconds, east of UTC positive: 7200 becomes 120 minutes, -12600
    // becomes -210. It is read on each call, so a clock change while the page is open is followed.
    links.bias_minutes = [] { return QDateTime::currentDateTime().offsetFromUtc() / 60; };
    links.banner_file = QString::fromStdString(Paths::content_path(TournamentsUI::BANNER_PATH));
    return new TournamentsUI(std::move(links));
  });
}

TournamentsUI* Program::open_tournaments(const QString& tournament_id) {
  return _tournaments ? _tournaments->open(tournament_id) : nullptr;
}
