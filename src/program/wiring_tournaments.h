#pragma once
// The program's tournaments page: made by the screen switcher as
// "TournamentsUI", starting its matches through the switcher's one entry
// point and its game replays and live views through the program's playback.
// Every road back (after a tournament match, a replay or a live view) goes
// through the switcher's return record, which the next main menu takes to
// open its tournaments section on that tournament.
#include <QObject>
#include <QPointer>
#include <QString>

#include "screens/tournament/tournaments_ui.h"

class Program;
class ProgramReplays;
class SceneManager;

class ProgramTournaments : public QObject, public TournamentLaunch {
  Q_OBJECT
 public:
  ProgramTournaments(SceneManager& scenes, ProgramReplays* replays);

  // Registers "TournamentsUI" with the switcher, over the program's server, online client and catalogues.
  void register_screen(Program& program);

  // The main menu's tournaments section (the menu mounted when another
  // screen is shown), on the tournament or on the list for an empty id.
  TournamentsUI* open(const QString& tournament_id = {});

  // ---- TournamentLaunch
  void start_game(const Dict& config) override;
  bool play_tournament_replay(const std::string& bytes, const std::string& tournament_id) override;
  bool watch_tournament_live(const Dict& started_payload, const Dict& entries) override;

 private:
  SceneManager& _scenes;
  ProgramReplays* _replays;
};
