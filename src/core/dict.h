#pragma once
// Ordered JSON dictionary and typed reads with defaults.
// Outside data (files, server messages) arrives as Dict; every read says what
// it falls back to, so a wrong type never throws past the reader.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Dict = nlohmann::ordered_json;

namespace dict {

// Whole number from a number (fraction dropped toward zero), a bool (0/1) or a
// text holding a number; anything else gives the default.
int64_t to_int(const Dict& v, int64_t def = 0);
double to_double(const Dict& v, double def = 0.0);
// Text of a string; numbers and bools written as JSON would; null gives def.
std::string to_str(const Dict& v, const std::string& def = "");
bool to_bool(const Dict& v, bool def = false);

bool has(const Dict& d, std::string_view key);
const Dict& get(const Dict& d, std::string_view key);  // null when absent or d is not an object

}  // namespace dict

int dict_int(const Dict& d, std::string_view key, int def = 0);
int64_t dict_int64(const Dict& d, std::string_view key, int64_t def = 0);
double dict_double(const Dict& d, std::string_view key, double def = 0.0);
std::string dict_str(const Dict& d, std::string_view key, const std::string& def = "");
bool dict_bool(const Dict& d, std::string_view key, bool def = false);
// A copy of the object or array stored under key; an empty one when absent or of another type.
Dict dict_obj(const Dict& d, std::string_view key);
Dict dict_arr(const Dict& d, std::string_view key);
std::vector<std::string> dict_str_list(const Dict& d, std::string_view key);

// The one entry for JSON from outside (files, messages, snapshots). Parses
// text; false (and out untouched) when it is not JSON, nests arrays and
// objects deeper than MAX_JSON_DEPTH, which is refused before anything is
// built (copying and comparing a Dict recurse once per level), or holds an
// object of more than MAX_JSON_OBJECT_KEYS members (a key is found in an
// object by a linear search, so every reader of a huge one would be slow).
// Building an object is linear in its keys.
inline constexpr int MAX_JSON_DEPTH = 64;
inline constexpr size_t MAX_JSON_OBJECT_KEYS = 20000;
bool parse_dict(std::string_view text, Dict& out);
// The same; error names the fault ("nested deeper than 64 levels", "an object
// holds more than 20000 keys", "not JSON (...)") when it answers false.
bool parse_dict(std::string_view text, Dict& out, std::string& error);
// The text parsed by parse_dict, or fallback (null unless given) when it
// refuses the text.
Dict dict_from_text(std::string_view text, const Dict& fallback = Dict());
