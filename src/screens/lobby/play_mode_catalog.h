#pragma once
// The play modes a player can choose, by tab (single player, online) and
// section (ranked, casual), each with the interface picture of its card;
// packaged data (data/play_modes.json), so a mode is added without a build.
#include <map>
#include <string>
#include <vector>

struct PlayModeEntry {
  std::string id;
  std::string img;
  bool operator==(const PlayModeEntry&) const = default;
};

class PlayModeCatalog {
 public:
  static constexpr const char* FILE_PATH = "data/play_modes.json";
  static constexpr const char* SECTION_RANKED = "ranked";
  static constexpr const char* SECTION_CASUAL = "casual";

  // Reads the packaged file; a missing or broken file, and every bad entry, is logged and skipped.
  bool load(const std::string& path);
  bool load_text(const std::string& text);
  const std::vector<PlayModeEntry>& modes_of(bool is_singleplayer, const std::string& section) const;

 private:
  std::map<std::string, std::vector<PlayModeEntry>> _single, _online;
};
