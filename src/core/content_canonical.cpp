/*
 * Writes JSON content in a single fixed spelling and digests it into a content version.
 * canonical_file() reads a file and hands its text to canonical_json_text(), which parses it and
 * calls canonical(); there append() walks the value recursively, with number() and append_string()
 * writing the leaves. content_version_of() joins these texts and hashes them. Any change to the
 * spelling changes the hashed text, so versions compare only between programs that spell alike.
 */
#include "core/content_canonical.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/text.h"

namespace {

// The biggest data file is the card table; anything far past it is not content.
constexpr size_t MAX_CONTENT_FILE = 64u << 20;

// The standard library prints no 128-bit integers, so digits are peeled off lowest first and then
// reversed: 305 gives "503", then "305".
std::string digits(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string out;
  while (v > 0) {
    out.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

void append_string(std::string& out, const std::string& s) {
  out.push_back('"');
  for (unsigned char c : s) {
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else out.push_back(static_cast<char>(c));
  }
  out.push_back('"');
}

void append(std::string& out, const Dict& v) {
  switch (v.type()) {
    case Dict::value_t::null: out += "null"; return;
    case Dict::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    // Integers go through double, so 1 and 1.0 read the same. Past 2^53 this can round:
    // 9007199254740993 is written as 9007199254740992.
    case Dict::value_t::number_integer: out += ContentCanonical::number(static_cast<double>(v.get<int64_t>())); return;
    case Dict::value_t::number_unsigned: out += ContentCanonical::number(static_cast<double>(v.get<uint64_t>())); return;
    case Dict::value_t::number_float: out += ContentCanonical::number(v.get<double>()); return;
    case Dict::value_t::string: append_string(out, v.get_ref<const std::string&>()); return;
    case Dict::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : v) {
        if (!first) out.push_back(',');
        first = false;
        append(out, item);
      }
      out.push_back(']');
      return;
    }
    case Dict::value_t::object: {
      // std::string compares as unsigned bytes: the order of UTF-8 bytes is
      // the order of code points.
      // Sorted with their values at hand: a lookup by key in an ordered map
      // is a linear search.
      std::vector<std::pair<const std::string*, const Dict*>> members;
      members.reserve(v.size());
      for (const auto& [key, value] : v.get_ref<const Dict::object_t&>()) members.emplace_back(&key, &value);
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
      out.push_back('{');
      bool first = true;
      for (const auto& [key, value] : members) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, *key);
        out.push_back(':');
        append(out, *value);
      }
      out.push_back('}');
      return;
    }
    // Binary data lands here; a null in its place keeps the commas and brackets around it valid.
    default:
      Log::warning("GameVersion: not JSON data (type " + std::to_string(static_cast<int>(v.type())) + ")");
      out += "null";
      return;
  }
}

}  // namespace

const std::vector<std::string>& ContentCanonical::data_files() {
  static const std::vector<std::string> files = {"data/cards.json", "data/heroes.json", "data/factions.json",
                                                 "data/rules.json"};
  return files;
}

std::string ContentCanonical::number(double x) {
  if (!std::isfinite(x)) {
    Log::warning("GameVersion: not JSON data (type " + std::to_string(static_cast<int>(Dict::value_t::number_float)) +
                 ")");
    return "null";
  }
  if (std::floor(x) == x) {
    // %.0f writes a whole double's exact decimal value; -0 has no sign.
    if (x == 0) return "0";
    // The largest double has 309 digits, so sign and terminator fit.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", x);
    return buf;
  }
  // A double that is not whole is below 2^52, so the count of millionths fits
  // a 128-bit integer exactly.
  const double scaled = std::floor(std::fabs(x) * 1000000.0 + 0.5);
  // Traced for -1.05: m is 1050000, whole is 1 and frac is 50000, padded to "050000" and stripped
  // to "05", which gives "-1.05". The padding keeps the zero after the point.
  const auto m = static_cast<unsigned __int128>(scaled);
  // A tiny negative number must not come out as "-0".
  if (m == 0) return "0";
  const unsigned __int128 whole = m / 1000000;
  const auto frac = static_cast<unsigned>(m % 1000000);
  std::string out = x < 0 ? "-" : "";
  out += digits(whole);
  // Rounding can carry into the whole part: 2.9999999 gives m 3000000 and is written "3".
  if (frac != 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06u", frac);
    std::string f(buf);
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

std::string ContentCanonical::canonical(const Dict& value) {
  std::string out;
  append(out, value);
  return out;
}

std::string ContentCanonical::canonical_json_text(const std::string& text) {
  std::string body = text;
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
  // Duplicate keys keep their last value. Text the bounded reader refuses
  // (too deep, too many keys) is no content: it counts as "null".
  Dict parsed;
  if (!parse_dict(body, parsed)) return "null";
  return canonical(parsed);
}

std::string ContentCanonical::canonical_file(const std::string& path) {
  const FileReadResult r = FileIO::read(path, MAX_CONTENT_FILE);
  if (!r.ok) return "null";
  return canonical_json_text(r.data);
}

std::string ContentCanonical::content_version_of(const std::vector<std::string>& paths) {
  std::string joined;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Canonical text escapes line feeds, so this one can only be a border between files. A file
    // that does not read still takes its place as "null".
    if (i) joined.push_back('\n');
    joined += canonical_file(paths[i]);
  }
  return Hashing::sha256_hex(joined).substr(0, CONTENT_VERSION_LENGTH);
}

std::string ContentCanonical::balance_label_of(const std::string& rules_path) {
  const FileReadResult r = FileIO::read(rules_path, MAX_CONTENT_FILE);
  if (!r.ok) return "";
  std::string body = r.data;
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
  Dict parsed;
  if (!parse_dict(body, parsed) || !parsed.is_object()) return "";
  auto it = parsed.find("balance_version");
  if (it == parsed.end()) return "";
  // A label that is not text is spelled canonically, so the number 1.20 gives "1.2".
  std::string label = it->is_string() ? it->get<std::string>() : canonical(*it);
  return text::trim(label);
}
