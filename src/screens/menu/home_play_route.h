#pragma once
// What the home screen's Play does for the chosen mode and the player's
// lobby: a table of the cases, kept apart from the widgets so that each
// case is decided in one place.
#include <string>

// The online royale modes a party of friends can queue for together.
inline const char* const ROYALE_PARTY_MODES[] = {"mp_br_ranked", "mp_br_casual", "mp_br_ranked_big"};

struct PlayContext {
  std::string mode;               // the play block's current play-mode id
  bool in_lobby = false;
  int group_size = 0;             // the lobby's members of role "player"
  bool is_host = false;
  bool lobby_match_running = false;
  bool searching = false;         // the set-up form runs a search already
  int seats = 0;                  // the block's seat choice for the mode, 0 when none
};

enum class PlayAction {
  OpenRoom,     // the lobby room
  OpenEntry,    // the lobby entry form
  WaitForHost,  // "ui.home.party_wait_host"
  QueueParty,   // the party queues together
  RankedSolo,   // "ui.home.ranked_duel_solo"
  Nothing,      // a search runs already
  StartForm,    // the hidden set-up form starts the mode
};

struct PlayRoute {
  PlayAction action = PlayAction::Nothing;
  bool leave_lobby_first = false;
  int party_size = 0;
  bool ranked = false;

  bool operator==(const PlayRoute&) const = default;
};

bool is_online_play_mode(const std::string& mode);
bool is_royale_party_mode(const std::string& mode);
// The seats a party queues with: the block's choice, else 100 for the big room and 8 otherwise.
int party_seats(const std::string& mode, int seats);
PlayRoute route_play(const PlayContext& c);
