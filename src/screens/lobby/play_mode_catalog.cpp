/*
 * Turns JSON text into two maps, one for each tab, from section name to an ordered list of modes.
 * load() reads the file and hands its text to load_text(), which fills both maps through
 * read_tab(); modes_of() then answers from them.
 */
#include "screens/lobby/play_mode_catalog.h"

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"

namespace {

std::map<std::string, std::vector<PlayModeEntry>> read_tab(const Dict& tab) {
  std::map<std::string, std::vector<PlayModeEntry>> sections;
  if (!tab.is_object()) return sections;
  for (const auto& [section, list] : tab.items()) {
    if (!list.is_array()) {
      Log::warning("PlayModeCatalog: section " + section + " is not a list");
      continue;
    }
    for (const Dict& e : list) {
      const std::string id = dict_str(e, "id");
      if (id.empty()) {
        Log::warning("PlayModeCatalog: an entry of " + section + " has no id");
        continue;
      }
      // The section appears in the map with its first good entry, so one with bad entries alone is
      // absent and modes_of() gives the empty list for it.
      sections[section].push_back(PlayModeEntry{id, dict_str(e, "img")});
    }
  }
  return sections;
}

}  // namespace

bool PlayModeCatalog::load(const std::string& path) {
  FileReadResult file = FileIO::read(path, 1 << 20);
  if (!file.ok) {
    Log::warning("PlayModeCatalog: cannot read " + path);
    return false;
  }
  return load_text(file.data);
}

bool PlayModeCatalog::load_text(const std::string& text) {
  Dict data;
  if (!parse_dict(text, data) || !data.is_object()) {
    Log::warning("PlayModeCatalog: the play modes are not a JSON object");
    return false;
  }
  // Reached only after the text has parsed, so a failed load leaves the earlier modes in place.
  _single = read_tab(dict::get(data, "single"));
  _online = read_tab(dict::get(data, "online"));
  return true;
}

const std::vector<PlayModeEntry>& PlayModeCatalog::modes_of(bool is_singleplayer, const std::string& section) const {
  // Static, because the function returns a reference that must stay valid after the call.
  static const std::vector<PlayModeEntry> NONE;
  const auto& tab = is_singleplayer ? _single : _online;
  auto it = tab.find(section);
  return it == tab.end() ? NONE : it->second;
}
