// Loading the packaged campaign and showing a node (aims: under 30 ms and 8 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "model/campaign/campaign_state.h"
#include "model/campaign/story_director.h"
#include "model/campaign/story_engine.h"

namespace {

// Joins a path to the content root; a path holding ".." gives an empty string, so "../x.json" is
// never joined to the root.
std::string content_file(const std::string& rel) {
  return rel.find("..") == std::string::npos ? std::string(QUORVAL_BENCH_CONTENT) + "/" + rel : std::string();
}

// The process id in the directory name keeps two runs at the same time from sharing a save path.
// The directory is created here, the save file is not.
std::string scratch_save() {
  const auto dir = std::filesystem::temp_directory_path() / ("quorval_bench_story_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / CampaignState::SAVE_PATH).string();
}

void BM_LoadPackagedCampaign(benchmark::State& st) {
  CampaignStateSetup cs;
  cs.save_path = scratch_save();
  CampaignState state(cs);
  for (auto _ : st) {
    // Built inside the loop, so each iteration pays for a whole engine, while the campaign state
    // is shared.
    StoryEngine engine({content_file, &state, nullptr});
    benchmark::DoNotOptimize(engine.node_count());
  }
}
BENCHMARK(BM_LoadPackagedCampaign)->Unit(benchmark::kMillisecond);

void BM_ShowNode(benchmark::State& st) {
  CampaignStateSetup cs;
  cs.save_path = scratch_save();
  CampaignState state(cs);
  StoryEngine engine({content_file, &state, nullptr});
  StoryDirector director(state, engine);
  // Engine and director exist before the loop, so loading stays out of this figure.
  for (auto _ : st) benchmark::DoNotOptimize(director.show("prologue_gate").choices.size());
}
BENCHMARK(BM_ShowNode)->Unit(benchmark::kMillisecond);

}  // namespace
