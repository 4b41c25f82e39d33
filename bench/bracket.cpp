// The tournament bracket of a 64-player field (six rounds, 63 match boxes,
// a mix of finished, live, open and waiting matches), rendered and laid out
// as a detail view does on every poll (aim: under 20 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>

#include "model/data/i18n_manager.h"
#include "screens/tournament/tournament_bracket.h"
#include "services/app/services.h"
#include "widget_bench_main.h"

namespace {

// Builds one fixed bracket record and renders it again and again into the same shown widget, so
// each timed pass after the first replaces an earlier rendering. The record is made before the
// loop and its cost is not measured.
Dict field_of_64() {
  Dict rounds = Dict::array();
  int players = 64;
  // Halving from 64 gives 32, 16, 8, 4, 2 and 1 matches, 63 in all; the loop ends when one player
  // is left.
  for (int r = 0; players > 1; ++r, players /= 2) {
    Dict matches = Dict::array();
    for (int i = 0; i < players / 2; ++i) {
      // By round: 32 done, then 8 done and 8 playing in turn, then 8 open, and the last 7 waiting.
      const std::string status = r == 0 ? "done" : r == 1 ? (i % 2 ? "playing" : "done") : r == 2 ? "open" : "waiting";
      Dict m{{"id", "r" + std::to_string(r + 1) + "m" + std::to_string(i + 1)},
             {"a", "Player" + std::to_string(2 * i)},
             {"b", i % 7 == 3 ? Dict() : Dict("Player" + std::to_string(2 * i + 1))},
             {"status", status},
             {"best_of", r >= 4 ? 3 : 1},
             {"wins_a", status == "done" ? 1 : 0},
             {"winner", status == "done" ? Dict("Player" + std::to_string(2 * i)) : Dict()},
             {"reason", i % 7 == 3 ? "walkover" : ""},
             {"replay", status == "done"},
             {"replays", r >= 4 ? Dict::array({1, 2}) : Dict::array({1})}};
      matches.push_back(m);
    }
    rounds.push_back(matches);
  }
  return Dict{{"spectator_delay_sec", 30}, {"bracket", rounds}};
}

void bracket_64(benchmark::State& state) {
  I18nManager i18n{Services::packaged_i18n_setup()};
  i18n.switch_language("en", false);
  TournamentBracket bracket(i18n);
  bracket.resize(1600, 900);
  bracket.show();
  const Dict record = field_of_64();
  for (auto _ : state) {
    bracket.render(record, "Player4");
    bracket.layout()->activate();
    QApplication::processEvents();
    // Outside a running event loop, processEvents leaves deleteLater requests pending. Sending
    // them here keeps released widgets from piling up across iterations and counts their deletion
    // in the time.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(bracket_64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
