// One development server hosting many duel rooms at once, each of two
// scripted socket clients on the loopback that search, pick, buy, end their
// turns and fight with the first legal move. Reports the duels played per
// minute, the p99 time from a client's intent or fight move to the server's
// answer, and the memory per live room (the clients' in-process sockets
// included, so it is an upper bound of the server's share).
//
//   build/dev/bench/devserver_rooms --benchmark_filter='rooms/1000'
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QWebSocket>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench_content.h"
#include "dev_server.h"
#include "model/bots/ai_policy.h"
#include "model/combat/combat_state.h"
#include "model/data/hero_database.h"
#include "model/match/rules/game_rules.h"

namespace {

long rss_kb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return 0;
}

// A client that plays its seat as messages come, one intent in flight at a time.
class Client {
 public:
  Client(const QString& url, const QString& name, std::vector<qint64>* latencies, int* finished)
      : _name(name), _latencies(latencies), _finished(finished) {
    _ws.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&_ws, &QWebSocket::connected, [this] {
      send("find_match", {{"mode", "online_1v1"}, {"name", _name}, {"faction", "humans"}});
    });
    QObject::connect(&_ws, &QWebSocket::textMessageReceived, [this](const QString& t) { on_message(t); });
    _ws.open(QUrl(url));
  }
  bool live() const { return _started && !_over; }

 private:
  void send(const QString& type, const QJsonObject& payload) {
    _ws.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"type", type}, {"payload", payload}}).toJson(QJsonDocument::Compact)));
  }
  void timed(const QString& type, QJsonObject payload) {
    payload["client_seq"] = ++_seq;
    _sent.start();
    send(type, payload);
  }
  void answered() {
    if (_sent.isValid()) _latencies->push_back(_sent.nsecsElapsed() / 1000);
    _sent.invalidate();
  }
  void next_intent() {
    if (_script.isEmpty()) return;
    timed("buy_intent", _script.takeFirst());
  }
  void on_message(const QString& text) {
    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = m.value("type").toString();
    const QJsonObject p = m.value("payload").toObject();
    if (type == "online_match_started") {
      _started = true;
      send("pick_hero", {{"hero_id", QString::fromStdString(bench::packaged_catalogs().heroes->get_all_hero_data().front().id)}});
    } else if (type == "buy_state") {
      _script = {QJsonObject{{"intent", "reroll"}}, QJsonObject{{"intent", "buy"}, {"row", "racial"}, {"index", 0}},
                 QJsonObject{{"intent", "buy"}, {"row", "racial"}, {"index", 1}}, QJsonObject{{"intent", "end_turn"}}};
      next_intent();
    } else if (type == "buy_update" && p.value("intent").toString() != "round_end") {
      answered();
      next_intent();
    } else if (type == "combat_start" || type == "combat_events" || type == "action_rejected") {
      if (type == "combat_start") _side = p.value("side").toInt();
      if (type == "action_rejected" || p.contains("client_seq")) answered();
      if (type != "action_rejected") _fight = p.value("state").toObject();
      move(type == "action_rejected");
    } else if (type == "match_over") {
      _over = true;
      ++*_finished;
      _ws.close();
    }
  }
  void move(bool refused) {
    if (_fight.value("is_over").toBool() || _fight.value("current_side").toInt() != _side) return;
    QJsonObject record{{"type", "END_TURN"}, {"side", _side}};
    if (!refused) {
      const Dict d = dict_from_text(QJsonDocument(_fight).toJson(QJsonDocument::Compact).toStdString(), Dict::object());
      const CombatState state = CombatState::from_dict(d, bench::packaged_catalogs().combat);
      const std::vector<CombatAction> legal = AIPolicy::legal_actions(state, _side);
      for (const CombatAction& a : legal)
        if (a.type == CombatAction::Type::ATTACK) {
          record = QJsonDocument::fromJson(QByteArray::fromStdString(a.to_dict().dump())).object();
          break;
        }
    }
    timed("combat_action", {{"action", record}});
  }

  QWebSocket _ws;
  QString _name;
  std::vector<qint64>* _latencies;
  int* _finished;
  QList<QJsonObject> _script;
  QJsonObject _fight;
  QElapsedTimer _sent;
  int _seq = 0, _side = 0;
  bool _started = false, _over = false;
};

void rooms(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  static const GameRules rules = GameRules::load_file(std::string(QUORVAL_BENCH_CONTENT) + "/" + GameRules::RULES_PATH);
  std::vector<qint64> latencies;
  double duels = 0, seconds = 0, kb_per_room = 0;
  for (auto _ : state) {
    DevServerOptions options;
    options.connections = options.connections_per_address = 4 * count + 16;
    DevServer server(options);
    DevRoomsOptions room_options;
    room_options.seed = 1;
    room_options.max_rooms = room_options.max_queue = 2 * count;
    room_options.bot_wait_ms = 3'600'000;  // every searcher meets another client
    server.set_room_options(room_options);
    server.set_match_content(&bench::packaged_catalogs(), &rules);
    if (!server.start(0, {})) return state.SkipWithError("no server");
    const long before = rss_kb();
    int finished = 0;
    long peak = before;
    std::vector<std::unique_ptr<Client>> clients;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2 * count; ++i)
      clients.push_back(std::make_unique<Client>(server.ws_url(), QStringLiteral("P%1").arg(i), &latencies, &finished));
    while (finished < 2 * count && clock.elapsed() < 600'000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      if (server.rooms().room_count() == count) peak = std::max(peak, rss_kb());
    }
    seconds += clock.elapsed() / 1000.0;
    duels += finished / 2.0;
    kb_per_room = static_cast<double>(peak - before) / count;
    clients.clear();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  std::sort(latencies.begin(), latencies.end());
  const qint64 p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  state.counters["duels_per_min"] = seconds > 0 ? duels * 60.0 / seconds : 0;
  state.counters["p99_answer_ms"] = static_cast<double>(p99) / 1000.0;
  state.counters["kb_per_live_room"] = kb_per_room;
}
BENCHMARK(rooms)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
