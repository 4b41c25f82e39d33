#pragma once
// What the account service and the local profile ask of each other, so
// neither needs the other's class.
#include <QString>

// What registration asks of the local profile.
class AccountNames {
 public:
  virtual ~AccountNames() = default;
  virtual QString ensure_name() = 0;        // the local name, made first when it looks like a default
  virtual QString local_name() const = 0;   // the local name as it stands, trimmed
  virtual bool name_chosen() const = 0;     // the player confirmed it (not generated)
  virtual QString generate_numbered() = 0;  // a fresh generated name with a number
};

// Who holds the account name that the local name gives way to.
class AccountNameSource {
 public:
  virtual ~AccountNameSource() = default;
  virtual QString account_username() const = 0;
};
