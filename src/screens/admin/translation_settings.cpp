/*
 * Reads the tool's settings into a plain value and derives from it the executable to start and the
 * name its key is stored under.
 */
#include "screens/admin/translation_settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "core/config_file.h"

TranslationSettings TranslationSettings::read(const std::string& cfg_path) {
  TranslationSettings s;
  ConfigFile cfg;
  cfg.load(cfg_path);
  s.command = QString::fromStdString(cfg.get_str(SECTION, "command", "")).trimmed();
  s.api_url = QString::fromStdString(cfg.get_str(SECTION, "api_url", "")).trimmed();
  const double timeout = cfg.get_double(SECTION, "timeout_seconds", DEFAULT_TIMEOUT_SECONDS);
  // Zero, a negative number or NaN gives the default: -5 becomes 600 seconds.
  s.timeout_seconds = timeout > 0 ? timeout : DEFAULT_TIMEOUT_SECONDS;
  return s;
}

QString TranslationSettings::resolved_command() const {
  auto runnable = [](const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
  };
  // A command that is set but cannot be run gives "" instead of falling through to the search, so
  // a mistyped path does not start another tool.
  if (!command.isEmpty()) return runnable(command) ? QFileInfo(command).absoluteFilePath() : QString();
  const QString dir = QCoreApplication::applicationDirPath();
  for (const QString& candidate : {dir + "/" + TOOL_NAME, dir + "/tools/" + TOOL_NAME})
    if (runnable(candidate)) return candidate;
  return QStandardPaths::findExecutable(TOOL_NAME);
}

QString TranslationSettings::key_name(const QString& api_url) {
  // Port and path do not count, so addresses on one host share a key.
  const QString host = QUrl(api_url).host().toLower();
  // The same naming as the generation services' keys ("art_settings|service|host").
  return host.isEmpty() ? QString() : "art_settings|translation|" + host;
}
