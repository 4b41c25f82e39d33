#pragma once
// The editor shows cards, rows and previews in the language whose texts it
// edits, while the rest of the program keeps the interface language: the
// shared text tables answer in that language while a scope lives, and no
// listener hears of the switch.
#include <string>

#include "model/data/i18n_manager.h"

class TextLanguageScope {
 public:
  TextLanguageScope(I18nManager* i18n, const std::string& lang) : _i18n(i18n) {
    if (!_i18n || lang.empty() || lang == _i18n->current_language()) {
      _i18n = nullptr;
      return;
    }
    _former = _i18n->current_language();
    _i18n->set_current_language_quietly(lang);
  }
  ~TextLanguageScope() {
    if (_i18n) _i18n->set_current_language_quietly(_former);
  }
  TextLanguageScope(const TextLanguageScope&) = delete;
  TextLanguageScope& operator=(const TextLanguageScope&) = delete;

 private:
  I18nManager* _i18n;
  std::string _former;
};
