#pragma once
// Small text helpers shared by every layer (ASCII case rules, as the data keys are ASCII).
#include <string>
#include <string_view>
#include <vector>

namespace text {

// ASCII case mapping, whatever the process locale: the model compares keys
// with it, so a locale must never change an outcome (and it is cheap).
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The blanks trim() takes away.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trim(std::string_view s);
// trim() without a copy: a view into s.
inline std::string_view trimmed_view(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}
// lower(trim(a)) == lower(trim(b)), without building either.
inline bool same_key(std::string_view a, std::string_view b) {
  a = trimmed_view(a);
  b = trimmed_view(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}
std::string lower(std::string_view s);
std::string upper(std::string_view s);
// In line: the fights ask them of every status and counter key, mostly
// with a literal prefix, whose length is then known when compiling.
inline bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::char_traits<char>::compare(s.data(), prefix.data(), prefix.size()) == 0;
}
inline bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         std::char_traits<char>::compare(s.data() + (s.size() - suffix.size()), suffix.data(), suffix.size()) == 0;
}
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string replace_all(std::string s, std::string_view from, std::string_view to);
// printf-like filling of "%s" and "%d" in order, for log messages written as in the data formats.
std::string fmt(std::string_view pattern, const std::vector<std::string>& args);

}  // namespace text
