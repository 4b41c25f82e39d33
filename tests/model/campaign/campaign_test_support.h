#pragma once
// A scratch user-data folder per test and the fixture campaign wired as the program wires it.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/file_io.h"
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"

namespace campaign_test {

inline std::string fixture(const std::string& name) { return std::string(QUORVAL_FIXTURES) + "/campaign/" + name; }

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    static int counter = 0;
    _dir = std::filesystem::temp_directory_path() /
           ("quorval_campaign_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
  }
  ~ScratchDir() { std::filesystem::remove_all(_dir); }
  std::string path(const std::string& name) const { return (_dir / name).string(); }
  // A copy of a fixture save as this folder's save file.
  std::string copy_save(const std::string& fixture_name) const {
    const std::string to = path(CampaignState::SAVE_PATH);
    std::filesystem::copy_file(fixture("saves/" + fixture_name), to);
    return to;
  }

 private:
  std::filesystem::path _dir;
};

inline std::string read_text(const std::string& path) { return FileIO::read(path).data; }

// The content file of a fixture root: any path that would leave it gives "".
inline std::string fixture_content(const std::string& relative) {
  if (relative.find("..") != std::string::npos || (!relative.empty() && relative[0] == '/')) return "";
  return fixture("content/" + relative);
}

inline StoryEngineSetup engine_setup(CampaignState& state) {
  StoryEngineSetup setup;
  setup.content_file = fixture_content;
  setup.state = &state;
  return setup;
}

}  // namespace campaign_test
