// A 100-seat online royale on the development server: one scripted socket
// client on the loopback among 99 server bots, ending its turns at once and
// answering every bot fight it is handed with its own headless run. Reports
// the wall time to the end of the match (aim: under 30 s) and the rounds.
//
//   build/dev/bench/devserver_royale
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QWebSocket>

#include "bench_content.h"
#include "dev_server.h"
#include "model/bots/fight_run.h"
#include "model/data/hero_database.h"
#include "model/match/rules/game_rules.h"

namespace {

// Plays one seat purely by reacting to socket messages, while the benchmark function runs the
// event loop on the same thread until the client has seen match_over. Connecting asks for a match,
// the match start brings the hero pick, and buy states are answered by ending the turn. A bot
// fight is simulated inside the message handler, so its computing time counts towards the measured
// wall time.
class RoyaleClient {
 public:
  RoyaleClient(const QString& url, int size) {
    _ws.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&_ws, &QWebSocket::connected, [this, size] {
      send("find_match", {{"mode", "online_royale"}, {"name", "Bench"}, {"size", size}, {"bots_only", true}});
    });
    QObject::connect(&_ws, &QWebSocket::textMessageReceived, [this](const QString& t) { on_message(t); });
    _ws.open(QUrl(url));
  }
  bool over = false;
  int rounds = 0, jobs = 0;

 private:
  void send(const QString& type, const QJsonObject& payload) {
    _ws.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"type", type}, {"payload", payload}}).toJson(QJsonDocument::Compact)));
  }
  void on_message(const QString& text) {
    const Dict m = dict_from_text(text.toStdString(), Dict::object());
    const std::string type = dict_str(m, "type", "");
    const Dict p = m.contains("payload") ? m["payload"] : Dict::object();
    if (type == "online_match_started") {
      send("pick_hero", {{"hero_id", QString::fromStdString(bench::packaged_catalogs().heroes->get_all_hero_data().front().id)}});
    } else if (type == "buy_state" && !dict_bool(p, "waiting_fights", false)) {
      // A buy state flagged waiting_fights gets no answer; a missing flag reads as false and ends
      // the turn. The first end_turn carries client_seq 1, the next 2.
      send("buy_intent", {{"intent", "end_turn"}, {"client_seq", ++_seq}});
    } else if (type == "royale_round_results") {
      ++rounds;
    } else if (type == "bot_fight_job") {
      ++jobs;
      FightRun run(p["seat_a"], p["seat_b"], RoyaleFightSim::seed_of(p["seed"]), bench::packaged_catalogs().combat);
      run.advance(-1);
      const FightResult r = run.result();
      // Starts as an explicit array, so a fight without actions is still sent as an empty list.
      Dict actions = Dict::array();
      for (const CombatActionRecord& a : r.actions) actions.push_back(a);
      // fight_id and round go back as they came in the job, naming the fight that this answer
      // belongs to.
      const Dict answer{{"type", "bot_fight_result"},
                        {"payload", Dict{{"fight_id", p["fight_id"]}, {"round", p["round"]}, {"actions", actions},
                                         {"event_fingerprint", r.event_fingerprint}}}};
      _ws.sendTextMessage(QString::fromStdString(answer.dump()));
    } else if (type == "match_over") {
      over = true;
    }
  }
  QWebSocket _ws;
  int _seq = 0;
};

void royale(benchmark::State& state) {
  // Loaded on the first call and kept for the later sizes; the server gets a pointer to it, so it
  // has to outlive each server.
  static const GameRules rules = GameRules::load_file(std::string(QUORVAL_BENCH_CONTENT) + "/" + GameRules::RULES_PATH);
  double seconds = 0;
  int rounds = 0, jobs = 0;
  for (auto _ : state) {
    DevServer server{DevServerOptions{}};
    DevRoomsOptions room_options;
    room_options.seed = 1;
    server.set_room_options(room_options);
    server.set_match_content(&bench::packaged_catalogs(), &rules);
    if (!server.start(0, {})) return state.SkipWithError("no server");
    // Declared after the server, so it is destroyed first and its socket goes while the server
    // still exists.
    RoyaleClient client(server.ws_url(), static_cast<int>(state.range(0)));
    QElapsedTimer clock;
    clock.start();
    while (!client.over && clock.elapsed() < 600'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    seconds = clock.elapsed() / 1000.0;
    rounds = client.rounds;
    jobs = client.jobs;
    // A match still running after 600,000 ms, ten minutes, is reported as an error.
    if (!client.over) state.SkipWithError("the royale did not end");
  }
  state.counters["wall_s"] = seconds;
  state.counters["rounds"] = rounds;
  state.counters["jobs_answered"] = jobs;
}
// One iteration plays one match per size; otherwise the library would choose the repeat count
// itself.
BENCHMARK(royale)->Arg(8)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The sockets and processEvents need the application object, so it comes before the benchmarks
  // run.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
