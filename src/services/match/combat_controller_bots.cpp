// What the bot's turns (CombatBotTurns) read of the driver's fight that is
// not a plain query: the skills the bot may use there.
#include "model/bots/bot_buy_turn_seat.h"
#include "model/combat/combat_rules.h"
#include "services/match/combat_controller.h"

// A hosted fight's skills are the seat's, as the model checks them.
std::vector<SkillHandle> CombatController::bot_fight_skills(int side, const BotBuySeat& bot) const {
  if (hosted_open() && hosted_fight()) return _hosted.skills(hosted_fight(), side);
  return bot.get_unlocked_actives(CombatRules::PHASE_COMBAT);
}
