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
// The targets of the application's services (error reports, patches,
// updates, the profile, the account and its tokens, strategy statistics).
std::span<const TargetInfo> app_targets();
// The targets of the messages between the client and the game server.
std::span<const TargetInfo> net_targets();
const TargetInfo* find_target(const std::string& name);

// Writes bytes to path, replacing what was there (no flush to disk).
void write_plain(const std::string& path, std::span<const uint8_t> bytes);
// The process's scratch folder, and bytes written to a file in it.
std::string scratch_path(const std::string& relative);
std::string put(const std::string& relative, std::span<const uint8_t> bytes);
std::string text_of(std::span<const uint8_t> bytes);

// Reports a broken promise with the target's name and aborts.
[[noreturn]] void fail(const char* target, const std::string& what);

}  // namespace fuzz
