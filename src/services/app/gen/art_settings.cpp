/*
 * Moves the generation settings between the config file, the secret store and the generator. Plain
 * values live in the file, while each service key goes to the store under a name made from its
 * service and host. load() reads the addresses first, because they decide which store entry a key
 * belongs to, and also carries keys out of an older file. save() merges the values into the
 * existing file, and apply_to() copies part of them to the generator.
 */
#include "services/app/gen/art_settings.h"

#include <cerrno>

#include "core/config_file.h"
#include "core/log.h"
#include "services/app/secret_store.h"

namespace {

// Accepted range in seconds, both ends included.
constexpr double MIN_TIMEOUT_S = 1, MAX_TIMEOUT_S = 3600;

QString read_text(const ConfigFile& cfg, const char* section, const char* key, const QString& def) {
  return QString::fromStdString(cfg.get_str(section, key, def.toStdString()));
}

// A blank value reads as the default too.
QString read_nonblank(const ConfigFile& cfg, const char* section, const char* key, const QString& def) {
  const QString v = read_text(cfg, section, key, def).trimmed();
  return v.isEmpty() ? def : v;
}

// A value outside the range is replaced by the default, not clamped: 0 or 5000 gives def. NaN
// fails both comparisons and gives def too.
double read_timeout(const ConfigFile& cfg, const char* key, double def) {
  const double v = cfg.get_double("timeouts", key, def);
  return v >= MIN_TIMEOUT_S && v <= MAX_TIMEOUT_S ? v : def;
}

// The key an older file holds, moved into the store; "" when the file has none.
// It leaves the file only once the store holds it, so it is never lost.
QString take_legacy_key(ConfigFile& cfg, const char* section, SecretStore& secrets, const QString& name,
                        bool& moved, bool& stuck) {
  // The two flags are only ever set here, never cleared, so one pair can collect the outcome of
  // several calls.
  if (!cfg.has_key(section, "api_key")) return QString();
  const QString legacy = QString::fromStdString(cfg.get_str(section, "api_key", "")).trimmed();
  if (!legacy.isEmpty() && !secrets.write(name, legacy)) {
    Log::warning(std::string("ArtManager: the key in [") + section +
                 "] of the art settings could not be moved to protected storage.");
    stuck = true;
    // The key is still returned, so this run can use it although the store refused it.
    return legacy;
  }
  // A blank entry also gets here: nothing is written to the store, but the line is dropped and the
  // file counts as changed.
  cfg.erase(section, "api_key");
  moved = true;
  return legacy;
}

// A key just taken from the file wins over the store, which is then not asked; this also covers a
// key that the store refused. With neither, the key is empty but the host is still set.
GenerationKey key_for(const QString& url, const QString& service, const QString& legacy, SecretStore& secrets) {
  GenerationKey k;
  k.host = GenerationKey::host_of(url);
  k.key = legacy.isEmpty() ? secrets.read(ArtSettings::secret_name(service, k.host)).value_or(QString()) : legacy;
  return k;
}

}  // namespace

// The first entry equals DEFAULT_OPENROUTER_MODEL. The "meta/" entry is one for which
// ArtPromptWording::needs_soft_wording() is true.
const QStringList& ArtSettings::openrouter_models() {
  static const QStringList models{"bytedance-seed/seedream-4.5", "google/gemini-2.5-flash-image",
                                  "black-forest-labs/flux.2-pro", "openai/gpt-5-image-mini", "meta/muse-image"};
  return models;
}

// Service "cloud" on host "h" gives "art_settings|cloud|h". Stored keys are found by this exact
// text, so changing the format would leave existing entries unreachable.
QString ArtSettings::secret_name(const QString& service, const QString& host) {
  return "art_settings|" + service + "|" + host;
}

bool ArtSettings::load(const QString& path, SecretStore* secrets) {
  ConfigFile cfg;
  const ConfigFile::LoadStatus status = cfg.load(path.toStdString());
  // With any other status the fields keep what they held before the call, which on a new object is
  // the defaults.
  if (status == ConfigFile::LoadStatus::Ok || status == ConfigFile::LoadStatus::Damaged) {
    openrouter_model = read_nonblank(cfg, "openrouter", "model", DEFAULT_OPENROUTER_MODEL);
    api_url = read_nonblank(cfg, "openrouter", "api_url", AIGenerator::DEFAULT_API_URL);
    image_backend = read_nonblank(cfg, "generation", "image_backend", "auto");
    sd_api_url = read_nonblank(cfg, "generation", "sd_api_url", AIGenerator::DEFAULT_SD_API_URL);
    // Unlike its neighbours, the checkpoint may be blank: an empty value in the file stays empty.
    sd_checkpoint = read_text(cfg, "generation", "sd_checkpoint", AIGenerator::DEFAULT_SD_CHECKPOINT).trimmed();
    audio_api_url = read_nonblank(cfg, "audio", "api_url", AIGenerator::DEFAULT_AUDIO_API_URL);
    tts_model = read_nonblank(cfg, "audio", "tts_model", AIGenerator::DEFAULT_TTS_MODEL);
    sfx_model = read_nonblank(cfg, "audio", "sfx_model", AIGenerator::DEFAULT_SFX_MODEL);
    // The fallback is the value now in the field, not a constant, so on a second load a bad entry
    // keeps the earlier time-out.
    timeouts.cloud = read_timeout(cfg, "cloud", timeouts.cloud);
    timeouts.local = read_timeout(cfg, "local", timeouts.local);
    timeouts.audio = read_timeout(cfg, "audio", timeouts.audio);
    timeouts.download = read_timeout(cfg, "download", timeouts.download);
  }
  if (!secrets) return true;
  bool moved = false, stuck = false;
  // Needs api_url as just read, since the key is filed under that address's host.
  const QString cloud_legacy = take_legacy_key(
      cfg, "openrouter", *secrets, secret_name("cloud", GenerationKey::host_of(api_url)), moved, stuck);
  const QString audio_legacy =
      take_legacy_key(cfg, "audio", *secrets, secret_name("audio", GenerationKey::host_of(audio_api_url)), moved, stuck);
  openrouter_api_key = key_for(api_url, "cloud", cloud_legacy, *secrets);
  audio_api_key = key_for(audio_api_url, "audio", audio_legacy, *secrets);
  // Written only when a key line was dropped. If one key moved and the other got stuck, the stuck
  // one is still in cfg and is written back. A failed save is logged and does not change the
  // result.
  if (moved && status != ConfigFile::LoadStatus::Unreadable) {
    int error = 0;
    if (!cfg.save(path.toStdString(), &error))
      Log::error("ArtManager: Failed to save art settings (error " + std::to_string(error) + ").");
  }
  return !stuck;
}

// Loads the file first so that lines this code does not know survive the rewrite. The result
// speaks for the file alone: a key that the store refuses is only logged.
bool ArtSettings::save(const QString& path, SecretStore& secrets, int* error) const {
  ConfigFile cfg;
  // A file that exists but cannot be read is not replaced: its other lines would be lost.
  if (cfg.load(path.toStdString()) == ConfigFile::LoadStatus::Unreadable) {
    // Returns before any key is touched, so the store is unchanged in this case.
    if (error) *error = EACCES;
    return false;
  }
  cfg.erase("openrouter", "api_key");
  cfg.erase("audio", "api_key");
  cfg.set("openrouter", "model", openrouter_model.toStdString());
  cfg.set("openrouter", "api_url", api_url.toStdString());
  cfg.set("generation", "image_backend", image_backend.toStdString());
  cfg.set("generation", "sd_api_url", sd_api_url.toStdString());
  cfg.set("generation", "sd_checkpoint", sd_checkpoint.toStdString());
  cfg.set("audio", "api_url", audio_api_url.toStdString());
  cfg.set("audio", "tts_model", tts_model.toStdString());
  cfg.set("audio", "sfx_model", sfx_model.toStdString());
  cfg.set("timeouts", "cloud", timeouts.cloud);
  cfg.set("timeouts", "local", timeouts.local);
  cfg.set("timeouts", "audio", timeouts.audio);
  cfg.set("timeouts", "download", timeouts.download);
  for (const auto& [service, key] : {std::pair{"cloud", &openrouter_api_key}, std::pair{"audio", &audio_api_key}}) {
    // Without a host there is no entry name to file the key under.
    if (key->host.isEmpty()) continue;
    // Uses the host held with the key, not the host of the current address, so a key stays with
    // the service it was entered for.
    const QString name = secret_name(service, key->host);
    // Clearing a key in the settings deletes its stored entry.
    if (key->key.trimmed().isEmpty()) secrets.remove(name);
    else if (!secrets.write(name, key->key.trimmed()))
      Log::warning(std::string("ArtManager: the ") + service + " key could not be stored; it lasts for this run only.");
  }
  return cfg.save(path.toStdString(), error);
}

// Keys, the image model, the back end and the local server's settings are not copied here; setting
// those is up to the caller.
void ArtSettings::apply_to(AIGenerator& generator) const {
  generator.api_url = api_url;
  generator.audio_api_url = audio_api_url;
  generator.tts_model = tts_model;
  generator.sfx_model = sfx_model;
  generator.timeouts = timeouts;
}
