/*
 * Works out where packaged content and user data live, from overrides, environment variables and a
 * folder search. The setters and getters share one mutex-guarded PathState; content() remembers
 * the result of its search there, so the program folder has to be set before the first call to
 * count. content_path() tries the overlay before the content root, and user_path() builds on
 * user_data(). The mutex is not recursive, so the functions that lock it call only helpers that do
 * not.
 */
#include "core/paths.h"

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/path_text.h"

namespace fs = std::filesystem;

namespace {

struct PathState {
  std::mutex mutex;
  std::string content;
  bool content_searched = false;  // content came from the search, not an override
  std::string user_data;
  std::string program_dir;
  std::string overlay;
};

PathState& state() {
  static PathState s;
  return s;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Walks up from the program folder, then from the working folder, at most five levels each. From
// /opt/game/bin it gives /opt/game/bin/content, /opt/game/content, /opt/content and /content, then
// stops because the root is its own parent.
std::vector<std::string> search_folders(const std::string& program_dir) {
  std::vector<fs::path> starts;
  if (!program_dir.empty()) starts.emplace_back(program_dir);
  std::error_code ec;
  starts.push_back(fs::current_path(ec));
  std::vector<std::string> out;
  for (const auto& start : starts) {
    fs::path p = start;
    for (int up = 0; up < 5 && !p.empty(); ++up) {
      const std::string candidate = (p / "content").string();
      if (std::find(out.begin(), out.end(), candidate) == out.end()) out.push_back(candidate);
      if (p == p.parent_path()) break;
      p = p.parent_path();
    }
  }
  return out;
}

}  // namespace

std::string Paths::content() {
  std::lock_guard lock(state().mutex);
  if (!state().content.empty()) return state().content;
  // Read again on each call that gets this far, and not stored in the state.
  std::string e = env("QUORVAL_CONTENT");
  if (!e.empty()) return e;
  // Set before the search, so the relative name "content" is what remains when no candidate
  // matches.
  state().content = "content";
  state().content_searched = true;
  for (const std::string& candidate : search_folders(state().program_dir)) {
    if (is_content_root(candidate)) {
      state().content = candidate;
      break;
    }
  }
  return state().content;
}

bool Paths::is_content_root(const std::string& dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_regular_file(fs::path(dir) / "data" / "cards.json", ec);
}

std::vector<std::string> Paths::content_candidates() {
  std::lock_guard lock(state().mutex);
  // A searched result does not count as an override, so the list of folders is still reported
  // after content() has run.
  if (!state().content.empty() && !state().content_searched) return {state().content};
  std::string e = env("QUORVAL_CONTENT");
  if (!e.empty()) return {e};
  return search_folders(state().program_dir);
}

std::string Paths::user_data() {
  std::lock_guard lock(state().mutex);
  if (!state().user_data.empty()) return state().user_data;
  std::string xdg = env("XDG_DATA_HOME");
  if (!xdg.empty()) return (fs::path(xdg) / "quorval").string();
  std::string home = env("HOME");
  if (home.empty()) home = ".";
  return (fs::path(home) / ".local" / "share" / "quorval").string();
}

void Paths::set_content(const std::string& dir) {
  std::lock_guard lock(state().mutex);
  // An empty dir drops the override and any remembered search, so the next content() starts
  // afresh.
  state().content = dir;
  state().content_searched = false;
}

void Paths::set_user_data(const std::string& dir) {
  std::lock_guard lock(state().mutex);
  state().user_data = dir;
}

void Paths::set_program_dir(const std::string& dir) {
  std::lock_guard lock(state().mutex);
  state().program_dir = dir;
}

std::string Paths::join(const std::string& dir, const std::string& name) { return PathText::join(dir, name); }

void Paths::set_content_overlay(const std::string& dir) {
  std::lock_guard lock(state().mutex);
  state().overlay = dir;
}

std::string Paths::content_overlay() {
  std::lock_guard lock(state().mutex);
  return state().overlay;
}

std::string Paths::content_path(const std::string& relative) {
  const std::string overlay = content_overlay();
  if (!overlay.empty() && is_safe_relative(relative)) {
    std::error_code ec;
    const std::string patched = join(overlay, relative);
    if (fs::is_regular_file(patched, ec)) return patched;
  }
  return join(content(), relative);
}
std::string Paths::user_path(const std::string& relative) { return join(user_data(), relative); }

std::string Paths::free_user_file(const std::string& dir, const std::string& stem, const std::string& ext) {
  std::error_code ec;
  std::string relative = dir + stem + "." + ext;
  // dir is put in front as plain text, so a folder needs its trailing slash: "replays/", "duel"
  // and "json" give "replays/duel.json", then "replays/duel_2.json".
  for (int n = 2; fs::exists(user_path(relative), ec); ++n) relative = dir + stem + "_" + std::to_string(n) + "." + ext;
  return relative;
}

bool Paths::is_safe_relative(const std::string& relative) { return PathText::is_safe_relative(relative); }
