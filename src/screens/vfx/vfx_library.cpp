/*
 * Turns an effect path into a new node. The path is trimmed and matched to one of two packaged
 * folders, then its last part picks either a recipe from the table or a scene file read from disk.
 * load() refuses a path outside the folders before anything is read, and the listing puts each
 * file it finds through the same check.
 */
#include "screens/vfx/vfx_library.h"

#include <QDir>
#include <algorithm>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"
#include "screens/vfx/vfx_defaults.h"
#include "screens/vfx/vfx_effect.h"
#include "screens/vfx/vfx_manager.h"
#include "screens/vfx/vfx_recipe.h"

std::string VFXLibrary::scene_name(const std::string& vfx_path) {
  const std::string p = text::trim(vfx_path);
  const auto cut = p.find_last_of('/');
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

namespace {

// The folder part of an effect path: the library's or the authored one; "" for neither.
std::string folder_of(const std::string& p) {
  // At most one folder can match, though one is the start of the other: for
  // "assets/vfx/library/spark" the authored folder leaves "library/spark", which fails the id
  // check on its slash.
  for (const std::string& dir : {std::string(VFXDefaults::LIBRARY_DIR), std::string(VFXLibrary::AUTHORED_DIR)})
    if (text::starts_with(p, dir) && VFXManager::is_safe_effect_id(p.substr(dir.size()))) return dir;
  return "";
}

// Returns nullptr when the read fails or the dictionary is no effect scene.
std::unique_ptr<VFXNode> authored(const std::string& path) {
  const FileReadResult file = FileIO::read(Paths::content_path(path), 256 * 1024);
  if (!file.ok) return nullptr;
  std::unique_ptr<VFXEffect> fx = VFXEffect::from_scene(dict_from_text(file.data));
  return fx;
}

}  // namespace

bool VFXLibrary::is_library_path(const std::string& vfx_path) { return !folder_of(text::trim(vfx_path)).empty(); }

std::unique_ptr<VFXNode> VFXLibrary::load(const std::string& vfx_path) {
  const std::string path = text::trim(vfx_path);
  const std::string dir = folder_of(path);
  if (dir.empty()) return nullptr;
  const std::string id = scene_name(path);
  std::unique_ptr<VFXNode> node;
  // In the library folder a recipe wins over a scene file of the same name; in the authored folder
  // the file is always used.
  if (dir == VFXDefaults::LIBRARY_DIR && VFXRecipe::table().count(id))
    node = std::make_unique<VFXRecipe>(id);
  else
    node = authored(path);
  if (node) node->name = id;
  return node;
}

std::vector<std::string> VFXLibrary::authored_scenes() {
  std::vector<std::string> out;
  for (const std::string& dir : {std::string(VFXDefaults::LIBRARY_DIR), std::string(AUTHORED_DIR)}) {
    const QDir folder(QString::fromStdString(Paths::content_path(dir)));
    for (const QString& entry : folder.entryList(QDir::Files, QDir::Name)) {
      const std::string path = dir + entry.toStdString();
      if (!is_library_path(path)) continue;
      const FileReadResult file = FileIO::read(Paths::content_path(path), 256 * 1024);
      if (file.ok && dict_str(dict_from_text(file.data), "type") == "VFXEffect") out.push_back(path);
    }
  }
  // Each folder is listed in name order, but the two lists are joined, so the full paths need one
  // more sort.
  std::sort(out.begin(), out.end());
  return out;
}
