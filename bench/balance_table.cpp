// The Balance tab's rebuild over the packaged cards and over 500 cards, the
// way typing in its search field rebuilds it: every keystroke recreates every row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <memory>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/balance_table_tab.h"
#include "widget_bench_main.h"

namespace {

struct PanelWithCards {
  std::unique_ptr<I18nManager> i18n;
  std::unique_ptr<AdminPanel> panel;

  explicit PanelWithCards(size_t cards) {
    I18nSetup setup;
    setup.locale_dir = std::string(QUORVAL_BENCH_CONTENT) + "/data/locale";
    i18n = std::make_unique<I18nManager>(setup);
    AdminServices services;
    services.i18n = i18n.get();
    services.content_root = QUORVAL_BENCH_CONTENT;
    panel = std::make_unique<AdminPanel>(services);
    panel->resize(1920, 1080);
    std::vector<Dict>& list = panel->current_cards;
    const size_t pack = list.size();
    // Copies of the pack under new ids, up to the count asked for.
    for (size_t i = pack; i < cards && pack > 0; ++i) {
      Dict copy = list[i % pack];
      copy["id"] = dict_str(copy, "id", "") + "_copy" + std::to_string(i);
      list.push_back(copy);
    }
    panel->balance_tab()->reload_from_host();
  }
  ~PanelWithCards() = default;
};

void rebuild(benchmark::State& state, size_t cards) {
  PanelWithCards env(cards);
  QLineEdit* search = env.panel->balance_tab()->search_field();
  bool typed = false;
  for (auto _ : state) {
    // "c" matches every card id, so each rebuild shows every row.
    search->setText(typed ? "" : "c");
    typed = !typed;
  }
  state.counters["cards"] = static_cast<double>(env.panel->current_cards.size());
}

void BM_BalanceRebuildPack(benchmark::State& state) { rebuild(state, 0); }
void BM_BalanceRebuild500(benchmark::State& state) { rebuild(state, 500); }

BENCHMARK(BM_BalanceRebuildPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BalanceRebuild500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
