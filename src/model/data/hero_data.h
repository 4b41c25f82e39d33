#pragma once
// One playable hero as the match uses it; made anew by the hero catalogue for each caller.
#include <string>

class I18nManager;

class HeroData {
 public:
  std::string id;
  std::string faction = "Neutral";
  int max_health = 40;
  int active_ability_cost = 0;
  // A hero of the campaign's own battles: played where a battle names it, never drafted or drawn.
  bool story_only = false;
  std::string name_override;      // run time only: a story character's name
  std::string portrait_override;  // run time only: a story portrait path

  // name_override when set, else the text of "hero.<id>.name" in i18n, else the id.
  std::string hero_name(const I18nManager* i18n) const;
  std::string get_display_name(const I18nManager* i18n) const { return hero_name(i18n); }
};
