#include "program/wiring_match_board.h"

#include <QPointer>

#include "program/program.h"
#include "program/wiring_campaign.h"
#include "program/wiring_match_screen.h"
#include "program/wiring_online_match.h"
#include "program/wiring_online_royale.h"
#include "program/wiring_settings.h"
#include "screens/settings/mobile_runtime.h"
#include "screens/settings/settings_menu.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_overlays.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/royale_on_screen.h"
#include "screens/theme/touch_helpers.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

ProgramMatchBoard::ProgramMatchBoard(Program& program) : _program(program) {}

ProgramMatchBoard::~ProgramMatchBoard() = default;

GameBoard* ProgramMatchBoard::create() {
  PhaseFlowServices& match = _program.match();
  GameBoard* board = match.create_board();
  // A confirmed surrender ends the duel the way leaving the results does.
  if (board && board->overlays) {
    if (!_leave_match) _leave_match = std::make_unique<LeaveEndsMatch>(match.bus());
    board->overlays->set_leave(_leave_match.get());
    // In the offline royale the round banner names the royale's round and the opponent of the round.
    board->overlays->set_royale_round(_program.royale().round_source());
    // Online the menu asks the server for a pause instead of stopping the game here.
    if (OnlineMatchPauses* pauses = _program.online_pauses()) board->overlays->set_online(pauses);
    wire_settings(board);
  }
  if (board) wire_tap_tooltips(board);
  // The rail lists the online royale's seats while the server runs one.
  if (board) _program.online_royale_board().attach_board(board);
  _program.mobile().notify_match_active(true);
  return board;
}

// The skill slots' and the opponent roster's long presses and taps show their
// text in the tap tooltip; both follow the touch settings.
void ProgramMatchBoard::wire_tap_tooltips(GameBoard* board) {
  ProgramTouch* touch = &_program.touch();
  if (MatchHUD* hud = board->match_hud(); hud && hud->skill_slots()) {
    hud->skill_slots()->set_tap_tooltip(touch);
    hud->skill_slots()->set_touch(touch);
  }
  if (OpponentRosterBar* roster = board->roster()) {
    roster->set_tap_tooltip(touch);
    roster->set_touch(touch);
  }
}

// The in-match menu's Settings opens the settings screen over it, on the same
// layer. Resuming there resumes the match; surrender and leaving a replay go
// the menu's own way out; quit closes the window, which ends the program.
// The layer is built the first time the menu opens, and the screen with it.
void ProgramMatchBoard::wire_settings(GameBoard* board) {
  Program* program = &_program;  // the program outlives its boards; its wiring parts go first
  board->overlays->set_layer_setup([program](QWidget* layer, InMatchMenu* menu) { put_settings_on(*program, layer, menu); });
}

void ProgramMatchBoard::put_settings_on(Program& program, QWidget* layer, InMatchMenu* menu) {
  auto* settings = new SettingsMenu(layer, program.settings_services());
  // On the touch layout the menu's and the settings screen's buttons keep the touch size.
  if (TouchHelpers::is_touch_ui(&program.display())) {
    TouchHelpers::ensure_tree_min_size(settings);
    if (menu) TouchHelpers::ensure_tree_min_size(menu->panel());
  }
  QPointer<InMatchMenu> host(menu);
  // Its Settings button opens this screen over it.
  InMatchSettingsHost::CampaignBattle campaign;
  GameManager* match = program.match().match();
  PlayerState* player = program.match().player();
  campaign.running = [match] { return match->match_config().is_campaign_combat && match->match_active(); };
  campaign.surrender = [match, player] {
    match->stop_match();
    Q_EMIT player->game_over(false);
  };
  ProgramCampaign* story = &program.campaign();
  SceneManager* scenes = &program.scenes();
  campaign.leave = [story, scenes] {
    story->state().abandon_campaign_combat();
    scenes->return_to_main_menu();
  };
  settings->set_host(new InMatchSettingsHost(menu, &program.window(), program.features().has("web"), settings,
                                             std::move(campaign)));
  QObject::connect(settings, &SettingsMenu::closed, menu, [host] {
    if (host) host->close_menu();
  });
  QPointer<SettingsMenu> guard(settings);
  // The menu closed another way (its button, a match end) takes the screen along.
  QObject::connect(menu, &InMatchMenu::closed, settings, [guard] {
    if (guard && guard->is_open()) guard->close_menu();
  });
}
