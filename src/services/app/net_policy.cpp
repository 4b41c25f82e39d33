/*
 * Limits what network requests and replies may do: how redirects are followed, how large an answer
 * may grow and which URLs are accepted. cap() hangs two watchers on a reply that both end in
 * cut(), and the mark cut() leaves is a property of the reply itself, which too_large() reads.
 */
#include "services/app/net_policy.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
constexpr const char* TOO_LARGE = "quorval_too_large";
}  // namespace

void NetPolicy::apply(QNetworkRequest& request) {
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  request.setMaximumRedirectsAllowed(MAX_REDIRECTS);
}

void NetPolicy::cap(QNetworkReply* reply, qint64 max_bytes) {
  if (!reply) return;
  auto stop = [reply] { cut(reply); };
  // The announced length refuses the answer before its body comes.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, max_bytes, stop] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > max_bytes) stop();
  });
  // Catches a body whose length was not announced; total is then -1 and only received can pass the
  // limit.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [max_bytes, stop](qint64 received, qint64 total) {
    if (received > max_bytes || total > max_bytes) stop();
  });
}

void NetPolicy::cut(QNetworkReply* reply) {
  if (!reply || reply->property(TOO_LARGE).toBool()) return;
  // Marked before the abort, whose signals may lead a handler to ask too_large().
  reply->setProperty(TOO_LARGE, true);
  reply->abort();
}

bool NetPolicy::too_large(const QNetworkReply* reply) { return reply && reply->property(TOO_LARGE).toBool(); }

bool NetPolicy::secure_or_loopback(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  if (url.host().compare("localhost", Qt::CaseInsensitive) == 0) return true;
  // No name lookup happens: a host that is not a literal address gives a null one and is refused.
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}
