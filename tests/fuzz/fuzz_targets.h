#pragma once
// Entry points that feed bytes to one reader of outside input each. A target
// returns normally for any input it refuses; a crash, a hang or a sanitizer
// report is a fault. Where a reader promises more (a settings file written
// back unchanged), the target checks it and aborts when it does not hold.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fuzz {

using Target = void (*)(std::span<const uint8_t> bytes);

struct TargetInfo {
  const char* name;  // also the corpus folder under tests/fixtures/fuzz/
  Target run;
};

std::span<const TargetInfo> targets();
const TargetInfo* find_target(const std::string& name);

// Writes bytes to path, replacing what was there (no flush to disk).
void write_plain(const std::string& path, std::span<const uint8_t> bytes);

// Reports a broken promise with the target's name and aborts.
[[noreturn]] void fail(const char* target, const std::string& what);

}  // namespace fuzz
