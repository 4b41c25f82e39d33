/*
 * Keeps settings text as two linked views: the sections and keys to look up and change, and the
 * raw lines as read. parse() fills both, giving sections and entries an id that their lines
 * repeat; set() and the erase methods then change only the first view. to_text() walks the lines
 * and matches ids to decide which line is copied, rewritten or dropped, and adds what no line
 * holds. The index maps hold positions in the vectors, so they are rebuilt after an erase. load()
 * clears the object first, while parse() adds to what is there.
 */
#include "core/config_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "core/damaged_file.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/text.h"

namespace {

// Equals the default of Entry::line, so it marks a key that came from set() and has no line in the
// file.
constexpr size_t kNoLine = static_cast<size_t>(-1);

// Compact JSON on a single line, since a value must fit its key's line. Bytes that are not valid
// UTF-8 become the replacement character; the default handler would throw in the middle of a save.
std::string value_text(const Dict& value) { return value.dump(-1, ' ', false, Dict::error_handler_t::replace); }

// "[name]", optionally followed by a comment; false for anything else.
bool header_name(const std::string& line, std::string& name) {
  if (line.empty() || line.front() != '[') return false;
  // The first closing bracket ends the name: "[ video ] ; note" gives "video", while "[a]b]"
  // leaves "b]" over and is refused.
  const size_t close = line.find(']');
  if (close == std::string::npos) return false;
  const std::string rest = text::trim(line.substr(close + 1));
  if (!rest.empty() && rest[0] != ';' && rest[0] != '#') return false;
  name = text::trim(line.substr(1, close - 1));
  return !name.empty();
}

}  // namespace

ConfigFile::ConfigFile() = default;
ConfigFile::~ConfigFile() = default;
ConfigFile::ConfigFile(const ConfigFile&) = default;
ConfigFile& ConfigFile::operator=(const ConfigFile&) = default;

ConfigFile::LoadStatus ConfigFile::load(const std::string& path) {
  clear();
  FileReadResult r = FileIO::read(path, MAX_FILE_BYTES);
  if (!r.exists) return LoadStatus::Missing;
  if (!r.ok) return LoadStatus::Unreadable;
  return parse(r.data) ? LoadStatus::Ok : LoadStatus::Damaged;
}

ConfigFile::Section& ConfigFile::_section(const std::string& name) {
  auto found = _section_index.find(name);
  if (found != _section_index.end()) return _sections[found->second];
  _section_index.emplace(name, _sections.size());
  Section& s = _sections.emplace_back();
  s.name = name;
  // Lines refer to sections by this id because positions shift on an erase. A section made again
  // after an erase gets a new id, so its old header line stays dropped and the section is written
  // anew at the end.
  s.id = _next_id++;
  return s;
}

ConfigFile::Entry& ConfigFile::_entry(Section& section, const std::string& key) {
  auto found = section.index.find(key);
  if (found != section.index.end()) return section.entries[found->second];
  section.index.emplace(key, section.entries.size());
  Entry& e = section.entries.emplace_back();
  e.key = key;
  e.id = _next_id++;
  return e;
}

const ConfigFile::Entry* ConfigFile::_find(const std::string& section, const std::string& key) const {
  auto s = _section_index.find(section);
  if (s == _section_index.end()) return nullptr;
  const Section& sec = _sections[s->second];
  auto e = sec.index.find(key);
  return e == sec.index.end() ? nullptr : &sec.entries[e->second];
}

// Erasing entry 1 of 0 to 2 moves entry 2 to position 1, so each stored position behind the gap
// would be off by one.
void ConfigFile::_reindex(Section& section) {
  section.index.clear();
  for (size_t i = 0; i < section.entries.size(); ++i) section.index.emplace(section.entries[i].key, i);
}

void ConfigFile::_reindex_sections() {
  _section_index.clear();
  for (size_t i = 0; i < _sections.size(); ++i) _section_index.emplace(_sections[i].name, i);
}

bool ConfigFile::parse(const std::string& content) {
  if (content.empty()) return true;
  bool clean = true;
  // Points into _sections, whose elements may move when it grows. Only _section() grows it here,
  // and its result is stored at once, so the pointer stays valid.
  Section* section = nullptr;
  std::vector<std::string> raw_lines = text::split(content, '\n');
  // A final newline leaves one empty piece after it; it is no line of its own.
  _ends_with_newline = content.empty() || content.back() == '\n';
  if (!content.empty() && content.back() == '\n') raw_lines.pop_back();
  _lines.reserve(_lines.size() + raw_lines.size());
  for (std::string& raw : raw_lines) {
    Line& out = _lines.emplace_back();
    out.text = std::move(raw);
    const std::string line = text::trim(out.text);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      std::string name;
      if (!header_name(line, name)) {
        // Keys under an unreadable header belong to no section; they stay
        // in the file as they are.
        clean = false;
        section = nullptr;
        continue;
      }
      section = &_section(name);
      out.kind = LineKind::Header;
      out.section = section->id;
      continue;
    }
    // Only the first equals sign splits: "a=b=c" is key "a" with the text "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string::npos || !section) {
      clean = false;
      continue;
    }
    const std::string key = text::trim(line.substr(0, eq));
    const std::string raw_value = text::trim(line.substr(eq + 1));
    if (key.empty()) {
      clean = false;
      continue;
    }
    Dict value;
    if (!parse_dict(raw_value, value)) {
      // A bare word written by hand reads as text rather than losing the key;
      // a quoted text, list or object that does not close is damage.
      const char first = raw_value.empty() ? '\0' : raw_value.front();
      if (first == '"' || first == '[' || first == '{') {
        clean = false;
        continue;
      }
      value = raw_value;
    }
    // A repeated key lands on the same entry, so its last line wins. Both copies of the value
    // start equal; to_text() compares them to see whether the key was changed.
    Entry& e = _entry(*section, key);
    e.value = value;
    e.read_value = std::move(value);
    e.line = _lines.size() - 1;
    out.kind = LineKind::Key;
    out.section = section->id;
    out.entry = e.id;
  }
  return clean;
}

std::string ConfigFile::to_text() const {
  std::string out;
  auto emit_entry = [&out](const Entry& e) { out += e.key + "=" + value_text(e.value) + "\n"; };
  auto emit_section = [&](const Section& s) {
    if (!out.empty()) out += "\n";
    out += "[" + s.name + "]\n";
    for (const Entry& e : s.entries) emit_entry(e);
  };
  if (_lines.empty()) {
    for (const Section& s : _sections) emit_section(s);
    return out;
  }

  // Which of the file's sections and keys still stand, and where each
  // section's last line is (new keys of the section follow it).
  std::unordered_map<uint64_t, const Section*> sections;
  std::unordered_map<uint64_t, const Entry*> entries;
  for (const Section& s : _sections) {
    sections.emplace(s.id, &s);
    for (const Entry& e : s.entries) entries.emplace(e.id, &e);
  }
  std::unordered_map<size_t, const Section*> anchors;
  {
    std::unordered_map<uint64_t, size_t> last_line;
    for (size_t i = 0; i < _lines.size(); ++i)
      if (_lines[i].kind != LineKind::Other) last_line[_lines[i].section] = i;
    for (const auto& [id, line] : last_line) {
      auto s = sections.find(id);
      if (s != sections.end()) anchors.emplace(line, s->second);
    }
  }

  for (size_t i = 0; i < _lines.size(); ++i) {
    const Line& line = _lines[i];
    const bool last = i + 1 == _lines.size();
    auto verbatim = [&] { out += line.text + (last && !_ends_with_newline ? "" : "\n"); };
    switch (line.kind) {
      case LineKind::Other: verbatim(); break;
      case LineKind::Header:
        if (sections.count(line.section)) verbatim();
        break;
      case LineKind::Key: {
        auto e = entries.find(line.entry);
        if (e == entries.end()) break;  // erased
        // An earlier line of a repeated key is shadowed by the later one.
        if (e->second->line != i || e->second->value == e->second->read_value)
          verbatim();
        else
          emit_entry(*e->second);
        break;
      }
    }
    auto anchor = anchors.find(i);
    if (anchor == anchors.end()) continue;
    bool newline_added = false;
    for (const Entry& e : anchor->second->entries) {
      if (e.line != kNoLine) continue;
      // The anchor may be the file's last line, copied without a newline; the new key would
      // otherwise be glued to it.
      if (!newline_added && !out.empty() && out.back() != '\n') out += "\n";
      newline_added = true;
      emit_entry(e);
    }
  }
  std::unordered_set<uint64_t> in_file;
  for (const Line& line : _lines)
    if (line.kind == LineKind::Header) in_file.insert(line.section);
  // Sections without a header line came from set() and go to the end with all their keys.
  for (const Section& s : _sections) {
    if (in_file.count(s.id)) continue;
    if (!out.empty() && out.back() != '\n') out += "\n";
    emit_section(s);
  }
  return out;
}

bool ConfigFile::save(const std::string& path, int* error) const { return FileIO::write_atomic(path, to_text(), error); }

bool ConfigFile::has_section(const std::string& section) const { return _section_index.count(section) > 0; }

bool ConfigFile::has_key(const std::string& section, const std::string& key) const {
  return _find(section, key) != nullptr;
}

std::vector<std::string> ConfigFile::sections() const {
  std::vector<std::string> out;
  out.reserve(_sections.size());
  for (const Section& s : _sections) out.push_back(s.name);
  return out;
}

std::vector<std::string> ConfigFile::keys(const std::string& section) const {
  std::vector<std::string> out;
  auto s = _section_index.find(section);
  if (s == _section_index.end()) return out;
  for (const Entry& e : _sections[s->second].entries) out.push_back(e.key);
  return out;
}

Dict ConfigFile::get(const std::string& section, const std::string& key, const Dict& def) const {
  const Entry* e = _find(section, key);
  return e ? e->value : def;
}

std::string ConfigFile::get_str(const std::string& section, const std::string& key, const std::string& def) const {
  const Entry* e = _find(section, key);
  return e ? dict::to_str(e->value, def) : def;
}

int ConfigFile::get_int(const std::string& section, const std::string& key, int def) const {
  const Entry* e = _find(section, key);
  if (!e) return def;
  // Text that holds no number also gives def. The clamp stands in for a wrapping cast: 3000000000
  // comes back as 2147483647.
  const int64_t v = dict::to_int(e->value, def);
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

double ConfigFile::get_double(const std::string& section, const std::string& key, double def) const {
  const Entry* e = _find(section, key);
  return e ? dict::to_double(e->value, def) : def;
}

bool ConfigFile::get_bool(const std::string& section, const std::string& key, bool def) const {
  const Entry* e = _find(section, key);
  return e ? dict::to_bool(e->value, def) : def;
}

void ConfigFile::set(const std::string& section, const std::string& key, const Dict& value) {
  // read_value is left alone so that to_text() can see the change. A missing section or key is
  // created.
  _entry(_section(section), key).value = value;
}

void ConfigFile::erase(const std::string& section, const std::string& key) {
  auto s = _section_index.find(section);
  if (s == _section_index.end()) return;
  Section& sec = _sections[s->second];
  auto e = sec.index.find(key);
  if (e == sec.index.end()) return;
  // The lines stay; to_text() drops those whose entry id is gone, which covers every line of a
  // repeated key. The section remains, even when empty.
  sec.entries.erase(sec.entries.begin() + static_cast<std::ptrdiff_t>(e->second));
  _reindex(sec);
}

void ConfigFile::erase_section(const std::string& section) {
  auto s = _section_index.find(section);
  if (s == _section_index.end()) return;
  _sections.erase(_sections.begin() + static_cast<std::ptrdiff_t>(s->second));
  _reindex_sections();
}

void ConfigFile::clear() {
  _sections.clear();
  _section_index.clear();
  _lines.clear();
  _ends_with_newline = true;
}

bool ConfigFile::update_key(const std::string& path, const std::string& section, const std::string& key,
                            const Dict& value) {
  ConfigFile cfg;
  const LoadStatus status = cfg.load(path);
  if (status == LoadStatus::Unreadable) return false;
  if (status == LoadStatus::Damaged) {
    // The damaged file is kept whole beside it; what of it reads goes on.
    const std::string aside = DamagedFile::keep_aside(path);
    // Without a kept copy nothing is written, so the save below cannot replace the damaged file.
    if (aside.empty()) return false;
    Log::warning("ConfigFile: " + path + " had lines that do not read; kept as " + aside + ".");
    // Going through set() leaves the lines behind, so the new file is written from sections and
    // keys alone, without comments or damaged lines.
    ConfigFile clean;
    for (const std::string& s : cfg.sections())
      for (const std::string& k : cfg.keys(s)) clean.set(s, k, cfg.get(s, k));
    cfg = clean;
  }
  cfg.set(section, key, value);
  return cfg.save(path);
}
