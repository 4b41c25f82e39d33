#pragma once
// The dictionary type by name only, for headers that take or return it: the
// full JSON header costs about a second per translation unit, so it stays in
// the .cpp files that read or build dictionaries (they include core/dict.h).
#include <nlohmann/json_fwd.hpp>

using Dict = nlohmann::ordered_json;
