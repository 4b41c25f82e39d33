#include "services/app/tutorial_state.h"

#include "core/config_file.h"
#include "core/log.h"

namespace {
constexpr const char* SECTION = "tutorial";
}  // namespace

bool TutorialState::mark_done() {
  ConfigFile cfg;
  cfg.load(_path.toStdString());
  cfg.set(SECTION, "offered", true);
  cfg.set(SECTION, "done", true);
  if (cfg.save(_path.toStdString())) return true;
  Log::warning("TutorialState: could not save " + _path.toStdString());
  return false;
}

bool TutorialState::is_done() const {
  ConfigFile cfg;
  cfg.load(_path.toStdString());
  return cfg.get_bool(SECTION, "done", false);
}

bool TutorialState::is_offered() const {
  ConfigFile cfg;
  cfg.load(_path.toStdString());
  return cfg.get_bool(SECTION, "offered", false);
}
