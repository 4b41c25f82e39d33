#pragma once
// Canonical JSON (sorted keys, no blanks) and SHA-256, so that the same data
// always hashes the same whatever order its keys were written in.
#include <string>

#include "core/dict_fwd.h"

class Hashing {
 public:
  static std::string canonical_json(const Dict& value);
  static std::string sha256_hex(const std::string& bytes);
  // Pretty JSON as the program's writers of packaged files write it: one tab
  // per level, keys sorted, one final newline.
  static std::string packaged_json(const Dict& value);
  // Returns the value with the keys of every object sorted.
  static Dict sorted(const Dict& value);
};
