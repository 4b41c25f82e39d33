#pragma once
// Path names as text: joining and the safety of a relative name. Pure
// functions of their arguments, with no folder of the process behind them, so
// the model may use them on the paths it is handed.
#include <string>

class PathText {
 public:
  static std::string join(const std::string& dir, const std::string& name);
  // A relative name that stays inside its root: no "..", no absolute path, no NUL.
  static bool is_safe_relative(const std::string& relative);
};
