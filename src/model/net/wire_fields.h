#pragma once
// Strict reads of a message's fields: a field of another type than the one it
// carries reads as absent, never as a converted value, and never throws. A
// number is held to the range of the field it fills.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

namespace wire {

inline constexpr int64_t WHOLE_LIMIT = 1'000'000'000;
// A room's seats are numbered from 0 below this (a search asks for at most 1,000).
inline constexpr int64_t SEAT_LIMIT = 1000;

std::optional<std::string> text(const Dict& d, const char* key);
// A whole number in [lo, hi]; a fraction, a text or a bool reads as absent.
std::optional<int> whole(const Dict& d, const char* key, int64_t lo = -WHOLE_LIMIT, int64_t hi = WHOLE_LIMIT);
// Any finite number (a real in seconds, a rating).
std::optional<double> number(const Dict& d, const char* key);
std::optional<bool> flag(const Dict& d, const char* key);
// The object or list under key, or nothing when it is absent or of another kind.
std::optional<Dict> object(const Dict& d, const char* key);
std::optional<Dict> list(const Dict& d, const char* key);
// The objects of a list (entries of another kind are skipped); empty when it is no list.
std::vector<Dict> objects(const Dict& d, const char* key);
// The texts of a list (entries of another kind are skipped).
std::vector<std::string> texts(const Dict& d, const char* key);

// Writers that leave an absent optional out.
void put(Dict& d, const char* key, const std::optional<std::string>& v);
void put(Dict& d, const char* key, const std::optional<int>& v);
void put(Dict& d, const char* key, const std::optional<double>& v);
void put(Dict& d, const char* key, const std::optional<bool>& v);
void put(Dict& d, const char* key, const std::optional<Dict>& v);
Dict text_list(const std::vector<std::string>& values);
Dict dict_list(const std::vector<Dict>& values);

}  // namespace wire
