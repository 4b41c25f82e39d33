/*
 * Answers questions about a play mode from its id alone, by prefix for the wide families and by
 * explicit lists for the rest. The functions keep no state beyond constant tables, so they can be
 * called in any order.
 */
#include "screens/lobby/play_modes.h"

#include <algorithm>
#include <map>

namespace play_modes {
namespace {

// rfind from position 0 can match only at the start, so the rest of the string is not searched.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool one_of(const std::string& id, std::initializer_list<const char*> ids) {
  return std::any_of(ids.begin(), ids.end(), [&id](const char* x) { return id == x; });
}

}  // namespace

std::string engine_mode(const std::string& id) {
  static const std::map<std::string, std::string> MODE_ENGINE_MAP = {
      {SP_1V1, "1v1"},          {SP_BR, "battle_royale"},          {SR_1V1, "online_1v1"},
      {SR_BR, "online_royale"}, {MP_LLM, "online_1v1"},            {MP_RANKED, "online_1v1"},
      {MP_CASUAL, "online_1v1"}, {MP_BR_RANKED, "online_royale"},  {MP_BR_RANKED_BIG, "online_royale"},
      {MP_BR_CASUAL, "online_royale"},
  };
  auto it = MODE_ENGINE_MAP.find(id);
  // MP_LOBBY is not in the table either, so it yields "1v1" although is_online() is true for it by
  // its prefix.
  return it == MODE_ENGINE_MAP.end() ? "1v1" : it->second;
}

bool is_solo_server(const std::string& id) { return starts_with(id, "sr_"); }
bool is_online(const std::string& id) { return starts_with(id, "mp_") || is_solo_server(id); }
bool is_battle_royale(const std::string& id) { return id == SP_BR; }
bool is_online_royale(const std::string& id) { return one_of(id, {MP_BR_RANKED, MP_BR_RANKED_BIG, MP_BR_CASUAL, SR_BR}); }
bool is_llm(const std::string& id) { return id == MP_LLM; }
bool is_ranked(const std::string& id) {
  return one_of(id, {MP_RANKED, MP_BR_RANKED, MP_BR_RANKED_BIG, MP_LLM}) || is_solo_server(id);
}
bool has_invite_button(const std::string& id) { return one_of(id, {MP_BR_RANKED, MP_BR_RANKED_BIG, MP_BR_CASUAL, MP_CASUAL}); }

const std::vector<int>& online_size_presets(const std::string& id) {
  // Static lists, so the returned references stay valid.
  static const std::vector<int> FULL = {4, 8, 10, 20, 50, 100};
  static const std::vector<int> BIG = {10, 20, 50, 100};
  static const std::vector<int> NONE;
  if (id == MP_BR_CASUAL || id == SR_BR) return FULL;
  if (id == MP_BR_RANKED_BIG) return BIG;
  return NONE;
}

// Each default is one of the offered counts: 20 is in BIG and 8 is in FULL.
int online_size_default(const std::string& id) { return id == MP_BR_RANKED_BIG ? 20 : ONLINE_SIZE_FALLBACK; }

}  // namespace play_modes
