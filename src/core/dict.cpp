#include "core/dict.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/log.h"
#include "core/text.h"

namespace dict {

namespace {

const Dict& null_dict() {
  static const Dict kNull;
  return kNull;
}

bool parse_number_text(const std::string& s, double& out) {
  std::string t = text::trim(s);
  if (t.empty()) return false;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (*first == '+') ++first;
  auto res = std::from_chars(first, last, out);
  return res.ec == std::errc() && res.ptr == last && std::isfinite(out);
}

int64_t clamp_to_int64(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kMax = 9.2e18;
  if (v >= kMax) return std::numeric_limits<int64_t>::max();
  if (v <= -kMax) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

}  // namespace

int64_t to_int(const Dict& v, int64_t def) {
  // Unsigned numbers also count as integers; read them first so one above the
  // signed range saturates instead of wrapping negative.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                           : static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return clamp_to_int64(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    double d = 0;
    if (parse_number_text(v.get_ref<const std::string&>(), d)) return clamp_to_int64(d);
  }
  return def;
}

double to_double(const Dict& v, double def) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_string()) {
    double d = 0;
    if (parse_number_text(v.get_ref<const std::string&>(), d)) return d;
  }
  return def;
}

std::string to_str(const Dict& v, const std::string& def) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return def;
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
  }
  return v.dump();
}

bool to_bool(const Dict& v, bool def) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;
  if (v.is_string()) {
    std::string t = text::lower(text::trim(v.get<std::string>()));
    if (t == "true" || t == "1" || t == "yes" || t == "on") return true;
    if (t == "false" || t == "0" || t == "no" || t == "off" || t.empty()) return false;
  }
  return def;
}

bool has(const Dict& d, std::string_view key) { return d.is_object() && d.contains(key); }

const Dict& get(const Dict& d, std::string_view key) {
  if (!d.is_object()) return null_dict();
  auto it = d.find(key);
  return it == d.end() ? null_dict() : *it;
}

}  // namespace dict

int dict_int(const Dict& d, std::string_view key, int def) {
  int64_t v = dict::to_int(dict::get(d, key), def);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
int64_t dict_int64(const Dict& d, std::string_view key, int64_t def) { return dict::to_int(dict::get(d, key), def); }
double dict_double(const Dict& d, std::string_view key, double def) { return dict::to_double(dict::get(d, key), def); }
std::string dict_str(const Dict& d, std::string_view key, const std::string& def) {
  return dict::to_str(dict::get(d, key), def);
}
bool dict_bool(const Dict& d, std::string_view key, bool def) { return dict::to_bool(dict::get(d, key), def); }

Dict dict_obj(const Dict& d, std::string_view key) {
  const Dict& v = dict::get(d, key);
  return v.is_object() ? v : Dict::object();
}
Dict dict_arr(const Dict& d, std::string_view key) {
  const Dict& v = dict::get(d, key);
  return v.is_array() ? v : Dict::array();
}
std::vector<std::string> dict_str_list(const Dict& d, std::string_view key) {
  std::vector<std::string> out;
  const Dict& v = dict::get(d, key);
  if (!v.is_array()) return out;
  for (const auto& e : v) out.push_back(dict::to_str(e));
  return out;
}

namespace {

// The deepest nesting of brackets outside strings, stopping once past limit;
// one pass, no recursion. Malformed text is left to the parser.
int nesting_depth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      depth = std::max(0, depth - 1);
    }
  }
  return deepest;
}

// Builds the Dict from the parser's events: each object's members are
// gathered first and stored once at their final size, so no key is copied as
// an object grows (twice as fast as the library's own builder on a large
// text). A repeated key keeps its first place and its last value, as there.
// The library's ordered map finds a key by a linear search, so repeated keys
// of a large object are found through a hash of its keys instead: building
// an object is linear in its keys. An object past MAX_JSON_OBJECT_KEYS stops
// the parse, since every later lookup in it is linear too.
class Builder : public nlohmann::json_sax<Dict> {
 public:
  bool null() override { return put(Dict(nullptr)); }
  bool boolean(bool v) override { return put(Dict(v)); }
  bool number_integer(number_integer_t v) override { return put(Dict(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Dict(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Dict(v)); }
  bool string(string_t& v) override { return put(Dict(std::move(v))); }
  bool binary(binary_t& v) override { return put(Dict::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& k) override {
    Level& level = _levels[_depth - 1];
    if (level.members.size() >= MAX_JSON_OBJECT_KEYS) {
      refused = "an object holds more than " + std::to_string(MAX_JSON_OBJECT_KEYS) + " keys";
      return false;
    }
    level.key = std::move(k);
    return true;
  }
  bool end_object() override {
    Level& level = _levels[--_depth];
    Dict object(Dict::value_t::object);
    store_members(level.members, object.get_ref<Dict::object_t&>());
    level.members.clear();
    return put(std::move(object));
  }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override {
    Level& level = _levels[--_depth];
    Dict array(Dict::value_t::array);
    auto& items = array.get_ref<Dict::array_t&>();
    items.reserve(level.items.size());
    for (Dict& v : level.items) items.push_back(std::move(v));
    level.items.clear();
    return put(std::move(array));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

  Dict take() { return std::move(_root); }
  std::string error;    // the parser's own, for text that is not JSON
  std::string refused;  // a limit of ours the text went past

 private:
  // The containers being read, outermost first; their lists keep their
  // capacity for the next container at that depth.
  using Members = std::vector<std::pair<std::string, Dict>>;
  struct Level {
    bool object = false;
    std::string key;
    Members members;
    std::vector<Dict> items;
  };

  // Up to this many members, a linear search for a repeated key is cheaper
  // than hashing them.
  static constexpr size_t LINEAR_MEMBERS = 16;

  static void store_members(Members& from, Dict::object_t& members) {
    // The ordered map is a vector of its pairs: filled in place, once.
    Dict::object_t::Container& slots = members;
    slots.reserve(from.size());
    if (from.size() <= LINEAR_MEMBERS) {
      for (auto& [k, v] : from) {
        auto placed = members.emplace(std::move(k), std::move(v));
        if (!placed.second) placed.first->second = std::move(v);
      }
      return;
    }
    // Where each member goes: its own new slot, or the slot of the first
    // member with its key.
    std::vector<size_t> slot_of(from.size());
    {
      std::unordered_map<std::string_view, size_t> first;
      first.reserve(from.size());
      size_t count = 0;
      for (size_t i = 0; i < from.size(); ++i) {
        auto [it, fresh] = first.try_emplace(std::string_view(from[i].first), count);
        slot_of[i] = it->second;
        if (fresh) ++count;
      }
    }
    for (size_t i = 0; i < from.size(); ++i) {
      if (slot_of[i] == slots.size()) slots.emplace_back(std::move(from[i].first), std::move(from[i].second));
      else slots[slot_of[i]].second = std::move(from[i].second);
    }
  }

  bool open(bool object) {
    if (_depth == _levels.size()) _levels.emplace_back();
    _levels[_depth++].object = object;
    return true;
  }
  bool put(Dict&& v) {
    if (_depth == 0) {
      _root = std::move(v);
      return true;
    }
    Level& level = _levels[_depth - 1];
    if (level.object) level.members.emplace_back(std::move(level.key), std::move(v));
    else level.items.push_back(std::move(v));
    return true;
  }

  std::vector<Level> _levels;
  size_t _depth = 0;
  Dict _root;
};

}  // namespace

bool parse_dict(std::string_view text, Dict& out, std::string& error) {
  if (nesting_depth(text, MAX_JSON_DEPTH) > MAX_JSON_DEPTH) {
    error = "nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
    // Said once here, so every reader's own "cannot parse" line has its reason.
    Log::warning("Dict: JSON text " + error + " is not read.");
    return false;
  }
  Builder builder;
  if (!Dict::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true, true)) {
    if (builder.refused.empty()) {
      error = std::string("not JSON (") + builder.error + ")";
    } else {
      error = builder.refused;
      Log::warning("Dict: JSON text where " + error + " is not read.");
    }
    return false;
  }
  out = builder.take();
  error.clear();
  return true;
}

bool parse_dict(std::string_view text, Dict& out) {
  std::string error;
  return parse_dict(text, out, error);
}

Dict dict_from_text(std::string_view text, const Dict& fallback) {
  Dict out;
  return parse_dict(text, out) ? out : fallback;
}
