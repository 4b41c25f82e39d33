#include "core/config_file.h"

#include <nlohmann/json.hpp>

#include "core/file_io.h"
#include "core/text.h"

ConfigFile::ConfigFile() : _data(Dict::object()) {}
ConfigFile::~ConfigFile() = default;
ConfigFile::ConfigFile(const ConfigFile&) = default;
ConfigFile& ConfigFile::operator=(const ConfigFile&) = default;

ConfigFile::LoadStatus ConfigFile::load(const std::string& path) {
  clear();
  FileReadResult r = FileIO::read(path);
  if (!r.exists) return LoadStatus::Missing;
  if (!r.ok) return LoadStatus::Unreadable;
  return parse(r.data) ? LoadStatus::Ok : LoadStatus::Damaged;
}

bool ConfigFile::parse(const std::string& content) {
  bool clean = true;
  std::string section;
  for (std::string line : text::split(content, '\n')) {
    line = text::trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) {
        clean = false;
        section.clear();
        continue;
      }
      section = text::trim(line.substr(1, line.size() - 2));
      if (!_data.contains(section)) _data[section] = Dict::object();
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || section.empty()) {
      clean = false;
      continue;
    }
    std::string key = text::trim(line.substr(0, eq));
    std::string raw = text::trim(line.substr(eq + 1));
    if (key.empty()) {
      clean = false;
      continue;
    }
    Dict value;
    if (!parse_dict(raw, value)) {
      // A bare word written by hand reads as text rather than losing the key.
      value = raw;
    }
    _data[section][key] = value;
  }
  return clean;
}

std::string ConfigFile::to_text() const {
  std::string out;
  bool first = true;
  for (auto it = _data.begin(); it != _data.end(); ++it) {
    if (!first) out += "\n";
    first = false;
    out += "[" + it.key() + "]\n";
    for (auto kv = it.value().begin(); kv != it.value().end(); ++kv) {
      out += kv.key() + "=" + kv.value().dump(-1, ' ', false, Dict::error_handler_t::replace) + "\n";
    }
  }
  return out;
}

bool ConfigFile::save(const std::string& path, int* error) const { return FileIO::write_atomic(path, to_text(), error); }

bool ConfigFile::has_section(const std::string& section) const { return _data.contains(section); }

bool ConfigFile::has_key(const std::string& section, const std::string& key) const {
  return _data.contains(section) && _data[section].contains(key);
}

std::vector<std::string> ConfigFile::sections() const {
  std::vector<std::string> out;
  for (auto it = _data.begin(); it != _data.end(); ++it) out.push_back(it.key());
  return out;
}

std::vector<std::string> ConfigFile::keys(const std::string& section) const {
  std::vector<std::string> out;
  if (!_data.contains(section)) return out;
  const Dict& s = _data[section];
  for (auto it = s.begin(); it != s.end(); ++it) out.push_back(it.key());
  return out;
}

Dict ConfigFile::get(const std::string& section, const std::string& key, const Dict& def) const {
  if (!has_key(section, key)) return def;
  return _data[section][key];
}

std::string ConfigFile::get_str(const std::string& section, const std::string& key, const std::string& def) const {
  return has_key(section, key) ? dict::to_str(_data[section][key], def) : def;
}

int ConfigFile::get_int(const std::string& section, const std::string& key, int def) const {
  return has_key(section, key) ? static_cast<int>(dict::to_int(_data[section][key], def)) : def;
}

double ConfigFile::get_double(const std::string& section, const std::string& key, double def) const {
  return has_key(section, key) ? dict::to_double(_data[section][key], def) : def;
}

bool ConfigFile::get_bool(const std::string& section, const std::string& key, bool def) const {
  return has_key(section, key) ? dict::to_bool(_data[section][key], def) : def;
}

void ConfigFile::set(const std::string& section, const std::string& key, const Dict& value) {
  _data[section][key] = value;
}

void ConfigFile::erase(const std::string& section, const std::string& key) {
  if (_data.contains(section)) _data[section].erase(key);
}

void ConfigFile::erase_section(const std::string& section) { _data.erase(section); }

void ConfigFile::clear() { _data = Dict::object(); }

bool ConfigFile::update_key(const std::string& path, const std::string& section, const std::string& key,
                            const Dict& value) {
  ConfigFile cfg;
  cfg.load(path);
  cfg.set(section, key, value);
  return cfg.save(path);
}
