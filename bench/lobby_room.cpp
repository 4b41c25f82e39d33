// One redraw of the lobby room holding 100 members.
#include <benchmark/benchmark.h>

#include "lobby_bench_links.h"
#include "screens/lobby/lobby_room_ui.h"
#include "widget_bench_main.h"

namespace {

// Feeds one fixed state of state.range(0) members to an open room again and again through the
// client's lobby_state_changed signal. The members, the environment and the room are set up before
// the loop, so only the emission and the member_rows() call are timed.
void redraw_members(benchmark::State& state) {
  bench::LobbyBenchEnv env;
  env.online.key = "m0";
  Dict members = Dict::array();
  for (int i = 0; i < state.range(0); ++i)
    members.push_back(Dict{{"member_key", "m" + std::to_string(i)}, {"name", "player " + std::to_string(i)},
                           {"role", i % 10 == 9 ? "spectator" : "player"}, {"faction", "humans"},
                           {"ready", i % 2 == 0}, {"connected", i % 7 != 3}, {"has_account", true}});
  // host_key equals env.online.key, which makes the local member the host. player_count stays 100
  // whatever Arg says, so change the two together.
  env.online.state = Dict{{"code", "ABCDE2"}, {"host_key", "m0"},
                          {"options", Dict{{"mode", "online_royale"}, {"player_count", 100}}}, {"members", members}};
  LobbyRoomUI room(env.links());
  room.open_from_client();
  for (auto _ : state) {
    Q_EMIT env.online.lobby_state_changed(env.online.state);
    benchmark::DoNotOptimize(room.member_rows().size());
  }
}
BENCHMARK(redraw_members)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
