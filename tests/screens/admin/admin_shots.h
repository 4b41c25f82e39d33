#pragma once
// Saves what a window shows at the three sizes the panel is looked at in:
// <QUORVAL_SHOTS or a temporary folder>/<name>_<w>x<h>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

inline void save_admin_shots(QWidget& window, const QString& name) {
  const QString dir = qEnvironmentVariable("QUORVAL_SHOTS", QString(QUORVAL_SHOTS_DIR "/admin-shots"));
  QDir().mkpath(dir);
  for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(720, 1520)}) {
    window.resize(size);
    QApplication::processEvents();
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.size(), size);
    EXPECT_TRUE(shot.save(QString("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height())));
  }
}
