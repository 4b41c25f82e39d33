#pragma once
// The play-mode vocabulary: every way of starting a match from the home menu
// has one id, an engine mode the match flow and the online client
// understand, and the seat choices the set-up form offers for it.
#include <string>
#include <vector>

namespace play_modes {

inline constexpr const char* SP_1V1 = "sp_1v1";
inline constexpr const char* SP_BR = "sp_br";
inline constexpr const char* SR_1V1 = "sr_1v1";
inline constexpr const char* SR_BR = "sr_br";
inline constexpr const char* MP_LLM = "mp_llm";
inline constexpr const char* MP_RANKED = "mp_ranked";
inline constexpr const char* MP_CASUAL = "mp_casual";
inline constexpr const char* MP_BR_RANKED = "mp_br_ranked";
inline constexpr const char* MP_BR_RANKED_BIG = "mp_br_ranked_big";
inline constexpr const char* MP_BR_CASUAL = "mp_br_casual";
inline constexpr const char* MP_LOBBY = "mp_lobby";

inline constexpr int DEFAULT_BR_PLAYERS = 10;
inline constexpr int ONLINE_SIZE_FALLBACK = 8;
inline const std::vector<int> PLAYER_COUNT_PRESETS = {4, 8, 10, 20, 50, 100};

// "1v1" for an id the table does not hold.
std::string engine_mode(const std::string& id);
bool is_online(const std::string& id);
bool is_solo_server(const std::string& id);
bool is_battle_royale(const std::string& id);  // the offline royale only
bool is_online_royale(const std::string& id);
bool is_llm(const std::string& id);
bool is_ranked(const std::string& id);
bool has_invite_button(const std::string& id);
// The online seat counts offered for a mode (empty: no seat choice) and the preselected one.
const std::vector<int>& online_size_presets(const std::string& id);
int online_size_default(const std::string& id);

}  // namespace play_modes
