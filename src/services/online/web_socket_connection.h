#pragma once
// The program's OnlineSocket: a QWebSocket whose frames wait in a queue until
// the client's next frame reads them.
#include <QObject>
#include <deque>

#include "services/online/online_socket.h"

class QWebSocket;

class WebSocketConnection : public OnlineSocket {
 public:
  // An address that is no ws/wss address does not start.
  static constexpr int ERR_BAD_URL = 31;

  explicit WebSocketConnection(int inbound_bytes);
  ~WebSocketConnection() override;

  int open(const QString& url) override;
  State state() const override { return _state; }
  void send_text(const QByteArray& text) override;
  bool has_frame() const override { return !_frames.empty(); }
  QByteArray take_frame() override;
  void close() override;
  void abort() override;

 private:
  QWebSocket* _ws = nullptr;
  State _state = State::Closed;
  std::deque<QByteArray> _frames;
};

class WebSocketFactory : public OnlineSocketFactory {
 public:
  std::unique_ptr<OnlineSocket> make(int inbound_bytes) override;
};
