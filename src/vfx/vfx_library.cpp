/*
 * Turns an effect path into a named VFXRecipe node, or null when the path fails the library check
 * or its id has no entry in the recipe table.
 */
#include "vfx/vfx_library.h"

#include "core/text.h"
#include "vfx/vfx_defaults.h"
#include "vfx/vfx_manager.h"
#include "vfx/vfx_recipe.h"

std::string VFXLibrary::scene_name(const std::string& vfx_path) {
  const std::string p = text::trim(vfx_path);
  const auto cut = p.find_last_of('/');
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

bool VFXLibrary::is_library_path(const std::string& vfx_path) {
  const std::string p = text::trim(vfx_path);
  const std::string dir = VFXDefaults::LIBRARY_DIR;
  if (!text::starts_with(p, dir)) return false;
  // The whole remainder is checked, not just the last segment that scene_name returns.
  return VFXManager::is_safe_effect_id(p.substr(dir.size()));
}

std::unique_ptr<VFXNode> VFXLibrary::load(const std::string& vfx_path) {
  if (!is_library_path(vfx_path)) return nullptr;
  const std::string id = scene_name(vfx_path);
  if (!VFXRecipe::table().count(id)) return nullptr;
  auto node = std::make_unique<VFXRecipe>(id);
  node->name = id;
  return node;
}
