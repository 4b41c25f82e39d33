/*
 * Takes each user file in a table through one pass, run wholly by the constructor: read it within
 * its size limit, judge its text, move it aside if damaged, write back what still reads, and
 * remember the fault. The judging step is static and touches no disk, so it works on plain text as
 * well. Values are compared with the table's field rules, and a value no rule covers is kept
 * unchecked.
 */
#include "services/app/user_files.h"

#include <QFileDevice>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/config_file.h"
#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/outside_values.h"
#include "core/paths.h"

namespace fs = std::filesystem;

namespace {

// Whole is stricter than Number: a stored 3 passes both, while 3.0 passes only Number.
bool holds_kind(const Dict& v, UserFiles::Kind kind) {
  switch (kind) {
    case UserFiles::Kind::Text: return v.is_string();
    case UserFiles::Kind::Whole: return v.is_number_integer();
    case UserFiles::Kind::Number: return v.is_number();
    case UserFiles::Kind::Flag: return v.is_boolean();
    case UserFiles::Kind::Object: return v.is_object();
    case UserFiles::Kind::List: return v.is_array();
  }
  return false;
}

// A section pattern ending in '*' stands for every section it begins.
bool section_matches(const std::string& pattern, const std::string& section) {
  // Only the part before the star is compared, so "slot*" takes "slot" and "slot2", and a lone "*"
  // takes every section.
  if (!pattern.empty() && pattern.back() == '*') return section.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return pattern == section;
}

// The first match in table order wins, so a rule for one key has to stand before a "*" rule that
// would also cover it. Null means the table says nothing of this key.
const UserFiles::Field* field_for(const UserFiles::File& file, const std::string& section, const std::string& key) {
  for (const UserFiles::Field& f : file.fields) {
    if (file.form == UserFiles::Form::Config && !section_matches(f.section, section)) continue;
    if (f.key == key || std::string(f.key) == "*") return &f;
  }
  return nullptr;
}

// Unreadable lines do not stop the check: the values that did parse are still tested one by one.
// Only the first fault is named, but every value of a wrong type is left out of the rebuilt text.
std::string config_fault(const UserFiles::File& file, const std::string& text, std::string& readable) {
  ConfigFile cfg;
  std::string fault = cfg.parse(text) ? "" : "lines that do not read";
  ConfigFile clean;
  for (const std::string& section : cfg.sections()) {
    for (const std::string& key : cfg.keys(section)) {
      const Dict value = cfg.get(section, key);
      const UserFiles::Field* f = field_for(file, section, key);
      if (f && !holds_kind(value, f->kind)) {
        if (fault.empty()) fault = "[" + section + "] " + key + " of the wrong type";
        continue;
      }
      clean.set(section, key, value);
    }
  }
  // A sound file leaves readable empty, and its own text is never rewritten.
  if (!fault.empty()) readable = clean.to_text();
  return fault;
}

std::string json_fault(const UserFiles::File& file, const std::string& text, std::string& readable) {
  Dict d;
  std::string error;
  const bool list = file.form == UserFiles::Form::JsonArray;
  if (!parse_dict(text, d, error)) {
    // A file cut short keeps its whole first members.
    Dict kept;
    // The salvaged part must have the outer shape the form asks for and hold something; otherwise
    // nothing is offered for writing back.
    if (salvage_dict(text, kept) && (list ? kept.is_array() : kept.is_object()) && !kept.empty())
      readable = kept.dump(-1, ' ', false, Dict::error_handler_t::replace);
    return error;
  }
  // Lists are judged by their outer shape alone; field rules apply to the members of an object.
  if (list) return d.is_array() ? "" : "not a JSON list";
  if (!d.is_object()) return "not a JSON object";
  std::string fault;
  Dict clean = Dict::object();
  for (auto it = d.begin(); it != d.end(); ++it) {
    const UserFiles::Field* f = field_for(file, "", it.key());
    if (f && !holds_kind(it.value(), f->kind)) {
      if (fault.empty()) fault = "\"" + it.key() + "\" of the wrong type";
      continue;
    }
    clean[it.key()] = it.value();
  }
  // The replace handler swaps invalid UTF-8 for a substitute character, where the default one
  // would throw.
  if (!fault.empty()) readable = clean.dump(-1, ' ', false, Dict::error_handler_t::replace);
  return fault;
}

// Written whole and, for a secret file, readable by the owner before any byte goes in.
bool write_back(const std::string& path, const std::string& data, bool owner_only) {
  if (!owner_only) return FileIO::write_atomic(path, data);
  QSaveFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    f.cancelWriting();
    return false;
  }
  // The result of the write needs no test here: QSaveFile remembers a write error, and commit then
  // fails and leaves the old file in place.
  f.write(data.data(), static_cast<qint64>(data.size()));
  return f.commit();
}

}  // namespace

UserFiles::UserFiles(std::string folder, const std::vector<File>& table)
    : _folder(folder.empty() ? Paths::user_data() : std::move(folder)) {
  for (const File& file : table) check(file);
}

bool UserFiles::was_kept(const std::string& name) const {
  return std::any_of(_kept.begin(), _kept.end(), [&](const Kept& k) { return k.name == name; });
}

std::string UserFiles::fault_of(const File& file, const std::string& text, std::string& readable) {
  readable.clear();
  return file.form == Form::Config ? config_fault(file, text, readable) : json_fault(file, text, readable);
}

void UserFiles::check(const File& file) {
  const std::string path = Paths::join(_folder, file.name);
  const FileReadResult r = FileIO::read(path, file.max_bytes);
  std::string fault, readable;
  std::error_code ec;
  // symlink_status judges the link itself, so a link that leads to a folder is not counted as one.
  if (!r.exists && fs::is_directory(fs::symlink_status(path, ec))) {
    // A folder where the file belongs: every write of the file would fail.
    fault = "a folder, not a file";
  } else if (!r.exists) {
    return;
  } else if (!r.ok) {
    if (r.error != EFBIG && r.error != EINVAL) {
      // Not ours to read (permissions): left as it is; its reader refuses to write over it too.
      Log::warning("UserFiles: " + file.name + " cannot be read (error " + std::to_string(r.error) + ").");
      return;
    }
    // For these faults there is no text to judge, so readable stays empty and no replacement is
    // written.
    fault = r.error == EFBIG ? "larger than " + std::to_string(file.max_bytes) + " bytes" : "not a regular file";
  } else {
    fault = fault_of(file, r.data, readable);
    if (fault.empty()) return;
  }
  // The move has to come before the write-back, which would otherwise replace the only full copy.
  // If it fails, the damaged file stays where it is and is not listed as kept.
  const std::string aside = keep_aside(path);
  if (aside.empty()) {
    Log::warning("UserFiles: " + file.name + " is damaged (" + fault + ") and could not be moved aside.");
    return;
  }
  if (!readable.empty() && !write_back(path, readable, file.owner_only))
    Log::warning("UserFiles: what reads of " + file.name + " could not be written back.");
  Log::warning("UserFiles: " + file.name + " is damaged (" + fault + "); kept as " + aside + ".");
  _kept.push_back({file.name, aside, fault});
}
