#pragma once
// A player whose name is fixed and already chosen: what the account service
// asks of the local profile, without a profile file.
#include <QString>

#include "services/app/account_names.h"

class FixedNames : public AccountNames {
 public:
  explicit FixedNames(QString n = QStringLiteral("Ann")) : name(std::move(n)) {}
  QString name;
  QString ensure_name() override { return name; }
  QString local_name() const override { return name; }
  bool name_chosen() const override { return true; }
  QString generate_numbered() override { return name + "1"; }
};
