/*
 * Answers the results screen by asking the match, the royale and the account services anew at each
 * call; no result is cached here, so an answer can change between two calls. An absent match or
 * account service gives an empty value, 0 or null instead of a failure. For the royale, the online
 * one is asked first and the local one answers when it has nothing to offer. The buttons' side
 * forwards to the event bus, the scene switcher and the feedback form.
 */
#include "program/wiring_results.h"

#include "model/data/card_database.h"
#include "program/wiring_online_royale.h"
#include "program/wiring_replays.h"

#include "core/dict.h"
#include "program/program.h"
#include "screens/card/card_ui.h"
#include "screens/settings/feedback_dialog.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/royale_on_screen.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"
#include "services/app/ui_asset_manager.h"

ScreenResults::ScreenResults(PhaseFlowServices& match, RoyaleOnScreen& royale, GameBoard* board, Account account,
                             QObject* parent)
    : QObject(parent), _match(match), _royale(royale), _board(board), _account(account) {}

Dict ScreenResults::account_progress() const {
  return _account.server ? _account.server->last_account_progress() : Dict::object();
}

Dict ScreenResults::league_of(int rating) const {
  return _account.ranked ? _account.ranked->get_league_data(rating) : Dict::object();
}

QImage ScreenResults::icon(const std::string& asset_key, int px) const {
  if (!_account.assets || asset_key.empty()) return QImage();
  const UIAssetManager::Texture t = _account.assets->get_crisp_texture(asset_key, px);
  return t ? *t : QImage();
}

MatchStats* ScreenResults::stats() const { return _match.match() ? _match.match()->match_stats() : nullptr; }

Dict ScreenResults::match_config() const {
  return _match.match() ? _match.match()->match_config().to_dict() : Dict::object();
}

int ScreenResults::match_round() const { return _match.match() ? _match.match()->match_round() : 0; }

// The list comes from one source, never a mix: three recorded units of which one is unknown give
// two cards, and the live board is not consulted.
std::vector<Dict> ScreenResults::final_board() const {
  std::vector<Dict> cards;
  for (const Dict& unit : recorded_board ? recorded_board() : std::vector<Dict>{}) {
    // A card the catalogue no longer has is left out; a unit recorded at 0 health shows 1.
    const std::string id = dict_str(unit, "card_id", "");
    // With no catalogue set, every recorded unit is skipped and the live board is used instead.
    CardPtr card = catalogue ? catalogue->get_card(id) : nullptr;
    if (!card) continue;
    // A value missing from the record falls back to the card's base: attack 4 and no health on a
    // card with base health 3 gives 4/3 with a stack of 1.
    cards.push_back(Dict{{"card_id", id},
                         {"attack", dict_int(unit, "attack", card->base_attack)},
                         {"health", std::max(1, dict_int(unit, "health", card->base_health))},
                         {"stack_count", dict_int(unit, "stack_count", 1)}});
  }
  if (!cards.empty()) return cards;
  // The board pointer turns null once the board is destroyed; the list then stays empty.
  if (!_board || !_board->player_zone) return cards;
  for (CardUI* c : _board->player_zone->get_placed_cards()) {
    if (!c->card_data) continue;
    cards.push_back(Dict{{"card_id", c->card_data->id}, {"attack", c->attack}, {"health", std::max(1, c->health)},
                         {"stack_count", c->stack_count}});
  }
  return cards;
}

std::vector<Dict> ScreenResults::rating_changes() const {
  return _match.match() ? _match.match()->last_rating_changes() : std::vector<Dict>{};
}

Dict ScreenResults::story_report() const {
  const GameManager* match = _match.match();
  return match && match->story_report() ? match->story_report()->to_dict() : Dict::object();
}

// A first number of 0 means the online royale has no place yet: a pair starting with 0 falls
// through to the local royale, one starting with 3 is returned whole. The victory flag plays no
// part.
std::pair<int, int> ScreenResults::royale_place(bool) const {
  if (online_royale && online_royale->player_place().first > 0) return online_royale->player_place();
  return _royale.player_place();
}

std::string ScreenResults::playout_line() const { return _royale.results_line(); }

bool ScreenResults::can_watch_remaining() const {
  if (online_royale && online_royale->can_watch_remaining()) return true;
  return _royale.can_watch_remaining();
}

// The source is picked by the same test as in can_watch_remaining, so the button and its action
// agree on which royale plays on. Keep the two in step.
void ScreenResults::watch_remaining(std::function<void()> back) {
  if (online_royale && online_royale->can_watch_remaining()) return online_royale->watch_remaining(std::move(back));
  _royale.watch_remaining(std::move(back));
}

ProgramResultExits::ProgramResultExits(Program& program, EventBus* bus, SceneManager& scenes)
    : _program(program), _bus(bus), _scenes(scenes) {}

ProgramResultExits::~ProgramResultExits() = default;

void ProgramResultExits::back_to_menu() {
  // The bus is held weakly, so with the bus gone the call does nothing.
  if (_bus) Q_EMIT _bus->match_ended();
}

void ProgramResultExits::start_match(const Dict& config) { _scenes.start_game(config); }

void ProgramResultExits::open_feedback(QWidget* over, const std::string& context) {
  // The match just played goes with the report (the form offers to leave it out).
  const std::string replay = _program.replays().history().current_bytes();
  // The explicit size keeps zero bytes inside the replay, which a plain C string would cut at the
  // first one.
  FeedbackDialog::open(over, _program.feedback_services(), context,
                       QByteArray(replay.data(), static_cast<qsizetype>(replay.size())));
}
