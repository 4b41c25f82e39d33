#pragma once
// The build's feature tags (web, mobile, editor, a store or web platform) as
// runtime flags, so tests can run each branch on the desktop.
#include <set>
#include <string>

class Features {
 public:
  // The build's own tags; debug backends are allowed in dev and asan builds.
  static Features of_build();

  bool has(const std::string& tag) const { return _tags.count(tag) > 0; }
  void set(const std::string& tag, bool on);
  bool allow_debug_backends() const { return _debug_backends; }
  void set_allow_debug_backends(bool on) { _debug_backends = on; }

 private:
  std::set<std::string> _tags;
  bool _debug_backends = false;
};
