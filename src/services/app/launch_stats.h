#pragma once
// What a report says of the installation: its id (made once from 16 random
// bytes and kept in launch_stats.cfg), the operating-system family and the
// distribution channel.
#include <string>

class Features;

class LaunchStats {
 public:
  static constexpr const char* STATE_PATH = "launch_stats.cfg";

  explicit LaunchStats(std::string state_path = "");

  // 32 lower-case hexadecimal digits; the same on every later run.
  std::string install_id();
  static std::string platform();
  // The first store channel the build names, "dev" in the editor, else "site".
  static std::string channel(const Features& features);
  // 32 lower-case hexadecimal digits from the system's secure source, never
  // the seedable game generator; "" when the source fails.
  static std::string random_id();
  // Whether s has the form random_id gives.
  static bool is_id(const std::string& s);

 private:
  std::string _path;
  std::string _id;
};
