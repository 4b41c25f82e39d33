#pragma once
// The names of a royale's bots: the twenty default names (a number follows
// from the 21st seat on) and their translations, which also serve the names
// of the online royale's seats.
#include <string>
#include <vector>

class I18nManager;

class RoyaleNames {
 public:
  static const std::vector<std::string>& bot_names();
  // Translated like the twenty, although no offline bot is given it.
  static constexpr const char* EXTRA_NAME = "Iron Herald";
  // Seat index i from 0: "Ashen Warden", … , "Ashen Warden 2" from i = 20 on.
  static std::string default_name(int seat_index);
  // The translated base name followed by its number, or the name unchanged
  // when its base is not one of the known names. No i18n: the base itself.
  static std::string localized(const std::string& bot_name, const I18nManager* i18n);
};
