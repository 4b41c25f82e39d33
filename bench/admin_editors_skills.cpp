// Filling the hero editor: the pack's hero with the most skills shown as nine
// skill rows (card choices, sound and effect pickers, texts), laid out at the
// editor's width. Aim: under 30 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <iostream>
#include <memory>

#include "core/file_io.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/hero_skill_editor_row.h"
#include "screens/admin/vfx_editor_block.h"
#include "widget_bench_main.h"

namespace {

Dict packaged(const char* relative) {
  Dict d;
  if (!parse_dict(FileIO::read(std::string(QUORVAL_BENCH_CONTENT) + "/" + relative).data, d)) {
    std::cerr << "cannot read " << relative << "\n";
    std::abort();
  }
  return d;
}

// The skills of the hero that has most of them, tier after tier.
std::vector<Dict> busiest_hero_skills(const Dict& heroes) {
  std::vector<Dict> best;
  for (const Dict& hero : heroes) {
    std::vector<Dict> skills;
    if (!hero.contains("skills") || !hero["skills"].is_object()) continue;
    for (const auto& [tier, list] : hero["skills"].items())
      if (list.is_array())
        for (const Dict& skill : list) skills.push_back(skill);
    if (skills.size() > best.size()) best = skills;
  }
  return best;
}

// state.range(0): 1 = the effect scenes read once for all rows, as the hero
// editor does; 0 = each row's picker reads them itself (for comparison).
void BM_HeroEditorNineSkillRows(benchmark::State& state) {
  const bool shared_effects = state.range(0) == 1;
  QTemporaryDir settings;
  I18nSetup setup;
  setup.settings_path = settings.filePath("settings.cfg").toStdString();
  setup.locale_dir = std::string(QUORVAL_BENCH_CONTENT) + "/data/locale";
  setup.system_locale = SystemLocale::from_name("en_US");
  I18nManager i18n(setup);
  const Dict cards_file = packaged("data/cards.json");
  const Dict& card_list = cards_file.is_object() && cards_file.contains("cards") ? cards_file["cards"] : cards_file;
  const std::vector<Dict> cards(card_list.begin(), card_list.end());
  std::vector<Dict> skills = busiest_hero_skills(packaged("data/heroes.json"));
  while (skills.size() < 9) skills.push_back(Dict{{"type", "active"}, {"effect", "SUMMON"}});
  skills.resize(9);

  QWidget editor;
  editor.resize(900, 1400);
  auto* column = new QVBoxLayout(&editor);
  editor.show();
  for (auto _ : state) {
    std::vector<HeroSkillEditorRow*> rows;
    // As the hero editor does: the effect scenes read and the card choices
    // made once for all the rows.
    const auto effects = shared_effects
                             ? std::make_shared<const std::vector<std::string>>(VFXEditorBlock::packaged_effects())
                             : nullptr;
    const std::vector<CardChoice> choices = shared_effects ? CardChoices::make(&i18n, cards) : std::vector<CardChoice>{};
    for (const Dict& skill : skills) {
      auto* row = new HeroSkillEditorRow(&i18n, QUORVAL_BENCH_CONTENT, &editor);
      if (shared_effects)
        row->set_card_choices(choices);
      else
        row->set_card_options(cards);
      row->set_effect_list(effects);
      column->addWidget(row);
      row->show();
      row->setup(skill);
      rows.push_back(row);
    }
    column->activate();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(rows.back()->get_data());
    state.PauseTiming();
    for (HeroSkillEditorRow* row : rows) delete row;
    state.ResumeTiming();
  }
  state.counters["cards"] = double(cards.size());
}

// One effect picker of those rows: the list of packaged effects, then the widget.
void BM_PackagedEffects(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(VFXEditorBlock::packaged_effects());
}

void BM_EffectPickerBuilt(benchmark::State& state) {
  for (auto _ : state) {
    VFXEditorBlock block;
    block.setup(Dict::object());
    benchmark::DoNotOptimize(block.get_data());
  }
}

BENCHMARK(BM_HeroEditorNineSkillRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackagedEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectPickerBuilt)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
