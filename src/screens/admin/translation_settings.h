#pragma once
#include <QString>
#include <string>

// How the "Translate missing" button runs the translation tool; read from
// the [translation] section of the user's art_settings.cfg.
struct TranslationSettings {
  static constexpr const char* FILE_NAME = "art_settings.cfg";
  static constexpr const char* SECTION = "translation";
  static constexpr const char* TOOL_NAME = "quorval-translate";
  // The environment variable through which the tool gets its key.
  static constexpr const char* KEY_VARIABLE = "QUORVAL_TRANSLATE_KEY";
  static constexpr double DEFAULT_TIMEOUT_SECONDS = 600.0;

  QString command;  // the tool's executable; found beside the program when empty
  QString api_url;  // the translation service's address
  double timeout_seconds = DEFAULT_TIMEOUT_SECONDS;

  static TranslationSettings read(const std::string& cfg_path);
  // The tool the command names, else quorval-translate beside the program
  // (or in its tools folder), else on the PATH; "" when none is found.
  QString resolved_command() const;
  // The protected store's name for the key of the service at this address:
  // a key is stored for one host and handed only to that host.
  static QString key_name(const QString& api_url);
};
