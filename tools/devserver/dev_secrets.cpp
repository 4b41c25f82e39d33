/*
 * Draws hex strings and codes from the operating system's generator and hashes secrets over their
 * UTF-8 bytes.
 */
#include "dev_secrets.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

QString dev_server_random_hex(int bytes) {
  // The count is in raw bytes: 8 gives 16 hex characters.
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator* rng = QRandomGenerator::system();
  for (int i = 0; i < bytes; ++i) raw[i] = static_cast<char>(rng->bounded(256));
  return QString::fromLatin1(raw.toHex());
}

QString dev_server_code(int length) {
  // Exactly 32 characters, to match bounded(32) below.
  static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  QString code;
  for (int i = 0; i < length; ++i) code += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(32)]);
  return code;
}

QString dev_server_secret_hash(const QString& secret) {
  return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}
