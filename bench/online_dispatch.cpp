// One 2 MiB "spectate_sync" frame (a live view's catch-up of a long match)
// read from the socket, parsed and dispatched by the online client, with a
// listener that takes the entries as the live view does.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <deque>

#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/secret_store.h"
#include "services/online/account_gate.h"
#include "services/online/online_client.h"

namespace {

// A socket that is open and hands out the frames given to it.
class FeedSocket : public OnlineSocket {
 public:
  explicit FeedSocket(std::deque<QByteArray>& frames) : _frames(frames) {}
  int open(const QString&) override { return 0; }
  State state() const override { return State::Open; }
  void send_text(const QByteArray&) override {}
  bool has_frame() const override { return !_frames.empty(); }
  QByteArray take_frame() override {
    QByteArray f = std::move(_frames.front());
    _frames.pop_front();
    return f;
  }
  void close() override {}
  void abort() override {}

 private:
  std::deque<QByteArray>& _frames;
};

class FeedSockets : public OnlineSocketFactory {
 public:
  std::unique_ptr<OnlineSocket> make(int) override { return std::make_unique<FeedSocket>(frames); }
  std::deque<QByteArray> frames;
};

class NoAccount : public AccountGate {
 public:
  bool has_account() const override { return false; }
};

// Timeline entries of combat states with full boards, until the frame is just under 2 MiB.
QByteArray catch_up_frame() {
  Dict entries = Dict::array();
  Dict frame;
  for (int i = 0;; ++i) {
    Dict units = Dict::array();
    for (int u = 0; u < 14; ++u)
      units.push_back(Dict{{"uid", "u" + std::to_string(i) + "_" + std::to_string(u)},
                           {"card_id", "card_knight"},
                           {"side", u % 2},
                           {"slot", u / 2},
                           {"attack", 3 + u},
                           {"health", 7 + u},
                           {"max_health", 9 + u},
                           {"statuses", Dict::array({"shield", "taunt"})},
                           {"instance_key", "k" + std::to_string(u)}});
    Dict events = Dict::array();
    for (int e = 0; e < 4; ++e)
      events.push_back(Dict{{"type", "damage"}, {"uid", "u1"}, {"side", 1}, {"amount", e}, {"attacker_uid", "u2"}});
    entries.push_back(Dict{{"t", i * 0.25},
                           {"type", "combat_events"},
                           {"payload", Dict{{"state", Dict{{"units", units}, {"turn", i}}}, {"events", events}}}});
    if (i % 32 == 0) {
      frame = Dict{{"type", "spectate_sync"}, {"payload", Dict{{"entries", entries}}}};
      if (frame.dump().size() > 2'000'000) break;
    }
  }
  return QByteArray::fromStdString(frame.dump());
}

void spectate_sync_frame(benchmark::State& state) {
  QTemporaryDir dir;
  ManualClock clock(10.0);
  FrameClock frames;
  MemorySecretStore secrets;
  NoAccount account;
  GameVersion version("1.0.0");
  FeedSockets sockets;
  OnlineClient client({sockets, clock, frames, secrets, account, version, dir.path(), {}, {}, nullptr});
  size_t seen = 0;
  QObject::connect(&client, &OnlineClient::spectate_sync, &client, [&seen](const Dict& entries) { seen = entries.size(); });
  client.connect_to_server("ws://127.0.0.1:9/ws");
  frames.step();  // the socket is seen open
  const QByteArray text = catch_up_frame();
  if (text.size() > OnlineClient::INBOUND_BUFFER_BYTES) state.SkipWithError("frame larger than the inbound buffer");
  for (auto _ : state) {
    sockets.frames.push_back(text);
    frames.step();
    benchmark::DoNotOptimize(seen);
  }
  state.counters["frame_bytes"] = static_cast<double>(text.size());
  state.counters["entries"] = static_cast<double>(seen);
}
BENCHMARK(spectate_sync_frame)->Unit(benchmark::kMillisecond);

// The JSON library's own builder on the same text (freeing the previous
// tree, as the client frees the previous buffer).
void parse_only(benchmark::State& state) {
  const QByteArray text = catch_up_frame();
  Dict kept;
  for (auto _ : state) {
    kept = Dict::parse(text.constBegin(), text.constEnd(), nullptr, false);
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(parse_only)->Unit(benchmark::kMillisecond);

// The program's one entry for outside JSON, which the client uses.
void parse_dict_only(benchmark::State& state) {
  const QByteArray text = catch_up_frame();
  const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
  Dict kept;
  for (auto _ : state) {
    parse_dict(view, kept);
    benchmark::DoNotOptimize(kept);
  }
  if (kept != Dict::parse(text.constBegin(), text.constEnd())) state.SkipWithError("the two parsers differ");
}
BENCHMARK(parse_dict_only)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
