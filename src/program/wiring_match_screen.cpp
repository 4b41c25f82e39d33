/*
 * Turns what a match asks of the program into calls on its services: sounds, toasts, the results
 * screen, the area banners must leave free, the way out and the faction skin. show_results builds
 * a new screen as a child of the board, gives it its sources, links the answers that come late and
 * shows it last. show_epilogue finds that same screen again by its object name, so it has an
 * effect only once the results are up.
 */
#include "program/wiring_match_screen.h"

#include <QPointer>
#include "services/online/online_client.h"
#include "program/wiring_replays.h"

#include "model/data/faction_database.h"
#include "program/program.h"
#include "program/wiring_results.h"
#include "screens/card/card_hover_tooltip.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_ui.h"  // card_hover_tooltip.h holds a QPointer to it
#include "screens/result/game_over_screen.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/royale_on_screen.h"
#include "services/app/audio_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"
#include "services/app/services.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

void ProgramMatchFeedback::play_sfx(const std::string& key) {
  if (key.empty()) return;
  // A key the assets resolve plays as a stream. Otherwise a key with a dot in it goes to the audio
  // service as text, and one without a dot is dropped silently.
  if (auto stream = _assets.get_audio(key)) _audio.play_sfx(stream);
  else if (key.find('.') != std::string::npos) _audio.play_sfx(key);
}

void ProgramMatchFeedback::play_music(const std::string& key) {
  // An empty key skips the lookup and hands the audio service a null stream.
  _audio.play_music(key.empty() ? nullptr : _assets.get_audio(key));
}

void ProgramMatchFeedback::show_info(const QString& text, double seconds) { _notifications.show_info(text, seconds); }

void ProgramMatchFeedback::show_warning(const QString& text, double seconds) {
  _notifications.show_warning(text, seconds);
}

void ProgramMatchFeedback::show_alert(const QString& text, double seconds) {
  _notifications.show_alert(text, seconds);
}

bool ProgramResults::show_epilogue(const QString& lines) {
  GameBoard* board = _program.match().board();
  auto* screen = board ? board->findChild<GameOverScreen*>(GameOverScreen::NODE_NAME) : nullptr;
  // False tells the caller that no results screen is there to take the lines.
  if (!screen) return false;
  screen->set_epilogue(lines);
  return true;
}

void ProgramResults::show_results(GameBoard* board, bool victory) {
  if (!board) return;
  Program& program = _program;
  // The card preview and the tooltip are closed before the results are built, so neither is left
  // standing over them.
  CardPreviewPopup::close_now(&program.window());
  program.tooltip().hide_tooltip();
  // The last fight's banners (its phase, who strikes first) end with the match, not over the results.
  program.notifications().clear_all_toasts();
  auto* screen = new GameOverScreen(board, &program.frames());
  auto* results = new ScreenResults(program.match(), program.royale(), board,
                                    ScreenResults::Account{&program.server(), &program.ranked(), &program.assets()}, screen);
  // A match the local history recorded shows the board its last fight began
  // with; the history's board of an earlier match is not this one's.
  const GameManager* gm = program.match().match();
  const MatchConfig& config = gm->match_config();
  // Story battles, tutorials, replays and watched matches leave recorded_board unset.
  if (!config.story_battle && !config.tutorial && !config.replay && !program.online().is_watch_only()) {
    LocalHistory* history = &program.replays().history();
    // The board is looked up when the results ask for it, not now. The guarded pointer turns null
    // if the match manager goes first, and the answer is then an empty list.
    QPointer<const GameManager> match(gm);
    results->recorded_board = [history, match] {
      return match ? history->final_board_of(match->history_key()) : std::vector<Dict>{};
    };
  }
  results->catalogue = program.content().cards();
  results->online_royale = &program.online_royale_board();
  // One ScreenResults object fills all three roles, so the match, royale and account figures come
  // from the same source.
  screen->set_results(results);
  screen->set_royale(results);
  screen->set_account(results);
  // Answers that come after the screen: the account's progress and a new rating.
  QObject::connect(&program.server(), &ServerAPI::account_progress_received, screen,
                   [screen](const Dict& progress) { screen->on_account_progress(progress); });
  // The screen is the context of these connections: Qt drops them when it is destroyed, so the
  // captured pointer is not used after that.
  if (GameManager* match = program.match().match())
    QObject::connect(match, &GameManager::rating_changes_received, screen,
                     [screen](const std::vector<Dict>& changes) { screen->on_rating_changes(changes); });
  QObject::connect(&program.ranked(), &RankedManager::elo_updated, screen,
                   [screen](int elo) { screen->on_elo_updated(elo); });
  screen->set_exits(program.result_exits());
  screen->set_problem_reports(program.result_exits());
  screen->show_screen(victory);
}

bool ProgramBanners::match_active() const { return _match.match() && _match.match()->match_active(); }

// Adds up the visible popups' rectangles in the toast layer's own coordinates, by way of global
// ones. With the layer's corner at global (100, 50), a popup at global (300, 200) covers from
// (200, 150). Without a visible board the region is empty.
QRegion ProgramBanners::banner_cover() const {
  QRegion cover;
  GameBoard* board = _match.board();
  if (!board || !board->isVisible()) return cover;
  for (QWidget* w : {board->settings_menu.data(), board->hero_draft_popup.data(), board->skill_tree_ui.data(),
                     board->skill_pick_popup.data(), board->mutation_draft_ui.data()})
    if (w && w->isVisible()) cover += QRect(_layer.mapFromGlobal(w->mapToGlobal(QPoint())), w->size());
  return cover;
}

void LeaveEndsMatch::leave_match() {
  // Only the signal is sent here; the resets are done by its listeners, such as the online royale,
  // which clears itself on it.
  if (_bus) Q_EMIT _bus->match_ended();
}

ProgramMatchFaction::ProgramMatchFaction(PhaseFlowServices& match, Services& content, ThemeManager& theme)
    : _match(match), _content(content), _theme(theme) {
  // The theme manager is told of this object until the destructor withdraws it, so the theme
  // manager must outlive it.
  _theme.set_match_faction_source(this);
}

ProgramMatchFaction::~ProgramMatchFaction() { _theme.set_match_faction_source(nullptr); }

std::string ProgramMatchFaction::local_faction() const {
  GameManager* gm = _match.match();
  PlayerState* player = _match.player();
  // An empty string means that no match runs or there is no player yet.
  if (!gm || !gm->match_active() || !player) return std::string();
  FactionDatabase* factions = _content.factions();
  // Without the faction database the player's faction is returned as it is spelled.
  return factions ? factions->resolve_id(player->faction()) : player->faction();
}
