#pragma once
// A localisation service over a fixture locale folder, for tests whose texts
// come from small tables; its settings file lives where the test says.
#include <memory>
#include <string>

#include "model/data/i18n_manager.h"

namespace data_test {

inline std::unique_ptr<I18nManager> make_i18n(const std::string& locale_dir, const std::string& settings_path,
                                              SystemLocale system_locale) {
  I18nSetup setup;
  setup.locale_dir = locale_dir;
  setup.settings_path = settings_path;
  setup.system_locale = std::move(system_locale);
  return std::make_unique<I18nManager>(setup);
}

}  // namespace data_test
