/*
 * Plays one seat's part in a hosted fight. decide reads the fight and asks the bot policy for an
 * action, command_for turns that into the seat's command, and play_move sends it to the match
 * model and hands back the outcome. The caller owns the generator, so its state carries over from
 * move to move.
 */
#include "model/bots/fight_seat_player.h"

#include <utility>

#include "model/bots/ai_policy.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"
#include "model/match/match_fight.h"

FightSeatPlayer::FightSeatPlayer(MatchModel& model, int seat, std::string difficulty)
    : _model(model), _seat(seat), _difficulty(std::move(difficulty)) {}

std::optional<Command> FightSeatPlayer::command_for(int seat, const CombatAction& action) {
  switch (action.type) {
    case CombatAction::Type::ATTACK: return Command::fight_attack(seat, action.attacker_uid, action.target.to_dict());
    case CombatAction::Type::HERO_SKILL:
      return Command::fight_skill(seat, dict_str(action.skill_record(), "id", ""), action.target.to_dict());
    case CombatAction::Type::END_TURN: return Command::fight_end_turn(seat);
    case CombatAction::Type::TIMEOUT: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<CombatAction> FightSeatPlayer::decide(DetRng& rng) const {
  const MatchFight* fight = _model.fight_of(_seat);
  if (!fight || fight->over()) return std::nullopt;
  const int side = fight->side_of(_seat);
  // Returning before the policy is asked leaves the generator untouched, so a call out of turn
  // does not shift later decisions.
  if (side < 0 || side != fight->side_to_move()) return std::nullopt;
  // An easy bot keeps to strikes, as on the screen.
  std::vector<SkillHandle> skills;
  if (_difficulty != "easy")
    skills = _model.seat(_seat).actives(CombatRules::PHASE_COMBAT);
  return AIPolicy::choose_combat_action(fight->state, side, _difficulty, rng, skills, AIPolicy::REPLY_CANDIDATES);
}

Outcome FightSeatPlayer::play_move(DetRng& rng) {
  const std::optional<CombatAction> action = decide(rng);
  const std::optional<Command> command = action ? command_for(_seat, *action) : std::nullopt;
  if (!command) {
    Outcome none;
    const MatchFight* fight = _model.fight_of(_seat);
    // Having no fight also gives NOT_YOUR_TURN; FIGHT_REFUSED needs a fight in which this seat's
    // side is the one to move.
    none.error = fight && fight->side_of(_seat) == fight->side_to_move() ? MatchError::FIGHT_REFUSED
                                                                          : MatchError::NOT_YOUR_TURN;
    return none;
  }
  return _model.apply(*command);
}
