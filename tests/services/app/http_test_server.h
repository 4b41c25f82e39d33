#pragma once
// A small HTTP server on the loopback for the client's posts and downloads:
// it records each request and answers from a table of routes. Enough HTTP/1.1
// for Qt's network access: one request per connection, Content-Length bodies.
#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVector>

class HttpTestServer : public QObject {
 public:
  struct Request {
    QByteArray method, path, content_type, authorization, body;
  };
  struct Answer {
    int status = 200;
    QByteArray body = "{}";
    bool stall = false;  // send the headers, then nothing more
  };

  HttpTestServer() {
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = _server.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { on_read(s); });
      }
    });
  }
  QString base_url() const { return QString("http://127.0.0.1:%1").arg(_server.serverPort()); }
  // Answers for a path (the part before any "?").
  void route(const QByteArray& path, Answer answer) {
    _routes[path] = answer;
    _locations.remove(path);
    _announced.remove(path);
  }
  // A redirect status with its Location header.
  void redirect(const QByteArray& path, int status, const QByteArray& location) {
    route(path, {status, "{}", false});
    _locations[path] = location;
  }
  // Headers announcing a body of length bytes, then nothing.
  void announce(const QByteArray& path, qint64 length) {
    route(path, {200, "", true});
    _announced[path] = length;
  }
  const QVector<Request>& requests() const { return _requests; }

 private:
  void on_read(QTcpSocket* s) {
    QByteArray& buf = _buffers[s];
    buf += s->readAll();
    const int end = buf.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buf.left(end).split('\n');
    Request r;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.path = first.value(1);
    int length = 0;
    for (const QByteArray& line : lines.mid(1)) {
      const int colon = line.indexOf(':');
      const QByteArray name = line.left(colon).trimmed().toLower(), value = line.mid(colon + 1).trimmed();
      if (name == "content-length") length = value.toInt();
      if (name == "content-type") r.content_type = value;
      if (name == "authorization") r.authorization = value;
    }
    if (buf.size() < end + 4 + length) return;
    r.body = buf.mid(end + 4, length);
    _buffers.remove(s);
    _requests.push_back(r);
    const QByteArray bare = r.path.left(r.path.indexOf('?') < 0 ? r.path.size() : r.path.indexOf('?'));
    const Answer a = _routes.value(bare, Answer{404, "{}", false});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: " +
                      QByteArray::number(_announced.value(bare, a.body.size())) +
                      "\r\nContent-Type: application/json\r\n";
    if (_locations.contains(bare)) head += "Location: " + _locations.value(bare) + "\r\n";
    if (a.stall) {
      s->write(head + "\r\n");  // a body promised and never sent
      return;
    }
    s->write(head + "Connection: close\r\n\r\n" + a.body);
    s->disconnectFromHost();
  }

  QTcpServer _server;
  QMap<QByteArray, Answer> _routes;
  QMap<QByteArray, QByteArray> _locations;
  QMap<QByteArray, qint64> _announced;
  QMap<QTcpSocket*, QByteArray> _buffers;
  QVector<Request> _requests;
};
