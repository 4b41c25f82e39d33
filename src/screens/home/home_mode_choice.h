#pragma once
// What the player last chose to play on the home screen, kept across runs in
// user data home_mode.cfg: the mode group, the variant of each group, the
// faction and the seat count of each royale mode. Read once when made (never
// written by reading) and rewritten whole after each choice, so keys of an
// older layout disappear with the first save.
#include <map>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

struct HomeGroup {
  std::string id;
  std::vector<std::string> variants;  // play-mode ids, in chip order
};

// The seat choices of a royale play mode.
struct SeatMode {
  std::vector<int> presets;
  int fallback = 0;
};

class HomeModeChoice {
 public:
  static constexpr const char* FILE_NAME = "home_mode.cfg";
  static constexpr const char* SECTION = "home";
  static constexpr const char* DEFAULT_MODE = "mp_ranked";
  // The offline royale's player counts, and the sizes of online royale rooms.
  static inline const std::vector<int> PLAYER_COUNT_PRESETS = {4, 8, 10, 20, 50, 100};
  static constexpr int DEFAULT_BR_PLAYERS = 10;
  static inline const std::vector<int> BIG_ROOM_PRESETS = {10, 20, 50, 100};

  static const std::vector<HomeGroup>& modes();
  // The four groups of the earlier layout, read only to migrate an old file.
  static const std::vector<std::vector<std::string>>& old_modes();
  static std::string rating_kind(const std::string& mode_id);
  // Null for a mode without a seat choice.
  static const SeatMode* seat_mode(const std::string& mode_id);
  static int group_of(const std::string& mode_id);  // -1 when no group has it

  // default_mode: the play mode a player without a file starts on.
  HomeModeChoice(std::string path, std::string default_faction, const std::string& default_mode = DEFAULT_MODE);

  int mode_index() const { return _mode; }
  void set_mode_index(int index);
  const HomeGroup& group() const { return modes()[size_t(_mode)]; }
  int variant_index(int group) const;
  int variant_index() const { return variant_index(_mode); }
  void set_variant(int index);  // of the current group, clamped
  std::string current_mode_id() const;
  std::string chosen_mode(int group) const;

  const std::string& faction_id() const { return _faction; }
  void set_faction(const std::string& id) { _faction = id.empty() ? _default_faction : id; }
  int seats_for(const std::string& mode_id) const;
  bool set_seats(const std::string& mode_id, int seats);  // false when not a seat mode or seats <= 0
  const std::map<std::string, int>& seats() const { return _seats; }

  // Writes the whole file: group, choices, faction and seats, nothing else.
  bool save(int* error = nullptr) const;
  const std::string& path() const { return _path; }

 private:
  void load(const std::string& default_mode);

  std::string _path;
  std::string _default_faction;
  int _mode = 0;
  std::map<int, int> _variant_of;
  std::map<std::string, int> _seats;
  std::string _faction;
};
