#pragma once
// The packaged effect library: the scene of "assets/vfx/library/<id>" is the
// code-built recipe of that id (every id of the catalogue, and the extra
// recipe only a scene can name); any other scene of "assets/vfx/library/"
// or "assets/vfx/" is an authored scene file (a VFXEffect). Nothing outside
// these two folders loads.
#include <memory>
#include <string>
#include <vector>

class VFXNode;

class VFXLibrary {
 public:
  // A fresh instance of the scene at the path; nullptr when it is no effect scene.
  static std::unique_ptr<VFXNode> load(const std::string& vfx_path);
  // True for "assets/vfx/library/<name>" and "assets/vfx/<name>" with a name
  // of lower-case letters, digits and underscores.
  static bool is_library_path(const std::string& vfx_path);
  static constexpr const char* AUTHORED_DIR = "assets/vfx/";
  // The authored scenes packaged in both folders, as effect paths, sorted.
  static std::vector<std::string> authored_scenes();
  static std::string scene_name(const std::string& vfx_path);
};
