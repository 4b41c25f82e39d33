// The meta-object of the duel-bot interface lives with the match services.
#include "match/duel_bot.h"
