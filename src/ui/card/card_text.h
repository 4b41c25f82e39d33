#pragma once
// Localised texts for the card widgets, with their fallbacks when no locale
// table is installed.
#include <QString>
#include <string>

#include "core/dict_fwd.h"
#include "data/content.h"
#include "data/i18n_manager.h"

inline QString card_t(const std::string& key, const Dict& params, const std::string& fallback) {
  const I18nManager* i18n = Content::i18n();
  if (i18n) return QString::fromStdString(i18n->t(key, params, fallback));
  return QString::fromStdString(I18nManager::format(fallback, params));
}

inline QString card_t(const std::string& key, const std::string& fallback) {
  return card_t(key, Dict::object(), fallback);
}
