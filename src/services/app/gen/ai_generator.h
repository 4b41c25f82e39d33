#pragma once
// Turns a text prompt into a picture or a sound for the editor: a cloud image
// service (bearer key, JSON in and out), a local Stable Diffusion web UI's
// text-to-image interface, and an audio generation endpoint. Every transfer is
// asynchronous; results come back through the callback and the signals, and
// the main thread never waits on the network.
//
// Keys: each key is bound to the host it was stored for (GenerationKey). A key
// goes out only in a request to that host; a download address found in an
// answer never gets one.
#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/dict_fwd.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// A service key and the host it belongs to ("host" or "host:port").
struct GenerationKey {
  QString key;
  QString host;
  static QString host_of(const QString& url);
  // The trimmed key when the address is on its host, else "".
  QString for_url(const QString& url) const;
};

// A generated sound: the bytes as they came and how to play them.
struct GeneratedAudio {
  enum class Kind { Mp3, Ogg, Wav };
  Kind kind = Kind::Mp3;
  QByteArray bytes;
  QString path;
};

class AIGenerator : public QObject {
  Q_OBJECT
 public:
  enum class ImageBackend { AUTO, CLOUD, LOCAL };

  static constexpr const char* DEFAULT_MODEL = "bytedance-seed/seedream-4.5";
  static constexpr const char* DEFAULT_API_URL = "https://openrouter.ai/api/v1/images";
  static constexpr const char* DEFAULT_SD_API_URL = "http://127.0.0.1:7860/sdapi/v1/txt2img";
  static constexpr const char* DEFAULT_SD_CHECKPOINT = "flux1-dev-bnb-nf4-v2";
  static constexpr bool SD_ENABLE_HIRES_DEFAULT = false;
  static constexpr const char* DEFAULT_AUDIO_API_URL = "YOUR_AUDIO_API_ENDPOINT";
  static constexpr const char* DEFAULT_TTS_MODEL = "tts-1";
  static constexpr const char* DEFAULT_SFX_MODEL = "sfx-1";
  static constexpr const char* PROMPT_PREFIX = "Dark fantasy card game icon for: ";
  static constexpr const char* VOICE_PROMPT_PREFIX = "Dark fantasy card game voiceover: ";
  static constexpr const char* SFX_PROMPT_PREFIX = "Dark fantasy card game sound effect: ";
  static constexpr const char* REFERER = "https://quorval.localhost/";
  static constexpr const char* TITLE = "Quorval";
  static constexpr int SDXL_PORTRAIT_W = 832;
  static constexpr int SDXL_PORTRAIT_H = 1216;
  static constexpr int SDXL_MIN_PIXELS = 1024 * 1024;
  static constexpr int SD_LORE_MAX_CHARS = 600;
  static constexpr int SD_STEPS = 30, FLUX_STEPS = 30;
  static constexpr double SD_CFG_SCALE = 5.0, FLUX_CFG_SCALE = 1.0, FLUX_DISTILLED_CFG_SCALE = 2.0;
  static constexpr const char* SD_SAMPLER = "DPM++ 2M";
  static constexpr const char* FLUX_SAMPLER = "Euler";
  static constexpr const char* SD_SCHEDULER = "Karras";
  static constexpr const char* FLUX_SCHEDULER = "Simple";
  static constexpr double SD_HR_SCALE = 1.5, SD_HR_DENOISING = 0.4;
  static constexpr const char* SD_HR_UPSCALER = "Latent";
  static const char* const SD_STYLE_SUFFIX;
  static const char* const FLUX_STYLE_SUFFIX;
  static const char* const SD_NEGATIVE_PROMPT;
  static const char* const API_KEY_EMPTY;

  // Time-outs in seconds (settings).
  struct Timeouts {
    double cloud = 180, local = 300, audio = 180, download = 120;
  };

  using ImageDone = std::function<void(std::optional<QImage>)>;
  using AudioDone = std::function<void(std::optional<GeneratedAudio>)>;
  using BytesDone = std::function<void(std::optional<QByteArray>)>;

  explicit AIGenerator(QNetworkAccessManager& net, QObject* parent = nullptr);

  // Set by the admin panel and the art settings.
  GenerationKey api_key;        // the cloud image key
  GenerationKey audio_api_key;  // the audio service's own key
  QString api_url = DEFAULT_API_URL;
  QString model = DEFAULT_MODEL;
  ImageBackend image_backend = ImageBackend::AUTO;
  QString sd_api_url = DEFAULT_SD_API_URL;
  QString sd_checkpoint = DEFAULT_SD_CHECKPOINT;
  bool sd_enable_hires = SD_ENABLE_HIRES_DEFAULT;
  QString audio_api_url = DEFAULT_AUDIO_API_URL;
  QString tts_model = DEFAULT_TTS_MODEL;
  QString sfx_model = DEFAULT_SFX_MODEL;
  Timeouts timeouts;

  void set_image_backend_from_string(const QString& value);
  QString image_backend_to_string() const;
  QString backend_label() const;
  bool requires_api_key() const;
  QString last_error() const { return _last_error; }

  // save_path: absolute, or relative to the user-data folder. The image is
  // saved as PNG there (written whole through a temporary file).
  void generate_image(const QString& prompt, const QString& save_path, ImageDone done, int width = 512,
                      int height = 768, int sd_seed = -1);
  void generate_audio(const QString& prompt, bool is_voice, const QString& save_path, AudioDone done);

  // The local request's pieces.
  static bool is_flux_checkpoint(const QString& checkpoint);
  static int snap_sd_dim(double side);
  static QSize sdxl_safe_generation_size(int width, int height);
  QString shape_sd_prompt(const QString& prompt, int target_w, int target_h) const;
  static QString build_sd_negative_prompt(const QString& raw_prompt);
  Dict build_local_sd_payload(const QString& shaped_prompt, const QString& negative, int width, int height,
                                     int sd_seed = -1, bool enable_hires = false, const QString& checkpoint = "") const;
  static bool looks_like_vae_nan_noise(const QImage& image);

  // Answers.
  static QString parse_api_error(const QByteArray& body, int status, const QString& blank_text = "");
  static QString error_message_of(const QJsonValue& error);
  // The Base64 text after a data-URI prefix, or the text itself.
  static QString strip_data_uri(const QString& text);
  static bool has_audio_signature(const QByteArray& body);
  // The cloud request body, keys in the order the service documents.
  QByteArray build_cloud_body(const QString& prompt) const;
  QByteArray build_audio_body(const QString& prompt, bool is_voice) const;
  // Resolves a save path: absolute stays, relative is a user-data path.
  static QString absolute_save_path(const QString& save_path);

 Q_SIGNALS:
  void generation_failed(const QString& message);
  void generation_fallback(const QString& message);
  void image_generated(const QString& save_path);

 private:
  void generate_cloud(const QString& prompt, const QString& save_path, bool soft, ImageDone done);
  void generate_local(const QString& prompt, const QString& save_path, int width, int height, int seed,
                      ImageDone done);
  void extract_image_bytes(const QByteArray& body, bool soft, BytesDone done);
  void extract_audio_bytes(const QByteArray& body, const QByteArray& content_type, BytesDone done);
  void download_bytes(const QString& url, BytesDone done);
  // Posts and hands over (network error, status, body, Content-Type); false
  // when the request cannot start.
  using Answer = std::function<void(int error, int status, const QByteArray& body, const QByteArray& type)>;
  // Both return "" once the request is under way, else why it could not start.
  QString post(const QString& url, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
               double timeout_s, Answer answer);
  QString get(const QString& url, double timeout_s, Answer answer);
  void watch(QNetworkReply* reply, Answer answer);
  bool save_image(const QImage& image, const QString& save_path, bool soft);
  // Hard: logs, emits generation_failed. Soft: records and warns only.
  void fail(const QString& message, bool soft = false);
  QList<QPair<QByteArray, QByteArray>> bearer_headers(const QString& key) const;

  static QString extract_sd_subject(const QString& prompt);
  static QString extract_latin_visual_brief(const QString& prompt);
  static QString extract_sd_faction(const QString& prompt);
  struct Traits {
    QString positive, negative;
  };
  static Traits sd_subject_traits(const QString& subject);

  QNetworkAccessManager& _net;
  QString _last_error;
};
