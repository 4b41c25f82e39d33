#pragma once
// A test client of the server's socket: a plain QWebSocket that keeps every
// frame it gets, in order, and waits on the socket's events, never a sleep.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QStringList>
#include <QWebSocket>
#include <gtest/gtest.h>

#include "event_wait.h"

class WsPeer {
 public:
  explicit WsPeer(const QString& url) {
    ws.setProxy(QNetworkProxy::NoProxy);
    ws.setMaxAllowedIncomingMessageSize(8 * 1024 * 1024);
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& t) {
      inbox.append(t);
      received.append(t);
    });
    QObject::connect(&ws, &QWebSocket::connected, [this] { ++connects; });
    QObject::connect(&ws, &QWebSocket::disconnected, [this] { ++disconnects; });
    ws.open(QUrl(url));
  }

  bool wait_open() { return wait_for([this] { return ws.state() == QAbstractSocket::ConnectedState; }); }
  bool wait_closed() { return wait_for([this] { return ws.state() == QAbstractSocket::UnconnectedState; }); }
  // Open and greeted: the welcome is taken off the inbox.
  bool greeted() { return wait_open() && type_of(next()) == "welcome"; }

  void send(const QString& type, const QJsonObject& payload = {}) {
    send_raw(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"type", type}, {"payload", payload}}).toJson(QJsonDocument::Compact)));
  }
  void send_raw(const QString& text) { ws.sendTextMessage(text); }

  // The next frame as an envelope; an empty object when none came.
  QJsonObject next() {
    if (!wait_for([this] { return !inbox.isEmpty(); })) return {};
    return QJsonDocument::fromJson(inbox.takeFirst().toUtf8()).object();
  }
  // The next frame must be of this type; its payload.
  QJsonObject expect(const QString& type) {
    const QJsonObject msg = next();
    EXPECT_EQ(type_of(msg).toStdString(), type.toStdString());
    return msg.value("payload").toObject();
  }
  // The types of every frame up to the answer of a ping: the stream keeps its
  // order, so this is all the server had sent before.
  QStringList drain() {
    send("ping");
    QStringList types;
    for (QString t = type_of(next()); t != "pong"; t = type_of(next())) {
      if (t.isEmpty()) return types << "<timeout>";
      types << t;
    }
    return types;
  }
  static QString type_of(const QJsonObject& msg) { return msg.value("type").toString(); }

  QWebSocket ws;
  QStringList inbox;     // frames not yet taken
  QStringList received;  // every frame, as it came
  int connects = 0, disconnects = 0;
};
