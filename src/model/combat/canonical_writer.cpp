#include "model/combat/canonical_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/dict.h"

void CanonicalWriter::_long_bytes(const char* s, size_t n) {
  flush();
  if (n <= BLOCK) {
    std::memcpy(_p, s, n);
    _p += n;
  } else {
    _drain(_context, s, n);
  }
}

void CanonicalWriter::_far_text(std::string_view s) {
  // Too long for the room left: written in pieces, or escaped as a whole.
  for (const char c : s)
    if (!plain_char(c)) return _escaped_text(s);
  put('"');
  bytes(s.data(), s.size());
  put('"');
}

void CanonicalWriter::_escaped_text(std::string_view s) {
  const std::string quoted = Dict(std::string(s)).dump(-1, ' ', false, Dict::error_handler_t::replace);
  bytes(quoted.data(), quoted.size());
}

void CanonicalWriter::real(double v) {
  // A whole number of up to 15 digits is written as the serializer writes
  // it, its digits and ".0" (minus zero keeps its sign, so it takes the general path).
  if (v == std::trunc(v) && std::fabs(v) < 1e15 && !(v == 0 && std::signbit(v))) {
    integer(static_cast<int64_t>(v));
    put(".0");
    return;
  }
  const std::string written = Dict(v).dump(-1, ' ', false, Dict::error_handler_t::replace);
  bytes(written.data(), written.size());
}

void CanonicalWriter::value(const Dict& v) {
  if (v.is_object()) {
    std::vector<Dict::const_iterator> items;
    items.reserve(v.size());
    for (auto it = v.cbegin(); it != v.cend(); ++it) items.push_back(it);
    std::sort(items.begin(), items.end(),
              [](const Dict::const_iterator& a, const Dict::const_iterator& b) { return a.key() < b.key(); });
    put('{');
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) put(',');
      text(items[i].key());
      put(':');
      value(items[i].value());
    }
    put('}');
    return;
  }
  if (v.is_array()) {
    put('[');
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) put(',');
      value(v[i]);
    }
    put(']');
    return;
  }
  if (v.is_number_unsigned()) return unsigned_integer(v.get<uint64_t>());
  if (v.is_number_integer()) return integer(v.get<int64_t>());
  if (v.is_string()) return text(v.get_ref<const std::string&>());
  if (v.is_boolean()) return boolean(v.get<bool>());
  if (v.is_null()) return put("null");
  // Reals, and anything else the serializer knows how to write.
  const std::string written = v.dump(-1, ' ', false, Dict::error_handler_t::replace);
  bytes(written.data(), written.size());
}
