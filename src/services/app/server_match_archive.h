#pragma once
// The game server's match archive: a finished match's page and replay, the
// upload of a replay sent in and of one shared by a link, and a shared
// replay fetched by its code. A page or download the screens show one at a
// time drops the answer of a request a newer one of its kind overtook.
#include <QObject>
#include <QString>
#include <functional>

#include "core/dict.h"

class ServerTransport;

class ServerMatchArchive : public QObject {
  Q_OBJECT
 public:
  using BoolFn = std::function<void(bool ok)>;
  using DictFn = std::function<void(const Dict&)>;

  explicit ServerMatchArchive(ServerTransport& transport, QObject* parent = nullptr);

  // The installation's id that replay uploads and shares carry.
  void set_install_id(const QString& id) { _install_id = id; }
  void get_match(const QString& match_id);
  void get_replay(const QString& match_id);
  void send_replay(const QByteArray& gzip_bytes, const QString& kind, BoolFn done);
  // The share answer {code, url}, or {} on any failure.
  void share_replay(const QByteArray& gzip_bytes, DictFn done);
  // The shared replay's bytes, empty on any failure.
  void get_shared_replay(const QString& code, std::function<void(const QByteArray&)> done);

 Q_SIGNALS:
  void match_details_received(const Dict& data);
  void replay_downloaded(const QString& match_id, const QByteArray& bytes);
  void replay_failed(const QString& match_id, const QString& code);

 private:
  ServerTransport& _net;
  QString _install_id;
  int _match_seq = 0, _replay_seq = 0;
};
