#pragma once
// A bare TCP client of the server, from any loopback address (127.0.0.2 is a
// peer apart from 127.0.0.1), for requests sent byte by byte, left unfinished
// or raw WebSocket frames; it keeps every byte the server sends back.
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <QList>

#include <memory>

#include "event_wait.h"

struct TcpClient {
  explicit TcpClient(quint16 port, const QString& from = QStringLiteral("127.0.0.1")) {
    socket.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { in += socket.readAll(); });
    socket.bind(QHostAddress(from), 0);
    socket.connectToHost(QHostAddress::LocalHost, port);
  }
  bool wait_connected() { return wait_for([this] { return socket.state() == QAbstractSocket::ConnectedState; }); }
  bool wait_closed() { return wait_for([this] { return socket.state() == QAbstractSocket::UnconnectedState; }); }
  bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
  void send(const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
  }
  // The status of the answer received so far, 0 when none came.
  int status() const {
    if (!in.startsWith("HTTP/1.1 ")) return 0;
    return in.mid(9, 3).toInt();
  }
  QByteArray body() const {
    const qsizetype at = in.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : in.mid(at + 4);
  }
  // Sends a whole request asking the server to close after it, and waits until it does.
  int request(const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) {
    if (!wait_connected()) return -1;
    send(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body);
    wait_closed();
    return status();
  }
  // The statuses of every whole answer received so far, in order (a kept-alive connection carries several).
  QList<int> statuses() const {
    QList<int> out;
    for (qsizetype at = in.indexOf("HTTP/1.1 "); at >= 0; at = in.indexOf("HTTP/1.1 ", at + 1)) out.append(in.mid(at + 9, 3).toInt());
    return out;
  }

  QTcpSocket socket;
  QByteArray in;
};
