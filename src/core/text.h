#pragma once
// Small text helpers shared by every layer (ASCII case rules, as the data keys are ASCII).
#include <string>
#include <string_view>
#include <vector>

namespace text {

std::string trim(std::string_view s);
std::string lower(std::string_view s);
std::string upper(std::string_view s);
bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string replace_all(std::string s, std::string_view from, std::string_view to);
// printf-like filling of "%s" and "%d" in order, for log messages written as in the data formats.
std::string fmt(std::string_view pattern, const std::vector<std::string>& args);

}  // namespace text
