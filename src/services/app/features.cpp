#include "services/app/features.h"

Features Features::of_build() {
  Features f;
#ifdef QUORVAL_DEBUG_BACKENDS
  f._debug_backends = true;
#endif
#ifdef QUORVAL_FEATURE_TAGS
  // A comma-separated list from the build ("web,yandex").
  std::string tags = QUORVAL_FEATURE_TAGS;
  size_t start = 0;
  while (start <= tags.size()) {
    const size_t comma = tags.find(',', start);
    const std::string tag = tags.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The editor is a run's choice (--editor), never the build's.
    if (!tag.empty() && tag != "editor") f._tags.insert(tag);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
#endif
  return f;
}

void Features::set(const std::string& tag, bool on) {
  if (on) _tags.insert(tag);
  else _tags.erase(tag);
}
