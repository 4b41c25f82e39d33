#pragma once
// The one way every network client of the game reaches outside: the game
// server's REST side (error reports and feedback ride it), the update
// manifest and packs, living-art atlases and strategy statistics.
// - A redirect is followed only to the same scheme, host and port, so a
//   bearer token or any other secret of a request never leaves for a host
//   other than the one it was issued for.
// - An answer is read up to a stated size; past it the reply is aborted and
//   marked, so a hostile server cannot fill the memory or the disk.
// - Files the game keeps (atlases) come only over https, or from the loopback.
#include <QtGlobal>

class QNetworkReply;
class QNetworkRequest;
class QUrl;

class NetPolicy {
 public:
  static constexpr int MAX_REDIRECTS = 3;
  // The editor's image and sound generation: an answer (base64 included)
  // stays far below this.
  static constexpr qint64 MAX_GENERATION_ANSWER_BYTES = 64 << 20;

  // Sets the redirect policy on a request before it is sent.
  static void apply(QNetworkRequest& request);
  // Watches a reply: once its announced length or the bytes received pass
  // max_bytes it is aborted, and too_large() answers true for it.
  static void cap(QNetworkReply* reply, qint64 max_bytes);
  static bool too_large(const QNetworkReply* reply);
  // Aborts a reply its reader found too large and marks it so.
  static void cut(QNetworkReply* reply);
  // https with a host, or plain http to a loopback address.
  static bool secure_or_loopback(const QUrl& url);
};
