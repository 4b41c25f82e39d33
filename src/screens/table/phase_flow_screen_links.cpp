/*
 * Lets the board and the opponent rail read the running match without knowing its services. Each
 * adapter registers itself with its widget on construction and is that widget's child, so it is
 * destroyed along with it. The getters compute their answers from the match, the shop, the heroes
 * and the driver on each call, and give a neutral value when the one they need is absent.
 */
#include "screens/table/phase_flow_screen_links.h"

#include <algorithm>

#include "model/data/hero_data.h"
#include "screens/card/card_match_hooks.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_board.h"
#include "services/match/combat_controller.h"
#include "services/match/duel_bot.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/shop_controller.h"

ScreenMatch::ScreenMatch(GameBoard* board, GameManager* match, PhaseFlowBoard* screen, ShopController* shop)
    : QObject(board), _match(match), _screen(screen), _shop(shop) {
  board->set_match(this);
  board->set_story_tavern(this);
}

bool ScreenMatch::is_story_tavern() const { return _match && _match->match_active() && _match->is_story_tavern(); }

bool ScreenMatch::is_story_battle() const { return _match && _match->is_story_battle(); }

int ScreenMatch::story_tavern_round_gold() const {
  // Without objectives the tavern opens only before the first fight.
  if (!is_story_tavern() || _match->match_config().objectives.empty()) return -1;
  // A negative setting is clamped to 0, which keeps -1 free to mean that no round gold applies:
  // round_gold -3 gives 0, and 5 gives 5.
  return std::max(0, _match->match_config().round_gold);
}

// Without a match the screen reads the phase as game over, so callers get a valid phase number in
// that case too.
int ScreenMatch::current_phase() const { return _match ? phase_value(_match->current_phase()) : phase_value(MatchPhase::GAME_OVER); }

void ScreenMatch::register_game_board(GameBoard*) {
  if (_match) _match->register_game_board(_screen);
}

bool ScreenMatch::blood_price_armed() const { return _shop && _shop->blood_price_armed(); }

ScreenRosterMatch::ScreenRosterMatch(OpponentRosterBar* rail, HeroManager* heroes, GameManager* match,
                                     CombatController* driver, const I18nManager* texts)
    : QObject(rail), _heroes(heroes), _match(match), _driver(driver), _texts(texts) {
  rail->set_match(this);
}

Dict ScreenRosterMatch::duel_row() const {
  if (!_heroes || !_heroes->enemy_hero) return Dict();
  const HeroData& hero = *_heroes->enemy_hero;
  const std::string name = hero.hero_name(_texts);
  const DuelBot* bot = _match ? _match->ai_controller() : nullptr;
  // A local bot decides the row's id and supplies tier, level and gold edge. Without one, tier and
  // level stay at 1 and the edge comes from the match, or is 0 if there is none. Health is the
  // manager's current value against the hero's maximum, so 0 of 30 gives is_alive false. The
  // tavern_early key exists only without a bot and with a match, so readers must allow for its
  // absence.
  Dict row{{"id", bot ? "ai_1v1" : "enemy_hero"},
           {"name", name.empty() ? std::string("Opponent") : name},
           {"hp", _heroes->enemy_health()},
           {"max_hp", hero.max_health},
           {"tavern_tier", bot ? bot->tavern_tier() : 1},
           {"hero_level", bot ? bot->hero_level() : 1},
           {"hero_id", hero.id},
           {"is_alive", _heroes->enemy_health() > 0},
           {"is_focus", true},
           {"is_ghost", false},
           {"ghost_label", ""},
           {"pair_finished", false},
           {"gold_edge", bot ? bot->gold_edge() : (_match ? _match->opponent_gold_edge() : 0)}};
  // An opponent on the server: its edge and early tavern as its last buy state summed them up.
  if (!bot && _match) row["tavern_early"] = _match->opponent_tavern_early();
  return row;
}

bool ScreenRosterMatch::own_fight_shown() const { return _driver && _driver->is_combat_active(); }

bool ScreenRosterMatch::combat_phase() const {
  return _match && phase_value(_match->current_phase()) == phase_value(MatchPhase::COMBAT);
}
