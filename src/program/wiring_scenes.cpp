#include "program/wiring_scenes.h"

#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/admin_access.h"
#include "services/app/features.h"
#include "services/app/tutorial_state.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it

void ProgramSceneServices::start_match(const Dict& config) { _match.start_match(config); }

// The admin panel opens only in an editor run of an editor build.
bool ProgramSceneServices::admin_allowed() const { return AdminAccess::allowed(_features); }

Dict ProgramFirstMatch::prepare_first_match(const Dict& config) { return _state.prepare_first_match(config); }
