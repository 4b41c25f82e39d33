#pragma once
// Localised texts for the widgets, read from the texts their window carries
// (or the ones a caller without a widget is handed), with their fallbacks
// when no locale table is installed.
#include <QObject>
#include <QString>
#include <string>

#include "core/dict.h"
#include "model/data/i18n_manager.h"
#include "services/app/content_scope.h"

inline QString card_t(const I18nManager* i18n, const std::string& key, const Dict& params,
                      const std::string& fallback) {
  if (i18n) return QString::fromStdString(i18n->t(key, params, fallback));
  return QString::fromStdString(I18nManager::format(fallback, params));
}

inline QString card_t(const I18nManager* i18n, const std::string& key, const std::string& fallback) {
  return card_t(i18n, key, Dict::object(), fallback);
}

// The texts attached to `from`'s window.
inline QString card_t(const QObject* from, const std::string& key, const Dict& params, const std::string& fallback) {
  const I18nManager* i18n = ContentScope::of(from).i18n;
  return card_t(i18n, key, params, fallback);
}

inline QString card_t(const QObject* from, const std::string& key, const std::string& fallback) {
  return card_t(from, key, Dict::object(), fallback);
}
