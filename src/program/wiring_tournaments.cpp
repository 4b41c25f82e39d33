/*
 * Builds the tournaments page on request and carries out what the page asks for. The scene manager
 * calls the registered factory, which hands the page this object as its launcher. Matches then go
 * straight to the scene manager, while replays and live views go to the playback object first.
 */
#include "program/wiring_tournaments.h"

#include <QDateTime>

#include "core/dict.h"
#include "core/paths.h"
#include "program/program.h"
#include "program/wiring_replays.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/shell/scene_manager.h"

ProgramTournaments::ProgramTournaments(SceneManager& scenes, ProgramReplays* replays)
    : _scenes(scenes), _replays(replays) {}

void ProgramTournaments::register_screen(Program& program) {
  I18nManager* i18n = program.content().i18n();
  if (!i18n) return;
  // The factory runs later, whenever the scene manager needs the page, and holds this object and
  // the program by pointer and reference, so both must outlive the registration.
  _scenes.register_screen("TournamentsUI", [this, &program, i18n] {
    ProfileManager* profile = &program.profile();
    TournamentsUI::Links links{program.server(), program.online(), *i18n, program.frames(), program.random()};
    links.launch = this;
    links.factions = program.content().factions();
    links.heroes = program.content().heroes();
    links.display_name = [profile] { return profile->display_name(); };
    // Worked out at each call, so a daylight-saving change is picked up: UTC+2 gives 7200 / 60 =
    // 120.
    links.bias_minutes = [] { return QDateTime::currentDateTime().offsetFromUtc() / 60; };
    links.banner_file = QString::fromStdString(Paths::content_path(TournamentsUI::BANNER_PATH));
    return new TournamentsUI(std::move(links));
  });
}

TournamentsUI* ProgramTournaments::open(const QString& tournament_id) {
  // The page lives in the main menu's tournaments section.
  auto* menu = qobject_cast<MainMenuUI*>(_scenes.current_scene());
  if (!menu) {
    _scenes.open_main_menu();
    menu = qobject_cast<MainMenuUI*>(_scenes.current_scene());
  }
  // Still null if the main menu did not become the current scene.
  if (!menu) return nullptr;
  if (tournament_id.trimmed().isEmpty()) menu->show_panel("tournaments");
  else menu->show_tournament(tournament_id);
  return menu->tournaments_screen();
}

void ProgramTournaments::start_game(const Dict& config) { _scenes.start_game(config); }

bool ProgramTournaments::play_tournament_replay(const std::string& bytes, const std::string& tournament_id) {
  if (!_replays || !_replays->play_bytes(bytes, 0)) return false;
  // Recorded only after playback has started, so a refused replay leaves the earlier return record
  // alone.
  _scenes.set_return_tournament(tournament_id);
  return true;
}

bool ProgramTournaments::watch_tournament_live(const Dict& started_payload, const Dict& entries) {
  if (!_replays || !_replays->start_live(started_payload, entries, 0)) return false;
  _scenes.set_return_tournament(dict_str(dict::get(started_payload, "tournament"), "id", ""));
  return true;
}
