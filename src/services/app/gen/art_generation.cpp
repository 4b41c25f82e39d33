/*
 * Builds a text-to-image request for a card, sends it to the configured address and hands the
 * decoded picture to the art store; it also imports pictures from disk and passes stored settings
 * on to a generator. A request passes its checks, is listed in _pending, and ends in on_answer or
 * fail_card, both of which first see the card taken off that list. A bulk run drives the same path
 * one card at a time: the end of one request schedules process_next, which takes the next card or
 * closes the run.
 */
#include "services/app/gen/art_generation.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cmath>

#include "core/log.h"
#include "core/paths.h"
#include "services/app/net_policy.h"
#include "model/data/ability_text.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "services/app/frame_clock.h"
#include "services/app/secret_store.h"
#include "services/app/ui_asset_manager.h"

namespace {

// Keeps the pieces of a prompt apart as sentences. An empty text would come back as a lone ".", so
// callers test for content first.
QString ends_with_period(const QString& text) { return text.endsWith(u'.') ? text : text + "."; }

QString str_of(const Dict& card, const char* key, const char* def = "") {
  return QString::fromStdString(dict_str(card, key, def));
}

}  // namespace

ArtGeneration::ArtGeneration(Links links, QString settings_path, QString prompts_path, QObject* parent)
    : QObject(parent), _links(links), _settings_path(std::move(settings_path)), _wording(std::move(prompts_path)) {}

// ---- settings ----

void ArtGeneration::load_settings(bool with_keys) {
  settings.load(_settings_path, with_keys ? &_links.secrets : nullptr);
}

bool ArtGeneration::save_settings() {
  int error = 0;
  if (settings.save(_settings_path, _links.secrets, &error)) return true;
  Log::error("ArtManager: Failed to save art settings (error " + std::to_string(error) + ").");
  return false;
}

// The work waits for the end of the frame, so settings changed later in the same frame are still
// picked up. The pointer is tested again inside because it can have been cleared by then.
void ArtGeneration::start(AIGenerator* generator) {
  _generator = generator;
  _links.frames.call_at_frame_end(this, [this] {
    if (!_generator) return;
    // The backend name makes a round trip through the generator, so the settings end up holding
    // the spelling the generator itself reports. This comes before apply_to, which then works from
    // the settled name.
    _generator->set_image_backend_from_string(settings.image_backend);
    settings.image_backend = _generator->image_backend_to_string();
    settings.apply_to(*_generator);
    apply_sd_settings_to_generator();
  });
}

// A blank address leaves the generator's own one in place, while a blank checkpoint is passed on
// as it is. Both values are then copied back, so settings and generator agree afterwards.
void ArtGeneration::apply_sd_settings_to_generator() {
  if (!_generator) return;
  if (!settings.sd_api_url.trimmed().isEmpty()) _generator->sd_api_url = settings.sd_api_url.trimmed();
  _generator->sd_checkpoint = settings.sd_checkpoint.trimmed();
  settings.sd_api_url = _generator->sd_api_url;
  settings.sd_checkpoint = _generator->sd_checkpoint;
}

// ---- art files ----

QImage ArtGeneration::fit_image_to_art_size(const QImage& source) {
  // A null source comes back as a null image, which also keeps the divisions below away from a
  // zero width or height.
  QImage copy = source.copy();
  if (copy.isNull() || copy.width() <= 0 || copy.height() <= 0) return copy;
  // The larger ratio wins, so the picture covers the whole target and the overhang is cropped
  // evenly. For a 200x300 target and a 400x400 source the ratios are 0.5 and 0.75; 0.75 gives
  // 300x300, and x = 50 trims 50 pixels from each side.
  const double scale = std::max(double(ART_WIDTH) / copy.width(), double(ART_HEIGHT) / copy.height());
  const int w = std::max(ART_WIDTH, int(std::lround(copy.width() * scale)));
  const int h = std::max(ART_HEIGHT, int(std::lround(copy.height() * scale)));
  const QImage scaled = UIAssetManager::lanczos(copy, w, h);
  int x = std::max(0, (w - ART_WIDTH) / 2), y = std::max(0, (h - ART_HEIGHT) / 2);
  if (x + ART_WIDTH > w) x = 0;
  if (y + ART_HEIGHT > h) y = 0;
  return scaled.copy(x, y, ART_WIDTH, ART_HEIGHT);
}

// Blank arguments return false silently, while an unreadable picture is also logged. No signal is
// sent in either case, so the caller has to look at the result.
bool ArtGeneration::import_from_path(const QString& card_id, const QString& file_path) {
  if (card_id.trimmed().isEmpty() || file_path.trimmed().isEmpty()) return false;
  const QImage img(file_path);
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) {
    Log::error("ArtManager: Could not load image from '" + file_path.toStdString() + "'.");
    return false;
  }
  return _links.store.store_card_art(card_id.toStdString(), img);
}

// ---- one card's cloud request ----

void ArtGeneration::fail_card(const QString& card_id, const QString& message) {
  Log::error("ArtManager: " + message.toStdString());
  Q_EMIT generation_failed(card_id, message);
  if (_bulk.active) {
    ++_bulk.failed;
    next_on_next_frame();
  }
}

// True means a request is under way and its outcome arrives later. False means nothing was sent
// and no answer will follow. The early exits emit generation_failed themselves instead of calling
// fail_card, because process_next already counts a false result, and the card would otherwise be
// counted twice and two next steps scheduled.
bool ArtGeneration::generate_via_openrouter(const QString& card_id, const QString& card_name, const QString& faction,
                                            const QString& lore, const QString& ability_text) {
  if (card_id.trimmed().isEmpty()) {
    Q_EMIT generation_failed(card_id, "Missing card id.");
    return false;
  }
  if (settings.openrouter_api_key.key.trimmed().isEmpty()) {
    Q_EMIT generation_failed(card_id, "OpenRouter API key is not set.");
    return false;
  }
  // A second request for a card still waiting for its answer is refused without a signal.
  if (_pending.count(card_id)) return false;
  // for_url gives "" when the address is not on the key's host, so changing the address alone
  // stops requests until a key is stored for the new host.
  const QString key = settings.openrouter_api_key.for_url(settings.api_url);
  if (key.isEmpty()) {
    const QString message = QString("The OpenRouter key belongs to '%1', not to the address '%2'; it is not sent.")
                                .arg(settings.openrouter_api_key.host, GenerationKey::host_of(settings.api_url));
    Log::error("ArtManager: " + message.toStdString());
    Q_EMIT generation_failed(card_id, message);
    return false;
  }
  const QUrl url(settings.api_url.trimmed());
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != "http" && url.scheme() != "https")) {
    const QString message = "Failed to start OpenRouter request (error not an http(s) address).";
    Log::error("ArtManager: " + message.toStdString());
    Q_EMIT generation_failed(card_id, message);
    return false;
  }
  // Listed only after the last check that can return false; an earlier insert would leave the id
  // behind and block the card from then on.
  _pending.insert(card_id);
  QDir().mkpath(QString::fromStdString(Paths::user_path("arts")));
  Dict body = Dict::object();
  body["model"] = settings.openrouter_model.toStdString();
  body["prompt"] = build_generation_prompt(card_name, faction, lore, ability_text, card_id).toStdString();
  body["aspect_ratio"] = ART_ASPECT_RATIO;
  body["output_format"] = "png";
  body["n"] = 1;
  QNetworkRequest req(url);
  req.setRawHeader("Authorization", "Bearer " + key.toUtf8());
  req.setRawHeader("Content-Type", "application/json");
  req.setRawHeader("HTTP-Referer", AIGenerator::REFERER);
  req.setRawHeader("X-Title", AIGenerator::TITLE);
  // Seconds become milliseconds, so 180 turns into 180000. Qt measures this as time without any
  // bytes moving, not as the total length of the transfer.
  req.setTransferTimeout(int(settings.timeouts.cloud * 1000));
  // Redirects are not followed, so the bearer key stays with the host checked above. A 3xx answer
  // reaches on_answer and fails there as a status outside 200 to 299.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = _links.net.post(req, QByteArray::fromStdString(body.dump()));
  NetPolicy::cap(reply, NetPolicy::MAX_GENERATION_ANSWER_BYTES);
  // With this as context, the handler does not run once the object is gone. The card id is
  // captured by value because the caller's string may no longer exist, and the reply is released
  // with deleteLater because its own signal is still being delivered.
  connect(reply, &QNetworkReply::finished, this, [this, reply, card_id] {
    if (NetPolicy::too_large(reply)) {
      reply->deleteLater();
      _pending.erase(card_id);
      return fail_card(card_id, QString("OpenRouter's answer is larger than %1 bytes; cut off.").arg(NetPolicy::MAX_GENERATION_ANSWER_BYTES));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const int error = int(reply->error());
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    on_answer(card_id, error, status, data);
  });
  return true;
}

// Checks run from transport to content: HTTP status, JSON shape, reported error, image entry,
// Base64, picture. The first that fails ends the request through fail_card. The id leaves _pending
// before any of them, so the card can be requested again whatever the outcome.
void ArtGeneration::on_answer(const QString& card_id, int error, int status, const QByteArray& body) {
  _pending.erase(card_id);
  // Status 0 means no HTTP status arrived at all, and only then is the network error number of use
  // in the message.
  if (status == 0) return fail_card(card_id, QString("OpenRouter HTTP request failed (result %1).").arg(error));
  if (status < 200 || status > 299)
    return fail_card(card_id, AIGenerator::parse_api_error(body, status, "HTTP %1 from OpenRouter."));
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return fail_card(card_id, "OpenRouter returned a non-JSON body.");
  const QJsonObject o = doc.object();
  // An error member fails the card even when the status was 2xx.
  if (o.contains("error")) return fail_card(card_id, AIGenerator::error_message_of(o.value("error")));
  const QJsonArray data = o.value("data").toArray();
  if (data.isEmpty()) return fail_card(card_id, "OpenRouter response had no image data.");
  if (!data.first().isObject()) return fail_card(card_id, "OpenRouter image entry was not an object.");
  // Only inline data is taken: an address in the answer is never followed.
  const QString b64 = AIGenerator::strip_data_uri(data.first().toObject().value("b64_json").toString()).trimmed();
  if (b64.isEmpty()) return fail_card(card_id, "OpenRouter image entry had no b64_json.");
  // Strict decoding yields no value on a bad character, where the lenient default would skip it
  // and pass on damaged bytes. That case and undecodable picture data both end in the null image
  // tested below.
  auto bytes = QByteArray::fromBase64Encoding(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const QImage img = bytes ? QImage::fromData(*bytes) : QImage();
  if (img.isNull() || img.width() <= 0) return fail_card(card_id, "Could not decode OpenRouter image bytes.");
  if (!_links.store.store_card_art(card_id.toStdString(), img)) return fail_card(card_id, "Failed to save generated PNG.");
  if (_bulk.active) {
    ++_bulk.success;
    next_on_next_frame();
  }
}

// ---- bulk ----

void ArtGeneration::start_bulk_generation(const Dict& cards, bool overwrite) {
  if (_bulk.active) return;
  if (settings.openrouter_api_key.key.trimmed().isEmpty()) {
    Q_EMIT generation_failed("", "OpenRouter API key is not set.");
    return;
  }
  _bulk = Bulk();
  if (cards.is_array())
    for (const Dict& card : cards) {
      const std::string id = QString::fromStdString(dict_str(card, "id")).trimmed().toStdString();
      if (id.empty()) continue;
      if (!overwrite && _links.store.has_local_art(id)) continue;
      _bulk.queue.push_back(card);
    }
  _bulk.total = int(_bulk.queue.size());
  // Must be set before process_next, which returns at once when no run is active. An empty queue,
  // or input that is not an array, still ends in bulk_finished with 0 and 0.
  _bulk.active = true;
  if (_bulk.total == 0) return finish_bulk();
  process_next();
}

// Does not abort the request in flight: its picture is still stored and counted. The run closes,
// with bulk_finished, when process_next next sees the flag.
void ArtGeneration::cancel_bulk_generation() {
  _bulk.cancelled = true;
  _bulk.queue.clear();
}

// Going through the frame clock keeps a row of cards that fail at once from nesting process_next
// calls ever deeper, and gives the interface a frame between cards.
void ArtGeneration::next_on_next_frame() {
  _links.frames.call_at_frame_end(this, [this] { process_next(); });
}

void ArtGeneration::process_next() {
  if (!_bulk.active) return;
  if (_bulk.cancelled || _bulk.queue.empty()) return finish_bulk();
  // Copied, not referenced, because pop_front destroys the front element.
  const Dict card = _bulk.queue.front();
  _bulk.queue.pop_front();
  const QString id = str_of(card, "id").trimmed();
  const QString name = display_name_for_prompt(card);
  // The card is already off the queue, so the position counts from 1: with 3 cards, the first
  // leaves 2 and reports 3 - 2 = 1 of 3.
  Q_EMIT bulk_progress(_bulk.total - int(_bulk.queue.size()), _bulk.total, id, QString("Generating %1...").arg(name));
  if (!generate_via_openrouter(id, name, str_of(card, "faction", "Neutral"), lore_from_card(card),
                               ability_from_card(card))) {
    ++_bulk.failed;
    next_on_next_frame();
  }
}

// The run is marked inactive before the signal goes out, so a slot on bulk_finished can start
// another run directly.
void ArtGeneration::finish_bulk() {
  _bulk.active = false;
  _bulk.queue.clear();
  Q_EMIT bulk_finished(_bulk.success, _bulk.failed);
}

// ---- prompts ----

QString ArtGeneration::english_text(const QString& key) const {
  if (!_links.i18n) return QString();
  const std::string k = key.toStdString();
  const std::string en = _links.i18n->get_text_in(I18nManager::SECONDARY_LANGUAGE, k);
  return QString::fromStdString(en.empty() ? _links.i18n->text(k) : en);
}

QString ArtGeneration::lore_from_card(const Dict& card) const {
  return english_text(QString("card.%1.lore").arg(str_of(card, "id")));
}

// Tries the translated name, then the card_name field, but the field only if the translation is
// blank. A mostly Cyrillic result is passed over for words made from the id, then the raw id, then
// a fixed phrase, so the name is never empty.
QString ArtGeneration::display_name_for_prompt(const Dict& card) const {
  const QString id = str_of(card, "id");
  QString name = english_text(QString("card.%1.name").arg(id)).trimmed();
  if (name.isEmpty()) name = str_of(card, "card_name").trimmed();
  if (!name.isEmpty() && !ArtPromptWording::is_mostly_cyrillic(name)) return name;
  const QString words = ArtPromptWording::english_subject_from_id(id);
  if (!words.isEmpty()) return words;
  if (!id.isEmpty()) return id;
  return "unknown creature";
}

QString ArtGeneration::ability_from_card(const Dict& card) const {
  if (!_links.cards) return QString();
  const CardPtr found = _links.cards->get_card(dict_str(card, "id"));
  if (!found) return QString();
  I18nManager* i18n = _links.i18n;
  const std::string former = i18n ? i18n->current_language() : std::string();
  // The ability text is built while the shared language manager is switched over, then the former
  // language is put back. A return added between the two switches would leave the manager in the
  // secondary language.
  const bool switched = i18n && i18n->set_current_language_quietly(I18nManager::SECONDARY_LANGUAGE);
  const QString text = QString::fromStdString(AbilityText(i18n, _links.cards).for_card(found.get()));
  if (switched) i18n->set_current_language_quietly(former);
  return text;
}

QString ArtGeneration::build_generation_prompt(const QString& card_name, const QString& faction, const QString& lore_in,
                                               const QString& ability_text, const QString& card_id,
                                               std::optional<bool> soft_wording) const {
  // An explicit argument decides; without one, the configured model does.
  const bool soft = soft_wording.value_or(ArtPromptWording::needs_soft_wording(settings.openrouter_model));
  QString subject = ArtPromptWording::english_subject_from_id(card_id);
  // An id that yields just a number says nothing about what to draw, so it is not offered as a
  // subject.
  if (ArtPromptWording::is_whole_number(subject)) subject.clear();
  QString name = card_name.trimmed();
  // The subject replaces a blank or mostly Cyrillic name. If there is no subject either, the name
  // stays as it was given.
  if (name.isEmpty() || ArtPromptWording::is_mostly_cyrillic(name)) name = subject.isEmpty() ? card_name : subject;
  QString out;
  if (!subject.isEmpty()) out += QString("Subject (EN): %1. ").arg(subject);
  if (!card_id.trimmed().isEmpty()) out += QString("Card id: %1. ").arg(card_id.trimmed());
  QString faction_text = _wording.faction_style(faction);
  if (faction_text.isEmpty()) faction_text = QString("%1 faction").arg(faction);
  // Both values go into one arg call, which fills the markers in a single pass. With chained
  // calls, a name containing "%2" would have the faction text inserted into it.
  out += QString::fromUtf8(
             "Create a high-quality 2D fantasy trading-card illustration of '%1', %2. Quorval style — dramatic "
             "lighting, detailed character or creature, full-bleed vertical portrait, painterly, no text, no letters, "
             "no numbers, no UI, no borders, no watermark. Composition: 2:3 portrait. Keep the extreme lower-left, "
             "lower-right, and a small mid-bottom strip visually simpler so stat and ability-icon overlays remain "
             "readable. Depict the subject faithfully — do not substitute a generic armored male warrior.")
             .arg(name, faction_text);
  const QString brief = _wording.card_brief(card_id);
  if (!brief.isEmpty()) out += QString::fromUtf8(" Visual brief (primary — depict exactly this): %1").arg(ends_with_period(brief));
  QString lore = lore_in.trimmed();
  // Soft wording drops the lore when a brief already describes the picture. Otherwise the lore
  // sets only the mood beside a brief, or leads the description without one. The "no lore"
  // sentence appears only when both are missing.
  if (!brief.isEmpty() && soft) lore.clear();
  if (!lore.isEmpty() && !brief.isEmpty()) {
    out += QString(" Lore (mood only): %1").arg(ends_with_period(lore));
  } else if (!lore.isEmpty()) {
    out += (ArtPromptWording::is_mostly_cyrillic(lore)
                ? QString(" Lore description RU (mood/story only; do not ignore Subject EN): %1")
                : QString(" Lore description (primary visual brief — depict this character, mood, setting, and story "
                          "faithfully): %1"))
               .arg(ends_with_period(lore));
  } else if (brief.isEmpty()) {
    out += QString(" No lore description was provided; invent visuals that match '%1', not a generic knight.").arg(name);
  }
  const QString ability = ability_text.trimmed();
  // Ability text is left out in soft mode, and also when it merely repeats the lore.
  if (!soft && !ability.isEmpty() && ability != lore)
    out += QString(" Ability context (do not paint words or UI): %1").arg(ends_with_period(ability));
  // Softening runs last so that it covers the fixed sentences as well as the card's own texts. The
  // suffix is added afterwards and so keeps its exact wording.
  if (soft) out = ArtPromptWording::soften(out) + ArtPromptWording::SOFT_SUFFIX;
  return out;
}
