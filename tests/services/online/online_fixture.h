#pragma once
// The online client on a fake socket, a manual clock and a frame clock
// stepped by hand: tests open, feed and drop the socket themselves.
#include <gtest/gtest.h>

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "core/dict.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/secret_store.h"
#include "services/online/account_gate.h"
#include "services/online/online_client.h"

// A server message as it travels.
inline Dict msg(const std::string& type, const Dict& payload = Dict::object()) {
  return Dict{{"type", type}, {"payload", payload}};
}

class FakeSocket : public OnlineSocket {
 public:
  int open(const QString& url) override {
    this->url = url;
    if (refuse_code) return refuse_code;
    _state = State::Connecting;
    return 0;
  }
  State state() const override { return _state; }
  void send_text(const QByteArray& text) override {
    sent.push_back(Dict::parse(text.toStdString()));
  }
  bool has_frame() const override { return !inbound.empty(); }
  QByteArray take_frame() override {
    QByteArray f = inbound.front();
    inbound.pop_front();
    return f;
  }
  void close() override {
    ++close_calls;
    _state = hang_on_close ? State::Closing : State::Closed;
  }
  void abort() override {
    ++abort_calls;
    _state = State::Closed;
  }

  // What the server side does.
  void accept() { _state = State::Open; }
  void drop() { _state = State::Closed; }
  void push(const Dict& envelope) { inbound.push_back(QByteArray::fromStdString(envelope.dump())); }
  void push_raw(const QByteArray& text) { inbound.push_back(text); }
  std::vector<std::string> sent_types() const {
    std::vector<std::string> out;
    for (const Dict& d : sent) out.push_back(dict_str(d, "type"));
    return out;
  }

  QString url;
  int refuse_code = 0;
  bool hang_on_close = false;  // the peer never completes a close
  std::vector<Dict> sent;
  std::deque<QByteArray> inbound;
  int close_calls = 0, abort_calls = 0;
  bool released = false;

 private:
  State _state = State::Closed;
};

// Hands out fake sockets and keeps every one, so a test still reads what
// went out on a socket the client has let go of.
class FakeSockets : public OnlineSocketFactory {
 public:
  std::unique_ptr<OnlineSocket> make(int inbound_bytes) override {
    buffer_sizes.push_back(inbound_bytes);
    owned.push_back(std::make_unique<FakeSocket>());
    owned.back()->refuse_code = refuse_next;
    return std::make_unique<Handle>(owned.back().get());
  }
  FakeSocket* last() { return owned.empty() ? nullptr : owned.back().get(); }
  FakeSocket& at(size_t i) { return *owned.at(i); }
  int count() const { return static_cast<int>(owned.size()); }
  // The sockets the client still holds.
  int live() const {
    int n = 0;
    for (const auto& s : owned) n += s->released ? 0 : 1;
    return n;
  }

  int refuse_next = 0;
  std::vector<std::unique_ptr<FakeSocket>> owned;
  std::vector<int> buffer_sizes;

 private:
  class Handle : public OnlineSocket {
   public:
    explicit Handle(FakeSocket* s) : _s(s) {}
    ~Handle() override { _s->released = true; }
    int open(const QString& url) override { return _s->open(url); }
    State state() const override { return _s->state(); }
    void send_text(const QByteArray& t) override { _s->send_text(t); }
    bool has_frame() const override { return _s->has_frame(); }
    QByteArray take_frame() override { return _s->take_frame(); }
    void close() override { _s->close(); }
    void abort() override { _s->abort(); }

   private:
    FakeSocket* _s;
  };
};

class FakeAccount : public AccountGate {
 public:
  bool has_account() const override { return account; }
  bool account = false;
};

// Every signal of the client, each with its own spy.
class SignalLog {
 public:
  explicit SignalLog(QObject* source) {
    const QMetaObject* mo = source->metaObject();
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
      const QMetaMethod m = mo->method(i);
      if (m.methodType() != QMetaMethod::Signal) continue;
      _spies.emplace_back(m.name().toStdString(), std::make_unique<QSignalSpy>(source, m));
    }
  }
  // The names of the signals emitted since the last clear, sorted.
  std::vector<std::string> fired() const {
    std::vector<std::string> out;
    for (const auto& [name, spy] : _spies)
      if (spy->count() > 0) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
  }
  int count(const std::string& name) const {
    for (const auto& [n, spy] : _spies)
      if (n == name) return static_cast<int>(spy->count());
    ADD_FAILURE() << "no signal " << name;
    return -1;
  }
  QList<QVariant> last(const std::string& name) const {
    for (const auto& [n, spy] : _spies)
      if (n == name && spy->count() > 0) return spy->last();
    return {};
  }
  void clear() {
    for (auto& entry : _spies) entry.second->clear();
  }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<QSignalSpy>>> _spies;
};

// A client and everything around it; a table test makes one per row.
struct OnlineHarness {
  OnlineHarness() : clock(100.0) { make_client(); }

  void make_client(std::vector<std::string> args = {"--online-server=ws://127.0.0.1:9/ws"}) {
    client.reset();
    OnlineClient::Deps deps{sockets, clock, frames, secrets, account, version, dir.path(), std::move(args), {}, nullptr};
    client = std::make_unique<OnlineClient>(deps);
  }

  // One frame after time moved by ms.
  void step_ms(int64_t ms) {
    clock.advance(ms / 1000.0);
    frames.step();
  }
  void frame() { frames.step(); }
  FakeSocket& sock() { return *sockets.last(); }

  // Opens the connection and lets the client see it open.
  void open_connection() {
    if (!sockets.last() || sockets.last()->released) {
      ASSERT_EQ(client->connect_to_server(), OnlineClient::OK);
    }
    sock().accept();
    frame();
  }
  // The server has put the client in a match with a resume token.
  void enter_match(const std::string& room = "room-1", const std::string& token = "resume-tok") {
    open_connection();
    sock().push(Dict{{"type", "online_match_started"},
                     {"payload", Dict{{"room_id", room}, {"resume_token", token}, {"side", 0},
                                      {"opponent_name", "Bot"}, {"round", 1}}}});
    frame();
  }
  void enter_lobby(const std::string& code = "ABCDEF", const std::string& token = "member-tok") {
    client->create_lobby("Ann");
    open_connection();
    sock().push(Dict{{"type", "lobby_joined"},
                     {"payload", Dict{{"code", code}, {"member_key", "m1"}, {"member_token", token}}}});
    frame();
  }

  // "idle", "connecting", "open" or "closing", after "reconnecting " while a
  // reconnect runs, then the memberships.
  std::string state() const {
    static const char* const names[] = {"connecting", "open", "closing", "idle"};
    std::string out = client->is_reconnecting() ? "reconnecting " : "";
    out += names[static_cast<int>(client->socket_state())];
    if (client->is_in_match()) out += ", in match";
    if (client->is_in_lobby()) out += ", in lobby";
    return out;
  }
  bool record_on_disk() const { return QFile::exists(dir.filePath(ResumeStore::FILE_NAME)); }

  QTemporaryDir dir;
  ManualClock clock;
  FrameClock frames;
  MemorySecretStore secrets;
  FakeAccount account;
  GameVersion version{"1.2.3"};
  FakeSockets sockets;
  std::unique_ptr<OnlineClient> client;
};

class OnlineFixture : public ::testing::Test, public OnlineHarness {};
