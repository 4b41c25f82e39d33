#include "screens/admin/user_art_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/paths.h"

namespace {
std::string candidate(const std::string& dir, const std::string& stem, const std::string& ext, int n) {
  return dir + stem + (n > 1 ? "_" + std::to_string(n) : "") + "." + ext;
}
}  // namespace

std::string UserArtFile::free_path(const std::string& dir, const std::string& stem, const std::string& ext) {
  return Paths::free_user_file(dir, stem, ext);
}

std::string UserArtFile::claim(const std::string& dir, const std::string& stem, const std::string& ext) {
  if (!QDir().mkpath(QString::fromStdString(Paths::user_path(dir)))) return "";
  // Creating with NewOnly fails when the name is taken, even by a claim made a
  // moment ago, so two claims never share a file.
  for (int n = 1; n < 10000; ++n) {
    const std::string relative = candidate(dir, stem, ext, n);
    QFile file(QString::fromStdString(Paths::user_path(relative)));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return relative;
    if (!file.exists()) return "";
  }
  return "";
}

void UserArtFile::release(const std::string& relative) {
  const QString file = QString::fromStdString(Paths::user_path(relative));
  const QFileInfo info(file);
  if (info.isFile() && info.size() == 0) QFile::remove(file);
}
