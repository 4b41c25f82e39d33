// The offline royale's set-up table: a seat count from 2 to 100 and paging
// to the last page, each a full rebuild of the shown rows.
#include <benchmark/benchmark.h>

#include <QSpinBox>

#include "lobby_bench_links.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "widget_bench_main.h"

namespace {

void seats_and_paging(benchmark::State& state) {
  bench::LobbyBenchEnv env;
  LobbySetupUI form(env.links());
  form.open_lobby("sp_br");
  const int seats = static_cast<int>(state.range(0));
  for (auto _ : state) {
    form.br_player_count_spin->setValue(2);
    form.br_player_count_spin->setValue(seats);
    while (form.opponents_page() < form.page_count() - 1) form.next_page();
    benchmark::DoNotOptimize(form.opponent_rows().size());
  }
}
BENCHMARK(seats_and_paging)->Arg(2)->Arg(14)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
