// One development server, with its default options, hosting many duel rooms
// at once. Its clients run in a process of their own (this program started
// again with --clients), on threads of their own: two scripted socket clients
// a room on the loopback that search, pick, buy, end their turns and fight
// with the first legal move. Reports the duels played per minute, the p99
// time from a client's intent or fight move to the server's answer, and the
// server's memory per live room. Besides: a real request under thousands of
// idle connections from many loopback addresses, and the rate of good answers
// with 400 and with 2,000 requests in flight.
//
// By default each client sends its next message the instant the last is
// answered (full speed: a closed loop, so the answer time is the clients'
// count over the answers a second). --think-ms=N paces them as players: after
// each answer a client waits a time drawn (seeded per client) evenly from
// N/2 to 3N/2 before its next message; the answer time counted starts when
// the message leaves, so the thinking is not in it.
//
//   build/dev/bench/devserver_rooms --benchmark_filter='rooms/1000'
//   build/dev/bench/devserver_rooms --benchmark_filter='rooms/1000' --workers=4
//   build/dev/bench/devserver_rooms --benchmark_filter='rooms/1000' --workers=4 --client-threads=8
//   build/dev/bench/devserver_rooms --benchmark_filter='rooms/1000' --workers=4 --think-ms=150
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "bench_content.h"
#include "dev_server.h"
#include "model/bots/ai_policy.h"
#include "model/combat/combat_state.h"
#include "model/data/hero_database.h"
#include "model/match/rules/game_rules.h"

namespace {

int g_client_threads = 4;  // --client-threads=N: the client process's threads
int g_workers = 0;         // --workers=N: the server's worker count (0: its default)
bool g_own_session = true;  // --same-session: the clients' process stays in the server's session
int g_think_ms = 0;         // --think-ms=N: a client's mean pause after an answer (0: none, full speed)

// CPU time this process (the server: every thread of it, not the clients' process) has used, in ms.
double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double load_average() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return f.readAll().split(' ').front().toDouble();
}

long rss_kb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return 0;
}

// Both processes hold thousands of sockets: the soft limit goes up to the hard one.
rlim_t raise_file_limit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_NOFILE, &lim);
  getrlimit(RLIMIT_NOFILE, &lim);
  return lim.rlim_cur;
}

// The loopback address of client i among n addresses: 127.0.x.y, y from 2.
QHostAddress source_address(int i, int addresses) {
  const int k = i % qMax(1, addresses);
  return QHostAddress(QStringLiteral("127.0.%1.%2").arg(k / 250).arg(2 + k % 250));
}

qint64 percentile(std::vector<qint64> v, int pct) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(pct) / 100)];
}

// A client that plays its seat as messages come, one intent in flight at a time.
class Client {
 public:
  Client(const QString& url, const QString& name, int index, int think_ms, std::vector<qint64>* latencies,
         std::atomic<int>* finished)
      : _name(name), _latencies(latencies), _finished(finished), _think_ms(think_ms), _random(1000003u + index) {
    _ws.setProxy(QNetworkProxy::NoProxy);
    _think.setSingleShot(true);
    QObject::connect(&_think, &QTimer::timeout, [this] { send_timed(); });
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
  // The next timed message leaves now, or after the client's thinking; a newer
  // one replaces a message still being thought about (one in flight at a time).
  void timed(const QString& type, QJsonObject payload) {
    _pending_type = type;
    _pending = payload;
    if (_think_ms <= 0) return send_timed();
    std::uniform_int_distribution<int> pause(_think_ms / 2, _think_ms + _think_ms / 2);
    _think.start(pause(_random));
  }
  void send_timed() {
    _pending["client_seq"] = ++_seq;
    _sent.start();
    send(_pending_type, _pending);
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
      _think.stop();
      _finished->fetch_add(1);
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
  std::atomic<int>* _finished;
  QList<QJsonObject> _script;
  QJsonObject _fight;
  QElapsedTimer _sent;
  QTimer _think;
  QString _pending_type;
  QJsonObject _pending;
  int _seq = 0, _side = 0;
  int _think_ms = 0;
  std::mt19937 _random;
  bool _started = false, _over = false;
};

// ---- The client process ----

// Runs fn(thread index) on each of the client threads, each with an event loop of its own, until all return.
template <class F>
void on_client_threads(F fn) {
  std::vector<std::unique_ptr<QThread>> threads;
  for (int t = 0; t < g_client_threads; ++t) threads.emplace_back(QThread::create([fn, t] { fn(t); }));
  for (auto& th : threads) th->start();
  for (auto& th : threads) th->wait();
}

// Runs the thread's events until done() or the time is up. (The overload of
// processEvents with a time drops WaitForMoreEvents and would spin; a wake-up
// timer bounds each wait instead.)
template <class F>
void spin(F done, qint64 limit_ms) {
  QTimer wake;
  wake.start(20);
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limit_ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void print_result(const QJsonObject& o) {
  std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
  std::fflush(stdout);
}

int duel_clients(const QString& url, int rooms, int think_ms) {
  std::atomic<int> finished{0};
  std::mutex merge;
  std::vector<qint64> all;
  QElapsedTimer clock;
  clock.start();
  on_client_threads([&](int t) {
    std::vector<qint64> latencies;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = t; i < 2 * rooms; i += g_client_threads)
      clients.push_back(std::make_unique<Client>(url, QStringLiteral("P%1").arg(i), i, think_ms, &latencies, &finished));
    spin([&] { return finished.load() >= 2 * rooms; }, 600'000);
    const std::lock_guard<std::mutex> lock(merge);
    all.insert(all.end(), latencies.begin(), latencies.end());
  });
  print_result({{"finished", finished.load()},
                {"seconds", clock.elapsed() / 1000.0},
                {"cpu_ms", cpu_ms()},
                {"answers", static_cast<qint64>(all.size())},
                {"p50_us", percentile(all, 50)},
                {"p99_us", percentile(all, 99)}});
  return 0;
}

int idle_clients(const QString& url, int count, int addresses) {
  const quint16 port = static_cast<quint16>(QUrl(url).port());
  std::atomic<int> connected{0}, failed{0};
  std::atomic<bool> release{false};
  std::atomic<qint64> answer_ms{-1};
  std::atomic<int> status{0};
  on_client_threads([&](int t) {
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    int mine_done = 0;  // this thread's connections that came up or failed
    for (int i = t; i < count; i += g_client_threads) {
      auto s = std::make_unique<QTcpSocket>();
      s->setProxy(QNetworkProxy::NoProxy);
      QObject::connect(s.get(), &QTcpSocket::connected, [&] {
        ++mine_done;
        connected.fetch_add(1);
      });
      QObject::connect(s.get(), &QTcpSocket::errorOccurred, [&] {
        ++mine_done;
        failed.fetch_add(1);
      });
      s->bind(source_address(i, addresses), 0);
      s->connectToHost(QHostAddress::LocalHost, port);
      idle.push_back(std::move(s));
      // A few hundred at a time, so the kernel's queue of new connections never overflows.
      if (idle.size() % 200 == 0)
        spin([&] { return mine_done >= static_cast<int>(idle.size()) - 200; }, 10'000);
    }
    spin([&] { return connected.load() + failed.load() >= count; }, 60'000);
    if (t == 0) {
      // Every idle connection is open: now a real request from an address of its own.
      QTcpSocket real;
      real.setProxy(QNetworkProxy::NoProxy);
      real.bind(QHostAddress(QStringLiteral("127.1.0.1")), 0);
      QElapsedTimer clock;
      clock.start();
      QByteArray in;
      QObject::connect(&real, &QTcpSocket::readyRead, [&] { in += real.readAll(); });
      QObject::connect(&real, &QTcpSocket::connected, [&] {
        real.write("POST /register HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 26\r\n\r\n{\"username\":\"Under Siege\"}");
      });
      real.connectToHost(QHostAddress::LocalHost, port);
      spin([&] { return in.contains("\r\n\r\n"); }, 30'000);
      answer_ms = in.contains("\r\n\r\n") ? clock.elapsed() : -1;
      status = in.startsWith("HTTP/1.1 ") ? in.mid(9, 3).toInt() : 0;
      release = true;
    }
    spin([&] { return release.load(); }, 120'000);
  });
  print_result({{"connected", connected.load()}, {"failed", failed.load()}, {"answer_ms", answer_ms.load()},
                {"status", status.load()}});
  return 0;
}

// One connection that asks again as soon as it is answered, over keep-alive,
// and opens a new connection when the server closes one.
class Asker {
 public:
  Asker(quint16 port, const QHostAddress& from, std::atomic<int>* good, std::atomic<int>* bad)
      : _port(port), _from(from), _good(good), _bad(bad) {
    open();
  }

 private:
  void open() {
    _s = std::make_unique<QTcpSocket>();
    _s->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(_s.get(), &QTcpSocket::connected, [this] { ask(); });
    QObject::connect(_s.get(), &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(_s.get(), &QTcpSocket::disconnected, [this] { QTimer::singleShot(0, [this] { reopen(); }); });
    QObject::connect(_s.get(), &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
      if (e != QAbstractSocket::RemoteHostClosedError) QTimer::singleShot(0, [this] { reopen(); });
    });
    _s->bind(_from, 0);
    _s->connectToHost(QHostAddress::LocalHost, _port);
  }
  void reopen() {
    if (_asked) _bad->fetch_add(1);  // the question went unanswered
    _asked = false;
    _in.clear();
    _s.release()->deleteLater();
    open();
  }
  void ask() {
    _asked = true;
    _s->write("GET /season HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  }
  void read() {
    _in += _s->readAll();
    const qsizetype head = _in.indexOf("\r\n\r\n");
    if (head < 0) return;
    const qsizetype at = _in.indexOf("Content-Length: ");
    const qsizetype length = at >= 0 && at < head ? _in.mid(at + 16, _in.indexOf("\r\n", at) - at - 16).toLongLong() : 0;
    if (_in.size() < head + 4 + length) return;
    (_in.startsWith("HTTP/1.1 200") ? _good : _bad)->fetch_add(1);
    _in.remove(0, head + 4 + length);
    _asked = false;
    if (_s->state() == QAbstractSocket::ConnectedState) ask();
  }

  quint16 _port;
  QHostAddress _from;
  std::atomic<int>*_good, *_bad;
  std::unique_ptr<QTcpSocket> _s;
  QByteArray _in;
  bool _asked = false;
};

int asking_clients(const QString& url, int concurrency, int seconds) {
  const quint16 port = static_cast<quint16>(QUrl(url).port());
  std::atomic<int> good{0}, bad{0};
  std::atomic<int> ready{0};
  QElapsedTimer clock;
  on_client_threads([&](int t) {
    std::vector<std::unique_ptr<Asker>> askers;
    for (int i = t; i < concurrency; i += g_client_threads)
      askers.push_back(std::make_unique<Asker>(port, source_address(i, 64), &good, &bad));
    // The count starts once every thread has its connections under way.
    if (ready.fetch_add(1) + 1 == g_client_threads) {
      good = 0;
      bad = 0;
      clock.start();
    }
    spin([&] { return ready.load() == g_client_threads && clock.isValid() && clock.elapsed() >= seconds * 1000; },
         seconds * 1000 + 30'000);
  });
  const double spent = clock.elapsed() / 1000.0;
  print_result({{"good_per_sec", good.load() / spent}, {"bad_per_sec", bad.load() / spent}});
  return 0;
}

int client_main(int argc, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // the clients go with the server's process, however it ends
  QCoreApplication app(argc, argv);
  raise_file_limit();
  const QStringList a = app.arguments();
  const QString kind = a.value(2), url = a.value(3);
  const int n = a.value(4).toInt(), m = a.value(5).toInt();
  g_client_threads = std::clamp(a.value(6).toInt(), 1, 64);
  if (kind == "duels") return duel_clients(url, n, m);
  if (kind == "idle") return idle_clients(url, n, m);
  if (kind == "ask") return asking_clients(url, n, m);
  return 2;
}

// ---- The server process ----

// Starts the clients' process and runs the server's events until it ends; its result line.
QJsonObject run_clients(const QStringList& args, const std::function<void()>& each_turn = {}) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A session of its own: where the kernel shares the processor out among
  // sessions (autogroups), the clients are scheduled as a program of their
  // own, as clients on other machines would be, not out of the server's share.
  if (g_own_session) p.setChildProcessModifier([] { setsid(); });
  QStringList all = args;
  while (all.size() < 4) all.append(QStringLiteral("0"));  // kind, address, n, m
  all.append(QString::number(g_client_threads));
  p.start(QCoreApplication::applicationFilePath(), QStringList{"--clients"} + all);
  if (!p.waitForStarted(10'000)) return {};
  QElapsedTimer clock;
  clock.start();
  QTimer wake;
  wake.start(20);
  while (p.state() != QProcess::NotRunning && clock.elapsed() < 900'000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (each_turn) each_turn();
  }
  if (p.state() != QProcess::NotRunning) p.kill();
  const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
  return QJsonDocument::fromJson(lines.last()).object();
}

DevServerOptions server_options() {
  // The program's defaults, workers included.
  DevServerOptions options;
  options.workers = g_workers > 0 ? g_workers : dev_server_default_workers();
  return options;
}

void rooms(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  static const GameRules rules = GameRules::load_file(std::string(QUORVAL_BENCH_CONTENT) + "/" + GameRules::RULES_PATH);
  raise_file_limit();
  for (auto _ : state) {
    DevServer server(server_options());
    DevRoomsOptions room_options;
    room_options.seed = 1;
    server.set_room_options(room_options);
    server.set_match_content(&bench::packaged_catalogs(), &rules);
    if (!server.start(0, {})) return state.SkipWithError("no server");
    const long before = rss_kb();
    long peak = before;
    const double cpu_before = cpu_ms();
    const double load_before = load_average();
    const QJsonObject out = run_clients({"duels", server.ws_url(), QString::number(count), QString::number(g_think_ms)}, [&] {
      if (server.room_count() >= count * 9 / 10) peak = std::max(peak, rss_kb());
    });
    if (out.isEmpty()) return state.SkipWithError("the clients' process gave no result");
    const double seconds = out.value("seconds").toDouble();
    state.counters["duels_per_min"] = seconds > 0 ? out.value("finished").toInt() / 2.0 * 60.0 / seconds : 0;
    state.counters["p50_answer_ms"] = out.value("p50_us").toDouble() / 1000.0;
    state.counters["p99_answer_ms"] = out.value("p99_us").toDouble() / 1000.0;
    state.counters["kb_per_live_room"] = static_cast<double>(peak - before) / count;
    state.counters["unfinished"] = 2 * count - out.value("finished").toInt();
    // What the server spent a duel, whatever else the machine runs.
    const int duels = out.value("finished").toInt() / 2;
    state.counters["server_cpu_ms_per_duel"] = duels > 0 ? (cpu_ms() - cpu_before) / duels : 0;
    state.counters["clients_cpu_ms_per_duel"] = duels > 0 ? out.value("cpu_ms").toDouble() / duels : 0;
    state.counters["answers_per_duel"] = duels > 0 ? out.value("answers").toDouble() / duels : 0;
    state.counters["think_ms"] = g_think_ms;
    // The machine's one-minute load average before and after: the bench shares it with whatever else runs.
    state.counters["load_before"] = load_before;
    state.counters["load_after"] = load_average();
  }
}
BENCHMARK(rooms)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

// Idle connections from 200 addresses, then one real request. The open-file
// limit bounds the count: both processes must hold every connection.
void idle_connections(benchmark::State& state) {
  const rlim_t files = raise_file_limit();
  const int count = static_cast<int>(std::min<rlim_t>(state.range(0), files > 1024 ? files - 1024 : 0));
  for (auto _ : state) {
    DevServer server(server_options());
    if (!server.start(0, {})) return state.SkipWithError("no server");
    // The server closes a connection silent for its idle time-out (10 s): the most open at once is what it held.
    int peak = 0;
    const QJsonObject out = run_clients({"idle", server.base_url(), QString::number(count), "200"},
                                        [&] { peak = std::max(peak, server.connection_stats().open); });
    state.counters["idle"] = out.value("connected").toInt();
    state.counters["peak_open"] = peak;
    state.counters["refused_or_failed"] = out.value("failed").toInt();
    state.counters["answer_ms"] = out.value("answer_ms").toDouble();
    state.counters["status"] = out.value("status").toInt();
  }
}
BENCHMARK(idle_connections)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1);

// Requests kept in flight for ten seconds: good answers a second.
void concurrent_requests(benchmark::State& state) {
  raise_file_limit();
  for (auto _ : state) {
    DevServer server(server_options());
    if (!server.start(0, {})) return state.SkipWithError("no server");
    const QJsonObject out = run_clients({"ask", server.base_url(), QString::number(state.range(0)), "10"});
    state.counters["good_per_sec"] = out.value("good_per_sec").toDouble();
    state.counters["bad_per_sec"] = out.value("bad_per_sec").toDouble();
  }
}
BENCHMARK(concurrent_requests)->Arg(400)->Arg(2000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The event loop the server program runs on (see its main()); the clients use it too.
  if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  if (argc > 1 && std::strcmp(argv[1], "--clients") == 0) return client_main(argc, argv);
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--workers=", 10) == 0) g_workers = std::atoi(argv[i] + 10);
    else if (std::strncmp(argv[i], "--client-threads=", 17) == 0) g_client_threads = std::max(1, std::atoi(argv[i] + 17));
    else if (std::strcmp(argv[i], "--same-session") == 0) g_own_session = false;
    else if (std::strncmp(argv[i], "--think-ms=", 11) == 0) g_think_ms = std::max(0, std::atoi(argv[i] + 11));
    else args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  QCoreApplication app(count, args.data());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
