#include "program/wiring_scenes.h"

#include "app/admin_access.h"
#include "app/features.h"
#include "match/game_manager.h"
#include "match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "ui/table/game_board.h"
#include "ui/table/phase_flow_services.h"

void ProgramSceneServices::start_match(const Dict& config) { _match.start_match(config); }

// The admin panel opens only in an editor run of an editor build.
bool ProgramSceneServices::admin_allowed() const { return AdminAccess::allowed(_features); }
