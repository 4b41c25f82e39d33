#pragma once
// The packaged locale tables in one language, with the language setting kept
// in a folder of the test's own.
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "model/data/i18n_manager.h"

inline std::unique_ptr<I18nManager> packaged_locale(const QTemporaryDir& dir, const std::string& lang = "en") {
  I18nSetup setup;
  setup.locale_dir = std::string(QUORVAL_CONTENT) + "/data/locale";
  setup.settings_path = dir.filePath("settings.cfg").toStdString();
  auto i18n = std::make_unique<I18nManager>(setup);
  i18n->switch_language(lang, false);
  return i18n;
}
