#include "program/wiring_match_screen.h"

#include "app/audio_manager.h"
#include "app/ui_asset_manager.h"
#include "match/event_bus.h"
#include "match/game_manager.h"
#include "match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "program/program.h"
#include "ui/card/card_hover_tooltip.h"
#include "ui/card/card_preview_popup.h"
#include "ui/card/card_ui.h"
#include "ui/result/game_over_screen.h"
#include "ui/settings/feedback_dialog.h"
#include "ui/shell/notification_manager.h"
#include "ui/table/card_drop_zone.h"
#include "ui/table/game_board.h"
#include "ui/table/phase_flow_services.h"
#include "ui/table/royale_on_screen.h"

void ProgramMatchFeedback::play_sfx(const std::string& key) {
  if (key.empty()) return;
  if (auto stream = _assets.get_audio(key)) _audio.play_sfx(stream);
  else if (key.find('.') != std::string::npos) _audio.play_sfx(key);
}

void ProgramMatchFeedback::play_music(const std::string& key) {
  _audio.play_music(key.empty() ? nullptr : _assets.get_audio(key));
}

void ProgramMatchFeedback::show_info(const QString& text, double seconds) { _notifications.show_info(text, seconds); }

void ProgramMatchFeedback::show_warning(const QString& text, double seconds) {
  _notifications.show_warning(text, seconds);
}

void ProgramMatchFeedback::show_alert(const QString& text, double seconds) {
  _notifications.show_alert(text, seconds);
}

void ProgramResults::show_results(GameBoard* board, bool victory) {
  if (!board) return;
  Program* program = &_program;
  PhaseFlowServices& match = program->match();
  SceneManager& scenes = program->scenes();
  RoyaleOnScreen& royale = program->royale();
  CardPreviewPopup::close_now(&program->window());
  program->tooltip().hide_tooltip();
  // The last fight's banners (its phase, who strikes first) end with the match, not over the results.
  program->notifications().clear_all_toasts();
  auto* screen = new GameOverScreen(board, &program->frames());
  GameOverLinks& links = screen->links;
  links.stats = [&match]() -> MatchStats* { return match.match() ? match.match()->match_stats() : nullptr; };
  links.match_config = [&match] { return match.match() ? match.match()->match_config.to_dict() : Dict::object(); };
  links.match_round = [&match] { return match.match() ? match.match()->match_round : 0; };
  links.royale_place = [&royale](bool) { return royale.player_place(); };
  links.can_watch_remaining = [&royale] { return royale.can_watch_remaining(); };
  links.watch_remaining = [&royale](std::function<void()> back) { royale.watch_remaining(std::move(back)); };
  links.rating_changes = [&match] { return match.match() ? match.match()->last_rating_changes : std::vector<Dict>{}; };
  QPointer<GameBoard> on(board);
  links.final_board = [on] {
    std::vector<Dict> cards;
    if (!on || !on->player_zone) return cards;
    for (CardUI* c : on->player_zone->get_placed_cards()) {
      if (!c->card_data) continue;
      cards.push_back(Dict{{"card_id", c->card_data->id}, {"attack", c->attack}, {"health", c->health},
                           {"stack_count", c->stack_count}});
    }
    return cards;
  };
  QPointer<EventBus> bus(match.bus());
  links.back_to_menu = [bus] {
    if (bus) Q_EMIT bus->match_ended();
  };
  links.start_match = [&scenes](const Dict& config) { scenes.start_game(config); };
  // "Report a problem" opens the feedback form over the results.
  links.open_feedback = [program, screen](const std::string& context) {
    FeedbackDialog::open(screen, program->feedback_services(), context);
  };
  screen->show_screen(victory);
}

void LeaveEndsMatch::leave_match() {
  if (_bus) Q_EMIT _bus->match_ended();
}
