/*
 * Reads typed fields out of a Dict and writes optional ones into it. A reader checks the JSON type
 * of the value and gives nothing, or an empty vector in objects and texts, when it does not fit.
 * The put overloads are the counterpart: they write only a set optional, so unset fields stay off
 * the wire.
 */
#include "model/net/wire_fields.h"

#include <cmath>

#include "core/dict.h"
#include "core/outside_values.h"

namespace wire {

std::optional<std::string> text(const Dict& d, const char* key) {
  const Dict& v = dict::get(d, key);
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<int> whole(const Dict& d, const char* key, int64_t lo, int64_t hi) {
  const Dict& v = dict::get(d, key);
  if (!v.is_number()) return std::nullopt;
  // A fraction is no whole number here: it is not cut to one.
  if (v.is_number_float() && std::trunc(v.get<double>()) != v.get<double>()) return std::nullopt;
  // By now 3.5 has been refused, while 3.0 gets this far. The bounds must lie within int, or the
  // cast below could change the value.
  const std::optional<int64_t> n = dict::whole_in(v, lo, hi);
  if (!n) return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<double> number(const Dict& d, const char* key) {
  const Dict& v = dict::get(d, key);
  if (!v.is_number()) return std::nullopt;
  const double x = v.get<double>();
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<bool> flag(const Dict& d, const char* key) {
  const Dict& v = dict::get(d, key);
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

std::optional<Dict> object(const Dict& d, const char* key) {
  const Dict& v = dict::get(d, key);
  if (!v.is_object()) return std::nullopt;
  return v;
}

std::optional<Dict> list(const Dict& d, const char* key) {
  const Dict& v = dict::get(d, key);
  if (!v.is_array()) return std::nullopt;
  return v;
}

// Entries of other types are dropped, so positions can shift: [{}, 3, {}] gives two objects. An
// absent list and an empty one look the same.
std::vector<Dict> objects(const Dict& d, const char* key) {
  std::vector<Dict> out;
  const Dict& v = dict::get(d, key);
  if (!v.is_array()) return out;
  for (const Dict& e : v)
    if (e.is_object()) out.push_back(e);
  return out;
}

std::vector<std::string> texts(const Dict& d, const char* key) {
  std::vector<std::string> out;
  const Dict& v = dict::get(d, key);
  if (!v.is_array()) return out;
  for (const Dict& e : v)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// An unset optional leaves an existing key as it is. Pass an optional: a plain int would convert
// to several of these overloads and be ambiguous.
void put(Dict& d, const char* key, const std::optional<std::string>& v) {
  if (v) d[key] = *v;
}
void put(Dict& d, const char* key, const std::optional<int>& v) {
  if (v) d[key] = *v;
}
void put(Dict& d, const char* key, const std::optional<double>& v) {
  if (v) d[key] = *v;
}
void put(Dict& d, const char* key, const std::optional<bool>& v) {
  if (v) d[key] = *v;
}
void put(Dict& d, const char* key, const std::optional<Dict>& v) {
  if (v) d[key] = *v;
}

Dict text_list(const std::vector<std::string>& values) {
  // Dict::array() makes an empty vector go out as [] and not null.
  Dict a = Dict::array();
  for (const std::string& v : values) a.push_back(v);
  return a;
}

Dict dict_list(const std::vector<Dict>& values) {
  Dict a = Dict::array();
  for (const Dict& v : values) a.push_back(v);
  return a;
}

}  // namespace wire
