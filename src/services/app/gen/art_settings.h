#pragma once
// The image and sound generation settings of the editor, kept in the user-data
// file art_settings.cfg. Addresses, models and time-outs are plain settings;
// the service keys never are: each lives in the SecretStore under the host it
// belongs to. A key that an older file still holds moves to the store and out
// of the file when the file is read.
#include <QString>

#include "services/app/gen/ai_generator.h"

class SecretStore;

struct ArtSettings {
  static constexpr const char* FILE_NAME = "art_settings.cfg";
  static constexpr const char* DEFAULT_OPENROUTER_MODEL = "bytedance-seed/seedream-4.5";
  // The models the admin panel offers, in this order.
  static const QStringList& openrouter_models();

  GenerationKey openrouter_api_key;  // the cloud image key, bound to the host of api_url
  QString openrouter_model = DEFAULT_OPENROUTER_MODEL;
  QString api_url = AIGenerator::DEFAULT_API_URL;
  QString image_backend = "auto";
  QString sd_api_url = AIGenerator::DEFAULT_SD_API_URL;
  QString sd_checkpoint = AIGenerator::DEFAULT_SD_CHECKPOINT;
  GenerationKey audio_api_key;  // bound to the host of audio_api_url
  QString audio_api_url = AIGenerator::DEFAULT_AUDIO_API_URL;
  QString tts_model = AIGenerator::DEFAULT_TTS_MODEL;
  QString sfx_model = AIGenerator::DEFAULT_SFX_MODEL;
  AIGenerator::Timeouts timeouts;

  // The store entry of a service's key on a host ("cloud" or "audio").
  static QString secret_name(const QString& service, const QString& host);

  // Missing or unreadable file: defaults (keys from the store). False only
  // when a legacy key was found but could not be moved (it stays in the file).
  // Without a store (a run that never generates) no key is read or moved.
  bool load(const QString& path, SecretStore* secrets);
  // Writes the non-secret settings (other lines of the file are kept) and the
  // keys to the store. False with the errno in *error when the file was not written.
  bool save(const QString& path, SecretStore& secrets, int* error = nullptr) const;
  // The generation service takes the settings it uses.
  void apply_to(AIGenerator& generator) const;
};
