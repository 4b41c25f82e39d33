/*
 * Keeps downloaded replays in a folder of limited size and carries replays to and from share
 * links. Every cache access goes through path_for, so storing and loading agree on the file name,
 * and each successful store trims the folder. Sharing uploads the bytes and builds a link from the
 * answer; opening downloads by code, waits some frames and hands the bytes to the host for
 * playback. The code and seat are read by the same two parsers from pasted text and from a web
 * page's address.
 */
#include "services/app/replay_share.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "core/file_io.h"
#include "services/app/platform_services.h"
#include "services/app/server_api.h"
#include "services/app/text_clipboard.h"

void ReplayCache::ensure_dir() const { QDir().mkpath(_dir); }

QString ReplayCache::path_for(const QString& match_id) const {
  QString safe = match_id.trimmed();
  safe.replace(u'/', u'_').replace(u'\\', u'_');
  // ".." alone would still name a folder: such an id gets a plain name.
  if (safe.isEmpty() || safe == "." || safe == "..") safe = QStringLiteral("_");
  return _dir + u'/' + safe + QStringLiteral(".qreplay");
}

// A missing file, a failed read and an empty file all come back as an empty array.
QByteArray ReplayCache::load_cached(const QString& match_id) const {
  const FileReadResult r = FileIO::read(path_for(match_id).toStdString());
  return r.ok ? QByteArray::fromStdString(r.data) : QByteArray();
}

QString ReplayCache::store(const QString& match_id, const QByteArray& bytes) const {
  ensure_dir();
  const QString path = path_for(match_id);
  if (!FileIO::write_atomic(path.toStdString(), bytes.toStdString())) return {};
  // Trimmed after the write so that the new file is counted: a 51st replay pushes out the oldest.
  prune();
  return path;
}

void ReplayCache::prune() const {
  const QFileInfoList files =
      QDir(_dir).entryInfoList({QStringLiteral("*.qreplay")}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
  if (files.size() <= MAX_FILES) return;
  std::vector<QFileInfo> sorted(files.begin(), files.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const QFileInfo& a, const QFileInfo& b) {
    // Files with the same time are ordered by name, so which one goes does not depend on the
    // unsorted folder listing.
    return a.lastModified() != b.lastModified() ? a.lastModified() < b.lastModified() : a.fileName() < b.fileName();
  });
  // The oldest stand first: with 53 files, indexes 0 to 2 are removed. Adding MAX_FILES to i
  // avoids an unsigned subtraction.
  for (size_t i = 0; i + MAX_FILES < sorted.size(); ++i) QFile::remove(sorted[i].filePath());
}

// The url must already carry a query, as the seat is joined with "&". Seat 0 is left out, and
// seat_from_text gives 0 back for a link without one.
QString ReplayShare::link_with_seat(const QString& url, int seat) {
  return seat > 0 ? url + QStringLiteral("&seat=%1").arg(seat) : url;
}

void ReplayShare::share(const QByteArray& gzip_bytes, int seat, std::function<void(const QString&)> done) {
  if (!_server) {
    if (done) done({});
    return;
  }
  // The callback captures the seat and done but not this, so it does not need the ReplayShare to
  // outlive the upload.
  _server->archive().share_replay(gzip_bytes, [seat, done](const Dict& answer) {
    const QString url = QString::fromStdString(dict_str(answer, "url"));
    if (done) done(url.isEmpty() ? QString() : link_with_seat(url, seat));
  });
}

void ReplayShare::offer_link(const QString& url) {
  // The page's own clipboard of a web build is the web bridge's, which this
  // build does not have: the system clipboard serves every build here.
  if (_clipboard && !url.isEmpty()) _clipboard->put(url);
}

void ReplayShare::open_code(std::shared_ptr<SharedReplayHost> host, const QString& code, int seat, int return_to,
                            std::function<void(bool)> done) {
  const auto answer = [done](bool started) {
    if (done) done(started);
  };
  if (!host || code.trimmed().isEmpty() || !_server) return answer(false);
  host->toast("info", "ui.replay.downloading", "Downloading the replay…", DOWNLOADING_SEC);
  _server->archive().get_shared_replay(code, [host, seat, return_to, answer](const QByteArray& bytes) {
    if (bytes.isEmpty() || !host->host_alive()) {
      host->toast("warning", "ui.replay.error.shared_missing", "That shared replay could not be found.", MISSING_SEC);
      return answer(false);
    }
    host->toast("info", "ui.replay.opening", "Opening the replay…", OPENING_SEC);
    // The toast is drawn before the playback takes the screen.
    host->after_frames(OPENING_FRAMES, [host, bytes, seat, return_to, answer] {
      // Asked again because the screen may have closed during the frames waited since the check
      // after the download.
      if (!host->host_alive()) return answer(false);
      answer(host->launch_bytes(bytes, seat, return_to));
    });
  });
}

// Accepts a bare code or a link: "?replay=abcde12345&seat=2" gives "abcde12345". Exactly ten
// letters or digits must be followed by another character or the end, so eleven in a row give no
// code. Lowering the text first lets a code typed in capitals match.
QString ReplayShare::code_from_text(const QString& text) {
  static const QRegularExpression re(QString::fromLatin1(CODE_PATTERN));
  const QRegularExpressionMatch m = re.match(text.trimmed().toLower());
  return m.hasMatch() ? m.captured(1) : QString();
}

// At most three digits are taken, so toInt cannot overflow.
int ReplayShare::seat_from_text(const QString& text) {
  static const QRegularExpression re(QString::fromLatin1(SEAT_PATTERN));
  const QRegularExpressionMatch m = re.match(text);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString ReplayShare::page_query() const {
  if (!_web || !_bridge) return {};
  // The page keeps its address's query string as {"search": "..."}.
  const QJsonObject o = QJsonDocument::fromJson(_bridge->read_json(QStringLiteral("__quorvalLocation")).toUtf8()).object();
  return o.value("search").toString();
}

bool ReplayShare::page_has_link() const { return !code_from_text(page_query()).isEmpty(); }

Dict ReplayShare::page_link() {
  if (!_web || _page_link_used) return Dict::object();
  // Set before the address is looked at, so a page without a code uses up the one call too.
  // page_has_link leaves the flag alone and can be asked at any time.
  _page_link_used = true;
  const QString query = page_query();
  const QString code = code_from_text(query);
  if (code.isEmpty()) return Dict::object();
  return Dict{{"code", code.toStdString()}, {"seat", seat_from_text(query)}};
}
