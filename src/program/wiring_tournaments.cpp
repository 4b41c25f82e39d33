#include "program/wiring_tournaments.h"

#include <QTimer>

#include "core/dict.h"
#include "program/wiring_replays.h"
#include "screens/shell/scene_manager.h"

ProgramTournaments::ProgramTournaments(SceneManager& scenes, ProgramReplays* replays)
    : _scenes(scenes), _replays(replays) {}

TournamentsUI* ProgramTournaments::open(const QString& tournament_id) {
  auto* page = qobject_cast<TournamentsUI*>(_scenes.open_tournaments());
  if (page && !tournament_id.isEmpty()) page->open_tournament(tournament_id);
  return page;
}

void ProgramTournaments::home_shown() {
  const std::string id = _scenes.take_return_tournament();
  if (id.empty()) return;
  // After the mount that announced the menu has finished.
  QPointer<ProgramTournaments> self(this);
  QTimer::singleShot(0, this, [self, id] {
    if (self) self->open(QString::fromStdString(id));
  });
}

void ProgramTournaments::start_game(const Dict& config) { _scenes.start_game(config); }

bool ProgramTournaments::play_tournament_replay(const std::string& bytes, const std::string& tournament_id) {
  if (!_replays || !_replays->play_bytes(bytes, 0)) return false;
  _scenes.set_return_tournament(tournament_id);
  return true;
}

bool ProgramTournaments::watch_tournament_live(const Dict& started_payload, const Dict& entries) {
  if (!_replays || !_replays->start_live(started_payload, entries, 0)) return false;
  _scenes.set_return_tournament(dict_str(dict::get(started_payload, "tournament"), "id", ""));
  return true;
}
