/*
 * Finds strings in the packaged data files that point into the user-data folder, and can promote
 * those files into the content root. find parses the files and lists the paths; print_all only
 * reports them. promote starts from the same list, copies each file to the target that
 * packaged_target allows, and then rewrites the paths in the data files. Copying comes before
 * rewriting, so a data file is never pointed at a copy that failed.
 */
#include "user_path_check.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/content_canonical.h"
#include "core/dict.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace {

// Pairs a folder below the user-data prefix with its packaged counterpart. Both end in a slash, so
// the file name can be appended directly.
struct Folder {
  const char* user;
  const char* packaged;
};
constexpr Folder FOLDERS[] = {
    {"arts/heroes/", "assets/images/heroes/"},
    {"arts/skills/", "assets/images/skills/"},
    {"arts/sounds/", "assets/sounds/"},
};

// Visits arrays and objects recursively and keeps each path once, in the order met. The prefix
// must open the string: a path quoted in the middle of a longer text is not collected.
void collect(const Dict& value, std::vector<std::string>& out) {
  if (value.is_string()) {
    const std::string s = value.get<std::string>();
    if (text::starts_with(s, UserPathCheck::PREFIX) && std::find(out.begin(), out.end(), s) == out.end())
      out.push_back(s);
  } else if (value.is_structured()) {
    for (const Dict& child : value) collect(child, out);
  }
}

// The file name of a promoted copy: the name itself, else name_2, name_3 ...
// the first that is free or already holds the same bytes.
std::string free_target(const std::string& root, const std::string& target, const std::string& bytes) {
  // For "assets/sounds/a.wav" the second candidate is "assets/sounds/a_2.wav". Accepting a file
  // with equal bytes lets a repeated promotion reuse the earlier copy instead of adding another.
  const fs::path t(target);
  const std::string stem = (t.parent_path() / t.stem()).string(), ext = t.extension().string();
  for (int n = 1;; ++n) {
    const std::string candidate = n == 1 ? target : stem + "_" + std::to_string(n) + ext;
    const FileReadResult there = FileIO::read(Paths::join(root, candidate));
    if (!FileIO::exists(Paths::join(root, candidate)) || (there.ok && there.data == bytes)) return candidate;
  }
}

// The JSON text with every string literal equal to from replaced by to. The
// paths hold no characters JSON escapes, so the literal is the quoted text.
std::string replace_literal(std::string body, const std::string& from, const std::string& to) {
  // The quotes are part of the search, so a path that is only the beginning of a longer one does
  // not match. Working on the text leaves the rest of the file byte for byte as it was.
  const std::string a = "\"" + from + "\"", b = "\"" + to + "\"";
  // The search resumes behind the inserted text, so a replacement is never searched again and the
  // loop ends.
  for (size_t at = body.find(a); at != std::string::npos; at = body.find(a, at + b.size())) body.replace(at, a.size(), b);
  return body;
}

}  // namespace

// A path used in two files is listed once for each of them, while repeats within one file are
// merged. Files that cannot be read are skipped.
std::vector<UserPathCheck::Found> UserPathCheck::find(const std::string& root) {
  std::vector<Found> out;
  for (const std::string& rel : ContentCanonical::data_files()) {
    const FileReadResult file = FileIO::read(Paths::join(root, rel));
    if (!file.ok) continue;
    std::vector<std::string> paths;
    collect(dict_from_text(file.data), paths);
    for (const std::string& p : paths) out.push_back({rel, p});
  }
  return out;
}

int UserPathCheck::print_all(const std::string& root, std::ostream& out, int status) {
  const std::vector<Found> found = find(root);
  for (const Found& f : found)
    out << f.file << ": error: UserPaths: '" << f.path
        << "' names a file of the user-data folder, which players do not have; "
           "promote it with --promote-user-files\n";
  out << "user-data paths in packaged data: " << found.size() << (found.size() == 1 ? " error\n" : " errors\n");
  return found.empty() ? status : 1;
}

// Answers an empty string for a path that may not be promoted. After the prefix,
// "arts/sounds/hit.wav" becomes "assets/sounds/hit.wav", while "arts/sounds/x/hit.wav" is refused
// because a slash is not allowed in the name.
std::string UserPathCheck::packaged_target(const std::string& user_path) {
  if (!text::starts_with(user_path, PREFIX)) return "";
  const std::string rel = user_path.substr(std::string(PREFIX).size());
  if (!Paths::is_safe_relative(rel)) return "";
  for (const Folder& f : FOLDERS) {
    if (!text::starts_with(rel, f.user)) continue;
    const std::string name = rel.substr(std::string(f.user).size());
    // One plain file name: no subfolders, nothing a JSON string would escape.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
             c == '.';
    });
    // A leading dot is refused too, which rules out hidden files and the names "." and "..".
    return plain && name[0] != '.' ? std::string(f.packaged) + name : "";
  }
  return "";
}

std::vector<UserPathCheck::Promotion> UserPathCheck::promote(const std::string& root, const std::string& user_data) {
  std::vector<Promotion> done;
  std::map<std::string, std::string> rewrite;  // user path -> packaged path
  for (const Found& f : find(root)) {
    // find may list a path once per data file. One attempt is enough, whether it succeeded or
    // failed, so each path gets a single Promotion.
    if (rewrite.count(f.path) ||
        std::any_of(done.begin(), done.end(), [&](const Promotion& p) { return p.from == f.path; }))
      continue;
    Promotion p{f.path, "", ""};
    const std::string target = packaged_target(f.path);
    const FileReadResult source =
        target.empty() ? FileReadResult{} : FileIO::read(Paths::join(user_data, f.path.substr(std::string(PREFIX).size())));
    if (target.empty()) {
      p.error = "not a file of arts/heroes/, arts/skills/ or arts/sounds/";
    } else if (!source.ok || source.data.empty()) {
      p.error = "the file is missing or empty in the user-data folder";
    } else {
      p.to = free_target(root, target, source.data);
      // The error code keeps create_directories from throwing. It is not read, because a folder
      // that could not be made shows up as a failed write.
      std::error_code ec;
      fs::create_directories(fs::path(Paths::join(root, p.to)).parent_path(), ec);
      if (!FileIO::write_atomic(Paths::join(root, p.to), source.data)) {
        p.error = "could not write " + p.to;
        p.to.clear();
      } else {
        // Only paths whose copy was written enter the map; the others keep their old text in the
        // data files.
        rewrite[p.from] = p.to;
      }
    }
    done.push_back(p);
  }
  for (const std::string& rel : ContentCanonical::data_files()) {
    const std::string file = Paths::join(root, rel);
    const FileReadResult read = FileIO::read(file);
    if (!read.ok) continue;
    std::string body = read.data;
    for (const auto& [from, to] : rewrite) body = replace_literal(body, from, to);
    // Files without a promoted path are not written at all.
    if (body != read.data && !FileIO::write_atomic(file, body)) {
      // The copies stay on disk and p.to stays filled, so a caller has to test error, not to, as
      // print_promotion does.
      for (Promotion& p : done)
        if (rewrite.count(p.from)) p.error = "copied, but " + rel + " could not be written";
    }
  }
  return done;
}

// Does the promotion as well as printing it. One failed path makes the status 1, but the others
// are still promoted.
int UserPathCheck::print_promotion(const std::string& root, const std::string& user_data, std::ostream& out) {
  int status = 0;
  for (const Promotion& p : promote(root, user_data)) {
    if (p.error.empty()) {
      out << "promoted " << p.from << " -> " << p.to << "\n";
    } else {
      out << "error: UserPaths: '" << p.from << "' left as it was: " << p.error << "\n";
      status = 1;
    }
  }
  return status;
}
