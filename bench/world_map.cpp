// The packaged world map: a full rebuild of its markers (pins, landmarks,
// captions and every faction's creatures; aim under 10 ms) and one frame
// drawn at 1920 x 1080 zoomed to 2.1 (aim under 16 ms).
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "screens/campaign/world_map_ui.h"
#include "widget_bench_main.h"

namespace {

std::string content_file(const std::string& rel) {
  return rel.find("..") == std::string::npos ? std::string(QUORVAL_BENCH_CONTENT) + "/" + rel : std::string();
}

// Owns what the map needs and passes it on as raw pointers. Members are destroyed in reverse
// order, so the map goes first, then the cards, factions, engine and state it was given; keep the
// map declared last.
struct PackagedMap {
  std::unique_ptr<CampaignState> state;
  std::unique_ptr<StoryEngine> engine;
  FactionDatabase factions;
  std::unique_ptr<CardDatabase> cards;
  std::unique_ptr<WorldMapUI> map;

  PackagedMap() {
    const auto dir = std::filesystem::temp_directory_path() / ("quorval_bench_map_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    CampaignStateSetup cs;
    cs.save_path = (dir / CampaignState::SAVE_PATH).string();
    state = std::make_unique<CampaignState>(cs);
    engine = std::make_unique<StoryEngine>(StoryEngineSetup{content_file, state.get(), nullptr});
    factions.load_from_json(content_file("data/factions.json"));
    // The card database gets the address of the faction member, which is already loaded here and
    // outlives it.
    cards = std::make_unique<CardDatabase>(&factions);
    cards->load_database_from_json(content_file("data/cards.json"));
    CampaignScreenServices s;
    s.state = state.get();
    s.engine = engine.get();
    s.cards = cards.get();
    s.factions = &factions;
    map = std::make_unique<WorldMapUI>(s);
    // The same size as the image in the frame benchmark, so one render covers the whole frame.
    map->resize(1920, 1080);
    map->show();
  }
};

void BM_RebuildMarkers(benchmark::State& st) {
  PackagedMap m;
  for (auto _ : st) {
    m.map->rebuild_markers();
    benchmark::DoNotOptimize(m.map->dwellers().size());
  }
}
BENCHMARK(BM_RebuildMarkers)->Unit(benchmark::kMillisecond);

void BM_FrameZoomed(benchmark::State& st) {
  PackagedMap m;
  // Set once, outside the timing; (960, 540) is the middle of the 1920 x 1080 widget.
  m.map->apply_view(2.1, QPointF(960, 540));
  QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : st) {
    // Each iteration opens a painter on the same image, so painter set-up is timed but the image's
    // allocation is not. The painter ends with the iteration, before the next one opens on that
    // image.
    QPainter p(&frame);
    m.map->render(&p);
    benchmark::DoNotOptimize(frame.bits());
  }
}
BENCHMARK(BM_FrameZoomed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
