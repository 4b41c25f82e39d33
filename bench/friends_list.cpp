// The friends page's list rebuilt from an answer of 200 friends with
// requests and invitations (aim: under 16 ms, one frame).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/social/friends_ui.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/services.h"
#include "fixed_names.h"
#include "widget_bench_main.h"

namespace {

// Status, match and last-seen fields follow i % 3, so the rows mix three shapes. Friend 0 is
// online with no extras, friend 1 is in a match that can be watched, friend 2 is offline with an
// age. With 200 friends that makes 67, 67 and 66 rows.
Dict answer(int friends) {
  Dict list = Dict::array();
  const char* statuses[] = {"online", "in_match", "offline"};
  for (int i = 0; i < friends; ++i) {
    Dict f{{"username", "Friend" + std::to_string(i)}, {"status", statuses[i % 3]}, {"can_watch", i % 3 == 1}};
    // Rows 1, 4, 7, 10 get here and alternate odd and even, so both queues occur: 1 is ranked, 4
    // casual.
    if (i % 3 == 1) f["match"] = Dict{{"queue", i % 2 ? "ranked" : "casual"}};
    // The ages spread widely: friend 2 gets 1954 seconds, friend 197 gets 192469, over two days.
    if (i % 3 == 2) f["last_seen_ago_sec"] = i * 977;
    list.push_back(f);
  }
  return Dict{{"incoming", Dict::array({Dict{{"username", "Cid"}}})},
              {"outgoing", Dict::array({Dict{{"username", "Dan"}}})},
              {"friends", list},
              {"lobby_invites", Dict::array({Dict{{"id", "inv_1"}, {"from", "Friend1"}}})}};
}

void friends_200(benchmark::State& state) {
  QTemporaryDir dir;
  Paths::set_user_data(dir.path().toStdString());
  I18nManager i18n{Services::packaged_i18n_setup()};
  i18n.switch_language("en", false);
  ManualClock clock{1.0};
  FrameClock frames;
  MemorySecretStore secrets;
  FixedNames names;
  ServerAPI server("http://127.0.0.1:9", dir.filePath("account.cfg"), secrets, names, clock, frames);
  // The page is built on the services declared above it, so it must stay declared after them to be
  // destroyed first.
  FriendsUI page(FriendsUI::Links{server, i18n, frames, clock});
  page.resize(780, 760);
  // Built before the loop, so only applying the payload is timed, not making it.
  const Dict data = answer(200);
  for (auto _ : state) {
    page.apply_payload(data);
    benchmark::DoNotOptimize(page.list_lines().size());
  }
}
BENCHMARK(friends_200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
