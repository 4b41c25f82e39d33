#pragma once
// The one WebSocket of the online client, behind a small interface: the
// client polls it once per frame (its state and the frames that arrived), so
// tests drive the client with a socket of their own on a stepped frame clock.
#include <QByteArray>
#include <QString>
#include <memory>

class OnlineSocket {
 public:
  enum class State { Connecting, Open, Closing, Closed };
  virtual ~OnlineSocket() = default;
  // Starts connecting; 0, or an error code when the attempt cannot start.
  virtual int open(const QString& url) = 0;
  virtual State state() const = 0;
  // One text frame on an open socket.
  virtual void send_text(const QByteArray& text) = 0;
  virtual bool has_frame() const = 0;
  virtual QByteArray take_frame() = 0;
  // A clean close; the state reaches Closed later.
  virtual void close() = 0;
  // Drops the connection at once, without the closing handshake.
  virtual void abort() = 0;
};

class OnlineSocketFactory {
 public:
  virtual ~OnlineSocketFactory() = default;
  // A socket whose inbound frames may be up to inbound_bytes long.
  virtual std::unique_ptr<OnlineSocket> make(int inbound_bytes) = 0;
};
