#include "core/outside_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

bool salvage_dict(std::string_view text, Dict& out) {
  size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  const size_t start = i;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i >= text.size() || (text[i] != '{' && text[i] != '[')) return false;
  const char closer = text[i] == '{' ? '}' : ']';
  // Where a prefix of whole top-level members ends: before each top-level
  // comma, and at the end of the text (a file cut short after its last member).
  std::vector<size_t> cuts{i + 1};
  int depth = 1;
  bool in_string = false, escaped = false;
  size_t end = text.size();
  for (size_t k = i + 1; k < text.size(); ++k) {
    const char c = text[k];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      if (--depth == 0) {
        end = k;
        break;
      }
    } else if (c == ',' && depth == 1) cuts.push_back(k);
  }
  // A text cut short inside a number would read as another number: its last
  // member then counts as lost.
  const size_t last = text.find_last_not_of(" \t\r\n", end == text.size() ? end : end - 1);
  const bool cut_in_number = end == text.size() && last != std::string_view::npos &&
                             (std::isdigit(static_cast<unsigned char>(text[last])) || text[last] == '.');
  if (!cut_in_number) cuts.push_back(end);
  auto attempt = [&](size_t cut, Dict& into) {
    std::string candidate(text.substr(start, cut - start));
    while (!candidate.empty() && (std::isspace(static_cast<unsigned char>(candidate.back())) || candidate.back() == ','))
      candidate.pop_back();
    candidate += closer;
    std::string error;
    return parse_dict(candidate, into, error);
  };
  // A prefix that reads means every shorter one reads: the longest is found by halving.
  Dict best;
  if (!attempt(cuts.front(), best)) return false;
  size_t lo = 0, hi = cuts.size() - 1;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    Dict d;
    if (attempt(cuts[mid], d)) {
      lo = mid;
      best = std::move(d);
    } else {
      hi = mid - 1;
    }
  }
  out = std::move(best);
  return true;
}

namespace dict {

std::optional<int64_t> whole_in(const Dict& v, int64_t lo, int64_t hi) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (hi < 0) return lo;
    return u > static_cast<uint64_t>(hi) ? hi : std::max<int64_t>(lo, static_cast<int64_t>(u));
  }
  if (v.is_number_integer()) return std::clamp<int64_t>(v.get<int64_t>(), lo, hi);
  if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    if (std::isnan(d)) return std::nullopt;
    if (d <= static_cast<double>(lo)) return lo;
    if (d >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::optional<int64_t> rounded_in(const Dict& v, int64_t lo, int64_t hi) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isnan(d)) return std::nullopt;
    return whole_in(Dict(std::round(d)), lo, hi);
  }
  return whole_in(v, lo, hi);
}

}  // namespace dict
