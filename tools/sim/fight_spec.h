#pragma once
// The description of one headless fight as read from a fight file:
//   {"seed": 42,
//    "a": {"hero": "<hero id>", "policy": "first",
//          "units": [{"card": "<card id>", "slot": 0, "attack": 3, "health": 4}, ...]},
//    "b": {...}}
// Policies: "first", "random", or a bot difficulty "easy", "normal", "hard".
// Reading checks shape and ranges only; the names are checked against the
// loaded content by check_content, so a bad file is reported before any fight.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class CardDatabase;
class HeroDatabase;

struct FightUnitSpec {
  std::string card;
  int slot = -1;  // -1: the first free slot
  std::optional<int> attack;
  std::optional<int> health;
};

struct FightSideSpec {
  std::string hero;
  std::string policy = "first";
  std::vector<FightUnitSpec> units;
};

class FightSpec {
 public:
  static constexpr const char* POLICY_FIRST = "first";
  static constexpr const char* POLICY_RANDOM = "random";
  // The bot's own difficulties: each move chosen by the bot combat policy.
  static constexpr const char* POLICY_EASY = "easy";
  static constexpr const char* POLICY_NORMAL = "normal";
  static constexpr const char* POLICY_HARD = "hard";
  static constexpr int BOARD_SLOTS = 8;
  // Stat overrides stay far from overflow in the engine's sums and products.
  static constexpr int MAX_STAT = 1000000;

  int64_t seed = 0;
  std::array<FightSideSpec, 2> sides;

  struct Result {
    bool ok = false;
    std::string error;  // names the problem, e.g. "a.units[1].slot: 9 is out of range 0..7"
  };

  static bool is_policy(const std::string& name);
  static bool is_bot_policy(const std::string& name);
  static const char* side_name(int side) { return side == 0 ? "a" : "b"; }

  // Shape, types and ranges; fills this spec.
  Result from_dict(const Dict& data);
  // Reads and parses a file; a missing file or malformed JSON is an error.
  Result load_file(const std::string& path);
  // Every hero and card named exists and every card can stand on a board.
  Result check_content(const HeroDatabase& heroes, const CardDatabase& cards) const;

 private:
  static Result _fail(const std::string& error) { return {false, error}; }
  static Result _read_side(const Dict& data, const std::string& name, FightSideSpec& out);
  static Result _read_unit(const Dict& data, const std::string& where, FightUnitSpec& out);
};
