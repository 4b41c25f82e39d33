// Every packaged card's art prompt written from the pack's tables (English
// name, lore and rules text), softened for a model that needs it and shaped
// for the local image server: the whole pack in one iteration.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "core/log.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "services/app/frame_clock.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_generation.h"
#include "services/app/secret_store.h"
#include "services/app/services.h"

namespace {

// Times only text work: the services, the art generator and the card list are built once before
// the loop, and each iteration then runs every card through the same chain. Art builds a prompt
// from the card's name, faction, lore and ability, gen shapes it to the SDXL portrait size, and a
// negative prompt is derived from the unshaped prompt. NoArt stands in for the art store: it
// reports no local art and refuses every image, so nothing is kept.
class NoArt : public CardArtStore {
 public:
  bool has_local_art(const std::string&) const override { return false; }
  bool store_card_art(const std::string&, const QImage&) override { return false; }
};

void pack_prompts(benchmark::State& state) {
  QTemporaryDir user;
  Paths::set_content(QUORVAL_BENCH_CONTENT);
  Paths::set_user_data(user.path().toStdString());
  Log::set_echo(false);
  Services content;
  content.start("en");
  QNetworkAccessManager net;
  MemorySecretStore secrets;
  FrameClock frames;
  NoArt store;
  // Declared after the objects it is handed, so it is destroyed before them.
  ArtGeneration art({net, secrets, frames, store, content.i18n(), content.cards()}, user.filePath("art_settings.cfg"),
                    QString::fromStdString(Paths::content_path(ArtPromptWording::DATA_PATH)));
  AIGenerator gen(net);
  gen.sd_checkpoint = "sdxl_base";  // the trait words too
  std::vector<Dict> cards;
  for (const CardPtr& c : content.cards()->all_cards())
    cards.push_back(Dict{{"id", c->id}, {"card_name", c->card_name}, {"faction", c->faction}});
  size_t chars = 0;
  for (auto _ : state) {
    for (const Dict& card : cards) {
      const QString prompt = art.build_generation_prompt(
          art.display_name_for_prompt(card), QString::fromStdString(dict_str(card, "faction")), art.lore_from_card(card),
          art.ability_from_card(card), QString::fromStdString(dict_str(card, "id")), true);
      const QString shaped = gen.shape_sd_prompt(prompt, AIGenerator::SDXL_PORTRAIT_W, AIGenerator::SDXL_PORTRAIT_H);
      // Adding up the lengths makes each result count, so the compiler cannot drop the work. The
      // sum runs over all iterations and is not the size of one pack.
      chars += size_t(prompt.size() + shaped.size() + AIGenerator::build_sd_negative_prompt(prompt).size());
    }
  }
  benchmark::DoNotOptimize(chars);
  state.counters["cards"] = double(cards.size());
}
BENCHMARK(pack_prompts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while the application object is constructed, so this must come
  // first. A platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
