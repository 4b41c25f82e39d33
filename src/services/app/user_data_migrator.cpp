#include "services/app/user_data_migrator.h"

#include <filesystem>
#include <system_error>

#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"

namespace fs = std::filesystem;

namespace {

bool hidden(const fs::path& p) {
  const std::string name = p.filename().string();
  return !name.empty() && name[0] == '.';
}

// Through a temporary beside the target and a rename, so a copy killed
// mid-file never leaves half a file under the real name.
bool copy_one(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::path tmp = to;
  tmp += std::string(FileIO::TEMP_MARK) + "migrate";
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, to, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

}  // namespace

UserDataMigrator::UserDataMigrator(std::string user_dir) : _dir(user_dir.empty() ? Paths::user_data() : user_dir) {
  _outcome = run();
}

bool UserDataMigrator::write_marker(const std::string& name, const std::string& text) const {
  return FileIO::write_atomic(Paths::join(_dir, name), text);
}

UserDataMigrator::Outcome UserDataMigrator::run() {
  if (_dir.empty()) return Outcome::NoFolder;
  std::error_code ec;
  const fs::path current = fs::absolute(_dir, ec);
  if (ec || current.empty()) return Outcome::NoFolder;
  _dir = current.lexically_normal().string();
  if (!_dir.empty() && _dir.back() == '/' && _dir.size() > 1) _dir.pop_back();
  if (FileIO::exists(Paths::join(_dir, MARKER_FILE))) return Outcome::AlreadySettled;

  const fs::path parent = fs::path(_dir).parent_path();
  std::vector<fs::path> candidates;
  for (const std::string& name : LEGACY_PROJECT_NAMES) {
    const fs::path candidate = parent / fs::u8path(name);
    if (fs::is_directory(candidate, ec) && !fs::equivalent(candidate, _dir, ec)) candidates.push_back(candidate);
  }

  // A copy that a previous start began and never finished goes on. The mark
  // names its source; only an older build's folder is taken from it.
  const FileReadResult progress = FileIO::read(Paths::join(_dir, PROGRESS_FILE), 1 << 16);
  bool resumable = false;
  for (const fs::path& c : candidates) resumable = resumable || (progress.ok && progress.data == c.string());
  if (resumable) {
    _source = progress.data;
    Log::info("UserDataMigrator: finishing the copy from '" + _source + "' → '" + _dir + "'");
    copy_tree(_source, _dir);
    write_marker(MARKER_FILE, "1");
    fs::remove(Paths::join(_dir, PROGRESS_FILE), ec);
    return Outcome::Resumed;
  }

  if (FileIO::exists(Paths::join(_dir, "account.cfg")) || FileIO::exists(Paths::join(_dir, "profile.save")) ||
      fs::is_directory(Paths::join(_dir, "arts"), ec)) {
    write_marker(MARKER_FILE, "1");
    return Outcome::InUse;
  }

  for (const fs::path& candidate : candidates) {
    _source = candidate.string();
    Log::info("UserDataMigrator: copying userdata from '" + _source + "' → '" + _dir + "'");
    // Without the progress mark a killed copy would later pass for data in use.
    if (!write_marker(PROGRESS_FILE, _source)) {
      Log::warning("UserDataMigrator: cannot write to " + _dir);
      return Outcome::Unwritable;
    }
    copy_tree(_source, _dir);
    write_marker(MARKER_FILE, "1");
    fs::remove(Paths::join(_dir, PROGRESS_FILE), ec);
    return Outcome::Copied;
  }
  write_marker(MARKER_FILE, "1");
  return Outcome::NothingToCopy;
}

bool UserDataMigrator::copy_tree(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::directory_iterator it(from, ec);
  if (ec) {
    Log::warning("UserDataMigrator: cannot open " + from);
    return false;
  }
  bool all = true;
  for (const fs::directory_entry& entry : it) {
    if (hidden(entry.path())) continue;
    const fs::path target = fs::path(to) / entry.path().filename();
    std::error_code e2;
    if (entry.is_symlink(e2)) continue;  // a link could lead out of the folder or round in a loop
    if (entry.is_directory(e2)) all = copy_tree(entry.path().string(), target.string()) && all;
    else if (entry.is_regular_file(e2)) all = copy_one(entry.path(), target) && all;
  }
  return all;
}
