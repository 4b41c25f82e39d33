/*
 * Reads a JSON file into two filtered lists, frame entries and avatar card ids, and words the
 * unlock hint for a frame entry. Loading must run before the lists hold anything, and the card
 * database must be filled by then, since ids are checked against it. The hint works from the entry
 * alone.
 */
#include "screens/cosmetics/cosmetics_catalog.h"

#include <cmath>

#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "screens/cosmetics/avatar_frame.h"

CosmeticsCatalog::CosmeticsCatalog(const CardDatabase& cards, std::string path)
    : _cards(cards), _path(path.empty() ? Paths::content_path(PATH) : std::move(path)) {}

void CosmeticsCatalog::load() {
  if (_loaded) return;
  FileReadResult file = FileIO::read(_path);
  Dict root;
  if (!file.ok || !parse_dict(file.data, root) || !root.is_object()) {
    if (file.exists) Log::warning("CosmeticsCatalog: cannot read " + _path);
    return;
  }
  // Set only after a good parse, so a failed attempt leaves the lists untouched and a later call
  // reads the file again.
  _loaded = true;
  _frames.clear();
  _cards_ids.clear();
  auto frames = root.find("frames");
  if (frames != root.end() && frames->is_array())
    for (const Dict& entry : *frames) {
      if (!entry.is_object()) continue;
      const std::string id = entry.contains("id") && entry["id"].is_string() ? entry["id"].get<std::string>() : "";
      // The entry is kept whole because lock_hint later reads its unlock keys.
      if (!id.empty() && AvatarFrame::is_known(id)) _frames.push_back(entry);
    }
  auto avatars = root.find("avatars");
  if (avatars != root.end() && avatars->is_object() && avatars->contains("cards") && (*avatars)["cards"].is_array())
    for (const Dict& id : (*avatars)["cards"])
      if (id.is_string() && _cards.get_card(id.get<std::string>())) _cards_ids.push_back(id.get<std::string>());
}

// League outranks badge, and badge outranks level. A key of the wrong type counts as absent and
// falls through.
QString CosmeticsCatalog::lock_hint(const Dict& entry, const I18nManager& i18n) {
  auto text = [&](const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (!text("league").empty())
    return QString::fromStdString(
        i18n.t("ui.appearance.need_league", Dict{{"league", i18n.t("ui.league." + text("league"))}}));
  if (!text("badge").empty()) return QString::fromStdString(i18n.t("ui.appearance.need_badge"));
  auto level = entry.find("account_level");
  if (level != entry.end() && level->is_number()) {
    const double value = level->get<double>();
    // NaN and infinity have no integer form, so they get the general hint; 12.9 shows as 12.
    if (std::isfinite(value))
      return QString::fromStdString(i18n.t("ui.appearance.need_level", Dict{{"level", int64_t(std::floor(value))}}));
  }
  return QString::fromStdString(i18n.t("ui.appearance.need_other"));
}
