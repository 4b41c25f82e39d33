#pragma once
// Shared set-up for shell tests: packaged content and fonts, the theme on the
// flat skin, a frame clock stepped by hand (attached to each test's window),
// and the screenshot folder.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/app/services.h"

struct ShellTestEnv {
  ShellTestEnv() {
    Paths::set_content(QUORVAL_CONTENT);
    settings_path = temp.filePath("settings.cfg").toStdString();  // one folder per test: ctest runs them in parallel
    QFile::remove(QString::fromStdString(settings_path));
    // The packaged English table, so banners and toasts show their real texts.
    I18nSetup setup = Services::packaged_i18n_setup();
    setup.settings_path = temp.filePath("lang.cfg").toStdString();
    setup.system_locale = SystemLocale{"en", "en_GB"};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language("en", false);
    settings = std::make_unique<DisplaySettings>();
    settings->settings_path = settings_path;
    settings->platform.headless = true;
    theme = std::make_unique<ThemeManager>();
    theme->set_display_settings(settings.get());
    settings->start();
    theme->start(false);
  }
  ~ShellTestEnv() {
    QFile::remove(QString::fromStdString(settings_path));
  }
  static std::unique_ptr<QWidget> dark_window(QSize size = {1152, 648}) {
    auto w = std::make_unique<QWidget>();
    w->setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, UITokens::BG_DEEP);
    w->setPalette(pal);
    w->resize(size);
    return w;
  }
  static QImage shoot(QWidget& w, const QString& name) {
    QDir().mkpath(QUORVAL_SHOTS_DIR "/shell-shots");
    QImage img = w.grab().toImage();
    img.save(QUORVAL_SHOTS_DIR "/shell-shots/" + name);
    return img;
  }

  FrameClock clock;
  QTemporaryDir temp;
  std::string settings_path;
  std::unique_ptr<I18nManager> i18n;
  std::unique_ptr<DisplaySettings> settings;
  std::unique_ptr<ThemeManager> theme;
};
