/*
 * Sends prompts to an image or audio service over HTTP and turns the answer into a saved file plus
 * a result for the caller. An image request goes to the cloud, to a local service, or to the cloud
 * first and then the local one. The request helpers return a reason when nothing was sent;
 * otherwise the answer arrives later in a callback. Each answer is checked, unpacked from raw
 * bytes, Base64 or a second download, and written to disk before success is reported. Failure
 * reasons pass through one shared last-error text, which the fallback also reads.
 */
#include "services/app/gen/ai_generator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cmath>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "services/app/gen/art_prompt_wording.h"
#include "services/app/net_policy.h"
#include "services/app/ui_asset_manager.h"

// Begins with a comma because shape_sd_prompt appends it directly to a comma-joined list.
const char* const AIGenerator::SD_STYLE_SUFFIX =
    ", grim dark fantasy, cinematic realism, hyperrealistic textures of skin, scales, metal and bone, vivid "
    "saturated accent colors against deep shadows, high contrast, dramatic rim light, volumetric fog, subject clearly "
    "separated from background, depth of field, epic trading card game art, highly detailed, masterpiece, best "
    "quality, sharp focus";
// Begins with a full stop to close the list before it. It names the unwanted things itself,
// because build_local_sd_payload sends an empty negative prompt for these checkpoints.
const char* const AIGenerator::FLUX_STYLE_SUFFIX =
    ". Gritty painterly dark fantasy illustration in the style of a premium trading card game: intricate weathered "
    "textures, scars, chipped horns and armor, sweat and soot, a richly detailed busy background with environment "
    "storytelling, smoke and haze, vivid accent colors against deep shadows, dramatic chiaroscuro lighting, film "
    "grain, highly detailed. No text, no frame, no border.";
const char* const AIGenerator::SD_NEGATIVE_PROMPT =
    "cartoon, anime, comic, chibi, ugly, deformed, disfigured, bad anatomy, bad hands, extra limbs, missing fingers, "
    "fused fingers, mutated, poorly drawn face, lowres, low quality, jpeg artifacts, blurry, noisy, grainy, static, "
    "glitch, text, letters, numbers, watermark, signature, logo, UI, frame, border, cropped, out of frame, duplicate, "
    "clone, card frame, flat lighting, washed out, dull colors, low contrast, plastic skin";
const char* const AIGenerator::API_KEY_EMPTY =
    "API key is empty. Paste your OpenRouter/OpenAI key in the Admin top bar.";

namespace {

bool is_web_address(const QString& text) {
  const QString t = text.trimmed().toLower();
  return t.startsWith("http://") || t.startsWith("https://");
}

// Malformed text gives an empty array instead of partly decoded bytes, so callers test the result
// for emptiness. Only outer whitespace is trimmed; a line break inside the text aborts the
// decoding.
QByteArray decode_base64(const QString& text) {
  auto r = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return r ? *r : QByteArray();
}

// The first of the keys that the object has, as text ("" when it has none).
QString first_present(const QJsonObject& o, std::initializer_list<const char*> keys) {
  // Presence decides, not content: a key that holds null or a number yields "" and the later keys
  // are not tried.
  for (const char* k : keys)
    if (o.contains(k)) return o.value(k).toString();
  return QString();
}

// Cuts the text at each later section's head it holds.
QString cut_at_next_section(QString text) {
  // Each cut works on the text already shortened, so the result ends at the earliest marker
  // whatever the order of this list.
  for (const char* marker : {" Lore (mood only):", " Lore description", " Ability context", " Tasteful,",
                             " No lore description"}) {
    const qsizetype at = text.indexOf(QLatin1String(marker));
    if (at >= 0) text = text.left(at);
  }
  return text.trimmed();
}

// Takes at most one quote from each end. The second trim removes spaces that stood inside the
// quotes, so "' red drake '" becomes "red drake".
QString strip_quotes(QString t) {
  t = t.trimmed();
  if (t.startsWith(u'\'')) t.remove(0, 1);
  if (t.endsWith(u'\'')) t.chop(1);
  return t.trimmed();
}

// When this is false, extract_sd_subject goes on to its next source instead of returning the
// words.
bool usable_words(const QString& t) {
  return !t.isEmpty() && !ArtPromptWording::is_whole_number(t) && !ArtPromptWording::is_mostly_cyrillic(t);
}

}  // namespace

// Adds the port only when the address spells one out, so a host Example with port 8080 gives
// "example:8080". A default port that is written out is kept too, and then differs from the same
// host without one. Empty for an address without a host.
QString GenerationKey::host_of(const QString& url) {
  const QUrl u(url.trimmed());
  if (!u.isValid() || u.host().isEmpty()) return QString();
  return u.port() < 0 ? u.host().toLower() : QString("%1:%2").arg(u.host().toLower()).arg(u.port());
}

// Returns the key only when the address has exactly the host and port the key is bound to, so host
// must be stored in the form host_of gives. The empty-host test matters: an address without a host
// also gives "", and the two would compare equal.
QString GenerationKey::for_url(const QString& url) const {
  const QString k = key.trimmed();
  if (k.isEmpty() || host.isEmpty() || host_of(url) != host) return QString();
  return k;
}

AIGenerator::AIGenerator(QNetworkAccessManager& net, QObject* parent) : QObject(parent), _net(net) {}

// Takes the names that image_backend_to_string writes, plus aliases. Any other text, an empty one
// included, selects AUTO.
void AIGenerator::set_image_backend_from_string(const QString& value) {
  const QString v = value.trimmed().toLower();
  if (v == "cloud" || v == "openrouter" || v == "api") image_backend = ImageBackend::CLOUD;
  else if (v == "local" || v == "sd") image_backend = ImageBackend::LOCAL;
  else image_backend = ImageBackend::AUTO;
}

QString AIGenerator::image_backend_to_string() const {
  switch (image_backend) {
    case ImageBackend::CLOUD: return "cloud";
    case ImageBackend::LOCAL: return "local";
    default: return "auto";
  }
}

QString AIGenerator::backend_label() const {
  switch (image_backend) {
    case ImageBackend::CLOUD: return "OpenRouter";
    case ImageBackend::LOCAL: return "local Stable Diffusion";
    default: return QString::fromUtf8("Auto (cloud→local)");
  }
}

// AUTO needs no key, because generate_image goes straight to the local service when the key is
// blank.
bool AIGenerator::requires_api_key() const { return image_backend == ImageBackend::CLOUD; }

// Stores the reason in both modes, but only a hard failure emits generation_failed. It never calls
// the caller's done, so each failing path must do that itself, after this call, to let done read
// the fresh error.
void AIGenerator::fail(const QString& message, bool soft) {
  _last_error = message;
  if (soft) {
    Log::warning("AIGenerator (soft): " + message.toStdString());
    return;
  }
  Log::error("AIGenerator: " + message.toStdString());
  Q_EMIT generation_failed(message);
}

// A relative path goes through Paths::user_path; an absolute one is only cleaned of "." and ".."
// parts.
QString AIGenerator::absolute_save_path(const QString& save_path) {
  if (QDir::isAbsolutePath(save_path)) return QDir::cleanPath(save_path);
  return QDir::cleanPath(QString::fromStdString(Paths::user_path(save_path.toStdString())));
}

// ---- dispatch ----

void AIGenerator::generate_image(const QString& prompt, const QString& save_path, ImageDone done, int width,
                                 int height, int sd_seed) {
  if (save_path.trimmed().isEmpty()) {
    fail("Save path is empty.");
    done(std::nullopt);
    return;
  }
  switch (image_backend) {
    case ImageBackend::LOCAL: generate_local(prompt, save_path, width, height, sd_seed, std::move(done)); return;
    // The cloud path takes no size or seed: build_cloud_body asks for one fixed square size, and
    // the picture is saved as it arrives.
    case ImageBackend::CLOUD: generate_cloud(prompt, save_path, false, std::move(done)); return;
    case ImageBackend::AUTO: break;
  }
  // With a blank key the cloud is not tried at all, so generation_fallback is not emitted either.
  if (api_key.key.trimmed().isEmpty()) {
    generate_local(prompt, save_path, width, height, sd_seed, std::move(done));
    return;
  }
  // The cloud step reports to this lambda instead of to the caller. Any nullopt, a failed save
  // included, starts the local attempt, so the caller's done runs once, from one branch or the
  // other.
  generate_cloud(prompt, save_path, true,
                 [this, prompt, save_path, width, height, sd_seed, done = std::move(done)](std::optional<QImage> img) {
                   if (img) {
                     done(img);
                     return;
                   }
                   // Read before the local attempt starts, because a failure there overwrites
                   // _last_error with its own reason.
                   const QString reason = _last_error.isEmpty() ? "Cloud image generation failed." : _last_error;
                   Q_EMIT generation_fallback(QString::fromUtf8("Cloud refused — generating via local SD... (%1)")
                                                  .arg(reason.left(120)));
                   generate_local(prompt, save_path, width, height, sd_seed, done);
                 });
}

// ---- network ----

QList<QPair<QByteArray, QByteArray>> AIGenerator::bearer_headers(const QString& key) const {
  // generate_audio inserts its own header at index 2, so this list must keep at least two entries.
  return {{"Authorization", "Bearer " + key.toUtf8()},
          {"Content-Type", "application/json"},
          {"HTTP-Referer", REFERER},
          {"X-Title", TITLE}};
}

// Returns "" once the request is on its way, else the reason it was not sent. In the second case
// answer never runs, so the caller must finish with its own done; in the first, watch delivers the
// answer later.
QString AIGenerator::post(const QString& url, const QByteArray& body,
                          const QList<QPair<QByteArray, QByteArray>>& headers, double timeout_s, Answer answer) {
  const QUrl u(url.trimmed());
  if (!u.isValid() || u.host().isEmpty() || (u.scheme() != "http" && u.scheme() != "https"))
    return "not an http(s) address";
  QNetworkRequest req(u);
  for (const auto& [name, value] : headers) req.setRawHeader(name, value);
  // Qt takes milliseconds here, so 2.5 seconds becomes 2500. The limit is on a transfer that
  // stands still, not on the total time of one that keeps moving.
  req.setTransferTimeout(int(timeout_s * 1000));
  // A redirect is not followed: a keyed request never reaches another host.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  watch(_net.post(req, body), std::move(answer));
  return QString();
}

// Follows the same contract as post: a returned reason means that answer will not be called. It
// takes no headers, so a caller cannot attach a key to it.
QString AIGenerator::get(const QString& url, double timeout_s, Answer answer) {
  const QUrl u(url.trimmed());
  if (!u.isValid() || u.host().isEmpty() || (u.scheme() != "http" && u.scheme() != "https"))
    return "not an http(s) address";
  QNetworkRequest req(u);
  req.setTransferTimeout(int(timeout_s * 1000));
  NetPolicy::apply(req);
  watch(_net.get(req), std::move(answer));
  return QString();
}

// Passing this as the context object ends the connection when the generator is destroyed. The
// answer callbacks capture this and rely on that.
void AIGenerator::watch(QNetworkReply* reply, Answer answer) {
  connect(reply, &QNetworkReply::finished, this, [reply, answer = std::move(answer)] {
    if (NetPolicy::too_large(reply))
      Log::warning("AIGenerator: an answer larger than " + std::to_string(NetPolicy::MAX_GENERATION_ANSWER_BYTES) + " bytes was cut off.");
    // Without an HTTP status the attribute converts to 0, and an oversized answer is given 0 as
    // well. The handlers test for 0 first and treat it as a failed request, so a body that was cut
    // short is never parsed.
    const int status = NetPolicy::too_large(reply) ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QByteArray type = reply->rawHeader("Content-Type");
    const int error = int(reply->error());
    reply->deleteLater();
    answer(error, status, body, type);
  });
  NetPolicy::cap(reply, NetPolicy::MAX_GENERATION_ANSWER_BYTES);
}

void AIGenerator::download_bytes(const QString& url, BytesDone done) {
  // A plain GET: the address came from an answer, so no key goes with it.
  const QString why = get(url, timeouts.download, [this, done](int error, int status, const QByteArray& body,
                                                                const QByteArray&) {
    if (status == 0) fail(QString("Image download failed (result %1).").arg(error));
    else if (status < 200 || status > 299) fail(QString("Image download HTTP %1.").arg(status));
    else if (body.isEmpty()) fail("Image download returned empty body.");
    else return done(body);
    // Reached only by the failing branches, since the successful one has already returned; done
    // therefore runs once.
    done(std::nullopt);
  });
  if (!why.isEmpty()) {
    fail(QString("Failed to start image download (error %1).").arg(why));
    done(std::nullopt);
  }
}

QString AIGenerator::error_message_of(const QJsonValue& error) {
  if (error.isObject()) {
    const QJsonObject o = error.toObject();
    if (o.contains("message")) {
      const QJsonValue m = o.value("message");
      // QJsonDocument holds only an array or an object at its top, so any other value is wrapped
      // in a one-element array and the brackets are cut off again: 42 becomes "[42]" and then
      // "42".
      return m.isString() ? m.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{m}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
  }
  if (error.isString()) return error.toString();
  return QString::fromUtf8(QJsonDocument(QJsonArray{error}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Prefers the "error" member of a JSON body, then a fixed text for a blank body, then the first
// 240 characters of whatever came. blank_text is a template whose %1 receives the status.
QString AIGenerator::parse_api_error(const QByteArray& body, int status, const QString& blank_text) {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (doc.isObject() && doc.object().contains("error"))
    return QString("HTTP %1: %2").arg(status).arg(error_message_of(doc.object().value("error")));
  if (body.trimmed().isEmpty())
    return blank_text.isEmpty() ? QString("HTTP %1 from image API.").arg(status) : blank_text.arg(status);
  return QString("HTTP %1: %2").arg(status).arg(QString::fromUtf8(body).left(240));
}

// "data:image/png;base64,AAAA" gives "AAAA". Text without both the prefix and a comma comes back
// untrimmed, so callers trim before testing for emptiness and decode_base64 trims again.
QString AIGenerator::strip_data_uri(const QString& text) {
  const QString t = text.trimmed();
  const qsizetype comma = t.indexOf(u',');
  if (t.startsWith("data:") && comma >= 0) return t.mid(comma + 1);
  return text;
}

// ---- cloud ----

QByteArray AIGenerator::build_cloud_body(const QString& prompt) const {
  Dict body = Dict::object();
  body["model"] = model.toStdString();
  body["prompt"] = prompt.toStdString();
  body["n"] = 1;
  body["size"] = "1024x1024";
  // Asks for the picture inside the answer. extract_image_bytes still accepts an address, at the
  // cost of a second request.
  body["response_format"] = "b64_json";
  body["output_format"] = "png";
  return QByteArray::fromStdString(body.dump());
}

void AIGenerator::generate_cloud(const QString& prompt, const QString& save_path, bool soft, ImageDone done) {
  // Cleared so that a reason read after this attempt is not left over from an earlier one.
  _last_error.clear();
  if (api_key.key.trimmed().isEmpty()) {
    fail(API_KEY_EMPTY, soft);
    return done(std::nullopt);
  }
  // Checked apart from the blank key above so that the message can name both hosts. Nothing has
  // been sent at this point.
  const QString key = api_key.for_url(api_url);
  if (key.isEmpty()) {
    fail(QString("The API key belongs to '%1', not to the address '%2'; it is not sent.")
             .arg(api_key.host, GenerationKey::host_of(api_url)),
         soft);
    return done(std::nullopt);
  }
  QString text = QString(PROMPT_PREFIX) + prompt.trimmed();
  if (ArtPromptWording::needs_soft_wording(model)) {
    text = ArtPromptWording::soften(text);
    // The softened text may already end with the suffix; the test keeps it from appearing twice.
    if (!text.endsWith(ArtPromptWording::SOFT_SUFFIX)) text += ArtPromptWording::SOFT_SUFFIX;
  }
  const QString why = post(
      api_url, build_cloud_body(text), bearer_headers(key), timeouts.cloud,
      [this, save_path, soft, done](int error, int status, const QByteArray& body, const QByteArray&) {
        if (status == 0) {
          fail(QString("HTTP request failed (result %1).").arg(error), soft);
          return done(std::nullopt);
        }
        if (status < 200 || status > 299) {
          fail(parse_api_error(body, status), soft);
          return done(std::nullopt);
        }
        // Cleared again before unpacking, so that an empty text afterwards means the extraction
        // gave no reason of its own and the general message is used.
        _last_error.clear();
        extract_image_bytes(body, soft, [this, save_path, soft, done](std::optional<QByteArray> bytes) {
          // An empty array counts as a failure like nullopt does: it is what decode_base64 gives
          // for malformed text.
          if (!bytes || bytes->isEmpty()) {
            fail(_last_error.isEmpty() ? "Could not extract image bytes from API response." : _last_error, soft);
            return done(std::nullopt);
          }
          const QImage img = QImage::fromData(*bytes);
          if (img.isNull()) {
            fail("Failed to decode image buffer.", soft);
            return done(std::nullopt);
          }
          // save_image has already reported its own failure, so only done is left to call. On
          // success the file is on disk before the signal and done go out.
          if (!save_image(img, save_path, soft)) return done(std::nullopt);
          Q_EMIT image_generated(save_path);
          done(img);
        });
      });
  if (!why.isEmpty()) {
    fail(QString("Failed to start image request (error %1).").arg(why), soft);
    done(std::nullopt);
  }
}

// Reads "data", or "images" when that is missing or empty, and uses only the first entry. A string
// entry is an address or Base64; in an object the Base64 fields win over the address, which saves
// a request. done may run before this returns or, after a download, later.
void AIGenerator::extract_image_bytes(const QByteArray& body, bool, BytesDone done) {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return done(std::nullopt);
  const QJsonObject o = doc.object();
  if (o.contains("error")) {
    // Only stored here; the callback in generate_cloud passes it to fail together with the right
    // soft flag.
    _last_error = error_message_of(o.value("error"));
    return done(std::nullopt);
  }
  QJsonArray list = o.value("data").toArray();
  if (list.isEmpty()) list = o.value("images").toArray();
  if (list.isEmpty()) return done(std::nullopt);
  const QJsonValue first = list.first();
  if (first.isString()) {
    if (is_web_address(first.toString())) return download_bytes(first.toString().trimmed(), std::move(done));
    return done(decode_base64(strip_data_uri(first.toString())));
  }
  if (!first.isObject()) return done(std::nullopt);
  const QJsonObject e = first.toObject();
  // A "b64_json" member that is present but null hides "b64"; the address fields below are then
  // still tried.
  const QString b64 = strip_data_uri(e.contains("b64_json") ? e.value("b64_json").toString() : e.value("b64").toString());
  if (!b64.trimmed().isEmpty()) return done(decode_base64(b64));
  QString url = e.value("url").toString().trimmed();
  if (url.isEmpty()) url = e.value("image_url").toString().trimmed();
  if (url.isEmpty()) return done(std::nullopt);
  download_bytes(url, std::move(done));
}

// Calls fail itself before returning false, so callers must not report the same failure again.
bool AIGenerator::save_image(const QImage& image, const QString& save_path, bool soft) {
  const QString path = absolute_save_path(save_path);
  const QString folder = QFileInfo(path).absolutePath();
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    fail(QString("Could not create directory for '%1'.").arg(save_path), soft);
    return false;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  int error = 0;
  // The picture is encoded in memory first. If that fails, the write is never reached, a file
  // already at the path stays untouched and the message shows error 0.
  if (!image.save(&buffer, "PNG") || !FileIO::write_atomic(path.toStdString(), png.toStdString(), &error)) {
    fail(QString("Failed to save PNG to '%1' (error %2).").arg(save_path).arg(error), soft);
    return false;
  }
  return true;
}

// ---- local ----

bool AIGenerator::is_flux_checkpoint(const QString& checkpoint) { return checkpoint.contains("flux", Qt::CaseInsensitive); }

// Rounds to the nearest multiple of 64 and never below 64: 700 / 64 is 10.94, so 704; 96 is
// exactly halfway and goes up to 128; 20 rounds to 0 and is lifted to 64.
int AIGenerator::snap_sd_dim(double side) { return std::max(64, int(std::lround(side / 64.0)) * 64); }

// Chooses the size to generate at, which may differ from the size wanted; generate_local scales
// the picture afterwards. Requests with enough pixels are only snapped, two portrait sizes map to
// a fixed one, and smaller requests are enlarged.
QSize AIGenerator::sdxl_safe_generation_size(int width, int height) {
  const int w = std::max(64, width), h = std::max(64, height);
  int gw, gh;
  if (double(w) * h >= SDXL_MIN_PIXELS) {
    gw = snap_sd_dim(w);
    gh = snap_sd_dim(h);
  } else if ((w == 512 && h == 768) || (w == SDXL_PORTRAIT_W && h == SDXL_PORTRAIT_H)) {
    gw = SDXL_PORTRAIT_W;
    gh = SDXL_PORTRAIT_H;
  } else {
    // The factor applies to both sides, hence the square root: a request with a quarter of the
    // minimum pixels has each side doubled. Snapping afterwards can land a little above or below
    // the minimum.
    const double scale = std::sqrt(double(SDXL_MIN_PIXELS) / (double(w) * h));
    gw = snap_sd_dim(double(std::lround(w * scale)));
    gh = snap_sd_dim(double(std::lround(h * scale)));
  }
  // Snapping each side on its own can bend the proportions. Beyond a difference of 0.08 the
  // shorter side is worked out again from the longer one, then snapped too, so a small difference
  // may remain.
  if (std::abs(double(gw) / gh - double(w) / h) > 0.08) {
    if (w <= h) gw = snap_sd_dim(double(std::lround(double(gh) * w / h)));
    else gh = snap_sd_dim(double(std::lround(double(gw) * h / w)));
  }
  return QSize(std::max(64, gw), std::max(64, gh));
}

// Tries three places in order: the subject line, the card id, and the quoted name. Unusable words
// in one lead on to the next, and "" means none served. "Subject (EN): 'Red Dragon'." gives "red
// dragon". The fixed offsets 13, 8 and 17 are the lengths of the searched markers and must change
// with them.
QString AIGenerator::extract_sd_subject(const QString& raw) {
  const QString prompt = raw.trimmed();
  if (qsizetype at = prompt.indexOf("Subject (EN):"); at >= 0) {
    QString rest = prompt.mid(at + 13);
    // The first full stop ends the subject wherever it stands; the card id marker and then the
    // line break are looked for only when there is none.
    qsizetype end = rest.indexOf(u'.');
    if (end < 0) end = rest.indexOf(" Card id:");
    if (end < 0) end = rest.indexOf(u'\n');
    const QString t = strip_quotes(end < 0 ? rest : rest.left(end));
    if (usable_words(t)) return t.toLower();
  }
  if (qsizetype at = prompt.indexOf("Card id:"); at >= 0) {
    const QString rest = prompt.mid(at + 8).trimmed();
    qsizetype end = rest.indexOf(u'.');
    if (end < 0) end = rest.indexOf(u' ');
    QString t = (end < 0 ? rest : rest.left(end)).trimmed().toLower();
    // Both prefixes are five characters long. "card_fire-drake_02" becomes "fire drake 02", while
    // "card_102" leaves just "102", which the number test below is meant to turn down.
    if (t.startsWith("card_") || t.startsWith("hero_")) t.remove(0, 5);
    t.replace(u'-', u' ').replace(u'_', u' ');
    t = t.simplified();
    if (!t.isEmpty() && !ArtPromptWording::is_whole_number(t)) return t;
  }
  if (qsizetype at = prompt.indexOf("illustration of '"); at >= 0) {
    const QString rest = prompt.mid(at + 17);
    const qsizetype end = rest.indexOf(u'\'');
    if (end > 0) {
      const QString t = rest.left(end).trimmed();
      if (usable_words(t)) return t.toLower();
    }
  }
  return QString();
}

// The visual brief section has priority; the lore section is read only when the first is missing,
// empty or mostly Cyrillic.
QString AIGenerator::extract_latin_visual_brief(const QString& raw) {
  const QString prompt = raw.trimmed();
  QString brief;
  const QString marker = QString::fromUtf8("Visual brief (primary — depict exactly this):");
  if (qsizetype at = prompt.indexOf(marker); at >= 0) {
    const QString t = cut_at_next_section(prompt.mid(at + marker.size()).trimmed());
    if (!t.isEmpty() && !ArtPromptWording::is_mostly_cyrillic(t)) brief = t;
  }
  if (brief.isEmpty()) {
    if (qsizetype at = prompt.indexOf("Lore description (primary visual brief"); at >= 0) {
      // The head of this section has further words before its closing "):", so the text proper
      // starts after that and not at a fixed offset.
      const qsizetype close = prompt.indexOf("):", at);
      if (close >= 0) {
        const QString t = cut_at_next_section(prompt.mid(close + 2).trimmed());
        if (!ArtPromptWording::is_mostly_cyrillic(t)) brief = t;
      }
    }
  }
  // The dots are added after the cut, so the result can be up to three characters longer than
  // SD_LORE_MAX_CHARS.
  if (brief.size() > SD_LORE_MAX_CHARS) brief = brief.left(SD_LORE_MAX_CHARS).trimmed() + "...";
  return brief;
}

// Takes what stands between the first " faction" and the last comma before it: "a knight, Iron
// Order faction" gives "iron order". Without such a comma there is no way to tell where the name
// starts, and the result is empty.
QString AIGenerator::extract_sd_faction(const QString& prompt) {
  const qsizetype at = prompt.indexOf(" faction");
  if (at <= 0) return QString();
  const QString before = prompt.left(at);
  const qsizetype comma = before.lastIndexOf(u',');
  if (comma < 0) return QString();
  const QString t = strip_quotes(before.mid(comma + 1));
  // More than 32 characters is treated as a stretch of a sentence and not as a name.
  if (t.size() > 32 || ArtPromptWording::is_mostly_cyrillic(t)) return QString();
  return t.toLower();
}

// Turns the subject's words into tags to ask for and tags to avoid. One basic kind is chosen
// first, then water and single-creature tags are added on top. "sea witch" gets the female tags
// and, through "sea", the aquatic ones; its negative list comes from the female branch alone.
AIGenerator::Traits AIGenerator::sd_subject_traits(const QString& subject) {
  static const QStringList FEMALE{"siren", "mermaid", "succubus", "succubs", "witch",   "queen",   "priestess",
                                  "medusa", "huntress", "sorceress", "maiden", "woman", "girl",    "lady",
                                  "angel",  "nymph",    "banshee",   "valkyrie"};
  static const QStringList MALE{"knight", "king", "blacksmith", "warrior", "hunter", "soldier",  "lord",
                                "priest", "monk", "fiend",      "devil",   "rider",  "assassin", "man"};
  static const QStringList CREATURE{"dragon",    "crab",   "jellyfish", "medusa",    "kraken",      "serpent",
                                    "snake",     "leviathan", "slime",   "mass",      "horror",      "swarm",
                                    "piranha",   "piranhas",  "elemental", "golem",   "spider",      "wolf",
                                    "beast",     "demon",  "undead",    "lich",      "skeleton",    "zombie",
                                    "spirit",    "wraith", "abomination", "hydra",   "worm",        "insect",
                                    "creature",  "monster"};
  static const QStringList AQUATIC{"sea",       "ocean",  "abyssal", "tide",      "siren",  "mermaid",
                                   "crab",      "jellyfish", "kraken", "leviathan", "piranha", "serpent"};
  // Whole words are compared, so "seahorse" does not match "sea", and a plural matches only where
  // a list holds it. Hyphens count as spaces: "sea-serpent" is two words.
  const QStringList words = subject.toLower().replace(u'-', u' ').split(u' ', Qt::SkipEmptyParts);
  auto any_of = [&](const QStringList& list) {
    for (const QString& w : words)
      if (list.contains(w)) return true;
    return false;
  };
  auto has = [&](const char* w) { return words.contains(QLatin1String(w)); };
  // Female words rule out male, and the creature branch below is reached only without either.
  // "medusa" stands in both the female and the creature list and so gets the female tags.
  const bool female = any_of(FEMALE), male = !female && any_of(MALE), creature = any_of(CREATURE),
             aquatic = any_of(AQUATIC);
  QStringList pos, neg;
  if (female) {
    pos << "1girl, female, woman";
    neg << "man, male, 1boy, beard, mustache, plate armor knight, generic male warrior, soldier";
  } else if (male) {
    pos << "1boy, male, man";
  } else if (creature) {
    pos << "creature, monster, non-human";
    neg << "man, male warrior, human knight, plate armor soldier, generic human portrait";
  } else {
    // No kind was recognised, which includes an empty subject: nothing is added to the positive
    // tags here.
    neg << "generic plate armor knight, unrelated male warrior";
  }
  if (aquatic) pos << "aquatic, undersea abyss, ocean depths, wet skin or scales";
  if (has("siren") || has("mermaid")) {
    pos << "dark fantasy sea siren, mutated siren, eerie feminine siren";
    neg << "handsome male knight, hooded armored man";
  }
  if (has("dragon")) pos << "dragon body, reptilian, wings or scales";
  if (has("crab")) {
    pos << "giant crab, crustacean, claws, carapace";
    neg << "humanoid";
  }
  if (has("jellyfish")) {
    pos << "bioluminescent jellyfish, tentacles, non-human";
    neg << "humanoid, woman face, man";
  } else if (has("medusa")) {
    pos << "gorgon medusa, snake hair, female monster";
  }
  if (has("kraken") || has("leviathan")) pos << "colossal sea monster, tentacles";
  return {pos.join(", "), neg.join(", ")};
}

// Rebuilds the prompt from the pieces it can extract, with the subject in front, and drops the
// rest of the input. Flux checkpoints get no trait tags and a suffix of their own.
QString AIGenerator::shape_sd_prompt(const QString& prompt, int target_w, int target_h) const {
  const QString subject = extract_sd_subject(prompt), brief = extract_latin_visual_brief(prompt),
                faction = extract_sd_faction(prompt);
  const bool flux = is_flux_checkpoint(sd_checkpoint);
  QStringList parts;
  if (!subject.isEmpty()) {
    parts << subject;
    if (!brief.isEmpty()) parts << brief;
  } else if (!brief.isEmpty()) {
    parts << brief;
  } else {
    parts << "dark fantasy creature";
  }
  if (!flux) {
    const Traits traits = sd_subject_traits(subject);
    if (!traits.positive.isEmpty()) parts << traits.positive;
  }
  if (!faction.isEmpty()) parts << QString("%1 faction atmosphere").arg(faction);
  // The shape of the requested picture decides the framing, not the size it is generated at:
  // 512x512 becomes an icon, 768x512 a landscape and 512x768 a portrait.
  if (target_w == target_h) parts << "isolated on solid black background, game icon, clear silhouette";
  else if (target_w > target_h) parts << "landscape, environment concept art";
  else parts << "vertical portrait composition, full-bleed character focus, no text";
  return parts.join(", ") + (flux ? FLUX_STYLE_SUFFIX : SD_STYLE_SUFFIX);
}

// Needs the raw prompt, because the shaped one no longer has the markers that extract_sd_subject
// searches for.
QString AIGenerator::build_sd_negative_prompt(const QString& raw_prompt) {
  const Traits traits = sd_subject_traits(extract_sd_subject(raw_prompt));
  return traits.negative.isEmpty() ? QString(SD_NEGATIVE_PROMPT) : QString(SD_NEGATIVE_PROMPT) + ", " + traits.negative;
}

Dict AIGenerator::build_local_sd_payload(const QString& shaped_prompt, const QString& negative, int width, int height,
                                         int sd_seed, bool enable_hires, const QString& checkpoint) const {
  // The argument wins over the member. When both are blank, no model override is put in the
  // payload and the settings for non-flux checkpoints apply.
  const QString ckpt = checkpoint.trimmed().isEmpty() ? sd_checkpoint.trimmed() : checkpoint.trimmed();
  const bool flux = is_flux_checkpoint(ckpt);
  Dict p = Dict::object();
  p["prompt"] = shaped_prompt.toStdString();
  p["negative_prompt"] = flux ? std::string() : negative.toStdString();
  p["steps"] = flux ? FLUX_STEPS : SD_STEPS;
  p["width"] = width;
  p["height"] = height;
  p["cfg_scale"] = flux ? FLUX_CFG_SCALE : SD_CFG_SCALE;
  p["sampler_name"] = flux ? FLUX_SAMPLER : SD_SAMPLER;
  p["scheduler"] = flux ? FLUX_SCHEDULER : SD_SCHEDULER;
  p["seed"] = sd_seed;
  p["batch_size"] = 1;
  p["n_iter"] = 1;
  p["restore_faces"] = false;
  p["enable_hr"] = enable_hires;
  // This second pass enlarges the picture by hr_scale, so the answer need not have the width and
  // height sent here; generate_local brings it to the target size.
  if (enable_hires) {
    p["hr_scale"] = SD_HR_SCALE;
    p["hr_upscaler"] = SD_HR_UPSCALER;
    p["denoising_strength"] = SD_HR_DENOISING;
  }
  if (flux) p["distilled_cfg_scale"] = FLUX_DISTILLED_CFG_SCALE;
  if (!ckpt.isEmpty()) p["override_settings"] = Dict{{"sd_model_checkpoint", ckpt.toStdString()}};
  return p;
}

// Judges a picture by how many sampled pixels are strongly coloured. An empty picture counts as
// noise, while one under 8 pixels on a side is never called noise.
bool AIGenerator::looks_like_vae_nan_noise(const QImage& image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return true;
  if (image.width() < 8 || image.height() < 8) return false;
  // Samples a grid of about 16 by 16 points: 1024x1024 has a step of 64 and 256 samples. The lower
  // bound of 1 keeps the loops moving on pictures narrower than 16 pixels.
  const int sx = std::max(1, image.width() / 16), sy = std::max(1, image.height() / 16);
  int samples = 0, vivid = 0;
  for (int y = 0; y < image.height(); y += sy)
    for (int x = 0; x < image.width(); x += sx) {
      const QRgb c = image.pixel(x, y);
      const double r = qRed(c) / 255.0, g = qGreen(c) / 255.0, b = qBlue(c) / 255.0;
      const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
      ++samples;
      // The gap between the strongest and weakest channel measures colour. Pure red has a gap of
      // 1.0 and counts; any grey has 0 and does not.
      if (hi - lo > 0.45 && hi > 0.35) ++vivid;
    }
  // Of 256 samples, 184 vivid ones give 0.719 and pass, while 185 give 0.723 and mark the picture
  // as noise.
  return double(vivid) / samples > 0.72;
}

// Builds the payload from the raw prompt, then checks the answer step by step before anything is
// written. All failures here are hard, also when this runs as the fallback after a cloud attempt.
void AIGenerator::generate_local(const QString& prompt_in, const QString& save_path, int width, int height, int seed,
                                 ImageDone done) {
  const QString prompt = prompt_in.trimmed();
  if (prompt.isEmpty()) {
    fail("Image prompt is empty.");
    return done(std::nullopt);
  }
  const QSize target(std::max(64, width), std::max(64, height));
  const QSize gen = sdxl_safe_generation_size(target.width(), target.height());
  const QString shaped = shape_sd_prompt(prompt, target.width(), target.height());
  const Dict payload = build_local_sd_payload(shaped, build_sd_negative_prompt(prompt), gen.width(), gen.height(), seed,
                                              sd_enable_hires, sd_checkpoint);
  // Copied so that a later message names the address really used, even if sd_api_url changes while
  // the request runs.
  const QString address = sd_api_url;
  const QString why = post(
      address, QByteArray::fromStdString(payload.dump()), {{"Content-Type", "application/json"}}, timeouts.local,
      [this, address, target, save_path, done](int error, int status, const QByteArray& body, const QByteArray&) {
        auto hard = [&](const QString& message) {
          fail(message);
          done(std::nullopt);
        };
        if (status == 0)
          return hard(QString("Local SD HTTP request failed (result %1). Is the local web UI running at %2?")
                          .arg(error)
                          .arg(address));
        if (status < 200 || status > 299) return hard(parse_api_error(body, status));
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (!doc.isObject()) return hard("Local SD returned non-JSON body.");
        const QJsonArray images = doc.object().value("images").toArray();
        if (images.isEmpty()) return hard("Local SD response missing images[0].");
        const QString b64 = strip_data_uri(images.first().toString());
        if (b64.trimmed().isEmpty()) return hard("Local SD returned an empty Base64 image string.");
        const QByteArray bytes = decode_base64(b64);
        if (bytes.isEmpty()) return hard("Failed to decode Base64 image from local SD.");
        // The format is given, so bytes in another picture format are refused here; the cloud path
        // lets Qt detect the format.
        QImage img = QImage::fromData(bytes, "PNG");
        if (img.isNull() || img.width() <= 0)
          return hard(QString("Failed to decode PNG buffer from local SD (error %1).").arg("not a PNG image"));
        // Tested before the scaling below, which blends neighbouring pixels and would soften the
        // colours being measured.
        if (looks_like_vae_nan_noise(img))
          return hard("Local SD returned VAE noise (all-NaN decode). Restart the local web UI with its option "
                      "--no-half-vae and generate again.");
        // The picture was made at a snapped and perhaps enlarged size; callers get exactly the
        // size they asked for, with 64 as the least per side.
        if (img.size() != target) img = UIAssetManager::lanczos(img, target.width(), target.height());
        if (!save_image(img, save_path, false)) return done(std::nullopt);
        Q_EMIT image_generated(save_path);
        done(img);
      });
  if (!why.isEmpty()) {
    fail(QString("Failed to start local SD request (error %1). Is the local web UI running on %2?").arg(why, address));
    done(std::nullopt);
  }
}

// ---- audio ----

QByteArray AIGenerator::build_audio_body(const QString& prompt, bool is_voice) const {
  const QString p = prompt.trimmed();
  Dict body = Dict::object();
  body["model"] = (is_voice ? tts_model : sfx_model).toStdString();
  // The prefix goes only into "prompt"; "input" carries the bare text, so the words to speak are
  // there without the instruction.
  body["prompt"] = (QString(is_voice ? VOICE_PROMPT_PREFIX : SFX_PROMPT_PREFIX) + p).toStdString();
  body["input"] = p.toStdString();
  body["voice"] = is_voice ? "alloy" : "";
  body["response_format"] = "mp3";
  body["format"] = "mp3";
  body["mode"] = is_voice ? "tts" : "sfx";
  return QByteArray::fromStdString(body.dump());
}

bool AIGenerator::has_audio_signature(const QByteArray& b) {
  if (b.size() < 4) return false;
  // An MPEG audio frame starts with eleven set bits: a full 0xFF and the top three bits of the
  // next byte. For 0xFB, 0xFB & 0xE0 is 0xE0, so it matches.
  if (uchar(b[0]) == 0xFF && (uchar(b[1]) & 0xE0) == 0xE0) return true;
  return b.startsWith("ID3") || b.startsWith("OggS") || b.startsWith("RIFF");
}

// Accepts the sound itself, known by its content type or its first bytes, or a JSON answer that
// holds it as Base64 or as an address. The first "data" entry is tried before the top-level
// members. As with pictures, done may run only after a download.
void AIGenerator::extract_audio_bytes(const QByteArray& body, const QByteArray& content_type, BytesDone done) {
  const QByteArray type = content_type.trimmed().toLower();
  if (type.contains("audio/") || type.contains("octet-stream") || has_audio_signature(body)) return done(body);
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return done(std::nullopt);
  const QJsonObject o = doc.object();
  if (o.contains("error")) {
    fail(error_message_of(o.value("error")));
    return done(std::nullopt);
  }
  const QJsonArray data = o.value("data").toArray();
  if (!data.isEmpty()) {
    const QJsonValue first = data.first();
    if (first.isString()) {
      if (is_web_address(first.toString())) return download_bytes(first.toString().trimmed(), std::move(done));
      return done(decode_base64(strip_data_uri(first.toString())));
    }
    if (first.isObject()) {
      const QJsonObject e = first.toObject();
      const QString b64 = strip_data_uri(first_present(e, {"b64_json", "b64", "audio"}));
      if (!b64.trimmed().isEmpty()) return done(decode_base64(b64));
      const QString url = first_present(e, {"url", "audio_url"}).trimmed();
      if (!url.isEmpty()) return download_bytes(url, std::move(done));
    }
  }
  const QString flat = strip_data_uri(first_present(o, {"audio", "b64_json", "b64"}));
  // Text that begins with "http" is not decoded; the address members below are tried instead.
  if (!flat.trimmed().isEmpty() && !flat.trimmed().startsWith("http")) return done(decode_base64(flat));
  const QString address = first_present(o, {"url", "audio_url", "download_url"}).trimmed();
  if (is_web_address(address)) return download_bytes(address, std::move(done));
  done(std::nullopt);
}

void AIGenerator::generate_audio(const QString& prompt, bool is_voice, const QString& save_path, AudioDone done) {
  // Holds done by reference, which is fine only while this function runs. The answer callbacks
  // below keep their own copy of done and define their own version of this helper.
  auto hard = [this, &done](const QString& message) {
    fail(message);
    done(std::nullopt);
  };
  const QString url = audio_api_url.trimmed();
  if (audio_api_key.key.trimmed().isEmpty()) return hard(API_KEY_EMPTY);
  if (save_path.trimmed().isEmpty()) return hard("Audio save path is empty.");
  // The default address counts as not configured, so it is refused before any request is made.
  if (url.isEmpty() || url == DEFAULT_AUDIO_API_URL)
    return hard("audio_api_url is not configured. Set AIGenerator.audio_api_url to your TTS/SFX endpoint.");
  if (prompt.trimmed().isEmpty()) return hard("Audio prompt is empty.");
  const QString key = audio_api_key.for_url(url);
  if (key.isEmpty())
    return hard(QString("The audio key belongs to '%1', not to the address '%2'; it is not sent.")
                    .arg(audio_api_key.host, GenerationKey::host_of(url)));
  auto headers = bearer_headers(key);
  // Index 2 puts this right after the two entries that every keyed request begins with.
  headers.insert(2, {"Accept", "audio/mpeg, application/json, application/octet-stream"});
  const QString why = post(
      url, build_audio_body(prompt, is_voice), headers, timeouts.audio,
      [this, save_path, done](int error, int status, const QByteArray& body, const QByteArray& type) {
        auto hard = [&](const QString& message) {
          fail(message);
          done(std::nullopt);
        };
        if (status == 0) return hard(QString("Audio HTTP request failed (result %1).").arg(error));
        if (status < 200 || status > 299) return hard(parse_api_error(body, status));
        if (body.isEmpty()) return hard("Audio API returned an empty body.");
        extract_audio_bytes(body, type, [this, save_path, done](std::optional<QByteArray> bytes) {
          auto hard = [&](const QString& message) {
            fail(message);
            done(std::nullopt);
          };
          if (!bytes || bytes->isEmpty()) return hard("Could not extract audio bytes from API response.");
          const QString path = absolute_save_path(save_path);
          if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return hard(QString("Could not create directory for '%1'.").arg(save_path));
          if (!FileIO::write_atomic(path.toStdString(), bytes->toStdString()))
            return hard(QString("Failed to save audio to '%1'.").arg(save_path));
          GeneratedAudio audio;
          audio.bytes = *bytes;
          audio.path = path;
          // The kind follows the extension of the save path, not the bytes received. Any extension
          // other than ogg and wav keeps the default kind of GeneratedAudio.
          const QString ext = QFileInfo(path).suffix().toLower();
          if (ext == "ogg") {
            audio.kind = GeneratedAudio::Kind::Ogg;
          } else if (ext == "wav") {
            // A WAV plays from its file: one that is not a RIFF WAVE file cannot.
            QFile file(path);
            const QByteArray head = FileIO::is_readable_file(path.toStdString()) && file.open(QIODevice::ReadOnly)
                                        ? file.read(12)
                                        : QByteArray();
            // The twelve bytes are "RIFF" at 0 to 3, a size at 4 to 7 and "WAVE" at 8 to 11. An
            // unreadable file leaves head empty and fails the same test.
            if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
              return hard(QString("WAV runtime load failed for '%1'.").arg(save_path));
            audio.kind = GeneratedAudio::Kind::Wav;
          }
          done(audio);
        });
      });
  // A reason means the answer callback will never run, so done is called from here. It is still
  // usable, because the callback was given a copy.
  if (!why.isEmpty()) hard(QString("Failed to start audio request (error %1).").arg(why));
}
