/*
 * Brings each locale table up to date with its source through a translation service. read_folder()
 * loads the tables and their review files, plan() picks the keys to send, post() sends them in
 * batches, and run() keeps the answers that pass its checks and writes table and review file back.
 * The source hash stored in a review entry links one run to the next: it is what lets plan() see
 * that a source text has changed. Targets of the primary table are handled first, and the
 * primary's own gaps are filled last from the fallback.
 */
#include "locale_translator.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/hashing.h"

namespace fs = std::filesystem;

namespace {

const char* const META_KEY = "_meta";
const char* const TABLE_SUFFIX = ".json";
const char* const REVIEW_SUFFIX = ".meta.json";

struct LocaleFile {
  std::string code;
  std::string path;
  Dict root = Dict::object();  // the file as read, "_meta" included
  Dict review = Dict::object();
  LocaleTranslator::Table table;
};

bool read_object(const std::string& path, Dict& out) {
  FileReadResult r = FileIO::read(path);
  if (!r.ok) return false;
  return parse_dict(r.data, out) && out.is_object();
}

// Returns the tables sorted by name, so runs handle languages in the same order. A table is left
// out when it or its existing review file isn't a JSON object, and so run() never writes over it;
// a missing review file just means an empty review.
std::vector<LocaleFile> read_folder(const std::string& dir, std::vector<std::string>& errors) {
  std::vector<LocaleFile> out;
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() <= 5 || name.substr(name.size() - 5) != TABLE_SUFFIX) continue;
    if (name.size() > 10 && name.substr(name.size() - 10) == REVIEW_SUFFIX) continue;
    names.push_back(name);
  }
  if (ec) errors.push_back("cannot read the folder " + dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    LocaleFile f;
    f.code = name.substr(0, name.size() - 5);
    f.path = (fs::path(dir) / name).string();
    if (!read_object(f.path, f.root)) {
      errors.push_back(f.path + " is not a JSON object; left alone");
      continue;
    }
    for (const auto& [key, value] : f.root.items())
      if (key != META_KEY && value.is_string()) f.table[key] = value.get<std::string>();
    const std::string review_path = (fs::path(dir) / (f.code + REVIEW_SUFFIX)).string();
    if (FileIO::exists(review_path) && !read_object(review_path, f.review)) {
      errors.push_back(review_path + " is not a JSON object; " + f.code + " left alone");
      continue;
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::map<std::string, std::string> recorded_hashes(const Dict& review) {
  std::map<std::string, std::string> out;
  for (const auto& [key, entry] : review.items())
    if (entry.is_object() && entry.contains("source_hash") && entry["source_hash"].is_string())
      out[key] = entry["source_hash"].get<std::string>();
  return out;
}

struct Reply {
  int status = 0;
  QString error;
  std::map<std::string, std::string> translations;
};

// Sends one batch and waits for it in a local event loop, so run() can work through the batches
// one by one. The transfer timeout ends a stalled request, which also emits finished and lets the
// loop quit.
Reply post(QNetworkAccessManager& net, const LocaleTranslator::Options& o, const std::string& source,
           const std::string& target, const std::vector<std::pair<std::string, std::string>>& texts) {
  QJsonObject body_texts;
  for (const auto& [key, text] : texts) body_texts.insert(QString::fromStdString(key), QString::fromStdString(text));
  const QJsonObject body{{"source", QString::fromStdString(source)},
                         {"target", QString::fromStdString(target)},
                         {"texts", body_texts}};
  QNetworkRequest request{QUrl(o.api_url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  request.setTransferTimeout(o.timeout_ms);
  // A redirect is never followed: the key goes to the configured host only.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!o.key.isEmpty()) request.setRawHeader("Authorization", "Bearer " + o.key.toUtf8());
  QNetworkReply* reply = net.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  Reply out;
  out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray data = reply->readAll();
  // A status of 0 means no HTTP answer arrived, so Qt's error text is used. Any other status but
  // 200 is an error too, redirects included; without a message in the body a 503 reads "the
  // service answered 503".
  if (reply->error() != QNetworkReply::NoError && out.status == 0) {
    out.error = reply->errorString();
  } else if (out.status != 200) {
    const QJsonObject err = QJsonDocument::fromJson(data).object().value("error").toObject();
    out.error = QString("the service answered %1%2")
                    .arg(out.status)
                    .arg(err.contains("message") ? ": " + err.value("message").toString() : QString());
  } else {
    // A body that isn't a valid JSON object gives an empty got, and so the error below. Values
    // that aren't strings are dropped, and run() counts their keys as failed.
    const QJsonObject got = QJsonDocument::fromJson(data).object().value("translations").toObject();
    for (auto it = got.begin(); it != got.end(); ++it)
      if (it.value().isString()) out.translations[it.key().toStdString()] = it.value().toString().toStdString();
    if (got.isEmpty()) out.error = "the answer holds no translations";
  }
  reply->deleteLater();
  return out;
}

std::string write_table(const LocaleFile& f, const LocaleTranslator::Table& table) {
  Dict out = Dict::object();
  for (const auto& [key, value] : table) out[key] = value;
  out[META_KEY] = f.root.contains(META_KEY) ? f.root[META_KEY] : Dict{{"language", f.code}, {"name", f.code}};
  return Hashing::packaged_json(out);
}

}  // namespace

std::string LocaleTranslator::source_hash(const std::string& text) { return Hashing::sha256_hex(text); }

// The set sorts the names and drops repeats, so two texts compare equal if they use the same
// placeholders in any order or number. "{n} of {max}, {n} left" gives "{max}" and "{n}".
std::vector<std::string> LocaleTranslator::placeholders(const std::string& text) {
  static const std::regex token("\\{[A-Za-z0-9_]+\\}");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it)
    found.insert(it->str());
  return {found.begin(), found.end()};
}

// Blank source texts are skipped. A target text that is absent or blank is missing, whatever its
// hash; otherwise the key is outdated only if a hash is recorded and differs, so a text with no
// recorded hash is left alone. Keys found only in the target are ignored.
LocaleTranslator::Plan LocaleTranslator::plan(const Table& source, const Table& target,
                                              const std::map<std::string, std::string>& hashes, bool outdated_counts) {
  Plan p;
  for (const auto& [key, text] : source) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    auto have = target.find(key);
    if (have == target.end() || have->second.find_first_not_of(" \t\r\n") == std::string::npos) {
      p.missing.push_back(key);
      continue;
    }
    if (!outdated_counts) continue;
    auto recorded = hashes.find(key);
    if (recorded != hashes.end() && recorded->second != source_hash(text)) p.outdated.push_back(key);
  }
  return p;
}

std::string LocaleTranslator::Summary::line() const {
  std::string s = "quorval-translate: filled " + std::to_string(missing) + " missing and " + std::to_string(outdated) +
                  " outdated keys in " + std::to_string(languages) + (languages == 1 ? " language" : " languages") +
                  ", " + std::to_string(failed) + " failed";
  if (stopped) s += " (stopped: " + (errors.empty() ? std::string("refused") : errors.back()) + ")";
  return s + ".";
}

int LocaleTranslator::Summary::exit_code() const { return (failed > 0 || stopped || !errors.empty()) ? 1 : 0; }

LocaleTranslator::Summary LocaleTranslator::run(const Options& o, const std::function<void(const std::string&)>& out) {
  Summary summary;
  std::vector<LocaleFile> files = read_folder(o.locale_dir, summary.errors);
  for (const std::string& e : summary.errors) out("warning: " + e);
  // The returned pointers point into files, which must not grow or be reordered from here on.
  auto find = [&files](const std::string& code) -> LocaleFile* {
    for (LocaleFile& f : files)
      if (f.code == code) return &f;
    return nullptr;
  };
  LocaleFile* primary = find(o.source);
  if (!primary) {
    summary.errors.push_back("no " + o.source + " table in " + o.locale_dir);
    return summary;
  }

  // Each target with its source and whether changed sources count.
  struct Job {
    LocaleFile* target;
    const LocaleFile* source;
    Plan plan;
  };
  std::vector<Job> jobs;
  for (LocaleFile& f : files) {
    if (&f == primary) continue;
    jobs.push_back({&f, primary, plan(primary->table, f.table, recorded_hashes(f.review), true)});
  }
  // The primary comes last and gets only its missing keys, so its existing texts are never
  // replaced. The other plans are already made by then, and keys filled here can reach the other
  // languages only on a later run.
  if (const LocaleFile* fallback = find(o.fallback_source); fallback && fallback != primary)
    jobs.push_back({primary, fallback, plan(fallback->table, primary->table, {}, false)});

  int total = 0;
  for (const Job& j : jobs) total += static_cast<int>(j.plan.missing.size() + j.plan.outdated.size());
  int done = 0;
  out("progress 0/" + std::to_string(total));

  QNetworkAccessManager net;
  net.setProxy(QNetworkProxy::NoProxy);
  for (Job& job : jobs) {
    std::set<std::string> outdated(job.plan.outdated.begin(), job.plan.outdated.end());
    std::vector<std::string> keys = job.plan.missing;
    keys.insert(keys.end(), job.plan.outdated.begin(), job.plan.outdated.end());
    Table table = job.target->table;
    Dict review = job.target->review;
    int filled = 0;
    // A batch size below 1 counts as 1, since a step of 0 would never end. With 90 keys and a
    // batch of 40 the requests carry 40, 40 and 10 texts.
    for (size_t start = 0; start < keys.size() && !summary.stopped; start += static_cast<size_t>(std::max(1, o.batch))) {
      const size_t end = std::min(keys.size(), start + static_cast<size_t>(std::max(1, o.batch)));
      std::vector<std::pair<std::string, std::string>> texts;
      for (size_t i = start; i < end; ++i) texts.emplace_back(keys[i], job.source->table.at(keys[i]));
      Reply reply = post(net, o, job.source->code, job.target->code, texts);
      // No early exit: a failed reply holds no translations, so the loop below counts each text of
      // the batch as failed. After errors other than a refused key the next batch is still tried.
      if (!reply.error.isEmpty()) {
        summary.errors.push_back(job.target->code + ": " + reply.error.toStdString());
        out("error: " + summary.errors.back());
        // A refused key would be refused for every other request too.
        if (reply.status == 401 || reply.status == 403) summary.stopped = true;
      }
      for (const auto& [key, text] : texts) {
        auto got = reply.translations.find(key);
        // A translation is kept if it isn't blank and has the same placeholders: "{count} turns"
        // is refused for "{n} turns". A refused key keeps its old text and hash, so the next run
        // plans it again.
        const bool kept = got != reply.translations.end() &&
                          got->second.find_first_not_of(" \t\r\n") != std::string::npos &&
                          placeholders(got->second) == placeholders(text);
        if (!kept) {
          ++summary.failed;
          continue;
        }
        table[key] = got->second;
        // Replaces the whole entry, so a text that had been reviewed counts as unreviewed again.
        Dict entry = Dict::object();
        entry["machine"] = true;
        entry["reviewed"] = false;
        entry["source_hash"] = source_hash(text);
        entry["source_language"] = job.source->code;
        review[key] = entry;
        ++filled;
        if (outdated.count(key)) ++summary.outdated;
        else ++summary.missing;
      }
      done += static_cast<int>(texts.size());
      out("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    // Translations already there count from now on: their source is recorded
    // so a later change of it shows them as outdated.
    if (job.source == primary) {
      for (const auto& [key, text] : primary->table) {
        if (!table.count(key)) continue;
        // Indexing creates a null entry for a key with no record, which then becomes an object. An
        // existing hash is kept: an outdated key whose translation failed must stay outdated.
        Dict& entry = review[key];
        if (!entry.is_object()) entry = Dict::object();
        if (!entry.contains("source_hash")) entry["source_hash"] = source_hash(text);
      }
    }
    if (filled > 0) {
      ++summary.languages;
      // The table is written before the review file. If it can't be written, the continue skips
      // the review as well, so no hash is recorded for a text that isn't on disk.
      if (!FileIO::write_atomic(job.target->path, write_table(*job.target, table))) {
        summary.errors.push_back("cannot write " + job.target->path);
        summary.failed += filled;
        continue;
      }
      job.target->table = table;
    }
    // Also runs with nothing filled, as hashes may have been added above; an unchanged review
    // isn't written again.
    if (review != job.target->review) {
      const std::string review_path = (fs::path(o.locale_dir) / (job.target->code + REVIEW_SUFFIX)).string();
      if (!FileIO::write_atomic(review_path, Hashing::packaged_json(review)))
        summary.errors.push_back("cannot write " + review_path);
      job.target->review = review;
    }
  }
  return summary;
}
