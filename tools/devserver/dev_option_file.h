#pragma once
// The files the server's options name (fault script, looks, matches,
// tournaments) are read only when they are regular files of a bounded size:
// a FIFO or a device would hold the server before it ever answers.
#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cerrno>

#include "core/file_io.h"

// The file's bytes in out; false with a message naming what and path otherwise.
inline bool read_option_file(const QString& path, qint64 max_bytes, const QString& what, QByteArray* out,
                             QString* error) {
  const FileReadResult r = FileIO::read(path.toStdString(), static_cast<size_t>(max_bytes));
  if (r.ok) {
    *out = QByteArray::fromStdString(r.data);
    return true;
  }
  QString why;
  if (!r.exists && QFileInfo(path).isDir()) why = QStringLiteral("it is a folder, no regular file");
  else if (!r.exists) why = QStringLiteral("there is no such file");
  else if (r.error == EFBIG) why = QStringLiteral("it is larger than %1 bytes").arg(max_bytes);
  else if (r.error == EINVAL) why = QStringLiteral("it is no regular file");
  else why = QStringLiteral("it cannot be read (error %1)").arg(r.error);
  if (error) *error = QStringLiteral("cannot read the %1 %2: %3").arg(what, path, why);
  return false;
}
