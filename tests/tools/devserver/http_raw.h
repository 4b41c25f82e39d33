/*
 * Each call builds its own network manager, sends one request and spins the event loop until the
 * reply finishes; raw() only packs a JSON object and hands it to raw_bytes().
 */
#pragma once
// A plain HTTP request to the server beside any client, for its own answers.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include "dev_server.h"
#include "event_wait.h"

struct Raw {
  // Stays 0 when no HTTP status arrived, as on a refused connection or a wait that ran out.
  int code = 0;
  // Empty when the answer is not a JSON object, such as an array; text still holds the bytes.
  QJsonObject body;
  QByteArray text;
};

// A body of any type (a gzip upload), as it is.
inline Raw raw_bytes(DevServer& srv, const QByteArray& method, const QString& path, const QByteArray& bytes,
                     const QByteArray& content_type, const QString& bearer = {}) {
  QNetworkAccessManager net;
  net.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest req(QUrl(srv.base_url() + path));
  req.setHeader(QNetworkRequest::ContentTypeHeader, content_type);
  if (!bearer.isEmpty()) req.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
  QNetworkReply* r = net.sendCustomRequest(req, method, bytes);
  wait_for([r] { return r->isFinished(); });
  Raw out;
  out.code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  out.text = r->readAll();
  out.body = QJsonDocument::fromJson(out.text).object();
  r->deleteLater();
  return out;
}

inline Raw raw(DevServer& srv, const QByteArray& method, const QString& path, const QJsonObject& body = {},
               const QString& bearer = {}) {
  // An empty body still goes out as the two bytes {}, even on a GET.
  return raw_bytes(srv, method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json", bearer);
}
