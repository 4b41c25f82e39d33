#pragma once
// A client's message as the server reads it: through the message module's
// reader of client messages, so every handler after it sees only the fields
// of their own type (a field of another type is absent, never a converted
// value) and nothing throws. A type the module does not know passes as it came.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "core/dict.h"
#include "model/net/client_messages.h"

inline QJsonObject dev_read_client_message(const QString& type, const QJsonObject& in) {
  const Dict payload = dict_from_text(QJsonDocument(in).toJson(QJsonDocument::Compact).toStdString(), Dict::object());
  const std::optional<Dict> read = ClientMessages::read(type.toStdString(), payload);
  if (!read) return in;
  return QJsonDocument::fromJson(QByteArray::fromStdString(read->dump())).object();
}
