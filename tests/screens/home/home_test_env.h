#pragma once
// A home-screen test root: the packaged fonts and theme, display settings and
// a hand-stepped frame clock attached to one root widget, so the widgets
// under it animate only when the test steps time.
#include <QDir>
#include <QImage>
#include <QWidget>

#include "../theme/theme_test_env.h"
#include "services/app/frame_clock.h"

struct HomeTestEnv {
  HomeTestEnv() {
    root.resize(1600, 900);
    frames.attach_to(&root);
    env.settings->attach_to(&root);
  }
  void simplify(bool on) { env.settings->set_vfx_quality(on ? "simplified" : "full", false); }
  // Saves a picture for a person to look at; never inside the repository.
  static void save_shot(const QImage& img, const QString& name) {
    const QString dir = qEnvironmentVariable("QUORVAL_SHOTS", QUORVAL_SHOTS_DIR "/quorval-home-shots");
    QDir().mkpath(dir);
    img.save(dir + "/" + name);
  }

  ThemeTestEnv env;
  FrameClock frames;
  QWidget root;
};
