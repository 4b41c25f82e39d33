/*
 * Keeps a resume record in two places, a plain config file and the secret store, that must stand
 * or fall together. save writes the file first and the secret second, and undoes the first half
 * when the second fails. load reads both, cross-checks them and clears both through remove when
 * they do not make one usable record.
 */
#include "services/online/resume_store.h"

#include <QFile>

#include "core/config_file.h"
#include "core/dict.h"
#include "core/log.h"
#include "services/app/secret_store.h"

namespace {

struct StoredSecret {
  QString token, url;
};

// A missing entry, or one that is no object, gives empty fields; load then sees an empty token and
// discards the record.
StoredSecret read_secret(const SecretStore& secrets) {
  const std::optional<QString> raw = secrets.read(ResumeStore::SECRET_KEY);
  if (!raw) return {};
  const std::string text = raw->toStdString();
  const Dict d = dict_from_text(text);
  if (!d.is_object()) return {};
  return {QString::fromStdString(dict_str(d, "token")), QString::fromStdString(dict_str(d, "url"))};
}

}  // namespace

ResumeStore::ResumeStore(QString path, SecretStore& secrets) : _path(std::move(path)), _secrets(secrets) {}

bool ResumeStore::save(const ResumeRecord& record) {
  ConfigFile cfg;
  cfg.set(SECTION, "room_id", record.room_id.toStdString());
  cfg.set(SECTION, "url", record.url.toStdString());
  cfg.set(SECTION, "deadline_unix", record.deadline_unix);
  if (!cfg.save(_path.toStdString())) {
    // An earlier save may have left a token in the store, so it goes too.
    _secrets.remove(SECRET_KEY);
    return false;
  }
  const Dict secret{{"token", record.resume_token.toStdString()}, {"url", record.url.toStdString()}};
  if (!_secrets.write(SECRET_KEY, QString::fromStdString(secret.dump()))) {
    // A record without its token is of no use after a restart.
    QFile::remove(_path);
    return false;
  }
  return true;
}

void ResumeStore::remove() {
  QFile::remove(_path);
  _secrets.remove(SECRET_KEY);
}

// The result stays None when there is no file; out.record is filled for Valid alone.
ResumeStore::Loaded ResumeStore::load(int64_t now_unix) {
  Loaded out;
  ConfigFile cfg;
  if (!QFile::exists(_path) || cfg.load(_path.toStdString()) != ConfigFile::LoadStatus::Ok) {
    // An unreadable file is as good as none, but must not linger with a token beside it.
    if (QFile::exists(_path)) {
      remove();
      out.result = Read::Discarded;
    }
    return out;
  }
  ResumeRecord r;
  r.room_id = QString::fromStdString(cfg.get_str(SECTION, "room_id")).trimmed();
  r.url = QString::fromStdString(cfg.get_str(SECTION, "url")).trimmed();
  const Dict deadline = cfg.get(SECTION, "deadline_unix");
  // A deadline that is missing or no integer becomes 0 and so counts as past.
  r.deadline_unix = deadline.is_number_integer() ? deadline.get<int64_t>() : 0;
  const StoredSecret secret = read_secret(_secrets);
  r.resume_token = secret.token;
  const bool complete = !r.room_id.isEmpty() && !r.url.isEmpty() && !r.resume_token.isEmpty();
  // The deadline second itself is too late: with a deadline of 1000, 999 still loads and 1000 is
  // discarded.
  if (!complete || r.deadline_unix <= now_unix) {
    remove();
    out.result = Read::Discarded;
    return out;
  }
  if (secret.url != r.url) {
    Log::warning("OnlineClient: the resume record's address differs from the one its token was given on; "
                 "record deleted");
    remove();
    out.result = Read::Discarded;
    return out;
  }
  out.result = Read::Valid;
  out.record = r;
  return out;
}
