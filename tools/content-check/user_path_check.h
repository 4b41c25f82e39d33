#pragma once
// Packaged data must not name files of the user-data folder ("user://..."):
// the editor stores generated portraits, skill icons and sounds there, and a
// player's machine has none of them. The check reports every such path; the
// promotion copies the reviewed files into the content root's assets and
// rewrites the paths in the data files to the packaged ones.
#include <ostream>
#include <string>
#include <vector>

class UserPathCheck {
 public:
  static constexpr const char* PREFIX = "user://";

  struct Found {
    std::string file;  // data file, relative to the content root
    std::string path;  // the "user://" path as written
  };
  // Every string value beginning "user://" in the packaged data files, in file
  // order, each path once per file.
  static std::vector<Found> find(const std::string& root);
  // Prints one error line per path and a summary; returns status, or 1 when
  // anything was found.
  static int print_all(const std::string& root, std::ostream& out, int status);

  // The packaged path a user file is promoted to: arts/heroes/ -> assets/images/heroes/,
  // arts/skills/ -> assets/images/skills/, arts/sounds/ -> assets/sounds/; "" for
  // any other folder or an unsafe path.
  static std::string packaged_target(const std::string& user_path);

  struct Promotion {
    std::string from, to;  // "user://..." and the packaged path written instead
    std::string error;     // why it was left as it was ("" when promoted)
  };
  // Copies each user file found into the content root (a different packaged
  // file of the same name is never written over: the copy takes the next
  // free "_N" name) and rewrites the paths in the data files, each written
  // whole through a temporary file. Paths that cannot be promoted stay.
  static std::vector<Promotion> promote(const std::string& root, const std::string& user_data);
  // Prints what promote did; 0 when everything found was promoted, else 1.
  static int print_promotion(const std::string& root, const std::string& user_data, std::ostream& out);
};
