// The meta-object of the duel-bot interface lives with the match services.
#include "services/match/duel_bot.h"
