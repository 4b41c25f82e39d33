#include "ui_asset_check.h"

#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/faction_database.h"
#include "model/data/status_catalog.h"

namespace {

const char* const TABLE_FILE = "data/ui_assets.json";
const char* const PREFIX = "data/ui_assets.json: error: UiAssets: ";

// What the screens ask of the asset service at 1920 x 1080. A crisp icon is
// made at up to four times its display size and never enlarged, so a
// smaller file draws soft.
constexpr int CRISP = 4;
constexpr int SCREEN_W = 1920, SCREEN_H = 1080;
// The widest board card (the slot's design width at its largest scale) and
// the shield's share of it; the shield shows the asset's top half.
constexpr int SHIELD_W = (180 * 42 + 99) / 100;
// Emblems: the hero draft's 40 px (the tavern header asks 36, the hero HUD 30).
constexpr int EMBLEM_PX = 40;

bool is_sound_key(const std::string& key) { return text::starts_with(key, "bgm_") || text::starts_with(key, "sfx_"); }

uint32_t le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// Why a WAV file would not play: "" when its header holds PCM format and data.
std::string wav_fault(const std::string& bytes) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return "is not a RIFF WAVE file";
  bool format = false, data = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = le32(bytes, at + 4);
    if (id == "fmt ") {
      if (size < 16 || at + 8 + 16 > bytes.size()) return "has a short format chunk";
      const int tag = uint8_t(bytes[at + 8]) | uint8_t(bytes[at + 9]) << 8;
      const int channels = uint8_t(bytes[at + 10]) | uint8_t(bytes[at + 11]) << 8;
      const int bits = uint8_t(bytes[at + 22]) | uint8_t(bytes[at + 23]) << 8;
      if (tag != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16)) return "is not 8 or 16 bit PCM";
      format = true;
    } else if (id == "data") {
      if (size == 0 || at + 8 + size > bytes.size()) return "has an empty or cut data chunk";
      data = true;
    }
    at += 8 + size + (size & 1);
  }
  if (!format) return "has no format chunk";
  if (!data) return "has no data chunk";
  return "";
}

}  // namespace

// A mode card fits its picture into 160 px.
constexpr int MODE_PICTURE_PX = 160;

std::vector<UiAssetCheck::Use> UiAssetCheck::read_keys(const std::vector<std::string>& selectable_factions) {
  std::vector<Use> uses = {
      // Match screen: backgrounds fill the window, HUD and header icons are crisp.
      {"bg_tavern", SCREEN_W, SCREEN_H},
      {"bg_combat", SCREEN_W, SCREEN_H},
      {"icon_gold", 45 * CRISP, 45 * CRISP},
      {"icon_sp", 30 * CRISP, 30 * CRISP},
      {"icon_tavern_general", 36 * CRISP, 36 * CRISP},
      // Card face: the defender's shield (its top half, half as high as wide).
      {"defender_shield", SHIELD_W, SHIELD_W},
  };
  for (const char* element : {"fire", "air", "earth", "water", "lightning", "ice", "light", "void"})
    uses.push_back({std::string("element_") + element, 48 * CRISP, 48 * CRISP});
  for (const std::string& badge : StatusCatalog::ORDER) uses.push_back({StatusCatalog::asset_key(badge), 64, 64});
  for (const std::string& faction : selectable_factions)
    uses.push_back({"faction_" + faction, EMBLEM_PX * CRISP, EMBLEM_PX * CRISP});
  // Sounds: the phase cues and music, results, the interface and the shop.
  for (const char* sound : {"sfx_phase_buy", "sfx_phase_combat", "sfx_ui_hover", "sfx_ui_click", "sfx_buy_card",
                            "sfx_upgrade_tavern", "sfx_error", "sfx_victory", "sfx_defeat", "bgm_tavern", "bgm_combat"})
    uses.push_back({sound, 0, 0});
  return uses;
}

std::vector<std::string> UiAssetCheck::errors(const std::string& root) {
  std::vector<std::string> out;
  FileReadResult file = FileIO::read(Paths::join(root, TABLE_FILE));
  if (!file.exists) return {std::string(PREFIX) + "the table is missing; the game would start with every key empty"};
  Dict table;
  if (!file.ok || !parse_dict(file.data, table) || !table.is_object())
    return {std::string(PREFIX) + "the table is not a readable JSON object"};

  std::vector<std::string> selectable;
  {
    LogCapture quiet;  // the factions file has its own report
    FactionDatabase factions;
    factions.load_from_json(Paths::join(root, "data/factions.json"));
    for (const Dict& f : factions.get_selectable_factions()) selectable.push_back(text::lower(text::trim(dict_str(f, "id"))));
  }
  std::vector<Use> uses = read_keys(selectable);
  // The play-mode cards draw the picture each catalogued mode names.
  {
    FileReadResult modes = FileIO::read(Paths::join(root, "data/play_modes.json"));
    Dict catalog;
    if (modes.ok && parse_dict(modes.data, catalog) && catalog.is_object())
      for (const auto& [tab, sections] : catalog.items())
        if (sections.is_object())
          for (const auto& [section, entries] : sections.items())
            if (entries.is_array())
              for (const Dict& e : entries) {
                const std::string img = text::trim(dict_str(e, "img"));
                if (!img.empty()) uses.push_back({img, MODE_PICTURE_PX, MODE_PICTURE_PX});
              }
  }
  auto use_of = [&uses](const std::string& key) -> std::optional<Use> {
    for (const Use& u : uses)
      if (u.key == key) return u;
    // Every background fills the window, read by a screen here or not.
    if (text::starts_with(key, "bg_")) return Use{key, SCREEN_W, SCREEN_H};
    return std::nullopt;
  };

  for (const Use& u : uses) {
    if (!table.contains(u.key) || text::trim(dict::to_str(table[u.key])).empty())
      out.push_back(std::string(PREFIX) + "'" + u.key + "' is read by the game but names no file");
  }
  for (auto it = table.begin(); it != table.end(); ++it) {
    const std::string key = it.key();
    const std::string path = text::trim(dict::to_str(it.value()));
    if (path.empty()) continue;
    const std::string at = std::string(PREFIX) + "'" + key + "' (" + path + ") ";
    if (!Paths::is_safe_relative(path)) {
      out.push_back(at + "is not a path inside the content folder");
      continue;
    }
    const std::string full = Paths::join(root, path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
      out.push_back(at + "names a file that does not exist");
      continue;
    }
    if (is_sound_key(key)) {
      FileReadResult sound = FileIO::read(full);
      if (!sound.ok || sound.data.empty()) {
        out.push_back(at + "cannot be read");
      } else if (text::ends_with(text::lower(path), ".wav")) {
        const std::string fault = wav_fault(sound.data);
        if (!fault.empty()) out.push_back(at + fault);
      }
      continue;
    }
    QImageReader reader(QString::fromStdString(full));
    const QImage image = reader.read();
    if (image.isNull()) {
      out.push_back(at + "is not an image the game can decode (" + reader.errorString().toStdString() + ")");
      continue;
    }
    const std::optional<Use> use = use_of(key);
    if (use && (image.width() < use->min_w || image.height() < use->min_h)) {
      out.push_back(at + "is " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                    ", smaller than the " + std::to_string(use->min_w) + " x " + std::to_string(use->min_h) +
                    " the screen asks for");
    }
  }
  return out;
}

int UiAssetCheck::print_all(const std::string& root, std::ostream& out, int status) {
  if (status == 2) return status;
  const std::vector<std::string> found = errors(root);
  for (const std::string& line : found) out << line << "\n";
  out << "ui assets of " << TABLE_FILE << ": " << found.size() << (found.size() == 1 ? " error" : " errors") << "\n";
  if (status != 0) return status;
  return found.empty() ? 0 : 1;
}
