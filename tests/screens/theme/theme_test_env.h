#pragma once
// Shared set-up for theme tests: the packaged fonts, a theme service on the
// flat skin, and a place for the screenshots the tests save.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QString>
#include <QWidget>
#include <memory>

#include "core/paths.h"
#include "screens/theme/theme_manager.h"
#include "services/app/display_settings.h"

struct ThemeTestEnv {
  ThemeTestEnv(const std::string& skins_json_path = "", const std::string& settings_text = "") {
    Paths::set_content(QUORVAL_CONTENT);
    settings_path = temp.filePath("settings.cfg").toStdString();  // one folder per test: ctest runs them in parallel
    QFile::remove(QString::fromStdString(settings_path));
    if (!settings_text.empty()) {
      QFile f(QString::fromStdString(settings_path));
      if (f.open(QIODevice::WriteOnly)) f.write(settings_text.c_str());
    }
    settings = std::make_unique<DisplaySettings>();
    settings->settings_path = settings_path;
    settings->platform.headless = true;
    theme = std::make_unique<ThemeManager>();
    theme->skins_path = skins_json_path;
    theme->set_display_settings(settings.get());
    settings->start();
    theme->start(false);
  }
  ~ThemeTestEnv() { QFile::remove(QString::fromStdString(settings_path)); }

  static QString shot_path(const QString& name) {
    QDir().mkpath(QUORVAL_SHOTS_DIR "/shell-shots");
    return QUORVAL_SHOTS_DIR "/shell-shots/" + name;
  }
  static QImage shoot(QWidget& w, const QString& name) {
    QImage img = w.grab().toImage();
    img.save(shot_path(name));
    return img;
  }

  QTemporaryDir temp;
  std::string settings_path;
  std::unique_ptr<DisplaySettings> settings;
  std::unique_ptr<ThemeManager> theme;
};
