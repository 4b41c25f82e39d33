/*
 * Looks a text up through the i18n manager, or formats the fallback without one.
 */
#include "screens/campaign/campaign_screen_services.h"

#include "model/data/i18n_manager.h"

std::string CampaignScreenServices::t(const std::string& key, const std::string& fallback, const Dict& values) const {
  if (i18n) return i18n->t(key, values, fallback);
  return I18nManager::format(fallback, values);
}
