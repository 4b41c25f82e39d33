/*
 * Finds icon stems that have no picture under a content root and turns each into one error line.
 * The fixed stems of the icon lookup are tested first, then those that the cards' triggers and
 * effects and the heroes' skills resolve to, all through one lambda that shares the set of stems
 * already reported. Cards and heroes are loaded from the same root for this, with their log output
 * captured. The printing step folds the result into a status handed in from an earlier check.
 */
#include "ability_icon_check.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "core/dict.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/ability_data.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "screens/card/ability_icons.h"

namespace {

const char* const PREFIX = "assets/icons/abilities: error: AbilityIcons: ";

// The test for a regular file keeps a folder that happens to be called like the icon from counting
// as a picture.
bool has_picture(const std::string& root, const std::string& stem) {
  const std::string base = Paths::join(root, std::string(AbilityIcons::ICON_DIR) + stem);
  return std::filesystem::is_regular_file(base + ".png") || std::filesystem::is_regular_file(base + ".svg");
}

// An icon_path that is set but unusable is no failure here: the search goes on to the PNG named
// after the skill id, and a skill with neither falls back to the shared stems.
bool has_own_art(const std::string& root, const Dict& skill) {
  const std::string path = text::trim(dict_str(skill, "icon_path", ""));
  if (!path.empty() && Paths::is_safe_relative(path) && std::filesystem::is_regular_file(Paths::join(root, path)))
    return true;
  const std::string id = text::trim(dict_str(skill, "id", ""));
  return !id.empty() && std::filesystem::is_regular_file(Paths::join(root, "assets/images/skills/" + id + ".png"));
}

// Every skill of a hero's tree, the phase twins and the comeback skill.
std::vector<Dict> skills_of(const Dict& hero) {
  std::vector<Dict> out;
  const Dict& tree = dict::get(hero, "skills");
  if (tree.is_object())
    for (const auto& [tier, skills] : tree.items()) {
      if (!skills.is_array()) continue;
      for (const Dict& skill : skills) {
        if (!skill.is_object()) continue;
        out.push_back(skill);
        const Dict& twin = dict::get(skill, "phase_twin");
        if (twin.is_object() && !twin.empty()) out.push_back(twin);
      }
    }
  const Dict& comeback = dict::get(hero, "comeback");
  if (comeback.is_object() && !comeback.empty()) out.push_back(comeback);
  return out;
}

}  // namespace

std::vector<std::string> AbilityIconCheck::errors(const std::string& root) {
  std::vector<std::string> out;
  std::set<std::string> reported;
  auto need = [&](const std::string& stem, const std::string& user) {
    // The order of the two tests matters: a stem with a picture never enters the set, and a
    // missing one is reported once, with the first user that asked for it.
    if (has_picture(root, stem) || !reported.insert(stem).second) return;
    out.push_back(std::string(PREFIX) + "the stem '" + stem + "' (" + user + ") has no picture " +
                  AbilityIcons::ICON_DIR + stem + ".png or .svg");
  };
  for (const std::string& stem : AbilityIcons::file_stems()) need(stem, "shown by the ability chips");

  std::optional<LogCapture> quiet;  // the main check has reported what the loaders say
  quiet.emplace();
  CardDatabase cards;
  cards.load_database_from_json(Paths::join(root, CardDatabase::DEFAULT_CARDS_PATH));
  HeroDatabase heroes;
  heroes.load_database_from_json(Paths::join(root, HeroDatabase::DEFAULT_PATH));
  quiet.reset();

  for (const CardPtr& card : cards.get_all_cards()) {
    int index = 0;
    for (const AbilityData& a : card->abilities) {
      const std::string where = "card '" + card->id + "' ability " + std::to_string(++index);
      need(AbilityIcons::trigger_stem(a.get_trigger_label()), where + " trigger " + a.get_trigger_label());
      need(AbilityIcons::effect_stem(a.get_effect_label()), where + " effect " + a.get_effect_label());
    }
  }
  for (const Dict& hero : heroes.get_all_heroes()) {
    for (const Dict& skill : skills_of(hero)) {
      if (has_own_art(root, skill)) continue;
      std::string stem = AbilityIcons::hero_skill_stem(skill);
      // A badge stem shows the badge's art, else the buff picture.
      if (text::starts_with(stem, AbilityIcons::STATUS_PREFIX)) stem = "what_buff";
      need(stem, "hero skill '" + text::trim(dict_str(skill, "id", "")) + "'");
    }
  }
  return out;
}

int AbilityIconCheck::print_all(const std::string& root, std::ostream& out, int status) {
  // Status 2 is what the content checker returns for a root that is no folder, so nothing is read
  // or printed. With status 1 the icon errors are still printed, but the status stays 1.
  if (status == 2) return status;
  const std::vector<std::string> found = errors(root);
  for (const std::string& line : found) out << line << "\n";
  out << "ability icons of " << AbilityIcons::ICON_DIR << ": " << found.size()
      << (found.size() == 1 ? " error" : " errors") << "\n";
  if (status != 0) return status;
  return found.empty() ? 0 : 1;
}
