/*
 * Provides the default bot names and translates them. default_name() may append a number, and
 * localized() splits it off again, looks up the bare name and puts the number back. The spelling
 * of the list matters, as translation keys are formed from it.
 */
#include "model/royale/royale_names.h"

#include <algorithm>
#include <cctype>

#include "model/data/i18n_manager.h"

const std::vector<std::string>& RoyaleNames::bot_names() {
  static const std::vector<std::string> names = {
      "Ashen Warden", "Bone Broker",  "Cinder Monk", "Dusk Vicar",   "Ember Scion",
      "Frost Legion", "Grave Oracle", "Hollow Knight", "Iron Prophet", "Jade Reaver",
      "Knot Weaver",  "Lunar Warden", "Mire Herald",  "Night Broker", "Oath Binder",
      "Pale Oracle",  "Quartz Blade", "Rook Keeper",  "Storm Cantor", "Thorn Consul"};
  return names;
}

std::string RoyaleNames::default_name(int seat_index) {
  const int i = std::max(0, seat_index);
  const std::vector<std::string>& names = bot_names();
  std::string name = names[static_cast<size_t>(i) % names.size()];
  // Index 20 gives "Ashen Warden 2"; index 45 gives 45 % 20 = 5 and 45 / 20 + 1 = 3, so "Frost
  // Legion 3".
  if (i >= static_cast<int>(names.size())) name += " " + std::to_string(i / static_cast<int>(names.size()) + 1);
  return name;
}

std::string RoyaleNames::localized(const std::string& bot_name, const I18nManager* i18n) {
  std::string base = bot_name;
  std::string suffix;
  const size_t blank = bot_name.rfind(' ');
  // The blank may be neither first nor last: an empty tail would pass the digit test below.
  if (blank != std::string::npos && blank > 0 && blank + 1 < bot_name.size()) {
    const std::string tail = bot_name.substr(blank + 1);
    if (std::all_of(tail.begin(), tail.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
      base = bot_name.substr(0, blank);
      suffix = bot_name.substr(blank);
    }
  }
  const std::vector<std::string>& names = bot_names();
  if (base != EXTRA_NAME && std::find(names.begin(), names.end(), base) == names.end()) return bot_name;
  // "Ashen Warden 2" looks up "ui.bot_name.ashen_warden" and gets " 2" back, blank included.
  std::string key = "ui.bot_name.";
  for (char c : base) key += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string text = i18n ? i18n->t(key, Dict::object(), base) : base;
  return (text.empty() ? base : text) + suffix;
}
