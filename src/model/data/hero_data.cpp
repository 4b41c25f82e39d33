/*
 * Resolves a hero's shown name; an override bypasses translation, and a null manager yields the
 * bare id.
 */
#include "model/data/hero_data.h"

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "model/data/i18n_manager.h"

std::string HeroData::hero_name(const I18nManager* i18n) const {
  if (!name_override.empty()) return name_override;
  if (!i18n) return id;
  return i18n->t(text::fmt("hero.%s.name", {id}), Dict::object(), id);
}
