#pragma once
// The packaged text tables in English, their settings file in a folder of the
// test's own, with the content root pointed at the packaged content.
#include <QTemporaryDir>
#include <memory>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "services/app/services.h"

inline std::unique_ptr<I18nManager> packaged_english_texts(const QTemporaryDir& settings_dir) {
  Paths::set_content(QUORVAL_CONTENT);
  I18nSetup setup = Services::packaged_i18n_setup();
  setup.settings_path = settings_dir.filePath("settings.cfg").toStdString();
  setup.system_locale = SystemLocale{"en", "en_GB"};
  auto i18n = std::make_unique<I18nManager>(setup);
  i18n->switch_language("en", false);
  return i18n;
}
